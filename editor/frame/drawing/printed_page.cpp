/*
 * Lays out the title block in page pixels and paints it with the frame onto one horizontal band of
 * the page. TitleBlockCells alone decides boxes and texts; DrawFrameAndTitle moves them up by
 * band_top and skips cells outside the band. A page painted in several bands needs the same
 * options, name and `now` in each call, or a cell cut by a band edge would not match its other
 * half.
 */
#include "editor/frame/drawing/printed_page.h"

#include <cmath>

namespace {

using platform::PixRect;

platform::Pen FramePen() { return {platform::PenStyle::kSolid, 3, 0, true}; }

}  // namespace

// At 600 dpi 8 x 600 / 72 is 66.67, which gives -67.
int TitleFontHeight(int dpi_y) { return -int(std::lround(8.0 * dpi_y / 72.0)); }

std::vector<TitleCell> TitleBlockCells(const PrintPageMetrics& page, const PrintOptions& options,
                                       const std::string& cell_name, std::time_t now) {
  std::vector<TitleCell> cells;
  const int pw = page.width, ph = page.height, lx = page.dpi_x, ly = page.dpi_y;
  if (options.tag_type == 0) {
    int f = 0;
    // Works upwards from the page's bottom, f growing by ly for each row shown. Dividing the
    // running sum by 3 makes one row's top the next one's bottom: at ly = 200 the tops lie 66 and
    // 133 pixels up, with no gap from rounding.
    for (int row = 2; row >= 0; --row) {
      const PrintLabelRow& label = options.labels[size_t(row)];
      if (label.kind == kPrintLabelNone) continue;
      const int top = ph - (ly + f) / 3, bottom = ph - f / 3;
      const int left = pw - 2 * lx, divider = pw - (3 * lx) / 2;
      const auto [name, value] = PrintLabelTexts(label, cell_name, now);
      // The label goes in before its value: DrawFrameAndTitle takes odd indexes as value cells and
      // looks one back for the label.
      cells.push_back({{left - 5, top, divider - 5, bottom}, name});
      cells.push_back({{divider - 5, top, pw - 5, bottom}, value});
      f += ly;
    }
    return cells;
  }
  for (int row = 0; row < 3; ++row) {
    const PrintLabelRow& label = options.labels[size_t(row)];
    if (label.kind == kPrintLabelNone) continue;
    const auto [name, value] = PrintLabelTexts(label, cell_name, now);
    const std::string text = label.kind == kPrintLabelCustom ? name + " " + value : value;
    // A page 3010 pixels wide has its thirds start at 5, 1005 and 2005. The row number picks the
    // third, so a row of kind None leaves its third blank.
    cells.push_back({{5 + row * (pw - 10) / 3, ph - ly / 2, 5 + (row + 1) * (pw - 10) / 3, ph}, text});
  }
  return cells;
}

void DrawFrameAndTitle(platform::Painter& band, const PrintPageMetrics& page, const PrintOptions& options,
                       const std::string& cell_name, std::time_t now, int band_top) {
  const int pw = page.width, ph = page.height;
  const auto y = [band_top](int page_y) { return page_y - band_top; };
  band.SaveState();
  band.SetRasterOp(platform::RasterOp::kCopy);
  band.SetPen(FramePen());
  band.SetBrush({platform::BrushStyle::kNull, 0, {}});
  band.SetTextColor(0);
  band.SetBackgroundOpaque(false);
  if (options.frame) band.Polyline({{5, y(5)}, {pw - 5, y(5)}, {pw - 5, y(ph)}, {5, y(ph)}, {5, y(5)}});
  platform::FontSpec font;
  font.family = "Arial";
  font.height = TitleFontHeight(page.dpi_y);
  band.SetFont(font);
  const unsigned flags = platform::kTextCenter | platform::kTextVCenter | platform::kTextSingleLine;
  const std::vector<TitleCell> cells = TitleBlockCells(page, options, cell_name, now);
  for (size_t i = 0; i < cells.size(); ++i) {
    const PixRect& b = cells[i].box;
    // The box line lies one row above the cell, hence b.top - 1: a cell that starts right below
    // the band still has its top line in it.
    if (b.bottom <= band_top || b.top - 1 >= band_top + band.Bounds().Height()) continue;
    band.DrawText({b.left, y(b.top), b.right, y(b.bottom)}, cells[i].text, flags);
    // The tag box frames each row and its value cell, one pixel above the row.
    if (options.tag_type == 0 && i % 2 == 1) {
      const PixRect& label = cells[i - 1].box;
      band.Polyline({{label.left, y(b.top - 1)}, {b.right, y(b.top - 1)}, {b.right, y(b.bottom)},
                     {label.left, y(b.bottom)}, {label.left, y(b.top - 1)}});
      band.Polyline({{b.left, y(b.top - 1)}, {b.right, y(b.top - 1)}, {b.right, y(b.bottom)}, {b.left, y(b.bottom)},
                     {b.left, y(b.top - 1)}});
    }
  }
  band.RestoreState();
}
