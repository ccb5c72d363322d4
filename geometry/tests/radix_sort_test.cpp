#include "geometry/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Keyed {
  uint64_t key;
  uint32_t tie;  // what the comparison orders equal keys by
  uint32_t at;   // the place before the sort
};

// The radix sort by key and then SortTiedRuns by the tie value give exactly the order of a stable sort
// by (key, tie): short and long runs of one key, keys of few and of all 64 bits, lists short enough for
// 11-bit digits and long enough for 16-bit ones, one key throughout and the empty list.
TEST(RadixSort, ThenTiedRunsEqualsAStableSortByKeyAndTie) {
  struct Case {
    size_t n;
    int bits;
    uint64_t distinct;  // keys drawn from this many values
    uint32_t ties;      // tie values drawn from this many
  };
  for (const Case& c : {Case{0, 8, 1, 1}, Case{1, 8, 1, 1}, Case{300, 8, 40, 3}, Case{300, 8, 1, 5},
                        Case{2000, 20, 30, 100}, Case{2000, 64, 2000, 2}, Case{70000, 40, 5000, 4},
                        Case{70000, 64, 3, 1000}}) {
    std::mt19937_64 rng(c.n * 131 + uint64_t(c.bits));
    std::vector<uint64_t> values(c.distinct);
    for (uint64_t& v : values) v = c.bits == 64 ? rng() : rng() & ((uint64_t(1) << c.bits) - 1);
    std::vector<Keyed> slots(c.n), spare(c.n);
    for (size_t i = 0; i < c.n; ++i) slots[i] = Keyed{values[rng() % c.distinct], uint32_t(rng() % c.ties), uint32_t(i)};
    std::vector<Keyed> want = slots;
    std::stable_sort(want.begin(), want.end(), [](const Keyed& p, const Keyed& q) {
      return p.key != q.key ? p.key < q.key : p.tie < q.tie;
    });
    Keyed* sorted = RadixSortRecords(slots.data(), spare.data(), c.n, c.bits);
    SortTiedRuns(sorted, c.n, [](const Keyed& p, const Keyed& q) { return p.tie < q.tie; });
    for (size_t i = 0; i < c.n; ++i) {
      ASSERT_EQ(sorted[i].at, want[i].at) << "n " << c.n << " bits " << c.bits << " at " << i;
    }
  }
}

// Packed whole points order as the points by x, then y, across the 32-bit plane's ends; a point with a
// half, a NaN, an infinity or a coordinate past the range, or one the caller refuses, refuses the whole
// packing; a negative zero is zero.
TEST(RadixSort, WholePointsPackIntoKeysOfTheirOrder) {
  struct Slot {
    uint64_t key;
    uint64_t at;
  };
  std::mt19937 rng(7);
  std::vector<std::pair<double, double>> points = {{-2147483648.0, 2147483647.0}, {2147483647.0, -2147483648.0},
                                                   {-0.0, 0.0}, {0.0, -0.0}, {5, 5}};
  for (int i = 0; i < 500; ++i) points.push_back({double(int32_t(rng())), double(int32_t(rng() % 7) - 3)});
  const auto at = [&](size_t i, double* x, double* y) { return *x = points[i].first, *y = points[i].second, true; };
  std::vector<Slot> slots(points.size());
  int bits = 0;
  ASSERT_TRUE(PackWholePoints(points.size(), at, slots.data(), &bits));
  EXPECT_LE(bits, 64);
  for (size_t i = 0; i < points.size(); ++i) {
    ASSERT_EQ(slots[i].at, i);
    ASSERT_LT(slots[i].key >> 1 >> (bits - 1), 1u) << i;  // within its width
    for (size_t j = 0; j < points.size(); j += 37) {
      const bool before = points[i].first != points[j].first ? points[i].first < points[j].first
                                                               : points[i].second < points[j].second;
      EXPECT_EQ(slots[i].key < slots[j].key, before) << i << " " << j;
    }
  }
  for (double bad : {0.5, -2147483649.0, 2147483648.0, std::nan(""), HUGE_VAL}) {
    std::vector<std::pair<double, double>> one = {{1, 2}, {bad, 3}};
    const auto one_at = [&](size_t i, double* x, double* y) { return *x = one[i].first, *y = one[i].second, true; };
    EXPECT_FALSE(PackWholePoints(one.size(), one_at, slots.data(), &bits)) << bad;
    std::swap(one[1].first, one[1].second);
    EXPECT_FALSE(PackWholePoints(one.size(), one_at, slots.data(), &bits)) << bad;
  }
  EXPECT_FALSE(PackWholePoints(3, [](size_t i, double* x, double* y) { return *x = 1, *y = 1, i != 2; }, slots.data(), &bits));
  EXPECT_TRUE(PackWholePoints(0, at, slots.data(), &bits));
  EXPECT_EQ(bits, 0);
}

}  // namespace
