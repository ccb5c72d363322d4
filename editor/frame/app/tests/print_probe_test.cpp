// demo_render printing the demo into PDF files and capturing it into BMP files; the PDFs are read back
// through pdftoppm.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "editor/frame/view/view_geometry.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/base/text.h"

namespace {

constexpr const char* kPdfToPpm = "/usr/bin/pdftoppm";

// Fixture that runs the built demo_render as a separate process on a private copy of the demo
// project, so the tests judge it by exit code, captured output and the files it leaves. The copy
// is recursive, and each test gets its own.
class PrintProbe : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
  }
  // Returns the exit code of demo_render. The area is in microns as left, bottom, right, top; the
  // all-zero default fails the right > left check, so no --area is passed and map_ stays as it
  // was.
  int Run(std::vector<std::string> extra, const Rect& area_um = {0, 0, 0, 0}) {
    std::vector<std::string> args{TempPath("demo/demo.prj"), "top", "800x500", TempPath("view.png")};
    if (area_um.right > area_um.left) {
      args.insert(args.end(), {"--area", platform::StrFormat("%d,%d,%d,%d", area_um.left, area_um.bottom,
                                                             area_um.right, area_um.top)});
      // World units are thousandths of a micron, so -5 becomes -5000. The 800 and 500 below must
      // match the "800x500" argument, or map_ would no longer describe the window that demo_render
      // draws.
      Rect world{area_um.left * 1000, area_um.bottom * 1000, area_um.right * 1000, area_um.top * 1000};
      map_ = FitAreaToClient(&world, 800, 500);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    platform::StartOptions options;
    options.output_file = TempPath("render.txt");
    return platform::RunProcess(std::string(SUITE_BUILD_DIR) + "/bin/demo_render", args, options);
  }
  // The pages of a PDF at 100 dpi.
  std::vector<QImage> Pages(const std::string& pdf) {
    platform::StartOptions options;
    options.output_file = TempPath("ppm.txt");
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // After a failure the loop still runs and returns whatever page files exist.
    EXPECT_EQ(platform::RunProcess(kPdfToPpm, {"-r", "100", "-png", pdf, TempPath("page")}, options), 0);
    std::vector<QImage> pages;
    // pdftoppm pads page numbers to the width of the highest one, hence both spellings. Pages
    // beyond these names are not counted, and files from an earlier call in the same test would
    // be, since the prefix is fixed.
    for (const char* name : {"page-1.png", "page-2.png", "page-3.png", "page-01.png", "page-02.png"})
      if (platform::FileExists(TempPath(name)))
        pages.push_back(QImage(QString::fromStdString(TempPath(name))).convertToFormat(QImage::Format_RGB32));
    return pages;
  }
  static bool Dark(QRgb p) { return qRed(p) < 160 && qGreen(p) < 160 && qBlue(p) < 160; }

  // Window-to-world mapping of the latest Run that was given an area; meaningful only after such a
  // call.
  ViewMapping map_;
};

TEST_F(PrintProbe, OnePageFittedWithFrameColoursAndTitle) {
  if (!platform::FileExists(kPdfToPpm)) GTEST_SKIP() << "no " << kPdfToPpm << ": the PDF checks are skipped";
  ASSERT_EQ(Run({"--print", TempPath("top.pdf"), "--print-option", "ScaleRadio=0", "--print-option", "Type1=1"}), 0)
      << TempDirTest::ReadFileBytes(TempPath("render.txt"));
  const std::vector<QImage> pages = Pages(TempPath("top.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  const QImage& page = pages[0];
  // 210 mm / 25.4 * 100 is 826.8, and 297 mm gives 1169.3, so the height is allowed a pixel for
  // rounding.
  EXPECT_EQ(page.width(), 827);  // A4 portrait at 100 dpi
  EXPECT_NEAR(page.height(), 1169, 1);
  const int h = page.height();
  // The frame: 5 printer pixels (1.7 here) in from the left, top and right edges.
  const auto inked_column = [&](int x) { return qGray(page.pixel(x, 600)) < 200; };
  const auto inked_row = [&](int y) { return qGray(page.pixel(400, y)) < 200; };
  EXPECT_TRUE(inked_column(1) || inked_column(2));
  EXPECT_TRUE(inked_row(1) || inked_row(2));
  EXPECT_TRUE(inked_column(824) || inked_column(825));
  // Ten pixels in, the page is blank again at the probed points, so the ink found above is a thin
  // line and not a filled area.
  EXPECT_FALSE(inked_column(10) || inked_row(10));
  // The layers' colours inside, the title's text in the left third of the bottom strip only.
  int coloured = 0;
  for (int y = 100; y < 1000; y += 3)
    for (int x = 20; x < 800; x += 3) {
      const QRgb p = page.pixel(x, y);
      // Unequal channels mean a real colour; black, white and grey do not count, so frame and text
      // cannot satisfy this check.
      if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++coloured;
    }
  EXPECT_GT(coloured, 100);
  int left = 0, rest = 0;
  // A third of 827 is about 275, the split between left and rest. The x range stops 10 pixels
  // short of both sides to keep the frame's vertical lines out of the counts.
  for (int y = h - 50; y < h - 4; ++y)  // the bottom half inch, above the frame
    for (int x = 10; x < 817; ++x)
      if (Dark(page.pixel(x, y))) (x < 275 ? left : rest)++;
  EXPECT_GT(left, 5);
  EXPECT_EQ(rest, 0);
}

TEST_F(PrintProbe, TwoColumnsGiveTwoPagesAndAMissingFolderIsRefused) {
  if (!platform::FileExists(kPdfToPpm)) GTEST_SKIP() << "no " << kPdfToPpm << ": the PDF checks are skipped";
  ASSERT_EQ(Run({"--print", TempPath("two.pdf"), "--print-option", "ScaleRadio=0", "--print-option", "Columns=2",
                 "--print-option", "Rows=1"}),
            0);
  EXPECT_EQ(Pages(TempPath("two.pdf")).size(), 2u);
  // The refusal needs three signs: a non-zero exit, the message in the captured output, and no
  // folder created on the way.
  EXPECT_NE(Run({"--print", TempPath("missing/top.pdf")}), 0);
  EXPECT_NE(TempDirTest::ReadFileBytes(TempPath("render.txt")).find("Cannot write the PDF file"), std::string::npos);
  EXPECT_FALSE(platform::FolderExists(TempPath("missing")));
}

TEST_F(PrintProbe, CapturesTheWindowAndAnAreaAsBmpFiles) {
  // Reads a little-endian 32-bit value: bytes 20 03 00 00 (hex) give 32 + 3 * 256 = 800. The
  // uint8_t cast stops a signed char of 0x80 or more from spreading its sign into the upper bits.
  const auto u32 = [](const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
  };
  ASSERT_EQ(Run({"--capture", TempPath("top.bmp")}, {-5, -6, 28, 27}), 0)
      << TempDirTest::ReadFileBytes(TempPath("render.txt"));
  std::string bmp = TempDirTest::ReadFileBytes(TempPath("top.bmp"));
  // Fatal, because the header reads below index up to byte 41 and would run past the end of a
  // shorter file.
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(u32(bmp, 10), 54u);   // the pixels right after the headers
  EXPECT_EQ(u32(bmp, 18), 800u);
  EXPECT_EQ(u32(bmp, 22), 500u);
  EXPECT_EQ(uint8_t(bmp[28]), 24);
  EXPECT_EQ(u32(bmp, 38), 0u);    // no resolution
  // The band of 200 x 100 pixels at (100, 50), given as the world rectangle those pixels show.
  const Point a = map_.ToWorld(100, 50), b = map_.ToWorld(299, 149);
  // Window y grows downward and world y upward, so the lower pixel b supplies the bottom and a the
  // top. Three decimals keep single world units. Both corners are inclusive: 100 to 299 is 200
  // pixels, 50 to 149 is 100.
  const std::string area = platform::StrFormat("%.3f,%.3f,%.3f,%.3f", a.x / 1000.0, b.y / 1000.0, b.x / 1000.0, a.y / 1000.0);
  // The view area must be the same as in the first run, because the capture rectangle was computed
  // from that run's map_.
  ASSERT_EQ(Run({"--capture", TempPath("area.bmp"), "--capture-area", area}, {-5, -6, 28, 27}), 0)
      << TempDirTest::ReadFileBytes(TempPath("render.txt"));
  bmp = TempDirTest::ReadFileBytes(TempPath("area.bmp"));
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(u32(bmp, 18), 200u);
  EXPECT_EQ(u32(bmp, 22), 100u);
}

}  // namespace
