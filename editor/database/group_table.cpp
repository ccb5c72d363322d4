/*
 * Maps group numbers to lists of object ids. Setting a list or starting a new group also raises
 * the reported capacity, which GetAt uses as its upper bound.
 */
#include "editor/database/group_table.h"

void CGroupTable::Fit(int32_t n) {
  if (n < capacity_) return;
  // Group numbers must stay below the capacity, so reaching it already adds a step: from 10,
  // number 10 gives 1010 and number 1010 gives 2010.
  const int64_t steps = (int64_t(n) - capacity_) / kGrowSlots + 1;
  const int64_t grown = capacity_ + steps * kGrowSlots;
  capacity_ = grown > INT32_MAX ? INT32_MAX : int(grown);
}

void CGroupTable::SetAt(int32_t n, CIdList* list) {
  if (!list) return;
  if (n < 1) {
    delete list;
    return;
  }
  Fit(n);
  Groups()[n].reset(list);
}

const CIdList* CGroupTable::GetAt(int32_t n) const {
  if (n < 1 || n >= capacity_) return nullptr;
  if (!groups_) return nullptr;
  auto it = groups_->find(n);
  if (it == groups_->end() || it->second->GetSize() == 0) return nullptr;
  return it->second.get();
}

void CGroupTable::RemoveGroup(int32_t n) {
  if (n >= 1 && groups_) groups_->erase(n);
}

void CGroupTable::AddToGroup(int32_t id, int32_t n) {
  if (id < 0 || n < 1) return;
  std::unique_ptr<CIdList>& list = Groups()[n];
  if (!list) {
    list = std::make_unique<CIdList>();
    list->SetGrowBy(kGrowSlots);
    Fit(n);
  }
  list->Add(id);
}

void CGroupTable::RemoveFromGroup(int32_t id, int32_t n) {
  if (!groups_) return;
  auto it = groups_->find(n);
  if (it == groups_->end()) return;
  const int at = it->second->Find(id);
  // An emptied list stays in the map: GetGroupCount still counts it, while GetAt returns null.
  if (at >= 0) it->second->RemoveAt(at);
}

void CGroupTable::RemoveAll() {
  groups_.reset();
  capacity_ = kInitialSlots;
}
