#pragma once
// The Attribute dialog's answer as the command receives it through the dialog seam, and its conversion
// into the attribute change record (the command's own reading of the texts, Qt-free).

#include <string>
#include <vector>

#include "editor/document/edit_records.h"

// The Attribute dialog's answer as the dialog holds it: its edit texts (blank: unchanged, lengths in
// micrometres, angles in degrees), its list indices (-1: none chosen), the texts of the chosen layer and
// cell items, the pending outline (database units) and the view-level-only flag.
struct CAttributeTexts {
  std::string layer, cell;
  std::string datatype, path_width, begin_extension, end_extension;
  int path_type = -1;      // 0..3 of "0: Square-end" .. "4: Square-end,ext(custom)"
  int reflection = -1;     // 0 none, 1 x-axis, 2 y-axis
  int justification = -1;  // 0..8 of "LB" "LM" "LT" "CB" .. "RT"
  std::string x, y, columns, rows, x_spacing, y_spacing, scale, rotation;
  std::string label_text;  // lines as the edit holds them (CR LF or LF)
  std::string view_level;
  std::string circle_x, circle_y, inner_radius, outer_radius, start_angle, end_angle, circle_size;
  std::string ellipse_x, ellipse_y, half_x, half_y, ellipse_rotation, ellipse_size;
  std::vector<Point> vertices;
  int view_level_only = 0;
};

// The change the Attribute command applies, with what travels beside the attribute line.
struct CAttributeDialogResult {
  CAttributeChange change;
  int view_level = -1;  // 0..99, -1 not given
  int view_level_only = 0;
};

// The dialog's texts as the command's record: integers and the path lengths and scale read by their
// leading number, the other reals whole; the path type index 3 as type 4, the justification index as
// its code (h + 4v); the label trimmed of blanks, tabs and line breaks at both ends with every CR gone;
// a view level only as a whole integer 0..99; the four angles reduced into [0, 360).
CAttributeDialogResult AttributeChangeFromTexts(const CAttributeTexts& texts);
