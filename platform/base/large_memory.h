#pragma once
// Memory taken straight from the system for big, short-lived or pooled data: whole 2 MiB pieces,
// aligned to one and marked for huge pages, so that filling tens of megabytes costs a few page faults
// rather than thousands, and given back to the system the moment it is released (not kept by the heap).
// Where huge pages are not available the memory is the same, only slower to fill.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr size_t kLargePageBytes = size_t(2) << 20;

// `bytes` rounded up to whole 2 MiB pieces, 2 MiB-aligned, zero-filled on first touch. Null when the
// system has no such memory.
void* MapLargeBlock(size_t bytes);
// Releases a block of MapLargeBlock with the size it was asked with.
void UnmapLargeBlock(void* block, size_t bytes);

// A block like MapLargeBlock's, but taken from the large blocks given back (below) when one fits, so
// its contents are unspecified: for pools and block lists that set up what they read. Filling a kept
// block costs no page faults, and no search of the system for free huge pages. GiveLargeBlock keeps it
// for the next taker (up to the bound of the kept blocks), given the size it was taken with.
void* TakeLargeBlock(size_t bytes);
void GiveLargeBlock(void* block, size_t bytes);

// `bytes` rounded up to whole pages, its pages filled by the system before it returns (zeros): a page
// first touched by the program costs a fault of its own, many times the cost of filling it here. For
// blocks the program fills at once, from tens of kilobytes to a few megabytes. Null when the system has
// no such memory.
void* MapFilledBlock(size_t bytes);
// Releases a block of MapFilledBlock with the size it was asked with.
void UnmapFilledBlock(void* block, size_t bytes);
// Fills the pages of a range of mapped memory ahead of its use (a hint: where the system cannot, the
// pages are filled as they are touched).
void FillPages(void* data, size_t bytes);

// Marks the whole 2 MiB pieces inside a range of heap memory for huge pages (a hint; nothing changes
// in what the range holds).
void AdviseHugePages(void* data, size_t bytes);
// Gives the system pages wholly inside the range back; they read as zeros when touched again.
void DiscardPages(void* data, size_t bytes);
size_t SystemPageBytes();

// Arrays from this size on come from large blocks, smaller ones from the heap (a small array would
// take a whole 2 MiB piece).
inline constexpr size_t kLargeArrayBytes = 2 * kLargePageBytes;
// Memory for one array of `bytes` (a large block or the heap by its size), its contents unspecified.
// Null when the memory is not there. FreeLargeArray takes it back given the same size; large blocks
// given back are kept, up to a bound, for the next arrays and pool blocks, so that a run of operations
// fills pages that are already there (the system may take kept pages back when it runs short).
void* AllocateLargeArray(size_t bytes);
void FreeLargeArray(void* data, size_t bytes);

// Arrays that exist only a few at a time and that a command over many objects fills at once (a cell's
// selection tables) take large blocks from this smaller size on. Where the first touch of a small page
// is slow (tens of microseconds under some hypervisors, against well under one for a whole huge page
// per small page's worth), a quarter of a mebibyte filled a small page at a time costs more than a
// whole huge page, and a kept block costs neither; at most one block's room is left unused per array.
inline constexpr size_t kFewArrayBytes = size_t(256) << 10;
// As AllocateLargeArray and FreeLargeArray, large blocks from `from` bytes on (the same on both calls).
void* AllocateLargeArray(size_t bytes, size_t from);
void FreeLargeArray(void* data, size_t bytes, size_t from);

// A standard allocator over AllocateLargeArray: a vector of millions of items fills with few page
// faults, and its old storage goes back to the system when it grows. Large blocks from kFrom bytes on.
template <typename T, size_t kFrom = kLargeArrayBytes>
struct CLargeAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = CLargeAllocator<U, kFrom>;
  };
  CLargeAllocator() = default;
  template <typename U>
  CLargeAllocator(const CLargeAllocator<U, kFrom>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* p = AllocateLargeArray(n * sizeof(T), kFrom);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { FreeLargeArray(p, n * sizeof(T), kFrom); }
  template <typename U>
  bool operator==(const CLargeAllocator<U, kFrom>&) const {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, CLargeAllocator<T>>;
// For the arrays of kFewArrayBytes.
template <typename T>
using FewLargeVector = std::vector<T, CLargeAllocator<T, kFewArrayBytes>>;

// A standard allocator over one of the array kinds below: its taking and freeing functions.
template <typename T, void* (*Take)(size_t), void (*Give)(void*, size_t)>
struct CArrayKindAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = CArrayKindAllocator<U, Take, Give>;
  };
  CArrayKindAllocator() = default;
  template <typename U>
  CArrayKindAllocator(const CArrayKindAllocator<U, Take, Give>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* p = Take(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { Give(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const CArrayKindAllocator<U, Take, Give>&) const {
    return true;
  }
};

// Arrays that a command takes and drops again at once, of tens of kilobytes up to a few mebibytes (a
// move's displacements, the objects an undo met): from kKeptArrayBytes on, their blocks are kept when
// freed, a few of each power-of-two size, and handed out again, so that the next command writes into
// pages that are there already. From the heap, such an array lies at the heap's top when it is freed and
// goes back to the system with it, and the next command faults the same room in again, page by page.
// From kLargeArrayBytes on they are large arrays; smaller ones come from the heap. Freed by size.
inline constexpr size_t kKeptArrayBytes = size_t(64) << 10;
void* AllocateKeptArray(size_t bytes);
void FreeKeptArray(void* data, size_t bytes);

template <typename T>
using CKeptAllocator = CArrayKindAllocator<T, AllocateKeptArray, FreeKeptArray>;

template <typename T>
using KeptVector = std::vector<T, CKeptAllocator<T>>;

// As AllocateLargeArray and FreeLargeArray, but a fresh large block is not marked for huge pages: for
// arrays filled once and dropped by the same operation. Where huge pages are handed out from memory
// the system has not touched for a while, each one costs its 2 MiB cleared at once, touched or not,
// and clearing it can take longer than small pages faulted in one by one (where the first touch of
// fresh memory is slow, as under some hypervisors).
void* AllocatePlainArray(size_t bytes);
void FreePlainArray(void* data, size_t bytes);

template <typename T>
using CPlainAllocator = CArrayKindAllocator<T, AllocatePlainArray, FreePlainArray>;

template <typename T>
using PlainVector = std::vector<T, CPlainAllocator<T>>;

// Arrays filled as soon as they are taken (an array grown by doubling holds half its room the moment it
// is made): from kFilledArrayBytes on their pages are filled by the system when mapped (MapFilledBlock),
// from kLargeArrayBytes on they are large arrays; smaller ones come from the heap. Freed by size.
inline constexpr size_t kFilledArrayBytes = size_t(64) << 10;
void* AllocateFilledArray(size_t bytes);
void FreeFilledArray(void* data, size_t bytes);

template <typename T>
using CFilledAllocator = CArrayKindAllocator<T, AllocateFilledArray, FreeFilledArray>;

template <typename T>
using FilledVector = std::vector<T, CFilledAllocator<T>>;

// The blocks of a pool of fixed-size items, freed together: the first block holds `first_items`, each
// next one twice as many, up to one large block (2 MiB, or `first_items` items where those are more).
// A small pool stays small, and a pool of millions of items first-touches its memory a huge page at a
// time.
class CPoolBlocks {
 public:
  // kAvailable: a fresh large block is not marked for huge pages and its pages are filled before Add
  // returns; the system gives a huge page where one is free and small pages where none is, instead of
  // compacting memory at the first touch to make one. When the file cache holds nearly all memory that
  // compaction stalls a fill of tens of megabytes by tens of milliseconds, more than small pages cost.
  // A kept block handed out loses its mark for the same reason, and gets it back when released. For
  // pools that set up each whole block as they take it.
  enum class Pages { kHuge, kAvailable };
  explicit CPoolBlocks(size_t first_items = 64, Pages pages = Pages::kHuge)
      : first_items_(first_items ? first_items : 1), pages_(pages) {}
  ~CPoolBlocks() { Release(); }
  CPoolBlocks(const CPoolBlocks&) = delete;
  CPoolBlocks& operator=(const CPoolBlocks&) = delete;

  // A new block for items of `item_bytes` (the same on every call), with `*count` items; null when the
  // memory is not there.
  void* Add(size_t item_bytes, size_t* count);
  void Release();
  size_t Count() const { return blocks_.size(); }
  void* Data(size_t block) const { return blocks_[block].data; }
  size_t Items(size_t block) const { return blocks_[block].items; }

 private:
  struct Block {
    void* data;
    size_t items;
    size_t mapped_bytes;  // a large block's size; 0 for heap memory
  };
  size_t first_items_;
  Pages pages_;
  std::vector<Block> blocks_;
};

// A byte buffer of fixed capacity in large-array memory (a large block from kLargeArrayBytes on).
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

// A whole file read into large-array memory, for readers that walk a text of hundreds of MB: one copy
// from the page cache and few page faults.
class CLargeFileText {
 public:
  // False with `*error` naming the file when it cannot be opened or read, or the memory is not there;
  // the text is then empty.
  bool Read(const std::string& path, std::string* error);
  void Reset();
  std::string_view View() const { return {buffer_.Data(), size_}; }

 private:
  CLargeBuffer buffer_;
  size_t size_ = 0;
};

}  // namespace platform
