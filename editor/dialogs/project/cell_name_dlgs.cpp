/*
 * Holds the dialogs that ask for a new cell name, rename a cell, make a cell from the selection
 * and choose cells to delete. In each, Build lays out the controls, OnInitDialog fills them, and
 * OnOK reads them back, checks them and closes with IDOK only when the input passes. A plain
 * return from OnOK leaves the dialog open for another try. The dialogs only collect the answers in
 * members; carrying out the command is left to the caller.
 */
#include "editor/dialogs/project/cell_name_dlgs.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_name.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/check_list.h"
#include "platform/ui/controls.h"

namespace {

using platform::ui::CReportList;

// The name edit with the focus and its whole text selected and in view.
void FocusName(platform::ui::CDialog& d, int id) {
  if (auto* edit = d.ItemAs<QLineEdit>(id)) {
    edit->setFocus();
    edit->setCursorPosition(0);
    edit->selectAll();
  }
}

void NameDialogButtons(platform::ui::CDialog& d, int y) {
  d.AddButton(platform::IDOK, "OK", {129, y, 50, 14}, true);
  d.AddButton(platform::IDCANCEL, "Cancel", {183, y, 50, 14});
}

// 'a', 'b' for the questions.
std::string QuotedList(const std::vector<std::string>& names) {
  std::string text;
  // The text is empty only before the first name, which therefore gets no comma; an empty list
  // gives an empty string.
  for (const std::string& n : names) text += (text.empty() ? "'" : ", '") + n + "'";
  return text;
}

// Any answer other than Yes, such as closing the box, counts as No.
bool AskYesNo(const std::string& text) {
  return platform::ShowMessageBox(text, "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo) ==
         platform::IDYES;
}

}  // namespace

// ---------------------------------------------------------------- new cell name

CSaveCellAsDlg::CSaveCellAsDlg(QWidget* parent) : CDialog(parent, "New Cell") {}

bool CSaveCellAsDlg::Build() {
  SetDialogSize(240, 44);
  AddStatic(-1, "Cell Name :", {7, 9, 44, 10});
  AddEdit(kName, {52, 7, 181, 13});
  NameDialogButtons(*this, 25);
  return true;
}

bool CSaveCellAsDlg::OnInitDialog() {
  // Set without a test, so whatever title_ holds replaces the caption given in the constructor.
  // CRenameCellDlg keeps its own caption when the title is empty.
  SetCaption(title_);
  SetItemText(kName, name_);
  FocusName(*this, kName);
  return true;
}

void CSaveCellAsDlg::OnOK() {
  const std::string name = ItemText(kName);
  // No project is passed to this check, so the search for an existing cell follows as a step of
  // its own. That search is skipped when project_ is not set.
  if (!CheckCellName(name, kCellNameNewDialog, nullptr, nullptr)) return;
  if (!name.empty() && project_ && project_->FindCell(name, kFindAnyNoCase)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' already exists.\r\n", name.c_str());
    return;
  }
  // Stored only after the checks, so a refused name leaves the earlier value in place.
  name_ = name;
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- rename

CRenameCellDlg::CRenameCellDlg(QWidget* parent) : CDialog(parent, "Rename Cell") {}

// The two pointers are only kept, not owned, and OnOK uses them, so the project and the cell must
// live until the dialog closes.
void CRenameCellDlg::SetCell(const CProject* project, const CCell* cell, const std::string& name,
                             const std::string& title) {
  project_ = project;
  cell_ = cell;
  name_ = name;
  title_ = title;
}

bool CRenameCellDlg::Build() {
  SetDialogSize(240, 44);
  AddStatic(-1, "New Name :", {7, 9, 44, 10});
  AddEdit(kName, {52, 7, 181, 13});
  NameDialogButtons(*this, 25);
  return true;
}

bool CRenameCellDlg::OnInitDialog() {
  if (!title_.empty()) SetCaption(title_);
  SetItemText(kName, name_);
  FocusName(*this, kName);
  return true;
}

void CRenameCellDlg::OnOK() {
  std::string checked;
  if (!CheckCellName(ItemText(kName), kCellNameDialog, project_, cell_, &checked)) return;
  // The name handed back is the one the check returned, not the text of the edit, so callers
  // should read it from name_.
  name_ = checked;
  EndDialog(platform::IDOK);
}

// ---------------------------------------------------------------- make cell

namespace {
// The ids, kPositionWords and the captions in Build share one index, which is also what position_
// stores. A change of order has to be made in all three, and index 6 must remain the entry with
// typed coordinates, as OnOK and Args test for that number.
constexpr int kPositionIds[] = {CMakeCellDlg::kWithCoords, CMakeCellDlg::kCenter,      CMakeCellDlg::kLeftTop,
                                CMakeCellDlg::kRightTop,   CMakeCellDlg::kLeftBottom,  CMakeCellDlg::kRightBottom,
                                CMakeCellDlg::kUsePosition};
constexpr const char* kPositionWords[] = {"WC", "C", "LT", "RT", "LB", "RB", "UP"};
}  // namespace

CMakeCellDlg::CMakeCellDlg(QWidget* parent) : CDialog(parent, "Make Cell From Selected Objects") {}

void CMakeCellDlg::SetCell(const CProject* project, const CCell* cell) {
  project_ = project;
  cell_ = cell;
}

bool CMakeCellDlg::Build() {
  SetDialogSize(250, 150);
  AddStatic(-1, "Cell Name :", {7, 9, 44, 10});
  AddEdit(kName, {52, 7, 191, 13});
  AddCheckBox(kReplace, "Replace to Instance", {7, 26, 120, 10});
  AddGroupBox(-1, "Position", {7, 40, 236, 84});
  const char* texts[] = {"with Coords",        "Center to Origin",      "LeftTop to Origin", "RightTop to Origin",
                         "LeftBottom to Origin", "RightBottom to Origin", "Use Position"};
  for (int i = 0; i < 7; ++i) {
    // Two columns, 112 apart, with rows 14 apart: entry 5 lands in the second column of the third
    // row, at 126, 80.
    QRadioButton* radio = AddRadio(kPositionIds[i], texts[i], {14 + (i % 2) * 112, 52 + (i / 2) * 14, 108, 10});
    // A switch toggles two buttons, the one going off and the one going on, so this runs twice.
    // That does no harm, because EnablePosition reads the current state instead of relying on
    // which button sent the signal.
    connect(radio, &QRadioButton::toggled, this, [this] { EnablePosition(); });
  }
  AddStatic(kAtLabel, "LeftBottom to", {14, 108, 50, 10});
  AddEdit(kX, {66, 106, 60, 13});
  AddStatic(kCommaLabel, ",", {130, 108, 6, 10});
  AddEdit(kY, {138, 106, 60, 13});
  AddButton(platform::IDOK, "OK", {139, 130, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {193, 130, 50, 14});
  return true;
}

bool CMakeCellDlg::OnInitDialog() {
  // The members are reset at each opening, so choices from an earlier use do not carry over. The
  // name offered is that of the current cell, or empty without one.
  name_ = cell_ ? cell_->GetName() : std::string();
  replace_ = false;
  position_ = 0;
  x_ = y_ = 0;
  SetItemText(kName, name_);
  int replace = 0;
  // The last argument gives the direction: false writes the value to the control, and OnOK passes
  // true to read it back.
  ExchangeCheck(kReplace, replace, false);
  std::vector<int> ids(std::begin(kPositionIds), std::end(kPositionIds));
  ExchangeRadio(ids, position_, false);
  SetItemText(kX, "0");
  SetItemText(kY, "0");
  // Called directly because setting the first radio button need not send a signal, and the
  // coordinate fields have to start in the right state.
  EnablePosition();
  FocusName(*this, kName);
  return true;
}

void CMakeCellDlg::EnablePosition() {
  const auto* use = ItemAs<QRadioButton>(kUsePosition);
  const bool on = use && use->isChecked();
  for (int id : {int(kAtLabel), int(kX), int(kCommaLabel), int(kY)}) EnableItem(id, on);
}

void CMakeCellDlg::OnOK() {
  std::vector<int> ids(std::begin(kPositionIds), std::end(kPositionIds));
  int position = 0, replace = 0;
  ExchangeRadio(ids, position, true);
  ExchangeCheck(kReplace, replace, true);
  double x = 0, y = 0;
  // The coordinates are read only when they are in use, so bad text in the disabled fields cannot
  // block OK; x and y are then stored as 0.
  if (position == 6) {
    // At 1000 units per micrometre the limit becomes 2147483000, which still fits in 32 bits.
    ExchangeDouble(kX, x, true, -2147483.0, 2147483.0);
    // Tested after each field, so a bad x stops here before y is read.
    if (DataFailed()) return;
    ExchangeDouble(kY, y, true, -2147483.0, 2147483.0);
    if (DataFailed()) return;
  }
  std::string checked;
  if (!CheckCellName(ItemText(kName), kCellNameDialog, project_, cell_, &checked)) return;
  name_ = checked;
  replace_ = replace != 0;
  // A negative index means that no button is checked; it falls back to the first entry, since Args
  // uses position_ as an array index.
  position_ = position < 0 ? 0 : position;
  x_ = x;
  y_ = y;
  EndDialog(platform::IDOK);
}

std::vector<std::string> CMakeCellDlg::Args() const {
  std::vector<std::string> args{name_, replace_ ? "Y" : "N", kPositionWords[position_]};
  // The coordinates go in as one argument joined by a comma, so the list has four entries for
  // index 6 and three otherwise.
  if (position_ == 6) args.push_back(FormatMicrons(x_) + "," + FormatMicrons(y_));
  return args;
}

// ---------------------------------------------------------------- delete

CDeleteCellDlg::CDeleteCellDlg(QWidget* parent) : CDialog(parent, "Delete Cell") {}

CReportList* CDeleteCellDlg::List() const { return ItemAs<CReportList>(kList); }

// Leaves out cells that are open, read-only, members of a library or not plain cells. The second
// column marks a cell that has parents with "ref"; OnOK compares that text to choose the cells for
// its second question, so both places must use the same word.
std::vector<std::vector<std::string>> CDeleteCellDlg::Rows(const CProject& project) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(size_t(project.Cells().GetSize()));
  for (CCell* c : project.Cells()) {
    // The flags say it all; no cell file is read.
    if (!c || !c->IsPlainCell() || c->HasFlags(kCellOpen | kCellReadOnly) || c->IsReadOnly() || c->IsLibraryMember())
      continue;
    rows.push_back({c->GetName(), c->Parents().GetSize() > 0 ? "ref" : ""});
  }
  return rows;
}

bool CDeleteCellDlg::Build() {
  SetDialogSize(260, 200);
  auto* list = new CReportList(nullptr, {{"", 307}, {"", 32}});
  list->header()->hide();
  list->setUniformRowHeights(true);
  AddWidget(kList, list, {7, 7, 190, 186});
  platform::ui::MakeCheckList(list);
  AddButton(platform::IDOK, "&Delete", {203, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {203, 24, 50, 14});
  AddButton(kSelectAll, "All &Select", {203, 48, 50, 14});
  AddButton(kClearAll, "All C&lear", {203, 65, 50, 14});
  return true;
}

bool CDeleteCellDlg::OnInitDialog() {
  names_.clear();
  if (CReportList* list = List(); list && project_) {
    platform::ui::RedrawSuspender hold(list);
    // Cleared before filling, so opening the dialog again does not list the cells twice.
    list->clear();
    list->AddCheckRows(Rows(*project_), false);
  }
  return true;
}

void CDeleteCellDlg::OnCommand(int id) {
  if (id == kSelectAll || id == kClearAll) return platform::ui::SetAllRowsChecked(List(), id == kSelectAll);
  CDialog::OnCommand(id);
}

// Gathers the checked rows and asks up to two questions. With A and B checked and only B
// referenced, the first names both and the second names B alone. Each refusal empties names_, so
// the list holds names only when the dialog closes with IDOK.
void CDeleteCellDlg::OnOK() {
  names_.clear();
  std::vector<std::string> referenced;
  CReportList* list = List();
  // Without a list the count is 0, which ends in the same message as checking nothing.
  for (int i = 0, n = list ? list->topLevelItemCount() : 0; i < n; ++i) {
    if (!list->IsChecked(i)) continue;
    names_.push_back(list->CellText(i, 0));
    if (list->CellText(i, 1) == "ref") referenced.push_back(names_.back());
  }
  if (names_.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  You must select at least one cell.\r\n");
    return;
  }
  const bool several = names_.size() > 1;
  if (!AskYesNo(platform::StrFormat(several ? "Cells %s will be deleted completely.\n\nDo you want to delete?"
                                            : "Cell %s will be deleted completely.\n\nDo you want to delete?",
                                    QuotedList(names_).c_str()))) {
    names_.clear();
    return;
  }
  if (!referenced.empty() &&
      !AskYesNo(platform::StrFormat(referenced.size() > 1
                                        ? "Cells %s are referenced by another cells.\n\nDo you want to remove?"
                                        : "Cell %s is referenced by another cells.\n\nDo you want to remove?",
                                    QuotedList(referenced).c_str()))) {
    names_.clear();
    return;
  }
  EndDialog(platform::IDOK);
}
