#pragma once
// The outlines the ellipse and arc tools show while the user drags: the box of an ellipse gesture and
// the polylines of a circle, a ring and a ring sector or pie slice. Plain functions in database units.

#include <vector>

#include "geometry/geo_types.h"

// The box of an ellipse gesture from the press point `anchor` to `p`: in centre mode the square of
// anchor +- the rounded distance, otherwise the box the two points span.
Rect EllipseGestureBox(const Point& anchor, const Point& p, bool centre_mode);

// The outline the ellipse tool shows for `box` with `edges` vertices: EllipsePoints of the box, moved
// so that its centre is `centre` (the grid-snapped centre the command will name). Empty when the box
// has no area or is too small for four points.
std::vector<Point> EllipseShownOutline(const Rect& box, const Point& centre, int edges);

// The edge count of a full circle the round tools use: SCircleSize raised into 4 to 10000.
int ClampCircleEdges(int circle_size);

// Stage 1: the circle about `c` through `p`, edges + 1 points (the last repeats the first).
std::vector<Point> CircleFeedback(const Point& c, const Point& p, int edges);
// Stage 2: the ring between the first radius point `r1` and `p`; a plain circle when p equals r1 or c
// (radius |r1 - c|) or when r1 equals c (radius |p - c|).
std::vector<Point> DonutFeedback(const Point& c, const Point& r1, const Point& p, int edges);
// Stage 3: the ring sector (or pie slice) from the direction of `r2` counter-clockwise to that of `p`;
// with `shift` the sweep is rounded up to a multiple of 45 degrees. k + 3 points for a pie slice, 2k + 3
// for a ring sector, k being the circle samples before the end angle.
std::vector<Point> ArcFeedback(const Point& c, const Point& r1, const Point& r2, const Point& p, int edges,
                               bool shift);

// The bounding box of the points; kEmptyBox for none.
Rect PointsBoundingBox(const std::vector<Point>& points);
