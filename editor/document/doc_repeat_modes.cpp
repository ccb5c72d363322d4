/*
 * Adds two kinds of repeated copies to the edit cell: placements around a circle and placements
 * along the outline of the last selected object. Both entry points check their arguments, copy the
 * selection and fill a spec, then let a builder make the copies outside the cell. AddCopies then
 * takes ownership of that list, asks about undo memory, and swaps the selection from the sources
 * to the copies. Until that question is answered the cell's objects, selection and undo chain are
 * not changed, so a refusal or cancel only has the built copies to delete.
 */
#include "editor/document/doc_repeat_modes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/group_table.h"
#include "editor/database/obj.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/fresh_groups.h"
#include "editor/document/repeat_build.h"
#include "editor/document/repeat_question.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

// The snap functions hold a reference to the view, so the context must not outlive it. The arc
// marker is three pixels expressed in database units: at 0.01 pixels per unit it is 300, and a
// scale of zero or less gives 0 instead of a division by zero.
CRepeatContext ContextOf(const CDocView& view) {
  CRepeatContext c;
  c.snap_x = [&view](int32_t x) { return view.SnapX(x); };
  c.snap_y = [&view](int32_t y) { return view.SnapY(y); };
  const double ppu = view.PixelsPerUnit();
  c.arc_marker = ppu > 0 ? int32_t(std::llround(3.0 / ppu)) : 0;
  return c;
}

// The most copies one run may make: what a cell can still hold.
int64_t CopyLimit(const CCell& cell) { return int64_t(std::numeric_limits<int32_t>::max()) - cell.GetObjectSlots(); }

// Adds the built copies (`per_place` objects per placement, in placement order) after the memory
// question, in one undo step with the sources' deselection.
int AddCopies(CCellDoc& doc, CCell& cell, const std::vector<CObj*>& sources, std::vector<CObj*> copies,
              size_t per_place) {
  // Ends the run before the cell is touched: the copies belong to this function, so each is
  // deleted here, and 0 is returned for the caller to pass on.
  const auto discard = [&] {
    for (CObj* o : copies) delete o;
    return 0;
  };
  if (copies.empty() || per_place == 0) return discard();
  const int64_t n = int64_t(copies.size());
  const RepeatRecording recording = AskRepeatRecording(n);
  if (recording == RepeatRecording::kCancel) return discard();
  bool record = recording == RepeatRecording::kRecord;
  CUndoChain* chain = cell.GetUndoChain();
  if (!record) {
    // Without a record of this change, older steps would no longer match the cell's contents, so
    // they are dropped.
    chain->Clear();
    platform::LogText(platform::kLogWarning,
                      "WARNING>  Undo information was not recorded: earlier steps cannot be undone.\r\n");
  } else {
    record = cell.UndoBeginStepWithView(doc.EditViewRect(), 1, int(std::min<int64_t>(n + 1, 1 << 20))) != 0;
  }
  // Taken before any copy is added, because the comparison at the end decides whether dependents
  // need a refresh.
  const Rect box_before = cell.GetBox();
  Rect area{0, 0, 0, 0};
  // The old selection is copied out before it is cleared. The copy supplies the sources' box, so
  // their area is redrawn as well, and the list for the deselection record.
  CObjArray selected;
  std::as_const(cell).Selection().CopyTo(&selected);
  CCellDoc::SelectionBoundingBox(selected, &area);
  doc.InvalidateCircleCentres(selected, &area, 0);
  doc.DeselectAllObjects(0);
  if (record) cell.UndoRecordObjects(UNDO_DESELECTED, &selected);
  CFreshGroups groups(&cell);
  for (size_t i = 0; i < copies.size(); ++i) {
    // Starts a new group mapping at each placement, so copies from different placements do not
    // share a group. With 3 objects per placement and 6 copies, this happens at i = 0 and i = 3.
    if (i % per_place == 0) groups.Clear();
    CObj* o = copies[i];
    groups.Regroup(o);
    o->SetId(-1);
    o->SetSelected(1);
    // A copy that cannot be added does not stop the run; it is just left out of the redraw area.
    if (!AddMadeObject(&cell, o, record)) continue;
    RectExpand(area, o->GetBox());
    doc.InvalidateCircleCentre(o, &area, 0);
  }
  (void)sources;
  if (record) groups.RecordCounts();
  cell.SetModified(1);
  doc.SetModifiedMark(1);
  CDocView* view = doc.GetCellView();
  // The area is in edit-cell coordinates. Redrawing needs it mapped to the top cell, while the DRC
  // queue takes it unmapped.
  doc.InvalidateWorldRect(view ? view->EditToTop().MapRect(area) : area);
  doc.QueueRtDrcArea(area);
  if (!(cell.GetBox() == box_before)) cell.RefreshDependents();
  cell.RedrawDependents();
  if (&cell != doc.GetTopCell()) cell.SetChangedMark(1);
  doc.latest_command = "Repeat";
  return 1;
}

// Gives the edit cell only when it has an undo chain and its contents are loaded. AddCopies uses
// the chain without a null check and relies on this.
CCell* ReadyCell(CCellDoc& doc) {
  CCell* cell = doc.GetEditCell();
  if (!cell || !cell->GetUndoChain()) return nullptr;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return nullptr;
  return cell;
}

}  // namespace

int RepeatCircular(CCellDoc& doc, int32_t cx, int32_t cy, int32_t radius, double start, double end, int by_angle,
                   int total, double between, int rotate, int base_point) {
  CCell* cell = ReadyCell(doc);
  if (!cell) return 0;
  CObjArray selection;
  std::as_const(*cell).Selection().CopyTo(&selection);
  if (selection.GetSize() == 0) return 0;
  if (start < 0 || start > 360 || end < 0 || end > 360) return 0;
  double range_end = end;
  if (by_angle) {
    // A range may pass through 0 degrees: 350 to 10 becomes 350 to 370, a span of 20. The widened
    // end serves the check below only; the spec receives the end as given.
    if (start > range_end) range_end += 360;
    // Written as a negation so that NaN is refused too.
    if (!(between > 1e-7)) {
      Error("ERROR>  The angle between repeated objects must be bigger than 0.\r\n");
      return 0;
    }
    if (std::fabs(between) > std::fabs(range_end - start)) return 0;
  } else {
    // One copy on a partial range has no step to spread by.
    const bool full = std::fabs(end - start - 360) < 1e-7;
    if (total < 1 || (total == 1 && !full)) {
      Error("ERROR>  The total number must be greater than 1.\r\n");
      return 0;
    }
    // A full circle has as many steps as copies, since its two ends coincide; a partial range has
    // one fewer. Four copies give 90 degrees over 0 to 360, but 30 over 0 to 90. An end below the
    // start gives a negative step and is refused here. The check above keeps total - 1 from being
    // zero.
    if ((full ? (end - start) / total : (end - start) / (total - 1)) < 1e-7) {
      Error("ERROR>  The angle between repeated objects must be bigger than 0.\r\n");
      return 0;
    }
  }
  CDocView* view = doc.GetCellView();
  if (!view) return 0;
  platform::WaitCursor wait;
  const std::vector<CObj*> sources(selection.begin(), selection.end());
  CRepeatPolarSpec spec;
  spec.centre_x = cx, spec.centre_y = cy, spec.radius = radius;
  spec.start = start, spec.end = end;
  spec.mode = by_angle ? 1 : 0;
  spec.angle_between = between;
  spec.total = total;
  spec.rotate = rotate;
  spec.base_point = base_point;
  std::vector<CObj*> copies;
  if (!BuildRepeatPolar(sources, spec, ContextOf(*view), CopyLimit(*cell), &copies)) return 0;
  return AddCopies(doc, *cell, sources, std::move(copies), sources.size());
}

// Selection order matters: the last object is the guide and the ones before it are copied.
// Requiring two objects therefore leaves at least one to copy, and the placement size passed to
// AddCopies is the object count less the guide.
int RepeatAlong(CCellDoc& doc, int by_distance, int total, int32_t distance, int rotate, int base_point) {
  CCell* cell = ReadyCell(doc);
  if (!cell) return 0;
  CObjArray selection;
  std::as_const(*cell).Selection().CopyTo(&selection);
  if (selection.GetSize() < 2) {
    Error("ERROR>  The selected objects must be more than 1.\r\n");
    return 0;
  }
  // Only the value used by the chosen mode is checked; the other may hold anything.
  if (by_distance ? distance <= 0 : total <= 0) return 0;
  CDocView* view = doc.GetCellView();
  if (!view) return 0;
  const CObj* guide = selection[selection.GetSize() - 1];
  if (!guide || guide->GetKind() == kKindText || guide->GetKind() == kKindInstance) {
    Error("ERROR>  The last selected object cannot be a text or an instance.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  const std::vector<CObj*> objects(selection.begin(), selection.end());
  CRepeatAlongSpec spec;
  spec.mode = by_distance ? 1 : 0;
  spec.total = total;
  spec.distance = distance;
  spec.rotate = rotate;
  spec.base_point = base_point;
  std::vector<CObj*> copies;
  bool too_few = false;
  if (!BuildRepeatAlong(objects, spec, ContextOf(*view), CopyLimit(*cell), &copies, &too_few)) {
    if (too_few)
      Error(by_distance ? "ERROR>  The total number must be greater than 1.\r\n"
                      : "ERROR>  The distance between repeated objects must be bigger than 0.001.\r\n");
    return 0;
  }
  return AddCopies(doc, *cell, objects, std::move(copies), objects.size() - 1);
}
