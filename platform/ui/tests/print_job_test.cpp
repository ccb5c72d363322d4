#include <gtest/gtest.h>

#include <set>

#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/print_job.h"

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

}  // namespace
}  // namespace platform::ui
