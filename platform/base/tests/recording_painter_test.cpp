/*
 * Drives a painter that logs its calls as text while tracking position, pen and clip box. State is
 * checked between the calls, and the whole log is compared at the end.
 */
#include "platform/base/recording_painter.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RecordingPainterTest, LogsCallsAndKeepsPositionAndClipThroughSaveRestore) {
  RecordingPainter p({0, 0, 100, 50});
  p.MoveTo(3, 4);
  p.SaveState();
  p.ClipRect({10, 10, 200, 20}, ClipMode::kIntersect);
  EXPECT_EQ(p.ClipBox(), (PixRect{10, 10, 100, 20}));
  p.ClipPolygon({{0, 0}, {50, 0}, {50, 15}}, ClipMode::kIntersect);
  // The polygon counts by its bounding box 0,0,50,15, which cuts 10,10,100,20 down to 10,10,50,15.
  EXPECT_EQ(p.ClipBox(), (PixRect{10, 10, 50, 15}));
  p.ClipPolygon({{60, 0}, {90, 0}, {90, 40}}, ClipMode::kReplace);
  EXPECT_EQ(p.ClipBox(), (PixRect{60, 0, 90, 40}));
  p.SetPen({PenStyle::kDot, 1, Rgb(0xff, 0, 0), false});
  p.LineTo(7, 8);
  EXPECT_EQ(p.CurrentPosition(), (PixPoint{7, 8}));
  p.RestoreState();
  EXPECT_EQ(p.ClipBox(), (PixRect{0, 0, 100, 50}));
  EXPECT_EQ(p.CurrentPosition(), (PixPoint{3, 4}));
  EXPECT_EQ(p.CurrentPen().style, PenStyle::kSolid);
  p.ClipPolygon({{1, 1}, {2, 2}}, ClipMode::kIntersect);
  // Two points enclose no area, so the clip becomes empty.
  EXPECT_TRUE(p.ClipBox().IsEmpty());
  // The log keeps arguments as passed: the right edge stays 200 although the box stopped at 100.
  EXPECT_EQ(p.Text(),
            "MoveTo 3,4\nSaveState\nClipRect 10,10,200,20 intersect\nClipPolygon 0,0 50,0 50,15 intersect\n"
            "ClipPolygon 60,0 90,0 90,40 replace\nSetPen dot 1 0000ff\nLineTo 7,8\nRestoreState\n"
            "ClipPolygon 1,1 2,2 intersect\n");
  RecordingPainter q({0, 0, 100, 50});
  q.ClipRect({20, 30, 5, 10}, ClipMode::kIntersect);  // corners in any order, as the raster painter
  EXPECT_EQ(q.ClipBox(), (PixRect{5, 10, 20, 30}));
}

}  // namespace
}  // namespace platform
