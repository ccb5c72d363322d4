/*
 * Measures an object's area after scaling about its centre, and grows or shrinks a path by a
 * distance in microns. Both convert with 1000 database units to the micron. ObjectArea treats
 * boxes directly and sends other area shapes and path outlines through one polygon sum, while
 * SizePath changes width and centre line and then rebuilds the path.
 */
#include "editor/document/object_area.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "geometry/geo_types.h"
#include "geometry/planar.h"

double ObjectArea(const CObj* object, double sx, double sy) {
  if (!object) return 0;
  const int kind = object->GetKind();
  if (kind == kKindBox) {
    const Rect& b = object->GetBox();
    // The sum is formed in 64 bits, since two int32 sides can overflow when added.
    const int64_t cx = (int64_t(b.left) + b.right) / 2, cy = (int64_t(b.bottom) + b.top) / 2;
    const double w = std::fabs(((b.right - cx) * sx + cx) - ((b.left - cx) * sx + cx));
    const double h = std::fabs(((b.top - cy) * sy + cy) - ((b.bottom - cy) * sy + cy));
    return w * 0.001 * h * 0.001;
  }
  const Point* pts = nullptr;
  int n = 0;
  if (kind == kKindBoundary || kind == kKindCircle || kind == kKindEllipse) {
    const auto* b = dynamic_cast<const CBoundary*>(object);
    if (!b) return 0;
    pts = b->GetVertices();
    n = b->GetVertexCount();
  } else if (kind == kKindPath) {
    const auto* p = dynamic_cast<const CPath*>(object);
    if (!p) return 0;
    pts = p->GetOutline();
    n = p->GetOutlineCount();
  } else {
    return 0;
  }
  if (!pts || n < 2) return 0;
  int32_t cx = 0, cy = 0;
  // Scaling holds the centroid fixed; when none can be found the area is 0.
  if (!PolygonCentroid(n, pts, &cx, &cy)) return 0;
  const auto scaled = [&](const Point& p) {
    return std::pair<double, double>{double(cx + RoundToInt((p.x - double(cx)) * sx)),
                                     double(cy + RoundToInt((p.y - double(cy)) * sy))};
  };
  double sum = 0;
  auto prev = scaled(pts[0]);
  // The sum adds no edge from the last vertex back to the first, so it relies on a list that ends
  // on its starting point.
  for (int i = 1; i < n; ++i) {
    const auto cur = scaled(pts[i]);
    sum += prev.first * cur.second - cur.first * prev.second;
    prev = cur;
  }
  // 5e-7 is the half of the cross-product formula times 0.001 twice. A 2000 by 1000 rectangle sums
  // to 4000000, which gives 2 square microns.
  return std::fabs(sum) * 5e-7;
}

namespace {

// Moves `end` by b um along the segment from `next` to it (away from `next`; toward it for b < 0).
Point MovedEnd(const Point& end, const Point& next, double b) {
  // A vertical segment is handled apart, as the slope below would divide by zero.
  if (end.x == next.x) {
    const double dy = b * 1000 * (end.y > next.y ? 1 : -1);
    return Point{end.x, int32_t(RoundToInt(end.y + dy))};
  }
  // The angle is taken without sign and the signs are put back per axis. With end (3000, 4000),
  // next (0, 0) and b = 1 the shifts are 600 and 800, giving (3600, 4800).
  const double angle = std::fabs(std::atan(double(end.y - next.y) / double(end.x - next.x)));
  const double sx = end.x > next.x ? 1 : -1, sy = end.y > next.y ? 1 : -1;
  return Point{int32_t(end.x + RoundToInt(sx * b * std::cos(angle) * 1000)),
               int32_t(end.y + RoundToInt(sy * b * std::sin(angle) * 1000))};
}

double SegmentMicrons(const Point& a, const Point& b) {
  const double dx = (double(b.x) - a.x) * 0.001, dy = (double(b.y) - a.y) * 0.001;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

int SizePath(CPath* path, double a) {
  if (!path) return 0;
  // The distance applies to both sides of the centre line, hence 2000 per micron: a = 0.5 widens
  // the path by 1000 units. A negative width becomes 0.
  const int64_t width = int64_t(path->GetWidth()) + RoundToInt(2000 * a);
  path->SetWidth(width < 0 ? 0 : int32_t(width));
  std::vector<Point> c = path->GetCentre();
  if (c.size() < 2) return 0;
  size_t s = 0, e = c.size() - 1;
  if (a < 0) {
    // An undersize walks inward: the end segments it uses up are dropped.
    double b = -a;
    // With segments of 1, 1 and 5 um and a = -1.5, the first is dropped, b falls to 0.5 and the
    // new start moves 0.5 um into the second. At least one segment always remains.
    while (SegmentMicrons(c[s], c[s + 1]) < b && s + 1 < e) {
      b -= SegmentMicrons(c[s], c[s + 1]);
      ++s;
    }
    if (SegmentMicrons(c[s], c[s + 1]) < b) return 0;
    c[s] = MovedEnd(c[s], c[s + 1], -b);
    double d = -a;
    // The far end has the full distance to use up again, measured on the line whose start has
    // already moved.
    while (SegmentMicrons(c[e], c[e - 1]) < d && e - 1 > s) {
      d -= SegmentMicrons(c[e], c[e - 1]);
      --e;
    }
    if (SegmentMicrons(c[e], c[e - 1]) < d) return 0;
    c[e] = MovedEnd(c[e], c[e - 1], -d);
  } else {
    // An oversize only lengthens the two end segments.
    c[s] = MovedEnd(c[s], c[s + 1], a);
    c[e] = MovedEnd(c[e], c[e - 1], a);
  }
  path->SetCentre(std::vector<Point>(c.begin() + std::ptrdiff_t(s), c.begin() + std::ptrdiff_t(e) + 1));
  path->Rebuild();
  path->RecalcBox();
  return 1;
}
