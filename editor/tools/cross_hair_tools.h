#pragma once
// Tools that show only the cross-hair, and the two operations they share: CrossHairMouseMove (the
// cross-hair follows the grid-snapped pointer, then the base read-out) and CrossHairFeedback (the
// cross-hair drawn again after a paint). CBreakPathTool splits the selected path at a click; a click on
// an unselected object selects it first.

#include "editor/tools/mouse_tool.h"

void CrossHairMouseMove(CMouseTool& tool, int flags, int x, int y);
void CrossHairFeedback(CMouseTool& tool);

class CBreakPathTool : public CMouseTool {
 public:
  explicit CBreakPathTool(CCellView* view);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override { CrossHairMouseMove(*this, flags, x, y); }
  void DrawFeedback() override { CrossHairFeedback(*this); }
  void Retire() override;

 private:
  // Runs "BreakPath" at the press point; the tool is not touched afterwards.
  static void IssueBreakPathCommand(const Point& at);
  bool selecting_ = false;
};
