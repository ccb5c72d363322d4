#pragma once
// The keyboard dialogs over the main window's shortcut manager: Customize Keyboard binds captured keys
// to the commands of the command table, removes bindings, imports and exports key definition files and
// stores the user's key file when it closes after a change; Key Macro makes, renames and deletes key
// macros, edits their command lines and gives them keys. A change takes effect at once.

#include <functional>
#include <string>

#include "platform/ui/dialog.h"

class CShortcutManager;
namespace platform::ui {
class CHotKeyEdit;
}

class CCustomizeKeyboardDlg : public platform::ui::CDialog {
 public:
  enum Control : int {
    kCommands = 1251,
    kKeys = 1252,
    kHotKey = 1253,
    kAssign = 1254,
    kRemove = 1255,
    kImport = 1256,
    kExport = 1257,
    kAssignedLabel = 1258,
    kAssignedTo = 1259,
    kDescription = 1260,
    kKeyMacro = 1271,
  };
  // `describe` gives a frame command's description (may be empty).
  CCustomizeKeyboardDlg(CShortcutManager* keys, std::function<std::string(int)> describe, QWidget* parent = nullptr);

  // For the modal hook: choose a command or key text by its text; capture a key.
  bool ChooseCommand(const std::string& name);
  bool ChooseKey(const std::string& text);
  void CaptureKey(int key, int modifiers);
  std::vector<std::string> KeyTexts() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override { Close(); }
  void OnCancel() override { Close(); }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CommandChosen(bool with_description);
  void KeyCaptured();
  void Close();
  std::string SelectedCommand() const;

  CShortcutManager* keys_;
  std::function<std::string(int)> describe_;
  platform::ui::CHotKeyEdit* hot_key_ = nullptr;
};

class CKeyMacroDlg : public platform::ui::CDialog {
 public:
  enum Control : int {
    kNames = 1269,
    kLines = 1270,
    kAssignedKey = 1261,
    kAssignedTo = 1262,
    kAssign = 1273,
    kHotKey = 1272,
    // The edit rows of the two lists: the text typed, and the buttons that use it.
    kNameText = 1280,
    kNewName = 1281,
    kRenameName = 1282,
    kDeleteName = 1283,
    kLineText = 1284,
    kNewLine = 1285,
    kReplaceLine = 1286,
    kDeleteLine = 1287,
    kLineUp = 1288,
    kLineDown = 1289,
    kBrowseLine = 1290,
  };
  explicit CKeyMacroDlg(CShortcutManager* keys, QWidget* parent = nullptr);

  void ChooseName(int row);
  void ChooseLine(int row);
  void CaptureKey(int key, int modifiers);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void NameChosen();
  void StoreLines();
  void BrowseCommand();
  void KeyCaptured();
  std::string SelectedName() const;

  CShortcutManager* keys_;
  platform::ui::CHotKeyEdit* hot_key_ = nullptr;
};
