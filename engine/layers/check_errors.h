#pragma once
// Where a violation becomes an error: one group in the verification error file plus its coordinate lines
// in the report. The writers take geometry in the coordinates of the cell being checked. Flat (the top
// cell, CHECK-MODE FLAT or COMP) they write it as given. When a placed sub-cell is checked on its own
// (CELL or HIER), they write it once per placement of that cell in the top cell, transformed, grouped by
// CELL-ERROR-REP: ONCE the first placement only, HIER one group holding every placement (text at the
// first), ALL one group per placement. The placements come from the cell's history "9HIS_<cell>.DAT",
// read once per checked cell and kept until the cell changes; a cell without a history gets no errors.
//
// Polygon errors pass through the error temporary "9TEMPERR" of the current work folder (one polygon, or
// a sequence of groups: count, then count edges x1 y1 x2 y2, little-endian i32), so that they are read
// once for every placement.
//
// Each writer answers the number of error groups written: 1 flat, the groups of the replay otherwise, 0
// when nothing could be written. A damaged history or temporary logs "ERROR> CANNOT READ THE ..." and marks
// the run failed.

#include <cstdint>
#include <cstdio>

#include "engine/layers/layout_records.h"

namespace engine {

class CEdgeBufDiskQ;

// True when errors are replayed per placement now.
bool ReplayingPlacements();
// Forgets the kept history (tests; a new run starts without one anyway).
void ForgetKeptPlacements();

int32_t WriteCheckEdgeError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* message);
// Two edges, first then second; the text at the first edge's start.
int32_t WriteCheckEdgePairError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                                int32_t y4, const char* message);
// Edges a-b and b-c with a report point at b; adds the groups written to *counter.
void WriteCheckCornerError(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                           const char* message, int32_t* counter);
// Edges k = 0..3 from (xs1[k], ys1[k]) to (xs2[k], ys2[k]); edge 0 only when s0 is 2, edge 2 only when s2
// is 2. The text at (xs1[1], ys1[1]).
int32_t WriteCheckQuadError(uint8_t s0, uint8_t s2, const int32_t xs1[4], const int32_t ys1[4], const int32_t xs2[4],
                            const int32_t ys2[4], const char* message);
// The next n edges of `source` as one error, each also appended to `copy` (only the non-vertical ones
// with `non_vertical_only`). Without a message the edges are still consumed and copied (0).
int32_t WritePolygonErrorFromQueue(int32_t n, CEdgeBufDiskQ* source, CEdgeBufDiskQ* copy, const char* message,
                                   bool non_vertical_only);
// Every polygon of `queue` (consecutive records of one `polygon`) as one error; *edge_counter grows by
// one per edge item written.
int32_t WritePolygonErrorsByGroup(CEdgeBufDiskQ* queue, const char* message, int32_t* edge_counter);

// The error temporary's writers. WriteTempErrPolygon: n, then n edges read from `source` (each appended to
// `copy`); WriteTempErrGroups: one group per run of equal `polygon`, the number of groups. Both answer -1
// when a write fails.
int32_t WriteTempErrPolygon(std::FILE* file, int32_t n, CEdgeBufDiskQ* source, CEdgeBufDiskQ* copy,
                            bool non_vertical_only);
int32_t WriteTempErrGroups(std::FILE* file, CEdgeBufDiskQ* queue);

// The occurrence walk: an error written once for every path from the top cell to `target`, array elements
// one by one, whatever CELL-ERROR-REP says; no report lines. The caller marks the paths first.
void ClearCellMarks();
bool MarkCellsOnPathTo(const CellRecord* cell, const CellRecord* target);
bool CellIsMarked(const CellRecord* cell);
void WalkCellOccurrences(const CellRecord* cell, const CellRecord* target, int32_t n, const int32_t* x,
                         const int32_t* y, const char* message, const PlacementRecord* placement);
// The points joined in order (n = 1: one zero-length edge), transformed; the text at the first point.
void WriteErrorPolyline(int32_t n, const int32_t* x, const int32_t* y, const char* message,
                        const PlacementRecord* placement);
void WriteErrorAtEveryOccurrence(const CellRecord* top, const CellRecord* target, int32_t n, const int32_t* x,
                                 const int32_t* y, const char* message);

}  // namespace engine
