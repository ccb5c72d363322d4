#pragma once
// Clipping of a polygon or polyline against an axis-parallel rectangle before drawing, so drawing calls
// never get coordinates far outside the visible area. One context per view (or thread): it keeps its two
// buffers between calls so a redraw does not allocate.

#include "geometry/geo_types.h"
#include "geometry/planar.h"

class CClipContext {
 public:
  enum Mode { kClosed = 1, kOpen = 2 };

  CClipContext();

  // The rectangle to clip against (edges inside). Set before each Clip.
  void SetRect(const Rect& r) { rect_ = r; }
  const Rect& GetRect() const { return rect_; }

  // The input: the caller fills Input() with `count` points, then calls Clip.
  PointBuffer& Input() { return buffers_[0]; }
  // Clips the first `count` points of Input() against the rectangle, one pass per side (left, top,
  // right, bottom). Mode kClosed treats the input as a polygon (closing it first) and returns it closed;
  // kOpen as a polyline. Returns the number of result points, which stand in Result().
  int Clip(int count, int mode);
  const PointBuffer& Result() const { return buffers_[0]; }
  int ResultCount() const { return count_; }

 private:
  // One side: reads buffer src, writes buffer dst, answers the number of points written.
  int ClipPolygonPass(int side, int src, int dst, int mode);
  Rect rect_;
  PointBuffer buffers_[2];
  int count_ = 0;
};

// The view's clipping stage: Clip on the context the caller filled (its rectangle set, `count` points in
// Input()); answers the number of result points.
inline int ClipPolygonToRect(CClipContext& context, int count, int mode) { return context.Clip(count, mode); }

// Side of a clip pass and the crossing rule, exposed for tests: 0 both inside, 1 both outside,
// 2 leaving (crossing in *cross), 4 entering. Crossings are exact, offsets truncated toward zero.
enum ClipSide { kClipLeft, kClipTop, kClipRight, kClipBottom };
int ClipSegmentToSide(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int side, int32_t value, Point* cross);
