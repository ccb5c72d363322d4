#pragma once
// The two pictures of the option sheets, drawn on a platform::Painter without Qt: the Grid page's
// preview of the snap grid (200 by 200 pixels, centre 100,100) and the Object page's table of object
// kinds with their visible and selectable checks. The pages show them through drawn controls.

#include <array>
#include <optional>
#include <string>

#include "platform/base/painter.h"

struct GridPreviewValues {
  double scale_x = 0, scale_y = 0;  // micrometres per grid unit
  int minor = 0, major = 0;         // grid units between minor points, minor steps between major ones
};

// What the preview shows, in pixels: the major points' spacing (0 without major points) and one minor
// step, as the dimension lines draw them. Ratios and products are limited before they become integers.
struct GridPreviewLayout {
  bool grid = false;  // false: only the square and the centre cross
  int major_dx = 0, major_dy = 0;
  int step_x = 0, step_y = 0;
  std::string label_x, label_y;
};
GridPreviewLayout LayoutGridPreview(const GridPreviewValues& v);
void DrawGridPreview(platform::Painter& painter, const GridPreviewValues& v);

inline constexpr int kObjectKindRows = 17;
inline constexpr int kObjectKindRowHeight = 20;

struct ObjectKindRow {
  int kind = 0;  // 0 a group title, 1 a part with its checks
  std::string label;
  int visible = 0, selectable = 0;
};
using ObjectKindRows = std::array<ObjectKindRow, kObjectKindRows>;
// The rows' kinds and labels in slot order, flags clear.
ObjectKindRows ObjectKindTemplate();

struct ObjectKindColors {
  platform::Color face = platform::Rgb(240, 240, 240);
  platform::Color shadow = platform::Rgb(160, 160, 160);
  platform::Color window = platform::Rgb(255, 255, 255);
  platform::Color light = platform::Rgb(227, 227, 227);
  platform::Color text = platform::Rgb(0, 0, 0);
};
void DrawObjectKindPanel(platform::Painter& painter, int width, int height, const ObjectKindRows& rows,
                         const ObjectKindColors& colors);

// A left click at x,y of a panel `width` pixels wide: the slot and flag it toggles (0 visible,
// 1 selectable), or nothing on the header, a group title, the type column or below the rows.
struct ObjectKindHit {
  int slot = 0;
  int flag = 0;
};
std::optional<ObjectKindHit> HitObjectKindPanel(const ObjectKindRows& rows, int x, int y, int width);
