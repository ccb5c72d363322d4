#include "geometry/radix_sort.h"

#include <algorithm>
#include <utility>
#include <vector>

KeyedIndex* RadixSortKeyed(KeyedIndex* slots, KeyedIndex* spare, size_t n, int bits) {
  if (n == 0) return slots;
  const int widest = n >= (size_t(1) << 16) ? 16 : 11;
  const int passes = std::max(1, (bits + widest - 1) / widest);
  const int digit = std::max(1, (bits + passes - 1) / passes);
  const size_t bins = size_t(1) << digit;
  const uint64_t mask = bins - 1;
  std::vector<uint32_t> counts(bins * size_t(passes), 0);
  for (size_t i = 0; i < n; ++i)
    for (int p = 0; p < passes; ++p) ++counts[size_t(p) * bins + ((slots[i].key >> (p * digit)) & mask)];
  KeyedIndex* from = slots;
  KeyedIndex* to = spare;
  for (int p = 0; p < passes; ++p) {
    uint32_t* c = counts.data() + size_t(p) * bins;
    if (c[(from[0].key >> (p * digit)) & mask] == n) continue;  // one digit throughout
    uint32_t at = 0;
    for (size_t b = 0; b < bins; ++b) {
      const uint32_t k = c[b];
      c[b] = at;
      at += k;
    }
    for (size_t i = 0; i < n; ++i) to[c[(from[i].key >> (p * digit)) & mask]++] = from[i];
    std::swap(from, to);
  }
  return from;
}
