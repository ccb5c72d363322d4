// The outline of a path: a counter-clockwise loop of directed edges around the centre line (end caps,
// joins, an inner side that runs through each vertex) merged into one polygon by the polygon builder,
// and the cleaning of the centre line that precedes it.

#include <algorithm>
#include <cmath>
#include <new>

#include "editor/database/boundary.h"
#include "editor/database/path.h"
#include "geometry/bool_edge_list.h"
#include "geometry/path_edge_loop.h"
#include "geometry/polygon_builder.h"

namespace {

constexpr int kDefaultArcSteps = 100;
int g_arc_steps = kDefaultArcSteps;

// Collinear in the outline's sense: both segments vertical, or neither and their atan slopes within
// 0.005 radians (direction ignored, so a reversal counts).
bool Collinear(const Point& a, const Point& b, const Point& c) {
  if (b.x == c.x && a.x == b.x) return true;
  if (b.x == c.x || a.x == b.x) return false;
  const double s1 = std::atan((double(c.y) - b.y) / (double(c.x) - b.x));
  const double s2 = std::atan((double(b.y) - a.y) / (double(b.x) - a.x));
  return std::fabs(s1 - s2) < 0.005;
}

double SlopeAngle(double dy, double dx) { return std::atan(dy / dx); }

}  // namespace

// --- free helpers ---

int PathArcSteps() { return std::clamp(g_arc_steps, 4, 10000); }
void SetPathArcSteps(int steps) { g_arc_steps = steps == 0 ? kDefaultArcSteps : steps; }

namespace {

// One cleaning step after an append; `flags`, when given, runs beside the points so that every kept
// vertex keeps its own mark.
int DropRedundantAfterAppend(std::vector<Point>& list, std::vector<int32_t>* flags, int length) {
  while (length >= 2) {
    const size_t last = static_cast<size_t>(length) - 1;
    if (list[last] == list[last - 1]) return length - 1;
    if (length >= 3 && Collinear(list[last - 2], list[last - 1], list[last])) {
      list[last - 1] = list[last];
      if (flags) (*flags)[last - 1] = (*flags)[last];
      --length;
      continue;
    }
    break;
  }
  return length;
}

}  // namespace

int AppendPointDroppingRedundant(std::vector<Point>& list, int length) {
  return DropRedundantAfterAppend(list, nullptr, length);
}

// --- CPath ---

void CPath::SegmentOffsets(double dx, double dy, double h, double* ex, double* ey, double* ox, double* oy) {
  PathSegmentOffsets(dx, dy, h, PathLoopOptions::Editor().oblique_offset_factor, ex, ey, ox, oy);
}

std::vector<PathEdge> CPath::OutlineEdges() const {
  const size_t n = centre_.size();
  if (n < 2 || width_ == 0) return {};
  size_t first = 0;
  while (first + 1 < n && centre_[first] == centre_[first + 1]) ++first;
  if (first + 1 >= n) return {};  // every point the same: no direction to build on
  // Negative widths are not meaningful; unknown types are built as square ends.
  const double h = std::fabs(static_cast<double>(width_)) / 2;
  const int type = (type_ == 1 || type_ == 2 || type_ == 4) ? type_ : 0;
  PathLoopInput in;
  in.centre = centre_.data() + first;
  in.count = n - first;
  in.half_width = h;
  in.end_type = type;
  if (extensions_) {
    in.begin_extension = extensions_->first;
    in.end_extension = extensions_->second;
  }
  in.arc_steps = PathArcSteps();
  std::vector<PathEdge> edges;
  BuildPathEdgeLoop(in, PathLoopOptions::Editor(), &edges);
  return edges;
}

void CPath::BuildOutline() {
  const size_t n = centre_.size();
  if (n < 2) return;
  if (width_ == 0) {
    std::vector<Point> out(centre_);
    for (size_t i = n - 1; i-- > 0;) out.push_back(centre_[i]);
    outline_ = std::move(out);
    RecalcBox();
    return;
  }
  const std::vector<PathEdge> loop = OutlineEdges();
  if (loop.empty()) return;
  // One builder and edge list per thread: a run of paths (a bundle of wires, a cell read) keeps their
  // storage from one outline to the next.
  thread_local BoolEdgeList edges;
  thread_local PolygonBuilder builder;
  edges.Clear(0);
  edges.Reserve(static_cast<int>(loop.size()));
  for (const PathEdge& e : loop) edges.AddEdge(e.x1, e.y1, e.x2, e.y2);
  std::vector<BuiltObject> built;
  builder.Build(edges, built, layer_, group_);
  edges.Clear(1);
  if (built.size() != 1) return;
  const BuiltObject& b = built[0];
  if (b.kind == kOutlineRectangle) {
    const Rect& r = b.box;
    outline_ = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}};
  } else {
    if (b.points.size() < 4) return;
    CBoundary polygon;
    Point* pts = new (std::nothrow) Point[b.points.size()];
    if (!pts) return;
    std::copy(b.points.begin(), b.points.end(), pts);
    polygon.AdoptVertices(pts, static_cast<int>(b.points.size()));
    polygon.RemoveRedundantVertices();
    outline_.assign(polygon.GetVertices(), polygon.GetVertices() + polygon.GetVertexCount());
  }
  RecalcBox();
}

int CPath::RemoveRedundantPoints() {
  if (centre_.empty()) return 0;
  // Marks that do not run beside the points cannot be kept in step; they are dropped.
  const bool marked = flags_.size() == centre_.size();
  if (!marked) flags_.clear();
  std::vector<Point> list;
  std::vector<int32_t> marks;
  list.reserve(centre_.size());
  int length = 0;
  for (size_t i = 0; i < centre_.size(); ++i) {
    list.resize(static_cast<size_t>(length));
    list.push_back(centre_[i]);
    if (marked) {
      marks.resize(static_cast<size_t>(length));
      marks.push_back(flags_[i]);
    }
    length = DropRedundantAfterAppend(list, marked ? &marks : nullptr, length + 1);
  }
  list.resize(static_cast<size_t>(length));
  centre_ = std::move(list);
  if (marked) {
    marks.resize(static_cast<size_t>(length));
    flags_ = std::move(marks);
  }
  return 1;
}

void CPath::Rebuild() {
  RemoveRedundantPoints();
  BuildOutline();
}

int CPath::RemoveSpikes() {
  const size_t n = centre_.size();
  if (n < 3) return 0;
  const auto mul = [](int64_t a, int64_t b) { return static_cast<double>(a) * static_cast<double>(b); };
  std::vector<bool> drop(n, false);
  size_t dropped = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const Point& a = centre_[i - 1];
    const Point& c = centre_[i];
    const Point& b = centre_[i + 1];
    bool remove = false;
    if (a == c) {
      if (i == 1) {
        remove = true;
      } else {
        const Point& q = centre_[i - 2];
        remove = std::fabs(SlopeAngle(double(q.y) - c.y, double(q.x) - c.x) -
                           SlopeAngle(double(c.y) - b.y, double(c.x) - b.x)) < 0.005 &&
                 mul(int64_t(q.y) - c.y, int64_t(c.y) - b.y) < 0;
      }
    } else if (a.x == c.x) {
      remove = b.x == c.x && mul(int64_t(c.y) - b.y, int64_t(a.y) - c.y) < 0;
    } else if (a.y == c.y) {
      remove = b.y == c.y && mul(int64_t(c.x) - b.x, int64_t(a.x) - c.x) < 0;
    } else if (b.x == c.x) {
      remove = b == c;
    } else {
      remove = std::fabs(SlopeAngle(double(a.y) - c.y, double(a.x) - c.x) -
                         SlopeAngle(double(c.y) - b.y, double(c.x) - b.x)) < 0.005 &&
               mul(int64_t(a.y) - c.y, int64_t(c.y) - b.y) < 0;
    }
    if (remove) {
      drop[i] = true;
      ++dropped;
    }
  }
  if (dropped == 0 || n - dropped < 2) return 0;
  const bool marked = flags_.size() == n;
  std::vector<Point> kept;
  std::vector<int32_t> marks;
  kept.reserve(n - dropped);
  for (size_t i = 0; i < n; ++i) {
    if (drop[i]) continue;
    kept.push_back(centre_[i]);
    if (marked) marks.push_back(flags_[i]);
  }
  centre_ = std::move(kept);
  flags_ = std::move(marks);
  return 1;
}

void CPath::RemoveSpikesAndBuildOutline() {
  RemoveSpikes();
  BuildOutline();
}
