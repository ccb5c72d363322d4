#include "platform/base/painter.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

PixRect PixRect::Intersected(const PixRect& o) const {
  PixRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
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

std::vector<PixPoint> LinePixels(int x0, int y0, int x1, int y1) {
  std::vector<PixPoint> out;
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = std::llabs(int64_t{y1} - y0);
  const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const int64_t steps = std::max(dx, dy);
  out.reserve(static_cast<size_t>(steps));
  // Major-axis walk; the minor coordinate is the exact one rounded half away from the start.
  int x = x0, y = y0;
  if (dx >= dy) {
    int64_t err = 2 * dy - dx;
    for (int64_t i = 0; i < steps; ++i) {
      out.push_back({x, y});
      if (err >= 0 && dy != 0) {
        y += sy;
        err -= 2 * dx;
      }
      err += 2 * dy;
      x += sx;
    }
  } else {
    int64_t err = 2 * dx - dy;
    for (int64_t i = 0; i < steps; ++i) {
      out.push_back({x, y});
      if (err >= 0 && dx != 0) {
        x += sx;
        err -= 2 * dy;
      }
      err += 2 * dx;
      y += sy;
    }
  }
  return out;
}

}  // namespace platform
