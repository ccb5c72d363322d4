#include "geometry/path_edge_loop.h"

#include <cmath>

namespace {

// Angles as exact multiples of a quarter turn, so that right-angle turns compare exactly.
constexpr double kQuarter = 1.5707963267948966;
constexpr double kHalf = 2 * kQuarter;
constexpr double kThreeQuarters = 3 * kQuarter;
constexpr double kFull = 4 * kQuarter;
constexpr double kEighth = kQuarter / 2;

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator-(Vec a) { return {-a.x, -a.y}; }
Vec operator*(double f, Vec a) { return {f * a.x, f * a.y}; }
Vec ToVec(const Point& p) { return {double(p.x), double(p.y)}; }

// One segment's direction d, back vector e and right-hand offset o.
struct Offsets {
  Vec d, e, o;
};

double Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Calls f with every step angle strictly between s and t (through 2 pi when t < s).
template <typename F>
void ArcSteps(double s, double t, int arc_steps, F f) {
  const double step = kFull / arc_steps;
  double u = s + step;
  if (t > s) {
    for (; u < t; u += step) f(u);
  } else {
    for (; u < kFull; u += step) f(u);
    for (u -= kFull; u < t; u += step) f(u);
  }
}

// Where the loop's edges go: the edges themselves, or the rounded start of each.
struct EdgeSink {
  std::vector<PathEdge>* edges;
  void operator()(Vec a, Vec b) const { edges->push_back({a.x, a.y, b.x, b.y}); }
};

// RoundToInt32 without the library call (the same value).
int32_t RoundCoordinate(double v) {
  if (!(std::fabs(v) < 2147483647.0)) return RoundToInt32(v);
  const double t = double(int64_t(v));  // toward zero, exact
  const double rest = v - t;            // exact
  if (rest >= 0.5) return int32_t(t) + 1;
  if (rest <= -0.5) return int32_t(t) - 1;
  return int32_t(t);
}

struct PointSink {
  std::vector<Point>* points;
  void operator()(Vec a, Vec) const {
    const Point p{RoundCoordinate(a.x), RoundCoordinate(a.y)};
    if (points->empty() || !(points->back() == p)) points->push_back(p);
  }
};

template <typename Sink>
class OutlineLoop {
 public:
  OutlineLoop(const PathLoopInput& in, const PathLoopOptions& options, Sink sink, PathArcCache* cache)
      : in_(in), options_(options), h_(in.half_width), sink_(sink), cache_(cache) {}

  void Add(Vec a, Vec b) { sink_(a, b); }

  Offsets SegmentOffsets(Vec d) const {
    Offsets r;
    r.d = d;
    PathSegmentOffsets(d.x, d.y, h_, options_.oblique_offset_factor, &r.e.x, &r.e.y, &r.o.x, &r.o.y);
    return r;
  }

  // Extension vector rescaled to `length` (0 when e has no length).
  static Vec Rescaled(Vec e, double length) {
    const double n = std::hypot(e.x, e.y);
    return n > 0 ? (length / n) * e : Vec{};
  }

  bool Near(double a, double b) const {
    return options_.right_angle_tolerance > 0 ? std::fabs(a - b) < options_.right_angle_tolerance : a == b;
  }

  void AddArc(Vec start, Vec end, Vec centre, double s, double t) {
    if (s == t) return;
    Vec prev = start;
    const auto chain = [&](double c, double n) {
      Vec p{centre.x + h_ * c, centre.y + h_ * n};
      Add(prev, p);
      prev = p;
    };
    if (cache_) {
      for (const auto& [c, n] : cache_->Of(s, t, in_.arc_steps)) chain(c, n);
    } else {
      ArcSteps(s, t, in_.arc_steps, [&](double u) { chain(std::cos(u), std::sin(u)); });
    }
    Add(prev, end);
  }

  void StartCap(Vec p, const Offsets& s) {
    switch (in_.end_type) {
      case 2:
        L = p - s.o + s.e;
        R = p + s.o + s.e;
        Add(L, R);
        break;
      case 4: {
        const Vec e = Rescaled(s.e, in_.begin_extension);
        L = p - s.o + e;
        R = p + s.o + e;
        Add(L, R);
        break;
      }
      case 1:
        L = p - s.o;
        R = p + s.o;
        AddArc(L, R, p, PathDirectionAngle(-s.o.x, -s.o.y), PathDirectionAngle(s.o.x, s.o.y));
        break;
      default:
        L = p - s.o;
        R = p + s.o;
        Add(L, R);
        break;
    }
  }

  void EndCap(Vec p, const Offsets& s) {
    Vec shift{};
    if (in_.end_type == 2) shift = -s.e;
    if (in_.end_type == 4) shift = Rescaled(-s.e, in_.end_extension);
    if (in_.end_type == 1) {
      Add(R, p + s.o);
      AddArc(p + s.o, p - s.o, p, PathDirectionAngle(s.o.x, s.o.y), PathDirectionAngle(-s.o.x, -s.o.y));
      Add(p - s.o, L);
      return;
    }
    Add(R, p + s.o + shift);
    Add(p + s.o + shift, p - s.o + shift);
    Add(p - s.o + shift, L);
  }

  bool Join(Vec v, const Offsets& prev, const Offsets& next) {
    double a = PathDirectionAngle(next.e.x, next.e.y) - PathDirectionAngle(-prev.e.x, -prev.e.y);
    if (a < 0) a += kFull;
    const Vec PL = v - prev.o, PR = v + prev.o, NL = v - next.o, NR = v + next.o;
    const bool round = in_.end_type == 1;
    const double tol = options_.right_angle_tolerance;
    if (a == 0) return !options_.fail_on_reversal;
    if (a == kHalf) {
      Add(PL, L);
      Add(R, PR);
      L = PL;
      R = PR;
      return true;
    }
    if (a > kHalf) {  // left turn: the inner side is the left one
      const bool square = Near(a, kThreeQuarters) && !round;
      if (square) {
        InnerSquareCorner(PL + prev.e, &L);
      } else {
        Add(PL, L);
        Add(v, PL);
        Add(NL, v);
        L = NL;
      }
      Add(R, PR);
      if (round) {
        R = NR;
        AddArc(PR, NR, v, PathDirectionAngle(prev.o.x, prev.o.y), PathDirectionAngle(next.o.x, next.o.y));
      } else if (a <= kThreeQuarters + tol) {
        const Vec M = LineIntersection(prev.d, next.d, PR, NR);
        Add(PR, M);
        Add(M, NR);
        R = NR;
      } else {
        const double c = std::cos(a);
        const Vec X = PR - c * prev.e;
        R = NR + c * next.e;
        Add(PR, X);
        Add(X, R);
      }
      return true;
    }
    // Right turn: the outer side is the left one.
    Add(PL, L);
    if (round) {
      L = NL;
      AddArc(NL, PL, v, PathDirectionAngle(-next.o.x, -next.o.y), PathDirectionAngle(-prev.o.x, -prev.o.y));
    } else if (a >= kQuarter - tol) {
      L = NL;
      const Vec M = LineIntersection(-next.d, -prev.d, NL, PL);
      Add(M, PL);
      Add(NL, M);
    } else {
      const double c = std::cos(a);
      const Vec Y = PL - c * prev.e;
      L = NL + c * next.e;
      Add(Y, PL);
      Add(L, Y);
    }
    const bool square = Near(a, kQuarter) && !round;
    if (square) {
      InnerSquareCorner(PR + prev.e, &R);
    } else {
      Add(R, PR);
      Add(PR, v);
      Add(v, NR);
      R = NR;
    }
    return true;
  }

  // A square inner corner: the incoming side runs on to the corner C where the two sides meet (half a
  // width past the vertex), and the outgoing side starts there. The corner's box through the vertex
  // (C, v + e, v, back to v + e = the outgoing side's start) adds no area, and off the axes the rounding
  // of its points leaves it nearly but not exactly collinear with the outgoing side, running the other
  // way: the union cannot cancel the two and leaves a spike or cuts a notch at the corner.
  void InnerSquareCorner(Vec C, Vec* side) {
    if (side == &R) {
      Add(R, C);
    } else {
      Add(C, L);
    }
    *side = C;
  }

  static Vec LineIntersection(Vec d1, Vec d2, Vec p1, Vec p2) {
    Vec out;
    LineIntersectionOf(d1.x, d1.y, d2.x, d2.y, p1.x, p1.y, p2.x, p2.y, &out.x, &out.y);
    return out;
  }

  Vec L, R;

 private:
  const PathLoopInput& in_;
  const PathLoopOptions& options_;
  double h_;
  Sink sink_;
  PathArcCache* cache_;
};

}  // namespace

void PathSegmentOffsets(double dx, double dy, double h, double oblique_factor, double* ex, double* ey,
                        double* ox, double* oy) {
  if (dx == 0) {
    *ex = 0;
    *ey = dy > 0 ? -h : h;
    *ox = dy > 0 ? h : -h;
    *oy = 0;
  } else if (dy == 0) {
    *ex = dx > 0 ? -h : h;
    *ey = 0;
    *ox = 0;
    *oy = dx > 0 ? -h : h;
  } else if (std::fabs(dx) == std::fabs(dy)) {
    const double k = 0.708 * h;
    *ex = -Sign(dx) * k;
    *ey = -Sign(dy) * k;
    *ox = Sign(dy) * k;
    *oy = -Sign(dx) * k;
  } else {
    const double s = h / std::sqrt(dx * dx + dy * dy) * oblique_factor;
    *ex = -s * dx;
    *ey = -s * dy;
    *ox = s * dy;
    *oy = -s * dx;
  }
}

const PathArcCache::Steps& PathArcCache::Of(double s, double t, int arc_steps) {
  for (const Entry& e : entries_)
    if (e.s == s && e.t == t && e.arc_steps == arc_steps) return e.steps;
  constexpr size_t kEntries = 16;
  if (entries_.size() < kEntries) {
    entries_.emplace_back();
    next_ = entries_.size() - 1;
  }
  Entry& e = entries_[next_];
  next_ = (next_ + 1) % kEntries;
  e.s = s;
  e.t = t;
  e.arc_steps = arc_steps;
  e.steps.clear();
  ArcSteps(s, t, arc_steps, [&](double u) { e.steps.emplace_back(std::cos(u), std::sin(u)); });
  return e.steps;
}

namespace {

template <typename Sink>
bool RunLoop(const PathLoopInput& input, const PathLoopOptions& options, Sink sink, PathArcCache* cache) {
  const size_t n = input.count;
  if (n < 2 || !input.centre || input.arc_steps < 1) return false;
  const Point* c = input.centre;
  OutlineLoop<Sink> loop(input, options, sink, cache);
  Offsets prev = loop.SegmentOffsets(ToVec(c[1]) - ToVec(c[0]));
  loop.StartCap(ToVec(c[0]), prev);
  for (size_t i = 1; i + 1 < n; ++i) {
    const Vec d = ToVec(c[i + 1]) - ToVec(c[i]);
    if (options.skip_zero_segments && d.x == 0 && d.y == 0) continue;
    const Offsets next = loop.SegmentOffsets(d);
    if (!loop.Join(ToVec(c[i]), prev, next)) return false;
    prev = next;
  }
  loop.EndCap(ToVec(c[n - 1]), prev);
  return true;
}

}  // namespace

bool BuildPathEdgeLoop(const PathLoopInput& input, const PathLoopOptions& options, std::vector<PathEdge>* edges,
                       PathArcCache* cache) {
  return RunLoop(input, options, EdgeSink{edges}, cache);
}

bool BuildPathPointLoop(const PathLoopInput& input, const PathLoopOptions& options, std::vector<Point>* points,
                        PathArcCache* cache) {
  return RunLoop(input, options, PointSink{points}, cache);
}

double PathDirectionAngle(double x, double y) {
  if (y == 0) return x > 0 ? 0.0 : kHalf;
  if (x == 0) return y > 0 ? kQuarter : kThreeQuarters;
  if (std::fabs(x) == std::fabs(y)) {
    if (x > 0) return y > 0 ? kEighth : 7 * kEighth;
    return y > 0 ? 3 * kEighth : 5 * kEighth;
  }
  double a = std::atan2(y, x);
  if (a < 0) a += kFull;
  return a;
}

bool LineIntersectionOf(double d1x, double d1y, double d2x, double d2y, double p1x, double p1y, double p2x,
                        double p2y, double* x, double* y) {
  const double den = d2x * d1y - d2y * d1x;
  if (den == 0) {
    *x = p1x;
    *y = p1y;
    return false;
  }
  const double u = ((p2y - p1y) * d2x - (p2x - p1x) * d2y) / den;
  *x = p1x + u * d1x;
  *y = p1y + u * d1y;
  return true;
}
