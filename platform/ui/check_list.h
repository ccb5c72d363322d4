#pragma once
// The behaviour of a check-box list (a CReportList with check rows): every box set or cleared at once,
// a double click toggling a row, and a click on the box of a row inside a multiple selection setting
// every selected row to the clicked box's new state.

#include <QRect>
#include <functional>

namespace platform::ui {

class CReportList;

// Checks or clears every row and clears the row highlight ("All Select" / "All Clear").
void SetAllRowsChecked(CReportList* list, bool checked);

// Installs on `list` (extended selection, full rows): a double click on a row toggles its box; a click
// on the box of a selected row while several rows are selected gives all of them the box's new state
// and leaves the selection as it was. Uses the list's click hooks and its double-click signal.
// `changed`, when given, runs after any check change these make.
void MakeCheckList(CReportList* list, std::function<void()> changed = {});

// The rectangle of a row's check box in the list's viewport (empty for no such row).
QRect CheckBoxRect(const CReportList* list, int row);

}  // namespace platform::ui
