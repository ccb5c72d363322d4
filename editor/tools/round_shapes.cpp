/*
 * Computes the outlines previewed during a drag from the points picked so far. The circle, ring
 * and sector are closed polylines sampled by angle about the centre, and each sample is rounded to
 * database units in OnCircle. Coinciding points reduce a ring to a plain circle and a sector to a
 * pie slice.
 */
#include "editor/tools/round_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/curve_points.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

double Distance(const Point& a, const Point& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

Point OnCircle(const Point& c, double r, double angle) {
  return Point{RoundToInt32(c.x + r * std::cos(angle)), RoundToInt32(c.y + r * std::sin(angle))};
}

void AddCircle(std::vector<Point>* out, const Point& c, double r, int edges, bool reverse) {
  for (int i = 0; i <= edges; ++i) out->push_back(OnCircle(c, r, (reverse ? edges - i : i) * kTurn / edges));
}

}  // namespace

Rect EllipseGestureBox(const Point& anchor, const Point& p, bool centre_mode) {
  if (!centre_mode)
    return Rect{std::min(anchor.x, p.x), std::min(anchor.y, p.y), std::max(anchor.x, p.x), std::max(anchor.y, p.y)};
  // With anchor (0,0) and p (3,4) the radius is 5 and the box runs from -5 to 5 both ways; the
  // 64-bit radius lets the sums pass the 32-bit range before they are saturated.
  const int64_t r = RoundToInt(Distance(anchor, p));
  return Rect{SaturateToInt32(anchor.x - r), SaturateToInt32(anchor.y - r), SaturateToInt32(anchor.x + r),
              SaturateToInt32(anchor.y + r)};
}

std::vector<Point> EllipseShownOutline(const Rect& box, const Point& centre, int edges) {
  if (box.right == box.left || box.top == box.bottom) return {};
  std::vector<Point> points = EllipsePoints(box, edges, nullptr);
  const int64_t dx = int64_t(centre.x) - (int64_t(box.left) + box.right) / 2;
  const int64_t dy = int64_t(centre.y) - (int64_t(box.bottom) + box.top) / 2;
  for (Point& q : points) q = Point{SaturateToInt32(q.x + dx), SaturateToInt32(q.y + dy)};
  return points;
}

int ClampCircleEdges(int circle_size) { return std::clamp(circle_size, 4, 10000); }

std::vector<Point> CircleFeedback(const Point& c, const Point& p, int edges) {
  std::vector<Point> out;
  AddCircle(&out, c, Distance(c, p), edges, false);
  return out;
}

std::vector<Point> DonutFeedback(const Point& c, const Point& r1, const Point& p, int edges) {
  std::vector<Point> out;
  if (p == r1 || p == c) {
    AddCircle(&out, c, Distance(c, r1), edges, false);
  } else if (r1 != c) {
    AddCircle(&out, c, Distance(c, r1), edges, false);
    // The second circle runs backwards so that both loops join into one outline along a seam at
    // angle 0.
    AddCircle(&out, c, Distance(c, p), edges, true);
    out.push_back(out.front());
  } else {
    AddCircle(&out, c, Distance(c, p), edges, false);
  }
  return out;
}

std::vector<Point> ArcFeedback(const Point& c, const Point& r1, const Point& r2, const Point& p, int edges,
                               bool shift) {
  const double a1 = std::atan2(double(r2.y) - c.y, double(r2.x) - c.x);
  double a2 = std::atan2(double(p.y) - c.y, double(p.x) - c.x);
  // Brings the sweep above 0 and up to a full turn; p in the direction of r2 gives the whole
  // circle.
  if (a2 <= a1) a2 += kTurn;
  if (shift) {
    // A sweep of 50 degrees is 1.11 eighths and becomes 2, that is 90 degrees; the 1e-9 keeps an
    // exact 45 from rounding up to 90.
    const double eighths = std::min(8.0, std::ceil((a2 - a1) / (kTurn / 8) - 1e-9));
    a2 = a1 + eighths * (kTurn / 8);
  }
  std::vector<double> angles;
  for (int i = 0;; ++i) {
    const double a = a1 + i * kTurn / edges;
    if (a >= a2) break;
    angles.push_back(a);
  }
  angles.push_back(a2);
  const bool slice_of_r1 = r2 == r1 || r2 == c;
  std::vector<Point> out;
  if (slice_of_r1 || r1 == c) {
    const double r = Distance(c, slice_of_r1 ? r1 : r2);
    for (double a : angles) out.push_back(OnCircle(c, r, a));
    out.push_back(c);
  } else {
    const double inner = Distance(c, r1), outer = Distance(c, r2);
    for (double a : angles) out.push_back(OnCircle(c, inner, a));
    // Backwards along the outer arc, or the sides of the sector would cross.
    for (auto a = angles.rbegin(); a != angles.rend(); ++a) out.push_back(OnCircle(c, outer, *a));
  }
  out.push_back(out.front());
  return out;
}

Rect PointsBoundingBox(const std::vector<Point>& points) {
  Rect box = kEmptyBox;
  for (const Point& q : points) GrowBox(box, q.x, q.y);
  return box;
}
