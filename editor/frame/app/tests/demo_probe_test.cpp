// demo_render on a copy of the demo: pixels placed from the demo's world coordinates through the view
// mapping. A failing probe keeps its picture in the build tree and names it.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <map>

#include "editor/frame/view/view_geometry.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/base/text.h"

namespace {

constexpr QRgb kSolidWhite = 0xffffffu;      // contact
constexpr QRgb kPoly = 0xe62828u;            // 230, 40, 40
constexpr QRgb kDiff = 0x00c800u;            // 0, 200, 0
constexpr QRgb kMetal2 = 0xe6c800u;          // 230, 200, 0
constexpr QRgb kCellBound = 0x00dcdcu;       // 0, 220, 220
constexpr QRgb kGrid = 0x808080u;

class DemoProbe : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
  }
  // Renders the top cell at 800 x 500; `area` in micrometres (empty: fit). False with the reason.
  bool Render(const std::string& name, const Rect& area_um, std::vector<std::string> extra = {}) {
    name_ = name;
    path_ = std::string(SUITE_BUILD_DIR) + "/Testing/demo_probe_" + name + ".png";
    std::vector<std::string> args{TempPath("demo/demo.prj"), "top", "800x500", path_};
    if (area_um.right > area_um.left) {
      args.push_back("--area");
      args.push_back(platform::StrFormat("%d,%d,%d,%d", area_um.left, area_um.bottom, area_um.right, area_um.top));
      Rect world{area_um.left * 1000, area_um.bottom * 1000, area_um.right * 1000, area_um.top * 1000};
      map_ = FitAreaToClient(&world, 800, 500);
    }
    for (auto& e : extra) args.push_back(e);
    platform::StartOptions options;
    options.output_file = TempPath("render.txt");
    if (platform::RunProcess(std::string(SUITE_BUILD_DIR) + "/bin/demo_render", args, options) != 0) return false;
    image_ = QImage(QString::fromStdString(path_)).convertToFormat(QImage::Format_RGB32);
    return image_.width() == 800 && image_.height() == 500;
  }
  QRgb At(int32_t x, int32_t y) const {
    const int px = map_.ToPixelX(x), py = map_.ToPixelY(y);
    return image_.valid(px, py) ? image_.pixel(px, py) & 0xffffff : 0x01000000;
  }
  // Colour counts over a world rectangle.
  std::map<QRgb, int> Colours(const Rect& r) const {
    std::map<QRgb, int> n;
    for (int py = map_.ToPixelY(r.top); py <= map_.ToPixelY(r.bottom); ++py)
      for (int px = map_.ToPixelX(r.left); px <= map_.ToPixelX(r.right); ++px)
        if (image_.valid(px, py)) ++n[image_.pixel(px, py) & 0xffffff];
    return n;
  }
  void TearDown() override {
    if (HasFailure()) {
      std::printf("demo probe '%s': the picture is %s\n", name_.c_str(), path_.c_str());
    } else {
      std::filesystem::remove(path_);
    }
    TempDirTest::TearDown();
  }
  std::string name_, path_;
  ViewMapping map_;
  QImage image_;
};

TEST_F(DemoProbe, LevelZeroShowsFillsOutlinesLabelsBoxesAndTheGrid) {
  ASSERT_TRUE(Render("level0", {-5, -6, 28, 27}));
  // The poly box's slashes, and through their gaps the diff dots below it.
  auto box = Colours({2000, -2950, 20000, -2550});
  EXPECT_GT(box[kPoly], 0);
  EXPECT_GT(box[kDiff], 0);
  EXPECT_EQ(At(10200, -2500), kPoly);  // the outline pen on its top edge
  // Label strokes of "demo top".
  EXPECT_GT(Colours({0, 24000, 8000, 25500})[kMetal2], 10);
  // The row array boxed at level 0: its outline, and its name inside.
  auto row = Colours({1000, 5000, 9000, 15000});
  EXPECT_GT(row[kCellBound], 20);
  EXPECT_EQ(Colours({19100, 5100, 19900, 5900})[kSolidWhite], 0);  // no contents at level 0
  // Majors every 500 units are single pixels: 100 units are under 5 pixels here.
  EXPECT_EQ(At(-4500, 26000), kGrid);
  EXPECT_NE(At(-4400, 26000), kGrid);
  // The origin cross.
  const int ox = map_.ToPixelX(0), oy = map_.ToPixelY(0);
  EXPECT_EQ(image_.pixel(ox - 20, oy) & 0xffffff, kGrid);
  EXPECT_EQ(image_.pixel(ox, oy + 20) & 0xffffff, kGrid);
}

TEST_F(DemoProbe, LevelTwoShowsTheContentsAndAZoomShowsGridDots) {
  ASSERT_TRUE(Render("level2", {-5, -6, 28, 27}, {"--level", "2"}));
  EXPECT_GT(Colours({19100, 5100, 19900, 5900})[kSolidWhite], 0);  // the rotated via's contact
  ASSERT_TRUE(Render("zoom", {22, 22, 28, 26}));
  EXPECT_EQ(At(22100, 24300), kGrid);
  EXPECT_EQ(image_.pixel(map_.ToPixelX(22500) + 1, map_.ToPixelY(24500)) & 0xffffff, kGrid);  // a plus sign
}

TEST_F(DemoProbe, TheFitPictureHasTheBoxesAndAFailureIsNamed) {
  ASSERT_TRUE(Render("fit", {}));
  int cellbound = 0;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 800; ++x) cellbound += (image_.pixel(x, y) & 0xffffff) == kCellBound;
  EXPECT_GT(cellbound, 100);
  EXPECT_FALSE(Render("refused", {}, {"--level", "x"}));
}

TEST_F(DemoProbe, HatchesFollowTheLayoutThroughAPan) {
  // 10 units a pixel, so a 7-pixel pan is 70 units exactly.
  ASSERT_TRUE(Render("hatch", {-2, 18, 6, 23}, {"--hatch"}));
  const QImage first = image_;
  const ViewMapping before = map_;
  auto path = Colours({0, 19800, 6000, 20200});
  EXPECT_GT(path[kMetal2], 0);
  ASSERT_TRUE(Render("hatch_panned", {-2, 18, 6, 23}, {"--hatch", "--area", "-1.93,18,6.07,23"}));
  // The last --area wins in the program; the mapping is the panned one.
  Rect panned{-1930, 18000, 6070, 23000};
  map_ = FitAreaToClient(&panned, 800, 500);
  ASSERT_EQ(map_.ToPixelX(1000) + 7, before.ToPixelX(1000));
  int compared = 0, differ = 0;
  for (int py = before.ToPixelY(20200); py <= before.ToPixelY(19800); ++py)
    for (int px = before.ToPixelX(0); px <= before.ToPixelX(5000); ++px) {
      ++compared;
      differ += (first.pixel(px, py) & 0xffffff) != (image_.pixel(px - 7, py) & 0xffffff);
    }
  EXPECT_GT(compared, 1000);
  EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

TEST_F(DemoProbe, RefusesAMissingProjectAnUnknownCellAndABadSizeWithTheReason) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{TempPath("gone.prj"), "top", "800x500"}, "no project file"},
      {{TempPath("demo/demo.prj"), "nosuchcell", "800x500"}, "nosuchcell"},
      {{TempPath("demo/demo.prj"), "top", "800"}, "bad size '800'"},
      {{TempPath("demo/demo.prj"), "top", "0x500"}, "bad size '0x500'"},
      {{TempPath("demo/demo.prj"), "top", "16385x10"}, "bad size '16385x10'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(TempPath("refused.png"));
    platform::StartOptions options;
    options.output_file = TempPath("render.txt");
    EXPECT_NE(platform::RunProcess(std::string(SUITE_BUILD_DIR) + "/bin/demo_render", args, options), 0) << c.reason;
    EXPECT_NE(ReadFileBytes(TempPath("render.txt")).find(c.reason), std::string::npos)
        << ReadFileBytes(TempPath("render.txt"));
    EXPECT_FALSE(std::filesystem::exists(TempPath("refused.png"))) << c.reason;
  }
}

}  // namespace
