// Group and Ungroup: a group ties objects together for selection. A dissolved group loses every member,
// selected or not, so no object keeps a number the table no longer knows; its undo record lists them all.

#include <memory>
#include <unordered_set>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

// Records group n's members (code 6), clears every member's number and drops the group.
void DissolveGroup(CCell* cell, int32_t n) {
  // The ids are copied first because the loop, the undo record and RemoveGroup all follow, and the
  // last of them drops the table's list.
  CIdList members;
  if (const CIdList* list = cell->GroupTable().GetAt(n))
    for (int32_t id : *list) members.Add(id);
  // An object is cleared only if it still carries n, so one that has since joined another group
  // keeps its new number.
  for (int32_t id : members)
    if (CObj* o = cell->GetObjectAt(id); o && o->GetGroup() == n) o->SetGroup(0);
  cell->UndoRecordIdList(n, members);
  cell->GroupTable().RemoveGroup(n);
}

}  // namespace

int CCellDoc::Group() {
  CCell* cell = edit_;
  if (!cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  platform::WaitCursor wait;
  const int count = std::as_const(*cell).Selection().GetSize();
  // A group needs at least two objects, and this is checked before a group number is used up.
  if (count < 2) return 0;
  const int32_t g = cell->NewGroup();
  if (g <= 0) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  auto list = std::make_unique<CIdList>();
  list->SetGrowBy(count);
  bool open = false;
  for (CObj* o : selected) {
    const int32_t old = o->GetGroup();
    if (old > 0 && cell->GroupTable().GetAt(old)) {
      // The undo step is opened just before the first record is written, and only once. If no old
      // group is dissolved, it is opened after the loop instead.
      if (!open) {
        cell->UndoBeginStepWithView(EditViewRect(), 1, 10);
        open = true;
      }
      // This also clears members still to come. If A and B are both selected from group 5, A's
      // turn dissolves it and B is then met with 0, so the group is recorded once.
      DissolveGroup(cell, old);
    }
    o->SetGroup(g);
    list->Add(o->GetId());
  }
  // The table takes over the list here, once it holds every selected id.
  cell->GroupTable().SetAt(g, list.release());
  if (!open) cell->UndoBeginStepWithView(EditViewRect(), 1, 10);
  cell->UndoRecordCount(g);
  platform::LogMessage(platform::kLogNormal, "Group>  %d objects grouped with ID %d.\r\n", count, g);
  SetModifiedMark(1);
  latest_command = "Group";
  return 1;
}

int CCellDoc::Ungroup() {
  CCell* cell = edit_;
  if (!cell || std::as_const(*cell).Selection().GetSize() == 0) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  platform::WaitCursor wait;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  std::unordered_set<int32_t> handled;
  bool open = false;
  for (CObj* o : selected) {
    const int32_t c = o->GetGroup();
    if (c == 0) continue;
    // Members of a dissolved group are already at 0 and were skipped above. This catches objects
    // whose number has no list in the table, or whose id the list lacked.
    if (!handled.insert(c).second) {
      o->SetGroup(0);
      continue;
    }
    if (!open) {
      cell->UndoBeginStepWithView(EditViewRect(), 1, 10);
      open = true;
    }
    // Cleared directly, as DissolveGroup reaches only the ids in the group's list.
    o->SetGroup(0);
    if (cell->GroupTable().GetAt(c))
      DissolveGroup(cell, c);
    else
      cell->GroupTable().RemoveGroup(c);
  }
  // No undo step is opened and the document is not marked modified when no selected object had a
  // group.
  if (handled.empty()) {
    platform::LogText(platform::kLogNormal, "Ungroup>  No Group in selected objects.\r\n");
  } else {
    platform::LogMessage(platform::kLogNormal, "Ungroup>  %d group(s) ungrouped.\r\n", int(handled.size()));
    SetModifiedMark(1);
  }
  latest_command = "Ungroup";
  return 1;
}
