#pragma once
// The cell-name rules with the project lookups the name dialogs add to them. One implementation serves
// every rule: the typed commands' two rules (declared with the document, kCellNameNew and
// kCellNameRename) and the dialogs' two below.

#include <string>

class CCell;
class CProject;

// What a name dialog's OK applies (Rename Cell, Save Cell As, Make Cell): blanks and tabs at both ends
// removed, an empty name refused ("Cell name is empty."), the length, reserved-name (the text with
// "\n So you can't use it") and character rules; then, with a project, a cell of that name in the project
// or its libraries (any case) refuses the name unless it is a placeholder spelled exactly the same, and,
// with a given cell, a placeholder of that name the cell places (directly or below) refuses it as
// circular, naming both cells.
inline constexpr int kCellNameDialog = 2;
// What the new-cell dialog's OK applies before its own lookup: no trimming, an empty name passes, then
// the length, reserved-name (dialog text) and character rules.
inline constexpr int kCellNameNewDialog = 3;

// 1 when the name may be used, 0 after the message box of the first rule it breaks. `project` and `cell`
// are read by kCellNameDialog only (either may be null); `checked` receives the name as checked (trimmed
// under kCellNameDialog). The lookups go through the project's name index and one walk of the given
// cell's subtree.
int CheckCellName(const std::string& name, int rule, const CProject* project, const CCell* cell,
                  std::string* checked = nullptr);
