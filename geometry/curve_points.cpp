/*
 * Computes polygon points for an ellipse, offsets for justified label text and samples of an
 * interpolating cubic spline. InterpolateCurve joins the spline helpers: it drops repeated points,
 * gets knots from ChordLengthKnots, fills one tridiagonal row per point from LocalBasis, solves
 * for the unknown control points with SolveTridiagonal, then evaluates the curve through
 * LocalBasis again. No state survives a call; the scratch vectors of LocalBasis belong to its
 * caller, which reuses them across its loop.
 */
#include "geometry/curve_points.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace {

constexpr double kTwoPiStep = 6.283185307179586;
constexpr int kSamplesPerSpan = 11;

}  // namespace

std::vector<Point> EllipsePoints(const Rect& rect, int n, int* count) {
  std::vector<Point> pts;
  if (n < 4) {
    platform::LogText(platform::kLogError, "ERROR>  Edge of ellipse must be more than 4.\r\n");
    return pts;
  }
  if (n > kMaxEllipsePoints) {
    if (count) *count = -1;
    return pts;
  }
  // The sums are widened to 64 bits because two int32 edges can overflow 32.
  const int64_t cx = (static_cast<int64_t>(rect.left) + rect.right) / 2;
  const int64_t cy = (static_cast<int64_t>(rect.bottom) + rect.top) / 2;
  const double rx = (static_cast<double>(rect.right) - rect.left) * 0.5;
  const double ry = (static_cast<double>(rect.top) - rect.bottom) * 0.5;
  const double step = kTwoPiStep / n;
  // One slot more than n leaves room for the closing copy even when every candidate is kept.
  pts.resize(static_cast<size_t>(n) + 1);
  int kept = 0;
  double angle = 0.0;
  for (int i = 0; i < n; ++i, angle += step) {
    // The offset is rounded before the centre is added, so opposite offsets stay mirror images:
    // 2.5 and -2.5 become 3 and -3 around any centre.
    Point p{RoundToInt32(static_cast<double>(cx) + static_cast<double>(RoundToInt(rx * std::cos(angle)))),
            RoundToInt32(static_cast<double>(cy) + static_cast<double>(RoundToInt(ry * std::sin(angle))))};
    // The candidate goes into the first free slot, and kept moves past it only when it is far
    // enough from the last kept point. After (10,0), (10,1) gives 1 and is overwritten, while
    // (9,1) gives 2 and stays.
    pts[static_cast<size_t>(kept)] = p;
    if (kept == 0) {
      kept = 1;
      continue;
    }
    const Point& last = pts[static_cast<size_t>(kept) - 1];
    const double dx = static_cast<double>(p.x) - last.x;
    const double dy = static_cast<double>(p.y) - last.y;
    if (dx * dx + dy * dy > 1.0) ++kept;
  }
  if (kept < 4) {
    if (count) *count = -1;
    pts.clear();
    return pts;
  }
  pts[static_cast<size_t>(kept)] = pts[0];
  pts.resize(static_cast<size_t>(kept) + 1);
  if (count) *count = kept;
  return pts;
}

// Finds the longest line and the line count, then shifts by half or all of that block. For "ab\nc"
// with justification 5, longest and lines are both 2, so both offsets are -1000.
void LabelJustifyOffset(int justification, std::string_view text, int32_t* dx, int32_t* dy) {
  int64_t lines = 1;
  int64_t longest = 0;
  int64_t run = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      run = 0;
    } else {
      longest = std::max(longest, ++run);
    }
  }
  int64_t x = 0;
  switch (justification & 3) {
    case 1: x = -(longest * 500); break;
    case 2: x = -(longest * 1000); break;
    default: break;
  }
  int64_t y = 0;
  switch (justification & 12) {
    case 4: y = -(lines * 500); break;
    case 8: y = -(lines * 1000); break;
    default: break;
  }
  // Neither offset is ever positive, so only the lower int32 bound needs a clamp.
  if (dx) *dx = static_cast<int32_t>(std::max<int64_t>(x, INT32_MIN));
  if (dy) *dy = static_cast<int32_t>(std::max<int64_t>(y, INT32_MIN));
}

// Each inner knot is the share of the total length reached at that point. Points (0,0), (3,4),
// (3,19) have chords 5 and 15, so the single inner knot is 5 / 20 = 0.25.
std::vector<double> ChordLengthKnots(const std::vector<double>& xs, const std::vector<double>& ys) {
  const size_t n = std::min(xs.size(), ys.size());
  std::vector<double> knots;
  if (n < 2) return knots;
  double total = 0;
  for (size_t k = 1; k < n; ++k) total += std::hypot(xs[k] - xs[k - 1], ys[k] - ys[k - 1]);
  // Written as a negation so that a NaN total also gives the empty result.
  if (!(total > 0)) return knots;
  knots.assign(4, 0.0);
  double u = 0;
  // The last chord is left out: its end is the literal 1.0 below, not a sum that rounding could
  // leave slightly off.
  for (size_t k = 1; k + 1 < n; ++k) {
    u += std::hypot(xs[k] - xs[k - 1], ys[k] - ys[k - 1]) / total;
    knots.push_back(u);
  }
  knots.insert(knots.end(), 4, 1.0);
  return knots;
}

namespace {

// The normalised cubic basis values at t over the indices first .. first + values.size() - 1; every
// other value is 0. `work` is scratch space kept by the caller between calls.
int LocalBasis(const std::vector<double>& knots, double t, std::vector<double>& work, std::vector<double>& values) {
  values.clear();
  const int m = static_cast<int>(knots.size());
  if (m < 5) return 0;
  // With knots 0,0,0,0,0.25,1,1,1,1 and t = 0.25 the bounds are 4 and 5, so a = 3 and b = 4: a t
  // on an inner knot belongs to both neighbouring intervals.
  const int lo_knot = static_cast<int>(std::lower_bound(knots.begin(), knots.end(), t) - knots.begin());
  const int hi_knot = static_cast<int>(std::upper_bound(knots.begin(), knots.end(), t) - knots.begin());
  // Degree-0 interval i = [k_i, k_i+1], closed at both ends, holds t for i in [a, b].
  const int a = std::max(0, lo_knot - 1);
  const int b = std::min(m - 2, hi_knot - 1);
  if (a > b) return 0;
  // A cubic basis function i spans intervals i to i + 3, so those touching [a, b] start at a - 3;
  // the slots above b feed the recursion with zeros.
  const int lo = std::max(0, a - 3);
  const int hi = std::min(m - 2, b + 3);
  work.assign(static_cast<size_t>(hi - lo + 1), 0.0);
  for (int i = a; i <= b; ++i) work[static_cast<size_t>(i - lo)] = 1.0;
  for (int p = 1; p <= 3; ++p) {
    // Ascending i matters: slot i is overwritten from slots i and i + 1, and i + 1 must still hold
    // the lower degree.
    for (int i = lo; i + p <= hi && i + p + 1 < m; ++i) {
      const double d1 = knots[static_cast<size_t>(i + p)] - knots[static_cast<size_t>(i)];
      const double d2 = knots[static_cast<size_t>(i + p + 1)] - knots[static_cast<size_t>(i + 1)];
      const double left = d1 != 0 ? (t - knots[static_cast<size_t>(i)]) / d1 * work[static_cast<size_t>(i - lo)] : 0.0;
      const double right =
          d2 != 0 ? (knots[static_cast<size_t>(i + p + 1)] - t) / d2 * work[static_cast<size_t>(i + 1 - lo)] : 0.0;
      work[static_cast<size_t>(i - lo)] = left + right;
    }
  }
  // The same bounds as the final pass, p = 3; slots above them still hold lower-degree values and
  // must not be summed.
  const int last = std::min(hi - 3, m - 5);
  double sum = 0;
  for (int i = lo; i <= last; ++i) sum += work[static_cast<size_t>(i - lo)] * 1.0;
  // On a simple inner knot both intervals contributed, so the sum is about 2 and this division
  // brings the values back to a total of 1.
  for (int i = lo; i <= last; ++i) values.push_back(sum != 0 ? work[static_cast<size_t>(i - lo)] * 1.0 / sum : 0.0);
  return lo;
}

double ValueAt(const std::vector<double>& values, int first, int index) {
  const int i = index - first;
  return i >= 0 && i < static_cast<int>(values.size()) ? values[static_cast<size_t>(i)] : 0.0;
}

// Solves the tridiagonal system in place (sub, diag, super per row) for two right-hand sides, by
// elimination that exchanges rows only on an exactly zero pivot. false when the system is singular.
bool SolveTridiagonal(std::vector<double>& dl, std::vector<double>& d, std::vector<double>& du,
                      std::vector<double>& rx, std::vector<double>& ry) {
  const size_t n = d.size();
  // Second superdiagonal, needed because a row exchange moves the lower row's super entry one
  // column further out.
  std::vector<double> du2(n, 0.0);
  for (size_t i = 0; i + 1 < n; ++i) {
    if (d[i] == 0) {
      if (dl[i + 1] == 0) return false;
      // The zero pivot lands in dl[i + 1], so f below is 0 and the exchanged lower row passes
      // through unchanged.
      std::swap(d[i], dl[i + 1]);
      std::swap(du[i], d[i + 1]);
      if (i + 2 < n) std::swap(du2[i], du[i + 1]);
      std::swap(rx[i], rx[i + 1]);
      std::swap(ry[i], ry[i + 1]);
    }
    const double f = dl[i + 1] / d[i];
    dl[i + 1] = 0;
    d[i + 1] -= f * du[i];
    if (i + 2 < n) du[i + 1] -= f * du2[i];
    rx[i + 1] -= f * rx[i];
    ry[i + 1] -= f * ry[i];
  }
  if (d[n - 1] == 0) return false;
  // Back substitution runs from the last row up, since row k needs the solved values of rows k + 1
  // and k + 2, already stored in rx and ry.
  for (size_t k = n; k-- > 0;) {
    double sx = rx[k];
    double sy = ry[k];
    if (k + 1 < n) {
      sx -= du[k] * rx[k + 1];
      sy -= du[k] * ry[k + 1];
    }
    if (k + 2 < n) {
      sx -= du2[k] * rx[k + 2];
      sy -= du2[k] * ry[k + 2];
    }
    rx[k] = sx / d[k];
    ry[k] = sy / d[k];
  }
  return true;
}

}  // namespace

// Spreads the short window from LocalBasis over a full vector with one entry per basis function,
// that is four fewer than the knots.
void RationalBasis(const std::vector<double>& knots, double t, std::vector<double>* values) {
  std::vector<double> work;
  std::vector<double> local;
  const int first = LocalBasis(knots, t, work, local);
  values->assign(knots.size() >= 4 ? knots.size() - 4 : 0, 0.0);
  for (size_t i = 0; i < local.size(); ++i) (*values)[static_cast<size_t>(first) + i] = local[i];
}

int InterpolateCurve(const std::vector<double>& in_xs, const std::vector<double>& in_ys, std::vector<Point>* out) {
  if (in_xs.size() < 2 || in_ys.size() != in_xs.size() || !out) return 0;
  // A repeated control point makes two collocation rows equal (a singular system); it adds nothing to
  // the curve, so it is dropped.
  std::vector<double> xs{in_xs[0]}, ys{in_ys[0]};
  // Compares with the last kept point only, so a path that returns to an earlier point later on
  // keeps it.
  for (size_t k = 1; k < in_xs.size(); ++k) {
    if (in_xs[k] == xs.back() && in_ys[k] == ys.back()) continue;
    xs.push_back(in_xs[k]);
    ys.push_back(in_ys[k]);
  }
  const size_t n = xs.size();
  if (n < 2) {
    out->assign(in_xs.size(), Point{RoundToInt32(xs[0]), RoundToInt32(ys[0])});
    return static_cast<int>(out->size());
  }
  const std::vector<double> knots = ChordLengthKnots(xs, ys);
  if (knots.empty()) return 0;
  // Collocation rows: at t = 0, at each inner parameter, at t = 1; unknowns P1..Pn.
  std::vector<double> dl(n, 0.0), d(n, 0.0), du(n, 0.0), rx(xs), ry(ys);
  std::vector<double> work, basis;
  for (size_t r = 0; r < n; ++r) {
    // knots[3] is the last leading 0 and knots[n + 2] the first closing 1, so r + 3 walks from t =
    // 0 through the inner knots to t = 1.
    const double t = knots[r + 3];
    const int first = LocalBasis(knots, t, work, basis);
    const int k = static_cast<int>(r);
    if (r == 0) {
      // Control points 0 and 1 coincide, so their weights fall on the same unknown. The last row
      // does the same for the final pair.
      d[r] = ValueAt(basis, first, 0) + ValueAt(basis, first, 1);
      du[r] = ValueAt(basis, first, 2);
    } else if (r + 1 == n) {
      dl[r] = ValueAt(basis, first, k);
      d[r] = ValueAt(basis, first, k + 1) + ValueAt(basis, first, k + 2);
    } else {
      dl[r] = ValueAt(basis, first, k);
      d[r] = ValueAt(basis, first, k + 1);
      du[r] = ValueAt(basis, first, k + 2);
    }
  }
  if (!SolveTridiagonal(dl, d, du, rx, ry)) return 0;
  std::vector<double> px(n + 2), py(n + 2);
  px[0] = xs[0];
  py[0] = ys[0];
  for (size_t i = 0; i < n; ++i) {
    px[i + 1] = rx[i];
    py[i + 1] = ry[i];
  }
  px[n + 1] = xs[n - 1];
  py[n + 1] = ys[n - 1];

  std::vector<Point> pts;
  pts.reserve((n - 1) * kSamplesPerSpan + 1);
  for (size_t s = 0; s + 1 < n; ++s) {
    // Each span restarts from its own knot, so the error of adding step does not carry over into
    // the next span.
    double t = knots[s + 3];
    const double step = (knots[s + 4] - knots[s + 3]) / kSamplesPerSpan;
    for (int j = 0; j < kSamplesPerSpan; ++j) {
      // Beyond the last knot LocalBasis returns no values, and the sample would come out as (0,0).
      if (t > 1.0) t = 1.0;
      const int first = LocalBasis(knots, t, work, basis);
      double x = 0;
      double y = 0;
      for (size_t i = 0; i < basis.size(); ++i) {
        x += basis[i] * px[static_cast<size_t>(first) + i];
        y += basis[i] * py[static_cast<size_t>(first) + i];
      }
      pts.push_back(Point{RoundToInt32(x), RoundToInt32(y)});
      // A span of zero width gives one sample instead of eleven equal ones.
      if (!(step > 0) || t == 1.0) break;
      t += step;
    }
  }
  // The spans leave out their end, so the end point is added here straight from the input.
  pts.push_back(Point{RoundToInt32(px[n + 1]), RoundToInt32(py[n + 1])});
  *out = std::move(pts);
  return static_cast<int>(out->size());
}
