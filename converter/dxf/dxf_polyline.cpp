/*
 * Turns polyline and multiline vertices into point lists by plane geometry, holding no state
 * between calls. DxfPolylineKind picks the treatment, and a caller then asks for the outline or
 * the arc points that fit it. Corners of offset lines come from Cross, which intersects the
 * unbounded lines through two segments. Results in CPoint are cut toward zero without a range
 * check, so a caller has to keep coordinates inside int32.
 */
#include "converter/dxf/dxf_polyline.h"

#include <cmath>

namespace converter {

namespace {

int32_t Cut(double v) { return int32_t(std::trunc(v)); }

struct Vec {
  double x, y;
};

// Where the line through a0-a1 crosses the line through b0-b1; false when they are parallel.
bool Cross(Vec a0, Vec a1, Vec b0, Vec b1, Vec* out) {
  const double dax = a1.x - a0.x, day = a1.y - a0.y, dbx = b1.x - b0.x, dby = b1.y - b0.y;
  const double den = dax * dby - day * dbx;
  // The bound grows with the products, so the test doesn't depend on the drawing's scale; 1e-300
  // keeps it above zero, so a segment of zero length counts as parallel too.
  if (std::fabs(den) < 1e-12 * (std::fabs(dax * dby) + std::fabs(day * dbx) + 1e-300)) return false;
  const double t = ((b0.x - a0.x) * dby - (b0.y - a0.y) * dbx) / den;
  *out = {a0.x + t * dax, a0.y + t * day};
  return true;
}

}  // namespace

// The order of the tests decides: a bulge wins over widths, and varying widths win over closing.
// At constant width, flag bit 1 makes a polygon when the width is 0; otherwise more than three
// vertices with equal first and last points do. A closed square of four corners and width 5 is
// therefore a path.
int DxfPolylineKind(const std::vector<DxfVertex>& v, int flags, bool has_bulge) {
  if (has_bulge) return 4;
  for (const DxfVertex& x : v)
    if (x.start_width != v[0].start_width || x.end_width != v[0].end_width) return 3;
  if (!v.empty() && v[0].start_width != v[0].end_width) return 3;
  if (!v.empty() && v[0].start_width == 0 && (flags & 1)) return 1;
  if (v.size() <= 3) return 2;
  if (v.front().x == v.back().x && v.front().y == v.back().y) return 1;
  return 2;
}

// Walks forward along one side and back along the other, then repeats the first point, so two
// vertices give five points; fewer than two give none.
std::vector<CPoint> DxfVaryingWidthOutline(const std::vector<DxfVertex>& v, double scale) {
  std::vector<CPoint> out;
  const size_t n = v.size();
  if (n < 2) return out;
  auto h = [&](double w) { return scale * w / 2.0; };
  auto normal = [&](size_t i) {  // unit right normal of segment i -> i + 1
    const double dx = v[i + 1].x - v[i].x, dy = v[i + 1].y - v[i].y, l = std::hypot(dx, dy);
    return l > 0 ? Vec{dy / l, -dx / l} : Vec{0, 0};
  };
  auto at = [&](size_t i) { return Vec{v[i].x, v[i].y}; };
  auto off = [](Vec p, Vec nrm, double d) { return Vec{p.x + d * nrm.x, p.y + d * nrm.y}; };
  std::vector<Vec> plus, minus;
  {
    const Vec nrm = normal(0);
    plus.push_back(off(at(0), nrm, h(v[0].start_width)));
    minus.push_back(off(at(0), nrm, -h(v[0].start_width)));
  }
  for (size_t i = 1; i + 1 < n; ++i) {
    const Vec np = normal(i - 1), nn = normal(i);
    const double c = std::fabs(np.x * nn.x + np.y * nn.y);
    const Vec pa = off(at(i), np, h(v[i - 1].end_width)), ma = off(at(i), np, -h(v[i - 1].end_width));
    const Vec pn0 = off(at(i), nn, h(v[i].start_width)), pn1 = off(at(i + 1), nn, h(v[i].end_width));
    const Vec mn0 = off(at(i), nn, -h(v[i].start_width)), mn1 = off(at(i + 1), nn, -h(v[i].end_width));
    // 0.99452 is about the cosine of 6 degrees. On such a nearly straight joint the side lines
    // meet at a poorly defined point or not at all, so the cut across the previous segment's end
    // is intersected with the next sides instead, which also keeps a step in width.
    if (c >= 0.99452) {
      plus.push_back(pa), minus.push_back(ma);
      Vec p2, m2;
      // Parallel side lines have no crossing: the previous segment's pair stands alone.
      if (Cross(pa, ma, pn0, pn1, &p2) && Cross(pa, ma, mn0, mn1, &m2)) plus.push_back(p2), minus.push_back(m2);
    } else {
      const Vec pp0 = off(at(i - 1), np, h(v[i - 1].start_width)), mp0 = off(at(i - 1), np, -h(v[i - 1].start_width));
      Vec p, m;
      if (!Cross(pp0, pa, pn0, pn1, &p)) p = pa;
      if (!Cross(mp0, ma, mn0, mn1, &m)) m = ma;
      plus.push_back(p), minus.push_back(m);
    }
  }
  {
    const Vec nrm = normal(n - 2);
    plus.push_back(off(at(n - 1), nrm, h(v[n - 1].start_width)));
    minus.push_back(off(at(n - 1), nrm, -h(v[n - 1].start_width)));
  }
  for (const Vec& p : plus) out.push_back({Cut(p.x), Cut(p.y)});
  for (size_t i = minus.size(); i-- > 0;) out.push_back({Cut(minus[i].x), Cut(minus[i].y)});
  out.push_back(out.front());
  return out;
}

void RotateDxfPoint(double angle, double cx, double cy, double* x, double* y) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Both offsets are taken before *x is overwritten, since the new y needs the old x.
  const double dx = *x - cx, dy = *y - cy;
  *x = cx + dx * c - dy * s;
  *y = cy + dx * s + dy * c;
}

std::vector<CPoint> DxfBulgePoints(const std::vector<DxfVertex>& v, bool closed, int resolution) {
  std::vector<CPoint> out;
  auto push = [&](CPoint p) {
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  };
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    const CPoint pi{Cut(v[i].x), Cut(v[i].y)};
    const bool last = i + 1 == n;
    if (v[i].bulge == 0 || (last && !closed)) {
      push(pi);
      if (last) break;
      continue;
    }
    const DxfVertex& a = v[i];
    const DxfVertex& b = v[last ? 0 : i + 1];
    const double chx = b.x - a.x, chy = b.y - a.y, chord = std::hypot(chx, chy);
    if (chord < 1e-7) {
      push(pi);
      continue;
    }
    // A bulge is the tangent of a quarter of the arc's angle, positive counter-clockwise; r is the
    // signed distance of the centre from the chord's middle. From (0, 0) to (10, 0) with bulge
    // 0.41421, theta is 90 degrees, r is -5 and the centre (5, 5).
    const double theta = 4.0 * std::atan(a.bulge);
    const double r = chord * std::tan(M_PI / 2 - std::fabs(theta) / 2) * (theta > 0 ? -0.5 : 0.5);
    const double cx = (a.x + b.x) / 2 + r * chy / chord, cy = (a.y + b.y) / 2 - r * chx / chord;
    double step = resolution * M_PI / 180.0;
    if (theta < 0) step = -step;
    // An arc of 90 degrees at a resolution of 10 gives k = 9, points at 0 to 80 degrees; the arc's
    // end is not added here.
    const int64_t k = std::llround(std::fabs(theta / step));
    for (int64_t j = 0; j < k; ++j) {
      double x = a.x, y = a.y;
      RotateDxfPoint(double(j) * step, cx, cy, &x, &y);
      push({Cut(x), Cut(y)});
    }
  }
  return out;
}

std::vector<std::pair<double, double>> DxfMlineLine(const std::vector<std::pair<double, double>>& vertices,
                                                    double offset, double start_angle, double end_angle) {
  std::vector<std::pair<double, double>> out;
  const size_t n = vertices.size();
  if (n < 2) return out;
  auto dir = [&](size_t i) {
    const double dx = vertices[i + 1].first - vertices[i].first, dy = vertices[i + 1].second - vertices[i].second;
    const double l = std::hypot(dx, dy);
    return l > 0 ? Vec{dx / l, dy / l} : Vec{1, 0};
  };
  auto end_point = [&](size_t vertex, Vec u, double angle) {
    const double s = std::sin(angle);
    // Dividing by the sine keeps the end at distance offset from the segment when the cut is
    // slanted: offset 2 at 45 degrees lies 2 ahead and 2 to the left. For a sine near 0 the
    // quotient would blow up, so offset itself is used.
    const double k = std::fabs(s) > 1e-12 ? offset / s : offset;
    const Vec r{u.x * std::cos(angle) - u.y * s, u.x * s + u.y * std::cos(angle)};
    return std::pair<double, double>{vertices[vertex].first + k * r.x, vertices[vertex].second + k * r.y};
  };
  out.push_back(end_point(0, dir(0), start_angle));
  for (size_t i = 1; i + 1 < n; ++i) {
    const Vec u0 = dir(i - 1), u1 = dir(i);
    const Vec n0{-u0.y, u0.x}, n1{-u1.y, u1.x};
    const Vec a0{vertices[i - 1].first + offset * n0.x, vertices[i - 1].second + offset * n0.y};
    const Vec a1{vertices[i].first + offset * n0.x, vertices[i].second + offset * n0.y};
    const Vec b0{vertices[i].first + offset * n1.x, vertices[i].second + offset * n1.y};
    const Vec b1{vertices[i + 1].first + offset * n1.x, vertices[i + 1].second + offset * n1.y};
    Vec p;
    if (!Cross(a0, a1, b0, b1, &p)) p = a1;
    out.push_back({p.x, p.y});
  }
  out.push_back(end_point(n - 1, dir(n - 2), end_angle));
  return out;
}

}  // namespace converter
