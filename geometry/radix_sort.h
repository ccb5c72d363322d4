#pragma once
// Stable least-significant-digit radix sort of records by an unsigned integer key, for the engine's
// sorts of whole-number coordinates.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Whether v is a whole number of the 32-bit range, given in *out; a negative zero is 0, as the
// comparisons take it, and a NaN is no number.
inline bool WholeInt32(double v, int32_t* out) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
  const int32_t i = static_cast<int32_t>(v);
  if (static_cast<double>(i) != v) return false;
  *out = i;
  return true;
}
inline bool WholeInt32(double v) {
  int32_t i;
  return WholeInt32(v, &i);
}

// Radix keys of n points whose order is the points' by x, then y, where every point is a whole number
// of the 32-bit plane: `point_at(i, &x, &y)` gives point i (false refuses the packing), and slot i
// becomes {key, i}, the key the point's offset from the least x and y over `*bits` bits. False, with
// the slots unsettled, when a point is refused or not whole.
template <class Slot, class PointAt>
bool PackWholePoints(size_t n, const PointAt& point_at, Slot* slots, int* bits) {
  int64_t xlo = INT64_MAX, xhi = INT64_MIN, ylo = INT64_MAX, yhi = INT64_MIN;
  for (size_t i = 0; i < n; ++i) {
    double x, y;
    int32_t xi, yi;
    if (!point_at(i, &x, &y) || !WholeInt32(x, &xi) || !WholeInt32(y, &yi)) return false;
    xlo = std::min<int64_t>(xlo, xi), xhi = std::max<int64_t>(xhi, xi);
    ylo = std::min<int64_t>(ylo, yi), yhi = std::max<int64_t>(yhi, yi);
    slots[i] = Slot{uint64_t(uint32_t(xi)) << 32 | uint32_t(yi), i};
  }
  if (n == 0) {
    *bits = 0;
    return true;
  }
  const int ybits = std::bit_width(uint64_t(yhi - ylo));
  *bits = std::bit_width(uint64_t(xhi - xlo)) + ybits;
  for (size_t i = 0; i < n; ++i) {
    const int64_t xi = int32_t(uint32_t(slots[i].key >> 32)), yi = int32_t(uint32_t(slots[i].key));
    slots[i].key = uint64_t(xi - xlo) << ybits | uint64_t(yi - ylo);
  }
  return true;
}

struct KeyedIndex {
  uint64_t key;
  uint32_t index;
};

// Sorts the n slots by key over its low `bits` bits (ties keep their order); `spare` has room for n
// more. The sorted slots end in `slots` or `spare`, whichever is returned. Long lists take digits of up
// to 16 bits, so that 48 bits take three passes.
KeyedIndex* RadixSortKeyed(KeyedIndex* slots, KeyedIndex* spare, size_t n, int bits);

// The same sort for any record with an unsigned `key` member (a smaller record moves less memory).
template <class Record>
Record* RadixSortRecords(Record* slots, Record* spare, size_t n, int bits) {
  if (n == 0) return slots;
  const int widest = n >= (size_t(1) << 16) ? 16 : 11;
  const int passes = std::max(1, (bits + widest - 1) / widest);
  const int digit = std::max(1, (bits + passes - 1) / passes);
  const size_t bins = size_t(1) << digit;
  const uint64_t mask = bins - 1;
  std::vector<uint32_t> counts(bins * size_t(passes), 0);
  for (size_t i = 0; i < n; ++i)
    for (int p = 0; p < passes; ++p) ++counts[size_t(p) * bins + ((uint64_t(slots[i].key) >> (p * digit)) & mask)];
  Record* from = slots;
  Record* to = spare;
  for (int p = 0; p < passes; ++p) {
    uint32_t* c = counts.data() + size_t(p) * bins;
    if (c[(uint64_t(from[0].key) >> (p * digit)) & mask] == n) continue;  // one digit throughout
    uint32_t at = 0;
    for (size_t b = 0; b < bins; ++b) {
      const uint32_t k = c[b];
      c[b] = at;
      at += k;
    }
    for (size_t i = 0; i < n; ++i) to[c[(uint64_t(from[i].key) >> (p * digit)) & mask]++] = from[i];
    std::swap(from, to);
  }
  return from;
}

// After a radix sort by a key that orders records only in part: puts each run of equal keys in the
// order of `less`, stably, so that the whole is in the order a stable sort by (key, less) gives. Most
// runs are one to three long and take an insertion in place; a long one takes the library's sort.
template <class Record, class Less>
void SortTiedRuns(Record* sorted, size_t n, const Less& less) {
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && sorted[j].key == sorted[i].key) ++j;
    if (j - i > 16) {
      std::stable_sort(sorted + i, sorted + j, less);
    } else {
      for (size_t k = i + 1; k < j; ++k) {
        const Record held = sorted[k];
        size_t m = k;
        for (; m > i && less(held, sorted[m - 1]); --m) sorted[m] = sorted[m - 1];
        sorted[m] = held;
      }
    }
    i = j;
  }
}
