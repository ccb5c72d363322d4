/*
 * Turns LineTo and Polyline calls into a growing list of pixel offsets; both go through Segment,
 * which walks the line under the current pen and raster mode.
 */
#include "platform/base/line_pixel_collector.h"

#include <algorithm>

#include "platform/base/line_pixels.h"

namespace platform {

void CLinePixelCollector::RestoreState() {
  if (saved_.empty()) return;
  pen_ = saved_.back().pen;
  op_ = saved_.back().op;
  position_ = saved_.back().position;
  saved_.pop_back();
}

void CLinePixelCollector::Segment(int x0, int y0, int x1, int y1) {
  if (pen_.style == PenStyle::kNull || op_ == RasterOp::kNop) return;
  // Once false it stays false, even after RestoreState; segments skipped above leave it as it was.
  plain_ = plain_ && pen_.style == PenStyle::kSolid && pen_.width <= 1 && op_ == RasterOp::kCopy;
  ForEachLinePixel(x0, y0, x1, y1, [&](int x, int y) { pixels_.push_back({x - origin_.x, y - origin_.y}); });
}

void CLinePixelCollector::LineTo(int x, int y) {
  Segment(position_.x, position_.y, x, y);
  position_ = {x, y};
}

void CLinePixelCollector::Polyline(const std::vector<PixPoint>& pts) {
  // Fewer than two points add nothing, and the current position does not move.
  for (size_t i = 1; i < pts.size(); ++i) Segment(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
}

Bitmap CLinePixelCollector::GrabBitmap(const PixRect& r) const {
  return Bitmap(std::max(0, r.Width()), std::max(0, r.Height()));
}

}  // namespace platform
