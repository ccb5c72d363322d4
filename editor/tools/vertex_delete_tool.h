#pragma once
// CVertexDeleteTool (mode 49): chooses the run of vertices "ReduceVertices" works on. Two presses on
// vertices of the first selected object choose its ends (the same vertex twice: the whole ring, or the
// whole centre line of a path); a further click in place opens the modal Reduce Vertices dialog with the
// two indices, smaller first, through the command dialogs, and that dialog runs "ReduceVertices" itself.
// The marked run is the shorter of the ring's two runs (the inner one on a tie), the longer with the
// dialog's "Reverse", drawn on every selected object at the same indices. Each right-button release
// takes back the last chosen vertex; with none chosen it ends the tool.
//
// Vertices are numbered as the reduction numbers them: a rectangle's corners from the upper left
// (left-top 0, right-top 1, right-bottom 2, left-bottom 3), so the corner clicked is the corner handed on.
// The dialog runs modally inside the release: the tool may be replaced meanwhile, so it finds its object
// again by id afterwards and goes on only while it is still current.

#include <vector>

#include "editor/tools/mouse_tool.h"

inline constexpr int kModeVertexDelete = 49;

class CVertexDeleteTool : public CMouseTool {
 public:
  explicit CVertexDeleteTool(CCellView* view);
  ~CVertexDeleteTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void DrawFeedback() override;
  void Retire() override;

  // Called by the Reduce Vertices dialog: the "Reverse" box (0 when the dialog is cancelled).
  void SetObject(int reverse);
  // Called by the dialog: the chosen indices (checked against the first selected object's vertices).
  void SetVertexRange(int first, int second);
  void EraseMarks();

  // The chosen vertex codes (2k + 1 for vertex k; -1 none).
  int FirstCode() const { return first_; }
  int SecondCode() const { return second_; }
  // The drawing's vertex list of an object: a rectangle's five corners from the upper left, a polygon's
  // or round shape's outline with its closing vertex, a path's centre line; empty for other kinds.
  static std::vector<Point> VertexList(const CObj& o);
  // The vertex indices of the run drawn between codes a and b on `o` (as DrawRange draws it): the
  // polylines, each a list of vertex indices. Empty when a is not a vertex of `o`.
  static std::vector<std::vector<int>> RunOf(const CObj& o, int a, int b, int reverse);

 private:
  // The vertex code under the pick rectangle in the drawing's numbering, or 0.
  int PickVertex(const CObj& o, const Rect& area) const;
  void DrawRange(int a, int b);
  void OpenDialog();

  int first_ = -1;
  int second_ = -1;
  int reverse_ = 0;
  int picked_id_ = -1;
};
