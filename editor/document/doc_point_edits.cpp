// The two edits made at one point of the edit cell: the origin move, which shifts every object the
// other way so that the point becomes (0, 0), and the path break, which splits each selected path that
// covers the point into two paths meeting at the foot of the point on the centre line.

#include <cstdlib>
#include <memory>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/quad_tree.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_rt_errors.h"
#include "geometry/planar.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

// The tree an object of the cell lives in.
CQuadTree* TreeOf(const CCell& cell, const CObj* object) {
  return object->GetKind() == kKindInstance ? cell.GetInstanceTree() : cell.GetLayerTree(object->GetLayer());
}

// A piece of the broken path: a clone with the centre line, ready to be added.
CPath* PathPiece(const CPath& source, std::vector<Point> centre) {
  auto* piece = dynamic_cast<CPath*>(source.Clone());
  if (!piece) return nullptr;
  piece->SetId(-1);
  piece->SetGroup(0);
  piece->SetCentre(std::move(centre));
  piece->Rebuild();
  piece->SetSelected(1);
  return piece;
}

}  // namespace

int CCellDoc::MoveOrigin(int32_t x, int32_t y, int from_undo) {
  if (x == 0 && y == 0) return 0;
  CCell* cell = edit_;
  if (!cell || !view_) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  const Rect box_before = cell->GetBox();
  platform::WaitCursor wait;
  bool any = false;
  for (int i = 0; i < cell->GetObjectSlots() && !any; ++i) any = cell->GetObjectAt(i) != nullptr;
  if (!any) return 0;
  // An object pushed out of the trees' region could be neither drawn, found nor saved: refuse the whole
  // move before anything changes.
  const int64_t dx = -int64_t(x), dy = -int64_t(y);
  for (int i = 0; i < cell->GetObjectSlots(); ++i) {
    const CObj* o = cell->GetObjectAt(i);
    if (!o) continue;
    const Rect& b = o->GetBox();
    if (b.left + dx < kQuadTreeRootBox.left || b.right + dx > kQuadTreeRootBox.right ||
        b.bottom + dy < kQuadTreeRootBox.bottom || b.top + dy > kQuadTreeRootBox.top) {
      platform::LogText(platform::kLogError, "ERROR>  The new origin would move objects out of the layout area.\r\n");
      return 0;
    }
  }
  // Each object leaves its tree, moves and goes back in: the object array and the selection keep their
  // order.
  for (int i = 0; i < cell->GetObjectSlots(); ++i) {
    CObj* o = cell->GetObjectAt(i);
    if (!o) continue;
    CQuadTree* tree = TreeOf(*cell, o);
    if (tree) tree->Remove(o);
    o->Move(int32_t(dx), int32_t(dy));
    if (tree) tree->Insert(o, 0);
  }
  cell->RecomputeBox();
  MoveRealTimeDrcErrors(this, x, y);
  if (cell == top_) view_->FollowOriginMove(x, y);
  if (!from_undo) {
    if (cell->UndoBeginStepWithView(EditViewRect(), 1, 10)) cell->UndoRecord(UNDO_ORIGIN, -1, nullptr, int32_t(dx), int32_t(dy));
    SetModifiedMark(1);
  }
  view_->SetNeedsRedraw(true);
  view_->Redraw();
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "MoveOrigin";
  return 1;
}

bool CCellDoc::BreakPath(int32_t x, int32_t y) {
  CCell* cell = edit_;
  if (!cell) return false;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return false;
  CObjArray work;
  std::as_const(*cell).Selection().CopyTo(&work);
  cell->Selection().Clear();
  const Rect box_before = cell->GetBox();
  Rect changed{0, 0, 0, 0};
  bool has_changed = false;
  const auto touch = [&](const Rect& r) {
    if (has_changed)
      RectExpand(changed, r);
    else
      changed = r;
    has_changed = true;
  };
  // The objects still in the cell go back into the selection (their selected mark was never cleared).
  const auto reselect = [&](int from) {
    for (int i = from; i < work.GetSize(); ++i)
      if (CObj* o = work.GetAt(i); o && cell->GetObjectAt(o->GetId()) == o) cell->Selection().Add(o);
  };
  Point at{x, y};
  bool snapped = false, hit = false;
  CObjArray keep;
  for (int i = 0; i < work.GetSize(); ++i) {
    CObj* object = work.GetAt(i);
    auto* path = dynamic_cast<CPath*>(object);
    if (!path) {
      keep.Add(object);
      continue;
    }
    touch(path->GetBox());
    if (!path->ContainsPoint(at.x, at.y)) {
      keep.Add(object);
      continue;
    }
    hit = true;
    const int k = path->NearestCentreVertex(at, 0);
    const std::vector<Point>& c = path->GetCentre();
    if (k < 0 || k + 1 >= int(c.size())) {
      keep.Add(object);
      continue;
    }
    // The grid point of the click is the break point for this and every later path.
    if (!snapped && view_) at = {view_->SnapX(at.x), view_->SnapY(at.y)};
    snapped = true;
    Point foot;
    if (!SegmentFootPoint(c[size_t(k)].x, c[size_t(k)].y, c[size_t(k) + 1].x, c[size_t(k) + 1].y, at.x, at.y, &foot)) {
      for (int j = 0; j < keep.GetSize(); ++j) cell->Selection().Add(keep.GetAt(j));
      reselect(i);
      return false;
    }
    if (foot == c.front() || foot == c.back()) {
      keep.Add(object);
      continue;
    }
    std::vector<Point> first(c.begin(), c.begin() + k + 1), second(c.begin() + k + 1, c.end());
    first.push_back(foot);
    second.insert(second.begin(), foot);
    std::unique_ptr<CPath> a(PathPiece(*path, std::move(first))), b(PathPiece(*path, std::move(second)));
    if (!a || !b || !cell->AddObject(a.get(), 1)) {
      for (int j = 0; j < keep.GetSize(); ++j) cell->Selection().Add(keep.GetAt(j));
      reselect(i);
      return false;
    }
    CPath* added = a.release();
    cell->UndoBeginStepWithView(EditViewRect(), 1, 3);
    cell->UndoRecord(UNDO_ADDED, added->GetId(), nullptr, 0, 0);
    touch(added->GetBox());
    if (!cell->AddObject(b.get(), 1)) {
      // The first piece goes again: the path stays whole.
      delete cell->DetachObject(added->GetId());
      for (int j = 0; j < keep.GetSize(); ++j) cell->Selection().Add(keep.GetAt(j));
      reselect(i);
      return false;
    }
    CPath* added_second = b.release();
    cell->UndoRecord(UNDO_ADDED, added_second->GetId(), nullptr, 0, 0);
    touch(added_second->GetBox());
    const int32_t id = path->GetId();
    CObj* removed = cell->DetachObject(id);
    QueueRtDrcObject(id);
    cell->UndoRecord(UNDO_REMOVED, id, removed, 0, 0);
  }
  if (!hit) platform::LogText(platform::kLogWarning, "WARNING>  Please click the inside of the path .\r\n");
  for (int j = 0; j < keep.GetSize(); ++j) cell->Selection().Add(keep.GetAt(j));
  SetModifiedMark(1);
  if (has_changed) {
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(changed) : changed);
    QueueRtDrcArea(changed);
  }
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "BreakPath";
  return true;
}
