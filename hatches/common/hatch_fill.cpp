/*
 * Fills shapes by making the shape the clip and letting the pattern's routine draw over whatever
 * remains visible. A rectangle is turned into a closed polygon and takes the same path. The
 * routine can call GetPatternBox to learn which stretch of pattern space it has to cover, so it
 * needs no knowledge of the shape.
 */
#include "hatches/common/hatch_fill.h"

#include <cstddef>

namespace hatch {

bool TableUsable(const HatchDraw* table) {
  // GetClipBox is the last entry the frame calls.
  constexpr size_t kNeeded = offsetof(HatchDraw, GetClipBox) + sizeof(table->GetClipBox);
  // The size is tested before any entry is read, since a shorter table may end before that entry.
  return table && table->size >= kNeeded && table->MoveTo && table->LineTo && table->SaveState &&
         table->RestoreState && table->ClipPolygon && table->GetClipBox;
}

void FillPolygonWithHatch(HatchDraw* table, const HatchPoint* points, int32_t count, const HatchState& state,
                          const PatternDescriptor& pattern) {
  if (!points || count < 2 || !TableUsable(table)) return;
  const int32_t depth = table->SaveState(table);
  if (table->ClipPolygon(table, points, count, HATCH_CLIP_INTERSECT)) pattern.draw(table, state);
  // This runs even when clipping failed, because the state was already saved by then.
  table->RestoreState(table, depth > 0 ? depth : -1);
}

void FillRectangleWithHatch(HatchDraw* table, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const HatchState& state, const PatternDescriptor& pattern) {
  const HatchPoint corners[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  FillPolygonWithHatch(table, corners, 5, state, pattern);
}

bool GetPatternBox(HatchDraw* table, const PatternTransform& transform, PatternBox* box) {
  HatchRect clip = {0, 0, 0, 0};
  if (!table->GetClipBox(table, &clip) || clip.right <= clip.left || clip.bottom <= clip.top) return false;
  // The clip's right and bottom are exclusive, so the last visible pixel is one less. For a clip
  // of 0, 0, 100, 50 turned by 90 degrees about (0, 0), the corners span x -49..0 and y 0..99,
  // giving the box -49, 0, 1, 100.
  const int64_t right = int64_t{clip.right} - 1, bottom = int64_t{clip.bottom} - 1;
  const PatternPoint corners[4] = {transform.ToPattern(clip.left, clip.top), transform.ToPattern(clip.left, bottom),
                                   transform.ToPattern(right, bottom), transform.ToPattern(right, clip.top)};
  PatternBox b = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const PatternPoint& p : corners) {
    if (p.x < b.left) b.left = p.x;
    if (p.x > b.right) b.right = p.x;
    if (p.y < b.top) b.top = p.y;
    if (p.y > b.bottom) b.bottom = p.y;
  }
  const int64_t margin = transform.IsAxisAligned() ? 0 : 1;
  *box = {b.left - margin, b.top - margin, b.right + 1 + margin, b.bottom + 1 + margin};
  return true;
}

}  // namespace hatch
