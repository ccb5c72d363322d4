#pragma once
// Exact sign tests for the boolean engine. Coordinates that hold integers (every outline vertex, every
// unsplit input edge) are decided with 128-bit products, so no rounding can flip an orientation; other
// values fall back to a product-error-compensated double evaluation.

#include <cmath>
#include <cstdint>



// True when v is an integer of magnitude below 2^53 (exactly convertible to int64).
inline bool IsExactInteger(double v) {
  return std::fabs(v) < 9007199254740992.0 && v == std::trunc(v);
}

// Sign of a*d - b*c: +1, -1 or 0. Exact for integral arguments; otherwise the rounding error of each
// product is carried with fma so that the sign is right unless the true value is below ~1e-30 relative.
inline int SignOfCross(double a, double b, double c, double d) {
  if (IsExactInteger(a) && IsExactInteger(b) && IsExactInteger(c) && IsExactInteger(d)) {
    __int128 p = static_cast<__int128>(static_cast<int64_t>(a)) * static_cast<int64_t>(d);
    __int128 q = static_cast<__int128>(static_cast<int64_t>(b)) * static_cast<int64_t>(c);
    return p > q ? 1 : (p < q ? -1 : 0);
  }
  double p = a * d;
  double q = b * c;
  double ep = std::fma(a, d, -p);
  double eq = std::fma(b, c, -q);
  double hi = p - q;
  double lo = ep - eq;
  double s = hi + lo;
  if (s > 0) return 1;
  if (s < 0) return -1;
  return 0;
}

// Twice the signed area of a closed int32 vertex list (last point = first point), exact.
template <typename P>
__int128 ShoelaceSum(const P* points, int count) {
  __int128 sum = 0;
  for (int i = 0; i + 1 < count; ++i) {
    sum += static_cast<__int128>(points[i].x) * points[i + 1].y -
           static_cast<__int128>(points[i].y) * points[i + 1].x;
  }
  return sum;
}


