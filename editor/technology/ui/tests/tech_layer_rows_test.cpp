/*
 * Checks three things behind the layer list: how clicks change the row selection, which pixels a
 * drawn row leaves, and which colours the palette hands out. The selection test is a table where
 * each case rebuilds a six-row selection, applies one click and compares the selected rows, the
 * current row and the anchor. The drawing test paints a row into memory and reads single pixels
 * back, so it depends on the exact geometry of the row.
 */
#include "editor/technology/ui/tech_layer_rows.h"

#include <gtest/gtest.h>

#include "editor/technology/layer_palette.h"
#include "platform/ui/app_start.h"
#include "platform/ui/raster_painter.h"

namespace {

// The modifiers default to off so that plain cases can leave them out. They are passed on for left
// and double clicks only; RightClick takes just the row.
struct Click {
  enum Kind { kLeft, kRight, kDouble } kind;
  int row;
  bool ctrl = false, shift = false;
};

// Current row and anchor are listed apart from the selection because they move independently. A
// plain double click on row 4 ends with current 4 but keeps anchor 1, although row 1 is no longer
// selected.
struct SelectionCase {
  const char* what;
  std::vector<int> start;  // selected rows before
  int current, anchor;
  Click click;
  std::vector<int> selected;  // after
  int new_current, new_anchor;
};

TEST(TechLayerSelection, ClickRules) {
  const SelectionCase cases[] = {
      {"plain click selects alone", {1, 2}, 2, 1, {Click::kLeft, 4}, {4}, 4, 4},
      {"ctrl on the only selected row keeps it", {3}, 3, 3, {Click::kLeft, 3, true}, {3}, 3, 3},
      {"ctrl adds a row", {3}, 3, 3, {Click::kLeft, 5, true}, {3, 5}, 5, 5},
      {"ctrl removes the current row: the first remaining becomes current", {1, 3, 5}, 5, 5, {Click::kLeft, 5, true}, {1, 3}, 1, 1},
      {"ctrl removes another row: the anchor becomes current", {1, 3, 5}, 5, 3, {Click::kLeft, 1, true}, {3, 5}, 3, 3},
      {"ctrl with shift acts as ctrl", {2}, 2, 2, {Click::kLeft, 0, true, true}, {0, 2}, 0, 0},
      {"shift on the anchor keeps everything", {2, 3}, 3, 2, {Click::kLeft, 2, false, true}, {2, 3}, 3, 2},
      {"shift below the anchor selects the range", {2}, 2, 2, {Click::kLeft, 5, false, true}, {2, 3, 4, 5}, 5, 2},
      {"shift above the anchor too", {4}, 4, 4, {Click::kLeft, 1, false, true}, {1, 2, 3, 4}, 1, 4},
      {"right click inside a selection keeps it", {1, 2, 3}, 3, 1, {Click::kRight, 2}, {1, 2, 3}, 3, 1},
      {"right click outside selects alone", {1, 2}, 2, 1, {Click::kRight, 5}, {5}, 5, 5},
      {"double click selects alone", {1, 2}, 2, 1, {Click::kDouble, 4}, {4}, 4, 1},
      {"ctrl double click inside only makes current", {1, 2, 3}, 3, 1, {Click::kDouble, 1, true}, {1, 2, 3}, 1, 1},
      {"shift double click outside adds", {1}, 1, 1, {Click::kDouble, 4, false, true}, {1, 4}, 4, 1},
  };
  for (const SelectionCase& c : cases) {
    CTechLayerSelection s;
    // Six rows, numbered 0 to 5, so no case may name a higher row. The object is new for each
    // case, which keeps one click from affecting the next.
    s.Reset(6);
    for (int r : c.start) s.SetSelected(r, true);
    // Current and anchor are written after the rows, so the values from the table are the last
    // state set before the click.
    s.SetCurrent(c.current);
    s.SetAnchor(c.anchor);
    bool hit = false;
    switch (c.click.kind) {
      case Click::kLeft: hit = s.LeftClick(c.click.row, c.click.ctrl, c.click.shift); break;
      case Click::kRight: hit = s.RightClick(c.click.row); break;
      case Click::kDouble: hit = s.DoubleClick(c.click.row, c.click.ctrl, c.click.shift); break;
    }
    EXPECT_TRUE(hit) << c.what;
    // The vectors are compared in order, so rows must come back ascending and not in click order:
    // adding row 0 to {2} expects {0, 2}.
    EXPECT_EQ(s.SelectedRows(), c.selected) << c.what;
    EXPECT_EQ(s.Current(), c.new_current) << c.what;
    EXPECT_EQ(s.Anchor(), c.new_anchor) << c.what;
  }
  // With no rows even row 0 is out of range: both clicks report false and the current row stays
  // -1, meaning none.
  CTechLayerSelection empty;
  empty.Reset(0);
  EXPECT_FALSE(empty.LeftClick(0, false, false));
  EXPECT_FALSE(empty.RightClick(0));
  EXPECT_EQ(empty.Current(), -1);
}

// A layer record with a solid fill, a blue outline and a green selected outline.
LayDrawInfo Record() {
  LayDrawInfo r;
  r.name = "poly";
  // Colours are 0xBBGGRR here, so this fill is red and the 0xFF0000 outline below is blue. Fill,
  // outline and selected outline all differ, so one pixel tells which of them was drawn.
  r.fill_color = 0x0000FF;
  r.fill_brush.style = platform::BrushStyle::kSolid;
  r.fill_brush.color = 0x0000FF;
  r.line_pen.color = 0xFF0000;
  r.line_pen.width = 1;
  r.line_pen_sel.color = 0x00FF00;
  r.line_pen_sel.width = 1;
  return r;
}

TEST(TechLayerRow, SamplesAndLooksLandWhereTheViewSays) {
  platform::ui::TestApplication();
  LayerDef def;
  def.cif_name = "CPG";
  const TechListColors colors = {0xFFFFFF, 0x000000, 0x000000};
  // Paints one 200 by 25 row and returns the painter after End, ready for GetPixel. The initial
  // 0x808080 matches none of the expected colours.
  auto draw = [&](TechRowLook look) {
    auto dc = std::make_unique<platform::ui::CRasterPainter>(200, 25, 0x808080);
    DrawTechLayerRow(*dc, {0, 0, 200, 25}, Record(), def, colors, look);
    dc->End();
    return dc;
  };
  {
    auto dc = draw({});
    // Without the detail view each sample gets half of the 200 pixels. Sample A starts at 0 and B
    // at 100, and the outline lies one pixel inside, hence x = 1 and x = 101.
    EXPECT_EQ(dc->GetPixel(1, 1), 0xFF0000u) << "sample A's outline one pixel inside";
    EXPECT_EQ(dc->GetPixel(5, 12), 0x0000FFu) << "sample A's fill";
    EXPECT_EQ(dc->GetPixel(190, 12), 0xFFFFFFu) << "sample B has no fill";
    EXPECT_EQ(dc->GetPixel(101, 1), 0xFF0000u) << "sample B's outline in the right half";
    EXPECT_EQ(dc->GetPixel(0, 0), 0xFFFFFFu) << "an unselected row has no frame";
  }
  {
    TechRowLook look;
    look.detail_view = true;
    auto dc = draw(look);
    EXPECT_EQ(dc->GetPixel(5, 12), 0x0000FFu) << "sample A in the first quarter";
    // In the detail view a sample is a quarter wide, 50 pixels, so B's outline moves to 50 + 1 =
    // 51. Pixel 120 lies in the third quarter, 100 to 149, and keeps the background.
    EXPECT_EQ(dc->GetPixel(51, 1), 0xFF0000u) << "sample B starts at the second quarter";
    EXPECT_EQ(dc->GetPixel(120, 1), 0xFFFFFFu) << "no sample in the third quarter";
  }
  {
    TechRowLook look;
    look.selected_look = true;
    look.selected = true;
    auto dc = draw(look);
    EXPECT_EQ(dc->GetPixel(1, 1), 0x00FF00u) << "the selected outline";
    EXPECT_EQ(dc->GetPixel(5, 12), 0xFFFFFFu) << "no samples in the selected look";
    EXPECT_EQ(dc->GetPixel(0, 0), 0x000000u) << "a selected row is framed in the foreground colour";
  }
}

TEST(LayerPalette, OneTableForBothEditors) {
  const struct {
    int index;
    platform::Color value;
  } entries[] = {{0, 0xFFFFFF},   {1, 0xFF9933},   {16, 0xFFCC99}, {125, 0x990000},
                 {126, 0x001100}, {212, 0x99CC99}, {244, 0x99CC66}, {255, 0x000000},
                 {29, 0xDD0000},  {47, 0x000055},  {159, 0x444444}, {208, 0xFF9999}};
  for (const auto& e : entries) EXPECT_EQ(LayerPalette(e.index), e.value) << e.index;

  // The seed is both input and output: the colour at the seed is returned and the seed is left one
  // past the entry used. Entry 255 is black, so the seed becomes 256.
  int seed = 255;
  EXPECT_EQ(NextPaletteColor(&seed, 0xFFFFFF), 0x000000u);
  EXPECT_EQ(seed, 256);
  // Past the end starts again at 0, which is the white background here: skipped.
  EXPECT_EQ(NextPaletteColor(&seed, 0xFFFFFF), 0xFF9933u);
  EXPECT_EQ(seed, 2);
  // A negative seed also starts at entry 0. The background is black this time, so white is not
  // skipped and the seed ends at 1.
  seed = -4;
  EXPECT_EQ(NextPaletteColor(&seed, 0), 0xFFFFFFu);
  EXPECT_EQ(seed, 1);
}

}  // namespace
