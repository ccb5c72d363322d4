#include "editor/database/object_pool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "platform/base/large_memory.h"
#include "platform/base/threads.h"

#if defined(__SANITIZE_ADDRESS__)
#define OBJECT_POOL_USE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OBJECT_POOL_USE_HEAP 1
#endif
#endif

namespace object_pool {

namespace {

constexpr size_t kBlockBytes = platform::kLargePageBytes;
constexpr size_t kGranule = 16;
constexpr size_t kClasses = kLargestPooled / kGranule;
constexpr size_t kMaxSlots = kBlockBytes / kGranule;
constexpr size_t kMaxPages = kBlockBytes / 4096;

struct Pool;

// The head of a block; its slots follow. A set bit in `free_bits` is a freed slot below `bump`; slots
// from `bump` on were never handed out.
struct Block {
  Pool* pool;
  Block* prev;  // among the pool's blocks with a free slot
  Block* next;
  Block* all_prev;  // among all the pool's blocks
  Block* all_next;
  uint32_t slot_bytes;
  uint32_t slot_count;
  uint32_t first_offset;  // of slot 0, from the block's start
  uint32_t live;
  uint32_t bump;
  uint32_t freed;  // set bits in free_bits
  uint32_t hint;   // no set bit in a word below this
  bool listed;     // in the pool's list of blocks with a free slot
  uint16_t page_live[kMaxPages];  // live slots touching each page
  uint64_t released[kMaxPages / 64];
  uint64_t free_bits[kMaxSlots / 64];
};

struct Pool {
  platform::CSpinLock lock;
  Block* open = nullptr;  // blocks with a free slot, the one to fill first in front
  Block* all = nullptr;
  uint64_t blocks = 0;
  uint64_t live = 0;
};

// Trivially destructible, so objects freed while the program ends still find their pool.
constinit Pool g_pools[kClasses];

size_t PageShift() {
  static const size_t shift = [] {
    size_t page = platform::SystemPageBytes(), s = 0;
    while ((size_t(1) << s) < page) ++s;
    return s < 12 ? size_t(12) : s;
  }();
  return shift;
}

void Unlink(Block* b) {
  if (!b->listed) return;
  if (b->prev) b->prev->next = b->next;
  else b->pool->open = b->next;
  if (b->next) b->next->prev = b->prev;
  b->prev = b->next = nullptr;
  b->listed = false;
}

void PushFront(Block* b) {
  if (b->listed) return;
  b->prev = nullptr;
  b->next = b->pool->open;
  if (b->next) b->next->prev = b;
  b->pool->open = b;
  b->listed = true;
}

Block* NewBlock(Pool* pool, size_t slot_bytes) {
  // A block given back earlier fills without page faults; its head is cleared, the slots are set up
  // by whoever takes them.
  void* memory = platform::TakeLargeBlock(kBlockBytes);
  if (!memory) return nullptr;
  std::memset(memory, 0, sizeof(Block));
  auto* b = static_cast<Block*>(memory);
  b->pool = pool;
  b->slot_bytes = uint32_t(slot_bytes);
  b->first_offset = uint32_t((sizeof(Block) + 63) / 64 * 64);
  b->slot_count = uint32_t((kBlockBytes - b->first_offset) / slot_bytes);
  b->all_next = pool->all;
  if (pool->all) pool->all->all_prev = b;
  pool->all = b;
  ++pool->blocks;
  PushFront(b);
  return b;
}

void DropBlock(Block* b) {
  Pool* pool = b->pool;
  Unlink(b);
  if (b->all_prev) b->all_prev->all_next = b->all_next;
  else pool->all = b->all_next;
  if (b->all_next) b->all_next->all_prev = b->all_prev;
  --pool->blocks;
  platform::GiveLargeBlock(b, kBlockBytes);
}

// Counts the slot in (+1) or out (-1) of the pages it touches.
void TouchPages(Block* b, uint32_t slot, int delta) {
  const size_t shift = PageShift();
  const size_t start = b->first_offset + size_t(slot) * b->slot_bytes;
  const size_t first = start >> shift, last = (start + b->slot_bytes - 1) >> shift;
  for (size_t p = first; p <= last; ++p) {
    b->page_live[p] = uint16_t(b->page_live[p] + delta);
    if (delta > 0) b->released[p >> 6] &= ~(uint64_t(1) << (p & 63));
  }
}

void* AllocateIn(Pool* pool, size_t slot_bytes) {
  const std::lock_guard<platform::CSpinLock> guard(pool->lock);
  Block* b = pool->open;
  if (!b && !(b = NewBlock(pool, slot_bytes))) return nullptr;
  uint32_t slot;
  if (b->freed > 0) {
    uint32_t w = b->hint;
    while (b->free_bits[w] == 0) ++w;
    b->hint = w;
    const uint32_t bit = uint32_t(__builtin_ctzll(b->free_bits[w]));
    b->free_bits[w] &= b->free_bits[w] - 1;
    slot = w * 64 + bit;
    --b->freed;
  } else {
    slot = b->bump++;
  }
  ++b->live;
  ++pool->live;
  TouchPages(b, slot, +1);
  if (b->freed == 0 && b->bump == b->slot_count) Unlink(b);
  return reinterpret_cast<char*>(b) + b->first_offset + size_t(slot) * b->slot_bytes;
}

}  // namespace

void* Allocate(size_t size) noexcept {
#ifdef OBJECT_POOL_USE_HEAP
  return std::malloc(size ? size : 1);
#else
  if (size == 0) size = 1;
  if (size > kLargestPooled) return std::malloc(size);
  const size_t index = (size + kGranule - 1) / kGranule - 1;
  return AllocateIn(&g_pools[index], (index + 1) * kGranule);
#endif
}

void Free(void* p, size_t size) noexcept {
  if (!p) return;
#ifdef OBJECT_POOL_USE_HEAP
  (void)size;
  std::free(p);
#else
  if (size > kLargestPooled) return std::free(p);
  auto* b = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlockBytes - 1));
  Pool* pool = b->pool;
  const std::lock_guard<platform::CSpinLock> guard(pool->lock);
  const uint32_t slot = uint32_t((static_cast<char*>(p) - reinterpret_cast<char*>(b) - b->first_offset) / b->slot_bytes);
  b->free_bits[slot / 64] |= uint64_t(1) << (slot % 64);
  if (slot / 64 < b->hint) b->hint = slot / 64;
  ++b->freed;
  --b->live;
  --pool->live;
  TouchPages(b, slot, -1);
  if (b->live == 0 && pool->blocks > 1) {
    DropBlock(b);
    return;
  }
  PushFront(b);
#endif
}

void ReleaseFreePages() noexcept {
#ifndef OBJECT_POOL_USE_HEAP
  const size_t shift = PageShift();
  for (Pool& pool : g_pools) {
    const std::lock_guard<platform::CSpinLock> guard(pool.lock);
    for (Block* b = pool.all; b;) {
      Block* next = b->all_next;
      if (b->live == 0) {
        DropBlock(b);
        b = next;
        continue;
      }
      // Pages wholly after the head and before the untouched end, holding no live slot.
      const size_t first = (b->first_offset + (size_t(1) << shift) - 1) >> shift;
      const size_t end = (b->first_offset + size_t(b->bump) * b->slot_bytes + (size_t(1) << shift) - 1) >> shift;
      size_t run = 0;
      auto flush = [&](size_t p) {
        if (run == 0) return;
        platform::DiscardPages(reinterpret_cast<char*>(b) + ((p - run) << shift), run << shift);
        run = 0;
      };
      for (size_t p = first; p < end; ++p) {
        const bool gone = b->released[p >> 6] & (uint64_t(1) << (p & 63));
        if (b->page_live[p] == 0 && !gone) {
          b->released[p >> 6] |= uint64_t(1) << (p & 63);
          ++run;
        } else {
          flush(p);
        }
      }
      flush(end);
      b = next;
    }
  }
#endif
}

bool Enabled() noexcept {
#ifdef OBJECT_POOL_USE_HEAP
  return false;
#else
  return true;
#endif
}

Stats GetStats() noexcept {
  Stats s;
#ifndef OBJECT_POOL_USE_HEAP
  for (Pool& pool : g_pools) {
    const std::lock_guard<platform::CSpinLock> guard(pool.lock);
    s.blocks += pool.blocks;
    s.live_objects += pool.live;
    for (Block* b = pool.all; b; b = b->all_next)
      for (uint64_t w : b->released) s.released_pages += uint64_t(__builtin_popcountll(w));
  }
#endif
  return s;
}

}  // namespace object_pool
