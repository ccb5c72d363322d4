#pragma once
// The walk behind LinePixels as a template, for callers that use each pixel at once instead of
// collecting them first (a one-pixel stroke written straight into an image's scan lines).

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace line_pixels_detail {

// The walk over the steps whose major coordinate lies in [lo, hi), f(i, x, y) with each step's index
// along the whole line; returns the whole line's step count.
template <typename F>
int64_t Walk(int x0, int y0, int x1, int y1, int64_t lo, int64_t hi, F&& f) {
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = std::llabs(int64_t{y1} - y0);
  const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  const int64_t start = x_major ? x0 : y0, s_major = x_major ? sx : sy;
  int64_t first = s_major > 0 ? lo - start : start - hi + 1;
  int64_t last = s_major > 0 ? hi - start : start - lo + 1;
  first = std::max<int64_t>(first, 0);
  last = std::min(last, major);
  if (first >= last) return major;
  // The walk's state after `first` steps, in closed form: k minor steps taken, and the decision term.
  // The products need 128 bits on lines billions of pixels long; the results fit 64.
  int64_t k = 0, err = 2 * minor - major;
  if (first > 0) {
    const __int128 steps = (__int128{2} * minor * first + major) / (__int128{2} * major);
    k = static_cast<int64_t>(steps);
    err = static_cast<int64_t>(__int128{2} * minor * (first + 1) - major - __int128{2} * major * steps);
  }
  int64_t a = start + s_major * first;
  int64_t b = (x_major ? y0 : x0) + (x_major ? sy : sx) * k;
  const int s_minor = x_major ? sy : sx;
  for (int64_t i = first; i < last; ++i) {
    if (x_major)
      f(i, static_cast<int>(a), static_cast<int>(b));
    else
      f(i, static_cast<int>(b), static_cast<int>(a));
    if (err >= 0 && minor != 0) {
      b += s_minor;
      err -= 2 * major;
    }
    err += 2 * minor;
    a += s_major;
  }
  return major;
}

}  // namespace line_pixels_detail

// Calls f(x, y) for each pixel of the one-pixel line from (x0, y0) towards (x1, y1), the end point left
// out, in drawing order: a major-axis walk whose minor coordinate is the exact one rounded half away from
// the start. A zero-length line calls nothing.
template <typename F>
void ForEachLinePixel(int x0, int y0, int x1, int y1, F&& f) {
  line_pixels_detail::Walk(x0, y0, x1, y1, INT64_MIN / 4, INT64_MAX / 4, [&](int64_t, int x, int y) { f(x, y); });
}

// The same walk limited to the pixels whose major coordinate lies in the box [left, right) x [top, bottom)
// (x for a line that is at least as wide as it is tall, y otherwise), so a line running far past a window
// costs no more than the window's width or height. f(i, x, y) gets each pixel's step index i along the
// whole line, for patterns that run on from the start; the caller tests the minor coordinate. Returns the
// whole line's step count.
template <typename F>
int64_t ForEachLinePixelIn(int x0, int y0, int x1, int y1, int left, int top, int right, int bottom, F&& f) {
  const bool x_major = std::llabs(int64_t{x1} - x0) >= std::llabs(int64_t{y1} - y0);
  return line_pixels_detail::Walk(x0, y0, x1, y1, x_major ? left : top, x_major ? right : bottom, f);
}

}  // namespace platform
