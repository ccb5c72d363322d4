/*
 * Checks predicted boxes against a layout limit of 1000000000 units on either side of the origin.
 * The boxes are built in 64 bits from a plain, shifted or transformed rectangle, so a result too
 * large for int32 can still be compared. The table asks the predicate alone, while the last test
 * goes through the check that also logs a refusal.
 */
#include "editor/document/layout_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"

namespace {

CTransform Turn(double angle, int32_t reflection, int32_t dx, int32_t dy) {
  CTransform t;
  t.Set(angle, 1.0, reflection, dx, dy);
  return t;
}

TEST(LayoutLimitTest, PredictedBoxesAgainstTheArea) {
  const int32_t kMax = 1000000000;
  struct Case {
    const char* what;
    CBox64 box;
    bool inside;
  };
  // The low 32 bits of 3 << 32 are zero, so a shift cut to int32 would leave the box in place and
  // let it pass. The far quarter turn puts x near 1800000000, and the 45-degree turn takes the
  // corners to about 1414000000.
  const Case cases[] = {
      {"a side exactly at the limit", Box64Of({-kMax, -kMax, kMax, kMax}), true},
      {"one unit beyond on the right", ShiftedBox64({0, 0, kMax, 10}, 1, 0), false},
      {"a shift past int32 does not wrap", ShiftedBox64({0, 0, 10, 10}, int64_t(3) << 32, 0), false},
      {"a half turn about the origin stays", MappedBox64(Turn(180, 1, 0, 0), {0, 0, kMax, kMax}), true},
      {"a quarter turn about a far centre leaves", MappedBox64(Turn(90, 1, 2 * 900000000, 0), {800000000, 0, 900000000, 10}), false},
      {"a 45-degree turn of the full square leaves", MappedBox64(Turn(45, 1, 0, 0), {-kMax, -kMax, kMax, kMax}), false},
      {"a mirror in x keeps a box about the axis", MappedBox64(Turn(0, -1, 0, 0), {0, -kMax, 10, kMax}), true},
      {"nothing predicted passes", CBox64{}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(WithinLayoutArea(c.box), c.inside) << c.what;

  CBox64 both = Box64Of({0, 0, 10, 10});
  // The shifted box is (5,-20)-(15,-10), so the union takes two sides from each box.
  both.Add(ShiftedBox64({0, 0, 10, 10}, 5, -20));
  EXPECT_EQ(both.left, 0);
  EXPECT_EQ(both.bottom, -20);
  EXPECT_EQ(both.right, 15);
  EXPECT_EQ(both.top, 10);
}

TEST(LayoutLimitTest, RefusalIsReportedOnce) {
  std::vector<std::pair<int, std::string>> lines;
  platform::ScopedLogReceiver capture([&](int level, std::string_view text) { lines.push_back({level, std::string(text)}); });
  EXPECT_TRUE(CheckLayoutArea(Box64Of({0, 0, 10, 10})));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(CheckLayoutArea(ShiftedBox64({0, 0, 10, 10}, 0, 1000000000)));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, platform::kLogError);
  EXPECT_EQ(lines[0].second, "ERROR>\tCell boundary limitation exceed detected.\r\n");
}

}  // namespace
