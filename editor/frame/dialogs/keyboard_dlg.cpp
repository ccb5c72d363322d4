/*
 * Both dialogs edit the shortcut manager directly, and their lists are filled from it. In
 * Customize Keyboard, choosing a command lists its keys, capturing a key looks up its present
 * assignment, and Assign or Remove changes the manager and refills the list. In Key Macro the line
 * list is the working copy: an edit of it is followed by StoreLines, which writes the whole list
 * back into the macro. Key Macro only marks the manager as modified; the file is written when
 * Customize Keyboard closes. Build creates the hot key box, so it must run before anything that
 * captures or clears a key.
 */
#include "editor/frame/dialogs/keyboard_dlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

#include "editor/commands/shortcut_manager.h"
#include "editor/frame/dialogs/select_command_dlg.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/hot_key_edit.h"

namespace {

constexpr char kUnassigned[] = "[Unassigned]";

// "Ctrl+Shift+Num+" back to its key and mask: a piece "Num" is the Num+ key whose "+" was a separator.
void ParseKeyText(const std::string& text, int* key, int* mask) {
  *key = 0;
  *mask = 0;
  std::string piece;
  // Ends the current piece: a modifier name adds its bit to the mask, anything else becomes the
  // key, so a later key name replaces an earlier one. Empty pieces, as between "+" and a blank,
  // are ignored.
  const auto take = [&] {
    if (piece.empty()) return;
    if (platform::EqualsNoCase(piece, "ctrl")) *mask |= kKeyCtrl;
    else if (platform::EqualsNoCase(piece, "shift")) *mask |= kKeyShift;
    else if (platform::EqualsNoCase(piece, "alt")) *mask |= kKeyAlt;
    else if (piece == "Num") *key = CShortcutManager::KeyNameToCode("Num+");
    else *key = CShortcutManager::KeyNameToCode(piece);
    piece.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '+' || c == '\t' || c == '\r' || c == '\n')
      take();
    else
      piece += c;
  }
  // The last piece usually has no separator after it. In "Alt+F5" the "+" takes "Alt" into the
  // mask, and only this call takes "F5" as the key.
  take();
}

// Turns an empty description into the unassigned text. Both KeyCaptured methods compare against
// that same text to decide whether Assign is allowed, so the two must stay identical.
std::string DescribeKey(const CShortcutManager* keys, int key, int modifiers) {
  const std::string name = keys->DescribeKeyAssignment(key, modifiers);
  return name.empty() ? kUnassigned : name;
}

platform::ui::CHotKeyEdit* MakeHotKey() {
  auto* edit = new platform::ui::CHotKeyEdit;
  // The box shows keys through the same KeyText that Key Macro uses for its assigned key, so both
  // read alike.
  edit->SetFormatter([](int key, int modifiers) { return CShortcutManager::KeyText(key, modifiers); });
  return edit;
}

}  // namespace

// ---------------------------------------------------------------- Customize Keyboard

CCustomizeKeyboardDlg::CCustomizeKeyboardDlg(CShortcutManager* keys, std::function<std::string(int)> describe,
                                             QWidget* parent)
    : CDialog(parent, "Customize Keyboard"), keys_(keys), describe_(std::move(describe)) {}

bool CCustomizeKeyboardDlg::Build() {
  SetDialogSize(300, 190);
  AddStatic(-1, "Commands :", {7, 7, 120, 8});
  auto* commands = new QListWidget;
  commands->setSortingEnabled(true);
  AddWidget(kCommands, commands, {7, 17, 120, 140});
  AddStatic(-1, "Current Keys :", {135, 7, 100, 8});
  auto* key_list = new QListWidget;
  key_list->setSortingEnabled(true);
  AddWidget(kKeys, key_list, {135, 17, 100, 50});
  AddStatic(-1, "Press shortcut key :", {135, 72, 100, 8});
  hot_key_ = MakeHotKey();
  AddWidget(kHotKey, hot_key_, {135, 82, 100, 12});
  AddStatic(kAssignedLabel, "Currently assigned to :", {135, 98, 100, 8});
  AddStatic(kAssignedTo, "", {135, 108, 100, 8});
  AddStatic(-1, "Description :", {135, 122, 100, 8});
  AddStatic(kDescription, "", {135, 132, 158, 24});
  AddButton(kAssign, "Assign", {243, 17, 50, 14});
  AddButton(kRemove, "Remove", {243, 35, 50, 14});
  AddButton(kImport, "Import Key Definition", {7, 165, 90, 14});
  AddButton(kExport, "Export Key Definition", {100, 165, 90, 14});
  AddButton(kKeyMacro, "Key Macro...", {193, 165, 50, 14});
  AddButton(platform::IDOK, "Close", {246, 165, 47, 14}, true);
  connect(commands, &QListWidget::currentRowChanged, this, [this](int) { CommandChosen(true); });
  // Remove follows the key list's selection; a row of -1 means nothing is selected and disables
  // it.
  connect(key_list, &QListWidget::currentRowChanged, this,
          [this](int row) { EnableItem(kRemove, row >= 0 && keys_); });
  hot_key_->SetChanged([this] { KeyCaptured(); });
  return true;
}

bool CCustomizeKeyboardDlg::OnInitDialog() {
  EnableItem(kAssign, false);
  EnableItem(kRemove, false);
  ShowItem(kAssignedLabel, false);
  ShowItem(kAssignedTo, false);
  auto* commands = ItemAs<QListWidget>(kCommands);
  for (const ShortcutCommand& c : CShortcutManager::CommandTable()) commands->addItem(QString::fromStdString(c.name));
  commands->setCurrentRow(-1);
  return true;
}

std::string CCustomizeKeyboardDlg::SelectedCommand() const {
  QListWidgetItem* item = ItemAs<QListWidget>(kCommands)->currentItem();
  return item ? item->text().toStdString() : std::string();
}

// MatchFixedString compares the whole text without regard to case, whereas ChooseKey needs the
// exact text. Selecting the item fires currentRowChanged, which runs CommandChosen just as a click
// would.
bool CCustomizeKeyboardDlg::ChooseCommand(const std::string& name) {
  auto* list = ItemAs<QListWidget>(kCommands);
  const auto found = list->findItems(QString::fromStdString(name), Qt::MatchFixedString);
  if (found.isEmpty()) return false;
  list->setCurrentItem(found[0]);
  return true;
}

bool CCustomizeKeyboardDlg::ChooseKey(const std::string& text) {
  auto* list = ItemAs<QListWidget>(kKeys);
  const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
  if (found.isEmpty()) return false;
  list->setCurrentItem(found[0]);
  return true;
}

void CCustomizeKeyboardDlg::CaptureKey(int key, int modifiers) { hot_key_->SetHotKey(key, modifiers); }

std::vector<std::string> CCustomizeKeyboardDlg::KeyTexts() const {
  std::vector<std::string> texts;
  auto* list = ItemAs<QListWidget>(kKeys);
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// Brings the right-hand side back to its starting state, then lists the keys of the selected
// command. It runs on a new selection and again after Assign or Remove; those pass false because
// the command, and so its description, has not changed.
void CCustomizeKeyboardDlg::CommandChosen(bool with_description) {
  hot_key_->SetHotKey(0, 0);
  auto* list = ItemAs<QListWidget>(kKeys);
  list->clear();
  EnableItem(kAssign, false);
  EnableItem(kRemove, false);
  ShowItem(kAssignedLabel, false);
  ShowItem(kAssignedTo, false);
  const std::string name = SelectedCommand();
  // The controls are reset before this return, so having no command leaves an empty key list and
  // both buttons disabled.
  if (!keys_ || name.empty()) return;
  for (const std::string& text : keys_->GetKeyTextsForCommand(name)) list->addItem(QString::fromStdString(text));
  list->setCurrentRow(-1);
  if (!with_description) return;
  const int id = CShortcutManager::CommandNameToId(name);
  // A negative id gets an empty description, and describe_ is tested first because calling an
  // empty std::function throws.
  SetItemText(kDescription, id >= 0 && describe_ ? describe_(id) : std::string());
}

void CCustomizeKeyboardDlg::KeyCaptured() {
  if (!keys_ || hot_key_->Key() == 0) {
    ShowItem(kAssignedLabel, false);
    ShowItem(kAssignedTo, false);
    EnableItem(kAssign, false);
    return;
  }
  const std::string text = DescribeKey(keys_, hot_key_->Key(), hot_key_->Modifiers());
  ShowItem(kAssignedLabel, true);
  ShowItem(kAssignedTo, true);
  SetItemText(kAssignedTo, text);
  // Assign is offered only for a free key. A key that already belongs to something must first be
  // removed there, so this button does not take it over.
  EnableItem(kAssign, text == kUnassigned);
}

void CCustomizeKeyboardDlg::keyPressEvent(QKeyEvent* event) {
  // Enter does not close the dialog; Esc does, as Close.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Accepting the event keeps Qt from passing it on to the parent widget.
    event->accept();
    return;
  }
  CDialog::keyPressEvent(event);
}

// OK and Cancel both end here, so there is no way to discard changes: they are already in the
// manager and are saved if it is marked modified. The result is IDOK in either case.
void CCustomizeKeyboardDlg::Close() {
  if (keys_ && keys_->IsModified()) keys_->SaveDefaultFile();
  EndDialog(platform::IDOK);
}

void CCustomizeKeyboardDlg::OnCommand(int id) {
  // Without a manager only closing is possible. The cases below rely on this and use keys_ without
  // testing it.
  if (!keys_ && id != platform::IDOK && id != platform::IDCANCEL) return;
  switch (id) {
    case kAssign: {
      const std::string name = SelectedCommand();
      if (hot_key_->Key() == 0 || name.empty()) return;
      keys_->AddBinding(hot_key_->Key(), hot_key_->Modifiers(), name);
      // Refills the list from the manager, so it shows what was really stored, and clears the
      // captured key.
      CommandChosen(false);
      return;
    }
    case kRemove: {
      QListWidgetItem* item = ItemAs<QListWidget>(kKeys)->currentItem();
      const std::string name = SelectedCommand();
      if (!item || name.empty()) return;
      int key = 0, mask = 0;
      // The list items carry only text, so the binding is recovered by parsing it. This has to
      // happen before CommandChosen, whose clear() deletes the item.
      ParseKeyText(item->text().toStdString(), &key, &mask);
      keys_->RemoveBinding(key, mask, name);
      CommandChosen(false);
      return;
    }
    case kImport:
    case kExport: {
      platform::FileDialogRequest request;
      request.save = id == kExport;
      request.title = "Select Key Definition File";
      request.filter = "Key Definition Files (*.key)|*.key||";
      request.default_extension = "key";
      const auto path = platform::Prompts().ChooseFile(request);
      // No path means the file question was cancelled; nothing is loaded or written.
      if (!path || path->empty()) return;
      if (id == kImport) {
        // A loaded file counts as a change, so closing the dialog also stores the imported keys in
        // the user's own file. Exporting leaves the modified mark alone.
        if (keys_->LoadKeyFile(*path))
          keys_->SetModified();
        else
          platform::ShowMessageBox("Can't read '" + *path + "' file.");
      } else if (!keys_->SaveKeyFile(*path)) {
        platform::ShowMessageBox("Can't write '" + *path + "' file.");
      }
      return;
    }
    case kKeyMacro: {
      // The nested dialog works on the same manager, so its changes are saved by this dialog's
      // Close.
      CKeyMacroDlg macros(keys_, this);
      macros.DoModal();
      return;
    }
    default:
      CDialog::OnCommand(id);
  }
}

// ---------------------------------------------------------------- Key Macro

CKeyMacroDlg::CKeyMacroDlg(CShortcutManager* keys, QWidget* parent) : CDialog(parent, "Key Macro"), keys_(keys) {}

bool CKeyMacroDlg::Build() {
  SetDialogSize(330, 200);
  AddStatic(-1, "Name", {7, 7, 100, 8});
  AddWidget(kNames, new QListWidget, {7, 17, 110, 110});
  AddEdit(kNameText, {7, 131, 110, 12});
  AddButton(kNewName, "New", {7, 147, 34, 14});
  AddButton(kRenameName, "Rename", {45, 147, 34, 14});
  AddButton(kDeleteName, "Delete", {83, 147, 34, 14});
  AddStatic(-1, "Commands", {125, 7, 100, 8});
  AddWidget(kLines, new QListWidget, {125, 17, 198, 110});
  AddEdit(kLineText, {125, 131, 178, 12});
  AddButton(kBrowseLine, "...", {306, 130, 17, 14});
  AddButton(kNewLine, "New", {125, 147, 36, 14});
  AddButton(kReplaceLine, "Replace", {165, 147, 36, 14});
  AddButton(kDeleteLine, "Delete", {205, 147, 36, 14});
  AddButton(kLineUp, "Up", {245, 147, 36, 14});
  AddButton(kLineDown, "Down", {285, 147, 38, 14});
  AddStatic(-1, "Assigned key :", {7, 167, 60, 8});
  AddStatic(kAssignedKey, "", {7, 177, 60, 8});
  AddStatic(-1, "Press shortcut key :", {70, 167, 80, 8});
  hot_key_ = MakeHotKey();
  AddWidget(kHotKey, hot_key_, {70, 177, 80, 12});
  AddStatic(-1, "Currently assigned to :", {155, 167, 90, 8});
  AddStatic(kAssignedTo, "", {155, 177, 90, 8});
  AddButton(kAssign, "Assign", {248, 177, 36, 14});
  AddButton(platform::IDOK, "Close", {288, 177, 35, 14}, true);
  connect(ItemAs<QListWidget>(kNames), &QListWidget::currentRowChanged, this, [this](int) { NameChosen(); });
  connect(ItemAs<QListWidget>(kLines), &QListWidget::currentRowChanged, this, [this](int row) {
    // Copies the selected line into the edit field, ready for Replace. When the selection is
    // cleared, item(-1) is null and the typed text stays.
    if (QListWidgetItem* item = ItemAs<QListWidget>(kLines)->item(row)) SetItemText(kLineText, item->text().toStdString());
  });
  hot_key_->SetChanged([this] { KeyCaptured(); });
  return true;
}

bool CKeyMacroDlg::OnInitDialog() {
  ShowItem(kAssignedTo, false);
  EnableItem(kAssign, false);
  if (keys_)
    for (const std::string& name : keys_->GetKeyMacroNames()) ItemAs<QListWidget>(kNames)->addItem(QString::fromStdString(name));
  ItemAs<QListWidget>(kNames)->setCurrentRow(-1);
  // The row may already be -1, in which case setCurrentRow sends no signal; the direct call makes
  // sure the line controls start disabled.
  NameChosen();
  return true;
}

void CKeyMacroDlg::ChooseName(int row) { ItemAs<QListWidget>(kNames)->setCurrentRow(row); }
void CKeyMacroDlg::ChooseLine(int row) { ItemAs<QListWidget>(kLines)->setCurrentRow(row); }
void CKeyMacroDlg::CaptureKey(int key, int modifiers) { hot_key_->SetHotKey(key, modifiers); }

std::string CKeyMacroDlg::SelectedName() const {
  QListWidgetItem* item = ItemAs<QListWidget>(kNames)->currentItem();
  return item ? item->text().toStdString() : std::string();
}

// Shows the macro of the selected name. The controls for editing lines are enabled only when the
// manager finds such a macro, since StoreLines would otherwise have nowhere to write.
void CKeyMacroDlg::NameChosen() {
  hot_key_->SetHotKey(0, 0);
  auto* lines = ItemAs<QListWidget>(kLines);
  lines->clear();
  const std::string name = SelectedName();
  CKeyMacro* macro = keys_ && !name.empty() ? keys_->FindKeyMacro(name) : nullptr;
  ShowItem(kAssignedTo, false);
  EnableItem(kAssign, false);
  for (int id : {int(kLines), int(kLineText), int(kNewLine), int(kReplaceLine), int(kDeleteLine), int(kLineUp),
                 int(kLineDown), int(kBrowseLine)})
    EnableItem(id, macro != nullptr);
  // A key of 0 means the macro has no shortcut, so the text is left blank.
  SetItemText(kAssignedKey, macro && macro->key ? CShortcutManager::KeyText(macro->key, macro->modifiers) : "");
  if (!macro) return;
  for (const std::string& line : macro->lines) lines->addItem(QString::fromStdString(line));
}

// Replaces the macro's lines with the contents of the list, in list order. The macro is looked up
// by the selected name on each call, so no pointer is kept that a deletion could leave dangling.
void CKeyMacroDlg::StoreLines() {
  CKeyMacro* macro = keys_ ? keys_->FindKeyMacro(SelectedName()) : nullptr;
  if (!macro) return;
  auto* lines = ItemAs<QListWidget>(kLines);
  macro->lines.clear();
  for (int i = 0; i < lines->count(); ++i) macro->lines.push_back(lines->item(i)->text().toStdString());
  keys_->SetModified();
}

void CKeyMacroDlg::BrowseCommand() {
  auto* lines = ItemAs<QListWidget>(kLines);
  const int row = lines->currentRow();
  CSelectCommandDlg select(this);
  // Cancelling, or choosing nothing, leaves the lines as they were.
  if (select.DoModal() != platform::IDOK || select.ChosenName().empty()) return;
  // The snap modes are table names, not command words: they become the command's line.
  static const struct {
    const char* name;
    const char* line;
  } kSnapModes[] = {{"SnapMode1Segment", "SnapMode 1seg"},
                    {"SnapMode2Segment", "SnapMode 2seg"},
                    {"SnapModeHorizontal", "SnapMode hor"},
                    {"SnapModeStraight", "SnapMode straight"},
                    {"SnapModeVertical", "SnapMode vert"}};
  std::string text = select.ChosenName();
  for (const auto& m : kSnapModes)
    if (platform::EqualsNoCase(text, m.name)) text = m.line;
  // The chosen command overwrites the line that was selected before the question, or is appended
  // when none was.
  if (row >= 0 && lines->item(row))
    lines->item(row)->setText(QString::fromStdString(text));
  else
    lines->addItem(QString::fromStdString(text));
  StoreLines();
}

void CKeyMacroDlg::KeyCaptured() {
  if (!keys_ || hot_key_->Key() == 0) {
    ShowItem(kAssignedTo, false);
    EnableItem(kAssign, false);
    return;
  }
  const std::string text = DescribeKey(keys_, hot_key_->Key(), hot_key_->Modifiers());
  ShowItem(kAssignedTo, true);
  SetItemText(kAssignedTo, text);
  // Besides a free key, a macro name must be selected to receive it.
  EnableItem(kAssign, text == kUnassigned && !SelectedName().empty());
}

void CKeyMacroDlg::OnCommand(int id) {
  if (!keys_ && id != platform::IDOK && id != platform::IDCANCEL) return;
  auto* names = ItemAs<QListWidget>(kNames);
  auto* lines = ItemAs<QListWidget>(kLines);
  const std::string typed_name(platform::TrimBlanks(ItemText(kNameText)));
  const std::string typed_line(platform::TrimBlanks(ItemText(kLineText)));
  // Compares without regard to case and skips the item being renamed, so "Zoom" may become "ZOOM"
  // unless another item has that name. For New, except is null and all names count.
  const auto name_taken = [&](const std::string& name, const QListWidgetItem* except) {
    for (int i = 0; i < names->count(); ++i)
      if (names->item(i) != except && platform::EqualsNoCase(names->item(i)->text().toStdString(), name)) return true;
    return false;
  };
  const int row = lines->currentRow();
  switch (id) {
    case kNewName:
    case kRenameName: {
      QListWidgetItem* current = id == kRenameName ? names->currentItem() : nullptr;
      if (typed_name.empty() || (id == kRenameName && !current)) return;
      if (name_taken(typed_name, current)) {
        platform::ShowMessageBox(platform::StrFormat("'%s' already exists.", typed_name.c_str()));
        return;
      }
      if (current) {
        // The macro is found by its old name, so the list item is retitled only afterwards. The
        // two must end up equal, because later edits look the macro up by the item's text.
        if (CKeyMacro* macro = keys_->FindKeyMacro(current->text().toStdString())) macro->name = typed_name;
        keys_->SetModified();
        current->setText(QString::fromStdString(typed_name));
        return;
      }
      keys_->AddKeyMacro(typed_name);
      names->addItem(QString::fromStdString(typed_name));
      // The list is not sorted, so the new name is in the last row. Selecting it runs NameChosen,
      // which needs the macro to exist already; that is why AddKeyMacro comes first.
      names->setCurrentRow(names->count() - 1);
      return;
    }
    case kDeleteName:
      if (QListWidgetItem* current = names->currentItem()) {
        keys_->RemoveKeyMacro(current->text().toStdString());
        // takeItem hands the item over to the caller, so it must be deleted here. Qt may select a
        // neighbour when the current item goes; the next two lines clear that selection and the
        // line controls.
        delete names->takeItem(names->row(current));
        names->setCurrentRow(-1);
        NameChosen();
      }
      return;
    case kNewLine:
      if (typed_line.empty()) return;
      lines->addItem(QString::fromStdString(typed_line));
      StoreLines();
      return;
    case kReplaceLine:
      if (row < 0 || typed_line.empty()) return;
      lines->item(row)->setText(QString::fromStdString(typed_line));
      StoreLines();
      return;
    case kDeleteLine:
      if (row < 0) return;
      delete lines->takeItem(row);
      StoreLines();
      return;
    case kLineUp:
    case kLineDown: {
      const int to = id == kLineUp ? row - 1 : row + 1;
      // With three lines, row 2 cannot move down because 3 is not below the count, and row 0
      // cannot move up because -1 is negative.
      if (row < 0 || to < 0 || to >= lines->count()) return;
      // The item is taken out before the insertion, so the target index applies to the shortened
      // list. Moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C. The list
      // owns the item again afterwards, so nothing is deleted.
      lines->insertItem(to, lines->takeItem(row));
      // Keeps the moved line selected, so pressing the button again moves the same line further.
      lines->setCurrentRow(to);
      StoreLines();
      return;
    }
    case kBrowseLine:
      BrowseCommand();
      return;
    case kAssign: {
      // A macro holds a single key, so assigning another replaces the former one. Whether the key
      // is free is not tested here; KeyCaptured decides that by enabling the button.
      CKeyMacro* macro = keys_->FindKeyMacro(SelectedName());
      if (!macro || hot_key_->Key() == 0) return;
      macro->key = uint16_t(hot_key_->Key());
      macro->modifiers = uint16_t(hot_key_->Modifiers());
      keys_->SetModified();
      SetItemText(kAssignedKey, CShortcutManager::KeyText(macro->key, macro->modifiers));
      // Empties the capture box once the key has been handed to the macro, ready for another key.
      hot_key_->SetHotKey(0, 0);
      return;
    }
    default:
      CDialog::OnCommand(id);
  }
}
