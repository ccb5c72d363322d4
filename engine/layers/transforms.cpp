/*
 * Turns a placement's angle, magnification, mirror and offset into a matrix and carries points,
 * boxes and edges through it. The matrix is used as x' = x*m[0] + y*m[3] + m[6] and y' = x*m[1] +
 * y*m[4] + m[7]. Composing works on the record's fields first and then rebuilds the matrix, so a
 * change to a field needs BuildPlacementMatrix before points are transformed. Results pass through
 * RoundHalfAway, and one that does not fit a coordinate is logged and marks the run failed through
 * RoundOrReport. CPointPlacer gives the same results faster when the matrix holds only whole
 * numbers.
 */
#include "engine/layers/transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "geometry/exact_math.h"

namespace engine {
namespace {

constexpr double kHalfRoot2 = 0.7071067811865476;
constexpr double kPi = 3.141592653589793;

// A placement can scale coordinates beyond what a 32-bit coordinate holds; that is a refused input, not
// a value to wrap.
bool RoundOrReport(double v, int32_t* out) {
  if (RoundToCoordinate(v, out)) return true;
  // A NaN also arrives here, because RoundToCoordinate refuses it, and it takes the INT32_MIN
  // branch below.
  LogRunMessage("ERROR> THE TRANSFORMED COORDINATE %.1f LIES OUTSIDE THE 32-BIT RANGE.", v);
  MarkRunFailed();
  *out = v > 0 ? INT32_MAX : INT32_MIN;
  return false;
}

// r(v) in 64 bits for the orientation test, whose points may lie far out.
int64_t Round64(double v) {
  const double r = RoundHalfAway(v);
  if (r >= 9.2e18) return INT64_MAX / 4;
  if (r <= -9.2e18) return INT64_MIN / 4;
  return static_cast<int64_t>(r);
}

}  // namespace

// Moves the value half a unit away from zero and cuts off the fraction: 2.5 becomes 3.0 and gives
// 3, -2.5 becomes -3.0 and gives -3, 2.4 becomes 2.9 and gives 2.
double RoundHalfAway(double v) {
  const double shifted = v > 0 ? v + 0.5 : v - 0.5;
  // Within 64 bits the conversion truncates exactly and needs no library call (the transforms of error
  // replay and result files run tens of millions of times).
  if (std::fabs(shifted) < 9.0e18) {
    const double r = double(int64_t(shifted));
    return r != 0 ? r : std::copysign(0.0, shifted);  // trunc keeps the sign of a zero
  }
  // Reached by values too large for the 64-bit conversion, and by infinities and NaN, which fail
  // the comparison above; converting those to an integer would be undefined.
  return std::trunc(shifted);
}

bool RoundToCoordinate(double v, int32_t* out) {
  const double r = RoundHalfAway(v);
  // The range is tested on the rounded value, so 2147483647.4 passes and 2147483647.5 does not.
  // The negated form also refuses NaN, and *out is left untouched on refusal.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  *out = static_cast<int32_t>(r);
  return true;
}

// Whole turns bring the angle into the table's range, so -90 finds the row of 270 and 450 the row
// of 90. An angle that equals no row goes to the library functions.
void AngleSinCos(double angle, double* sine, double* cosine) {
  while (angle < 0) angle += 360;
  while (angle > 360) angle -= 360;
  struct Exact {
    double angle, sine, cosine;
  };
  // The library's cosine of 90 degrees is a tiny number, not 0. Exact zeros and ones here are what
  // let CPointPlacer recognise a whole-number matrix.
  static constexpr Exact kExact[] = {{0, 0, 1},           {45, kHalfRoot2, kHalfRoot2},
                                     {90, 1, 0},          {180, 0, -1},
                                     {225, -kHalfRoot2, -kHalfRoot2}, {270, -1, 0},
                                     {315, -kHalfRoot2, kHalfRoot2}};
  for (const Exact& e : kExact) {
    if (angle == e.angle) {
      *sine = e.sine;
      *cosine = e.cosine;
      return;
    }
  }
  *sine = std::sin(angle * kPi / 180);
  *cosine = std::cos(angle * kPi / 180);
}

// The mirror factor stands only in the two y terms, so y is reflected before the rotation. With
// angle 90, magnification 2 and mirror -1, m[1] and m[3] are both 2, and the point (0, 1) goes to
// (2, 0); unmirrored it would go to (-2, 0).
void BuildPlacementMatrix(PlacementRecord* p) {
  if (!p) return;
  double s = 0, c = 0;
  AngleSinCos(p->angle, &s, &c);
  const double mag = p->magnification, f = p->mirror;
  p->m[0] = mag * c;
  p->m[1] = mag * s;
  p->m[2] = 0;
  p->m[3] = -f * mag * s;
  p->m[4] = f * mag * c;
  p->m[5] = 0;
  p->m[6] = p->offset_x;
  p->m[7] = p->offset_y;
  p->m[8] = 1;
}

void InitIdentityPlacement(PlacementRecord* p) {
  if (!p) return;
  p->angle = 0;
  p->magnification = 1;
  p->mirror = 1;
  p->offset_x = p->offset_y = 0;
  BuildPlacementMatrix(p);
}

bool ComposePlacement(PlacementRecord* child, const PlacementRecord* parent) {
  if (!child || !parent) return false;
  double s = 0, c = 0;
  AngleSinCos(parent->angle, &s, &c);
  const double ps = parent->magnification, pf = parent->mirror;
  const double cx = child->offset_x, cy = child->offset_y;
  int32_t x = 0, y = 0;
  // The single & evaluates both sides, so both coordinates are reported when both are out of
  // range. The child is written only after this test and stays unchanged on failure.
  const bool ok = RoundOrReport(ps * c * cx - ps * s * pf * cy + parent->offset_x, &x) &
                  RoundOrReport(ps * s * cx + ps * c * pf * cy + parent->offset_y, &y);
  if (!ok) return false;
  child->offset_x = x;
  child->offset_y = y;
  // A mirrored parent turns the child's rotation the other way: child 30 under a parent of angle
  // 90 and mirror -1 gives -30 + 90 = 60.
  child->angle = child->angle * pf + parent->angle;
  child->magnification *= ps;
  child->mirror = static_cast<int16_t>(child->mirror * parent->mirror);
  BuildPlacementMatrix(child);
  return true;
}

// Applies the rotation, magnification and mirror to one column step and one row step. At angle 90
// without mirror or magnification, steps of 100 and 50 give dy_per_column 100 and dx_per_row -50.
// The terms stay unrounded so that errors do not add up over the array: a step of 2.5 puts column
// 2 at 5, not at 3 + 3.
ArrayDisplacement PlacementMatrixTerms(const PlacementRecord* p, int32_t cs, int32_t rs) {
  double s = 0, c = 0;
  AngleSinCos(p->angle, &s, &c);
  const double mag = p->magnification, f = p->mirror;
  return {mag * c * cs, -f * mag * s * rs, mag * s * cs, f * mag * c * rs};
}

bool ArrayElementOffset(const ArrayDisplacement& t, int32_t i, int32_t j, int32_t x, int32_t y, int32_t* out_x,
                        int32_t* out_y) {
  // The displacement is rounded before the array's offset is added, which matters for halves: -2.5
  // with x = 10 gives -3 + 10 = 7, while rounding the sum 7.5 would give 8.
  const double dx = RoundHalfAway(i * t.dx_per_column + j * t.dx_per_row) + x;
  const double dy = RoundHalfAway(i * t.dy_per_column + j * t.dy_per_row) + y;
  return RoundOrReport(dx, out_x) & RoundOrReport(dy, out_y);
}

int32_t TransformX(int32_t x, int32_t y, const double* m) {
  int32_t out = 0;
  RoundOrReport(x * m[0] + y * m[3] + m[6], &out);
  return out;
}

int32_t TransformY(int32_t x, int32_t y, const double* m) {
  int32_t out = 0;
  RoundOrReport(x * m[1] + y * m[4] + m[7], &out);
  return out;
}

bool TransformPoint(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y, const double* m) {
  const double tx = x * m[0] + y * m[3] + m[6];
  const double ty = x * m[1] + y * m[4] + m[7];
  // The quiet test comes first. Only when it fails are both coordinates rounded again with
  // reporting, which also fills both outputs with valid or saturated values.
  if (RoundToCoordinate(tx, out_x) && RoundToCoordinate(ty, out_y)) return true;
  return RoundOrReport(tx, out_x) & RoundOrReport(ty, out_y);
}

bool TransformPointArrays(int32_t count, int32_t* x, int32_t* y, const double* m) {
  // The failing point is itself overwritten with what TransformPoint gives, saturated where out of
  // range; the points after it are untouched.
  for (int32_t i = 0; i < count; ++i)
    if (!TransformPoint(x[i], y[i], &x[i], &y[i], m)) return false;
  return true;
}

// Keeps the pointer and copies the whole-number terms, so the matrix must outlive the placer and
// must not change meanwhile.
CPointPlacer::CPointPlacer(const double* m) : m_(m) {
  if (!m_) return;
  auto unit = [](double v) { return v == 0 || v == 1 || v == -1; };
  // Within 2^40 every sum below is exact in a double, so rounding it gives the whole number back.
  auto whole = [](double v) { return std::fabs(v) <= 1099511627776.0 && std::floor(v) == v; };
  // A term of -0.0, which the mirror and sine products can give, compares equal to 0 and passes.
  if (!unit(m_[0]) || !unit(m_[1]) || !unit(m_[3]) || !unit(m_[4]) || !whole(m_[6]) || !whole(m_[7])) return;
  whole_ = true;
  xx_ = int64_t(m_[0]), xy_ = int64_t(m_[1]), yx_ = int64_t(m_[3]), yy_ = int64_t(m_[4]);
  dx_ = int64_t(m_[6]), dy_ = int64_t(m_[7]);
  shift_ = xx_ == 1 && yy_ == 1 && xy_ == 0 && yx_ == 0;
}

bool CPointPlacer::Place(int32_t n, const int32_t* x, const int32_t* y, int32_t* out_x, int32_t* out_y) const {
  int32_t from = 0;  // the points before it are placed
  if (shift_) {  // the products above without the multiplications
    for (; from < n; ++from) {
      // Both sums are taken in 64 bits before either output is written, so they cannot wrap and
      // the outputs may be the inputs.
      const int64_t tx = x[from] + dx_, ty = y[from] + dy_;
      if (tx < INT32_MIN || tx > INT32_MAX || ty < INT32_MIN || ty > INT32_MAX) break;
      out_x[from] = static_cast<int32_t>(tx);
      out_y[from] = static_cast<int32_t>(ty);
    }
    if (from == n) return true;
  } else if (whole_) {
    for (; from < n; ++from) {
      const int64_t tx = x[from] * xx_ + y[from] * yx_ + dx_;
      const int64_t ty = x[from] * xy_ + y[from] * yy_ + dy_;
      if (tx < INT32_MIN || tx > INT32_MAX || ty < INT32_MIN || ty > INT32_MAX) break;
      out_x[from] = static_cast<int32_t>(tx);
      out_y[from] = static_cast<int32_t>(ty);
    }
    if (from == n) return true;
  }
  // A point that left 32 bits, if any: the general transform takes it from there and reports it.
  if (out_x != x) std::memmove(out_x + from, x + from, sizeof(int32_t) * size_t(n - from));
  if (out_y != y) std::memmove(out_y + from, y + from, sizeof(int32_t) * size_t(n - from));
  // A null matrix or one that is not whole arrives with from = 0, so the whole list was copied
  // above. In the other cases only the points from the failing one on are transformed, since the
  // earlier ones are already placed.
  return !m_ || TransformPointArrays(n - from, out_x + from, out_y + from, m_);
}

// A rotation can exchange the corners, so the extremes are taken over all four. The box 0, 0, 10,
// 20 turned by 90 degrees becomes -20, 0, 0, 10. On failure out is not written.
bool TransformBox(const int32_t box[4], int32_t out[4], const double* m) {
  const int32_t cx[4] = {box[0], box[2], box[2], box[0]};
  const int32_t cy[4] = {box[1], box[1], box[3], box[3]};
  int32_t tx[4], ty[4];
  for (int i = 0; i < 4; ++i)
    if (!TransformPoint(cx[i], cy[i], &tx[i], &ty[i], m)) return false;
  out[0] = std::min({tx[0], tx[1], tx[2], tx[3]});
  out[1] = std::min({ty[0], ty[1], ty[2], ty[3]});
  out[2] = std::max({tx[0], tx[1], tx[2], tx[3]});
  out[3] = std::max({ty[0], ty[1], ty[2], ty[3]});
  return true;
}

bool TransformEdgeEnds(const EdgeRecord& e, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2, const double* m) {
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  // The ends are rounded before the transform, so 2.5 under magnification 2 gives 6, not 5.
  if (!(RoundOrReport(e.x1, &ax) & RoundOrReport(e.y1, &ay) & RoundOrReport(e.x2, &bx) & RoundOrReport(e.y2, &by)))
    return false;
  if (e.dir == 2) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  return TransformPoint(ax, ay, x1, y1, m) & TransformPoint(bx, by, x2, y2, m);
}

bool TransformEdgeRecord(const QuadRecord& in, QuadRecord* out, const double* m) {
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    int32_t x = 0, y = 0, tx = 0, ty = 0;
    // After the first corner that fails, the others are skipped and written as 0, so the record is
    // usable only when the result is true.
    ok = ok && RoundOrReport(in.x[i], &x) && RoundOrReport(in.y[i], &y) && TransformPoint(x, y, &tx, &ty, m);
    out->x[i] = tx;
    out->y[i] = ty;
  }
  return ok;
}

bool PlacementReversesOrientation(const double* m) {
  auto map = [m](double x, double y, int64_t* ox, int64_t* oy) {
    *ox = Round64(x * m[0] + y * m[3] + m[6]);
    *oy = Round64(x * m[1] + y * m[4] + m[7]);
  };
  int64_t p1x, p1y, p0x, p0y, p2x, p2y;
  map(0, 10000, &p1x, &p1y);
  map(0, 0, &p0x, &p0y);
  map(10000, 0, &p2x, &p2y);
  // Each factor is a 64-bit difference, so the product needs 128 bits. Under the identity left is
  // -10000 * 10000 and right is 0, giving false; with y mirrored left turns positive, giving true.
  const __int128 left = static_cast<__int128>(p0y - p1y) * (p2x - p0x);
  const __int128 right = static_cast<__int128>(p0x - p1x) * (p2y - p0y);
  return left > right;
}

// Sums the cross products of neighbouring points, twice the signed area: the unit square from (0,
// 0) by way of (1, 0) gives 2. The loop adds no closing edge, hence the repeated first point. A
// list without area gives false, as a clockwise one does.
bool IsPointListCounterClockwise(int32_t count, const int32_t* x, const int32_t* y) {
  __int128 sum = 0;
  for (int32_t i = 0; i + 1 < count; ++i)
    sum += static_cast<__int128>(static_cast<int64_t>(x[i]) * y[i + 1]) -
           static_cast<__int128>(static_cast<int64_t>(y[i]) * x[i + 1]);
  return sum > 0;
}

// Compares each point with the last one kept, so only neighbouring repeats go; the closing point
// of a ring stays if a different point precedes it.
void RemoveRepeatedPoints(int32_t* count, int32_t* x, int32_t* y) {
  if (*count <= 0) return;
  int32_t kept = 1;
  for (int32_t i = 1; i < *count; ++i) {
    if (x[i] == x[kept - 1] && y[i] == y[kept - 1]) continue;
    x[kept] = x[i];
    y[kept] = y[i];
    ++kept;
  }
  *count = kept;
}

int CrossProductSign(double a, double b, double c, double d) {
  const int s = SignOfCross(a, b, c, d);
  return s > 0 ? 0 : (s < 0 ? 1 : 2);
}

}  // namespace engine
