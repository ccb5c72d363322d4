#pragma once
// The Repeat dialog's circular and along pages as document operations: the copies are those the
// preview draws (repeat_build.h), made apart from the cell first; only after the memory question does
// the cell change, in one undo step that also holds the deselection of the sources (the copies become
// the selection). Free functions on the document, beside its array repeat.

#include <cstdint>

class CCellDoc;

// Copies of the selection on a circle about (cx, cy) of `radius` (database units) from `start` to `end`
// degrees: `by_angle` 1 steps by `between` degrees, 0 spreads `total` copies. 1 when copies were made.
int RepeatCircular(CCellDoc& doc, int32_t cx, int32_t cy, int32_t radius, double start, double end, int by_angle,
                   int total, double between, int rotate, int base_point);
// Copies of the selection but its last object along that object's outline: `by_distance` 1 every
// `distance` database units, 0 `total` placements. 1 when copies were made.
int RepeatAlong(CCellDoc& doc, int by_distance, int total, int32_t distance, int rotate, int base_point);
