#pragma once
// The Qt-free side of a technology editor's layer list: which rows a click selects, and how a layer's
// row, a stipple's row and a line style's row look on a platform::Painter.

#include <string>
#include <vector>

#include "editor/technology/layer_def.h"
#include "editor/technology/tech_file.h"
#include "platform/base/painter.h"

// The selection of the layer list. Rows are 0..count-1 of the order shown. The anchor is the fixed end
// of a Shift range; the current row is the one whose layer the property list shows (-1 at start). The
// list box's caret is not part of this: clicks never move it.
class CTechLayerSelection {
 public:
  // `count` rows, none selected, no current row.
  void Reset(int count);
  int Count() const { return int(selected_.size()); }
  // Each click answers whether it hit a row (nothing happens in an empty list or beside the rows).
  // Left release: Ctrl (with or without Shift) toggles the row, except the only selected row; Shift
  // selects from the anchor to the row; plain selects the row alone. The row becomes current, and
  // anchor except for Shift; Ctrl removing the current row makes the first remaining one current.
  bool LeftClick(int row, bool ctrl, bool shift);
  // Right release: a row outside the selection becomes the selection alone; one inside keeps it.
  bool RightClick(int row);
  // Double click: plain selects the row alone; with Shift or Ctrl a row outside the selection is added,
  // one inside only becomes current.
  bool DoubleClick(int row, bool ctrl, bool shift);
  // Makes `row` the only selected row, current and anchor (a row outside the list clears all).
  void SelectOnly(int row);
  void ClearSelection();
  void SetSelected(int row, bool on);
  void SetCurrent(int row) { current_ = row; }
  void SetAnchor(int row) { anchor_ = row; }
  bool IsSelected(int row) const { return row >= 0 && row < Count() && selected_[size_t(row)]; }
  std::vector<int> SelectedRows() const;
  int SelectedCount() const;
  int Current() const { return current_; }
  int Anchor() const { return anchor_; }

 private:
  bool Valid(int row) const { return row >= 0 && row < Count(); }
  std::vector<bool> selected_;
  int anchor_ = -1;
  int current_ = -1;
};

// How a layer row is drawn.
struct TechRowLook {
  bool detail_view = false;  // name, CIF name and GDS number in their quarters
  bool selected_look = false;  // the layer's selected outline instead of its samples
  bool selected = false;     // the row is selected: framed, its text inverted
  bool hatch = true;         // the row lies where the hatch sample is drawn (0 to 225 pixels from the top)
};

// The list's eleven colours: 0 the background, 1 the selection frame and highlight, 2 the text.
using TechListColors = std::vector<platform::Color>;

// Draws one row into `rect` (right and bottom exclusive): sample A (the layer's fill and outline) and
// sample B (its hatch and outline) for the normal look, its selected outline for the selected look, and
// the texts. `def` gives the CIF name and GDS number of the detail view. The painter's tools are as
// before afterwards.
void DrawTechLayerRow(platform::Painter& dc, const platform::PixRect& rect, const LayDrawInfo& record,
                      const LayerDef& def, const TechListColors& colors, const TechRowLook& look);

// One row of a stipple chooser: a square filled with the stipple's pattern brush (`fallback`'s, the
// pattern of slot 0, when the stipple has no bitmap), a second square where its hatch binding draws,
// framed, and its name. Highlighted rows show their name inverted.
void DrawStippleRow(platform::Painter& dc, const platform::PixRect& rect, const CStipple& stipple,
                    const CStipple* fallback, bool highlighted);

// One row of a line-style chooser: a horizontal line in the pen style (0 solid .. 5 none) and width,
// black, or in the highlight text colour on the highlight when highlighted.
void DrawLineStyleRow(platform::Painter& dc, const platform::PixRect& rect, int style, int width, bool highlighted);
