/*
 * Moves picked edges or vertices of the selected objects, with one class serving both tools
 * through its kind record. In phase 1 a press fills the work list with polygon copies of the
 * selection and toggles picks on them; a right click with a pick present leads to phase 2. There a
 * drag draws the copies displaced by the distance from `anchor_` to `current_`, and the release
 * turns picks and displacement into a command line. The copies keep their original coordinates
 * throughout, so they serve to repaint the old place and to name the picked points in the command.
 */
#include "editor/tools/edge_move_tool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/window_stretch_records.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/planar.h"
#include "platform/base/log.h"

const PickMoveKind kEdgeMoveKind{kModeEdgeMove, 13, false, "Warning>  You can select one edge per object.\r\n",
                                 "EdgeMove", true};
const PickMoveKind kVertexMoveKind{kModeVertexMove, 15, true, "Warning>  You can select one vertex per object.\r\n",
                                   "VertexMove", false};

namespace {

constexpr int kPickCursor = 197, kMoveCursor = 204;

}  // namespace

CPickMoveTool::CPickMoveTool(CCellView* view, const PickMoveKind& kind) : CMouseTool(view), kind_(kind) {
  mode_ = kind.mode;
  cursor_ = kPickCursor;
  // Fixed at the zoom of the start: zooming later changes the pick distance on the screen.
  if (view_) tolerance_ = std::abs(RoundToInt32(kind.tolerance_pixels * view_->UnitsPerPixel()));
}

CPickMoveTool::~CPickMoveTool() = default;

// Entries without a pick stay in the list, so this count, not the list's size, decides whether a
// drag or phase 2 may start.
int CPickMoveTool::CountPicks() const {
  return int(std::count_if(work_.begin(), work_.end(), [](const Entry& e) { return e.pick >= 0; }));
}

void CPickMoveTool::ClearPicks() {
  for (Entry& e : work_) e.pick = -1;
}

void CPickMoveTool::BuildWorkList() {
  work_.clear();
  const CCell* cell = GetEditCell();
  if (!cell) return;
  for (const CObj* o : cell->Selection()) {
    if (!o) continue;
    Entry e;
    if (o->GetKind() == kKindBoundary) {
      e.copy.reset(static_cast<CBoundary*>(o->Clone()));
    } else if (o->GetKind() == kKindBox) {
      // The rectangle as a polygon from its upper left, clockwise: its top edge is edge 0.
      e.copy.reset(TopLeftPolygonOf(*o));
    } else {
      // Other kinds get no entry, so they are neither drawn nor named in the command.
      continue;
    }
    if (e.copy) work_.push_back(std::move(e));
  }
}

// The vertex list ends with a copy of the first vertex, so a rectangle has n = 5 and edges 0 to 3.
// The vertex loop includes the closing copy, but it ties with vertex 0 and the strict comparison
// keeps the lower index. A distance equal to the tolerance is a miss.
int NearestHandle(const CBoundary& polygon, const Point& p, int32_t tolerance, bool vertex) {
  const int n = polygon.GetVertexCount();
  const Point* v = polygon.GetVertices();
  int best = -1;
  int32_t best_d = 0;
  const int last = vertex ? n - 1 : n - 2;
  for (int i = 0; i <= last; ++i) {
    const int32_t d = vertex ? PointDistanceRounded(p.x, p.y, v[i].x, v[i].y)
                             : PointToSegmentDistance(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, p.x, p.y);
    if (d < tolerance && (best < 0 || d < best_d)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// Stops at the first object in list order with a hit, even if a later object has a nearer edge or
// vertex. A hit also moves `current_` to the point; a miss leaves both `current_` and `*index`
// alone.
CPickMoveTool::Entry* CPickMoveTool::Find(const Point& p, int* index) {
  for (Entry& e : work_) {
    const int best = NearestHandle(*e.copy, p, tolerance_, kind_.vertex);
    if (best >= 0) {
      *index = best;
      current_ = p;
      return &e;
    }
  }
  return nullptr;
}

// Without Shift the old picks are dropped first, so the click sets a fresh pick or, on a miss,
// leaves none. With Shift the picks add up: the same edge or vertex again removes its pick, and a
// different one on an object already picked is refused with the warning. The refusal needs no
// repaint, since nothing has changed by then.
void CPickMoveTool::Pick(const Point& p, int flags) {
  const bool shift = IsShiftDown(flags) != 0;
  if (work_.empty()) BuildWorkList();
  if (work_.empty()) return;
  if (!shift) ClearPicks();
  int index = -1;
  if (Entry* e = Find(p, &index)) {
    if (e->pick < 0) {
      e->pick = index;
    } else if (e->pick == index) {
      e->pick = -1;
    } else {
      platform::LogText(platform::kLogWarning, kind_.warning);
      return;
    }
  }
  RepaintAll();
}

// Works on a fresh vertex list, so the entry keeps its original shape. The ring must stay closed,
// so whatever moves the first vertex moves its closing copy too, and the reverse. With n = 5, edge
// 0 moves vertices 0, 1 and 4, and edge 3 moves 3, 4 and 0. Without a pick the list comes back as
// it was.
std::vector<Point> CPickMoveTool::Displaced(const Entry& e, const Point& d) const {
  const int n = e.copy->GetVertexCount();
  std::vector<Point> v(e.copy->GetVertices(), e.copy->GetVertices() + n);
  if (e.pick < 0 || n < 2) return v;
  const auto move = [&](int k) {
    v[size_t(k)].x += d.x;
    v[size_t(k)].y += d.y;
  };
  const int i = e.pick;
  if (kind_.vertex) {
    move(i);
    // The first vertex and the closing copy are one vertex.
    if (i == 0) move(n - 1);
    if (i == n - 1) move(0);
  } else {
    move(i);
    move(i + 1);
    if (i == 0) move(n - 1);
    if (i == n - 2) move(0);
  }
  return v;
}

// The box around all entries as they look with the pointer at `p`, those without a pick included,
// because DrawMovedOutlines draws them too. It depends on `anchor_` and `work_`, so callers must
// ask for it before either changes.
Rect CPickMoveTool::GetFeedbackRect(const Point& p) const {
  Rect r{0x7fffffff, 0x7fffffff, INT32_MIN, INT32_MIN};
  const Point d{p.x - anchor_.x, p.y - anchor_.y};
  for (const Entry& e : work_)
    for (const Point& v : Displaced(e, d))
      r = {std::min(r.left, v.x), std::min(r.bottom, v.y), std::max(r.right, v.x), std::max(r.top, v.y)};
  return r;
}

void CPickMoveTool::DrawMovedOutlines(const Point& q) {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  if (!painter) return;
  const Point d{q.x - anchor_.x, q.y - anchor_.y};
  painter->SaveState();
  painter->SetRasterOp(platform::RasterOp::kCopy);
  for (const Entry& e : work_) {
    const LayDrawInfo* layer = GetLayerDisplay(e.copy->GetLayer());
    if (!layer) continue;
    painter->SetPen(layer->line_pen);
    std::vector<platform::PixPoint> pixels;
    for (const Point& v : Displaced(e, d)) pixels.push_back(ToClient(v));
    painter->Polyline(pixels);
  }
  painter->RestoreState();
  // The edit transform may turn or mirror the box, hence the normalizing. The pixel corners are
  // sorted again because client y may run against world y.
  const Rect box = NormalizedRect(view_->EditTransform().MapRect(GetFeedbackRect(q)));
  const platform::PixPoint a = view_->WorldToClient({box.left, box.top}), b = view_->WorldToClient({box.right, box.bottom});
  view_->ShowClientRect({std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2, std::max(a.x, b.x) + 3, std::max(a.y, b.y) + 3});
}

void CPickMoveTool::DrawMarks() {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const platform::Pen* pen = GetSystemPen(kSysEdgeVertex);
  if (!painter || !pen) return;
  painter->SaveState();
  painter->SetPen(*pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  for (const Entry& e : work_) {
    if (e.pick < 0) continue;
    const Point* v = e.copy->GetVertices();
    const platform::PixPoint a = ToClient(v[e.pick]);
    if (kind_.vertex) {
      // A closed square one pixel out from the vertex: at pixel (100, 50) it runs from 99 to 101
      // and from 49 to 51.
      painter->Polyline({{a.x - 1, a.y - 1}, {a.x + 1, a.y - 1}, {a.x + 1, a.y + 1}, {a.x - 1, a.y + 1}, {a.x - 1, a.y - 1}});
      view_->ShowClientRect({a.x - 2, a.y - 2, a.x + 3, a.y + 3});
    } else {
      const platform::PixPoint b = ToClient(v[e.pick + 1]);
      painter->Polyline({a, b});
      view_->ShowClientRect({std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1, std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2});
    }
  }
  painter->RestoreState();
}

void CPickMoveTool::RepaintAll() {
  if (view_) view_->InvalidatePixels(0, 0, view_->ClientWidthPx(), view_->ClientHeightPx());
}

// Invalidates the place where the objects stand unmoved, using the boxes of the untouched copies.
// The union is mapped into view coordinates first, since the view area it is tested against is in
// those; a union wholly outside asks for no redraw.
void CPickMoveTool::RedrawOldObjects() {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  if (!doc || work_.empty()) return;
  Rect r{0x7fffffff, 0x7fffffff, INT32_MIN, INT32_MIN};
  for (const Entry& e : work_) {
    const Rect& b = e.copy->GetBox();
    r = {std::min(r.left, b.left), std::min(r.bottom, b.bottom), std::max(r.right, b.right), std::max(r.top, b.top)};
  }
  const Rect v = NormalizedRect(view_->EditTransform().MapRect(r));
  const Rect& area = view_->ViewArea();
  if (v.right < area.left || v.left > area.right || v.top < area.bottom || v.bottom > area.top) return;
  doc->InvalidateSelectionRect(v);
  view_->SetNeedsRedraw(true);
}

void CPickMoveTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  // In phase 2 this is the zero point of the displacement.
  anchor_ = p;
  if (phase_ == 1) {
    tracking_ = drag_ = 0;
    Pick(p, flags);
  } else {
    tracking_ = drag_ = edit_in_progress_ = 1;
    current_ = drag_start_ = p;
    RedrawOldObjects();
  }
  undo_redo_ = 0;
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CPickMoveTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  if (tracking_ && phase_ == 2 && CountPicks() > 0) {
    if (drag_ && p == current_) return;
    Point q = p;
    ConstrainPoint(drag_start_, &q);
    // The old outline's box is computed from `current_`, so it must be invalidated before
    // `current_` takes the new point.
    if (drag_)
      InvalidatePoint(GetFeedbackRect(current_));
    else
      EraseCrossHair();
    DrawMovedOutlines(q);
    DrawCrossHair(q);
    current_ = q;
    drag_ = 1;
  } else if (p != cross_hair_) {
    EraseCrossHair();
    DrawCrossHair(p);
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

// A release counts as a drop when a drag was under way in phase 2; any other goes straight to the
// base class. The drop returns the tool to phase 1, ready for the next picks.
void CPickMoveTool::OnLButtonUp(int flags, int x, int y) {
  if (tracking_ && phase_ == 2 && CountPicks() > 0) {
    RedrawOldObjects();
    InvalidatePoint(GetFeedbackRect(current_));
    if (kind_.cross_hair_after_drop) DrawCrossHair(current_);
    tracking_ = drag_ = edit_in_progress_ = 0;
    undo_redo_ = 1;
    phase_ = 1;
    SetCursor(kPickCursor);
    // Taken before the base handler runs. From (100, 200) to (130, 200) it is (30, 0).
    // BuildCommand comes last because it empties `work_`, which the repaints above need.
    const Point d{current_.x - anchor_.x, current_.y - anchor_.y};
    CMouseTool::OnLButtonUp(flags, x, y);
    return BuildCommand(d.x, d.y);
  }
  CMouseTool::OnLButtonUp(flags, x, y);
}

// The first right click with something picked switches to moving. In phase 1 without picks, or in
// phase 2, it cancels, after phase 2 has cleaned up its feedback.
void CPickMoveTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  if (phase_ == 1 && CountPicks() > 0) {
    phase_ = 2;
    SetCursor(kMoveCursor);
    return RepaintAll();
  }
  if (phase_ == 2) {
    edit_in_progress_ = 0;
    InvalidatePoint(GetFeedbackRect(current_));
    RedrawOldObjects();
    if (kind_.cross_hair_after_drop) DrawCrossHair(current_);
  }
  RunCancel();
}

void CPickMoveTool::BuildCommand(int32_t dx, int32_t dy) {
  // A drop on the starting point runs no command and keeps the work list, so the picks survive.
  if (dx == 0 && dy == 0) return;
  std::vector<std::string> args;
  for (const Entry& e : work_) {
    if (e.pick < 0) continue;
    const Point* v = e.copy->GetVertices();
    // The points are the original ones. A vertex gives one argument and an edge two, so two picked
    // edges and the displacement make five.
    args.push_back(PointText(v[e.pick]));
    if (!kind_.vertex) args.push_back(PointText(v[e.pick + 1]));
  }
  // The next press rebuilds the list from the selection as the command leaves it.
  work_.clear();
  undo_redo_ = 1;
  if (args.empty()) return;
  args.push_back(PointText({dx, dy}));
  RunLine(kind_.word, args);
}

// During a drag the displaced outlines are drawn, otherwise the pick marks. Without picks the
// cross-hair alone is drawn, at its own last place.
void CPickMoveTool::DrawFeedback() {
  if (view_ && CountPicks() > 0) {
    if (tracking_) {
      if (drag_) DrawMovedOutlines(current_);
    } else {
      DrawMarks();
    }
    return DrawCrossHair(current_);
  }
  DrawCrossHair(cross_hair_);
}

void CPickMoveTool::EraseCrossHair() {
  CMouseTool::EraseCrossHair();
  // The copy back may cut the marks: they are drawn again.
  if (view_ && !tracking_ && !marks_busy_ && CountPicks() > 0) {
    marks_busy_ = true;
    DrawMarks();
    marks_busy_ = false;
  }
}

void CPickMoveTool::EraseFeedback() {
  if (!view_) return;
  // Leaving phase 2 this way keeps the picks, so the tool is back at picking with the same marks.
  if (phase_ == 2) {
    edit_in_progress_ = 0;
    phase_ = 1;
    RedrawOldObjects();
    InvalidatePoint(GetFeedbackRect(current_));
    return;
  }
  CMouseTool::EraseCrossHair();
}

void CPickMoveTool::Retire() {
  // Must come before the list is cleared: the areas to repaint are computed from the copies.
  EraseFeedback();
  tracking_ = drag_ = edit_in_progress_ = 0;
  work_.clear();
  CMouseTool::EraseCrossHair();
  RepaintAll();
  CMouseTool::Retire();
}
