/*
 * Pins the plane geometry helpers on integer points: rounding, distances, crossings,
 * point-in-polygon tests, angles, rounded and cut corners, centroids and the growing point buffer.
 * Most expected values can be worked out by hand on a square of side 10 or a right angle.
 * Degenerate shapes and coordinates near the 32-bit limits appear throughout, since they decide
 * which calls must refuse and which need wider arithmetic.
 */
#include "geometry/planar.h"

#include <gtest/gtest.h>

#include "platform/base/testing/test_fixture.h"

namespace {

// Both rings have the same corners and repeat the first point at the end, so the count passed is
// 5; only the direction differs.
const Point kSquareCcw[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const Point kSquareCw[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

// Ties move away from zero on both sides, NaN gives 0, and values beyond the 32-bit range stop at
// its ends instead of wrapping.
TEST(RoundToIntTest, HalfAwayFromZeroAndSaturation) {
  EXPECT_EQ(RoundToInt(2.5), 3);
  EXPECT_EQ(RoundToInt(-2.5), -3);
  EXPECT_EQ(RoundToInt(2.4999), 2);
  EXPECT_EQ(RoundToInt(std::nan("")), 0);
  EXPECT_EQ(RoundToInt32(1e12), INT32_MAX);
  EXPECT_EQ(RoundToInt32(-1e12), INT32_MIN);
}

TEST(DistanceTest, Table) {
  EXPECT_EQ(PointDistanceRounded(0, 0, 3, 4), 5);
  EXPECT_EQ(PointDistanceRounded(0, 0, 1, 1), 1);
  EXPECT_EQ(PointDistanceRounded(7, 7, 7, 7), 0);
  // A segment of no length has no distance, even though its single point does.
  EXPECT_EQ(PointToSegmentDistance(5, 5, 5, 5, 0, 0), kNoDistance);
  EXPECT_EQ(PointToSegmentDistance(0, 0, 10, 0, 5, 3), 3);     // foot inside
  EXPECT_EQ(PointToSegmentDistance(0, 0, 10, 0, 13, 4), 5);    // beyond B: to B
  EXPECT_EQ(PointToSegmentDistance(0, 0, 10, 0, -3, -4), 5);   // beyond A: to A
  // Large coordinates must not overflow.
  EXPECT_EQ(PointToSegmentDistance(-2000000000, 0, 2000000000, 0, 0, 1000000), 1000000);
}

TEST(DistanceTest, NearestPointAndSegmentPairs) {
  int32_t dx = 0, dy = 0;
  // The foot of (5,4) on the segment is (5,0), so the distance is 4. The last flag only turns the
  // vector around.
  EXPECT_EQ(NearestPointOnSegment(5, 4, 0, 0, 10, 0, 0, &dx, &dy), 4);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, -4);  // N - P
  EXPECT_EQ(NearestPointOnSegment(5, 4, 0, 0, 10, 0, 1, &dx, &dy), 4);
  EXPECT_EQ(dy, 4);   // P - N
  // Crossing segments: 0.
  EXPECT_EQ(SegmentToSegmentDistance(0, 0, 10, 10, 0, 10, 10, 0, 0, &dx, &dy), 0);
  // Parallel segments 3 apart: the vector points from A-B to C-D without reverse.
  EXPECT_EQ(SegmentToSegmentDistance(0, 0, 10, 0, 0, 3, 10, 3, 0, &dx, &dy), 3);
  EXPECT_EQ(dy, 3);
  EXPECT_EQ(SegmentToSegmentDistance(0, 0, 10, 0, 0, 3, 10, 3, 1, &dx, &dy), 3);
  EXPECT_EQ(dy, -3);
  Point foot;
  // A segment of no length gives no foot point.
  EXPECT_FALSE(SegmentFootPoint(1, 1, 1, 1, 0, 0, &foot));
  ASSERT_TRUE(SegmentFootPoint(0, 0, 10, 0, 4, 7, &foot));
  EXPECT_EQ(foot, (Point{4, 0}));
}

TEST(DistanceTest, PointToLineOffset) {
  EXPECT_DOUBLE_EQ(PointToLineOffset({3, 9}, {0, 0}, {0, 5}), 3);
  EXPECT_DOUBLE_EQ(PointToLineOffset({3, -9}, {0, 1}, {5, 1}), 10);
  // The distance from (0,10) to the diagonal is 10 / sqrt(2), about 7.07, and is not rounded to an
  // integer.
  EXPECT_NEAR(PointToLineOffset({0, 10}, {0, 0}, {10, 10}), 7.0710678, 1e-6);
}

TEST(IntersectTest, Table) {
  struct Case {
    Point a, b, c, d;
    // With 1 the meeting point must lie on both segments, end points included; with 0 the segments
    // stand for endless lines. Parallel and collinear pairs fail even with 0, as they have no
    // single meeting point.
    int on_both;
    bool ok;
    Point at;
  } cases[] = {
      {{0, 0}, {10, 0}, {10, -5}, {10, 5}, 1, true, {10, 0}},      // end point counts
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, true, {5, 5}},
      {{0, 0}, {10, 0}, {20, -5}, {20, 5}, 1, false, {}},          // beyond the end
      {{0, 0}, {10, 0}, {20, -5}, {20, 5}, 0, true, {20, 0}},      // lines meet anyway
      {{0, 0}, {10, 0}, {0, 5}, {10, 5}, 0, false, {}},            // parallel
      {{0, 0}, {10, 0}, {5, 0}, {20, 0}, 0, false, {}},            // collinear
  };
  for (const Case& c : cases) {
    Point p{-1, -1};
    EXPECT_EQ(IntersectSegments(c.a.x, c.a.y, c.b.x, c.b.y, c.c.x, c.c.y, c.d.x, c.d.y, &p, c.on_both), c.ok)
        << ToText(c.a) << ToText(c.b) << ToText(c.c) << ToText(c.d);
    if (c.ok) {
      EXPECT_EQ(p, c.at);
    }
  }
}

TEST(IntersectTest, CollectLineCrossingsCountsACornerTwice) {
  PointBuffer buf;
  const Point line[] = {{-5, -5}, {15, 15}};
  ASSERT_TRUE(CollectLineCrossings({0, 0, 10, 10}, line, 2, &buf));
  ASSERT_EQ(buf.GetSize(), 4);  // (0,0) on left and bottom, (10,10) on top and right
  const Point miss[] = {{20, 0}, {30, 0}};
  // The buffer held four points before this call, so the false answer has to describe this call
  // alone.
  EXPECT_FALSE(CollectLineCrossings({0, 0, 10, 10}, miss, 2, &buf));
  // A single point forms no segment and so crosses nothing.
  EXPECT_FALSE(CollectLineCrossings({0, 0, 10, 10}, line, 1, &buf));
}

// Points on the boundary depend on the ring's direction: (5,10) on the top side counts as inside
// for the counter-clockwise square but outside for the clockwise one. Callers that care about the
// boundary must fix the direction first.
TEST(PointInPolygonTest, BothOrientations) {
  struct Case {
    const Point* poly;
    Point p;
    bool inside;
  } cases[] = {
      {kSquareCcw, {5, 5}, true},  {kSquareCcw, {5, 10}, true}, {kSquareCcw, {5, 11}, false},
      {kSquareCcw, {0, 0}, true},  {kSquareCcw, {10, 5}, true}, {kSquareCcw, {-1, 5}, false},
      {kSquareCw, {5, 5}, true},   {kSquareCw, {5, 10}, false}, {kSquareCw, {0, 5}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointInPolygon(c.poly, 5, c.p.x, c.p.y), c.inside)
        << ToText(c.p) << (c.poly == kSquareCw ? " cw" : " ccw");
  }
  EXPECT_FALSE(PointInPolygon(nullptr, 5, 1, 1));
}

TEST(PointInPolygonTest, PolygonRelations) {
  const Point inner[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
  const Point apart[] = {{20, 20}, {30, 20}, {30, 30}, {20, 30}, {20, 20}};
  const Point cross[] = {{5, -5}, {6, -5}, {6, 15}, {5, 15}, {5, -5}};  // no vertex inside either
  // The outer polygon comes first and the one tested for being inside comes second.
  EXPECT_TRUE(PolygonInsidePolygon(kSquareCcw, 5, inner, 5));
  EXPECT_FALSE(PolygonInsidePolygon(inner, 5, kSquareCcw, 5));
  EXPECT_FALSE(PolygonInsidePolygon(kSquareCcw, 5, kSquareCcw, 5));  // shared vertices
  EXPECT_TRUE(PolygonsOverlap(kSquareCcw, 5, inner, 5));
  // The bar passes right through the square and neither shape has a vertex in the other, so
  // testing vertices alone would miss this overlap.
  EXPECT_TRUE(PolygonsOverlap(kSquareCcw, 5, cross, 5));
  EXPECT_FALSE(PolygonsOverlap(kSquareCcw, 5, apart, 5));
  EXPECT_FALSE(PolygonsOverlap(nullptr, 0, apart, 5));
  // With no points to test, the answer is true.
  EXPECT_TRUE(AllPointsInPolygon(inner, 0, kSquareCcw, 5));
}

TEST(AngleTest, Table) {
  // The angle is that of an undirected line, from 0 up to but not including 180: running from
  // (5,5) back to the origin gives 45, not 225, and a leftward horizontal gives 0.
  EXPECT_DOUBLE_EQ(SegmentAngleDegrees(0, 0, -1, 1), 135);
  EXPECT_DOUBLE_EQ(SegmentAngleDegrees(5, 5, 0, 0), 45);
  EXPECT_DOUBLE_EQ(SegmentAngleDegrees(0, 0, 0, 7), 90);
  EXPECT_DOUBLE_EQ(SegmentAngleDegrees(3, 2, -8, 2), 0);
  // Measured counter-clockwise from the first vector to the second, in radians up to a full turn:
  // from (1,0) to (0,-1) is 3 * pi / 2, not pi / 2.
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(1, 0, 0, -1), 4.71238898038469);
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(1, 0, -1, 0), kPi);
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(1, 0, 1, 0), 0);
  EXPECT_NEAR(VectorAngle(1000, 0, 0, 0, -1, -1), 5 * kPi / 4, 1e-12);
  double a = -1;
  // A vector whose length is not 1 is refused; it is not scaled first.
  EXPECT_FALSE(UnitVectorAngle(2, 0, &a));
  ASSERT_TRUE(UnitVectorAngle(0, -1, &a));
  EXPECT_DOUBLE_EQ(a, 3 * kHalfPi);
  ASSERT_TRUE(UnitVectorAngle(-1, 0, &a));
  EXPECT_DOUBLE_EQ(a, kPi);
}

TEST(AngleTest, LeftTurnDoesNotOverflow) {
  EXPECT_TRUE(IsLeftTurn(1, 0, 0, 1));
  EXPECT_FALSE(IsLeftTurn(0, 1, 1, 0));
  // Parallel vectors are no left turn, as their cross product is 0.
  EXPECT_FALSE(IsLeftTurn(2, 2, 4, 4));
  EXPECT_TRUE(IsLeftTurn(100000, 0, 0, 100000));  // 1e10 overflows int32
}

TEST(AngleTest, LineCoefficients) {
  double m = 0, c = 0;
  EXPECT_FALSE(LineCoefficients(&m, &c, {1, 1}, {1, 1}));
  ASSERT_TRUE(LineCoefficients(&m, &c, {3, 0}, {3, 9}));
  // A vertical line has no slope and is given as m = 1 and c = -x, here -3. The same pair also
  // describes y = x - 3, so the coefficients alone do not show that the line is vertical.
  EXPECT_EQ(m, 1.0);
  EXPECT_EQ(c, -3.0);
  ASSERT_TRUE(LineCoefficients(&m, &c, {0, 1}, {2, 5}));
  EXPECT_EQ(m, 2.0);
  EXPECT_EQ(c, 1.0);
}

TEST(CornerTest, FilletArcFitsAndWarnsOnce) {
  platform::testing::LogCapture log;
  double cx, cy, a1, a2;
  int warn = 1;
  // Right angle, legs 100: radius 100 fits exactly.
  ASSERT_TRUE(FilletArc(100, 0, 0, 0, 0, 100, 100, &warn, &cx, &cy, &a1, &a2));
  EXPECT_NEAR(cx, 100, 1e-9);
  EXPECT_NEAR(cy, 100, 1e-9);
  EXPECT_NEAR(a1, 3 * kHalfPi, 1e-7);  // tangent point (100, 0) below the centre
  EXPECT_NEAR(a2, kPi, 1e-7);          // (0, 100) left of it (acos is coarse near -1)
  EXPECT_FALSE(FilletArc(100, 0, 0, 0, 0, 100, 101, &warn, &cx, &cy, &a1, &a2));
  // The first failure logged its message and cleared warn, so this identical call fails silently.
  // Callers that want another message must set warn again.
  EXPECT_FALSE(FilletArc(100, 0, 0, 0, 0, 100, 101, &warn, &cx, &cy, &a1, &a2));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, 1);
  EXPECT_EQ(log.Lines()[0].text, ">Too Big Radius.\r\nAvailabe maximum length is 0.1000 um\r\n");
  EXPECT_EQ(warn, 0);
  EXPECT_FALSE(FilletArc(-100, 0, 0, 0, 100, 1, 10, &warn, &cx, &cy, &a1, &a2));  // almost straight
  EXPECT_FALSE(FilletArc(100, 0, 0, 0, 0, 100, 1e-8, &warn, &cx, &cy, &a1, &a2));
}

TEST(CornerTest, ChamferAndArcPoints) {
  PointBuffer buf;
  ASSERT_TRUE(ChamferCorner(100, 0, 0, 0, 0, 100, 30, &buf));
  ASSERT_EQ(buf.GetSize(), 2);
  // The cut is measured along each leg from the corner; the next refused case has a leg of 20,
  // shorter than the 30 needed.
  EXPECT_EQ(buf[0], (Point{30, 0}));
  EXPECT_EQ(buf[1], (Point{0, 30}));
  EXPECT_FALSE(ChamferCorner(100, 0, 0, 0, 0, 20, 30, &buf));
  // Points are appended, so the buffer has to be emptied between the cases.
  buf.SetSize(0);
  // Four steps give five points, because both ends of the arc are included.
  AppendArcPoints(&buf, 0, 0, 100, 0, kHalfPi, 1, 4);
  ASSERT_EQ(buf.GetSize(), 5);
  EXPECT_EQ(buf[0], (Point{100, 0}));
  EXPECT_EQ(buf[4], (Point{0, 100}));
  buf.SetSize(0);
  AppendArcPoints(&buf, 0, 0, 100, 0, kHalfPi, 0, 2);  // clockwise the long way round
  ASSERT_EQ(buf.GetSize(), 3);
  // Clockwise from 0 to 90 degrees covers 270 degrees, so the middle point is at -135 degrees: 100
  // * cos = -70.7, rounded to -71.
  EXPECT_EQ(buf[1], (Point{-71, -71}));
}

TEST(CornerTest, CentroidRoundsAndRefusesZeroArea) {
  int32_t x = 0, y = 0;
  ASSERT_TRUE(PolygonCentroid(5, kSquareCcw, &x, &y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
  const Point tri[] = {{0, 0}, {3, 0}, {0, 3}, {0, 0}};  // centroid (1, 1)
  ASSERT_TRUE(PolygonCentroid(4, tri, &x, &y));
  EXPECT_EQ(x, 1);
  const Point odd[] = {{0, 0}, {5, 0}, {5, 1}, {0, 1}, {0, 0}};  // x = 2.5 -> 3
  ASSERT_TRUE(PolygonCentroid(5, odd, &x, &y));
  EXPECT_EQ(x, 3);
  const Point flat[] = {{0, 0}, {10, 0}, {0, 0}};
  // There and back along one line encloses no area, and the centroid formula would divide by zero.
  EXPECT_FALSE(PolygonCentroid(3, flat, &x, &y));
  EXPECT_FALSE(PolygonCentroid(1, tri, &x, &y));
  // Twice the area of this square is 3.2e19, more than a signed 64-bit integer can hold.
  const Point huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {2000000000, 2000000000},
                        {-2000000000, 2000000000}, {-2000000000, -2000000000}};
  ASSERT_TRUE(PolygonCentroid(5, huge, &x, &y));
  EXPECT_EQ(x, 0);
}

TEST(PointBufferTest, GrowthRules) {
  PointBuffer buf;
  // Access past the end enlarges the buffer to a whole multiple of its step, so index 5 gives 2048
  // elements, and with a step of 10 index 25 gives 30. The size is therefore no count of the
  // points written.
  buf.ElementAt(5) = {1, 2};
  EXPECT_EQ(buf.GetSize(), 2048);  // default ElementAt step
  EXPECT_EQ(buf[4], (Point{0, 0}));
  PointBuffer stepped(10);
  stepped.ElementAt(25);
  EXPECT_EQ(stepped.GetSize(), 30);
  stepped.SetSize(0);
  EXPECT_EQ(stepped.GetSize(), 0);
  // Setting the size to 0 also gives the storage back.
  EXPECT_EQ(stepped.GetCapacity(), 0);
}

}  // namespace
