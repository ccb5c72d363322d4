/*
 * Runs the polygon checker over a table of outlines, each once with touching allowed and once
 * strictly, and compares the returned flag: 0 for an accepted outline, 1 for a rejected one. Slits
 * that retrace their own edge separate the two modes, while crossings, spikes and doubled outlines
 * fail in both. A second test covers a rectangle and lists with nothing to check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/polygon_checker.h"

namespace {

struct Case {
  const char* what;
  std::vector<Point> points;
  int touchAllowed;  // result with allowTouch 1
  int strict;        // result with allowTouch 0
};

TEST(PolygonCheckerTest, Table) {
  const Case cases[] = {
      {"bow-tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, 1, 1},
      {"slit", {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 0}}, 0, 1},
      {"spike", {{0, 0}, {10, 0}, {10, 5}, {20, 5}, {10, 5}, {10, 10}, {0, 10}, {0, 0}}, 1, 1},
      {"vertical slit", {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {5, 10}, {0, 10}, {0, 0}}, 0, 1},
      {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 0, 0},
      {"simple L", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}, 0, 0},
      {"slanted simple", {{0, 0}, {20, 3}, {17, 19}, {2, 11}, {0, 0}}, 0, 0},
      {"unclosed square, read as closed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 0},
      {"unclosed bow-tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 1, 1},
      {"doubled outline", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, 1},
  };
  for (const Case& c : cases) {
    BoolOutline o;
    // The outline points into the table's vector, which outlives both calls.
    o.points = c.points.data();
    o.count = static_cast<int>(c.points.size());
    // One checker serves both modes, so the strict result must not depend on the call before it.
    PolygonChecker checker;
    EXPECT_EQ(checker.Check({&o}, 1), c.touchAllowed) << c.what;
    EXPECT_EQ(checker.Check({&o}, 0), c.strict) << c.what;
  }
}

TEST(PolygonCheckerTest, RectangleAndEmptyList) {
  BoolOutline box;
  box.kind = kOutlineRectangle;
  box.box = {0, 0, 10, 10};
  PolygonChecker checker;
  EXPECT_EQ(checker.Check({&box}, 0), 0);
  // An empty list and a null entry both count as rejected, not as trivially valid.
  EXPECT_EQ(checker.Check({}, 0), 1);
  EXPECT_EQ(checker.Check({nullptr}, 0), 1);
}

}  // namespace
