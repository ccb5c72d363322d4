/*
 * Checks how points, boxes, edges and arrays are carried through placements. Angle, magnification,
 * mirroring and offset become a matrix, results are rounded to 32-bit coordinates, and a result
 * out of range fails the call and marks the run. Composed placements and the point placer are held
 * against the general transform applied step by step. The point list checks cover orientation and
 * repeated points, which need no placement.
 */
#include "engine/layers/transforms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class TransformsTest : public testing::RunTest {};

// The matrix is built from the other fields, so they must be set before BuildPlacementMatrix. A
// mirror of -1 negates y before the rotation; 1 leaves it.
PlacementRecord Placement(double angle, double magnification, int16_t mirror, int32_t x, int32_t y) {
  PlacementRecord p{};
  p.angle = angle;
  p.magnification = magnification;
  p.mirror = mirror;
  p.offset_x = x;
  p.offset_y = y;
  BuildPlacementMatrix(&p);
  return p;
}

// The range is judged after rounding: 2147483647.4 rounds down to the largest coordinate and fits,
// while 2147483647.5 would round up to 2147483648 and is refused. The output is compared only
// where the value fits.
TEST(RoundingTest, HalfAwayFromZeroWithin32Bits) {
  struct Case {
    double v;
    bool fits;
    int32_t r;
  } cases[] = {
      {0.5, true, 1}, {-0.5, true, -1}, {0.49999, true, 0}, {2.5, true, 3}, {-2.5, true, -3}, {0, true, 0},
      {2147483647.4, true, 2147483647}, {-2147483648.4, true, INT32_MIN}, {2147483647.5, false, 0},
      {3e9, false, 0}, {-3e9, false, 0}, {NAN, false, 0},
  };
  for (const Case& c : cases) {
    int32_t out = 0;
    EXPECT_EQ(RoundToCoordinate(c.v, &out), c.fits) << c.v;
    if (c.fits) {
      EXPECT_EQ(out, c.r) << c.v;
    }
  }
}

// Quarter turns must give exact 0 and 1, also for 450, which is 90 after a full turn. 360 itself
// goes through the library functions, so its sine is the tiny remainder of std::sin and not 0.
TEST(AngleTest, ExactQuartersAndComputedOthers) {
  struct Case {
    double angle, sine, cosine;
  } cases[] = {
      {90, 1, 0}, {-90, -1, 0}, {450, 1, 0}, {180, 0, -1}, {270, -1, 0}, {0, 0, 1},
      {360, std::sin(360 * 3.141592653589793 / 180), std::cos(360 * 3.141592653589793 / 180)},
      {135, std::sin(135 * 3.141592653589793 / 180), std::cos(135 * 3.141592653589793 / 180)},
  };
  for (const Case& c : cases) {
    // 9 is no possible sine or cosine, so an output left unwritten shows up.
    double s = 9, co = 9;
    AngleSinCos(c.angle, &s, &co);
    EXPECT_EQ(s, c.sine) << c.angle;
    EXPECT_EQ(co, c.cosine) << c.angle;
  }
}

TEST_F(TransformsTest, PointsMapThroughRowVectorMatrices) {
  const PlacementRecord quarter = Placement(90, 1, 1, 0, 0);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(TransformPoint(1, 0, &x, &y, quarter.m));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1);
  const PlacementRecord mirrored = Placement(0, 1, -1, 10, 20);
  // Mirroring turns (3, 4) into (3, -4), and the offset (10, 20) moves that to (13, 16).
  EXPECT_EQ(TransformX(3, 4, mirrored.m), 13);
  EXPECT_EQ(TransformY(3, 4, mirrored.m), 16);
  EXPECT_FALSE(PlacementReversesOrientation(quarter.m));
  EXPECT_TRUE(PlacementReversesOrientation(mirrored.m));
  // The extreme offsets and the magnification must not disturb the answer, which depends on the
  // mirroring alone.
  EXPECT_TRUE(PlacementReversesOrientation(Placement(135, 3, -1, INT32_MAX, INT32_MIN).m));
}

TEST_F(TransformsTest, AMagnifiedPlacementBeyond32BitsIsRefused) {
  const PlacementRecord big = Placement(0, 1000, 1, 0, 0);
  int32_t x = 0, y = 0;
  // 3000000 * 1000 is 3e9, above the largest coordinate 2147483647.
  EXPECT_FALSE(TransformPoint(3000000, 0, &x, &y, big.m));
  EXPECT_TRUE(Run().failed);
  EXPECT_NE(Echoed().find("LIES OUTSIDE THE 32-BIT RANGE"), std::string::npos);
}

TEST_F(TransformsTest, ComposingMirroredPlacements) {
  PlacementRecord child = Placement(30, 2, -1, 100, 0);
  const PlacementRecord parent = Placement(90, 3, -1, 5, 7);
  // The child is overwritten with the combined placement. Two mirrorings cancel, magnifications
  // multiply to 2 * 3 = 6, and the mirrored parent turns the child's 30 degrees the other way,
  // giving 60.
  ASSERT_TRUE(ComposePlacement(&child, &parent));
  EXPECT_EQ(child.mirror, 1);
  EXPECT_EQ(child.angle, 90 - 30);
  EXPECT_EQ(child.magnification, 6);
  EXPECT_EQ(child.offset_x, 5);    // r(3 cos 90 100 - 3 sin 90 (-1) 0 + 5)
  EXPECT_EQ(child.offset_y, 307);  // r(3 sin 90 100 + 7)
  // The composed matrix maps a point as the two placements in turn do.
  const PlacementRecord c2 = Placement(30, 2, -1, 100, 0);
  int32_t ax, ay, bx, by, cx, cy;
  TransformPoint(10, 20, &ax, &ay, c2.m);
  TransformPoint(ax, ay, &bx, &by, parent.m);
  TransformPoint(10, 20, &cx, &cy, child.m);
  // Stepwise mapping rounds twice, the composed matrix once. Here (10, 20) goes to (137, -25) and
  // then to (-70, 418), while the composed matrix gives (-69, 419), hence the tolerance of 1.
  EXPECT_NEAR(cx, bx, 1);
  EXPECT_NEAR(cy, by, 1);
  EXPECT_FALSE(ComposePlacement(nullptr, &parent));
}

TEST_F(TransformsTest, BoxesArraysAndEdges) {
  const int32_t box[4] = {0, 0, 100, 100};
  int32_t out[4];
  // The result is the box around the four turned corners: the side corners land at x -70.7 and
  // 70.7, the top one at y 141.4.
  ASSERT_TRUE(TransformBox(box, out, Placement(45, 1, 1, 0, 0).m));
  EXPECT_EQ(out[0], -71);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 71);
  EXPECT_EQ(out[3], 141);
  const PlacementRecord array = Placement(90, 1, 1, 1000, 0);
  // Steps of 300 and 800 put element (2, 1) at (600, 800) before the turn. A quarter turn makes
  // that (-800, 600), and the array's x offset of 1000 is added last.
  const ArrayDisplacement terms = PlacementMatrixTerms(&array, 300, 800);
  int32_t x, y;
  ASSERT_TRUE(ArrayElementOffset(terms, 2, 1, array.offset_x, array.offset_y, &x, &y));
  EXPECT_EQ(x, 1000 - 800);
  EXPECT_EQ(y, 600);
  EdgeRecord e{};
  e.dir = 2;
  e.x1 = 0.4, e.y1 = 0, e.x2 = 10, e.y2 = 5.5;
  int32_t x1, y1, x2, y2;
  ASSERT_TRUE(TransformEdgeEnds(e, &x1, &y1, &x2, &y2, Placement(0, 1, 1, 1, 1).m));
  EXPECT_EQ(x1, 11);  // direction 2 starts at the stored second end
  EXPECT_EQ(y1, 7);
  EXPECT_EQ(x2, 1);
  EXPECT_EQ(y2, 1);
}

// The placer gives TransformPointArrays' points and failures, by whole numbers where the matrix allows
// them: every quarter turn with and without mirroring, offsets near the limits, and the placements that
// keep the general transform (magnified, 45 degrees).
TEST_F(TransformsTest, ThePointPlacerGivesTheGeneralTransformsPoints) {
  // The pairs mix small values of both signs with the two ends of the 32-bit range, where a turn,
  // a mirroring or an offset can push a point out.
  const int32_t px[] = {0, 7, -3, INT32_MAX, INT32_MIN, 1000000, -1};
  const int32_t py[] = {0, -5, 11, INT32_MIN, INT32_MAX, -999999, 1};
  constexpr int32_t n = 7;
  // Tells whether the placer should work in whole numbers: magnification 1 and a multiple of 90
  // degrees, whatever the mirroring and offset.
  struct Case {
    double angle, magnification;
    int16_t mirror;
    int32_t x, y;
    bool whole;
  } cases[] = {
      {0, 1, 1, 0, 0, true},         {90, 1, 1, 5, -5, true},          {180, 1, -1, 0, 0, true},
      {270, 1, -1, -17, 23, true},   {-90, 1, 1, INT32_MAX, 0, true},  {0, 1, -1, INT32_MIN, INT32_MAX, true},
      {450, 1, 1, 3, 3, true},       {45, 1, 1, 0, 0, false},          {0, 2, 1, 1, 1, false},
      {90, 0.5, -1, 0, 0, false},    {0, 1, 1, INT32_MAX, INT32_MIN, true}, {0, 1, 1, -7, 9, true},
  };
  for (const Case& c : cases) {
    const PlacementRecord p = Placement(c.angle, c.magnification, c.mirror, c.x, c.y);
    const CPointPlacer placer(p.m);
    EXPECT_EQ(placer.WholeNumbers(), c.whole) << c.angle;
    // Each point on its own, so that one beyond 32 bits shows what both make of it.
    for (int32_t i = 0; i < n; ++i) {
      int32_t gx = px[i], gy = py[i];
      // The general transform may mark the run as failed, so the mark is cleared before each of
      // the two calls and the check below sees only the placer's.
      Run().failed = false;
      const bool general = TransformPointArrays(1, &gx, &gy, p.m);
      Run().failed = false;
      int32_t ox = 0, oy = 0;
      EXPECT_EQ(placer.Place(1, &px[i], &py[i], &ox, &oy), general) << c.angle << " " << i;
      EXPECT_EQ(Run().failed, !general);
      if (general) {
        EXPECT_EQ(ox, gx) << c.angle << " " << i;
        EXPECT_EQ(oy, gy) << c.angle << " " << i;
      }
    }
  }
  // In place, and a list whose third point leaves the plane: the points before it placed, the run
  // marked, the failure logged as the general transform logs it.
  const PlacementRecord shift = Placement(0, 1, 1, 10, 20);
  int32_t x[] = {1, 2, INT32_MAX, 4}, y[] = {1, 2, 3, 4};
  Run().failed = false;
  // Input and output are the same arrays. The third point becomes 2147483647 + 10, which stops the
  // list there.
  EXPECT_FALSE(CPointPlacer(shift.m).Place(4, x, y, x, y));
  EXPECT_EQ(x[0], 11);
  EXPECT_EQ(y[1], 22);
  EXPECT_EQ(x[3], 4) << "the points after the failure are left";
  EXPECT_TRUE(Run().failed);
  EXPECT_NE(Echoed().find("2147483657.0 LIES OUTSIDE THE 32-BIT RANGE"), std::string::npos) << Echoed();
  int32_t same_x[] = {5, 6}, same_y[] = {7, 8}, out_x[2], out_y[2];
  // Without a matrix the points are copied unchanged.
  ASSERT_TRUE(CPointPlacer(nullptr).Place(2, same_x, same_y, out_x, out_y));
  EXPECT_EQ(out_x[1], 6);
  EXPECT_EQ(out_y[0], 7);
}

TEST(PointListTest, OrientationIsExactNearTheLimits) {
  // Squares at the edge of the 32-bit range, where double products lose the low bits.
  const int32_t lo = INT32_MIN + 1, hi = INT32_MAX - 1;
  // The products here are near 2 to the 62nd, beyond the 53 bits a double holds exactly, while
  // twice the area of a unit square is only 2.
  int32_t cw_x[] = {lo, lo, lo + 1, lo + 1, lo};
  int32_t cw_y[] = {hi - 1, hi, hi, hi - 1, hi - 1};
  EXPECT_FALSE(IsPointListCounterClockwise(5, cw_x, cw_y));
  int32_t ccw_x[] = {lo, lo + 1, lo + 1, lo, lo};
  int32_t ccw_y[] = {hi - 1, hi - 1, hi, hi, hi - 1};
  EXPECT_TRUE(IsPointListCounterClockwise(5, ccw_x, ccw_y));
  // The side is 4294967293, so twice the area is about 3.7e19 and would not fit a signed 64-bit
  // integer.
  int32_t big_x[] = {lo, hi, hi, lo, lo};
  int32_t big_y[] = {lo, lo, hi, hi, lo};
  EXPECT_TRUE(IsPointListCounterClockwise(5, big_x, big_y));
  // For arguments a, b, c, d the results stand for the sign of a * d - b * c: 0 positive, 1
  // negative, 2 zero. Here the two products differ by just 2, and the difference is negative.
  EXPECT_EQ(CrossProductSign(2147483647.0, 2147483646.0, 2147483645.0, 2147483644.0), 1);
  EXPECT_EQ(CrossProductSign(1, 0, 0, 1), 0);
  EXPECT_EQ(CrossProductSign(2, 4, 1, 2), 2);
}

TEST(PointListTest, RepeatedPointsAreDropped) {
  // Only neighbours are compared: the six points shrink to (0, 0), (5, 0), (5, 5), (0, 0), and the
  // closing point stays although it equals the first.
  int32_t x[] = {0, 0, 5, 5, 5, 0};
  int32_t y[] = {0, 0, 0, 0, 5, 0};
  int32_t count = 6;
  RemoveRepeatedPoints(&count, x, y);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(x[1], 5);
  EXPECT_EQ(y[2], 5);
}

}  // namespace
}  // namespace engine
