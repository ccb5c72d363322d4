/*
 * Maps each pair of scope and old group to one number from the cell's NewGroup, and keeps a second
 * list of those numbers that survives Clear, so RecordCounts still reaches them.
 */
#include "editor/document/fresh_groups.h"

#include "editor/database/cell.h"

int32_t CFreshGroups::For(int32_t group, int64_t scope) {
  if (group <= 0) return 0;
  auto [it, fresh] = groups_.try_emplace({scope, group}, 0);
  if (fresh) {
    it->second = cell_->NewGroup();
    made_.push_back(it->second);
  }
  return it->second;
}

void CFreshGroups::Regroup(CObj* o, int64_t scope) {
  if (const int32_t g = o->GetGroup(); g > 0) o->SetGroup(For(g, scope));
}

void CFreshGroups::RecordCounts() const {
  for (const int32_t group : made_) cell_->UndoRecordCount(group);
}

bool AddMadeObject(CCell* cell, CObj* o, bool record) {
  if (!cell->AddObject(o, 1)) {
    delete o;
    return false;
  }
  // Listing waits for AddObject to succeed, since the table needs the object's id in the cell.
  if (o->GetGroup() > 0) cell->GroupTable().AddToGroup(o->GetId(), o->GetGroup());
  if (record) cell->UndoRecord(UNDO_ADDED, o->GetId(), nullptr, 0, 0);
  return true;
}
