#pragma once
// CDeleteVertexTool: the tool of "DeleteVertex" given without points. It marks every vertex of the one
// selected rectangle, polygon or path; a click on a vertex (press and release within 5 pixels) runs
// "DeleteVertex x,y" with that vertex's exact coordinates, echoed. The tool stays for the next vertex; a
// right click ends it.

#include "editor/tools/mouse_tool.h"

class CDeleteVertexTool : public CMouseTool {
 public:
  explicit CDeleteVertexTool(CCellView* view);
  ~CDeleteVertexTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void DrawFeedback() override;
  void Retire() override;
  void DrawVertexMarks();
  void EraseVertexMarks();

 private:
  // The vertex of the code (2k + 1) on the object; false when it has none.
  static bool VertexOf(const CObj& o, int code, Point* out);

  int32_t picked_id_ = -1;
  int vertex_code_ = 0;
  bool vertex_picked_ = false;
};
