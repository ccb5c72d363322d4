#include "platform/base/large_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/base/file_io.h"
#include "platform/base/files.h"

namespace platform {

// A large block, marked for huge pages or not.
void* MapLargeBlock(size_t bytes, bool huge);

namespace {
size_t RoundUp(size_t bytes) { return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes; }

// Large arrays and pool blocks given back are kept, up to kKeptBytes in all, and handed out again:
// the next operation then fills memory whose pages are already there instead of waiting for the system
// to clear fresh ones (a quarter of a boolean operation on 10^5 shapes). Kept pages are marked free to
// the system, which takes them back only when it runs short. Their contents are unspecified, as any
// array of AllocateLargeArray's or pool block's are.
constexpr size_t kKeptBytes = size_t(256) << 20;

class CKeptBlocks {
 public:
  // A kept range of at least `bytes` (whole pieces), split when larger; null when none is kept.
  void* Take(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t best = ranges_.size();
    // The smallest that fits, the newest of those (its pages are the likeliest still in place).
    for (size_t i = 0; i < ranges_.size(); ++i)
      if (ranges_[i].bytes >= bytes && (best == ranges_.size() || ranges_[i].bytes <= ranges_[best].bytes)) best = i;
    if (best == ranges_.size()) return nullptr;
    Range& r = ranges_[best];
    char* block = r.start;
    r.start += bytes;
    r.bytes -= bytes;
    total_ -= bytes;
    if (r.bytes == 0) ranges_.erase(ranges_.begin() + std::ptrdiff_t(best));
    return block;
  }
  // Keeps a block of whole pieces, giving the oldest kept ones back to the system to stay in bounds.
  void Give(void* block, size_t bytes) {
    if (bytes > kKeptBytes) {
      munmap(block, bytes);
      return;
    }
#ifdef MADV_FREE
    madvise(block, bytes, MADV_FREE);
#endif
    std::lock_guard<std::mutex> lock(mutex_);
    size_t drop = 0;
    while (total_ + bytes > kKeptBytes) {
      munmap(ranges_[drop].start, ranges_[drop].bytes);
      total_ -= ranges_[drop].bytes;
      ++drop;
    }
    ranges_.erase(ranges_.begin(), ranges_.begin() + std::ptrdiff_t(drop));
    ranges_.push_back({static_cast<char*>(block), bytes});
    total_ += bytes;
  }

 private:
  struct Range {
    char* start;
    size_t bytes;
  };
  std::mutex mutex_;
  std::vector<Range> ranges_;  // oldest first
  size_t total_ = 0;
};

CKeptBlocks& Kept() {
  static CKeptBlocks* kept = new CKeptBlocks();  // never destroyed: threads may give blocks back at exit
  return *kept;
}

void* TakeReusable(size_t bytes, bool huge = true) {
  if (bytes == 0 || bytes > (SIZE_MAX >> 1)) return nullptr;
  if (void* block = Kept().Take(RoundUp(bytes))) return block;
  return MapLargeBlock(bytes, huge);
}

void GiveReusable(void* block, size_t bytes) {
  if (block && bytes) Kept().Give(block, RoundUp(bytes));
}

void* TakeAvailable(size_t bytes) {
  if (bytes == 0 || bytes > (SIZE_MAX >> 1)) return nullptr;
  const size_t size = RoundUp(bytes);
  void* block = Kept().Take(size);
  if (block) {
#ifdef MADV_NOHUGEPAGE
    // Kept blocks are marked for huge pages, and the system may have taken their pages back meanwhile:
    // filled again under the mark they would wait for compaction. Small pages are filled without.
    madvise(block, size, MADV_NOHUGEPAGE);
#endif
  } else {
    block = MapLargeBlock(size, false);
  }
  if (block) FillPages(block, size);
  return block;
}

void GiveAvailable(void* block, size_t bytes) {
  if (!block || !bytes) return;
#ifdef MADV_HUGEPAGE
  // Kept blocks are all alike to their next takers.
  madvise(block, RoundUp(bytes), MADV_HUGEPAGE);
#endif
  Kept().Give(block, RoundUp(bytes));
}

// The kept arrays' blocks, by size class: kKeptArrayBytes << c for c = 0.. below kLargeArrayBytes.
class CKeptArrays {
 public:
  static constexpr size_t kClasses = 7;  // 64 KiB to 4 MiB
  static constexpr size_t kPerClass = 2;
  static_assert((kKeptArrayBytes << (kClasses - 1)) >= kLargeArrayBytes);
  static size_t ClassOf(size_t bytes) {
    size_t c = 0;
    while ((kKeptArrayBytes << c) < bytes) ++c;
    return c;
  }
  void* Take(size_t c) {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_[c] > 0 ? blocks_[c][--count_[c]] : nullptr;
  }
  bool Give(size_t c, void* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_[c] == kPerClass) return false;
    blocks_[c][count_[c]++] = block;
    return true;
  }

 private:
  std::mutex mutex_;
  void* blocks_[kClasses][kPerClass] = {};
  size_t count_[kClasses] = {};
};

CKeptArrays& KeptArrays() {
  static CKeptArrays* kept = new CKeptArrays();  // never destroyed: arrays may be freed at exit
  return *kept;
}

}  // namespace

void* AllocateKeptArray(size_t bytes) {
  if (bytes >= kLargeArrayBytes) return AllocateLargeArray(bytes);
  if (bytes < kKeptArrayBytes) return std::malloc(bytes ? bytes : 1);
  const size_t c = CKeptArrays::ClassOf(bytes);
  if (void* block = KeptArrays().Take(c)) return block;
  return std::malloc(kKeptArrayBytes << c);
}

void FreeKeptArray(void* data, size_t bytes) {
  if (!data) return;
  if (bytes >= kLargeArrayBytes) return FreeLargeArray(data, bytes);
  if (bytes < kKeptArrayBytes || !KeptArrays().Give(CKeptArrays::ClassOf(bytes), data)) std::free(data);
}

size_t SystemPageBytes() {
  static const size_t page = [] {
    const long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? size_t(n) : size_t(4096);
  }();
  return page;
}

void* MapLargeBlock(size_t bytes) { return MapLargeBlock(bytes, true); }

void* MapLargeBlock(size_t bytes, bool huge) {
  if (bytes == 0 || bytes > (SIZE_MAX >> 1)) return nullptr;
  const size_t size = RoundUp(bytes);
  // One piece more than asked, so that an aligned start lies inside; the ends are given back.
  const size_t span = size + kLargePageBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = uintptr_t(raw);
  const uintptr_t aligned = (start + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + span, used_end = aligned + size;
  if (end > used_end) munmap(reinterpret_cast<void*>(used_end), end - used_end);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  if (huge) madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void UnmapLargeBlock(void* block, size_t bytes) {
  if (block && bytes) munmap(block, RoundUp(bytes));
}

void* MapFilledBlock(size_t bytes) {
  if (bytes == 0 || bytes > (SIZE_MAX >> 1)) return nullptr;
  const size_t page = SystemPageBytes();
  void* block = mmap(nullptr, (bytes + page - 1) / page * page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void UnmapFilledBlock(void* block, size_t bytes) {
  const size_t page = SystemPageBytes();
  if (block && bytes) munmap(block, (bytes + page - 1) / page * page);
}

void FillPages(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = SystemPageBytes();
  const uintptr_t start = (uintptr_t(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(data) + bytes) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)data, (void)bytes;
#endif
}

void AdviseHugePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const uintptr_t start = (uintptr_t(data) + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
  const uintptr_t end = (uintptr_t(data) + bytes) & ~uintptr_t(kLargePageBytes - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)data, (void)bytes;
#endif
}

void DiscardPages(void* data, size_t bytes) {
  const uintptr_t page = SystemPageBytes();
  const uintptr_t start = (uintptr_t(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(data) + bytes) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

void* TakeLargeBlock(size_t bytes) { return TakeReusable(bytes); }

void GiveLargeBlock(void* block, size_t bytes) { GiveReusable(block, bytes); }

void* AllocateLargeArray(size_t bytes) { return AllocateLargeArray(bytes, kLargeArrayBytes); }

void FreeLargeArray(void* data, size_t bytes) { FreeLargeArray(data, bytes, kLargeArrayBytes); }

void* AllocateLargeArray(size_t bytes, size_t from) {
  if (bytes >= from && bytes > 0) return TakeReusable(bytes);
  return std::malloc(bytes ? bytes : 1);
}

void FreeLargeArray(void* data, size_t bytes, size_t from) {
  if (bytes >= from && bytes > 0) return GiveReusable(data, bytes);
  std::free(data);
}

void* AllocatePlainArray(size_t bytes) {
  if (bytes >= kLargeArrayBytes) return TakeReusable(bytes, false);
  return std::malloc(bytes ? bytes : 1);
}

void FreePlainArray(void* data, size_t bytes) { FreeLargeArray(data, bytes); }

void* AllocateFilledArray(size_t bytes) {
  if (bytes >= kFilledArrayBytes && bytes < kLargeArrayBytes) return MapFilledBlock(bytes);
  return AllocateLargeArray(bytes);
}

void FreeFilledArray(void* data, size_t bytes) {
  if (bytes >= kFilledArrayBytes && bytes < kLargeArrayBytes) return UnmapFilledBlock(data, bytes);
  FreeLargeArray(data, bytes);
}

void* CPoolBlocks::Add(size_t item_bytes, size_t* count) {
  *count = 0;
  if (item_bytes == 0) return nullptr;
  const size_t most = std::max(first_items_, kLargePageBytes / item_bytes);
  const size_t n = std::min(first_items_ << std::min<size_t>(blocks_.size(), 20), most);
  if (n > SIZE_MAX / item_bytes) return nullptr;
  const size_t bytes = n * item_bytes;
  const bool large = n == most;
  void* data = !large ? std::malloc(bytes) : pages_ == Pages::kAvailable ? TakeAvailable(bytes) : TakeReusable(bytes);
  if (!data) return nullptr;
  blocks_.push_back({data, n, large ? bytes : 0});
  *count = n;
  return data;
}

void CPoolBlocks::Release() {
  for (const Block& b : blocks_) {
    if (b.mapped_bytes) {
      if (pages_ == Pages::kAvailable) GiveAvailable(b.data, b.mapped_bytes);
      else GiveReusable(b.data, b.mapped_bytes);
    } else {
      std::free(b.data);
    }
  }
  blocks_.clear();
}

bool CLargeBuffer::Allocate(size_t bytes) {
  Reset();
  if (bytes == 0) return true;
  data_ = static_cast<char*>(AllocateLargeArray(bytes));
  if (!data_) return false;
  capacity_ = bytes;
  return true;
}

void CLargeBuffer::Reset() {
  FreeLargeArray(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
}

void CLargeFileText::Reset() {
  buffer_.Reset();
  size_ = 0;
}

bool CLargeFileText::Read(const std::string& path, std::string* error) {
  Reset();
  const auto take = [&](size_t bytes) {
    if (buffer_.Allocate(bytes)) return true;
    if (error) *error = "Cannot read '" + path + "': out of memory";
    return false;
  };
  CBinaryFileReader file;
  if (!file.Open(path, error)) return false;
  if (file.Size() == 0) {
    // No size to go by (an empty file, or one that only tells its length by its end).
    std::string text;
    if (!ReadWholeFile(path, &text, error)) return false;
    if (text.empty()) return true;
    if (!take(text.size())) return false;
    size_ = text.copy(buffer_.Data(), text.size());
    return true;
  }
  if (!take(size_t(file.Size()))) return false;
  size_ = file.Read(buffer_.Data(), buffer_.Capacity());  // fewer when the file shrank meanwhile
  if (file.Failed()) {
    if (error) *error = file.Error();
    Reset();
    return false;
  }
  return true;
}

}  // namespace platform
