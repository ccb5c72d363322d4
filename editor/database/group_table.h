#pragma once
// The groups of a cell: for each group number (from 1) the ids of the objects that form it. The group
// number itself lives in each object's header; this table lets a group be selected without scanning
// every object. It holds ids, not objects, so an id whose object was deleted is simply not found.
//
// Only the groups in use are stored, so a group number near 2^31 costs one list, not a table of that
// size; the reported capacity follows the classic growth (10 slots, then steps of 1000 until the number
// fits) for the callers that show it.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "editor/database/item_array.h"

using CIdList = CItemArray<int32_t>;

class CGroupTable {
 public:
  static constexpr int kInitialSlots = 10;
  static constexpr int kGrowSlots = 1000;

  CGroupTable() = default;
  ~CGroupTable() = default;
  CGroupTable(const CGroupTable&) = delete;
  CGroupTable& operator=(const CGroupTable&) = delete;

  // Takes `list` as group n (a list already there is deleted). Nothing (and the list is deleted) when n < 1;
  // nothing for a null list.
  void SetAt(int32_t n, CIdList* list);
  // The ids of group n; null when n < 1, beyond the capacity, or the group has no list or no ids.
  const CIdList* GetAt(int32_t n) const;
  // Deletes group n's list (nothing when there is none or n < 1).
  void RemoveGroup(int32_t n);
  // Appends the id to group n, making its list (grow step 1000) first. Nothing for a negative id or n < 1.
  void AddToGroup(int32_t id, int32_t n);
  // Takes the id out of group n (the group stays, possibly empty).
  void RemoveFromGroup(int32_t id, int32_t n);
  void RemoveAll();
  void Swap(CGroupTable& other) {
    std::swap(capacity_, other.capacity_);
    groups_.swap(other.groups_);
  }

  int GetCapacity() const { return capacity_; }
  int GetGroupCount() const { return groups_ ? int(groups_->size()) : 0; }
  template <typename F>
  void ForEachGroup(F&& f) const {
    if (groups_)
      for (const auto& [n, list] : *groups_) f(n, *list);
  }

 private:
  void Fit(int32_t n);

  using Map = std::unordered_map<int32_t, std::unique_ptr<CIdList>>;
  Map& Groups() {
    if (!groups_) groups_ = std::make_unique<Map>();
    return *groups_;
  }

  int capacity_ = kInitialSlots;
  // Made on the first group: most cells of a large project are never grouped, or never loaded.
  std::unique_ptr<Map> groups_;
};
