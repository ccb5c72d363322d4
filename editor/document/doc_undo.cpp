// Undo and Redo: the newest step of one chain is reversed action by action (newest first) and its
// opposite is recorded as one step of the other chain, so the two move back and forth exactly.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "platform/base/large_memory.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

bool ChangesData(int code) {
  return code == UNDO_REMOVED || code == UNDO_ADDED || code == UNDO_MOVED || code == UNDO_UNGROUPED ||
         code == UNDO_GROUPED || code == UNDO_ORIGIN;
}

// Puts the object into its slot; an empty cell's box starts from the object's.
bool PutBack(CCell* cell, int32_t id, CObj* object) {
  if (cell->GetBox() == Rect{0, 0, 0, 0}) {
    bool any = false;
    for (int i = 0; i < cell->GetObjectSlots() && !any; ++i) any = cell->GetObjectAt(i) != nullptr;
    if (!any) cell->SetBox(kEmptyBox);
  }
  const bool ok = cell->AttachObject(id, object) != 0;
  if (!ok && cell->GetBox() == kEmptyBox) cell->SetBox(Rect{0, 0, 0, 0});
  return ok;
}

// What the boxes of the objects that left can still decide of the cell box. A box lying strictly inside
// the cell's box of that moment cannot reach a side of any box that only grew since; the boxes the
// skipped ones lay in are remembered, so a cell box that shrank meanwhile is recomputed instead. A box
// that touched a side can reach that side of the final box only with the value the side had then, and
// while the box only grows that value only falls: so the latest touching value of each side decides,
// and no box is kept (a million replaced or moved objects along a side would otherwise keep a million).
class CRemovedBoxes {
 public:
  void Add(const Rect& b, const Rect& cell_box) {
    if (any_ && !RectInsideRect(last_cell_box_, cell_box)) unordered_ = true;
    last_cell_box_ = cell_box;
    any_ = true;
    if (b.left > cell_box.left && b.bottom > cell_box.bottom && b.right < cell_box.right && b.top < cell_box.top) {
      if (!skipped_any_)
        skipped_in_ = cell_box;
      else
        RectExpand(skipped_in_, cell_box);
      skipped_any_ = true;
      return;
    }
    if (!RectInsideRect(b, cell_box)) unordered_ = true;  // a box beyond the cell's: nothing to go by
    if (b.left == cell_box.left) touched_.left = b.left, has_.left = 1;
    if (b.bottom == cell_box.bottom) touched_.bottom = b.bottom, has_.bottom = 1;
    if (b.right == cell_box.right) touched_.right = b.right, has_.right = 1;
    if (b.top == cell_box.top) touched_.top = b.top, has_.top = 1;
  }
  // The cell box after the removals: each side that a touching box reached is looked up once in the
  // trees (a side found again after its lookup is exact already). One lookup per removed box would walk
  // the trees a million times when a million objects are replaced.
  void ShrinkCellBox(CCell* cell) const {
    if (!any_) return;
    const Rect box = cell->GetBox();
    if (unordered_ || !RectInsideRect(last_cell_box_, box) || (skipped_any_ && !RectInsideRect(skipped_in_, box))) {
      cell->RecomputeBox();
      return;
    }
    // A side not reached keeps a value unequal to the box's, so that UpdateBox leaves it.
    Rect sides{box.left ^ 1, box.bottom ^ 1, box.right ^ 1, box.top ^ 1};
    if (has_.left && touched_.left == box.left) sides.left = box.left;
    if (has_.bottom && touched_.bottom == box.bottom) sides.bottom = box.bottom;
    if (has_.right && touched_.right == box.right) sides.right = box.right;
    if (has_.top && touched_.top == box.top) sides.top = box.top;
    cell->UpdateBox(nullptr, &sides);
  }

 private:
  Rect touched_{0, 0, 0, 0};  // per side, the latest value a touching box had there
  Rect has_{0, 0, 0, 0};      // per side, 1 once a box touched it
  Rect skipped_in_{0, 0, 0, 0};
  Rect last_cell_box_{0, 0, 0, 0};
  bool any_ = false;
  bool skipped_any_ = false;
  bool unordered_ = false;  // the cell box shrank or moved between two removals, or a box lay beyond it
};

}  // namespace

int CCellDoc::Undo() { return ReplayStep(true); }
int CCellDoc::Redo() { return ReplayStep(false); }

int CCellDoc::ReplayStep(bool undo) {
  if (undo ? IsUndoEmpty() : IsRedoEmpty()) return 0;
  CCell* cell = edit_;
  CUndoChain* chain = cell ? cell->GetUndoChain() : nullptr;
  CDocFrame* frame = DocFrame();
  CProject* project = frame ? frame->GetProject() : CurrentProject();
  const CDocSettings* settings = frame ? frame->GetSettings() : nullptr;
  if (!cell || !chain || !project || !settings) return 0;
  if (chain->IsSuspended()) {
    // The newest step is being filled by the macro or journal bracket; taking it would split it.
    platform::LogText(platform::kLogError, "ERROR>  Undo is not possible while a macro or journal runs.\r\n");
    return 0;
  }
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  platform::WaitCursor wait;
  const bool with_selection = settings->undo_selection != 0;
  const Rect box_before = cell->GetBox();
  Rect dirty{0, 0, 0, 0};
  bool has_dirty = false;
  auto touch = [&](const Rect& r) {
    if (!has_dirty)
      dirty = r;
    else
      RectExpand(dirty, r);
    has_dirty = true;
  };
  CRemovedBoxes removed;
  CObjArray relink;
  bool unlinked = false;  // an instance left the cell: its cell may be no child any more
  bool hierarchy_problem = false;
  std::unique_ptr<CUndoStep> step;
  bool selection_step = false;
  platform::KeptVector<CObj*> shifted_run;
  platform::KeptVector<int32_t> layered_run;  // ids: half the room of pointers

  // A selection-only step is skipped (but still moved to the other chain) while selections take no
  // part in undo: the same command goes on to the next step.
  for (;;) {
    if (step) chain->Recycle(step.release());  // a skipped selection step
    step.reset(undo ? chain->PopUndo() : chain->PopRedo());
    if (!step) return 0;
    selection_step = step->OnlySelection();
    const int n = int(step->actions.size());
    bool opened = false, open_ok = false;
    auto opposite = [&](int code, int32_t id, CObj* object, int32_t v1, int32_t v2, int32_t count,
                        const CItemArray<int32_t>* ids, std::unique_ptr<CItemArray<int32_t>> owned = nullptr) {
      if (!opened) {
        opened = true;
        open_ok = undo ? chain->BeginRedoStep(step->view, n) != 0 : chain->BeginStepWithView(step->view, 0, n) != 0;
      }
      if (!open_ok) {
        delete object;
        return;
      }
      if (code == UNDO_UNGROUPED) {
        if (ids) undo ? chain->RedoRecordIdList(count, *ids) : chain->RecordIdList(count, *ids);
      } else if (code == UNDO_GROUPED) {
        undo ? chain->RedoRecordCount(count) : chain->RecordCount(count);
      } else if (code == UNDO_DESELECTED || code == UNDO_SELECTED) {
        if (owned)
          undo ? chain->RedoRecordCode(code, std::move(owned)) : chain->RecordCode(code, std::move(owned));
        else
          undo ? chain->RedoRecordCode(code, ids) : chain->RecordCode(code, ids);
      } else if (code == UNDO_MOVED) {
        undo ? chain->RedoRecordMove(id, v1, v2) : chain->RecordMove(id, v1, v2);
      } else if (code == UNDO_LAYER || code == UNDO_LAYERS) {
        undo ? chain->RedoRecordLayerChange(id, v1, v2) : chain->RecordLayerChange(id, v1, v2);
      } else {
        undo ? chain->RedoRecord(code, id, object, v1, v2) : chain->Record(code, id, object, v1, v2);
      }
    };
    // An instance may go back only where it makes no cycle; one whose cell is gone goes back unlinked.
    auto placeable = [&](const CObj* object) {
      if (object->GetKind() != kKindInstance) return true;
      const auto* instance = static_cast<const CInstance*>(object);
      CCell* placed = project->FindCell(instance->GetCellName(), kFindPlain);
      if (placed && (placed == cell || placed->References(cell))) {
        platform::LogMessage(platform::kLogError,
                             "The cell '%s' cannot be created because of the hierarchical problem.\r\n",
                             placed->GetName().c_str());
        hierarchy_problem = true;
        return false;
      }
      return true;
    };

    if (!with_selection && !step->actions.empty() && ChangesData(step->actions.back()->code)) DeselectAllObjects(0);

    // A run of moves refiles each object where it lies (CCell::ShiftObject) and leaves the selection
    // alone until the run ends. Detaching and attaching each object in turn would leave it at the end of
    // the selection, so the run's objects go there in the order they were met: all of them out first,
    // then each selected one in (again at the end when it came twice), which costs no holes in the
    // selection's storage, as taking each out in turn while putting the others back would.
    shifted_run.clear();
    auto settle_shifted = [&] {
      if (shifted_run.empty()) return;
      CSelection& selection = cell->Selection();
      for (CObj* o : shifted_run) selection.Remove(o);
      for (CObj* o : shifted_run)
        if (o->GetSelected() && !selection.Add(o)) {
          selection.Remove(o);
          selection.Add(o);
        }
      shifted_run.clear();
    };

    // A run of layer changes puts each object back unselected and lets the selected ones in when the
    // run ends, in the order met (again at the end when one came twice): where a detach and an attach
    // would have left them, without a hole behind each object in the selection's storage, which then
    // outgrows its room (a whole selection undone object by object needs twice its room, fresh pages).
    // Lists the selected objects of a run of ids in their order (again at the end when one came
    // twice) and empties the run.
    auto settle_run = [&](platform::KeptVector<int32_t>& run) {
      if (run.empty()) return;
      CSelection& selection = cell->Selection();
      const size_t count = run.size();
      for (size_t k = 0; k < count; ++k) {
        // Read again a run's length later: a few ahead are asked for.
        if (k + 8 < count)
          if (const CObj* next = cell->GetObjectAt(run[k + 8])) __builtin_prefetch(next);
        if (CObj* o = cell->GetObjectAt(run[k]); o && o->GetSelected() && !selection.Add(o)) {
          selection.Remove(o);
          selection.Add(o);
        }
      }
      run.clear();
    };
    layered_run.clear();
    auto settle_layered = [&] { settle_run(layered_run); };

    // A run of objects put back (removals and changes taken back) lets the selected ones into the
    // selection when the run ends, in the order met (again at the end when one came twice): where
    // taking each changed object out of the selection and appending the one put back would leave
    // them, without a hole behind each object, by which the selection's storage outgrows its room
    // (the undo of a turn of a million selected objects wrote a second million pointers into fresh
    // pages). The ids are kept: an object taken out again later in the run may be freed meanwhile.
    platform::KeptVector<int32_t> put_run;
    auto settle_put = [&] { settle_run(put_run); };
    // Puts a removed or changed object back unlisted; a selected one is listed when the run ends.
    // `left` bounds the objects still to come, for the run's room.
    const auto put_back_unlisted = [&](int32_t id, CObj* object, size_t left) {
      const uint8_t selected = object->GetSelected();
      object->SetSelected(0);
      const bool ok = PutBack(cell, id, object);
      object->SetSelected(selected);
      if (!ok || !selected) return ok;
      if (put_run.empty()) put_run.reserve(left);
      put_run.push_back(id);
      return true;
    };

    // One object's layer change taken back: as UNDO_CHANGED with an old object differing only in layer
    // and selected flag; its place in the selection is settled once the run of layer changes ends.
    // `left` bounds the changes still to come, for the run's room.
    // Runs hold neighbouring ids, met downwards in an undo and upwards in a redo: the object as many
    // ahead in the direction of the last step is asked for (objects of a million miss the caches).
    int32_t last_layered = -1;
    const auto undo_layer = [&](int32_t id, int32_t old_layer, int32_t old_flag, size_t left) {
      constexpr int32_t kAhead = 8;
      const int32_t ahead = last_layered < 0 ? -1 : id < last_layered ? id - kAhead : id + kAhead;
      last_layered = id;
      if (ahead >= 0 && ahead < cell->GetObjectSlots())
        if (const CObj* next = cell->GetObjectAt(ahead)) __builtin_prefetch(next, 1);
      CObj* object = cell->GetObjectAt(id);
      if (!object) return;
      const uint8_t layer = object->GetLayer(), flag = object->GetSelected();
      cell->DetachObject(id);
      object->SetLayer(uint8_t(old_layer));
      object->SetSelected(0);
      const bool moved = PutBack(cell, id, object);
      if (!moved) {
        object->SetLayer(layer);
        if (!PutBack(cell, id, object)) {
          object->SetSelected(flag);
          return;
        }
      }
      object->SetSelected(moved ? (with_selection ? uint8_t(old_flag) : 0) : flag);
      if (layered_run.empty()) layered_run.reserve(left);
      layered_run.push_back(id);
      if (!moved) return;
      touch(object->GetBox());
      QueueRtDrcObject(id);
      opposite(UNDO_LAYERS, id, nullptr, layer, flag, 0, nullptr);
    };

    // A step that takes many objects out of the trees (the undo of a turn, a cut or a paste) or refiles
    // them (the moves of a cut taken back) notes where they lie in one walk, so that each detach or move
    // goes without a descent to its object.
    CCell::CDetachRun detach_run(cell);
    if (n >= 2048) {
      for (int i = n - 1; i >= 0; --i) {
        const CUndoAction& a = *step->actions[size_t(i)];
        if ((a.code == UNDO_ADDED || (a.code == UNDO_CHANGED && a.copy) || a.code == UNDO_MOVED) &&
            !detach_run.Add(cell->GetObjectAt(a.object)))
          break;
      }
      detach_run.Note();
    }
    // Such a step puts its objects back in the order of their ids, in no order of place: the descents
    // of those a few actions on are asked for ahead.
    std::optional<CCell::CAttachAhead> attach_ahead;
    constexpr int kAhead = CQuadTree::CDescentAhead::kDistance;
    const auto put_back_of = [&](int k) -> const CObj* {
      const CUndoAction& b = *step->actions[size_t(k)];
      return b.code == UNDO_REMOVED || b.code == UNDO_CHANGED ? b.copy : nullptr;
    };
    if (n >= 2048) {
      attach_ahead.emplace(cell);
      for (int k = n - 1; k >= n - kAhead; --k) attach_ahead->Next(put_back_of(k));
    }
    for (int i = n - 1; i >= 0; --i) {
      if (attach_ahead) attach_ahead->Next(i >= kAhead ? put_back_of(i - kAhead) : nullptr);
      CUndoAction& a = *step->actions[size_t(i)];
      if (a.code != UNDO_MOVED) settle_shifted();
      if (a.code != UNDO_LAYER && a.code != UNDO_LAYERS) settle_layered();
      if (a.code != UNDO_REMOVED && a.code != UNDO_CHANGED) settle_put();
      switch (a.code) {
        case UNDO_REMOVED: {
          if (!a.copy || !placeable(a.copy)) break;
          CObj* object = a.copy;
          if (!with_selection) object->SetSelected(0);
          if (!put_back_unlisted(a.object, object, size_t(i) + 1)) break;
          a.copy = nullptr;
          touch(object->GetBox());
          if (object->GetKind() == kKindInstance) relink.Add(object);
          opposite(UNDO_ADDED, a.object, nullptr, 0, 0, 0, nullptr);
          break;
        }
        case UNDO_ADDED: {
          CObj* object = cell->GetObjectAt(a.object);
          if (!object) break;
          Rect box = object->GetBox();
          object = cell->DetachObject(a.object);
          touch(box);
          removed.Add(box, cell->GetBox());
          if (object && object->GetKind() == kKindInstance) unlinked = true;
          QueueRtDrcObject(a.object);
          opposite(UNDO_REMOVED, a.object, object, 0, 0, 0, nullptr);
          break;
        }
        case UNDO_CHANGED: {
          CObj* current = cell->GetObjectAt(a.object);
          if (!current || !a.copy || !placeable(a.copy)) break;
          Rect box = current->GetBox();
          current = cell->DetachObject(a.object);
          if (current && current->GetKind() == kKindInstance) unlinked = true;
          CObj* object = a.copy;
          if (!with_selection) object->SetSelected(0);
          if (!put_back_unlisted(a.object, object, size_t(i) + 1)) {
            // The object taken out goes back as it was, after those put back before it.
            settle_put();
            PutBack(cell, a.object, current);
            break;
          }
          a.copy = nullptr;
          touch(box);
          touch(object->GetBox());
          removed.Add(box, cell->GetBox());
          if (object->GetKind() == kKindInstance) relink.Add(object);
          QueueRtDrcObject(a.object);
          opposite(UNDO_CHANGED, a.object, current, 0, 0, 0, nullptr);
          break;
        }
        case UNDO_MOVED: {
          CObj* object = cell->GetObjectAt(a.object);
          if (!object) break;
          Rect box = object->GetBox();
          // The object now lies at its new place, whichever way it was refiled.
          const auto moved = [&](CObj* o, const Rect& was) {
            touch(was);
            touch(o->GetBox());
            removed.Add(was, cell->GetBox());
            QueueRtDrcObject(a.object);
            opposite(UNDO_MOVED, a.object, nullptr, -a.value1, -a.value2, 0, nullptr);
          };
          if (!(cell->GetBox() == Rect{0, 0, 0, 0})) {
            // Refiled in place; the object's place in the selection is settled once the run of moves ends.
            if (!with_selection) object->SetSelected(0);
            const int shifted = cell->ShiftObject(a.object, a.value1, a.value2);
            if (shifted_run.empty()) shifted_run.reserve(size_t(i) + 1);  // at most the actions left
            shifted_run.push_back(object);
            if (!shifted) break;
            moved(object, box);
            break;
          }
          // A cell box of zero may be the box of a cell left empty by the detach: PutBack decides.
          settle_shifted();
          object = cell->DetachObject(a.object);
          TranslateObject(object, a.value1, a.value2);
          if (!with_selection) object->SetSelected(0);
          if (!PutBack(cell, a.object, object)) {
            TranslateObject(object, -a.value1, -a.value2);
            PutBack(cell, a.object, object);
            break;
          }
          moved(object, box);
          break;
        }
        case UNDO_LAYER:
          undo_layer(a.object, a.value1, a.value2, size_t(i) + 1);  // at most the actions left
          break;
        case UNDO_LAYERS: {
          if (!a.ids) break;
          // This run's changes and one for each action left (a further run grows the room).
          const size_t left = size_t(CLayerChangeRuns::Count(*a.ids)) + size_t(i);
          CLayerChangeRuns::ForEachBackwards(*a.ids, [&](int32_t id, int32_t layer, int32_t flag) {
            undo_layer(id, layer, flag, left);
          });
          break;
        }
        case UNDO_INSTANCE_LEVEL: {
          auto* instance = dynamic_cast<CInstance*>(cell->GetObjectAt(a.object));
          if (!instance) break;
          int32_t level = instance->GetViewLevel();
          instance->SetViewLevel(a.value1);
          touch(instance->GetBox());
          opposite(UNDO_INSTANCE_LEVEL, a.object, nullptr, level, 0, 0, nullptr);
          break;
        }
        case UNDO_UNGROUPED: {
          if (!a.ids) break;
          auto list = std::make_unique<CIdList>();
          for (int32_t id : *a.ids) {
            if (CObj* o = cell->GetObjectAt(id)) o->SetGroup(a.count);
            list->Add(id);
          }
          cell->GroupTable().SetAt(a.count, list.release());
          opposite(UNDO_GROUPED, -1, nullptr, 0, 0, a.count, nullptr);
          break;
        }
        case UNDO_GROUPED: {
          CIdList members;
          if (const CIdList* list = cell->GroupTable().GetAt(a.count))
            for (int32_t id : *list) members.Add(id);
          for (int32_t id : members)
            if (CObj* o = cell->GetObjectAt(id)) o->SetGroup(0);
          cell->GroupTable().RemoveGroup(a.count);
          opposite(UNDO_UNGROUPED, -1, nullptr, 0, 0, a.count, &members);
          break;
        }
        case UNDO_ORIGIN:
          if (!MoveOrigin(a.value1, a.value2, 1)) break;
          opposite(UNDO_ORIGIN, -1, nullptr, -a.value1, -a.value2, 0, nullptr);
          break;
        case UNDO_DESELECTED:
        case UNDO_SELECTED: {
          const bool select = a.code == UNDO_DESELECTED;
          if (with_selection && a.ids && select)
            cell->Selection().Reserve(cell->Selection().GetSize() + a.ids->GetSize(), cell->Objects().GetSize());
          if (with_selection && a.ids) {
            // A list of a million ids reaches objects far apart: those a few ahead are asked for.
            constexpr int kIdsAhead = 16;
            const int32_t* ids = a.ids->GetData();
            const int count = a.ids->GetSize();
            for (int k = 0; k < count; ++k) {
              if (k + kIdsAhead < count)
                if (const CObj* next = cell->GetObjectAt(ids[k + kIdsAhead])) __builtin_prefetch(next, 1);
              const int32_t id = ids[k];
              CObj* o = cell->GetObjectAt(id);
              if (!o) continue;
              o->SetSelected(select ? 1 : 0);
              if (select)
                cell->Selection().Add(o);
              else
                cell->RemoveFromSelection(o);
              touch(o->GetBox());
            }
          }
          // The list goes over to the opposite step: this one is spent.
          opposite(select ? UNDO_SELECTED : UNDO_DESELECTED, -1, nullptr, 0, 0, 0, nullptr, std::move(a.ids));
          break;
        }
        default:
          break;
      }
      // Spent: its room goes over to the opposite step.
      step->actions.pop_back();
    }
    settle_shifted();
    settle_layered();
    settle_put();
    if (selection_step && !with_selection) continue;
    break;
  }

  if (relink.GetSize() > 0) {
    project->RelinkChildren(cell);
    project->LinkInstances(cell, relink);
  } else if (unlinked) {
    project->PruneReferences(cell);
  }
  if (!(undo && hierarchy_problem)) SetModifiedMark(step->modified_mark ? 0 : 1);
  if (view_) {
    // Every armed state of the select tool ends: what it armed may be gone or moved.
    view_->ResetSelectTool();
    const Rect& v = step->view;
    if (v.right == v.left) {
      view_->SetNeedsRedraw(true);
      view_->Redraw();
    } else {
      view_->ZoomToArea(view_->EditToTop().MapRect(v));
    }
  }
  if (!selection_step) {
    removed.ShrinkCellBox(cell);
    const Rect& box = cell->GetBox();
    if (box.left > box.right || box.bottom > box.top) cell->SetBox(Rect{0, 0, 0, 0});
    if (has_dirty) QueueRtDrcArea(dirty);
    if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  }
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = undo ? "Undo" : "Redo";
  if (frame) {
    frame->SetStatusText(0, "Ready");
    frame->SetStatusText(1, std::to_string(std::as_const(*cell).Selection().GetSize()));
  }
  chain->Recycle(step.release());
  return 1;
}
