#include "editor/database/undo_chain.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell.h"

namespace {

int Steps(CUndoChain& chain, int n) {
  int opened = 0;
  for (int i = 0; i < n; ++i) {
    opened += chain.BeginStep(1, 10);
    chain.RecordMove(i, -i, 0);
  }
  return opened;
}

TEST(UndoChain, LimitKeepsTheNewestSteps) {
  struct Case {
    int limit, steps, lowered_to, left;
  } cases[] = {{3, 4, 3, 3}, {50, 20, 5, 5}, {0, 4, 0, 0}};
  for (const Case& c : cases) {
    CUndoChain chain(nullptr);
    chain.SetLimit(c.limit);
    Steps(chain, c.steps);
    chain.SetLimit(c.lowered_to);
    EXPECT_EQ(chain.GetStepCount(), c.left);
    // The newest survive: undo pops moves of the last commands first.
    for (int i = 0; i < c.left; ++i) {
      std::unique_ptr<CUndoStep> step(chain.PopUndo());
      ASSERT_TRUE(step);
      EXPECT_EQ(step->actions.at(0)->object, c.steps - 1 - i);
    }
    EXPECT_EQ(chain.PopUndo(), nullptr);
  }
  CUndoChain none(nullptr);
  none.SetLimit(0);
  EXPECT_EQ(none.BeginStep(1, 1), 0);
  EXPECT_EQ(none.Record(UNDO_REMOVED, 1, new CBox(Rect{0, 0, 1, 1}), 0, 0), 0);  // the copy is deleted
}

// The limit drops the oldest step through a kept pointer: it must stay right across pops that empty the
// chain and drops that leave one step.
TEST(UndoChain, OldestStepFollowsPopsAndDrops) {
  CUndoChain chain(nullptr);
  chain.SetLimit(2);
  Steps(chain, 1);
  delete chain.PopUndo();  // empty again
  Steps(chain, 3);         // drops the first of the three
  std::unique_ptr<CUndoStep> newest(chain.PopUndo());
  EXPECT_EQ(newest->actions.at(0)->object, 2);
  Steps(chain, 2);  // the chain holds 1, then 0 and 1 of this batch: 1 of the first goes
  EXPECT_EQ(chain.GetStepCount(), 2);
  std::unique_ptr<CUndoStep> a(chain.PopUndo()), b(chain.PopUndo());
  EXPECT_EQ(a->actions.at(0)->object, 1);
  EXPECT_EQ(b->actions.at(0)->object, 0);
  EXPECT_EQ(chain.PopUndo(), nullptr);

  Steps(chain, 2);
  std::unique_ptr<CUndoStep> undone(chain.PopUndo());
  chain.BeginRedoStep({0, 0, 0, 0}, 1);
  chain.Clear();
  EXPECT_EQ(chain.GetStepCount(), 0);
  EXPECT_TRUE(chain.IsEmpty());
  EXPECT_FALSE(chain.HasRedo());
  Steps(chain, 3);
  EXPECT_EQ(chain.GetStepCount(), 2);
}

// A full history takes the step it drops for the next one: the new step holds its own view and
// actions only, whatever the dropped one held (a copy, an id list, more actions than a block).
TEST(UndoChain, AStepAfterADropHoldsOnlyItsOwn) {
  CUndoChain chain(nullptr);
  chain.SetLimit(2);
  ASSERT_EQ(chain.BeginStepWithView({1, 2, 3, 4}, 1, 1), 1);
  ASSERT_EQ(chain.Record(UNDO_REMOVED, 7, new CBox(Rect{0, 0, 1, 1}), 0, 0), 1);
  auto ids = std::make_unique<CItemArray<int32_t>>();
  ids->Add(3);
  chain.RecordCode(UNDO_SELECTED, std::move(ids));
  for (int i = 0; i < 300; ++i) chain.RecordMove(100 + i, 1, 1);
  Steps(chain, 1);
  ASSERT_EQ(chain.BeginStepWithView({5, 6, 7, 8}, 1, 1), 1);  // drops the first
  chain.RecordMove(42, 2, 2);
  EXPECT_EQ(chain.GetStepCount(), 2);
  std::unique_ptr<CUndoStep> step(chain.PopUndo());
  ASSERT_EQ(step->actions.size(), 1u);
  EXPECT_EQ(step->actions.at(0)->object, 42);
  EXPECT_EQ(step->actions.at(0)->copy, nullptr);
  EXPECT_EQ(step->actions.at(0)->ids, nullptr);
  EXPECT_EQ(step->view, (Rect{5, 6, 7, 8}));
  EXPECT_EQ(step->older, nullptr);
  std::unique_ptr<CUndoStep> older(chain.PopUndo());
  ASSERT_EQ(older->actions.size(), 1u);
  EXPECT_EQ(older->actions.at(0)->object, 0);
  EXPECT_EQ(chain.PopUndo(), nullptr);
}

TEST(UndoChain, TheIdListsOfADroppedSelectionStepComeBackEmpty) {
  CUndoChain chain(nullptr);
  chain.SetLimit(1);
  ASSERT_EQ(chain.BeginStep(1, 2), 1);
  auto small = chain.TakeIdList(3);
  for (int32_t id : {1, 2, 3}) small->Add(id);
  const CItemArray<int32_t>* kept = small.get();
  auto big = chain.TakeIdList(5000);
  for (int32_t id = 0; id < 5000; ++id) big->Add(id);
  ASSERT_EQ(chain.RecordCode(UNDO_DESELECTED, std::move(small)), 1);
  ASSERT_EQ(chain.RecordCode(UNDO_SELECTED, std::move(big)), 1);
  ASSERT_EQ(chain.BeginStep(1, 2), 1);  // drops the step above
  // The small list is handed out again, empty; the big one was freed, not kept.
  auto again = chain.TakeIdList(2);
  EXPECT_EQ(again.get(), kept);
  EXPECT_EQ(again->GetSize(), 0);
  auto fresh = chain.TakeIdList(2);
  EXPECT_EQ(fresh->GetSize(), 0);
  EXPECT_LT(fresh->GetCapacity(), 5000);
  again->Add(9);
  ASSERT_EQ(chain.RecordCode(UNDO_SELECTED, std::move(again)), 1);
  std::unique_ptr<CUndoStep> step(chain.PopUndo());
  ASSERT_EQ(step->actions.size(), 1u);
  ASSERT_NE(step->actions.at(0)->ids, nullptr);
  EXPECT_EQ(std::vector<int32_t>(step->actions.at(0)->ids->GetData(), step->actions.at(0)->ids->GetData() + 1),
            std::vector<int32_t>{9});
  EXPECT_EQ(step->actions.at(0)->ids->GetSize(), 1);
}

TEST(UndoChain, NewEditClearsRedoAndRedoStepsAreNotCounted) {
  CUndoChain chain(nullptr);
  Steps(chain, 2);
  std::unique_ptr<CUndoStep> undone(chain.PopUndo());
  ASSERT_EQ(chain.BeginRedoStep({1, 2, 3, 4}, 1), 1);
  EXPECT_EQ(chain.RedoRecordMove(1, 5, 0), 1);
  EXPECT_EQ(chain.GetStepCount(), 1);
  EXPECT_TRUE(chain.HasRedo());
  chain.BeginStep(0, 1);  // redo's own re-application keeps the redo chain
  EXPECT_TRUE(chain.HasRedo());
  chain.BeginStep(1, 1);
  EXPECT_FALSE(chain.HasRedo());
}

TEST(UndoChain, MarksTellTheCleanState) {
  CCell cell;
  CUndoChain& chain = *cell.GetUndoChain();
  chain.SetLimit(10);
  chain.BeginStep(1, 1);  // opened while clean
  cell.SetModified(1);
  chain.BeginStep(1, 1);
  EXPECT_EQ(chain.UndoTop()->modified_mark, 0);
  EXPECT_EQ(chain.UndoTop()->older->modified_mark, 1);
  chain.ClearModifiedMarks();
  EXPECT_EQ(chain.UndoTop()->older->modified_mark, 0);
}

TEST(UndoChain, SuspensionGathersOneStepAndEndsOnEveryWayOut) {
  CUndoChain chain(nullptr);
  chain.SetLimit(10);
  {
    CUndoSuspendGuard guard(&chain, 1, 10);
    for (int i = 0; i < 10; ++i) {
      // Each command asking for its step is told it has one: the gathering step.
      EXPECT_EQ(chain.BeginStepWithView(Rect{i, i, i + 1, i + 1}, 1, 1), 1);
      chain.RecordMove(i, 1, 1);
    }
  }
  EXPECT_FALSE(chain.IsSuspended());
  EXPECT_EQ(chain.GetStepCount(), 1);
  EXPECT_EQ(chain.UndoTop()->actions.size(), 10u);
  EXPECT_EQ(chain.UndoTop()->view, Rect{});  // the view it began with
}

// A cell records a list of objects as their ids in the list's order, empty entries passed by, into a
// list of its own per step; nothing without a step, and no list for a code that does not keep one.
TEST(UndoChain, ACellRecordsTheIdsOfAnObjectList) {
  CCell cell;
  cell.GetUndoChain()->SetLimit(1);
  CObjArray objects;
  for (int i = 0; i < 5; ++i) {
    auto* box = new CBox(Rect{i, 0, i + 1, 1});
    cell.AddObject(box, 1);
    objects.Add(box);
  }
  CObjArray listed;
  for (int k : {3, -1, 0, 4, 4, -1}) listed.Add(k < 0 ? nullptr : objects.GetAt(k));
  EXPECT_EQ(cell.UndoRecordObjects(UNDO_SELECTED, &listed), 0);  // no step open
  EXPECT_EQ(cell.UndoRecordObjects(UNDO_SELECTED, nullptr), 0);
  const std::vector<int32_t> ids{objects.GetAt(3)->GetId(), objects.GetAt(0)->GetId(), objects.GetAt(4)->GetId(),
                                 objects.GetAt(4)->GetId()};
  for (int round = 0; round < 3; ++round) {  // the later rounds take the lists of the dropped steps
    SCOPED_TRACE(round);
    ASSERT_EQ(cell.UndoBeginStep(1, 3), 1);
    ASSERT_EQ(cell.UndoRecordObjects(UNDO_DESELECTED, &listed), 1);
    ASSERT_EQ(cell.UndoRecordObjects(UNDO_SELECTED, &listed), 1);
    ASSERT_EQ(cell.UndoRecordObjects(UNDO_ADDED, &listed), 1);
    const auto& a = cell.GetUndoChain()->UndoTop()->actions;
    ASSERT_EQ(a.size(), 3u);
    ASSERT_NE(a[0]->ids, nullptr);
    ASSERT_NE(a[1]->ids, nullptr);
    EXPECT_NE(a[0]->ids.get(), a[1]->ids.get());
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(std::vector<int32_t>(a[k]->ids->begin(), a[k]->ids->end()), ids);
    EXPECT_EQ(a[0]->code, UNDO_DESELECTED);
    EXPECT_EQ(a[1]->code, UNDO_SELECTED);
    EXPECT_EQ(a[2]->code, UNDO_ADDED);
    EXPECT_EQ(a[2]->ids, nullptr);
  }
}

TEST(UndoChain, RecordersCheckTheirPreconditions) {
  CUndoChain chain(nullptr);
  CItemArray<int32_t> ids;
  ids.Add(4);
  ids.Add(5);
  EXPECT_EQ(chain.RecordCount(3), 0);  // no step open
  chain.BeginStep(1, 4);
  EXPECT_EQ(chain.RecordCount(0), 0);
  EXPECT_EQ(chain.RecordCount(3), 1);
  EXPECT_EQ(chain.RecordIdList(3, ids), 1);
  EXPECT_EQ(chain.RecordCode(UNDO_SELECTED, &ids), 1);
  const auto& a = chain.UndoTop()->actions;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0]->code, UNDO_GROUPED);
  EXPECT_EQ(a[1]->code, UNDO_UNGROUPED);
  EXPECT_EQ(a[1]->ids->GetAt(1), 5);
  EXPECT_FALSE(chain.UndoTop()->OnlySelection());
}

// What an object store looks like: (id, kind, box) of every occupied slot, plus the cell box.
std::vector<std::tuple<int, int, Rect>> Snapshot(const CCell& cell) {
  std::vector<std::tuple<int, int, Rect>> out;
  for (int i = 0; i < cell.GetObjectSlots(); ++i)
    if (CObj* o = cell.GetObjectAt(i)) {
      EXPECT_EQ(o->GetId(), i);  // ids stay slots through every step
      out.emplace_back(i, o->GetKind(), o->GetBox());
    }
  out.emplace_back(-1, 0, cell.GetBox());
  return out;
}

// The document's side of Undo and Redo as far as the store goes: applies a popped step newest first
// and records the inverse into the opposite chain.
void Apply(CCell& cell, CUndoStep* step, bool undo) {
  CUndoChain& chain = *cell.GetUndoChain();
  if (undo)
    chain.BeginRedoStep(step->view, int(step->actions.size()));
  else
    chain.BeginStepWithView(step->view, 0, int(step->actions.size()));
  auto record = [&](int code, int32_t id, CObj* copy) {
    undo ? chain.RedoRecord(code, id, copy, 0, 0) : chain.Record(code, id, copy, 0, 0);
  };
  for (auto it = step->actions.rbegin(); it != step->actions.rend(); ++it) {
    CUndoAction& a = **it;
    switch (a.code) {
      case UNDO_ADDED: {
        CObj* gone = cell.DetachObject(a.object);
        const Rect box = gone->GetBox();
        cell.UpdateBox(nullptr, &box);
        record(UNDO_REMOVED, a.object, gone);
        break;
      }
      case UNDO_REMOVED:
        cell.AttachObject(a.object, a.copy);
        a.copy = nullptr;
        record(UNDO_ADDED, a.object, nullptr);
        break;
      case UNDO_CHANGED: {
        CObj* now = cell.DetachObject(a.object);
        const Rect box = now->GetBox();
        cell.AttachObject(a.object, a.copy);
        cell.UpdateBox(nullptr, &box);
        a.copy = nullptr;
        record(UNDO_CHANGED, a.object, now);
        break;
      }
    }
  }
  delete step;
}

// A replayed step given back is what the next step opens with: empty, unmarked, without a view, and
// its actions read back in order whatever room it kept (a big first block asked small, a small one
// asked big, actions past the first block).
// Layer changes pack into one action of runs; read back, they come newest first with the layer and the
// flag each had, whatever the order and mix of ids, states and interleaved records.
TEST(UndoChain, LayerChangesPackIntoRunsAndReadBackNewestFirst) {
  using Change = std::tuple<int32_t, int32_t, int32_t>;  // id, layer before, selected before
  struct Case {
    std::vector<Change> changes;
    int words;  // three per run
  } cases[] = {
      {{{5, 1, 1}, {6, 1, 1}, {7, 1, 1}, {8, 1, 1}}, 3},                          // ascending
      {{{9, 2, 1}, {8, 2, 1}, {7, 2, 1}}, 3},                                     // descending
      {{{4, 1, 1}, {5, 1, 1}, {5, 1, 1}, {4, 1, 1}}, 6},                          // turning back starts a run
      {{{3, 1, 1}, {4, 2, 1}, {5, 2, 0}, {6, 2, 0}, {0, 2, 0}, {1, 2, 0}}, 12},  // a state or a jump ends a run
      {{{7, 0, 1}}, 3},
      {{{6, 255, 1}, {7, 255, 1}, {9, 255, 1}, {8, 255, 1}}, 6},
  };
  for (const Case& c : cases) {
    CUndoChain chain(nullptr);
    ASSERT_EQ(chain.BeginStep(1, 1), 1);
    for (const auto& [id, layer, flag] : c.changes) ASSERT_EQ(chain.RecordLayerChange(id, layer, flag), 1);
    std::unique_ptr<CUndoStep> step(chain.PopUndo());
    ASSERT_EQ(step->actions.size(), 1u);
    const CUndoAction& a = *step->actions[0];
    ASSERT_EQ(a.code, UNDO_LAYERS);
    ASSERT_TRUE(a.ids);
    EXPECT_EQ(a.ids->GetSize(), c.words);
    EXPECT_EQ(CLayerChangeRuns::Count(*a.ids), int64_t(c.changes.size()));
    std::vector<Change> back;
    CLayerChangeRuns::ForEachBackwards(*a.ids, [&](int32_t id, int32_t layer, int32_t flag) { back.emplace_back(id, layer, flag); });
    EXPECT_EQ(back, std::vector<Change>(c.changes.rbegin(), c.changes.rend()));
  }
  // Another record in between starts a new action: the step's order of actions stays as recorded.
  CUndoChain chain(nullptr);
  chain.BeginStep(1, 1);
  chain.RecordLayerChange(1, 0, 1);
  chain.RecordMove(1, 5, 5);
  chain.RecordLayerChange(2, 0, 1);
  std::unique_ptr<CUndoStep> step(chain.PopUndo());
  ASSERT_EQ(step->actions.size(), 3u);
  EXPECT_EQ(step->actions[2]->code, UNDO_LAYERS);
  EXPECT_EQ(CLayerChangeRuns::Count(*step->actions[2]->ids), 1);
  // Without an open step nothing is recorded.
  EXPECT_EQ(CUndoChain(nullptr).RecordLayerChange(1, 0, 1), 0);
}

TEST(UndoChain, AReplayedStepIsReusedAsANewOne) {
  CUndoChain chain(nullptr);
  chain.SetLimit(100);
  struct Case {
    int expected, moves;
  } cases[] = {{3000, 3000}, {2, 20}, {5000, 5000}, {1, 9}, {0, 4100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ASSERT_EQ(chain.BeginStepWithView({1, 2, 3, 4}, 1, c.expected), 1);
    const CUndoStep* opened = chain.UndoTop();
    EXPECT_TRUE(opened->actions.empty());
    EXPECT_EQ(opened->view, (Rect{1, 2, 3, 4}));
    for (int i = 0; i < c.moves; ++i) ASSERT_EQ(chain.RecordMove(i, i, -i), 1);
    auto ids = std::make_unique<CItemArray<int32_t>>();
    ids->Add(7);
    ASSERT_EQ(chain.RecordCode(UNDO_DESELECTED, std::move(ids)), 1);
    CUndoStep* step = chain.PopUndo();
    ASSERT_EQ(step->actions.size(), size_t(c.moves) + 1);
    for (int i = 0; i < c.moves; ++i) {
      ASSERT_EQ(step->actions[size_t(i)]->object, i);
      ASSERT_EQ(step->actions[size_t(i)]->value2, -i);
    }
    ASSERT_TRUE(step->actions.back()->ids);
    EXPECT_EQ(step->actions.back()->ids->GetAt(0), 7);
    chain.Recycle(step);
  }
  // A step still linked, or a second one while one is kept, is simply deleted.
  chain.BeginStep(1, 1);
  chain.BeginStep(0, 1);
  CUndoStep* newest = chain.PopUndo();
  chain.Recycle(newest);  // one is kept already
  EXPECT_EQ(chain.GetStepCount(), 1);
  ASSERT_EQ(chain.BeginRedoStep({0, 0, 0, 0}, 1), 1);
  EXPECT_TRUE(chain.RedoTop()->actions.empty());
  EXPECT_EQ(chain.RedoTop()->view, (Rect{0, 0, 0, 0}));
}

// A step of hundreds of thousands of actions (past the small blocks into whole-page ones) reads back
// in order, is taken apart from its end as Undo does, grows again over the room given back, and deletes
// the objects its remaining actions own.
TEST(UndoChain, ABigStepReadsBackInOrderWhileItShrinksFromItsEndAndGrowsAgain) {
  struct Case {
    int expected, actions, keep;
  } cases[] = {{0, 200000, 70000}, {1000000, 180000, 65536}, {8, 65537, 65535}, {3000, 65536 + 2 * 52428 + 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    CUndoChain chain(nullptr);
    ASSERT_EQ(chain.BeginStep(1, c.expected), 1);
    for (int i = 0; i < c.actions; ++i) ASSERT_EQ(chain.RecordMove(i, i, -i), 1);
    ASSERT_EQ(chain.Record(UNDO_CHANGED, c.actions, new CBox({0, 0, 1, 1}), 0, 0), 1);
    std::unique_ptr<CUndoStep> step(chain.PopUndo());
    CUndoActionList& list = step->actions;
    ASSERT_EQ(list.size(), size_t(c.actions) + 1);
    for (int i = 0; i < c.actions; ++i) ASSERT_EQ(list[size_t(i)]->value2, -i);
    ASSERT_NE(list.back()->copy, nullptr);
    while (list.size() > size_t(c.keep)) list.pop_back();
    // Grown again over the freed blocks: the kept actions stay, the new ones follow them.
    for (int i = c.keep; i < c.actions; ++i) {
      CUndoAction* a = list.emplace_back();
      ASSERT_NE(a, nullptr);
      a->value2 = i;
    }
    for (int i = 0; i < c.actions; ++i) ASSERT_EQ(list[size_t(i)]->value2, i < c.keep ? -i : i);
    int walked = 0;
    for (CUndoAction* a : list) walked += a->value2 == (walked < c.keep ? -walked : walked);
    EXPECT_EQ(walked, c.actions);
    list.back()->copy = new CBox({0, 0, 2, 2});  // deleted with the step
  }
}

TEST(UndoChain, ScriptedEditsUndoAndRedoExactly) {
  CCell cell;
  cell.GetUndoChain()->SetLimit(10);
  cell.AddObject(new CBox(Rect{0, 0, 10, 10}), 1);
  std::vector<std::vector<std::tuple<int, int, Rect>>> states{Snapshot(cell)};
  // add
  cell.UndoBeginStep(1, 1);
  auto* added = new CBox(Rect{20, 20, 40, 30});
  cell.AddObject(added, 1);
  cell.UndoRecord(UNDO_ADDED, added->GetId(), nullptr, 0, 0);
  states.push_back(Snapshot(cell));
  // change: the commands detach, change and attach at the same index
  cell.UndoBeginStep(1, 1);
  CObj* before = cell.GetObjectAt(0)->Clone();
  CObj* changing = cell.DetachObject(0);
  changing->Move(-50, 0);
  cell.AttachObject(0, changing);
  cell.UndoRecord(UNDO_CHANGED, 0, before, 0, 0);
  states.push_back(Snapshot(cell));
  // delete
  cell.UndoBeginStep(1, 1);
  CObj* deleted = cell.DetachObject(1);
  const Rect box = deleted->GetBox();
  cell.UpdateBox(nullptr, &box);
  cell.UndoRecord(UNDO_REMOVED, 1, deleted, 0, 0);
  states.push_back(Snapshot(cell));

  for (int i = int(states.size()) - 2; i >= 0; --i) {
    Apply(cell, cell.GetUndoChain()->PopUndo(), true);
    EXPECT_EQ(Snapshot(cell), states[size_t(i)]) << "undo to state " << i;
  }
  EXPECT_EQ(cell.GetUndoChain()->PopUndo(), nullptr);
  for (size_t i = 1; i < states.size(); ++i) {
    Apply(cell, cell.GetUndoChain()->PopRedo(), false);
    EXPECT_EQ(Snapshot(cell), states[i]) << "redo to state " << i;
  }
}

}  // namespace
