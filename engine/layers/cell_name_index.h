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
  // Calls `visit(cell, library number)` for every cell named `name` (case ignored), in the order added;
  // stops when it returns true. The library number is the cell's as it was added.
  template <class Visit>
  void ForEachNamed(const char* name, Visit visit) const;
  size_t Count() const { return count_; }

  // The hash of the case-folded name; `length` receives the name's length.
  static uint32_t HashName(const char* name, size_t* length);

 private:
  // A probe reads the slot and the index's own upper-cased copy of the names, packed together, so a
  // look-up in a large table touches neither the scattered cell records nor their names; the library
  // number rides in the slot for the same reason. Names do not change while their cell is indexed.
  struct Slot {
    uint32_t hash = 0;  // 0 with no cell: never used; otherwise a removed entry when `cell` is null
    uint32_t name = 0;  // offset of the upper-cased name in names_
    CellRecord* cell = nullptr;
    uint32_t order = 0;  // when it was added, so a rebuilt table keeps cells of one name in order
    int16_t library = 0;
    uint16_t length = 0;  // the name's length (names hold at most 255 characters)
  };
  void Grow();
  void Insert(CellRecord* cell, uint32_t hash, const char* name, size_t length, bool folded);
  bool SameName(const Slot& s, const char* name, size_t length) const;

  std::vector<Slot> slots_;
  std::vector<char> names_;
  size_t count_ = 0;  // live entries
  size_t taken_ = 0;  // live and removed entries
  uint32_t next_order_ = 0;  // restarts with every rebuild, so it stays below the table size
};

template <class Visit>
void CCellNameIndex::ForEachNamed(const char* name, Visit visit) const {
  if (slots_.empty()) return;
  size_t length = 0;
  const uint32_t hash = HashName(name, &length);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.hash == hash) {
      if (s.cell && s.length == length && SameName(s, name, length) && visit(s.cell, s.library)) return;
    } else if (s.hash == 0) {
      return;
    }
  }
}

}  // namespace engine
