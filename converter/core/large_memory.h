#pragma once
// Big arrays taken 2 MiB-aligned and marked for huge pages: filling millions of items then costs a few
// hundred page faults rather than tens of thousands. Smaller arrays come from the heap as usual.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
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

// A whole file read straight into huge-page memory, for readers that walk a text of hundreds of MB:
// one copy from the page cache and few page faults.
class CFileText {
 public:
  // False with `*error` set when the file cannot be opened or read, or the memory is not there.
  bool Read(const std::string& path, std::string* error);
  std::string_view View() const { return {bytes_.get(), size_}; }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> bytes_;
  size_t size_ = 0;
};

}  // namespace converter
