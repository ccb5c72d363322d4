#include "geometry/window_stretch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The walk's points, a moving one marked with '*'.
std::string Text(const StretchWalk& w) {
  std::string s;
  size_t m = 0;
  for (size_t i = 0; i < w.points.size(); ++i) {
    if (!s.empty()) s += ' ';
    s += std::to_string(w.points[i].x) + "," + std::to_string(w.points[i].y);
    if (m < w.moving.size() && w.moving[m] == int(i)) {
      s += '*';
      ++m;
    }
  }
  return s;
}

struct Row {
  const char* name;
  Rect window;
  std::vector<Point> pts;
  bool stretch;
  const char* expected;
  bool affected;
};

TEST(WindowStretchWalkTest, RowsOfTheWalk) {
  // The 10 x 10 square from its top-left corner, clockwise, as a stretched rectangle is walked.
  const std::vector<Point> square = {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}};
  const Row rows[] = {
      // First point inside; inside after inside; outside after inside: the crossing moving then fixed.
      {"first inside", {-1, 5, 11, 11}, square, true, "0,10* 10,10* 10,5* 10,5 10,0 0,0 0,5 0,5* 0,10*", true},
      // First point outside; inside after outside: the crossing fixed then moving.
      {"right half", {5, -1, 15, 11}, square, true, "0,10 5,10 5,10* 10,10* 10,0* 5,0* 5,0 0,0 0,10", true},
      {"right half, vertices only", {5, -1, 15, 11}, square, false, "0,10 10,10* 10,0* 0,0 0,10", true},
      // Both ends outside, the window across the middle: four points, the nearer crossing first.
      {"across the middle", {4, -1, 6, 11}, square, true, "0,10 4,10 4,10* 6,10* 6,10 10,10 10,0 6,0 6,0* 4,0* 4,0 0,0 0,10",
       true},
      {"across the middle, vertices only", {4, -1, 6, 11}, square, false, "0,10 10,10 10,0 0,0 0,10", false},
      // Both ends outside and the segment apart from the window: fixed.
      {"apart", {20, 20, 30, 30}, square, true, "0,10 10,10 10,0 0,0 0,10", false},
      // A vertex on the boundary is inside; its crossing is itself, so the part outside stays joined by a
      // fixed copy and the vertex moves once.
      {"vertex on the boundary", {10, -1, 20, 11}, square, true, "0,10 10,10 10,10* 10,0* 10,0 0,0 0,10", true},
      // A segment through a window corner (found by the left and the bottom side) crosses once: no spike.
      {"through a corner", {5, 5, 15, 15}, {{0, 0}, {10, 10}, {20, 0}}, true, "0,0 5,5 5,5* 10,10* 15,5* 15,5 20,0", true},
      // A segment touching the window at a corner only crosses once: nothing inserted.
      {"touching a corner", {5, 5, 15, 15}, {{0, 10}, {10, 0}}, true, "0,10 10,0", false},
  };
  for (const Row& r : rows) {
    StretchWalk w;
    WalkStretchPoints(r.window, r.pts.data(), int(r.pts.size()), r.stretch, &w);
    EXPECT_EQ(Text(w), r.expected) << r.name;
    EXPECT_EQ(w.affected, r.affected) << r.name;
    ASSERT_EQ(w.moving.size(), w.old_positions.size()) << r.name;
  }
}

TEST(WindowStretchWalkTest, CrossingsThroughTwoSidesAndCorners) {
  StretchWalk w;
  // Across the top-right corner: the top side is found first, and its crossing is the nearer one.
  const Point pts[] = {{0, 20}, {20, 0}};
  WalkStretchPoints({0, 0, 15, 15}, pts, 2, true, &w);
  EXPECT_EQ(Text(w), "0,20 5,15 5,15* 15,5* 15,5 20,0");
  // The same segment walked the other way takes the right side's crossing first.
  const Point back[] = {{20, 0}, {0, 20}};
  WalkStretchPoints({0, 0, 15, 15}, back, 2, true, &w);
  EXPECT_EQ(Text(w), "20,0 15,5 15,5* 5,15* 5,15 0,20");
  // Only the corner (0,0) is met, by the left and the bottom side: once, so nothing is inserted.
  const Point sym[] = {{-5, 5}, {5, -5}};
  WalkStretchPoints({0, 0, 10, 10}, sym, 2, true, &w);
  EXPECT_EQ(Text(w), "-5,5 5,-5");
}

TEST(WindowStretchWalkTest, DisplacementMovesOnlyTheMovingPoints) {
  const std::vector<Point> square = {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}};
  StretchWalk w;
  WalkStretchPoints({5, -1, 15, 11}, square.data(), 5, true, &w);
  std::vector<Point> out;
  DisplaceStretchPoints(w, 0, 2, &out);
  const std::vector<Point> expected = {{0, 10}, {5, 10}, {5, 12}, {10, 12}, {10, 2}, {5, 2}, {5, 0}, {0, 0}, {0, 10}};
  EXPECT_EQ(out, expected);
  // Each displacement starts from the old positions, not from the last one shown.
  DisplaceStretchPoints(w, 3, 0, &out);
  EXPECT_EQ(out[2], (Point{8, 10}));
}

}  // namespace
