// Origin moves of the selection (each object, or the whole, centred on the origin) and the fillet of
// rectangle and polygon corners. A filleted object replaces the old one under its id (code 3).

#include <algorithm>
#include <memory>
#include <vector>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/document/fillet_corner.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

// The centre of a and b: the truncated half, except that a negative half rounds away from zero.
int32_t Midpoint(int32_t a, int32_t b) {
  // The sum is taken in 64 bits so that two large edges cannot overflow. The sign test looks at
  // the truncated half: a sum of -1 truncates to 0 and returns 0, while -3 gives -1 and goes
  // through the rounding.
  const int64_t sum = int64_t(a) + b;
  const int64_t m = sum / 2;
  if (m < 0) return SaturateToInt32(RoundToInt(double(sum) * 0.5));
  return int32_t(m);
}

bool RoundCentre(const CObj* o, Point* c) {
  // Both the class and the kind must match; anything else reports false and is centred by its box
  // instead.
  if (const auto* circle = dynamic_cast<const CCircle*>(o); circle && o->GetKind() == kKindCircle) {
    *c = circle->GetCentre();
    return true;
  }
  if (const auto* ellipse = dynamic_cast<const CEllipse*>(o); ellipse && o->GetKind() == kKindEllipse) {
    *c = ellipse->GetCentre();
    return true;
  }
  return false;
}

void Selected(const CCell& cell, CObjArray* out) {
  out->SetGrowBy(std::max(16, cell.Selection().GetSize()));
  cell.Selection().CopyTo(out);
}

}  // namespace

// Each object gets its own displacement, so the selection ends up stacked around the origin and
// loses its arrangement. Circles and ellipses go there exactly; other shapes move by a snapped
// amount.
int CCellDoc::MoveObjectsToOrigin() {
  if (!edit_ || !view_) return 0;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  CObjArray selected;
  Selected(*edit_, &selected);
  // Nothing selected moves nothing: no step, no modified mark.
  if (selected.GetSize() == 0) return 0;
  platform::WaitCursor wait;
  MoveDeltas moves;
  for (CObj* o : selected) {
    Point c;
    if (RoundCentre(o, &c)) {
      moves.push_back({o, -c.x, -c.y});
      continue;
    }
    const Rect& b = o->GetBox();
    // The displacement is snapped, not the resulting centre: a box from 0 to 1005 has midpoint
    // 502, and -502 is what SnapX receives. The centre may therefore end slightly off the origin.
    moves.push_back({o, view_->SnapX(-Midpoint(b.left, b.right)), view_->SnapY(-Midpoint(b.bottom, b.top))});
  }
  MoveObjects(moves, nullptr, {}, 1, true);
  view_->Redraw();
  latest_command = "MoveObjectsToOrigin";
  return 1;
}

// One displacement serves all objects, so their arrangement is kept.
int CCellDoc::MoveCenterToOrigin() {
  if (!edit_ || !view_) return 0;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  CObjArray selected;
  Selected(*edit_, &selected);
  Rect box;
  if (!SelectionBoundingBox(selected, &box)) return 0;
  platform::WaitCursor wait;
  int32_t dx = view_->SnapX(-Midpoint(box.left, box.right));
  int32_t dy = view_->SnapY(-Midpoint(box.bottom, box.top));
  // Round shapes of one centre go exactly onto the origin, off the grid.
  Point common;
  // One object that is not round ends the loop and leaves the snapped displacement in force. A
  // single circle or ellipse counts as sharing its own centre.
  bool all_round = true, same = true;
  for (int i = 0; i < selected.GetSize() && all_round; ++i) {
    Point c;
    all_round = RoundCentre(selected.GetAt(i), &c);
    if (!all_round) break;
    if (i == 0)
      common = c;
    else if (!(c == common))
      same = false;
  }
  if (all_round && same) {
    dx = -common.x;
    dy = -common.y;
  }
  MoveDeltas moves;
  for (CObj* o : selected) moves.push_back({o, dx, dy});
  MoveObjects(moves, nullptr, {}, 1, true);
  view_->Redraw();
  latest_command = "MoveCenterToOrigin";
  return 1;
}

// Returns the index of the vertex nearest the window's centre, or -1 when none lies inside.
// Vertices on the window's border count, and of two equally near the lower index wins.
int FilletVertexInWindow(const Point* v, int n, const Rect& w) {
  const double cx = (double(w.left) + w.right) / 2, cy = (double(w.bottom) + w.top) / 2;
  int best = -1;
  double best_d = 0;
  for (int i = 0; i < n; ++i) {
    if (v[i].x < w.left || v[i].x > w.right || v[i].y < w.bottom || v[i].y > w.top) continue;
    // Squared distances order the same way as distances, so no root is needed; the double centre
    // keeps the products out of integer arithmetic.
    const double d = (v[i].x - cx) * (v[i].x - cx) + (v[i].y - cy) * (v[i].y - cy);
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

Rect FilletWindow(const CDocView& view, int32_t x, int32_t y) {
  const double ppu = view.PixelsPerUnit();
  // Five pixels to each side, converted to units: at 0.01 pixels per unit that is 500 units. A
  // scale that is not positive falls back to five units.
  const int64_t h = ppu > 0 ? RoundToInt(5.0 / ppu) : 5;
  return Rect{SaturateToInt32(x - h), SaturateToInt32(y - h), SaturateToInt32(x + h), SaturateToInt32(y + h)};
}

// Works on a copy and leaves `o` as it was. The caller owns `*out`, which is set only for
// kFilletDone; that copy carries the old id, group and datatype, so it can take the old object's
// place.
FilletOutcome FilletedCopy(const CCellDoc& doc, const CObj& o, const Rect* window, double radius, int segments,
                           int mode, std::unique_ptr<CObj>* out) {
  out->reset();
  if (!(o.GetKind() & (kKindBox | kKindBoundary))) return kFilletUnchanged;
  std::unique_ptr<CBoundary> copy;
  if (o.GetKind() == kKindBox)
    copy.reset(static_cast<const CBox&>(o).ToBoundary());
  else
    copy.reset(static_cast<CBoundary*>(o.Clone()));
  if (!copy) return kFilletUnchanged;
  int ok = 0;
  // The window is tested per object, so with several selected shapes each one that has a vertex
  // inside gets one corner filleted.
  if (window) {
    const int index = FilletVertexInWindow(copy->GetVertices(), copy->GetVertexCount(), *window);
    if (index >= 0) ok = copy->FilletCorner(radius, index, segments, mode);
  } else {
    ok = copy->FilletCorners(radius, segments, mode);
  }
  if (!ok) return kFilletUnchanged;
  copy->RecalcBox();
  CDocFrame* frame = DocFrame();
  const CDocSettings* settings = frame ? frame->GetSettings() : nullptr;
  // When invalid polygons are allowed the copy is kept after its redundant vertices are removed.
  // Otherwise, and also when there is no frame or settings, the result of SelfAndPolygon is used,
  // and none at all means kFilletInvalid.
  if (settings && settings->allow_invalid_polygon) {
    copy->RemoveRedundantVertices();
    copy->RecalcBox();
    *out = std::move(copy);
  } else {
    out->reset(doc.SelfAndPolygon(copy.get()));
    if (!*out) return kFilletInvalid;
  }
  (*out)->SetId(o.GetId());
  (*out)->SetGroup(o.GetGroup());
  (*out)->SetDatatype(o.GetDatatype());
  (*out)->SetSelected(1);
  return kFilletDone;
}

// Shared by both forms: `corner` -1 fillets every corner, else the corner at the point's window.
static int Fillet(CCellDoc& doc, const Rect* window, double radius, int segments, int mode) {
  CCell* cell = doc.GetEditCell();
  CDocView* view = doc.GetCellView();
  if (!cell || !view) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  CObjArray selected;
  Selected(*cell, &selected);
  // Ids are kept rather than pointers because a filleted object is replaced by another one under
  // the same id.
  std::vector<int32_t> order;
  order.reserve(size_t(selected.GetSize()));
  for (CObj* o : selected) order.push_back(o->GetId());
  bool open = false, changed = false;
  Rect area{0, 0, 0, 0};
  for (CObj* o : selected) {
    std::unique_ptr<CObj> result;
    const FilletOutcome outcome = FilletedCopy(doc, *o, window, radius, segments, mode, &result);
    if (outcome == kFilletInvalid)
      platform::LogText(window ? platform::kLogError : platform::kLogWarning, "ERROR>  Invalid polygon is not allowed.\r\n");
    if (outcome != kFilletDone) continue;
    const int32_t id = o->GetId();
    // Opened at the first object that really changes, so a fillet without effect begins no undo
    // step.
    if (!open) open = cell->UndoBeginStepWithView(doc.EditViewRect(), 1, 10) != 0;
    CObj* old = cell->DetachObject(id);
    Rect touched = old->GetBox();
    RectExpand(touched, result->GetBox());
    CObj* placed = result.release();
    // If the cell refuses the replacement, it is deleted and the old object goes back under its
    // id, selected again; the loop then carries on with the next object.
    if (!cell->AttachObject(id, placed)) {
      delete placed;
      old->SetSelected(1);
      cell->AttachObject(id, old);
      continue;
    }
    // The old object is not deleted here, since its pointer goes into the undo record.
    cell->UndoRecord(UNDO_CHANGED, id, old, 0, 0);
    doc.QueueRtDrcObject(id);
    if (!changed)
      area = touched;
    else
      RectExpand(area, touched);
    changed = true;
  }
  // Set even when no corner was changed, unlike the move commands, which set it only after moving.
  doc.latest_command = "Fillet";
  if (!changed) return 0;
  // The replacements sit at the end of the selection; put the selection back in its order.
  CSelection& sel = cell->Selection();
  sel.Clear();
  for (int32_t id : order)
    if (CObj* now = cell->GetObjectAt(id); now && now->GetSelected()) sel.Add(now);
  doc.SetModifiedMark(1);
  doc.InvalidateWorldRect(view->EditToTop().MapRect(area));
  // The box is worked out anew before the comparison, since rounding corners can pull the outline
  // inwards and expanding the old box would not show that.
  cell->RecomputeBox();
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != doc.GetTopCell()) cell->SetChangedMark(1);
  return 1;
}

int CCellDoc::FilletAll(double radius, int segments, int mode) { return Fillet(*this, nullptr, radius, segments, mode); }

int CCellDoc::FilletAt(int32_t x, int32_t y, double radius, int segments, int mode) {
  if (!view_) return 0;
  const Rect window = FilletWindow(*view_, x, y);
  return Fillet(*this, &window, radius, segments, mode);
}
