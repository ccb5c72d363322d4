// A layer's region as trapezoids: the corner order of the fixed shapes, and random boxes whose
// trapezoids cover exactly their union.

#include "engine/layers/layer_trapezoids.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <utility>
#include <vector>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class LayerTrapezoidsTest : public testing::RunTest {};

using Trapezoid = std::array<int32_t, 8>;

// Puts all the outlines into one queue, so overlaps and holes between them are resolved by a
// single sweep. EndWrite has to come before the sweep reads the queue. A failed step is reported
// but does not stop the helper, which then returns whatever it has collected.
std::vector<Trapezoid> Trapezoids(const std::vector<std::vector<std::pair<int, int>>>& outlines) {
  CEdgeBufDiskQ q(1);
  for (const auto& outline : outlines) EXPECT_TRUE(testing::AddOutline(&q, outline));
  EXPECT_TRUE(q.EndWrite(0));
  std::vector<Trapezoid> out;
  EXPECT_TRUE(SweepLayerTrapezoids(q, [&out](const int32_t c[8]) {
    Trapezoid t;
    std::copy(c, c + 8, t.begin());
    out.push_back(t);
  }));
  return out;
}

// The sweep cuts at vertical lines and lists slabs left to right, and bottom to top within a slab,
// so the hole's slab from x 3 to 6 gives two entries. Corners start at the lower left. A side that
// shrinks to a point keeps both corners, as (0,0) does in the triangle.
TEST_F(LayerTrapezoidsTest, FixedShapesGiveTheirTrapezoidsCounterClockwise) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<int, int>>> outlines;
    std::vector<Trapezoid> expected;
  } cases[] = {
      {"rectangle", {{{0, 0}, {4, 0}, {4, 3}, {0, 3}}}, {{0, 0, 4, 0, 4, 3, 0, 3}}},
      {"L", {{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}},
       {{0, 0, 5, 0, 5, 10, 0, 10}, {5, 0, 10, 0, 10, 5, 5, 5}}},
      {"triangle", {{{0, 0}, {10, 0}, {5, 10}}}, {{0, 0, 5, 0, 5, 10, 0, 0}, {5, 0, 10, 0, 10, 0, 5, 10}}},
      {"overlap", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}},
       {{0, 0, 2, 0, 2, 4, 0, 4}, {2, 0, 4, 0, 4, 6, 2, 6}, {4, 2, 6, 2, 6, 6, 4, 6}}},
      {"clockwise hole",
       {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}, {{3, 3}, {3, 6}, {6, 6}, {6, 3}}},
       {{0, 0, 3, 0, 3, 9, 0, 9}, {3, 0, 6, 0, 6, 3, 3, 3}, {3, 6, 6, 6, 6, 9, 3, 9}, {6, 0, 9, 0, 9, 9, 6, 9}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Trapezoids(c.outlines), c.expected) << c.name;
}

TEST_F(LayerTrapezoidsTest, TrapezoidsOfRandomBoxesCoverTheirUnionExactly) {
  std::mt19937 random(21);
  std::uniform_int_distribution<int> coord(0, 16);
  for (int round = 0; round < 200; ++round) {
    bool pixel[16][16] = {};
    std::vector<std::vector<std::pair<int, int>>> boxes;
    for (int i = 0; i < 4; ++i) {
      // Equal coordinates are allowed: such a box has no area, and the half-open loops below mark
      // no pixel for it.
      int l = coord(random), r = coord(random), b = coord(random), t = coord(random);
      if (l > r) std::swap(l, r);
      if (b > t) std::swap(b, t);
      boxes.push_back({{l, b}, {r, b}, {r, t}, {l, t}});
      for (int x = l; x < r; ++x)
        for (int y = b; y < t; ++y) pixel[x][y] = true;
    }
    int64_t covered = 0, twice = 0;
    // A pixel under several boxes counts once, which makes this the area of the union.
    for (auto& row : pixel)
      for (bool p : row) covered += p;
    for (const Trapezoid& t : Trapezoids(boxes)) {
      for (int k = 0; k < 4; ++k) {
        const int j = (k + 1) % 4;
        // Shoelace sum, kept doubled to stay in integers. The 4 by 3 rectangle gives 0 + 12 + 12 +
        // 0 = 24, twice its area; clockwise corners would give a negative sum.
        twice += int64_t(t[2 * k]) * t[2 * j + 1] - int64_t(t[2 * k + 1]) * t[2 * j];
      }
      EXPECT_LT(t[0], t[2]) << round;  // no trapezoid of zero width
    }
    EXPECT_EQ(twice, 2 * covered) << round;
  }
}

}  // namespace
}  // namespace engine
