#pragma once
// Replace Instance and its Cells picker. Replace Instance lists the project's plain cells with check
// boxes and takes a cell to replace ("From") and its replacement ("To"), typed or picked with "...".
// OK asks before anything happens (every open cell will be saved, undo and journals cleared), then keeps
// of the checked cells only those that place the From cell and refuses a replacement after which a cell
// would contain itself. The Cells picker shows the project and its libraries as a tree (cells with the
// images of their state, bound to their cells); OK on a cell item gives its name, on any other item
// nothing.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CCell;
class CProject;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::ui {
class CReportList;
}

class CCellsDlg : public platform::ui::CDialog {
 public:
  enum : int { kTree = 1295 };
  explicit CCellsDlg(QWidget* parent = nullptr);
  void SetProject(CProject* project) { project_ = project; }
  // The chosen cell's name after OK.
  const std::string& CellName() const { return name_; }
  QTreeWidget* Tree() const;
  // The item of a cell (not a folder or library), for tests and pictures; null when none.
  QTreeWidgetItem* FindCellItem(const std::string& name) const;
  // "[%2d] %s": a library item's text.
  static std::string LibraryText(const CProject& library);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void FillTree();
  CProject* project_ = nullptr;
  std::string name_;
};

class CReplaceInstanceDlg : public platform::ui::CDialog {
 public:
  enum : int { kFrom = 1086, kTo = 1087, kCells = 1160, kPickFrom = 1292, kPickTo = 1293, kSelectAll = 1294, kClearAll = 1295 };
  explicit CReplaceInstanceDlg(QWidget* parent = nullptr);
  void SetProject(CProject* project) { project_ = project; }
  const std::string& From() const { return from_; }
  const std::string& To() const { return to_; }
  // The cells OK chose: checked, placing the From cell, in the list's order.
  const std::vector<CCell*>& ChosenCells() const { return chosen_; }
  platform::ui::CReportList* List() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  void Pick(std::string* name);
  CProject* project_ = nullptr;
  std::string from_, to_;
  std::vector<CCell*> chosen_;
};
