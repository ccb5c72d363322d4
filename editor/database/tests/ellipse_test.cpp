/*
 * Exercises CEllipse, which derives a closed polygon from two radii, a rotation in degrees and an
 * edge count. The tests follow the shape through refused input, scaling, dragging, picking and
 * archiving. Scaling picks the class of its result by the factors and the rotation: an ellipse, a
 * circle when both radii come out equal, or a plain boundary when the axes are slanted.
 */
#include "editor/database/ellipse.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/database/archive.h"
#include "editor/database/circle.h"
#include "editor/database/tests/db_fakes.h"
#include "platform/base/testing/test_fixture.h"

namespace {

// The centre is fixed at the origin; radii are in user units, so 0.5 becomes 500.
std::unique_ptr<CEllipse> MakeEllipse(double a, double b, double rotation, int edges) {
  auto e = std::make_unique<CEllipse>();
  e->SetKind(kKindEllipse);
  e->Polygonise(0, 0, a, b, rotation, edges);
  return e;
}

TEST(EllipseTest, Polygons) {
  auto e = MakeEllipse(1.0, 0.5, 0, 8);
  ASSERT_EQ(e->GetVertexCount(), 9);
  EXPECT_EQ(e->GetVertices()[0], (Point{1000, 0}));
  EXPECT_EQ(e->GetVertices()[2], (Point{0, 500}));
  EXPECT_EQ(e->GetVertices()[8], (Point{1000, 0}));

  auto turned = MakeEllipse(1.0, 0.5, 90, 8);
  // Vertex 0 is the end of the first radius, so a quarter turn carries it from (1000,0) to
  // (0,1000).
  EXPECT_EQ(turned->GetVertices()[0], (Point{0, 1000}));
  EXPECT_EQ(turned->GetBox(), (Rect{-500, -1000, 500, 1000}));
}

TEST(EllipseTest, RefusedOutlinesLeaveItUnchanged) {
  platform::testing::LogCapture log;
  auto e = MakeEllipse(1.0, 0.5, 0, 8);
  const std::string before = ToText(e->GetVertices(), e->GetVertexCount());
  // Two zero radii are refused silently, while too few edges are refused with an error line.
  // Either way the old radii and polygon stay.
  e->Polygonise(0, 0, 0, 0, 0, 8);
  EXPECT_EQ(ToText(e->GetVertices(), e->GetVertexCount()), before);
  EXPECT_EQ(e->GetRadiusA(), 1000);
  EXPECT_TRUE(log.Lines().empty());
  // The radii differ from the current ones so that a partial update would show in the polygon.
  e->Polygonise(0, 0, 2.0, 2.0, 0, 3);
  EXPECT_EQ(ToText(e->GetVertices(), e->GetVertexCount()), before);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  Edge of ellipse must be more than 4.\r\n");
}

TEST(EllipseTest, ScaledCopiesByRotation) {
  auto flat = MakeEllipse(0.5, 1.0, 0, 32);
  // Doubling x turns the radii 500 and 1000 into 1000 and 1000, so the result becomes a real
  // circle, kind included.
  std::unique_ptr<CObj> round(flat->ScaledCopyXY(2, 1, false, 0, false, 0));
  auto* circle = dynamic_cast<CCircle*>(round.get());
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->GetKind(), kKindCircle);
  EXPECT_EQ(circle->GetOuterRadius(), 1000);

  auto quarter = MakeEllipse(0.5, 1.0, 90, 32);
  // At 90 degrees the first radius lies along y and the second along x, so the x factor doubles
  // the second: 1000 becomes 2000 and 500 stays.
  std::unique_ptr<CObj> tall(quarter->ScaledCopyXY(2, 1, false, 0, false, 0));
  auto* e = dynamic_cast<CEllipse*>(tall.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetRadiusA(), 500);
  EXPECT_EQ(e->GetRadiusB(), 2000);

  // At 30 degrees neither axis follows x or y, so unequal factors cannot be applied to the radii
  // alone.
  auto slanted = MakeEllipse(0.5, 1.0, 30, 32);
  std::unique_ptr<CObj> poly(slanted->ScaledCopyXY(2, 1, false, 0, false, 0));
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(std::string(poly->GetRuntimeClass()), "CBoundary");

  std::unique_ptr<CObj> twice(flat->ScaledCopy(2, false, 0, false, 0));
  EXPECT_EQ(static_cast<CEllipse*>(twice.get())->GetRadiusB(), 2000);
  EXPECT_EQ(twice->GetBox(), (Rect{-1000, -2000, 1000, 2000}));
}

TEST(EllipseTest, Handles) {
  FakeSettings settings;
  FakeView view;
  view.settings = &settings;
  // One pixel now covers ten units, so the point (1000,10) used below is one pixel away from the
  // end of the axis.
  view.ppu = 0.1;
  auto e = MakeEllipse(1.0, 0.5, 0, 64);
  // Handle 4 turns the ellipse, here from direction 0 to direction 90. Handle 0 then sets the
  // first radius to the distance of the target, 1500.
  e->DragHandle(0, 4, {1000, 0}, {0, 1000});
  EXPECT_DOUBLE_EQ(e->GetRotation(), 90.0);
  EXPECT_EQ(e->GetBox(), (Rect{-500, -1000, 500, 1000}));
  e->DragHandle(0, 0, {0, 1000}, {0, 1500});
  EXPECT_EQ(e->GetRadiusA(), 1500);

  auto flat = MakeEllipse(1.0, 0.5, 0, 64);
  // The ends of the axes answer 0, 1 and 2, and a point elsewhere on the outline answers 4, such
  // as (707,355) at 45 degrees of the parameter. Without a view the answer is -1.
  EXPECT_EQ(flat->FindDragHandle(&view, {1000, 10}), 0);
  EXPECT_EQ(flat->FindDragHandle(&view, {10, 500}), 1);
  EXPECT_EQ(flat->FindDragHandle(&view, {-1000, 10}), 2);
  EXPECT_EQ(flat->FindDragHandle(&view, {707, 355}), 4);
  EXPECT_EQ(flat->FindDragHandle(nullptr, {1000, 0}), -1);
  const Rect area{990, -10, 1010, 10};
  int index = -1;
  EXPECT_EQ(flat->PickHandle(&view, area, &index), 4);
  EXPECT_EQ(area, (Rect{990, -10, 1010, 10}));
  EXPECT_EQ(flat->PickHandle(&view, Rect{697, 345, 717, 365}, &index), 10);
}

TEST(EllipseTest, ArchiveAndConversions) {
  auto e = MakeEllipse(1.0, 0.5, 30, 16);
  e->SetGroup(2);
  CArchive out;
  WriteObject(out, e.get());
  CArchive in(out.Bytes());
  std::unique_ptr<CObj> back(ReadObject(in));
  auto* copy = dynamic_cast<CEllipse*>(back.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ToText(copy->GetVertices(), copy->GetVertexCount()), ToText(e->GetVertices(), e->GetVertexCount()));
  EXPECT_DOUBLE_EQ(copy->GetRotation(), 30);
  EXPECT_EQ(copy->GetGroup(), 2);
  std::unique_ptr<CCircle> circle(e->ToCircle());
  // The circle takes 1000, not the shorter radius of 500, and the rotation has no influence on it.
  EXPECT_EQ(circle->GetOuterRadius(), 1000);
  EXPECT_TRUE(circle->IsFullDisc());
  // Adds the same 500 to both radii, so the proportions change from 2:1 to 3:2.
  e->Inflate(0.5);
  EXPECT_EQ(e->GetRadiusA(), 1500);
  EXPECT_EQ(e->GetRadiusB(), 1000);
}

}  // namespace
