/*
 * Checks printing from page arithmetic to pixels on paper. The geometry tests turn a scale or a
 * number of columns and rows into page rectangles in drawing units, and check which requests are
 * refused. The options tests write settings to a profile in a temporary directory and read them
 * back. The last tests compute title cells or draw on a raster page that stands for a printer,
 * then read single pixels. The geometry tests share the two page metrics below, while the painter
 * tests change layer records of their fixture before a painter selects them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/frame/drawing/print_geometry.h"
#include "editor/frame/drawing/print_options.h"
#include "editor/frame/drawing/print_painter.h"
#include "editor/frame/drawing/printed_page.h"
#include "editor/frame/drawing/tests/drawing_fixture.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/raster_painter.h"

namespace {

using platform::Rgb;

constexpr PrintPageMetrics kA4At300{2480, 3508, 300, 300, 256};
// The same sheet at twice the resolution: 4960 / 600 and 2480 / 300 both give 8.27 inches, so a
// length on paper must not change between the two.
constexpr PrintPageMetrics kA4At600{4960, 7016, 600, 600, 256};

PrintOptions ScaleMode(double scale) {
  PrintOptions o;
  o.scale_mode = 1;
  o.scale = scale;
  return o;
}
// Mode 0 works from the page counts and leaves scale at its default; mode 1 above does the
// reverse.
PrintOptions FitMode(int columns, int rows) {
  PrintOptions o;
  o.scale_mode = 0;
  o.columns = columns;
  o.rows = rows;
  return o;
}

TEST(PrintGeometry, AMicrometreAtScale10000PrintsTenMillimetres) {
  for (const PrintPageMetrics& page : {kA4At300, kA4At600}) {
    PageGeometry g;
    ASSERT_TRUE(ComputePageGeometry(page, 10000, {0, 0, 1000, 1000}, &g));
    // Pixels over dpi gives inches, and 25.4 turns them into millimetres. Ten millimetres are
    // 118.11 pixels at 300 dpi and 236.22 at 600, so units_per_pixel must halve as the resolution
    // doubles.
    const double pixels = 1000 / g.units_per_pixel;
    EXPECT_NEAR(pixels / page.dpi_x * 25.4, 10.0, 1e-9) << page.dpi_x;
  }
}

TEST(PrintGeometry, ScaleModePagesColumnsAndTiles) {
  PageGeometry one;
  ASSERT_TRUE(ComputePageGeometry(kA4At300, 10000, {0, 0, 1000, 1000}, &one));
  // A view smaller than a page: one page centred on it.
  const std::vector<Rect> single = PrintTiles(ScaleMode(10000), kA4At300, {0, 0, 1000, 1000});
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0], one.page);
  // The tolerance of 1 allows for page edges being whole units while the page size is fractional.
  EXPECT_NEAR((single[0].left + single[0].right) / 2.0, 500, 1);
  EXPECT_NEAR((single[0].bottom + single[0].top) / 2.0, 500, 1);
  // Exactly two pages wide: RoundToInt(2.5) = 3 columns, laid from the top-left corner.
  const Rect wide{0, 0, int32_t(2 * one.pw), int32_t(one.ph / 2)};
  PageGeometry g;
  ASSERT_TRUE(ComputePageGeometry(kA4At300, 10000, wide, &g));
  EXPECT_EQ(g.columns, 3);
  EXPECT_EQ(g.rows, 1);
  const std::vector<Rect> tiles = PrintTiles(ScaleMode(10000), kA4At300, wide);
  ASSERT_EQ(tiles.size(), 3u);
  // Units grow upwards, so a tile hangs down from the view's top edge. This view is half a page
  // high, which puts the tile's bottom about half a page below zero.
  EXPECT_EQ(tiles[1], (Rect{int32_t(g.pw), int32_t(wide.top - g.ph), int32_t(2 * g.pw), wide.top}));
}

TEST(PrintGeometry, FitToPaperWidensAndCutsToThePagesProportions) {
  // A tall narrow view widened sideways, by |10000 x 2480 / 3508 - 1000| / 2 truncated on each side.
  const std::vector<Rect> tall = PrintTiles(FitMode(1, 1), kA4At300, {0, 0, 1000, 10000});
  ASSERT_EQ(tall.size(), 1u);
  // 10000 x 2480 / 3508 is 7069.6; less 1000 and halved it is 3034.8, cut to 3034. The page
  // therefore runs from -3034 to 4034.
  const int32_t e = int32_t(std::fabs(10000.0 * 2480 / 3508 - 1000) / 2);
  EXPECT_EQ(tall[0], (Rect{-e, 0, 1000 + e, 10000}));
  // Two columns, one row: halves of the width, each the page's proportion high from the top.
  const std::vector<Rect> halves = PrintTiles(FitMode(2, 1), kA4At300, {0, 0, 1000, 500});
  ASSERT_EQ(halves.size(), 2u);
  // 500 x 3508 / 2480 is 707.3, cut to 707, so the second page reaches from 500 down to -207, past
  // the view's bottom.
  EXPECT_EQ(halves[1], (Rect{500, 500 - int32_t(std::trunc(500.0 * 3508 / 2480)), 1000, 500}));
}

TEST(PrintGeometry, RowsFollowColumnsWithAndWithoutTheFrame) {
  // 3 columns of 1000 units: a row is 1000 x 3508 / 2480 = 1414.5 units high, 1418.2 without margins.
  const Rect area{0, 0, 3000, 2832};
  // The height of 2832 lies between two rows of either kind, 2829 and 2836.4. Part of a row takes
  // a whole page, so the flag alone moves the count from 3 to 2.
  EXPECT_EQ(FitRows(kA4At300, false, area, 3), 3);
  EXPECT_EQ(FitRows(kA4At300, true, area, 3), 2);
  // Even a view one unit high needs a row; the count must not round down to zero.
  EXPECT_EQ(FitRows(kA4At300, false, {0, 0, 3000, 1}, 3), 1);
}

TEST(PrintGeometry, PageCountsAndScalesThatCannotPrint) {
  // The limit is on columns times rows: 150 x 1 passes, while 13 x 12 = 156 is refused although
  // both numbers are small. NaN needs its own case because it fails every ordered comparison, so a
  // plain test for scale <= 0 lets it through.
  struct Case {
    PrintOptions options;
    int check;
  } cases[] = {
      {FitMode(150, 1), kPrintPagesOk},
      {FitMode(151, 1), kPrintTooManyPages},
      {FitMode(13, 12), kPrintTooManyPages},
      {ScaleMode(0), kPrintBadScale},
      {ScaleMode(-5), kPrintBadScale},
      {ScaleMode(1e12), kPrintBadScale},   // a page under one unit
      {ScaleMode(1e-9), kPrintBadScale},   // a page beyond the coordinates
      {ScaleMode(std::nan("")), kPrintBadScale},
      {ScaleMode(10000), kPrintPagesOk},
  };
  for (const Case& c : cases) {
    int64_t pages = 0;
    EXPECT_EQ(CheckPrintPages(c.options, kA4At300, {0, 0, 1000, 1000}, &pages), c.check)
        << c.options.scale << " " << c.options.columns;
    if (c.check == kPrintTooManyPages) {
      EXPECT_GT(pages, 150);
      // A refused request yields no tiles at all, not the first 150.
      EXPECT_TRUE(PrintTiles(c.options, kA4At300, {0, 0, 1000, 1000}).empty());
    }
  }
  // Many pages at a large scale: counted in doubles, never wrapped into a small count.
  int64_t pages = 0;
  // The view is 4,000,000,000 units wide, more than an int32_t holds, so even its width must be
  // worked out in a wider type. Pages about 2.1 by 3 units then give some 2.6e18 of them, which
  // still fits int64_t.
  EXPECT_EQ(CheckPrintPages(ScaleMode(1e8), kA4At300, {-2000000000, -2000000000, 2000000000, 2000000000}, &pages),
            kPrintTooManyPages);
  EXPECT_GT(pages, int64_t(1) << 40);
}

class PrintOptionsTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The variable must be set before a test body builds its CProfile, so that the settings land
    // in the temporary directory; the final 1 replaces a value already in the environment.
    setenv(platform::kProfileDirEnv, TempDir().c_str(), 1);
  }
};

TEST_F(PrintOptionsTest, LoadAndDialogDefaultsDifferAndStoredValuesComeBack) {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, "Software\\Test\\Print");
  // Nothing is stored yet, so both calls return pure defaults and the flag alone makes them
  // differ.
  const PrintOptions load = LoadPrintOptions(profile, false), dialog = LoadPrintOptions(profile, true);
  EXPECT_EQ(load.scale, 10000);
  EXPECT_EQ(load.tag_type, 1);
  for (const PrintLabelRow& r : load.labels) EXPECT_EQ(r.kind, kPrintLabelNone);
  EXPECT_EQ(dialog.scale, 1000);
  EXPECT_EQ(dialog.tag_type, 0);
  EXPECT_EQ(dialog.labels[0].kind, kPrintLabelTitle);
  EXPECT_EQ(dialog.labels[1].kind, kPrintLabelDate);
  EXPECT_EQ(dialog.labels[2].kind, kPrintLabelNone);

  PrintOptions o = load;
  o.scale = 2500.5;
  o.scale_mode = 0;
  o.columns = 3;
  o.labels[2] = {kPrintLabelCustom, "Rev", "B 2"};
  o.labels[1] = {kPrintLabelTitle, "kept out", "of the file"};
  SavePrintOptions(profile, o);
  EXPECT_EQ(profile.GetString(kPrintSection, "Scale", ""), "2500.500000");
  // Rows are numbered from 1 in the profile, so labels[1] would be stored as Name2. The fallback
  // "none" tells a key that was never written from one written empty.
  EXPECT_EQ(profile.GetString(kPrintSection, "Name2", "none"), "none");  // only custom rows' texts
  const PrintOptions back = LoadPrintOptions(profile, false);
  EXPECT_EQ(back.scale, 2500.5);
  EXPECT_EQ(back.columns, 3);
  EXPECT_EQ(back.labels[2], (PrintLabelRow{kPrintLabelCustom, "Rev", "B 2"}));
  EXPECT_EQ(back.labels[1].kind, kPrintLabelTitle);
}

TEST(PrintedPage, TheTitleBlockCellsAt600Dpi) {
  PrintOptions o;
  o.tag_type = 0;
  o.labels = {PrintLabelRow{kPrintLabelTitle, "", ""}, PrintLabelRow{kPrintLabelDate, "", ""}, PrintLabelRow{}};
  std::tm when{};
  // tm counts years from 1900 and months from 0, so this is 5 March 2017. Noon keeps the date
  // clear of midnight, and -1 lets mktime work out daylight saving.
  when.tm_year = 117, when.tm_mon = 2, when.tm_mday = 5, when.tm_hour = 12, when.tm_isdst = -1;
  const std::time_t now = std::mktime(&when);
  const int W = kA4At600.width, H = kA4At600.height;
  const std::vector<TitleCell> cells = TitleBlockCells(kA4At600, o, "my top", now);
  // The date row sits on the bottom edge, the title row above it; rows 200 pixels, block 1200, values 900.
  ASSERT_EQ(cells.size(), 4u);
  // The block ends 5 pixels from the right edge: 1200 + 5 gives W - 1205, and the name takes the
  // 300 pixels left beside the 900-pixel value. Cells come bottom row first, and the unused third
  // row takes no space.
  EXPECT_EQ(cells[0], (TitleCell{{W - 1205, H - 200, W - 905, H}, "Date"}));
  EXPECT_EQ(cells[1], (TitleCell{{W - 905, H - 200, W - 5, H}, "03/05/17"}));
  EXPECT_EQ(cells[2], (TitleCell{{W - 1205, H - 400, W - 905, H - 200}, "Title"}));
  EXPECT_EQ(cells[3], (TitleCell{{W - 905, H - 400, W - 5, H - 200}, "my top"}));
  EXPECT_EQ(TitleFontHeight(600), -67);
  // The single line: row 3 alone in the right third, a custom row as name, blank, value.
  o.tag_type = 1;
  o.labels = {PrintLabelRow{}, PrintLabelRow{}, PrintLabelRow{kPrintLabelCustom, "Rev", "B"}};
  // With W = 4960 the inner width is 4950, so the right third starts at 5 + 3300 = 3305 and ends
  // at 4955.
  EXPECT_EQ(TitleBlockCells(kA4At600, o, "x", now),
            (std::vector<TitleCell>{{{5 + 2 * (W - 10) / 3, H - 300, 5 + W - 10, H}, "Rev B"}}));
}

TEST(PrintedPage, TheFrameLiesFivePixelsInAndTheTitleInTheLeftThird) {
  platform::ui::TestApplication();
  platform::ui::CRasterPainter page(600, 400, 0xffffff, platform::DeviceKind::kPrinter, 100);
  PrintOptions o;
  o.labels[0] = {kPrintLabelTitle, "", ""};
  DrawFrameAndTitle(page, {600, 400, 100, 100, 256}, o, "TOPCELL", 0, 0);
  EXPECT_EQ(page.GetPixel(5, 200), 0u);
  // Columns run from 0 to 599, so 594 mirrors 5.
  EXPECT_EQ(page.GetPixel(594, 200), 0u);
  EXPECT_EQ(page.GetPixel(300, 5), 0u);
  EXPECT_EQ(page.GetPixel(300, 200), 0xffffffu);
  // A dark pixel on the left adds 1 and one further right takes off 1000, so stray text pulls the
  // sum down, and a missing title leaves it at 0, which fails too.
  int dark = 0;
  for (int y = 350; y < 397; ++y)  // above the frame's bottom line
    for (int x = 10; x < 590; ++x)
      if (page.GetPixel(x, y) != 0xffffff) dark += x < 200 ? 1 : -1000;
  EXPECT_GT(dark, 0);  // text in the left third only
}

// --- the print painter ---

class PrintPainterTest : public drawing_test::DrawingTest {};

TEST_F(PrintPainterTest, WhiteInksPrintBlackAndSelectionPrintsLikeTheRest) {
  platform::ui::TestApplication();
  LayDrawInfo& r = host_.layers.Record(0);
  // Pen, fill colour and brush are all made white, so the outline and the inside each depend on
  // the change to black; unchanged, they would vanish into the white page.
  r.line_pen.color = 0xffffff;
  r.fill_color = 0xffffff;
  r.fill_brush = {platform::BrushStyle::kSolid, 0xffffff, {}};
  for (bool selected : {false, true}) {
    platform::ui::CRasterPainter page(40, 40, 0xffffff, platform::DeviceKind::kPrinter, 300);
    {
      CPrintPainter painter(&page, &host_.layers, 300, false, false);
      // Selection is the only thing that varies between the two runs, and the expected pixels are
      // the same for both.
      painter.SelectLayer(r, 0, 0, selected);
      painter.Rectangle(r, 10, 10, 29, 29);
      painter.RestoreTools();
    }
    EXPECT_EQ(page.GetPixel(20, 20), 0u) << selected;  // the white solid, black on paper
    EXPECT_EQ(page.GetPixel(10, 20), 0u) << selected;  // the white outline
    EXPECT_EQ(page.GetPixel(5, 5), 0xffffffu);          // nothing erased
  }
  // A coloured layer keeps its colours; a monochrome printer draws its outline black.
  LayDrawInfo& blue = host_.layers.Record(1);
  // Without a fill, the pixel at x = 10 can only come from the outline.
  blue.filled = 0;
  for (bool mono : {false, true}) {
    platform::ui::CRasterPainter page(40, 40, 0xffffff, platform::DeviceKind::kPrinter, 300);
    {
      CPrintPainter painter(&page, &host_.layers, 300, mono, false);
      painter.SelectLayer(blue, 0, 0, false);
      painter.Rectangle(blue, 10, 10, 29, 29);
      painter.RestoreTools();
    }
    EXPECT_EQ(page.GetPixel(10, 20), mono ? 0u : blue.line_pen.color) << mono;
  }
  // The value follows the resolution in proportion: twice the dpi, twice the scale.
  EXPECT_EQ(CPrintPainter::HatchScale10(600), 80);
  EXPECT_EQ(CPrintPainter::HatchScale10(300), 40);
}

}  // namespace
