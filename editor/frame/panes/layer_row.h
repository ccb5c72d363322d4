#pragma once
// How one row of the layer list looks: the background, a swatch of the layer in its outline pen and fill
// pattern (or its hatch in hatch mode), and the layer's name centred over it on a box of the background
// colour. Drawn on a platform::Painter so the pixels can be checked without a window. Qt-free.

#include "editor/technology/layer_def.h"
#include "platform/base/painter.h"

// The list's colour slots a row uses (the technology's system colours 0 to 3).
struct LayerRowColors {
  platform::Color background = 0xFFFFFF;  // slot 0
  platform::Color foreground = 0;         // slot 1
  platform::Color text = 0;               // slot 2
  platform::Color noselect = 0x808080;    // slot 3
};

// The font of the rows' names.
platform::FontSpec LayerRowFont();
// Black or white, whichever stands out from `c`.
platform::Color ContrastingColor(platform::Color c);

// Draws the row `rect` (right and bottom exclusive) for `record` (nothing for null). A visible record
// gets its swatch one pixel inside the row: outline pen, and the fill brush when it is filled; in
// `hatch_mode` the layer's hatch plug-in draws instead of the brush, filled or not, with a thin pen in
// the layer colour (a pattern without a plug-in keeps its brush, so the row never loses its fill). An
// invisible record shows only its name. `highlighted` (the list's selected row) inverts the name box
// (background colour on the foreground, or on the noselect colour for an unselectable layer) and frames
// the row in the foreground colour; otherwise the name is in the text colour, or the noselect colour
// for an unselectable layer. The painter's tools are as before afterwards.
void DrawLayerRow(platform::Painter& dc, const platform::PixRect& rect, const LayDrawInfo* record,
                  const LayerRowColors& colors, bool hatch_mode, bool highlighted);
