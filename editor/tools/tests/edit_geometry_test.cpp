// The pure parts of the editing tools: the ruler points and rulers of each reshape mode, the add-vertex
// corners of each snap mode, and the shape lines a reshape commits.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command_host.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/path.h"
#include "editor/tools/add_vertex_tool.h"
#include "editor/tools/edit_rulers.h"
#include "editor/tools/select_tool.h"

namespace {

// Marks an absent slot in the expected arrays and corners: the sentinel sits in x, with y at zero.
constexpr Point kNone{kNoPointX, 0};

// The ring is stored as given and not closed here, so callers repeat the first point at the end.
std::unique_ptr<CBoundary> Polygon(const std::vector<Point>& pts) {
  auto b = std::make_unique<CBoundary>();
  b->SetKind(kKindBoundary);
  b->SetVertices(pts.data(), int(pts.size()));
  return b;
}

// Sets neither a width nor an outline, which is enough for tests that read only the centre line.
std::unique_ptr<CPath> PathOf(const std::vector<Point>& pts) {
  auto p = std::make_unique<CPath>();
  p->SetKind(kKindPath);
  p->SetCentre(pts);
  return p;
}

TEST(EditRulers, VertexPointsGoRoundTheRingOrStopAtThePathEnds) {
  const auto square_ptr = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  const CObj& square = *square_ptr;
  const auto triangle_ptr = Polygon({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
  const CObj& triangle = *triangle_ptr;
  const auto path_ptr = PathOf({{0, 0}, {10, 0}, {10, 10}});
  const CObj& path = *path_ptr;
  const struct {
    const char* name;
    // A reference, so the owning pointers above must outlive the table.
    const CObj& object;
    int index;
    // The vertex asked for sits in slot 2, with two neighbours on each side. A triangle has only
    // three distinct vertices, so its five slots repeat two of them.
    std::array<Point, 5> points;
  } rows[] = {
      {"square vertex 1", square, 1, {Point{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      // The closing copy is skipped when the window wraps.
      {"square vertex 0", square, 0, {Point{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}},
      {"triangle", triangle, 0, {Point{10, 0}, {0, 10}, {0, 0}, {10, 0}, {0, 10}}},
      {"path start", path, 0, {kNone, kNone, Point{0, 0}, {10, 0}, {10, 10}}},
  };
  for (const auto& r : rows) EXPECT_EQ(VertexRulerPoints(r.object, r.index), r.points) << r.name;
  const auto two_ptr = PathOf({{0, 0}, {10, 0}});
  const CObj& two = *two_ptr;
  // Edge 1 is this path's only edge, and mode 30 leaves all six slots absent for it.
  EXPECT_EQ(EdgeRulerPoints(two, 1, 30), (std::array<Point, 6>{kNone, kNone, kNone, kNone, kNone, kNone}));
  // Index 2 names the edge that ends at vertex 2: slots 2 and 3 hold (10,0) and (10,10). The two
  // points on either side wrap round the ring without repeating the closing copy.
  EXPECT_EQ(EdgeRulerPoints(square, 2, 32), (std::array<Point, 6>{Point{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
}

TEST(EditRulers, EachModeDrawsOnlyTheRulersWhosePointsExist) {
  const auto triangle_ptr = Polygon({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
  const CObj& triangle = *triangle_ptr;
  const auto path_ptr = PathOf({{0, 0}, {10, 0}, {10, 10}});
  const CObj& path = *path_ptr;
  const auto two_ptr = PathOf({{0, 0}, {10, 0}});
  const CObj& two = *two_ptr;
  // The comparison adds 0 or 1, so one helper counts either the angle rulers or the length rulers.
  const auto count = [](const std::vector<EditRuler>& rulers, bool angle) {
    int n = 0;
    for (const EditRuler& r : rulers) n += r.angle == angle;
    return n;
  };
  const struct {
    const char* name;
    const CObj& object;
    int index;
    int lengths, angles;
  } rows[] = {
      // The two edges at the vertex and every angle of the triangle.
      {"triangle vertex", triangle, 0, 2, 3},
      // One length to the second point and the angle there.
      {"path start", path, 0, 1, 1},
      {"two-point path", two, 0, 1, 0},
  };
  for (const auto& r : rows) {
    const auto pts = VertexRulerPoints(r.object, r.index);
    // The count 5 covers absent slots too. At the path start slots 0 and 1 are absent, leaving the
    // length between slots 2 and 3 and the angle at slot 3; the two-point path also lacks slot 4,
    // so that angle goes.
    const std::vector<EditRuler> rulers = PlanEditRulers(29, pts.data(), 5);
    EXPECT_EQ(count(rulers, false), r.lengths) << r.name;
    EXPECT_EQ(count(rulers, true), r.angles) << r.name;
  }
  const auto pts = VertexRulerPoints(triangle, 1);
  const std::vector<EditRuler> rulers = PlanEditRulers(29, pts.data(), 5);
  // Stops the test here on a wrong size, because entries 0 and 3 are read next. Lengths come
  // first, then angles, so entry 3 is the middle angle, at the vertex itself.
  ASSERT_EQ(rulers.size(), 5u);
  EXPECT_DOUBLE_EQ(rulers[0].value, 10);  // (0,0) to (10,0)
  // At (10,0), measured one way round or the other.
  EXPECT_TRUE(std::abs(rulers[3].value - 45) < 1e-9 || std::abs(rulers[3].value - 315) < 1e-9) << rulers[3].value;
  EXPECT_EQ(RulersOfMode(31).angles.size(), 0u);
  // Six points in a row have four inner points, each with a neighbour on both sides to form an
  // angle.
  EXPECT_EQ(RulersOfMode(32).angles.size(), 4u);
}

TEST(AddVertexCorners, EachSnapModeShapesTheMovingVertex) {
  const Point a{0, 0}, b{10000, 0}, p{5000, 3000};
  const struct {
    int mode;
    // Where the corner before is already the vertex, as in the straight and 1seg rows, the end is
    // absent. In the 2seg row the offset from A is (5000,3000): 2000 straight along x reaches
    // (2000,0), then a 3000 diagonal reaches the pointer.
    Point before, end, after, vertex;
  } rows[] = {
      {kSnapStraight, p, kNone, kNone, p},
      {kSnapVertFirst, {0, 3000}, p, {5000, 0}, p},
      {kSnapHorFirst, {5000, 0}, p, {10000, 3000}, p},
      // 1seg: the vertex sits on the octagonal point from A, not under the pointer.
      {kSnapOneSeg, {3000, 3000}, kNone, {7000, 3000}, {3000, 3000}},
      {kSnapTwoSeg, {2000, 0}, p, {7000, 3000}, p},
  };
  for (const auto& r : rows) {
    const AddVertexCorners c = ComputeAddVertexCorners(r.mode, a, b, p);
    EXPECT_EQ(c.before_corner, r.before) << r.mode;
    EXPECT_EQ(c.before_end, r.end) << r.mode;
    EXPECT_EQ(c.after_corner, r.after) << r.mode;
    EXPECT_EQ(c.vertex, r.vertex) << r.mode;
  }
}

TEST(ShapeLines, ReshapesCommitEveryVertexWithThreeDecimals) {
  CBox box;
  box.SetKind(kKindBox);
  box.SetBox({0, 0, 10000, 5000});
  // The box expands to its four corners from (0,0), plus a closing copy; 1000 database units print
  // as 1.000.
  EXPECT_EQ(ShapeLineOf(box).word, "EditVertex");
  EXPECT_EQ(ShapeLineOf(box).args,
            (std::vector<std::string>{"0.000,0.000", "10.000,0.000", "10.000,5.000", "0.000,5.000", "0.000,0.000"}));
  const auto path_ptr = PathOf({{-2500, 1000}, {0, 1500}});
  const CObj& path = *path_ptr;
  // An open path gets no closing copy, and negative coordinates keep their sign: -2500 becomes
  // -2.500.
  EXPECT_EQ(ShapeLineOf(path).args, (std::vector<std::string>{"-2.500,1.000", "0.000,1.500"}));
}

}  // namespace
