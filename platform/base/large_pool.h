#pragma once
// A memory pool for the many small pieces of a big list of records: pieces are handed out in order from
// large blocks (AllocateLargeArray, so huge pages where there are any), nothing is given back one piece
// at a time, and everything goes at once when the pool does. The standard containers take it as their
// polymorphic memory resource.

#include <memory_resource>

#include "platform/base/large_memory.h"

namespace platform {

// The upstream of a list's pool: whole blocks straight from AllocateLargeArray.
class CLargeBlockResource final : public std::pmr::memory_resource {
 private:
  void* do_allocate(size_t bytes, size_t) override {
    void* p = AllocateLargeArray(bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  void do_deallocate(void* p, size_t bytes, size_t) override { FreeLargeArray(p, bytes); }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

class CListPool {
 public:
  CListPool() = default;
  CListPool(const CListPool&) = delete;
  CListPool& operator=(const CListPool&) = delete;
  std::pmr::memory_resource* Resource() { return &pool_; }

 private:
  // Blocks start at one large array and grow by half again each time.
  static constexpr size_t kFirstBlockBytes = kLargeArrayBytes;
  CLargeBlockResource blocks_;
  std::pmr::monotonic_buffer_resource pool_{kFirstBlockBytes, &blocks_};
};

}  // namespace platform
