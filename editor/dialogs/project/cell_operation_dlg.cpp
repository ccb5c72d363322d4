/*
 * Collects two cell names, a boolean operation and an output name, which the caller reads through
 * the accessors after OK. The cell names arrive through the trees' selection signals and the
 * operation through radio clicks, while the output name and the two check boxes travel through
 * DoDataExchange. Both trees show the same items, built from the project and the two options, so
 * changing an option rebuilds both. OK checks the four inputs in turn and closes only when all of
 * them pass.
 */
#include "editor/dialogs/project/cell_operation_dlg.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/instance/cell_tree.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

// Reading in OnInitDialog and writing in WriteOptions share this section and the same two key
// names; a change on one side alone would lose the stored options.
constexpr const char* kSection = "CellOperation";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

QTreeWidget* NewCellTree() {
  auto* tree = new QTreeWidget;
  tree->header()->hide();
  // Uniform heights spare Qt from measuring each row, which helps with long cell lists, but every
  // item must then have the same height.
  tree->setUniformRowHeights(true);
  return tree;
}

}  // namespace

CCellOperationDlg::CCellOperationDlg(QWidget* parent, const CProject* project)
    : CDialog(parent, "Cell Operations"), project_(project) {}

QTreeWidget* CCellOperationDlg::Tree(int id) const { return ItemAs<QTreeWidget>(id); }

bool CCellOperationDlg::Build() {
  SetDialogSize(285, 217);
  AddGroupBox(-1, "Cell 1", {6, 6, 135, 117});
  AddWidget(kFirstTree, NewCellTree(), {9, 15, 129, 105});
  AddGroupBox(-1, "Cell 2", {144, 6, 135, 117});
  AddWidget(kSecondTree, NewCellTree(), {147, 15, 129, 105});
  for (int id : {kFirstTree, kSecondTree})
    connect(Tree(id), &QTreeWidget::currentItemChanged, this, [this, id] {
      // Clearing and refilling a tree also changes its current item; the flag keeps those signals
      // from being taken as the user's choice.
      if (!filling_) OnSelChanged(id);
    });
  AddCheckBox(kShowReference, "Show Reference Libraries", {10, 132, 101, 10});
  AddCheckBox(kShowList, "Show List", {10, 145, 62, 10});
  AddGroupBox(-1, "Boolean Operation", {114, 129, 165, 27});
  AddRadio(kXor, "&XOR", {120, 141, 34, 10});
  AddRadio(kAnd, "&AND", {162, 141, 33, 10});
  AddRadio(kOr, "&OR", {201, 141, 30, 10});
  AddRadio(kMinus, "&MINUS", {237, 141, 39, 10});
  AddStatic(-1, "Output Cell Name :", {58, 165, 64, 8});
  AddEdit(kOutputName, {123, 163, 102, 12});
  AddButton(platform::IDOK, "OK", {65, 192, 60, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {161, 192, 60, 14});
  return true;
}

// The order matters: the options come from the profile, UpdateData(false) shows them in the check
// boxes, and the trees are then filled from the same members. On a first run the libraries are
// shown and the tree form is used.
bool CCellOperationDlg::OnInitDialog() {
  const platform::CProfile profile = EditorProfile();
  show_reference_ = profile.GetInt(kSection, "ShowReference", 1) ? 1 : 0;
  show_list_ = profile.GetInt(kSection, "ShowList", 0) ? 1 : 0;
  UpdateData(false);
  FillCellTrees();
  return true;
}

// The chosen cells and the operation are not exchanged here, so UpdateData(true) leaves them as
// the last selection and radio click set them.
void CCellOperationDlg::DoDataExchange(bool save) {
  ExchangeText(kOutputName, output_, save);
  ExchangeCheck(kShowReference, show_reference_, save);
  ExchangeCheck(kShowList, show_list_, save);
}

// Builds either a flat list or a project tree, depending on show_list_. Without a project the tree
// is left empty.
void CCellOperationDlg::FillTree(QTreeWidget* tree) {
  platform::ui::RedrawSuspender hold(tree);
  tree->clear();
  if (!project_) return;
  if (show_list_) {
    // One list, the libraries' cells among the project's in name order.
    std::vector<CCell*> cells = SortedPlainCells(*project_);
    if (show_reference_) {
      for (CProject* lib : project_->Libraries())
        if (lib) {
          const std::vector<CCell*> more = SortedPlainCells(*lib);
          cells.insert(cells.end(), more.begin(), more.end());
        }
      // The libraries' cells were appended after the project's: project cells A and C with a
      // library cell B give A, C, B, and this sort makes it A, B, C.
      SortCellsByName(&cells);
    }
    // In the flat list no parent item tells where a cell comes from, so the item kind is chosen
    // for each cell; in the tree form below the branch decides it.
    AddCellItems(tree, nullptr, cells, [](const CCell& c) {
      return c.IsLibraryMember() ? int(kTreeLibraryCell) : int(kTreeProjectCell);
    });
    return;
  }
  QTreeWidgetItem* root = AddTreeItem(tree, nullptr, NewTreeItem(project_->GetFileName(), kTreeProject));
  QTreeWidgetItem* folder = AddTreeItem(tree, root, NewTreeItem("Cells", kTreeOpenFolder));
  AddCellItems(tree, folder, SortedPlainCells(*project_), [](const CCell&) { return int(kTreeProjectCell); });
  // Expanded only once its cells are in place. The single library items further down are not
  // expanded, so a project with many libraries opens as a short list of their names.
  folder->setExpanded(true);
  if (show_reference_) {
    QTreeWidgetItem* libraries = AddTreeItem(tree, root, NewTreeItem("Libraries", kTreeOpenFolder));
    for (CProject* lib : project_->Libraries()) {
      if (!lib) continue;
      QTreeWidgetItem* item = AddTreeItem(tree, libraries, NewTreeItem(lib->GetFileName(), kTreeLibrary));
      AddCellItems(tree, item, SortedPlainCells(*lib), [](const CCell&) { return int(kTreeLibraryCell); });
    }
    libraries->setExpanded(true);
  }
  root->setExpanded(true);
  tree->scrollToItem(root);
}

// Refills both trees as one step, with selection signals ignored throughout.
void CCellOperationDlg::FillCellTrees() {
  QTreeWidget* first = Tree(kFirstTree);
  QTreeWidget* second = Tree(kSecondTree);
  if (!first || !second) return;
  filling_ = true;
  FillTree(first);
  FillTree(second);
  filling_ = false;
  // The items are new: no name is chosen until one is selected again.
  first_.clear();
  second_.clear();
}

void CCellOperationDlg::OnSelChanged(int tree_id) {
  std::string& name = tree_id == kFirstTree ? first_ : second_;
  // Cleared first, so that a tree without a current item leaves the name empty and OK asks for a
  // cell.
  name.clear();
  QTreeWidget* tree = Tree(tree_id);
  // Any item counts, the project, folder and library items too: the run reports a name that is no cell.
  if (QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr) name = item->text(0).toStdString();
}

void CCellOperationDlg::OnCommand(int id) {
  switch (id) {
    case kXor: operation_ = "XOR"; return;
    case kAnd: operation_ = "AND"; return;
    case kOr: operation_ = "OR"; return;
    case kMinus: operation_ = "MINUS"; return;
    case kShowReference:
    case kShowList:
      // The new check box states must reach the members before the refill, because FillTree reads
      // the members and not the controls. The operation and the typed output name survive the
      // refill; both cells must be picked again.
      if (!UpdateData(true)) return;
      FillCellTrees();
      if (QTreeWidget* tree = Tree(kFirstTree)) tree->setFocus();
      return;
    default: CDialog::OnCommand(id);
  }
}

void CCellOperationDlg::WriteOptions() {
  platform::CProfile profile = EditorProfile();
  profile.WriteInt(kSection, "ShowReference", show_reference_ ? 1 : 0);
  profile.WriteInt(kSection, "ShowList", show_list_ ? 1 : 0);
}

// The first failing check shows its message and leaves the dialog open with nothing written to the
// profile. UpdateData has to come first, since output_ is tested below.
void CCellOperationDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (first_.empty() || second_.empty()) {
    platform::ShowMessageBox("Two cells must be selected.");
    return;
  }
  if (operation_.empty()) {
    platform::ShowMessageBox("Boolean operation must be selected.");
    return;
  }
  if (output_.empty()) {
    platform::ShowMessageBox("Output cell name must be specified.");
    return;
  }
  if (!project_) return;
  // The lookup covers this project only; the bound libraries are not searched here.
  if (project_->FindCell(output_, kFindAnyNoCase)) {
    platform::ShowMessageBox(platform::StrFormat("Output cell '%s' already exists.", output_.c_str()));
    return;
  }
  WriteOptions();
  EndDialog(platform::IDOK);
}

void CCellOperationDlg::OnCancel() {
  // Fetches the current check box states for WriteOptions. The result is not tested, so Cancel
  // goes on to close in either case.
  UpdateData(true);
  WriteOptions();
  CDialog::OnCancel();
}
