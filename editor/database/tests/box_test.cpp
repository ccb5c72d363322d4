/*
 * Checks the box class CBox: finding its corners and sides, picking it by point or area, selecting
 * it with a polygon, converting, scaling and drawing it. The tests share one 100 by 50 box, built
 * afresh for each test with the fixture, and change the fake settings or view between calls to
 * show what each switch does. Handle numbers follow the outline from the bottom-left corner, the
 * order in which the polygon made from a box lists its vertices.
 */
#include "editor/database/box.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/database/boundary.h"
#include "editor/database/tests/db_fakes.h"
#include "editor/database/transform.h"
#include "platform/base/recording_painter.h"

namespace {

Rect Area(int x, int y, int half) { return {x - half, y - half, x + half, y + half}; }

class BoxTest : public ::testing::Test {
 protected:
  BoxTest() : scoped_(&frame_) {
    view_.settings = &settings_;
    // Makes device y = 1000 - y, which is why the box's top at 50 is drawn at 950.
    view_.scroll_y = 1000;
    frame_.settings = &settings_;
    frame_.view = &view_;
  }
  FakeSettings settings_;
  FakeView view_;
  FakeFrame frame_;
  ScopedFrame scoped_;
  CBox box_{Rect{0, 0, 100, 50}};
};

// Codes go round from the bottom-left corner: corners are 1, 3, 5, 7 and the sides between them 2,
// 4, 6, 8. The corner cases ask with vertex_mode 1 and the side cases with 0.
TEST_F(BoxTest, FindHandleNumbersTheOutline) {
  struct Case {
    Rect area;
    int vertex_mode, code;
  } cases[] = {
      {Area(100, 50, 3), 1, 5},  // top-right corner
      {Area(0, 0, 3), 1, 1},     {Area(0, 50, 3), 1, 7}, {Area(50, 25, 3), 1, 0},
      {Area(1, 25, 3), 0, 8},    // middle of the left side
      {Area(50, 1, 3), 0, 2},    {Area(99, 25, 3), 0, 4}, {Area(50, 25, 3), 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(box_.FindHandle(&view_, c.area, c.vertex_mode), c.code) << ToText(c.area);
}

// The classes are 3 for a corner, 4 for a vertical side and 5 for a horizontal one as displayed.
// Inside the box, away from the outline, the answer is 2, or 1 once kKindFlagBD is not selectable.
// Corner indexes count from 0 and side indexes from 1.
TEST_F(BoxTest, PickHandleClasses) {
  int index = -1;
  EXPECT_EQ(box_.PickHandle(&view_, Area(100, 50, 3), &index), 3);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(box_.PickHandle(&view_, Area(50, 1, 3), &index), 5);  // bottom edge, horizontal
  EXPECT_EQ(index, 1);
  EXPECT_EQ(box_.PickHandle(&view_, Area(99, 25, 3), &index), 4);  // right edge, vertical
  EXPECT_EQ(index, 2);
  view_.angle = 90;
  EXPECT_EQ(box_.PickHandle(&view_, Area(99, 25, 3), &index), 5);  // turned by the display
  EXPECT_EQ(box_.PickHandle(&view_, Area(50, 25, 3), &index), 2);
  settings_.kind_selectable[kKindFlagBD] = false;
  EXPECT_EQ(box_.PickHandle(&view_, Area(50, 25, 3), &index), 1);
  EXPECT_EQ(box_.PickHandle(&view_, Area(500, 25, 3), &index), 1);  // apart
  EXPECT_EQ(box_.PickHandle(nullptr, Area(50, 25, 3), &index), 0);
}

TEST_F(BoxTest, AreaInsideDoesNotSelect) {
  // With include_all off the area must touch the box's outline or enclose it; with it on, only
  // enclosing counts. An area inside the box does neither.
  for (bool include_all : {false, true}) {
    settings_.include_all = include_all;
    int mode = 1;
    EXPECT_EQ(box_.PickTest(&view_, Rect{10, 10, 20, 20}, &settings_, &mode, nullptr, -1), 0) << include_all;
  }
  settings_.include_all = false;
  int mode = 1;
  EXPECT_EQ(box_.PickTest(&view_, Rect{-10, 10, 20, 20}, &settings_, &mode, nullptr, -1), 1);
  // No side crosses this area, yet the box is hit because it lies wholly within.
  EXPECT_EQ(box_.PickTest(&view_, Rect{-10, -10, 200, 200}, &settings_, &mode, nullptr, -1), 1);
  settings_.include_all = true;
  EXPECT_EQ(box_.PickTest(&view_, Rect{-10, 10, 20, 20}, &settings_, &mode, nullptr, -1), 0);
  EXPECT_EQ(box_.PickTest(&view_, Rect{-10, -10, 200, 200}, &settings_, &mode, nullptr, -1), 1);
}

TEST_F(BoxTest, PickInsideAtTheNearestSide) {
  int mode = 0, distance = -1;
  EXPECT_EQ(box_.PickTest(&view_, Area(30, 20, 2), &settings_, &mode, &distance, -1), 1);
  // From (30, 20) the left side is 30 away, the right 70, the bottom 20 and the top 30.
  EXPECT_EQ(distance, 20);
  EXPECT_EQ(box_.PickTest(&view_, Area(300, 20, 2), &settings_, &mode, &distance, -1), 0);
  EXPECT_EQ(box_.PickTest(&view_, Area(30, 20, 2), nullptr, &mode, &distance, -1), 0);
  settings_.dt_selectable = false;
  EXPECT_EQ(box_.PickTest(&view_, Area(30, 20, 2), &settings_, &mode, &distance, -1), 0);
  EXPECT_EQ(box_.IsSelectable(&settings_), 0);
}

TEST_F(BoxTest, TouchedBySelectingPolygon) {
  CBox sel_box(Rect{-10, -10, 50, 60});
  std::unique_ptr<CBoundary> sel(sel_box.ToBoundary());
  EXPECT_EQ(box_.TouchedByObject(sel.get(), &settings_), 1);
  settings_.include_all = true;
  EXPECT_EQ(box_.TouchedByObject(sel.get(), &settings_), 0);
  CBox all(Rect{-10, -10, 500, 500});
  std::unique_ptr<CBoundary> around(all.ToBoundary());
  EXPECT_EQ(box_.TouchedByObject(around.get(), &settings_), 1);
  settings_.include_all = false;
  CBox in(Rect{10, 10, 20, 20});
  std::unique_ptr<CBoundary> inner(in.ToBoundary());
  EXPECT_EQ(box_.TouchedByObject(inner.get(), &settings_), 0);  // lies wholly inside this box
  EXPECT_EQ(box_.TouchedByObject(&in, &settings_), 0);          // not a polygon kind
}

TEST_F(BoxTest, ConversionsAndScaling) {
  box_.SetId(5);
  box_.SetGroup(2);
  box_.SetLayer(4);
  std::unique_ptr<CBoundary> b(CBox(Rect{0, 0, 10, 5}).ToBoundary());
  ASSERT_TRUE(b);
  EXPECT_EQ(ToText(b->GetVertices(), b->GetVertexCount()), "(0,0;10,0;10,5;0,5;0,0)");
  EXPECT_EQ(b->GetKind(), kKindBoundary);

  // A negative factor swaps the sides, and the result is put back in order. In the second case the
  // centre y is 2, so 0 goes to 4 and 5 to -1.
  struct Case {
    Rect in;
    double factor;
    Rect out;
  } cases[] = {
      {{0, 0, 10, 4}, -1, {0, 0, 10, 4}},
      {{0, 0, 10, 5}, -1, {0, -1, 10, 4}},  // centre y truncated to 2
      {{0, 0, 10, 10}, 2, {-5, -5, 15, 15}},
      {{-3, -3, 0, 0}, 0.5, {-2, -2, 0, 0}},  // centre -1 (truncated); -1 + round(-1), -1 + round(0.5)
  };
  for (const Case& c : cases) {
    CBox s(c.in);
    s.Scale(c.factor);
    EXPECT_EQ(s.GetBox(), c.out) << ToText(c.in) << " x" << c.factor;
  }
  std::unique_ptr<CObj> copy(box_.ScaledCopy(2, true, 0, true, 0));
  EXPECT_EQ(copy->GetBox(), (Rect{0, 0, 200, 100}));
  EXPECT_EQ(copy->GetId(), 5);
  // Only y is flipped, about the given 0: the top at 50 becomes -50, so the old bottom is now the
  // top.
  std::unique_ptr<CObj> xy(box_.ScaledCopyXY(1, -1, false, 0, true, 0));
  EXPECT_EQ(xy->GetBox(), (Rect{0, -50, 100, 0}));
}

TEST_F(BoxTest, DrawClipsToTheView) {
  platform::RecordingPainter dc;
  CTransform identity;
  box_.Draw(&dc, &view_, 0, 0, 0, &identity);
  ASSERT_EQ(dc.Lines().size(), 1u);
  EXPECT_EQ(dc.Lines()[0], "Polyline 0,1000 100,1000 100,950 0,950 0,1000");
  dc.Clear();
  view_.clip = {50, 0, 500, 5000};  // device x from 50
  CTransform shift;
  // Shifted by 10, the box spans x 10 to 110. The clip area cuts it at 50, and the outline is
  // closed along that edge instead of being left open.
  shift.Set(0, 1, 1, 10, 0);
  box_.Draw(&dc, &view_, 0, 0, 0, &shift);
  EXPECT_EQ(dc.Lines()[0], "Polyline 50,1000 110,1000 110,950 50,950 50,1000");
  dc.Clear();
  box_.Draw(&dc, &view_, 0, 0, 0, nullptr);
  EXPECT_TRUE(dc.Lines().empty());
}

}  // namespace
