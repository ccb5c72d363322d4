#pragma once
// The zoom tool: a left click zooms in by 2 about the point, a short drag up and to the left zooms out
// by 2, a left drag draws a box that becomes the view area (with "SDragZoom", a box drawn up and to the
// left zooms out), a right click zooms out by 2 and a right drag pans.

#include "editor/tools/mouse_tool.h"

class CZoomTool : public CMouseTool {
 public:
  explicit CZoomTool(CCellView* view);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void Retire() override;

  // The view centred on the world point with its window scaled by `factor`; beyond the world limits
  // the view's own zoom about its centre.
  void ZoomAtPoint(const Point& p, double factor);
  // A box zoom with its echo (view world units, the release corner second).
  void ZoomToBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

 private:
  void DrawBand();
  int drag_zoom_ = 0;
  bool pan_pushed_ = false;
};

// The window shown when the client area is mapped onto a box dragged up and to the left (a zoom out):
// the box in client pixels (left, top, right, bottom), the result in view world units, normalised and
// held within the world limit. Shared by the zoom tool and the "Zoom" command.
Rect ReversedZoomWindow(const CCellView& view, int32_t pxmin, int32_t ytop, int32_t pxmax, int32_t ybottom);
