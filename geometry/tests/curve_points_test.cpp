/*
 * Checks the integer points produced for ellipses and interpolated curves, and the shift that
 * justifies a text label. Small shapes are compared with points worked out by hand. Irregular
 * curves are compared with a second, slower solution written here, which shares only the knot
 * calculation and the rounding with the tested function. The refusal cases also look at what
 * happens to the output arguments and the log.
 */
#include "geometry/curve_points.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/testing/test_fixture.h"

namespace {

TEST(EllipsePointsTest, KnownPolygons) {
  int count = 0;
  // With centre (1000,500) and half axes 1000 and 500, four steps of 90 degrees from angle 0 give
  // the four extreme points. The vector also holds the closing copy, so it has five points while
  // count says 4.
  std::vector<Point> pts = EllipsePoints(Rect{0, 0, 2000, 1000}, 4, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(ToText(pts.data(), static_cast<int>(pts.size())), "(2000,500;1000,1000;0,500;1000,0;2000,500)");

  // A tiny ellipse drops near-duplicates; the last kept candidate repeats the first point before the
  // closing copy.
  pts = EllipsePoints(Rect{0, 0, 4, 4}, 100, &count);
  // The ninth kept point has come back to (4,2) and is counted; the closing copy is the tenth and
  // is not.
  ASSERT_EQ(count, 9);
  ASSERT_EQ(pts.size(), 10u);
  EXPECT_EQ(pts[0], (Point{4, 2}));
  EXPECT_EQ(pts[8], (Point{4, 2}));
  EXPECT_EQ(pts[9], (Point{4, 2}));

  // Odd sums truncate the centre toward zero.
  pts = EllipsePoints(Rect{-3, -3, 0, 0}, 4, &count);
  ASSERT_FALSE(pts.empty());
  // The centre -1.5 becomes -1 on both axes, hence y = -1 here and not -2.
  EXPECT_EQ(pts[0], (Point{1, -1}));
}

// Each refusal returns an empty vector, so count and the log tell them apart. Fewer than four
// edges leaves count as it was and logs a message; a collapsed ellipse or too many edges sets
// count to -1 silently.
TEST(EllipsePointsTest, RefusalsAndCollapse) {
  platform::testing::LogCapture log;
  int count = 7;
  EXPECT_TRUE(EllipsePoints(Rect{0, 0, 1000, 1000}, 3, &count).empty());
  EXPECT_EQ(count, 7);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, 2);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  Edge of ellipse must be more than 4.\r\n");

  log.Clear();
  EXPECT_FALSE(EllipsePoints(Rect{0, 0, 1000, 1000}, 4, &count).empty());
  EXPECT_TRUE(log.Lines().empty());

  // A point-sized rectangle collapses without a message.
  EXPECT_TRUE(EllipsePoints(Rect{5, 5, 5, 5}, 16, &count).empty());
  EXPECT_EQ(count, -1);
  EXPECT_TRUE(EllipsePoints(Rect{0, 0, 1000, 1000}, kMaxEllipsePoints + 1, &count).empty());
  EXPECT_EQ(count, -1);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(LabelJustifyOffsetTest, Table) {
  struct Case {
    // The low two bits choose the horizontal position and the next two the vertical one, with a
    // cell of 1000 by 1000 per character. For example 6 = 2 + 4 is right and middle: "x\r" is the
    // longest line with 2 cells, so dx = -2000, and two lines halved give dy = -1000.
    int justification;
    const char* text;
    int32_t dx, dy;
  } cases[] = {
      {0, "abcd", 0, 0},
      {5, "abcd", -2000, -500},        // centre middle
      {10, "ab\ncdef", -4000, -2000},  // right top, the longest line counts
      {1, "abc", -1500, 0},            // odd halves stay exact
      {3, "abc", 0, 0},                // horizontal 3 is left
      {12, "a\nb", 0, 0},              // vertical 12 is bottom
      {4, "a\n", 0, -1000},            // a trailing line feed adds a line
      {9, "", 0, -1000},
      {6, "x\r\ny", -2000, -1000},     // every byte but the line feed is a cell
  };
  for (const Case& c : cases) {
    // Starting at 1 shows that a zero offset is really written and not just left over.
    int32_t dx = 1, dy = 1;
    LabelJustifyOffset(c.justification, c.text, &dx, &dy);
    EXPECT_EQ(dx, c.dx) << c.justification << " '" << c.text << "'";
    EXPECT_EQ(dy, c.dy) << c.justification << " '" << c.text << "'";
  }
}

// The reference form: every basis function by the full recursion and a dense Gauss-Jordan solve.
std::vector<Point> DenseInterpolation(const std::vector<double>& xs, const std::vector<double>& ys) {
  const size_t n = xs.size();
  std::vector<double> k = ChordLengthKnots(xs, ys);
  if (k.size() < 2) return {};
  const size_t nb = n + 2;
  // Returns the cubic basis values at t. The degree 0 intervals are closed at both ends, so at a
  // distinct interior knot two of them hold 1 and the values add up to 2; dividing by the sum s
  // restores a total of 1.
  auto basis = [&](double t) {
    std::vector<double> v(k.size() - 1);
    for (size_t i = 0; i + 1 < k.size(); ++i) v[i] = (k[i] <= t && t <= k[i + 1]) ? 1 : 0;
    for (int p = 1; p <= 3; ++p) {
      // Going upwards lets v be updated in place: v[i + 1] still has the lower degree when v[i] is
      // computed. Terms over repeated knots have a zero denominator and count as 0.
      for (size_t i = 0; i + p + 1 < k.size(); ++i) {
        double a = k[i + p] - k[i] != 0 ? (t - k[i]) / (k[i + p] - k[i]) * v[i] : 0;
        double b = k[i + p + 1] - k[i + 1] != 0 ? (k[i + p + 1] - t) / (k[i + p + 1] - k[i + 1]) * v[i + 1] : 0;
        v[i] = a + b;
      }
    }
    v.resize(nb);
    double s = 0;
    for (double x : v) s += x;
    for (double& x : v) x = s != 0 ? x / s : 0;
    return v;
  };
  std::vector<std::vector<double>> m(n, std::vector<double>(n + 2, 0.0));
  for (size_t r = 0; r < n; ++r) {
    // Data point r lies at parameter k[r + 3]. Unknown j is curve vertex j + 1, so v[r], v[r + 1]
    // and v[r + 2] belong in columns r - 1, r and r + 1. In the first and last rows the outer
    // vertex has no column of its own, and its weight is added to its neighbour's.
    std::vector<double> v = basis(k[r + 3]);
    if (r == 0) {
      m[r][0] = v[0] + v[1];
      if (n > 1) m[r][1] = v[2];
    } else if (r + 1 == n) {
      m[r][n - 2] = v[n - 1];
      m[r][n - 1] = v[n] + v[n + 1];
    } else {
      m[r][r - 1] = v[r];
      m[r][r] = v[r + 1];
      m[r][r + 1] = v[r + 2];
    }
    m[r][n] = xs[r];
    m[r][n + 1] = ys[r];
  }
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    while (m[p][c] == 0) ++p;
    std::swap(m[p], m[c]);
    // Clearing the column above the diagonal as well as below leaves a diagonal matrix, so each
    // unknown is its right side divided by its pivot. Columns n and n + 1 carry the x and y right
    // sides through the same elimination.
    for (size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      double f = m[r][c] / m[c][c];
      for (size_t j = 0; j < n + 2; ++j) m[r][j] -= f * m[c][j];
    }
  }
  // The first and last data points serve as the outer vertices around the n solved ones.
  std::vector<double> px{xs[0]}, py{ys[0]};
  for (size_t i = 0; i < n; ++i) {
    px.push_back(m[i][n] / m[i][i]);
    py.push_back(m[i][n + 1] / m[i][i]);
  }
  px.push_back(xs[n - 1]);
  py.push_back(ys[n - 1]);
  std::vector<Point> out;
  for (size_t s = 0; s + 1 < n; ++s) {
    double t = k[s + 3], step = (k[s + 4] - k[s + 3]) / 11;
    for (int j = 0; j < 11; ++j) {
      // Keeps t inside the parameter range, which ends at 1; beyond it no knot interval would hold
      // t and basis would return zeros.
      t = std::min(t, 1.0);
      std::vector<double> v = basis(t);
      double x = 0, y = 0;
      for (size_t i = 0; i < nb; ++i) {
        x += v[i] * px[i];
        y += v[i] * py[i];
      }
      out.push_back(Point{RoundToInt32(x), RoundToInt32(y)});
      // A span of no length gives one sample instead of eleven equal ones.
      if (!(step > 0) || t == 1.0) break;
      t += step;
    }
  }
  out.push_back(Point{RoundToInt32(xs[n - 1]), RoundToInt32(ys[n - 1])});
  return out;
}

TEST(InterpolateCurveTest, StraightAndArch) {
  std::vector<Point> out;
  // Two spans of 11 samples and the end point make 23, so samples 0, 11 and 22 are the control
  // points themselves.
  ASSERT_EQ(InterpolateCurve({0, 1000, 2000}, {0, 0, 0}, &out), 23);
  EXPECT_EQ(out[0], (Point{0, 0}));
  EXPECT_EQ(out[11], (Point{1000, 0}));
  EXPECT_EQ(out[22], (Point{2000, 0}));
  for (const Point& p : out) EXPECT_EQ(p.y, 0);

  ASSERT_EQ(InterpolateCurve({0, 1000, 2000}, {0, 1000, 0}, &out), 23);
  EXPECT_EQ(out[11], (Point{1000, 1000}));
  // The control points are symmetric about x = 1000, so sample i must mirror sample 22 - i even
  // after rounding.
  for (int i = 0; i < 23; ++i) {
    EXPECT_EQ(out[i].x, 2000 - out[22 - i].x) << i;
    EXPECT_EQ(out[i].y, out[22 - i].y) << i;
  }

  ASSERT_EQ(InterpolateCurve({5, 77}, {-3, 40}, &out), 12);
  EXPECT_EQ(out.front(), (Point{5, -3}));
  EXPECT_EQ(out.back(), (Point{77, 40}));
}

TEST(InterpolateCurveTest, MatchesDenseReference) {
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> inputs = {
      {{0, 1000, 2500, 2600, 4000, 3000, 0}, {0, 700, -300, 1200, 1500, 4000, 2000}},
      {{-5000, 7, 13, 9000, 9001, 12000}, {3, 80000, -20, 5, 6, 7}},
  };
  for (const auto& [xs, ys] : inputs) {
    std::vector<Point> out;
    int n = InterpolateCurve(xs, ys, &out);
    std::vector<Point> expected = DenseInterpolation(xs, ys);
    // Must stop the test on a mismatch, because the next line reads n points from both vectors.
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(ToText(out.data(), n), ToText(expected.data(), n));
  }
  // A repeated control point is dropped: the same curve as without it.
  std::vector<Point> out, single;
  // Three distinct points give 2 * 11 + 1 = 23 samples; a kept duplicate would add another span.
  EXPECT_EQ(InterpolateCurve({0, 1000, 1000, 2000}, {0, 0, 0, 500}, &out), 23);
  InterpolateCurve({0, 1000, 2000}, {0, 0, 500}, &single);
  EXPECT_EQ(ToText(out.data(), 23), ToText(single.data(), 23));
}

// A single point or lists of unequal length return 0 and leave the output vector alone. Points
// that all coincide are still accepted and come back as one copy for each input point.
TEST(InterpolateCurveTest, BadInput) {
  std::vector<Point> out{Point{9, 9}};
  EXPECT_EQ(InterpolateCurve({1}, {1}, &out), 0);
  EXPECT_EQ(InterpolateCurve({1, 2}, {1}, &out), 0);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(InterpolateCurve({4, 4, 4}, {2, 2, 2}, &out), 3);
  for (const Point& p : out) EXPECT_EQ(p, (Point{4, 2}));
}

}  // namespace
