#pragma once
// The rows of the Cell Information and Status dialogs, built without a window: a cell's file facts, its
// extent and its objects counted by kind, by placed cell and by layer, over the whole cell or its
// selection. The values are those at the time of the call.

#include <cstdint>
#include <string>
#include <vector>

class CCell;
class CCommandLayerPane;

struct ReportRow {
  std::string name;
  std::string value;
  bool operator==(const ReportRow&) const = default;
};
struct ReportGroup {
  std::string name;
  std::vector<ReportRow> rows;
};

// Local time as "%Y-%m-%d  %p  %I:%M:%S" (two blanks apart), or "%Y-%m-%d" with `date_only`.
std::string FormatReportTime(int64_t ns_since_epoch, bool date_only);

// "Cell", "File Path", "File Size", "File Created", "Last Modified", "Last Accessed". A cell file that
// cannot be examined (never saved, no project) gives its path, "0 bytes" and empty dates.
std::vector<ReportRow> CellInfoRows(const CCell& cell);

enum StatusMode : int { kStatusCell = 0, kStatusSelection = 1 };
// "CellStatus" gives kStatusCell, "SelectedOBJsStatus" kStatusSelection (without regard to case); any
// other word leaves `mode`.
int StatusModeOfWord(const std::string& word, int mode);
// The dialog's caption for a mode: "Status" or "Select Status".
const char* StatusCaption(int mode);

// The groups of the Status dialog for the cell (mode kStatusCell) or its selection, in one pass over the
// objects. A swapped-out cell is loaded first; when that fails the answer is false (the load said why)
// and no group is made. Layers are named by the pane (a slot without a name has no row); without a pane
// there is no layer group.
bool BuildCellStatus(CCell& cell, int mode, const CCommandLayerPane* layers, std::vector<ReportGroup>* groups);
