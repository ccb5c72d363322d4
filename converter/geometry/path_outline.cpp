#include "converter/geometry/path_outline.h"

#include <algorithm>
#include <cmath>

#include "converter/geometry/scan_boolean.h"
#include "geometry/path_edge_loop.h"
#include "geometry/polygon_builder.h"

namespace converter {
namespace {

bool Collinear(const Point& a, const Point& b, const Point& z) {
  if (a.x == b.x && b.x == z.x) return true;
  if (a.x == b.x || b.x == z.x) return false;
  const int64_t ux = int64_t(b.x) - a.x, uy = int64_t(b.y) - a.y;
  const int64_t vx = int64_t(z.x) - b.x, vy = int64_t(z.y) - b.y;
  // Steps at an angle whose sine is clearly above 1e-7 differ by more than that in their arc tangents
  // as well (the cross product in doubles is off by far less than the margin).
  const double c = double(ux) * double(vy) - double(uy) * double(vx);
  const double uu = double(ux) * double(ux) + double(uy) * double(uy);
  const double vv = double(vx) * double(vx) + double(vy) * double(vy);
  if (c * c > 1e-13 * uu * vv) return false;
  // Equal slopes divide to equal doubles, so their arc tangents agree: decided exactly.
  if (static_cast<__int128>(ux) * vy == static_cast<__int128>(uy) * vx) return true;
  const double s1 = std::atan(double(uy) / double(ux));
  const double s2 = std::atan(double(vy) / double(vx));
  return std::fabs(s1 - s2) < 5e-9;
}

// PushPolygonPoint over the first n entries of an array with room for one more; returns the new count.
size_t PushPoint(Point* l, size_t n, Point p) {
  l[n++] = p;
  while (n >= 2) {
    if (l[n - 1] == l[n - 2]) {
      --n;
      break;
    }
    if (n >= 3 && Collinear(l[n - 3], l[n - 2], l[n - 1])) {
      l[n - 2] = l[n - 1];
      --n;
      continue;
    }
    break;
  }
  return n;
}

PathLoopInput LoopInput(const PathShape& path) {
  PathLoopInput in;
  in.centre = path.centre;
  in.count = size_t(std::max(path.count, 0));
  in.half_width = std::fabs(double(path.width)) / 2;
  in.end_type = path.end_type;
  in.begin_extension = path.begin_extension;
  in.end_extension = path.end_extension;
  in.arc_steps = path.arc_steps;
  return in;
}

bool ValidEndType(int t) { return t == 0 || t == 1 || t == 2 || t == 4; }

// Width 0: the centre line there and back.
void TraceCentre(const PathShape& path, std::vector<Point>* outline) {
  outline->assign(path.centre, path.centre + path.count);
  for (int32_t i = path.count - 1; i-- > 0;) outline->push_back(path.centre[i]);
}

}  // namespace

size_t PushPolygonPoint(std::vector<Point>* list, Point p) {
  list->push_back(p);
  const size_t n = PushPoint(list->data(), list->size() - 1, p);
  list->resize(n);
  return n;
}

void CleanOutlinePolygon(std::vector<Point>* polygon) {
  std::vector<Point>& p = *polygon;
  bool closed = false;
  if (p.size() >= 3 && p.front() == p.back()) {
    closed = true;
    p.pop_back();
  }
  // In place: the kept prefix never overtakes the point being read.
  size_t n = 0;
  for (size_t i = 0; i < p.size(); ++i) n = PushPoint(p.data(), n, p[i]);
  p.resize(n);
  if (n >= 3) {
    // The closing step: the first point after the last one may make the last redundant.
    PushPolygonPoint(&p, p.front());
    if (p.size() > 1 && p.back() == p.front()) p.pop_back();  // the copy itself is not kept
    // The first point between the last and the second.
    if (p.size() >= 3 && (p[1] == p[0] || Collinear(p.back(), p[0], p[1]))) p.erase(p.begin());
  }
  if (closed && !p.empty() && !(p.front() == p.back())) p.push_back(p.front());
}

void NormalizePolygon(std::vector<Point>* polygon) {
  std::vector<Point>& p = *polygon;
  if (p.size() < 2) return;
  bool closed = p.front() == p.back();
  if (closed) p.pop_back();
  // Each cross product of plane coordinates needs 63 bits and their sum more.
  __int128 twice = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[i + 1 < p.size() ? i + 1 : 0];
    twice += __int128(a.x) * b.y - __int128(b.x) * a.y;
  }
  if (twice < 0) std::reverse(p.begin(), p.end());
  auto lowest = std::min_element(p.begin(), p.end(), [](const Point& a, const Point& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  std::rotate(p.begin(), lowest, p.end());
  if (closed) p.push_back(p.front());
}

struct CPathOutliner::Work {
  PathArcCache arcs;
  std::vector<PathEdge> loop;
  std::vector<Point> points;
  BoolEdgeList edges;
  std::vector<std::vector<Point>> polygons;
  PolygonBuilder builder;
};

CPathOutliner::CPathOutliner() : work_(std::make_unique<Work>()) {}
CPathOutliner::~CPathOutliner() = default;

// A two-point loop never overlaps itself: it is the convex outline of its own points.
bool CPathOutliner::TwoPoint(const PathShape& path, std::vector<Point>* outline) {
  std::vector<Point>& pts = work_->points;
  pts.clear();
  if (!BuildPathPointLoop(LoopInput(path), PathLoopOptions::Converter(), &pts, &work_->arcs)) return false;
  if (pts.size() < 3) return false;
  pts.push_back(pts.front());
  CleanOutlinePolygon(&pts);
  if (pts.size() < 4) return false;
  // Zero area (a path of zero length with flush ends) gives no polygon.
  __int128 twice = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    twice += __int128(pts[i].x) * pts[i + 1].y - __int128(pts[i + 1].x) * pts[i].y;
  if (twice == 0) return false;
  NormalizePolygon(&pts);
  outline->swap(pts);
  return true;
}

bool CPathOutliner::BuildBySweep(const PathShape& path, std::vector<Point>* outline) {
  if (path.width == 0) {
    if (path.count < 1 || !path.centre) return false;
    TraceCentre(path, outline);
    return true;
  }
  if (!ValidEndType(path.end_type) || path.count < 2 || !path.centre) return false;
  std::vector<PathEdge>& loop = work_->loop;
  loop.clear();
  if (!BuildPathEdgeLoop(LoopInput(path), PathLoopOptions::Converter(), &loop, &work_->arcs)) return false;
  BoolEdgeList& edges = work_->edges;
  edges.Clear(0);
  edges.Reserve(int(loop.size()));
  for (const PathEdge& e : loop) edges.AddEdge(e.x1, e.y1, e.x2, e.y2);
  std::vector<std::vector<Point>>& polygons = work_->polygons;
  if (!BuildPolygonsFromEdges(edges, &polygons, work_->builder) || polygons.size() != 1) return false;
  outline->swap(polygons[0]);
  NormalizePolygon(outline);
  return true;
}

bool CPathOutliner::Build(const PathShape& path, std::vector<Point>* outline) {
  if (path.width != 0 && ValidEndType(path.end_type) && path.count == 2 && path.centre)
    return TwoPoint(path, outline);
  return BuildBySweep(path, outline);
}

bool PathToBoundaryBySweep(const PathShape& path, std::vector<Point>* outline) {
  return CPathOutliner().BuildBySweep(path, outline);
}

bool PathToBoundary(const PathShape& path, std::vector<Point>* outline) {
  return CPathOutliner().Build(path, outline);
}

}  // namespace converter
