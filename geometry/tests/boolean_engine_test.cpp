/*
 * Checks the Boolean operations by running small outlines and edge lists through BooleanOperator
 * and comparing the edges it lists with expected ones. Box and plain point arrays make the
 * operands, and Texts turns a result into sorted strings, so the listing order does not matter.
 * Each string ends in the direction: 1 for a side with the inside above it, 2 for one with the
 * inside below. Upright sides do not appear in the merged results. The edge list, the edge
 * predicates and the event heap are also tried on their own, and the last two tests judge by total
 * area and by a reference sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/boolean_engine.h"
#include "platform/base/text.h"

namespace {

// A rectangle is given by its box alone; points and count keep their defaults. Group 0 stands for
// no group where SubtractLast looks at groups.
BoolOutline Box(int l, int b, int r, int t, int group = 0) {
  BoolOutline o;
  o.kind = kOutlineRectangle;
  o.box = {l, b, r, t};
  o.group = group;
  return o;
}

// Sorted "x1,y1-x2,y2/d" texts of a list.
std::vector<std::string> Texts(const BoolEdgeList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetSize(); ++i) {
    const BoolEdge& e = *list.GetAt(i);
    out.push_back(platform::StrFormat("%g,%g-%g,%g/%d", e.x1, e.y1, e.x2, e.y2, e.direction));
  }
  std::sort(out.begin(), out.end());
  return out;
}

using Strings = std::vector<std::string>;

// AddEdge drops upright edges and single points and stores the rest left end first, keeping the
// way they ran as the direction: 1 for left to right, 2 for right to left. So (10,5) to (0,7) is
// held as 0,7-10,5 with direction 2.
TEST(BoolEdgeListTest, AdditionsNormaliseAndSkip) {
  BoolEdgeList list;
  list.AddEdge(5, 0, 5, 9);  // vertical
  list.AddEdge(3, 3, 3, 3);  // point
  EXPECT_EQ(list.GetSize(), 0);
  list.AddEdge(10, 5, 0, 7);
  list.AddMarkedEdge(10, 0, 0, 0, 1);
  list.AddMarkedEdge(0, 0, 10, 0, 1);
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_EQ(Texts(list), (Strings{"0,0-10,0/1", "0,0-10,0/2", "0,7-10,5/2"}));
  // Both marked edges name 1 as their source direction. The one running right to left disagrees
  // with it and gets -1; the one running left to right agrees and gets 0.
  EXPECT_EQ(list.GetAt(1)->mark, -1);
  EXPECT_EQ(list.GetAt(2)->mark, 0);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(3), nullptr);

  BoolEdgeList result;
  // Unlike AddEdge, AddResultEdge keeps an upright edge, lower end first, with direction 2 for one
  // that ran down. It returns 1 for the point as well, though nothing is stored.
  EXPECT_EQ(result.AddResultEdge(4, 9, 4, 1, 7, "n"), 1);
  EXPECT_EQ(result.AddResultEdge(2, 2, 2, 2, 7, nullptr), 1);
  ASSERT_EQ(result.GetSize(), 1);
  EXPECT_EQ(Texts(result), (Strings{"4,1-4,9/2"}));
  EXPECT_EQ(result.GetAt(0)->sourceId, 7);
  EXPECT_STREQ(result.GetAt(0)->Name(), "n");
}

TEST(BoolEdgeListTest, GrowthClearAndSlotReuse) {
  BoolEdgeList list;
  for (int i = 0; i < 11; ++i) list.AddEdge(0, i, 1, i);
  // Room grows ten records at a time: the 11th edge takes the capacity to 20 and the 21st to 30. A
  // hint given beforehand sets the first capacity instead.
  EXPECT_EQ(list.GetCapacity(), 20);
  for (int i = 0; i < 10; ++i) list.AddEdge(0, i, 1, i);
  EXPECT_EQ(list.GetCapacity(), 30);
  BoolEdgeList hinted;
  hinted.ReserveHint(100);
  hinted.AddEdge(0, 0, 1, 0);
  EXPECT_EQ(hinted.GetCapacity(), 100);

  BoolEdgeList named;
  named.AddResultEdge(0, 0, 1, 0, 42, "a");
  named.GetData()[0].classCode = 8;
  // Clear returns how many records were held and keeps the slots, so whatever the next AddEdge
  // does not write shows through from the earlier record.
  EXPECT_EQ(named.Clear(0), 1);
  named.AddEdge(0, 0, 2, 0);  // reused slot: source id and class code stay, name replaced
  EXPECT_EQ(named.GetAt(0)->sourceId, 42);
  EXPECT_EQ(named.GetAt(0)->classCode, 8);
  EXPECT_EQ(named.GetAt(0)->Name(), nullptr);
  named.AddNamedEdge(0, 0, 3, 0, "b");
  EXPECT_EQ(named.Clear(1), 2);
}

TEST(BoolEdgeTest, Predicates) {
  BoolEdgeList l;
  l.AddEdge(0, 0, 10, 0);
  l.AddEdge(12, 5, 20, 5);
  l.AddEdge(-8, 3, -1, 9);
  l.AddEdge(10, 5, 20, 5);
  l.AddEdge(20, 0, 10, 0);
  const BoolEdge& h = *l.GetAt(0);
  EXPECT_EQ(h.ProjectionsOverlap(*l.GetAt(1)), 0);
  EXPECT_EQ(h.ProjectionsOverlap(*l.GetAt(2)), 0);
  // Ranges of x that meet in the single value 10 count as overlapping, while 0 to 10 against 12 to
  // 20 does not.
  EXPECT_EQ(h.ProjectionsOverlap(*l.GetAt(3)), 1);
  EXPECT_EQ(h.SharesEndPoint(*l.GetAt(4)), 1);
  EXPECT_EQ(l.GetAt(4)->SharesEndPoint(h), 1);
  EXPECT_EQ(h.SharesEndPoint(*l.GetAt(1)), 0);
  EXPECT_EQ(BoolEdge::OrientationSign(3, 2, 1, 1), 0);
  EXPECT_EQ(BoolEdge::OrientationSign(1, 2, 3, 1), 1);
  EXPECT_EQ(BoolEdge::OrientationSign(2147483647.0, 2147483646.0, 2147483647.0, 2147483646.0), 2);
}

// The second and third edges are stored left end first, as (2,3)-(10,0) and (2,-3)-(10,0), so it
// takes their direction to tell that they leave from (10,0).
TEST(BoolEdgeTest, AcuteTurns) {
  BoolEdgeList l;
  l.AddEdge(0, 0, 10, 0);   // traversed to (10,0)
  l.AddEdge(10, 0, 2, 3);   // back left and up: a sharp left turn
  l.AddEdge(10, 0, 2, -3);  // a sharp right turn
  l.AddEdge(10, 0, 20, 5);  // a gentle turn
  EXPECT_EQ(l.GetAt(1)->IsAcuteLeftTurn(*l.GetAt(0)), 1);
  EXPECT_EQ(l.GetAt(2)->IsAcuteRightTurn(*l.GetAt(0)), 1);
  EXPECT_EQ(l.GetAt(2)->IsAcuteLeftTurn(*l.GetAt(0)), 0);
  EXPECT_EQ(l.GetAt(3)->IsAcuteLeftTurn(*l.GetAt(0)), 0);
}

// Both edges get the same x range and differ in direction, so the tie rule decides. Code 2 takes
// direction 1 first: where two regions touch, a count of covers goes 1, 2, 1 and does not drop to
// 0. Code 0 takes direction 2 first, so the count goes 1, 0, 1 and does not reach 2.
TEST(BoolEventHeapTest, TieOrderFollowsOperation) {
  SweepEdge a, b;
  for (SweepEdge* e : {&a, &b}) e->x1 = 0, e->x2 = 10;
  a.direction = 2;
  b.direction = 1;
  for (int code : {2, 0}) {
    BoolEventHeap heap;
    heap.SetOperation(code);
    heap.Push(&a);
    heap.Push(&b);
    EXPECT_EQ(heap.Pop()->direction, code == 2 ? 1 : 2) << code;
    EXPECT_EQ(heap.Pop()->direction, code == 2 ? 2 : 1) << code;
    EXPECT_EQ(heap.Pop(), nullptr);
  }
}

struct TwoBoxCase {
  const char* what;
  int code;
  Strings expected;
};

class TwoBoxTest : public ::testing::TestWithParam<TwoBoxCase> {};

TEST_P(TwoBoxTest, OverlappingBoxes) {
  const TwoBoxCase& c = GetParam();
  BoolOutline a = Box(0, 0, 10, 10), b = Box(5, 5, 15, 15);
  BooleanOperator op;
  BoolEdgeList out;
  // The code selects the entry point: 2 merges, 0 intersects, 1 subtracts. Both boxes have group
  // 0, so only the last one, b, is subtracted.
  if (c.code == 2) {
    ASSERT_EQ(op.MergeObjects({&a, &b}, out), 1);
  } else if (c.code == 0) {
    ASSERT_EQ(op.AndLists({&a}, {&b}, out), 1);
  } else {
    ASSERT_EQ(op.SubtractLast({&a, &b}, out), 1);
  }
  EXPECT_EQ(Texts(out), c.expected);
}

// In the union, a's top from 5 to 10 and b's bottom from 5 to 10 lie inside the other box and drop
// out. Under subtraction that same piece of b's bottom stays but turns from direction 1 to 2,
// because what is left of a lies below it.
INSTANTIATE_TEST_SUITE_P(
    Codes, TwoBoxTest,
    ::testing::Values(
        TwoBoxCase{"union", 2, {"0,0-10,0/1", "0,10-5,10/2", "10,5-15,5/1", "5,15-15,15/2"}},
        TwoBoxCase{"and", 0, {"5,10-10,10/2", "5,5-10,5/1"}},
        TwoBoxCase{"subtract", 1, {"0,0-10,0/1", "0,10-5,10/2", "5,5-10,5/2"}}));

TEST(BooleanEngineTest, InnerRectangleBecomesHoleInOneSet) {
  BoolOutline outer = Box(0, 0, 30, 30), inner = Box(10, 10, 20, 20);
  BooleanOperator op;
  BoolEdgeList out;
  // The hole stays in the same edge set, told apart by direction alone: its lower side has 2,
  // since the region is below it, and its upper side has 1.
  ASSERT_EQ(op.SubtractLast({&outer, &inner}, out), 1);
  EXPECT_EQ(Texts(out), (Strings{"0,0-30,0/1", "0,30-30,30/2", "10,10-20,10/2", "10,20-20,20/1"}));
}

TEST(BooleanEngineTest, SharedEdgeVanishesAndOrientationDoesNotMatter) {
  // This square runs clockwise, so its bottom is walked right to left, yet the result must list
  // that side with direction 1. The side at y = 10 has the inside both above and below it and
  // vanishes.
  const Point cw[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  BoolOutline a;
  a.points = cw;
  a.count = 5;
  a.box = {0, 0, 10, 10};
  BoolOutline b = Box(0, 10, 10, 20);
  BooleanOperator op;
  BoolEdgeList out;
  ASSERT_EQ(op.MergeObjects({&a, &b}, out), 1);
  EXPECT_EQ(Texts(out), (Strings{"0,0-10,0/1", "0,20-10,20/2"}));
}

// Zero area means that the path encloses nothing, not that its signed area is 0: the lobes of the
// figure eight sum to -100 + 100 = 0 and the answer is still false. The outline one unit off the
// line has a doubled area of 4e9, the difference of two products near 1.6e19, which is past the
// signed 64-bit range and past what a double holds exactly.
TEST(BooleanEngineTest, ZeroAreaOutlines) {
  struct Case {
    const char* what;
    std::vector<Point> points;
    bool zero;
  } cases[] = {
      {"slanted line out and back", {{0, 0}, {3, 3}, {6, 6}, {0, 0}}, true},
      {"repeated first point", {{5, 5}, {5, 5}, {5, 5}}, true},
      {"far off the line by one unit", {{-2000000000, -2000000000}, {2000000000, 2000000000}, {1999999999, 2000000000},
                                        {-2000000000, -2000000000}}, false},
      {"triangle", {{0, 0}, {4, 0}, {0, 4}, {0, 0}}, false},
      {"rectilinear walk doubling back", {{0, 0}, {10, 0}, {10, 5}, {10, 0}, {0, 0}}, true},
      {"tree of spurs, unclosed", {{0, 0}, {10, 0}, {10, 5}, {10, 0}, {20, 0}, {20, -7}, {20, 0}, {10, 0}}, true},
      {"slanted spur off a line", {{0, 0}, {6, 0}, {9, 3}, {6, 0}}, true},
      {"spur through the line and back", {{0, 0}, {4, 0}, {4, 4}, {4, -2}, {4, 0}}, true},
      {"figure eight of equal lobes", {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, false},
      {"square with a spur", {{0, 0}, {10, 0}, {15, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},
      {"far coordinates doubling back", {{-2147483647, -2147483647}, {2147483647, 2147483647},
                                         {2147483647, -5}, {2147483647, 2147483647}}, true},
  };
  for (const Case& c : cases) {
    BoolOutline o;
    o.points = c.points.data();
    o.count = static_cast<int>(c.points.size());
    EXPECT_EQ(BooleanEngine::HasZeroArea(o), c.zero) << c.what;
  }
  EXPECT_TRUE(BooleanEngine::HasZeroArea(Box(0, 5, 10, 5)));
  EXPECT_FALSE(BooleanEngine::HasZeroArea(Box(0, 5, 10, 6)));
  // Left out of a union, a zero-area outline alone leaves nothing to do.
  BoolOutline line = Box(0, 0, 10, 0), thin = Box(3, 0, 3, 10);
  BooleanOperator op;
  BoolEdgeList out;
  EXPECT_EQ(op.MergeObjects({&line, &thin}, out), 0);
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(BooleanEngineTest, SpurWalkBetweenSquaresDoesNotBridgeThem) {
  // Along the bottom line from one square to the other and back, with a spur up on the way: no area.
  const Point walk[] = {{10, 0}, {15, 0}, {15, 5}, {15, 0}, {20, 0}, {10, 0}};
  BoolOutline spur;
  spur.points = walk;
  spur.count = 6;
  spur.box = {10, 0, 20, 5};
  BoolOutline left = Box(0, 0, 10, 10), right = Box(20, 0, 30, 10);
  BooleanOperator op;
  BoolEdgeList out;
  // The walk lies on the line of both squares' bottom sides, so if its stretch from 10 to 20
  // counted as a side, the bottoms 0 to 10 and 20 to 30 would run together as 0 to 30.
  ASSERT_EQ(op.MergeObjects({&left, &spur, &right}, out), 1);
  EXPECT_EQ(Texts(out), (Strings{"0,0-10,0/1", "0,10-10,10/2", "20,0-30,0/1", "20,10-30,10/2"}));
}

TEST(BooleanEngineTest, VerticalOnlyInputGivesNothing) {
  BoolEdgeList in, out;
  in.AddEdge(0, 0, 0, 10);
  BooleanOperator op;
  // AddEdge has already dropped the upright edge, so the input list is empty and 0 reports that
  // there was nothing to do.
  EXPECT_EQ(op.MergeEdges(in, out), 0);
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(BooleanEngineTest, SubtractLastGroups) {
  // The subtrahend is the last object and the ones before it in its group (when that is >= 1).
  BoolOutline a = Box(0, 0, 30, 10), b = Box(0, 0, 10, 10), c = Box(20, 0, 30, 10);
  // The subtrahend is gathered backwards from the last object and ends at the first one of another
  // group. In the second row b, with group 0, ends it, so a stays in the minuend although it
  // shares c's group: 0 to 30 less 20 to 30 leaves 0 to 20. In the third row no minuend is left,
  // and the call returns 0.
  struct Case {
    int ga, gb, gc, result;
    Strings expected;
  } cases[] = {
      {0, 5, 5, 1, {"10,0-20,0/1", "10,10-20,10/2"}},
      {5, 0, 5, 1, {"0,0-20,0/1", "0,10-20,10/2"}},
      {5, 5, 5, 0, {}},
  };
  for (const Case& k : cases) {
    a.group = k.ga, b.group = k.gb, c.group = k.gc;
    BooleanOperator op;
    BoolEdgeList out;
    EXPECT_EQ(op.SubtractLast({&a, &b, &c}, out), k.result);
    EXPECT_EQ(Texts(out), k.expected) << k.ga << k.gb << k.gc;
  }
  BooleanOperator op;
  BoolEdgeList out;
  EXPECT_EQ(op.SubtractLast({&a, nullptr}, out), 0);
}

TEST(BooleanEngineTest, AndAllStopsAtEmptyIntersection) {
  BoolOutline a = Box(0, 0, 10, 10), b = Box(20, 0, 30, 10), c = Box(0, 0, 30, 10);
  BooleanOperator op;
  BoolEdgeList out;
  // c covers both a and b, so carrying on with c after a AND b came out empty must not bring
  // anything back. An empty intersection still returns 1.
  EXPECT_EQ(op.AndAll({&a, &b, &c}, out), 1);
  EXPECT_EQ(out.GetSize(), 0);
  BoolOutline d = Box(5, 0, 25, 10);
  EXPECT_EQ(op.AndAll({&a, &d, &c}, out), 1);
  EXPECT_EQ(Texts(out), (Strings{"5,0-10,0/1", "5,10-10,10/2"}));
}

TEST(BooleanEngineTest, PostMode3DetectsEnclosedSubtrahend) {
  BoolOutline outer = Box(0, 0, 30, 30), inner = Box(10, 10, 20, 20);
  BooleanOperator op;
  op.SetPostMode(3);
  BoolEdgeList out;
  // In mode 3 the enclosed box is reported through HoleFound; the call still returns 1 but lists
  // no edges.
  ASSERT_EQ(op.SubtractRest({&outer, &inner}, out), 1);
  EXPECT_EQ(out.GetSize(), 0);
  EXPECT_EQ(op.HoleFound(), 1);
  // Clearing the flag here lets the 0 checked at the end speak for the second run alone, which
  // lists both horizontal sides of each box.
  op.ResetHoleFound();
  op.SetPostMode(0);
  ASSERT_EQ(op.SubtractRest({&outer, &inner}, out), 1);
  EXPECT_EQ(out.GetSize(), 4);
  EXPECT_EQ(op.HoleFound(), 0);
}

TEST(BooleanEngineTest, CollinearPiecesMergeWithJoinedNames) {
  // One boundary given in three collinear bottom pieces a, b, c.
  BoolEdgeList in, out;
  in.AddNamedEdge(0, 0, 10, 0, "a");
  in.AddNamedEdge(10, 0, 20, 0, "b");
  in.AddNamedEdge(20, 0, 30, 0, "c");
  in.AddNamedEdge(30, 10, 0, 10, "t");
  BooleanOperator op;
  // Set before the merge, because the loop below builds strings from the names and a null name
  // there would be undefined behaviour.
  op.SetKeepNames(1);
  ASSERT_EQ(op.MergeEdges(in, out), 1);
  ASSERT_EQ(out.GetSize(), 2);
  Strings names;
  for (int i = 0; i < out.GetSize(); ++i) names.push_back(out.GetAt(i)->Name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Strings{"a&b&c", "t"}));
  EXPECT_EQ(Texts(out), (Strings{"0,0-30,0/1", "0,10-30,10/2"}));
}

TEST(BooleanEngineTest, CrossingEdgesAreSplit) {
  // Two triangles whose slanted sides cross.
  const Point t1[] = {{0, 0}, {20, 0}, {0, 20}, {0, 0}};
  const Point t2[] = {{0, 10}, {20, 10}, {20, 30}, {0, 10}};
  BoolOutline a, b;
  a.points = t1, a.count = 4;
  b.points = t2, b.count = 4;
  // The slanted sides are x + y = 20 and y = x + 10, which cross at x = 5, y = 15. Each is cut
  // there: t2's side bounds the result from above up to 5, and t1's from 5 to 10.
  BooleanOperator op;
  BoolEdgeList out;
  ASSERT_EQ(op.AndLists({&a}, {&b}, out), 1);
  // The intersection is the triangle (0,10), (10,10), (5,15).
  EXPECT_EQ(Texts(out), (Strings{"0,10-10,10/1", "0,10-5,15/2", "5,15-10,10/2"}));
}

// The source is cleared and then destroyed before the last check, so a copy that only shared the
// pointer would read freed text there. The copy's earlier record "old" must be replaced, not added
// to.
TEST(BoolEdgeListTest, CopiesOwnTheirNames) {
  auto copy = std::make_unique<BoolEdgeList>();
  {
    BoolEdgeList source;
    source.AddNamedEdge(0, 0, 10, 0, "a");
    copy->AddNamedEdge(0, 5, 10, 5, "old");
    copy->CopyFrom(source);
    ASSERT_EQ(copy->GetSize(), 1);
    EXPECT_STREQ(copy->GetAt(0)->Name(), "a");
    EXPECT_NE(copy->GetAt(0)->Name(), source.GetAt(0)->Name());
    source.Clear(0);
  }
  EXPECT_STREQ(copy->GetAt(0)->Name(), "a");
}

TEST(BooleanEngineTest, SizingCleanUpModes) {
  // Mode 2 (after oversizing) drops holes whose pieces all run against their source edges; mode 1
  // (after undersizing) trims a spike that doubles back on its own line.
  struct Case {
    const char* what;
    double amount;
    std::vector<std::vector<double>> marked;  // x1, y1, x2, y2, source direction
    Strings expected;
  } cases[] = {
      {"inverted hole dropped", 1,
       {{0, 0, 30, 0, 1}, {30, 30, 0, 30, 2}, {20, 10, 10, 10, 1}, {10, 20, 20, 20, 2}},
       {"0,0-30,0/1", "0,30-30,30/2"}},
      {"hole with an ordinary piece kept", 1,
       {{0, 0, 30, 0, 1}, {30, 30, 0, 30, 2}, {20, 10, 10, 10, 2}, {10, 20, 20, 20, 2}},
       {"0,0-30,0/1", "0,30-30,30/2", "10,10-20,10/2", "10,20-20,20/1"}},
      {"spike trimmed", -1,
       {{0, 0, 10, 0, 1}, {10, 5, 20, 5, 1}, {20, 5, 10, 5, 2}, {10, 10, 0, 10, 2}},
       {"0,0-10,0/1", "0,10-10,10/2"}},
  };
  for (const Case& c : cases) {
    BoolEdgeList in, out;
    // An edge running against its source direction is marked -1. In the first case both sides of
    // the hole do; in the second the lower side runs right to left with source direction 2, so it
    // agrees and the hole is kept.
    for (const auto& m : c.marked) in.AddMarkedEdge(m[0], m[1], m[2], m[3], static_cast<int>(m[4]));
    BooleanOperator op;
    // The sign of the amount selects the clean-up: positive for oversizing, negative for
    // undersizing. The post mode reads 4 afterwards in either case.
    ASSERT_EQ(op.MergeSizedEdges(in, out, c.amount), 1) << c.what;
    EXPECT_EQ(Texts(out), c.expected) << c.what;
    EXPECT_EQ(op.PostMode(), 4) << c.what;
  }
  // The same spike under the plain merge stays.
  BoolEdgeList in, out;
  in.AddEdge(0, 0, 10, 0);
  in.AddEdge(10, 5, 20, 5);
  in.AddEdge(20, 5, 10, 5);
  in.AddEdge(10, 10, 0, 10);
  BooleanOperator op;
  op.MergeEdges(in, out);
  EXPECT_EQ(out.GetSize(), 4);
}

}  // namespace

// A vertex lying exactly on a slanted edge of the other operand, where that edge was cut at an off-grid
// crossing further left: the cut piece's height at the vertex column must come from the edge's own
// integer end points, or the vertex's edges enter the active list on the wrong side of it and area is
// lost. Exact twice-areas of AND, OR and A - B; the same scaled by 1000 and under the full-column sweep.
TEST(BooleanEngineTest, VertexOnACutSlantedEdgeKeepsExactAreas) {
  struct Poly {
    std::vector<Point> points;
    BoolOutline outline;
  };
  struct Case {
    std::vector<std::vector<Point>> a, b;
    double andTwice, orTwice, minusTwice;
  };
  auto box = [](int l, int b, int r, int t) {
    return std::vector<Point>{{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
  };
  // The triangle's corner (8,4) lies exactly on the side from (7,1) to (12,16), which rises 3 per
  // unit of x. The figures can be checked against the triangle's own doubled area of 15: AND plus
  // minus gives 5/2 + 25/2 in the first case and 10/3 + 35/3 in the second.
  const Case cases[] = {
      {{{{8, 4}, {10, 1}, {11, 7}, {8, 4}}},
       {{{7, 1}, {12, 16}, {8, 16}, {7, 1}}, box(4, 5, 16, 6)},
       5.0 / 2, 941.0 / 10, 25.0 / 2},
      {{{{8, 4}, {10, 1}, {11, 7}, {8, 4}}},
       {{{8, 16}, {12, 16}, {7, 1}, {8, 16}}, box(10, 7, 14, 15), box(4, 5, 16, 15)},
       10.0 / 3, 791.0 / 3, 35.0 / 3},
  };
  // Sums the doubled trapezium between each edge and y = 0, added when the inside is below and
  // taken away when it is above. A box from (0,0) to (10,10) gives 10 * 20 - 10 * 0 = 200. Upright
  // edges have no width and would add nothing.
  auto twiceArea = [](const BoolEdgeList& list) {
    double area = 0;
    for (int i = 0; i < list.GetSize(); ++i) {
      const BoolEdge& e = *list.GetAt(i);
      area += (e.direction == 2 ? 1 : -1) * (e.x2 - e.x1) * (e.y1 + e.y2);
    }
    return area;
  };
  for (const Case& c : cases) {
    for (int scale : {1, 1000}) {
      for (bool fullScan : {false, true}) {
        std::vector<Poly> a, b;
        for (const auto& p : c.a) a.push_back({p, {}});
        for (const auto& p : c.b) b.push_back({p, {}});
        BoolOutlineList la, lb;
        for (auto* list : {&a, &b}) {
          // Both vectors are filled before this loop, since the outlines point into their Poly's
          // points and the lists point at the outlines; growing a vector afterwards could leave
          // those pointers dangling.
          for (Poly& p : *list) {
            for (Point& q : p.points) q = {q.x * scale, q.y * scale};
            p.outline.kind = kOutlinePolygon;
            p.outline.points = p.points.data();
            p.outline.count = static_cast<int>(p.points.size());
            (list == &a ? la : lb).push_back(&p.outline);
          }
        }
        // Areas grow with the square of the scale, so the expected values and the tolerance are
        // both multiplied by it.
        double s2 = double(scale) * scale;
        BoolEdgeList n, u, d;
        BooleanOperator engine;
        engine.SetFullColumnScan(fullScan);
        engine.AndLists(la, lb, n);
        engine.OrLists(la, lb, u);
        engine.Subtract(la, lb, d);
        SCOPED_TRACE(platform::StrFormat("scale %d full %d", scale, fullScan));
        EXPECT_NEAR(twiceArea(n), c.andTwice * s2, 1e-9 * s2);
        EXPECT_NEAR(twiceArea(u), c.orTwice * s2, 1e-9 * s2);
        EXPECT_NEAR(twiceArea(d), c.minusTwice * s2, 1e-9 * s2);
      }
    }
  }
}

namespace {

// Every field of a record, the name by its text.
std::string RecordText(const BoolEdge& e) {
  return platform::StrFormat("%.17g,%.17g-%.17g,%.17g/%d m%d s%d c%d %s", e.x1, e.y1, e.x2, e.y2, e.direction, e.mark,
                             e.sourceId, e.classCode, e.name ? e.name : "-");
}

}  // namespace

// Long lists of whole-number starts are sorted by a radix pass on the starts. The order must be the one
// the comparison sort gives: records equal in every field may trade places, any other tie keeps the
// comparison sort's order (the radix path then stands aside), and so must fractional starts and starts
// spanning more than 64 bits.
TEST(BooleanEngineTest, SortEdgesMatchesTheComparisonSort) {
  struct Case {
    const char* what;
    int code;
    double span;        // starts in [-span, span]
    bool lengthTies;    // records of one start, slope and direction but different lengths
    double fraction;    // added to every tenth start
  };
  const Case cases[] = {
      {"union order, crowded starts", 2, 40, false, 0},
      {"intersection order, crowded starts", 0, 40, false, 0},
      {"wide starts", 2, 2e9, false, 0},
      {"ties of different records", 2, 40, true, 0},
      {"fractional starts", 0, 40, false, 0.5},
      {"starts beyond 64 bits together", 2, 8e18, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t seed = 12345;
    // The fixed seed gives the same lists on each run. The multiplication wraps modulo 2^64, and
    // only the upper 31 bits are used because the low bits of such a generator repeat quickly. n
    // must not be 0.
    auto next = [&seed](int64_t n) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return int64_t((seed >> 33) % uint64_t(n));
    };
    BoolEdgeList list;
    std::set<std::string> used;
    for (int i = 0; list.GetSize() < 6000; ++i) {
      const int count = list.GetSize();
      if (count > 0 && next(10) == 0) {  // an exact copy of an earlier record
        const BoolEdge& e = *list.GetAt(int(next(count)));
        // The fields are taken out first because adding a record may move the array and leave e
        // dangling. Direction and source id are then written over what AddNamedEdge set; a copy
        // alike in every field may trade places with its original unnoticed.
        const double x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2;
        const int dir = e.direction, source = e.sourceId;
        const std::string name = e.name ? e.name : "";
        list.AddNamedEdge(x1, y1, x2, y2, name.empty() ? nullptr : name.c_str());
        BoolEdge& copy = *list.GetAt(count);
        copy.direction = uint8_t(dir);
        copy.sourceId = source;
        continue;
      }
      // Starts lie on 81 steps per axis. With a span of 2e9 each coordinate ranges over 4e9, which
      // fits in 32 bits, so a pair fits in 64; with 8e18 one coordinate alone ranges over 1.6e19
      // and needs all 64.
      const double scale = c.span / 40;
      double x1 = double(next(81) - 40) * scale, y1 = double(next(81) - 40) * scale;
      if (c.fraction != 0 && i % 10 == 0) x1 += c.fraction;
      const int dx = int(next(4)) + 1, dy = int(next(9)) - 4;
      const int dir = int(next(2)) + 1;
      // One record per start, slope and direction, unless ties are wanted: then a longer twin.
      const double slope = double(dy) / dx;
      const std::string slopeKey = platform::StrFormat("%.17g %.17g %.17g %d", x1, y1, slope, dir);
      // dx 1, dy 1 and dx 2, dy 2 have the same slope but different lengths and would tie under
      // the sort, so a repeated key is skipped. The loop therefore runs until the list is long
      // enough, not for a fixed number of tries.
      if (!used.insert(slopeKey).second) continue;
      const std::string name = platform::StrFormat("n%d", i % 7);
      list.AddNamedEdge(x1, y1, x1 + dx * scale, y1 + dy * scale, i % 3 == 0 ? name.c_str() : nullptr);
      BoolEdge& e = *list.GetAt(count);
      e.direction = uint8_t(dir);
      e.sourceId = int(next(5));
      if (c.lengthTies && i % 50 == 0) {
        list.AddEdge(x1, y1, x1 + 2 * dx * scale, y1 + 2 * dy * scale);
        // The twin is fetched anew, since the addition may have moved the records and e must not
        // be used any more.
        list.GetAt(count + 1)->direction = uint8_t(dir);
      }
    }
    std::vector<BoolEdge> expected;
    for (int i = 0; i < list.GetSize(); ++i) {
      expected.push_back(list.GetAt(i)->Clone());
      expected.back().SetName(list.GetAt(i)->name);
    }
    const bool dir2First = c.code == 0;
    // Orders by start, then slope, then direction, with the direction rule of the heap test above:
    // 2 first for code 0, 1 first for code 2. Length, name and source id take no part, so records
    // differing only in those are ties.
    std::sort(expected.begin(), expected.end(), [dir2First](const BoolEdge& a, const BoolEdge& b) {
      if (a.x1 != b.x1) return a.x1 < b.x1;
      if (a.y1 != b.y1) return a.y1 < b.y1;
      const double sa = EdgeSlope(a), sb = EdgeSlope(b);
      if (sa != sb) return sa < sb;
      if (a.direction == b.direction) return false;
      return dir2First ? a.direction == 2 : a.direction == 1;
    });
    BooleanOperator engine;
    engine.SetOperation(c.code);
    ASSERT_EQ(engine.SortEdges(list, 0), 1);
    ASSERT_EQ(size_t(list.GetSize()), expected.size());
    // Every mismatch is counted, but only the first four are printed.
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      if (RecordText(*list.GetAt(int(i))) != RecordText(expected[i]) && ++wrong < 5)
        ADD_FAILURE() << i << ": " << RecordText(*list.GetAt(int(i))) << " expected " << RecordText(expected[i]);
    EXPECT_EQ(wrong, 0);
  }
}
