/*
 * Turns two corners picked in the view into a rectangle command, or into the operand of a boolean
 * edit. A press stores anchor_ and sets tracking_, moves redraw the band from anchor_ to current_,
 * and the release hands the final box to BuildCommand, which warns or issues the command line. A
 * release without drag_ set just passes through, so one click can open the gesture and a second
 * one close it.
 */
#include "editor/tools/rectangle_tool.h"

#include <utility>

#include "editor/database/cell.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"

namespace {

constexpr int kRectangleCursor = 232;

void WarnZeroSize() {
  platform::LogText(platform::kLogWarning, "Warning>  Width/Height of rectangle must be more than zero.\r\n");
}

// One equal pair of sides is enough to refuse: corners (0,0) and (5,0) give top equal to bottom,
// hence no area.
bool HasArea(const Rect& r) { return r.right != r.left && r.top != r.bottom; }

}  // namespace

CRectangleTool::CRectangleTool(CCellView* view) : CDrawingTool(view) {
  mode_ = kModeRectangle;
  SetCursor(kRectangleCursor);
}

const platform::Pen* CRectangleTool::BandPen() const {
  const LayDrawInfo* layer = GestureLayer();
  return layer ? &layer->line_pen : nullptr;
}

void CRectangleTool::DrawBand(const Point& p) {
  const Rect r = GetFeedbackRect(anchor_, p);
  DrawPolyline({{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}},
               BandPen());
}

void CRectangleTool::ResetGesture() {
  tracking_ = 0;
  drag_ = 0;
  layer_ = -1;
}

void CRectangleTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  // A second press during an open gesture skips this block, so the first corner survives it. When
  // no layer can be taken the tool stays idle.
  if (!tracking_ && !drag_ && TakeCurrentLayer()) {
    tracking_ = 1;
    drag_ = 0;
    anchor_ = CursorPoint(x, y, true);
    current_ = anchor_;
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CRectangleTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  if (tracking_) {
    Point p = SnappedPosition(x, y);
    if (p == current_) return;
    if (layer_ >= 0 && !GestureLayer()) {
      // The layer went away with a new technology: the gesture ends as if it had never had one.
      EraseFeedback();
      ResetGesture();
      return CMouseTool::OnMouseMove(flags, x, y);
    }
    // Shift wins over gravity: pulling the point to an object after the diagonal snap would spoil
    // the square.
    p = IsShiftDown(flags) ? SnapDiagonal(anchor_, p) : UsesGravity() ? WithGravity(p) : p;
    if (drag_)
      InvalidatePoint(GetFeedbackRect(anchor_, current_));
    else
      EraseCrossHair();
    DrawBand(p);
    FeedbackDrawnAt(p);
  } else {
    FollowCrossHair(CursorPoint(x, y, UsesGravity()));
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CRectangleTool::OnLButtonUp(int flags, int x, int y) {
  if (tracking_ && drag_ && layer_ >= 0) {
    Point p = SnappedPosition(x, y);
    p = IsShiftDown(flags) ? SnapDiagonal(anchor_, p) : WithGravity(p);
    tracking_ = 0;
    drag_ = 0;
    const Rect r = GetFeedbackRect(anchor_, p);
    // The release point can differ from the last one drawn, so the repaint covers both the final
    // box and the band still on screen.
    InvalidatePoint(UnionBox(r, GetFeedbackRect(anchor_, current_)));
    DrawCrossHair(p);
    CMouseTool::OnLButtonUp(flags, x, y);
    BuildCommand(r);
    return;
  }
  CMouseTool::OnLButtonUp(flags, x, y);
}

void CRectangleTool::BuildCommand(const Rect& r) {
  // Fetched before layer_ is reset, since the command needs the layer's name; the reset precedes
  // the checks so that each way out leaves no layer behind.
  const LayDrawInfo* layer = GestureLayer();
  layer_ = -1;
  if (!layer) return;
  if (!HasArea(r)) return WarnZeroSize();
  ToolCommand line = RectangleCommandLine(layer->name, r);
  IssueCommand(line.command, line.echo);
}

void CRectangleTool::OnRButtonUp(int flags, int x, int y) {
  // With a band shown the right button drops the band and keeps the tool; with no gesture it
  // cancels. Pressed but not yet moved, the gesture stays open and just the base class is told.
  if (tracking_ && drag_) {
    InvalidatePoint(GetFeedbackRect(anchor_, current_));
    if (UsesGravity()) DrawCrossHair(current_);
    ResetGesture();
    CMouseTool::OnRButtonUp(flags, x, y);
  } else if (!tracking_) {
    CMouseTool::OnRButtonUp(flags, x, y);
    RunCancel();
  } else {
    CMouseTool::OnRButtonUp(flags, x, y);
  }
}

int CRectangleTool::RefreshLayer() {
  if (!tracking_ || !TakeCurrentLayer()) return 0;
  if (drag_) DrawBand(current_);
  DrawCrossHair(current_);
  return 1;
}

void CRectangleTool::EraseFeedback() {
  if (drag_) InvalidatePoint(GetFeedbackRect(anchor_, current_));
}

void CRectangleTool::DrawFeedback() {
  if (drag_) {
    DrawBand(current_);
    DrawCrossHair(current_);
  }
  DrawCrossHair(cross_hair_);
}

void CRectangleTool::Retire() {
  if (tracking_ && drag_)
    EraseFeedback();
  else
    EraseCrossHair();
  CMouseTool::Retire();
}

// --- boolean rectangle tools ---

CBooleanRectangleTool::CBooleanRectangleTool(CCellView* view, const BooleanToolKind& kind)
    : CRectangleTool(view), kind_(kind) {
  mode_ = kind.mode;
  SetCursor(kRectangleCursor);
}

void CBooleanRectangleTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  // No layer is taken here, which is why the release below does not test layer_ as the base
  // version does.
  if (!tracking_ && !drag_) {
    tracking_ = 1;
    drag_ = 0;
    anchor_ = SnappedPosition(x, y);
    current_ = anchor_;
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CBooleanRectangleTool::OnLButtonUp(int flags, int x, int y) {
  if (tracking_ && drag_) {
    Point p = SnappedPosition(x, y);
    if (IsShiftDown(flags)) p = SnapDiagonal(anchor_, p);
    const Rect r = GetFeedbackRect(anchor_, p);
    InvalidatePoint(UnionBox(r, GetFeedbackRect(anchor_, current_)));
    tracking_ = 0;
    drag_ = 0;
    CMouseTool::OnLButtonUp(flags, x, y);
    BuildCommand(r);
    return;
  }
  CMouseTool::OnLButtonUp(flags, x, y);
}

void CBooleanRectangleTool::BuildCommand(const Rect& r) {
  if (!HasArea(r)) return WarnZeroSize();
  ToolCommand line = BooleanRectangleCommandLine(kind_, r);
  IssueCommand(line.command, line.echo);
}

void CBooleanRectangleTool::EraseFeedback() {
  if (tracking_ && drag_)
    InvalidatePoint(GetFeedbackRect(anchor_, current_));
  else
    EraseCrossHair();
}

void CBooleanRectangleTool::DrawFeedback() {
  const CCell* cell = GetEditCell();  // read only: every paint would otherwise mark the cell changed
  if (!cell || std::as_const(*cell).Selection().GetSize() == 0) return PostCancel();
  if (drag_) DrawBand(current_);
  DrawCrossHair(cross_hair_);
}
