#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "geometry/polygon_builder.h"

namespace {

BoolOutline Box(int l, int b, int r, int t) {
  BoolOutline o;
  o.kind = kOutlineRectangle;
  o.box = {l, b, r, t};
  return o;
}

std::string Vertices(const BuiltObject& o) {
  if (o.kind == kOutlineRectangle) return "box" + ToText(o.box);
  return ToText(o.points.data(), static_cast<int>(o.points.size()));
}

std::vector<std::string> BuildFrom(BoolEdgeList& edges) {
  PolygonBuilder builder;
  std::vector<BuiltObject> objects;
  EXPECT_EQ(builder.Build(edges, objects, 7, 3), 1);
  std::vector<std::string> out;
  for (const BuiltObject& o : objects) {
    EXPECT_EQ(o.layer, 7);
    EXPECT_EQ(o.group, 3);
    out.push_back(Vertices(o));
  }
  EXPECT_EQ(builder.UnjoinedHoleCount(), 0);
  return out;
}

using Strings = std::vector<std::string>;

TEST(PolygonBuilderTest, Regions) {
  struct Case {
    const char* what;
    std::vector<BoolOutline> add;
    std::vector<BoolOutline> subtract;
    Strings expected;
  } cases[] = {
      {"union of two boxes", {Box(0, 0, 10, 10), Box(5, 5, 15, 15)}, {},
       {"(0,0;10,0;10,5;15,5;15,15;5,15;5,10;0,10;0,0)"}},
      {"one rectangle", {Box(0, 0, 10, 20)}, {}, {"box(0,0;10,20)"}},
      {"square with a square hole", {Box(0, 0, 30, 30)}, {Box(10, 10, 20, 20)},
       {"(0,0;10,0;10,20;20,20;20,10;10,10;10,0;30,0;30,30;0,30;0,0)"}},
      {"two regions, left one first", {Box(50, 0, 60, 10), Box(0, 0, 10, 30)}, {},
       {"box(0,0;10,30)", "box(50,0;60,10)"}},
      // A box of no height between two squares adds no area, so it joins nothing.
      {"zero-height box between squares", {Box(0, 0, 1, 1), Box(2, 0, 3, 1), Box(1, 0, 2, 0)}, {},
       {"box(0,0;1,1)", "box(2,0;3,1)"}},
      {"zero-height box cuts nothing", {Box(0, 0, 30, 10)}, {Box(10, 5, 20, 5)}, {"box(0,0;30,10)"}},
  };
  for (const Case& c : cases) {
    BooleanOperator op;
    BoolOutlineList a, b;
    for (const BoolOutline& o : c.add) a.push_back(&o);
    for (const BoolOutline& o : c.subtract) b.push_back(&o);
    BoolEdgeList result;
    if (b.empty()) {
      op.OrLists(a, {}, result);
    } else {
      op.Subtract(a, b, result);
    }
    EXPECT_EQ(BuildFrom(result), c.expected) << c.what;
  }
}

TEST(PolygonBuilderTest, RoundsHalfAwayFromZero) {
  BoolEdgeList edges;
  edges.AddEdge(-2.5, -2.5, 2.5, -2.5);
  edges.AddEdge(2.5, 2.5, -2.5, 2.5);
  EXPECT_EQ(BuildFrom(edges), (Strings{"box(-3,-3;3,3)"}));
}

TEST(PolygonBuilderTest, HoleOfAHoleRegionAndTwoHoles) {
  // A frame with two holes side by side, and an island inside the first hole.
  BoolOutline outer = Box(0, 0, 100, 50), h1 = Box(10, 10, 40, 40), h2 = Box(60, 10, 90, 40),
              island = Box(20, 20, 30, 30);
  BooleanOperator op;
  BoolEdgeList frame, result;
  op.Subtract({&outer}, {&h1, &h2}, frame);
  BoolEdgeList islandEdges;
  BooleanEngine::AddObjectEdges(islandEdges, island);
  frame.AppendTake(islandEdges);
  op.MergeEdges(frame, result);
  PolygonBuilder builder;
  std::vector<BuiltObject> objects;
  builder.Build(result, objects, 0, 0);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(builder.UnjoinedHoleCount(), 0);
  EXPECT_EQ(Vertices(objects[0]), "box(20,20;30,30)");
  // Both holes reach the outer boundary: 4 + 2 * (4 + 2) + 1 vertices.
  EXPECT_EQ(objects[1].points.size(), 17u);
}

TEST(PolygonBuilderTest, EdgeLoopsOfARectangle) {
  BoolEdgeList edges, loops;
  edges.AddNamedEdge(0, 0, 10, 0, "b");
  edges.AddNamedEdge(10, 10, 0, 10, "t");
  PolygonBuilder builder;
  ASSERT_EQ(builder.BuildEdgeLoops(edges, loops), 1);
  ASSERT_EQ(loops.GetSize(), 4);
  const char* expected[] = {"0,0-10,0/1 b", "10,0-10,10/1 t", "0,10-10,10/2 t", "0,0-0,10/2 b"};
  for (int i = 0; i < 4; ++i) {
    const BoolEdge& e = *loops.GetAt(i);
    char text[64];
    snprintf(text, sizeof text, "%g,%g-%g,%g/%d %s", e.x1, e.y1, e.x2, e.y2, e.direction, e.Name());
    EXPECT_STREQ(text, expected[i]);
    EXPECT_EQ(e.sourceId, 0);
  }
}

TEST(PolygonBuilderTest, EdgeLoopsRunOuterCounterClockwiseThenHolesClockwise) {
  BoolOutline outer = Box(0, 0, 30, 30), hole = Box(10, 10, 20, 20), apart = Box(40, 0, 50, 10);
  BooleanOperator op;
  BoolEdgeList result, loops;
  op.Subtract({&outer, &apart}, {&hole}, result);
  PolygonBuilder builder;
  ASSERT_EQ(builder.BuildEdgeLoops(result, loops), 1);
  ASSERT_EQ(loops.GetSize(), 12);
  // Twice the signed area of a run of closed edges, each traversed in its direction.
  auto area = [&](int from, int to) {
    double a = 0;
    for (int i = from; i < to; ++i) {
      const BoolEdge& e = *loops.GetAt(i);
      double sx = e.x1, sy = e.y1, ex = e.x2, ey = e.y2;
      if (e.direction == 2) std::swap(sx, ex), std::swap(sy, ey);
      a += sx * ey - sy * ex;
    }
    return a;
  };
  EXPECT_EQ(area(0, 4), 2 * 900.0);
  EXPECT_EQ(area(4, 8), -2 * 100.0);
  EXPECT_EQ(area(8, 12), 2 * 100.0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(loops.GetAt(i)->sourceId, i < 8 ? 0 : 1) << i;
}

}  // namespace
