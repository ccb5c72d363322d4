/*
 * Converts a layer's stored values to the texts of the property list, and typed texts back to
 * numbers. Display, labels and editing rules are all chosen by row number, and a row outside the
 * list gives an empty text, -1 or false. In the other direction the parsers reject malformed input
 * with nullopt, and MicronsToUnits turns a parsed length into the integer units that the display
 * divides again. No function keeps state between calls.
 */
#include "editor/technology/ui/tech_property_rows.h"

#include <cmath>
#include <limits>

#include "platform/base/text.h"

namespace {

// The order must match TechPropertyRow, because the row number is the index.
const char* const kLabels[kPropRowCount] = {"Layer Name", "CIF Name",  "GDS Number", "DXF Name",  "Path Width",
                                            "Path Type",  "Path Ext1", "Path Ext2",  "Data Type", "Text Size"};

// One unit is a thousandth of a micrometre, so 1250 shows as "1.250".
std::string Microns(int units) { return platform::StrFormat("%.3f", units * 0.001); }

// Empty text fails, which is how ParsePlainInt comes to demand at least one digit.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

const char* TechPropertyLabel(int row) { return row >= 0 && row < kPropRowCount ? kLabels[row] : ""; }

std::string FormatTechProperty(const LayerDef& def, int row) {
  switch (row) {
    case kPropLayerName: return def.name;
    case kPropCifName: return def.cif_name;
    case kPropGdsNumber: return platform::StrFormat("%d", def.gds_number);
    case kPropDxfName: return def.dxf_name;
    case kPropPathWidth: return Microns(def.path_width);
    case kPropPathType: return platform::StrFormat("%d", def.path_type);
    case kPropPathExt1: return Microns(def.path_ext1);
    case kPropPathExt2: return Microns(def.path_ext2);
    case kPropDataType: return platform::StrFormat("%d", int(def.datatype));
    case kPropTextSize: return platform::StrFormat("%.1f", def.text_size);
    default: return "";
  }
}

int TechPropertyCharClass(int row) {
  switch (row) {
    case kPropCifName:
    case kPropDxfName: return 0;
    case kPropGdsNumber:
    case kPropDataType: return 2;
    case kPropPathWidth:
    case kPropPathExt1:
    case kPropPathExt2:
    case kPropTextSize: return 1;
    default: return -1;
  }
}

const std::vector<std::string>& PathTypeEntries() {
  static const std::vector<std::string> entries = {"0: Square-end", "1: Round-end", "2: Square-end,ext(half width",
                                                   "4: Square-end,ext(custom)"};
  return entries;
}

// The result is a list position and not the path type: type 4 sits at position 3, since there is
// no type 3. Reading just the first character accepts both "4" and the full entry text; empty or
// other text also gives 3.
int PathTypeEntryFor(const std::string& value_text) {
  const char c = value_text.empty() ? '\0' : value_text[0];
  return c == '0' ? 0 : c == '1' ? 1 : c == '2' ? 2 : 3;
}

bool TechPropertyEditable(int row, int selected_layers, const std::string& path_type_text) {
  // The layer name is row 0, so this comparison turns away negative rows as well.
  if (row <= kPropLayerName || row >= kPropRowCount) return false;
  if (row == kPropPathExt1 || row == kPropPathExt2)
    return selected_layers == 1 && !path_type_text.empty() && path_type_text[0] == '4';
  return true;
}

std::optional<int> ParsePlainInt(const std::string& text) {
  if (!AllDigits(text)) return std::nullopt;
  long long v = 0;
  for (char c : text) {
    v = v * 10 + (c - '0');
    // Checking after each digit stops long input before the accumulator itself can overflow.
    // 2147483647 passes, while 2147483648 fails on its last digit.
    if (v > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return int(v);
}

std::optional<double> ParsePlainReal(const std::string& text) {
  const size_t dot = text.find('.');
  // Without a dot, find returns npos and substr takes the whole text. A second dot ends up in the
  // fraction, where AllDigits rejects it.
  const std::string whole = text.substr(0, dot);
  const std::string part = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  // One side may be missing, so "5." and ".5" are read, but "." alone is not.
  if (whole.empty() && part.empty()) return std::nullopt;
  if ((!whole.empty() && !AllDigits(whole)) || (!part.empty() && !AllDigits(part))) return std::nullopt;
  double v = 0;
  for (char c : whole) v = v * 10 + (c - '0');
  double weight = 0.1;
  for (char c : part) v += (c - '0') * weight, weight *= 0.1;
  // A metre is far beyond any length or size a layer has; beyond it lengths would overflow as units.
  if (v > 1e6) return std::nullopt;
  return v;
}

int MicronsToUnits(double microns) {
  // A tenth of the unit absorbs the decimal digits' binary error, so 0.0005 rounds up as typed.
  const double units = microns * 1000.0;
  // Negative values are rounded by magnitude and get their sign back, because floor alone would
  // take -0.5 to 0. So -0.0005 micrometres becomes -1 unit, mirroring 0.0005.
  return int(units < 0 ? -std::floor(-units + 0.5 + 1e-9) : std::floor(units + 0.5 + 1e-9));
}

std::string NormalLayerTitle(const std::vector<std::string>& names) {
  if (names.size() < 2) return "Normal layer Single Selection : " + (names.empty() ? std::string() : names[0]);
  std::string t = "Normal layer multi selection : " + names[0];
  // At most four names are listed. Three give "A, B, C [3 Selected]", five give "A, B, C, D.... [5
  // Layer Selected]".
  for (size_t i = 1; i < names.size() && i < 4; ++i) t += ", " + names[i];
  if (names.size() <= 4) return t + platform::StrFormat(" [%d Selected]", int(names.size()));
  return t + platform::StrFormat(".... [%d Layer Selected]", int(names.size()));
}

std::string SelectedLayerTitle(const std::vector<std::string>& names) {
  if (names.size() < 2) return "Selected layer Single Selection : " + (names.empty() ? std::string() : names[0]);
  std::string t = "Selected layer : " + names[0] + ", " + names[1];
  // Two names are shown at most; the two dots mark that more are selected, as in "A, B.. [3
  // Selected]".
  return t + platform::StrFormat(names.size() == 2 ? " [%d Selected]" : ".. [%d Selected]", int(names.size()));
}
