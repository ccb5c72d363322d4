// Zigzags: rows of zigzag lines, each row one connected line between the row line and the amplitude
// line, turning every half period.
#include <algorithm>

#include "hatches/common/hatch_fill.h"
#include "hatches/common/hatch_plugin.h"

namespace hatch {
namespace {

enum { kRotation, kDensity, kPitch, kAmplitude, kCount };

const char* const kNames[kCount] = {"rotation", "density", "pitch", "amplitude"};
const int32_t kDefaults[kCount] = {45, 11, 22, 11};
const SliderInfo kSliders[kCount] = {
    {"Rotation:", 1001, -6, 6, 3, 15},
    {"Density:", 1002, 1, 21, 2, 1},
    {"Pitch:", 1004, 1, 21, 2, 2},
    {"Amplitude:", 1005, 1, 21, 2, 1},
};

int64_t Length(const HatchState& s, int index) { return PatternLength(s.scale10, s.parameters[index], 1, 10); }

void DrawZigzags(HatchDraw* table, const HatchState& state) {
  const PatternTransform t(state, Rounding::kTruncateOffset);
  PatternBox box;
  if (!GetPatternBox(table, t, &box)) return;
  const int64_t ox = t.OriginX(), oy = t.OriginY();
  // Lengths that never stall the walk. Half periods and amplitudes beyond twice the box are held there:
  // such lines cross the box nearly straight either way, and only absurd values are drawn differently.
  const int64_t limit = 2 * box.Extent() + 2;
  const int64_t row_pitch = std::max<int64_t>(1, Length(state, kDensity));
  const int64_t half = std::clamp<int64_t>(Length(state, kPitch) / 2, 1, limit);
  const int64_t amplitude = std::clamp<int64_t>(Length(state, kAmplitude), -limit, limit);
  // The turning points lie on a grid of whole periods from the origin, whatever the box, so that the
  // pattern runs on into the neighbouring shape.
  const int64_t period = 2 * half;
  const int64_t left = FloorToMultiple(box.left - ox, period) + ox;
  const int64_t right = FloorToMultiple(box.right + 2 * period - ox - 1, period) + ox;
  // Every row whose band between the row line and the amplitude line meets the box.
  const int64_t top = FloorToMultiple(box.top - std::max<int64_t>(amplitude, 0) - 1 - oy, row_pitch) + oy;
  const int64_t bottom =
      FloorToMultiple(box.bottom - std::min<int64_t>(amplitude, 0) + 2 * row_pitch - oy - 1, row_pitch) + oy;
  for (int64_t y = top + row_pitch; y <= bottom; y += row_pitch) {
    // Entering on the row's own slope: the first point drawn is already on the zigzag.
    const HatchPoint start = t.ToDevice(left - half, y);
    table->MoveTo(table, start.x, start.y);
    for (int64_t x = left; x < right; x += period) {
      const HatchPoint low = t.ToDevice(x, y + amplitude), high = t.ToDevice(x + half, y);
      table->LineTo(table, low.x, low.y);
      table->LineTo(table, high.x, high.y);
    }
  }
}

const PatternDescriptor kPattern = {"Zigzags", kCount, kNames, kDefaults, kRotation,
                                    Rounding::kTruncateOffset, kSliders, DrawZigzags};

}  // namespace

const PatternDescriptor& PluginPattern() { return kPattern; }

}  // namespace hatch
