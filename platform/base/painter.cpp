/*
 * Pixel arithmetic worked out from the arguments alone: rectangles, colour operations, polygon
 * fills and one-pixel lines come back as values. Only the focus rectangle touches a Painter; it
 * gathers its pixels first, then plots them in one call between saving and restoring the state.
 * Nothing is kept between calls.
 */
#include "platform/base/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/base/line_pixels.h"

namespace platform {

PixRect PixRect::Intersected(const PixRect& o) const {
  PixRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  // Disjoint inputs leave inverted edges here; the zero rectangle gives every empty result one
  // form that compares equal.
  if (r.IsEmpty()) return PixRect{};
  return r;
}

Color ApplyRasterOp(RasterOp op, Color d, Color p) {
  d &= 0xffffff;
  p &= 0xffffff;
  switch (op) {
    case RasterOp::kCopy: return p;
    case RasterOp::kMask: return d & p;
    case RasterOp::kMerge: return d | p;
    case RasterOp::kXor: return d ^ p;
    case RasterOp::kBlack: return 0;
    case RasterOp::kWhite: return 0xffffff;
    case RasterOp::kNot: return ~d & 0xffffff;
    case RasterOp::kNop: return d;
  }
  return d;
}

PixRect PointsBounds(const std::vector<PixPoint>& pts) {
  // Starts inverted so that the first point replaces all four sides.
  PixRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const PixPoint& p : pts) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

std::vector<PixSpan> ScanPolygon(const std::vector<PixPoint>& pts, FillMode mode, const PixRect& limit) {
  std::vector<PixSpan> out;
  if (pts.size() < 3 || limit.IsEmpty()) return out;
  struct Edge {
    double top, bottom;  // y range covered, top < bottom
    double x_at_top, slope;
    int dir;
  };
  // Each edge is stored top to bottom; `dir` keeps the direction it was drawn in for the winding
  // count.
  std::vector<Edge> edges;
  edges.reserve(pts.size());
  double min_y = pts[0].y, max_y = pts[0].y;
  for (size_t i = 0, n = pts.size(); i < n; ++i) {
    const PixPoint& a = pts[i];
    const PixPoint& b = pts[(i + 1) % n];
    min_y = std::min<double>(min_y, a.y);
    max_y = std::max<double>(max_y, a.y);
    // A horizontal edge crosses no row centre, and its slope would divide by zero.
    if (a.y == b.y) continue;
    const bool down = b.y > a.y;
    const PixPoint& t = down ? a : b;
    const PixPoint& u = down ? b : a;
    edges.push_back({double(t.y), double(u.y), double(t.x), (double(u.x) - t.x) / (double(u.y) - t.y), down ? 1 : -1});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.top < r.top; });
  // Rows whose centre y + 0.5 lies in [min_y, max_y).
  const int32_t y_first = std::max<int64_t>(limit.top, static_cast<int64_t>(std::ceil(min_y - 0.5)));
  // Corners at y 2 and 5 fill rows 2 to 4: ceil(1.5) = 2 and ceil(4.5) = 5.
  const int32_t y_end = std::min<int64_t>(limit.bottom, static_cast<int64_t>(std::ceil(max_y - 0.5)));
  // Points into `edges`, which must not grow or be reordered from here on.
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> xs;
  size_t next = 0;
  for (int32_t y = y_first; y < y_end; ++y) {
    const double yc = y + 0.5;
    while (next < edges.size() && edges[next].top <= yc) active.push_back(&edges[next++]);
    std::erase_if(active, [yc](const Edge* e) { return e->bottom <= yc; });
    xs.clear();
    for (const Edge* e : active) xs.emplace_back(e->x_at_top + (yc - e->top) * e->slope, e->dir);
    std::sort(xs.begin(), xs.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // Crossing i decides whether the run up to crossing i + 1 is inside. Two nested squares
      // drawn the same way count 1, 2, 1, 0 under kWinding and fill solid; kAlternate counts 1, 0,
      // 1, 0 and leaves a hole.
      winding = mode == FillMode::kAlternate ? (winding ^ 1) : winding + xs[i].second;
      if (winding == 0) continue;
      // The same rounding at both ends makes runs half-open: a crossing at 2.5 gives 2, so pixel 2
      // belongs to the run starting there and not to the one ending there.
      int64_t x0 = static_cast<int64_t>(std::ceil(xs[i].first - 0.5));
      int64_t x1 = static_cast<int64_t>(std::ceil(xs[i + 1].first - 0.5));
      x0 = std::max<int64_t>(x0, limit.left);
      x1 = std::min<int64_t>(x1, limit.right);
      if (x1 <= x0) continue;
      // Crossings are sorted, so only the last span can touch the new one.
      if (!out.empty() && out.back().y == y && out.back().x1 >= x0) {
        out.back().x1 = std::max<int32_t>(out.back().x1, static_cast<int32_t>(x1));
      } else {
        out.push_back({y, static_cast<int32_t>(x0), static_cast<int32_t>(x1)});
      }
    }
  }
  return out;
}

std::vector<PixPoint> LinePixels(int x0, int y0, int x1, int y1) {
  std::vector<PixPoint> out;
  // One pixel for each step along the longer axis; 64-bit differences cannot overflow.
  out.reserve(static_cast<size_t>(std::max(std::llabs(int64_t{x1} - x0), std::llabs(int64_t{y1} - y0))));
  ForEachLinePixel(x0, y0, x1, y1, [&](int x, int y) { out.push_back({x, y}); });
  return out;
}

void DrawFocusRect(Painter& painter, const PixRect& r) {
  if (r.IsEmpty()) return;
  std::vector<PixPoint> dots;
  const auto add = [&](int32_t x, int32_t y) {
    if (((x - r.left) + (y - r.top)) % 2 == 0) dots.push_back({x, y});
  };
  const int32_t right = r.right - 1, bottom = r.bottom - 1;
  for (int32_t x = r.left; x <= right; ++x) {
    add(x, r.top);
    // A pixel listed twice would be XORed twice and vanish, so a one-row rectangle adds its row
    // once; the side columns below likewise skip the corners and a second identical column.
    if (bottom != r.top) add(x, bottom);
  }
  for (int32_t y = r.top + 1; y < bottom; ++y) {
    add(r.left, y);
    if (right != r.left) add(right, y);
  }
  painter.SaveState();
  painter.SetPen(Pen{PenStyle::kSolid, 1, Rgb(255, 255, 255), false});
  painter.SetRasterOp(RasterOp::kXor);
  painter.PlotPixels(dots);
  painter.RestoreState();
}

}  // namespace platform
