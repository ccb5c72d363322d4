/*
 * Sizes outlines and compares the resulting edges or rebuilt objects as text. Plain and corner
 * sizing yield loose edges, which are merged and then built into objects before comparison, while
 * octagonal results are compared as edges directly. Coordinates are integers at 1000 to the
 * micron, and sizing amounts are given in microns. Further tests pin the acute angle warnings and
 * the numeric helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/polygon_builder.h"
#include "geometry/polygon_sizer.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/base/text.h"

namespace {

using Strings = std::vector<std::string>;

BoolOutline Box(int l, int b, int r, int t) {
  BoolOutline o;
  o.kind = kOutlineRectangle;
  o.box = {l, b, r, t};
  return o;
}

// Sorting the texts makes the comparison independent of the order in which edges were added. The
// order is that of strings, so expected lists must be written in it too: "10000,..." comes before
// "9000,...".
Strings Texts(const BoolEdgeList& list) {
  Strings out;
  for (int i = 0; i < list.GetSize(); ++i) {
    const BoolEdge& e = *list.GetAt(i);
    out.push_back(platform::StrFormat("%g,%g-%g,%g", e.x1, e.y1, e.x2, e.y2));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Size, merge and build as the Size command does.
std::vector<BuiltObject> SizeAndBuild(const BoolOutline& o, double microns, int* reversed) {
  PolygonSizer sizer;
  BoolEdgeList sized, merged;
  std::vector<BuiltObject> objects;
  int ok = sizer.Size(&o, sized, microns);
  *reversed = sizer.Reversed();
  // A failed or reversed sizing stops before the merge and returns no objects. The reversed flag
  // is stored first, so the caller can tell a collapsed shape from other results.
  if (!ok || *reversed) return objects;
  BooleanOperator merger;
  merger.MergeSizedEdges(sized, merged, microns);
  PolygonBuilder builder;
  builder.Build(merged, objects, 0, 0);
  return objects;
}

TEST(PolygonSizerTest, OversizeAndUndersizeOfASquare) {
  platform::testing::LogCapture log;
  BoolOutline square = Box(0, 0, 10000, 10000);
  // Each side moves by the sizing amount, so a 10000 square shrunk by 5 um loses 5000 from both
  // sides and has no width left: reversed, no object. At -4.999 the sides stop at 4999 and 5001,
  // and a square of 2 units survives.
  struct Case {
    double microns;
    int reversed;
    Strings boxes;
  } cases[] = {
      {1, 0, {"(-1000,-1000;11000,11000)"}},
      {-5, 1, {}},
      {-4.999, 0, {"(4999,4999;5001,5001)"}},
      {-1, 0, {"(1000,1000;9000,9000)"}},
  };
  for (const Case& c : cases) {
    // Starts at a value that is neither expected outcome.
    int reversed = -1;
    std::vector<BuiltObject> objects = SizeAndBuild(square, c.microns, &reversed);
    EXPECT_EQ(reversed, c.reversed) << c.microns;
    Strings boxes;
    for (const BuiltObject& o : objects) {
      EXPECT_EQ(o.kind, kOutlineRectangle);
      boxes.push_back(ToText(o.box));
    }
    EXPECT_EQ(boxes, c.boxes) << c.microns;
  }
  // Right angles give no acute angle warning, in either sizing direction.
  EXPECT_TRUE(log.Lines().empty());
}

TEST(PolygonSizerTest, UndersizeOfAnLWithAHoleKeepsTheHole) {
  // Frame (0,0)-(30000,30000) around a hole (10000,10000)-(20000,20000), shrunk by 1 um: the
  // outer boundary moves in and the hole grows.
  const Point frame[] = {{0, 0}, {10000, 0}, {10000, 20000}, {20000, 20000}, {20000, 10000},
                         {10000, 10000}, {10000, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}};
  // One chain describes both boundaries: the edge x = 10000 from y = 0 to 10000 is walked up to
  // the hole and back down. In the result this joining edge lies at x = 9000, from y = 1000 to
  // 9000, because the hole's left side moved there.
  BoolOutline o;
  o.points = frame;
  o.count = 11;
  int reversed = -1;
  std::vector<BuiltObject> objects = SizeAndBuild(o, -1, &reversed);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(reversed, 0);
  EXPECT_EQ(ToText(objects[0].box), "(1000,1000;29000,29000)");
  EXPECT_EQ(ToText(objects[0].points.data(), static_cast<int>(objects[0].points.size())),
            "(1000,1000;9000,1000;9000,21000;21000,21000;21000,9000;9000,9000;9000,1000;29000,1000;"
            "29000,29000;1000,29000;1000,1000)");
}

TEST(PolygonSizerTest, AcuteCornerWarnsPerComputation) {
  platform::testing::LogCapture log;
  // The 30-degree corner at (12500, 3000) is the chain's first vertex: computed twice.
  const Point triangle[] = {{12500, 3000}, {0, 10217}, {0, 3000}, {12500, 3000}};
  BoolOutline o;
  o.points = triangle;
  o.count = 4;
  PolygonSizer sizer;
  BoolEdgeList sized;
  ASSERT_EQ(sizer.Size(&o, sized, 0.5), 1);
  // The 60-degree corner at (0, 10217) warns too; the right angle at (0, 3000) does not.
  int at30 = 0;
  for (const auto& line : log.Lines()) {
    EXPECT_EQ(line.level, 0);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The warning gives the corner in microns, 12500 reading as 12.5.
    EXPECT_EQ(line.text.rfind("WARNING> Acute angle is detected (", 0), 0u) << line.text;
    if (line.text == "WARNING> Acute angle is detected (12.5,3).\n") ++at30;
  }
  EXPECT_EQ(at30, 1);
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(PolygonSizerTest, OctagonalBias) {
  BoolOutline square = Box(0, 0, 10000, 10000);
  const Point lshape[] = {{0, 0}, {20000, 0}, {20000, 10000}, {10000, 10000}, {10000, 20000},
                          {0, 20000}, {0, 0}};
  BoolOutline l;
  l.points = lshape;
  l.count = 7;
  // A positive radius cuts convex corners and a negative one cuts concave corners, so -1 leaves
  // the square alone and changes only the L at (10000,10000). A radius of 6 would need 12000 of a
  // 10000 side, and the square stays uncut. Vertical edges are absent from the expected lists.
  struct Case {
    const BoolOutline* object;
    double radius;
    Strings edges;
  } cases[] = {
      {&square, 1, {"0,1000-1000,0", "0,9000-1000,10000", "1000,0-9000,0", "1000,10000-9000,10000",
                    "9000,0-10000,1000", "9000,10000-10000,9000"}},
      {&square, -1, {"0,0-10000,0", "0,10000-10000,10000"}},
      {&square, 6, {"0,0-10000,0", "0,10000-10000,10000"}},
      {&l, -1, {"0,0-20000,0", "0,20000-10000,20000", "10000,11000-11000,10000", "11000,10000-20000,10000"}},
  };
  for (const Case& c : cases) {
    PolygonSizer sizer;
    BoolEdgeList out;
    EXPECT_EQ(sizer.SizeOctagonal(c.object, out, c.radius), 1);
    EXPECT_EQ(Texts(out), c.edges) << c.radius;
  }
}

TEST(PolygonSizerTest, CornerSquaresInsideRightAngles) {
  BoolOutline square = Box(0, 0, 10000, 10000);
  PolygonSizer sizer;
  BoolEdgeList out;
  ASSERT_EQ(sizer.SizeCorner({&square}, out, 1, 1 | 4, 1), 1);
  BoolEdgeList merged;
  BooleanOperator merger;
  // The corner squares arrive as loose edges. Merging and building turns them back into
  // rectangles, whose boxes can be compared.
  merger.MergeEdges(out, merged);
  PolygonBuilder builder;
  std::vector<BuiltObject> objects;
  builder.Build(merged, objects, 0, 0);
  Strings boxes;
  for (const BuiltObject& o : objects) boxes.push_back(ToText(o.box));
  // Sorted so that the builder's output order does not matter.
  std::sort(boxes.begin(), boxes.end());
  EXPECT_EQ(boxes, (Strings{"(0,0;1000,1000)", "(0,9000;1000,10000)", "(9000,0;10000,1000)",
                            "(9000,9000;10000,10000)"}));
}

TEST(PolygonSizerTest, HelperTables) {
  // Opposite directions across the x axis must give angles of exactly opposite sign, and the
  // negative x axis gives plus pi, not minus pi.
  EXPECT_EQ(PolygonSizer::DirectionAngle(0, -3), -PolygonSizer::DirectionAngle(0, 3));
  EXPECT_EQ(PolygonSizer::DirectionAngle(-2, 0), 3.14159265358979323846);
  EXPECT_EQ(PolygonSizer::BisectorFactor(3.14159265358979323846 / 4), 1.4142135623730951);
  // The factor is the square root of 2 at 45 degrees and is held to a finite 1e6 at zero.
  EXPECT_EQ(PolygonSizer::BisectorFactor(0), 1e6);
  double dx, dy;
  PolygonSizer::PolarOffset(-3.14159265358979323846 / 4, 1000, &dx, &dy);
  // At -45 degrees x falls and y rises, the reverse of a plain (r cos a, r sin a), which would
  // give (707, -707).
  EXPECT_DOUBLE_EQ(dx, -707.1067811865476);
  EXPECT_DOUBLE_EQ(dy, 707.1067811865476);
  // Rounding is to the nearest eighth decimal: 0.4999 of the last place drops away, while
  // -7.123456789 goes to ...679 where truncation would leave ...678.
  EXPECT_EQ(PolygonSizer::RoundTo1e8(2.000000004999), 2.0);
  EXPECT_EQ(PolygonSizer::RoundTo1e8(-7.123456789), -7.12345679);
}

}  // namespace
