// In the window: the keys of the command table's entries without a frame command of their own, key
// macros, and a walk of the last command groups' words.

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include "editor/commands/command_interpreter.h"
#include "editor/commands/shortcut_manager.h"
#include "editor/database/cell.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/command_pane.h"
#include "platform/ui/dialog.h"

namespace {

class CommandKeys : public ToolFixture {
 protected:
  int LiveObjects() {
    const CCell* cell = H().View().GetEditCell();
    int n = 0;
    for (int i = 0; i < cell->GetObjectSlots(); ++i) n += cell->GetObjectAt(i) != nullptr;
    return n;
  }
  // A key as the window system delivers it to the view: the application's key filter sees it first.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(H().Widget().Canvas(), &e);
    H().Paint();
  }
  std::string Pane() {
    std::string all;
    for (const std::string& line : H().Echoes()) all += line + "\n";
    return all;
  }
};

// Alt+Backspace undoes, F7 repeats the latest command (its tool again), a key bound to SelectWithObject
// runs its command word, and a key macro stops at its first failing line.
TEST_F(CommandKeys, KeysOfTheCommandTableAndKeyMacrosRunTheirCommands) {
  CShortcutManager* keys = H().Frame().ShortcutManager();
  ASSERT_NE(keys, nullptr);
  const int before = LiveObjects();
  ASSERT_EQ(H().Run("Rectangle", {"metal1", "0,0", "1,1"}), 1);
  ASSERT_EQ(LiveObjects(), before + 1);
  // F7 runs the latest command again, without its arguments: the rectangle tool.
  const int select_mode = H().ToolMode();
  Press(Qt::Key_F7, Qt::NoModifier);
  EXPECT_NE(Pane().find("Command>  LatestCommand"), std::string::npos) << Pane();
  EXPECT_NE(H().ToolMode(), select_mode);
  H().Run("Cancel");
  Press(Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(LiveObjects(), before);

  // Keys of their own: Shift with Ctrl is the temporary zoom.
  ASSERT_EQ(keys->DescribeKeyAssignment(123, kKeyAlt), "");
  ASSERT_EQ(keys->DescribeKeyAssignment(121, kKeyAlt), "");
  keys->AddBinding(123, kKeyAlt, "SelectWithObject");  // Alt+F12
  Press(Qt::Key_F12, Qt::AltModifier);
  EXPECT_NE(Pane().find("Command>  selectwithselectedobject"), std::string::npos) << Pane();

  keys->AddKeyMacro("three");
  CKeyMacro* macro = keys->FindKeyMacro("three");
  ASSERT_NE(macro, nullptr);
  macro->lines = {"Rectangle metal1 0,0 1,1", "bogusword 1", "Rectangle metal1 2,2 3,3"};
  macro->key = 121;  // Alt+F10
  macro->modifiers = kKeyAlt;
  H().ClearRecords();
  Press(Qt::Key_F10, Qt::AltModifier);
  EXPECT_EQ(LiveObjects(), before + 1);
  EXPECT_EQ(H().Commands(), std::vector<std::string>{"Rectangle metal1 0,0 1,1"});
  EXPECT_NE(Pane().find("Command>  bogusword 1"), std::string::npos);
  EXPECT_EQ(Pane().find("Command>  Rectangle metal1 2,2 3,3"), std::string::npos);
}

// Every word of the verification, option and layer groups with the cell open, bare and with a bad
// argument: each has a handler. Dialogs they open end at once (Cancel), questions take their default.
TEST_F(CommandKeys, EveryWordOfTheLastGroupsHasAHandlerInTheWindow) {
  H().Prompts().SetFailureCallback([](const std::string&) {});
  platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog&) {});
  CMainFrame& f = H().Frame();
  CCommandInterpreter* interpreter = f.GetInterpreter();
  std::vector<std::string> words;
  for (const std::string& key : interpreter->SortedKeys()) {
    const int code = interpreter->Resolve(key);
    if ((code >= 0x800 && code <= 0x80C) || (code >= 0x900 && code <= 0x979) || (code >= 0xA00 && code <= 0xA30))
      words.push_back(key);
  }
  ASSERT_GT(words.size(), 200u);
  std::string failed;
  for (const std::string& w : words) {
    for (int bad = 0; bad < 2; ++bad) {
      H().ClearRecords();
      if (bad)
        f.RunWord(w, {"~bad~", "1,x"});
      else
        f.RunWord(w);
      if (Pane().find("is not available in this version") != std::string::npos) failed += " " + w;
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      // A word may close the cell: it comes back for the next.
      if (!f.ActiveCellView()) f.RunWord("OpenCell", {"top"});
    }
  }
  EXPECT_EQ(failed, "");
}

// Every key of the keyword table in the window, bare and with a bad argument, with the cell open and
// its objects selected: none says the command is not available. Exit stays out: it ends the session.
TEST_F(CommandKeys, EveryKeyHasAHandlerInTheWindow) {
  H().Prompts().SetFailureCallback([](const std::string&) {});
  platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog&) {});
  CMainFrame& f = H().Frame();
  CCommandInterpreter* interpreter = f.GetInterpreter();
  std::string failed;
  size_t walked = 0;
  for (const std::string& w : interpreter->SortedKeys()) {
    if (interpreter->Resolve(w) == interpreter->Resolve("exit")) continue;
    ++walked;
    for (int bad = 0; bad < 2; ++bad) {
      if (!f.ActiveCellView()) f.RunWord("OpenCell", {"top"});
      f.RunWord("Cancel");
      f.RunWord("SelectAll");
      H().ClearRecords();
      if (bad)
        f.RunWord(w, {"~bad~", "1,x"});
      else
        f.RunWord(w);
      if (Pane().find("is not available in this version") != std::string::npos) failed += " " + w;
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  EXPECT_GT(walked, 680u);
  EXPECT_EQ(failed, "");
}

}  // namespace
