// Selecting and picking in a cell, the group table and edit in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/edit_in_place.h"
#include "editor/database/group_table.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/quad_tree.h"
#include "editor/database/tests/db_fakes.h"
#include "platform/base/testing/test_fixture.h"

namespace {

class CellSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_project_ = SetCurrentProject(&project_);
    view_.settings = &settings_;
    frame_.settings = &settings_;
    frame_.view = &view_;
    settings_.include_all = true;
    cell_ = NewCell("top");
  }
  void TearDown() override { SetCurrentProject(previous_project_); }

  CCell* NewCell(const std::string& name) {
    auto* c = new CCell();
    c->SetName(name);
    c->SetProject(&project_);
    project_.AddCell(c);
    return c;
  }
  CObj* AddBox(CCell* c, int layer, const Rect& r, int32_t group = 0) {
    auto* b = new CBox(r);
    b->SetKind(kKindBox);
    b->SetLayer(uint8_t(layer));
    b->SetGroup(group);
    EXPECT_TRUE(c->AddObject(b, 1));
    if (group) c->GroupTable().AddToGroup(b->GetId(), group);
    return b;
  }
  CInstance* AddInstance(CCell* c, const std::string& name, Point at) {
    auto* i = new CInstance();
    i->SetKind(kKindInstance);
    i->SetCellName(name);
    auto* t = new CTransform();
    t->Set(0, 1, 1, at.x, at.y);
    i->SetTransform(t);
    i->RecalcBox();
    EXPECT_TRUE(c->AddObject(i, 1));
    return i;
  }
  // The selection holds exactly the objects whose selected byte is set, each once, in a stable order.
  void CheckSelection(CCell* c) {
    int selected = 0;
    for (CObj* o : c->Objects()) {
      if (!o) continue;
      EXPECT_EQ(o->GetSelected() != 0, c->Selection().Contains(o) != 0) << "object " << o->GetId();
      selected += o->GetSelected() != 0;
    }
    EXPECT_EQ(c->Selection().GetSize(), selected);
    std::set<CObj*> once;
    for (CObj* o : c->Selection()) EXPECT_TRUE(o && once.insert(o).second);
  }
  static Rect Around(Point p, int32_t half) { return {p.x - half, p.y - half, p.x + half, p.y + half}; }

  CProject project_;
  CProject* previous_project_ = nullptr;
  FakeSettings settings_;
  FakeView view_;
  FakeFrame frame_;
  ScopedFrame frame_scope_{&frame_};
  FakeLayerPane layers_;
  ScopedLayerPane layer_scope_{&layers_};
  CCell* cell_ = nullptr;
};

TEST_F(CellSelectionTest, SelectionKeepsOrderHoldsEachObjectOnceAndHidesHoles) {
  std::vector<CObj*> boxes;
  for (int i = 0; i < 6; ++i) boxes.push_back(AddBox(cell_, 1, {i * 20, 0, i * 20 + 10, 10}));
  CSelection& s = cell_->Selection();
  struct Step {
    char op;  // a add, r remove
    int index;
    int answer;
  } steps[] = {{'a', 3, 1}, {'a', 1, 1}, {'a', 3, 0}, {'a', 5, 1}, {'a', 0, 1},
               {'r', 1, 1}, {'r', 1, 0}, {'r', 0, 1}, {'a', 1, 1}};
  for (const Step& st : steps)
    EXPECT_EQ(st.op == 'a' ? s.Add(boxes[size_t(st.index)]) : s.Remove(boxes[size_t(st.index)]), st.answer);
  std::vector<CObj*> order(s.begin(), s.end());
  EXPECT_EQ(order, (std::vector<CObj*>{boxes[3], boxes[5], boxes[1]}));
  EXPECT_EQ(s.GetSize(), 3);
  EXPECT_EQ(s.GetAt(2), boxes[1]);
  EXPECT_EQ(s.GetAt(3), nullptr);
  CBox loose({0, 0, 1, 1});  // no id yet: never held
  EXPECT_EQ(s.Add(&loose), 0);
  s.Clear();
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_FALSE(s.Contains(boxes[3]));
  // Detaching an object takes it out of the selection; attaching it back selected puts it in again.
  cell_->SetObjectSelected(boxes[2], 1, nullptr);
  CObj* detached = cell_->DetachObject(2);
  EXPECT_FALSE(s.Contains(detached));
  EXPECT_TRUE(cell_->AttachObject(2, detached));
  EXPECT_TRUE(s.Contains(detached));
  CheckSelection(cell_);
}

// Objects replaced one by one keep leaving holes behind the ones added again (which closes them from
// time to time): in every pattern the selection holds what a plain list would, in its order.
TEST_F(CellSelectionTest, ReplacingObjectsOneByOneKeepsTheOrderAndTheRoom) {
  constexpr int kObjects = 3000;
  std::vector<std::unique_ptr<CBox>> objects;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(std::make_unique<CBox>(Rect{i, 0, i + 1, 1}));
    objects.back()->SetId(i);
  }
  enum Pattern { kReverse, kForward, kRandom };
  for (Pattern p : {kReverse, kForward, kRandom}) {
    SCOPED_TRACE(int(p));
    CSelection s;
    std::vector<CObj*> model;
    for (auto& o : objects) {
      ASSERT_EQ(s.Add(o.get()), 1);
      model.push_back(o.get());
    }
    std::mt19937 rng(5);
    for (int round = 0; round < 3; ++round) {
      std::vector<int> order(kObjects);
      for (int i = 0; i < kObjects; ++i) order[size_t(i)] = p == kForward ? i : kObjects - 1 - i;
      if (p == kRandom) std::shuffle(order.begin(), order.end(), rng);
      for (int i : order) {
        CObj* o = objects[size_t(i)].get();
        ASSERT_EQ(s.Remove(o), 1);
        model.erase(std::find(model.begin(), model.end(), o));
        if (rng() % 4 == 0) continue;  // some stay out for a while
        ASSERT_EQ(s.Add(o), 1);
        model.push_back(o);
      }
      for (auto& o : objects)
        if (std::find(model.begin(), model.end(), o.get()) == model.end()) {
          ASSERT_EQ(s.Add(o.get()), 1);
          model.push_back(o.get());
        }
      ASSERT_EQ(s.GetSize(), kObjects);
      EXPECT_EQ(std::vector<CObj*>(s.begin(), s.end()), model);
      EXPECT_EQ(s.GetAt(kObjects / 2), model[kObjects / 2]);
      for (auto& o : objects) ASSERT_TRUE(s.Contains(o.get()));
    }
  }
}

// Membership by id across the id table's pages: ids at both sides of a page bound, ids far past the
// rest (a cut's pieces) with no page between them, ids of pages never made or past the part of the
// first page grown so far, and an id held by another.
TEST(Selection, IdsAcrossPagesAndFarApartKeepMembershipAndOrder) {
  {
    CBox low({0, 0, 1, 1}), high({0, 0, 1, 1});
    low.SetId(5);
    high.SetId(100000);
    CSelection s;
    ASSERT_EQ(s.Add(&low), 1);
    EXPECT_FALSE(s.Contains(&high));
    EXPECT_EQ(s.Remove(&high), 0);
    EXPECT_EQ(s.Add(&high), 1);
    EXPECT_TRUE(s.Contains(&low));
    EXPECT_TRUE(s.Contains(&high));
  }
  const int32_t ids[] = {524288, 0, 3000000, 524287, 1048575, 3000001, 600000};
  std::vector<std::unique_ptr<CBox>> objects;
  for (int32_t id : ids) {
    objects.push_back(std::make_unique<CBox>(Rect{0, 0, 1, 1}));
    objects.back()->SetId(id);
  }
  CSelection s;
  for (auto& o : objects) ASSERT_EQ(s.Add(o.get()), 1);
  for (auto& o : objects) EXPECT_TRUE(s.Contains(o.get()));
  CBox unmade({0, 0, 1, 1}), beyond({0, 0, 1, 1}), twin({0, 0, 1, 1});
  unmade.SetId(2000000);  // in a page between the held ones
  beyond.SetId(90000000);
  twin.SetId(3000000);  // the id of a held object
  for (CBox* o : {&unmade, &beyond, &twin}) {
    EXPECT_FALSE(s.Contains(o));
    EXPECT_EQ(s.Remove(o), 0);
  }
  EXPECT_EQ(s.Add(&twin), 0);
  ASSERT_EQ(s.Remove(objects[2].get()), 1);  // id 3000000
  ASSERT_EQ(s.Remove(objects[0].get()), 1);  // id 524288
  EXPECT_EQ(s.Add(&twin), 1);
  EXPECT_EQ(std::vector<CObj*>(s.begin(), s.end()),
            (std::vector<CObj*>{objects[1].get(), objects[3].get(), objects[4].get(), objects[5].get(),
                                objects[6].get(), &twin}));
  EXPECT_EQ(s.GetAt(4), objects[6].get());  // positions after the holes closed
  s.Clear();
  s.Reserve(10, 700000);
  EXPECT_EQ(s.GetSize(), 0);
  for (auto& o : objects) EXPECT_FALSE(s.Contains(o.get()));
  EXPECT_FALSE(s.Contains(&twin));
  EXPECT_EQ(s.Add(objects[4].get()), 1);
  EXPECT_EQ(s.GetAt(0), objects[4].get());
}

TEST_F(CellSelectionTest, PickingFollowsTheTieRulesAndTheCollectList) {
  CCell* leaf = NewCell("leaf");
  AddBox(leaf, 1, {0, 0, 10, 10});
  CObj* on7 = AddBox(cell_, 7, {0, 0, 10, 10});
  CObj* on3 = AddBox(cell_, 3, {0, 0, 10, 10});
  CObj* inst = AddInstance(cell_, "leaf", {0, 0});
  AddBox(cell_, 3, {-5, -5, 14, 14});  // nearest edge 7 away
  const Rect area = Around({5, 2}, 3);
  // Same distance on layers 3 and 7 and in the instance: the lower layer wins.
  EXPECT_EQ(cell_->PickObject(&view_, area, 1, nullptr), on3);
  CheckSelection(cell_);
  // Deselecting by pick collects the object.
  CObjArray collect;
  EXPECT_EQ(cell_->PickObject(&view_, area, 0, &collect), on3);
  EXPECT_EQ(collect.GetSize(), 1);
  // With the first pick in the list the next nearest comes; with all in the list the nearest again.
  EXPECT_EQ(cell_->PickObject(&view_, area, 1, &collect), on7);
  on7->SetSelected(0);
  cell_->RemoveFromSelection(on7);
  CObjArray all;
  for (CObj* o : cell_->Objects()) all.Add(o);
  EXPECT_EQ(cell_->PickObject(&view_, area, 1, &all), on3);
  CheckSelection(cell_);
  // A layer that is not selectable takes no part.
  layers_.selectable[3] = false;
  cell_->Selection().Clear();
  for (CObj* o : cell_->Objects()) o->SetSelected(0);
  EXPECT_EQ(cell_->PickObject(&view_, area, 1, nullptr), on7);
  layers_.selectable[7] = false;
  EXPECT_EQ(cell_->PickObject(&view_, area, 1, nullptr), inst);  // nearer than the box 7 away
  // Without a layer pane, or with neither selecting nor a list, nothing is picked.
  SetDbLayerPane(nullptr);
  EXPECT_EQ(cell_->PickObject(&view_, area, 1, nullptr), nullptr);
  SetDbLayerPane(&layers_);
  EXPECT_EQ(cell_->PickObject(&view_, area, 0, nullptr), nullptr);
}

TEST_F(CellSelectionTest, GroupsSelectWholeOrNotAtAllThroughTheGroupTable) {
  CObj* a = AddBox(cell_, 1, {0, 0, 10, 10}, 5);
  CObj* b = AddBox(cell_, 2, {100, 100, 110, 110}, 5);
  AddBox(cell_, 1, {200, 0, 210, 10});
  EXPECT_EQ(cell_->PickObject(&view_, Around({5, 2}, 3), 1, nullptr), a);
  EXPECT_TRUE(a->GetSelected() && b->GetSelected());
  CheckSelection(cell_);
  CObjArray collect;
  EXPECT_TRUE(cell_->SelectObjectAt(1, 0, &collect));
  EXPECT_EQ(collect.GetSize(), 2);
  CheckSelection(cell_);
  // One member on a layer that is not selectable: the warning, and nothing selected.
  layers_.selectable[2] = false;
  platform::testing::LogCapture log;
  EXPECT_EQ(cell_->PickObject(&view_, Around({5, 2}, 3), 1, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("Warning> Unselectable object(s) within group is(are) unselected\r\n"));
  EXPECT_EQ(cell_->Selection().GetSize(), 0);
  // A deleted member is simply not found.
  layers_.selectable[2] = true;
  delete cell_->DetachObject(1);
  EXPECT_EQ(cell_->SelectGroup(5, nullptr, 1), 1);
  EXPECT_EQ(cell_->Selection().GetSize(), 1);
  EXPECT_EQ(cell_->SelectGroup(6, nullptr, 1), 0);
  CheckSelection(cell_);
}

TEST_F(CellSelectionTest, RectangleSelectionHitTestsAndCounting) {
  CObj* big = AddBox(cell_, 1, {0, 0, 1000, 1000});
  CObj* small = AddBox(cell_, 1, {10, 10, 20, 20});
  // An area wholly inside a large rectangle selects nothing.
  EXPECT_EQ(cell_->SelectInRect({400, 400, 500, 500}, 1, nullptr), 0);
  EXPECT_EQ(cell_->SelectInRect({5, 5, 25, 25}, 1, nullptr), 1);
  EXPECT_TRUE(small->GetSelected());
  CheckSelection(cell_);
  // Over an unselected object lying on a selected one: 8; over the selected one: 2; grouped: 9.
  EXPECT_EQ(cell_->HitTest(&view_, Around({12, 14}, 1), 0), 2);
  EXPECT_EQ(cell_->HitTest(&view_, Around({1, 500}, 1), 0), 1);
  small->SetSelected(0);
  cell_->RemoveFromSelection(small);
  big->SetSelected(1);
  cell_->Selection().Add(big);
  EXPECT_EQ(cell_->HitTest(&view_, Around({11, 15}, 1), 0), 8);
  small->SetGroup(3);
  EXPECT_EQ(cell_->HitTest(&view_, Around({11, 15}, 1), 1), 9);
  EXPECT_EQ(cell_->HitTest(&view_, Around({5000, 5000}, 1), 1), 0);
  CObjArray collect;
  EXPECT_EQ(cell_->SelectInRect({-5, -5, 1005, 1005}, 0, &collect), 1);
  EXPECT_EQ(collect.GetSize(), 1);
  CheckSelection(cell_);

  CCell* many = NewCell("many");
  for (int i = 0; i < 250; ++i) AddBox(many, 1, {i * 20, 0, i * 20 + 10, 10});
  int count = 0;
  CTransform identity;
  EXPECT_EQ(many->CountObjectsInView(&view_, &identity, 0, &count, &settings_), 1);
  EXPECT_EQ(count, 201);
  count = 0;
  CTransform shrink;
  shrink.Set(0, 0.1, 1, 0, 0);  // every box is one pixel: slim, not counted
  EXPECT_EQ(many->CountObjectsInView(&view_, &shrink, 0, &count, &settings_), 0);
  EXPECT_EQ(count, 0);
}

// A window selects in the trees' walk order, layer by layer, a grouped object bringing its whole group
// at once and a member met again later adding nothing: hundreds of objects under one window, groups
// whose members lie before, within and after the runs the window is read in (and on another layer),
// against the same rule applied to the walk. Deselecting collects in the same order.
TEST_F(CellSelectionTest, WindowSelectsInWalkOrderWithGroupsAcrossRuns) {
  std::mt19937 rng(7);
  std::vector<CObj*> all;
  for (int i = 0; i < 700; ++i) {
    const int32_t x = int32_t(rng() % 3000), y = int32_t(rng() % 3000);
    const int layer = 1 + int(rng() % 2);
    const int32_t group = i % 7 == 0 ? int32_t(1 + rng() % 40) : 0;
    all.push_back(AddBox(cell_, layer, {x, y, x + 30, y + 30}, group));
  }
  const Rect window{500, 500, 2600, 2400};
  // The rule over the walk: each object inside the window (the settings include all) and not selected
  // yet, with its group.
  std::vector<CObj*> expected;
  std::set<CObj*> taken;
  for (int layer = 0; layer < 256; ++layer) {
    const CQuadTree* tree = cell_->GetLayerTree(layer);
    if (!tree) continue;
    tree->ForEachInRect(window, [&](CObj* o) {
      if (taken.count(o) || !RectInsideRect(o->GetBox(), window)) return;
      if (!o->GetGroup()) {
        expected.push_back(o);
        taken.insert(o);
        return;
      }
      for (int32_t id : *cell_->GroupTable().GetAt(o->GetGroup())) {
        CObj* member = cell_->GetObjectAt(id);
        if (member && taken.insert(member).second) expected.push_back(member);
      }
    });
  }
  ASSERT_GT(expected.size(), 300u);
  EXPECT_EQ(cell_->SelectInRect(window, 1, nullptr), 1);
  EXPECT_EQ(std::vector<CObj*>(cell_->Selection().begin(), cell_->Selection().end()), expected);
  CheckSelection(cell_);
  CObjArray collect;
  EXPECT_EQ(cell_->SelectInRect(window, 0, &collect), 1);
  EXPECT_EQ(std::vector<CObj*>(collect.begin(), collect.end()), expected);
  EXPECT_EQ(cell_->Selection().GetSize(), 0);
  CheckSelection(cell_);
}

TEST_F(CellSelectionTest, TwoAreaCollectionHandsEachShapeOutOnce) {
  AddBox(cell_, 1, {0, 0, 100, 10});  // in both areas
  AddBox(cell_, 1, {0, 50, 10, 60});  // in the first only
  AddBox(cell_, 2, {90, 50, 100, 60});
  layers_.visible[2] = false;
  std::vector<CRtDrcShape> shapes;
  cell_->CollectRtDrcShapesInTwoAreas({-1, -1, 20, 70}, {80, -1, 120, 70}, CTransform(), CRtDrcScope(), "", 0,
                                      &shapes);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].name, "_0");
  EXPECT_EQ(shapes[1].name, "_1");
}

TEST(GroupTable, CapacityGrowsInThousandsAndOnlyGroupsInUseAreKept) {
  CGroupTable t;
  EXPECT_EQ(t.GetCapacity(), 10);
  t.AddToGroup(7, 2500);
  EXPECT_EQ(t.GetCapacity(), 3010);
  ASSERT_TRUE(t.GetAt(2500));
  EXPECT_EQ(t.GetAt(2500)->GetGrowBy(), 1000);
  EXPECT_EQ(t.GetAt(0), nullptr);
  EXPECT_EQ(t.GetAt(3010), nullptr);
  t.RemoveGroup(12);  // empty: nothing
  t.AddToGroup(-1, 4);
  t.AddToGroup(3, 0);
  EXPECT_EQ(t.GetGroupCount(), 1);
  t.AddToGroup(1, 2147483000);  // one list, not a table of that size
  EXPECT_EQ(t.GetGroupCount(), 2);
  EXPECT_GT(t.GetCapacity(), 2147483000);
  t.SetAt(0, new CIdList());
  t.SetAt(9, nullptr);
  EXPECT_EQ(t.GetGroupCount(), 2);
  t.RemoveGroup(2500);
  EXPECT_EQ(t.GetAt(2500), nullptr);
}

// A view and document that record what the stack asks of them.
struct FakeHost : CEditInPlaceHost {
  CCell* top = nullptr;
  CCell* edit = nullptr;
  CInstance* selected = nullptr;
  bool modified = false;
  int save_answer = 1, close_answer = 1, choice = -1;
  CTransform placement, inverse;
  std::vector<std::string> calls;
  CCell* GetTopCell() override { return top; }
  CCell* GetEditCell() override { return edit; }
  void SetEditCell(CCell* c) override { edit = c; }
  CInstance* FirstSelectedInstance() override { return selected; }
  bool IsModified() override { return modified; }
  int ConfirmSaveBeforeEip() override { calls.push_back("confirm"); return save_answer; }
  int CloseCell() override { calls.push_back("close"); return close_answer; }
  void ClearToolDialogMarks() override { calls.push_back("marks"); }
  void FreeRealTimeDrcErrors() override { calls.push_back("errors"); }
  CTransform GetPlacement() override { return placement; }
  void SetPlacement(const CTransform& p, const CTransform& i) override {
    placement = p;
    inverse = i;
  }
  void InvalidateCellPicture(const std::string& name) override { calls.push_back("picture " + name); }
  void Redraw() override { calls.push_back("redraw"); }
  int ChooseLevel(const std::vector<std::string>& names) override {
    calls.push_back("choose " + std::to_string(names.size()));
    return choice;
  }
};

struct RecordingCommands : CProjectCommands {
  std::vector<std::string> run;
  int RunCommand(const std::string& name, const std::vector<std::string>&) override {
    run.push_back(name);
    return 1;
  }
};

class EditInPlaceTest : public CellSelectionTest {
 protected:
  void SetUp() override {
    CellSelectionTest::SetUp();
    previous_commands_ = SetProjectCommands(&commands_);
    a_ = NewCell("A");
    b_ = NewCell("B");
    c_ = NewCell("C");
    AddBox(c_, 1, {0, 0, 10, 10});
    host_.top = host_.edit = cell_;
    stack_.SetHost(&host_);
  }
  void TearDown() override {
    SetProjectCommands(previous_commands_);
    CellSelectionTest::TearDown();
  }
  CInstance* Placed(CCell* in, const std::string& name, double angle, Point at) {
    CInstance* i = AddInstance(in, name, {0, 0});
    i->GetTransform()->Set(angle, 1, 1, at.x, at.y);
    return i;
  }
  // Descends through the instance of `name` placed in the current edit cell.
  int DescendInto(CInstance* inst) {
    host_.selected = inst;
    return stack_.Descend();
  }

  RecordingCommands commands_;
  CProjectCommands* previous_commands_ = nullptr;
  FakeHost host_;
  CEditInPlaceStack stack_;
  CCell *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(EditInPlaceTest, TwoDescentsComposeTheirPlacementsAndLevelsCanBeLeft) {
  CInstance* first = Placed(cell_, "A", 90, {100, 0});
  CInstance* second = Placed(a_, "B", 0, {10, 20});
  CInstance* third = Placed(b_, "C", 0, {1, 1});
  ASSERT_TRUE(DescendInto(first));
  ASSERT_TRUE(DescendInto(second));
  EXPECT_EQ(host_.edit, b_);
  // (1, 1) of B: +(10, 20) in A, then a quarter turn and +(100, 0) in the top cell.
  EXPECT_EQ(host_.placement.Map(Point{1, 1}), (Point{79, 11}));
  EXPECT_EQ(host_.inverse.Map(Point{79, 11}), (Point{1, 1}));
  IdArray path;
  path.Add(first->GetId());
  path.Add(second->GetId());
  EXPECT_TRUE(stack_.ContainsPath(path));
  IdArray reversed;
  reversed.Add(second->GetId());
  reversed.Add(first->GetId());
  EXPECT_EQ(stack_.ContainsPath(reversed) && first->GetId() != second->GetId(), false);
  EXPECT_TRUE(stack_.ContainsName("A"));
  EXPECT_FALSE(stack_.ContainsName("a"));
  ASSERT_TRUE(DescendInto(third));
  std::vector<std::string> names;
  EXPECT_TRUE(stack_.GetLevelNames(&names));
  EXPECT_EQ(names, (std::vector<std::string>{"top", "A", "B", "C"}));
  EXPECT_EQ(stack_.GetLevelCell(2), c_);
  EXPECT_EQ(stack_.GetLevelCell(3), nullptr);
  // SetLevel(3) at depth 3 does nothing; a cancelled save prompt leaves everything; SetLevel(0) returns.
  EXPECT_FALSE(stack_.SetLevel(3));
  host_.modified = true;
  host_.close_answer = 0;
  EXPECT_FALSE(stack_.SetLevel(0));
  EXPECT_EQ(stack_.GetLevelCount(), 3);
  EXPECT_EQ(host_.edit, c_);
  host_.close_answer = 1;
  host_.modified = false;
  host_.choice = 1;
  EXPECT_TRUE(stack_.SetLevel(-1));
  EXPECT_EQ(stack_.GetLevelCount(), 1);
  EXPECT_EQ(host_.edit, a_);
  EXPECT_TRUE(stack_.SetLevel(0));
  EXPECT_EQ(stack_.GetLevelCount(), 0);
  EXPECT_EQ(host_.edit, cell_);
  EXPECT_TRUE(host_.placement.IsIdentity());
  EXPECT_EQ(stack_.GetCurrentPath().GetSize(), 0);
  EXPECT_FALSE(stack_.Ascend());
  EXPECT_EQ(std::count(commands_.run.begin(), commands_.run.end(), "DeselectAll"), 3);
}

TEST_F(EditInPlaceTest, RefusalsLeaveStackDocumentAndViewUnchanged) {
  CProject library;
  library.SetLibraryNumber(1);
  auto* lib_cell = new CCell();
  lib_cell->SetName("L");
  lib_cell->SetProject(&library);
  library.AddCell(lib_cell);
  CInstance* to_missing = Placed(cell_, "nothing", 0, {0, 0});
  CInstance* to_a = Placed(cell_, "A", 0, {5, 5});
  platform::testing::LogCapture log;
  EXPECT_FALSE(DescendInto(to_missing));
  EXPECT_TRUE(log.Contains("ERROR>  Referenced cell does not exist.  \r\n"));
  // A cell of another library.
  lib_cell->SetProject(&library);
  a_->SetProject(&library);
  EXPECT_FALSE(DescendInto(to_a));
  EXPECT_TRUE(log.Contains("ERROR>  A cell which belongs to a different library cannot be edited by EIP.  \r\n"));
  a_->SetProject(&project_);
  // Unsaved changes and the user declines the save.
  host_.modified = true;
  host_.save_answer = 0;
  EXPECT_FALSE(DescendInto(to_a));
  EXPECT_EQ(stack_.GetLevelCount(), 0);
  EXPECT_EQ(host_.edit, cell_);
  EXPECT_TRUE(host_.placement.IsIdentity());
  EXPECT_EQ(stack_.GetCurrentPath().GetSize(), 0);
  // Exactly one instance selected allows descending.
  host_.modified = false;
  cell_->SetObjectSelected(to_a, 1, nullptr);
  EXPECT_TRUE(stack_.CanDescend());
  cell_->SetObjectSelected(to_missing, 1, nullptr);
  EXPECT_FALSE(stack_.CanDescend());
}

}  // namespace
