/*
 * Drives the keyboard, key macro and command picker dialogs against a shortcut manager that starts
 * with the built-in keys. In each test a modal hook presses the buttons and copies what the dialog
 * shows into local variables, which are compared after DoModal has returned. The manager is then
 * asked directly whether the edits reached it.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

#include "editor/commands/shortcut_manager.h"
#include "editor/frame/dialogs/keyboard_dlg.h"
#include "editor/frame/dialogs/select_command_dlg.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/hot_key_edit.h"

namespace {

using platform::ui::CDialog;

class KeyboardDialogs : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    // The base class sets up its temporary folder before anything else runs.
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    keys_.LoadBuiltInKeys();
  }
  CShortcutManager keys_;
  platform::ScriptedPrompts prompts_;
};

TEST_F(KeyboardDialogs, AssignOnlyUnboundKeysRemoveByTextAndStoreOnClose) {
  std::string assigned_to;
  std::vector<std::string> zoom_keys, after_assign, after_remove;
  // Starts true, so the later EXPECT_FALSE fails if the hook never gets that far.
  bool assign_for_bound = true;
  {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      auto& dlg = dynamic_cast<CCustomizeKeyboardDlg&>(d);
      // A failed ASSERT leaves only the hook, not the test; the values not yet copied then fail
      // the comparisons below.
      ASSERT_TRUE(dlg.ChooseCommand("ZoomIn2"));
      zoom_keys = dlg.KeyTexts();
      // Ctrl+Delete through the field itself, which takes Delete as a key.
      QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
      // sendEvent delivers at once, so the assigned-to text is already up to date on the next
      // line.
      QApplication::sendEvent(dlg.Item(CCustomizeKeyboardDlg::kHotKey), &del);
      assigned_to = dlg.ItemText(CCustomizeKeyboardDlg::kAssignedTo);
      dlg.PressButton(CCustomizeKeyboardDlg::kAssign);
      after_assign = dlg.KeyTexts();
      dlg.CaptureKey(CShortcutManager::KeyNameToCode("Num-"), 0);  // bound to ZoomOut2
      // A key that belongs to another command cannot be assigned; it is not silently taken over.
      assign_for_bound = dlg.Item(CCustomizeKeyboardDlg::kAssign)->isEnabled();
      ASSERT_TRUE(dlg.ChooseKey("Num+"));
      dlg.PressButton(CCustomizeKeyboardDlg::kRemove);
      after_remove = dlg.KeyTexts();
      dlg.PressButton(platform::IDOK);
    });
    CCustomizeKeyboardDlg dlg(&keys_, {});
    dlg.DoModal();
  }
  EXPECT_EQ(zoom_keys, (std::vector<std::string>{"Num+", "Shift+A"}));
  EXPECT_EQ(assigned_to, "[Unassigned]");
  // The keys are expected in text order, so the new one comes first although it was added last.
  EXPECT_EQ(after_assign, (std::vector<std::string>{"Ctrl+Delete", "Num+", "Shift+A"}));
  EXPECT_FALSE(assign_for_bound);
  EXPECT_EQ(after_remove, (std::vector<std::string>{"Ctrl+Delete", "Shift+A"}));
  // 46 is the code of Delete, as sent through the field above.
  EXPECT_EQ(keys_.FindCommandForKey(46, kKeyCtrl), "ZoomIn2");
  // Closed after changes: the user's key file holds them.
  CShortcutManager again;
  // A second manager that has read nothing but the file shows that the changes were stored, not
  // just kept in memory.
  ASSERT_EQ(again.LoadKeyFile(CShortcutManager::UserKeyFilePath()), 1);
  EXPECT_EQ(again.FindCommandForKey(46, kKeyCtrl), "ZoomIn2");
  // 107 is the code of the removed "Num+", which is now free.
  EXPECT_EQ(again.FindCommandForKey(107, 0), "");
}

TEST_F(KeyboardDialogs, KeyMacrosAreMadeRenamedGivenLinesAndKeys) {
  std::string key_text;
  {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      auto& dlg = dynamic_cast<CKeyMacroDlg&>(d);
      dlg.SetItemText(CKeyMacroDlg::kNameText, "Zoom Out");
      dlg.PressButton(CKeyMacroDlg::kNewName);
      dlg.SetItemText(CKeyMacroDlg::kNameText, "zoom out");
      dlg.PressButton(CKeyMacroDlg::kNewName);  // taken, without regard to case
      dlg.SetItemText(CKeyMacroDlg::kLineText, "zoomout2");
      dlg.PressButton(CKeyMacroDlg::kNewLine);
      dlg.SetItemText(CKeyMacroDlg::kLineText, "redraw");
      dlg.PressButton(CKeyMacroDlg::kNewLine);
      dlg.ChooseLine(1);
      dlg.PressButton(CKeyMacroDlg::kLineUp);
      dlg.CaptureKey(120, 0);  // F9
      dlg.PressButton(CKeyMacroDlg::kAssign);
      key_text = dlg.ItemText(CKeyMacroDlg::kAssignedKey);
      dlg.SetItemText(CKeyMacroDlg::kNameText, "Out");
      // Renaming keeps the lines and the key, which is why the checks below look for both under
      // "Out".
      dlg.PressButton(CKeyMacroDlg::kRenameName);
      dlg.PressButton(platform::IDOK);
    });
    // The answer must wait in the queue before DoModal, since the refused name brings up its box
    // while the hook runs.
    prompts_.AnswerMessageBox(platform::IDOK);
    CKeyMacroDlg dlg(&keys_);
    dlg.DoModal();
  }
  ASSERT_FALSE(prompts_.Calls().empty());
  // The message quotes the name as typed, not the stored "Zoom Out".
  EXPECT_EQ(prompts_.Calls().back().text, "'zoom out' already exists.");
  EXPECT_EQ(key_text, "F9");
  EXPECT_EQ(keys_.GetKeyMacroNames(), (std::vector<std::string>{"Out"}));
  // The lookup ignores case: "out" finds "Out".
  const CKeyMacro* macro = keys_.FindKeyMacro("out");
  ASSERT_NE(macro, nullptr);
  EXPECT_EQ(macro->lines, (std::vector<std::string>{"redraw", "zoomout2"}));
  EXPECT_EQ(macro->key, 120);
  EXPECT_EQ(keys_.DescribeKeyAssignment(120, 0), "Out");
}

// The browse button picks a command of the table: the snap modes become their command lines, a chosen
// line is replaced, and Close adds nothing.
TEST_F(KeyboardDialogs, TheBrowseButtonAddsTheChosenCommand) {
  keys_.AddKeyMacro("snap");
  // One entry is used each time the picker opens; the empty one stands for Close.
  std::vector<std::string> picks{"SnapModeVertical", "", "ZoomFit"};
  size_t next = 0;
  bool sorted = false;
  {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      // The browse button opens the picker from within the macro dialog, so this one hook is
      // entered again for the inner dialog and tells the two apart by type.
      if (auto* select = dynamic_cast<CSelectCommandDlg*>(&d)) {
        auto* names = select->ItemAs<QListWidget>(CSelectCommandDlg::kNames);
        // A loose check of the order: only the first and last names are compared.
        sorted = names->count() > 300 && names->item(0)->text() < names->item(names->count() - 1)->text();
        const std::string pick = picks[next++];
        if (pick.empty())
          select->PressButton(platform::IDCANCEL);
        else
          ASSERT_TRUE(select->Choose(pick));
        return;
      }
      auto& dlg = dynamic_cast<CKeyMacroDlg&>(d);
      dlg.ChooseName(0);
      dlg.PressButton(CKeyMacroDlg::kBrowseLine);  // appended
      dlg.PressButton(CKeyMacroDlg::kBrowseLine);  // closed: nothing
      dlg.SetItemText(CKeyMacroDlg::kLineText, "redraw");
      dlg.PressButton(CKeyMacroDlg::kNewLine);
      dlg.ChooseLine(1);
      dlg.PressButton(CKeyMacroDlg::kBrowseLine);  // replaces "redraw"
      dlg.PressButton(platform::IDOK);
    });
    CKeyMacroDlg dlg(&keys_);
    dlg.DoModal();
  }
  // All three presses opened the picker, the cancelled one included.
  EXPECT_EQ(next, 3u);
  EXPECT_TRUE(sorted);
  EXPECT_EQ(keys_.FindKeyMacro("snap")->lines, (std::vector<std::string>{"SnapMode vert", "ZoomFit"}));
}

}  // namespace
