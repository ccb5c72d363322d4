/*
 * Fills three modal report windows and registers the command words that open them. Each entry made
 * by InstallReportDialogs unpacks its values, puts a dialog on the stack, hands it its context and
 * runs it; Build makes the controls and OnInitDialog fills them. The status and cell information
 * lists are filled in one go from report rows, whereas the hierarchy tree creates items as
 * branches open. There, items_ maps a node number of the model to its item, and selected_ holds
 * the chosen node for searches and for the path.
 */
#include "editor/frame/dialogs/report_dialogs.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <any>

#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/view_output.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "platform/base/prompts.h"

using platform::ui::CDialog;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QTreeWidget* NewList(int columns) {
  auto* list = new QTreeWidget;
  list->setColumnCount(columns);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  return list;
}

}  // namespace

// --- Status ---

bool CCellStatusDlg::Build() {
  SetDialogSize(222, 225);
  AddButton(platform::IDOK, "Close", {70, 201, 84, 14}, true);
  AddEdit(kText, {6, 201, 21, 21})->hide();
  AddGroupBox(kGroup, "Static", {3, 3, 216, 189})->hide();
  return true;
}

bool CCellStatusDlg::OnInitDialog() {
  if (!cell_) return CDialog::OnInitDialog();
  CCommandHost* host = CommandHost();
  // The list is made after the report has succeeded, so without a cell or a report the dialog
  // shows just its Close button.
  if (!BuildCellStatus(*cell_, mode_, host ? host->GetLayerPane() : nullptr, &groups_)) return CDialog::OnInitDialog();
  SetCaption(StatusCaption(mode_));
  list_ = NewList(2);
  list_->setHeaderHidden(true);
  AddWidget(kList, list_, {3, 3, 216, 189});
  for (const ReportGroup& g : groups_) {
    auto* group = new QTreeWidgetItem(list_, QStringList{Q(g.name)});
    // Spanning works on an item that is already in a tree, which the constructor call above
    // ensures.
    group->setFirstColumnSpanned(true);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    for (const ReportRow& r : g.rows) new QTreeWidgetItem(group, QStringList{Q(r.name), Q(r.value)});
  }
  list_->expandAll();
  list_->header()->resizeSection(0, list_->width() / 2);
  return CDialog::OnInitDialog();
}

// --- Cell Information ---

std::pair<int, int> CCellInfoDlg::ColumnWidths(int width) { return {int(width * 0.28), int(width * 0.72)}; }

bool CCellInfoDlg::Build() {
  SetDialogSize(250, 102);
  list_ = NewList(2);
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({"Name", "Value"});
  list_->header()->setSectionsClickable(false);
  AddWidget(kList, list_, {4, 7, 241, 71});
  AddButton(platform::IDOK, "Close", {79, 84, 84, 14}, true);
  return true;
}

bool CCellInfoDlg::OnInitDialog() {
  if (cell_) rows_ = CellInfoRows(*cell_);
  // Both widths are cut to whole pixels: a viewport of 333 gives 93 and 239, with one pixel left
  // over.
  const auto [name_width, value_width] = ColumnWidths(list_->viewport()->width());
  list_->header()->resizeSection(0, name_width);
  list_->header()->resizeSection(1, value_width);
  for (const ReportRow& r : rows_) new QTreeWidgetItem(list_, QStringList{Q(r.name), Q(r.value)});
  return CDialog::OnInitDialog();
}

// --- View Hierarchy ---

CViewHierarchyDlg::CViewHierarchyDlg(QWidget* parent) : CDialog(parent, "View Hierarchy") {}
CViewHierarchyDlg::~CViewHierarchyDlg() = default;

void CViewHierarchyDlg::SetContext(CProject* project, CCell* edit_cell, CInstance* instance, int search) {
  project_ = project;
  edit_cell_ = edit_cell;
  instance_ = instance;
  search_ = search;
}

bool CViewHierarchyDlg::Build() {
  SetDialogSize(186, 232);
  view_ = new QTreeWidget;
  view_->setHeaderHidden(true);
  view_->setColumnCount(1);
  AddWidget(kTree, view_, {7, 7, 172, 196});
  AddButton(kFindNext, "Find &Next", {7, 210, 80, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {99, 210, 80, 14});
  // Children are made when a branch opens for the first time.
  QObject::connect(view_, &QTreeWidget::itemExpanded, view_, [this](QTreeWidgetItem* item) {
    for (size_t n = 0; n < items_.size(); ++n)
      if (items_[n] == item) return Fill(int(n));
  });
  QObject::connect(view_, &QTreeWidget::currentItemChanged, view_, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    // The index in items_ is the node number, so finding the item there gives the node.
    selected_ = CHierarchyTree::kNone;
    for (size_t n = 0; n < items_.size(); ++n)
      if (items_[n] == item) selected_ = int(n);
  });
  return true;
}

// Returns a node's item, making it if needed by filling its parent. Fill asks for the parent's
// item in turn, so the calls climb to the nearest ancestor that has one and then build downwards.
// The root's item must exist beforehand, which OnInitDialog sees to.
QTreeWidgetItem* CViewHierarchyDlg::ItemOf(int node) {
  if (node < int(items_.size()) && items_[size_t(node)]) return items_[size_t(node)];
  if (node != CHierarchyTree::kRoot) Fill(tree_->Parent(node));
  return items_[size_t(node)];
}

void CViewHierarchyDlg::Fill(int node) {
  QTreeWidgetItem* parent = ItemOf(node);
  const std::vector<int>& children = tree_->Children(node);
  // Siblings are made together, so the first child's item stands for all of them. Opening a branch
  // again therefore adds nothing.
  if (!children.empty() && items_.size() > size_t(children.front()) && items_[size_t(children.front())]) return;
  // Sized after the call to Children, so that nodes this call may add to the model get a slot too.
  if (items_.size() < size_t(tree_->NodeCount())) items_.resize(size_t(tree_->NodeCount()), nullptr);
  for (int child : children) {
    auto* item = new QTreeWidgetItem(parent, QStringList{Q(tree_->Text(child))});
    // The arrow follows the model, since a branch has no child items before its first opening and
    // would otherwise offer nothing to click.
    item->setChildIndicatorPolicy(tree_->HasChildren(child) ? QTreeWidgetItem::ShowIndicator
                                                            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    items_[size_t(child)] = item;
  }
}

void CViewHierarchyDlg::Select(int node) {
  QTreeWidgetItem* item = ItemOf(node);
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  view_->scrollToItem(item);
  view_->setCurrentItem(item);
  selected_ = node;
}

std::string CViewHierarchyDlg::SoughtName() const { return instance_ ? instance_->GetCellName() : std::string(); }

// Climbs from the selected node to the root and puts each text in front: "b", then "a/b", then
// "top/a/b". With nothing selected the path is empty.
std::string CViewHierarchyDlg::SelectedPath() const {
  std::string path;
  for (int n = selected_; n != CHierarchyTree::kNone; n = tree_->Parent(n))
    path = tree_->Text(n) + (path.empty() ? "" : "/" + path);
  return path;
}

bool CViewHierarchyDlg::OnInitDialog() {
  tree_ = std::make_unique<CHierarchyTree>(project_);
  items_.clear();
  if (tree_->IsEmpty()) return CDialog::OnInitDialog();
  platform::WaitCursor wait;
  view_->setUpdatesEnabled(false);
  auto* root = new QTreeWidgetItem(view_, QStringList{Q(tree_->Text(CHierarchyTree::kRoot))});
  // Registered before the root is made current, because the change handler looks the item up here.
  items_.assign(1, root);
  Fill(CHierarchyTree::kRoot);
  root->setExpanded(true);
  view_->scrollToItem(root);
  view_->setCurrentItem(root);
  if (search_ && instance_) {
    const int found = tree_->FindInSubtree(CHierarchyTree::kRoot, SoughtName());
    if (found != CHierarchyTree::kNone) Select(found);
  }
  view_->setUpdatesEnabled(true);
  return CDialog::OnInitDialog();
}

void CViewHierarchyDlg::OnCommand(int id) {
  if (id != kFindNext) return CDialog::OnCommand(id);
  if (!instance_ || !tree_ || tree_->IsEmpty()) return;
  const int from = selected_ == CHierarchyTree::kNone ? CHierarchyTree::kRoot : selected_;
  view_->setUpdatesEnabled(false);
  // The search goes on from the selected node; when it finds nothing, the selection stays where it
  // was.
  const int found = tree_->FindNext(from, SoughtName());
  if (found != CHierarchyTree::kNone) Select(found);
  view_->setUpdatesEnabled(true);
}

// --- the command dialogs' entries ---

void InstallReportDialogs(CCommandDialogs& dialogs, QWidget* parent) {
  const auto status = [parent](const std::string&, CDialogValues* values) {
    // The pointer form of any_cast gives null for an extra of another type instead of throwing.
    // This pointer may thus be null, and so may the cell pointer it leads to.
    CCell* const* cell = values ? std::any_cast<CCell*>(&values->extra) : nullptr;
    CCellStatusDlg dlg(parent);
    dlg.SetCell(cell ? *cell : nullptr);
    if (values && !values->args.empty()) dlg.SetMode(values->args[0]);
    // A cell flagged as swapped has to load before the report reads it; a failure ends the command
    // without opening the window.
    if (cell && *cell && (*cell)->HasFlags(kCellSwapped) && !(*cell)->Load()) return kDialogCancel;
    dlg.DoModal();
    return kDialogDone;
  };
  dialogs.SetEntry("Status", status);
  dialogs.SetEntry("SelectStatus", status);
  dialogs.SetEntry("CellInformation", [parent](const std::string&, CDialogValues* values) {
    CCell* const* cell = values ? std::any_cast<CCell*>(&values->extra) : nullptr;
    CCellInfoDlg dlg(parent);
    dlg.SetCell(cell ? *cell : nullptr);
    dlg.DoModal();
    return kDialogDone;
  });
  dialogs.SetEntry("ViewHierarchy", [parent](const std::string&, CDialogValues* values) {
    const auto* v = values ? std::any_cast<ViewHierarchyDialogValues>(&values->extra) : nullptr;
    CViewHierarchyDlg dlg(parent);
    if (v) dlg.SetContext(v->project, v->edit_cell, v->instance, v->search);
    dlg.DoModal();
    return kDialogDone;
  });
}
