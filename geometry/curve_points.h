#pragma once
// Point lists of curves the editor draws and builds: the polygon of an ellipse inscribed in a rectangle,
// the block offset of a justified label text, and the smooth curve through the control points of the
// path tool. Free of the database; results are plain point vectors in database units.

#include <cstdint>
#include <string_view>
#include <vector>

#include "geometry/geo_types.h"

// The polygon of the axis-parallel ellipse inscribed in `rect` (left, bottom, right, top), from n angles
// 0, s, 2s, ... with s = 2 pi / n accumulated step by step. Centre = integer halves of the sums
// (truncated), half axes = half the side lengths as doubles. A candidate within distance 1 of the point
// kept last replaces nothing and is overwritten by the next one. The last kept point may repeat the
// first; callers must accept that zero-length edge.
//  - n < 4: "ERROR>  Edge of ellipse must be more than 4.\r\n" at level 2, an empty result, *count
//    untouched.
//  - fewer than 4 points kept (or n too large to allocate): an empty result and *count = -1.
//  - else the kept points and a copy of the first (closing), *count = the kept number (closing copy not
//    counted).
// `count` may be null.
std::vector<Point> EllipsePoints(const Rect& rect, int n, int* count);

// Limit on n accepted by EllipsePoints before it counts as an allocation failure.
constexpr int kMaxEllipsePoints = 1 << 24;

// The offset, in text units (1000 per character cell and per line), of the lower-left corner of the last
// line's first cell from a label's origin. Every byte other than "\n" is one cell; lines end at "\n" and
// a trailing "\n" starts an empty last line. Horizontal part (justification & 3): 1 centre, 2 right,
// anything else left; vertical part (justification & 12): 4 middle, 8 top, anything else bottom.
void LabelJustifyOffset(int justification, std::string_view text, int32_t* dx, int32_t* dy);

// The clamped cubic B-spline through the control points (chord-length parameters, doubled end control
// points), sampled 11 times per span, rounded half away from zero. `out` is replaced. Returns the number
// of points, (n - 1) x 11 + 1, n counting the control points that differ from their predecessor (a
// repeated point would make the system singular and adds nothing). 0 (and `out` untouched) for fewer
// than two points or lists of different length. Control points that all coincide give one copy of that
// point per control point.
int InterpolateCurve(const std::vector<double>& xs, const std::vector<double>& ys, std::vector<Point>* out);

// The steps of InterpolateCurve, exposed for tests.
// Knots 0,0,0,0,u1..u(n-2),1,1,1,1 by chord length (n + 6 values); empty when the total length is 0.
std::vector<double> ChordLengthKnots(const std::vector<double>& xs, const std::vector<double>& ys);
// The n + 2 cubic basis values at t (degree-0 intervals closed at both ends, normalised by their sum,
// all 0 when the sum is 0). Only the few non-zero values are computed.
void RationalBasis(const std::vector<double>& knots, double t, std::vector<double>* values);
