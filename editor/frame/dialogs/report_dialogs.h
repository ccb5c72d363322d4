#pragma once
// The view's report dialogs: Status (the cell's or the selection's statistics in a read-only two-column
// tree of groups), Cell Information (a cell's file facts) and View Hierarchy (the project's cell tree,
// with the places of one instance's cell found in turn). Each is modal and rebuilt at every opening.

#include <memory>
#include <string>
#include <vector>

#include "editor/frame/dialogs/cell_report.h"
#include "editor/frame/dialogs/hierarchy_tree.h"
#include "platform/ui/dialog.h"

class CCell;
class CCommandDialogs;
class CInstance;
class CProject;
class QTreeWidget;
class QTreeWidgetItem;

class CCellStatusDlg : public platform::ui::CDialog {
 public:
  enum : int { kText = 1055, kGroup = 1205, kList = 1206 };
  explicit CCellStatusDlg(QWidget* parent = nullptr) : CDialog(parent, "Status") {}
  // Not owned; null opens the dialog without a list.
  void SetCell(CCell* cell) { cell_ = cell; }
  // "CellStatus" (the cell) or "SelectedOBJsStatus" (its selection); any other word leaves the mode.
  void SetMode(const std::string& word) { mode_ = StatusModeOfWord(word, mode_); }
  int Mode() const { return mode_; }
  // The groups shown (empty without a cell or when the cell could not be loaded).
  const std::vector<ReportGroup>& Groups() const { return groups_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;

 private:
  CCell* cell_ = nullptr;
  int mode_ = kStatusCell;
  std::vector<ReportGroup> groups_;
  QTreeWidget* list_ = nullptr;
};

class CCellInfoDlg : public platform::ui::CDialog {
 public:
  enum : int { kList = 1331 };
  explicit CCellInfoDlg(QWidget* parent = nullptr) : CDialog(parent, "Cell Information") {}
  void SetCell(CCell* cell) { cell_ = cell; }
  // The widths of the two columns for a list `width` pixels wide: 0.28 and 0.72 of it, cut.
  static std::pair<int, int> ColumnWidths(int width);
  const std::vector<ReportRow>& Rows() const { return rows_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;

 private:
  CCell* cell_ = nullptr;
  std::vector<ReportRow> rows_;
  QTreeWidget* list_ = nullptr;
};

class CViewHierarchyDlg : public platform::ui::CDialog {
 public:
  enum : int { kTree = 1152, kFindNext = 1388 };
  explicit CViewHierarchyDlg(QWidget* parent = nullptr);
  ~CViewHierarchyDlg() override;
  // Before the modal run: the open project (null: an empty tree), the calling document's edit cell, the
  // instance whose cell is sought (may be null) and whether to seek it at once.
  void SetContext(CProject* project, CCell* edit_cell, CInstance* instance, int search);
  // The selected node of the tree's model (CHierarchyTree::kNone when none).
  int SelectedNode() const { return selected_; }
  CHierarchyTree* Tree() const { return tree_.get(); }
  // The texts from the root down to the selected item, joined by "/".
  std::string SelectedPath() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  QTreeWidgetItem* ItemOf(int node);
  void Fill(int node);
  void Select(int node);
  std::string SoughtName() const;

  CProject* project_ = nullptr;
  CCell* edit_cell_ = nullptr;
  CInstance* instance_ = nullptr;
  int search_ = 0;
  std::unique_ptr<CHierarchyTree> tree_;
  std::vector<QTreeWidgetItem*> items_;  // by node; null until made
  int selected_ = CHierarchyTree::kNone;
  QTreeWidget* view_ = nullptr;
};

// Installs the report dialogs under their command words: "Status" and "SelectStatus" (args[0] the mode
// word, extra the CCell*), "CellInformation" (extra the CCell*) and "ViewHierarchy" (extra a ViewHierarchyDialogValues),
// each answering done after its modal run (cancel when a Status cell could not be loaded).
void InstallReportDialogs(CCommandDialogs& dialogs, QWidget* parent);
