#include <gtest/gtest.h>

#include <set>

#include "platform/base/files.h"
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

}  // namespace
}  // namespace platform::ui
