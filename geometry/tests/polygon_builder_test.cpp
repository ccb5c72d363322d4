#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "geometry/grid_round.h"
#include "geometry/path_edge_loop.h"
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
      // The cut reaches the outline's bottom on the plane's lowest row.
      {"hole over the lowest row", {Box(0, INT32_MIN, 30, INT32_MIN + 30)}, {Box(10, INT32_MIN + 10, 20, INT32_MIN + 20)},
       {"(0,-2147483648;10,-2147483648;10,-2147483628;20,-2147483628;20,-2147483638;10,-2147483638;10,-2147483648;30,-2147483648;30,-2147483618;0,-2147483618;0,-2147483648)"}},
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

// One simple outline without the sweep gives what the sweep gives: the edges built as they are, and
// (as the editor cleans a new polygon) the outline ANDed with itself and built. Random star-shaped
// outlines (any angles), rectilinear bands whose sides jog (vertical leftmost sides, ties) and outlines
// in every quadrant; the refused forms fall to the sweep.
TEST(PolygonBuilderTest, SimpleOutlinesBuildAsTheSweepBuildsThem) {
  uint32_t seed = 20261217;
  const auto next = [&](uint32_t n) { return seed = seed * 1664525u + 1013904223u, int32_t((seed >> 8) % n); };
  const auto swept = [](const std::vector<Point>& pts, bool self_and) {
    BoolOutline o;
    o.kind = kOutlinePolygon;
    o.points = pts.data();
    o.count = int32_t(pts.size());
    o.box = kEmptyBox;
    for (const Point& p : pts) GrowBox(o.box, p.x, p.y);
    BoolEdgeList edges;
    if (self_and) {
      const BoolOutline copy = o;
      BooleanOperator op;
      EXPECT_EQ(op.AndAll({&o, &copy}, edges), 1);
    } else {
      BooleanEngine::AddObjectEdges(edges, o);
    }
    PolygonBuilder builder;
    std::vector<BuiltObject> objects;
    builder.Build(edges, objects, 7, 3);
    return objects.size() == 1 ? Vertices(objects[0]) : std::string("none");
  };
  int built = 0, rectangles = 0;
  for (int t = 0; t < 3000; ++t) {
    std::vector<Point> pts;
    const int32_t cx = next(400000) - 200000, cy = next(400000) - 200000;
    if (t % 2 == 0) {
      const int n = 3 + next(9);
      std::vector<int32_t> turns;
      for (int i = 0; i < n; ++i) turns.push_back(next(36000));
      std::sort(turns.begin(), turns.end());
      for (int32_t a : turns) {
        const double r = 500 + next(5000), u = a * 3.14159265358979 / 18000;
        pts.push_back({cx + int32_t(std::lround(r * std::cos(u))), cy + int32_t(std::lround(r * std::sin(u)))});
      }
    } else {
      // Up the left side in jogs, back down the right side one width over.
      std::vector<Point> left;
      int32_t y = cy;
      const int32_t width = 200 + next(2000);
      for (int i = 0, n = 1 + next(4); i < n; ++i) {
        const int32_t x = cx + (next(3) == 0 ? 0 : next(3000) - 1500), top = y + 500 + next(3000);
        left.push_back({x, y});
        left.push_back({next(2) ? x : x + next(1000) - 500, top});
        y = top;
      }
      pts = left;
      for (auto it = left.rbegin(); it != left.rend(); ++it) pts.push_back({it->x + width, it->y});
    }
    if (next(2)) std::reverse(pts.begin(), pts.end());
    pts.push_back(pts.front());
    BuiltObject object;
    if (!PolygonBuilder::BuildSimple(pts.data(), int(pts.size()), 7, 3, &object)) continue;
    ++built;
    rectangles += object.kind == kOutlineRectangle;
    EXPECT_EQ(object.layer, 7);
    EXPECT_EQ(object.group, 3);
    const std::string simple = Vertices(object);
    EXPECT_EQ(simple, swept(pts, false)) << ToText(pts.data(), int(pts.size()));
    EXPECT_EQ(simple, swept(pts, true)) << ToText(pts.data(), int(pts.size()));
  }
  EXPECT_GT(built, 1500);
  EXPECT_GT(rectangles, 20);

  const std::vector<std::vector<Point>> refused = {
      {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}},                          // crosses itself
      {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}},                  // touches itself at a vertex
      {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},                  // collinear vertices
      {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}},                // a repeated vertex
      {{0, 0}, {10, 0}, {20, 0}, {0, 0}},                                    // no area
      // A C opening to the left: two leftmost sides.
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 7}, {5, 7}, {5, 3}, {0, 3}, {0, 0}}};
  for (const std::vector<Point>& pts : refused) {
    BuiltObject object;
    object.layer = 99;
    EXPECT_FALSE(PolygonBuilder::BuildSimple(pts.data(), int(pts.size()), 7, 3, &object)) << ToText(pts.data(), int(pts.size()));
    EXPECT_EQ(object.layer, 99);
  }
}

// Computed ends a few ulps off an integer: the near-vertical edge had no column of the sweep between its
// ends, the horizontal edge ending on it broke the sweep's order and the build crashed. Snapped, both
// lists build alike.
TEST(PolygonBuilderTest, EndsAFewUlpsOffAnIntegerBuildAsTheIntegers) {
  const double off = -502.00000000000006;
  ASSERT_NE(off, -502.0);
  auto build = [](double x) {
    BoolEdgeList edges;
    edges.AddEdge(x, 117127, -502, 116757);
    edges.AddEdge(-502, 116812, -1402, 116812);
    edges.AddEdge(-1402, 116812, x, 117127);
    return BuildFrom(edges);
  };
  EXPECT_EQ(build(off), build(-502));
  struct Case { double in, out; };
  for (const Case& c : {Case{off, -502}, Case{1e-10, 0}, Case{-3.0000000001, -3}, Case{2.000000002, 2.000000002},
                        Case{0.5, 0.5}, Case{1e16 + 2, 1e16 + 2}}) {
    EXPECT_EQ(OnGrid(c.in), c.out) << c.in;
  }
}

}  // namespace

namespace {

// The outline of a path through `centre` as the converter and the editor build it: the path's edge loop
// and one union sweep over it.
std::vector<BuiltObject> PathObjects(const std::vector<Point>& centre, int width, int endType,
                                     PolygonBuilder& builder) {
  PathLoopInput in;
  in.centre = centre.data();
  in.count = centre.size();
  in.half_width = width / 2.0;
  in.end_type = endType;
  std::vector<PathEdge> loop;
  std::vector<BuiltObject> objects;
  if (!BuildPathEdgeLoop(in, PathLoopOptions::Converter(), &loop)) return objects;
  BoolEdgeList edges;
  for (const PathEdge& e : loop) edges.AddEdge(e.x1, e.y1, e.x2, e.y2);
  EXPECT_EQ(builder.Build(edges, objects, 7, 3), 1);
  return objects;
}

// Whether an object is one the layout database takes: a rectangle of area, or a closed ring of at
// least three distinct vertices (rounding repeats some) enclosing positive area.
bool ValidObject(const BuiltObject& o) {
  if (o.kind == kOutlineRectangle) return o.box.left < o.box.right && o.box.bottom < o.box.top;
  const std::vector<Point>& p = o.points;
  if (p.size() < 4 || !(p.front() == p.back())) return false;
  int64_t twice = 0;
  size_t distinct = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    distinct += !(p[i] == p[i + 1]);
    twice += int64_t(p[i].x) * p[i + 1].y - int64_t(p[i + 1].x) * p[i].y;
  }
  return distinct >= 3 && twice > 0;
}

// Paths whose loops the sweep could not keep in order, and crashed on: the first has an edge from
// (-1.5000000000000002, 4.52...) to (-1.5, 2), one ulp wide at a half unit, so no column lies between its
// ends and the near-integer snap does not apply; in the second three edges meet at (-2, 1) and a crossing
// rounds one ulp off that column.
TEST(PolygonBuilderTest, PathsWithPiecesNarrowerThanAColumnBuildOnePolygon) {
  struct Case {
    std::vector<Point> centre;
    int width, endType;
  } cases[] = {
      {{{0, 0}, {2, 0}, {2, 2}, {5, 3}, {6, 1}}, 7, 2},
      {{{0, 0}, {1, 2}, {-1, 3}, {-1, 1}}, 8, 0},
  };
  for (const Case& c : cases) {
    PolygonBuilder builder;
    const std::vector<BuiltObject> objects = PathObjects(c.centre, c.width, c.endType, builder);
    ASSERT_EQ(objects.size(), 1u) << ToText(c.centre.data(), int(c.centre.size()));
    EXPECT_TRUE(ValidObject(objects[0])) << Vertices(objects[0]);
    EXPECT_EQ(builder.UnjoinedHoleCount(), 0);
  }
}

// Tiny paths whose loops overlap themselves at every corner, with ends off the grid by rounding: each
// builds into valid objects, one region per path.
TEST(PolygonBuilderTest, TinyRandomPathsBuildValidObjects) {
  uint32_t state = 12345;
  auto next = [&](uint32_t n) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state % n;
  };
  PolygonBuilder builder;
  int built = 0;
  for (int run = 0; run < 20000; ++run) {
    std::vector<Point> centre(3 + next(3));
    for (size_t i = 1; i < centre.size(); ++i)
      centre[i] = {centre[i - 1].x + int(next(7)) - 3, centre[i - 1].y + int(next(7)) - 3};
    const int width = 1 + int(next(8)), endType = int(next(3));
    const std::vector<BuiltObject> objects = PathObjects(centre, width, endType, builder);
    const std::string path = ToText(centre.data(), int(centre.size())) + " width " + std::to_string(width) +
                             " type " + std::to_string(endType);
    EXPECT_EQ(builder.UnjoinedHoleCount(), 0) << path;
    for (const BuiltObject& o : objects) EXPECT_TRUE(ValidObject(o)) << path << ": " << Vertices(o);
    built += !objects.empty();
    if (HasFailure()) break;
  }
  EXPECT_GT(built, 15000);
}

}  // namespace

TEST(PolygonBuilderTest, ReusedEnginesRebuildAFrameOfManyHolesAlike) {
  // A frame with 50,000 holes is one polygon of over 250,000 vertices: its vertex list is handed over
  // rather than copied, and both engines' pools grow so large that they are given back after the run.
  // The same two engines then build a plain box, and the frame again, exactly as the first time.
  std::vector<BoolOutline> holes;
  for (int i = 0; i < 250; ++i)
    for (int j = 0; j < 200; ++j) holes.push_back(Box(10 + 20 * i, 10 + 20 * j, 20 + 20 * i, 20 + 20 * j));
  const BoolOutline frame = Box(0, 0, 5010, 4010), box = Box(0, 0, 7, 9);
  BoolOutlineList cut;
  for (const BoolOutline& h : holes) cut.push_back(&h);
  BooleanOperator op;
  PolygonBuilder builder;
  auto build = [&](const BoolOutlineList& minus) {
    BoolEdgeList edges;
    if (minus.empty()) {
      op.OrLists({&box}, {}, edges);
    } else {
      op.Subtract({&frame}, minus, edges);
    }
    std::vector<BuiltObject> objects;
    builder.Build(edges, objects, 0, 0);
    EXPECT_EQ(builder.UnjoinedHoleCount(), 0);
    return objects;
  };
  const std::vector<BuiltObject> first = build(cut);
  ASSERT_EQ(first.size(), 1u);
  // Each hole adds its corners and its entry corner again; its cut ends on the corner of the hole below,
  // or, under the lowest row, on a new point of the frame's side: 5 + 50,000 * 5 + 250.
  EXPECT_EQ(first[0].points.size(), 250255u);
  const std::vector<BuiltObject> plain = build({});
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(Vertices(plain[0]), "box(0,0;7,9)");
  const std::vector<BuiltObject> again = build(cut);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].points == first[0].points);
  EXPECT_EQ(ToText(again[0].box), ToText(first[0].box));
}

namespace {

std::string ObjectText(const BuiltObject& o) {
  return std::to_string(o.kind) + " " + std::to_string(o.layer) + " " + std::to_string(o.group) + " " +
         ToText(o.box) + " " + Vertices(o);
}

// BuildSeparated on a copy of the list gives what Build gives, object for object.
void ExpectSeparatedBuildsAsSwept(const BoolEdgeList& edges) {
  BoolEdgeList first, second;
  first.CopyFrom(edges);
  second.CopyFrom(edges);
  PolygonBuilder swept, separated;
  std::vector<BuiltObject> expected, got;
  swept.Build(first, expected, 5, 2);
  got.emplace_back();  // appended after what the list holds
  separated.BuildSeparated(second, got, 5, 2);
  ASSERT_EQ(got.size(), expected.size() + 1);
  EXPECT_EQ(separated.UnjoinedHoleCount(), swept.UnjoinedHoleCount());
  int wrong = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    if (ObjectText(got[i + 1]) != ObjectText(expected[i]) && ++wrong < 4)
      ADD_FAILURE() << i << ": " << ObjectText(got[i + 1]) << " expected " << ObjectText(expected[i]);
  EXPECT_EQ(wrong, 0);
}

// The boxes merged, then built both ways.
void ExpectSeparatedMergeBuildsAsSwept(const std::vector<BoolOutline>& boxes) {
  BoolOutlineList list;
  for (const BoolOutline& o : boxes) list.push_back(&o);
  BoolEdgeList edges;
  BooleanOperator engine;
  engine.MergeObjects(list, edges);
  ExpectSeparatedBuildsAsSwept(edges);
}

}  // namespace

// Rectangles joined only through a vertical side the list does not hold (the builder puts it between
// the ends of a column): a box with a smaller one against its right side, next to lone boxes.
TEST(PolygonBuilderTest, SeparatedRectanglesJoinedByASideStayOnePolygon) {
  std::vector<BoolOutline> boxes;
  for (int k = 0; k < 400; ++k) {
    const int x = k * 100;
    boxes.push_back(Box(x, 0, x + 10, 30));
    boxes.push_back(Box(x + 10, 10, x + 20, 20));
    boxes.push_back(Box(x + 50, 1000, x + 60 + k % 7, 1010));
  }
  ExpectSeparatedMergeBuildsAsSwept(boxes);
}

// Rectangles whose columns hold other regions' ends: a staircase below (an end and a start there, a
// piece passing), a region's left side above, and a region whose right side runs along a rectangle's
// left side and so joins it. Each builds as the full sweep builds it.
TEST(PolygonBuilderTest, SeparatedRectanglesSharingColumnsBuildAsTheSweep) {
  std::vector<BoolOutline> boxes;
  for (int k = 0; k < 400; ++k) {
    const int x = k * 100;
    boxes.push_back(Box(x + 20, 500, x + 40, 520));  // lone
    boxes.push_back(Box(x, 80, x + 20, 120));         // the staircase at column x + 20 below it
    boxes.push_back(Box(x + 20, 110, x + 30, 120));
    boxes.push_back(Box(x + 40, 700, x + 60, 720));   // a left side at column x + 40 above it
    boxes.push_back(Box(x + 60, 300, x + 70, 310));   // joined along its left side
    boxes.push_back(Box(x + 45, 250, x + 60, 350));
    boxes.push_back(Box(x + 70, 900 + k % 5, x + 80, 930));  // lone, a column shared with the one below
  }
  ExpectSeparatedMergeBuildsAsSwept(boxes);
}

// BuildSeparated makes lone rectangles without the sweep and must give Build's objects in Build's
// order, over operator results of boxes that overlap, share sides, touch at corners and end in common
// columns, with slanted triangles among them.
TEST(PolygonBuilderTest, SeparatedRectanglesBuildAsTheSweepBuildsThem) {
  struct Case {
    const char* what;
    int operation;  // 0 AND, 1 MINUS, 2 OR, 3 XOR
    int step;       // grid step of the boxes' corners
    bool triangles;
    int spread = 200;  // corners on a spread x spread grid
    int count = 1600;  // shapes
  };
  const Case cases[] = {
      {"OR", 2, 1000, false},
      {"XOR", 3, 1000, false},
      {"AND", 0, 1000, false, 100, 6000},
      {"MINUS", 1, 1000, false},
      {"OR with triangles", 2, 1000, true},
      {"XOR with triangles", 3, 1000, true},
      {"OR, every corner on a coarse grid", 2, 1, false},
  };
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
      uint64_t state = seed * 0x9E3779B97F4A7C15ull;
      auto next = [&state](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int((state >> 33) % uint64_t(n));
      };
      std::vector<BoolOutline> a, b;
      std::vector<std::vector<Point>> rings;
      rings.reserve(size_t(c.count));
      for (int k = 0; k < c.count; ++k) {
        std::vector<BoolOutline>& set = k % 2 ? b : a;
        if (c.triangles && k % 8 == 0) {
          const int x = next(c.spread) * c.step, y = next(c.spread) * c.step;
          rings.push_back({{x, y}, {x + (next(4) + 1) * c.step, y + next(3) * c.step}, {x + next(3) * c.step, y + (next(4) + 1) * c.step}});
          BoolOutline o;
          o.kind = kOutlinePolygon;
          o.points = rings.back().data();
          o.count = 3;
          set.push_back(o);
          continue;
        }
        // A quarter of the corners on the grid (shared sides, corners and columns), the rest anywhere.
        auto at = [&](int cells) { return cells * c.step + (next(4) == 0 ? 0 : next(c.step)); };
        const int x = at(next(c.spread)), y = at(next(c.spread));
        set.push_back(Box(x, y, x + at(next(3) + 1), y + at(next(3) + 1)));
      }
      BoolOutlineList la, lb;
      for (const BoolOutline& o : a) la.push_back(&o);
      for (const BoolOutline& o : b) lb.push_back(&o);
      BoolEdgeList edges;
      BooleanOperator engine;
      switch (c.operation) {
        case 0: engine.AndLists(la, lb, edges); break;
        case 1: engine.Subtract(la, lb, edges); break;
        case 2: engine.OrLists(la, lb, edges); break;
        default: engine.XorLists(la, lb, edges); break;
      }
      ASSERT_GE(edges.GetSize(), 1024);
      ExpectSeparatedBuildsAsSwept(edges);
    }
  }
}

// Operations that leave lone rectangles out of the sweep build what the full sweep's result builds,
// object for object: fields of boxes apart, touching at sides and corners, overlapping, repeated, of no
// area, with triangles among them, on a fine and on a coarse grid (shared columns), through
// MergeObjects, OrLists, AndLists, Subtract and XorLists.
TEST(PolygonBuilderTest, LoneRectanglesApartBuildAsTheFullMerge) {
  // Rings of four bars, each with an island in its hole (lone, inside another region's hole), and
  // boxes apart between the rings.
  {
    std::vector<BoolOutline> outlines;
    for (int i = 0; i < 120; ++i) {
      const int x = (i % 12) * 100, y = (i / 12) * 100;
      outlines.push_back(Box(x, y, x + 60, y + 10));
      outlines.push_back(Box(x, y + 50, x + 60, y + 60));
      outlines.push_back(Box(x, y + 10, x + 10, y + 50));
      outlines.push_back(Box(x + 50, y + 10, x + 60, y + 50));
      outlines.push_back(Box(x + 25, y + 25, x + 35, y + 35));
      outlines.push_back(Box(x + 75, y + 75, x + 90, y + 95));
    }
    BoolOutlineList all;
    for (const BoolOutline& o : outlines) all.push_back(&o);
    std::vector<std::string> texts[2];
    for (const bool apart : {false, true}) {
      BooleanOperator op;
      BoolEdgeList edges;
      ASSERT_EQ(op.MergeObjects(all, edges, apart), 1);
      PolygonBuilder builder;
      std::vector<BuiltObject> built;
      builder.BuildSeparated(edges, built, 0, 0);
      for (const BuiltObject& o : built) texts[apart].push_back(ObjectText(o));
    }
    ASSERT_EQ(texts[0].size(), 360u);
    EXPECT_EQ(texts[1], texts[0]);
  }
  std::mt19937 rng(977);
  for (int round = 0; round < 24; ++round) {
    const int step = round % 3 == 0 ? 100 : 1;
    const int count = 500 + static_cast<int>(rng() % 3000);
    const int field = (round % 4 == 0 ? 40 : 200) * step + static_cast<int>(std::sqrt(double(count))) * 60 * step;
    std::uniform_int_distribution<int> at(0, field / step), side(0, 40);
    std::vector<BoolOutline> outlines;
    std::vector<std::vector<Point>> rings;
    outlines.reserve(size_t(count));
    rings.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
      const int l = at(rng) * step, b = at(rng) * step, w = side(rng) * step, h = side(rng) * step;
      if (rng() % 9 == 0) {
        rings.push_back({{l, b}, {l + w + step, b + h / 2}, {l + w / 2, b + h + step}, {l, b}});
        BoolOutline o;
        o.kind = kOutlinePolygon;
        o.points = rings.back().data();
        o.count = 4;
        o.box = {l, b, l + w + step, b + h + step};
        outlines.push_back(o);
      } else {
        outlines.push_back(Box(l, b, l + w, b + h));
        if (rng() % 50 == 0) outlines.push_back(outlines.back());
      }
    }
    const size_t half = outlines.size() / 2;
    BoolOutlineList all, p, q;
    for (size_t i = 0; i < outlines.size(); ++i) (i < half ? p : q).push_back(&outlines[i]), all.push_back(&outlines[i]);
    // The merges write the lone rectangles, XOR too, the subtraction p's only, AND none; the last three
    // take them apart only where no side is slanted, so they also run on the boxes alone.
    BoolOutlineList pBoxes, qBoxes;
    for (const BoolOutline* o : p) if (o->kind == kOutlineRectangle) pBoxes.push_back(o);
    for (const BoolOutline* o : q) if (o->kind == kOutlineRectangle) qBoxes.push_back(o);
    for (const char* which : {"MergeObjects", "OrLists", "AndLists", "Subtract", "XorLists", "AndLists boxes",
                              "Subtract boxes", "XorLists boxes"}) {
      const std::string name = which;
      std::vector<std::string> texts[2];
      int results[2] = {0, 0};
      const bool boxes = name.find(" boxes") != std::string::npos;
      const BoolOutlineList& a = boxes ? pBoxes : p;
      const BoolOutlineList& b = boxes ? qBoxes : q;
      for (const bool apart : {false, true}) {
        BooleanOperator op;
        BoolEdgeList edges;
        results[apart] = name == "MergeObjects"      ? op.MergeObjects(all, edges, apart)
                         : name == "OrLists"         ? op.OrLists(a, b, edges, apart)
                         : name.rfind("And", 0) == 0 ? op.AndLists(a, b, edges, apart)
                         : name.rfind("Sub", 0) == 0 ? op.Subtract(a, b, edges, apart)
                                                     : op.XorLists(a, b, edges, apart);
        PolygonBuilder builder;
        std::vector<BuiltObject> built;
        builder.BuildSeparated(edges, built, 0, 0);
        for (const BuiltObject& o : built) texts[apart].push_back(ObjectText(o));
      }
      EXPECT_EQ(results[1], results[0]) << "round " << round << " " << name;
      ASSERT_FALSE(texts[0].empty()) << "round " << round << " " << name;
      ASSERT_EQ(texts[0].size(), texts[1].size()) << "round " << round << " " << name;
      for (size_t i = 0; i < texts[0].size(); ++i)
        ASSERT_EQ(texts[1][i], texts[0][i]) << "round " << round << " object " << i << " " << name;
    }
  }
}

namespace {

// The object without the vertices where its outline runs straight on. Where a hole's outline is made of
// pieces of several edges along one line, the full sweep may leave their joints in the object or not,
// by what else its columns hold (so leaving anything out of the sweep can change them).
BuiltObject& WithoutStraightVertices(BuiltObject& o) {
  std::vector<Point>& v = o.points;
  for (bool again = true; again && v.size() > 4;) {
    again = false;
    for (size_t k = 1; k + 1 < v.size(); ++k) {
      const Point& a = v[k - 1];
      const Point& b = v[k];
      const Point& c = v[k + 1];
      const bool straight = (a.x == b.x && b.x == c.x && (a.y < b.y) == (b.y < c.y)) ||
                            (a.y == b.y && b.y == c.y && (a.x < b.x) == (b.x < c.x));
      if (straight) {
        v.erase(v.begin() + long(k));
        again = true;
        break;
      }
    }
  }
  return o;
}

std::vector<Point> RingOf(const BuiltObject& o) {
  if (o.kind == kOutlineRectangle)
    return {{o.box.left, o.box.bottom}, {o.box.right, o.box.bottom}, {o.box.right, o.box.top}, {o.box.left, o.box.top}};
  std::vector<Point> v(o.points.begin(), o.points.end());
  if (v.size() > 1 && v.front() == v.back()) v.pop_back();
  return v;
}

// The region a rectilinear object bounds, told apart from its outline: the object's parts (cells of the
// grid of its own vertices, inside where the outline winds round them, joined across sides, not at
// corners), each as the x spans of its rows with equal rows merged, which no spike, bridge, straight
// vertex or start of the outline changes. `surplus`: how much longer the outline is than the region's
// boundary, the length of its parts of no width.
struct Parts {
  std::vector<std::string> texts;
  long long surplus = 0;
};

Parts PartsOf(const BuiltObject& o) {
  const std::vector<Point> v = RingOf(o);
  std::vector<int> xs, ys;
  for (const Point& p : v) xs.push_back(p.x), ys.push_back(p.y);
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  const int w = int(xs.size()) - 1, h = int(ys.size()) - 1;
  Parts parts;
  if (w < 1 || h < 1) return parts;
  // Winding of each cell: the vertical sides left of it, up +1 and down -1 (counter-clockwise).
  std::vector<int> wind(size_t(w) * size_t(h), 0);
  for (size_t k = 0; k < v.size(); ++k) {
    const Point& a = v[k];
    const Point& b = v[(k + 1) % v.size()];
    parts.surplus += std::abs(b.x - a.x) + std::abs(b.y - a.y);
    if (a.x != b.x) continue;
    const int i = int(std::lower_bound(xs.begin(), xs.end(), a.x) - xs.begin());
    const int j0 = int(std::lower_bound(ys.begin(), ys.end(), std::min(a.y, b.y)) - ys.begin());
    const int j1 = int(std::lower_bound(ys.begin(), ys.end(), std::max(a.y, b.y)) - ys.begin());
    for (int j = j0; j < j1; ++j)
      for (int c = i; c < w; ++c) wind[size_t(j) * size_t(w) + size_t(c)] += b.y > a.y ? -1 : 1;
  }
  const auto in = [&](int i, int j) { return i >= 0 && j >= 0 && i < w && j < h && wind[size_t(j) * size_t(w) + size_t(i)] != 0; };
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      if (!in(i, j)) continue;
      if (!in(i - 1, j)) parts.surplus -= ys[size_t(j) + 1] - ys[size_t(j)];
      if (!in(i + 1, j)) parts.surplus -= ys[size_t(j) + 1] - ys[size_t(j)];
      if (!in(i, j - 1)) parts.surplus -= xs[size_t(i) + 1] - xs[size_t(i)];
      if (!in(i, j + 1)) parts.surplus -= xs[size_t(i) + 1] - xs[size_t(i)];
    }
  std::vector<int> part(wind.size(), -1);
  int count = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      if (!in(i, j) || part[size_t(j) * size_t(w) + size_t(i)] >= 0) continue;
      std::vector<std::pair<int, int>> stack = {{i, j}};
      part[size_t(j) * size_t(w) + size_t(i)] = count;
      while (!stack.empty()) {
        const auto [ci, cj] = stack.back();
        stack.pop_back();
        for (const auto& [ni, nj] : {std::pair{ci - 1, cj}, std::pair{ci + 1, cj}, std::pair{ci, cj - 1}, std::pair{ci, cj + 1}})
          if (in(ni, nj) && part[size_t(nj) * size_t(w) + size_t(ni)] < 0) {
            part[size_t(nj) * size_t(w) + size_t(ni)] = count;
            stack.push_back({ni, nj});
          }
      }
      ++count;
    }
  for (int c = 0; c < count; ++c) {
    std::string text = std::to_string(o.layer) + " " + std::to_string(o.group), row, last;
    int from = 0;
    for (int j = 0; j <= h; ++j) {
      row.clear();
      for (int i = 0; j < h && i < w; ++i) {
        const bool here = part[size_t(j) * size_t(w) + size_t(i)] == c;
        const bool before = i > 0 && part[size_t(j) * size_t(w) + size_t(i) - 1] == c;
        if (here && !before) row += " " + std::to_string(xs[size_t(i)]);
        if (here && (i + 1 == w || part[size_t(j) * size_t(w) + size_t(i) + 1] != c)) row += "-" + std::to_string(xs[size_t(i) + 1]);
      }
      if (j > 0 && row == last) continue;
      if (j > 0 && !last.empty()) text += " [" + std::to_string(ys[size_t(from)]) + "," + std::to_string(ys[size_t(j)]) + "]" + last;
      last = row;
      from = j;
    }
    parts.texts.push_back(text);
  }
  return parts;
}

}  // namespace

// Small clusters of rectangles built apart from the sweep give the full sweep's objects in its order:
// clusters of one to nine boxes (beyond the cluster limit too) of both operands that overlap, nest,
// coincide, share sides and corners, close rings around a hole and pinch at corners, on a grid (shared
// columns between clusters, sides along one another) and off it, in lists below and above the separated
// build's minimum, also where the separated build cannot place them and sweeps them too, and those
// whose regions only the builder decides (a hole, a corner), which the merges sweep with the rest and
// the others sweep and build on their own. The merges'
// objects are the sweep's but for straight vertices. Where the sides of the two operands run along one
// another, the sweep of AND, MINUS and XOR may leave a spike of no width or not by what else its columns
// hold, and a spike may move the object's start or its place in the order: their objects bound the
// sweep's regions, in the order of where those complete, and every object whose sweep left no spike is
// the sweep's, in its order.
TEST(PolygonBuilderTest, RectangleClustersApartBuildAsTheFullSweep) {
  std::mt19937 rng(4107);
  size_t madeApart[2] = {0, 0};  // by the merges and by the other operations
  for (int round = 0; round < 48; ++round) {
    const int step = round % 2 ? 10 : 1;
    const bool offGrid = round % 4 >= 2;
    // Round 7 holds enough clusters for the operations to build them on several threads.
    const int clusters = round % 5 == 0 ? 20 : round == 7 ? 20000 : 300 + int(rng() % 700);
    const int side = int(std::sqrt(double(clusters))) + 1;
    std::uniform_int_distribution<int> cells(0, 6), count(1, 9), kind(0, 9);
    std::vector<BoolOutline> p, q;
    for (int c = 0; c < clusters; ++c) {
      // Each cluster in a square of its own, some squares side by side with a neighbour's columns.
      const int spacing = 16 * step * (offGrid ? 8 : 1);
      const int ox = (c % side) * spacing * (round % 3 == 0 ? 1 : 2), oy = (c / side) * spacing * 2;
      const int n = count(rng);
      const int shape = kind(rng);
      for (int k = 0; k < n; ++k) {
        const bool ofQ = rng() % 2;
        int l = cells(rng), b = cells(rng), r = l + 1 + cells(rng) % 3, t = b + 1 + cells(rng) % 3;
        if (shape == 0 && k < 4) {  // a ring of four bars around a hole
          const int bars[4][4] = {{0, 0, 5, 1}, {0, 4, 5, 5}, {0, 1, 1, 4}, {4, 1, 5, 4}};
          l = bars[k][0], b = bars[k][1], r = bars[k][2], t = bars[k][3];
        } else if (shape == 1 && k < 2) {  // two boxes meeting at a corner
          l = k * 2, b = k * 2, r = l + 2, t = b + 2;
        } else if (shape == 2 && k < 3) {  // boxes nested in one another, or sharing sides inside
          l = k, b = k == 2 ? 1 : k, r = 6 - k, t = 6 - (k == 2 ? 1 : k);
        } else if (shape == 3 && k % 2 == 1) {  // a box repeated, in either operand
          const std::vector<BoolOutline>& from = rng() % 2 ? q : p;
          if (!from.empty()) {
            const BoolOutline last = from.back();
            (ofQ ? q : p).push_back(last);
            continue;
          }
        }
        // Off the grid: each side somewhere within its grid cell.
        const auto line = [&](int v) { return offGrid ? 8 * v + int(rng() % 8) : v; };
        (ofQ ? q : p)
            .push_back(Box(ox + line(l) * step, oy + line(b) * step, ox + line(r) * step, oy + line(t) * step));
      }
    }
    BoolOutlineList lp, lq, all;
    for (const BoolOutline& o : p) lp.push_back(&o), all.push_back(&o);
    for (const BoolOutline& o : q) lq.push_back(&o), all.push_back(&o);
    for (const char* which : {"MergeObjects", "OrLists", "AndLists", "Subtract", "XorLists"}) {
      const std::string name = which;
      const bool merge = name == "MergeObjects" || name == "OrLists";
      std::vector<std::string> texts[2];
      std::vector<BuiltObject> kept[2];
      int results[2] = {0, 0};
      for (const bool apart : {false, true}) {
        BooleanOperator op;
        std::vector<ApartObject> objects;
        if (apart) op.BuildApartInto(&objects);
        BoolEdgeList edges;
        results[apart] = name == "MergeObjects" ? op.MergeObjects(all, edges, apart)
                         : name == "OrLists"    ? op.OrLists(lp, lq, edges, apart)
                         : name == "AndLists"   ? op.AndLists(lp, lq, edges, apart)
                         : name == "Subtract"   ? op.Subtract(lp, lq, edges, apart)
                                                : op.XorLists(lp, lq, edges, apart);
        madeApart[!merge] += objects.size();
        // A completion point off the whole numbers leaves the places in doubt: everything is swept, the
        // objects made apart by their outlines' edges.
        if (apart && name == "MergeObjects" && round % 3 == 0 && !objects.empty()) objects[0].x += 0.5;
        PolygonBuilder builder;
        std::vector<BuiltObject> built;
        if (apart)
          builder.BuildSeparated(edges, built, 4, 1, &objects);
        else
          builder.Build(edges, built, 4, 1);
        EXPECT_TRUE(objects.empty());
        for (BuiltObject& o : built) texts[apart].push_back(ObjectText(WithoutStraightVertices(o)));
        kept[apart] = std::move(built);
      }
      const std::string trace = "round " + std::to_string(round) + " " + name;
      EXPECT_EQ(results[1], results[0]) << trace;
      if (merge) {
        for (size_t i = 0; i < std::min(texts[0].size(), texts[1].size()); ++i)
          ASSERT_EQ(texts[1][i], texts[0][i]) << trace << " object " << i;
        ASSERT_EQ(texts[0].size(), texts[1].size()) << trace;
        continue;
      }
      // Both runs bound the same parts.
      std::vector<std::string> all[2];
      std::vector<Parts> own[2];
      std::set<std::string> altered;  // parts of an object with a piece of no width or of several parts
      for (const bool apart : {false, true})
        for (const BuiltObject& o : kept[apart]) {
          own[apart].push_back(PartsOf(o));
          const Parts& made = own[apart].back();
          EXPECT_GE(made.surplus, 0) << trace;
          all[apart].insert(all[apart].end(), made.texts.begin(), made.texts.end());
          if (made.surplus > 0 || made.texts.size() > 1) altered.insert(made.texts.begin(), made.texts.end());
        }
      for (const bool apart : {false, true}) std::sort(all[apart].begin(), all[apart].end());
      ASSERT_EQ(all[0].size(), all[1].size()) << trace;
      for (size_t i = 0; i < all[0].size(); ++i) ASSERT_EQ(all[1][i], all[0][i]) << trace << " part " << i;
      // Every other object is the sweep's, in the sweep's order.
      std::vector<std::string> plain[2];
      for (const bool apart : {false, true})
        for (size_t i = 0; i < kept[apart].size(); ++i) {
          bool any = false;
          for (const std::string& t : own[apart][i].texts) any = any || altered.count(t);
          if (!any) plain[apart].push_back(texts[apart][i]);
        }
      ASSERT_EQ(plain[1].size(), plain[0].size()) << trace;
      for (size_t i = 0; i < plain[0].size(); ++i) ASSERT_EQ(plain[1][i], plain[0][i]) << trace << " object " << i;
    }
  }
  EXPECT_GT(madeApart[0], 10000u);
  EXPECT_GT(madeApart[1], 10000u);
}

// The objects made apart are ordered by their points packed as offsets from the least x and y, and
// read back from those keys: places across the plane (below zero, both ends of the range, one column
// or row shared by far-apart groups) come in the full merge's order.
TEST(PolygonBuilderTest, ObjectsApartAcrossThePlaneBuildAsTheFullMerge) {
  const int places[] = {-1000000000, -999999000, -70000, 0, 3000, 999990000};
  std::vector<BoolOutline> outlines;
  for (const int x : places)
    for (const int y : places) {
      outlines.push_back(Box(x, y, x + 40, y + 30));                  // lone
      outlines.push_back(Box(x + 100, y, x + 160, y + 50));           // a cluster of two
      outlines.push_back(Box(x + 140, y + 20, x + 200, y + 90));
      outlines.push_back(Box(x + 300, y + 500, x + 340, y + 560));    // lone, completing above
      outlines.push_back(Box(x + 400, y, x + 500, y + 100));          // a ring of four bars
      outlines.push_back(Box(x + 400, y + 400, x + 500, y + 500));
      outlines.push_back(Box(x + 400, y + 100, x + 420, y + 400));
      outlines.push_back(Box(x + 480, y + 100, x + 500, y + 400));
      outlines.push_back(Box(x + 450, y - 300, x + 500, y - 250));    // lone, in the ring's last column
    }
  BoolOutlineList all;
  for (const BoolOutline& o : outlines) all.push_back(&o);
  std::vector<std::string> texts[2];
  for (const bool apart : {false, true}) {
    BooleanOperator op;
    std::vector<ApartObject> objects;
    if (apart) op.BuildApartInto(&objects);
    BoolEdgeList edges;
    ASSERT_EQ(op.MergeObjects(all, edges, apart), 1);
    if (apart) {
      ASSERT_EQ(objects.size(), 4 * std::size(places) * std::size(places));  // the rings are swept
    }
    PolygonBuilder builder;
    std::vector<BuiltObject> built;
    builder.BuildSeparated(edges, built, 0, 0, apart ? &objects : nullptr);
    for (BuiltObject& o : built) texts[apart].push_back(ObjectText(WithoutStraightVertices(o)));
  }
  ASSERT_EQ(texts[0].size(), 5 * std::size(places) * std::size(places));
  EXPECT_EQ(texts[1], texts[0]);
}

// Each named operation on the whole lists `p` and `q` (each outline in a column of `side`, as `pColumn`
// and `qColumn` say) builds, with the objects made apart, the objects that its four quarters of columns
// build apart, at least `least` of them, and gives their result. `plain`: compared without straight
// vertices; `quarter_limit`: a quarter's lists must be shorter together (0: no bound).
void ExpectListsBuildAsTheirQuarters(const std::vector<BoolOutline>& p, const std::vector<int>& pColumn,
                                     const std::vector<BoolOutline>& q, const std::vector<int>& qColumn, int side,
                                     size_t least, std::initializer_list<const char*> operations, bool plain,
                                     size_t quarter_limit) {
  const auto run = [plain](const std::string& name, const BoolOutlineList& a, const BoolOutlineList& b,
                           std::vector<std::string>* texts) {
    BooleanOperator op;
    std::vector<ApartObject> objects;
    op.BuildApartInto(&objects);
    BoolEdgeList edges;
    BoolOutlineList all = a;
    all.insert(all.end(), b.begin(), b.end());
    const int result = name == "MergeObjects" ? op.MergeObjects(all, edges, true)
                       : name == "OrLists"    ? op.OrLists(a, b, edges, true)
                       : name == "AndLists"   ? op.AndLists(a, b, edges, true)
                       : name == "Subtract"   ? op.Subtract(a, b, edges, true)
                                              : op.XorLists(a, b, edges, true);
    PolygonBuilder builder;
    std::vector<BuiltObject> built;
    builder.BuildSeparated(edges, built, 4, 1, &objects);
    for (BuiltObject& o : built) texts->push_back(ObjectText(plain ? WithoutStraightVertices(o) : o));
    return result;
  };
  for (const char* which : operations) {
    BoolOutlineList lp, lq;
    for (const BoolOutline& o : p) lp.push_back(&o);
    for (const BoolOutline& o : q) lq.push_back(&o);
    std::vector<std::string> whole, parts;
    const int result = run(which, lp, lq, &whole);
    for (int quarter = 0; quarter < 4; ++quarter) {
      BoolOutlineList sp, sq;
      for (size_t i = 0; i < p.size(); ++i)
        if (pColumn[i] * 4 / side == quarter) sp.push_back(&p[i]);
      for (size_t i = 0; i < q.size(); ++i)
        if (qColumn[i] * 4 / side == quarter) sq.push_back(&q[i]);
      if (quarter_limit) {
        ASSERT_LT(sp.size() + sq.size(), quarter_limit);
      }
      EXPECT_EQ(run(which, sp, sq, &parts), result) << which << " quarter " << quarter;
    }
    std::sort(whole.begin(), whole.end());
    std::sort(parts.begin(), parts.end());
    ASSERT_EQ(whole.size(), parts.size()) << which;
    EXPECT_GT(whole.size(), least) << which;
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(whole[i], parts[i]) << which << " object " << i;
  }
}

TEST(PolygonBuilderTest, LongListsApartBuildAsTheirPartsApart) {
  // Over half a million outlines, enough for the boxes, the grid and the meeting test to be made in
  // runs (the grid in bands of rows), in clusters of one to four boxes each in a square of its own;
  // some clusters lie across two bands. Each quarter of the squares' columns alone is short enough
  // for one run, and the clusters of the quarters are those of the whole.
  std::mt19937 rng(5309);
  constexpr int kClusters = 220000, kSpacing = 48;
  const int side = int(std::sqrt(double(kClusters))) + 1;
  std::vector<BoolOutline> p, q;
  std::vector<int> pColumn, qColumn;
  std::uniform_int_distribution<int> count(1, 4), at(0, 9), size(1, 15);
  for (int c = 0; c < kClusters; ++c) {
    // Each square somewhere in its place, so that clusters meet the grid's rows anywhere.
    const int ox = (c % side) * kSpacing + at(rng), oy = (c / side) * kSpacing + 2 * at(rng);
    for (int k = count(rng); k > 0; --k) {
      const int l = ox + at(rng), b = oy + at(rng);
      const bool ofQ = rng() % 2;
      (ofQ ? q : p).push_back(Box(l, b, l + size(rng), b + size(rng)));
      (ofQ ? qColumn : pColumn).push_back(c % side);
    }
  }
  ASSERT_GT(p.size() + q.size(), size_t(1) << 19);
  ExpectListsBuildAsTheirQuarters(p, pColumn, q, qColumn, side, size_t(kClusters) / 4,
                                  {"MergeObjects", "AndLists", "Subtract", "XorLists"}, false, 0);
}

TEST(PolygonBuilderTest, LongListsApartWithClustersAcrossTheListBuildAsTheirPartsApart) {
  // Over a quarter of a million outlines, enough to be gathered in parts, whose clusters' members lie
  // far apart in the list: each round lists one more member of every cluster that has one, so that a
  // cluster's members fall in different parts of the list. Clusters of two and three boxes are made
  // apart; chains of nine boxes and pairs met by a rectilinear polygon are too large or not all boxes
  // and go to the sweep; some boxes are alone. Each quarter of the squares' columns alone is short
  // enough to be gathered in one part.
  std::mt19937 rng(7411);
  constexpr int kClusters = 120000, kSpacing = 64;
  const int side = int(std::sqrt(double(kClusters))) + 1;
  std::uniform_int_distribution<int> at(0, 9);
  std::vector<std::vector<BoolOutline>> members(kClusters);
  std::vector<std::array<Point, 6>> rings;
  rings.reserve(kClusters);
  for (int c = 0; c < kClusters; ++c) {
    const int ox = (c % side) * kSpacing + at(rng), oy = (c / side) * kSpacing + at(rng);
    const int kind = c % 16 < 10 ? 0 : c % 16 < 13 ? 1 : c % 16 - 11;
    const int chain = kind == 0 ? 2 : kind == 1 ? 3 : kind == 2 ? 9 : kind == 3 ? 2 : 1;
    for (int k = 0; k < chain; ++k)
      members[c].push_back(kind == 3 ? Box(ox + 8 * k, oy, ox + 10 + 10 * k, oy + 10 - 4 * k)
                                     : Box(ox + 3 * k, oy + k, ox + 3 * k + 5, oy + k + 5));
    if (kind == 3) {
      rings.push_back({Point{ox + 15, oy + 4}, Point{ox + 30, oy + 4}, Point{ox + 30, oy + 20},
                       Point{ox + 25, oy + 20}, Point{ox + 25, oy + 9}, Point{ox + 15, oy + 9}});
      BoolOutline o;
      o.kind = kOutlinePolygon;
      o.points = rings.back().data();
      o.count = 6;
      o.box = {ox + 15, oy + 4, ox + 30, oy + 20};
      members[c].insert(members[c].begin() + 1, o);
    }
  }
  std::vector<BoolOutline> p, q;
  std::vector<int> pColumn, qColumn;
  p.reserve(size_t(kClusters) * 4);
  q.reserve(size_t(kClusters) * 4);
  for (size_t round = 0; round < 10; ++round)
    for (int c = 0; c < kClusters; ++c)
      if (round < members[c].size()) {
        const bool ofQ = (round + size_t(c)) % 2;
        (ofQ ? q : p).push_back(members[c][round]);
        (ofQ ? qColumn : pColumn).push_back(c % side);
      }
  ASSERT_GT(p.size() + q.size(), size_t(1) << 18);
  ExpectListsBuildAsTheirQuarters(p, pColumn, q, qColumn, side, size_t(kClusters) / 4,
                                  {"MergeObjects", "OrLists", "AndLists", "Subtract", "XorLists"}, true, size_t(1) << 18);
}
