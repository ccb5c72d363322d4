// Crosses: a lattice of crosses, a horizontal bar on each lattice point and a vertical bar centred a
// shift below it, the rows sheared sideways.
#include <algorithm>
#include <cstdlib>

#include "hatches/common/hatch_fill.h"
#include "hatches/common/hatch_plugin.h"

namespace hatch {
namespace {

enum { kScaleFactor, kRotation, kRowDistance, kColumnDistance, kShearDistance, kWingSize, kShiftDistance, kCount };

const char* const kNames[kCount] = {"scaleFactor", "rotation", "rowDistance", "columnDistance",
                                    "shearDistance", "wingSize", "shiftDistance"};
const int32_t kDefaults[kCount] = {10, 0, 11, 11, 0, 3, 0};
const SliderInfo kSliders[kCount] = {
    {"Scale factor:", 1008, 2, 18, 2, 1},     {"Rotation angle:", 1001, -6, 6, 1, 15},
    {"Row distance:", 1002, 1, 21, 2, 1},     {"Column distance:", 1004, 1, 21, 2, 1},
    {"Shear distance:", 1005, -10, 10, 2, 1}, {"Wing size:", 1006, 0, 6, 1, 1},
    {"Shift distance:", 1007, -15, 15, 3, 1},
};

int64_t Length(const HatchState& s, int index) {
  return PatternLength(s.scale10, s.parameters[index], s.parameters[kScaleFactor], 100);
}

void DrawCrosses(HatchDraw* table, const HatchState& state) {
  const PatternTransform t(state, Rounding::kHalfAwayFromZero);
  PatternBox box;
  if (!GetPatternBox(table, t, &box)) return;
  const int64_t row_pitch = std::max<int64_t>(1, Length(state, kRowDistance));
  const int64_t column_pitch = std::max<int64_t>(1, Length(state, kColumnDistance));
  const int64_t wing = Length(state, kWingSize);
  int64_t shift = Length(state, kShiftDistance);
  // A far shift lands a vertical bar on another row; the same phase nearer gives the same pixels when
  // there is no shear. With shear, only absurd shifts and wings (beyond the box) are drawn differently.
  if (std::llabs(shift) > Reach(box, row_pitch)) shift = PositiveMod(shift, row_pitch);
  const int64_t shear = Length(state, kShearDistance);
  const bool unsheared = PositiveMod(shear, column_pitch) == 0;
  const bool dots = wing <= 0;
  // A wing past the box and one pitch covers the box's rows (columns) as the longer one does, and bars
  // that reach their neighbours cover them alike at the least wing that still joins them.
  const int64_t wing_x = JoinedWing(std::min(wing, Reach(box, column_pitch)), column_pitch);
  int64_t wing_y = std::min(wing, Reach(box, row_pitch));
  if (unsheared) wing_y = JoinedWing(wing_y, row_pitch);
  const int64_t reach = dots ? 0 : wing_x;
  const int64_t rise = dots ? 0 : wing_y + std::llabs(shift);
  const bool rows_join = BarsJoin(t, dots ? 0 : wing_x, column_pitch);
  const bool columns_join = !dots && unsheared && BarsJoin(t, wing_y, row_pitch);
  const PatternWindow window(box);
  if (dots ? !rows_join : !(rows_join && columns_join))
    WalkLattice(t, box.left - reach, box.top - rise, box.right + reach, box.bottom + rise, row_pitch, column_pitch,
                shear, [&](int64_t x, int64_t y) {
                  if (dots) {
                    PatternDot(table, t, x, y);
                    return;
                  }
                  if (!rows_join) window.LineX(table, t, x - wing_x, x + wing_x + 1, y);
                  if (!columns_join) window.LineY(table, t, x, y + shift - wing_y, y + shift + wing_y + 1);
                });
  if (rows_join) DrawRowLines(table, t, box, row_pitch);
  if (columns_join) DrawColumnLines(table, t, box, column_pitch);
}

const PatternDescriptor kPattern = {"Crosses", kCount, kNames, kDefaults, kRotation,
                                    Rounding::kHalfAwayFromZero, kSliders, DrawCrosses};

}  // namespace

const PatternDescriptor& PluginPattern() { return kPattern; }

}  // namespace hatch
