#pragma once
// CMoveTool: the tool of "Move" given without points. A press takes the anchor and hides the selection,
// which the tool then draws displaced; a second press, or the release of a drag, moves the selection by
// the displacement through the echoed line "Move dx,dy". A right click abandons a pending move, a second
// one ends the tool. Under object snapping the move lands the one selected shape on its neighbour.

#include "editor/frame/drawing/layer_services.h"
#include "editor/tools/mouse_tool.h"
#include "editor/tools/moving_selection.h"

class CMoveTool : public CMouseTool {
 public:
  explicit CMoveTool(CCellView* view);
  ~CMoveTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  // Abandons a pending move (the selection is shown in place again).
  void CancelDrag() override { AbortMove(); }
  void Retire() override;
  int AbortMove();
  bool MoveStarted() const { return started_; }

 private:
  void Complete();
  void RepaintSelection();
  void DrawMoved();

  bool started_ = false;
  bool dragged_ = false;
  bool many_ = false;
  Point target_{};
  CMovingSelection moving_{23, 33, kSysInstanceSelect};
};
