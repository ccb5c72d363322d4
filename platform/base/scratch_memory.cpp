/*
 * Lends one buffer per thread and falls back to separate memory. A lease must end on the thread
 * that made it, because the destructor clears that thread's flag.
 */
#include "platform/base/scratch_memory.h"

#include "platform/base/large_memory.h"

namespace platform {

namespace {

struct ThreadScratch {
  void* data = nullptr;
  size_t bytes = 0;
  bool lent = false;
  ~ThreadScratch() {
    if (data) FreeLargeArray(data, bytes);
  }
};

thread_local ThreadScratch scratch;

size_t WholePieces(size_t bytes) {
  return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
}

}  // namespace

ScratchLease::ScratchLease(size_t bytes) {
  // Keeps a null Data() as a sign of failure only.
  if (bytes == 0) bytes = 1;
  ThreadScratch& s = scratch;
  if (s.lent || bytes > kKeptScratchBytes) {
    data_ = AllocateLargeArray(bytes);
    ownBytes_ = data_ ? bytes : 0;
    return;
  }
  if (s.bytes < bytes) {
    // Freed first, since old contents need not survive.
    if (s.data) FreeLargeArray(s.data, s.bytes);
    s.bytes = WholePieces(bytes);
    s.data = AllocateLargeArray(s.bytes);
    if (!s.data) {
      // Lets the next lease try again.
      s.bytes = 0;
      return;
    }
  }
  s.lent = true;
  data_ = s.data;
}

ScratchLease::~ScratchLease() {
  if (ownBytes_) {
    FreeLargeArray(data_, ownBytes_);
  } else if (data_) {
    scratch.lent = false;
  }
}

}  // namespace platform
