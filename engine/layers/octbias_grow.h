#pragma once
// OCTBIAS (45-degree chamfers at right-angled corners, a member of the boundary walk) and GROW/SHRINK
// (the four kinds of faces moved by four signed amounts), each from a layer edge file to another.

#include <cstdint>

#include "engine/layers/boundary_walk.h"
#include "engine/layers/edge_queue.h"

namespace engine {

// OCTBIAS by `bias` user units: a positive bias cuts convex right angles, a negative one fills concave
// ones; an edge shorter than twice the bias keeps its corners. The source is merged first, so polygons
// touching at a corner are one ring and the shared point counts as two concave corners. Logs the header
// and the count line.
bool OctbiasLayer(const char* source, const char* target, double bias);
bool OctbiasLayerEdges(const char* source, const char* target, int32_t bias);
// The OCTBIAS vertex kernel: appends previous-to-C (or the chamfer previous-to-A, A-to-B) when `emit`,
// and moves the previous point.
void OctbiasVertex(const WalkPoint& p, const WalkPoint& c, const WalkPoint& n, bool emit, WalkPoint* previous);

// GROW/SHRINK by signed amounts in user units (positive moves a face outward). All four 0 copy the
// source file unchanged. Logs the header and the count line.
bool GrowShrinkLayer(const char* source, const char* target, double right, double top, double left, double bottom);
// Copies every record: direction-1 records (bottom faces) down by `down`, the others up by `up`.
bool ShiftEdgesByDirection(CEdgeBufDiskQ* from, CEdgeBufDiskQ* to, double down, double up);
// Copies every record turned by +90 degrees, (x, y) -> (-y, x), or with `back` by -90 degrees,
// (x, y) -> (y, -x), keeping the drawn direction; records that become vertical are dropped.
bool RotateEdgesQuarterTurn(CEdgeBufDiskQ* from, CEdgeBufDiskQ* to, bool back);

}  // namespace engine
