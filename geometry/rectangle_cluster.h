#pragma once
// The boolean result of a few rectangles that meet one another and nothing else, worked out on the
// grid of their own sides instead of in the sweep, as the objects the polygon builder makes of the
// operator's result: each region a rectangle or a polygon counter-clockwise from the lower end of its
// one leftmost side, with the point where the builder's sweep completes it (its rightmost column and
// the highest end there). Only regions known without the sweep are made: none with a hole, none that
// touches another region or itself at a corner, none with more than one side at its leftmost column.

#include <cstdint>
#include <vector>

#include "geometry/bool_edge_list.h"
#include "geometry/bool_outline.h"

// An object made apart from the sweep and where the sweep would have completed it.
struct ApartObject {
  double x = 0, y = 0;
  BuiltObject object;
};

// The most rectangles one cluster may hold.
constexpr int kMaxClusterRectangles = 8;

// `boxes` of positive width and height, `second[i]` true for an operand-q box; `operation` 0 p AND q,
// 1 p MINUS q, 2 the union of all, 3 p XOR q (p and q each taken as the union of its boxes). Appends
// the regions' objects (layer and group 0) to `out` and returns true, or returns false with `out` as
// it was when a region is not known without the sweep or count is beyond kMaxClusterRectangles. The
// exact result: where sides of the two operands run along one another, the sweep's may differ by a
// spike or a bridge of no width.
bool BuildRectangleCluster(const Rect* boxes, const uint8_t* second, int count, int operation,
                           std::vector<ApartObject>* out);
// The same result as the operator lists it for the builder, appended to `edges`: along each line
// between two rows of the grid of the boxes' sides, each run of sides with the inside above (left to
// right) or below (right to left). False when count is beyond kMaxClusterRectangles.
bool RectangleClusterEdges(const Rect* boxes, const uint8_t* second, int count, int operation, BoolEdgeList* edges);
