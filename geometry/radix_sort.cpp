/*
 * Forwards to the template sort, giving KeyedIndex records a non-template entry.
 */
#include "geometry/radix_sort.h"

KeyedIndex* RadixSortKeyed(KeyedIndex* slots, KeyedIndex* spare, size_t n, int bits) {
  return RadixSortRecords(slots, spare, n, bits);
}
