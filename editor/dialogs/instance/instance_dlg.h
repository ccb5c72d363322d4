#pragma once
// The Instance dialog: a cell of the project or of a bound library to place, from a tree that leaves out
// the cell being edited and every cell that places it (so no placement can make a cycle), with the
// placement's rotation, scale, reflection, array shape, distances and optional position. One dialog
// serves the editor's run: the command resets its values before each use, while the distance mode and
// the remembered distances stay. Tree items are bound to their cells; a folder or library item chosen
// shows its text as the name, and OK refuses it as no cell. "spacing" distances run from origin to
// origin, "interval" distances are the gaps between neighbours; each mode keeps its own values while
// the other is shown. "Show Reference Libraries" and "Show List" live in the profile section
// "Instance" ("ShowReference", default 1; "ShowList", default 0).

#include <string>

#include "editor/commands/instance_dialog_values.h"
#include "platform/ui/dialog.h"

class CProject;
class QTreeWidget;
class QTreeWidgetItem;

class CInstanceDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kRotation = 1086, kScale = 1087, kRows = 1088, kColumns = 1089, kDx = 1090, kDy = 1091, kX = 1092, kY = 1093,
    kInstanceName = 1094, kTree = 1152, kReflect = 1153, kColumnsSpin = 1155, kDxSpin = 1156, kDySpin = 1157,
    kUsePosition = 1158, kRowsSpin = 1159, kShowReference = 1345, kShowList = 1346, kMode = 1431
  };
  explicit CInstanceDlg(QWidget* parent = nullptr);

  // Rows and columns 1, distances 0, rotation 0, scale 1, position 0,0 unused, no reflection, no
  // instance and no current cell; the mode, the remembered distances and the tree options stay.
  void ResetValues();
  void SetProject(CProject* project) { project_ = project; }
  // The cell being edited: it and its ancestors stay out of the tree.
  void SetCurrentCellName(const std::string& name) { current_cell_ = name; }

  // The values OK confirmed.
  const InstanceDialogValues& Values() const { return values_; }
  QTreeWidget* Tree() const;
  // The tree item of a cell name (a cell item, not a folder), for tests and pictures; null when none.
  QTreeWidgetItem* FindCellItem(const std::string& name) const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void FillCellTree();
  void OnSelChanged();
  void OnModeChange();
  void OnTreeOption();
  void SetSpins();
  void WriteOptions();

  CProject* project_ = nullptr;
  std::string current_cell_;
  InstanceDialogValues values_;
  CCell* chosen_ = nullptr;  // the cell the selected item is bound to
  int show_reference_ = 1;
  int show_list_ = 0;
  double spacing_dx_ = 0, spacing_dy_ = 0, interval_dx_ = 0, interval_dy_ = 0;
  bool filling_ = false;
};
