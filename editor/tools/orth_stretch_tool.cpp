/*
 * Lets the user pick up to two edges on each selected box or boundary and stretches them together
 * by one displacement. A press builds polygon copies of the selection in picks_ if there are none,
 * then PickEdge updates the edge indices. Stretch turns the picked edges into vertex pairs and
 * runs one command, so the cell itself is not edited here. DrawPicks marks the edges, and
 * EraseCrossHair repeats the marks that its copy back may damage.
 */
#include "editor/tools/orth_stretch_tool.h"

#include <algorithm>
#include <cmath>

#include "editor/database/cell.h"
#include "editor/document/window_stretch_records.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/edge_move_tool.h"
#include "platform/base/log.h"

namespace {

// At 2 units per pixel the 13 pixels become a tolerance of 26 units.
constexpr int kStretchCursor = 197, kTolerancePixels = 13;

}  // namespace

OrthStretchPanelFactory& CurrentOrthStretchPanelFactory() {
  static OrthStretchPanelFactory factory;
  return factory;
}

// The panel is made last, so the factory receives a tool whose mode, cursor and tolerance are set.
// An empty factory means no panel.
COrthogonalStretchTool::COrthogonalStretchTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeOrthogonalStretch;
  cursor_ = kStretchCursor;
  // Fixed at the zoom of the start.
  if (view_) tolerance_ = std::abs(RoundToInt32(kTolerancePixels * view_->UnitsPerPixel()));
  if (const OrthStretchPanelFactory& make = CurrentOrthStretchPanelFactory()) panel_ = make(*this);
}

COrthogonalStretchTool::~COrthogonalStretchTool() = default;

int COrthogonalStretchTool::CountSelectedEdges() const {
  int n = 0;
  for (const EdgePick& r : picks_) n += (r.first >= 0) + (r.second >= 0);
  return n;
}

void COrthogonalStretchTool::ClearEdgeSelection() {
  for (EdgePick& r : picks_) r.first = r.second = -1;
}

// Objects of other kinds get an entry without a polygon, which the loops over picks_ must skip.
// The copies are kept until Stretch or Retire empties the list.
void COrthogonalStretchTool::BuildWorkingPolygons() {
  picks_.clear();
  const CCell* cell = GetEditCell();
  if (!cell) return;
  picks_.reserve(size_t(cell->Selection().GetSize()));
  for (const CObj* o : cell->Selection()) {
    if (!o) continue;
    EdgePick r;
    if (o->GetKind() == kKindBoundary)
      r.polygon.reset(static_cast<CBoundary*>(o->Clone()));
    else if (o->GetKind() == kKindBox)
      r.polygon.reset(TopLeftPolygonOf(*o));
    picks_.push_back(std::move(r));
  }
}

// The first object in selection order with an edge in tolerance wins, even if a later one lies
// nearer. Edge e runs from vertex e to vertex e + 1. A miss leaves current_ and the output index
// unchanged.
COrthogonalStretchTool::EdgePick* COrthogonalStretchTool::FindEdge(const Point& p, int* edge) {
  for (EdgePick& r : picks_) {
    if (!r.polygon) continue;
    const int best = NearestHandle(*r.polygon, p, tolerance_, false);
    if (best >= 0) {
      *edge = best;
      current_ = p;
      return &r;
    }
  }
  return nullptr;
}

// Without Shift all picks are dropped first, so a press on empty space clears them. With Shift and
// edges 3 and 7 picked, pressing 3 leaves 7 as the first, pressing 7 leaves 3, and pressing 5 only
// logs the warning.
void COrthogonalStretchTool::PickEdge(const Point& p, bool shift) {
  if (picks_.empty()) BuildWorkingPolygons();
  if (picks_.empty()) return;
  if (!shift) ClearEdgeSelection();
  int e = -1;
  if (EdgePick* r = FindEdge(p, &e)) {
    // One chain of cases: an edge just cleared is not picked again by a later case.
    if (r->first < 0) {
      r->first = e;
    } else if (shift) {
      if (e == r->first) {
        r->first = r->second;
        r->second = -1;
      } else if (r->second < 0) {
        r->second = e;
      } else if (e == r->second) {
        r->second = -1;
      } else {
        platform::LogText(platform::kLogWarning, "Warning>  You can select two edges per object.\r\n");
        return;
      }
    }
  }
  RepaintAll();
}

// Each edge adds its two end points and the displacement comes last: two edges on one object give
// five arguments. A zero displacement returns early and keeps the picks.
void COrthogonalStretchTool::Stretch(int32_t dx, int32_t dy) {
  if ((dx == 0 && dy == 0) || picks_.empty()) return;
  std::vector<std::string> args;
  for (const EdgePick& r : picks_) {
    if (!r.polygon) continue;
    const Point* v = r.polygon->GetVertices();
    const int n = r.polygon->GetVertexCount();
    for (int e : {r.first, r.second}) {
      // There is no wrap to vertex 0: with five vertices the last usable edge is 3, from vertex 3
      // to vertex 4.
      if (e < 0 || e + 1 >= n || (e == r.second && e == r.first)) continue;
      args.push_back(PointText(v[e]));
      args.push_back(PointText(v[e + 1]));
    }
  }
  // The arguments are already text, so the polygons can go. All state is settled before RunLine,
  // because the command may replace the tool.
  RepaintAll();
  picks_.clear();
  undo_redo_ = 1;
  if (args.empty()) return;
  args.push_back(PointText({dx, dy}));
  RunLine("OrthogonalObjectStretch", args);
}

void COrthogonalStretchTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  anchor_ = SnappedPosition(x, y);
  PickEdge(anchor_, IsShiftDown(flags) != 0);
  undo_redo_ = 0;
  CMouseTool::OnLButtonDown(flags, x, y);
}

void COrthogonalStretchTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void COrthogonalStretchTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  if (p != cross_hair_) {
    EraseCrossHair();
    DrawCrossHair(p);
  }
  // The base gets every event, even when the snapped point is unchanged, to keep the read-out and
  // the last mouse position current.
  CMouseTool::OnMouseMove(flags, x, y);
}

void COrthogonalStretchTool::DrawPicks() {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const platform::Pen* pen = GetSystemPen(kSysEdgeVertex);
  if (!painter || !pen) return;
  painter->SaveState();
  painter->SetPen(*pen);
  // Copy mode makes redrawing harmless: marks drawn twice look the same, where XOR would remove
  // them.
  painter->SetRasterOp(platform::RasterOp::kCopy);
  for (const EdgePick& r : picks_) {
    if (!r.polygon) continue;
    const Point* v = r.polygon->GetVertices();
    for (int e : {r.first, r.second}) {
      if (e < 0 || e + 1 >= r.polygon->GetVertexCount()) continue;
      const platform::PixPoint a = ToClient(v[e]), b = ToClient(v[e + 1]);
      painter->Polyline({a, b});
      view_->ShowClientRect({std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1, std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2});
    }
  }
  painter->RestoreState();
}

void COrthogonalStretchTool::RepaintAll() {
  if (view_) view_->InvalidatePixels(0, 0, view_->ClientWidthPx(), view_->ClientHeightPx());
}

void COrthogonalStretchTool::DrawFeedback() {
  if (!view_) return;
  if (CountSelectedEdges() > 0) {
    if (!tracking_) DrawPicks();
    // With edges picked, a repaint puts the cross-hair at the point of the last hit, not at its
    // last position.
    return DrawCrossHair(current_);
  }
  DrawCrossHair(cross_hair_);
}

void COrthogonalStretchTool::EraseFeedback() {
  if (view_ && CountSelectedEdges() > 0) RepaintAll();
}

void COrthogonalStretchTool::EraseCrossHair() {
  CMouseTool::EraseCrossHair();
  // The copy back may cut the picked edges: they are drawn again.
  if (view_ && !tracking_ && !marks_busy_ && CountSelectedEdges() > 0) {
    // The flag stops a nested redraw should drawing the marks lead back to this method.
    marks_busy_ = true;
    DrawPicks();
    marks_busy_ = false;
  }
}

void COrthogonalStretchTool::Retire() {
  // Must come before picks_ is cleared, since it repaints only while edges are counted. With the
  // list empty, no later step can draw the marks again.
  EraseFeedback();
  picks_.clear();
  panel_.reset();
  CMouseTool::EraseCrossHair();
  RepaintAll();
  CMouseTool::Retire();
}
