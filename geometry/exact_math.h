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

// Sign of (height of line A at x) - (height of line B at x); each line is given by two points with
// ax1 < ax2 and bx1 < bx2. Exact when every argument is an integer below 2^40 in magnitude (the products
// stay below 2^125); returns 2 when it cannot decide exactly.
inline int CompareLineHeightsAt(double ax1, double ay1, double ax2, double ay2, double bx1, double by1,
                                double bx2, double by2, double x) {
  const double kLimit = 1099511627776.0;  // 2^40
  for (double v : {ax1, ay1, ax2, ay2, bx1, by1, bx2, by2, x}) {
    if (!(std::fabs(v) < kLimit) || v != std::trunc(v)) return 2;
  }
  using I = __int128;
  I adx = I(int64_t(ax2) - int64_t(ax1)), bdx = I(int64_t(bx2) - int64_t(bx1));
  // Heights scaled by their line's dx: ay1 * adx + ady * (x - ax1).
  I a = I(int64_t(ay1)) * adx + I(int64_t(ay2) - int64_t(ay1)) * (int64_t(x) - int64_t(ax1));
  I b = I(int64_t(by1)) * bdx + I(int64_t(by2) - int64_t(by1)) * (int64_t(x) - int64_t(bx1));
  I l = a * bdx, r = b * adx;
  return l > r ? 1 : (l < r ? -1 : 0);
}

// Height at x of the line through (x1, y1) and (x2, y2), x1 < x2: the nearest double to the exact
// value for integral arguments (so a point of the line on the grid comes out exactly), otherwise one
// product and one division.
inline double LineHeightAt(double x1, double y1, double x2, double y2, double x) {
  double product = (y2 - y1) * (x - x1);
  if (std::fabs(product) >= 9007199254740992.0 && IsExactInteger(x1) && IsExactInteger(y1) &&
      IsExactInteger(x2) && IsExactInteger(y2) && IsExactInteger(x) && std::fabs(product) < 1.7e38) {
    __int128 num = __int128(int64_t(y2) - int64_t(y1)) * (int64_t(x) - int64_t(x1));
    int64_t dx = int64_t(x2) - int64_t(x1);
    __int128 whole = num / dx, rest = num % dx;
    return double(int64_t(y1) + int64_t(whole)) + double(rest) / double(dx);
  }
  return y1 + product / (x2 - x1);
}

// Crossing point of the lines through A and B (not parallel). For integral arguments below 2^31 in
// magnitude the exact rational point is formed in 128 bits and divided once, so the point is within a
// rounding of the true one; otherwise the line parameter is evaluated in doubles along A.
inline void LineCrossing(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2,
                         double by2, double* cx, double* cy) {
  bool small = true;
  for (double v : {ax1, ay1, ax2, ay2, bx1, by1, bx2, by2}) {
    small = small && std::fabs(v) < 2147483648.0 && v == std::trunc(v);
  }
  double adx = ax2 - ax1, ady = ay2 - ay1, bdx = bx2 - bx1, bdy = by2 - by1;
  if (small) {
    using I = __int128;
    I d = I(int64_t(bdx)) * int64_t(ady) - I(int64_t(adx)) * int64_t(bdy);
    I num = I(int64_t(bdx)) * (int64_t(by1) - int64_t(ay1)) - I(int64_t(bdy)) * (int64_t(bx1) - int64_t(ax1));
    I xn = I(int64_t(ax1)) * d + I(int64_t(adx)) * num;
    I yn = I(int64_t(ay1)) * d + I(int64_t(ady)) * num;
    *cx = double(static_cast<long double>(xn) / static_cast<long double>(d));
    *cy = double(static_cast<long double>(yn) / static_cast<long double>(d));
    return;
  }
  double d = bdx * ady - adx * bdy;
  double t = (bdx * (by1 - ay1) - bdy * (bx1 - ax1)) / d;
  *cx = ax1 + t * adx;
  *cy = ay1 + t * ady;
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


