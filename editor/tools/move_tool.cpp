/*
 * Turns presses and mouse moves into one displacement and runs it as a command. The first press
 * fixes anchor_ and lets moving_ take the extent of the selection; later mouse moves recompute
 * target_ and redraw the displaced picture. Complete and AbortMove both remove that picture and
 * reset the flags, but only Complete runs "Move". started_ tells whether a move is pending.
 */
#include "editor/tools/move_tool.h"

#include <memory>
#include <utility>

#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"

namespace {

constexpr int kMoveCursor = 204;
constexpr int kSnapKinds = kKindBox | kKindBoundary | kKindPath | kKindCircle | kKindEllipse;

}  // namespace

CMoveTool::CMoveTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeMove;
  cursor_ = kMoveCursor;
}

CMoveTool::~CMoveTool() = default;

void CMoveTool::RepaintSelection() {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  const CCell* cell = GetEditCell();
  if (!doc || !cell) return;
  CObjArray list;
  for (const CObj* o : cell->Selection())
    if (o) list.Add(const_cast<CObj*>(o));
  Rect extent;
  if (!doc->ScreenExtentFrom(list, &extent, 0)) return;
  const Rect& area = view_->ViewArea();
  if (extent.right < area.left || extent.left > area.right || extent.top < area.bottom || extent.bottom > area.top) return;
  doc->InvalidateCircleCentres(list, &extent, 1);
  doc->InvalidateSelectionRect(extent);
  view_->SetNeedsRedraw(true);
}

void CMoveTool::DrawMoved() {
  static const std::vector<const CObj*> kNone;
  moving_.Draw(*this, many_ ? kNone : SelectedObjects(GetEditCell()), anchor_, target_, many_);
}

void CMoveTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  tracking_ = 1;
  undo_redo_ = 0;
  if (!started_) {
    target_ = anchor_ = current_ = SnappedPosition(x, y);
    dragged_ = false;
    if (moving_.Begin(*this, SelectedObjects(GetEditCell()))) {
      started_ = true;
      drag_ = 1;
      edit_in_progress_ = 1;
      many_ = view_->DrawSelectedInstanceContents(GetEditCell());
      RepaintSelection();
    }
    return CMouseTool::OnLButtonDown(flags, x, y);
  }
  // This press does not read its own position: Complete uses the target_ of the last mouse move.
  // The base runs first because the command may replace the tool.
  CMouseTool::OnLButtonDown(flags, x, y);
  Complete();
}

void CMoveTool::OnLButtonUp(int flags, int x, int y) {
  tracking_ = 0;
  // A click without motion leaves the move pending for a second press; only motion with the button
  // down sets dragged_.
  const bool complete = started_ && dragged_;
  dragged_ = false;
  CMouseTool::OnLButtonUp(flags, x, y);
  if (complete) Complete();
}

// The displacement runs from anchor_ to target_, so (100, 50) to (130, 50) gives (30, 0). The
// state is reset before RunLine, after which no member is used. A zero displacement ends the move
// without a command.
void CMoveTool::Complete() {
  if (!view_ || !view_->Document()) return;
  CCellView* view = view_;
  const Point d{target_.x - anchor_.x, target_.y - anchor_.y};
  moving_.Erase(*this);
  started_ = false;
  drag_ = 0;
  edit_in_progress_ = 0;
  undo_redo_ = 1;
  // The selection comes back in the picture, moved or not.
  RepaintSelection();
  if (view->EditInPlace().IsActive()) view->Redraw(false);
  if (d.x == 0 && d.y == 0) return;
  RunLine("Move", {PointText(d)});
}

void CMoveTool::OnRButtonDown(int flags, int x, int y) {
  undo_redo_ = 1;
  CMouseTool::OnRButtonDown(flags, x, y);
}

void CMoveTool::OnRButtonUp(int flags, int x, int y) {
  undo_redo_ = 1;
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CMoveTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  if (!started_) {
    EraseCrossHair();
    DrawCrossHair(p);
    return;
  }
  if (tracking_) dragged_ = true;
  if (p == current_) return;
  // The anchor stays at the press: the constraint works on a copy of the point.
  Point q = p;
  ConstrainPoint(anchor_, &q);
  Point target = q;
  if (view_->IsObjectSnapActive()) {
    const CObj* o = view_->FirstSelectedOfKinds(kSnapKinds);
    std::unique_ptr<CObj> clone(o ? o->Clone() : nullptr);
    if (!clone) return;
    clone->Move(q.x - anchor_.x, q.y - anchor_.y);
    int32_t dx = 0, dy = 0;
    // The snap shifts only the target: with anchor (0, 0), q (100, 0), dx 5 and dy 0 the selection
    // is shown displaced by (105, 0), while current_ and the cross-hair stay at q.
    if (view_->SnapToObject(clone.get(), &dx, &dy)) target = {q.x + dx, q.y + dy};
  }
  // Erase works from the offset of the last Draw, so it must run before DrawMoved stores a new
  // one.
  moving_.Erase(*this);
  EraseCrossHair();
  current_ = q;
  target_ = target;
  DrawMoved();
  DrawCrossHair(q);
  CMouseTool::OnMouseMove(flags, x, y);
}

// Returns 1 when a pending move was dropped, 0 when there was none, so Retire calls it
// unconditionally.
int CMoveTool::AbortMove() {
  if (!started_) return 0;
  moving_.Erase(*this);
  started_ = false;
  tracking_ = 0;
  drag_ = 0;
  edit_in_progress_ = 0;
  undo_redo_ = 1;
  RepaintSelection();
  return 1;
}

void CMoveTool::EraseFeedback() {
  if (started_) moving_.Erase(*this);
}

void CMoveTool::DrawFeedback() {
  if (started_ && GetEditCell()) {
    // The answer may differ between paints; Draw remembers the value it was given for the matching
    // Erase.
    many_ = view_->DrawSelectedInstanceContents(GetEditCell());
    DrawMoved();
  }
  DrawCrossHair(cross_hair_);
}

void CMoveTool::Retire() {
  AbortMove();
  EraseCrossHair();
  CMouseTool::Retire();
}
