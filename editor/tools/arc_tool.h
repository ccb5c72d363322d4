#pragma once
// The arc and donut tool (mode 5): four presses give the centre, the first radius, the second radius
// with the start angle, and the end angle; between them the tool shows the circle, the ring and then the
// ring sector or pie slice the next press would make. A right release steps one stage back. The last
// press issues "Arc", or "Circle" when the angles coincide and the radii make no ring.

#include <vector>

#include "editor/tools/drawing_tool.h"

class CArcTool : public CDrawingTool {
 public:
  explicit CArcTool(CCellView* view);

  void OnLButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  int RefreshLayer() override;
  void Retire() override;

  int Stage() const { return stage_; }
  const std::vector<Point>& FeedbackPoints() const { return feedback_; }

 private:
  std::vector<Point> FeedbackFor(const Point& p) const;
  // The screen area of the feedback on the window, its radius line included when it has one.
  Rect FeedbackArea(bool radius_line) const;
  void DrawArcFeedback();
  void IssueArcCommand(const Point& p);
  void Drop();

  int stage_ = 0;
  int stage_changed_ = 0;
  int edges_ = 10;
  Point centre_{};
  Point radius1_{};
  Point radius2_{};
  std::vector<Point> feedback_;
};
