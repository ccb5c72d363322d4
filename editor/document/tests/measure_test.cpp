/*
 * Tests the measuring commands, from the bare segment geometry up to point distance, object
 * distance and area density. The command tests draw objects on layer 1, put some of them into the
 * selection where the command reads it, and compare the results kept in the document or returned
 * through pointers. Coordinates are in units of 1/1000 um, while the results are in um, degrees or
 * percent.
 */
#include <gtest/gtest.h>

#include "editor/database/path.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

using platform::testing::LogCapture;

class Measure : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    frame_->layers.Def(1).path_width = 10000;
    View().grid = 1;
  }
  // The ids are slots in creation order, so the first shape a test draws is 0. The flag on the
  // object and the selection list are set together to keep them in agreement.
  void SelectOnly(std::initializer_list<int> ids) {
    doc_->DeselectAllObjects(0);
    for (int id : ids) {
      CObj* o = top_->GetObjectAt(id);
      o->SetSelected(1);
      top_->Selection().Add(o);
    }
  }
};

// The foot function returns the squared distance: (4,3) lies 3 above the segment and gives 9. Past
// an end the foot is clamped to that end, and a segment of zero length answers its single point.
TEST(MeasureGeometry, FeetAndSegmentPairs) {
  Point f;
  EXPECT_DOUBLE_EQ(PointToSegmentFoot({0, 0}, {10, 0}, {4, 3}, &f), 9);
  EXPECT_EQ(f, (Point{4, 0}));
  EXPECT_DOUBLE_EQ(PointToSegmentFoot({0, 0}, {10, 0}, {13, 4}, &f), 25);  // beyond the end
  EXPECT_EQ(f, (Point{10, 0}));
  EXPECT_DOUBLE_EQ(PointToSegmentFoot({2, 2}, {2, 2}, {5, 6}, &f), 25);
  EXPECT_EQ(f, (Point{2, 2}));
  // Crossing segments answer their nearest end, not 0.
  Point p, q;
  EXPECT_DOUBLE_EQ(SegmentToSegmentNearest({0, 0}, {10, 0}, {5, -1}, {5, 4}, &p, &q), 1);
  EXPECT_EQ(p, (Point{5, 0}));
  EXPECT_EQ(q, (Point{5, -1}));
}

TEST_F(Measure, PointDistanceAndDirectionFromTheReferencePoint) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, -1000}, {2000, 1000}));
  ASSERT_TRUE(doc_->Rectangle(1, {-1000, 2000}, {1000, 3000}));
  ASSERT_TRUE(doc_->Rectangle(1, {-1000, -3000}, {1000, -2000}));
  struct Case {
    int object;
    Point reference;
    const char *nearest, *distance, *angle;
  };
  // The angle runs from the reference point towards the nearest point: from (3000,0) to the right
  // edge at x = 2000 it points left, hence 180.
  const Case cases[] = {
      {0, {-1000, 0}, "0, 0", "1", "0"},     {0, {3000, 0}, "2, 0", "1", "180"},
      {1, {0, 0}, "0, 2", "2", "90"},        {2, {0, 0}, "0, -2", "2", "270"},
      {0, {500, 0}, "0, 0", "0.5", "180"},  // inside: the nearest edge
  };
  for (const Case& c : cases) {
    SelectOnly({c.object});
    ASSERT_EQ(doc_->MeasurePoint(c.reference), 1) << c.nearest;
    EXPECT_EQ(doc_->measure_point_result.first, c.nearest);
    EXPECT_EQ(doc_->measure_point_result.distance, c.distance) << c.nearest;
    EXPECT_EQ(doc_->measure_point_result.angle, c.angle) << c.nearest;
  }
  EXPECT_EQ(doc_->latest_command, "MeasurePoint");
  EXPECT_EQ(doc_->MeasurePoint({INT32_MIN, 0}), 0);  // no reference point
  SelectOnly({0, 1});
  EXPECT_EQ(doc_->MeasurePoint({0, 0}), 0);
}

TEST_F(Measure, ObjectsAnswerTheNearestOutlinePointsAndRefuseLabels) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {1000, 1000}));
  ASSERT_TRUE(doc_->Rectangle(1, {4000, 0}, {5000, 2000}));
  SelectOnly({0, 1});
  ASSERT_EQ(doc_->MeasureObject(), 1);
  EXPECT_EQ(doc_->measure_objects_result.distance, "3");
  EXPECT_EQ(doc_->measure_objects_result.angle, "0");
  EXPECT_EQ(doc_->latest_command, "MeasureObject");
  // Overlapping rectangles whose edges cross: the smallest end-to-edge distance.
  ASSERT_TRUE(doc_->Rectangle(1, {500, 300}, {3000, 800}));
  // The corner (1000,1000) lies 200 above the other rectangle's top edge at y = 800, nearer than
  // the 300 between the bottom edges.
  SelectOnly({0, 2});
  ASSERT_EQ(doc_->MeasureObject(), 1);
  EXPECT_EQ(doc_->measure_objects_result.distance, "0.2");
  ASSERT_TRUE(doc_->Label("A", 1, {9000, 9000}, 0, 0, 1, kLabelText, 0));
  SelectOnly({0, 3});
  EXPECT_EQ(doc_->MeasureObject(), 0);
}

TEST_F(Measure, DensityByModeAndOverlapCountedOnce) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {10000, 10000}));
  const Point wire[] = {{10000, 5000}, {20000, 5000}};
  ASSERT_TRUE(doc_->Path(1, wire, 2));  // box (10,0)-(20,10): counted, no area
  double d = 0;
  int n = 0;
  ASSERT_EQ(doc_->MeasureDensity(&d, &n, "all", "", 0), 1);
  // The square covers 100 of the 200 square um in the joint box of both objects.
  EXPECT_DOUBLE_EQ(d, 50);
  EXPECT_EQ(n, 2);
  SelectOnly({1});
  ASSERT_EQ(doc_->MeasureDensity(&d, &n, "Selected", "", 1), 1);
  EXPECT_DOUBLE_EQ(d, 0);
  EXPECT_EQ(n, 1);
  // Two squares overlapping by half: 200 of 150 square um, or their union.
  ASSERT_TRUE(doc_->Rectangle(1, {5000, 0}, {15000, 10000}));
  // The wire still stretches the joint box to 200 square um. The squares add up to 200 when
  // summed, giving 100 percent, and to 150 when the last argument merges them, giving 75.
  ASSERT_EQ(doc_->MeasureDensity(&d, &n, "All", "", 0), 1);
  EXPECT_NEAR(d, 100, 1e-9);
  ASSERT_EQ(doc_->MeasureDensity(&d, &n, "All", "", 1), 1);
  EXPECT_NEAR(d, 75, 1e-9);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(doc_->MeasureDensity(&d, &n, "Some", "", 0), 0);
  LogCapture log;
  EXPECT_EQ(doc_->MeasureDensity(&d, &n, "Layer", "nosuch", 0), 0);
  EXPECT_TRUE(log.Contains("WARNING > There is no \"nosuch\" layer."));
  // The failed call leaves zeros in both outputs, so no earlier density or count can be taken for
  // its result.
  EXPECT_EQ(d, 0);
  EXPECT_EQ(n, 0);
}

}  // namespace
