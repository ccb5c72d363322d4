/*
 * Shows the lists from which cells and layers are picked, and reads the cells on offer out of a
 * project file. The cell list and the layer list keep their check marks until they are refilled;
 * CheckedCells and Checks read the marks as the result. The top cell chooser instead writes one
 * name into the caller's string on OK. A layer edit goes from a click through EditCell to
 * EndLabelEdit, which checks the value and changes the caller's table directly. List row i has to
 * stay table row i, or marks and edits would land on the wrong layer.
 */
#include "converter/app/selection_dialogs.h"

#include <QHeaderView>
#include <set>

#include "formats/project_file.h"
#include "platform/base/files.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace converter {

namespace {

using platform::ui::CReportList;

// While `active` holds, a click clears every check mark before it takes effect, and the clicked row
// ends as the only checked one (whether the click hit its box or its text).
void InstallSingleCheckClicks(CReportList* list, std::function<bool()> active) {
  // The two handlers work around the list's own toggle. A click on the box of a marked row is
  // cleared here and then toggled on again, so the second handler has nothing to do; a click on
  // the text is cleared, not toggled, and the second handler sets the mark. A negative row,
  // outside the items, changes nothing.
  list->SetOnBeforeClick([list, active](int row, int) {
    if (row >= 0 && active()) list->SetAllChecked(false);
  });
  // `active` is asked at each click, so the rule can be switched on and off without installing the
  // handlers again.
  list->SetOnClick([list, active](int row, int) {
    if (row >= 0 && active() && !list->IsChecked(row)) list->SetChecked(row, true);
  });
}

// The choosers' lists: centred columns, full-row selection, grid lines and tips for cut-off names.
void ShowListStyle(CReportList* list) {
  list->setAllColumnsShowFocus(true);
  // Lets Qt measure one row instead of all of them, which matters for projects with many cells.
  list->setUniformRowHeights(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Covers the columns present now, so the list must have its columns before this is called.
  for (int c = 0; c < list->columnCount(); ++c) list->SetColumnAlignment(c, Qt::AlignHCenter);
  list->SetGridLines(true);
  list->SetInfoTips(true);
}

std::vector<std::vector<std::string>> OneColumnRows(const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(names.size());
  for (const std::string& n : names) rows.push_back({n});
  return rows;
}

void Say(const char* text) {
  platform::ShowMessageBox(text, "", platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
}

}  // namespace

// Both results are cleared first, so a failure leaves them empty rather than stale. True means
// that the file was read, even if it holds no cells. Cells named "top", "Inv" and "top" come out
// as "Inv", "top".
bool ReadProjectCells(const std::string& project_path, std::vector<std::string>* cells, std::string* tech_file) {
  cells->clear();
  tech_file->clear();
  std::string text;
  if (project_path.empty() || !platform::ReadWholeFile(project_path, &text)) return false;
  formats::project_file::ProjectFileData data;
  formats::project_file::ParseProjectFile(text, formats::project_file::ParseOptions::Converter(), &data, false);
  std::set<std::string> names;  // byte order, one of each
  for (const auto& c : data.cells) names.insert(c.name);
  cells->assign(names.begin(), names.end());
  *tech_file = data.tech_file;
  return true;
}

// For callers that need only the names: a project that cannot be read looks the same as one
// without cells.
std::vector<std::string> ReadProjectCells(const std::string& project_path) {
  std::vector<std::string> cells;
  std::string tech;
  ReadProjectCells(project_path, &cells, &tech);
  return cells;
}

// --- CCellListDlg

CCellListDlg::CCellListDlg(std::function<void()> on_hidden)
    : CDialog(nullptr, "List Of Cells"), on_hidden_(std::move(on_hidden)) {}

bool CCellListDlg::Build() {
  SetDialogSize(160, 200);
  auto* list = new CReportList(nullptr, {{"Cell Name", 205}});
  AddWidget(kCellList, list, {5, 5, 150, 150});
  ShowListStyle(list);
  // Rows can be marked freely until the top cell box is on; from then on a click moves the single
  // mark.
  InstallSingleCheckClicks(list, [this] { return TopCell(); });
  AddCheckBox(kTopCellCheck, "Top Cell", {5, 160, 60, 10});
  AddButton(platform::IDOK, "&OK", {5, 178, 46, 14}, true);
  AddButton(kSelectAll, "Select &All", {56, 178, 48, 14});
  AddButton(kCellDeselectAll, "&Deselect All", {108, 178, 48, 14});
  return true;
}

void CCellListDlg::DoDataExchange(bool save) { ExchangeCheck(kTopCellCheck, top_cell_, save); }

void CCellListDlg::FillForProject(const std::string& project, const std::vector<std::string>& cells,
                                  uint64_t generation) {
  // The same project in the same generation keeps the rows, so the user's marks survive closing
  // and reopening the list. A new generation refills it even under the same path.
  if (project == filled_project_ && generation == filled_generation_) return;
  filled_project_ = project;
  filled_generation_ = generation;
  CReportList* list = List();
  {
    platform::ui::RedrawSuspender quiet(list);
    list->clear();
    list->AddCheckRows(OneColumnRows(cells), true);
  }
  // A refill also leaves top cell mode, since its single mark belonged to the old rows.
  top_cell_ = 0;
  UpdateData(false);
}

std::vector<std::string> CCellListDlg::CheckedCells() const {
  std::vector<std::string> names;
  const CReportList* list = List();
  for (int i = 0, n = list->topLevelItemCount(); i < n; ++i)
    if (list->IsChecked(i)) names.push_back(list->CellText(i, 0));
  return names;
}

void CCellListDlg::OnTopCell() {
  UpdateData(true);
  CReportList* list = List();
  // Entering top cell mode needs exactly one mark. With five rows marked, all are cleared and the
  // first is marked; a single mark already set is kept. Leaving the mode changes no marks.
  if (top_cell_ && list->CheckedCount() != 1) {
    list->SetAllChecked(false);
    list->SetChecked(0, true);
  }
}

void CCellListDlg::OnCommand(int id) {
  switch (id) {
    case kTopCellCheck: return OnTopCell();
    case kSelectAll:
    case kCellDeselectAll:
      // Marking all rows or none would break the single mark of top cell mode, so both buttons are
      // refused while it is on.
      if (TopCell()) return Say(kTopCellCommandText);
      List()->SetAllChecked(id == kSelectAll);
      return;
    default: return CDialog::OnCommand(id);
  }
}

void CCellListDlg::OnOK() {
  // An empty list has no mark and is refused here too. Otherwise OK just hides the window, as the
  // marks are read from the list later.
  if (TopCell() && List()->CheckedCount() != 1) return Say(kTopCellOneText);
  OnCancel();
}

void CCellListDlg::OnCancel() {
  // Hidden, not ended, so the list and its marks remain for CheckedCells and the next showing.
  hide();
  if (on_hidden_) on_hidden_();
}

// --- CLayerEditList

CLayerEditList::CLayerEditList(std::function<int(int)> editable,
                               std::function<void(int, int, const std::string&)> ended)
    : CReportList(nullptr, {{"", 23}, {"Definition", 120}, {"GDSII", 60}, {"CIF", 100}, {"DXF", 100}}) {
  // `editable` gives the kind of characters a column takes, or a negative number when it cannot be
  // edited.
  SetOnClick([this, editable, ended](int row, int column) {
    if (row < 0) return;
    const int char_class = editable(column);
    if (char_class < 0) return;  // the click only selects the row
    // An edit without text or without typing is dropped. Passing it on would raise the overlap
    // question for a cell that was only opened, because a value counts as overlapping with itself.
    EditCell(row, column, char_class, [ended](int r, int c, std::optional<std::string> text, bool typed) {
      if (text && typed) ended(r, c, *text);
    });
  });
}

// --- CTechLayerListDlg

CTechLayerListDlg::CTechLayerListDlg(std::vector<TechLayerRow>& table, std::function<int()> mode,
                                     std::function<void()> on_default)
    : CDialog(nullptr, "Information of Technology Layers"),
      table_(table),
      mode_(std::move(mode)),
      on_default_(std::move(on_default)) {}

bool CTechLayerListDlg::Build() {
  SetDialogSize(290, 200);
  auto* list = new CLayerEditList([this](int column) { return EditableClass(column); },
                                  [this](int row, int column, const std::string& text) { EndLabelEdit(row, column, text); });
  AddWidget(kLayerList, list, {5, 5, 280, 170});
  ShowListStyle(list);
  AddButton(kSelectAll, "Select &All", {5, 180, 50, 14});
  AddButton(kLayerDeselectAll, "&Deselect All", {60, 180, 50, 14});
  AddButton(kLayerDefault, "&Default", {115, 180, 50, 14});
  AddButton(kLayerOk, "&OK", {235, 180, 50, 14});
  return true;
}

void CTechLayerListDlg::FillForTechnology(const std::string& tech) {
  filled_tech_ = tech;
  CLayerEditList* list = List();
  // An open editor belongs to a row that is about to go, so it is ended before the list is
  // cleared.
  list->EndEdit();
  std::vector<std::vector<std::string>> rows;
  rows.reserve(table_.size());
  // Rows are added in table order, which lets Checks and EndLabelEdit use a list row as a table
  // index.
  for (const TechLayerRow& e : table_)
    rows.push_back({"", e.name, std::to_string(e.gds_number), e.cif_name, e.dxf_name});
  platform::ui::RedrawSuspender quiet(list);
  list->clear();
  list->AddCheckRows(rows, true);
}

// Gives one entry for each table row, in table order, with a copy of the row as edited so far.
std::vector<LayerCheck> CTechLayerListDlg::Checks() const {
  std::vector<LayerCheck> checks;
  const CLayerEditList* list = List();
  for (size_t i = 0; i < table_.size(); ++i) {
    // A row the list lacks (the table was read again and not shown) counts as checked.
    const bool checked = int(i) >= list->topLevelItemCount() || list->IsChecked(int(i));
    checks.push_back({table_[i], checked});
  }
  return checks;
}

void CTechLayerListDlg::OnCommand(int id) {
  switch (id) {
    case kSelectAll:
    case kLayerDeselectAll: List()->SetAllChecked(id == kSelectAll); return;
    case kLayerDefault:
      if (on_default_) on_default_();
      return;
    case kLayerOk: return OnOK();
    default: return CDialog::OnCommand(id);
  }
}

// Returns the character class for EditCell, or -1 for a column closed to editing, which is also
// the answer for all columns when no mode function was given. EndLabelEdit asks again, so an edit
// that ends after the mode has changed is dropped.
int CTechLayerListDlg::EditableClass(int column) const {
  // Only the current export's column: GDSII numbers in m2g (digits only), CIF names in m2c, DXF in m2d.
  const int mode = mode_ ? mode_() : -1;
  if (column == CLayerEditList::kGdsColumn && mode == 0) return 2;
  if (column == CLayerEditList::kCifColumn && mode == 1) return 0;
  if (column == CLayerEditList::kDxfColumn && mode == 2) return 0;
  return -1;
}

// The GDSII column compares `number` and ignores `text`; the name columns do the reverse and
// ignore case, so "met1" overlaps "MET1".
bool CTechLayerListDlg::Overlaps(int column, const std::string& text, int number) const {
  // The edited row counts too: re-entering its own value asks as well.
  for (const TechLayerRow& e : table_) {
    if (column == CLayerEditList::kGdsColumn ? e.gds_number == number
                                             : platform::EqualsNoCase(column == CLayerEditList::kCifColumn ? e.cif_name : e.dxf_name, text))
      return true;
  }
  return false;
}

void CTechLayerListDlg::EndLabelEdit(int row, int column, const std::string& text) {
  // The table belongs to the caller and may have changed since the click, so the row is checked
  // against its present size.
  if (row < 0 || size_t(row) >= table_.size() || EditableClass(column) < 0) return;
  TechLayerRow& e = table_[size_t(row)];
  CLayerEditList* list = List();
  auto ask = [] {
    return platform::ShowMessageBox(kOverlapText, "", platform::MessageIcon::kQuestion,
                                    platform::MessageButtons::kYesNo) == platform::IDYES;
  };
  if (column == CLayerEditList::kGdsColumn) {
    // Reads leading digits, at most nine, so the sum cannot overflow an int. "12" gives 12, and
    // "300" is read in full but refused by the limit of 255 below.
    int number = 0;
    size_t n = 0;
    while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9') number = number * 10 + (text[n++] - '0');
    // The question comes last, so it is asked only about a number that could be stored. A refusal
    // puts the table's value back into the cell.
    if (n == 0 || number > 255 || (Overlaps(column, text, number) && !ask())) {
      list->SetCellText(row, column, std::to_string(e.gds_number));
      return;
    }
    e.gds_number = number;
    // Written back from the number, so "007" is shown as 7.
    list->SetCellText(row, column, std::to_string(number));
    return;
  }
  std::string& name = column == CLayerEditList::kCifColumn ? e.cif_name : e.dxf_name;
  // An empty name is refused without a question, and the cell gets its old name back.
  if (text.empty() || (Overlaps(column, text, 0) && !ask())) {
    list->SetCellText(row, column, name);
    return;
  }
  name = text;
}

// --- CTopCellDlg

CTopCellDlg::CTopCellDlg(std::vector<std::string> cells, std::string& name)
    : CDialog(nullptr, "Top Cell"), cells_(std::move(cells)), name_(name) {}

bool CTopCellDlg::Build() {
  SetDialogSize(170, 180);
  auto* list = new CReportList(nullptr, {{"Cell Name", 225}});
  AddWidget(kCellList, list, {5, 5, 160, 150});
  ShowListStyle(list);
  {
    platform::ui::RedrawSuspender quiet(list);
    list->AddCheckRows(OneColumnRows(cells_), false);
    // One row starts out marked, so pressing OK at once picks the first cell.
    list->SetChecked(0, true);
  }
  // No condition here: this chooser is for a single cell throughout.
  InstallSingleCheckClicks(list, [] { return true; });
  AddButton(platform::IDOK, "OK", {30, 162, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {90, 162, 50, 14});
  return true;
}

void CTopCellDlg::OnOK() {
  const CReportList* list = List();
  // `name_` refers to the caller's string and is written only here, so Cancel leaves it alone.
  // With no row marked it also keeps the value the caller gave it.
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->IsChecked(i)) name_ = list->CellText(i, 0);
  EndDialog(platform::IDOK);
}

}  // namespace converter
