#pragma once
// The ruler tool: each left click adds a point to a ruler under construction while a rubber ruler,
// with its ticks and lengths, follows the pointer; a double click or a right release issues "Ruler"
// with the points, and the view keeps the ruler. A right release with no ruler begun ends the tool.
// In the Angle command's mode a click on a vertex of a rectangle, polygon or path issues "Ruler" with
// the vertex and its two neighbours and shows angle rulers only; the tool stays for the next vertex.

#include <vector>

#include "editor/tools/mouse_tool.h"

class CRulerTool : public CMouseTool {
 public:
  static constexpr int kCursorRuler = 202;

  explicit CRulerTool(CCellView* view);
  void OnLButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void OnLButtonDblClk(int flags, int x, int y) override;
  // Ctrl released: the gravity marker it brought goes.
  void OnKeyUp(int key, int repeat, int flags) override;
  void DrawFeedback() override;
  // The rubber area is in view coordinates already.
  void InvalidatePoint(const Rect& world) override;
  void Retire() override;

  // The ruler points so far (view coordinates).
  const std::vector<Point>& Points() const { return points_; }

 private:
  // A pointer position: grid-snapped, with gravity while Ctrl is held (or the options include rulers).
  Point Snap(int flags, int x, int y, const Point* constrain_from);
  bool Gravity(int flags) const;
  void DrawRubber(const Point& to);
  // Angle mode: the ruler along the neighbours of the vertex clicked at (edit-cell point).
  void MeasureAngleAt(const Point& p);
  void Finish();

  std::vector<Point> points_;
  Rect rubber_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};
