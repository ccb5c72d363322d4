/*
 * Two tools that turn a left release into a snapped point and keep no gesture state between
 * clicks. The coordinate tool hands the point to the frame, while the move-origin tool changes
 * nothing itself and issues a command with the point as text. After a right release, both call the
 * base class first and then cancel.
 */
#include "editor/tools/point_tools.h"

#include "editor/commands/command.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/view_frame.h"

CCoordinateTool::CCoordinateTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeCoordinate;
  cursor_ = kCursorCoordinate;
}

void CCoordinateTool::OnLButtonUp(int flags, int x, int y) {
  // Without a frame the point is dropped, but the base class still sees the release.
  if (view_)
    if (CViewFrame* frame = ViewFrame()) frame->AppendPoint(SnappedPosition(x, y));
  CMouseTool::OnLButtonUp(flags, x, y);
}

void CCoordinateTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CCoordinateTool::Retire() {
  EraseCrossHair();
  CMouseTool::Retire();
}

CMoveOriginTool::CMoveOriginTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeMoveOrigin;
  cursor_ = kCursorMoveOrigin;
}

void CMoveOriginTool::OnLButtonUp(int flags, int x, int y) {
  CMouseTool::OnLButtonUp(flags, x, y);
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  // A click on the present origin would move nothing, so no command is issued.
  if (p.x == 0 && p.y == 0) return;
  CCommand command;
  command.SetName("MoveOrigin");
  command.AddArg(PointText(p));
  IssueCommand(command, "Command>  MoveOrigin " + PointText(p) + "\r\n");
}

void CMoveOriginTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  EraseCrossHair();
  RunCancel();
}

void CMoveOriginTool::Retire() {
  EraseFeedback();
  CMouseTool::Retire();
}
