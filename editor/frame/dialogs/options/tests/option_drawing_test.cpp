#include "editor/frame/dialogs/options/option_drawing.h"

#include <gtest/gtest.h>

#include "platform/ui/app_start.h"
#include "platform/ui/raster_painter.h"

namespace {

using platform::Rgb;

platform::Color Pixel(platform::ui::CRasterPainter& p, int x, int y) { return p.GetPixel(x, y) & 0xFFFFFF; }

TEST(GridPreview, PointsStepsAndLabelsFollowTheScalesAndSpacings) {
  // 0.1 by 0.2 with spacings 1 and 5: two major points a unit in x, one in y.
  const GridPreviewLayout l = LayoutGridPreview({0.1, 0.2, 1, 5});
  EXPECT_TRUE(l.grid);
  EXPECT_EQ(l.major_dx, 40);
  EXPECT_EQ(l.major_dy, 80);
  EXPECT_EQ(l.step_x, 8);
  EXPECT_EQ(l.step_y, 16);
  EXPECT_EQ(l.label_x, "0.100");
  EXPECT_EQ(l.label_y, "0.200");

  platform::ui::TestApplication();
  platform::ui::CRasterPainter p(200, 200, 0x808080);
  DrawGridPreview(p, {0.1, 0.2, 1, 5});
  const platform::Color white = Rgb(255, 255, 255), black = 0, yellow = Rgb(255, 255, 0);
  EXPECT_EQ(Pixel(p, 1, 199), black);
  EXPECT_EQ(Pixel(p, 95, 100), white);  // the centre cross
  EXPECT_EQ(Pixel(p, 100, 95), white);
  // Major points at 100 +- 40 i in x and 100 +- 80 j in y, none between.
  // (20, 20) lies under the y dimension line.
  for (int x : {20, 60, 140, 180})
    for (int y : {20, 180}) {
      if (x == 20 && y == 20) continue;
      EXPECT_EQ(Pixel(p, x, y), white) << x << "," << y;
    }
  EXPECT_EQ(Pixel(p, 120, 180), black);
  // The x dimension: 8 pixels from 20, its leader from x 24 down to 110.
  EXPECT_EQ(Pixel(p, 21, 100), yellow);
  EXPECT_EQ(Pixel(p, 26, 100), yellow);
  EXPECT_EQ(Pixel(p, 24, 105), yellow);
  // The y dimension: 16 pixels down from 20, its leader at y 28 to the right.
  EXPECT_EQ(Pixel(p, 20, 33), yellow);
  EXPECT_EQ(Pixel(p, 25, 28), yellow);
}

TEST(GridPreview, AZeroScaleOrSpacingShowsOnlyTheSquareAndTheCross) {
  platform::ui::TestApplication();
  for (GridPreviewValues v : {GridPreviewValues{0, 0.1, 1, 5}, GridPreviewValues{0.1, 0.1, 0, 5}}) {
    EXPECT_FALSE(LayoutGridPreview(v).grid);
    platform::ui::CRasterPainter p(200, 200, 0x808080);
    DrawGridPreview(p, v);
    EXPECT_EQ(Pixel(p, 100, 100), Rgb(255, 255, 255));
    int coloured = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) coloured += Pixel(p, x, y) != 0;
    EXPECT_EQ(coloured, 39);  // two 20-pixel strokes crossing
  }
  // Huge ratios are limited before they become integers.
  const GridPreviewLayout l = LayoutGridPreview({30000, 0.001, 10000, 10000});
  EXPECT_EQ(l.step_y, 1);
  EXPECT_EQ(l.major_dy, 2);
}

TEST(ObjectKindPanel, ClicksToggleOnlyPartRowsInTheFlagColumns) {
  ObjectKindRows rows = ObjectKindTemplate();
  EXPECT_EQ(rows[12].label, "Instance");
  EXPECT_EQ(rows[14].label, "Origin");
  const int width = 275;
  // The "Instance" title row (slot 12 on row 13) takes no click; its "Origin" row (slot 14) at x 150
  // toggles visibility, at x 200 selectability.
  EXPECT_FALSE(HitObjectKindPanel(rows, 150, 13 * 20 + 5, width));
  auto hit = HitObjectKindPanel(rows, 150, 15 * 20 + 5, width);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->slot, 14);
  EXPECT_EQ(hit->flag, 0);
  hit = HitObjectKindPanel(rows, 200, 15 * 20 + 5, width);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->flag, 1);
  EXPECT_FALSE(HitObjectKindPanel(rows, 150, 5, width));            // the header
  EXPECT_FALSE(HitObjectKindPanel(rows, 60, 15 * 20 + 5, width));   // the type column
  EXPECT_FALSE(HitObjectKindPanel(rows, 150, 18 * 20 + 5, width));  // below the last row

  platform::ui::TestApplication();
  rows[14].visible = 1;
  platform::ui::CRasterPainter p(width, 368, 0x808080);
  DrawObjectKindPanel(p, width, 368, rows, {});
  const int top = 21 + 14 * 20;
  // A ticked box has black ink inside its white square; the clear one has none.
  int ink_visible = 0, ink_selectable = 0;
  for (int y = top + 2; y < top + 14; ++y)
    for (int x = 2; x < 14; ++x) {
      ink_visible += Pixel(p, 127 + x, y) == 0;
      ink_selectable += Pixel(p, 197 + x, y) == 0;
    }
  EXPECT_GT(ink_visible, 10);
  EXPECT_EQ(ink_selectable, 0);
  EXPECT_EQ(Pixel(p, 100, 100), Rgb(227, 227, 227));  // the column line
}

}  // namespace
