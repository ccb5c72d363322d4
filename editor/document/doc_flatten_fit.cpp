// Label flattening: every selected label becomes the stroke paths of its text (code 1 for the label,
// code 2 for each path), the groups of the labels renumbered so that the paths and the other members
// stay one group.
//
// Grid fitting of the selection: every object is replaced by a copy snapped to the project grid (code 3,
// the record owns the old object); a polygon the snap collapses disappears (code 1), so undo restores it.

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/database/group_table.h"
#include "editor/technology/layer_def.h"
#include "editor/technology/stroke_text.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/base/prompts.h"

namespace {

// The snapped copy of the object, or null when it collapses.
CObj* Snapped(const CCellDoc& doc, const CObj& o, const CDocView& view, const CDocSettings& settings) {
  // The clone is held by a unique_ptr, so each early return frees it; release() hands it to the
  // caller, who then owns the result. The source object is left unchanged, since the undo record
  // needs it as it was.
  std::unique_ptr<CObj> c(o.Clone());
  if (!c) return nullptr;
  switch (o.GetKind()) {
    case kKindBox: {
      const Rect& b = o.GetBox();
      // Each side is snapped on its own, so the width and height can change too, not just the
      // position.
      c->SetBox(Rect{view.SnapX(b.left), view.SnapY(b.bottom), view.SnapX(b.right), view.SnapY(b.top)});
      return c.release();
    }
    case kKindBoundary: {
      auto* p = static_cast<CBoundary*>(c.get());
      Point* v = p->GetVertices();
      const int n = p->GetVertexCount();
      for (int i = 0; i < n; ++i) v[i] = Point{view.SnapX(v[i].x), view.SnapY(v[i].y)};
      p->RecalcBox();
      // Here the outline only loses its redundant vertices. Otherwise, and only below 10000
      // vertices, it goes through SelfAndPolygon.
      if (settings.allow_invalid_polygon || n >= 10000) {
        p->RemoveRedundantVertices();
        p->RecalcBox();
        // A closed outline repeats its first point, so a triangle has 4 vertices and 3 or fewer
        // enclose no area.
        if (p->GetVertexCount() <= 3) return nullptr;
        if (p->IsRectangle()) {
          // The box is a separate object; the polygon it came from is freed with `c` on return, so
          // the selection flag has to be carried over.
          CObj* box = p->ToBox();
          if (box) box->SetSelected(o.GetSelected());
          return box;
        }
        return c.release();
      }
      // The cleaned polygon is likewise a new object and `c` is freed. A null result tells
      // FitOnGrid that the polygon collapsed.
      CObj* cleaned = doc.SelfAndPolygon(p);
      if (cleaned) cleaned->SetSelected(1);
      return cleaned;
    }
    case kKindPath: {
      auto* p = static_cast<CPath*>(c.get());
      std::vector<Point> line = p->GetCentre();
      for (Point& q : line) q = Point{view.SnapX(q.x), view.SnapY(q.y)};
      // Only the centre line is snapped; Rebuild then derives the rest of the path from it.
      p->SetCentre(std::move(line));
      p->Rebuild();
      return c.release();
    }
    case kKindText: {
      const Point& at = static_cast<const CText&>(o).GetOrigin();
      // The label moves as a whole by its origin's correction: if SnapX takes 103 to 100,
      // everything shifts by -3.
      c->Move(view.SnapX(at.x) - at.x, view.SnapY(at.y) - at.y);
      return c.release();
    }
    case kKindInstance: {
      const auto& inst = static_cast<const CInstance&>(o);
      // An instance without a transform has no offset to snap and stays where it is.
      if (const CTransform* t = inst.GetTransform())
        c->Move(view.SnapX(t->GetDx()) - t->GetDx(), view.SnapY(t->GetDy()) - t->GetDy());
      return c.release();
    }
    case kKindCircle:
    case kKindEllipse: {
      const Point at = o.GetKind() == kKindCircle ? static_cast<const CCircle&>(o).GetCentre()
                                                  : static_cast<const CEllipse&>(o).GetCentre();
      // Only the centre is brought onto the grid; the radii and angles stay as they were.
      c->Move(view.SnapX(at.x) - at.x, view.SnapY(at.y) - at.y);
      return c.release();
    }
    default: return c.release();
  }
}

}  // namespace

int CCellDoc::FitOnGrid() {
  CCell* cell = edit_;
  CDocFrame* frame = DocFrame();
  const CDocSettings* settings = frame ? frame->GetSettings() : nullptr;
  if (!cell || !view_ || !settings) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  // The undo records take over the replaced objects, so the command does not run without an undo
  // chain.
  if (!cell->GetUndoChain()) return 0;
  CObjArray work;
  work.SetGrowBy(std::max(16, std::as_const(*cell).Selection().GetSize()));
  // The objects are copied out first because the live selection is cleared before the loop.
  std::as_const(*cell).Selection().CopyTo(&work);
  if (work.GetSize() == 0) return 0;
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  cell->Selection().Clear();
  cell->UndoBeginStepWithView(EditViewRect(), 1, work.GetSize());
  Rect area{0, 0, 0, 0};
  bool any = false;
  auto grow = [&](const Rect& r) {
    if (!any)
      area = r;
    else
      RectExpand(area, r);
    any = true;
  };
  for (CObj* o : work) {
    const int32_t id = o->GetId();
    // The area takes in the old box here and the new one further down, so both the place left and
    // the place taken are redrawn.
    grow(o->GetBox());
    CObj* c = Snapped(*this, *o, *view_, *settings);
    // The old object has to leave its slot first, as the copy is attached under the same id.
    cell->DetachObject(id);
    if (!c) {
      // The object is gone, but its id is still queued so that the check can take notice of the
      // removal.
      QueueRtDrcObject(id);
      cell->UndoRecord(UNDO_REMOVED, id, o, 0, 0);
      continue;
    }
    // Keeping the id and group number means the group table, which lists members by id, needs no
    // change.
    c->SetId(id);
    c->SetGroup(o->GetGroup());
    c->SetDatatype(o->GetDatatype());
    c->SetSelected(1);
    // If the copy cannot be attached, the old object goes back under its id and no record is made,
    // so the cell still owns it.
    if (!cell->AttachObject(id, c)) {
      delete c;
      cell->AttachObject(id, o);
      continue;
    }
    // The record keeps the old object as it was, selected, so that undo gives the selection back too.
    grow(c->GetBox());
    cell->UndoRecord(UNDO_CHANGED, id, o, 0, 0);
    QueueRtDrcObject(id);
  }
  // The box is recomputed before it is compared with `box_before` below; the comparison decides
  // whether dependents are refreshed.
  cell->RecomputeBox();
  if (any) {
    InvalidateWorldRect(view_->EditToTop().MapRect(area));
    QueueRtDrcArea(area);
  }
  SetModifiedMark(1);
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "FitOnGrid";
  return 1;
}

// Works in two passes. The first swaps each label for its strokes, which still carry the label's
// old group number; the second uses that number to move strokes and other selected members to the
// new group. The non-labels go back into the selection unchanged.
int CCellDoc::FlattenLabel() {
  CCell* cell = edit_;
  if (!cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  if (!cell->GetUndoChain()) return 0;
  CObjArray work;
  std::as_const(*cell).Selection().CopyTo(&work);
  bool any_label = false;
  // At least one label is required, and this is settled before the selection or the undo chain is
  // touched.
  for (CObj* o : work) any_label = any_label || o->GetKind() == kKindText;
  if (!any_label) {
    platform::LogText(platform::kLogError, "ERROR>  There is no text\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  cell->Selection().Clear();
  cell->UndoBeginStepWithView(EditViewRect(), 1, work.GetSize());
  // The labels' groups get new numbers: the old lists go (code 6), the new ones come at the end (code 7).
  std::map<int32_t, int32_t> renumbered;
  for (CObj* o : work) {
    const int32_t g = o->GetGroup();
    // Several labels can share a group, so a number already in the map is skipped; a second round
    // would give the group another new number.
    if (o->GetKind() != kKindText || g <= 0 || renumbered.count(g)) continue;
    renumbered[g] = cell->NewGroup();
    // The ids are copied because the undo record needs them and RemoveGroup drops the table's
    // list.
    CIdList members;
    if (const CIdList* list = std::as_const(*cell).GroupTable().GetAt(g))
      for (int32_t id : *list) members.Add(id);
    cell->UndoRecordIdList(g, members);
    cell->GroupTable().RemoveGroup(g);
  }
  CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  // Used when there is no layer pane or it has no definition for the layer. It is static so that
  // the pointer handed to the strokes stays valid.
  static const LayerDef kPlainLayer;
  Rect area{0, 0, 0, 0};
  bool any = false;
  auto grow = [&](const Rect& r) {
    if (!any)
      area = r;
    else
      RectExpand(area, r);
    any = true;
  };
  for (CObj* o : work) {
    if (o->GetKind() != kKindText) {
      cell->Selection().Add(o);
      continue;
    }
    auto* label = static_cast<CText*>(o);
    grow(label->GetTextBox());
    const LayerDef* def = pane ? pane->GetLayerDef(label->GetLayer()) : nullptr;
    // The label's old group number is passed on purpose: it is the key by which the second pass
    // finds the strokes in `renumbered`.
    CStrokeText strokes(label->GetLayer(), label->GetDatatype(), label->GetGroup(),
                        frame ? frame->StrokeFont() : nullptr, def ? def : &kPlainLayer);
    CTransform placement = label->GetPlacement() ? *label->GetPlacement() : CTransform();
    // The placement's offset is replaced by the label's origin, and the matrix is then updated to
    // match before rendering.
    placement.SetOffset(label->GetOriginX(), label->GetOriginY());
    placement.UpdateMatrix();
    strokes.Render(label->GetJustification(), placement, label->GetText() ? label->GetText() : "");
    const int32_t id = label->GetId();
    // The label is detached before its record takes it over. It is not used after that, since the
    // strokes have already been rendered.
    cell->DetachObject(id);
    cell->UndoRecord(UNDO_REMOVED, id, label, 0, 0);
    for (std::unique_ptr<CPath>& stroke : strokes.TakeStrokes()) {
      stroke->SetSelected(1);
      stroke->SetId(-1);
      // Ownership is released only once the cell has accepted the stroke; a refused one is freed
      // with its unique_ptr.
      if (!cell->AddObject(stroke.get(), 1)) continue;
      CPath* added = stroke.release();
      cell->UndoRecord(UNDO_ADDED, added->GetId(), nullptr, 0, 0);
      grow(added->GetBox());
      // The stroke's area is checked like any new path.
      QueueRtDrcObject(added->GetId());
    }
  }
  // Second pass: every member of a renumbered group, selected, joins the new group once.
  std::map<int32_t, std::set<int32_t>> joined;
  for (CObj* o : std::as_const(*cell).Selection()) {
    auto it = renumbered.find(o->GetGroup());
    if (it == renumbered.end()) continue;
    o->SetGroup(it->second);
    // The set holds the ids already added to each new group, so an object that appears twice in
    // the selection is not entered twice.
    if (joined[it->second].insert(o->GetId()).second) cell->GroupTable().AddToGroup(o->GetId(), it->second);
  }
  // These records come last, when the new groups have all their members.
  for (const auto& [from, to] : renumbered) cell->UndoRecordCount(to);
  cell->RecomputeBox();
  if (any) {
    // Without a view there is no mapping to the top cell, so the area is passed on in the edit
    // cell's own coordinates.
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    QueueRtDrcArea(area);
  }
  SetModifiedMark(1);
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "FlattenLabel";
  if (frame) frame->SetStatusText(1, platform::StrFormat("%d", std::as_const(*cell).Selection().GetSize()));
  return 1;
}
