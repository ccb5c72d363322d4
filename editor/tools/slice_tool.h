#pragma once
// CSliceTool (mode 47): the cut line of "Slice" dragged over the selection. A press sets the start point
// (grid and gravity snapped), moves draw the line, the release runs "Slice start end" without an echo
// (the handler journals it). With Shift the line keeps to the eight octant directions. The tool stays
// for further cuts and ends by itself at the first repaint after a cut that left nothing selected.

#include "editor/tools/drawing_tool.h"

class CSliceTool : public CDrawingTool {
 public:
  explicit CSliceTool(CCellView* view);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void Retire() override;

  // The end point as the line takes it: gravity, then with Shift the octant rule about the start.
  Point Constrain(const Point& p, bool shift);

 private:
  void DrawLine(const Point& to);
  bool sliced_ = false;
};
