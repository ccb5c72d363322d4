#pragma once
// Layer booleans and area selection on layer edge files: AND, OR, NOT and XOR of two layers and the
// selection of a layer's merged polygons by their area, each one scan-line merge from the layers' edge
// files to the output layer's file. Also the per-piece merge callbacks every merge-type
// operation of the checker runs the sweep with.

#include <cstdint>

#include "engine/layers/sweep_engine.h"

namespace engine {

// Per-piece callbacks of the merges (kind 1 OR and one-layer merge, 2 AND, 3 NOT, 5 area selection).
void MergeTwoLayerEdge(PolygonNode* node, double stop);
void MergeOneLayerEdge(PolygonNode* node, double stop);
void MergeRegionEdge(PolygonNode* node, double stop);
// XOR (kind 4): a piece is a boundary where exactly one layer's winding is non-zero on one side only.
// The output piece takes the direction of the side its interior lies on, so a piece whose interior
// changes sides at a stop is cut there; of a run of coincident pieces only the top one can be output,
// and only when the result below the run differs from that above it (abutting A and B join).
void MergeXorEdge(PolygonNode* node, double stop);
// Cuts an active piece at the stop: the rest (no output, opened, its classes clear) replaces it in the
// node from then on; `keep_tag` gives the rest the piece's tag. Null when the rest could not be
// allocated (reported, the run marked failed).
EdgeRingRecord* SplitPieceAtStop(PolygonNode* node, EdgeRingRecord* piece, double stop, bool keep_tag);
// The touched-stretch tests of those callbacks; false for any other callback.
bool MergeStretchTests(PerStopCallback callback, StretchResumeTest* resume, StretchSettledTest* settled);

// One merge sweep of `a` (and `b`, or null) into `out` with the given kind, per-piece callback and ring
// hook (the callbacks above; IgnoreSpan for both spans).
bool RunLayerMergeSweep(int kind, CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, CEdgeBufDiskQ* out, PerStopCallback per_piece,
                        PieceHook ring_done);
// Mode 1 OR, 2 AND, 3 NOT, 4 XOR. False when an input was missing or damaged, a copy or write failed or the
// sweep failed (the run's failure mark is then set).
bool RunBooleanLayerSweep(int mode, const char* first, const char* second, const char* output);
bool GenerateAndLayer(const char* first, const char* second, const char* output);
bool GenerateOrLayer(const char* first, const char* second, const char* output);
bool GenerateNotLayer(const char* first, const char* second, const char* output);
bool GenerateXorLayer(const char* first, const char* second, const char* output);
// The one-layer merge of a layer into another (kind 1, MergeOneLayerEdge, EmitMergedRing).
bool MergeLayer(const char* layer, const char* output);

// Range codes 3 LT, 4 LE, 5 EQ, 6 NE, 7 GT, 8 GE, 9 RANGE (both limits excluded); limits in square user
// units (database units are thousandths of a user unit). A message asks for error reports, which this
// build cannot write yet: the selection is stored and the call fails with a message.
bool SelectLayerByArea(const char* layer, const char* output, int code, double lower, double upper,
                       const char* message);

}  // namespace engine
