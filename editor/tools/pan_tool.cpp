/*
 * Shifts the view by the pointer's travel while either button is held. A press sets the anchor
 * through Start, a move hands PanBy the pixels travelled since the anchor and then advances it,
 * and a release clears that button's flag. The cross hair's point is worked out after the shift.
 */
#include "editor/tools/pan_tool.h"

#include "editor/frame/view/cell_view.h"
#include "editor/tools/cross_hair_tools.h"

CPanTool::CPanTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModePan;
  cursor_ = kCursorPan;
}

// Must run before the caller sets its button flag, or pushed_ would not be reset for a new drag.
void CPanTool::Start(int x, int y) {
  // Pressing one button while the other is held restarts the anchor; the drag goes on.
  if (!tracking_ && !aux_) pushed_ = false;
  anchor_ = {x, y};
}

void CPanTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  Start(x, y);
  tracking_ = 1;
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CPanTool::OnRButtonDown(int flags, int x, int y) {
  if (!view_) return;
  Start(x, y);
  aux_ = 1;
  CMouseTool::OnRButtonDown(flags, x, y);
}

void CPanTool::OnLButtonUp(int flags, int x, int y) {
  tracking_ = 0;
  CMouseTool::OnLButtonUp(flags, x, y);
}

void CPanTool::OnRButtonUp(int flags, int x, int y) {
  aux_ = 0;
  CMouseTool::OnRButtonUp(flags, x, y);
}

void CPanTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  if ((tracking_ || aux_) && (x != anchor_.x || y != anchor_.y)) {
    const Point old = anchor_;
    anchor_ = {x, y};
    // The last argument is true only for the first shift of a drag.
    view_->PanBy(int64_t(x) - old.x, int64_t(y) - old.y, !pushed_);
    pushed_ = true;
  }
  const Point p = SnappedPosition(x, y);
  if (p != cross_hair_) {
    EraseCrossHair();
    DrawCrossHair(p);
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CPanTool::DrawFeedback() { CrossHairFeedback(*this); }

void CPanTool::Retire() {
  EraseCrossHair();
  CMouseTool::Retire();
}
