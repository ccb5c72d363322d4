/*
 * Turns a press, drag and release into one ellipse command. The press takes the current layer and
 * fixes anchor_, moves redraw the band from there to the pointer, and the release builds the final
 * box and issues the command. tracking_ marks a press in progress, while drag_ tells the erase,
 * draw and release code that a band is showing; ending the gesture clears both and resets layer_
 * to -1.
 */
#include "editor/tools/ellipse_tool.h"

#include "editor/frame/view/cell_view.h"
#include "editor/tools/draw_commands.h"
#include "editor/tools/round_shapes.h"
#include "platform/base/log.h"

namespace {

constexpr int kEllipseCursor = 210;

}  // namespace

CEllipseTool::CEllipseTool(CCellView* view) : CDrawingTool(view) {
  mode_ = kModeEllipse;
  SetCursor(kEllipseCursor);
}

Point CEllipseTool::SnappedCentre(const Rect& box) const {
  // The edges are added in 64 bits so that two large coordinates cannot overflow. Division
  // truncates toward zero: edges -3 and 0 give -1.
  const int32_t cx = int32_t((int64_t(box.left) + box.right) / 2), cy = int32_t((int64_t(box.bottom) + box.top) / 2);
  return view_ ? Point{view_->SnapX(cx), view_->SnapY(cy)} : Point{cx, cy};
}

std::vector<Point> CEllipseTool::Outline(const Point& p) const {
  const Rect box = EllipseGestureBox(anchor_, p, centre_mode_);
  return EllipseShownOutline(box, SnappedCentre(box), edges_);
}

Rect CEllipseTool::BandBox(const Point& p) const {
  Rect box = UnionBox(EllipseGestureBox(anchor_, p, centre_mode_), PointsBoundingBox(Outline(p)));
  return UnionBox(box, CornerBox(anchor_, p));
}

void CEllipseTool::DrawEllipseBand(const Point& p) {
  const LayDrawInfo* layer = GestureLayer();
  if (!layer) return;
  DrawPolyline(Outline(p), &layer->line_pen);
  if (centre_mode_) DrawPolyline({anchor_, p}, &layer->line_pen);
}

void CEllipseTool::OnLButtonDown(int flags, int x, int y) {
  if (!tracking_ && !drag_ && TakeCurrentLayer()) {
    edges_ = CircleEdges();
    tracking_ = 1;
    drag_ = 0;
    anchor_ = SnappedPosition(x, y);
    current_ = anchor_;
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CEllipseTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  if (tracking_) {
    Point p = SnappedPosition(x, y);
    if (p == current_) return;
    // Measured before centre_mode_ changes below, because BandBox depends on it; otherwise
    // pressing Ctrl during a drag would erase the wrong area.
    const Rect old = BandBox(current_);
    // Without its layer the gesture is dropped, and clearing tracking_ lets the next press start a
    // new one.
    if (!GestureLayer()) {
      if (drag_) InvalidatePoint(old);
      tracking_ = drag_ = 0;
      layer_ = -1;
      return CMouseTool::OnMouseMove(flags, x, y);
    }
    centre_mode_ = IsCtrlDown(flags);
    if (!centre_mode_ && IsShiftDown(flags)) p = SnapDiagonal(anchor_, p);
    if (drag_)
      InvalidatePoint(old);
    else
      EraseCrossHair();
    DrawEllipseBand(p);
    FeedbackDrawnAt(p);
  } else {
    FollowCrossHair(SnappedPosition(x, y));
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CEllipseTool::OnLButtonUp(int flags, int x, int y) {
  if (drag_) {
    Point p = SnappedPosition(x, y);
    if (IsShiftDown(flags)) p = SnapDiagonal(anchor_, p);
    const Rect box = EllipseGestureBox(anchor_, p, centre_mode_);
    // The release point can differ from the last drawn one, so the areas of both bands are
    // repainted.
    InvalidatePoint(UnionBox(BandBox(current_), BandBox(p)));
    DrawCrossHair(p);
    tracking_ = 0;
    drag_ = 0;
    CMouseTool::OnLButtonUp(flags, x, y);
    IssueEllipseCommand(box);
    return;
  }
  CMouseTool::OnLButtonUp(flags, x, y);
}

void CEllipseTool::IssueEllipseCommand(const Rect& box) {
  // Fetched before layer_ is reset, so the early returns below also leave no layer held.
  const LayDrawInfo* layer = GestureLayer();
  layer_ = -1;
  // A box 100 wide and 0 high, for example, gives a warning and no command.
  if (box.right == box.left || box.top == box.bottom) {
    platform::LogText(platform::kLogWarning, "Warning>  Width/Height of ellipse must be more than zero.\r\n");
    return;
  }
  if (!layer) return;
  ToolCommand line = EllipseCommandLine(layer->name, box, SnappedCentre(box));
  IssueCommand(line.command, line.echo);
}

void CEllipseTool::OnRButtonUp(int flags, int x, int y) {
  if (drag_) {
    // Has to run while drag_ is still set, since EraseFeedback does nothing without it.
    EraseFeedback();
    tracking_ = 0;
    drag_ = 0;
    DrawCrossHair(cross_hair_);
    layer_ = -1;
    CMouseTool::OnRButtonUp(flags, x, y);
    return;
  }
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

// Switches a gesture in progress to the newly chosen layer and redraws its band with that pen;
// returns 0 when there is no gesture or no layer can be taken.
int CEllipseTool::RefreshLayer() {
  if (!tracking_ || !TakeCurrentLayer()) return 0;
  if (drag_) DrawEllipseBand(current_);
  DrawCrossHair(current_);
  return 1;
}

void CEllipseTool::EraseFeedback() {
  if (drag_) InvalidatePoint(BandBox(current_));
}

void CEllipseTool::DrawFeedback() {
  if (drag_) DrawEllipseBand(current_);
  DrawCrossHair(cross_hair_);
}

void CEllipseTool::Retire() {
  if (drag_)
    EraseFeedback();
  else
    EraseCrossHair();
  CMouseTool::Retire();
}
