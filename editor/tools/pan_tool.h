#pragma once
// The pan tool: with either button held the drawing follows the mouse pixel for pixel. One drag is one
// entry of the view history.

#include "editor/tools/mouse_tool.h"

class CPanTool : public CMouseTool {
 public:
  explicit CPanTool(CCellView* view);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void DrawFeedback() override;
  void Retire() override;

 private:
  void Start(int x, int y);
  bool pushed_ = false;
};
