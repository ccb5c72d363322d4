#include "platform/base/small_blocks.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/base/large_memory.h"
#include "platform/base/threads.h"

#if defined(__SANITIZE_ADDRESS__)
#define SMALL_BLOCKS_USE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SMALL_BLOCKS_USE_HEAP 1
#endif
#endif

namespace platform {

namespace {

// A large block is cut into spans of 64 KiB, each carved into the pieces of one size while it holds
// any: the sizes share the block's huge pages, so a structure of a few megabytes fills a block or two
// rather than a block for every size it uses, and a span whose last piece goes serves any size next.
constexpr size_t kBlockBytes = kLargePageBytes;
constexpr size_t kSpanShift = 16;
constexpr size_t kSpanBytes = size_t(1) << kSpanShift;
constexpr size_t kSpans = kBlockBytes / kSpanBytes;
static_assert(kSpans == 32, "a block's free spans are one 32-bit mask");
static_assert(kSmallBlockMax <= kSpanBytes / 2, "a span holds at least two pieces");

constexpr size_t ClassCount() {
  size_t n = 0;
  for (size_t s = kSmallBlockMin; s <= kSmallBlockMax; s <<= 1) ++n;
  return n;
}
constexpr size_t kClasses = ClassCount();

size_t ClassOf(size_t bytes) {
  size_t c = 0;
  while ((kSmallBlockMin << c) < bytes) ++c;
  return c;
}

// A span in use: its pieces from `base` on. Freed pieces form a list through their own first words;
// pieces from `bump` on were never handed out.
struct Span {
  Span* prev;  // among its size's spans with a free piece
  Span* next;
  char* base;
  void* free;
  uint32_t piece_bytes;
  uint32_t pieces;
  uint32_t live;
  uint32_t bump;
  uint32_t size_class;
  bool listed;
};

// The head of a large block, at its start (span 0's pieces begin after it).
struct Block {
  Block* prev;  // among the blocks with a free span
  Block* next;
  uint32_t free_spans;  // a set bit: the span is free
  bool listed;
  Span spans[kSpans];
};
constexpr size_t kHeadBytes = (sizeof(Block) + 63) / 64 * 64;
static_assert(kHeadBytes + kSmallBlockMax <= kSpanBytes, "span 0 holds a piece of every size");

struct Heap {
  CSpinLock lock;
  Span* open[kClasses] = {};  // per size, the spans with a free piece, the one to fill first in front
  Block* blocks = nullptr;    // the blocks with a free span
  uint64_t block_count = 0;
  uint64_t empty_blocks = 0;  // blocks with every span free (at most one is kept)
  uint64_t live = 0;
};

// Trivially destructible, so pieces freed while the program ends still find their heap.
constinit Heap g_heap;

template <typename T>
void Unlink(T* item, T** head) {
  if (!item->listed) return;
  if (item->prev) item->prev->next = item->next;
  else *head = item->next;
  if (item->next) item->next->prev = item->prev;
  item->prev = item->next = nullptr;
  item->listed = false;
}

template <typename T>
void PushFront(T* item, T** head) {
  if (item->listed) return;
  item->prev = nullptr;
  item->next = *head;
  if (item->next) item->next->prev = item;
  *head = item;
  item->listed = true;
}

constexpr uint32_t kAllSpans = ~uint32_t(0);

Block* NewBlock() {
  void* memory = TakeLargeBlock(kBlockBytes);
  if (!memory) return nullptr;
  auto* b = new (memory) Block{};
  b->free_spans = kAllSpans;
  ++g_heap.block_count;
  ++g_heap.empty_blocks;
  PushFront(b, &g_heap.blocks);
  return b;
}

// A free span set up for pieces of class `c`, listed as open; null when the memory is not there.
Span* TakeSpan(size_t c) {
  Block* b = g_heap.blocks;
  if (!b && !(b = NewBlock())) return nullptr;
  if (b->free_spans == kAllSpans) --g_heap.empty_blocks;
  const uint32_t index = uint32_t(__builtin_ctz(b->free_spans));
  b->free_spans &= ~(uint32_t(1) << index);
  if (b->free_spans == 0) Unlink(b, &g_heap.blocks);
  Span* s = &b->spans[index];
  const size_t start = index == 0 ? kHeadBytes : size_t(index) << kSpanShift;
  const size_t end = size_t(index + 1) << kSpanShift;
  const size_t piece = kSmallBlockMin << c;
  *s = Span{};
  s->base = reinterpret_cast<char*>(b) + start;
  s->piece_bytes = uint32_t(piece);
  s->pieces = uint32_t((end - start) / piece);
  s->size_class = uint32_t(c);
  PushFront(s, &g_heap.open[c]);
  return s;
}

void ReleaseSpan(Block* b, uint32_t index) {
  b->free_spans |= uint32_t(1) << index;
  PushFront(b, &g_heap.blocks);
  if (b->free_spans == kAllSpans && ++g_heap.empty_blocks > 1) {
    Unlink(b, &g_heap.blocks);
    --g_heap.empty_blocks;
    --g_heap.block_count;
    GiveLargeBlock(b, kBlockBytes);
  }
}

void* AllocateIn(size_t c) {
  const std::lock_guard<CSpinLock> guard(g_heap.lock);
  Span* s = g_heap.open[c];
  if (!s && !(s = TakeSpan(c))) return nullptr;
  void* p;
  if (s->free) {
    p = s->free;
    s->free = *static_cast<void**>(p);
  } else {
    p = s->base + size_t(s->bump++) * s->piece_bytes;
  }
  ++s->live;
  ++g_heap.live;
  if (!s->free && s->bump == s->pieces) Unlink(s, &g_heap.open[c]);
  return p;
}

void FreeIn(void* p) {
  auto* b = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlockBytes - 1));
  const uint32_t index = uint32_t((reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(b)) >> kSpanShift);
  Span* s = &b->spans[index];
  const std::lock_guard<CSpinLock> guard(g_heap.lock);
  *static_cast<void**>(p) = s->free;
  s->free = p;
  --g_heap.live;
  if (--s->live == 0) {
    Unlink(s, &g_heap.open[s->size_class]);
    ReleaseSpan(b, index);
    return;
  }
  PushFront(s, &g_heap.open[s->size_class]);
}

}  // namespace

void* AllocateSmallBlock(size_t bytes) noexcept {
  if (bytes == 0) bytes = 1;
#ifdef SMALL_BLOCKS_USE_HEAP
  // Aligned as the pieces are (a tree node asks for its cache line).
  return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
#else
  if (bytes > kSmallBlockMax) return AllocateLargeArray(bytes);
  return AllocateIn(ClassOf(bytes));
#endif
}

void FreeSmallBlock(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
#ifdef SMALL_BLOCKS_USE_HEAP
  std::free(p);
#else
  if (bytes > kSmallBlockMax) return FreeLargeArray(p, bytes);
  FreeIn(p);
#endif
}

SmallBlockStats GetSmallBlockStats() noexcept {
  SmallBlockStats s;
#ifndef SMALL_BLOCKS_USE_HEAP
  const std::lock_guard<CSpinLock> guard(g_heap.lock);
  s.large_blocks = g_heap.block_count;
  s.live = g_heap.live;
#endif
  return s;
}

}  // namespace platform
