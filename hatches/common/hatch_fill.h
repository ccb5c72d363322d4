#pragma once
// Filling a shape with a pattern through the host's drawing table, and the pattern-space helpers the
// drawing routines share.

#include <algorithm>
#include <cstdint>

#include "platform/base/hatch_draw.h"
#include "hatches/common/hatch_state.h"

namespace hatch {

// True when `table` is there, its size covers every entry the frame calls and none of them is null. A
// table that fails draws nothing.
bool TableUsable(const HatchDraw* table);

// Saves the table's state, clips to the closed polygon through `points` (intersected with the table's
// clip), runs the pattern's drawing routine and restores clip and current position. Fewer than 2 points,
// a null point list or an unusable table draw nothing.
void FillPolygonWithHatch(HatchDraw* table, const HatchPoint* points, int32_t count, const HatchState& state,
                          const PatternDescriptor& pattern);
// The same for pixels x1..x2-1 and y1..y2-1: the clip is the polygon through the pixel corners, so
// abutting rectangles fill exactly the pixels of one covering both. The corners may come in any order.
void FillRectangleWithHatch(HatchDraw* table, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const HatchState& state, const PatternDescriptor& pattern);

// The table's clip box carried into pattern space: the bounding box of its corner pixels, left/top
// inclusive, right/bottom exclusive, one unit wider on every side when the rotation is not a multiple of
// 90 degrees (rounding). False when nothing is visible.
struct PatternBox {
  int64_t left, top, right, bottom;
  int64_t Extent() const { return right - left > bottom - top ? right - left : bottom - top; }
};
bool GetPatternBox(HatchDraw* table, const PatternTransform& transform, PatternBox* box);

// The farthest a mark needs to reach past the box before reaching farther changes no pixel in it, for
// marks repeated every `pitch` units.
inline int64_t Reach(const PatternBox& box, int64_t pitch) { return box.Extent() + pitch; }

// A line from pattern point (x0, y0) to (x1, y1), its end left out, drawn in device space.
inline void PatternLine(HatchDraw* table, const PatternTransform& t, int64_t x0, int64_t y0, int64_t x1,
                        int64_t y1) {
  const HatchPoint a = t.ToDevice(x0, y0), b = t.ToDevice(x1, y1);
  table->MoveTo(table, a.x, a.y);
  table->LineTo(table, b.x, b.y);
}

// Pattern space far enough around a box that no mark reaching past it adds a pixel: bars are cut to it,
// so their length follows the box rather than the state. Marks within the box's extent are never cut.
struct PatternWindow {
  explicit PatternWindow(const PatternBox& box)
      : cut(2 * box.Extent() + 2),
        x_min(box.left - cut),
        x_max(box.right + cut),
        y_min(box.top - cut),
        y_max(box.bottom + cut) {}
  // The horizontal line from (x0, y) to (x1, y), its end left out, cut to the window.
  void LineX(HatchDraw* table, const PatternTransform& t, int64_t x0, int64_t x1, int64_t y) const {
    if (x0 < x_min) x0 = x_min;
    if (x1 > x_max) x1 = x_max;
    if (x0 < x1 && y >= y_min && y < y_max) PatternLine(table, t, x0, y, x1, y);
  }
  // The vertical line from (x, y0) to (x, y1), the same way.
  void LineY(HatchDraw* table, const PatternTransform& t, int64_t x, int64_t y0, int64_t y1) const {
    if (y0 < y_min) y0 = y_min;
    if (y1 > y_max) y1 = y_max;
    if (y0 < y1 && x >= x_min && x < x_max) PatternLine(table, t, x, y0, x, y1);
  }
  int64_t cut, x_min, x_max, y_min, y_max;
};

// One pixel at pattern point (x, y).
inline void PatternDot(HatchDraw* table, const PatternTransform& t, int64_t x, int64_t y) {
  const HatchPoint d = t.ToDevice(x, y);
  table->MoveTo(table, d.x, d.y);
  table->LineTo(table, d.x < INT32_MAX ? d.x + 1 : d.x - 1, d.y);
}

// The first of the lines origin + k * pitch (pitch at least 1) at or after `from`.
inline int64_t FirstAtOrAfter(int64_t from, int64_t origin, int64_t pitch) {
  return origin + (FloorDiv(from - origin - 1, pitch) + 1) * pitch;
}

// On the axes, bars that reach their neighbours (2 * wing + 1 at least the pitch; dots, for a wing of 0
// or less, at a pitch of 1) join into one line through the whole box: drawing that line once gives the
// same pixels for far less work.
inline bool BarsJoin(const PatternTransform& t, int64_t wing, int64_t pitch) {
  return t.IsAxisAligned() && (wing > 0 ? 2 * wing + 1 >= pitch : pitch <= 1);
}
// Bars that overlap their neighbours by more than they need to join: the least wing that still joins
// them (so the walk and every bar stay as long as the pitch, not as the state's wing); others as they are.
inline int64_t JoinedWing(int64_t wing, int64_t pitch) {
  return wing > 0 && 2 * wing + 1 >= pitch ? std::max<int64_t>(1, pitch / 2) : wing;
}
// One line along each lattice row inside the box.
inline void DrawRowLines(HatchDraw* table, const PatternTransform& t, const PatternBox& box, int64_t row_pitch) {
  for (int64_t y = FirstAtOrAfter(box.top, t.OriginY(), row_pitch); y < box.bottom; y += row_pitch)
    PatternLine(table, t, box.left, y, box.right, y);
}
// One line along each lattice column inside the box, for rows that are not sheared apart.
inline void DrawColumnLines(HatchDraw* table, const PatternTransform& t, const PatternBox& box,
                            int64_t column_pitch) {
  for (int64_t x = FirstAtOrAfter(box.left, t.OriginX(), column_pitch); x < box.right; x += column_pitch)
    PatternLine(table, t, x, box.top, x, box.bottom);
}

// Walks a lattice of rows every `row_pitch` and columns every `column_pitch` (both at least 1) anchored
// at the origin, row k shifted sideways by k * shear, over pattern x in [left, right) and y in
// [top, bottom); calls mark(x, y) for each point.
template <typename Mark>
void WalkLattice(const PatternTransform& t, int64_t left, int64_t top, int64_t right, int64_t bottom,
                 int64_t row_pitch, int64_t column_pitch, int64_t shear, Mark mark) {
  // The first row at or below the top: a row on the top line itself belongs to the box.
  const int64_t first = FirstAtOrAfter(top, t.OriginY(), row_pitch);
  const int64_t k = (first - t.OriginY()) / row_pitch;
  // Only the row offset modulo the column pitch moves a column, so any shear is exact in 64 bits.
  const int64_t step = PositiveMod(shear, column_pitch);
  int64_t offset = static_cast<int64_t>(static_cast<__int128>(k) * step % column_pitch);
  if (offset < 0) offset += column_pitch;
  for (int64_t y = first; y < bottom; y += row_pitch) {
    const int64_t x0 = t.OriginX() + offset;
    for (int64_t x = FloorToMultiple(left - x0, column_pitch) + x0; x < right; x += column_pitch) mark(x, y);
    offset = (offset + step) % column_pitch;
  }
}

}  // namespace hatch
