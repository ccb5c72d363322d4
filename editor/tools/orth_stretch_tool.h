#pragma once
// COrthogonalStretchTool: the tool of "OrthogonalObjectStretch" given without points. Clicks pick up to
// two edges on each selected rectangle or orthogonal polygon (Shift adds, a second Shift-click on a
// picked edge drops it); Stretch(dx, dy), called by the tool's parameter dialog, runs the echoed line
// with the end points of every picked edge and the displacement. The tool changes nothing itself: it
// picks on private polygon copies of the selection (a rectangle numbered top 0, right 1, bottom 2,
// left 3).
//
// The dialog is made through the factory the dialogs install (the tools include no dialog code);
// without one the tool works without a dialog.

#include <functional>
#include <memory>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/tools/mouse_tool.h"

class COrthogonalStretchTool;

// The tool's modeless parameter dialog, owned by the tool and destroyed with it.
class COrthStretchPanel {
 public:
  virtual ~COrthStretchPanel() = default;
};
using OrthStretchPanelFactory = std::function<std::unique_ptr<COrthStretchPanel>(COrthogonalStretchTool& tool)>;
// The factory in force (empty: no dialog).
OrthStretchPanelFactory& CurrentOrthStretchPanelFactory();

class COrthogonalStretchTool : public CMouseTool {
 public:
  struct EdgePick {
    int first = -1;
    int second = -1;
    std::unique_ptr<CBoundary> polygon;
  };

  explicit COrthogonalStretchTool(CCellView* view);
  ~COrthogonalStretchTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void EraseCrossHair() override;
  void Retire() override;

  // Runs the line for the picked edges and the displacement (database units); nothing for a zero
  // displacement or no records. The records are consumed: the next pick reads the selection again.
  void Stretch(int32_t dx, int32_t dy);
  // "Cancel" through the interpreter (the dialog's Cancel).
  void RunCancelCommand() { RunCancel(); }

  int32_t Tolerance() const { return tolerance_; }
  const std::vector<EdgePick>& Picks() const { return picks_; }
  int CountSelectedEdges() const;
  void ClearEdgeSelection();
  void BuildWorkingPolygons();
  // The first record, in selection order, with an edge within the tolerance, and that edge.
  EdgePick* FindEdge(const Point& p, int* edge);
  void PickEdge(const Point& p, bool shift);

 private:
  void DrawPicks();
  void RepaintAll();

  int32_t tolerance_ = 0;
  std::vector<EdgePick> picks_;
  std::unique_ptr<COrthStretchPanel> panel_;
  bool marks_busy_ = false;
};
