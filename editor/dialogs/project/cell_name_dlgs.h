#pragma once
// The dialogs that ask for cell names or choose cells: the new-cell name dialog, Rename Cell (also
// titled "Save Cell As"), Make Cell From Selected Objects and Delete Cell. They only ask and check; the
// commands that open them make the change.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CCell;
class CProject;
namespace platform::ui {
class CReportList;
}

// The new-cell name (template 361); the caller titles it. OK applies the length, reserved-name and
// character rules without trimming, then refuses a name any cell has (any case, placeholders too) with
// "ERROR>  Cell '%s' already exists.\r\n" (level 2). An empty name is left to the command.
class CSaveCellAsDlg : public platform::ui::CDialog {
 public:
  enum : int { kName = 1086 };
  explicit CSaveCellAsDlg(QWidget* parent = nullptr);
  void SetProject(const CProject* project) { project_ = project; }
  void SetTitle(const std::string& title) { title_ = title; }
  const std::string& Name() const { return name_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  const CProject* project_ = nullptr;
  std::string title_ = "New Cell";
  std::string name_;
};

// Rename Cell (template 397): the cell's current name selected in the edit; OK applies the dialog rule
// of the cell-name check with the cell and gives the trimmed name.
class CRenameCellDlg : public platform::ui::CDialog {
 public:
  enum : int { kName = 1086 };
  explicit CRenameCellDlg(QWidget* parent = nullptr);
  // The cell the name is for, its current name and the title ("" keeps "Rename Cell").
  void SetCell(const CProject* project, const CCell* cell, const std::string& name, const std::string& title = "");
  const std::string& Name() const { return name_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  const CProject* project_ = nullptr;
  const CCell* cell_ = nullptr;
  std::string name_, title_;
};

// Make Cell From Selected Objects (template 485): a name (checked against the given cell), whether the
// objects become an instance of the new cell, and where the new cell's origin goes.
class CMakeCellDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kName = 1421, kReplace = 1411, kWithCoords = 1014, kCenter = 1416, kLeftTop = 1417, kRightTop = 1418,
    kLeftBottom = 1419, kRightBottom = 1420, kUsePosition = 1013, kX = 1414, kY = 1415, kAtLabel = 1412,
    kCommaLabel = 1413
  };
  explicit CMakeCellDlg(QWidget* parent = nullptr);
  void SetCell(const CProject* project, const CCell* cell);
  const std::string& Name() const { return name_; }
  bool Replace() const { return replace_; }
  // 0 with coords, 1 centre, 2 left top, 3 right top, 4 left bottom, 5 right bottom, 6 use position.
  int Position() const { return position_; }
  double X() const { return x_; }
  double Y() const { return y_; }
  // The arguments of "SaveSelectAsCell" that OK chose: name, Y|N, WC|C|LT|RT|LB|RB or UP and "x,y" (um).
  std::vector<std::string> Args() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void EnablePosition();
  const CProject* project_ = nullptr;
  const CCell* cell_ = nullptr;
  std::string name_;
  bool replace_ = false;
  int position_ = 0;
  double x_ = 0, y_ = 0;
};

// Delete Cell (template 484): the project's plain cells that are neither open nor read-only, "ref"
// beside those other cells place. "&Delete" asks whether to delete the checked cells and, for the
// referenced among them, whether to remove them; a No keeps the dialog open.
class CDeleteCellDlg : public platform::ui::CDialog {
 public:
  enum : int { kList = 1160, kSelectAll = 1294, kClearAll = 1295 };
  explicit CDeleteCellDlg(QWidget* parent = nullptr);
  void SetProject(CProject* project) { project_ = project; }
  const std::vector<std::string>& Names() const { return names_; }
  platform::ui::CReportList* List() const;

  // The rows the list shows: name and "ref" or "", in the project's cell order.
  static std::vector<std::vector<std::string>> Rows(const CProject& project);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  CProject* project_ = nullptr;
  std::vector<std::string> names_;
};
