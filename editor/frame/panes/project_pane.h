#pragma once
// The Project pane: the open project's cells as a list ("List": the project's cells, then each bound
// library's) and as a hierarchy ("Hierarchy": the top cells, below each cell the cells it places). A
// hierarchy item lists its children when it is first expanded, so shared cells cost nothing until looked
// at. A double click on a cell item opens the cell through the frame's command; the context menu turns
// the project, library and cell actions into commands. The database keeps the trees current through the
// pane's seam (CDbProjectPane).

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/db_frame_seams.h"

class CCell;
class CFindCellDlg;
class QImage;
class CProject;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The pane's tree images as one strip of 16-pixel squares on white (the mask colour): 0 the project,
// 1 a closed folder, 2 an open folder, 3 a library, 4..13 cells by state (CellImageOfFlags).
QImage ProjectTreeStrip();

// Context menu commands.
enum ProjectPaneCommand : int {
  kPaneCloseProject = 1062,
  kPaneReadOnlyProject = 1063,
  kPaneBindLibrary = 1064,
  kPaneUnbindLibrary = 1065,
  kPaneMergeLibrary = 1067,
  kPaneMergeLibraryCells = 1290,
  kPaneOpenCell = 1068,
  kPaneCloseCell = 1069,
  kPaneReadOnlyCell = 1070,
  kPaneDeleteCell = 1071,
  kPaneRenameCell = 1072,
  kPaneFindCell = 1073,
  kPaneCellInformation = 1254,
};

class CProjectPaneDlg : public QWidget, public CDbProjectPane {
 public:
  // Runs a command word with its arguments; `echo` (may be empty) is written first at level 0.
  using Runner = std::function<void(const std::string& word, const std::vector<std::string>& args,
                                    const std::string& echo)>;

  explicit CProjectPaneDlg(QWidget* parent = nullptr);
  ~CProjectPaneDlg() override;

  void SetCommandRunner(Runner run) { run_ = std::move(run); }

  // "Empty Project" in both trees (the list with its "Cells" and "Libraries").
  void ResetTrees();
  void LoadProject(CProject* project);
  CProject* Project() const { return project_; }
  // A library node (with its cells) below "Libraries", selected; false without the node.
  bool AddLibrary(CProject* library);
  // Deletes the library's node and shows every library cell's present state again.
  bool RemoveLibrary(CProject* library);
  // Every cell item below `item` (the list's root when null) shows its cell's present state.
  void RefreshIcons(QTreeWidgetItem* item = nullptr);
  // Both trees in alphabetical order, every level.
  void SortTrees();

  // The name of the cell item selected in the shown tree; "" when none.
  std::string GetSelectedCellName() const;
  // The path of the library node selected in the shown tree; "" when none.
  std::string GetSelectedLibrary() const;
  // The reference number of the bound library the selected node shows; 0 when none.
  int GetSelectedLibraryNumber() const;
  bool SelectedCellHasFlags(unsigned flags) const;
  // Searches the shown tree for a cell item (the root's subtree, or after the selected item); the first
  // match is selected, and without whole word `text` becomes its full name. True when found.
  bool FindCell(std::string* text, bool whole_word, bool from_selection);

  // The Find Cell window, created on first use; false without a project.
  bool ShowFindCell();
  CFindCellDlg* FindCellDialog() const { return find_.get(); }

  // The context menu of the selected item, its entries enabled and checked for the present state.
  std::unique_ptr<QMenu> BuildContextMenu();
  // Writes "Command>  " + `echo` (when not empty), then runs the word.
  void RunCommand(const std::string& word, const std::vector<std::string>& args, const std::string& echo);
  // A context menu command, as its entry does.
  void RunMenuCommand(int id);
  bool IsCommandEnabled(int id) const;

  QTreeWidget* ListTree() const { return list_; }
  QTreeWidget* HierarchyTree() const { return hierarchy_; }
  QTabWidget* Tabs() const { return tabs_; }
  QTreeWidget* ShownTree() const;
  // The double click on an item (what the tree's signal does), for tests.
  void OnItemDoubleClicked(QTreeWidgetItem* item);
  // An item expanded or collapsed by the user: folders change their image, Ctrl takes the branch along.
  void OnItemExpansion(QTreeWidgetItem* item, bool expanded, bool ctrl);

  // --- CDbProjectPane ---
  void BeginBatch() override;
  void EndBatch() override;
  void AddCell(CCell* cell) override;
  void AddCellHierarchy(CCell* cell) override;
  void AddChildCell(CCell* parent, CCell* child) override;
  void RemoveCell(CCell* cell) override;
  void RemoveCellChildren(CCell* cell) override;
  void RemoveChildCell(CCell* child, CCell* parent) override;
  // The cell's image in both trees, wherever it is shown (a new name moves its items).
  void UpdateCellItem(CCell* cell) override;
  void ResetCellTree() override;
  void LibraryRemoved(CProject* library) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidgetItem* AddCellItem(QTreeWidget* tree, QTreeWidgetItem* parent, CCell* cell);
  QTreeWidgetItem* AddHierarchyItem(QTreeWidgetItem* parent, CCell* cell);
  void FillChildren(QTreeWidgetItem* item);
  void BuildHierarchy();
  // The trees in line with the project (see the database's edits).
  void Changed();
  void Reconcile();
  void SyncChildren(QTreeWidget* tree, QTreeWidgetItem* item, const std::vector<CCell*>& wanted);
  QTreeWidgetItem* LibrariesNode() const;
  void SyncLibraryNodes();
  void RunLibraryCommand(const char* echo_word, const char* word);
  CCell* SelectedCell() const;

  QTabWidget* tabs_;
  QTreeWidget* list_;
  QTreeWidget* hierarchy_;
  CProject* project_ = nullptr;
  Runner run_;
  int batch_depth_ = 0;
  bool stale_ = false;
  bool list_updates_ = true, hierarchy_updates_ = true;
  std::unique_ptr<CFindCellDlg> find_;
};
