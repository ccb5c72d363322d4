#pragma once
// What the Instance dialog and the Cells picker share of their cell trees: the cells left out of a tree
// (one upward walk), a project's plain cells in name order, and items bound to their cells (folder and
// library items carry none) with the Project pane's images.

#include <QIcon>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class CCell;
class CProject;
class QTreeWidget;
class QTreeWidgetItem;

// Tree images of the Project pane's strip: 0 the project, 1 a closed folder, 2 an open folder,
// 3 a library, 4..13 cells (6 a project cell, 7 a library cell; CellImageOfFlags by state).
enum CellTreeImage : int { kTreeProject = 0, kTreeClosedFolder = 1, kTreeOpenFolder = 2, kTreeLibrary = 3,
                           kTreeProjectCell = 6, kTreeLibraryCell = 7 };
const QIcon& CellTreeIcon(int image);

// `cell` and every cell that places it, directly or through other cells (empty for null).
std::unordered_set<const CCell*> SelfAndAncestors(const CCell* cell);

// The project's own plain cells (neither shadowed nor placeholders) not in `left_out`, ordered by name
// without regard to case (then by bytes).
std::vector<CCell*> SortedPlainCells(const CProject& project, const std::unordered_set<const CCell*>* left_out = nullptr);

// Orders cells by name as SortedPlainCells does (equal names keep their order).
void SortCellsByName(std::vector<CCell*>* cells);

// The cell an item is bound to; null for folder, library and project items.
CCell* CellOfItem(const QTreeWidgetItem* item);
// The image an item was given.
int ImageOfItem(const QTreeWidgetItem* item);
void SetItemImage(QTreeWidgetItem* item, int image);
// A new item (not yet in a tree) with its text and image, bound to `cell` when given.
QTreeWidgetItem* NewTreeItem(const std::string& text, int image, CCell* cell = nullptr);
// Puts `item` under `parent`, or at the top of `tree` when `parent` is null.
QTreeWidgetItem* AddTreeItem(QTreeWidget* tree, QTreeWidgetItem* parent, QTreeWidgetItem* item);
// The item bound to the cell of that name (not a folder or library item), null when none.
QTreeWidgetItem* FindCellItem(QTreeWidget* tree, const std::string& name);
// One item per cell, in the order given, under `parent` (the top level when null), in one insertion.
void AddCellItems(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<CCell*>& cells,
                  const std::function<int(const CCell&)>& image);
