#pragma once
// Integer layout geometry shared by every data layer: points and rectangles in database units
// (1 unit = 0.001 um, y grows upward), and the one rounding rule of every real-to-integer conversion.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// left, bottom, right, top; every edge inclusive.
struct Rect {
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  int32_t top = 0;
  bool operator==(const Rect&) const = default;
};

// The empty box: any point grows it to that point.
constexpr Rect kEmptyBox{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                         std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};

inline void GrowBox(Rect& r, int32_t x, int32_t y) {
  if (x < r.left) r.left = x;
  if (x > r.right) r.right = x;
  if (y < r.bottom) r.bottom = y;
  if (y > r.top) r.top = y;
}

// Left/right and bottom/top put in order.
inline Rect NormalizedRect(Rect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.bottom > r.top) std::swap(r.bottom, r.top);
  return r;
}

// Edges included: rectangles sharing an edge are not apart.
inline bool RectsApart(const Rect& a, const Rect& b) {
  return a.right < b.left || b.right < a.left || b.top < a.bottom || a.top < b.bottom;
}
// a lies inside b, edges included.
inline bool RectInsideRect(const Rect& a, const Rect& b) {
  return a.left >= b.left && a.right <= b.right && a.bottom >= b.bottom && a.top <= b.top;
}

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3). NaN gives 0; values beyond int64 saturate.
inline int64_t RoundToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547748e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547748e18) return std::numeric_limits<int64_t>::min();
  return std::llround(v);
}
// A 64-bit sum or product of coordinates brought back into the int32 range, saturating.
inline int32_t SaturateToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
// The same, saturated to the int32 range of coordinates.
inline int32_t RoundToInt32(double v) {
  int64_t r = RoundToInt(v);
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}
// Truncation toward zero, saturated to int32 (NaN gives 0).
inline int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Short text forms for test messages: "(1,2)" and "(0,0;10,5)".
std::string ToText(const Point& p);
std::string ToText(const Rect& r);
std::string ToText(const Point* pts, int n);
