#pragma once
// CCutMoveTool: the tool of "CutAndMove" given without points. At the displacement press the selection
// is cut against the window (editor/document/cut_move_records.h) once; each move draws the fixed pieces
// in place and the moving pieces and whole objects shifted, without a boolean. The release runs
// "CutAndMove" with the window's corners, the start and the end point.

#include "editor/document/cut_move_records.h"
#include "editor/tools/window_drag_tool.h"

class CCutMoveTool : public CWindowDragTool {
 public:
  explicit CCutMoveTool(CCellView* view);
  ~CCutMoveTool() override;

  const CCutMoveLists& Lists() const { return lists_; }

 protected:
  bool Collect(const std::vector<CObj*>& selection) override;
  void HeldList(std::vector<const CObj*>* out) const override;
  void DrawDisplaced(const Point& d) override;
  Rect DisplacedExtent(const Point& d) const override;
  void DropRecords() override { lists_.Clear(); }
  std::string Word() const override { return "CutAndMove"; }
  // The window is drawn with the current layer's pen.
  const platform::Pen* WindowPen() const override;

 private:
  CCutMoveLists lists_;
};
