#include "platform/base/hatch_draw_host.h"

#include <gtest/gtest.h>

#include "platform/base/recording_painter.h"

namespace platform {
namespace {

// Counts the pixels handed to PlotPixels on top of the recording.
class PixelSink : public RecordingPainter {
 public:
  using RecordingPainter::RecordingPainter;
  void PlotPixels(const std::vector<PixPoint>& pts) override {
    RecordingPainter::PlotPixels(pts);
    plotted.insert(plotted.end(), pts.begin(), pts.end());
  }
  std::vector<PixPoint> plotted;
};

const HatchPoint kTriangle[] = {{0, 0}, {20, 0}, {0, 20}};

TEST(HatchDrawHostTest, LinesKeepToTheClipPolygonByPixelCentres) {
  PixelSink painter({0, 0, 40, 40});
  CHatchDrawHost host(painter);
  HatchDraw* dc = host.Table();
  ASSERT_EQ(dc->ClipPolygon(dc, kTriangle, 3, HATCH_CLIP_INTERSECT), 1);
  HatchRect box;
  EXPECT_EQ(dc->GetClipBox(dc, &box), 1);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 19);  // the tight box of the pixel centres inside
  EXPECT_EQ(box.bottom, 19);
  for (int y = 0; y < 40; y += 3) {
    dc->MoveTo(dc, -5, y);
    dc->LineTo(dc, 45, y);
  }
  ASSERT_FALSE(painter.plotted.empty());
  for (const PixPoint& p : painter.plotted) EXPECT_LT(p.x + p.y + 1, 20) << p.x << "," << p.y;  // centre inside
  // Row 0 runs from x 0 to 18 (centre 18.5 + 0.5 < 20).
  EXPECT_EQ(std::count_if(painter.plotted.begin(), painter.plotted.end(), [](PixPoint p) { return p.y == 0; }), 19);
  EXPECT_EQ(dc->GetCurrentPosition(dc).x, 45);
}

TEST(HatchDrawHostTest, ClipPolygonFollowsTheHostsFillRule) {
  // A five-pointed star drawn in one stroke: its centre is inside by winding, outside by alternation.
  const HatchPoint star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  for (FillMode mode : {FillMode::kAlternate, FillMode::kWinding}) {
    PixelSink painter({0, 0, 40, 40});
    painter.SetFillMode(mode);
    CHatchDrawHost host(painter);
    HatchDraw* dc = host.Table();
    ASSERT_EQ(dc->ClipPolygon(dc, star, 5, HATCH_CLIP_INTERSECT), 1);
    EXPECT_EQ(host.IsVisible(20, 22), mode == FillMode::kWinding);
    EXPECT_TRUE(host.IsVisible(20, 5));  // a tip is inside either way
  }
}

TEST(HatchDrawHostTest, ReplaceStaysInsideTheHostClipAndRestoreBringsBackClipAndPosition) {
  PixelSink painter({0, 0, 100, 100});
  painter.ClipRect({0, 0, 10, 100}, ClipMode::kIntersect);
  {
    CHatchDrawHost host(painter);
    HatchDraw* dc = host.Table();
    dc->MoveTo(dc, 1, 2);
    EXPECT_EQ(dc->SaveState(dc), 1);
    const HatchPoint far[] = {{50, 50}, {90, 50}, {90, 90}};
    EXPECT_EQ(dc->ClipPolygon(dc, far, 3, HATCH_CLIP_INTERSECT), 0);  // outside the host's clip
    const HatchPoint wide[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_EQ(dc->ClipPolygon(dc, wide, 4, HATCH_CLIP_REPLACE), 1);
    HatchRect box;
    dc->GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 10);  // never wider than the host's clip
    dc->MoveTo(dc, 0, 5);
    dc->LineTo(dc, 30, 5);
    EXPECT_EQ(painter.plotted.size(), 10u);
    const HatchPoint two[] = {{0, 0}, {5, 5}};
    EXPECT_EQ(dc->ClipPolygon(dc, two, 2, HATCH_CLIP_INTERSECT), 0);
    EXPECT_EQ(dc->GetClipBox(dc, &box), 0);
    EXPECT_EQ(dc->RestoreState(dc, 1), 1);
    EXPECT_EQ(dc->GetCurrentPosition(dc).x, 1);
    EXPECT_EQ(dc->GetCurrentPosition(dc).y, 2);
    EXPECT_EQ(dc->GetClipBox(dc, &box), 1);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(dc->RestoreState(dc, -1), 0);
    dc->SaveState(dc);  // left pushed: the host drops it
  }
  EXPECT_EQ(painter.ClipBox(), (PixRect{0, 0, 10, 100}));
  EXPECT_EQ(painter.SavedStates(), 0u);
}

TEST(HatchDrawHostTest, NullPenAndShortPolylinesDrawNothing) {
  PixelSink painter({0, 0, 50, 50});
  CHatchDrawHost host(painter);
  HatchDraw* dc = host.Table();
  const HatchPoint line[] = {{0, 0}, {10, 0}, {10, 10}};
  dc->Polyline(dc, line, 1);
  EXPECT_TRUE(painter.plotted.empty());
  dc->Polyline(dc, line, 3);
  EXPECT_EQ(painter.plotted.size(), 20u);  // inner vertex once, last point left out
  painter.plotted.clear();
  painter.SetPen({PenStyle::kNull, 0, 0, false});
  dc->Polyline(dc, line, 3);
  dc->MoveTo(dc, 0, 0);
  dc->LineTo(dc, 30, 30);
  EXPECT_TRUE(painter.plotted.empty());
}

}  // namespace
}  // namespace platform
