#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/print_job.h"
#include "platform/ui/raster_painter.h"

namespace platform::ui {
namespace {

class PrintJobTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    TestApplication();
  }
  // The calls of the band function: (page, band top, band height).
  struct Band {
    int page, top, height, width, dpi;
    DeviceKind kind;
  };
  std::vector<Band> bands_;
  std::vector<std::string> Names() const {
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(ListFolder(TempDir(), "*", &entries));
    std::vector<std::string> names;
    for (const FolderEntry& e : entries)
      if (e.name != "profile") names.push_back(e.name);
    return names;
  }
  PrintBandFunction Recorder() {
    return [this](int page, Painter& band, int top) {
      bands_.push_back({page, top, band.Bounds().Height(), band.Bounds().Width(), band.PixelsPerInch(), band.Kind()});
      band.FillRect({0, 0, 10, 10}, Brush{BrushStyle::kSolid, 0, {}});
    };
  }
};

TEST_F(PrintJobTest, PagesAreDrawnInBandsOfAtMostSixteenMillionPixels) {
  PrinterSetup setup;  // the PDF printer, A4 portrait
  EXPECT_EQ(PageSizeOf(setup).width, 2480);
  EXPECT_EQ(PageSizeOf(setup).height, 3508);
  setup.resolution = 600;
  const PrintPageSize page = PageSizeOf(setup);
  ASSERT_EQ(page.width, 4961);  // 210 mm and 297 mm at 600 dots per inch, rounded
  ASSERT_EQ(page.height, 7016);
  std::string error;
  ASSERT_TRUE(RunPrintJob(setup, {std::string(), TempPath("two.pdf")}, 2, Recorder(), &error)) << error;
  EXPECT_EQ(ReadFileBytes(TempPath("two.pdf")).substr(0, 4), "%PDF");
  ASSERT_EQ(bands_.size(), 6u);  // 7016 rows in bands of 3381
  int rows = 0;
  for (const Band& b : bands_) {
    EXPECT_LE(int64_t(b.width) * b.height, 16 * 1024 * 1024);
    EXPECT_EQ(b.width, 4961);
    EXPECT_EQ(b.dpi, 600);
    EXPECT_EQ(b.kind, DeviceKind::kPrinter);
    if (b.page == 1) rows += b.height;
  }
  EXPECT_EQ(rows, 7016);
  EXPECT_EQ(bands_[4].top, 3381);
  // Nothing but the PDF is left in the folder.
  EXPECT_EQ(Names(), std::vector<std::string>{"two.pdf"});
}

TEST_F(PrintJobTest, APdfThatCannotBeWrittenLeavesTheOldFileAndNoPart) {
  std::string error;
  EXPECT_FALSE(RunPrintJob(PrinterSetup(), {std::string(), TempPath("missing/top.pdf")}, 1, Recorder(), &error));
  EXPECT_NE(error.find("Cannot write the PDF file"), std::string::npos) << error;
  EXPECT_TRUE(bands_.empty());
  // A target that is a folder cannot be replaced: it stays, and the temporary goes.
  CreateFolders(TempPath("taken.pdf"));
  WriteTempFile("taken.pdf/old", "old");
  EXPECT_FALSE(RunPrintJob(PrinterSetup(), {std::string(), TempPath("taken.pdf")}, 1, Recorder(), &error));
  EXPECT_EQ(ReadFileBytes(TempPath("taken.pdf/old")), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"taken.pdf"});
}

// The band pictures are made once a job and drawn on again: each band must still start white, and a
// page must keep the pixels of its own bands, not those drawn later on the same picture.
TEST_F(PrintJobTest, EveryBandStartsWhiteAndEveryPageKeepsItsOwnBands) {
  PrinterSetup setup;
  setup.resolution = 600;  // three bands a page, the last one shorter
  int not_white = 0;
  const PrintBandFunction draw = [&](int page, Painter& band, int top) {
    const PixRect b = band.Bounds();
    for (const PixPoint p : {PixPoint{0, 0}, PixPoint{b.right - 1, b.bottom - 1}, PixPoint{b.right / 2, b.bottom / 2}})
      if (band.GetPixel(p.x, p.y) != 0xffffff) ++not_white;
    if ((page == 0 && top == 0) || (page == 1 && top + b.Height() == 7016))
      band.FillRect(b, Brush{BrushStyle::kSolid, 0, {}});
  };
  std::string error;
  ASSERT_TRUE(RunPrintJob(setup, {std::string(), TempPath("bands.pdf")}, 2, draw, &error)) << error;
  EXPECT_EQ(not_white, 0);
  constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";
  if (!FileExists(kPdfToPpm)) GTEST_SKIP() << "no " << kPdfToPpm << ": the pages are not read back";
  StartOptions options;
  options.output_file = TempPath("ppm.txt");
  ASSERT_EQ(RunProcess(kPdfToPpm, {"-r", "20", "-png", TempPath("bands.pdf"), TempPath("page")}, options), 0);
  const QImage one(QString::fromStdString(TempPath("page-1.png"))), two(QString::fromStdString(TempPath("page-2.png")));
  ASSERT_FALSE(one.isNull() || two.isNull());
  const auto dark = [](const QImage& page, double y) { return qGray(page.pixel(page.width() / 2, int(y * (page.height() - 1)))) < 128; };
  // Page 1: its first band (3381 of 7016 rows) black; page 2: its last 254 rows.
  EXPECT_TRUE(dark(one, 0.2));
  EXPECT_FALSE(dark(one, 0.7));
  EXPECT_FALSE(dark(one, 1.0));
  EXPECT_FALSE(dark(two, 0.2));
  EXPECT_FALSE(dark(two, 0.7));
  EXPECT_TRUE(dark(two, 1.0));
}

// Only the inked parts of a band go into the file: they must hold every pixel that is not white, none
// twice, and the page read back must show the band as drawn.
TEST_F(PrintJobTest, OnlyTheInkedPartsOfABandArePlacedAndThePageShowsItAsDrawn) {
  const auto picture = [](Painter& band) {
    const PixRect b = band.Bounds();
    const Brush black{BrushStyle::kSolid, 0, {}}, red{BrushStyle::kSolid, Rgb(255, 0, 0), {}};
    // A frame five pixels in, a block, a dotted row in a gap narrower than a cut, a lone corner mark.
    for (const PixRect& side : {PixRect{5, 5, b.right - 5, 6}, PixRect{5, b.bottom - 6, b.right - 5, b.bottom - 5},
                                PixRect{5, 5, 6, b.bottom - 5}, PixRect{b.right - 6, 5, b.right - 5, b.bottom - 5}})
      band.FillRect(side, black);
    band.FillRect({300, 400, 1900, 1700}, red);
    for (int x = 300; x < 1900; x += 9) band.FillRect({x, 1710, x + 3, 1713}, black);
    band.FillRect({2300, 3300, 2310, 3310}, black);
  };
  QImage band(2480, 3508, QImage::Format_RGB32);
  band.fill(Qt::white);
  EXPECT_TRUE(InkedBandParts(band).empty());
  {
    CRasterPainter painter(band, DeviceKind::kPrinter, 300);
    picture(painter);
  }
  const std::vector<QRect> parts = InkedBandParts(band);
  EXPECT_GT(parts.size(), 4u);
  int64_t placed = 0;
  for (const QRect& p : parts) placed += int64_t(p.width()) * p.height();
  EXPECT_LT(placed, int64_t(band.width()) * band.height() / 3);
  for (int y = 0; y < band.height(); ++y)
    for (int x = 0; x < band.width(); ++x) {
      int holders = 0;
      for (const QRect& p : parts) holders += p.contains(x, y);
      ASSERT_LE(holders, 1) << x << "," << y;
      if ((band.pixel(x, y) & 0xffffff) != 0xffffff) {
        ASSERT_EQ(holders, 1) << x << "," << y;
      }
    }

  std::string error;
  ASSERT_TRUE(RunPrintJob(PrinterSetup(), {std::string(), TempPath("parts.pdf")}, 1,
                          [&](int, Painter& painter, int) { picture(painter); }, &error))
      << error;
  constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";
  if (!FileExists(kPdfToPpm)) GTEST_SKIP() << "no " << kPdfToPpm << ": the page is not read back";
  StartOptions options;
  options.output_file = TempPath("ppm.txt");
  ASSERT_EQ(RunProcess(kPdfToPpm, {"-r", "300", "-png", TempPath("parts.pdf"), TempPath("page")}, options), 0);
  QImage page(QString::fromStdString(TempPath("page-1.png")));
  // The reader rounds 297 mm at 300 dots per inch up to one row more; that row is paper.
  ASSERT_EQ(page.width(), band.width());
  ASSERT_GE(page.height(), band.height());
  page = page.convertToFormat(QImage::Format_RGB32);
  // The reader blends colours along their boundaries; everywhere else, and where two parts meet, the
  // page is the band.
  const auto drawn = [&](int x, int y) {
    return x < 0 || y < 0 || x >= band.width() || y >= band.height() ? 0xffffffu : band.pixel(x, y) & 0xffffff;
  };
  int differing = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      bool boundary = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) boundary = boundary || drawn(x + dx, y + dy) != drawn(x, y);
      differing += !boundary && (page.pixel(x, y) & 0xffffff) != drawn(x, y);
    }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace platform::ui
