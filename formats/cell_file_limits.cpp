/*
 * Judges whether names, placements and elements fit the cell file format, without keeping state or
 * changing the arguments. The text checks return an empty string for a fit and a message
 * otherwise. They build on each other: LayerNameFault and ElementFault use StringFault, while
 * PlacementFits and ElementFault use TransformFault. ElementFault stops at the first fault, so the
 * order of its tests decides which message is reported.
 */
#include "formats/cell_file_limits.h"

#include <algorithm>
#include <cmath>

#include "platform/base/text.h"

namespace formats::cell_file {

bool PointInPlane(int32_t x, int32_t y) { return x >= kPlaneMin && x <= kPlaneMax && y >= kPlaneMin && y <= kPlaneMax; }

bool BoxTouchesPlane(const Box& b) {
  // The corners may be stored swapped, so each axis is put in order first. Edges that merely meet
  // count as touching: a box whose right side equals kPlaneMin passes.
  const int32_t left = std::min(b.left, b.right), right = std::max(b.left, b.right);
  const int32_t bottom = std::min(b.bottom, b.top), top = std::max(b.bottom, b.top);
  return right >= kPlaneMin && left <= kPlaneMax && top >= kPlaneMin && bottom <= kPlaneMax;
}

std::string StringFault(std::string_view text) {
  if (text.size() <= kMaxStringBytes) return {};
  return platform::StrFormat("a text of %zu bytes is longer than the %zu a cell file holds", text.size(),
                             kMaxStringBytes);
}

std::string LayerNameFault(std::string_view name) {
  if (name.empty()) return "the layer name is empty";
  if (name.find('\0') != std::string_view::npos) return "the layer name holds a NUL byte";
  return StringFault(name);
}

std::string TransformFault(const Transform& t) {
  if (!std::isfinite(t.magnification) || t.magnification == 0)
    return "its magnification is 0 or not a number";
  if (!std::isfinite(t.angle)) return "its angle is not a number";
  return {};
}

bool PlacementFits(const Transform& t, const Box& placed, int32_t columns, int32_t rows, int32_t column_spacing,
                   int32_t row_spacing) {
  if (!TransformFault(t).empty()) return false;
  // Offset of the last column and row from the first, in 64 bits because 30000 columns at a
  // spacing of 100000 give 2999900000, past int32. A negative spacing lowers only the minimum: 3
  // columns at -100 give dx = -200.
  const int64_t dx = (int64_t(columns) - 1) * column_spacing, dy = (int64_t(rows) - 1) * row_spacing;
  const double xs[2] = {double(std::min(placed.left, placed.right) + std::min<int64_t>(0, dx)),
                        double(std::max(placed.left, placed.right) + std::max<int64_t>(0, dx))};
  const double ys[2] = {double(std::min(placed.bottom, placed.top) + std::min<int64_t>(0, dy)),
                        double(std::max(placed.bottom, placed.top) + std::max<int64_t>(0, dy))};
  const double rad = t.angle * (M_PI / 180.0);
  const double c = std::cos(rad) * t.magnification, s = std::sin(rad) * t.magnification;
  const double f = t.reflection ? -1.0 : 1.0;
  // A unit of margin on each side: the readers round the mapped corners their own way.
  const double limit = double(INT32_MAX) - 1.0;
  for (double x : xs)
    for (double y0 : ys) {
      // The mirror comes before the rotation and the shift last; another order would test
      // different corners.
      const double y = y0 * f;
      const double mx = x * c - y * s + t.x, my = x * s + y * c + t.y;
      // The negated comparison also rejects a NaN, which a plain greater-than test would let
      // through.
      if (!(std::fabs(mx) <= limit && std::fabs(my) <= limit)) return false;
    }
  return true;
}

std::string ElementFault(const Element& e) {
  if (!BoxTouchesPlane(e.box)) return "it lies outside the cell's plane";
  std::string why;
  auto check = [&](std::string_view text) {
    if (why.empty()) why = StringFault(text);
    return why.empty();
  };
  for (const Property& p : e.properties)
    if (!check(p.name) || !check(p.value)) return why;
  switch (e.kind) {
    case ElementKind::kLabel:
      for (const std::string& t : e.texts)
        if (!check(t)) return why;
      if (!check(e.font)) return why;
      if (!PointInPlane(e.origin.x, e.origin.y)) return "its origin lies outside the cell's plane";
      return TransformFault(e.transform);
    case ElementKind::kArray:
      // Must precede the fall-through: from there an array shares the instance's checks.
      if (e.columns < 1 || e.rows < 1) return "an array with a column or row count below 1";
      [[fallthrough]];
    case ElementKind::kInstance:
      if (!check(e.cell_name)) return why;
      return TransformFault(e.transform);
    case ElementKind::kPin:
      check(e.pin_name);
      return why;
    default:
      return {};
  }
}

}  // namespace formats::cell_file
