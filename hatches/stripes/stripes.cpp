// Stripes: parallel straight lines, drawn alternately from the left and from the right end.
#include <algorithm>

#include "hatches/common/hatch_fill.h"
#include "hatches/common/hatch_plugin.h"

namespace hatch {
namespace {

enum { kRotation, kDensity, kCount };

const char* const kNames[kCount] = {"rotation", "density"};
const int32_t kDefaults[kCount] = {45, 5};
const SliderInfo kSliders[kCount] = {
    {"Rotation:", 1001, -6, 6, 1, 15},
    {"Density:", 1002, 1, 21, 2, 1},
};

HatchPoint Offset(HatchPoint p, int64_t dx, int64_t dy) {
  auto hold = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {hold(p.x + dx), hold(p.y + dy)};
}

void DrawStripes(HatchDraw* table, const HatchState& state) {
  const PatternTransform t(state, Rounding::kHalfAwayFromZero);
  PatternBox box;
  if (!GetPatternBox(table, t, &box)) return;
  const int64_t ox = t.OriginX(), oy = t.OriginY();
  const int64_t spacing = std::max<int64_t>(1, PatternLength(state.scale10, state.parameters[kDensity], 1, 10));
  // The left end lies left of the box, so that a line drawn leftwards, whose end is left out, still
  // reaches the box's first column.
  int64_t left = FloorToMultiple(box.left - 1 - ox, spacing) + ox;
  int64_t right = FloorToMultiple(box.right - ox, spacing) + ox + spacing - 1;
  // Lines run across the box only; a spacing wider than the box would make them far longer.
  left = std::max(left, box.left - 1 - box.Extent());
  right = std::min(right, box.right + box.Extent());
  const int64_t top = FloorToMultiple(box.top - oy, spacing) + oy;
  const int64_t bottom = FloorToMultiple(box.bottom - oy, spacing) + oy + spacing - 1;
  // One device vector for every line keeps them exactly parallel.
  const HatchPoint end = t.ToDevice(ox + right - left, oy);
  const int64_t vx = int64_t{end.x} - ox, vy = int64_t{end.y} - oy;
  for (int64_t y = top; y <= bottom; y += spacing) {
    const HatchPoint d = t.ToDevice(left, y), d_end = Offset(d, vx, vy);
    table->MoveTo(table, d.x, d.y);
    table->LineTo(table, d_end.x, d_end.y);
    y += spacing;
    if (y > bottom) break;
    const HatchPoint e = t.ToDevice(right, y), e_end = Offset(e, -vx, -vy);
    table->MoveTo(table, e.x, e.y);
    table->LineTo(table, e_end.x, e_end.y);
  }
}

const PatternDescriptor kPattern = {"Stripes", kCount, kNames, kDefaults, kRotation,
                                    Rounding::kHalfAwayFromZero, kSliders, DrawStripes};

}  // namespace

const PatternDescriptor& PluginPattern() { return kPattern; }

}  // namespace hatch
