/*
 * Exercises CCircle, which covers a full disc, a sector, an arc band or a donut depending on its
 * radii and angles, and keeps the shape as a closed integer polygon. Shapes are built from user
 * units and degrees and compared in database units, where 1.0 becomes 1000. Inflate and DragHandle
 * change a shape in place, while the scaling and cloning calls return new objects that the tests
 * take into unique_ptr. Picking and drawing run against the fake view and a recording painter, so
 * their results can be compared as exact codes and device coordinates.
 */
#include "editor/database/circle.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/database/archive.h"
#include "editor/database/ellipse.h"
#include "editor/database/tests/db_fakes.h"
#include "platform/base/recording_painter.h"
#include "platform/base/scripted_prompts.h"
#include "editor/database/transform.h"

namespace {

std::string Vertices(const CBoundary& b) { return ToText(b.GetVertices(), b.GetVertexCount()); }

// Equal start and end angles mean a full turn, and an inner radius of 0 leaves no hole. The edge
// count is for a whole turn, so a partial sweep gets fewer edges: 4 gives steps of 90 degrees.
std::unique_ptr<CCircle> MakeCircle(double inner, double outer, double start, double end, int edges,
                                    double cx = 0, double cy = 0) {
  auto c = std::make_unique<CCircle>();
  c->SetKind(kKindCircle);
  c->BuildFromParameters(cx, cy, inner, outer, start, end, edges);
  return c;
}

TEST(CircleTest, PolygonsOfTheFourShapes) {
  // Eight edges are 45 degrees apart, so vertex 2 lies at 90 degrees and vertex 8 repeats vertex 0
  // to close the ring.
  auto disc = MakeCircle(0, 1.0, 0, 0, 8);
  ASSERT_EQ(disc->GetVertexCount(), 9);
  EXPECT_EQ(disc->GetVertices()[0], (Point{1000, 0}));
  EXPECT_EQ(disc->GetVertices()[2], (Point{0, 1000}));
  EXPECT_EQ(disc->GetVertices()[8], (Point{1000, 0}));
  EXPECT_EQ(disc->GetBox(), (Rect{-1000, -1000, 1000, 1000}));

  auto arc = MakeCircle(0.5, 1.0, 0, 100, 4);
  // The inner arc runs forward through 0, 90 and the exact end at 100 degrees, then the outer arc
  // runs back through 100, 90 and 0, and the first point closes the ring. The last step is cut
  // short to 10 degrees so that the end angle is met.
  EXPECT_EQ(Vertices(*arc), "(500,0;0,500;-87,492;-174,985;0,1000;1000,0;500,0)");

  // The end below the start is raised by a full turn: 350 -> 10 sweeps 20 degrees through 0.
  auto wrap = MakeCircle(0.5, 1.0, 350, 10, 4);
  // Steps count from the start angle, not from 0: 350 + 90 passes 370, so only the two ends of
  // each arc become vertices.
  EXPECT_EQ(Vertices(*wrap), "(492,-87;492,87;985,174;985,-174;492,-87)");

  auto sector = MakeCircle(0, 1.0, 0, 170, 4);
  ASSERT_GE(sector->GetVertexCount(), 3);
  // With an inner radius of 0 the inner arc still adds its points at 0, 90 and 170 degrees, all of
  // them falling on the centre.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sector->GetVertices()[i], (Point{0, 0})) << i;

  auto donut = MakeCircle(0.5, 1.0, 0, 0, 4);
  // Five inner points (0 to 4), five outer points (5 to 9) and the closing point make 11. The step
  // from vertex 4 to 5 and the closing step run along the same slit at 0 degrees, which joins both
  // circles into one polygon.
  ASSERT_EQ(donut->GetVertexCount(), 11);
  EXPECT_EQ(donut->GetVertices()[4], (Point{500, 0}));
  EXPECT_EQ(donut->GetVertices()[5], (Point{1000, 0}));
  EXPECT_EQ(donut->GetVertices()[10], donut->GetVertices()[0]);
}

TEST(CircleTest, ParametersAndBadInput) {
  // Radii given in the wrong order are exchanged, so the inner one ends up as the smaller.
  auto swapped = MakeCircle(2.0, 1.0, 0, 0, 16);
  EXPECT_EQ(swapped->GetInnerRadius(), 1000);
  EXPECT_EQ(swapped->GetOuterRadius(), 2000);

  CCircle untouched;
  // Keeping every value of a circle that has none yet leaves nothing to build, hence no vertices
  // and an empty box.
  untouched.BuildFromParameters(kKeepValue, kKeepValue, kKeepValue, kKeepValue, kKeepValue, kKeepValue, 3);
  EXPECT_EQ(untouched.GetVertexCount(), 0);
  EXPECT_EQ(untouched.GetBox(), (Rect{0, 0, 0, 0}));

  // Only the given values change.
  swapped->BuildFromParameters(kKeepValue, 3.0, kKeepValue, kKeepValue, kKeepValue, kKeepValue, 3);
  EXPECT_EQ(swapped->GetCentre(), (Point{0, 3000}));
  // The edge count of 3 in the call above is not taken over, so the 16 from construction stays.
  EXPECT_EQ(swapped->GetEdgeCount(), 16);

  // Sweeps beyond a full turn are built as one turn; negative radii count by their length.
  auto spiral = MakeCircle(0.5, 1.0, 0, 7200, 100);
  // 7200 degrees are 20 turns; without the limit to one turn the two arcs would need about 20 *
  // 100 points each.
  EXPECT_LE(spiral->GetVertexCount(), 2 * 100 + 23);
  EXPECT_EQ(spiral->GetBox(), (Rect{-1000, -1000, 1000, 1000}));
  auto negative = MakeCircle(0, -1.0, 0, 0, 8);
  EXPECT_EQ(negative->GetOuterRadius(), 1000);
  // An edge count left at 0 by other means still builds a bounded polygon.
  CCircle raw;
  raw.SetParameters(0, 0, 100, {0, 0}, 0, 0);
  raw.Polygonise();
  EXPECT_EQ(raw.GetVertexCount(), CCircle::kMinEdges + 1);
}

TEST(CircleTest, InflateWarnings) {
  platform::ScriptedPrompts prompts;
  auto sector = MakeCircle(0, 1.0, 0, 90, 8);
  const std::string before = Vertices(*sector);
  // The inner radius would have to shrink below 0, so the call warns and must leave the polygon as
  // it was.
  sector->Inflate(1.0);
  ASSERT_EQ(prompts.Calls().size(), 1u);
  EXPECT_EQ(prompts.Calls()[0].text, "Warning>  Arc/Donut Inner Radius must be more than zero.\r\n");
  EXPECT_EQ(Vertices(*sector), before);

  auto band = MakeCircle(1.0, 1.2, 0, 90, 8);
  // Shrinking by 0.2 would move the inner radius to 1.2 and the outer to 1.0, past each other, so
  // it is refused. The prompt count runs on from the sector's warning, hence 2.
  band->Inflate(-0.2);
  ASSERT_EQ(prompts.Calls().size(), 2u);
  EXPECT_EQ(prompts.Calls()[1].text, "Warning>  You entered wrong value.\r\n");
  EXPECT_EQ(band->GetInnerRadius(), 1000);

  // Growing a band moves both arcs apart: 1000 - 100 = 900 and 1200 + 100 = 1300.
  band->Inflate(0.1);
  EXPECT_EQ(band->GetInnerRadius(), 900);
  EXPECT_EQ(band->GetOuterRadius(), 1300);
  // A full disc has an inner radius of 0 too, yet it has no inner arc to move, so it grows without
  // a third warning.
  auto disc = MakeCircle(0, 1.0, 0, 0, 8);
  disc->Inflate(0.5);
  EXPECT_EQ(disc->GetBox(), (Rect{-1500, -1500, 1500, 1500}));
  EXPECT_EQ(prompts.Calls().size(), 2u);
}

TEST(CircleTest, ScaledCopies) {
  auto disc = MakeCircle(0, 1.0, 0, 0, 16);
  std::unique_ptr<CObj> wide(disc->ScaledCopyXY(2, 1, false, 0, false, 0));
  ASSERT_NE(dynamic_cast<CEllipse*>(wide.get()), nullptr);
  EXPECT_EQ(wide->GetBox(), (Rect{-2000, -1000, 2000, 1000}));
  // The factors are compared with a tolerance: a difference of 0.00000001 still counts as uniform
  // and keeps the circle class.
  std::unique_ptr<CObj> same(disc->ScaledCopyXY(2, 2.00000001, false, 0, false, 0));
  ASSERT_NE(dynamic_cast<CCircle*>(same.get()), nullptr);
  EXPECT_EQ(static_cast<CCircle*>(same.get())->GetOuterRadius(), 2000);
  // Unequal factors turn a disc into an ellipse, but an arc has no such counterpart and falls back
  // to a plain boundary.
  auto arc = MakeCircle(0.5, 1.0, 0, 90, 16);
  std::unique_ptr<CObj> poly(arc->ScaledCopyXY(2, 1, false, 0, false, 0));
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetKind(), kKindBoundary);
  EXPECT_EQ(dynamic_cast<CCircle*>(poly.get()), nullptr);

  // A mirroring factor keeps a disc a disc and turns an arc half a turn.
  std::unique_ptr<CObj> flipped(disc->ScaledCopy(-1, true, 0, true, 0));
  EXPECT_TRUE(static_cast<CCircle*>(flipped.get())->IsFullDisc());
  EXPECT_EQ(flipped->GetBox(), disc->GetBox());
  std::unique_ptr<CObj> turned(arc->ScaledCopy(-1, true, 0, true, 0));
  EXPECT_EQ(turned->GetBox(), (Rect{-1000, -1000, 0, 0}));
}

TEST(CircleTest, DragHandles) {
  auto arc = MakeCircle(0.5, 1.0, 0, 90, 16);
  EXPECT_EQ(arc->FindDragHandle({-5, 750}), 4);   // the straight side at 90 degrees
  EXPECT_EQ(arc->FindDragHandle({750, 5}), 3);    // the side at 0 degrees
  EXPECT_EQ(arc->FindDragHandle({340, 340}), 1);  // inner arc
  EXPECT_EQ(arc->FindDragHandle({720, 720}), 2);  // outer arc
  auto quarter = MakeCircle(0.5, 1.0, 0, 90, 4);
  EXPECT_EQ(quarter->FindDragHandle({700, 0}), 3);
  // A point on a side equally far from both angles counts as the end side.
  auto half = MakeCircle(0, 1.0, 0, 180, 4);
  // (0,1) lies at 90 degrees, exactly midway between the sides at 0 and 180.
  EXPECT_EQ(half->FindDragHandle({0, 1}), 4);
  EXPECT_EQ(MakeCircle(0, 1.0, 0, 0, 16)->FindDragHandle({5000, 5000}), 0);
  auto donut = MakeCircle(0.5, 1.0, 0, 0, 16);
  EXPECT_EQ(donut->FindDragHandle({750, 0}), -1);  // the slit
  EXPECT_EQ(donut->FindDragHandle({0, 1010}), 6);

  // The drags below build on one another. Handle 2 sets the outer radius to the target's distance
  // from the centre, handle 4 sets the end angle to the target's direction, and handle 0 makes the
  // shape a full disc whose radius is that distance.
  EXPECT_EQ(arc->DragHandle(0, 2, {707, 707}, {0, 1500}), 1);
  EXPECT_EQ(arc->GetOuterRadius(), 1500);
  arc->DragHandle(0, 4, {0, 1000}, {-1000, 0});
  EXPECT_DOUBLE_EQ(arc->GetEndAngle(), 180.0);
  arc->DragHandle(0, 0, {0, 0}, {0, 300});
  EXPECT_TRUE(arc->IsFullDisc());
  EXPECT_EQ(arc->GetOuterRadius(), 300);
}

TEST(CircleTest, CursorClassesAndCentreMarker) {
  FakeSettings settings;
  FakeView view;
  view.settings = &settings;
  auto disc = MakeCircle(0, 1.0, 0, 0, 16);
  auto donut = MakeCircle(0.5, 1.0, 0, 0, 16);
  // In the first row the edge from (1000,0) to (924,383) passes x = 980 at y = 100, the middle of
  // the area. In the last row the 16-edge donut has inner vertices 0 to 16; the outer ring starts
  // at 17 and runs back in steps of 22.5 degrees, so 12 steps reach 90 degrees at vertex 29.
  struct Case {
    const CCircle* shape;
    Rect area;
    int answer, index;
  } cases[] = {
      {disc.get(), {970, 90, 990, 110}, 4, 1},         // the first edge, nearly vertical
      {disc.get(), {5000, 5000, 5010, 5010}, 1, -1},   // nowhere near
      {disc.get(), {-10, -10, 10, 10}, 2, -1},         // inside, away from every edge
      {donut.get(), {740, -10, 760, 10}, 0, -1},       // the slit offers no handle
      {donut.get(), {-10, 990, 10, 1010}, 5, 29},      // the outer circle at the top
  };
  for (const Case& c : cases) {
    // Reset for each case so that an index from the previous hit cannot pass as this one's result.
    int index = -1;
    EXPECT_EQ(c.shape->PickHandle(&view, c.area, &index), c.answer) << c.area.left << "," << c.area.bottom;
    EXPECT_EQ(index, c.index) << c.area.left << "," << c.area.bottom;
  }
  settings.kind_selectable[kKindFlagCB] = false;
  int index = -1;
  // The same area gave 2 above; with the kind not selectable the disc answers as if it were
  // missed. Without a view the answer is 0.
  EXPECT_EQ(disc->PickHandle(&view, Rect{-10, -10, 10, 10}, &index), 1);
  EXPECT_EQ(disc->PickHandle(nullptr, Rect{-10, -10, 10, 10}, &index), 0);

  // The polygon, then a diamond with a cross at the centre.
  view.scroll_y = 500;
  CTransform shift;
  shift.Translate(100, 0);
  platform::RecordingPainter dc;
  disc->Draw(&dc, &view, 0, 0, 0, &shift);
  // The centre (0,0) is shifted to (100,0) and lands on device (100,500) because y is scroll_y -
  // y. The diamond reaches 4 pixels from there and the cross 2.
  const std::vector<std::string> marker = {"MoveTo 100,496", "LineTo 96,500", "LineTo 100,504", "LineTo 104,500",
                                           "LineTo 100,496", "MoveTo 102,498", "LineTo 98,502", "MoveTo 98,498",
                                           "LineTo 102,502"};
  ASSERT_EQ(dc.Lines().size(), marker.size() + 1);
  EXPECT_EQ(dc.Lines()[0].rfind("Polyline", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(dc.Lines().begin() + 1, dc.Lines().end()), marker);
}

TEST(CircleTest, ArchiveAndGeometryCopy) {
  auto arc = MakeCircle(0.5, 1.0, 10, 80, 12, 3, 4);
  arc->SetId(7);
  CArchive out;
  WriteObject(out, arc.get());
  CArchive in(out.Bytes());
  std::unique_ptr<CObj> back(ReadObject(in));
  auto* c = dynamic_cast<CCircle*>(back.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Vertices(*c), Vertices(*arc));
  EXPECT_EQ(c->GetCentre(), (Point{3000, 4000}));
  EXPECT_DOUBLE_EQ(c->GetEndAngle(), 80);
  EXPECT_EQ(c->GetId(), 7);
  std::unique_ptr<CObj> geo(arc->CloneForGeometry());
  EXPECT_EQ(geo->GetKind(), kKindBoundary);
  EXPECT_EQ(std::string(geo->GetRuntimeClass()), "CBoundary");
  // A single edge cannot be moved on its own, since the polygon is derived from radii and angles.
  EXPECT_EQ(arc->MoveEdge(0, {1, 1}), 0);
}

}  // namespace
