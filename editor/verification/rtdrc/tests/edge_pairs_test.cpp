#include "editor/verification/rtdrc/edge_pairs.h"

#include <gtest/gtest.h>

#include "editor/verification/rtdrc/tests/rt_test_util.h"

namespace {

using rtdrc_test::Box;
using rtdrc_test::Checker;
using rtdrc_test::Describe;
using rtdrc_test::HasSegment;
using rtdrc_test::Poly;

TEST(RtDrcEdgePairs, SpacingOfTwoRectangles) {
  struct Case {
    int gap;
    const char* condition;
    size_t errors;
    bool facing;  // the error of the two facing sides is among them
  };
  const Case cases[] = {
      {400, "LT", 1, true},   // the collinear tops and bottoms lie on the window's own line
      {400, "LE", 3, true},   // ... and count under LE
      {500, "LT", 0, false},  // exactly at the bound
      {500, "LE", 3, true},
  };
  for (const Case& c : cases) {
    Checker checker;
    const auto errors = checker.Check(std::string("EXT METAL1 ") + c.condition + " 0.5 \"space\"\n",
                                      {Box(0, 0, 0, 1000, 1000, "_1"), Box(0, 1000 + c.gap, 0, 2000 + c.gap, 1000, "_2")});
    ASSERT_EQ(errors.size(), c.errors) << c.gap << c.condition << "\n" << ::testing::PrintToString(Describe(errors));
    bool facing = false;
    for (const RtDrcError& e : errors)
      if (HasSegment(e, 1000, 0, 1000, 1000) && HasSegment(e, 1000 + c.gap, 0, 1000 + c.gap, 1000)) {
        facing = true;
        EXPECT_EQ(e.message.text, "SPACE");
        EXPECT_EQ(e.names, (std::vector<std::string>{"_1", "_2"}));
        EXPECT_EQ(e.segments.size(), 2u);
      }
    EXPECT_EQ(facing, c.facing) << c.gap << c.condition;
  }
}

TEST(RtDrcEdgePairs, DiagonalSquaresMeetThroughTheWindowsEnds) {
  // Corner to corner 0.3 um apart: the parallel sides meet only beyond the reference's ends.
  const std::vector<CRtDrcShape> squares = {Box(0, 0, 0, 1000, 1000, "_1"), Box(0, 1212, 1212, 2212, 2212, "_2")};
  Checker checker;
  const auto errors = checker.Check("EXT METAL1 LT 0.5 \"s\"\n", squares);
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(Describe(errors));
  EXPECT_TRUE(HasSegment(errors[0], 1000, 712, 1000, 1000) || HasSegment(errors[1], 1000, 712, 1000, 1000));
  EXPECT_TRUE(checker.Check("EXT[P] METAL1 LT 0.5 \"s\"\n", squares).empty());
  // Only parallel pairs, only oblique pairs.
  EXPECT_EQ(checker.Check("EXT[C] METAL1 LT 0.5 \"s\"\n", squares).size(), 2u);
  EXPECT_TRUE(checker.Check("EXT[C'] METAL1 LT 0.5 \"s\"\n", squares).empty());
}

TEST(RtDrcEdgePairs, NotchIsMeasuredOnlyWithH) {
  const std::vector<CRtDrcShape> u = {Poly(0,
                                           {{0, 0}, {3000, 0}, {3000, 2000}, {1800, 2000}, {1800, 1000},
                                            {1200, 1000}, {1200, 2000}, {0, 2000}},
                                           "_4")};
  Checker checker;
  EXPECT_TRUE(checker.Check("EXT METAL1 LT 0.8 \"n\"\n", u).empty());
  const auto errors = checker.Check("EXT[H] METAL1 LT 0.8 \"n\"\n", u);
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(Describe(errors));
  EXPECT_TRUE(HasSegment(errors[0], 1200, 1000, 1200, 2000));
  EXPECT_TRUE(HasSegment(errors[0], 1800, 1000, 1800, 2000));
}

TEST(RtDrcEdgePairs, RangeOnASlantedEdgeKeepsThePartBeyondTheLowerBound) {
  // The slanted bottom of the second shape runs from 0.1 um to 0.4 um above the first one's top.
  const std::vector<CRtDrcShape> shapes = {Box(0, 0, 0, 4000, 1000, "_1"),
                                           Poly(0, {{0, 1100}, {3000, 1400}, {3000, 3000}, {0, 3000}}, "_2")};
  Checker checker;
  const auto errors = checker.Check("EXT METAL1 RANGE 0.2 0.5 \"r\"\n", shapes);
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(Describe(errors));
  EXPECT_TRUE(HasSegment(errors[0], 1000, 1200, 3000, 1400)) << Describe(errors)[0];
  EXPECT_TRUE(checker.Check("EXT[C] METAL1 RANGE 0.2 0.5 \"r\"\n", shapes).empty());
  EXPECT_EQ(checker.Check("EXT[C'] METAL1 RANGE 0.2 0.5 \"r\"\n", shapes).size(), 1u);
}

TEST(RtDrcEdgePairs, WidthOfAStripAndAcuteCorners) {
  Checker checker;
  for (const char* rule : {"WIDTH METAL1 LT 1 \"w\"\n", "WIDTH[A] METAL1 LT 1 \"w\"\n"}) {
    const auto errors = checker.Check(rule, {Box(0, 0, 0, 3000, 800)});
    ASSERT_EQ(errors.size(), 1u) << rule << ::testing::PrintToString(Describe(errors));
    EXPECT_EQ(Describe(errors)[0], "0,0-3000,0 0,800-3000,800|W");
  }
  // A triangle with corners of 14, 76 and 90 degrees: with A the two acute ones are errors.
  const std::vector<CRtDrcShape> triangle = {Poly(0, {{0, 0}, {4000, 0}, {0, 1000}}, "_3")};
  EXPECT_TRUE(checker.Check("WIDTH METAL1 LT 0.1 \"w\"\n", triangle).empty());
  const auto corners = checker.Check("WIDTH[A] METAL1 LT 0.1 \"w\"\n", triangle);
  ASSERT_EQ(corners.size(), 2u) << ::testing::PrintToString(Describe(corners));
  for (const RtDrcError& e : corners) EXPECT_EQ(e.segments.size(), 2u);
}

TEST(RtDrcEdgePairs, ClipToWindow) {
  const RtDrcBox w{-500, 0, 1500, 500};
  struct Case {
    double x1, y1, x2, y2;
    int code;
    double t0, t1;
  };
  const Case cases[] = {
      {200, 100, 200, 900, 2, 0, 0.5},     // leaves through the far side
      {200, 900, 200, 100, 2, 0.5, 1},     // the same stored the other way
      {0, 0, 1000, 0, 1, 0, 1},            // along the bottom line
      {0, 100, 1000, 200, 0, 0, 1},        // wholly inside
      {-1500, 250, 500, 250, 2, 0.5, 1},   // enters through the left side
      {0, 600, 1000, 900, 5, 1, 0},        // outside
      {-1000, -500, 1000, 500, 2, 0.5, 1}, // slanted, enters at the bottom left corner
      {1000, 1000, 2000, 500, 5, 1, 0},    // meets the box only beyond the corner
  };
  for (const Case& c : cases) {
    const RtDrcClip r = RtDrcClipToWindow(c.x1, c.y1, c.x2, c.y2, w);
    EXPECT_EQ(r.code, c.code) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    if (r.code != 5) {
      EXPECT_DOUBLE_EQ(r.t0, c.t0) << c.x1 << "," << c.y1;
      EXPECT_DOUBLE_EQ(r.t1, c.t1) << c.x1 << "," << c.y1;
    }
  }
}

}  // namespace
