// The select tool's drags: moving and copying the selection, and reshaping the one selected object by a
// vertex, an edge or a circle's or ellipse's handle. All of them work on what the tool holds privately;
// the release runs the command line that makes the change.

#include <cstdio>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/select_tool.h"
#include "platform/base/files.h"

namespace {

std::string Fixed(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

bool IsReshapeKind(const CObj& o) {
  const int k = o.GetKind();
  return k == kKindBox || k == kKindBoundary || k == kKindPath || k == kKindCircle || k == kKindEllipse;
}

int VertexCountOf(const CObj& o) {
  // Kinds without a vertex list count as 0, so loops over the vertices and the n < 2 test in
  // DragShape pass them by.
  if (o.GetKind() == kKindPath) return static_cast<const CPath&>(o).GetVertexCount();
  if (o.GetKind() == kKindBoundary) return static_cast<const CBoundary&>(o).GetVertexCount();
  return 0;
}

// The caller must pass a path or a boundary and an index below its VertexCountOf: a kind other
// than path is cast to CBoundary unchecked.
Point VertexOf(const CObj& o, int i) {
  if (o.GetKind() == kKindPath) return static_cast<const CPath&>(o).GetVertices()[i];
  return static_cast<const CBoundary&>(o).GetVertices()[i];
}

}  // namespace

// The result serves twice: as the command that commits a reshape, and as the text by which
// EndShapeEdit tells whether the shape changed. Radii are scaled by 0.001 and printed with three
// decimals, so 1500 units read "1.500" and a single unit still shows.
ShapeLine ShapeLineOf(const CObj& o) {
  ShapeLine line;
  switch (o.GetKind()) {
    case kKindCircle: {
      const auto& c = static_cast<const CCircle&>(o);
      line.word = "CShapeChange";
      line.args = {CMouseTool::PointText3(c.GetCentre()), Fixed("%.3f", c.GetInnerRadius() * 0.001),
                   Fixed("%.3f", c.GetOuterRadius() * 0.001), Fixed("%f", c.GetStartAngle()), Fixed("%f", c.GetEndAngle())};
      return line;
    }
    case kKindEllipse: {
      const auto& e = static_cast<const CEllipse&>(o);
      line.word = "EShapeChange";
      line.args = {CMouseTool::PointText3(e.GetCentre()), Fixed("%.3f", e.GetRadiusA() * 0.001),
                   Fixed("%.3f", e.GetRadiusB() * 0.001), Fixed("%f", e.GetRotation())};
      return line;
    }
    case kKindBox: {
      const Rect& r = o.GetBox();
      line.word = "EditVertex";
      for (const Point& p : {Point{r.left, r.bottom}, Point{r.right, r.bottom}, Point{r.right, r.top}, Point{r.left, r.top},
                             Point{r.left, r.bottom}})
        line.args.push_back(CMouseTool::PointText3(p));
      return line;
    }
    default: {
      line.word = "EditVertex";
      const int n = VertexCountOf(o);
      for (int i = 0; i < n; ++i) line.args.push_back(CMouseTool::PointText3(VertexOf(o, i)));
      return line;
    }
  }
}

// --- common ---

bool CSelectTool::ManyObjects() const {
  return view_ && view_->DrawSelectedInstanceContents(GetEditCell());
}

void CSelectTool::InvalidateSelectionArea() {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  const CCell* cell = GetEditCell();
  if (!doc || !cell) return;
  Rect extent;
  CObjArray list;
  for (const CObj* o : cell->Selection())
    if (o) list.Add(const_cast<CObj*>(o));
  if (!doc->ScreenExtentFrom(list, &extent, 0)) return;
  const Rect& area = view_->ViewArea();
  // Strict comparisons: an extent that just touches the edge of the view still gets repainted.
  if (extent.right < area.left || extent.left > area.right || extent.top < area.bottom || extent.bottom > area.top) return;
  doc->InvalidateCircleCentres(list, &extent, 1);
  doc->InvalidateSelectionRect(extent);
  view_->SetNeedsRedraw(true);
}

void CSelectTool::DrawMoveFeedback() {
  const CCell* cell = GetEditCell();
  if (!cell) return;
  // Above the limit only the extent is drawn: the objects are not walked at every step.
  static const std::vector<const CObj*> kNone;
  moving_.Draw(*this, many_ ? kNone : SelectedObjects(cell), anchor_, target_, many_);
}

// Ends a drag without committing it: takes the feedback off the screen, clears the state and
// repaints the selection. mode_ is left as it is, and the callers here go on with BecomeIdle.
void CSelectTool::DropDrag() {
  switch (mode_) {
    case kModeSelectMove:
    case kModeSelectCopy:
      moving_.Erase(*this);
      EraseCrossHair();
      // edit_in_progress_ must fall before the repaint is asked for, as a move hides the originals
      // while it is set.
      tracking_ = drag_ = edit_in_progress_ = 0;
      InvalidateSelectionArea();
      break;
    case kModeSelectVertex:
    case kModeSelectVertexShift:
    case kModeSelectEdge:
    case kModeSelectEdgeShift:
      EraseRulers();
      EraseEditedObject();
      tracking_ = drag_ = edit_in_progress_ = 0;
      work_.reset();
      start_.reset();
      edited_ = nullptr;
      edited_id_ = -1;
      InvalidateSelectionArea();
      break;
    default: break;
  }
}

// --- move and copy ---

void CSelectTool::BeginMove(int x, int y, bool copy) {
  anchor_ = current_ = target_ = SnappedPosition(x, y);
  drag_ = 1;
  // The originals of a copy stay shown; a move hides them and draws them itself.
  edit_in_progress_ = copy ? 0 : 1;
  KillTimer(kHoldTimer);
  KillTimer(kHoverTimer);
  moving_.Begin(*this, SelectedObjects(GetEditCell()));
  many_ = ManyObjects();
  if (!copy) InvalidateSelectionArea();
  else if (view_->ClientPainter()) DrawMoveFeedback();
}

void CSelectTool::DragSelection(int, const Point& p) {
  if (!tracking_ || !drag_) return;
  if (p == current_) return;
  Point q = p;
  ConstrainPoint(anchor_, &q);
  Point target = q;
  // The first selected object of these kinds stands for the whole selection: a copy of it is moved
  // to the tentative place and snapped, and the offset found is applied to the target. With anchor
  // (0,0), q (10,0) and an offset of (2,0) the selection moves by (12,0).
  if (view_->IsObjectSnapActive()) {
    const CObj* o = view_->FirstSelectedOfKinds(kKindBox | kKindBoundary | kKindPath | kKindCircle | kKindEllipse);
    std::unique_ptr<CObj> clone(o ? o->Clone() : nullptr);
    if (!clone) return;
    clone->Move(q.x - anchor_.x, q.y - anchor_.y);
    int32_t dx = 0, dy = 0;
    if (view_->SnapToObject(clone.get(), &dx, &dy)) target = {q.x + dx, q.y + dy};
  }
  moving_.Erase(*this);
  EraseCrossHair();
  // current_ keeps the point before the object snap and target_ the one after it; both are worked
  // out from anchor_ at each step, so snap offsets do not add up.
  current_ = q;
  target_ = target;
  DrawMoveFeedback();
  DrawCrossHair(p);
}

void CSelectTool::EndMove() {
  // Mode, drag flag and offset are read first, because DropDrag and BecomeIdle take the gesture
  // apart.
  const bool copy = mode_ == kModeSelectCopy;
  const bool dragged = drag_ != 0;
  const Point d{target_.x - anchor_.x, target_.y - anchor_.y};
  CCell* cell = GetEditCell();
  DropDrag();
  BecomeIdle();
  if (!dragged || !cell) return;
  if (copy) {
    // A replay must find the same selection: without a journal file yet, the selection goes first.
    const std::string folder = cell->GetFolderPath();
    CCellDoc* doc = view_->Document();
    if (doc && !folder.empty() && !platform::FileExists(folder + "/Journaling.pro"))
      for (const CObj* o : std::as_const(*cell).Selection())
        if (o) doc->RecordCommand("SelectId", {std::to_string(o->GetId())});
    // A copy runs even with a zero offset, whereas the move below drops one, since it would change
    // nothing.
    RunLine("CopyTo", {PointText(d)});
    return;
  }
  if (d.x == 0 && d.y == 0) return;
  RunLine("Move", {PointText(d)});
}

// --- reshape ---

CObj* CSelectTool::EditedObject() const {
  CCell* cell = GetEditCell();
  // The id is checked against the slots and the pointer found there is compared with edited_,
  // which is not followed itself. An object deleted, replaced or deselected during the drag thus
  // yields null rather than a stale pointer.
  if (!cell || edited_id_ < 0 || edited_id_ >= cell->GetObjectSlots()) return nullptr;
  CObj* o = cell->GetObjectAt(edited_id_);
  return o == edited_ && o && o->GetSelected() ? o : nullptr;
}

void CSelectTool::BeginReshape(int x, int y) {
  anchor_ = current_ = target_ = SnappedPosition(x, y);
  drag_ = 1;
  edit_in_progress_ = 1;
  KillTimer(kHoldTimer);
  KillTimer(kHoverTimer);
  InvalidateSelectionArea();
  const CCell* cell = GetEditCell();
  const CObj* o = cell && cell->Selection().GetSize() > 0 ? cell->Selection().GetAt(0) : nullptr;
  // Leaving here gives no working copy; DragShape and EndShapeEdit test for one and then change
  // nothing.
  if (!o || !IsReshapeKind(*o)) return;
  const bool vertex = mode_ == kModeSelectVertex || mode_ == kModeSelectVertexShift;
  if (vertex && (o->GetKind() == kKindCircle || o->GetKind() == kKindEllipse)) return;
  edited_ = o;
  edited_id_ = o->GetId();
  // A box is edited as a boundary, because moving one vertex can leave it no rectangle. work_ owns
  // the new object in both cases.
  work_.reset(o->GetKind() == kKindBox ? static_cast<const CBox*>(o)->ToBoundary() : o->Clone());
  if (!work_) return;
  circle_handle_ = ellipse_handle_ = -1;
  if (!vertex) {
    if (work_->GetKind() == kKindBoundary && o->GetKind() == kKindBoundary) {
      auto* b = static_cast<CBoundary*>(work_.get());
      const int before = b->GetVertexCount();
      // Only the working copy is cleaned: a cancel leaves the cell's polygon as it was.
      b->RemoveRedundantVertices();
      // Dropped vertices shift the indices after them, so the pointer is picked again on the
      // cleaned copy; edit_index_ is replaced when the code lies between 3 and 7 and kept
      // otherwise.
      if (b->GetVertexCount() != before) {
        int index = -1;
        const int code = b->PickHandle(view_, PickRect(x, y), &index);
        if (code >= 3 && code <= 7) edit_index_ = index;
      }
    } else if (work_->GetKind() == kKindCircle) {
      circle_handle_ = static_cast<CCircle*>(work_.get())->NearestVertex(view_, anchor_);
    } else if (work_->GetKind() == kKindEllipse) {
      ellipse_handle_ = static_cast<CEllipse*>(work_.get())->NearestHandle(view_, anchor_);
    }
    work_->GetEdgeNeighbourhood(edit_index_, &edge_);
  }
  // Taken after the clean-up, so the removal of redundant vertices alone does not count as a
  // change on release.
  start_.reset(work_->Clone());
  start_line_ = ShapeLineOf(*work_);
}

void CSelectTool::DragShape(const Point& p) {
  if (!tracking_ || !drag_ || !work_ || !start_) return;
  if (!EditedObject()) {
    // The object went away meanwhile: the gesture ends quietly.
    DropDrag();
    return BecomeIdle();
  }
  EraseRulers();
  EraseEditedObject();
  EraseCrossHair();
  const int kind = work_->GetKind();
  // Boundaries and paths start again from start_ at each step, so the displacement applies to the
  // original shape. Circles and ellipses are not reset: their DragHandle gets the step from
  // current_ to q and works on from the last state.
  if (kind == kKindBoundary || kind == kKindPath) work_->CopyGeometry(start_.get());
  const bool edge = mode_ == kModeSelectEdge || mode_ == kModeSelectEdgeShift;
  if (edge) work_->GetEdgeNeighbourhood(edit_index_, &edge_);
  Point q = p;
  ConstrainPoint(anchor_, &q);
  const int i = edit_index_;
  switch (mode_) {
    case kModeSelectVertex: {
      int32_t dx = 0, dy = 0;
      target_ = view_->GravitySnap(edited_, q.x, q.y, &dx, &dy, 0) ? Point{q.x + dx, q.y + dy} : q;
      work_->SetVertex(i, target_);
      break;
    }
    case kModeSelectVertexShift: {
      CEdgeNeighbourhood r;
      const int n = VertexCountOf(*work_);
      const bool path = kind == kKindPath;
      // Edge i joins vertices i - 1 and i, so the two edges meeting at vertex i are i and i + 1.
      // An open path has no edge before its first vertex and none after its last. The second
      // neighbourhood is fetched after the first edge moved and so includes that change.
      if ((!path || i > 0) && work_->GetEdgeNeighbourhood(i, &r)) work_->MoveEdgeByNeighbourhood(q, r);
      if ((!path || i < n - 1) && work_->GetEdgeNeighbourhood(i + 1, &r)) work_->MoveEdgeByNeighbourhood(q, r);
      break;
    }
    case kModeSelectEdge:
      if (kind == kKindCircle && circle_handle_ >= 0)
        static_cast<CCircle*>(work_.get())->DragHandle(0, circle_handle_, current_, q);
      else if (kind == kKindEllipse && ellipse_handle_ >= 0)
        static_cast<CEllipse*>(work_.get())->DragHandle(0, ellipse_handle_, current_, q);
      else if (kind == kKindBoundary || kind == kKindPath)
        work_->MoveEdgeByNeighbourhood(q, edge_);
      break;
    case kModeSelectEdgeShift: {
      const int n = VertexCountOf(*work_);
      if (n < 2) break;
      const Point d{q.x - anchor_.x, q.y - anchor_.y};
      const auto shifted = [&](int k) {
        // A boundary's last vertex repeats its first, so indices wrap at n - 1. For a square with
        // n = 5, edge 0 asks for vertex -1, which becomes 3, and index 4 becomes 0. A path does
        // not wrap, and an index outside it is skipped.
        if (kind == kKindBoundary) k = ((k % (n - 1)) + (n - 1)) % (n - 1);
        if (k < 0 || k >= n) return;
        const Point v = VertexOf(*start_, k);
        work_->SetVertex(k, {v.x + d.x, v.y + d.y});
      };
      shifted(i - 1);
      shifted(i);
      break;
    }
    default: break;
  }
  DrawEditedObject();
  DrawCrossHair(q);
  // Set before DrawRulers, which reads current_ for a circle's handle.
  current_ = q;
  DrawRulers();
}

void CSelectTool::DrawEditedObject() {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  if (!painter || !work_) return;
  const LayDrawInfo* layer = GetLayerDisplay(work_->GetLayer());
  if (!layer) return;
  painter->SaveState();
  painter->SetPen(layer->line_pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  const CTransform& transform = view_->EditTransform();
  work_->Draw(painter, view_, 0, 0, view_->ViewLevel(), &transform);
  painter->RestoreState();
  const Rect box = NormalizedRect(transform.MapRect(work_->GetBox()));
  const platform::PixPoint a = view_->WorldToClient({box.left, box.top}), b = view_->WorldToClient({box.right, box.bottom});
  // Kept so that EraseEditedObject can restore just these pixels; the margin takes in lines drawn
  // on the border of the box.
  work_shown_ = {std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6, std::max(a.y, b.y) + 6};
  view_->ShowClientRect(work_shown_);
}

void CSelectTool::EraseEditedObject() {
  if (!view_ || work_shown_.IsEmpty()) return;
  view_->BlitBackBuffer(work_shown_.Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
  // Emptied so that a second erase without a drawing in between does nothing.
  work_shown_ = {};
}

void CSelectTool::DrawRulers() {
  const CEditorSettings* s = view_ ? view_->EditorSettings() : nullptr;
  if (!s || !s->MovingVertexEdgeRuler || !work_ || !drag_) return;
  std::vector<EditRuler> rulers;
  if (mode_ == kModeSelectVertex || mode_ == kModeSelectVertexShift) {
    const auto pts = VertexRulerPoints(*work_, edit_index_);
    rulers = PlanEditRulers(mode_, pts.data(), int(pts.size()));
  } else if (work_->GetKind() == kKindCircle) {
    rulers = CircleHandleRulers(*work_, circle_handle_, current_);
  } else if (work_->GetKind() == kKindEllipse) {
    rulers = EllipseHandleRulers(*work_, ellipse_handle_);
  } else {
    const auto pts = EdgeRulerPoints(*work_, edit_index_, mode_);
    rulers = PlanEditRulers(mode_, pts.data(), int(pts.size()));
  }
  rulers_.Join(DrawEditRulers(*this, rulers));
}

void CSelectTool::EraseRulers() { EraseEditRulers(view_, &rulers_); }

void CSelectTool::EndShapeEdit() {
  const bool dragged = drag_ != 0;
  // The working copy and the presence of the object are secured before DropDrag, which resets
  // work_ and edited_.
  std::unique_ptr<CObj> work = std::move(work_);
  const bool present = EditedObject() != nullptr;
  const ShapeLine start = start_line_;
  DropDrag();
  BecomeIdle();
  // The rulers go with a repaint of the whole window.
  view_->InvalidatePixels(0, 0, view_->ClientWidthPx(), view_->ClientHeightPx());
  if (!dragged || !work || !present) return;
  // The comparison is on printed text, so a difference too small for the decimals of the command
  // counts as none.
  ShapeLine line = ShapeLineOf(*work);
  // Released where it began: nothing to commit.
  if (line == start) return;
  RunLine(line.word, line.args);
}
