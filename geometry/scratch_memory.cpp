/*
 * Keeps one thread-local buffer that only grows; a lease either borrows it or, when it is lent or
 * the request is too big, allocates and frees its own.
 */
#include "geometry/scratch_memory.h"

#include "platform/base/large_memory.h"

namespace geometry {

namespace {

struct ThreadScratch {
  void* data = nullptr;
  size_t bytes = 0;
  bool lent = false;
  ~ThreadScratch() {
    if (data) platform::FreeLargeArray(data, bytes);
  }
};

thread_local ThreadScratch scratch;

// Rounds up: one byte over a page gives two pages.
size_t WholePieces(size_t bytes) {
  return (bytes + platform::kLargePageBytes - 1) / platform::kLargePageBytes * platform::kLargePageBytes;
}

}  // namespace

ScratchLease::ScratchLease(size_t bytes) {
  if (bytes == 0) bytes = 1;
  ThreadScratch& s = scratch;
  if (s.lent || bytes > kKeptScratchBytes) {
    data_ = platform::AllocateLargeArray(bytes);
    ownBytes_ = data_ ? bytes : 0;
    return;
  }
  if (s.bytes < bytes) {
    if (s.data) platform::FreeLargeArray(s.data, s.bytes);
    s.bytes = WholePieces(bytes);
    s.data = platform::AllocateLargeArray(s.bytes);
    if (!s.data) {
      s.bytes = 0;
      return;
    }
  }
  s.lent = true;
  data_ = s.data;
}

ScratchLease::~ScratchLease() {
  if (ownBytes_) {
    platform::FreeLargeArray(data_, ownBytes_);
  } else if (data_) {
    // The lease must end on the thread that took it, or another thread's flag is cleared.
    scratch.lent = false;
  }
}

}  // namespace geometry
