// Vendrils: rows of dashes on a sheared lattice; dashes at least as long as the column pitch join into
// unbroken stripes.
#include <algorithm>

#include "hatches/common/hatch_fill.h"
#include "hatches/common/hatch_plugin.h"

namespace hatch {
namespace {

enum { kScaleFactor, kRotation, kRowDistance, kColumnDistance, kShearDistance, kWingSize, kCount };

const char* const kNames[kCount] = {"scaleFactor", "rotation", "rowDistance", "columnDistance",
                                    "shearDistance", "wingSize"};
const int32_t kDefaults[kCount] = {10, 0, 11, 11, 0, 3};
const SliderInfo kSliders[kCount] = {
    {"Scale factor:", 1008, 2, 18, 2, 1},     {"Rotation angle:", 1001, -6, 6, 1, 15},
    {"Row distance:", 1002, 1, 21, 2, 1},     {"Column distance:", 1004, 1, 21, 2, 1},
    {"Shear distance:", 1005, -10, 10, 2, 1}, {"Wing size:", 1006, 0, 6, 1, 1},
};

int64_t Length(const HatchState& s, int index) {
  return PatternLength(s.scale10, s.parameters[index], s.parameters[kScaleFactor], 100);
}

void DrawVendrils(HatchDraw* table, const HatchState& state) {
  const PatternTransform t(state, Rounding::kTruncateOffset);
  PatternBox box;
  if (!GetPatternBox(table, t, &box)) return;
  const int64_t row_pitch = std::max<int64_t>(1, Length(state, kRowDistance));
  const int64_t column_pitch = std::max<int64_t>(1, Length(state, kColumnDistance));
  // As for crosses: a wing past the box and one pitch changes nothing.
  // Dashes that overlap by more than they need to join cover their row alike at the least joining wing.
  const int64_t wing = JoinedWing(std::min(Length(state, kWingSize), Reach(box, column_pitch)), column_pitch);
  const int64_t reach = wing > 0 ? wing : 0;
  if (BarsJoin(t, wing, column_pitch)) {
    DrawRowLines(table, t, box, row_pitch);
    return;
  }
  const PatternWindow window(box);
  WalkLattice(t, box.left - reach, box.top, box.right + reach, box.bottom, row_pitch, column_pitch,
              Length(state, kShearDistance), [&](int64_t x, int64_t y) {
                if (wing <= 0)
                  PatternDot(table, t, x, y);
                else
                  window.LineX(table, t, x - wing, x + wing + 1, y);
              });
}

const PatternDescriptor kPattern = {"Vendrils", kCount, kNames, kDefaults, kRotation,
                                    Rounding::kTruncateOffset, kSliders, DrawVendrils};

}  // namespace

const PatternDescriptor& PluginPattern() { return kPattern; }

}  // namespace hatch
