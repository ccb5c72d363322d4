// CutAndMove: the selection cut along a rectangle, everything inside moved by a displacement, the
// parts outside left where they were; CommitCutAndMove enters a collected cut into the cell as one
// undo step. The collection is the one the cut-and-move tool previews from.

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/label.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/cut_move_records.h"
#include "editor/document/layout_limit.h"
#include "platform/base/large_memory.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

int CCellDoc::CutAndMove(const Rect& r, const Point& from, const Point& to) {
  CCell* cell = edit_;
  if (!cell) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  if (std::as_const(*cell).Selection().GetSize() == 0) {
    platform::LogText(platform::kLogError, "ERROR>  More than One Object must be selected.\r\n");
    return 0;
  }
  CDocFrame* frame = DocFrame();
  const CDocLayerPane* layers = frame ? frame->GetLayerPane() : nullptr;
  if (!layers) return 0;
  const CDocSettings* settings = frame->GetSettings();
  CCutOptions options;
  options.keep_sources = settings && settings->keep_source;
  options.allow_hole = !settings || settings->allow_hole;
  const int64_t dx64 = int64_t(to.x) - from.x, dy64 = int64_t(to.y) - from.y;
  // Sized once: a vector of a million pointers grown by doubling fills twice its room in fresh pages.
  std::vector<CObj*> work;
  work.reserve(size_t(std::as_const(*cell).Selection().GetSize()));
  for (CObj* o : std::as_const(*cell).Selection()) work.push_back(o);
  CCutMoveLists lists;
  const int collected = CollectCutAndMove(work, r, options, layers, &lists);
  if (collected == kCutFailed) return 0;
  if (collected == kCutNothing) {
    // Nothing changed: a failure, which the journal does not repeat.
    platform::LogText(platform::kLogError, "ERROR>  CutAndMove Rectangle does not overlap with any selected objects.\r\n");
    return 0;
  }
  // Everything that moves must stay inside the layout area.
  CBox64 moved;
  for (const CObj* o : lists.whole_objects) moved.Add(ShiftedBox64(o->GetBox(), dx64, dy64));
  for (const CObjPtr& p : lists.moving_pieces) moved.Add(ShiftedBox64(p->GetBox(), dx64, dy64));
  if (!CheckLayoutArea(moved)) return 0;
  const int32_t dx = int32_t(dx64), dy = int32_t(dy64);

  // The objects neither cut nor moved go back into the selection as they are.
  cell->Selection().Clear();
  // One lookup per object: scanning both lists for each one made a window over many objects quadratic.
  // A listed object of the cell is marked under its id in an array of kept room (a hash set of a
  // quarter million pointers filled fresh nodes and read them back in no order); one not in the cell,
  // which its id does not name, goes into a set.
  const auto in_cell = [cell](const CObj* o) {
    const int32_t id = o->GetId();
    return id >= 0 && id < cell->GetObjectSlots() && cell->GetObjectAt(id) == o;
  };
  platform::KeptVector<uint8_t> listed_ids(size_t(cell->GetObjectSlots()), 0);
  std::unordered_set<const CObj*> listed_others;
  for (const auto* list : {&lists.whole_objects, &lists.cut_objects})
    for (const CObj* o : *list) {
      if (in_cell(o))
        listed_ids[size_t(o->GetId())] = 1;
      else
        listed_others.insert(o);
    }
  // The same pass bounds the selection: a pass of its own read a million objects again.
  Rect area{0, 0, 0, 0};
  bool has_area = false;
  for (CObj* o : work) {
    if (!has_area)
      area = o->GetBox();
    else
      RectExpand(area, o->GetBox());
    has_area = true;
    if (!(in_cell(o) ? listed_ids[size_t(o->GetId())] != 0 : listed_others.count(o) != 0)) cell->Selection().Add(o);
  }
  // Many detaches go through the places one walk of the cut's nodes noted, in the order added.
  CCell::CDetachRun run(cell);
  for (const auto* list : {&lists.cut_objects, &lists.whole_objects})
    for (const CObj* o : *list)
      if (in_cell(o) && !run.Add(o)) break;
  run.Note();
  // The boxes taken out, where they were: the sides of the cell box they reach are the only ones the
  // commit looks up again.
  Rect removed{0, 0, 0, 0};
  bool has_removed = false;
  const auto note_removed = [&](const CObj* o) {
    if (!has_removed)
      removed = o->GetBox();
    else
      RectExpand(removed, o->GetBox());
    has_removed = true;
  };
  for (CObj*& o : lists.cut_objects) {
    o = cell->DetachObject(o->GetId());
    if (o) note_removed(o);
  }
  for (CObj*& o : lists.whole_objects) {
    o = cell->DetachObject(o->GetId());
    if (!o) continue;
    note_removed(o);
    TranslateObject(o, dx, dy);
  }
  for (CObjPtr& p : lists.moving_pieces) TranslateObject(p.get(), dx, dy);
  return CommitCutAndMove(lists, dx, dy, has_area ? &area : nullptr, has_removed ? &removed : nullptr);
}

int CCellDoc::CommitCutAndMove(CCutMoveLists& lists, int32_t dx, int32_t dy, const Rect* selection_area,
                                const Rect* removed_area) {
  CCell* cell = edit_;
  if (!cell) return 0;
  const Rect box_before = cell->GetBox();
  Rect area = selection_area ? *selection_area : Rect{0, 0, 0, 0};
  bool has_area = selection_area != nullptr;
  const auto grow = [&](const Rect& b) {
    if (!has_area)
      area = b;
    else
      RectExpand(area, b);
    has_area = true;
  };
  const int pieces = int(lists.fixed_pieces.size() + lists.moving_pieces.size());
  cell->UndoBeginStepWithView(EditViewRect(), 1,
                              pieces + int(lists.whole_objects.size() + lists.cut_objects.size()));
  int placed = 0;  // pieces added and whole objects put back
  // Pieces and moved objects go in in the cut's order, in no order of place: their descents are walked
  // ahead, each kAhead attaches before its own.
  std::vector<const CObj*> incoming;
  constexpr size_t kAhead = size_t(CQuadTree::CDescentAhead::kDistance);
  std::optional<CCell::CAttachAhead> ahead;
  if (size_t(pieces) + lists.whole_objects.size() >= 2048) {
    incoming.reserve(size_t(pieces) + lists.whole_objects.size());
    for (auto* group : {&lists.fixed_pieces, &lists.moving_pieces})
      for (const CObjPtr& p : *group) incoming.push_back(p.get());
    for (const CObj* o : lists.whole_objects)
      if (o) incoming.push_back(o);
    ahead.emplace(cell);
    for (size_t k = 0; k < kAhead; ++k) ahead->Next(k < incoming.size() ? incoming[k] : nullptr);
  }
  size_t next_in = kAhead;
  const auto step_ahead = [&] {
    if (ahead) ahead->Next(next_in < incoming.size() ? incoming[next_in] : nullptr);
    ++next_in;
  };
  for (CObj* o : lists.cut_objects) {
    if (!o) continue;
    grow(o->GetBox());
    QueueRtDrcObject(o->GetId());
    cell->UndoRecord(UNDO_REMOVED, o->GetId(), o, 0, 0);
  }
  lists.cut_objects.clear();
  for (auto* group : {&lists.fixed_pieces, &lists.moving_pieces}) {
    for (CObjPtr& p : *group) {
      step_ahead();
      CObj* piece = p.release();
      piece->SetId(-1);
      if (!cell->AddObject(piece, 1)) {
        delete piece;
        continue;
      }
      ++placed;
      grow(piece->GetBox());
      cell->UndoRecord(UNDO_ADDED, piece->GetId(), nullptr, 0, 0);
      QueueRtDrcObject(piece->GetId());
    }
    group->clear();
  }
  for (CObj* o : lists.whole_objects) {
    if (!o) continue;
    step_ahead();
    grow(o->GetBox());
    const int32_t id = o->GetId();
    if (!cell->AttachObject(id, o)) {
      delete o;
      continue;
    }
    ++placed;
    cell->UndoRecordMove(id, -dx, -dy);
    QueueRtDrcObject(id);
  }
  lists.whole_objects.clear();
  // The selection left holds objects of the selection before, which its area holds already.
  if (!selection_area)
    for (const CObj* o : std::as_const(*cell).Selection()) grow(o->GetBox());
  // The box was the cell's before the cut and each object added or put back grew it: only a side that
  // a removed box reached can lie beyond what is left, and UpdateBox looks those up in the trees. The
  // whole cell's objects are read again only when nothing went in (the cell may be empty) or the
  // removed boxes are not known.
  if (removed_area && placed > 0)
    cell->UpdateBox(nullptr, removed_area);
  else
    cell->RecomputeBox();
  SetModifiedMark(1);
  if (has_area) {
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    QueueRtDrcArea(area);
  }
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "CutAndMove";
  return 1;
}
