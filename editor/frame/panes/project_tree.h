#pragma once
// What the Project pane shows of a project, Qt-free: the tree image of a cell by its state, the cells a
// cell's item lists below it in the hierarchy, and the hierarchy written as text.

#include <string>
#include <vector>

class CCell;
class CProject;

// Tree images: 0 project, 1 closed folder, 2 open folder, 3 library, 4..13 cells by state.
int CellImageOfFlags(unsigned flags);

// The child cells shown below a cell's item: each placed cell once, in the cell's order; a cell already
// on `path` (the item's ancestors, a cell placing itself) gets no item.
std::vector<CCell*> ShownChildren(CCell* cell, const std::vector<const CCell*>& path);

// The hierarchy as text: the root's line (`root` text) and below it `tops`, each cell's children
// indented; `lines` draws the branches, `width` (cut to 9) is the indent, `depth` the levels written
// (-1: all; the root is level 1). The five-line example: root, TOP, A, A1, B. An item whose prefix would
// pass 1,024 bytes is left out with what it places; *cut_below (when given) then receives the deepest
// level written above such an item (0 when nothing was left out).
std::string WriteHierarchyText(const std::string& root, const std::vector<CCell*>& tops, bool lines, int depth,
                               int width, const std::string& first_prefix, const std::string& next_prefix,
                               int* cut_below = nullptr);

// The project's top cells in project order.
std::vector<CCell*> ProjectTopCells(const CProject& project);
