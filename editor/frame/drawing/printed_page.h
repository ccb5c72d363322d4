#pragma once
// The frame and title block of a printed page, in page pixels. The frame is a 3-pixel black line 5
// pixels in from the left, top and right edges down to the bottom edge. The title block is either a tag
// box of up to three rows at the bottom right (each row a third of an inch high, a half-inch label cell
// and an inch-and-a-half value cell, the rows stacked from the bottom edge, row 1 on top, rows of kind
// None taking no space) or a single line along the bottom, the page width between the margins cut into
// thirds for rows 1, 2 and 3. Texts are Arial of 8 points at the page's vertical resolution.

#include <ctime>
#include <string>
#include <vector>

#include "editor/frame/drawing/print_geometry.h"
#include "platform/base/painter.h"

// One written cell of the title block: its box in page pixels and its text; `framed` for the tag box's
// rectangles.
struct TitleCell {
  platform::PixRect box;
  std::string text;
  bool operator==(const TitleCell&) const = default;
};

// The cells the title block writes, in drawing order.
std::vector<TitleCell> TitleBlockCells(const PrintPageMetrics& page, const PrintOptions& options,
                                       const std::string& cell_name, std::time_t now);
// The font height of the block: -(8 x dpi_y / 72), rounded.
int TitleFontHeight(int dpi_y);
// Draws the frame (when on) and the title block onto `band`, whose row 0 is page row `band_top`.
void DrawFrameAndTitle(platform::Painter& band, const PrintPageMetrics& page, const PrintOptions& options,
                       const std::string& cell_name, std::time_t now, int band_top);
