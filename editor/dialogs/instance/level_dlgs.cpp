/*
 * Holds two small dialogs that collect values and leave the database untouched. The level dialog
 * reads the instances' levels into a map when it opens and keeps a copy as the starting state;
 * setting a level updates both the rows and the map, and Changes compares map and copy to find
 * what the command must do. Its cell must be set before it runs. The flatten dialog turns a combo
 * box index and a number into a mode and a level, and closes on OK only when the level is not
 * negative.
 */
#include "editor/dialogs/instance/level_dlgs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <algorithm>
#include <climits>
#include <tuple>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/check_list.h"
#include "platform/ui/controls.h"

using platform::ui::CReportList;

namespace {

// Marks a cell whose instances have different levels. Being below 0, it fails IsLevelText and so
// can never come out of Changes.
constexpr const char* kMixed = "-1";

// A level of 0 or more written as digits (a sign only in front).
bool IsLevelText(const std::string& text) {
  const auto v = platform::ParseInt32(text);
  // The character test also turns away a plus sign or blanks, whatever the parser makes of them;
  // "-0" passes, as its value is 0.
  return v && *v >= 0 && text.find_first_not_of("0123456789-") == std::string::npos;
}

std::string Shown(const std::string& text) { return text == kMixed ? std::string() : text; }

}  // namespace

// --- CInstanceLevelDlg

CInstanceLevelDlg::CInstanceLevelDlg(QWidget* parent) : CDialog(parent, "Set Instance Display Level") {}

CReportList* CInstanceLevelDlg::List() const { return ItemAs<CReportList>(kList); }

std::map<std::string, std::string> CInstanceLevelDlg::LevelMap(const CCell& cell) {
  std::map<std::string, std::string> levels;
  for (const CObj* o : cell.Objects()) {
    if (!o || o->GetKind() != kKindInstance) continue;
    const auto* instance = static_cast<const CInstance*>(o);
    const std::string text = std::to_string(instance->GetViewLevel());
    // emplace keeps the first level found for a name, and a later different one turns the entry
    // into the marker for good: levels 2, 2 give "2", while 2, 3, 2 give "-1".
    auto [it, added] = levels.emplace(instance->GetCellName(), text);
    if (!added && it->second != kMixed && it->second != text) it->second = kMixed;
  }
  return levels;
}

// Compares with the state at opening, not with each step. A level set from 2 to 3 and back to 2 is
// not reported, while a mixed entry set to 0 is.
std::vector<std::pair<std::string, std::string>> CInstanceLevelDlg::Changes() const {
  std::vector<std::pair<std::string, std::string>> changes;
  for (const auto& [name, text] : current_) {
    const auto it = start_.find(name);
    if (it != start_.end() && it->second == text) continue;
    if (IsLevelText(text)) changes.emplace_back(name, text);
  }
  return changes;
}

bool CInstanceLevelDlg::Build() {
  SetDialogSize(250, 190);
  auto* list = new CReportList(nullptr, {{"Instance Name", 160}, {"View Level", 80}});
  list->SetColumnAlignment(1, Qt::AlignHCenter);
  list->setUniformRowHeights(true);
  list->header()->setSectionsClickable(true);
  AddWidget(kList, list, {7, 7, 170, 150});
  platform::ui::MakeCheckList(list);
  connect(list->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
  connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Copies the level of the row just made current into the edit, ready to be given to other
    // rows. `ready_` holds this off while the code itself fills or rewrites the list.
    if (ready_ && item) SetItemText(kLevel, item->text(1).toStdString());
  });
  AddStatic(-1, "Display Level :", {7, 166, 56, 8});
  AddEdit(kLevel, {64, 164, 50, 12});
  AddButton(kSet, "S&et", {120, 163, 40, 14});
  AddButton(kSelectAll, "All &Select", {186, 48, 57, 14});
  AddButton(kClearAll, "All C&lear", {186, 65, 57, 14});
  AddButton(platform::IDOK, "&OK", {186, 7, 57, 14}, true);
  AddButton(platform::IDCANCEL, "&Cancel", {186, 24, 57, 14});
  return true;
}

bool CInstanceLevelDlg::OnInitDialog() {
  ready_ = false;
  current_.clear();
  if (cell_) current_ = LevelMap(*cell_);
  // Copied before the user can change anything, as the base for Changes.
  start_ = current_;
  if (CReportList* list = List()) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(current_.size());
    for (const auto& [name, text] : current_) rows.push_back({name, Shown(text)});
    platform::ui::RedrawSuspender hold(list);
    list->clear();
    list->AddCheckRows(rows, false);
  }
  ready_ = true;
  return UpdateData(false);
}

void CInstanceLevelDlg::DoDataExchange(bool save) { ExchangeText(kLevel, level_text_, save); }

void CInstanceLevelDlg::SortByColumn(int column) {
  CReportList* list = List();
  if (!list || column < 0 || column > 1) return;
  // One direction serves both columns, and it starts at 0: a first click on the names sorts them
  // ascending, and a next click on the levels sorts those descending.
  sort_ascending_ = !sort_ascending_;
  sort_column_ = column;
  using Row = std::tuple<std::string, std::string, bool>;
  std::vector<Row> rows;
  const int n = list->topLevelItemCount();
  rows.reserve(size_t(n));
  // The tick is taken along with the texts, so that it stays with its cell name when the rows
  // move.
  for (int i = 0; i < n; ++i) rows.emplace_back(list->CellText(i, 0), list->CellText(i, 1), list->IsChecked(i));
  const auto level = [](const std::string& text) { return platform::ParseInt32(text).value_or(0); };
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    const bool less = column == 0 ? std::get<0>(a) < std::get<0>(b) : level(std::get<1>(a)) < level(std::get<1>(b));
    // Descending order swaps the operands instead of negating `less`: a negated test would be true
    // for equal rows, which std::stable_sort does not allow. Rows with equal keys keep their
    // previous order both ways.
    const bool more = column == 0 ? std::get<0>(b) < std::get<0>(a) : level(std::get<1>(b)) < level(std::get<1>(a));
    return sort_ascending_ ? less : more;
  });
  const bool was_ready = ready_;
  ready_ = false;
  platform::ui::RedrawSuspender hold(list);
  // The items stay where they are and only their contents are rewritten, so the current row keeps
  // its position but may now show another name.
  for (int i = 0; i < n; ++i) {
    list->SetCellText(i, 0, std::get<0>(rows[size_t(i)]));
    list->SetCellText(i, 1, std::get<1>(rows[size_t(i)]));
    list->SetChecked(i, std::get<2>(rows[size_t(i)]));
  }
  ready_ = was_ready;
}

void CInstanceLevelDlg::OnSet() {
  // An empty edit does nothing, which also covers the text copied from a mixed row.
  if (!UpdateData(true) || level_text_.empty()) return;
  if (!IsLevelText(level_text_)) {
    platform::ShowMessageBox("Set level value is positive integer", "", platform::MessageIcon::kStop);
    if (QWidget* w = Item(kLevel)) w->setFocus();
    return;
  }
  CReportList* list = List();
  for (int i = 0, n = list ? list->topLevelItemCount() : 0; i < n; ++i) {
    if (!list->IsChecked(i)) continue;
    list->SetCellText(i, 1, level_text_);
    // Keyed by the name read from the row, not by its index, so it stays right after sorting.
    current_[list->CellText(i, 0)] = level_text_;
  }
}

void CInstanceLevelDlg::OnCommand(int id) {
  if (id == kSelectAll || id == kClearAll) return platform::ui::SetAllRowsChecked(List(), id == kSelectAll);
  if (id == kSet) return OnSet();
  CDialog::OnCommand(id);
}

// --- CEnhancedFlattenDlg

CEnhancedFlattenDlg::CEnhancedFlattenDlg(QWidget* parent) : CDialog(parent, "Enhanced Flatten") {}

bool CEnhancedFlattenDlg::Build() {
  SetDialogSize(180, 62);
  AddStatic(-1, "Mode :", {7, 9, 30, 8});
  QComboBox* mode = AddComboBox(kMode, {40, 7, 76, 40}, false);
  mode->addItems({"Top Flatten", "Bottom Keep"});
  AddStatic(-1, "Level :", {7, 27, 30, 8});
  // The range binds only the spin; a typed level above 1000 is still accepted by the exchange.
  AddSpinBuddy(*this, kSpin, AddEdit(kLevel, {40, 25, 40, 12}), {80, 25, 10, 12}, 0, 1000, 1);
  AddButton(platform::IDOK, "OK", {124, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {124, 24, 50, 14});
  return true;
}

bool CEnhancedFlattenDlg::OnInitDialog() {
  level_ = 0;
  index_ = 0;
  mode_ = 1;
  return UpdateData(false);
}

void CEnhancedFlattenDlg::DoDataExchange(bool save) {
  ExchangeIndex(kMode, index_, save);
  // Takes the full int range so that a negative number gets through to OnOK, which answers it with
  // its own message.
  ExchangeInt(kLevel, level_, save, INT_MIN, INT_MAX);
  // The mode runs opposite to the list: index 0, "Top Flatten", gives 1 and index 1, "Bottom
  // Keep", gives 0.
  mode_ = index_ == 1 ? 0 : 1;
}

void CEnhancedFlattenDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (level_ < 0) {
    platform::ShowMessageBox("negative value does not permitted", "", platform::MessageIcon::kStop);
    if (QWidget* w = Item(kLevel)) w->setFocus();
    return;
  }
  EndDialog(platform::IDOK);
}
