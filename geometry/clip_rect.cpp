/*
 * Clips a polyline or polygon to a rectangle one side at a time. Each pass reads points from one
 * buffer, writes the survivors and crossings to the other, and its count feeds the next pass.
 * Points must already be in buffers_[0] when Clip runs, and the result ends there too.
 */
#include "geometry/clip_rect.h"

namespace {

bool Inside(int32_t x, int32_t y, int side, int32_t value) {
  switch (side) {
    case kClipLeft: return x >= value;
    // Y grows upward here: top is the upper bound.
    case kClipTop: return y <= value;
    case kClipRight: return x <= value;
    default: return y >= value;
  }
}

// a + trunc(da * (num / den)), exact.
int32_t Offset(int32_t a, int64_t da, int64_t num, int64_t den) {
  // Both factors can need 33 bits, so their product can overflow 64.
  __int128 q = (__int128(da) * num) / den;
  return static_cast<int32_t>(a + q);
}

}  // namespace

// Returns 0 for both ends inside, 1 for both outside, 2 for leaving, 4 for entering; only 2 and 4
// set cross. The ends then straddle the side, so the divisor is nonzero. From (0,0) to (10,5) with
// left 4, y is 0 + 5*4/10 = 2, giving (4,2) and 4.
int ClipSegmentToSide(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int side, int32_t value, Point* cross) {
  bool in1 = Inside(x1, y1, side, value), in2 = Inside(x2, y2, side, value);
  if (in1 && in2) return 0;
  if (!in1 && !in2) return 1;
  if (side == kClipLeft || side == kClipRight) {
    *cross = {value, Offset(y1, int64_t(y2) - y1, int64_t(value) - x1, int64_t(x2) - x1)};
  } else {
    *cross = {Offset(x1, int64_t(x2) - x1, int64_t(value) - y1, int64_t(y2) - y1), value};
  }
  return in1 ? 2 : 4;
}

CClipContext::CClipContext() : buffers_{PointBuffer(2048), PointBuffer(2048)} {}

int CClipContext::ClipPolygonPass(int side, int src, int dst, int mode) {
  PointBuffer& in = buffers_[src];
  PointBuffer& out = buffers_[dst];
  int32_t value = side == kClipLeft ? rect_.left : side == kClipTop ? rect_.top
                  : side == kClipRight ? rect_.right : rect_.bottom;
  // Repeating the first point makes the loop visit the closing edge.
  if (mode == kClosed && count_ >= 1 && !(in[count_ - 1] == in[0])) {
    const Point first = in[0];  // ElementAt may move the buffer
    in.ElementAt(count_) = first;
    ++count_;
  }
  int written = 0;
  auto write = [&](const Point& p) { out.ElementAt(written++) = p; };
  if (count_ >= 2) {
    for (int i = 0; i + 1 < count_; ++i) {
      const Point a = in[i], b = in[i + 1];
      Point cross;
      switch (ClipSegmentToSide(a.x, a.y, b.x, b.y, side, value, &cross)) {
        case 0:
          // Later edges skip their start, already written as the previous edge's end.
          if (i == 0) write(a);
          write(b);
          break;
        case 2:
          if (i == 0) write(a);
          write(cross);
          break;
        case 4:
          write(cross);
          write(b);
          break;
        default:
          break;
      }
    }
  }
  // Clipping may have dropped the old start, so the ring is closed again.
  if (mode == kClosed && written >= 1 && !(out[written - 1] == out[0])) write(Point(out[0]));
  return written;
}

int CClipContext::Clip(int count, int mode) {
  count_ = count < 0 ? 0 : count;
  if (count_ > buffers_[0].GetSize()) count_ = buffers_[0].GetSize();
  int src = 0;
  for (int side : {kClipLeft, kClipTop, kClipRight, kClipBottom}) {
    count_ = ClipPolygonPass(side, src, 1 - src, mode);
    // Four swaps bring the result back to buffers_[0].
    src = 1 - src;
  }
  return count_;
}
