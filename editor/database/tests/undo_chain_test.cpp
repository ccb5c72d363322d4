#include "editor/database/undo_chain.h"

#include <gtest/gtest.h>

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
      chain.BeginStep(1, 1);
      chain.RecordMove(i, 1, 1);
    }
  }
  EXPECT_FALSE(chain.IsSuspended());
  EXPECT_EQ(chain.GetStepCount(), 1);
  EXPECT_EQ(chain.UndoTop()->actions.size(), 10u);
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

}  // namespace
