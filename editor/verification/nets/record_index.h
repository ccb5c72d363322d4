#pragma once
// An index of the records of a list by a key each record holds: open addressing over record numbers,
// one table for the whole list, so a million records cost no allocation each (as the nodes of a hash
// map would) and a lookup touches a few adjacent slots. The caller gives the key's hash and says
// whether a record holds the key; the records must stay where they are while the index is used.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CRecordIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Room for `count` records; the index is empty.
  void Reset(size_t count) {
    size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    slots_.assign(capacity, kNone);
    mask_ = capacity - 1;
  }
  void Clear() {
    slots_.clear();
    mask_ = 0;
  }

  // The slot of the record holding the key, or the free slot where it would go (kNone in it).
  template <typename Holds>
  uint32_t& Slot(uint64_t hash, Holds holds) {
    for (size_t i = size_t(Mix(hash)) & mask_;; i = (i + 1) & mask_) {
      uint32_t& slot = slots_[i];
      if (slot == kNone || holds(slot)) return slot;
    }
  }
  // The record holding the key, or kNone.
  template <typename Holds>
  uint32_t Find(uint64_t hash, Holds holds) const {
    if (slots_.empty()) return kNone;
    for (size_t i = size_t(Mix(hash)) & mask_;; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if (slot == kNone || holds(slot)) return slot;
    }
  }

  static uint64_t Hash(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
  }
  // The same hash for texts that differ only in the case of ASCII letters.
  static uint64_t HashNoCase(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) h = (h ^ uint8_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) * 1099511628211ull;
    return h;
  }

 private:
  // Spreads keys that differ in their low bits only (node numbers) over the table.
  static uint64_t Mix(uint64_t h) {
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ull;
    h ^= h >> 27;
    return h;
  }

  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
};
