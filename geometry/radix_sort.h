#pragma once
// Stable least-significant-digit radix sort of records by an unsigned integer key, for the engine's
// sorts of whole-number coordinates.

#include <cstddef>
#include <cstdint>

struct KeyedIndex {
  uint64_t key;
  uint32_t index;
};

// Sorts the n slots by key over its low `bits` bits (ties keep their order); `spare` has room for n
// more. The sorted slots end in `slots` or `spare`, whichever is returned. Long lists take digits of up
// to 16 bits, so that 48 bits take three passes.
KeyedIndex* RadixSortKeyed(KeyedIndex* slots, KeyedIndex* spare, size_t n, int bits);
