#pragma once
// The Project pane: the open project's cells as a list ("List": the project's cells, then each bound
// library's) and as a hierarchy ("Hierarchy": the top cells, below each cell the cells it places). A
// hierarchy item lists its children when it is first expanded, so shared cells cost nothing until looked
// at. A double click on a cell item opens the cell through the frame's command.

#include <QWidget>
#include <functional>
#include <string>

class CCell;
class CProject;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CProjectPaneDlg : public QWidget {
 public:
  explicit CProjectPaneDlg(QWidget* parent = nullptr);

  // Runs a command word with its arguments (echoed by the frame).
  void SetCommandRunner(std::function<void(const std::string&, const std::vector<std::string>&)> run) {
    run_ = std::move(run);
  }

  // "Empty Project" in both trees (the list with its "Cells" and "Libraries").
  void ResetTrees();
  void LoadProject(CProject* project);
  // The cell's image and text in both trees, wherever it is shown.
  void UpdateCellItem(CCell* cell);
  // The name of the cell item selected in the shown tree; "" when none.
  std::string GetSelectedCellName() const;

  QTreeWidget* ListTree() const { return list_; }
  QTreeWidget* HierarchyTree() const { return hierarchy_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The double click on an item (what the tree's signal does), for tests.
  void OnItemDoubleClicked(QTreeWidgetItem* item);

 private:
  QTreeWidgetItem* AddCellItem(QTreeWidget* tree, QTreeWidgetItem* parent, CCell* cell);
  void FillChildren(QTreeWidgetItem* item);
  void UpdateIn(QTreeWidgetItem* item, CCell* cell);

  QTabWidget* tabs_;
  QTreeWidget* list_;
  QTreeWidget* hierarchy_;
  std::function<void(const std::string&, const std::vector<std::string>&)> run_;
};
