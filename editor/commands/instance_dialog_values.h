#pragma once
// The records the instance and hierarchy dialogs hand back through the command dialog seam (in
// CDialogValues::extra), and the typed arguments the Instance dialog's placement completes its command
// with.

#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "geometry/geo_text.h"

class CCell;

// The Instance dialog's values after OK. Distances and the position in micrometres, rotation in degrees.
struct InstanceDialogValues {
  std::string cell;
  double rotation = 0;
  double scale = 1;
  int reflect = 0;
  int columns = 1, rows = 1;
  std::string distance_type = "spacing";  // or "interval"
  double dx = 0, dy = 0;
  int use_position = 0;
  double x = 0, y = 0;
  // The Project pane's form: no dialog was shown, the instance tool places the cell wherever the user
  // clicks, whatever the reference point.
  int start_tool = 0;
};

// "name x,y rotation scale Yes|No columns rows type dx dy" for a placement at (x, y) micrometres.
inline std::vector<std::string> InstanceDialogArgs(const InstanceDialogValues& v, double x, double y) {
  return {v.cell,
          FormatMicrons(x) + "," + FormatMicrons(y),
          DialogNumber(v.rotation),
          DialogNumber(v.scale),
          v.reflect ? "Yes" : "No",
          std::to_string(v.columns),
          std::to_string(v.rows),
          v.distance_type,
          FormatMicrons(v.dx),
          FormatMicrons(v.dy)};
}

// Replace Instance after OK: the cells whose instances of `from` come to place `to` (only cells that
// place `from`, and a replacement the hierarchy takes without a cycle).
struct ReplaceInstanceDialogValues {
  std::vector<CCell*> cells;
  std::string from, to;
};
