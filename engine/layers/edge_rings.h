#pragma once
// The rings of the merge-type sweeps: one ring per connected output region (its outer boundary and its
// holes), grouped by union-find over the pieces, their boundary chains linked at the stops, collinear
// pieces joined again, and the ring-complete writers that append a finished region to the sweep's
// output queue and give its records back to the pool.

#include <cstdint>

#include "engine/layers/sweep_engine.h"

namespace engine {

EdgeRingRecord* FindEdgeRingRoot(EdgeRingRecord* record);
// The root is the record with the smallest x1, then y1; on a full tie the second argument's root.
void UnionEdgeRings(EdgeRingRecord* a, EdgeRingRecord* b);
void LinkEdgeRing(EdgeRingRecord* child, EdgeRingRecord* root);
// The tag of the first record of the ring list (from `record`) that came from the first input; -1.
int32_t FindRingFirstLayerAId(EdgeRingRecord* record);

// The merges' region-state handler: output pieces bottom to top, with whether each exists left of the
// stop line (ending) and right of it (spanning).
void ConnectRingAtStop(EdgeRingRecord* piece, bool ending, bool spanning);
void JoinAcrossStop(EdgeRingRecord* start, EdgeRingRecord* piece, int side);

// Joins pieces that meet end to start on one line, in every chain of the ring (exact test).
void MergeRingCollinearPieces(EdgeRingRecord* root);

// Ring-complete writers (the sweep's piece hook): each counts the finished piece and writes and frees
// the ring once every piece of it has ended.
void EmitMergedRing(EdgeRingRecord* piece);
void FilterRingByArea(EdgeRingRecord* piece);
void EmitOuterBoundaryRing(EdgeRingRecord* piece);
void EmitRingOutline(EdgeRingRecord* piece);
void EmitNumberedRing(EdgeRingRecord* piece);
void EmitRegionRing(EdgeRingRecord* piece);

void ResetPolygonCounter();
int32_t PolygonCounter();

// The area test of FilterRingByArea: range code, limits in square user units.
void SetAreaFilter(int code, double lower, double upper);
// Twice the area of a closed ring's pieces in database units squared, exact where every coordinate is
// an integer (*exact is then true).
__int128 TwiceRingArea(EdgeRingRecord* root, bool* exact, long double* approximate);
// Sign of twice_area / 2,000,000 - limit, exact.
int CompareTwiceAreaWithLimit(__int128 twice_area, double limit);

}  // namespace engine
