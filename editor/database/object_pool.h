#pragma once
// Where layout objects live: pools of fixed-size slots, one per 16-byte size class, in 2 MiB blocks
// taken straight from the system and marked for huge pages. A cell of a million boxes then fills a few
// dozen huge pages instead of faulting in sixteen thousand small ones, which is most of the cost of
// building or swapping in a big cell. Freed slots are kept in a bitmap beside their block (never inside
// the freed memory), so the pages of freed objects can be handed back to the system at any time
// (ReleaseFreePages), and a block whose last object goes is returned whole.
//
// Thread-safe. Under AddressSanitizer the pools step aside and every object comes from the ordinary
// heap, so use-after-free and leaks are still found.

#include <cstddef>
#include <cstdint>

namespace object_pool {

// Objects up to this size are pooled; larger ones come from the heap.
inline constexpr size_t kLargestPooled = 256;

// A slot of at least `size` bytes, 16-byte aligned; null when the memory is not there.
void* Allocate(size_t size) noexcept;
// Frees a slot of Allocate (null is ignored); `size` is the size it was asked with.
void Free(void* p, size_t size) noexcept;

// Hands back to the system every page that holds no live object (the next use of such a page reads
// zeros and takes a fresh page), and every block held empty.
void ReleaseFreePages() noexcept;

// False when the pools step aside (AddressSanitizer builds): Allocate and Free are then the heap's.
bool Enabled() noexcept;

struct Stats {
  uint64_t blocks = 0;          // blocks taken from the system
  uint64_t live_objects = 0;    // slots in use
  uint64_t released_pages = 0;  // pages of live blocks given back by ReleaseFreePages
};
Stats GetStats() noexcept;

}  // namespace object_pool
