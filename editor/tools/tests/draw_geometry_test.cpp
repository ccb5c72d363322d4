/*
 * Checks the integer geometry beneath the drawing tools, with no document or window. The first
 * tests snap a position relative to the previous vertex: to one of eight directions, to the longer
 * axis, or to two legs with a corner, and ConstrainNext picks among such rules by mode. The later
 * ones check the outlines shown for arcs, donuts, circles and ellipses by their point counts and a
 * few known points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "editor/tools/round_shapes.h"
#include "editor/tools/snap_geometry.h"

namespace {

// At the default radius, rounding to integers shifts the angle by well under 0.01 degrees, so 11
// and 12 stay on their own sides of the 11.25 boundary.
Point AtDegrees(double degrees, double r = 10000) {
  const double a = degrees * std::numbers::pi / 180;
  return Point{RoundToInt32(r * std::cos(a)), RoundToInt32(r * std::sin(a))};
}

// The sector boundaries sit at 11.25 degrees past each multiple of 45.
TEST(SnapGeometry, OctagonalSectorsAndPoints) {
  struct Case {
    double degrees;
    int sector;
  };
  // Sector numbers follow an angle that runs on past 180 to the left of the start point but is
  // negative below it to the right. That is why 260 degrees gives 6 and -80 gives -2, both
  // vertical.
  const Case cases[] = {{12, 1}, {11, 0}, {57, 2}, {56, 1}, {15, 1}, {-30, 0}, {-34, -1}, {100, 2},
                        {102, 3}, {170, 4}, {200, 5}, {260, 6}, {-80, -2}};
  const Point a{500, -700};
  for (const Case& c : cases) {
    const Point d = AtDegrees(c.degrees);
    const Point p{a.x + d.x, a.y + d.y};
    EXPECT_EQ(OctagonalSector(a, p), c.sector) << c.degrees;
    const Point q = OctagonalPoint(a, p);
    // In C++ -1 % 2 is -1, so a comparison with 1 would miss sector -1.
    if (c.sector % 2 != 0) {
      // The shorter leg sets the diagonal's length: 12 degrees gives d = (9781, 2079), so the
      // point moves 2079 along both axes, to (2579, 1379).
      const int m = std::min(std::abs(d.x), std::abs(d.y));
      EXPECT_EQ(q, (Point{a.x + (d.x < 0 ? -m : m), a.y + (d.y < 0 ? -m : m)})) << c.degrees;
    } else if (c.sector == 0 || c.sector == 4) {
      EXPECT_EQ(q, (Point{p.x, a.y})) << c.degrees;
    } else {
      EXPECT_EQ(q, (Point{a.x, p.y})) << c.degrees;
    }
  }
  EXPECT_EQ(OctagonalPoint(a, a), a);
  // Far apart points do not overflow.
  EXPECT_EQ(OctagonalPoint(Point{-1000000000, -1000000000}, Point{1000000000, 900000000}),
            (Point{900000000, 900000000}));
}

TEST(SnapGeometry, TwoSegmentCornerAndOrthogonal) {
  Point corner{7, 7};
  // An exact diagonal needs no corner: the result is false and the output keeps its old value,
  // shown by the 7,7 put there beforehand.
  EXPECT_FALSE(TwoSegmentCorner({0, 0}, {30, -30}, &corner));
  EXPECT_EQ(corner, (Point{7, 7}));
  // The straight leg takes the excess of the longer side, 40 - 10 = 30, and the diagonal covers
  // the remaining 10.
  ASSERT_TRUE(TwoSegmentCorner({0, 0}, {10, -40}, &corner));
  EXPECT_EQ(corner, (Point{0, -30}));  // vertical first, then the diagonal
  ASSERT_TRUE(TwoSegmentCorner({0, 0}, {-50, 20}, &corner));
  EXPECT_EQ(corner, (Point{-30, 0}));
  EXPECT_EQ(OrthogonalPoint({0, 0}, {100, 30}), (Point{100, 0}));
  EXPECT_EQ(OrthogonalPoint({0, 0}, {30, 30}), (Point{0, 30}));  // a tie is vertical
}

TEST(SnapGeometry, ConstrainNextPerMode) {
  struct Case {
    int mode;
    bool shift;
    Point p;
    PointPair expected;
  };
  const Point last{1000, 1000};
  const Case cases[] = {
      {kSnapStraight, false, {4000, 2000}, {{4000, 2000}, {}, 1}},
      {kSnapStraight, true, {4000, 2000}, {{2000, 2000}, {}, 1}},  // Shift: 1seg, 18 degrees is diagonal
      {kSnapVertFirst, false, {4000, 2000}, {{1000, 2000}, {4000, 2000}, 2}},
      {kSnapVertFirst, true, {4000, 2000}, {{4000, 2000}, {}, 1}},  // Shift frees the leg
      {kSnapVertFirst, false, {1000, 5000}, {{1000, 5000}, {}, 1}},
      {kSnapVertFirst, false, {1000, 1000}, {{}, {}, 0}},
      {kSnapHorFirst, false, {4000, 2000}, {{4000, 1000}, {4000, 2000}, 2}},
      {kSnapOneSeg, false, {4000, 1200}, {{4000, 1000}, {}, 1}},
      {kSnapTwoSeg, false, {4000, 2000}, {{3000, 1000}, {4000, 2000}, 2}},
      {kSnapTwoSeg, false, {3000, 3000}, {{3000, 3000}, {}, 1}},
      {kSnapTwoSeg, true, {4000, 2000}, {{4000, 2000}, {}, 1}},
      {7, false, {4000, 2000}, {{}, {}, 0}},
  };
  for (const Case& c : cases) {
    // Shift is resolved into another mode first, so ConstrainNext itself knows nothing of the key.
    // An unknown mode such as 7 yields no points.
    const PointPair got = ConstrainNext(EffectiveSnapMode(c.mode, c.shift), last, c.p);
    EXPECT_EQ(got.count, c.expected.count) << c.mode << c.shift;
    // Points beyond count are not compared, so their contents are left open.
    if (got.count > 0) {
      EXPECT_EQ(got.first, c.expected.first) << c.mode << c.shift;
    }
    if (got.count > 1) {
      EXPECT_EQ(got.second, c.expected.second) << c.mode << c.shift;
    }
  }
}

TEST(RoundShapes, ArcFeedbackCountsAndShiftRounding) {
  const Point c{0, 0}, r1{1000, 0}, r2{2000, 0};
  const int n = 8;  // samples every 45 degrees
  // 100 degrees: samples at 0, 45, 90, then the end angle.
  EXPECT_EQ(ArcFeedback(c, r1, r1, AtDegrees(100), n, false).size(), 3u + 3);
  // Unequal radii give two rings of four points, three samples and the end angle, plus one more
  // point: 9 in total.
  EXPECT_EQ(ArcFeedback(c, r1, r2, AtDegrees(100), n, false).size(), 2u * 3 + 3);
  EXPECT_EQ(ArcFeedback(c, c, r2, AtDegrees(100), n, false).size(), 3u + 3);
  struct Case {
    double sweep, shown;
  };
  // Shift rounds the sweep up to a multiple of 45, not to the nearest: 10 becomes 45 and 50
  // becomes 90, while 90 stays.
  for (const Case& s : {Case{10, 45}, Case{50, 90}, Case{360, 360}, Case{90, 90}}) {
    const std::vector<Point> arc = ArcFeedback(c, r1, r2, AtDegrees(s.sweep, 2000), 100, true);
    // The inner ring's last sample lies at the end angle.
    const size_t inner = (arc.size() - 1) / 2;
    // For a shown sweep of 45 with 100 samples a turn, the steps of 3.6 degrees end at 43.2, so
    // the point at 45, (707, 707), must be added separately.
    EXPECT_EQ(arc[inner - 1], AtDegrees(s.shown, 1000)) << s.sweep;
  }
  const std::vector<Point> ring = DonutFeedback(c, r1, r2, n);
  // Each ring repeats its first point, giving 2 * 9, and one last point returns to the start: 19.
  // Equal radii collapse to a single ring of 9.
  EXPECT_EQ(ring.size(), 2u * n + 3);
  EXPECT_EQ(ring.back(), ring.front());
  EXPECT_EQ(DonutFeedback(c, r1, r1, n).size(), size_t(n + 1));
  EXPECT_EQ(CircleFeedback(c, r2, n).size(), size_t(n + 1));
  EXPECT_EQ(PointsBoundingBox(ring), (Rect{-2000, -2000, 2000, 2000}));
  EXPECT_EQ(ClampCircleEdges(2), 4);
  EXPECT_EQ(ClampCircleEdges(20000), 10000);
}

TEST(RoundShapes, EllipseBoxAndShownOutline) {
  EXPECT_EQ(EllipseGestureBox({3000, 0}, {0, 2000}, false), (Rect{0, 0, 3000, 2000}));
  // With the flag set, the first point is the centre and the distance to the second is the radius,
  // here 5000 from 3000 and 4000.
  EXPECT_EQ(EllipseGestureBox({0, 0}, {3000, 4000}, true), (Rect{-5000, -5000, 5000, 5000}));
  // A box of odd grid cells is shown about the snapped centre the command names.
  const std::vector<Point> shown = EllipseShownOutline(Rect{0, 0, 3000, 2000}, Point{2000, 1000}, 4);
  ASSERT_EQ(shown.size(), 5u);
  // Half the box width, 1500, is kept about the given centre at 2000, so the ends lie at 3500 and
  // 500 instead of 3000 and 0.
  EXPECT_EQ(shown[0], (Point{3500, 1000}));
  EXPECT_EQ(shown[2], (Point{500, 1000}));
  EXPECT_TRUE(EllipseShownOutline(Rect{0, 0, 0, 2000}, Point{0, 1000}, 4).empty());
}

}  // namespace
