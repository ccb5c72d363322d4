#pragma once
// The edge files the distance checks read. A boundary edge file (".DBE") holds a layer's merged outlines
// with edges of every direction, numbered and grouped by polygon. The relation edges of two layers are
// each layer's boundary edges split where their relation to the other layer changes, each piece marked
// in `flags` with its class: 1 outside the other layer, 2 inside, 4 on an edge of it running the other
// way (the layers abut), 8 on one running the same way (they overlap); 0 where the coincidence-only
// classifier found no coincident edge. Non-vertical pieces are classified by a sweep in the layers' own
// frame, vertical ones by a second sweep of the layers turned by 90 degrees, so every edge is written
// exactly once. The two sweeps run side by side, each on a thread of its own.

#include <cstdint>

namespace engine {

class CEdgeBufDiskQ;

// ">> GENERATE '<output>' BOUNDARY EDGES FROM '<input>' ..." and the count line. False after a logged
// failure (failure mark set).
bool GenerateBoundaryEdges(const char* input, const char* output);
// GenerateBoundaryEdges(input_a, output_a), then, where that succeeded, GenerateBoundaryEdges(input_b,
// output_b): the same files, log lines and polygon counter, the two merges side by side where neither
// reads or writes what the other writes and the first is not kept ready (each in a run of its own).
// With `second_after_failure` the second step runs after a failed first (or in a run failed before)
// as well, as a check step's payloads do one after the other: a merge made beside the first is then
// dropped and the second step run after it.
bool GenerateBoundaryEdgesOfBoth(const char* input_a, const char* output_a, const char* input_b,
                                 const char* output_b, bool second_after_failure = false);
// Merges the input layer's edge file into the output's boundary edge file; the two edge counts.
bool MergeLayerBoundary(const char* input, const char* output, int32_t* input_count, int32_t* output_count);
// The boundary merge writes a rectangle whose box meets nothing else of the layer (and lies outside
// the rest of it) without sweeping it, numbered and written as the sweep would. With this on, every
// record goes through the sweep (the reference those must equal).
void SetBoundarySweepAll(bool on);

// Mode 1 classifies both layers fully; 2 B by coincidence only; 3 A by coincidence only; 4 both.
bool GenerateRelationEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode);
bool ClassifyLayerEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode);
// The relation sweep sees only the polygons that come near the other layer: a rectilinear polygon whose
// box meets no polygon box of the other layer is written whole with the outside class, as the sweep
// would write it. With this on, every polygon goes through the sweep (the reference those must equal).
void SetRelationSweepAll(bool on);

// A boundary or relation step asked again for the files it wrote, from the same inputs and in the same
// mode, while every one of those files still reads as it did, has them ready: it writes nothing and
// logs as it did (the reference modes above reuse nothing). The count of such steps so far on this
// thread, whose steps alone it reuses.
int64_t PreparedStepsReused();

// Every non-vertical record to `as_is`; every non-horizontal one turned by (x, y) -> (-y, x), keeping
// its travel, to `rotated`.
bool SplitEdgesForRotatedSweep(CEdgeBufDiskQ* input, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated);
// A layer's boundary edge file split as above into the two sweep queues, which end their writing: the
// records and order of SplitEdgesForRotatedSweep and each queue's EndWrite(0), the sorting done on keys
// with the records then read once from the file's mapping. False after a logged failure (a missing or
// damaged file).
bool LoadRotatedSweepQueues(const char* layer, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated);

}  // namespace engine
