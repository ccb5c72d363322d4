/*
 * Checks how rectangles relate to other rectangles, to closed point lists and to database objects,
 * and how objects are ordered by size. The point lists repeat their first vertex, so four corners
 * are passed as a count of five. The polygon checks run with and without a bounding box, which
 * must not change an answer. Contact counts as touching, and a null list or object gives 0 instead
 * of being read.
 */
#include "editor/database/rect_relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"

namespace {

const Point kBig[] = {{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}, {-1000, -1000}};
const Rect kBigBox{-1000, -1000, 1000, 1000};
// A bar across the rectangle (0,0,10,10): no vertex in it and no corner of it inside the bar.
const Point kSliver[] = {{-5, 4}, {15, 4}, {15, 6}, {-5, 6}, {-5, 4}};

// The result is 0 when a lies within b, 1 when b lies within a, 2 when they overlap or touch, and
// 3 when they are apart. Equal rectangles satisfy both of the first two conditions and must give
// 0. Coordinates are inclusive: x = 10 against x = 10 is contact, while 10 against 11 is apart.
TEST(RectRelationsTest, CompareRect) {
  struct Case {
    Rect a, b;
    int result;
  } cases[] = {
      {{0, 0, 10, 10}, {0, 0, 10, 10}, 0},   {{2, 2, 5, 5}, {0, 0, 10, 10}, 0},
      {{0, 0, 10, 10}, {2, 2, 5, 5}, 1},     {{0, 0, 10, 10}, {10, 0, 20, 10}, 2},  // one shared edge
      {{0, 0, 10, 10}, {11, 0, 20, 10}, 3},  {{0, 0, 10, 10}, {0, 11, 10, 20}, 3},
      {{0, 0, 10, 10}, {5, 5, 15, 15}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareRect(c.a, c.b), c.result) << ToText(c.a) << ToText(c.b);
}

// Only the rectangle of four zeros counts as empty here. The kEmptyBox constant does not, and
// neither does a rectangle of zero width and height 1.
TEST(RectRelationsTest, EmptyRect) {
  EXPECT_EQ(IsEmptyRect(Rect{0, 0, 0, 0}), 1);
  EXPECT_EQ(IsEmptyRect(kEmptyBox), 0);
  EXPECT_EQ(IsEmptyRect(Rect{0, 0, 0, 1}), 0);
}

TEST(RectRelationsTest, TouchesPolygon) {
  struct Case {
    const char* what;
    Rect r;
    const Point* pts;
    const Rect* box;
    int result;
  } cases[] = {
      {"inside a large polygon", {0, 0, 10, 10}, kBig, &kBigBox, 1},
      {"inside, no box given", {0, 0, 10, 10}, kBig, nullptr, 1},
      {"apart from its box", {2000, 2000, 2010, 2010}, kBig, &kBigBox, 0},
      {"edges crossing only", {0, 0, 10, 10}, kSliver, nullptr, 1},
      {"null list", {0, 0, 10, 10}, nullptr, nullptr, 0},
  };
  // The count stays 5 even for the null list, so the pointer has to be tested before the count is
  // used.
  for (const Case& c : cases) EXPECT_EQ(RectTouchesPolygon(c.r, c.pts, 5, c.box), c.result) << c.what;
}

TEST(RectRelationsTest, InsideAndContains) {
  EXPECT_EQ(RectInsidePolygon({0, 0, 10, 10}, kBig, 5, &kBigBox), 1);
  EXPECT_EQ(RectInsidePolygon({0, 0, 2000, 10}, kBig, 5, nullptr), 0);
  EXPECT_EQ(RectInsidePolygon({0, 0, 10, 10}, nullptr, 5, nullptr), 0);
  EXPECT_EQ(RectContainsPoints({-2000, -2000, 2000, 2000}, kBig, 5, &kBigBox), 1);
  EXPECT_EQ(RectContainsPoints({0, 0, 10, 10}, kBig, 5, nullptr), 0);
  // With no points there is nothing outside the rectangle, so the answer is 1 although the list
  // itself is not null.
  EXPECT_EQ(RectContainsPoints({0, 0, 10, 10}, kBig, 0, nullptr), 1);
  CBox box(Rect{0, 0, 10, 10});
  std::unique_ptr<CBoundary> b(box.ToBoundary());
  // The boundary has the same extent as the rectangle, so containment includes points lying on the
  // edge.
  EXPECT_EQ(RectContainsObject({0, 0, 10, 10}, b.get()), 1);
  EXPECT_EQ(RectInsideObject({2, 2, 8, 8}, b.get()), 1);
  EXPECT_EQ(RectTouchesObject({10, 10, 20, 20}, b.get()), 1);  // corner contact
  EXPECT_EQ(RectTouchesObject({0, 0, 1, 1}, nullptr), 0);
}

// Area is not the measure: mid covers 22500 and big only 1000, yet big comes first. By the longer
// side the three are 200, 150 and 100.
TEST(RectRelationsTest, SizeOrderPutsLargerFirst) {
  CBox small(Rect{0, 0, 10, 100}), big(Rect{0, 0, 200, 5}), mid(Rect{0, 0, 150, 150});
  std::vector<CObj*> objs{&small, &big, &mid};
  std::sort(objs.begin(), objs.end(), ObjectSizeBefore);
  EXPECT_EQ(objs[0], &big);
  EXPECT_EQ(objs[1], &mid);
  EXPECT_EQ(objs[2], &small);
  EXPECT_EQ(CompareObjectSize(&small, &small), 0);
  CBox wide(Rect{0, 0, 1000, 10}), square(Rect{0, 0, 50, 50});
  wide.SetKind(kKindInstance);
  square.SetKind(kKindInstance);
  EXPECT_EQ(CompareObjectSize(&wide, &square), 1);  // instances by their smaller side
  // Mixed lists still sort (each object measured by its own kind).
  CBox box(Rect{0, 0, 40, 30});
  // The instances measure 50 and 10 by their smaller sides, and the 40 by 30 box falls between
  // them whichever of its sides is taken.
  std::vector<CObj*> mixed{&wide, &box, &square};
  std::sort(mixed.begin(), mixed.end(), ObjectSizeBefore);
  EXPECT_EQ(mixed[0], &square);
  EXPECT_EQ(mixed[1], &box);
  EXPECT_EQ(mixed[2], &wide);
}

}  // namespace
