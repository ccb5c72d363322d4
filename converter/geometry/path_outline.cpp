#include "converter/geometry/path_outline.h"

#include <algorithm>
#include <cmath>

#include "converter/geometry/scan_boolean.h"
#include "geometry/path_edge_loop.h"

namespace converter {
namespace {

bool Collinear(const Point& a, const Point& b, const Point& z) {
  if (a.x == b.x && b.x == z.x) return true;
  if (a.x == b.x || b.x == z.x) return false;
  const double s1 = std::atan((double(b.y) - a.y) / (double(b.x) - a.x));
  const double s2 = std::atan((double(z.y) - b.y) / (double(z.x) - b.x));
  return std::fabs(s1 - s2) < 5e-9;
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

// A two-point loop never overlaps itself: it is the convex outline of its own points.
bool TwoPointOutline(const PathShape& path, std::vector<Point>* outline) {
  std::vector<PathEdge> edges;
  if (!BuildPathEdgeLoop(LoopInput(path), PathLoopOptions::Converter(), &edges)) return false;
  std::vector<Point> pts;
  pts.reserve(edges.size() + 1);
  for (const PathEdge& e : edges) {
    Point p{RoundToInt32(e.x1), RoundToInt32(e.y1)};
    if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
  }
  if (pts.size() < 3) return false;
  pts.push_back(pts.front());
  CleanOutlinePolygon(&pts);
  if (pts.size() < 4) return false;
  // Zero area (a path of zero length with flush ends) gives no polygon.
  int64_t twice = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    twice += int64_t(pts[i].x) * pts[i + 1].y - int64_t(pts[i + 1].x) * pts[i].y;
  if (twice == 0) return false;
  NormalizePolygon(&pts);
  *outline = std::move(pts);
  return true;
}

}  // namespace

size_t PushPolygonPoint(std::vector<Point>* list, Point p) {
  std::vector<Point>& l = *list;
  l.push_back(p);
  while (l.size() >= 2) {
    const size_t n = l.size();
    if (l[n - 1] == l[n - 2]) {
      l.pop_back();
      break;
    }
    if (n >= 3 && Collinear(l[n - 3], l[n - 2], l[n - 1])) {
      l[n - 2] = l[n - 1];
      l.pop_back();
      continue;
    }
    break;
  }
  return l.size();
}

void CleanOutlinePolygon(std::vector<Point>* polygon) {
  std::vector<Point>& p = *polygon;
  bool closed = false;
  if (p.size() >= 3 && p.front() == p.back()) {
    closed = true;
    p.pop_back();
  }
  std::vector<Point> work;
  work.reserve(p.size() + 1);
  for (const Point& q : p) PushPolygonPoint(&work, q);
  if (work.size() >= 3) {
    // The closing step: the first point after the last one may make the last redundant.
    PushPolygonPoint(&work, work.front());
    if (work.size() > 1 && work.back() == work.front()) work.pop_back();  // the copy itself is not kept
    // The first point between the last and the second.
    if (work.size() >= 3) {
      std::vector<Point> three{work.back(), work[0], work[1]};
      std::vector<Point> probe{three[0], three[1]};
      PushPolygonPoint(&probe, three[2]);
      if (probe.size() < 3) work.erase(work.begin());
    }
  }
  if (closed && !work.empty() && !(work.front() == work.back())) work.push_back(work.front());
  p = std::move(work);
}

void NormalizePolygon(std::vector<Point>* polygon) {
  std::vector<Point>& p = *polygon;
  if (p.size() < 2) return;
  bool closed = p.front() == p.back();
  if (closed) p.pop_back();
  int64_t twice = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % p.size()];
    twice += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
  }
  if (twice < 0) std::reverse(p.begin(), p.end());
  auto lowest = std::min_element(p.begin(), p.end(), [](const Point& a, const Point& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  std::rotate(p.begin(), lowest, p.end());
  if (closed) p.push_back(p.front());
}

bool PathToBoundaryBySweep(const PathShape& path, std::vector<Point>* outline) {
  if (path.width == 0) {
    if (path.count < 1 || !path.centre) return false;
    TraceCentre(path, outline);
    return true;
  }
  if (!ValidEndType(path.end_type) || path.count < 2 || !path.centre) return false;
  std::vector<PathEdge> loop;
  if (!BuildPathEdgeLoop(LoopInput(path), PathLoopOptions::Converter(), &loop)) return false;
  BoolEdgeList edges;
  edges.Reserve(int(loop.size()));
  for (const PathEdge& e : loop) edges.AddEdge(e.x1, e.y1, e.x2, e.y2);
  std::vector<std::vector<Point>> polygons;
  if (!BuildPolygonsFromEdges(edges, &polygons) || polygons.size() != 1) return false;
  *outline = std::move(polygons[0]);
  NormalizePolygon(outline);
  return true;
}

bool PathToBoundary(const PathShape& path, std::vector<Point>* outline) {
  if (path.width != 0 && ValidEndType(path.end_type) && path.count == 2 && path.centre)
    return TwoPointOutline(path, outline);
  return PathToBoundaryBySweep(path, outline);
}

}  // namespace converter
