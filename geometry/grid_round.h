#pragma once
// Doubles brought to the integer grid of database units without a library call: the rounding every
// outline ends with, and the snap of computed values that are integers but for the last bits.

#include <cmath>
#include <cstdint>

#include "geometry/geo_types.h"

// RoundToInt32 (half away from zero, saturating): the same value, without llround.
inline int32_t RoundCoordinate(double v) {
  if (!(std::fabs(v) < 2147483647.0)) return RoundToInt32(v);
  const double t = double(int64_t(v));  // toward zero, exact
  const double rest = v - t;            // exact
  if (rest >= 0.5) return int32_t(t) + 1;
  if (rest <= -0.5) return int32_t(t) - 1;
  return int32_t(t);
}

// A value within 1e-9 of an integer, as that integer; any other value as it is. Sines, cosines and
// mitre crossings leave values such as -502.00000000000006 where the geometry is exact, and an edge one
// unit in the last place wide is one the scan-line sweep cannot cut where another edge meets it (there
// is no column between its ends). Snapped, the edge is vertical and its ends are exact integers, which
// the sweep's sign tests decide exactly.
inline double OnGrid(double v) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
  const double r = (v + kShift) - kShift;  // below 1e15 in size, the integer nearest v
  const double d = v - r;                  // exact there; zero for an integer (-0 stays -0)
  // The rare case tested first: most values are not that near an integer, and a NaN or a value out of
  // range (where d is meaningless) fails the last test.
  if (std::fabs(d) < 1e-9 && d != 0 && std::fabs(v) < 1e15) return r;
  return v;
}
