#pragma once
// Scratch memory of the engine's long sorts and of the builder's isolation test: one buffer per thread,
// kept from operation to operation while it is at most kKeptScratchBytes. Its pages stay in place
// between runs, so a run of operations fills no fresh pages for its sorts. (Large blocks given back to
// the common store are marked free to the system, which may take their pages back as soon as memory
// runs short, and the sweep's large pools pass through the same store.) A lease taken while the
// thread's buffer is out, or larger than the bound, gets memory of its own for its lifetime.

#include <cstddef>

namespace geometry {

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

}  // namespace geometry
