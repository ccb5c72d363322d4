/*
 * Computes distances, projections, intersections, inclusion tests and corner geometry on integer
 * points, mostly in double with rounding at the end; the centroid sums and the turn test stay in
 * integers. Segment-to-segment distance goes through NearestPointOnSegment, which in turn measures
 * with SegmentLength, so their offset vectors share one sign convention. The polygon tests rest on
 * the signed weights of EdgeCrossingWeight, and the overlap test adds IntersectSegments for
 * boundaries that cross. FilletArc yields a centre and two angles in the form AppendArcPoints
 * takes to produce points. Only PointBuffer keeps state between calls: its points and its grow
 * step.
 */
#include "geometry/planar.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace {

double Sq(double v) { return v * v; }

// Cancellation can leave a square that should be zero slightly negative; without fabs the root
// would then be NaN.
int32_t RoundedRoot(double squared) { return RoundToInt32(std::sqrt(std::fabs(squared))); }

// p / q rounded half away from zero, exactly (q != 0).
int64_t RoundDivide(__int128 p, __int128 q) {
  // A positive q lets the half test below compare magnitudes only.
  if (q < 0) {
    p = -p;
    q = -q;
  }
  __int128 quotient = p / q;
  __int128 rest = p % q;
  if (rest < 0) rest = -rest;
  // The direction comes from p because a zero quotient has lost its sign: -1 / 2 gives quotient 0,
  // rest 1, result -1. Likewise -7 / 2 gives -3, then -4.
  if (2 * rest >= q) quotient += (p < 0) ? -1 : 1;
  if (quotient > INT64_MAX) return INT64_MAX;
  if (quotient < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(quotient);
}

// Saturates, since the difference of two int32 values can need 33 bits and a plain cast would
// wrap.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// --- PointBuffer ---

void PointBuffer::Reserve(int needed, int step) {
  int capacity = GetCapacity();
  if (needed <= capacity) return;
  // With capacity 10 and step 4, a need of 11 asks for 14 and a need of 20 asks for 20.
  int target = std::max(capacity + step, needed);
  points_.reserve(static_cast<size_t>(target));
}

void PointBuffer::SetSize(int size, int grow_step) {
  if (grow_step > 0) grow_step_ = grow_step;
  if (size <= 0) {
    // Swapping with an empty vector gives the memory back, which resize(0) would not do. The grow
    // step survives, including one passed in this same call.
    std::vector<Point>().swap(points_);
    return;
  }
  int step = grow_step_ > 0 ? grow_step_ : std::clamp(GetSize() / 8, 4, 1024);
  Reserve(size, step);
  points_.resize(static_cast<size_t>(size));
}

// Grows the size itself, not just the capacity, so GetSize() may end up beyond n + 1. The
// reference is valid only until the buffer next reallocates.
Point& PointBuffer::ElementAt(int n) {
  if (n >= GetSize()) {
    int step = grow_step_ > 0 ? grow_step_ : 2048;
    int size = GetSize();
    // Whole steps are added until n fits: size 10, step 4 and n 17 give (7 / 4 + 1) * 4 = 8 more,
    // so 18 points.
    int64_t target = size + (static_cast<int64_t>(n - size) / step + 1) * step;
    Reserve(static_cast<int>(target), step);
    points_.resize(static_cast<size_t>(target));
  }
  return points_[static_cast<size_t>(n)];
}

// Taking p by value keeps it intact when it is a copy of one of this buffer's own points and the
// storage moves. Reserving first means push_back finds room and the vector's own growth policy
// stays out of play.
void PointBuffer::Append(Point p) {
  if (GetSize() == GetCapacity()) {
    int step = grow_step_ > 0 ? grow_step_ : std::clamp(GetSize() / 8, 4, 1024);
    Reserve(GetSize() + 1, step);
  }
  points_.push_back(p);
}

// --- distances ---

int32_t PointDistanceRounded(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Widening before subtracting avoids int32 overflow for points far apart.
  double s = Sq(double(x2) - x1) + Sq(double(y2) - y1);
  if (s == 0) return 0;
  return RoundToInt32(std::sqrt(s));
}

// The squared distance from P to A + t*(B - A) is ap + 2*h*t + g*t*t, least at t = -h / g. For A
// (0,0), B (10,0), P (3,4): g 100, h -30, t 0.3, and 25 + 0.3 * (-60 + 30) = 16, so 4.
int32_t PointToSegmentDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py) {
  // This also keeps g nonzero for the division. NearestPointOnSegment differs: it treats such a
  // segment as a point.
  if (ax == bx && ay == by) return kNoDistance;
  double ex = double(bx) - ax, ey = double(by) - ay;
  double g = ex * ex + ey * ey;
  double h = (double(ax) - px) * ex + (double(ay) - py) * ey;
  double t = -h / g;
  double ap = Sq(double(ax) - px) + Sq(double(ay) - py);
  double squared;
  if (t < 0 || t > 1) {
    squared = std::min(ap, Sq(double(bx) - px) + Sq(double(by) - py));
  } else {
    squared = ap + t * (2 * h + t * g);
  }
  return RoundedRoot(squared);
}

int32_t PointToSegmentDistanceP(const Point& a, const Point& b, const Point& p) {
  return PointToSegmentDistance(a.x, a.y, b.x, b.y, p.x, p.y);
}

int32_t SegmentLength(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int reverse, int32_t* dx, int32_t* dy) {
  int64_t ex = reverse ? int64_t(x1) - x2 : int64_t(x2) - x1;
  int64_t ey = reverse ? int64_t(y1) - y2 : int64_t(y2) - y1;
  // Only the reported offset is clamped; the length below uses the full 64-bit differences.
  if (dx) *dx = Clamp32(ex);
  if (dy) *dy = Clamp32(ey);
  return RoundedRoot(Sq(double(ex)) + Sq(double(ey)));
}

int32_t NearestPointOnSegment(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                              int reverse, int32_t* dx, int32_t* dy) {
  // Starting at A covers a zero-length segment, which skips the projection.
  Point n{ax, ay};
  if (ax != bx || ay != by) {
    double g = Sq(double(bx) - ax) + Sq(double(by) - ay);
    // s runs from B, so 0 is B and 1 is A. With A (0,0), B (10,0) and P (3,4), s is 0.7 and N is
    // (3,0).
    double s = ((double(bx) - ax) * (double(bx) - px) + (double(by) - ay) * (double(by) - py)) / g;
    if (s > 1) {
      n = {ax, ay};
    } else if (s < 0) {
      n = {bx, by};
    } else {
      n = {RoundToInt32(bx + s * (double(ax) - bx)), RoundToInt32(by + s * (double(ay) - by))};
    }
  }
  // Measuring to the rounded N keeps the returned distance consistent with the returned offset.
  return SegmentLength(px, py, n.x, n.y, reverse, dx, dy);
}

bool SegmentFootPoint(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py, Point* out) {
  if (!out || (ax == bx && ay == by)) return false;
  double ex = double(bx) - ax, ey = double(by) - ay;
  // Here t runs from A to B, the opposite of s in NearestPointOnSegment.
  double t = ((double(px) - ax) * ex + (double(py) - ay) * ey) / (ex * ex + ey * ey);
  if (t <= 0) {
    *out = {ax, ay};
  } else if (t >= 1) {
    *out = {bx, by};
  } else {
    *out = {RoundToInt32(ax + t * ex), RoundToInt32(ay + t * ey)};
  }
  return true;
}

double PointToLineOffset(const Point& p, const Point& a, const Point& b) {
  // Axis-parallel lines must leave before the general case, which divides by both the x difference
  // and the slope.
  if (a.x == b.x) return std::fabs(double(p.x) - a.x);
  if (a.y == b.y) return std::fabs(double(p.y) - a.y);
  double m = (double(b.y) - a.y) / (double(b.x) - a.x);
  double c = a.y - m * a.x;
  // Intersects the line with its perpendicular through P, then truncates the foot to whole
  // coordinates. The result is the distance to that truncated foot: for y = x and P (0,1) the foot
  // (0.5, 0.5) becomes (0,0), giving 1 and not 0.707.
  double fx = std::trunc((p.y + p.x / m - c) / (m + 1 / m));
  double fy = std::trunc(c + m * fx);
  return std::sqrt(Sq(fx - p.x) + Sq(fy - p.y));
}

int32_t SegmentToSegmentDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                                 int32_t dx, int32_t dy, int reverse, int32_t* ox, int32_t* oy) {
  double den = (double(ay) - by) * (double(cx) - dx) - (double(ax) - bx) * (double(cy) - dy);
  // Zero means parallel or zero-length segments. Collinear ones that overlap still reach 0 below,
  // through an end point lying on the other segment.
  if (den != 0) {
    double s = ((double(cy) - dy) * (double(bx) - dx) - (double(by) - dy) * (double(cx) - dx)) / den;
    double t = ((double(ay) - by) * (double(bx) - dx) - (double(ax) - bx) * (double(by) - dy)) / den;
    if (s >= 0 && s <= 1 && t >= 0 && t <= 1) {
      if (ox) *ox = 0;
      if (oy) *oy = 0;
      return 0;
    }
  }
  struct Candidate {
    int32_t px, py, sx1, sy1, sx2, sy2;
    int rev;
  };
  // Segments that do not cross are closest at an end point of one of them. The last two rows
  // measure from C-D, so their flag is negated to keep the offset pointing the same way as in the
  // first two.
  const Candidate candidates[4] = {
      {ax, ay, cx, cy, dx, dy, reverse},
      {bx, by, cx, cy, dx, dy, reverse},
      {cx, cy, ax, ay, bx, by, !reverse},
      {dx, dy, ax, ay, bx, by, !reverse},
  };
  int32_t best = kNoDistance, best_x = 0, best_y = 0;
  bool have = false;
  for (const Candidate& c : candidates) {
    int32_t vx = 0, vy = 0;
    int32_t d = NearestPointOnSegment(c.px, c.py, c.sx1, c.sy1, c.sx2, c.sy2, c.rev, &vx, &vy);
    // The strict comparison keeps the earliest candidate on a tie, in the order A, B, C, D.
    if ((!have && d < kNoDistance) || (have && d < best)) {
      have = true;
      best = d;
      best_x = vx;
      best_y = vy;
    }
  }
  if (ox) *ox = best_x;
  if (oy) *oy = best_y;
  return best;
}

// --- intersections and inclusion ---

bool IntersectSegments(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t dx,
                       int32_t dy, Point* out, int on_both) {
  const double k = 0.001;
  double Ax = ax * k, Ay = ay * k, Bx = bx * k, By = by * k;
  double Cx = cx * k, Cy = cy * k, Dx = dx * k, Dy = dy * k;
  double den = (Bx - Ax) * (Cy - Dy) - (By - Ay) * (Cx - Dx);
  if (den == 0) return false;
  // t is the position along A-B and u along C-D, 0 to 1 inside each segment. With on_both zero
  // both may lie outside that range, and the lines count as infinite.
  double t = ((Cy - Dy) * (Cx - Ax) - (Cx - Dx) * (Cy - Ay)) / den;
  double u = ((Bx - Ax) * (Cy - Ay) - (By - Ay) * (Cx - Ax)) / den;
  if (on_both && (t < 0 || t > 1 || u < 0 || u > 1)) return false;
  if (out) {
    out->x = RoundToInt32((Ax + t * (Bx - Ax)) * 1000);
    out->y = RoundToInt32((Ay + t * (By - Ay)) * 1000);
  }
  return true;
}

bool CollectLineCrossings(const Rect& r, const Point* pts, int count, PointBuffer* out) {
  if (count < 2 || !out || !pts) return false;
  // Earlier contents go even when no crossing is found, but the rejected calls above leave the
  // buffer untouched.
  out->SetSize(0);
  const Point sides[4][2] = {
      {{r.left, r.bottom}, {r.left, r.top}},
      {{r.left, r.top}, {r.right, r.top}},
      {{r.right, r.top}, {r.right, r.bottom}},
      {{r.right, r.bottom}, {r.left, r.bottom}},
  };
  for (int i = 0; i + 1 < count; ++i) {
    // A polyline vertex lying on a side can be collected twice, once for each edge meeting there.
    // An edge running along a side is parallel to it and gets its points from the perpendicular
    // sides only.
    for (const auto& s : sides) {
      Point p;
      if (IntersectSegments(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, s[0].x, s[0].y, s[1].x, s[1].y, &p,
                            1)) {
        out->Append(p);
      }
    }
  }
  return out->GetSize() > 0;
}

// All four sides are inclusive and top is the larger y; a rectangle with swapped sides contains
// nothing.
bool PointInRect(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

// The weight is positive when P lies on the edge or to its left, negative to its right, and zero
// when P's column misses the edge. For the counter-clockwise square 0..10, P (5,5) gets +2 from
// the bottom and +2 from the top, while P (5,15) gets +2 and -2, which cancel.
int EdgeCrossingWeight(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
  if ((px == x1 && py == y1) || (px == x2 && py == y2)) return 1;
  if (x1 == x2) return 0;
  if (px < std::min(x1, x2) || px > std::max(x1, x2)) return 0;
  bool positive;
  if (y1 == y2) {
    positive = (x1 < x2 && py >= y1) || (x1 > x2 && py <= y1);
  } else {
    double cross = (double(px) - x1) * (double(y2) - y1) - (double(py) - y1) * (double(x2) - x1);
    positive = cross <= 0;
  }
  // A column through a vertex meets both edges joined there, so each contributes half.
  int magnitude = (px == x1 || px == x2) ? 1 : 2;
  return positive ? magnitude : -magnitude;
}

bool PointInPolygon(const Point* pts, int n, int32_t x, int32_t y) {
  if (!pts) return false;
  int sum = 0;
  for (int i = 1; i < n; ++i) sum += EdgeCrossingWeight(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, x, y);
  // Clockwise lists sum to a negative value inside, hence the test against zero. Boundary points
  // depend on direction: (5,0) on a clockwise square 0..10 gets +2 and -2 and counts as outside.
  return sum != 0;
}

bool PointInPolygonP(const Point* pts, int n, const Point& p) { return PointInPolygon(pts, n, p.x, p.y); }

// Tests the points alone, not the edges between them; a count of 0 gives true.
bool AllPointsInPolygon(const Point* pts, int count, const Point* poly, int n) {
  if (!pts || !poly) return false;
  for (int i = 0; i < count; ++i) {
    if (!PointInPolygon(poly, n, pts[i].x, pts[i].y)) return false;
  }
  return true;
}

bool PolygonInsidePolygon(const Point* outer, int outer_n, const Point* inner, int inner_n) {
  if (!outer || !inner) return false;
  if (!AllPointsInPolygon(inner, inner_n, outer, outer_n)) return false;
  // Boundary points count here as in PointInPolygon, so two identical counter-clockwise lists give
  // false.
  for (int i = 0; i < outer_n; ++i) {
    if (PointInPolygon(inner, inner_n, outer[i].x, outer[i].y)) return false;
  }
  return true;
}

bool PolygonsOverlap(const Point* a, int na, const Point* b, int nb) {
  if (!a || !b) return false;
  for (int i = 0; i < na; ++i) {
    if (PointInPolygon(b, nb, a[i].x, a[i].y)) return true;
  }
  for (int i = 0; i < nb; ++i) {
    if (PointInPolygon(a, na, b[i].x, b[i].y)) return true;
  }
  // Needed for shapes that cross with no vertex inside the other, such as two bars forming a plus
  // sign.
  for (int i = 1; i < na; ++i) {
    Rect ea = NormalizedRect({a[i - 1].x, a[i - 1].y, a[i].x, a[i].y});
    for (int j = 1; j < nb; ++j) {
      Rect eb = NormalizedRect({b[j - 1].x, b[j - 1].y, b[j].x, b[j].y});
      if (RectsApart(ea, eb)) continue;
      if (IntersectSegments(a[i - 1].x, a[i - 1].y, a[i].x, a[i].y, b[j - 1].x, b[j - 1].y, b[j].x, b[j].y,
                            nullptr, 1)) {
        return true;
      }
    }
  }
  return false;
}

// --- angles and lines ---

double CrossProduct(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }
double DotProduct(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }

// Counter-clockwise angle from u to v, with c proportional to its sine and d to its cosine. Right
// angles and straight angles return the exact constants; a zero vector gives 0.
double AngleBetweenVectors(double ux, double uy, double vx, double vy) {
  double c = CrossProduct(ux, uy, vx, vy);
  double d = DotProduct(ux, uy, vx, vy);
  if (d == 0) {
    if (c == 0) return 0;
    return c > 0 ? kHalfPi : kThreeHalfPi;
  }
  if (c == 0) return d > 0 ? 0 : kPi;
  double a = std::atan2(c, d);
  return a < 0 ? a + kTwoPi : a;
}

// Counter-clockwise angle at C from the direction of A to the direction of B.
double VectorAngle(double ax, double ay, double cx, double cy, double bx, double by) {
  return AngleBetweenVectors(ax - cx, ay - cy, bx - cx, by - cy);
}

bool IsLeftTurn(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return int64_t(ax) * by - int64_t(ay) * bx > 0;
}

double SegmentAngleDegrees(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2) return 90.0;
  // Ordering by y makes the result independent of the segment's direction. For (0,0) to (-1,1) the
  // arctangent is -45, which becomes 135.
  if (y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  double a = std::atan((double(y2) - y1) / (double(x2) - x1)) * kDegreesPerRadian;
  return a < 0 ? a + 180.0 : a;
}

bool UnitVectorAngle(double c, double s, double* angle) {
  double n = c * c + s * s;
  if (n > 1.05 || n < 0.95) return false;
  double a;
  // Only c gives the angle; s merely selects the half plane. The tolerance above admits |c|
  // slightly over 1, where acos would be NaN, so those cases take fixed values.
  if (c >= 0 && s >= 0) {
    a = c < 1 ? std::acos(c) : 0;
  } else if (c >= 0) {
    a = c < 1 ? kTwoPi - std::acos(c) : 0;
  } else if (s >= 0) {
    a = c > -1 ? std::acos(c) : kPi;
  } else {
    a = c > -1 ? std::acos(-c) + kPi : kPi;
  }
  if (angle) *angle = a;
  return true;
}

// Points (2,1) and (4,5) give slope 2 and intercept -3. The vertical line x = 3 gives 1 and -3,
// the same pair as y = x - 3, so the result alone cannot tell them apart. Both outputs must be
// non-null.
bool LineCoefficients(double* slope, double* intercept, const Point& p, const Point& q) {
  if (p == q) return false;
  if (p.x == q.x) {
    *slope = 1.0;
    *intercept = -double(p.x);
  } else if (p.y == q.y) {
    *slope = 0;
    *intercept = p.y;
  } else {
    *slope = (double(q.y) - p.y) / (double(q.x) - p.x);
    *intercept = p.y - *slope * p.x;
  }
  return true;
}

// --- corner and arc geometry ---

bool FilletArc(int32_t x1, int32_t y1, int32_t cx, int32_t cy, int32_t x2, int32_t y2, double radius,
               int* warn, double* centre_x, double* centre_y, double* start_angle, double* end_angle) {
  // Written as a negation so that a NaN radius is rejected too.
  if (!(radius >= 1e-7)) return false;
  double l1x = double(x1) - cx, l1y = double(y1) - cy;
  double l2x = double(x2) - cx, l2y = double(y2) - cy;
  double len1 = std::hypot(l1x, l1y), len2 = std::hypot(l2x, l2y);
  if (len1 == 0 || len2 == 0) return false;
  double cosine = DotProduct(l1x, l1y, l2x, l2y) / (len1 * len2);
  // Keeps 1 + cosine clear of zero and the bisector below from vanishing as the legs become
  // opposite.
  if (cosine < -0.99) return false;
  // Tangent of half the corner angle; w is then the distance from C to each tangent point. A right
  // angle has cosine 0 and half_tan 1, so w equals the radius.
  double half_tan = std::sqrt((1 - cosine) / (1 + cosine));
  double w = radius / half_tan;  // legs folded onto each other: infinite, so it never fits
  if (w > len1 || w > len2) {
    if (warn && *warn) {
      platform::LogMessage(platform::kLogWarning, ">Too Big Radius.\r\nAvailabe maximum length is %.4lf um\r\n",
                           std::min(len1, len2) * half_tan * 0.0009995002498750624);
      *warn = 0;
    }
    return false;
  }
  double u1x = l1x / len1, u1y = l1y / len1, u2x = l2x / len2, u2y = l2y / len2;
  double bx = (u1x + u2x) / 2, by = (u1y + u2y) / 2;
  double bl = std::hypot(bx, by);
  bx /= bl;
  by /= bl;
  // The centre lies on the bisector at radius / sin(half the corner angle), about 1.414 radii from
  // C for a right angle.
  double d = radius / std::sqrt((1 - cosine) / 2);
  double ox = cx + d * bx, oy = cy + d * by;
  double t1x = cx + w * u1x, t1y = cy + w * u1y;
  double t2x = cx + w * u2x, t2y = cy + w * u2y;
  double a1 = 0, a2 = 0;
  UnitVectorAngle((t1x - ox) / radius, (t1y - oy) / radius, &a1);
  UnitVectorAngle((t2x - ox) / radius, (t2y - oy) / radius, &a2);
  if (centre_x) *centre_x = ox;
  if (centre_y) *centre_y = oy;
  if (start_angle) *start_angle = a1;
  if (end_angle) *end_angle = a2;
  return true;
}

bool ChamferCorner(int32_t x1, int32_t y1, int32_t cx, int32_t cy, int32_t x2, int32_t y2, double distance,
                   PointBuffer* out) {
  if (!(distance >= 1e-7) || !out) return false;
  double l1x = double(x1) - cx, l1y = double(y1) - cy;
  double l2x = double(x2) - cx, l2y = double(y2) - cy;
  // Fractions of each leg. A zero-length leg gives infinity and fails the next test, which runs
  // before either append so that a refusal adds nothing.
  double f1 = distance / std::hypot(l1x, l1y), f2 = distance / std::hypot(l2x, l2y);
  if (f1 > 1 || f2 > 1) return false;
  out->Append(RoundToInt32(cx + f1 * l1x), RoundToInt32(cy + f1 * l1y));
  out->Append(RoundToInt32(cx + f2 * l2x), RoundToInt32(cy + f2 * l2y));
  return true;
}

void AppendArcPoints(PointBuffer* out, double cx, double cy, double radius, double start, double end,
                     int counter_clockwise, int count) {
  if (!out || count < 1) return;
  // Equal angles make a full circle counter-clockwise, but clockwise they leave the step at 0 and
  // repeat one point. Only one turn is added, so the angles should be less than a turn apart.
  if (counter_clockwise && end <= start) end += kTwoPi;
  if (!counter_clockwise && end > start) end -= kTwoPi;
  double step = (end - start) / count;
  for (int i = 0; i <= count; ++i) {
    // Computed from i each time, so rounding errors do not build up along the arc.
    double a = start + i * step;
    out->Append(RoundToInt32(cx + radius * std::cos(a)), RoundToInt32(cy + radius * std::sin(a)));
  }
}

bool PolygonCentroid(int n, const Point* pts, int32_t* x, int32_t* y) {
  if (n < 2 || !pts) return false;
  // Exact integer sums: every product fits 128 bits for any int32 coordinates and any practical count.
  __int128 area2 = 0, sx = 0, sy = 0;
  for (int i = 1; i < n; ++i) {
    __int128 c = __int128(pts[i - 1].x) * pts[i].y - __int128(pts[i].x) * pts[i - 1].y;
    area2 += c;
    sx += (__int128(pts[i - 1].x) + pts[i].x) * c;
    sy += (__int128(pts[i - 1].y) + pts[i].y) * c;
  }
  if (area2 == 0) return false;
  // The centroid is the sum over six times the area, and area2 is already twice it. The square
  // 0..2 has area2 8 and sx 24, so x is 24 / 24 = 1. A clockwise list negates both, leaving the
  // quotient unchanged.
  __int128 a6 = 3 * area2;
  // A self-crossing list with a small net area can put the centroid far outside its points, hence
  // the clamp.
  if (x) *x = Clamp32(RoundDivide(sx, a6));
  if (y) *y = Clamp32(RoundDivide(sy, a6));
  return true;
}
