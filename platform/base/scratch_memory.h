#pragma once
// Scratch memory of operations that need a large temporary array each run (the boolean engine's
// long sorts, the polygon builder's isolation test): one buffer per thread, kept from run to run while
// it is at most kKeptScratchBytes. Its pages stay in place between runs, so a series of runs fills no
// fresh pages for its scratch. (Large blocks given back to the common store are marked free to the
// system, which may take their pages back as soon as memory runs short.) A lease taken while the
// thread's buffer is out, or larger than the bound, gets memory of its own for its lifetime.

#include <cstddef>

namespace platform {

inline constexpr size_t kKeptScratchBytes = size_t(64) << 20;

class ScratchLease {
 public:
  // Room for `bytes`, contents unspecified; Data() is null when the memory is not there.
  explicit ScratchLease(size_t bytes);
  ~ScratchLease();
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  void* Data() const { return data_; }

 private:
  void* data_ = nullptr;
  size_t ownBytes_ = 0;  // memory of the lease's own; 0 when the thread's buffer is lent
};

}  // namespace platform
