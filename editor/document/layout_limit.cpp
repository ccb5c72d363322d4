/*
 * Predicts result boxes in 64 bits and tests them against the layout limit. Box64Of, MappedBox64
 * and ShiftedBox64 each build a CBox64 by adding opposite corners, and a command can merge several
 * with Add before a single CheckLayoutArea.
 */
#include "editor/document/layout_limit.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

void CBox64::Add(int64_t x, int64_t y) {
  // The first point sets all four sides; comparing it with the initial zeros would pull the box to
  // the origin.
  if (empty) {
    left = right = x;
    bottom = top = y;
    empty = false;
    return;
  }
  left = std::min(left, x);
  right = std::max(right, x);
  bottom = std::min(bottom, y);
  top = std::max(top, y);
}

void CBox64::Add(const CBox64& other) {
  // The zeros of an empty box are no point, so they must not be merged.
  if (other.empty) return;
  Add(other.left, other.bottom);
  Add(other.right, other.top);
}

CBox64 Box64Of(const Rect& r) {
  CBox64 box;
  box.Add(r.left, r.bottom);
  box.Add(r.right, r.top);
  return box;
}

CBox64 MappedBox64(const CTransform& t, const Rect& r) {
  const double* m = t.Matrix();
  // Far beyond the area yet safely inside int64: a non-finite or huge value still refuses.
  const auto clamp = [](double v) { return std::isnan(v) ? 4e18 : std::clamp(v, -4e18, 4e18); };
  CBox64 box;
  const double xs[2] = {double(r.left), double(r.right)}, ys[2] = {double(r.bottom), double(r.top)};
  double lo_x = HUGE_VAL, hi_x = -HUGE_VAL, lo_y = HUGE_VAL, hi_y = -HUGE_VAL;
  // All four corners are mapped, because under a rotation any of them can become an extreme.
  for (double x : xs) {
    for (double y : ys) {
      const double mx = m[0] * x + m[1] * y + m[2], my = m[3] * x + m[4] * y + m[5];
      lo_x = std::min(lo_x, mx), hi_x = std::max(hi_x, mx);
      lo_y = std::min(lo_y, my), hi_y = std::max(hi_y, my);
    }
  }
  // Mapped vertices round half away from zero, a monotonic rounding: the rounded extremes bound them.
  box.Add(int64_t(clamp(std::round(lo_x))), int64_t(clamp(std::round(lo_y))));
  box.Add(int64_t(clamp(std::round(hi_x))), int64_t(clamp(std::round(hi_y))));
  return box;
}

CBox64 ShiftedBox64(const Rect& r, int64_t dx, int64_t dy) {
  CBox64 box;
  // Widening comes before the addition: 2000000000 + 2000000000 fits in int64 but not in int32.
  box.Add(int64_t(r.left) + dx, int64_t(r.bottom) + dy);
  box.Add(int64_t(r.right) + dx, int64_t(r.top) + dy);
  return box;
}

bool WithinLayoutArea(const CBox64& box) {
  return box.empty || (box.left >= -kLayoutLimit && box.bottom >= -kLayoutLimit && box.right <= kLayoutLimit &&
                       box.top <= kLayoutLimit);
}

bool CheckLayoutArea(const CBox64& box) {
  if (WithinLayoutArea(box)) return true;
  platform::LogText(platform::kLogError, "ERROR>\tCell boundary limitation exceed detected.\r\n");
  return false;
}
