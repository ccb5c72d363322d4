#pragma once
// The walk behind LinePixels as a template, for callers that use each pixel at once instead of
// collecting them first (a one-pixel stroke written straight into an image's scan lines).

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {

// Calls f(x, y) for each pixel of the one-pixel line from (x0, y0) towards (x1, y1), the end point left
// out, in drawing order: a major-axis walk whose minor coordinate is the exact one rounded half away from
// the start. A zero-length line calls nothing.
template <typename F>
void ForEachLinePixel(int x0, int y0, int x1, int y1, F&& f) {
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = std::llabs(int64_t{y1} - y0);
  const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const int64_t steps = std::max(dx, dy);
  int x = x0, y = y0;
  if (dx >= dy) {
    int64_t err = 2 * dy - dx;
    for (int64_t i = 0; i < steps; ++i) {
      f(x, y);
      if (err >= 0 && dy != 0) {
        y += sy;
        err -= 2 * dx;
      }
      err += 2 * dy;
      x += sx;
    }
  } else {
    int64_t err = 2 * dx - dy;
    for (int64_t i = 0; i < steps; ++i) {
      f(x, y);
      if (err >= 0 && dx != 0) {
        x += sx;
        err -= 2 * dy;
      }
      err += 2 * dx;
      y += sy;
    }
  }
}

// The same walk limited to the pixels whose major coordinate lies in the box [left, right) x [top, bottom)
// (x for a line that is at least as wide as it is tall, y otherwise), so a line running far past a window
// costs no more than the window's width or height. f(i, x, y) gets each pixel's step index i along the
// whole line, for patterns that run on from the start; the caller tests the minor coordinate. Returns the
// whole line's step count.
template <typename F>
int64_t ForEachLinePixelIn(int x0, int y0, int x1, int y1, int left, int top, int right, int bottom, F&& f) {
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = std::llabs(int64_t{y1} - y0);
  const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  const int64_t start = x_major ? x0 : y0, s_major = x_major ? sx : sy;
  const int64_t lo = x_major ? left : top, hi = x_major ? right : bottom;
  // Steps whose major coordinate start + s_major * i lies in [lo, hi).
  int64_t first = s_major > 0 ? lo - start : start - hi + 1;
  int64_t last = s_major > 0 ? hi - start : start - lo + 1;
  first = std::max<int64_t>(first, 0);
  last = std::min(last, major);
  if (first >= last) return major;
  // The walk's state after `first` steps, in closed form: k minor steps taken, and the decision term.
  const __int128 k = (__int128{2} * minor * first + major) / (__int128{2} * major);
  __int128 err = __int128{2} * minor * (first + 1) - major - __int128{2} * major * k;
  int64_t a = start + s_major * first;
  int64_t b = (x_major ? y0 : x0) + (x_major ? sy : sx) * static_cast<int64_t>(k);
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

}  // namespace platform
