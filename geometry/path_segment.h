#pragma once
// The arithmetic a path's outline is made of: each centre-line segment's offsets, the turn between two
// segments, the shift of a cut or extended end, and the walk along the centre line that visits them.
// The stored outline's edge loop and the editor's linear-time preview trace both build from these, so
// the points of the two cannot drift apart.

#include <cmath>
#include <cstddef>

#include "geometry/path_edge_loop.h"

// Angles as exact multiples of a quarter turn, so that right-angle turns compare exactly.
inline constexpr double kPathQuarterTurn = 1.5707963267948966;
inline constexpr double kPathHalfTurn = 2 * kPathQuarterTurn;
inline constexpr double kPathThreeQuarterTurn = 3 * kPathQuarterTurn;
inline constexpr double kPathFullTurn = 4 * kPathQuarterTurn;

struct PathVec {
  double x = 0, y = 0;
};
inline PathVec operator+(PathVec a, PathVec b) { return {a.x + b.x, a.y + b.y}; }
inline PathVec operator-(PathVec a, PathVec b) { return {a.x - b.x, a.y - b.y}; }
inline PathVec operator-(PathVec a) { return {-a.x, -a.y}; }
inline PathVec operator*(double f, PathVec a) { return {f * a.x, f * a.y}; }
inline bool operator==(PathVec a, PathVec b) { return a.x == b.x && a.y == b.y; }
inline double Dot(PathVec a, PathVec b) { return a.x * b.x + a.y * b.y; }
inline double Cross(PathVec a, PathVec b) { return a.x * b.y - a.y * b.x; }
inline PathVec ToPathVec(const Point& p) { return {double(p.x), double(p.y)}; }

// One segment's direction d, back vector e (length h against d) and right-hand offset o.
struct PathSegment {
  PathVec d, e, o;
};

inline PathSegment PathSegmentOf(PathVec d, double h, const PathLoopOptions& options) {
  PathSegment r;
  r.d = d;
  PathSegmentOffsets(d.x, d.y, h, options.oblique_offset_factor, &r.e.x, &r.e.y, &r.o.x, &r.o.y);
  return r;
}

// `e` rescaled to `length` (0 when e has no length): an explicit end extension along the segment.
inline PathVec PathRescaled(PathVec e, double length) {
  const double n = std::hypot(e.x, e.y);
  return n > 0 ? (length / n) * e : PathVec{};
}

// Whether turn angle a counts as b (a right angle) under the options' tolerance.
inline bool PathAnglesNear(double a, double b, const PathLoopOptions& options) {
  return options.right_angle_tolerance > 0 ? std::fabs(a - b) < options.right_angle_tolerance : a == b;
}

// The turn from segment `prev` into `next` in [0, 2 pi): pi straight on, above pi turning left, 0 an
// exact reversal.
inline double PathTurnAngle(const PathSegment& prev, const PathSegment& next) {
  double a = PathDirectionAngle(next.e.x, next.e.y) - PathDirectionAngle(-prev.e.x, -prev.e.y);
  if (a < 0) a += kPathFullTurn;
  return a;
}

// The two points of a mitred or cut outer corner of a turn a (not round) at the incoming side's end P
// and the outgoing side's start N; `left_turn`: the outer side is the right one. Up to a right angle the
// corner is mitred (the sides' meeting point, then N); a sharper turn is cut half a width from the
// vertex, and the outgoing side goes on from the second cut point.
struct PathOuterCorner {
  PathVec first, second;
};
inline PathOuterCorner PathOuterCornerOf(double a, bool left_turn, const PathLoopOptions& options,
                                         const PathSegment& prev, const PathSegment& next, PathVec P, PathVec N) {
  const double tol = options.right_angle_tolerance;
  PathOuterCorner r;
  if (left_turn ? a <= kPathThreeQuarterTurn + tol : a >= kPathQuarterTurn - tol) {
    if (left_turn) {
      LineIntersectionOf(prev.d.x, prev.d.y, next.d.x, next.d.y, P.x, P.y, N.x, N.y, &r.first.x, &r.first.y);
    } else {
      LineIntersectionOf(-next.d.x, -next.d.y, -prev.d.x, -prev.d.y, N.x, N.y, P.x, P.y, &r.first.x, &r.first.y);
    }
    r.second = N;
  } else {
    const double c = std::cos(a);
    r.first = P - c * prev.e;
    r.second = N + c * next.e;
  }
  return r;
}

// How far a flush end's two corners move for the input's end type: half a width out for type 2, the
// explicit extension for type 4, nothing for flush and round ends.
inline PathVec PathStartShift(const PathLoopInput& in, const PathSegment& first) {
  if (in.end_type == 2) return first.e;
  if (in.end_type == 4) return PathRescaled(first.e, in.begin_extension);
  return {};
}
inline PathVec PathEndShift(const PathLoopInput& in, const PathSegment& last) {
  if (in.end_type == 2) return -last.e;
  if (in.end_type == 4) return PathRescaled(-last.e, in.end_extension);
  return {};
}

// Walks the centre line: w.StartCap(point, first segment), w.Join(vertex, incoming, outgoing) at every
// inner vertex (zero-length segments passed over when the options say so), w.EndCap(point, last
// segment). False when a Join or the EndCap says false. The input must hold at least two points.
template <typename Walker>
bool WalkPathCentre(const PathLoopInput& in, const PathLoopOptions& options, Walker& w) {
  const size_t n = in.count;
  const Point* c = in.centre;
  const double h = in.half_width;
  PathSegment prev = PathSegmentOf(ToPathVec(c[1]) - ToPathVec(c[0]), h, options);
  w.StartCap(ToPathVec(c[0]), prev);
  for (size_t i = 1; i + 1 < n; ++i) {
    const PathVec d = ToPathVec(c[i + 1]) - ToPathVec(c[i]);
    if (options.skip_zero_segments && d.x == 0 && d.y == 0) continue;
    const PathSegment next = PathSegmentOf(d, h, options);
    if (!w.Join(ToPathVec(c[i]), prev, next)) return false;
    prev = next;
  }
  return w.EndCap(ToPathVec(c[n - 1]), prev);
}
