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

}  // namespace platform
