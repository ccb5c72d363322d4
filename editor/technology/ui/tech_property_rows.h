#pragma once
// The Qt-free side of a technology editor's property list: its ten rows, how each shows a layer's
// value, which rows may be edited, how typed numbers are read, and the title lines of the look dialogs.

#include <optional>
#include <string>
#include <vector>

#include "editor/technology/layer_def.h"

enum TechPropertyRow : int {
  kPropLayerName = 0,
  kPropCifName,
  kPropGdsNumber,
  kPropDxfName,
  kPropPathWidth,
  kPropPathType,
  kPropPathExt1,
  kPropPathExt2,
  kPropDataType,
  kPropTextSize,
  kPropRowCount
};

// The label of column 0 ("Layer Name" ... "Text Size").
const char* TechPropertyLabel(int row);
// The value of column 1 for `def`: names as stored, "%d" numbers, lengths in micrometres "%.3f", the
// text size "%.1f".
std::string FormatTechProperty(const LayerDef& def, int row);
// The in-place editor's character class (platform/ui CListItemEdit): 0 names, 1 real numbers, 2
// integers; -1 for rows edited otherwise (the name and the path type).
int TechPropertyCharClass(int row);
// The four entries of the path type's drop-down list, and the entry a value text starts on.
const std::vector<std::string>& PathTypeEntries();
int PathTypeEntryFor(const std::string& value_text);
// Whether a click on `row` opens an editor: never the name; the extensions only with exactly one layer
// selected whose path type text starts with "4".
bool TechPropertyEditable(int row, int selected_layers, const std::string& path_type_text);

// A plain decimal number as typed or pasted: digits only (an integer) or digits with one "." (a real);
// no sign, no blanks, at least one digit. nullopt otherwise, for integers beyond 2^31 - 1 and for reals
// beyond 10^6.
std::optional<int> ParsePlainInt(const std::string& text);
std::optional<double> ParsePlainReal(const std::string& text);
// Micrometres to database units, rounded half away from zero.
int MicronsToUnits(double microns);

// The caption of the look dialogs for the selected layer names (in row order).
std::string NormalLayerTitle(const std::vector<std::string>& names);
std::string SelectedLayerTitle(const std::vector<std::string>& names);
