#include "engine/layers/cell_name_index.h"

#include <algorithm>

namespace engine {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

uint64_t CCellNameIndex::HashName(const char* name) {
  uint64_t h = 1469598103934665603ull;
  for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(Upper(*p))) * 1099511628211ull;
  return h ? h : 1;  // 0 marks a slot never used
}

bool CCellNameIndex::SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (Upper(*a) != Upper(*b)) return false;
  return *a == *b;
}

void CCellNameIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : (count_ * 4 > old.size() ? old.size() * 2 : old.size()), Slot());
  count_ = taken_ = 0;
  std::vector<Slot> live;
  for (const Slot& s : old)
    if (s.cell) live.push_back(s);
  std::sort(live.begin(), live.end(), [](const Slot& a, const Slot& b) { return a.order < b.order; });
  for (const Slot& s : live) Add(s.cell);
}

void CCellNameIndex::Add(CellRecord* cell) {
  if ((taken_ + 1) * 2 > slots_.size()) Grow();
  const uint64_t hash = HashName(cell->name);
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].cell || slots_[i].hash != 0) i = (i + 1) & mask;
  slots_[i] = {hash, cell, next_order_++};
  ++count_;
  ++taken_;
}

void CCellNameIndex::Remove(const CellRecord* cell) {
  if (slots_.empty()) return;
  const uint64_t hash = HashName(cell->name);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!s.cell && s.hash == 0) return;
    if (s.cell == cell) {
      s.cell = nullptr;  // keeps its hash: a removed entry, so later probe runs go on past it
      --count_;
      return;
    }
  }
}

void CCellNameIndex::Clear() {
  slots_.clear();
  count_ = taken_ = 0;
}

}  // namespace engine
