#pragma once
// The index behind FindCellByName: cells by their name without regard to ASCII case, in an open-address
// table of (hash, cell) slots, so a look-up costs one probe run and one name comparison rather than a
// walk through node-based buckets (a chip has hundreds of thousands of cells). Several cells of one name
// (in different libraries) all stay, in the order added.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/layers/layout_records.h"

namespace engine {

class CCellNameIndex {
 public:
  void Add(CellRecord* cell);
  void Remove(const CellRecord* cell);
  void Clear();
  // Calls `visit` for every cell named `name` (case ignored), in the order added; stops when it
  // returns true.
  template <class Visit>
  void ForEachNamed(const char* name, Visit visit) const;
  size_t Count() const { return count_; }

  static uint64_t HashName(const char* name);
  static bool SameName(const char* a, const char* b);

 private:
  struct Slot {
    uint64_t hash = 0;  // 0 with no cell: never used; otherwise a removed entry when `cell` is null
    CellRecord* cell = nullptr;
    uint64_t order = 0;  // when it was added, so a rebuilt table keeps cells of one name in order
  };
  void Grow();

  std::vector<Slot> slots_;
  size_t count_ = 0;  // live entries
  size_t taken_ = 0;  // live and removed entries
  uint64_t next_order_ = 0;
};

template <class Visit>
void CCellNameIndex::ForEachNamed(const char* name, Visit visit) const {
  if (slots_.empty()) return;
  const uint64_t hash = HashName(name);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.cell && s.hash == 0) return;
    if (s.cell && s.hash == hash && SameName(s.cell->name, name) && visit(s.cell)) return;
  }
}

}  // namespace engine
