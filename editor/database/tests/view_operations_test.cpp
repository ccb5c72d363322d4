// Instances and trees as a view sees them: picking and selecting through the hierarchy, drawing the
// instance forms, and the tree's drawing, visiting and selection walks.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/db_cell_view.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/project.h"
#include "editor/database/tests/db_fakes.h"
#include "platform/base/profile.h"
#include "platform/base/recording_painter.h"
#include "platform/base/testing/test_fixture.h"

namespace {

// Device y = scroll_y - y; the drawing area is width x height pixels.
struct FakeCellView : CDbCellView {
  const CDbSettings* settings = nullptr;
  double ppu = 1.0;
  int64_t scroll_x = 0, scroll_y = 1000;
  int32_t width = 1000, height = 1000;
  int levels = 0;
  bool aref = false;
  mutable CClipContext ctx;

  const CDbSettings* Settings() const override { return settings; }
  double PixelsPerUnit() const override { return ppu; }
  int64_t ScrollX() const override { return scroll_x; }
  int64_t ScrollY() const override { return scroll_y; }
  Rect DeviceClipRect() const override { return {0, 0, width, height}; }
  CClipContext& ClipContext() const override { return ctx; }
  double DisplayAngle() const override { return 0; }
  int DisplayLevel() const override { return 0; }
  int EditInPlaceLevelCount() const override { return levels; }
  bool ArefOption() const override { return aref; }
  int32_t AreaWidth() const override { return width; }
  int32_t AreaHeight() const override { return height; }
};

class ViewOperationsTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    SetCurrentProject(&project_);
    view_.settings = &settings_;
    frame_.settings = &settings_;
    frame_.view = &view_;
    previous_frame_ = SetDbFrame(&frame_);
    leaf_ = AddCell("leaf", {0, 0, 10, 10});
  }
  void TearDown() override {
    SetDbFrame(previous_frame_);
    SetCurrentProject(nullptr);
    TempDirTest::TearDown();
  }

  CCell* AddCell(const std::string& name, const Rect& box) {
    CCell* cell = new CCell();
    cell->SetName(name);
    cell->SetProject(&project_);
    project_.AddCell(cell);
    auto* b = new CBox(box);
    b->SetLayer(1);
    cell->AddObject(b, 1);
    return cell;
  }

  static std::unique_ptr<CInstance> Place(const std::string& name, double angle, Point at, int columns = 1,
                                          int32_t cs = 0, int rows = 1, int32_t rs = 0) {
    auto i = std::make_unique<CInstance>();
    i->SetKind(kKindInstance);
    i->SetCellName(name);
    auto* t = new CTransform();
    t->Set(angle, 1, 1, at.x, at.y);
    i->SetTransform(t);
    i->SetColumns(columns);
    i->SetColumnSpacing(cs);
    i->SetRows(rows);
    i->SetRowSpacing(rs);
    i->RecalcBox();
    return i;
  }

  static Rect Around(const Point& p, int32_t half) { return {p.x - half, p.y - half, p.x + half, p.y + half}; }

  static int Count(const platform::RecordingPainter& dc, const std::string& prefix) {
    return int(std::count_if(dc.Lines().begin(), dc.Lines().end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  static bool Has(const platform::RecordingPainter& dc, const std::string& line) {
    return std::find(dc.Lines().begin(), dc.Lines().end(), line) != dc.Lines().end();
  }

  CProject project_;
  FakeSettings settings_;
  FakeCellView view_;
  FakeFrame frame_;
  CDbFrame* previous_frame_ = nullptr;
  CCell* leaf_ = nullptr;
};

TEST_F(ViewOperationsTest, ElementRangeFollowsTheSpacingSigns) {
  struct Case {
    int columns;
    int32_t cs;
    int rows;
    int32_t rs;
    Rect local;
    bool collapse;
    bool found;
    int i0, i1, j0, j1;
  } cases[] = {
      {5, 20, 3, -30, {25, 0, 45, 10}, false, true, 1, 2, 0, 0},
      {5, 20, 3, -30, {-100, -100, 1000, 1000}, false, true, 0, 4, 0, 2},
      {5, 20, 3, -30, {5, -55, 5, -52}, false, true, 0, 0, 2, 2},
      {5, 20, 1, 0, {11, 0, 19, 10}, false, false, 0, 0, 0, 0},  // the gap between two columns
      {5, -20, 1, 0, {-45, 0, -25, 10}, false, true, 2, 2, 0, 0},
      {4, 0, 1, 0, {0, 0, 1, 1}, false, true, 0, 3, 0, 0},
      {4, 0, 1, 0, {0, 0, 1, 1}, true, true, 0, 0, 0, 0},  // identical elements: one is enough
      {5, 20, 1, 0, {200, 0, 300, 10}, false, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto inst = Place("leaf", 0, {0, 0}, c.columns, c.cs, c.rows, c.rs);
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    const bool found = inst->ElementRange({0, 0, 10, 10}, c.local, c.collapse, &i0, &i1, &j0, &j1);
    EXPECT_EQ(found, c.found) << ToText(c.local);
    if (found && c.found) {
      EXPECT_EQ(i0, c.i0) << ToText(c.local);
      EXPECT_EQ(i1, c.i1) << ToText(c.local);
      EXPECT_EQ(j0, c.j0) << ToText(c.local);
      EXPECT_EQ(j1, c.j1) << ToText(c.local);
    }
  }
}

TEST_F(ViewOperationsTest, PickDescendsIntoElementsOnlyWhileTheyAreHidden) {
  settings_.kind_visible[kKindFlagSO] = false;
  for (double angle : {0.0, 90.0, 45.0}) {
    auto inst = Place("leaf", angle, {100, 100}, 3, 20, 2, 20);
    const CTransform& t = *inst->GetTransform();
    // Element (2, 1) covers 40..50 x 20..30 of the placed cell's frame; 15, 15 lies between elements.
    const Rect on_element[2] = {Around(t.Map(Point{45, 25}), 2), Around(t.Map(Point{50, 30}), 8)};
    const Rect in_gap = Around(t.Map(Point{15, 15}), 2);
    for (int mode : {0, 1}) {
      settings_.kind_visible[kKindFlagSE] = false;
      int m = mode, d = kNoDistance;
      EXPECT_EQ(inst->PickTest(&view_, on_element[mode], &settings_, &m, &d, 1), 1) << angle << " mode " << mode;
      m = mode;
      EXPECT_EQ(inst->PickTest(&view_, in_gap, &settings_, &m, &d, 1), 0) << angle << " mode " << mode;
    }
    // Without depth, or with the elements shown, the outline decides.
    int m = 0, d = kNoDistance;
    EXPECT_EQ(inst->PickTest(&view_, in_gap, &settings_, &m, &d, 0), 1) << angle;
    settings_.kind_visible[kKindFlagSE] = true;
    EXPECT_EQ(inst->PickTest(&view_, in_gap, &settings_, &m, &d, 5), 1) << angle;
  }
}

TEST_F(ViewOperationsTest, TouchingDescendsIntoElements) {
  settings_.kind_visible[kKindFlagSO] = false;
  settings_.kind_visible[kKindFlagSE] = false;
  auto inst = Place("leaf", 0, {100, 100}, 3, 20, 2, 20);
  auto selector = [](Rect r) {
    auto b = std::make_unique<CBoundary>();
    const Point pts[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
    b->SetVertices(pts, 4);
    return b;
  };
  EXPECT_EQ(inst->TouchedByObjectAt(selector({143, 123, 160, 160}).get(), &settings_, 1), 1);
  EXPECT_EQ(inst->TouchedByObjectAt(selector({131, 111, 139, 119}).get(), &settings_, 1), 0);
  EXPECT_EQ(inst->TouchedByObjectAt(selector({143, 123, 160, 160}).get(), &settings_, 0), 1);  // outline
}

TEST_F(ViewOperationsTest, SelectableThroughOriginOrElements) {
  struct Case {
    bool so_visible, so_selectable, se_visible, se_selectable;
    int expected;
  } cases[] = {{true, true, false, false, 1}, {false, true, true, true, 1}, {true, false, false, true, 0},
               {false, false, false, false, 0}};
  auto inst = Place("leaf", 0, {0, 0});
  for (const Case& c : cases) {
    settings_.kind_visible[kKindFlagSO] = c.so_visible;
    settings_.kind_selectable[kKindFlagSO] = c.so_selectable;
    settings_.kind_visible[kKindFlagSE] = c.se_visible;
    settings_.kind_selectable[kKindFlagSE] = c.se_selectable;
    EXPECT_EQ(inst->IsSelectable(&settings_), c.expected);
  }
}

TEST_F(ViewOperationsTest, PickTieKeepsTheObjectMetFirst) {
  CQuadTree tree(kQuadTreeRootBox);
  CBox first(Rect{0, 0, 10, 10}), second(Rect{0, 0, 10, 10});
  first.SetId(0);
  second.SetId(1);
  tree.Insert(&first);
  tree.Insert(&second);
  CObj* best = nullptr;
  int distance = kNoDistance, selected_hit = 0;
  tree.PickNearest(&view_, {4, 4, 6, 6}, 0, &best, &distance, &selected_hit);
  EXPECT_EQ(best, &first);
  EXPECT_EQ(distance, 5);
  EXPECT_EQ(selected_hit, 0);
}

TEST_F(ViewOperationsTest, OriginSquareIsSixPixelsAtEveryZoom) {
  auto inst = Place("leaf", 0, {100, 100});
  for (double ppu : {0.5, 1.0, 2.0}) {
    view_.ppu = ppu;
    Rect square;
    ASSERT_TRUE(inst->OriginSquare(&square));
    EXPECT_NEAR((square.right - square.left) * ppu, 6, 1) << ppu;
    EXPECT_EQ(inst->HitOrigin(Around({100, 100}, int32_t(10 / ppu))), 1);
    EXPECT_EQ(inst->HitOrigin(Around({100, 100}, 1)), 0);
  }
}

TEST_F(ViewOperationsTest, LabelLinesFitTheArrayExtent) {
  CCell* big = AddCell("big", {0, 0, 100, 100});
  (void)big;
  auto inst = Place("big", 0, {0, 0});
  struct Line {
    int k;
    int32_t x, y;
    double mag;
  } lines[] = {{0, 50, 50, 100.0 / 5000}, {1, 50, 75, 100.0 / 5000}, {2, 50, 25, 0.00625}, {3, 50, 13, 100 * 0.00005555555555555556}};
  for (const Line& l : lines) {
    CTransform t;
    ASSERT_TRUE(GetInstanceLabelPlacement(*inst, &t, l.k));
    EXPECT_EQ(t.GetDx(), l.x) << l.k;
    EXPECT_EQ(t.GetDy(), l.y) << l.k;
    EXPECT_DOUBLE_EQ(t.GetMagnification(), l.mag) << l.k;
  }
  inst->SetCellName("nowhere");
  CTransform t;
  EXPECT_FALSE(GetInstanceLabelPlacement(*inst, &t, 0));
  EXPECT_TRUE(GetMissingInstanceLabelPlacement(*inst, &t, 0));  // from the kept box
}

TEST_F(ViewOperationsTest, BoxFormOutlinesTheCellWithAShortLineAndTheOrigin) {
  auto inst = Place("leaf", 0, {100, 100});
  platform::RecordingPainter dc;
  CTransform identity;
  inst->Draw(&dc, &view_, 0, 0, 0, &identity);
  EXPECT_TRUE(Has(dc, "Polyline 100,890 110,890 110,900 100,900 100,890")) << dc.Text();
  EXPECT_TRUE(Has(dc, "Polyline 102,895 108,895")) << dc.Text();  // the name too small to read
  EXPECT_TRUE(Has(dc, "Polyline 100,896 96,900 100,904 104,900 100,896")) << dc.Text();

  // A placeholder shows the instance's own box.
  CCell* ghost = new CCell();
  ghost->SetName("ghost");
  ghost->SetFlags(kCellPlaceholder);
  project_.AddCell(ghost);
  auto missing = Place("ghost", 0, {0, 0});
  missing->SetBox({0, 0, 50, 40});
  dc.Clear();
  missing->Draw(&dc, &view_, 0, 0, 0, &identity);
  EXPECT_TRUE(Has(dc, "Polyline 0,1000 0,960 50,960 50,1000 0,1000")) << dc.Text();
  // No cell of the name at all: nothing.
  missing->SetCellName("none");
  dc.Clear();
  missing->Draw(&dc, &view_, 0, 0, 0, &identity);
  EXPECT_TRUE(dc.Lines().empty());
}

TEST_F(ViewOperationsTest, NameColourComesFromTheProfileAndThePenIsRestored) {
  AddCell("big", {0, 0, 100, 100});
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, "Software\\Orvek\\Kelvor Pro 2017");
  ASSERT_TRUE(profile.WriteInt("SetInstanceNameColor", "ChangeEnable", 1));
  ASSERT_TRUE(profile.WriteInt("SetInstanceNameColor", "InstanceNameRedValue", 255));
  RefreshInstanceNameColor();
  auto inst = Place("big", 0, {0, 0});
  platform::RecordingPainter dc;
  dc.SetPen({platform::PenStyle::kSolid, 1, platform::Rgb(0, 255, 0), false});
  dc.Clear();
  CTransform identity;
  inst->Draw(&dc, &view_, 0, 0, 0, &identity);
  EXPECT_TRUE(Has(dc, "SetPen solid 1 0000ff")) << dc.Text();
  EXPECT_EQ(dc.CurrentPen().color, platform::Rgb(0, 255, 0));
  RefreshInstanceNameColor();
}

TEST_F(ViewOperationsTest, ArraysDrawOnlyTheElementsInTheDrawingArea) {
  view_.width = view_.height = 100;
  view_.scroll_y = 100;
  auto inst = Place("leaf", 0, {0, 0}, 1000, 20, 1000, 20);
  platform::RecordingPainter dc;
  CTransform identity;
  inst->Draw(&dc, &view_, 0, 0, 1, &identity);
  // 6 x 6 elements reach the area: each its box and its element outline; then the array outline and
  // the origin marker's three strokes.
  EXPECT_EQ(Count(dc, "Polyline"), 36 * 2 + 1 + 3) << dc.Text().substr(0, 2000);
}

TEST_F(ViewOperationsTest, GridOfSlimElementsHasABoundedPositiveStep) {
  auto inst = Place("leaf", 0, {0, 0}, 1000, 20, 1000, 20);
  platform::RecordingPainter dc;
  CTransform identity;
  view_.ppu = 0.01;  // ten pixels are 1000 units; an element is a tenth of a pixel
  view_.scroll_y = 1000;
  inst->Draw(&dc, &view_, 0, 0, 1, &identity);
  // The grid lines, the outline and the marker; the name is readable (and drawn without a font).
  EXPECT_EQ(Count(dc, "Polyline"), 19 + 19 + 1 + 3) << dc.Text();

  CCell* dot = AddCell("dot", {0, 0, 0, 0});
  (void)dot;
  auto dense = Place("dot", 0, {0, 0}, 100000, 1, 100000, 1);
  view_.ppu = 1000;  // ten pixels are a hundredth of a unit: the step stays 1
  view_.scroll_x = 50000 * 1000;
  view_.scroll_y = 50000 * 1000 + 1000;
  dc.Clear();
  dense->Draw(&dc, &view_, 0, 0, 1, &identity);
  EXPECT_LT(Count(dc, "Polyline"), 40) << dc.Text();  // only lines near the one visible unit
}

// The tree walks over one cell of three boxes (one selected, one grouped pair) and an instance.
class TreeWalkTest : public ViewOperationsTest {
 protected:
  void SetUp() override {
    ViewOperationsTest::SetUp();
    top_ = new CCell();
    top_->SetName("top");
    top_->SetProject(&project_);
    project_.AddCell(top_);
    for (Rect r : {Rect{0, 0, 10, 10}, Rect{20, 0, 30, 10}, Rect{500, 500, 510, 510}}) {
      auto* b = new CBox(r);
      b->SetLayer(1);
      top_->AddObject(b, 1);
    }
    top_->GetObjectAt(1)->SetGroup(4);
    top_->GetObjectAt(2)->SetGroup(4);
    top_->GroupTable().AddToGroup(1, 4);
    top_->GroupTable().AddToGroup(2, 4);
    inst_ = Place("leaf", 0, {100, 0}).release();
    top_->AddObject(inst_, 1);
  }
  CCell* top_ = nullptr;
  CInstance* inst_ = nullptr;
  FakeLayerPane layers_;
  ScopedLayerPane layer_scope_{&layers_};
};

TEST_F(TreeWalkTest, SelectInRectTakesWholeGroupsAndDeselectsBack) {
  CQuadTree* tree = top_->GetLayerTree(1);
  tree->SelectInRect({-5, -5, 35, 15}, nullptr, top_, 1);
  EXPECT_EQ(top_->Selection().GetSize(), 3);  // the box, and its neighbour with the far group member
  EXPECT_EQ(top_->GetObjectAt(2)->GetSelected(), 1);
  CObjArray collected;
  tree->SelectInRect({-5, -5, 15, 15}, &collected, top_, 0);
  EXPECT_EQ(collected.GetSize(), 1);
  EXPECT_EQ(top_->Selection().GetSize(), 2);
  EXPECT_EQ(top_->GetObjectAt(0)->GetSelected(), 0);

  // A group member that cannot be selected stops the group.
  settings_.kind_selectable[kKindFlagBD] = false;
  platform::testing::LogCapture log;
  EXPECT_EQ(top_->SelectGroup(4, &collected, 0), 0);
  EXPECT_TRUE(log.Contains("Unselectable object(s) within group"));
}

// A window selects what the pick tests of the objects in the nodes it meets say, however the tree
// stores them: a row and a column on the root's midlines stay in the root, a dense grid splits, and
// instances answer by origin markers outside their boxes.
TEST_F(TreeWalkTest, WindowSelectionAgreesWithEveryObjectsOwnPickTest) {
  CCell cell;
  cell.SetName("grid");
  cell.SetProject(&project_);
  const auto add = [&](CObj* o) {
    o->SetLayer(2);
    cell.AddObject(o, 1);
  };
  for (int i = 0; i < 300; ++i) {
    add(new CBox(Rect{i * 20, 0, i * 20 + 10, 10}));   // on the x axis
    add(new CBox(Rect{0, i * 20 + 15, 10, i * 20 + 25}));  // on the y axis
  }
  // Placed far from their origins: an origin marker answers where the instance's box is not.
  AddCell("far", {30, 30, 40, 40});
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    const int32_t x = int32_t(rng() % 6000), y = int32_t(rng() % 6000);
    if (i % 10 == 5) {
      add(Place("far", 0, {x, y}).release());
    } else if (i % 10 == 0) {
      auto* label = new CText();
      label->SetKind(kKindText);
      label->SetOrigin({x, y});
      CTransform t;
      t.Set(0, 1, 1, x, y);
      label->SetPlacement(&t);
      label->SetText(i % 20 ? "ab" : "a long label text");
      label->RecalcBox();
      add(label);
    } else {
      add(new CBox(Rect{x, y, x + 1 + int32_t(rng() % 40), y + 1 + int32_t(rng() % 40)}));
    }
  }
  ASSERT_NE(cell.GetLayerTree(2), nullptr);
  ASSERT_NE(cell.GetInstanceTree(), nullptr);
  for (int pass = 0; pass < 4; ++pass) {
    CQuadTree* tree = pass < 2 ? cell.GetLayerTree(2) : cell.GetInstanceTree();
    const int include_all = pass % 2;
    settings_.include_all = include_all != 0;
    for (int q = 0; q < 200; ++q) {
      const int32_t x = int32_t(rng() % 6200) - 100, y = int32_t(rng() % 6200) - 100;
      const Rect window{x, y, x + 1 + int32_t(rng() % 300), y + 1 + int32_t(rng() % 300)};
      // Every object of the nodes meeting the window, asked one by one in walk order (the order in
      // which a window adds to the selection).
      std::vector<CObj*> expected;
      tree->ForEachInNodes(window, [&](CObj* o) {
        int mode = 1, distance = 0;
        if (o->PickTest(nullptr, window, &settings_, &mode, &distance, -1)) expected.push_back(o);
      });
      CObjArray got;
      tree->SelectInRect(window, &got, nullptr, 1);
      std::vector<CObj*> found;
      for (int i = 0; i < got.GetSize(); ++i) found.push_back(got[i]);
      for (CObj* o : found) o->SetSelected(0);
      ASSERT_EQ(found, expected) << "window " << window.left << "," << window.bottom << " " << window.right << ","
                                 << window.top << " include_all " << include_all;
    }
  }
  settings_.include_all = false;
}

TEST_F(TreeWalkTest, SelectTouchingAndQueryTouchingFollowTheSelector) {
  CBoundary selector;
  const Point tri[3] = {{-5, -5}, {40, -5}, {-5, 40}};
  selector.SetVertices(tri, 3);
  top_->GetLayerTree(1)->SelectTouching(&selector, nullptr, top_, 1);
  EXPECT_EQ(top_->GetObjectAt(0)->GetSelected(), 1);
  EXPECT_EQ(top_->GetObjectAt(1)->GetSelected(), 1);  // touched, with its group
  EXPECT_EQ(top_->GetObjectAt(2)->GetSelected(), 1);

  CObjArray found;
  CIdMarks marks;
  marks.NewPass();
  top_->GetLayerTree(1)->QueryTouching({}, 4, selector.GetVertices(), &found, &marks);
  top_->GetLayerTree(1)->QueryTouching({}, 4, selector.GetVertices(), &found, &marks);  // marked: once
  EXPECT_EQ(found.GetSize(), 2);
  found.RemoveAll();
  top_->GetInstanceTree()->QueryTouching({95, -5, 105, 5}, 0, nullptr, &found, nullptr);
  EXPECT_EQ(found.GetSize(), 1);
}

TEST_F(TreeWalkTest, DrawTransformedCullsAndFiltersBySelectionState) {
  top_->GetObjectAt(0)->SetSelected(1);
  view_.width = 2000;
  platform::RecordingPainter dc(platform::PixRect{0, 0, 2000, 1000});
  CTransform shift;
  shift.Translate(1000, 0);  // the cell placed 1000 to the right
  CIdMarks marks;
  marks.NewPass();
  const Rect view_rect{990, -10, 1040, 20};
  top_->GetLayerTree(1)->DrawTransformed(&view_, &dc, view_rect, &marks, shift, 0, 0, 0, 0, 0);
  EXPECT_EQ(Count(dc, "Polyline"), 1);  // the unselected box at 1020..1030; the far one is culled
  EXPECT_TRUE(Has(dc, "Polyline 1020,1000 1030,1000 1030,990 1020,990 1020,1000")) << dc.Text();
  dc.Clear();
  top_->GetLayerTree(1)->DrawTransformed(&view_, &dc, view_rect, &marks, shift, 0, 0, 0, 1, 0);
  EXPECT_EQ(Count(dc, "Polyline"), 1);  // the second pass only adds the box not yet marked
  dc.Clear();
  marks.NewPass();
  settings_.dt_visible = false;
  top_->GetLayerTree(1)->DrawTransformed(&view_, &dc, view_rect, &marks, shift, 0, 0, 0, 1, 0);
  EXPECT_EQ(Count(dc, "Polyline"), 0);
  // Hidden datatypes stay hidden without culling too (a cached picture draws that way).
  top_->GetLayerTree(1)->DrawTransformed(&view_, &dc, view_rect, &marks, shift, 0, 1, 0, 1, 0);
  EXPECT_EQ(Count(dc, "Polyline"), 0);
  settings_.dt_visible = true;
  top_->GetLayerTree(1)->DrawTransformed(&view_, &dc, view_rect, &marks, shift, 0, 1, 0, 1, 0);
  EXPECT_EQ(Count(dc, "Polyline"), 3);  // no culling at all
}

TEST_F(TreeWalkTest, VisitCollectsInstancesInViewAndSortsLoadedFirst) {
  CTransform identity;
  CIdMarks marks;
  marks.NewPass();
  top_->GetInstanceTree()->VisitTransformed(&view_, nullptr, top_, {0, 0, 50, 50}, &marks, 0, identity, 0);
  EXPECT_EQ(top_->VisibleInstances().GetSize(), 0);
  top_->GetInstanceTree()->VisitTransformed(&view_, nullptr, top_, {95, 0, 150, 50}, &marks, 0, identity, 0);
  ASSERT_EQ(top_->VisibleInstances().GetSize(), 1);

  CCell* other = AddCell("aaa", {0, 0, 10, 10});
  other->SetFlags(kCellLoaded);
  auto* second = Place("aaa", 0, {200, 0}).release();
  top_->AddObject(second, 1);
  top_->VisibleInstances().Add(second);
  top_->SortVisibleInstances();
  EXPECT_EQ(top_->VisibleInstances().GetAt(0), second);  // its cell is loaded, leaf is not
}

}  // namespace

TEST_F(ViewOperationsTest, FarCoordinatesMapThroughA64BitOrigin) {
  // 16 pixels per unit at x = 9e8: the origin (1.44e10) is beyond int32, the pixel is not.
  view_.ppu = 16;
  view_.scroll_x = int64_t(900'000'000) * 16 - 5;
  view_.scroll_y = int64_t(900'000'000) * 16 + 7;
  EXPECT_EQ(ToDeviceX(view_, 900'000'000), 5);
  EXPECT_EQ(ToDeviceY(view_, 900'000'000), 7);
  EXPECT_EQ(DeviceToWorld(view_, 5, 7), (Point{900'000'000, 900'000'000}));
  EXPECT_EQ(ToDeviceX(view_, -900'000'000), std::numeric_limits<int32_t>::min());
}
