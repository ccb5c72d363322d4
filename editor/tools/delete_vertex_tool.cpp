/*
 * Turns a click on a vertex of the first selected object into a DeleteVertex command. The press
 * stores the object's id and a handle code; the release checks the object again, turns the code
 * into exact coordinates through VertexOf, clears the state and then runs the command. With
 * nothing selected, a press tries to select instead. The vertex marks are painted straight on the
 * window and removed by copying the back buffer over them.
 */
#include "editor/tools/delete_vertex_tool.h"

#include <algorithm>
#include <utility>

#include "editor/commands/command.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"

namespace {

constexpr int kDeleteCursor = 199, kOverVertexCursor = 200;

const CObj* FirstSelected(const CCell* cell) {
  return cell && cell->Selection().GetSize() > 0 ? cell->Selection().GetAt(0) : nullptr;
}

// The points that get a mark: a rectangle's four corners, a polygon's vertices without the closing one,
// every centre point of a path.
std::vector<Point> MarkedPoints(const CObj& o) {
  std::vector<Point> out;
  if (o.GetKind() == kKindBox) {
    const Rect& r = o.GetBox();
    out = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  } else if (o.GetKind() == kKindBoundary) {
    const auto& b = static_cast<const CBoundary&>(o);
    out.assign(b.GetVertices(), b.GetVertices() + std::max(0, b.GetVertexCount() - 1));
  } else if (o.GetKind() == kKindPath) {
    out = static_cast<const CPath&>(o).GetCentre();
  }
  return out;
}

}  // namespace

CDeleteVertexTool::CDeleteVertexTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeDeleteVertex;
  cursor_ = kDeleteCursor;
}

CDeleteVertexTool::~CDeleteVertexTool() = default;

// An odd code 2k + 1 names vertex k: on a rectangle, code 5 gives k = 2, the upper-right corner.
// Even codes and negative ones, whose remainder is never 1, fail the first test, so k cannot be
// negative. The output is written only on success.
bool CDeleteVertexTool::VertexOf(const CObj& o, int code, Point* out) {
  if (code % 2 != 1) return false;
  const int k = (code - 1) / 2;
  if (o.GetKind() == kKindBox) {
    const Rect& r = o.GetBox();
    // This order, counter-clockwise from the lower left, is tied to the handle codes. It differs
    // from the one in MarkedPoints, where the order has no effect on the marks.
    const Point corners[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
    if (k > 3) return false;
    *out = corners[k];
    return true;
  }
  if (o.GetKind() == kKindBoundary) {
    const auto& b = static_cast<const CBoundary&>(o);
    if (k >= b.GetVertexCount()) return false;
    *out = b.GetVertices()[k];
    return true;
  }
  if (o.GetKind() == kKindPath) {
    const auto& p = static_cast<const CPath&>(o);
    if (k >= p.GetVertexCount()) return false;
    *out = p.GetVertices()[k];
    return true;
  }
  return false;
}

void CDeleteVertexTool::OnLButtonDown(int flags, int x, int y) {
  CMouseTool::OnLButtonDown(flags, x, y);
  if (!view_) return;
  const Rect area = PickRect(x, y);
  // A vertex still held from an earlier press is kept; only the point that the release is compared
  // with moves.
  if (vertex_picked_) {
    anchor_ = SnappedPosition(x, y);
    return;
  }
  // The raw pointer position, not the snapped one, so that the release test measures from the true
  // click.
  anchor_ = view_->ScreenToEdit(x, y);
  CCell* cell = GetEditCell();
  if (!cell) return;
  const CObj* o = FirstSelected(cell);
  if (o) {
    picked_id_ = o->GetId();
    const int code = o->FindHandle(view_, area, 1);
    if (code % 2 == 1) {
      vertex_code_ = code;
      vertex_picked_ = true;
      if (!tracking_) {
        tracking_ = 1;
        drag_ = 0;
      }
    }
    if (!drag_ && cell->HitTest(view_, area, 1) == 9)
      platform::LogText(platform::kLogWarning, "Warning>  You cannot use DeleteVertex command against the groupped objects.\r\n");
    return;
  }
  if (drag_) return;
  const int hit = cell->HitTest(view_, area, 1);
  if (hit == 1) {
    CCommand select;
    select.SetName("Select");
    select.AddArg(PointText3(anchor_));
    IssueCommand(select, EchoLine(select));
  } else if (hit == 9) {
    platform::LogText(platform::kLogWarning, "Warning>  You cannot use DeleteVertex command against the groupped objects.\r\n");
  }
}

void CDeleteVertexTool::OnLButtonUp(int flags, int x, int y) {
  if (!view_) return CMouseTool::OnLButtonUp(flags, x, y);
  const Rect area = PickRect(x, y);
  Point vertex{};
  bool issue = false;
  // The press must lie within the pick area around the release, so dragging off a vertex before
  // letting go issues nothing.
  if (vertex_picked_ && anchor_.x >= area.left && anchor_.x <= area.right && anchor_.y >= area.bottom && anchor_.y <= area.top) {
    // The object is found again by id: it may have gone between press and release.
    const CObj* o = FirstSelected(GetEditCell());
    issue = o && o->GetId() == picked_id_ && VertexOf(*o, vertex_code_, &vertex);
  }
  // Cleared before the command runs, so the next press starts from an empty state whatever the
  // command does to the object.
  tracking_ = drag_ = 0;
  vertex_picked_ = false;
  vertex_code_ = 0;
  picked_id_ = -1;
  CMouseTool::OnLButtonUp(flags, x, y);
  if (issue) RunLine("DeleteVertex", {PointText3(vertex)});
}

void CDeleteVertexTool::OnRButtonUp(int flags, int x, int y) {
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CDeleteVertexTool::OnMouseMove(int flags, int x, int y) {
  if (!view_ || !GetEditCell()) return;
  const Point p = SnappedPosition(x, y);
  if (p != cross_hair_) {
    EraseCrossHair();
    DrawCrossHair(p);
  }
  const CObj* o = FirstSelected(GetEditCell());
  if (!o) return;
  if (o->FindHandle(view_, PickRect(x, y), 1) % 2 == 1) {
    SetCursor(kOverVertexCursor);
    if (tracking_) drag_ = 1;
    CMouseTool::OnMouseMove(flags, x, y);
  } else {
    SetCursor(kDeleteCursor);
  }
}

void CDeleteVertexTool::DrawVertexMarks() {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const CObj* o = FirstSelected(GetEditCell());
  const platform::Pen* pen = GetSystemPen(kSysEdgeVertex);
  if (!painter || !o || !pen) return;
  painter->SaveState();
  painter->SetPen(*pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  // A vertex at pixel 100,100 gets a square from 98 to 102 on both axes; the shown area, 97 to
  // 104, takes in its outline.
  for (const Point& p : MarkedPoints(*o)) {
    const platform::PixPoint c = ToClient(p);
    painter->Polyline({{c.x - 2, c.y - 2}, {c.x + 2, c.y - 2}, {c.x + 2, c.y + 2}, {c.x - 2, c.y + 2}, {c.x - 2, c.y - 2}});
    view_->ShowClientRect({c.x - 3, c.y - 3, c.x + 4, c.y + 4});
  }
  painter->RestoreState();
}

void CDeleteVertexTool::EraseVertexMarks() {
  const CObj* o = view_ ? FirstSelected(GetEditCell()) : nullptr;
  if (!o) return;
  // The box goes from edit-cell to view to client coordinates. The min and max below sort the
  // corners after the mapping, and the margins of 5 and 6 pixels exceed the 3 and 4 of a mark's
  // shown area, so marks on the box's edge are covered.
  const Rect box = NormalizedRect(view_->EditTransform().MapRect(o->GetBox()));
  const platform::PixPoint a = view_->WorldToClient({box.left, box.top}), b = view_->WorldToClient({box.right, box.bottom});
  const platform::PixRect r{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6, std::max(a.y, b.y) + 6};
  view_->BlitBackBuffer(r.Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
}

void CDeleteVertexTool::DrawFeedback() {
  DrawCrossHair(cross_hair_);
  DrawVertexMarks();
}

void CDeleteVertexTool::Retire() {
  // Needs the object still selected, since its box tells where the marks are.
  EraseVertexMarks();
  EraseCrossHair();
  CMouseTool::Retire();
}
