/*
 * Draws a cell holding one box through a real CCellView onto raster pictures and reads pixels
 * back, to check window captures, page mappings and printed bands. The fixture wires project,
 * cell, document, layers and window to the view and then paints until one world unit is one pixel;
 * the pixel positions in the tests are derived from that scale. Red, green, the dark background
 * and white differ, so one pixel tells which part was drawn. The hatch test is built only when a
 * plugin is configured.
 */
#include <array>
#include <gtest/gtest.h>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/drawing/print_geometry.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/view_output.h"
#include "editor/technology/hatch_module.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/raster_painter.h"

namespace {

using platform::Rgb;

// Back buffers on real pictures; captures are kept.
class PictureWindow : public CViewWindow {
 public:
  void Invalidate(const platform::PixRect*) override {}
  void SetScrollBars(const ScrollBarState&) override {}
  std::unique_ptr<platform::Painter> NewBackBuffer(int32_t w, int32_t h) override {
    return std::make_unique<platform::ui::CRasterPainter>(w, h);
  }
};

constexpr platform::Color kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 200, 0), kBack = Rgb(10, 20, 30);

// Layer 0: a red outline over a solid green fill.
class FilledLayer : public CLayerServices {
 public:
  FilledLayer() {
    record_.layer_index = 0;
    record_.line_pen = {platform::PenStyle::kSolid, 1, kRed, false};
    record_.fill_color = kGreen;
    record_.fill_brush = {platform::BrushStyle::kSolid, kGreen, {}};
    record_.filled = 1;
    // Entry 0 alone refers to a layer; the other 255 entries stay -1.
    table_.fill(-1);
    table_[0] = 0;
  }
  bool HasTechnology() const override { return true; }
  const LayDrawInfo* GetLayerDisplay(int index) const override { return index == 0 ? &record_ : nullptr; }
  const int* GetLayerPriorityTable() const override { return table_.data(); }
  platform::Color GetSystemColor(int kind) const override { return kind == kSysBackground ? kBack : 0xffffff; }
  const platform::Pen* GetSystemPen(int) const override { return &pen_; }
  // Keeps the bare pointer, so it must be set back to null before the binding is destroyed.
  void SetHatch(CHatchBinding* binding) { record_.hatch = binding; }

 private:
  LayDrawInfo record_;
  std::array<int, 256> table_{};
  platform::Pen pen_;
};

class ViewOutputTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    project_.SetFilePath(TempPath("t.prj"));
    cell_ = new CCell();
    cell_->SetName("TOP");
    cell_->SetProject(&project_);
    cell_->SetFolder(cell_->MakeFolderName());
    platform::CreateFolders(cell_->GetFolderPath());
    cell_->SetFlags(kCellLoaded);
    // The project now holds the raw pointer; TearDown has it released through FreeCells and
    // deletes nothing itself.
    project_.AddCell(cell_);
    // 1 unit a pixel once the view shows (0, 0) .. (400, 300).
    ASSERT_TRUE(cell_->AddObject(new CBox({100, 100, 300, 200}), 1));
    doc_ = std::make_unique<CCellDoc>();
    ASSERT_TRUE(doc_->OpenCell(cell_));
    view_ = std::make_unique<CCellView>(doc_.get(), &settings_);
    view_->SetWindow(&window_);
    view_->SetLayerServices(&layers_);
    view_->OnSize(0, 400, 300);
    view_->Paint({0, 0, 400, 300});
    // Area and client are both 4 to 3, so fitting adds no margin on either axis and the scale is
    // exactly 1.
    Rect area{0, 0, 400, 300};
    view_->SetViewArea(area);
    view_->Redraw(false);
    view_->Paint({0, 0, 400, 300});
  }
  // Undoes SetUp in reverse: the view goes before the document it points to, and the document
  // closes before the cells are freed. The null check covers a SetUp stopped by its first ASSERT,
  // because TearDown still runs then.
  void TearDown() override {
    view_.reset();
    if (doc_) doc_->OnCloseDocument();
    doc_.reset();
    project_.FreeCells();
    TempDirTest::TearDown();
  }
  // Expects an empty message, so it serves only captures that draw something.
  platform::Bitmap Capture(BitmapCaptureChoices c, int area_mode = 0, Rect area = {}) {
    platform::PixRect pixels;
    std::string message;
    const platform::Bitmap b = DrawViewCapture(*view_, c, area_mode, area, &pixels, &message);
    EXPECT_EQ(message, "");
    return b;
  }

  CProject project_;
  CCell* cell_ = nullptr;
  CEditorSettings settings_;
  FilledLayer layers_;
  PictureWindow window_;
  std::unique_ptr<CCellDoc> doc_;
  std::unique_ptr<CCellView> view_;
};

TEST_F(ViewOutputTest, TheChoicesDecideBackgroundFillAndLineColour) {
  struct Case {
    int background, fill, line_colour;
    platform::Color outside, inside, edge;
  } cases[] = {
      {0, 1, 1, 0xffffff, kGreen, kRed},
      {1, 1, 1, kBack, kGreen, kRed},
      {0, 0, 1, 0xffffff, 0xffffff, kRed},  // outlines only
      {0, 1, 0, 0xffffff, kGreen, 0},        // black outlines
  };
  for (const Case& c : cases) {
    BitmapCaptureChoices choices;
    choices.background = c.background, choices.fill = c.fill, choices.line_colour = c.line_colour;
    const platform::Bitmap b = Capture(choices);
    ASSERT_EQ(b.width, 400);
    ASSERT_EQ(b.height, 300);
    // World y grows upward and client y downward, so the box's top-left is its left with its
    // larger y. The box covers 200 by 100 pixels: 50 in and 50 down is fill, 0 in and 50 down is
    // the left outline.
    const platform::PixPoint corner = view_->WorldToClient({100, 200});  // the box's top-left
    EXPECT_EQ(b.At(20, 20), c.outside) << c.background << c.fill << c.line_colour;
    EXPECT_EQ(b.At(corner.x + 50, corner.y + 50), c.inside) << c.background << c.fill << c.line_colour;
    EXPECT_EQ(b.At(corner.x, corner.y + 50), c.edge) << c.background << c.fill << c.line_colour;
  }
}

TEST_F(ViewOutputTest, AnAreaIsCutOutAtItsWindowPlaceAndClippedToTheWindow) {
  BitmapCaptureChoices choices;
  const platform::Bitmap whole = Capture(choices);
  // Pixels (100, 50) .. (300, 150): the world rectangle whose corners map there, less the extra pixel.
  const Point a = view_->ScreenToWorld(100, 50), b = view_->ScreenToWorld(299, 149);
  // The corners 100 and 299 span 199 units, and the last pixel makes the width 200; 50 and 149
  // give 100 likewise. The lower client corner supplies the bottom, since y is flipped.
  const platform::Bitmap part = Capture(choices, 1, Rect{a.x, b.y, b.x, a.y});
  ASSERT_EQ(part.width, 200);
  ASSERT_EQ(part.height, 100);
  for (int y = 0; y < 100; y += 7)
    for (int x = 0; x < 200; x += 7) ASSERT_EQ(part.At(x, y), whole.At(100 + x, 50 + y)) << x << "," << y;
  // Far beyond the window: only the part inside is drawn.
  const platform::Bitmap clipped = Capture(choices, 1, Rect{a.x, -2000000000, 2000000000, a.y});
  // What remains runs from pixel (100, 50) to the window's end: 400 - 100 wide and 300 - 50 high.
  EXPECT_EQ(clipped.width, 300);
  EXPECT_EQ(clipped.height, 250);
  // Wholly outside: nothing, and it says so.
  platform::PixRect pixels;
  std::string message;
  const platform::Bitmap none = DrawViewCapture(*view_, choices, 1, Rect{100000, 100000, 200000, 200000}, &pixels, &message);
  EXPECT_NE(message.find("nothing is captured"), std::string::npos) << message;
  EXPECT_EQ(none.width, 0);
}

TEST_F(ViewOutputTest, APageMapsItsTileAcrossThePageAndBandsContinueEachOther) {
  const ViewMapping before = view_->Mapping();
  CPageView page(*view_, {0, 0, 1000, 500}, 2480, 3508);
  // The width limits the scale: 2480 / 1000 is 2.48, while the height would allow 3508 / 500,
  // about 7.
  EXPECT_DOUBLE_EQ(page.PixelsPerUnit(), 2.48);
  EXPECT_EQ(page.ClientWidth(), 2480);
  const int64_t oy = page.ScrollY();
  page.SetBand(1000, 500);
  EXPECT_EQ(page.ScrollY(), oy - 1000);  // page row 1000 is the band's row 0
  EXPECT_EQ(page.ClientHeight(), 500);
  EXPECT_EQ(page.ScrollX(), 0);
  // The window's own mapping is never touched.
  EXPECT_EQ(view_->Mapping().area, before.area);
  EXPECT_EQ(view_->Mapping().units_per_pixel, before.units_per_pixel);
}

TEST_F(ViewOutputTest, APrintedPageCarriesTheWindowsRulersAtItsScaleAcrossBands) {
  // A ruler above the box, at y 250 from x 50 to 350; the page shows the window's area at 2 pixels a unit.
  view_->AddRuler({{50, 250}, {350, 250}});
  PrintOptions options;
  options.frame = 0;
  const PrintPageMetrics page{800, 600, 100, 100, 256};
  // Each probe draws its band afresh on white paper, so no pixel carries over; y counts from the
  // band's top, not the page's.
  const auto band_pixel = [&](int32_t band_top, int x, int y) {
    platform::ui::CRasterPainter band(800, 100, 0xffffff, platform::DeviceKind::kPrinter, 100);
    DrawPrintedBand(*view_, band, page, {0, 0, 400, 300}, options, band_top, 0);
    band.End();
    return band.GetPixel(x, y);
  };
  // Page row 100 is row 20 of the band from 80, and row 100 of none from 0 to 99.
  EXPECT_EQ(band_pixel(80, 405, 20), 0u);  // the ruler pen, black on paper
  EXPECT_EQ(band_pixel(80, 405, 25), 0xffffffu);
  EXPECT_EQ(band_pixel(0, 405, 99), 0xffffffu);
  EXPECT_EQ(band_pixel(80, 30, 20), 0xffffffu);  // left of its start at x 100 and its number
  // Hidden rulers are not printed.
  view_->ShowRulers(false);
  EXPECT_EQ(band_pixel(80, 405, 20), 0xffffffu);
  view_->ShowRulers(true);
}

#ifdef TEST_HATCH_PLUGIN
// Esc as soon as the pages it is set for start drawing.
class EscDuringPages : public platform::CAbortWatcher {
 public:
  void Arm() override {
    if (escape) platform::RequestAbort();
  }
  // Neither this nor Pump withdraws the request, so page three can be drawn only if the printing
  // code drops it first.
  void Disarm() override {}
  void Pump() override {}
  bool escape = false;
};

TEST_F(ViewOutputTest, EscStopsOnlyItsPageAndEveryHatchScaleIsTenAfterEachPage) {
  CHatchModule module;
  ASSERT_EQ(module.Load(TEST_HATCH_PLUGIN), CHatchModule::kLoaded);
  CHatchBinding binding;
  binding.Create(&module);
  layers_.SetHatch(&binding);
  EscDuringPages watcher;
  platform::CAbortWatcher* previous = platform::SetAbortWatcher(&watcher);
  PrintOptions options;
  options.frame = 0;
  // Three pages of one tile at 300 dots per inch; Esc comes during the second.
  const PrintPageMetrics page{800, 600, 300, 300, 256};
  std::vector<platform::Color> middles;
  for (int n = 0; n < 3; ++n) {
    watcher.escape = n == 1;
    platform::ui::CRasterPainter band(800, 600, 0xffffff, platform::DeviceKind::kPrinter, 300);
    DrawPrintedBand(*view_, band, page, {0, 0, 400, 300}, options, 0, 0);
    band.End();
    middles.push_back(band.GetPixel(400, 300));  // the box's middle
    EXPECT_EQ(binding.SetScale10(10), 10) << "page " << n + 1;
  }
  // The aborted page stays paper white at the box's middle, and the next one is green again.
  EXPECT_EQ(middles, (std::vector<platform::Color>{kGreen, 0xffffff, kGreen}));
  // The watcher is a local, so the previous one goes back before it disappears, and the request is
  // cleared so that later tests do not start aborted. The layer lets go of the binding before
  // Destroy.
  platform::SetAbortWatcher(previous);
  platform::ClearAbortRequest();
  layers_.SetHatch(nullptr);
  binding.Destroy();
}
#endif

}  // namespace
