/*
 * Drives the document's creation commands and reads the outcome back from the cell, the undo
 * chain, the captured log and what the recording frame and view noted. Settings are written to the
 * frame before a call, since they decide whether an outline is refused and which kind of object it
 * becomes. Each test starts with TOP empty, so the index given to GetObjectAt is the order of
 * creation within that test. Rectangle and polygon refusals are checked by object count and log
 * text as well as by the returned value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

using platform::testing::LogCapture;

TEST_F(DocTest, TriangleVertices) {
  struct Case {
    int32_t x, y, size;
    int type;
    Point p0, p1, p2;
  };
  // Type 0 takes the size as the distance from the centre to a corner: 10000 * cos 30 = 8660 and
  // 10000 * sin 30 = 5000. The others take it as the side length, with (x, y) as the apex for 3,
  // the lower left corner for 1 and the lower right for 2. Size 1001 shows that fractions are cut,
  // not rounded: 866.89 gives 866.
  const Case cases[] = {
      {0, 0, 10000, 0, {-8660, -5000}, {8660, -5000}, {0, 10000}},
      {0, 0, 1001, 3, {0, 0}, {-500, -866}, {500, -866}},
      {100, 100, 1000, 1, {100, 100}, {1100, 100}, {600, 966}},
      {100, 100, 1000, 2, {100, 100}, {-900, 100}, {-400, 966}},
  };
  for (const Case& c : cases) {
    Point out[4];
    ASSERT_TRUE(doc_->TriangleVertices(c.x, c.y, c.size, c.type, 0, out)) << c.type;
    EXPECT_EQ(out[0], c.p0) << c.type;
    EXPECT_EQ(out[1], c.p1) << c.type;
    EXPECT_EQ(out[2], c.p2) << c.type;
    // The fourth point repeats the first, so the outline comes back closed and the caller must
    // provide room for four points.
    EXPECT_EQ(out[3], c.p0) << c.type;
  }
  // Type 4 is no triangle type. The sevens would betray a write to the first point before the
  // refusal.
  Point untouched[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  EXPECT_FALSE(doc_->TriangleVertices(0, 0, 10, 4, 0, untouched));
  EXPECT_EQ(untouched[0], (Point{7, 7}));
  Point snapped[4];
  ASSERT_TRUE(doc_->TriangleVertices(0, 0, 10000, 0, 1, snapped));  // grid 100
  EXPECT_EQ(snapped[0], (Point{-8700, -5000}));
}

// Each refusal adds nothing, prints its text, and leaves the selection as said.
TEST_F(DocTest, CreationRefusals) {
  struct Case {
    const char* name;
    int allow_invalid;
    std::vector<Point> points;  // two points: a rectangle
    const char* message;
    bool selection_kept;
  };
  // 2000000000 still fits in an int32_t, so the second case tests the limit of the layout area and
  // not an overflow.
  const Case cases[] = {
      {"zero width", 0, {{0, 0}, {0, 100}}, "Warning>  Width/Height of rectangle must be more than zero.\r\n", true},
      {"off the plane", 0, {{2000000000, 0}, {2000000100, 100}}, "ERROR>  The object lies outside the layout area.\r\n",
       false},
  };
  for (const Case& c : cases) {
    frame_->settings.allow_invalid_polygon = c.allow_invalid;
    // Leaves one selected object, so that a kept selection (1) differs from a dropped one (0).
    // These rectangles pile up from case to case, which is why the counts are taken afresh after
    // each.
    ASSERT_TRUE(doc_->Rectangle(1, {5000, 5000}, {6000, 6000}));
    const int objects = top_->CountObjects();
    const int steps = top_->GetUndoChain()->GetStepCount();
    LogCapture log;
    bool ok = c.points.size() == 2 ? doc_->Rectangle(1, c.points[0], c.points[1])
                                   : doc_->Polygon(1, c.points.data(), int(c.points.size()));
    EXPECT_FALSE(ok) << c.name;
    EXPECT_TRUE(log.Contains(c.message)) << c.name;
    EXPECT_EQ(top_->CountObjects(), objects) << c.name;
    EXPECT_EQ(top_->GetUndoChain()->GetStepCount(), steps) << c.name;
    EXPECT_EQ(top_->Selection().GetSize(), c.selection_kept ? 1 : 0) << c.name;
  }
}

TEST_F(DocTest, PolygonsAreClosedAndRectanglesBecomeBoxes) {
  frame_->settings.allow_invalid_polygon = 1;
  const Point open[] = {{0, 0}, {1000, 0}, {500, 700}};
  ASSERT_TRUE(doc_->Polygon(2, open, 3));
  const auto* p = dynamic_cast<const CBoundary*>(top_->GetObjectAt(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetVertexCount(), 4);
  EXPECT_EQ(p->GetVertices()[3], (Point{0, 0}));
  // Four axis-parallel corners passed to Polygon are stored as a box, so code that follows a
  // Polygon call cannot assume it gets a CBoundary.
  const Point square[] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
  ASSERT_TRUE(doc_->Polygon(2, square, 4));
  EXPECT_EQ(top_->GetObjectAt(1)->GetKind(), kKindBox);
  // The new object alone is selected, and it has its layer's datatype.
  frame_->layers.SetDatatype(3, 9);
  ASSERT_TRUE(doc_->Rectangle(3, {0, 0}, {10, 10}));
  EXPECT_EQ(top_->Selection().GetSize(), 1);
  EXPECT_EQ(top_->GetObjectAt(2)->GetDatatype(), 9);
  EXPECT_EQ(top_->GetObjectAt(1)->GetSelected(), 0);
}

TEST_F(DocTest, CirclesEllipsesArcs) {
  // The odd side shows the rounding: 1001 / 2 is cut to 500 for the centre as well as the radius.
  Rect square{0, 0, 1001, 1001};
  ASSERT_TRUE(doc_->CircleOrEllipse({1, &square, 30}));  // a circle drops its angle
  const auto* c = dynamic_cast<const CCircle*>(top_->GetObjectAt(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetCentre(), (Point{500, 500}));
  EXPECT_EQ(c->GetOuterRadius(), 500);
  EXPECT_EQ(c->GetEdgeCount(), 50);

  Rect wide{0, 0, 4000, 2000};
  ASSERT_TRUE(doc_->CircleOrEllipse({1, &wide, 90}));
  const auto* e = dynamic_cast<const CEllipse*>(top_->GetObjectAt(1));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetRotation(), 90);
  EXPECT_NEAR(e->GetBox().top - e->GetBox().bottom, 4000, 2);  // turned a quarter

  // With this setting the same square yields a plain polygon instead of a CCircle. It must be 0
  // again before the arc below, which is read back as a CCircle.
  frame_->settings.create_cead_to_polygon = 1;
  ASSERT_TRUE(doc_->CircleOrEllipse({1, &square, 0}));
  EXPECT_EQ(top_->GetObjectAt(2)->GetKind(), kKindBoundary);
  frame_->settings.create_cead_to_polygon = 0;

  // An arc keeps an edge count later rebuilds can divide by.
  frame_->settings.circle_size = 0;
  std::vector<Point> outline = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  Point centre{0, 0};
  CArcRecord arc{1, outline.data(), 4, &centre, 100, 1000, 0, 90};
  ASSERT_TRUE(doc_->ArcDonut(arc));
  const auto* a = dynamic_cast<const CCircle*>(top_->GetObjectAt(3));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetEdgeCount(), CCircle::kMinEdges);
  EXPECT_EQ(a->GetEndAngle(), 90);
  CArcRecord short_arc{1, outline.data(), 2, &centre, 0, 10, 0, 0};
  EXPECT_FALSE(doc_->ArcDonut(short_arc));
}

TEST_F(DocTest, CreationQueuesItsAreaAndRepaintsIt) {
  // Opening the window may already have left entries, so both records are emptied to make the last
  // one belong to this rectangle.
  View().invalidated.clear();
  frame_->check_areas.clear();
  ASSERT_TRUE(doc_->Rectangle(1, {10000, 10000}, {20000, 20000}));
  ASSERT_FALSE(frame_->check_areas.empty());
  EXPECT_EQ(frame_->check_areas.back(), (Rect{10000, 10000, 20000, 20000}));
  ASSERT_FALSE(View().invalidated.empty());
  // In view pixels, at 100 units each: x runs from 100 to 200, and five more pixels on each side
  // give 95 to 205. The height grows by the same margin, from 100 to 110.
  EXPECT_EQ(View().invalidated.back(), (Rect{95, 795, 205, 905}));
  EXPECT_EQ(top_->GetBox(), (Rect{10000, 10000, 20000, 20000}));
}

}  // namespace

namespace {

// Shapes no polygon may be: a bow-tie crosses itself (refused while invalid polygons are not allowed),
// three points with two equal enclose nothing (refused even when they are).
TEST_F(DocTest, DegeneratePolygonsAreRefused) {
  struct Case {
    const char* name;
    int allow_invalid;
    std::vector<Point> points;
    const char* message;
  };
  // The bow-tie's diagonals cross at (50, 50), whether or not the caller closes it. The last three
  // run with invalid polygons allowed, which proves that the check for an empty area does not
  // depend on that setting.
  const Case cases[] = {
      {"bow-tie", 0, {{0, 0}, {100, 100}, {100, 0}, {0, 100}}, "ERROR>  Invalid polygon is not allowed.\r\n"},
      {"bow-tie closed", 0, {{0, 0}, {100, 100}, {100, 0}, {0, 100}, {0, 0}}, "ERROR>  Invalid polygon is not allowed.\r\n"},
      {"two equal", 1, {{0, 0}, {100, 0}, {100, 0}}, "ERROR>  This is not polygon.\r\n"},
      {"two equal at the end", 1, {{0, 0}, {100, 0}, {0, 0}}, "ERROR>  This is not polygon.\r\n"},
      {"collinear", 1, {{0, 0}, {100, 0}, {200, 0}}, "ERROR>  This is not polygon.\r\n"},
  };
  for (const Case& c : cases) {
    frame_->settings.allow_invalid_polygon = c.allow_invalid;
    LogCapture log;
    EXPECT_FALSE(doc_->Polygon(1, c.points.data(), int(c.points.size()))) << c.name;
    EXPECT_TRUE(log.Contains(c.message)) << c.name;
    EXPECT_EQ(top_->CountObjects(), 0) << c.name;
  }
}

}  // namespace

namespace {

// What the self-AND must still accept while invalid polygons are off: either orientation, and a
// zero-width spike, which it cleans away.
TEST_F(DocTest, SelfAndKeepsSoundOutlines) {
  frame_->settings.allow_invalid_polygon = 0;
  const std::vector<Point> shapes[] = {
      {{0, 0}, {1000, 0}, {500, 700}},
      {{0, 0}, {500, 700}, {1000, 0}},
      {{0, 0}, {10, 0}, {10, 5}, {20, 5}, {10, 5}, {10, 10}, {0, 10}},
  };
  for (const auto& points : shapes) {
    ASSERT_TRUE(doc_->Polygon(1, points.data(), int(points.size()))) << points.size();
  }
  EXPECT_EQ(top_->CountObjects(), 3);
  // The spike reaches x = 20, so a right edge of 10 proves that it was removed and not merely
  // tolerated.
  EXPECT_EQ(top_->GetObjectAt(2)->GetBox(), (Rect{0, 0, 10, 10}));
}

}  // namespace
