#pragma once
// Big arrays taken 2 MiB-aligned and marked for huge pages: filling millions of items then costs a few
// hundred page faults rather than tens of thousands. Smaller arrays come from the heap as usual.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace converter {

inline constexpr size_t kHugePageBytes = size_t(2) << 20;

// `bytes` rounded up to whole huge pages, aligned to one and marked for huge pages; release with
// std::free. Null when the memory is not there.
void* AllocateHugePages(size_t bytes);

// Arrays of at least two huge pages through AllocateHugePages, the rest through malloc.
template <typename T>
struct CLargeAllocator {
  using value_type = T;
  CLargeAllocator() = default;
  template <typename U>
  CLargeAllocator(const CLargeAllocator<U>&) {}
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    void* p = bytes >= 2 * kHugePageBytes ? AllocateHugePages(bytes) : std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  bool operator==(const CLargeAllocator<U>&) const {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, CLargeAllocator<T>>;

}  // namespace converter
