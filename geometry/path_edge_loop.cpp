#include "geometry/path_edge_loop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "geometry/grid_round.h"
#include "geometry/path_segment.h"

namespace {

constexpr double kEighth = kPathQuarterTurn / 2;

double Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Calls f with every step angle strictly between s and t (through 2 pi when t < s).
template <typename F>
void ArcSteps(double s, double t, int arc_steps, F f) {
  const double step = kPathFullTurn / arc_steps;
  double u = s + step;
  if (t > s) {
    for (; u < t; u += step) f(u);
  } else {
    for (; u < kPathFullTurn; u += step) f(u);
    for (u -= kPathFullTurn; u < t; u += step) f(u);
  }
}

// Where the loop's edges go: the edges themselves, or the rounded start of each.
struct EdgeSink {
  std::vector<PathEdge>* edges;
  // Most edges start where the one before ended: its snapped end serves again (the same bits, so -0
  // stays apart from 0).
  PathVec last_raw{std::numeric_limits<double>::quiet_NaN(), 0}, last{};
  void operator()(PathVec a, PathVec b) {
    PathVec sa;
    if (std::memcmp(&a, &last_raw, sizeof a) == 0) {
      sa = last;
    } else {
      sa = {OnGrid(a.x), OnGrid(a.y)};
    }
    last_raw = b;
    last = {OnGrid(b.x), OnGrid(b.y)};
    edges->push_back({sa.x, sa.y, last.x, last.y});
  }
  // The edges through an arc's points centre + h (cos, sin) of each step: the same edges as one call
  // each, in a loop of their own (arcs are most of a round path's edges), each after the first starting
  // at the snapped end of the one before.
  // Returns the last point (start when there are no steps).
  PathVec Arc(PathVec start, const PathArcCache::Steps& steps, PathVec centre, double h) {
    if (steps.empty()) return start;
    const PathVec first{centre.x + h * steps[0].first, centre.y + h * steps[0].second};
    (*this)(start, first);
    PathVec raw = first, end = last;
    const size_t at = edges->size(), more = steps.size() - 1;
    if (edges->capacity() < at + more) edges->reserve(std::max(at + more, 2 * edges->capacity()));
    edges->resize(at + more);
    PathEdge* out = edges->data() + at;
    for (size_t i = 1; i < steps.size(); ++i) {
      raw = {centre.x + h * steps[i].first, centre.y + h * steps[i].second};
      const PathVec snapped{OnGrid(raw.x), OnGrid(raw.y)};
      *out++ = {end.x, end.y, snapped.x, snapped.y};
      end = snapped;
    }
    last_raw = raw;
    last = end;
    return raw;
  }
};

struct PointSink {
  std::vector<Point>* points;
  void operator()(PathVec a, PathVec) const {
    const Point p{RoundCoordinate(a.x), RoundCoordinate(a.y)};
    if (points->empty() || !(points->back() == p)) points->push_back(p);
  }
};

template <typename Sink>
class OutlineLoop {
 public:
  OutlineLoop(const PathLoopInput& in, const PathLoopOptions& options, Sink sink, PathArcCache* cache)
      : in_(in), options_(options), h_(in.half_width), sink_(sink), cache_(cache) {}

  void Add(PathVec a, PathVec b) { sink_(a, b); }

  void AddArc(PathVec start, PathVec end, PathVec centre, double s, double t) {
    if (s == t) return;
    PathVec prev = start;
    const auto chain = [&](double c, double n) {
      PathVec p{centre.x + h_ * c, centre.y + h_ * n};
      Add(prev, p);
      prev = p;
    };
    if (cache_) {
      const PathArcCache::Steps& steps = cache_->Of(s, t, in_.arc_steps);
      if constexpr (std::is_same_v<Sink, EdgeSink>) {
        prev = sink_.Arc(start, steps, centre, h_);
      } else {
        for (const auto& [c, n] : steps) chain(c, n);
      }
    } else {
      ArcSteps(s, t, in_.arc_steps, [&](double u) { chain(std::cos(u), std::sin(u)); });
    }
    Add(prev, end);
  }

  void StartCap(PathVec p, const PathSegment& s) {
    const PathVec shift = PathStartShift(in_, s);
    L = p - s.o + shift;
    R = p + s.o + shift;
    if (in_.end_type == 1) {
      AddArc(L, R, p, PathDirectionAngle(-s.o.x, -s.o.y), PathDirectionAngle(s.o.x, s.o.y));
    } else {
      Add(L, R);
    }
  }

  bool EndCap(PathVec p, const PathSegment& s) {
    if (in_.end_type == 1) {
      Add(R, p + s.o);
      AddArc(p + s.o, p - s.o, p, PathDirectionAngle(s.o.x, s.o.y), PathDirectionAngle(-s.o.x, -s.o.y));
      Add(p - s.o, L);
      return true;
    }
    const PathVec shift = PathEndShift(in_, s);
    Add(R, p + s.o + shift);
    Add(p + s.o + shift, p - s.o + shift);
    Add(p - s.o + shift, L);
    return true;
  }

  bool Join(PathVec v, const PathSegment& prev, const PathSegment& next) {
    const double a = PathTurnAngle(prev, next);
    const PathVec PL = v - prev.o, PR = v + prev.o, NL = v - next.o, NR = v + next.o;
    const bool round = in_.end_type == 1;
    if (a == 0) return !options_.fail_on_reversal;
    if (a == kPathHalfTurn) {
      Add(PL, L);
      Add(R, PR);
      L = PL;
      R = PR;
      return true;
    }
    if (a > kPathHalfTurn) {  // left turn: the inner side is the left one
      const bool square = PathAnglesNear(a, kPathThreeQuarterTurn, options_) && !round;
      if (square) {
        InnerSquareCorner(PL + prev.e, &L);
      } else {
        InnerCorner(PL, v, NL, &L);
      }
      Add(R, PR);
      if (round) {
        R = NR;
        AddArc(PR, NR, v, PathDirectionAngle(prev.o.x, prev.o.y), PathDirectionAngle(next.o.x, next.o.y));
      } else {
        const PathOuterCorner corner = PathOuterCornerOf(a, true, options_, prev, next, PR, NR);
        Add(PR, corner.first);
        Add(corner.first, corner.second);
        R = corner.second;
      }
      return true;
    }
    // Right turn: the outer side is the left one.
    Add(PL, L);
    if (round) {
      L = NL;
      AddArc(NL, PL, v, PathDirectionAngle(-next.o.x, -next.o.y), PathDirectionAngle(-prev.o.x, -prev.o.y));
    } else {
      const PathOuterCorner corner = PathOuterCornerOf(a, false, options_, prev, next, PL, NL);
      Add(corner.first, PL);
      Add(corner.second, corner.first);
      L = corner.second;
    }
    const bool square = PathAnglesNear(a, kPathQuarterTurn, options_) && !round;
    if (square) {
      InnerSquareCorner(PR + prev.e, &R);
    } else {
      InnerCorner(PR, v, NR, &R);
    }
    return true;
  }

  // An inner corner: the incoming side runs on to its end P, back through the vertex v and out to the
  // outgoing side's start N; the union cuts the overlap away. The left side is added backwards.
  void InnerCorner(PathVec P, PathVec v, PathVec N, PathVec* side) {
    if (side == &R) {
      Add(R, P);
      Add(P, v);
      Add(v, N);
    } else {
      Add(P, L);
      Add(v, P);
      Add(N, v);
    }
    *side = N;
  }

  // A square inner corner: the incoming side runs on to the corner C where the two sides meet (half a
  // width past the vertex), and the outgoing side starts there. The corner's box through the vertex
  // (C, v + e, v, back to v + e = the outgoing side's start) adds no area, and off the axes the rounding
  // of its points leaves it nearly but not exactly collinear with the outgoing side, running the other
  // way: the union cannot cancel the two and leaves a spike or cuts a notch at the corner.
  void InnerSquareCorner(PathVec C, PathVec* side) {
    if (side == &R) {
      Add(R, C);
    } else {
      Add(C, L);
    }
    *side = C;
  }

  PathVec L, R;

 private:
  const PathLoopInput& in_;
  const PathLoopOptions& options_;
  double h_;
  Sink sink_;
  PathArcCache* cache_;
};

}  // namespace

void PathSegmentOffsets(double dx, double dy, double h, double oblique_factor, double* ex, double* ey, double* ox,
                        double* oy) {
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
  if (input.count < 2 || !input.centre || input.arc_steps < 1) return false;
  OutlineLoop<Sink> loop(input, options, sink, cache);
  return WalkPathCentre(input, options, loop);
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
  if (y == 0) return x > 0 ? 0.0 : kPathHalfTurn;
  if (x == 0) return y > 0 ? kPathQuarterTurn : kPathThreeQuarterTurn;
  if (std::fabs(x) == std::fabs(y)) {
    if (x > 0) return y > 0 ? kEighth : 7 * kEighth;
    return y > 0 ? 3 * kEighth : 5 * kEighth;
  }
  double a = std::atan2(y, x);
  if (a < 0) a += kPathFullTurn;
  return a;
}

bool LineIntersectionOf(double d1x, double d1y, double d2x, double d2y, double p1x, double p1y, double p2x, double p2y,
                        double* x, double* y) {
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
