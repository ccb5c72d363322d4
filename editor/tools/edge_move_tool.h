#pragma once
// CEdgeMoveTool and CVertexMoveTool: the tools of "EdgeMove" and "VertexMove" given without points. Both
// work in two phases on the selected rectangles and polygons: clicks pick at most one edge (vertex) per
// object, a right click ends the picking; then a drag shows the objects with the picked edges (vertices)
// displaced and its release runs the echoed line with the picked ends and the displacement, as typed.
// The tools change nothing themselves: they draw private polygon copies of the selected objects.

#include <memory>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/tools/mouse_tool.h"

// The index of the edge (vertex) of the closed polygon nearest to the point and nearer than the
// tolerance, the lower index on a tie; -1 when none. Edge i runs from vertex i to vertex i + 1.
int NearestHandle(const CBoundary& polygon, const Point& p, int32_t tolerance, bool vertex);

// What tells the two tools apart.
struct PickMoveKind {
  int mode;
  int tolerance_pixels;
  bool vertex;           // vertices are picked (else edges)
  const char* warning;   // a second pick on one object
  const char* word;      // the command word
  bool cross_hair_after_drop;
};
extern const PickMoveKind kEdgeMoveKind;
extern const PickMoveKind kVertexMoveKind;

class CPickMoveTool : public CMouseTool {
 public:
  CPickMoveTool(CCellView* view, const PickMoveKind& kind);
  ~CPickMoveTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void EraseCrossHair() override;
  void Retire() override;

  struct Entry {
    int pick = -1;
    std::unique_ptr<CBoundary> copy;
  };
  int Phase() const { return phase_; }
  int32_t Tolerance() const { return tolerance_; }
  int CountPicks() const;
  void ClearPicks();
  const std::vector<Entry>& Work() const { return work_; }
  void BuildWorkList();
  // The first entry with an edge (vertex) within the tolerance of the point, and that edge's index.
  Entry* Find(const Point& p, int* index);
  void Pick(const Point& p, int flags);

 private:
  // The vertex list of an entry with its picked edge (vertex) moved by d.
  std::vector<Point> Displaced(const Entry& e, const Point& d) const;
  Rect GetFeedbackRect(const Point& p) const;
  void DrawMovedOutlines(const Point& q);
  void DrawMarks();
  void RedrawOldObjects();
  void RepaintAll();
  void BuildCommand(int32_t dx, int32_t dy);

  const PickMoveKind& kind_;
  int32_t tolerance_ = 0;
  int phase_ = 1;
  std::vector<Entry> work_;
  Point drag_start_{};
  bool marks_busy_ = false;
};

class CEdgeMoveTool : public CPickMoveTool {
 public:
  explicit CEdgeMoveTool(CCellView* view) : CPickMoveTool(view, kEdgeMoveKind) {}
};

class CVertexMoveTool : public CPickMoveTool {
 public:
  explicit CVertexMoveTool(CCellView* view) : CPickMoveTool(view, kVertexMoveKind) {}
};
