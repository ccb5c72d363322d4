/*
 * Turns a pointer position into the vertices a snap mode allows, measured from the last fixed
 * point. ConstrainNext picks the rule by mode and calls OctagonalPoint or TwoSegmentCorner;
 * OctagonalPoint takes its direction from OctagonalSector. Nothing is kept between calls.
 * Differences are widened to double or int64 first, since two int32 coordinates can lie further
 * apart than an int32 holds.
 */
#include "editor/tools/snap_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

int EffectiveSnapMode(int mode, bool shift) {
  if (!shift) return mode;
  return mode == kSnapStraight ? kSnapOneSeg : kSnapStraight;
}

int OctagonalSector(const Point& a, const Point& p) {
  const double dx = double(p.x) - a.x, dy = double(p.y) - a.y;
  double theta;
  // Kept apart because dy / dx needs a nonzero dx. Equal points take -pi/2, which gives sector -2,
  // and OctagonalPoint then returns the point itself.
  if (dx == 0)
    theta = dy > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  else
    theta = std::atan(dy / dx) + (dx < 0 ? std::numbers::pi : 0.0);
  // From (0, 0) to (100, 30) theta is about 16.7 degrees; (16.7 + 11.25) / 45 is about 0.62, so k
  // is 1 and OctagonalPoint gives (30, 30).
  return int(RoundToInt((theta + std::numbers::pi / 16) * 4 / std::numbers::pi));
}

Point OctagonalPoint(const Point& a, const Point& p) {
  const int k = OctagonalSector(a, p);
  if (k == 0 || k == 4) return Point{p.x, a.y};
  if (k % 2 == 0) return Point{a.x, p.y};
  // The sector's own diagonal carries the signs of both legs, so the point at sqrt(2) m along k * 45
  // degrees is exactly (a.x +- m, a.y +- m).
  const int64_t dx = int64_t(p.x) - a.x, dy = int64_t(p.y) - a.y;
  const int64_t m = std::min(std::llabs(dx), std::llabs(dy));
  return Point{SaturateToInt32(a.x + (dx < 0 ? -m : m)), SaturateToInt32(a.y + (dy < 0 ? -m : m))};
}

Point OrthogonalPoint(const Point& a, const Point& p) {
  const int64_t dx = std::llabs(int64_t(p.x) - a.x), dy = std::llabs(int64_t(p.y) - a.y);
  return dx > dy ? Point{p.x, a.y} : Point{a.x, p.y};
}

// From (0, 0) to (100, 30) the corner is (70, 0): 70 straight, then 30 along both axes.
bool TwoSegmentCorner(const Point& a, const Point& b, Point* corner) {
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  if (ax == ay) return false;
  if (ax < ay)
    *corner = Point{a.x, SaturateToInt32(a.y + (dy < 0 ? -(ay - ax) : ay - ax))};
  else
    *corner = Point{SaturateToInt32(a.x + (dx < 0 ? -(ax - ay) : ax - ay)), a.y};
  return true;
}

PointPair ConstrainNext(int mode, const Point& last, const Point& p) {
  PointPair out;
  const auto one = [&](const Point& v) {
    out.first = v;
    out.count = 1;
  };
  const auto two = [&](const Point& v, const Point& w) {
    out.first = v;
    out.second = w;
    out.count = 2;
  };
  switch (mode) {
    case kSnapStraight: one(p); break;
    case kSnapVertFirst:
    case kSnapHorFirst:
      // A repeated point leaves count at 0, so no leg of zero length arises. On an axis one point
      // is enough, as the corner would coincide with last or p.
      if (p == last) break;
      if (p.x == last.x || p.y == last.y)
        one(p);
      else
        two(mode == kSnapVertFirst ? Point{last.x, p.y} : Point{p.x, last.y}, p);
      break;
    case kSnapOneSeg: one(OctagonalPoint(last, p)); break;
    case kSnapTwoSeg: {
      Point corner;
      if (TwoSegmentCorner(last, p, &corner))
        two(corner, p);
      else
        one(p);
      break;
    }
    default: break;
  }
  return out;
}
