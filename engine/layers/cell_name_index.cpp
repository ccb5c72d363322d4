/*
 * Keeps a half-empty, linearly probed table whose size is a power of two, so a mask replaces the
 * modulo. Adding first makes room, then hashes the name and takes the first never-used slot.
 * Removal only empties the slot's cell pointer, and a rebuild later drops such entries and repacks
 * the names.
 */
#include "engine/layers/cell_name_index.h"

#include <algorithm>

namespace engine {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

uint32_t CCellNameIndex::HashName(const char* name, size_t* length) {
  uint64_t h = 1469598103934665603ull;
  const char* p = name;
  for (; *p; ++p) h = (h ^ static_cast<unsigned char>(Upper(*p))) * 1099511628211ull;
  *length = size_t(p - name);
  const auto folded = static_cast<uint32_t>(h ^ (h >> 32));
  return folded ? folded : 1;  // 0 marks a slot never used
}

// The caller has already matched the lengths; stored names have no terminating zero.
bool CCellNameIndex::SameName(const Slot& s, const char* name, size_t length) const {
  const char* stored = names_.data() + s.name;
  for (size_t i = 0; i < length; ++i)
    if (stored[i] != Upper(name[i])) return false;
  return true;
}

void CCellNameIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  std::vector<char> old_names;
  old_names.swap(names_);
  // With 64 slots, the 33rd entry triggers this: 32 live cells double the table to 128, while 16
  // live and 16 removed keep it at 64 and just shed the removed ones.
  slots_.assign(old.empty() ? 64 : (count_ * 4 > old.size() ? old.size() * 2 : old.size()), Slot());
  names_.reserve(old_names.size());
  count_ = taken_ = 0;
  next_order_ = 0;
  std::vector<Slot> live;
  live.reserve(old.size() / 2);
  for (const Slot& s : old)
    if (s.cell) live.push_back(s);
  // Slot order won't do here, since a probe run may wrap past the table's end.
  std::sort(live.begin(), live.end(), [](const Slot& a, const Slot& b) { return a.order < b.order; });
  for (const Slot& s : live) Insert(s.cell, s.hash, old_names.data() + s.name, s.length, true);
}

void CCellNameIndex::Add(CellRecord* cell) {
  if ((taken_ + 1) * 2 > slots_.size()) Grow();
  size_t length = 0;
  const uint32_t hash = HashName(cell->name, &length);
  Insert(cell, hash, cell->name, length, false);
}

void CCellNameIndex::Insert(CellRecord* cell, uint32_t hash, const char* name, size_t length, bool folded) {
  const size_t mask = slots_.size() - 1;
  // Removed slots are passed over too: reusing one could put a newer cell ahead of an older
  // namesake.
  size_t i = hash & mask;
  while (slots_[i].cell || slots_[i].hash != 0) i = (i + 1) & mask;
  const auto offset = static_cast<uint32_t>(names_.size());
  for (size_t k = 0; k < length; ++k) names_.push_back(folded ? name[k] : Upper(name[k]));
  slots_[i] = {hash, offset, cell, next_order_++, cell->library_number, static_cast<uint16_t>(length)};
  ++count_;
  ++taken_;
}

void CCellNameIndex::Remove(const CellRecord* cell) {
  if (slots_.empty()) return;
  size_t length = 0;
  const uint32_t hash = HashName(cell->name, &length);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!s.cell && s.hash == 0) return;
    if (s.cell == cell) {
      s.cell = nullptr;  // keeps its hash: a removed entry, so later probe runs go on past it
      // taken_ stays, as the slot still lengthens probe runs.
      --count_;
      return;
    }
  }
}

void CCellNameIndex::Clear() {
  slots_.clear();
  names_.clear();
  // next_order_ needs no reset, because the next Add finds no slots and calls Grow.
  count_ = taken_ = 0;
}

}  // namespace engine
