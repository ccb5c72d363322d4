#include "platform/base/large_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/base/testing/test_fixture.h"

using namespace platform;

TEST(LargeArrays, SizesAroundTheBlockThreshold) {
  // Every size is usable to its last byte and goes back by its size; from the threshold on the array
  // is a large block (2 MiB-aligned), below it heap memory.
  for (const size_t bytes : {size_t(0), size_t(1), kLargeArrayBytes - 1, kLargeArrayBytes, kLargeArrayBytes + 1,
                             3 * kLargePageBytes + 5}) {
    char* p = static_cast<char*>(AllocateLargeArray(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    if (bytes) std::memset(p, 0x5a, bytes);
    if (bytes >= kLargeArrayBytes) {
      EXPECT_EQ(uintptr_t(p) % kLargePageBytes, 0u) << bytes;
    }
    FreeLargeArray(p, bytes);
  }
}

TEST(LargeArrays, GivenBackBlocksServeTheNextArraysAndPoolBlocks) {
  // A large array given back is handed out again instead of fresh memory: whole for an array of its
  // size, cut for a smaller one, each piece usable to its end and apart from the pool block taken
  // meanwhile. (Sizes beyond those of the other tests, whose arrays may be kept as well.)
  const size_t big = 12 * kLargePageBytes, part = 9 * kLargePageBytes;
  char* p = static_cast<char*>(AllocateLargeArray(big));
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, big);
  FreeLargeArray(p, big);
  char* again = static_cast<char*>(AllocateLargeArray(big));
  EXPECT_EQ(again, p);
  FreeLargeArray(again, big);
  char* cut = static_cast<char*>(AllocateLargeArray(part));
  EXPECT_EQ(cut, p);
  CPoolBlocks blocks(kLargePageBytes / 64);
  size_t n = 0;
  char* block = static_cast<char*>(blocks.Add(64, &n));
  ASSERT_TRUE(cut && block);
  ASSERT_EQ(n * 64, kLargePageBytes);
  EXPECT_TRUE(block >= cut + part || block + kLargePageBytes <= cut);
  std::memset(cut, 2, part);
  std::memset(block, 3, kLargePageBytes);
  EXPECT_EQ(cut[part - 1], 2);
  EXPECT_EQ(block[kLargePageBytes - 1], 3);
  FreeLargeArray(cut, part);
}

TEST(LargeArrays, TakenBlocksAreAlignedAndComeBackAfterTheyWereGiven) {
  // A block of a size no other test gives back (only blocks of this one can come back for it): aligned,
  // usable to its end, and the same memory again once given back.
  const size_t bytes = 7 * kLargePageBytes - 3;
  char* p = static_cast<char*>(TakeLargeBlock(bytes));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(uintptr_t(p) % kLargePageBytes, 0u);
  std::memset(p, 4, bytes);
  GiveLargeBlock(p, bytes);
  char* again = static_cast<char*>(TakeLargeBlock(bytes));
  EXPECT_EQ(again, p);
  std::memset(again, 5, bytes);
  EXPECT_EQ(again[bytes - 1], 5);
  GiveLargeBlock(again, bytes);
}

// A vector of the kind grown item by item past three large arrays' worth holds every item it was given.
template <typename Vector>
static void ExpectItemsKeptWhileGrowing() {
  Vector v;
  const size_t n = 3 * kLargeArrayBytes / sizeof(uint32_t);
  for (size_t i = 0; i < n; ++i) v.push_back(uint32_t(i * 2654435761u));
  size_t wrong = 0;
  for (size_t i = 0; i < n; ++i) wrong += v[i] != uint32_t(i * 2654435761u);
  EXPECT_EQ(wrong, 0u);
}

TEST(LargeArrays, VectorKeepsItsItemsWhileGrowingIntoLargeBlocks) {
  ExpectItemsKeptWhileGrowing<LargeVector<uint32_t>>();
}

TEST(PlainArrays, VectorKeepsItsItemsAndLargeOnesJoinTheKeptBlocks) {
  ExpectItemsKeptWhileGrowing<PlainVector<uint32_t>>();
  // A large plain array given back is a kept block like any other; a small one is heap memory.
  const size_t bytes = kLargeArrayBytes + 1;
  char* p = static_cast<char*>(AllocatePlainArray(bytes));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(uintptr_t(p) % kLargePageBytes, 0u);
  std::memset(p, 3, bytes);
  FreePlainArray(p, bytes);
  char* again = static_cast<char*>(TakeLargeBlock(bytes));
  EXPECT_EQ(again, p);
  GiveLargeBlock(again, bytes);
  char* small = static_cast<char*>(AllocatePlainArray(16));
  ASSERT_NE(small, nullptr);
  std::memset(small, 1, 16);
  FreePlainArray(small, 16);
}

TEST(KeptArrays, GivenBackArraysServeTheNextOfTheirSize) {
  // From the threshold on, an array given back comes back for the next of its power-of-two size, usable
  // to the end; two alive at once are apart; below it heap memory, from kLargeArrayBytes on large blocks.
  for (const size_t bytes : {kKeptArrayBytes, 3 * kKeptArrayBytes + 1, kLargeArrayBytes - 1}) {
    char* p = static_cast<char*>(AllocateKeptArray(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    std::memset(p, 6, bytes);
    FreeKeptArray(p, bytes);
    char* again = static_cast<char*>(AllocateKeptArray(bytes));
    EXPECT_EQ(again, p) << bytes;
    char* other = static_cast<char*>(AllocateKeptArray(bytes));
    ASSERT_NE(other, nullptr) << bytes;
    EXPECT_NE(other, again) << bytes;
    std::memset(again, 7, bytes);
    std::memset(other, 8, bytes);
    EXPECT_EQ(again[bytes - 1], 7) << bytes;
    FreeKeptArray(other, bytes);
    FreeKeptArray(again, bytes);
  }
  for (const size_t bytes : {size_t(0), kKeptArrayBytes - 1, kLargeArrayBytes, kLargeArrayBytes + 9}) {
    char* p = static_cast<char*>(AllocateKeptArray(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    if (bytes) std::memset(p, 9, bytes);
    if (bytes >= kLargeArrayBytes) {
      EXPECT_EQ(uintptr_t(p) % kLargePageBytes, 0u) << bytes;
    }
    FreeKeptArray(p, bytes);
  }
  // More arrays of one size given back than are kept: the others go back to the heap.
  std::vector<void*> many;
  for (int i = 0; i < 5; ++i) many.push_back(AllocateKeptArray(2 * kKeptArrayBytes));
  for (void* p : many) FreeKeptArray(p, 2 * kKeptArrayBytes);
  KeptVector<uint64_t> v;
  const size_t n = 2 * kLargeArrayBytes / sizeof(uint64_t);
  for (size_t i = 0; i < n; ++i) v.push_back(i * 0x9E3779B97F4A7C15ull);
  size_t wrong = 0;
  for (size_t i = 0; i < n; ++i) wrong += v[i] != i * 0x9E3779B97F4A7C15ull;
  EXPECT_EQ(wrong, 0u);
}

TEST(FilledBlocks, ReadAsZerosAndHoldEveryByteAsked) {
  // Sizes off the page, one page and many: each block starts zeroed to its last byte and holds what is
  // written; FillPages on a part of a block, at either end off the page, changes nothing in it.
  for (const size_t bytes : {size_t(1), SystemPageBytes(), SystemPageBytes() + 1, size_t(200000)}) {
    SCOPED_TRACE(bytes);
    char* p = static_cast<char*>(MapFilledBlock(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::count(p, p + bytes, 0), std::ptrdiff_t(bytes));
    std::memset(p, 0x3c, bytes);
    FillPages(p + 1, bytes - 1);
    EXPECT_EQ(std::count(p, p + bytes, 0x3c), std::ptrdiff_t(bytes));
    UnmapFilledBlock(p, bytes);
  }
  EXPECT_EQ(MapFilledBlock(0), nullptr);
}

TEST(PoolBlocks, GrowByDoublingToOneLargeBlock) {
  // Blocks double from the first size up to what fills a 2 MiB large block (or the first size, for items
  // so big that it holds more), and stay there; the large ones are 2 MiB-aligned and usable to the end.
  struct Case {
    size_t item_bytes, first_items, most;
  } cases[] = {{16, 64, kLargePageBytes / 16}, {1000, 10, kLargePageBytes / 1000}, {kLargePageBytes, 3, 3}};
  for (const Case& c : cases) for (const CPoolBlocks::Pages pages : {CPoolBlocks::Pages::kHuge, CPoolBlocks::Pages::kAvailable}) {
    CPoolBlocks blocks(c.first_items, pages);
    size_t expect = c.first_items;
    for (int b = 0; b < 20; ++b) {
      size_t n = 0;
      char* data = static_cast<char*>(blocks.Add(c.item_bytes, &n));
      ASSERT_NE(data, nullptr);
      ASSERT_EQ(n, std::min(expect, c.most)) << c.item_bytes << " block " << b;
      data[n * c.item_bytes - 1] = 1;
      if (n == c.most) {
        EXPECT_EQ(uintptr_t(data) % kLargePageBytes, 0u);
        break;
      }
      expect *= 2;
    }
    EXPECT_EQ(blocks.Items(blocks.Count() - 1), c.most);
  }
}

TEST(PoolBlocks, BlocksOfFreePagesAreKeptForTheNextTaker) {
  // A pool's block taken as the system has pages free is aligned and usable to its end, and once the pool
  // is released it serves the next taker of a large block like any block given back.
  const size_t bytes = 7 * kLargePageBytes;
  char* data = nullptr;
  {
    CPoolBlocks blocks(1, CPoolBlocks::Pages::kAvailable);
    size_t n = 0;
    data = static_cast<char*>(blocks.Add(bytes, &n));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(uintptr_t(data) % kLargePageBytes, 0u);
    std::memset(data, 6, bytes);
  }
  char* again = static_cast<char*>(TakeLargeBlock(bytes));
  EXPECT_EQ(again, data);
  std::memset(again, 7, bytes);
  EXPECT_EQ(again[bytes - 1], 7);
  GiveLargeBlock(again, bytes);
}

class LargeFileText : public platform::testing::TempDirTest {};

TEST_F(LargeFileText, WholeFileTexts) {
  // Small and large files come back whole (the large one from huge-page memory); an empty file is an
  // empty text; a missing file or a folder is an error that names it.
  std::string big(5 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 4099) big[i] = char('a' + i % 26);
  for (const std::string& bytes : {std::string("0\nEOF"), big, std::string()}) {
    WriteTempFile("t.txt", bytes);
    CLargeFileText text;
    std::string error;
    ASSERT_TRUE(text.Read(TempPath("t.txt"), &error)) << error;
    EXPECT_TRUE(text.View() == bytes);
  }
  for (const std::string& bad : {TempPath("missing.txt"), TempDir()}) {
    CLargeFileText text;
    std::string error;
    EXPECT_FALSE(text.Read(bad, &error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_TRUE(text.View().empty());
  }
}

TEST_F(LargeFileText, ReadingAgainReplacesTheText) {
  // One reader object walks file after file (a large one, then a small one, then a failed read).
  CLargeFileText text;
  std::string error;
  ASSERT_TRUE(text.Read(WriteTempFile("a.txt", std::string(kLargeArrayBytes + 7, 'a')), &error)) << error;
  EXPECT_EQ(text.View().size(), kLargeArrayBytes + 7);
  ASSERT_TRUE(text.Read(WriteTempFile("b.txt", "bb"), &error)) << error;
  EXPECT_EQ(text.View(), "bb");
  EXPECT_FALSE(text.Read(TempPath("gone.txt"), &error));
  EXPECT_TRUE(text.View().empty());
}
