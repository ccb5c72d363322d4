#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/quad_tree.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

using platform::testing::LogCapture;

// The dump without its counters: an undone creation keeps its slot (and so the next id) for the redo.
std::string Shapes(const std::string& dump) { return dump.substr(0, dump.rfind("next id")); }

// Every creation form and the group commands: Undo gives back the cell of before, Redo the one after,
// and the modified mark follows.
TEST_F(DocTest, UndoAndRedoMoveBetweenTheDumps) {
  const Point tri[] = {{0, 0}, {1000, 0}, {500, 800}};
  std::vector<Point> arc_outline = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  Point centre{0, 0};
  Rect circle{0, 0, 2000, 2000}, ellipse{0, 0, 3000, 1000};
  struct Case {
    const char* name;
    std::function<bool()> run;
  };
  const Case cases[] = {
      {"rectangle", [&] { return doc_->Rectangle(1, {0, 0}, {500, 500}); }},
      {"polygon", [&] { return doc_->Polygon(2, tri, 3); }},
      {"circle", [&] { return doc_->CircleOrEllipse({1, &circle, 0}); }},
      {"ellipse", [&] { return doc_->CircleOrEllipse({1, &ellipse, 30}); }},
      {"arc", [&] { return doc_->ArcDonut({1, arc_outline.data(), 4, &centre, 0, 1000, 0, 90}); }},
      {"group", [&] { return doc_->Group() == 1; }},
      {"ungroup", [&] { return doc_->Ungroup() == 1; }},
  };
  ASSERT_TRUE(doc_->Rectangle(5, {-5000, -5000}, {-4000, -4000}));
  for (const Case& c : cases) {
    if (std::string(c.name) == "group")
      for (int i = 0; i < top_->GetObjectSlots(); ++i)
        if (CObj* o = top_->GetObjectAt(i); o && !o->GetSelected()) {
          o->SetSelected(1);
          top_->Selection().Add(o);
        }
    doc_->SetModifiedMark(0);
    top_->GetUndoChain()->ClearModifiedMarks();
    const std::string before = Shapes(Dump());
    ASSERT_TRUE(c.run()) << c.name;
    const std::string after = Dump();
    EXPECT_NE(before, after) << c.name;
    EXPECT_TRUE(doc_->IsModified()) << c.name;
    ASSERT_EQ(doc_->Undo(), 1) << c.name;
    EXPECT_EQ(Shapes(Dump()), before) << c.name;
    EXPECT_EQ(frame_->titles[doc_], "TOP") << c.name;
    ASSERT_EQ(doc_->Redo(), 1) << c.name;
    EXPECT_EQ(Dump(), after) << c.name;
    EXPECT_EQ(frame_->titles[doc_], "TOP *") << c.name;
  }
  // Everything back, then forward again, step by step.
  // (The test selected the group's members directly, unrecorded: compare without the selection.)
  const std::string last = Shapes(DumpCell(*top_, false));
  while (doc_->Undo()) {
  }
  EXPECT_EQ(top_->CountObjects(), 0);
  EXPECT_EQ(top_->GetBox(), (Rect{0, 0, 0, 0}));
  while (doc_->Redo()) {
  }
  EXPECT_EQ(Shapes(DumpCell(*top_, false)), last);
  EXPECT_EQ(doc_->latest_command, "Redo");
  EXPECT_EQ(frame_->status[0], "Ready");
}

TEST_F(DocTest, UndoReturnsTheViewToTheChangedArea) {
  View().visible = Rect{1, 2, 3000, 4000};
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {500, 500}));
  View().visible = Rect{0, 0, 100000, 100000};
  View().tool_mode = kToolSelectVertex;
  ASSERT_EQ(doc_->Undo(), 1);
  ASSERT_EQ(View().zooms.size(), 1u);
  EXPECT_EQ(View().zooms[0], (Rect{1, 2, 3000, 4000}));
  EXPECT_EQ(View().tool_mode, kToolSelect);
}

TEST_F(DocTest, WithoutSelectionUndoSkipsSelectionStepsAndRestoresDeselected) {
  frame_->settings.undo_selection = 0;
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {500, 500}));
  // A deletion of the selected rectangle.
  {
    CEditStep step(*doc_);
    ASSERT_TRUE(step.Begin(1));
    ASSERT_TRUE(step.Remove(0));
    step.Finish();
  }
  ASSERT_TRUE(doc_->Rectangle(1, {1000, 0}, {1500, 500}));
  doc_->DeselectAllObjects(1);  // a selection-only step
  const int steps = top_->GetUndoChain()->GetStepCount();
  ASSERT_EQ(doc_->Undo(), 1);  // the selection step and the second rectangle
  EXPECT_EQ(top_->GetUndoChain()->GetStepCount(), steps - 2);
  EXPECT_EQ(top_->GetObjectAt(1), nullptr);
  ASSERT_EQ(doc_->Undo(), 1);  // the deletion
  ASSERT_NE(top_->GetObjectAt(0), nullptr);
  EXPECT_EQ(top_->GetObjectAt(0)->GetSelected(), 0);
  EXPECT_EQ(top_->Selection().GetSize(), 0);
}

TEST_F(DocTest, UndoWhileTheChainIsSuspendedIsRefused) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {500, 500}));
  const std::string before = Dump();
  LogCapture log;
  {
    CUndoSuspendGuard guard(top_->GetUndoChain(), 1, 10);
    EXPECT_EQ(doc_->Undo(), 0);
    EXPECT_EQ(doc_->Redo(), 0);
  }
  EXPECT_TRUE(log.Contains("ERROR>  Undo is not possible while a macro or journal runs.\r\n"));
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(doc_->Undo(), 1);
}

TEST_F(DocTest, EmptyChainsAndRedoKeptAcrossUndos) {
  EXPECT_EQ(doc_->IsUndoEmpty(), 1);
  EXPECT_EQ(doc_->IsRedoEmpty(), 1);
  EXPECT_EQ(doc_->Undo(), 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(doc_->Rectangle(1, {i * 1000, 0}, {i * 1000 + 500, 500}));
  ASSERT_EQ(doc_->Undo(), 1);
  ASSERT_EQ(doc_->Undo(), 1);
  ASSERT_EQ(doc_->Redo(), 1);  // a redo keeps the rest of the redo chain
  EXPECT_EQ(doc_->IsRedoEmpty(), 0);
  ASSERT_TRUE(doc_->Rectangle(1, {9000, 0}, {9500, 500}));  // a new edit clears it
  EXPECT_EQ(doc_->IsRedoEmpty(), 1);
}

// Dissolving a group clears every member, also one that was not selected, and Undo restores them all.
TEST_F(DocTest, UngroupClearsUnselectedMembersAndUndoRestoresThem) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(doc_->Rectangle(1, {i * 1000, 0}, {i * 1000 + 500, 500}));
  for (int i = 0; i < 2; ++i) {
    CObj* o = top_->GetObjectAt(i);
    o->SetSelected(1);
    top_->Selection().Add(o);
  }
  LogCapture log;
  ASSERT_EQ(doc_->Group(), 1);
  EXPECT_TRUE(log.Contains("Group>  3 objects grouped with ID 1.\r\n"));
  const std::string grouped = Dump();
  doc_->DeselectAllObjects(0);
  CObj* one = top_->GetObjectAt(1);
  one->SetSelected(1);
  top_->Selection().Add(one);
  ASSERT_EQ(doc_->Ungroup(), 1);
  EXPECT_TRUE(log.Contains("Ungroup>  1 group(s) ungrouped.\r\n"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(top_->GetObjectAt(i)->GetGroup(), 0) << i;
  EXPECT_EQ(top_->GroupTable().GetAt(1), nullptr);
  ASSERT_EQ(doc_->Undo(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(top_->GetObjectAt(i)->GetGroup(), 1) << i;
  ASSERT_NE(top_->GroupTable().GetAt(1), nullptr);
  EXPECT_EQ(top_->GroupTable().GetAt(1)->GetSize(), 3);
  log.Clear();
  doc_->DeselectAllObjects(0);
  CObj* two = top_->GetObjectAt(2);
  two->SetSelected(1);
  top_->Selection().Add(two);
  const bool modified = top_->IsModified();
  doc_->SetModifiedMark(0);
  two->SetGroup(0);
  top_->GroupTable().RemoveGroup(1);
  ASSERT_EQ(doc_->Ungroup(), 1);
  EXPECT_TRUE(log.Contains("Ungroup>  No Group in selected objects.\r\n"));
  EXPECT_FALSE(top_->IsModified());
  (void)modified;
  (void)grouped;
}

}  // namespace

namespace {

// A shape rebuilt as a polygon is one changed-object step: Undo puts the replaced shape into the new
// polygon's slot, Redo brings the polygon back; too few points change nothing.
TEST_F(DocTest, ReplacingWithAPolygonUndoesToTheReplacedShape) {
  ASSERT_TRUE(doc_->Rectangle(1, {0, 0}, {500, 500}));
  CObj* rect = nullptr;
  for (int i = 0; i < top_->GetObjectSlots() && !rect; ++i) rect = top_->GetObjectAt(i);
  ASSERT_NE(rect, nullptr);
  const Point tri[] = {{0, 0}, {1000, 0}, {500, 800}};
  const std::string before = Dump();
  EXPECT_FALSE(doc_->ReplaceWithPolygon(1, tri, 2, rect));
  EXPECT_EQ(Dump(), before);

  ASSERT_TRUE(doc_->ReplaceWithPolygon(1, tri, 3, rect));
  const std::string after = Dump();
  int new_slot = -1;
  for (int i = 0; i < top_->GetObjectSlots(); ++i)
    if (CObj* o = top_->GetObjectAt(i); o && o->GetKind() == kKindBoundary) new_slot = i;
  ASSERT_GE(new_slot, 0);
  ASSERT_EQ(doc_->Undo(), 1);
  ASSERT_NE(top_->GetObjectAt(new_slot), nullptr);
  EXPECT_EQ(top_->GetObjectAt(new_slot)->GetKind(), kKindBox);
  EXPECT_EQ(top_->GetObjectAt(new_slot)->GetBox(), rect->GetBox());
  ASSERT_EQ(doc_->Redo(), 1);
  EXPECT_EQ(Dump(), after);
}

}  // namespace

// Undo and Redo of a move against the same cell refiled object by object (taken out, moved and put
// back, each in turn): the same dump, selection order and box, and the same slots in every tree.
// Objects sit in crowded leaves and along the cell's sides, so the box shrinks back on Undo. A second
// cell of thousands of boxes in no order of place, moved a little (most stay in their nodes), takes
// the undo's run of moves through noted places.
TEST_F(DocTest, UndoOfAMoveRefilesAsObjectByObject) {
  std::vector<Rect> grid, scattered;
  for (int i = 0; i < 900; ++i) {
    const int32_t x = (i % 30) * 700 - (i % 7 == 0 ? 10000 : 0), y = (i / 30) * 500;
    grid.push_back({x, y, x + 300 + i % 5, y + 200});
  }
  std::mt19937 random(29);
  std::uniform_int_distribution<int32_t> at(0, 300000), side(20, 4000);
  for (int i = 0; i < 6000; ++i) {
    const int32_t x = at(random), y = at(random);
    scattered.push_back({x, y, x + side(random), y + side(random)});
  }
  const struct {
    const std::vector<Rect>* boxes;
    int32_t dx, dy;
  } cases[] = {{&grid, -25000, 3}, {&scattered, 700, -40}};
  for (const auto& run : cases) {
    SCOPED_TRACE(run.boxes->size());
    doc_->DeselectAllObjects(0);
    top_->FreeObjects();
    top_->RecomputeBox();
    top_->RenewUndoChain();
    const int count = int(run.boxes->size());
    CCell reference;
    reference.SetName("TOP");
    for (int i = 0; i < count; ++i)
      for (CCell* cell : {top_, static_cast<CCell*>(&reference)})
        ASSERT_TRUE(AddBoxTo(cell, (*run.boxes)[size_t(i)], i % 3 == 0));
    // Selected in an order of their own (not the slots'), some left out.
    std::vector<int32_t> ids;
    for (int i = 0; i < count; i += 1 + i % 2) ids.push_back(int32_t((int64_t(i) * 37) % count));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::shuffle(ids.begin(), ids.end(), std::mt19937(3));
    for (CCell* cell : {top_, static_cast<CCell*>(&reference)}) SelectInOrder(cell, ids);
    auto same = [&](const char* when) {
      EXPECT_EQ(DumpCell(*top_, true), DumpCell(reference, true)) << when;
      EXPECT_EQ(TreeShapes(*top_), TreeShapes(reference)) << when;
      EXPECT_EQ(top_->GetBox(), reference.GetBox()) << when;
    };
    const int32_t dx = run.dx, dy = run.dy;
    // The command: every object out, then each moved and back in, in selection order.
    ASSERT_EQ(doc_->Move(dx, dy, 1), 1);
    {
      Rect old_union = reference.GetObjectAt(ids[0])->GetBox(), new_union;
      for (int32_t id : ids) {
        RectExpand(old_union, reference.GetObjectAt(id)->GetBox());
        reference.GetObjectAt(id)->SetSelected(0);
      }
      std::vector<CObj*> out;
      for (int32_t id : ids) out.push_back(reference.DetachObject(id));
      new_union = Rect{out[0]->GetBox().left + dx, out[0]->GetBox().bottom + dy, out[0]->GetBox().right + dx,
                       out[0]->GetBox().top + dy};
      for (CObj* o : out) {
        o->Move(dx, dy);
        ASSERT_EQ(reference.AttachObject(o->GetId(), o), 1);
        o->SetSelected(1);
        reference.Selection().Add(o);
        RectExpand(new_union, o->GetBox());
      }
      reference.UpdateBox(&new_union, &old_union);
    }
    same("after the move");
    // Undo goes back over the moves newest first, Redo over the opposite records the other way round.
    auto refile = [&](bool back) {
      for (size_t k = 0; k < ids.size(); ++k) {
        const int32_t id = back ? ids[ids.size() - 1 - k] : ids[k];
        CObj* o = reference.DetachObject(id);
        o->Move(back ? -dx : dx, back ? -dy : dy);
        ASSERT_EQ(reference.AttachObject(id, o), 1);
      }
      reference.RecomputeBox();
    };
    ASSERT_EQ(doc_->Undo(), 1);
    refile(true);
    same("after Undo");
    ASSERT_EQ(doc_->Redo(), 1);
    refile(false);
    same("after Redo");
    reference.FreeObjects();
  }
}

// Undo and Redo of a turn of thousands of objects (their descents walked ahead, the selected ones
// listed when the run of objects put back ends) against the same cell changed object by object (the
// turned object out and the one before in, each in turn, newest first): the same dump, selection order
// and slots in every tree. Part of the objects are selected, in an order of their own.
TEST_F(DocTest, UndoOfATurnPutsBackAsObjectByObject) {
  CCell reference;
  reference.SetName("TOP");
  std::mt19937 random(17);
  std::uniform_int_distribution<int32_t> at(0, 300000), side(20, 4000);
  for (int i = 0; i < 6000; ++i) {
    const int32_t x = at(random), y = at(random);
    const Rect r{x, y, x + side(random), y + side(random)};
    for (CCell* cell : {top_, static_cast<CCell*>(&reference)}) ASSERT_TRUE(AddBoxTo(cell, r, i % 4 == 0));
  }
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < 6000; ++id)
    if (id % 5 != 0) ids.push_back(id);
  std::shuffle(ids.begin(), ids.end(), random);
  for (CCell* cell : {top_, static_cast<CCell*>(&reference)}) SelectInOrder(cell, ids);
  auto same = [&](const char* when) {
    EXPECT_EQ(DumpCell(*top_, true), DumpCell(reference, true)) << when;
    EXPECT_EQ(TreeShapes(*top_), TreeShapes(reference)) << when;
  };
  ASSERT_EQ(doc_->Rotate(90), 1);
  // The command: the selection let go, then each object replaced by its turned copy in selection order.
  std::vector<CObj*> before(6000, nullptr), turned(6000, nullptr);
  reference.Selection().Clear();
  for (int32_t id : ids) {
    before[size_t(id)] = reference.DetachObject(id);
    CObj* t = top_->GetObjectAt(id)->Clone();
    t->SetId(id);
    t->SetSelected(1);
    turned[size_t(id)] = t;
    ASSERT_EQ(reference.AttachObject(id, t), 1);
  }
  reference.RecomputeBox();
  same("after the turn");
  auto replace = [&](bool back) {
    for (size_t k = 0; k < ids.size(); ++k) {
      const int32_t id = back ? ids[ids.size() - 1 - k] : ids[k];
      reference.DetachObject(id);
      ASSERT_EQ(reference.AttachObject(id, back ? before[size_t(id)] : turned[size_t(id)]), 1);
    }
    reference.RecomputeBox();
  };
  ASSERT_EQ(doc_->Undo(), 1);
  replace(true);
  same("after Undo");
  ASSERT_EQ(doc_->Redo(), 1);
  replace(false);
  same("after Redo");
  // The reference's objects taken out last are its own to free.
  ASSERT_EQ(doc_->Undo(), 1);
  replace(true);
  same("after a second Undo");
  for (int32_t id : ids) delete turned[size_t(id)];
}
