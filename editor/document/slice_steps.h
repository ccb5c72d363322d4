#pragma once
// The loop splitting the slice and the hole chopping share.

#include <vector>

#include "geometry/geo_types.h"

// Splits a closed point list into simple loops: a vertex met again, or lying strictly inside a later
// edge, closes the sub-list between as a loop of its own (split further in turn). The loops keep the
// traversal direction; those split off come before the outer one. Loops of fewer than three corners
// are dropped.
void SplitAtTouchPoints(const Point* points, int count, std::vector<std::vector<Point>>* out);
