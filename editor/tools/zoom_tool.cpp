/*
 * Zooms and pans the view with the mouse: a left click or drag picks a point or box, a right click
 * zooms out and a right drag pans. tracking_ marks a left gesture, aux_ a right one, and drag_
 * that it has moved; pressing either button drops the other gesture. anchor_ holds world
 * coordinates for the left button but client pixels for the right. The band is drawn and removed
 * by the same call, so anchor_ and current_ must not change between drawing it and taking it off.
 */
#include "editor/tools/zoom_tool.h"

#include <cstdlib>

#include "editor/database/transform.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"

namespace {

void ZoomMessage(const char* what, const Point& p) {
  platform::LogMessage(platform::kLogNormal, "Zoom>  %s (%s,%s)\r\n", what, FormatMicrons(p.x * 0.001).c_str(),
                       FormatMicrons(p.y * 0.001).c_str());
}

int32_t Limit(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kWorldLimit, kWorldLimit)); }

}  // namespace

Rect ReversedZoomWindow(const CCellView& view, int32_t pxmin, int32_t ytop, int32_t pxmax, int32_t ybottom) {
  const int64_t cw = view.ClientWidthPx(), ch = view.ClientHeightPx();
  int64_t bw = int64_t(pxmax) - pxmin, bh = int64_t(ybottom) - ytop;
  // A band with no width or height takes the client size instead, which keeps the divisions below
  // defined.
  if (bw == 0) bw = cw;
  if (bh == 0) bh = ch;
  if (bw == 0 || bh == 0) return view.ViewArea();
  // The window is sized so that the present view shrinks into the band: with a client 800 wide and
  // a band from 200 to 400, left is -800 and right 2400, four times the width, and the old view
  // lands on pixels 200 to 400.
  const int64_t left = -(pxmin * cw) / bw, right = cw + ((cw - pxmax) * cw) / bw;
  const int64_t top = -(ytop * ch) / bh, bottom = ch + ((ch - ybottom) * ch) / bh;
  const Rect& area = view.ViewArea();
  const double upp = view.UnitsPerPixel();
  const auto wx = [&](int64_t px) { return Limit(area.left + RoundToInt(double(px) * upp)); };
  const auto wy = [&](int64_t py) { return Limit(area.top - RoundToInt(double(py) * upp)); };
  return NormalizedRect({wx(left), wy(bottom), wx(right), wy(top)});
}

CZoomTool::CZoomTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeZoom;
  cursor_ = kCursorZoomIn;
}

void CZoomTool::DrawBand() {
  platform::Painter* painter = view_->ClientPainter();
  if (!painter) return;
  const platform::PixPoint a = view_->WorldToClient(anchor_), b = view_->WorldToClient(current_);
  const platform::PixRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
  platform::DrawFocusRect(*painter, r);
  view_->ShowClientRect(r);
}

void CZoomTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  if (tracking_ && drag_) DrawBand();
  const CEditorSettings* s = view_->EditorSettings();
  drag_zoom_ = s ? s->DragZoom : 0;
  tracking_ = 1;
  aux_ = 0;
  drag_ = 0;
  anchor_ = current_ = view_->ScreenToWorld(x, y);
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CZoomTool::OnLButtonUp(int flags, int x, int y) {
  CMouseTool::OnLButtonUp(flags, x, y);
  if (!view_ || !tracking_) return;
  if (drag_) DrawBand();
  const Point r = view_->ScreenToWorld(x, y);
  // Cleared before the zoom, so that a redraw it causes finds no band to draw.
  tracking_ = drag_ = 0;
  const Point a = anchor_;
  SetCursor(kCursorZoomIn);
  // A drag thinner than 100 units in either direction counts as a click; with the release up and
  // left of the press it zooms out. From (5000, 5000) to (4950, 9000) the width is 50, so the view
  // doubles.
  if (std::llabs(int64_t(r.x) - a.x) < 100 || std::llabs(int64_t(r.y) - a.y) < 100) {
    if (r.x < a.x && r.y > a.y) {
      ZoomMessage("Zoom out", a);
      ZoomAtPoint(a, 2.0);
    } else {
      ZoomMessage("Zoom in", a);
      ZoomAtPoint(a, 0.5);
    }
    return;
  }
  // x goes press first and y release first, so in ZoomToBox x2 below x1 together with y2 below y1
  // means released above and left of the press.
  ZoomToBox(a.x, r.y, r.x, a.y);
}

void CZoomTool::OnRButtonDown(int flags, int x, int y) {
  if (!view_) return;
  if (tracking_ && drag_) DrawBand();
  tracking_ = 0;
  drag_ = 0;
  aux_ = 1;
  pan_pushed_ = false;
  anchor_ = {x, y};
  CMouseTool::OnRButtonDown(flags, x, y);
}

void CZoomTool::OnRButtonUp(int flags, int x, int y) {
  if (view_ && aux_) {
    const bool panned = drag_;
    aux_ = drag_ = 0;
    if (!panned) {
      const Point r = view_->ScreenToWorld(x, y);
      ZoomAtPoint(r, 2.0);
      ZoomMessage("Zoom Out", r);
    }
    view_->SetNeedsRedraw(true);
  }
  CMouseTool::OnRButtonUp(flags, x, y);
}

void CZoomTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  if (tracking_) {
    const Point p = view_->ScreenToWorld(x, y);
    if (p == current_) return;
    SetCursor(drag_zoom_ && p.x < anchor_.x && p.y > anchor_.y ? kCursorZoomOut : kCursorZoomIn);
    if (drag_) DrawBand();
    EraseCrossHair();
    current_ = p;
    DrawBand();
    DrawCrossHair(view_->ScreenToWorldSnapped(p));
    drag_ = 1;
  } else if (aux_) {
    if (x != anchor_.x || y != anchor_.y) {
      drag_ = 1;
      const Point old = anchor_;
      // Moved along with the mouse, so PanBy gets the step since the last move, not the whole
      // distance from the press.
      anchor_ = {x, y};
      // One history entry for the whole drag.
      view_->PanBy(int64_t(x) - old.x, int64_t(y) - old.y, !pan_pushed_);
      pan_pushed_ = true;
    }
  } else {
    const Point p = SnappedPosition(x, y);
    if (p != cross_hair_) {
      EraseCrossHair();
      DrawCrossHair(p);
    }
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CZoomTool::EraseFeedback() {
  if (tracking_ && drag_) DrawBand();
  EraseCrossHair();
}

void CZoomTool::DrawFeedback() {
  // The band keeps its corners in world units, so a scrolled picture and its band stay together.
  if (!drag_ || !tracking_) return;
  DrawBand();
  DrawCrossHair(cross_hair_);
}

void CZoomTool::Retire() {
  if (tracking_ && drag_)
    EraseFeedback();
  else
    EraseCrossHair();
  CMouseTool::Retire();
}

void CZoomTool::ZoomAtPoint(const Point& p, double f) {
  if (!view_) return;
  // f scales the view area while ZoomByFactor is given the inverse: doubling the area's sides, f
  // 2.0, is passed as 0.5.
  const auto fallback = [&] { view_->ZoomByFactor(1.0 / f); };
  if (p.x < -kWorldLimit || p.y < -kWorldLimit || p.y > kWorldLimit || (f > 1 && p.x > kWorldLimit)) return fallback();
  const Rect s = ScaleRectAboutCenter(view_->ViewArea(), f);
  // Half sizes are measured in 64 bits, as left plus right can exceed 32. A scaled area from 250
  // to 750 gives w 250, and p.x 900 then shows 650 to 1150.
  const int64_t w = s.right - (int64_t(s.left) + s.right) / 2, h = s.top - (int64_t(s.bottom) + s.top) / 2;
  if (h > kWorldLimit || (f > 1 && w > kWorldLimit)) return fallback();
  // Recorded before SetViewArea so that the history keeps the view being left.
  view_->PushViewHistory();
  Rect area{SaturateToInt32(p.x - w), SaturateToInt32(p.y - h), SaturateToInt32(p.x + w), SaturateToInt32(p.y + h)};
  view_->SetViewArea(area);
  view_->Redraw(false);
}

void CZoomTool::ZoomToBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!view_) return;
  const CEditorSettings* s = view_->EditorSettings();
  if (!s) return;
  const CTransform& back = view_->InverseEditTransform();
  Rect box;
  std::string echo;
  if (s->DragZoom && x2 < x1 && y2 < y1) {
    // Pressed at the lower right, released at the upper left: the echo keeps that order, so that the
    // typed command zooms out the same.
    const platform::PixPoint lr = view_->WorldToClient({x1, y2}), ul = view_->WorldToClient({x2, y1});
    box = ReversedZoomWindow(*view_, std::min(lr.x, ul.x), ul.y, std::max(lr.x, ul.x), lr.y);
    echo = "Zoom " + PointText(back.Map(Point{x1, y2})) + " " + PointText(back.Map(Point{x2, y1}));
  } else {
    box = NormalizedRect({x1, y1, x2, y2});
    // The echo is in edit-cell coordinates and the box in world ones; a turned level can swap
    // corners, so the mapped box is normalised again.
    const Rect e = NormalizedRect(back.MapRect(box));
    echo = "Zoom " + PointText({e.left, e.top}) + " " + PointText({e.right, e.bottom});
  }
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", echo.c_str());
  view_->ZoomToArea(box);
}
