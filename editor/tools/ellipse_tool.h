#pragma once
// The ellipse tool (mode 4): press at one corner of the box, release at the other; Shift makes the box
// square, Ctrl makes the press point the centre of a circle through the cursor. A square box issues
// "Circle", any other "Ellipse", about the grid-snapped centre of the box; the outline shown is drawn
// about that same centre.

#include "editor/tools/drawing_tool.h"

class CEllipseTool : public CDrawingTool {
 public:
  explicit CEllipseTool(CCellView* view);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  int RefreshLayer() override;
  void Retire() override;

  static int IsCtrlDown(int flags) { return (flags & kMouseControl) ? 1 : 0; }

 private:
  // The grid-snapped centre of a box.
  Point SnappedCentre(const Rect& box) const;
  // The outline for the anchor and `p` in the current centre mode (empty for a box without area).
  std::vector<Point> Outline(const Point& p) const;
  // Everything the band for `p` covers: the box, the outline about the snapped centre, the radius.
  Rect BandBox(const Point& p) const;
  void DrawEllipseBand(const Point& p);
  void IssueEllipseCommand(const Rect& box);

  int edges_ = 10;
  int centre_mode_ = 0;
};
