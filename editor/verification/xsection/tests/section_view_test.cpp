/*
 * Checks the arithmetic behind the cross-section picture: mapping between section coordinates and
 * pixels, the initial window layout, zooming, page-number entry and grid building. Init gives each
 * CSectionView its direction, stack thickness, scale in database units per pixel and view
 * rectangle before anything is asked of it. Direction 0 runs along x with depth going down the
 * screen, while direction 1 puts depth across.
 */
#include "editor/verification/xsection/section_view.h"

#include <gtest/gtest.h>

namespace {

TEST(SectionViewTest, PixelsMapBothWaysForBothDirections) {
  CSectionView h;
  h.Init(0, 3000, 2.0, Rect{1000, -500, 5000, 2500});
  EXPECT_EQ(h.ToPixel(1000, 0), (Point{10, 10}));
  // The half pixel is dropped: 201 / 2 gives 100 and 401 / 2 gives 200, then the 10-pixel margin
  // is added. FromPixel therefore returns 1200 and 400 rather than 1201 and 401.
  EXPECT_EQ(h.ToPixel(1201, 401), (Point{110, 210}));
  double s, z;
  h.FromPixel(110, 210, &s, &z);
  EXPECT_DOUBLE_EQ(s, 1200);
  EXPECT_DOUBLE_EQ(z, 400);
  CSectionView v;
  v.Init(1, 3000, 2.0, Rect{1000, -500, 5000, 2500});
  // Depth across, position up the screen from the view's top.
  EXPECT_EQ(v.ToPixel(2500, 100), (Point{60, 10}));
  EXPECT_EQ(v.ToPixel(2300, 100), (Point{60, 110}));
  v.FromPixel(60, 110, &s, &z);
  EXPECT_DOUBLE_EQ(s, 2300);
  EXPECT_DOUBLE_EQ(z, 100);
  EXPECT_EQ(v.DrawingWindow(400, 300), (Rect{-3, 2500 - 606, 3003, 2506}));
  EXPECT_EQ(h.DrawingWindow(400, 300), (Rect{994, -3, 1806, 3003}));
}

TEST(SectionViewTest, LayoutKeepsTheStackHeightForAThinVerticalSection) {
  CSectionView h;
  h.Init(0, 1000, 4.0, Rect{0, 0, 4000, 4000});
  const SectionLayout a = h.InitialLayout(Rect{100, 50, 700, 650});
  EXPECT_EQ(a.window_w, 615);
  EXPECT_EQ(a.window_h, 250 + 74);
  EXPECT_EQ(a.button_x, 615 / 2 - 100);
  EXPECT_EQ(a.button_y, 250 + 21);
  EXPECT_EQ(a.scale_x, 615 - 113);
  EXPECT_EQ(a.window_x, 90);
  EXPECT_EQ(a.window_y, 650);
  CSectionView v;
  v.Init(1, 1000, 4.0, Rect{0, 0, 4000, 4000});
  const SectionLayout b = v.InitialLayout(Rect{100, 50, 700, 650});
  EXPECT_EQ(b.window_w, 280);
  EXPECT_EQ(v.StackHeight(), 1000);
  EXPECT_EQ(b.window_h, 620);
  EXPECT_EQ(b.scale_x, std::max(280 - 98, 140 + 45));
}

TEST(SectionViewTest, ZoomPagingAndGrid) {
  CSectionView h;
  h.Init(0, 1000, 1.0, Rect{0, 0, 1000, 1000});
  // Pixel 100 lies 90 units past the margin, which is 45 pixels at the doubled scale. The offset
  // 200 - 45 puts that point in the middle of the 400-pixel width.
  ASSERT_TRUE(h.ZoomAt(100, 50, 0.5, 400, 200));
  EXPECT_DOUBLE_EQ(h.Scale(), 2.0);
  EXPECT_EQ(h.OffsetX(), 200 - 45);
  EXPECT_EQ(h.OffsetY(), 100 - 20);
  // 20 pixels must stay at least one database unit.
  EXPECT_FALSE(h.ZoomAt(200, 100, 100, 400, 200));
  EXPECT_DOUBLE_EQ(h.Scale(), 2.0);
  EXPECT_FALSE(h.ZoomAt(200, 100, 1e-9, 400, 200));

  bool rewrite = false;
  EXPECT_EQ(SectionPageFromText("7", 3, 3, &rewrite), 3);
  EXPECT_TRUE(rewrite);
  EXPECT_EQ(SectionPageFromText("0 / 3", 3, 3, &rewrite), 1);
  EXPECT_TRUE(rewrite);
  EXPECT_EQ(SectionPageFromText("2 / 3", 2, 3, &rewrite), 2);
  EXPECT_FALSE(rewrite);
  // The page stays 2, but the typed total 9 disagrees with 3, so the text still needs rewriting.
  EXPECT_EQ(SectionPageFromText("2 / 9", 2, 3, &rewrite), 2);
  EXPECT_TRUE(rewrite);
  EXPECT_EQ(SectionPageText(2, 3), "2 / 3");
  EXPECT_EQ(SectionPageDigits(12), 2);

  CSectionView g;
  g.Init(0, 1000, 10.0, Rect{0, 0, 2000, 1000});
  const SectionGrid grid = g.Grid(200, 120, 100, 100, 5, 0.1, 0.1);
  EXPECT_FALSE(grid.minor.empty());
  EXPECT_EQ(grid.origin, (Point{10, 110}));
  EXPECT_TRUE(grid.legend);
  EXPECT_EQ(grid.x_label, "0.100");
  EXPECT_EQ(grid.xb - grid.xa, 10);
  // Steps under five pixels draw no minor grid; the major one takes the legend.
  const SectionGrid coarse = g.Grid(200, 120, 20, 20, 5, 0.02, 0.02);
  EXPECT_TRUE(coarse.minor.empty());
  EXPECT_FALSE(coarse.major.empty());
  EXPECT_EQ(coarse.x_label, "0.100");
  EXPECT_TRUE(g.Grid(200, 120, 0, 100, 5, 0, 0.1).minor.empty());
}

}  // namespace
