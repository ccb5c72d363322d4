#pragma once
// An index of the records of a list by a key each record holds: open addressing over record numbers,
// one table for the whole list, so a million records cost no allocation each (as the nodes of a hash
// map would) and a lookup touches a few adjacent slots. Each slot also keeps some bits of its key's hash,
// so a lookup reads only records whose hash agrees (a record is far away in a big list, a slot is near).
// The caller gives the key's hash and says whether a record holds the key; the records must stay where
// they are while the index is used.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/large_memory.h"

class CRecordIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Room for `count` records; the index is empty.
  void Reset(size_t count) {
    size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    slots_.assign(capacity, Entry{0, kNone});
    mask_ = capacity - 1;
  }
  void Clear() {
    slots_.clear();
    mask_ = 0;
  }

  // The slot of the record holding the key, or the free slot where it would go (kNone in it).
  template <typename Holds>
  uint32_t& Slot(uint64_t hash, Holds holds) {
    const uint64_t mixed = Mix(hash);
    const uint32_t tag = uint32_t(mixed >> 32);
    for (size_t i = size_t(mixed) & mask_;; i = (i + 1) & mask_) {
      Entry& slot = slots_[i];
      if (slot.record == kNone) {
        slot.tag = tag;
        return slot.record;
      }
      if (slot.tag == tag && holds(slot.record)) return slot.record;
    }
  }
  // The record holding the key, or kNone.
  template <typename Holds>
  uint32_t Find(uint64_t hash, Holds holds) const {
    if (slots_.empty()) return kNone;
    const uint64_t mixed = Mix(hash);
    const uint32_t tag = uint32_t(mixed >> 32);
    for (size_t i = size_t(mixed) & mask_;; i = (i + 1) & mask_) {
      const Entry& slot = slots_[i];
      if (slot.record == kNone || (slot.tag == tag && holds(slot.record))) return slot.record;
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

  struct Entry {
    uint32_t tag;     // the high half of the mixed hash of the slot's key
    uint32_t record;  // kNone: free
  };
  platform::LargeVector<Entry> slots_;
  size_t mask_ = 0;
};
