#pragma once
// Cutting a polygon into pieces of few vertices for GDSII boundaries: vertical cut lines split it into
// slabs along x, each holding fewer counted edges than the limit (a horizontal edge counts twice), and
// the polygon builder closes each slab's edges into polygons. Where the next end position alone already
// reaches the limit, the slab is cut there anyway, so every step makes progress; such a piece can
// exceed the limit, as can a piece whose slab many edges cross, and the caller checks every piece.
//
// The pieces are the polygon exactly: a cut never makes a point that is not an integer. Where a slanted
// edge crosses a cut line between integer points, the cut bends round the crossing through integer
// points inside the polygon, or moves a little to the left where it cannot. Only where neither helps (a
// polygon narrower than a unit along a long stretch, or crossing itself) is a crossing rounded.
//
// A polygon covers what its outline winds round any number of times other than zero: an outline that
// winds round some area the other way (a figure eight, a bow-tie) is split into simple polygons first,
// each chopped on its own, so no lobe is lost; the points where its edges cross are rounded.

#include <vector>

#include "geometry/bool_edge_list.h"
#include "geometry/geo_types.h"

namespace converter {

inline constexpr double kNoScanPosition = 2147483646.0;

// The pieces of `polygon` (closed or open vertex list), the pieces of the rightmost slab first. Empty
// when the polygon gives no edge or no slab could be built, or when it winds round some area the other
// way and the builder cannot split it into simple polygons (the caller then keeps the boundary whole).
std::vector<std::vector<Point>> ChopPolygons(const std::vector<Point>& polygon, int limit);

// One slab by the literal search: `remaining` (sorted by x1) loses the edges ending at or before the cut
// and the left parts of the edges crossing it, which go to `slab`; `scan` moves to where the search
// stopped (kNoScanPosition when everything fitted). Returns the cut. Quadratic; ChopPolygons finds the
// same cuts in one pass, and tests compare the two.
double SelectChopSlab(std::vector<BoolEdge>* remaining, std::vector<BoolEdge>* slab, int limit, double* scan);

// Turns by +45 and -45 degrees about the origin, rounded half away from zero. A turn and its inverse do
// not restore odd coordinates.
Point RotatePointPlus45(Point p);
Point RotatePointMinus45(Point p);
void RotatePolygonPlus45(std::vector<Point>* polygon);
void RotatePolygonMinus45(std::vector<Point>* polygon);

// Cut positions ChopPolygons used for the last call on this thread (tests).
const std::vector<double>& LastChopCuts();

}  // namespace converter
