/*
 * Tests selected polygons, turns result edges into objects and swaps inputs for results inside an
 * edit step the caller owns. A command calls CheckSelectedPolygons first, which may pass the
 * decision to the user through AskInvalidPolygon and, on Stop && Select, narrows the selection
 * through KeepInvalidPolygonsSelected. BuildPieces makes objects that no cell holds yet;
 * CommitReplace gives them to the cell or deletes them. The checks and builds share the engines
 * behind ReusedChecker and ReusedBuilder instead of creating one per call.
 */
#include "editor/document/geometry_steps.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/fresh_groups.h"
#include "editor/document/invalid_polygon_dialog.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

const CDocSettings& GeometrySettings() {
  // Static, so the returned reference stays valid after the call; it also serves a frame that has
  // no settings.
  static const CDocSettings defaults;
  const CDocFrame* frame = DocFrame();
  const CDocSettings* s = frame ? frame->GetSettings() : nullptr;
  return s ? *s : defaults;
}

bool IsAreaShape(const CObj* o) {
  if (!o) return false;
  const int k = o->GetKind();
  return k == kKindBox || k == kKindBoundary || k == kKindCircle || k == kKindEllipse;
}

std::vector<CObj*> SelectionObjects(const CCell& cell) {
  std::vector<CObj*> out;
  const auto& selection = cell.Selection();
  out.reserve(size_t(selection.GetSize()));
  for (CObj* o : selection)
    if (o) out.push_back(o);
  return out;
}

bool IsCrossingPolygon(const CObj& polygon) {
  CBoolOutlines outlines;
  outlines.Add(&polygon);
  // The 1 asks for the lenient rule; IsInvalidPolygonStrict passes 0 to the same checker.
  return ReusedChecker().Check(outlines.List(), 1) != 0;
}

namespace {

// Crossing, or touching itself along a stretch or at a vertex.
bool IsInvalidPolygonStrict(const CObj& polygon) {
  CBoolOutlines outlines;
  outlines.Add(&polygon);
  return ReusedChecker().Check(outlines.List(), 0) != 0;
}

}  // namespace

bool SkipsPolygonCheck(const CObj& polygon, const CDocSettings& settings) {
  const auto* b = dynamic_cast<const CBoundary*>(&polygon);
  // With the setting on, 9999 vertices are still checked and 10000 are not. An object that is not
  // a CBoundary is never skipped.
  return settings.skip_large_check && b && b->GetVertexCount() >= 10000;
}

int CheckSelectedPolygons(CCellDoc& doc, const std::vector<CObj*>& objects, InvalidPolygonPolicy policy,
                          bool with_large) {
  const CDocSettings& settings = GeometrySettings();
  for (size_t i = 0; i < objects.size(); ++i) {
    const CObj* o = objects[i];
    if (!o || o->GetKind() != kKindBoundary) continue;
    if (!with_large && SkipsPolygonCheck(*o, settings)) continue;
    if (!IsCrossingPolygon(*o)) continue;
    if (policy == kRefuseInvalid) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid polygon is not allowed.\r\n");
      return 0;
    }
    CDocFrame* frame = DocFrame();
    // Without a frame nobody can answer, so the command goes on as if Ignore had been chosen.
    const int answer = frame ? frame->AskInvalidPolygon() : kInvalidPolygonIgnore;
    if (answer == kInvalidPolygonIgnore) return 1;
    if (answer == kInvalidPolygonStopSelect) {
      // Only the invalid polygons of the selection stay selected, judged by the strict rule (a polygon
      // touching itself stays too); one left unchecked for its size leaves the selection. The polygon
      // that raised the question always stays.
      CObjArray invalid;
      for (const CObj* p : objects) {
        // The identity test comes first because with_large lets a polygon raise the question that
        // SkipsPolygonCheck would leave out here.
        const bool keep = p == o || (p && p->GetKind() == kKindBoundary && !SkipsPolygonCheck(*p, settings) &&
                                     IsInvalidPolygonStrict(*p));
        if (keep) invalid.Add(const_cast<CObj*>(p));
      }
      doc.KeepInvalidPolygonsSelected(invalid);
    }
    return 0;
  }
  return 1;
}

void BuildPieces(BoolEdgeList& edges, int layer, int32_t group, uint8_t selected, std::vector<CObj*>* out,
                 bool operator_result, std::vector<ApartObject>* apart) {
  // Objects built apart can exist without a single edge, so empty edges alone do not end the call.
  if (edges.GetSize() == 0 && (!apart || apart->empty())) return;
  std::vector<BuiltObject> built;
  ReserveBuilt(built, edges, apart ? apart->size() : 0);
  if (operator_result)
    ReusedBuilder().BuildSeparated(edges, built, layer, group, apart);
  else
    ReusedBuilder().Build(edges, built, layer, group);
  // No exact reserve: the callers append object by object, and growing to the exact size each time
  // would copy the whole list per object.
  for (const BuiltObject& b : built) {
    CObj* piece = NewObjectFromBuilt(b);
    if (!piece) continue;
    if (auto* polygon = dynamic_cast<CBoundary*>(piece)) {
      // Vertices are dropped before the box is recalculated, so the box describes the final vertex
      // list.
      polygon->RemoveRedundantVertices();
      polygon->RecalcBox();
    }
    piece->SetId(-1);
    piece->SetDatatype(0);
    piece->SetSelected(selected);
    out->push_back(piece);
  }
}

void DeleteObjects(std::vector<CObj*>* objects) {
  for (CObj* o : *objects) delete o;
  objects->clear();
}

int CommitReplace(CCellDoc& doc, CEditStep& step, CReplaceCommit& c) {
  CCell* cell = step.Cell();
  // The results are owned by the commit from the start, so they are freed even when there is no
  // cell to take them.
  if (!cell) {
    DeleteObjects(&c.results);
    return 0;
  }
  size_t leaving = 0;
  for (uint8_t l : c.leaves) leaving += l != kLeaveStay;
  // Each leaving object counts twice when sources are removed and once when kept: 3 results and 2
  // leaving objects give 3 + 2 * 2 = 7, or 5 with keep. Objects marked kLeaveDeselect count as
  // leaving too, so the number reserved for removals can exceed the removals made.
  step.Begin(int(c.results.size() + (c.keep ? 1 : 2) * leaving));
  if (!c.keep) step.ReserveRemovals(leaving);
  cell->Selection().Clear();
  CObjArray deselected;
  // The leaving objects go out through the places one walk of their nodes noted (a run over few of them
  // notes nothing): taken in the selection's order, each descent of a large selection spread over its
  // layer would miss the caches. The run ends before the results go in.
  std::optional<CCell::CDetachRun> run;
  if (!c.keep) {
    run.emplace(cell);
    // Only objects that will really be removed join the run, and gathering stops at the first one
    // that Add turns down.
    for (size_t i = 0; i < c.selection.size(); ++i)
      if (c.leaves[i] == kLeaveReplace && !run->Add(c.selection[i])) break;
    run->Note();
  }
  for (size_t i = 0; i < c.selection.size(); ++i) {
    if (!c.leaves[i]) continue;
    CObj* o = c.selection[i];
    // A copy of the box, because InvalidateCircleCentre gets its address and Touch must see any
    // change made there.
    Rect box = o->GetBox();
    doc.InvalidateCircleCentre(o, &box, 0);
    step.Touch(box);
    if (c.keep || c.leaves[i] == kLeaveDeselect) {
      o->SetSelected(0);
      deselected.Add(o);
      continue;
    }
    // The id is read and queued while the object is still in the cell; the pointer is not used
    // again after Remove.
    const int32_t id = o->GetId();
    doc.QueueRtDrcObject(id);
    step.Remove(id, true);
  }
  run.reset();
  step.RecordSelection(UNDO_DESELECTED, deselected);
  // Reads only the entries marked kLeaveStay, so it never touches the pointer of a removed object
  // and may run before or after the results are added.
  const auto keep_selected = [&] {
    for (size_t i = 0; i < c.selection.size(); ++i)
      if (!c.leaves[i]) cell->Selection().Add(c.selection[i]);
  };
  if (!c.results_first) keep_selected();
  CFreshGroups groups(cell);
  int added = 0;
  for (CObj* r : c.results) {
    r->SetSelected(1);
    r->SetId(-1);
    int32_t group = r->GetGroup();
    // Kept sources still hold their group number, so results carrying it would join the sources'
    // group. Every result that carries 5, for example, gets the same number from For(5), as all
    // calls here use the default scope.
    if (group > 0 && c.keep && c.renew_groups) {
      group = groups.For(group);
      r->SetGroup(group);
    }
    // step.Add takes the object in one call; the direct AddObject path needs its undo record and
    // its touched area supplied by hand below.
    const bool ok = c.grow_box ? step.Add(r) : (cell->AddObject(r, 0) != 0);
    if (!ok) {
      // A result the cell refuses is freed here and not counted, and the rest are still added.
      delete r;
      continue;
    }
    if (!c.grow_box) {
      if (step.IsOpen()) cell->UndoRecord(UNDO_ADDED, r->GetId(), nullptr, 0, 0);
      step.Touch(r->GetBox());
    }
    if (group > 0) cell->GroupTable().AddToGroup(r->GetId(), group);
    ++added;
  }
  // By now each result belongs to the cell or has been deleted, so the list only drops its
  // pointers and must not go through DeleteObjects.
  c.results.clear();
  if (step.IsOpen()) groups.RecordCounts();
  if (c.results_first) keep_selected();
  return added;
}

// ---------------------------------------------------------------------------------------------------
// The invalid-polygon question and its Stop && Select

InvalidPolygonDialog& CurrentInvalidPolygonDialog() {
  static InvalidPolygonDialog dialog;
  return dialog;
}

int CDocFrame::AskInvalidPolygon() {
  // An empty std::function tests false, which leads on to the message box.
  if (const InvalidPolygonDialog& ask = CurrentInvalidPolygonDialog()) return ask();
  const int answer = platform::ShowMessageBox(
      "The selection holds a polygon that crosses itself.\nIgnore: go on with the polygon as it is.\n"
      "Stop && Select: stop and keep the invalid polygons selected.\nCancel: stop.",
      "Warning Message", platform::MessageIcon::kExclamation, platform::MessageButtons::kIgnoreStopSelectCancel);
  // Any answer other than the two named ones counts as Cancel, so an unexpected value stops the
  // command.
  return answer == platform::IDIGNORE       ? kInvalidPolygonIgnore
         : answer == platform::IDSTOPSELECT ? kInvalidPolygonStopSelect
                                            : kInvalidPolygonCancel;
}

int CCellDoc::KeepInvalidPolygonsSelected(const CObjArray& invalid) {
  CCell* cell = edit_;
  if (!cell) return 0;
  CObjArray deselected;
  // The list is copied before the selection is cleared, because the loop below refills that
  // selection in the old order.
  const std::vector<CObj*> selected = SelectionObjects(*cell);
  std::unordered_map<const CObj*, bool> is_invalid;
  // The map serves as a set: only the presence of a key is tested, giving a quick lookup per
  // selected object.
  for (const CObj* o : invalid) is_invalid[o] = true;
  Rect area{0, 0, 0, 0};
  bool has_area = false;
  cell->Selection().Clear();
  for (CObj* o : selected) {
    if (is_invalid.count(o)) {
      cell->Selection().Add(o);
      continue;
    }
    o->SetSelected(0);
    deselected.Add(o);
    // The first box replaces the zero rectangle instead of expanding it; otherwise boxes around
    // 500 to 600 would give an area stretching back to the origin.
    if (!has_area)
      area = o->GetBox();
    else
      RectExpand(area, o->GetBox());
    has_area = true;
  }
  if (deselected.GetSize() > 0) {
    RecordSelectionStep(&deselected, nullptr);
    // A replay of the journal repeats the deselection as one undo step, so later lines find the same
    // selection.
    RecordCommand("startnewundo", {});
    for (const CObj* o : deselected) RecordCommand("DeselectId", {std::to_string(o->GetId())});
    RecordCommand("stopnewundo", {});
  }
  // The area is in the coordinates of the edited cell, so a view maps it to the top cell before
  // the redraw.
  if (has_area) InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
  SelectionEpilogue();
  platform::LogMessage(platform::kLogNormal, "Select>  %d objects selected.\r\n",
                       std::as_const(*cell).Selection().GetSize());
  return 1;
}
