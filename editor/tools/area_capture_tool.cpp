/*
 * Runs the rubber-band gesture that picks a rectangle and hands it to the installed capture
 * function. tracking_ says an anchor is set and drag_ says a band has been drawn from it; press,
 * move and release advance that pair, and EraseFeedback clears it. The corners stay in edit-cell
 * coordinates during the drag and are mapped to the view only for the capture. band_ outlives the
 * pair, so that Retire can still restore the screen after the release has reset them.
 */
#include "editor/tools/area_capture_tool.h"

#include <algorithm>

#include "editor/document/doc_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/drawing_tool.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {
constexpr int kCaptureCursor = 218;
}  // namespace

CaptureFunction& CurrentCaptureFunction() {
  static CaptureFunction capture;
  return capture;
}

CAreaCaptureTool::CAreaCaptureTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeAreaCapture;
  SetCursor(kCaptureCursor);
}

// Takes the options by position. One that is missing or does not parse as a number keeps its
// current value, so a short record is accepted.
void CAreaCaptureTool::TakeInstall(CToolInstall& record) {
  const std::vector<std::string>& o = record.options;
  int* flags[] = {&options_.background, &options_.fill, &options_.line_colour, &options_.errors, &options_.rulers,
                  &options_.destination};
  for (size_t k = 0; k < 6 && k < o.size(); ++k)
    if (std::optional<int32_t> v = platform::ParseInt32(o[k])) *flags[k] = *v;
  if (o.size() > 6) options_.file = o[6];
}

void CAreaCaptureTool::DrawBand(const Point& a, const Point& b) {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const LayDrawInfo* layer = GetCurrentLayer();
  if (!painter || !layer) return;
  const platform::PixPoint p = ToClient(a), q = ToClient(b);
  const int x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x), y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
  painter->SaveState();
  painter->SetRasterOp(platform::RasterOp::kCopy);
  painter->SetPen(layer->line_pen);
  painter->Polyline({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
  painter->RestoreState();
  view_->ShowClientRect(platform::PixRect{x0 - 1, y0 - 1, x1 + 2, y1 + 2}.Intersected(
      {0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
}

void CAreaCaptureTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  // A press while a band already follows the pointer keeps the first anchor; only its release
  // matters.
  if (!tracking_ && !drag_) {
    tracking_ = 1;
    drag_ = 0;
    undo_redo_ = 0;
    anchor_ = SnappedPosition(x, y);
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CAreaCaptureTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  Point p = SnappedPosition(x, y);
  if (!tracking_) {
    if (p != cross_hair_) {
      EraseCrossHair();
      DrawCrossHair(p);
    }
  } else {
    if (IsShiftDown(flags)) p = SnapDiagonal(anchor_, p);
    // The first move after the press has no band to take away, only the cross-hair; later moves
    // restore the area of the previous band before the new one is drawn.
    if (drag_)
      InvalidatePoint(CornerBox(anchor_, current_));
    else
      EraseCrossHair();
    DrawBand(anchor_, p);
    DrawCrossHair(p);
    band_ = CornerBox(anchor_, p);
    current_ = p;
    drag_ = 1;
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CAreaCaptureTool::OnLButtonUp(int flags, int x, int y) {
  // A release with no move since the anchor was set leaves tracking_ on, so the band then follows
  // the pointer with the button up and a later release captures.
  if (!view_ || !(tracking_ && drag_)) return CMouseTool::OnLButtonUp(flags, x, y);
  Point p = SnappedPosition(x, y);
  if (IsShiftDown(flags)) p = SnapDiagonal(anchor_, p);
  tracking_ = 0;
  drag_ = 0;
  const Point a = view_->EditTransform().Map(anchor_), b = view_->EditTransform().Map(p);
  const Rect area = CornerBox(a, b);
  // What goes when the tool does: the band on the screen, which Shift at the release may not have drawn.
  band_ = UnionBox(CornerBox(anchor_, current_), CornerBox(anchor_, p));
  const CaptureFunction& capture = CurrentCaptureFunction();
  const std::string failure = capture ? capture(*view_, options_, area) : "ERROR>  Bitmap capture is not built yet.\r\n";
  if (!failure.empty()) platform::LogText(platform::kLogError, failure);
  undo_redo_ = 1;
  CMouseTool::OnLButtonUp(flags, x, y);
  // Last, since the command may end this tool.
  RunCancel();
}

void CAreaCaptureTool::OnRButtonUp(int flags, int x, int y) {
  EraseFeedback();
  undo_redo_ = 1;
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CAreaCaptureTool::EraseFeedback() {
  if (tracking_ && drag_) InvalidatePoint(CornerBox(anchor_, current_));
  tracking_ = 0;
  drag_ = 0;
}

void CAreaCaptureTool::DrawFeedback() {
  if (tracking_ && drag_) DrawBand(anchor_, current_);
  DrawCrossHair(cross_hair_);
}

void CAreaCaptureTool::Retire() {
  EraseFeedback();
  // The band stays on the screen while the capture runs: its area is restored as the tool goes.
  if (band_.left != INT32_MAX && view_) InvalidatePoint(band_);
  CMouseTool::Retire();
}
