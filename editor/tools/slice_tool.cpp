/*
 * Turns a left-button drag into a Slice command over the current selection. A press stores the
 * start in anchor_, moves redraw the trial line to current_, and a release after a drag builds the
 * command from the start and the constrained release point. tracking_ says that a press was taken
 * and drag_ that a line has been drawn, so a click without a move cuts nothing. After a cut the
 * tool stays, and DrawFeedback ends it once the selection is empty.
 */
#include "editor/tools/slice_tool.h"

#include "editor/commands/command.h"
#include "editor/database/cell.h"
#include "editor/document/doc_services.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/snap_geometry.h"
#include "platform/base/text.h"

namespace {
constexpr int kSliceCursor = 208;
}  // namespace

CSliceTool::CSliceTool(CCellView* view) : CDrawingTool(view) {
  mode_ = kModeSlice;
  SetCursor(kSliceCursor);
}

// With Shift the octant rule has the last word, so the line keeps its direction even when gravity
// has moved the point.
Point CSliceTool::Constrain(const Point& p, bool shift) {
  const Point q = WithGravity(p);
  return shift ? OctagonalPoint(anchor_, q) : q;
}

void CSliceTool::DrawLine(const Point& to) { DrawPolyline({anchor_, to}, GetSystemPen(kSysEdgeVertex)); }

void CSliceTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_ || !GetEditCell()) return;
  if (!tracking_ && !drag_) {
    tracking_ = 1;
    drag_ = 0;
    sliced_ = false;
    anchor_ = CursorPoint(x, y, true);
    current_ = anchor_;
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CSliceTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  if (tracking_) {
    const Point r = SnappedPosition(x, y);
    if (drag_ && r == current_) return;
    const Point p = Constrain(r, IsShiftDown(flags));
    if (drag_)
      InvalidatePoint(CornerBox(anchor_, current_));
    else
      EraseCrossHair();
    DrawLine(p);
    DrawCrossHair(p);
    current_ = p;
    drag_ = 1;
  } else {
    FollowCrossHair(CursorPoint(x, y, true));
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CSliceTool::OnLButtonUp(int flags, int x, int y) {
  if (!(tracking_ && drag_)) return CMouseTool::OnLButtonUp(flags, x, y);
  const Point end = Constrain(SnappedPosition(x, y), IsShiftDown(flags));
  tracking_ = 0;
  drag_ = 0;
  // The release can come at a point no move reported, so the area covers both the line drawn to
  // current_ and the one to end.
  InvalidatePoint(UnionBox(CornerBox(anchor_, end), CornerBox(anchor_, current_)));
  sliced_ = true;
  CMouseTool::OnLButtonUp(flags, x, y);
  CCommand line;
  line.SetName("Slice");
  line.AddArg(PointText(anchor_));
  line.AddArg(PointText(end));
  IssueCommand(line, "");
}

void CSliceTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CSliceTool::EraseFeedback() {
  if (tracking_ && drag_) InvalidatePoint(CornerBox(anchor_, current_));
}

void CSliceTool::DrawFeedback() {
  CCell* cell = GetEditCell();
  if (!cell) return;
  // sliced_ limits this to the time after a cut: an empty selection before the first one does not
  // end the tool, and a new press clears the flag.
  if (sliced_ && std::as_const(*cell).Selection().GetSize() == 0) return PostCancel();
  if (tracking_ && drag_) DrawLine(current_);
  DrawCrossHair(cross_hair_);
}

void CSliceTool::Retire() {
  EraseFeedback();
  tracking_ = drag_ = 0;
  // The cuts changed how many objects are selected: the status bar's selection field says so.
  if (const CCell* cell = GetEditCell())
    if (CDocFrame* frame = DocFrame()) frame->SetStatusText(1, platform::StrFormat("%d", cell->Selection().GetSize()));
  CDrawingTool::Retire();
}
