#include "platform/base/small_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/base/large_memory.h"

using namespace platform;

namespace {

// A piece filled with a pattern of its own address and size, so that an overlap or a piece handed out
// twice shows as a changed byte.
void Fill(void* p, size_t bytes) {
  auto* c = static_cast<unsigned char*>(p);
  for (size_t i = 0; i < bytes; ++i) c[i] = static_cast<unsigned char>((uintptr_t(p) >> 4) + i * 31 + bytes);
}
bool Holds(const void* p, size_t bytes) {
  const auto* c = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < bytes; ++i)
    if (c[i] != static_cast<unsigned char>((uintptr_t(p) >> 4) + i * 31 + bytes)) return false;
  return true;
}

}  // namespace

TEST(SmallBlocks, SizesAroundEveryClassEdgeAreAlignedAndApart) {
  // Every size around each class's edge and past the largest class, many at once: each usable to its
  // last byte, aligned to 64 bytes (to its class below that), none overlapping another, all intact
  // after frees in another order than they were taken, and the same again on memory freed before.
  std::vector<size_t> sizes = {0, 1, 15, 16, 17};
  for (size_t s = kSmallBlockMin; s <= 2 * kSmallBlockMax; s <<= 1)
    for (size_t b : {s - 1, s, s + 1}) sizes.push_back(b);
  std::mt19937 rng(5);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::pair<void*, size_t>> held;
    for (int copy = 0; copy < 40; ++copy)
      for (size_t bytes : sizes) {
        void* p = AllocateSmallBlock(bytes);
        ASSERT_NE(p, nullptr) << bytes;
        const size_t piece = std::max<size_t>(bytes, 1);
        if (piece <= kSmallBlockMax) {
          size_t cls = kSmallBlockMin;
          while (cls < piece) cls <<= 1;
          EXPECT_EQ(uintptr_t(p) % std::min<size_t>(cls, 64), 0u) << bytes;
        } else {
          EXPECT_EQ(uintptr_t(p) % alignof(std::max_align_t), 0u) << bytes;
        }
        Fill(p, bytes);
        held.push_back({p, bytes});
      }
    std::vector<std::pair<uintptr_t, uintptr_t>> spans;
    for (const auto& [p, bytes] : held) spans.push_back({uintptr_t(p), uintptr_t(p) + std::max<size_t>(bytes, 1)});
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first);
    std::shuffle(held.begin(), held.end(), rng);
    for (size_t i = 0; i < held.size(); ++i) {
      // The ones still held keep their bytes while others around them go.
      if (i % 97 == 0) {
        for (size_t j = i; j < held.size(); ++j) ASSERT_TRUE(Holds(held[j].first, held[j].second)) << held[j].second;
      }
      FreeSmallBlock(held[i].first, held[i].second);
    }
  }
  FreeSmallBlock(nullptr, 64);
}

TEST(SmallBlocks, LargeBlocksGoBackWhenTheirPiecesAreFreedButOneIsKept) {
  // Three large blocks' worth of one size: the blocks are taken as the pieces need them, and once all
  // are freed one empty block is kept, which then serves the pieces of another size.
  void* probe = AllocateSmallBlock(100);
  const bool pooled = GetSmallBlockStats().live > 0;
  FreeSmallBlock(probe, 100);
  if (!pooled) GTEST_SKIP() << "small blocks come from the heap in this build";
  const SmallBlockStats before = GetSmallBlockStats();
  const size_t bytes = 4096 + 1;
  const size_t per_block = kLargePageBytes / 8192;
  std::vector<void*> held;
  for (size_t i = 0; i < 3 * per_block; ++i) {
    held.push_back(AllocateSmallBlock(bytes));
    ASSERT_NE(held.back(), nullptr);
    Fill(held.back(), bytes);
  }
  const SmallBlockStats full = GetSmallBlockStats();
  EXPECT_EQ(full.live, before.live + held.size());
  EXPECT_GE(full.large_blocks, 3u);
  for (void* p : held) EXPECT_TRUE(Holds(p, bytes));
  for (void* p : held) FreeSmallBlock(p, bytes);
  const SmallBlockStats after = GetSmallBlockStats();
  EXPECT_EQ(after.live, before.live);
  EXPECT_LE(after.large_blocks, before.large_blocks + 1);
  std::vector<void*> others;
  for (int i = 0; i < 1000; ++i) others.push_back(AllocateSmallBlock(1000));
  EXPECT_EQ(GetSmallBlockStats().large_blocks, after.large_blocks);
  for (void* p : others) FreeSmallBlock(p, 1000);
}

TEST(SmallBlocks, VectorsGrowAcrossTheClassesIntoTheHeap) {
  // A vector grown item by item moves through every class and past the largest into the heap, and one
  // shrunk and copied keeps its items.
  SmallBlockVector<uint64_t> v;
  const size_t n = 4 * kSmallBlockMax / sizeof(uint64_t);
  for (size_t i = 0; i < n; ++i) v.push_back(i * 0x9E3779B97F4A7C15ull);
  SmallBlockVector<uint64_t> copy(v.begin(), v.begin() + 1000);
  v.resize(3);
  v.shrink_to_fit();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2], 2 * 0x9E3779B97F4A7C15ull);
  size_t wrong = 0;
  for (size_t i = 0; i < copy.size(); ++i) wrong += copy[i] != i * 0x9E3779B97F4A7C15ull;
  EXPECT_EQ(wrong, 0u);
}
