#include "editor/database/path_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor/database/path.h"
#include "geometry/path_edge_loop.h"
#include "geometry/path_segment.h"

namespace {

// The two offset sides followed forward along the centre line (the left one is walked backwards in
// the outline), the corner points of the loop's joins on them, every inner corner replaced by the
// meeting point of its two sides. The points come from the loop's own arithmetic (the shared segment
// offsets, turn angles, end shifts and centre-line walk), so that the trace and the union agree wherever
// no crossing is involved.
class Tracer {
 public:
  // A new path: the buffers of the last one are kept (a preview traces the same path on every move).
  void Reset(const PathLoopInput& in, const PathLoopOptions& options) {
    in_ = in;
    options_ = options;
    h_ = in.half_width;
    left_.clear();
    right_.clear();
    start_.clear();
    end_.clear();
  }

  bool Run(std::vector<PathVec>* polygon) {
    left_.reserve(3 * in_.count);
    right_.reserve(3 * in_.count);
    if (!WalkPathCentre(in_, options_, *this)) return false;
    polygon->clear();
    polygon->reserve(start_.size() + right_.size() + end_.size() + left_.size() + 1);
    const auto add = [&](PathVec p) {
      if (polygon->empty() || !(polygon->back() == p)) polygon->push_back(p);
    };
    add(left_.front());
    for (PathVec p : start_) add(p);
    for (PathVec p : right_) add(p);
    for (PathVec p : end_) add(p);
    for (size_t i = left_.size(); i-- > 0;) add(left_[i]);
    return true;
  }

  // The steps of the centre-line walk.
  void StartCap(PathVec p, const PathSegment& s) {
    const PathVec shift = PathStartShift(in_, s);
    left_.push_back(p - s.o + shift);
    right_.push_back(p + s.o + shift);
    if (in_.end_type == 1) Arc(&start_, p, PathDirectionAngle(-s.o.x, -s.o.y), PathDirectionAngle(s.o.x, s.o.y));
  }

  bool EndCap(PathVec p, const PathSegment& s) {
    if (in_.end_type == 1) {
      if (!Ahead(right_, p + s.o, s.d) || !Ahead(left_, p - s.o, s.d)) return false;
      Arc(&end_, p, PathDirectionAngle(s.o.x, s.o.y), PathDirectionAngle(-s.o.x, -s.o.y));
      return true;
    }
    const PathVec shift = PathEndShift(in_, s);
    return Ahead(right_, p + s.o + shift, s.d) && Ahead(left_, p - s.o + shift, s.d);
  }

  bool Join(PathVec v, const PathSegment& prev, const PathSegment& next) {
    // The loop's turn angle a (pi straight on, above pi turning left) decides which corner is built. A
    // turn clearly off straight and below a right angle, which is most of a curve, builds the same
    // corner for every such a, so the two arc tangents are left out there.
    const double cr = Cross(prev.d, next.d), dt = Dot(prev.d, next.d);
    const double margin =
        1e-6 * (std::fabs(prev.d.x) + std::fabs(prev.d.y)) * (std::fabs(next.d.x) + std::fabs(next.d.y));
    double a = cr > 0 ? kPathHalfTurn + kPathQuarterTurn / 2 : kPathHalfTurn - kPathQuarterTurn / 2;
    if (!(std::fabs(cr) > margin && dt > margin)) {
      a = PathTurnAngle(prev, next);
    }
    const PathVec PL = v - prev.o, PR = v + prev.o, NL = v - next.o, NR = v + next.o;
    const bool round = in_.end_type == 1;
    if (a == 0) return false;  // the loop adds nothing at a reversal: only the union knows that shape
    if (a == kPathHalfTurn) return Ahead(left_, PL, prev.d) && Ahead(right_, PR, prev.d);
    if (a > kPathHalfTurn) {  // left turn: the inner side is the left one
      const bool square = PathAnglesNear(a, kPathThreeQuarterTurn, options_) && !round;
      if (!Inner(left_, PL, v, NL, prev, next, square, PL + prev.e)) return false;
      if (!Ahead(right_, PR, prev.d)) return false;
      if (round) {
        Arc(&right_, v, PathDirectionAngle(prev.o.x, prev.o.y), PathDirectionAngle(next.o.x, next.o.y));
        right_.push_back(NR);
      } else {
        const PathOuterCorner corner = PathOuterCornerOf(a, true, options_, prev, next, PR, NR);
        right_.push_back(corner.first);
        right_.push_back(corner.second);
      }
      return true;
    }
    // Right turn: the outer side is the left one.
    if (!Ahead(left_, PL, prev.d)) return false;
    if (round) {
      arc_.clear();
      Arc(&arc_, v, PathDirectionAngle(-next.o.x, -next.o.y), PathDirectionAngle(-prev.o.x, -prev.o.y));
      left_.insert(left_.end(), arc_.rbegin(), arc_.rend());
      left_.push_back(NL);
    } else {
      const PathOuterCorner corner = PathOuterCornerOf(a, false, options_, prev, next, PL, NL);
      left_.push_back(corner.first);
      left_.push_back(corner.second);
    }
    const bool square = PathAnglesNear(a, kPathQuarterTurn, options_) && !round;
    return Inner(right_, PR, v, NR, prev, next, square, PR + prev.e);
  }

 private:
  // The arc's points strictly between its ends, from angle s to t about `centre`.
  void Arc(std::vector<PathVec>* out, PathVec centre, double s, double t) {
    if (s == t) return;
    for (const auto& [c, n] : arcs_.Of(s, t, in_.arc_steps)) out->push_back({centre.x + h_ * c, centre.y + h_ * n});
  }
  // The next point of a side must lie ahead of the side's last point: a side that an inner corner cut
  // away completely (a curve tighter than half the width) is left to the union.
  bool Ahead(std::vector<PathVec>& side, PathVec q, PathVec d) {
    if (!(Dot(q - side.back(), d) > 0)) return false;
    side.push_back(q);
    return true;
  }
  // The inner corner P (end of the incoming side), v, N (start of the outgoing one) becomes the point
  // where the two sides meet; a square corner is already that point. Where the two offsets differ a
  // little (a diagonal segment's is 0.708 h per component, an oblique one's h x 701/700) and the turn is
  // slight, the sides may pass each other's ends: the outgoing side then meets the piece P-v, or the
  // incoming side the piece v-N.
  bool Inner(std::vector<PathVec>& side, PathVec P, PathVec v, PathVec N, const PathSegment& prev,
             const PathSegment& next, bool square, PathVec square_corner) {
    if (square) return Ahead(side, square_corner, prev.d);
    PathVec I;
    if (!LineIntersectionOf(prev.d.x, prev.d.y, next.d.x, next.d.y, P.x, P.y, N.x, N.y, &I.x, &I.y)) return false;
    const bool before_P = Dot(P - I, prev.d) >= 0, after_N = Dot(I - N, next.d) >= 0;
    if (before_P && after_N) return Ahead(side, I, prev.d);
    const auto within = [](PathVec a, PathVec b, PathVec q) {
      return Dot(q - a, b - a) >= 0 && Dot(b - q, b - a) >= 0;
    };
    if (!before_P && after_N) {
      const PathVec pv = v - P;
      if (!LineIntersectionOf(pv.x, pv.y, next.d.x, next.d.y, P.x, P.y, N.x, N.y, &I.x, &I.y)) return false;
      if (!within(P, v, I) || !(Dot(I - N, next.d) >= 0) || !Ahead(side, P, prev.d)) return false;
      side.push_back(I);
      return true;
    }
    if (before_P && !after_N) {
      const PathVec vn = N - v;
      if (!LineIntersectionOf(prev.d.x, prev.d.y, vn.x, vn.y, P.x, P.y, v.x, v.y, &I.x, &I.y)) return false;
      if (!within(v, N, I) || !(Dot(P - I, prev.d) >= 0) || !Ahead(side, I, prev.d)) return false;
      side.push_back(N);
      return true;
    }
    return false;
  }

  PathLoopInput in_;
  PathLoopOptions options_;
  double h_ = 0;
  PathArcCache arcs_;
  std::vector<PathVec> left_, right_, start_, end_, arc_;
};

// Whether segments ab and cd share a point (touching counts).
bool SegmentsMeet(PathVec a, PathVec b, PathVec c, PathVec d) {
  if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
      std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
    return false;
  const double o1 = Cross(b - a, c - a), o2 = Cross(b - a, d - a);
  const double o3 = Cross(d - c, a - c), o4 = Cross(d - c, b - c);
  if ((o1 > 0 && o2 > 0) || (o1 < 0 && o2 < 0) || (o3 > 0 && o4 > 0) || (o3 < 0 && o4 < 0)) return false;
  return true;  // crossing, touching or collinear with overlapping boxes
}

// The grid's arrays, kept from one preview to the next (a move redraws the same path again).
struct GridScratch {
  std::vector<uint32_t> start, items;
  std::vector<std::pair<uint32_t, uint32_t>> hits;  // (cell, edge)
};

// Whether the closed polygon (last point equal to the first) has no two edges meeting but neighbours at
// their shared vertex, and no neighbours folding back on each other. The edges are binned in a grid of
// about one cell per edge; pairs are tested per cell, with a budget of tests proportional to the edge
// count beyond which the answer is "not known simple" (the union then decides).

bool IsSimplePolygon(const std::vector<PathVec>& p, GridScratch& scratch) {
  const size_t m = p.size() - 1;  // edges
  if (p.size() < 4 || !(p.front() == p.back())) return false;
  for (size_t i = 0; i < m; ++i) {
    const size_t j = (i + 1) % m;
    const PathVec u = p[i + 1] - p[i], w = p[j + 1] - p[j];
    if (Cross(u, w) == 0 && Dot(u, w) < 0) return false;
  }
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y, length = 0;
  for (size_t i = 0; i < m; ++i) {
    x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
    y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
    const PathVec d = p[i + 1] - p[i];
    length += std::sqrt(Dot(d, d));
  }
  const double w = x1 - x0, h = y1 - y0;
  double cell = std::max(length / double(m), std::sqrt(w * h / double(m)));
  if (!(cell > 0)) return false;
  size_t gx = 0, gy = 0;
  for (;;) {
    gx = size_t(w / cell) + 1;
    gy = size_t(h / cell) + 1;
    if (gx * gy <= 4 * m + 16) break;
    cell *= 1.5;
  }
  // Each edge is walked in pieces no longer than half a cell along either axis; a piece's box meets at
  // most 2 x 2 cells (most edges of a curve are one piece).
  const double inv = 1 / cell, half = cell / 2;
  const auto bin = [&](double v, double origin, size_t count) {
    const double c = (v - origin) * inv;
    return c > 0 ? std::min(size_t(c), count - 1) : size_t(0);
  };
  const auto for_cells = [&](size_t e, auto&& f) {
    const PathVec a = p[e], d = p[e + 1] - p[e];
    const double span = std::max(std::fabs(d.x), std::fabs(d.y));
    const size_t pieces = span <= half ? 1 : size_t(span / half) + 1;
    size_t last = SIZE_MAX;
    for (size_t k = 0; k < pieces; ++k) {
      const PathVec s = k == 0 ? a : a + (double(k) / double(pieces)) * d;
      const PathVec t = k + 1 == pieces ? p[e + 1] : a + (double(k + 1) / double(pieces)) * d;
      const size_t cx0 = bin(std::min(s.x, t.x), x0, gx), cx1 = bin(std::max(s.x, t.x), x0, gx);
      const size_t cy0 = bin(std::min(s.y, t.y), y0, gy), cy1 = bin(std::max(s.y, t.y), y0, gy);
      for (size_t cy = cy0; cy <= cy1; ++cy)
        for (size_t cx = cx0; cx <= cx1; ++cx) {
          const size_t id = cy * gx + cx;
          if (id != last) f(id);
          last = id;
        }
    }
  };
  std::vector<uint32_t>& start = scratch.start;
  std::vector<uint32_t>& items = scratch.items;
  auto& hits = scratch.hits;
  hits.clear();
  start.assign(gx * gy + 1, 0);
  for (size_t e = 0; e < m; ++e) {
    for_cells(e, [&](size_t id) {
      hits.emplace_back(uint32_t(id), uint32_t(e));
      ++start[id + 1];
    });
  }
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  items.resize(hits.size());
  for (const auto& [id, e] : hits) items[start[id]++] = e;  // start[id] ends as the next cell's start
  for (size_t i = start.size() - 1; i > 0; --i) start[i] = start[i - 1];
  start[0] = 0;
  size_t budget = 64 * m + 1024;
  for (size_t id = 0; id + 1 < start.size(); ++id) {
    for (uint32_t i = start[id]; i < start[id + 1]; ++i) {
      for (uint32_t j = i + 1; j < start[id + 1]; ++j) {
        const size_t e = items[i], f = items[j];
        if (e == f) continue;
        const size_t lo = std::min(e, f), hi = std::max(e, f);
        // Neighbours share their vertex; edges two apart meet only at the sub-unit steps of a joint
        // whose two offsets differ slightly, built apart on purpose.
        if (hi <= lo + 2 || lo + m <= hi + 2) continue;
        if (budget-- == 0) return false;
        if (SegmentsMeet(p[e], p[e + 1], p[f], p[f + 1])) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool TracePathOutline(const CPath& path, std::vector<Point>* outline) {
  const std::vector<Point>& centre = path.GetCentre();
  const size_t n = centre.size();
  if (n < 2 || path.GetWidth() == 0) return false;
  size_t first = 0;
  while (first + 1 < n && centre[first] == centre[first + 1]) ++first;
  if (first + 1 >= n) return false;
  // The same loop input as the outline's union is built from.
  const int type = path.GetPathType();
  PathLoopInput in;
  in.centre = centre.data() + first;
  in.count = n - first;
  in.half_width = std::fabs(static_cast<double>(path.GetWidth())) / 2;
  in.end_type = (type == 1 || type == 2 || type == 4) ? type : 0;
  if (path.GetExtensions()) {
    in.begin_extension = path.GetExtensions()->first;
    in.end_extension = path.GetExtensions()->second;
  }
  in.arc_steps = PathArcSteps();
  const PathLoopOptions options = PathLoopOptions::Editor();
  thread_local std::vector<PathVec> polygon;
  thread_local GridScratch grid;
  thread_local Tracer tracer;
  tracer.Reset(in, options);
  if (!tracer.Run(&polygon) || !IsSimplePolygon(polygon, grid)) return false;
  outline->clear();
  outline->reserve(polygon.size());
  for (PathVec q : polygon) {
    const Point r{RoundToInt32(q.x), RoundToInt32(q.y)};
    if (outline->empty() || !(outline->back() == r)) outline->push_back(r);
  }
  return outline->size() >= 4;
}

void RebuildPreview(CPath* path) {
  path->RemoveRedundantPoints();
  std::vector<Point> outline;
  if (!TracePathOutline(*path, &outline)) return path->BuildOutline();
  path->SetOutline(std::move(outline));
  path->RecalcBox();
}
