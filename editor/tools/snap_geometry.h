#pragma once
// The geometry of the snap modes that every drawing tool shares: the octagonal sector of a direction,
// the point on a sector's line at the shorter leg, the two-segment corner, and the vertices a path leg
// gets in each mode. Plain integer functions in database units; no view, no settings.

#include <cstdint>

#include "editor/commands/command_host.h"
#include "geometry/geo_types.h"

// The mode a click or a pending leg uses: Shift turns "straight" into "1seg" and every other mode into
// "straight".
int EffectiveSnapMode(int mode, bool shift);

// The sector k of the direction from `a` to `p`: round((theta + pi/16) * 4/pi), half away from zero,
// with theta in (-pi/2, 3pi/2] (pi/2 or -pi/2 straight up or down; -pi/2 when p equals a). The sector
// boundaries lie at 11.25 degrees plus multiples of 45, so k runs from -2 to 6; even k is an axis
// (0 and 4 horizontal, -2, 2 and 6 vertical), odd k a diagonal.
int OctagonalSector(const Point& a, const Point& p);

// `p` moved onto the line of its sector through `a`: onto the axis for an even sector, otherwise onto
// the diagonal at the shorter of the two legs, (a.x +- m, a.y +- m) with the signs of the legs.
// Coordinates saturate at the int32 range.
Point OctagonalPoint(const Point& a, const Point& p);

// `p` moved onto the horizontal through `a` when its x leg is the longer one, else onto the vertical (a
// tie is vertical).
Point OrthogonalPoint(const Point& a, const Point& p);

// The corner of the path from `a` to `b` that runs straight first and then along a 45-degree line:
// vertical first when the y leg is longer, horizontal first when the x leg is. False (corner untouched)
// when the legs are equal, that is when `b` lies on a diagonal through `a` or equals it.
bool TwoSegmentCorner(const Point& a, const Point& b, Point* corner);

// One or two points; the second only when count is 2.
struct PointPair {
  Point first;
  Point second;
  int count = 0;
};

// The vertices a path press at `p` adds after the last vertex `last`, by the (effective) mode:
// straight: p; vert: nothing for p = last, p alone on an axis, else (last.x, p.y) and p; hor: likewise
// with (p.x, last.y); 1seg: the octagonal point; 2seg: the two-segment corner (when there is one) and p;
// any other mode: nothing.
PointPair ConstrainNext(int mode, const Point& last, const Point& p);
