/*
 * Keeps a cross-hair on the snapped pointer and turns a click into either a selection or a path
 * break. The press decides which by a hit test and records it in selecting_. The release reads and
 * clears that flag, so a click that selected does not also break.
 */
#include "editor/tools/cross_hair_tools.h"

#include <cstdio>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/frame/view/cell_view.h"

void CrossHairMouseMove(CMouseTool& tool, int flags, int x, int y) {
  if (tool.View()) {
    const Point p = tool.SnappedPosition(x, y);
    if (p != tool.LastCrossHairPoint()) {
      tool.EraseCrossHair();
      tool.DrawCrossHair(p);
    }
  }
  // The qualified name calls the base directly; a virtual call would come back here through the
  // tool's own OnMouseMove and never end.
  tool.CMouseTool::OnMouseMove(flags, x, y);
}

void CrossHairFeedback(CMouseTool& tool) { tool.DrawCrossHair(tool.LastCrossHairPoint()); }

CBreakPathTool::CBreakPathTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeBreakPath;
  cursor_ = kCursorBreakPath;
}

void CBreakPathTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  // The break point is where the user clicked, not a grid point.
  anchor_ = view_->ScreenToEdit(x, y);
  CCommandHost* host = CommandHost();
  CCell* cell = GetEditCell();
  if (!host || !host->GetInterpreter() || !cell) return;
  const platform::PixPoint c = ToClient(anchor_);
  const Rect box = PickRect(c.x, c.y);
  if (cell->HitTest(view_, box, 0) == 1) {
    // Set before the command is issued, so that the release of this same click issues no
    // BreakPath.
    selecting_ = true;
    CCommand select;
    select.SetName("Select");
    select.AddArg(PointText3(anchor_));
    // Selecting replaces no tool: the press goes on.
    IssueCommand(select, "");
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CBreakPathTool::OnLButtonUp(int flags, int x, int y) {
  if (!view_) return CMouseTool::OnLButtonUp(flags, x, y);
  const bool selected = selecting_;
  selecting_ = false;
  // The point and the flag are copied first, so nothing after the base call reads the tool's
  // members.
  const Point at = anchor_;
  // The base's release first: the command may replace this tool.
  CMouseTool::OnLButtonUp(flags, x, y);
  if (!selected) IssueBreakPathCommand(at);
}

void CBreakPathTool::IssueBreakPathCommand(const Point& at) {
  CCommand command;
  command.SetName("BreakPath");
  command.AddArg(PointText(at));
  IssueCommand(command, "Command>  BreakPath  " + PointText(at) + "\r\n");
}

void CBreakPathTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CBreakPathTool::Retire() {
  EraseCrossHair();
  CMouseTool::Retire();
}
