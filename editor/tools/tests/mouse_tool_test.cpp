/*
 * Checks that snapping cuts the longer leg to the shorter one's length and keeps each leg's sign.
 */
#include <gtest/gtest.h>

#include "editor/tools/mouse_tool.h"

namespace {

TEST(SnapDiagonal, ShortensTheLongerLeg) {
  struct Case {
    Point p, want;
  } cases[] = {
      {{100, 30}, {30, 30}}, {{-30, -100}, {-30, -30}}, {{-100, 30}, {-30, 30}}, {{30, -30}, {30, -30}}, {{0, 0}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(CMouseTool::SnapDiagonal({0, 0}, c.p), c.want) << c.p.x << "," << c.p.y;
  // Legs count from the start point: 100,30 becomes 30,30, giving 40,40.
  EXPECT_EQ(CMouseTool::SnapDiagonal({10, 10}, {110, 40}), (Point{40, 40}));
}

}  // namespace
