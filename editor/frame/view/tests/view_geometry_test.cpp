#include <gtest/gtest.h>

#include "editor/frame/view/view_geometry.h"

namespace {

TEST(ViewGeometry, FittingAnAreaIntoTheClient) {
  struct Case {
    Rect requested;
    int32_t w, h;
    Rect widened;  // the request after the minimum side
    Rect shown;
  } cases[] = {
      // A square area in a window twice as wide: the height fills it, width added on both sides.
      {{0, 0, 1000, 1000}, 200, 100, {0, 0, 1000, 1000}, {-500, 0, 1500, 1000}},
      {{0, 0, 1000, 1000}, 100, 200, {0, 0, 1000, 1000}, {0, -500, 1000, 1500}},
      // 10 units wide: at least 100 around its centre.
      {{0, 0, 10, 200}, 100, 200, {-45, 0, 55, 200}, {-45, 0, 55, 200}},
      // A zero client counts as one pixel.
      {{0, 0, 100, 100}, 0, 0, {0, 0, 100, 100}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    Rect r = c.requested;
    const ViewMapping m = FitAreaToClient(&r, c.w, c.h);
    EXPECT_EQ(r, c.widened);
    EXPECT_EQ(m.area, c.shown) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(m.pixels_per_unit * m.units_per_pixel, 1.0);
  }
  // 100 wide and 2e9 high at x = 1e9: the sums run in 64 bits, the widening saturates at the int32 edge.
  Rect far{999'999'900, -1'000'000'000, 1'000'000'000, 1'000'000'000};
  const ViewMapping m = FitAreaToClient(&far, 1000, 1000);
  EXPECT_EQ(m.area.bottom, -1'000'000'000);
  EXPECT_EQ(m.area.top, 1'000'000'000);
  EXPECT_EQ(m.area.left, 999'999'950 - 1'000'000'000);
  EXPECT_EQ(m.area.right, 1'999'999'950);
}

TEST(ViewGeometry, FarFromTheOriginAtACloseZoom) {
  // x = 9e8 at 16 pixels per unit: the origin needs 1.44e10.
  Rect r{900'000'000, 900'000'000, 900'000'100, 900'000'100};
  const ViewMapping m = FitAreaToClient(&r, 1600, 1600);
  EXPECT_DOUBLE_EQ(m.pixels_per_unit, 16);
  EXPECT_EQ(m.origin_x, int64_t(900'000'000) * 16);
  EXPECT_EQ(m.ToPixelX(900'000'050), 800);
  EXPECT_EQ(m.ToPixelY(900'000'050), 800);
  EXPECT_EQ(m.ToWorld(800, 800), (Point{900'000'050, 900'000'050}));
  EXPECT_EQ(m.ToPixelX(-900'000'000), INT32_MIN);
}

TEST(ViewGeometry, ScalingClampingAndCellBoxes) {
  EXPECT_EQ(ScaleRectAboutCenter({0, 0, 100, 50}, 2), (Rect{-50, -25, 150, 75}));
  EXPECT_EQ(ScaleRectAboutCenter({-10000, -10000, 10000, 10000}, 1.1), (Rect{-11000, -11000, 11000, 11000}));
  // A zoom by 0.5 of +-6e8 cuts at +-999,999,999; exactly +-1e9 stays.
  EXPECT_EQ(ClampToWorldLimit(ScaleRectAboutCenter({-600'000'000, -600'000'000, 600'000'000, 600'000'000}, 2)),
            (Rect{-999'999'999, -999'999'999, 999'999'999, 999'999'999}));
  EXPECT_EQ(ClampToWorldLimit({-1'000'000'000, 0, 1'000'000'000, 1}), (Rect{-1'000'000'000, 0, 1'000'000'000, 1}));
  EXPECT_EQ(FitBoxOfCell({0, 0, 0, 0}), (Rect{-10000, -10000, 10000, 10000}));
  EXPECT_EQ(FitBoxOfCell({5, 0, 5, 300}), (Rect{-9995, 0, 10005, 300}));
  EXPECT_EQ(FitBoxOfCell({0, 7, 300, 7}), (Rect{0, -9993, 300, 10007}));
  EXPECT_EQ(ScrollExtentOfCell({0, 0, 0, 0}, false), (Rect{0, 0, 1000, 1000}));
}

TEST(ViewGeometry, ScrollBars) {
  const Rect e{0, 0, 1000, 1000};
  EXPECT_EQ(ComputeScrollBars({5, 0, 5, 1000}, {0, 0, 10, 10}).h_page, 0);  // no width: no division
  EXPECT_EQ(ComputeScrollBars({5, 0, 5, 1000}, {0, 0, 10, 10}).h_pos, 0);
  EXPECT_EQ(ComputeScrollBars(e, {-500, 0, -100, 100}).h_pos, 0);
  EXPECT_EQ(ComputeScrollBars(e, {2000, 0, 2100, 100}).h_pos, kScrollRange);
  EXPECT_EQ(ComputeScrollBars(e, {0, 0, 5000, 100}).h_page, kScrollRange);
  EXPECT_EQ(ComputeScrollBars(e, {0, 900, 100, 1100}).v_pos, 0);  // top above the extent's
  const int upper = ComputeScrollBars(e, {0, 500, 100, 800}).v_pos;
  const int lower = ComputeScrollBars(e, {0, 300, 100, 600}).v_pos;
  EXPECT_GT(lower, upper);
  EXPECT_EQ(ComputeScrollBars(e, {0, 0, 500, 250}), (ScrollBarState{16384, 0, 8192, 24575}));
  // From the left end to the right end: 1.1 times the way from the view's left to the extent's right.
  EXPECT_EQ(ThumbToPanX(e, {0, 0, 100, 100}, kScrollRange) - ThumbToPanX(e, {0, 0, 100, 100}, 0), -1100);
  EXPECT_EQ(ThumbToPanX(e, {200, 0, 300, 100}, kScrollRange), -880);
  EXPECT_EQ(ThumbToPanY(e, {0, 900, 100, 1000}, kScrollRange), -1100);
}

TEST(ViewGeometry, PanLimits) {
  struct Case {
    Rect area;
    int64_t x, y;
    int64_t limited_x, limited_y;
  } cases[] = {
      {{-999'999'000, 0, -999'998'000, 1000}, 2000, 0, 1000, 0},  // stops with left exactly at -1e9
      {{999'998'000, 0, 999'999'000, 1000}, -2000, 0, -1000, 0},
      {{0, 999'998'000, 1000, 999'999'000}, 0, 2000, 0, 1000},
      {{0, -999'999'000, 1000, -999'998'000}, 0, -2000, 0, -1000},
      // A diagonal pan at the corner: each axis as alone.
      {{-999'999'000, 999'998'000, -999'998'000, 999'999'000}, 2000, 2000, 1000, 1000},
      {{0, 0, 1000, 1000}, 5, -5, 5, -5},
  };
  for (const Case& c : cases) {
    int64_t x = c.x, y = c.y;
    LimitPan(c.area, 1.0, &x, &y);
    EXPECT_EQ(x, c.limited_x);
    EXPECT_EQ(y, c.limited_y);
    const Rect a = PannedArea(c.area, 1.0, x, y);
    EXPECT_GE(a.left, -1'000'000'000);
    EXPECT_LE(a.top, 1'000'000'000);
  }
  EXPECT_EQ(PannedArea({0, 0, 100, 100}, 2.0, 10, -10), (Rect{-20, -20, 80, 80}));
}

TEST(ViewGeometry, NewClientSizes) {
  const Rect a{0, 0, 1000, 500};
  // Dragging the right border keeps the top-left corner.
  EXPECT_EQ(AreaForNewClientSize(a, 100, 50, 200, 100, 10, false), (Rect{0, -500, 2000, 500}));
  // A maximise keeps the centre.
  EXPECT_EQ(AreaForNewClientSize(a, 100, 50, 200, 100, 10, true), (Rect{-500, -250, 1500, 750}));
  // An old client without height takes the height from the width's scale; without width, from the scale.
  EXPECT_EQ(AreaForNewClientSize(a, 100, 0, 100, 30, 10, false), (Rect{0, 200, 1000, 500}));
  EXPECT_EQ(AreaForNewClientSize(a, 0, 0, 40, 30, 10, false), (Rect{0, 200, 400, 500}));
  EXPECT_EQ(BrushPhase(15, 3), 2);
  EXPECT_EQ(BrushPhase(-3, -15), -2);
  EXPECT_EQ(BrushPhase(0, -16), 0);
}

Rect Area(int i) { return {i, i, i + 100, i + 100}; }

TEST(ViewHistory, HundredAreasAndTheForwardSlot) {
  ViewHistory h;
  EXPECT_FALSE(h.Back(Area(-1)));
  for (int i = 0; i < 101; ++i) h.Push(Area(i));
  EXPECT_EQ(h.Count(), 100);
  std::optional<Rect> r;
  for (int i = 0; i < 100; ++i) r = h.Back(Area(500));
  EXPECT_EQ(*r, Area(1));  // the oldest kept
  EXPECT_FALSE(h.Back(Area(500)));
  EXPECT_FALSE(h.CanBack());
  // Forward again up to the area shown when stepping back began.
  for (int i = 0; i < 99; ++i) r = h.Forward();
  EXPECT_EQ(*r, Area(100));
  EXPECT_EQ(*h.Forward(), Area(500));
  EXPECT_FALSE(h.Forward());
}

TEST(ViewHistory, BackForwardAndAPushAbandonsTheForwardEntries) {
  ViewHistory h;
  const Rect a = Area(0), b = Area(1), c = Area(2);
  h.Push(a);  // pan from A to B
  h.Push(b);  // pan from B to C
  EXPECT_EQ(*h.Back(c), b);
  EXPECT_EQ(*h.Back(b), a);
  EXPECT_EQ(*h.Forward(), b);
  EXPECT_EQ(*h.Forward(), c);
  EXPECT_FALSE(h.Forward());
  h.Back(c);
  h.Push(b);
  EXPECT_FALSE(h.CanForward());
}

TEST(ScopeMarkerList, StepsStopAtTheEnds) {
  ScopeMarkerList m;
  EXPECT_FALSE(m.After(Area(0)));
  EXPECT_EQ(m.AddUnique({100, 100, 0, 0}), 1);
  EXPECT_EQ(m.AddUnique(Area(0)), 0);  // normalised, equal
  m.AddUnique(Area(1));
  m.AddUnique(Area(2));
  EXPECT_EQ(*m.After(Area(9)), Area(0));
  EXPECT_EQ(*m.After(Area(0)), Area(1));
  EXPECT_EQ(*m.After(Area(2)), Area(2));
  EXPECT_EQ(*m.Before(Area(9)), Area(2));
  EXPECT_EQ(*m.Before(Area(1)), Area(0));
  EXPECT_EQ(*m.Before(Area(0)), Area(0));
  EXPECT_EQ(m.Remove(Area(1)), 1);
  EXPECT_EQ(m.Remove(Area(1)), 0);
  EXPECT_EQ(m.Count(), 2);
}

}  // namespace
