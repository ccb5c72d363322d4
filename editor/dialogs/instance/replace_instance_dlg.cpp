/*
 * Runs two modal dialogs, one choosing a cell from a tree and one collecting a from/to pair plus
 * checked cells, and changes no instance itself. The second opens the first through Pick, which
 * moves the typed text into the members, lets the picker run and writes the members back to the
 * controls. Each dialog clears its result when it opens and fills it in OnOK just before
 * EndDialog, so a caller reads it after DoModal has returned IDOK. SetProject has to come before
 * DoModal, because the lists are filled once, during initialisation, and stay empty without a
 * project.
 */
#include "editor/dialogs/instance/replace_instance_dlg.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "editor/database/cell.h"
#include "editor/database/item_array.h"
#include "editor/database/project.h"
#include "editor/dialogs/instance/cell_tree.h"
#include "editor/frame/panes/project_tree.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/check_list.h"
#include "platform/ui/controls.h"

using platform::ui::CReportList;

// --- CCellsDlg

CCellsDlg::CCellsDlg(QWidget* parent) : CDialog(parent, "Cells") {}

QTreeWidget* CCellsDlg::Tree() const { return ItemAs<QTreeWidget>(kTree); }

std::string CCellsDlg::LibraryText(const CProject& library) {
  return platform::StrFormat("[%2d] %s", library.GetLibraryNumber(), library.GetFullPath().c_str());
}

bool CCellsDlg::Build() {
  SetDialogSize(200, 200);
  auto* tree = new QTreeWidget;
  tree->header()->hide();
  tree->setUniformRowHeights(true);
  AddWidget(kTree, tree, {7, 7, 186, 166});
  // Folders show open while expanded; the item expanded or collapsed becomes the selected one, unless
  // it opened to show the selected item inside it.
  const auto folder = [tree](QTreeWidgetItem* item, bool expanded) {
    // Only the two folder images are exchanged; a project or library item keeps its own image
    // whether it is open or closed.
    const int image = ImageOfItem(item);
    if (image == kTreeClosedFolder || image == kTreeOpenFolder)
      SetItemImage(item, expanded ? kTreeOpenFolder : kTreeClosedFolder);
    // Walks from the selected item up to the top level. Collapsing never takes the early return,
    // so a selection hidden by the collapse moves to the collapsed item.
    for (const QTreeWidgetItem* i = tree->currentItem(); i; i = i->parent())
      if (i->parent() == item && expanded) return;
    tree->setCurrentItem(item);
  };
  connect(tree, &QTreeWidget::itemExpanded, this, [folder](QTreeWidgetItem* i) { folder(i, true); });
  connect(tree, &QTreeWidget::itemCollapsed, this, [folder](QTreeWidgetItem* i) { folder(i, false); });
  AddButton(platform::IDOK, "OK", {85, 179, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {143, 179, 50, 14});
  return true;
}

bool CCellsDlg::OnInitDialog() {
  name_.clear();
  FillTree();
  return true;
}

void CCellsDlg::FillTree() {
  QTreeWidget* tree = Tree();
  if (!tree || !project_) return;
  platform::ui::RedrawSuspender hold(tree);
  // With the tree's signals blocked the expand handler does not run during the fill, so it neither
  // moves the selection nor changes an image. That is why the libraries folder gets its open image
  // by hand below, while the cells folder is created with it.
  const QSignalBlocker quiet(tree);
  tree->clear();
  const auto state = [](const CCell& c) { return CellImageOfFlags(c.GetFlags()); };
  QTreeWidgetItem* root = AddTreeItem(tree, nullptr, NewTreeItem(project_->GetBaseName(), kTreeProject));
  QTreeWidgetItem* cells = AddTreeItem(tree, root, NewTreeItem("Cells", kTreeOpenFolder));
  QTreeWidgetItem* libraries = AddTreeItem(tree, root, NewTreeItem("Librarys", kTreeClosedFolder));
  AddCellItems(tree, cells, SortedPlainCells(*project_), state);
  std::vector<CProject*> libs;
  for (CProject* lib : project_->Libraries())
    if (lib) libs.push_back(lib);
  // The number is padded to two places, so comparing text keeps numeric order there: "[ 2]" comes
  // before "[10]" because a space sorts before "1".
  std::stable_sort(libs.begin(), libs.end(), [](const CProject* a, const CProject* b) {
    return platform::CompareNoCase(LibraryText(*a), LibraryText(*b)) < 0;
  });
  for (CProject* lib : libs) {
    QTreeWidgetItem* item = AddTreeItem(tree, libraries, NewTreeItem(LibraryText(*lib), kTreeLibrary));
    AddCellItems(tree, item, SortedPlainCells(*lib), state);
  }
  root->setExpanded(true);
  cells->setExpanded(true);
  libraries->setExpanded(true);
  SetItemImage(libraries, kTreeOpenFolder);
  tree->scrollToItem(root);
  tree->setCurrentItem(root);
}

// The leading :: is needed: without it the name would resolve to this one-argument member instead
// of the free function.
QTreeWidgetItem* CCellsDlg::FindCellItem(const std::string& name) const { return ::FindCellItem(Tree(), name); }

void CCellsDlg::OnOK() {
  const CCell* cell = Tree() ? CellOfItem(Tree()->currentItem()) : nullptr;
  if (!cell) return;
  name_ = cell->GetName();
  EndDialog(platform::IDOK);
}

// --- CReplaceInstanceDlg

CReplaceInstanceDlg::CReplaceInstanceDlg(QWidget* parent) : CDialog(parent, "Replace Instance") {}

CReportList* CReplaceInstanceDlg::List() const { return ItemAs<CReportList>(kCells); }

bool CReplaceInstanceDlg::Build() {
  SetDialogSize(290, 190);
  AddStatic(-1, "&Cells", {7, 7, 40, 8});
  auto* list = new CReportList(nullptr, {{"", 300}});
  list->header()->hide();
  list->setUniformRowHeights(true);
  AddWidget(kCells, list, {7, 18, 160, 165});
  platform::ui::MakeCheckList(list);
  AddStatic(-1, "&From", {176, 18, 40, 8});
  AddEdit(kFrom, {176, 28, 86, 12});
  AddButton(kPickFrom, "...", {265, 28, 18, 12});
  AddStatic(-1, "&To", {176, 46, 40, 8});
  AddEdit(kTo, {176, 56, 86, 12});
  AddButton(kPickTo, "...", {265, 56, 18, 12});
  AddButton(kSelectAll, "All &Select", {176, 80, 52, 14});
  AddButton(kClearAll, "All C&lear", {176, 97, 52, 14});
  AddButton(platform::IDOK, "OK", {176, 152, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {233, 152, 50, 14});
  return true;
}

bool CReplaceInstanceDlg::OnInitDialog() {
  // Only the chosen cells are reset; the From and To texts are kept and shown again by the
  // UpdateData below.
  chosen_.clear();
  if (CReportList* list = List(); list && project_) {
    std::vector<std::vector<std::string>> rows;
    for (const CCell* c : SortedPlainCells(*project_)) rows.push_back({c->GetName()});
    platform::ui::RedrawSuspender hold(list);
    list->clear();
    list->AddCheckRows(rows, false);
  }
  return UpdateData(false);
}

void CReplaceInstanceDlg::DoDataExchange(bool save) {
  ExchangeText(kFrom, from_, save);
  ExchangeText(kTo, to_, save);
}

// Both fields are read first, because the final UpdateData(false) rewrites both: picking To would
// otherwise replace a From typed since the last exchange with the older member value.
void CReplaceInstanceDlg::Pick(std::string* name) {
  UpdateData(true);
  CCellsDlg picker(this);
  picker.SetProject(project_);
  if (picker.DoModal() == platform::IDOK) *name = picker.CellName();
  UpdateData(false);
}

void CReplaceInstanceDlg::OnCommand(int id) {
  if (id == kSelectAll || id == kClearAll) return platform::ui::SetAllRowsChecked(List(), id == kSelectAll);
  if (id == kPickFrom) return Pick(&from_);
  if (id == kPickTo) return Pick(&to_);
  CDialog::OnCommand(id);
}

// Every early return leaves the dialog open with chosen_ still empty. The names are looked up only
// after the question is answered, and a name that matches no plain cell ends the attempt without a
// message.
void CReplaceInstanceDlg::OnOK() {
  if (!project_) return;
  const int answer = platform::ShowMessageBox(
      "Before executing this command, all opened cell will be saved.\r\nMoreover, all undo/redo and journaling "
      "information will be cleared.\r\nWould you like to execute this command, sincerely?",
      "", platform::MessageIcon::kQuestion, platform::MessageButtons::kOkCancel);
  if (answer != platform::IDOK || !UpdateData(true)) return;
  CCell* from = project_->FindCell(from_, kFindPlain);
  CCell* to = project_->FindCell(to_, kFindPlain);
  if (!from || !to) return;
  CItemArray<CCell*> cells;
  CReportList* list = List();
  for (int i = 0, n = list ? list->topLevelItemCount() : 0; i < n; ++i)
    if (list->IsChecked(i))
      if (CCell* c = project_->FindCell(list->CellText(i, 0), kFindPlain)) cells.Add(c);
  // The list goes in by pointer because the call may drop cells from it, so chosen_ must be copied
  // from it afterwards, not from the checked rows.
  if (!project_->CanReplaceInstances(&cells, from, to)) {
    platform::LogText(platform::kLogError,
                      "ERROR>  Cannot execute this command, because there will be some hierarchical problem after executing "
                      "this.\r\n");
    return;
  }
  chosen_.assign(cells.begin(), cells.end());
  EndDialog(platform::IDOK);
}
