#pragma once
// CAddVertexTool: the tool of "AddVertex" given without points. A press on an edge of the one selected
// rectangle, polygon or path inserts a moving vertex that follows the pointer with the corners the snap
// mode asks for; each further press fixes it and starts the next; a right click or a double click ends
// the edit with the echoed line "AddVertex" (the picked edge's ends, then the added points). The edit runs
// on a private copy: the cell changes only through the command, and a cancelled or replaced tool leaves
// the object as it was.

#include <memory>
#include <vector>

#include "editor/database/obj.h"
#include "editor/tools/mouse_tool.h"

// The corners of the effective snap mode around the moving vertex P between the previous vertex A and the
// next vertex B: the before segment (corner, end), the after corner, and where the vertex goes. Unset
// points have x == kNoPointX.
struct AddVertexCorners {
  Point before_corner{kNoPointX, 0};
  Point before_end{kNoPointX, 0};
  Point after_corner{kNoPointX, 0};
  Point vertex{};
};
AddVertexCorners ComputeAddVertexCorners(int effective_mode, const Point& a, const Point& b, const Point& p);

class CAddVertexTool : public CMouseTool {
 public:
  explicit CAddVertexTool(CCellView* view);
  ~CAddVertexTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void OnLButtonDblClk(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void Retire() override;

  bool EdgePicked() const { return edge_picked_; }
  const std::vector<Point>& AddedPoints() const { return added_; }
  // The live shape with its corners, as the last move showed it.
  const CObj* Preview() const { return preview_.get(); }

 private:
  Point CursorPoint(int x, int y, Point* grid) const;
  void PickEdge(const Point& p, int x, int y);
  void Fix(const Point& press);
  void Complete(bool clean);
  void Cancel();
  bool Neighbours(Point* a, Point* b) const;
  bool IsRepeatedPoint(const Point& p) const;
  int IsInvalidPolygon(const CObj& object) const;
  // The edited object in the cell, found again by id; null when it went away (the edit then ends).
  const CObj* EditedObject() const;
  void DrawPreview();
  void ErasePreview();
  void InvalidateOldArea();
  static void Clean(CObj* object);

  bool edge_picked_ = false;
  int moving_index_ = 0;
  int picked_code_ = 0;
  int32_t edited_id_ = -1;
  const CObj* edited_ = nullptr;
  std::unique_ptr<CObj> old_;      // the object as it was
  std::unique_ptr<CObj> work_;     // the live working copy with the moving vertex
  std::unique_ptr<CObj> result_;   // what a completion commits (null: nothing fixed yet)
  std::unique_ptr<CObj> preview_;  // the working copy with its corners, as drawn
  std::vector<Point> added_;
  AddVertexCorners corners_;
  Point pending_after_{kNoPointX, 0};
  platform::PixRect preview_shown_{};
};
