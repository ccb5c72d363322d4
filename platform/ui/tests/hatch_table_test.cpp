/*
 * Calls a polygon function from a loaded plugin, which draws on a raster painter through the table
 * of a CHatchDrawHost. The first call must keep its ink inside the clipped triangle and leave
 * position and clip unchanged. The second, masked, must leave the picture blank.
 */
#include <gtest/gtest.h>

#include "platform/base/hatch_draw.h"
#include "platform/base/dynamic_library.h"
#include "platform/base/hatch_draw_host.h"
#include "platform/ui/app_start.h"
#include "platform/ui/raster_painter.h"

namespace platform::ui {
namespace {

using PolygonFn = void (*)(HatchDraw*, const HatchPoint*, int32_t);

TEST(HatchTableTest, PluginLinesStayInsideTheTriangleAndTheHostStateComesBack) {
  TestApplication();
  CDynamicLibrary plugin;
  ASSERT_TRUE(plugin.Load(TEST_HATCH_PLUGIN)) << plugin.Error();
  auto fill = plugin.Function<PolygonFn>("TestHatch_Polygon");
  ASSERT_NE(fill, nullptr);

  constexpr Color kBack = Rgb(10, 20, 30), kInk = Rgb(250, 250, 0);
  CRasterPainter painter(48, 48, kBack);
  painter.SetPen({PenStyle::kSolid, 1, kInk, false});
  painter.ClipRect({0, 0, 40, 48}, ClipMode::kIntersect);  // the host's own clip cuts the triangle's tip
  painter.MoveTo(7, 9);
  const std::vector<PixPoint> triangle = {{4, 4}, {46, 10}, {10, 44}};
  const HatchPoint pts[] = {{4, 4}, {46, 10}, {10, 44}};
  {
    // The inner scope destroys the host before the checks, so position and clip are read after it
    // is gone.
    CHatchDrawHost host(painter);
    fill(host.Table(), pts, 3);
  }
  // Scanning within the same clip makes pixels from column 40 on count as outside, though the
  // triangle reaches x = 46.
  const std::vector<PixSpan> inside = ScanPolygon(triangle, FillMode::kAlternate, {0, 0, 40, 48});
  auto is_inside = [&](int x, int y) {
    for (const PixSpan& s : inside)
      if (s.y == y && x >= s.x0 && x < s.x1) return true;
    return false;
  };
  int drawn = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const Color c = painter.GetPixel(x, y);
      if (!is_inside(x, y)) {
        ASSERT_EQ(c, kBack) << "outside at " << x << "," << y;
      } else {
        // Gaps in the hatch may keep the background, so ink inside is counted, not required at
        // each pixel.
        drawn += c == kInk;
      }
    }
  }
  EXPECT_GT(drawn, 100);
  EXPECT_EQ(painter.CurrentPosition(), (PixPoint{7, 9}));
  EXPECT_EQ(painter.ClipBox(), (PixRect{0, 0, 40, 48}));
  // The mask pass draws with the null pen: nothing changes.
  CRasterPainter blank(48, 48, kBack);
  blank.SetPen({PenStyle::kNull, 0, 0, false});
  blank.SetRasterOp(RasterOp::kMask);
  {
    CHatchDrawHost host(blank);
    fill(host.Table(), pts, 3);
  }
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(blank.GetPixel(x, y), kBack);
}

}  // namespace
}  // namespace platform::ui
