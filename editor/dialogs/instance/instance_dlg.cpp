/*
 * Lets the user pick a cell from a tree and set how it is placed, keeping everything in one values
 * record. Opening loads the options from the profile, shows the record and fills the tree;
 * choosing an item then sets the name and derives distances from the cell's box, and a mode change
 * swaps the distances. DoDataExchange carries data both ways between controls and fields, so
 * handlers save the controls before they change fields and show them again, or typed text would be
 * lost. OK checks the record and rounds it before closing. The project and current cell name must
 * be set before the dialog runs.
 */
#include "editor/dialogs/instance/instance_dlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <cmath>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/instance/cell_tree.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/parameter/preview_dialog.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

constexpr const char* kSection = "Instance";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

void Stop(const char* text) { platform::ShowMessageBox(text, "", platform::MessageIcon::kStop); }

// A number rounded to six decimals, as its "%.6f" text reads back.
double Six(double v) { return platform::ParseDouble(platform::StrFormat("%.6f", v)).value_or(v); }

bool IsInterval(const std::string& mode) { return platform::EqualsNoCase(mode, "interval"); }

}  // namespace

CInstanceDlg::CInstanceDlg(QWidget* parent) : CDialog(parent, "Instance") {}

// Carries only the distance mode over into a fresh record. The cell pointer is dropped too, so
// that no choice from an earlier run, perhaps in another project, can be confirmed.
void CInstanceDlg::ResetValues() {
  const std::string mode = values_.distance_type;
  values_ = InstanceDialogValues{};
  values_.distance_type = mode;
  current_cell_.clear();
  chosen_ = nullptr;
}

QTreeWidget* CInstanceDlg::Tree() const { return ItemAs<QTreeWidget>(kTree); }

bool CInstanceDlg::Build() {
  SetDialogSize(330, 222);
  auto* tree = new QTreeWidget;
  tree->header()->hide();
  tree->setUniformRowHeights(true);
  AddWidget(kTree, tree, {7, 7, 150, 182});
  // Clearing and filling the tree can move the current item, so the handler is held off while
  // `filling_` is set; otherwise it would run on a half-built tree.
  connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
    if (!filling_) OnSelChanged();
  });
  AddCheckBox(kShowReference, "Show Reference Libraries", {7, 193, 150, 10});
  AddCheckBox(kShowList, "Show List", {7, 205, 150, 10});

  const int lx = 166, ex = 214;
  AddStatic(-1, "Instance :", {lx, 9, 46, 8});
  AddEdit(kInstanceName, {ex, 7, 108, 12})->setReadOnly(true);
  AddStatic(-1, "Rotation :", {lx, 25, 46, 8});
  AddEdit(kRotation, {ex, 23, 60, 12});
  AddStatic(-1, "Scale :", {lx, 41, 46, 8});
  AddEdit(kScale, {ex, 39, 60, 12});
  AddCheckBox(kReflect, "Reflect", {280, 40, 44, 10});
  AddStatic(-1, "Columns :", {lx, 57, 46, 8});
  // The spin range 1 to 100000 matches the range DoDataExchange accepts for typed text; change
  // both together. The same holds for the rows.
  AddSpinBuddy(*this, kColumnsSpin, AddEdit(kColumns, {ex, 55, 50, 12}), {264, 55, 10, 12}, 1, 100000, 1);
  AddStatic(-1, "Rows :", {lx, 73, 46, 8});
  AddSpinBuddy(*this, kRowsSpin, AddEdit(kRows, {ex, 71, 50, 12}), {264, 71, 10, 12}, 1, 100000, 1);
  QComboBox* mode = AddComboBox(kMode, {ex, 87, 60, 40}, false);
  mode->addItems({"spacing", "interval"});
  // Connected after the items are added, because filling an empty combo box selects its first item
  // and emits this signal. Later index changes made by code block the signal for the same reason.
  connect(mode, &QComboBox::currentIndexChanged, this, [this] { OnModeChange(); });
  AddStatic(-1, "Dx :", {lx, 105, 46, 8});
  AddSpinBuddy(*this, kDxSpin, AddEdit(kDx, {ex, 103, 50, 12}), {264, 103, 10, 12}, -100000, 100000, 1);
  AddStatic(-1, "Dy :", {lx, 121, 46, 8});
  AddSpinBuddy(*this, kDySpin, AddEdit(kDy, {ex, 119, 50, 12}), {264, 119, 10, 12}, -100000, 100000, 1);
  AddCheckBox(kUsePosition, "Use Position", {lx, 137, 80, 10});
  AddGroupBox(-1, "Coordinates", {lx, 149, 157, 40});
  AddStatic(-1, "X :", {lx + 7, 161, 20, 8});
  AddEdit(kX, {lx + 28, 159, 50, 12});
  AddStatic(-1, "Y :", {lx + 7, 175, 20, 8});
  AddEdit(kY, {lx + 28, 173, 50, 12});
  AddButton(platform::IDOK, "OK", {212, 201, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {273, 201, 50, 14});
  return true;
}

bool CInstanceDlg::OnInitDialog() {
  if (auto* mode = ItemAs<QComboBox>(kMode)) {
    const QSignalBlocker quiet(mode);
    mode->setCurrentIndex(IsInterval(values_.distance_type) ? 1 : 0);
  }
  // The record's distances seed the spacing pair, while the interval pair starts at 0. In interval
  // mode the shown distances must come from the interval pair, so they are zeroed as well.
  spacing_dx_ = values_.dx;
  spacing_dy_ = values_.dy;
  interval_dx_ = interval_dy_ = 0;
  if (IsInterval(values_.distance_type)) values_.dx = values_.dy = 0;
  const platform::CProfile profile = EditorProfile();
  // Any nonzero stored number becomes 1. Both options are read before UpdateData, which shows
  // them, and before FillCellTree, which depends on them.
  show_reference_ = profile.GetInt(kSection, "ShowReference", 1) ? 1 : 0;
  show_list_ = profile.GetInt(kSection, "ShowList", 0) ? 1 : 0;
  UpdateData(false);
  FillCellTree();
  SetSpins();
  EnableItem(kX, values_.use_position != 0);
  EnableItem(kY, values_.use_position != 0);
  return true;
}

void CInstanceDlg::DoDataExchange(bool save) {
  ExchangeText(kInstanceName, values_.cell, save);
  ExchangeDouble(kRotation, values_.rotation, save, -1e9, 1e9, "%.6f");
  ExchangeDouble(kScale, values_.scale, save, -1e9, 1e9, "%.6f");
  ExchangeCheck(kReflect, values_.reflect, save);
  ExchangeInt(kColumns, values_.columns, save, 1, 100000);
  ExchangeInt(kRows, values_.rows, save, 1, 100000);
  // The four lengths differ by direction: they are read as numbers within 1e9 either way, but
  // shown through FormatMicrons rather than a fixed format.
  const std::pair<int, double*> lengths[] = {{kDx, &values_.dx}, {kDy, &values_.dy}, {kX, &values_.x}, {kY, &values_.y}};
  for (const auto& [id, value] : lengths) {
    if (save)
      ExchangeDouble(id, *value, true, -1e9, 1e9);
    else
      SetItemText(id, FormatMicrons(*value));
  }
  ExchangeCheck(kUsePosition, values_.use_position, save);
  ExchangeCheck(kShowReference, show_reference_, save);
  ExchangeCheck(kShowList, show_list_, save);
}

// Rebuilds the tree for the current options and drops the choice, so the name and distances are
// cleared with it. Its UpdateData(false) rewrites every exchanged control from the fields; a
// caller must first save what the user typed, as OnTreeOption does.
void CInstanceDlg::FillCellTree() {
  QTreeWidget* tree = Tree();
  if (!tree) return;
  filling_ = true;
  platform::ui::RedrawSuspender hold(tree);
  tree->clear();
  values_.dx = values_.dy = 0;
  values_.cell.clear();
  chosen_ = nullptr;
  UpdateData(false);
  if (project_) {
    // Worked out once and applied to the project and to each library, so both views leave out the
    // same cells.
    const std::unordered_set<const CCell*> left_out = SelfAndAncestors(project_->FindCell(current_cell_, kFindPlain));
    const auto project_image = [](const CCell&) { return int(kTreeProjectCell); };
    const auto library_image = [](const CCell&) { return int(kTreeLibraryCell); };
    if (show_list_) {
      // One list, the libraries' cells among the project's in name order.
      std::vector<CCell*> cells = SortedPlainCells(*project_, &left_out);
      if (show_reference_) {
        for (CProject* lib : project_->Libraries())
          if (lib) {
            const std::vector<CCell*> more = SortedPlainCells(*lib, &left_out);
            cells.insert(cells.end(), more.begin(), more.end());
          }
        // Appending a library breaks the name order: A, C from the project and B from a library
        // must become A, B, C.
        SortCellsByName(&cells);
      }
      // This list mixes both origins, so the image is decided per cell; in the tree form the
      // parent item already settles it.
      AddCellItems(tree, nullptr, cells, [](const CCell& c) {
        return c.IsLibraryMember() ? int(kTreeLibraryCell) : int(kTreeProjectCell);
      });
    } else {
      QTreeWidgetItem* root = AddTreeItem(tree, nullptr, NewTreeItem(project_->GetFileName(), kTreeProject));
      QTreeWidgetItem* folder = AddTreeItem(tree, root, NewTreeItem("Cells", kTreeOpenFolder));
      AddCellItems(tree, folder, SortedPlainCells(*project_, &left_out), project_image);
      folder->setExpanded(true);
      if (show_reference_) {
        QTreeWidgetItem* libraries = AddTreeItem(tree, root, NewTreeItem("Libraries", kTreeOpenFolder));
        for (CProject* lib : project_->Libraries()) {
          if (!lib) continue;
          QTreeWidgetItem* item = AddTreeItem(tree, libraries, NewTreeItem(lib->GetFileName(), kTreeLibrary));
          AddCellItems(tree, item, SortedPlainCells(*lib, &left_out), library_image);
        }
        libraries->setExpanded(true);
      }
      root->setExpanded(true);
      tree->scrollToItem(root);
    }
  }
  filling_ = false;
}

// The leading :: calls the free function of the same name; without it this method would call
// itself.
QTreeWidgetItem* CInstanceDlg::FindCellItem(const std::string& name) const { return ::FindCellItem(Tree(), name); }

void CInstanceDlg::OnSelChanged() {
  QTreeWidgetItem* item = Tree() ? Tree()->currentItem() : nullptr;
  // Saves the other controls first, since the closing UpdateData(false) rewrites them. If some
  // text is refused, the name and `chosen_` stay as they were.
  if (!item || !UpdateData(true)) return;
  values_.cell = item->text(0).toStdString();
  chosen_ = CellOfItem(item);
  // Null for a folder or library item: its text still becomes the name, but the distances stay and
  // OK turns it down.
  if (chosen_) {
    const Rect& b = chosen_->GetBox();
    // The subtraction is done in 64 bits because a box spanning most of the 32-bit range would
    // overflow. The factor turns database units into microns: left -5000 and right 20000 give a
    // width of 25.
    const double width = (int64_t(b.right) - b.left) * 0.001, height = (int64_t(b.top) - b.bottom) * 0.001;
    if (!IsInterval(values_.distance_type)) {
      values_.dx = width;
      values_.dy = height;
    }
    // Remembered in interval mode too, so a later switch to spacing offers the size of this cell,
    // which sets neighbours edge to edge, while the gap on show is left alone.
    spacing_dx_ = width;
    spacing_dy_ = height;
    SetSpins();
  }
  UpdateData(false);
}

// Stores the shown distances under the old mode, then shows those of the new one. With spacing 25
// and interval 0, switching to interval keeps 25 aside and shows 0; switching back shows 25 again.
void CInstanceDlg::OnModeChange() {
  auto* mode = ItemAs<QComboBox>(kMode);
  if (!mode) return;
  const std::string chosen = mode->currentIndex() == 1 ? "interval" : "spacing";
  if (platform::EqualsNoCase(chosen, values_.distance_type)) return;
  if (!UpdateData(true)) {
    // The mode did not change, so the combo box is put back, with its signal blocked to keep this
    // handler from being entered again.
    const QSignalBlocker quiet(mode);
    mode->setCurrentIndex(IsInterval(values_.distance_type) ? 1 : 0);
    return;
  }
  double dx = 0, dy = 0;
  if (!ReadNumberText(ItemText(kDx), &dx)) dx = 0;
  if (!ReadNumberText(ItemText(kDy), &dy)) dy = 0;
  // The record must still hold the old mode here; assigning the new one earlier would file the
  // distances under the wrong pair.
  if (IsInterval(values_.distance_type)) {
    interval_dx_ = dx;
    interval_dy_ = dy;
  } else {
    spacing_dx_ = dx;
    spacing_dy_ = dy;
  }
  values_.dx = IsInterval(chosen) ? interval_dx_ : spacing_dx_;
  values_.dy = IsInterval(chosen) ? interval_dy_ : spacing_dy_;
  values_.distance_type = chosen;
  SetSpins();
  UpdateData(false);
}

void CInstanceDlg::OnTreeOption() {
  // Brings the clicked check box into its field, which FillCellTree reads, and keeps the typed
  // placement values through the refill.
  if (!UpdateData(true)) return;
  FillCellTree();
  if (QTreeWidget* tree = Tree()) tree->setFocus();
}

void CInstanceDlg::SetSpins() {
  const std::pair<int, double> spins[] = {{kDxSpin, values_.dx}, {kDySpin, values_.dy}};
  for (const auto& [id, value] : spins)
    if (auto* spin = ItemAs<platform::ui::CSpinControl>(id)) {
      const QSignalBlocker quiet(spin);
      // The spin holds whole numbers, so 12.7 becomes 12 and the fraction remains only in the
      // record and the edit. Signals are blocked so that nobody is told of the cut value as if the
      // user had entered it.
      spin->setValue(int(std::trunc(value)));
    }
}

void CInstanceDlg::WriteOptions() {
  platform::CProfile profile = EditorProfile();
  profile.WriteInt(kSection, "ShowReference", show_reference_);
  profile.WriteInt(kSection, "ShowList", show_list_);
}

void CInstanceDlg::OnCommand(int id) {
  if (id == kShowReference || id == kShowList) return OnTreeOption();
  // Only enables or disables the coordinate edits; the flag itself reaches the record at the next
  // UpdateData(true).
  if (id == kUsePosition) {
    const bool on = ItemAs<QAbstractButton>(kUsePosition) && ItemAs<QAbstractButton>(kUsePosition)->isChecked();
    EnableItem(kX, on);
    EnableItem(kY, on);
    return;
  }
  CDialog::OnCommand(id);
}

void CInstanceDlg::OnOK() {
  // Without a project, or with text the exchange refuses, the dialog simply stays open.
  if (!project_ || !UpdateData(true)) return;
  const auto refuse = [this](const char* text, int focus) {
    Stop(text);
    if (QWidget* w = Item(focus)) w->setFocus();
  };
  if (values_.cell.empty()) return refuse("You must select cell.", kTree);
  // Catches folders and libraries, which have a name but no bound cell. The empty name is tested
  // before this, so that having chosen nothing gets its own message.
  if (!chosen_ || !chosen_->IsPlainCell()) return refuse("Selected item is not cell", kTree);
  if (values_.dx < 0) return refuse("Dx must be positive value.", kDx);
  if (values_.dy < 0) return refuse("Dy must be positive value.", kDy);
  if (values_.scale <= 0) return refuse("Scale value must be larger than 0.", kScale);
  // Brings the confirmed number to the six decimals the edit shows: 45.1234567 becomes 45.123457.
  values_.rotation = Six(values_.rotation);
  values_.scale = Six(values_.scale);
  // The name is taken from the bound cell, not from the text of its tree item.
  values_.cell = chosen_->GetName();
  WriteOptions();
  UpdateData(false);
  EndDialog(platform::IDOK);
}

void CInstanceDlg::OnCancel() {
  // The tree options are view settings, so they are kept even when the placement is cancelled.
  WriteOptions();
  CDialog::OnCancel();
}
