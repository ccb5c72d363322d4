#include "platform/base/scratch_memory.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// A lease taken while the thread's buffer is out must not share it, and the buffer comes back for the
// next lease; one above the kept bound is memory of its own.
TEST(ScratchLeaseTest, NestedAndOversizedLeasesGetMemoryOfTheirOwn) {
  void* first = nullptr;
  {
    platform::ScratchLease outer(1 << 20);
    ASSERT_NE(outer.Data(), nullptr);
    first = outer.Data();
    std::memset(outer.Data(), 0x5a, 1 << 20);
    {
      platform::ScratchLease inner(1 << 20);
      ASSERT_NE(inner.Data(), nullptr);
      EXPECT_NE(inner.Data(), outer.Data());
      std::memset(inner.Data(), 0, 1 << 20);
    }
    EXPECT_EQ(static_cast<unsigned char*>(outer.Data())[(1 << 20) - 1], 0x5a);
  }
  {
    platform::ScratchLease again(1 << 19);
    EXPECT_EQ(again.Data(), first);
    platform::ScratchLease huge(platform::kKeptScratchBytes + 1);
    ASSERT_NE(huge.Data(), nullptr);
    EXPECT_NE(huge.Data(), first);
  }
  platform::ScratchLease after(platform::kKeptScratchBytes + 1);
  EXPECT_NE(after.Data(), first);
}

}  // namespace
