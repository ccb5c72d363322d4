/*
 * Runs the search for a cell name and carries its history and options from one session to the
 * next. Opening creates the window when needed and then puts the pane's selected cell into the
 * name field. A search reads the controls, lets the pane look for the name, and moves that name to
 * the front of the history whether or not it was found. Closing the window, or destroying it while
 * it is created, writes the state back, so the controls must still exist then.
 */
#include "editor/frame/panes/find_cell_dlg.h"

#include <QComboBox>
#include <QLineEdit>

#include "editor/frame/panes/project_pane.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

constexpr char kSection[] = "FindStructure";
constexpr size_t kHistoryLimit = 10;

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

}  // namespace

CFindCellDlg::CFindCellDlg(CProjectPaneDlg* pane, QWidget* parent) : CDialog(parent, "Find Cell"), pane_(pane) {}

CFindCellDlg::~CFindCellDlg() {
  if (IsCreated()) SaveProfile();
}

std::vector<std::string> CFindCellDlg::ParseHistory(const std::string& value) {
  std::vector<std::string> out;
  size_t start = 0;
  // Only a tab completes a name, which matches SaveProfile ending every name with one:
  // "inv\tnand\t" gives two names, while "inv\tnand" gives just "inv".
  for (size_t tab; (tab = value.find('\t', start)) != std::string::npos; start = tab + 1) {
    if (out.size() == kHistoryLimit) break;
    out.push_back(value.substr(start, tab - start));
  }
  return out;
}

// The new spelling replaces the old one: pushing "nand" onto {"inv", "NAND"} gives {"nand",
// "inv"}. `name` must not refer to an element of `names`, because the erase would invalidate it
// before the insert.
void CFindCellDlg::PushHistory(std::vector<std::string>* names, const std::string& name) {
  const std::string key = platform::ToLowerAscii(name);
  std::erase_if(*names, [&](const std::string& n) { return platform::ToLowerAscii(n) == key; });
  names->insert(names->begin(), name);
  if (names->size() > kHistoryLimit) names->resize(kHistoryLimit);
}

bool CFindCellDlg::Build() {
  SetDialogSize(250, 80);
  AddStatic(-1, "Cell &name:", {7, 9, 40, 8});
  AddComboBox(kFindNameCombo, {50, 7, 136, 80}, true)->setInsertPolicy(QComboBox::NoInsert);
  AddCheckBox(kFindWholeWord, "Match &whole word only", {7, 28, 100, 10});
  AddCheckBox(kFindOpenIt, "&Open it automatically", {7, 42, 100, 10});
  AddGroupBox(-1, "Scope", {110, 24, 76, 40});
  AddRadio(kFindEntireScope, "&Entire Scope", {114, 35, 70, 10});
  AddRadio(kFindFromSelection, "From &Selection", {114, 48, 70, 10});
  AddButton(kFindNext, "Find Next", {193, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Close", {193, 25, 50, 14});
  return true;
}

void CFindCellDlg::FillCombo() {
  auto* combo = ItemAs<QComboBox>(kFindNameCombo);
  // Clearing an editable combo box also empties its edit field, so the text is held aside and put
  // back after the refill.
  const QString text = combo->currentText();
  combo->clear();
  for (const std::string& n : names_) combo->addItem(QString::fromStdString(n));
  combo->setEditText(text);
}

bool CFindCellDlg::OnInitDialog() {
  // The profile is read once per object; a window created again keeps the history and options in
  // memory, while the scope starts over at the entire tree.
  if (!loaded_) {
    platform::CProfile profile = Profile();
    names_ = ParseHistory(profile.GetString(kSection, "Names"));
    whole_word_ = profile.GetInt(kSection, "WholeWord", 0) != 0;
    open_it_ = profile.GetInt(kSection, "OpenIt", 0) != 0;
    loaded_ = true;
  }
  scope_ = 0;
  FillCombo();
  return UpdateData(false);
}

bool CFindCellDlg::Open(QWidget* parent) {
  if (!IsCreated() && !Create(parent)) return false;
  show();
  raise();
  const std::string selected = pane_ ? pane_->GetSelectedCellName() : std::string();
  if (!selected.empty()) {
    auto* combo = ItemAs<QComboBox>(kFindNameCombo);
    combo->setEditText(QString::fromStdString(selected));
    combo->setFocus();
  }
  return true;
}

void CFindCellDlg::DoDataExchange(bool save) {
  ExchangeCheck(kFindWholeWord, whole_word_, save);
  ExchangeCheck(kFindOpenIt, open_it_, save);
  ExchangeRadio({kFindEntireScope, kFindFromSelection}, scope_, save);
}

void CFindCellDlg::OnCommand(int id) {
  if (id == kFindNext) {
    FindNext();
    return;
  }
  CDialog::OnCommand(id);
}

void CFindCellDlg::FindNext() {
  auto* combo = ItemAs<QComboBox>(kFindNameCombo);
  // The name is not part of DoDataExchange, so it is read directly. The pane gets its address and
  // may replace it; the open command and the history use the text as it stands after the search.
  std::string text = combo->currentText().toStdString();
  if (!UpdateData(true)) return;
  if (scope_ < 0) scope_ = 0;
  if (pane_ && pane_->FindCell(&text, whole_word_ != 0, scope_ == 1)) {
    // The next search goes on after this match.
    scope_ = 1;
    UpdateData(false);
    if (open_it_) pane_->RunCommand("OpenCell", {text}, "OpenCell " + text);
  } else {
    platform::LogText(platform::kLogWarning, ">  There is no more matching.\r\n");
  }
  PushHistory(&names_, text);
  // Set before FillCombo, which preserves whatever the edit field holds.
  combo->setEditText(QString::fromStdString(text));
  FillCombo();
}

void CFindCellDlg::SaveProfile() {
  UpdateData(true);
  std::string value;
  for (const std::string& n : names_) value += n + "\t";
  platform::CProfile profile = Profile();
  profile.WriteString(kSection, "Names", value);
  profile.WriteInt(kSection, "WholeWord", whole_word_ ? 1 : 0);
  profile.WriteInt(kSection, "OpenIt", open_it_ ? 1 : 0);
}

void CFindCellDlg::OnCancel() {
  SaveProfile();
  EndDialog(platform::IDCANCEL);
}

std::vector<std::string> CFindCellDlg::History() const { return names_; }
