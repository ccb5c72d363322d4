#pragma once
// What the Attribute dialog shows and checks, without widgets: the fields filled from a selection (a
// field carries a value only when every object it concerns shares it), the measurements of the
// property list, the field checks in the order the dialog reports them and the outline of a rectangle
// whose size was changed from its Width or Height row.

#include <string>
#include <vector>

#include "editor/commands/attribute_texts.h"
#include "geometry/geo_types.h"

class CObj;

// Which field groups a selection enables.
struct CAttributeKinds {
  bool shape = false;     // rectangle or polygon
  bool path = false;
  bool label = false;
  bool instance = false;
  bool circle = false;    // circles, arcs and donuts
  bool ellipse = false;
  bool Layered() const { return shape || path || label || circle || ellipse; }
};

// The fill of the dialog's fields. Texts as the edits show them (the label text with CR LF line ends);
// `layer` and `cell` are the common names (empty when they differ), indices -1 where the combo stays
// without selection.
struct CAttributeFill {
  CAttributeKinds kinds;
  int count = 0;
  CAttributeTexts texts;
  // The extension fields take input only for the custom-extension type.
  bool extensions_enabled = false;
  // Exactly one rectangle, polygon or path.
  bool edit_vertices = false;
  int instance_count = 0;
  // " (#12)", " (Group #5)" or empty.
  std::string caption_suffix;
};

// One pass over the objects; `layer_names` gives the name of each layer index (empty when it has none).
CAttributeFill FillAttributeFields(const std::vector<const CObj*>& objects, const std::vector<std::string>& layer_names);

// --- measurements (micrometres, square micrometres) ---
double PropertyObjectArea(const CObj& object);
double ObjectPerimeter(const CObj& object);
double PathCentreLength(const CObj& path);

// The eight rows of the property list: "Area", "Perimeter", "Vertices", "Width", "Height", "Length",
// "LeftBottom", "RightTop", each with its value text (empty when the quantity is not above 0). With
// `pending` set, Width and Height show `pending_width` and `pending_height` (micrometres).
struct CPropertyRow {
  std::string name;
  std::string value;
};
std::vector<CPropertyRow> PropertyRows(const std::vector<const CObj*>& objects, bool pending = false,
                                       double pending_width = 0, double pending_height = 0);
// The rows as the older text form: "Name : value\r\n" each.
std::string PropertyText(const std::vector<CPropertyRow>& rows);

// The first failing check of the dialog's fields, or an empty text. A checked text must read as one
// whole number (integers: digits and '-', reals: digits, '-' and '.'); blank fields are not checked.
std::string ValidateAttributeTexts(const CAttributeTexts& texts);

// The five-point outline (database units) of the rectangle `box` resized to `width` by `height`
// micrometres: `width_fix` 0 keeps the left side, 1 the centre, 2 the right; `height_fix` 0 the top,
// 1 the centre, 2 the bottom.
std::vector<Point> RectangleShapeOutline(const Rect& box, double width, double height, int width_fix, int height_fix);
