/*
 * Drives the clipper with small point lists against the rectangle (0,0)-(10,10) and compares the
 * resulting points as text. One context serves the table's cases in turn, so anything a case
 * leaves behind in it would show up in the next one. A second test calls the one-side function
 * directly, to pin its return codes and the way a crossing is cut to whole numbers.
 */
#include "geometry/clip_rect.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/vector2d.h"

namespace {

std::vector<Point> RunClip(CClipContext& ctx, const std::vector<Point>& in, int mode) {
  for (size_t i = 0; i < in.size(); ++i) ctx.Input().ElementAt(static_cast<int>(i)) = in[i];
  int n = ctx.Clip(static_cast<int>(in.size()), mode);
  std::vector<Point> out;
  for (int i = 0; i < n; ++i) out.push_back(ctx.Result()[i]);
  return out;
}

TEST(ClipRectTest, Table) {
  struct Case {
    const char* what;
    std::vector<Point> in;
    // Mode 1 takes the points as a ring and repeats the first point when the ring is open; mode 2
    // leaves the line open.
    int mode;
    std::vector<Point> out;
  } cases[] = {
      {"inside stays", {{1, 1}, {5, 1}, {5, 5}, {1, 1}}, 1, {{1, 1}, {5, 1}, {5, 5}, {1, 1}}},
      {"unclosed gets closed", {{1, 1}, {5, 1}, {5, 5}}, 1, {{1, 1}, {5, 1}, {5, 5}, {1, 1}}},
      {"outside vanishes", {{20, 20}, {30, 20}, {30, 30}, {20, 20}}, 1, {}},
      // Vertex (-3, 4) left of x = 0: crossings 8 + trunc(-16/7) = 6 and 4 + trunc(-12/7) = 3.
      {"one vertex out left",
       {{4, 0}, {4, 8}, {-3, 4}, {4, 0}}, 1,
       {{4, 0}, {4, 8}, {0, 6}, {0, 3}, {4, 0}}},
      {"open polyline keeps the inside part", {{-5, 5}, {5, 5}, {5, 15}}, 2, {{0, 5}, {5, 5}, {5, 10}}},
  };
  CClipContext ctx;
  ctx.SetRect({0, 0, 10, 10});
  for (const Case& c : cases) {
    std::vector<Point> got = RunClip(ctx, c.in, c.mode);
    EXPECT_EQ(ToText(got.data(), static_cast<int>(got.size())), ToText(c.out.data(), static_cast<int>(c.out.size())))
        << c.what;
  }
}

TEST(ClipRectTest, CrossingTruncatesTowardZero) {
  Point p;
  // From (-10, 0) to (10, -5): at x = 0 the offset is -2.5, truncated to -2.
  EXPECT_EQ(ClipSegmentToSide(-10, 0, 10, -5, kClipLeft, 0, &p), 4);
  EXPECT_EQ(p, (Point{0, -2}));
  // The same line reversed also crosses at y = -2.5 but lands on -3, since truncation applies to
  // the offset from the start point. The return is 2 when the segment starts inside and leaves, 4
  // when it starts outside and enters.
  EXPECT_EQ(ClipSegmentToSide(10, -5, -10, 0, kClipLeft, 0, &p), 2);
  EXPECT_EQ(p, (Point{0, -3}));  // -5 + trunc(5 * 0.5)
  // Full-range coordinates do not overflow.
  EXPECT_EQ(ClipSegmentToSide(-2000000000, -2000000000, 2000000000, 2000000000, kClipTop, 0, &p), 2);
  // Both coordinate differences are 4,000,000,000, more than a signed 32-bit integer holds.
  EXPECT_EQ(p, (Point{0, 0}));
}

TEST(Vector2DTest, IntersectAndParallel) {
  CVector2D r;
  ASSERT_TRUE(CVector2D::Intersect({0, 0}, {1, 1}, {0, 1}, {1, 0}, &r));
  EXPECT_DOUBLE_EQ(r.x, 0.5);
  EXPECT_DOUBLE_EQ(r.y, 0.5);
  EXPECT_DOUBLE_EQ(r.length, 0.7071067811865476);
  EXPECT_FALSE(CVector2D::Intersect({0, 0}, {1, 1}, {0, 1}, {1, 2}, &r));
  CVector2D s = CVector2D::Subtract(CVector2D::Scaled(2, {3, 4}), {6, 0});
  EXPECT_DOUBLE_EQ(s.length, 8);
  EXPECT_DOUBLE_EQ(CVector2D::Add({3, 0}, {0, 4}).length, 5);
}

}  // namespace
