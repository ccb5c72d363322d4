/*
 * Turns vertex lists into scan-line edges and the built objects back into closed vertex lists.
 * Each polygon's direction is settled as it enters, by the sign of its area, so overlapping simple
 * polygons wind the same way and merge instead of cancelling. Edges from several polygons can
 * gather in one list before a single build.
 */
#include "converter/geometry/scan_boolean.h"

#include "converter/geometry/path_outline.h"
#include "geometry/polygon_builder.h"

namespace converter {

long double TwiceSignedArea(const std::vector<Point>& p) {
  long double s = 0;
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % n];
    // The casts come before the products, which could overflow 32 bits; a counter-clockwise unit
    // square sums to 2.
    s += (long double)a.x * b.y - (long double)b.x * a.y;
  }
  return s;
}

void EdgesFromPolygon(BoolEdgeList& edges, const Point* pts, size_t count) {
  std::vector<Point> p;
  p.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (p.empty() || !(p.back() == pts[i])) p.push_back(pts[i]);
  while (p.size() > 1 && p.back() == p.front()) p.pop_back();
  // The closing point is already gone, so the wrap-around below adds no zero-length edge.
  if (p.size() < 2) return;
  const bool ccw = TwiceSignedArea(p) > 0;
  const size_t n = p.size();
  edges.Reserve(int(n));
  for (size_t i = 0; i < n; ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % n];
    if (ccw) edges.AddEdge(a.x, a.y, b.x, b.y);
    else edges.AddEdge(b.x, b.y, a.x, a.y);
  }
}

void EdgesFromPolygons(BoolEdgeList& edges, const std::vector<std::vector<Point>>& polygons) {
  for (const auto& p : polygons) EdgesFromPolygon(edges, p.data(), p.size());
}

bool BuildPolygonsFromEdges(BoolEdgeList& edges, std::vector<std::vector<Point>>* polygons) {
  PolygonBuilder builder;
  return BuildPolygonsFromEdges(edges, polygons, builder);
}

bool BuildPolygonsFromEdges(BoolEdgeList& edges, std::vector<std::vector<Point>>* polygons,
                            PolygonBuilder& builder) {
  polygons->clear();
  std::vector<BuiltObject> built;
  builder.Build(edges, built, 0, 0);
  if (builder.UnjoinedHoleCount() > 0) return false;
  for (BuiltObject& b : built) {
    std::vector<Point> pts;
    if (b.kind == kOutlineRectangle) {
      const Rect& r = b.box;
      pts = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}};
    } else {
      pts = std::move(b.points);
      // The empty test must come first, since front() needs an element.
      if (!pts.empty() && !(pts.front() == pts.back())) pts.push_back(pts.front());
    }
    CleanOutlinePolygon(&pts);
    // A triangle passes with 4 points; 3 are only a line there and back.
    if (pts.size() <= 3) continue;  // 3 vertices or fewer, the closing one counted
    polygons->push_back(std::move(pts));
  }
  return true;
}

}  // namespace converter
