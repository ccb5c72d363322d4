#pragma once
// What the per-stop callbacks share besides the sweep itself: the region-state handlers, which follow
// while a callback walks one stop bottom to top whether the result lies just left and just right of
// the stop line and emit the vertical boundary segments on it (queues hold no vertical edges, so every
// vertical piece of a result is born here), and the contact classifiers, which tell whether an active
// piece lies outside or inside the other layer or on a piece of the same or the opposite direction.

#include <cstdint>

#include "engine/layers/sweep_engine.h"

namespace engine {

// Classes of a piece (EdgeRingRecord::edgeClass and the classifiers' answers).
inline constexpr uint8_t kClassOutside = 1;
inline constexpr uint8_t kClassInside = 2;
inline constexpr uint8_t kClassOppositeContact = 4;  // on a piece of opposite direction: the regions touch
inline constexpr uint8_t kClassSameContact = 8;      // on a piece of the same direction: they overlap

// Region-state handlers for a boundary piece of the result: `left` when the piece exists left of the
// stop line (it did not start here), `right` when it exists right of it (it does not end here). A and C
// keep region pair 1, B and D pair 2; A and B call the pairs' span callbacks, C and D the alternative
// ones. A segment on the stop line goes to the span callback with side 2 when the region lies right of
// it and 1 when left; its ends are the start and end records' curY. With the union mode on (kinds 16 and
// 19) a region closing on the right joins the rings of the piece that opened it and of this one.
void UpdateRegionStateA(PolygonNode* node, EdgeRingRecord* record, bool left, bool right);
void UpdateRegionStateB(PolygonNode* node, EdgeRingRecord* record, bool left, bool right);
void UpdateRegionStateC(PolygonNode* node, EdgeRingRecord* record, bool left, bool right);
void UpdateRegionStateD(PolygonNode* node, EdgeRingRecord* record, bool left, bool right);

// The class of the node's piece against the other layer, whose winding just below it is `count`: the
// class of a piece ending at the stop stays; else the first output piece below at the same height on the
// same line that does not end here decides (8 same direction, 4 opposite) and gets that bit too; else 2
// inside (count > 0) or 1 outside.
uint8_t ClassifyEdgeContact(PolygonNode* node, int count, double stop);
// Ready classifiers: walk every neighbour below (above) at the same height; one on the same line that
// does not end here makes the class 8 or 4, the farthest deciding; neighbours are not marked. The NoSide
// variants answer 0 where the others answer 1 or 2.
void ClassifyContactBelow(PolygonNode* node, int count, double stop, uint8_t* out);
void ClassifyContactAbove(PolygonNode* node, int count, double stop, uint8_t* out);
void ClassifyContactBelowNoSide(PolygonNode* node, int count, double stop, uint8_t* out);
void ClassifyContactAboveNoSide(PolygonNode* node, int count, double stop, uint8_t* out);

}  // namespace engine
