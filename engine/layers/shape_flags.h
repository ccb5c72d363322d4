#pragma once
// Per-shape self-overlap flags of one layer's shapes, found by a sweep over their edges: bit 1 the
// shape's winding leaves 0..1 somewhere (it crosses or overlaps itself, or a loop runs the wrong way),
// bit 2 the shape was found crossing or touching itself while its points became edges
// (PolygonToEdgeQueues), bit 4 two pieces of the shape coincide (it touches itself along an edge). The
// flags share the run's shape flag table with PolygonToEdgeQueues; shape numbers outside 0..n-1 are never
// counted or flagged.

#include <cstdint>

#include "engine/layers/sweep_records.h"

namespace engine {

class CEdgeBufDiskQ;

// n counters and n flag bytes, all zero. False when memory runs out (nothing kept).
bool AllocShapeFlagArrays(int32_t n);
uint8_t GetShapeFlags(int32_t shape);
void AddShapeWinding(int32_t shape, int32_t d);
int32_t GetShapeWinding(int32_t shape);
void ClearShapeWindings();
void FreeShapeWindings();
void FreeShapeFlags();

// The per-stop callback of the sweep over one queue of shape edges (all shapes at once): counts each
// shape's winding bottom to top at the stop and flags bits 1 and 4. Only the counters of shapes touched
// at the previous stop are cleared at the next, so a stop costs what its active pieces cost.
void ShapeOverlapEdge(PolygonNode* node, double stop);
// Bit 4 for every piece of the node's shape above it at the same height and slope that spans right of
// the stop.
void FlagSameShapeOverlap(PolygonNode* node, double stop);
// Sweeps the queue (written, not yet ended) with ShapeOverlapEdge. False when the sweep failed.
bool SweepShapeOverlaps(CEdgeBufDiskQ* queue);

// True when the closed point list (last point = first) is a strictly convex ring: at least three distinct
// points, every turn the same way and none straight or back, and one turn around in all. Such an outline
// cannot cross, touch or overlap itself, so the sweep would flag nothing for it; every other list (a
// repeated or collinear point, a star, an open list) answers false and goes to the sweep. Exact on the
// whole int32 range.
bool IsStrictlyConvexRing(int32_t n, const int32_t* x, const int32_t* y);

}  // namespace engine
