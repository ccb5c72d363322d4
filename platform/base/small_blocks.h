#pragma once
// Small blocks kept together in huge pages: for the many small pieces of a big structure that is walked
// at random (the nodes of a spatial index and their lists). From the heap such pieces lie among every
// other allocation of the program, each a small page's translation of its own, and a walk over
// thousands of them misses the translation caches at nearly every step; here a few 2 MiB pieces hold
// them all. Sizes go by powers of two from kSmallBlockMin to kSmallBlockMax bytes; the pieces are cut
// from large blocks (platform/base/large_memory.h: 2 MiB-aligned, marked for huge pages, plain small
// pages where the system refuses them), each block shared by every size in spans of 64 KiB, so a
// structure of a few megabytes fills a block or two whatever sizes it uses. A span whose last piece is
// freed serves any size next, and a block whose last span is freed goes back (one empty block is kept,
// so that a piece taken and freed at a block's edge does not take and give a block each time). Larger
// sizes come from AllocateLargeArray.
//
// Thread-safe. Under AddressSanitizer every piece comes from the ordinary heap, so use-after-free and
// leaks are still found.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace platform {

inline constexpr size_t kSmallBlockMin = 32;
inline constexpr size_t kSmallBlockMax = size_t(32) << 10;

// A piece of at least `bytes`, aligned to 64 bytes or, below that size, to its size class (so at least
// to alignof(std::max_align_t)); its contents are unspecified. Null when the memory is not there.
void* AllocateSmallBlock(size_t bytes) noexcept;
// Frees a piece of AllocateSmallBlock (null is ignored) given the size it was asked with.
void FreeSmallBlock(void* p, size_t bytes) noexcept;

struct SmallBlockStats {
  uint64_t large_blocks = 0;  // 2 MiB blocks held, the kept empty ones among them
  uint64_t live = 0;          // pieces in use
};
SmallBlockStats GetSmallBlockStats() noexcept;

// A standard allocator over AllocateSmallBlock: a vector's storage among its neighbours in huge pages
// while small, from the heap (or a large block) once larger than kSmallBlockMax.
template <typename T>
struct CSmallBlockAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t), "pieces are aligned to their size class");
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = CSmallBlockAllocator<U>;
  };
  CSmallBlockAllocator() = default;
  template <typename U>
  CSmallBlockAllocator(const CSmallBlockAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* p = AllocateSmallBlock(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { FreeSmallBlock(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const CSmallBlockAllocator<U>&) const {
    return true;
  }
};

template <typename T>
using SmallBlockVector = std::vector<T, CSmallBlockAllocator<T>>;

}  // namespace platform
