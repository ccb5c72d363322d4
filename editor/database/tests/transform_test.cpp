/*
 * Checks the plane transform that scales, mirrors, rotates and shifts integer points, comparing
 * mapped results with hand-worked values. Most cases build a transform through one helper and map
 * a point, rectangle or boundary with it. Others check that inversion, composition and translation
 * agree with plain point mapping, and that refused or out-of-range values are reported.
 */
#include "editor/database/transform.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/database/boundary.h"

namespace {

// Set's result is dropped here, so refused arguments would go unnoticed; tests of refusal call Set
// directly.
CTransform Make(double angle, double mag, int refl, int dx, int dy) {
  CTransform t;
  t.Set(angle, mag, refl, dx, dy);
  return t;
}

TEST(TransformTest, MapTable) {
  struct Case {
    double angle, mag;
    int refl, dx, dy;
    Point in, out;
  } cases[] = {
      {0, 1, 1, 0, 0, {123, -45}, {123, -45}},
      {90, 1, 1, 10, 0, {1, 0}, {10, 1}},
      {90, 1, 1, 10, 0, {0, 1}, {9, 0}},
      {0, 1, -1, 0, 0, {3, 4}, {3, -4}},
      {90, 1, -1, 0, 0, {3, 4}, {4, 3}},
      {0, 0.5, 1, 0, 0, {5, -5}, {3, -3}},    // 2.5 -> 3, -2.5 -> -3
      {90, 0.5, 1, 0, 0, {1, 1}, {0, 1}},     // plain cos/sin: x is -0.49999..., not -0.5
  };
  for (const Case& c : cases) {
    // The mirror negates y before the rotation: with 90 degrees and refl -1, (3,4) becomes (3,-4),
    // then (4,3).
    EXPECT_EQ(Make(c.angle, c.mag, c.refl, c.dx, c.dy).Map(c.in), c.out)
        << c.angle << " " << c.mag << " " << c.refl << " " << ToText(c.in);
  }
}

TEST(TransformTest, IdentityAndRightAngle) {
  CTransform t;
  EXPECT_EQ(t.IsIdentity(), 1);
  // The identity test has no tolerance for this tiny magnification error, while the right-angle
  // test below accepts 0.0005 degrees off.
  EXPECT_EQ(Make(0, 1.0000000001, 1, 0, 0).IsIdentity(), 0);
  EXPECT_EQ(Make(90.0005, 1, 1, 0, 0).IsRightAngle(), 1);
  EXPECT_EQ(Make(45, 1, 1, 0, 0).IsRightAngle(), 0);
  EXPECT_EQ(t.Set(0, 0, 1, 0, 0), 0);  // zero magnification refused
  EXPECT_EQ(t.Set(0, std::nan(""), 1, 0, 0), 0);
  // Both refused calls must have left the earlier state intact.
  EXPECT_EQ(t.IsIdentity(), 1);
}

TEST(TransformTest, MapRectPaths) {
  EXPECT_EQ(CTransform().MapRect(Rect{10, 10, 0, 0}), (Rect{0, 0, 10, 10}));
  EXPECT_EQ(Make(45, 1, 1, 0, 0).MapRect(Rect{0, 0, 10, 10}), (Rect{-7, 0, 7, 14}));
  // Just off 90 the four corners are mapped (two opposite corners would give (-100000, 0, 0, 9)).
  EXPECT_EQ(Make(90.0005, 1, 1, 0, 0).MapRect(Rect{0, 0, 10, 100000}), (Rect{-100000, -1, 0, 10}));
  // The far corner (100000,0) lands at x = 100000 * cos(89.9995) = 0.87, which rounds to 1 and
  // widens the box.
  EXPECT_EQ(Make(89.9995, 1, 1, 0, 0).MapRect(Rect{0, 0, 100000, 10}), (Rect{-10, 0, 1, 100000}));
  EXPECT_EQ(Make(180, 1, 1, 5, 5).MapRect(Rect{0, 0, 10, 20}), (Rect{-5, -15, 5, 5}));
}

TEST(TransformTest, ComposeWithInverseRestoresPoints) {
  for (int refl : {1, -1}) {
    for (double angle : {0.0, 90.0, 180.0, 270.0}) {
      CTransform t = Make(angle, 1, refl, 300, -700);
      CTransform back = CTransform::Compose(t.Inverse(), t);
      EXPECT_EQ(back.Map(Point{1000, 2000}), (Point{1000, 2000})) << angle << " " << refl;
      EXPECT_EQ(t.Inverse().Map(t.Map(Point{1000, 2000})), (Point{1000, 2000})) << angle << " " << refl;
    }
  }
  CTransform scaled = Make(30, 2, 1, 100, 50);
  // Rounding moves a mapped point by at most half a unit per axis; the inverse halves that error,
  // so rounding again restores the exact point.
  EXPECT_EQ(scaled.Inverse().Map(scaled.Map(Point{1000, 2000})), (Point{1000, 2000}));
}

TEST(TransformTest, ComposeAppliesInnerFirst) {
  CTransform outer = Make(90, 1, 1, 0, 0), inner = Make(0, 1, 1, 10, 0);
  CTransform both = CTransform::Compose(outer, inner);
  // The inner shift gives (10,0), which the outer turn takes to (0,10); the opposite order would
  // give (10,0).
  EXPECT_EQ(both.Map(Point{0, 0}), (Point{0, 10}));
  EXPECT_EQ(both.Map(Point{1, 0}), outer.Map(inner.Map(Point{1, 0})));
  CTransform refl = Make(0, 1, -1, 0, 0);
  // Mirroring after a 30 degree turn equals mirroring first and turning by -30.
  EXPECT_DOUBLE_EQ(CTransform::Compose(refl, Make(30, 1, 1, 0, 0)).GetAngle(), -30);
}

TEST(TransformTest, TranslateKeepsRotation) {
  CTransform t = Make(90, 2, 1, 0, 0);
  Point before = t.Map(Point{3, 4});
  t.Translate(5, -5);
  Point after = t.Map(Point{3, 4});
  EXPECT_EQ(after, (Point{before.x + 5, before.y - 5}));
  EXPECT_DOUBLE_EQ(t.Matrix()[0], Make(90, 2, 1, 0, 0).Matrix()[0]);
  // Offsets near the ends of int32 saturate instead of wrapping to the other side of the plane.
  CTransform far = Make(0, 1, 1, INT32_MAX - 1, INT32_MIN + 1);
  far.Translate(10, -10);
  EXPECT_EQ(far.GetDx(), INT32_MAX);
  EXPECT_EQ(far.GetDy(), INT32_MIN);
  EXPECT_TRUE(Make(0, 1, 1, 0, 0).MapsIntoInt32(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
  // The shift of 1 pushes the right edge to INT32_MAX + 1, one past the range.
  EXPECT_FALSE(Make(0, 1, 1, 1, 0).MapsIntoInt32(0, 0, INT32_MAX, 0));
  EXPECT_FALSE(Make(0, 1e300, 1, 0, 0).MapsIntoInt32(0, 0, 1, 1));
}

TEST(TransformTest, PolygonMappings) {
  CTransform t = Make(90, 1, 1, 0, 0);
  // The caller owns the returned boundary.
  std::unique_ptr<CBoundary> b(t.MapRectToBoundary(Rect{0, 0, 10, 5}));
  ASSERT_TRUE(b);
  ASSERT_EQ(b->GetVertexCount(), 5);
  EXPECT_EQ(b->GetVertices()[0], (Point{-5, 0}));  // (left, top) mapped
  EXPECT_EQ(b->GetBox(), (Rect{-5, 0, 0, 10}));
  t.MapBoundary(b.get());
  // The boundary is changed in place, so this second quarter turn leaves the original rectangle
  // turned by 180 degrees.
  EXPECT_EQ(b->GetBox(), (Rect{-10, -5, 0, 0}));
  CBoundary empty;
  t.MapBoundary(&empty);
  EXPECT_EQ(empty.GetBox(), kEmptyBox);
  t.MapBoundary(nullptr);
}

}  // namespace
