// The edit commands from the window's keys and toolbar, as a user reaches them: Ctrl+A, Delete, Ctrl+Z,
// Ctrl+Y, and the Main toolbar's clipboard and undo buttons as the selection, clipboard and steps allow.

#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>
#include <utility>

#include "editor/database/cell.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"

namespace {

// The fixture works on a copy of SUITE_BUILD_DIR's demo project.
class CommandKeys : public ToolFixture {
 protected:
  CCell& Cell() { return *H().View().GetEditCell(); }
  int Selected() { return std::as_const(Cell()).Selection().GetSize(); }
  void Chord(int modifier, int key) {
    if (modifier) H().KeyDown(modifier);
    H().KeyDown(key);
    H().KeyUp(key);
    if (modifier) H().KeyUp(modifier);
    H().Paint();
  }
};

constexpr int kCtrl = 17, kDelete = 46;

TEST_F(CommandKeys, CtrlASelectsAllDeleteDeletesCtrlZBringsThemBackCtrlYDeletesAgain) {
  const int objects = Cell().CountObjects();
  ASSERT_GT(objects, 0);
  Chord(kCtrl, 'A');
  EXPECT_EQ(Selected(), objects);
  Chord(0, kDelete);
  EXPECT_EQ(Cell().CountObjects(), 0);
  Chord(kCtrl, 'Z');
  EXPECT_EQ(Cell().CountObjects(), objects);
  Chord(kCtrl, 'Y');
  EXPECT_EQ(Cell().CountObjects(), 0);
}

// Each button follows its command's rule: Copy and Cut a selection, Paste the clipboard's layout, Undo
// and Redo a step to take back or bring again.
TEST_F(CommandKeys, TheClipboardAndUndoButtonsFollowTheSelectionTheClipboardAndTheSteps) {
  H().Paint();
  QToolBar* bar = H().Frame().Toolbar(kCmdMainToolbar);
  ASSERT_NE(bar, nullptr);
  const auto enabled = [&](int id) {
    H().Frame().Commands().UpdateActions();
    for (const QAction* a : bar->actions())
      if (a->data().toInt() == id) return a->isEnabled();
    ADD_FAILURE() << "no button " << id;
    return false;
  };
  EXPECT_FALSE(enabled(57634));
  EXPECT_FALSE(enabled(57635));
  Chord(kCtrl, 'A');
  EXPECT_TRUE(enabled(57634));
  EXPECT_TRUE(enabled(57635));
  Chord(kCtrl, 'C');
  EXPECT_TRUE(enabled(57637));
  Chord(0, kDelete);
  EXPECT_TRUE(enabled(57643));
  Chord(kCtrl, 'Z');
  EXPECT_TRUE(enabled(57644));
}

}  // namespace
