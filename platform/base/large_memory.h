#pragma once
// Memory taken straight from the system for big, short-lived or pooled data: whole 2 MiB pieces,
// aligned to one and marked for huge pages, so that filling tens of megabytes costs a few page faults
// rather than thousands, and given back to the system the moment it is released (not kept by the heap).
// Where huge pages are not available the memory is the same, only slower to fill.

#include <cstddef>

namespace platform {

inline constexpr size_t kLargePageBytes = size_t(2) << 20;

// `bytes` rounded up to whole 2 MiB pieces, 2 MiB-aligned, zero-filled on first touch. Null when the
// system has no such memory.
void* MapLargeBlock(size_t bytes);
// Releases a block of MapLargeBlock with the size it was asked with.
void UnmapLargeBlock(void* block, size_t bytes);

// Marks the whole 2 MiB pieces inside a range of heap memory for huge pages (a hint; nothing changes
// in what the range holds).
void AdviseHugePages(void* data, size_t bytes);
// Gives the system pages wholly inside the range back; they read as zeros when touched again.
void DiscardPages(void* data, size_t bytes);
size_t SystemPageBytes();

// A byte buffer of fixed capacity in a large block.
class CLargeBuffer {
 public:
  CLargeBuffer() = default;
  ~CLargeBuffer() { Reset(); }
  CLargeBuffer(const CLargeBuffer&) = delete;
  CLargeBuffer& operator=(const CLargeBuffer&) = delete;

  // Room for `bytes` (the old content is dropped). False when the memory is not there.
  bool Allocate(size_t bytes);
  void Reset();
  char* Data() { return data_; }
  const char* Data() const { return data_; }
  size_t Capacity() const { return capacity_; }

 private:
  char* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace platform
