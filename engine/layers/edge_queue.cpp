#include "engine/layers/edge_queue.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "geometry/exact_math.h"
#include "geometry/radix_sort.h"
#include "platform/base/files.h"
#include "platform/base/large_memory.h"
#include "platform/base/mapped_file.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

constexpr size_t kRecordSize = sizeof(EdgeRecord);
// Buffers start small and double up to the capacity rule; reads move at most this many records a chunk.
constexpr size_t kFirstBufferRecords = 1024;
constexpr size_t kMaxChunkRecords = 1 << 16;
// From this many records on, a geometric sort of whole-number ends goes by radix.
constexpr size_t kRadixSortRecords = 2048;

std::atomic<uint64_t> g_next_queue_unique{1};

// Buffers from 2 MiB on live in their own large blocks (marked for huge pages) and grow by remapping:
// the first touch of fresh memory is the dearest part of filling a big queue, and a huge page takes it
// 512 pages at a time.
constexpr size_t kHugeBytes = platform::kLargePageBytes;

// Buffers from 64 KiB to 2 MiB live in mappings of whole pages, filled by the system when mapped: a
// page touched for the first time costs a fault each, many times the cost of the page filled in the
// same call as its neighbours. Smaller buffers come from the heap.
constexpr size_t kMidBytes = size_t(64) << 10;

size_t MappedBytes(size_t bytes) {
  if (bytes >= kHugeBytes) return (bytes + kHugeBytes - 1) / kHugeBytes * kHugeBytes;
  const size_t page = platform::SystemPageBytes();
  return (bytes + page - 1) / page * page;
}

void* MapBlock(size_t mapped) {
  return mapped >= kHugeBytes ? platform::MapLargeBlock(mapped) : platform::MapFilledBlock(mapped);
}

void UnmapBlock(void* block, size_t mapped) {
  if (mapped >= kHugeBytes) platform::UnmapLargeBlock(block, mapped);
  else platform::UnmapFilledBlock(block, mapped);
}

// Released large blocks are kept, up to a bound, for the next queues and sort keys: an operation's
// queues follow one another with blocks of the same few sizes, and a kept block is filled again without
// the kernel zeroing it first, which otherwise costs as much as filling it. Every large block in use is
// registered with its mapped size, since a kept block may be larger than its new owner asked for.
// Blocks of the largest queues are not kept: each is filled once an operation, and holding them idle
// would raise the run's peak memory by their size.
constexpr size_t kKeptBytesLimit = size_t(128) << 20;
constexpr size_t kKeptBlockBytesLimit = size_t(64) << 20;
constexpr size_t kKeptBlocksLimit = 16;

struct LargeBlocks {
  std::mutex mutex;
  std::unordered_map<void*, size_t> live;        // block -> mapped bytes
  std::vector<std::pair<void*, size_t>> kept;    // released, mapped bytes
  size_t kept_bytes = 0;
};

LargeBlocks& Blocks() {
  static LargeBlocks* blocks = new LargeBlocks;  // outlives every queue, static ones included
  return *blocks;
}

// A kept block of at least `bytes` (the largest when `largest`, for a buffer that will grow; else the
// smallest that holds it), registered as in use; null when none holds it.
void* TakeKeptBlock(size_t bytes, bool largest) {
  const size_t want = MappedBytes(bytes);
  LargeBlocks& b = Blocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  size_t pick = b.kept.size();
  for (size_t i = 0; i < b.kept.size(); ++i) {
    const size_t have = b.kept[i].second;
    if (have < want) continue;
    if (pick == b.kept.size() || (largest ? have > b.kept[pick].second : have < b.kept[pick].second)) pick = i;
  }
  if (pick == b.kept.size()) return nullptr;
  const auto block = b.kept[pick];
  b.kept.erase(b.kept.begin() + long(pick));
  b.kept_bytes -= block.second;
  b.live[block.first] = block.second;
  return block.first;
}

// A kept block (as TakeKeptBlock) or a new mapping of at least `bytes`. Null when the system has no
// memory.
void* TakeLargeBlock(size_t bytes, bool largest) {
  if (void* kept = TakeKeptBlock(bytes, largest)) return kept;
  const size_t want = MappedBytes(bytes);
  LargeBlocks& b = Blocks();
  void* p = MapBlock(want);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> lock(b.mutex);
  b.live[p] = want;
  return p;
}

// The mapped size of a large block in use, 0 for any other block.
size_t LargeBlockBytes(void* block) {
  if (!block) return 0;
  LargeBlocks& b = Blocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  const auto it = b.live.find(block);
  return it == b.live.end() ? 0 : it->second;
}

// Keeps a released large block, smaller kept ones making room for it, or gives it back to the system.
void ReleaseLargeBlock(void* block) {
  LargeBlocks& b = Blocks();
  std::vector<std::pair<void*, size_t>> dropped;
  {
    std::lock_guard<std::mutex> lock(b.mutex);
    const auto it = b.live.find(block);
    if (it == b.live.end()) return;
    const size_t bytes = it->second;
    b.live.erase(it);
    if (bytes > kKeptBlockBytesLimit) {
      dropped.push_back({block, bytes});
    } else {
      while (!b.kept.empty() && (b.kept_bytes + bytes > kKeptBytesLimit || b.kept.size() >= kKeptBlocksLimit)) {
        size_t smallest = 0;
        for (size_t i = 1; i < b.kept.size(); ++i)
          if (b.kept[i].second < b.kept[smallest].second) smallest = i;
        dropped.push_back(b.kept[smallest]);
        b.kept_bytes -= b.kept[smallest].second;
        b.kept.erase(b.kept.begin() + long(smallest));
      }
      b.kept.push_back({block, bytes});
      b.kept_bytes += bytes;
    }
  }
  for (const auto& d : dropped) UnmapBlock(d.first, d.second);
}

// Resizes a buffer block holding `old_bytes` (0: none) to hold `bytes`, keeping min of both; null when
// no memory. Small blocks come from malloc, large ones from their own mappings; a large block that
// already holds `bytes` stays as it is. A buffer that will grow takes the largest kept block, one of
// its final size (a reading chunk) the smallest that holds it.
void* ResizeBlock(void* block, size_t old_bytes, size_t bytes, bool will_grow) {
  const size_t mapped = LargeBlockBytes(block);
  if (mapped == 0 && bytes < kMidBytes) return std::realloc(block, bytes);
  if (mapped >= bytes) return block;
  if (mapped > 0) {
    // A kept block that holds the new size spares the fresh pages (copying is cheaper than their
    // first touch); else the mapping grows in place or moves.
    if (void* kept = TakeKeptBlock(bytes, will_grow)) {
      std::memcpy(kept, block, std::min(old_bytes, bytes));
      ReleaseLargeBlock(block);
      return kept;
    }
    const size_t grown = MappedBytes(bytes);
    if (mapped < kHugeBytes && grown >= kHugeBytes) {
      // From a page block to a large one: the copy is small beside the huge pages it gains.
      void* p = TakeLargeBlock(bytes, will_grow);
      if (!p) return nullptr;
      std::memcpy(p, block, std::min(old_bytes, bytes));
      ReleaseLargeBlock(block);
      return p;
    }
    void* p = nullptr;
    {
      // The move and the register change under one lock: a block moved away frees its old address,
      // where another thread's new mapping may land and be registered; erasing the old address after
      // that would drop the other block's entry (it would then be freed as heap memory).
      LargeBlocks& b = Blocks();
      std::lock_guard<std::mutex> lock(b.mutex);
      p = mremap(block, mapped, grown, MREMAP_MAYMOVE);
      if (p == MAP_FAILED) return nullptr;
      b.live.erase(block);
      b.live[p] = grown;
    }
    if (grown < kHugeBytes) platform::FillPages(static_cast<char*>(p) + mapped, grown - mapped);
    else platform::AdviseHugePages(p, grown);
    return p;
  }
  void* p = TakeLargeBlock(bytes, will_grow);
  if (!p) return nullptr;
  if (block) std::memcpy(p, block, std::min(old_bytes, bytes));
  std::free(block);
  return p;
}

// A block for a scratch array of `bytes`, released by FreeBlock.
void* ScratchBlock(size_t bytes) { return bytes >= kMidBytes ? TakeLargeBlock(bytes, false) : std::malloc(bytes); }

void FreeBlock(void* block, size_t) {
  if (!block) return;
  if (LargeBlockBytes(block) > 0) {
    ReleaseLargeBlock(block);
  } else {
    std::free(block);
  }
}

bool WriteAll(std::FILE* file, const void* data, size_t records) {
  return records == 0 || std::fwrite(data, kRecordSize, records, file) == records;
}

bool WriteCount(std::FILE* file, int32_t count) {
  uint8_t bytes[4];
  std::memcpy(bytes, &count, 4);
  return std::fwrite(bytes, 1, 4, file) == 4;
}

bool ReadCount(std::FILE* file, int32_t* count) { return std::fread(count, 4, 1, file) == 1; }

bool RecordIsSound(const EdgeRecord& r) {
  return (r.dir == 1 || r.dir == 2) && std::isfinite(r.x1) && std::isfinite(r.y1) && std::isfinite(r.x2) &&
         std::isfinite(r.y2);
}

// Reads one run file in chunks for the merge.
struct RunReader {
  std::FILE* file = nullptr;
  std::vector<EdgeRecord> chunk;
  size_t next = 0;
  int32_t left = 0;
  size_t chunk_size = 1;

  bool Refill() {
    const size_t n = std::min<size_t>(chunk_size, static_cast<size_t>(left));
    chunk.resize(n);
    next = 0;
    if (n && std::fread(chunk.data(), kRecordSize, n, file) != n) return false;
    left -= static_cast<int32_t>(n);
    return true;
  }
  bool HasRecord() const { return next < chunk.size(); }
  const EdgeRecord& Current() const { return chunk[next]; }
};

// An edge stored from its left end, its direction saying which way it was drawn (1 rightwards, 2
// leftwards). Vertical edges never reach here.
EdgeRecord LeftToRight(double x1, double y1, double x2, double y2) {
  EdgeRecord r{};
  if (x1 < x2) {
    r.dir = 1, r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
  } else {
    r.dir = 2, r.x1 = x2, r.y1 = y2, r.x2 = x1, r.y2 = y1;
  }
  return r;
}

}  // namespace

bool EdgeRecordIsSound(const EdgeRecord& r) { return RecordIsSound(r); }

int CompareEdgeSlopes(const EdgeRecord& a, const EdgeRecord& b) {
  double adx = a.x2 - a.x1, ady = a.y2 - a.y1;
  double bdx = b.x2 - b.x1, bdy = b.y2 - b.y1;
  if (adx < 0) adx = -adx, ady = -ady;
  if (bdx < 0) bdx = -bdx, bdy = -bdy;
  if (adx == 0 && bdx == 0) return 0;
  // sign(ady / adx - bdy / bdx) with positive denominators.
  return SignOfCross(ady, adx, bdy, bdx);
}

bool EdgeRecordLess(int mode, const EdgeRecord& a, const EdgeRecord& b) {
  switch (mode) {
    case kSortByPolygon:
      return a.polygon < b.polygon;
    case kSortByAux:
      return a.aux < b.aux;
    case kSortByTag:
      return a.tag < b.tag;
    default:
      break;
  }
  if (a.x1 != b.x1) return a.x1 < b.x1;
  if (a.y1 != b.y1) return a.y1 < b.y1;
  const int slope = CompareEdgeSlopes(a, b);
  if (slope != 0) return slope < 0;
  if (a.dir == b.dir) return false;
  return mode == kSortGeometricDir2First ? a.dir == 2 : a.dir == 1;
}

CEdgeBufDiskQ::CEdgeBufDiskQ(uint32_t queue_number)
    : queue_number_(queue_number), unique_(g_next_queue_unique.fetch_add(1)) {}

CEdgeBufDiskQ::~CEdgeBufDiskQ() {
  DropFiles();
  FreeStorage();
}

void CEdgeBufDiskQ::Fail(const char* message, const std::string& path) {
  if (path.empty())
    LogRunMessage("%s", message);
  else
    LogRunMessage(message, path.c_str());
  failed_ = true;
  MarkRunFailed();
}

std::string CEdgeBufDiskQ::RunPath(int32_t run) const {
  return platform::JoinPath(SpillDirectory(), "disk[" + std::to_string(queue_number_) + "." +
                                                  std::to_string(unique_) + "]-" + std::to_string(run) + ".dsk");
}

std::string CEdgeBufDiskQ::MergedPath() const {
  return platform::JoinPath(SpillDirectory(),
                            "disk[" + std::to_string(queue_number_) + "." + std::to_string(unique_) + "].mgd");
}

bool CEdgeBufDiskQ::EnsureSpillFolder() {
  if (VerifyDir().empty() || !platform::CreateFolders(SpillDirectory())) {
    Fail("ERROR> CANNOT FIND DIRECTORY TO MERGE DISKS...", "");
    return false;
  }
  return true;
}

void CEdgeBufDiskQ::TrackId(int32_t polygon) {
  if (!track_id_range_) return;
  if (id_max_ == 0) {
    id_min_ = id_max_ = polygon;
    return;
  }
  id_min_ = std::min(id_min_, polygon);
  id_max_ = std::max(id_max_, polygon);
}

bool CEdgeBufDiskQ::ResizeStorage(size_t records) {
  if (records == room_) return true;
  CRunContext& run = CurrentRun();
  if (records == 0) {
    FreeStorage();
    return true;
  }
  void* grown = ResizeBlock(buffer_, room_ * kRecordSize, records * kRecordSize, state_ == State::kWrite);
  if (!grown) {
    ReportOutOfMemory();
    failed_ = true;
    return false;
  }
  run.queue_bytes += (static_cast<int64_t>(records) - static_cast<int64_t>(room_)) * int64_t(kRecordSize);
  buffer_ = static_cast<EdgeRecord*>(grown);
  room_ = records;
  size_ = std::min(size_, room_);
  return true;
}

void CEdgeBufDiskQ::FreeStorage() {
  FreeBlock(buffer_, room_ * kRecordSize);
  if (CRunContext* run = CurrentRunOrNull()) run->queue_bytes -= static_cast<int64_t>(room_) * int64_t(kRecordSize);
  buffer_ = nullptr;
  room_ = size_ = next_ = 0;
}

bool CEdgeBufDiskQ::GrowBuffer(bool* full) {
  *full = false;
  size_t want = room_ ? room_ * 2 : kFirstBufferRecords;
  want = std::min<size_t>(want, static_cast<size_t>(capacity_));
  CRunContext& run = CurrentRun();
  if (run.queue_ceiling < 0) run.queue_ceiling = FreeMemoryRecordCapacity(1, 1);
  // All live queues share the ceiling: a queue that cannot grow within it spills what it holds. An
  // empty one still gets its first block.
  const int64_t room_left = std::max<int64_t>(0, run.queue_ceiling - run.queue_bytes) / int64_t(kRecordSize);
  if (want > room_ + static_cast<size_t>(room_left)) {
    want = room_ + static_cast<size_t>(room_left);
    if (want <= room_) {
      if (size_ > 0) {
        *full = true;
        return true;
      }
      want = std::min<size_t>(kFirstBufferRecords, static_cast<size_t>(capacity_));
    }
  }
  return ResizeStorage(want);
}

namespace {

// keys[i].index: the record that goes to place i. Each cycle is walked once; a walked place points to
// itself afterwards.
template <typename Key>
void PermuteAlongCycles(EdgeRecord* records, Key* keys, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (keys[i].index == i) continue;
    const EdgeRecord held = records[i];
    size_t j = i;
    while (keys[j].index != i) {
      const size_t from = keys[j].index;
      records[j] = records[from];
      keys[j].index = j;
      j = from;
    }
    records[j] = held;
    keys[j].index = j;
  }
}

// Puts the records in key order (keys[i].index: the record that goes to place i): gathered into a
// kept block of the same room where one is at hand (reading out of order, writing in order), else
// moved along the permutation's cycles in place (a fresh block's first touch would cost more).
template <typename Key>
void PermuteRecords(EdgeRecord** buffer, size_t room, size_t n, Key* keys) {
  const size_t bytes = room * kRecordSize;
  EdgeRecord* sorted = bytes >= kHugeBytes ? static_cast<EdgeRecord*>(TakeKeptBlock(bytes, false)) : nullptr;
  if (!sorted) return PermuteAlongCycles(*buffer, keys, n);
  for (size_t i = 0; i < n; ++i) sorted[i] = (*buffer)[keys[i].index];
  FreeBlock(*buffer, bytes);
  *buffer = sorted;
}

// Writes the records in key order (keys[i].index: the record that goes to place i) through a chunk:
// a spilled buffer needs no second block and no walk along the permutation's cycles, and the reads,
// independent of one another, overlap.
// The chunk is the thread's, small and kept from one write to the next: a fresh chunk of megabytes per
// write would cost its zero fill and first-touch page faults every time.
constexpr size_t kOrderChunk = 4096;
struct OrderChunkRelease {
  void operator()(EdgeRecord* chunk) const { platform::UnmapFilledBlock(chunk, kOrderChunk * kRecordSize); }
};

template <typename Key>
bool WriteInOrder(std::FILE* out, const EdgeRecord* records, const Key* keys, size_t n) {
  constexpr size_t kChunk = kOrderChunk;
  // Filled through on the first long write: its pages are filled when it is mapped.
  thread_local std::unique_ptr<EdgeRecord, OrderChunkRelease> chunk;
  if (!chunk) {
    chunk.reset(static_cast<EdgeRecord*>(platform::MapFilledBlock(kChunk * kRecordSize)));
    if (!chunk) {
      ReportOutOfMemory();
      return false;
    }
  }
  for (size_t i = 0; i < n;) {
    const size_t m = std::min(kChunk, n - i);
    for (size_t k = 0; k < m; ++k) chunk.get()[k] = records[keys[i + k].index];
    if (!WriteAll(out, chunk.get(), m)) return false;
    i += m;
  }
  return true;
}

// A record's place in a sort by whole-number first ends: both first coordinates packed into one key.
struct EndSlot {
  uint64_t key;
  uint64_t index;
};

// Packs each record's (x1, y1) into one key whose order is theirs, when every first end is a whole
// number of the 32-bit plane (as nearly every layer's are); false otherwise. `bits`: the key's width.
// Also false for an edge that is a point, runs straight down or has an end that is not finite: the
// slope comparison does not order those consistently, so only the comparison sort knows their order.
bool PackIntegerEnds(const EdgeRecord* records, size_t n, EndSlot* slots, int* bits) {
  return PackWholePoints(n, [records](size_t i, double* x, double* y) {
    const EdgeRecord& r = records[i];
    *x = r.x1, *y = r.y1;
    return std::isfinite(r.x2) && std::isfinite(r.y2) && !(r.x2 == r.x1 && r.y2 <= r.y1);
  }, slots, bits);
}

// The geometric order of records whose first ends are whole numbers: the radix sort by (x1, y1) keeps
// equal ends in index order, so sorting each run of equal ends stably by the remaining keys gives
// exactly the order of the comparison sort (x1, y1, slope, direction, index). Null when the ends are not
// all whole numbers or the scratch memory is missing (`failed` set then).
EndSlot* SortByIntegerEnds(int mode, const EdgeRecord* records, size_t n, EndSlot* slots, EndSlot* spare) {
  int bits = 0;
  if (!PackIntegerEnds(records, n, slots, &bits)) return nullptr;
  EndSlot* sorted = RadixSortRecords(slots, spare, n, bits);
  SortTiedRuns(sorted, n, [&](const EndSlot& p, const EndSlot& q) {
    return EdgeRecordLess(mode, records[p.index], records[q.index]);
  });
  return sorted;
}

int32_t IntegerKey(int mode, const EdgeRecord& r) {
  return mode == kSortByPolygon ? r.polygon : (mode == kSortByAux ? r.aux : r.tag);
}

}  // namespace

bool CEdgeBufDiskQ::BufferInOrder() const {
  const int mode = sort_mode_;
  const bool geometric = mode == kSortGeometric || mode == kSortGeometricDir2First;
  for (size_t i = 1; i < size_; ++i) {
    if (geometric ? EdgeRecordLess(mode, buffer_[i], buffer_[i - 1])
                  : IntegerKey(mode, buffer_[i]) < IntegerKey(mode, buffer_[i - 1]))
      return false;
  }
  return true;
}

bool CEdgeBufDiskQ::SortBuffer(std::FILE* out) {
  const int mode = sort_mode_;
  const size_t n = size_;
  // What stays in order: the buffer as it is.
  auto as_is = [&] { return !out || WriteAll(out, buffer_, n); };
  // A sorted order written out, or the buffer put into it; the order's block is then given back.
  auto place = [&](auto* order, void* block, size_t block_bytes) {
    bool ok = true;
    if (out) {
      ok = WriteInOrder(out, buffer_, order, n);
    } else {
      PermuteRecords(&buffer_, room_, n, order);
    }
    FreeBlock(block, block_bytes);
    return ok;
  };
  if (n < 2) return as_is();
  const bool geometric = mode == kSortGeometric || mode == kSortGeometricDir2First;
  if (!geometric) {
    // Integer keys: a stable counting sort when the keys' range is not much wider than the records,
    // which it is for polygon numbers; a record already in order costs nothing more.
    int32_t lo = IntegerKey(mode, buffer_[0]), hi = lo;
    bool sorted = true;
    for (size_t i = 1; i < n; ++i) {
      const int32_t k = IntegerKey(mode, buffer_[i]);
      sorted = sorted && k >= IntegerKey(mode, buffer_[i - 1]);
      lo = std::min(lo, k);
      hi = std::max(hi, k);
    }
    if (sorted) return as_is();
    const uint64_t range = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    if (range <= 4 * uint64_t(n) + 1024) {
      struct Slot {
        uint64_t index;
      };
      const size_t slot_bytes = n * sizeof(Slot), count_bytes = size_t(range + 1) * sizeof(uint64_t);
      Slot* slots = static_cast<Slot*>(ScratchBlock(slot_bytes));
      uint64_t* start = static_cast<uint64_t*>(ScratchBlock(count_bytes));
      if (!slots || !start) {
        FreeBlock(slots, slot_bytes);
        FreeBlock(start, count_bytes);
        ReportOutOfMemory();
        failed_ = true;
        return false;
      }
      std::memset(start, 0, count_bytes);
      for (size_t i = 0; i < n; ++i) ++start[uint64_t(int64_t(IntegerKey(mode, buffer_[i])) - lo) + 1];
      for (uint64_t k = 1; k <= range; ++k) start[k] += start[k - 1];
      for (size_t i = 0; i < n; ++i) slots[start[uint64_t(int64_t(IntegerKey(mode, buffer_[i])) - lo)]++].index = i;
      FreeBlock(start, count_bytes);
      return place(slots, slots, slot_bytes);
    }
  }
  if (geometric) {
    // Sweeps write in sweep order: a buffer already in order stays as it is.
    size_t i = 1;
    while (i < n && !EdgeRecordLess(mode, buffer_[i], buffer_[i - 1])) ++i;
    if (i == n) return as_is();
  }
  if (geometric && n >= kRadixSortRecords) {
    const size_t slot_bytes = 2 * n * sizeof(EndSlot);
    EndSlot* slots = static_cast<EndSlot*>(ScratchBlock(slot_bytes));
    if (!slots) {
      ReportOutOfMemory();
      failed_ = true;
      return false;
    }
    EndSlot* sorted = SortByIntegerEnds(mode, buffer_, n, slots, slots + n);
    if (sorted) return place(sorted, slots, slot_bytes);
    FreeBlock(slots, slot_bytes);
  }
  // Sort keys holding the first two keys inline (the index breaking full ties so that equal records
  // keep their order): most records differ in x1 or y1 and are never read during the sort.
  struct Key {
    double first, second;
    uint64_t index;
  };
  const size_t key_bytes = n * sizeof(Key);
  Key* keys = static_cast<Key*>(ScratchBlock(key_bytes));
  if (!keys) {
    ReportOutOfMemory();
    failed_ = true;
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    const EdgeRecord& r = buffer_[i];
    keys[i] = geometric ? Key{r.x1, r.y1, i} : Key{double(IntegerKey(mode, r)), 0, i};
  }
  const EdgeRecord* records = buffer_;
  std::sort(keys, keys + n, [&](const Key& p, const Key& q) {
    if (p.first != q.first) return p.first < q.first;
    if (p.second != q.second) return p.second < q.second;
    if (geometric) {
      if (EdgeRecordLess(mode, records[p.index], records[q.index])) return true;
      if (EdgeRecordLess(mode, records[q.index], records[p.index])) return false;
    }
    return p.index < q.index;
  });
  return place(keys, keys, key_bytes);
}


bool CEdgeBufDiskQ::ChainContinues() const {
  if (runs_ > 1 || (runs_ == 1 && !chain_)) return false;
  for (size_t i = 0; i < size_; ++i) {
    if (buffer_[i].seq != 0) return false;
  }
  return size_ == 0 || runs_ == 0 || !EdgeRecordLess(sort_mode_, buffer_[0], chain_last_);
}

bool CEdgeBufDiskQ::AppendToChain() {
  if (!chain_) {
    const std::string path = RunPath(0);
    chain_ = std::fopen(path.c_str(), "wb");
    if (!chain_) {
      Fail("ERROR> CANNOT OPEN '%s' DISK TO WRITE DATA...", path);
      return false;
    }
    runs_ = 1;
    chain_count_ = 0;
    chain_numbered_ = true;
    if (!WriteCount(chain_, 0)) {
      Fail("ERROR> CANNOT WRITE DATA TO DISK...", "");
      return false;
    }
  }
  if (size_ == 0) return true;
  // Written numbered, as the merge would number them: every record came with seq 0, which a merge
  // without numbering gives back.
  for (size_t i = 0; i < size_; ++i) buffer_[i].seq = chain_count_ + static_cast<int32_t>(i);
  if (!WriteAll(chain_, buffer_, size_)) {
    Fail("ERROR> CANNOT WRITE DATA TO DISK...", "");
    return false;
  }
  chain_last_ = buffer_[size_ - 1];
  chain_count_ += static_cast<int32_t>(size_);
  size_ = 0;
  return true;
}

bool CEdgeBufDiskQ::CloseChain() {
  if (!chain_) return true;
  bool ok = std::fflush(chain_) == 0 && std::fseek(chain_, 0, SEEK_SET) == 0 && WriteCount(chain_, chain_count_);
  ok = std::fclose(chain_) == 0 && ok;
  chain_ = nullptr;
  if (!ok) Fail("ERROR> CANNOT WRITE DATA TO DISK...", "");
  return ok;
}

bool CEdgeBufDiskQ::SpillBuffer(bool sort) {
  if (!EnsureSpillFolder()) return false;
  const bool in_order = !sort || BufferInOrder();
  // A buffer in order that starts at or after the end of every record spilled before continues the
  // first run: the merge of such runs is their concatenation, so it is written once and never merged.
  if (sort && in_order && ChainContinues()) return AppendToChain();
  if (!CloseChain()) return false;
  const std::string path = RunPath(runs_);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    Fail("ERROR> CANNOT OPEN '%s' DISK TO WRITE DATA...", path);
    return false;
  }
  // Out of order, the records are written sorted straight from the buffer.
  bool ok = WriteCount(file, static_cast<int32_t>(size_)) &&
            (in_order ? WriteAll(file, buffer_, size_) : SortBuffer(file));
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) {
    if (!failed_) Fail("ERROR> CANNOT WRITE DATA TO DISK...", "");
    return false;
  }
  ++runs_;
  size_ = 0;
  return true;
}

bool CEdgeBufDiskQ::Append(const EdgeRecord& record, bool sorted_spill_message) {
  if (state_ != State::kWrite) {
    Fail("ERROR> CANNOT WRITE DATA TO A QUEUE THAT IS BEING READ...", "");
    return false;
  }
  if (capacity_ == 0) capacity_ = std::max<int32_t>(1, FreeMemoryRecordCapacity(kRecordSize, 10));
  if (size_ == room_) {
    bool full = size_ >= static_cast<size_t>(capacity_);
    if (!full && !GrowBuffer(&full)) return false;
    if (full) {
      if (!SpillBuffer(sort_on_spill_)) {
        if (sorted_spill_message && sort_on_spill_) LogRunMessage("ERROR> CANNOT SORT AND WRITE DATA TO DISK...");
        return false;
      }
    }
  }
  buffer_[size_++] = record;
  ++total_;
  return true;
}

bool CEdgeBufDiskQ::AddRecord(const EdgeRecord& record) { return Append(record, true); }

bool CEdgeBufDiskQ::HoldsEveryRecord() const {
  return state_ == State::kWrite && runs_ == 0 && !chain_ && !failed_ && !id_override_on_ && !track_id_range_ &&
         !reverse_on_load_ && size_ == static_cast<size_t>(total_);
}

bool CEdgeBufDiskQ::MoveHeldRecords(const std::vector<int32_t>& starts, int32_t length, CEdgeBufDiskQ* to) {
  if (!HoldsEveryRecord() || !to || length <= 0) return true;
  for (const int32_t s : starts)
    for (int32_t i = 0; i < length; ++i)
      if (!to->AddRecord(buffer_[size_t(s) + size_t(i)])) return false;
  size_t kept = starts.empty() ? size_ : size_t(starts[0]);
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t from = size_t(starts[k]) + size_t(length);
    const size_t end = k + 1 < starts.size() ? size_t(starts[k + 1]) : size_;
    if (end > from) std::memmove(buffer_ + kept, buffer_ + from, (end - from) * sizeof(EdgeRecord));
    kept += end - from;
  }
  total_ -= int32_t(size_ - kept);
  size_ = kept;
  return true;
}

bool CEdgeBufDiskQ::MoveOtherHeldRecords(const std::vector<int32_t>& starts, int32_t length, CEdgeBufDiskQ* to) {
  if (!HoldsEveryRecord() || !to || length <= 0) return true;
  size_t from = 0;
  for (size_t k = 0; k <= starts.size(); ++k) {
    const size_t end = k < starts.size() ? size_t(starts[k]) : size_;
    for (size_t i = from; i < end; ++i)
      if (!to->AddRecord(buffer_[i])) return false;
    from = end + size_t(length);
  }
  size_t kept = 0;
  for (const int32_t s : starts) {
    if (kept != size_t(s)) std::memmove(buffer_ + kept, buffer_ + s, size_t(length) * sizeof(EdgeRecord));
    kept += size_t(length);
  }
  total_ -= int32_t(size_ - kept);
  size_ = kept;
  return true;
}

bool CEdgeBufDiskQ::AddEdge(double x1, double y1, double x2, double y2, int32_t tag, int32_t polygon) {
  if (x1 == x2) return true;
  EdgeRecord r = LeftToRight(x1, y1, x2, y2);
  r.tag = tag;
  r.polygon = polygon;
  return Append(r, false);
}

bool CEdgeBufDiskQ::AddEdgeRaw(double x1, double y1, double x2, double y2, int32_t tag, int32_t polygon, int dir) {
  if (x1 == x2) return true;
  EdgeRecord r{};
  r.dir = static_cast<uint8_t>(dir);
  r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
  r.tag = tag;
  r.polygon = polygon;
  return Append(r, false);
}

bool CEdgeBufDiskQ::AddEdgeAnyDirection(double x1, double y1, double x2, double y2, int32_t tag, int32_t polygon) {
  if (x1 == x2 && y1 == y2) return true;
  EdgeRecord r{};
  const bool forward = x1 != x2 ? x1 < x2 : y1 < y2;
  if (forward) {
    r.dir = 1, r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
  } else {
    r.dir = 2, r.x1 = x2, r.y1 = y2, r.x2 = x1, r.y2 = y1;
  }
  r.tag = tag;
  r.polygon = polygon;
  TrackId(polygon);
  return Append(r, false);
}

bool CEdgeBufDiskQ::AddEdgeKeyed(double x1, double y1, double x2, double y2, int32_t tag, int32_t polygon, int dir) {
  if (x1 == x2 && y1 == y2) return true;
  EdgeRecord r{};
  r.dir = static_cast<uint8_t>(dir);
  r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
  r.tag = tag;
  r.polygon = polygon;
  TrackId(polygon);
  return Append(r, false);
}

bool CEdgeBufDiskQ::AddEdgeTyped(double x1, double y1, double x2, double y2, int type, int32_t aux) {
  if (x1 == x2) return true;
  EdgeRecord r = LeftToRight(x1, y1, x2, y2);
  r.tag = r.dir == type ? 0 : -1;
  r.aux = aux;
  return Append(r, false);
}

bool CEdgeBufDiskQ::AddRecordFrom(const EdgeRecord& record, int32_t tag, int32_t polygon) {
  EdgeRecord r{};
  r.dir = record.dir;
  r.x1 = record.x1, r.y1 = record.y1, r.x2 = record.x2, r.y2 = record.y2;
  r.tag = tag;
  r.polygon = polygon;
  return Append(r, false);
}

bool CEdgeBufDiskQ::AddPointListEdges(int32_t n, const int32_t* x, const int32_t* y, int orientation, int32_t tag,
                                      int32_t polygon) {
  if (!x || !y) return n <= 1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const bool ok = orientation == 2 ? AddEdge(x[i], y[i], x[i + 1], y[i + 1], tag, polygon)
                                     : AddEdge(x[i + 1], y[i + 1], x[i], y[i], tag, polygon);
    if (!ok) return false;
  }
  return true;
}

bool CEdgeBufDiskQ::MergeRunsInto(const std::string& path, bool number) {
  const int32_t run_count = runs_;
  std::vector<RunReader> readers(static_cast<size_t>(run_count));
  const size_t share = std::max<size_t>(
      1, std::min<size_t>(kMaxChunkRecords, static_cast<size_t>(std::max(1, capacity_)) / std::max(1, run_count)));
  bool ok = true;
  for (int32_t i = 0; i < run_count && ok; ++i) {
    const std::string run_path = RunPath(i);
    RunReader& r = readers[static_cast<size_t>(i)];
    r.file = std::fopen(run_path.c_str(), "rb");
    if (!r.file || !ReadCount(r.file, &r.left) || r.left < 0) {
      Fail("ERROR> CANNOT OPEN '%s' DISK TO READ DATA...", run_path);
      ok = false;
      break;
    }
    r.chunk_size = share;
    if (!r.Refill()) {
      Fail("ERROR> CANNOT OPEN '%s' DISK TO READ DATA...", run_path);
      ok = false;
    }
  }
  std::FILE* out = nullptr;
  if (ok) {
    out = std::fopen(path.c_str(), "wb");
    if (!out) {
      Fail("ERROR> CANNOT OPEN '%s' DISK TO WRITE DATA...", path);
      ok = false;
    }
  }
  if (ok) ok = WriteCount(out, total_);
  if (ok) {
    const int mode = sort_mode_;
    // Min-heap of run indices: the smaller record first, a tie to the lower run.
    auto after = [&](int32_t a, int32_t b) {
      const EdgeRecord& ra = readers[static_cast<size_t>(a)].Current();
      const EdgeRecord& rb = readers[static_cast<size_t>(b)].Current();
      if (EdgeRecordLess(mode, rb, ra)) return true;
      if (EdgeRecordLess(mode, ra, rb)) return false;
      return a > b;
    };
    std::priority_queue<int32_t, std::vector<int32_t>, decltype(after)> heap(after);
    for (int32_t i = 0; i < run_count; ++i)
      if (readers[static_cast<size_t>(i)].HasRecord()) heap.push(i);
    std::vector<EdgeRecord> pending;
    pending.reserve(share);
    int32_t k = 0;
    while (!heap.empty() && ok) {
      const int32_t i = heap.top();
      heap.pop();
      RunReader& r = readers[static_cast<size_t>(i)];
      EdgeRecord rec = r.Current();
      if (number) {
        rec.seq = k;
      } else if (i == 0 && chain_numbered_) {
        rec.seq = 0;
      }
      ++k;
      pending.push_back(rec);
      if (pending.size() == share) {
        ok = WriteAll(out, pending.data(), pending.size());
        pending.clear();
      }
      ++r.next;
      if (!r.HasRecord() && r.left > 0 && !r.Refill()) {
        Fail("ERROR> CANNOT OPEN '%s' DISK TO READ DATA...", RunPath(i));
        ok = false;
      }
      if (r.HasRecord()) heap.push(i);
    }
    if (ok) ok = WriteAll(out, pending.data(), pending.size());
    if (ok && k != total_) ok = false;
  }
  for (RunReader& r : readers)
    if (r.file) std::fclose(r.file);
  if (out && std::fclose(out) != 0) ok = false;
  if (!ok && !failed_) Fail("ERROR> CANNOT WRITE DATA TO DISK...", "");
  for (int32_t i = 0; i < run_count; ++i) platform::RemoveFile(RunPath(i), nullptr);
  runs_ = ok ? 1 : 0;
  return ok;
}

bool CEdgeBufDiskQ::ConcatenateInto(const std::string& path) {
  if (!CloseChain()) return false;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    Fail("ERROR> CANNOT OPEN '%s' DISK TO WRITE DATA...", path);
    return false;
  }
  bool ok = WriteCount(out, total_);
  std::vector<EdgeRecord> chunk;
  for (int32_t i = 0; i < runs_ && ok; ++i) {
    const std::string run_path = RunPath(i);
    std::FILE* in = std::fopen(run_path.c_str(), "rb");
    int32_t left = 0;
    if (!in || !ReadCount(in, &left) || left < 0) {
      if (in) std::fclose(in);
      Fail("ERROR> CANNOT OPEN '%s' DISK TO READ DATA...", run_path);
      ok = false;
      break;
    }
    while (left > 0 && ok) {
      const size_t n = std::min<size_t>(kMaxChunkRecords, static_cast<size_t>(left));
      chunk.resize(n);
      ok = std::fread(chunk.data(), kRecordSize, n, in) == n;
      if (ok && i == 0 && chain_numbered_)
        for (EdgeRecord& rec : chunk) rec.seq = 0;
      ok = ok && WriteAll(out, chunk.data(), n);
      left -= static_cast<int32_t>(n);
    }
    std::fclose(in);
  }
  if (ok) ok = WriteAll(out, buffer_, size_);
  if (std::fclose(out) != 0) ok = false;
  if (!ok && !failed_) Fail("ERROR> CANNOT WRITE DATA TO DISK...", "");
  for (int32_t i = 0; i < runs_; ++i) platform::RemoveFile(RunPath(i), nullptr);
  runs_ = ok ? 1 : 0;
  return ok;
}

bool CEdgeBufDiskQ::EndWrite(int number) {
  if (state_ != State::kWrite) return !failed_;
  if (runs_ == 0) {
    if (sort_on_spill_) SortBuffer();
    if (number == 1)
      for (size_t i = 0; i < size_; ++i) buffer_[i].seq = static_cast<int32_t>(i);
    state_ = State::kReadMemory;
    next_ = 0;
    return !failed_;
  }
  bool ok;
  if (!sort_on_spill_) {
    ok = ConcatenateInto(MergedPath());
  } else {
    // The write buffer goes before the merge takes its chunks.
    ok = SpillBuffer(true);
    FreeStorage();
    if (ok && chain_ && number == 1) {
      // Every run continued the first: it is the merged file already.
      std::string error;
      ok = CloseChain();
      if (ok && !platform::RenameFile(RunPath(0), MergedPath(), &error)) {
        Fail("ERROR> CANNOT WRITE DATA TO DISK...", "");
        ok = false;
      }
      if (!ok) platform::RemoveFile(RunPath(0), nullptr);
      runs_ = ok ? 1 : 0;
    } else {
      ok = CloseChain() && ok;
      ok = ok && MergeRunsInto(MergedPath(), number == 1);
    }
  }
  FreeStorage();
  state_ = State::kReadFile;
  file_path_ = MergedPath();
  file_is_own_ = true;
  remaining_ = 0;
  if (!ok) return false;
  return Rewind(1);
}

bool CEdgeBufDiskQ::ConcatenateRuns(int to_disk) {
  if (state_ != State::kWrite) return !failed_;
  if (runs_ == 0 && to_disk != 1) {
    state_ = State::kReadMemory;
    next_ = 0;
    return true;
  }
  if (runs_ == 0 && !EnsureSpillFolder()) return false;
  const bool ok = ConcatenateInto(MergedPath());
  FreeStorage();
  state_ = State::kReadFile;
  file_path_ = MergedPath();
  file_is_own_ = true;
  if (!ok) return false;
  return Rewind(1);
}

void CEdgeBufDiskQ::Deliver(EdgeRecord* record) const {
  if (reverse_on_load_) record->dir = record->dir == 1 ? 2 : (record->dir == 2 ? 1 : record->dir);
  if (id_override_on_) record->tag = id_override_;
}

bool CEdgeBufDiskQ::LoadChunk() {
  size_ = 0;
  next_ = 0;
  if (remaining_ <= 0 || !file_) return false;
  const size_t n = std::min<size_t>(kMaxChunkRecords, static_cast<size_t>(remaining_));
  if (room_ < n && !ResizeStorage(n)) return false;
  if (std::fread(buffer_, kRecordSize, n, file_) != n) {
    remaining_ = 0;
    Fail("ERROR> CANNOT READ EDGES FROM DISK...", "");
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!RecordIsSound(buffer_[i])) {
      remaining_ = 0;
      Fail("ERROR> CANNOT READ EDGES FROM DISK...", "");
      return false;
    }
  }
  size_ = n;
  remaining_ -= static_cast<int32_t>(n);
  return true;
}

const EdgeRecord* CEdgeBufDiskQ::PeekOutOfLine() {
  if (state_ == State::kWrite) {
    if (!failed_) Fail("ERROR> CANNOT READ A QUEUE BEFORE ITS WRITING HAS ENDED...", "");
    return nullptr;
  }
  if (next_ >= size_) {
    if (state_ == State::kReadMemory || !LoadChunk()) return nullptr;
  }
  if (!reverse_on_load_ && !id_override_on_) return &buffer_[next_];
  current_ = buffer_[next_];
  Deliver(&current_);
  return &current_;
}

bool CEdgeBufDiskQ::ReadNextOutOfLine(EdgeRecord* out) {
  const EdgeRecord* r = PeekOutOfLine();
  if (!r) return false;
  *out = *r;
  Advance();
  return true;
}

bool CEdgeBufDiskQ::ReadNextWithPositionOutOfLine(EdgeRecord* out, int64_t* position) {
  const EdgeRecord* r = Peek();
  if (!r) return false;
  *position = 4 + HandedOutIndex() * int64_t(kRecordSize);
  *out = *r;
  Advance();
  return true;
}

const unsigned char* CEdgeBufDiskQ::MappedRecords() {
  // Records changed on delivery are not handed out as they lie.
  if (state_ != State::kReadFile || failed_ || total_ <= 0 || reverse_on_load_ || id_override_on_) return nullptr;
  const size_t bytes = 4 + kRecordSize * static_cast<size_t>(total_);
  if (!map_tried_) {
    map_tried_ = true;
    map_ = std::make_unique<platform::CMappedFile>();
    if (!map_->Open(file_path_) || map_->Size() < bytes) map_.reset();
  }
  return map_ && map_->Size() >= bytes ? map_->Data() + 4 : nullptr;
}

bool CEdgeBufDiskQ::ReadAtPosition(int64_t position, EdgeRecord* out) {
  const int64_t index = (position - 4) / int64_t(kRecordSize);
  if (state_ == State::kWrite || position < 4 || (position - 4) % int64_t(kRecordSize) != 0 || index >= total_) {
    if (!failed_) Fail("ERROR> CANNOT READ EDGES FROM DISK...", "");
    return false;
  }
  if (state_ == State::kReadMemory) {
    *out = buffer_[index];
  } else {
    if (!map_tried_) {
      map_tried_ = true;
      map_ = std::make_unique<platform::CMappedFile>();
      if (!map_->Open(file_path_) || map_->Size() < size_t(position) + kRecordSize) map_.reset();
    }
    if (map_ && map_->Size() >= size_t(position) + kRecordSize) {
      std::memcpy(out, map_->Data() + position, kRecordSize);
    } else {
      if (!file_) file_ = std::fopen(file_path_.c_str(), "rb");
      if (!file_ || ::pread(fileno(file_), out, kRecordSize, position) != static_cast<ssize_t>(kRecordSize)) {
        Fail("ERROR> CANNOT READ EDGES FROM DISK...", "");
        return false;
      }
    }
    if (!RecordIsSound(*out)) {
      Fail("ERROR> CANNOT READ EDGES FROM DISK...", "");
      return false;
    }
  }
  Deliver(out);
  return true;
}

double CEdgeBufDiskQ::PeekFirstX() {
  const EdgeRecord* r = Peek();
  return r ? r->x1 : kNoFurtherEvent;
}

bool CEdgeBufDiskQ::Rewind(int skip_count) {
  if (state_ == State::kWrite) return false;
  next_ = 0;
  if (state_ == State::kReadMemory) return true;
  size_ = 0;
  remaining_ = 0;
  if (!file_) file_ = std::fopen(file_path_.c_str(), "rb");
  if (!file_ || std::fseek(file_, skip_count == 1 ? 4 : 0, SEEK_SET) != 0) {
    Fail("ERROR> CANNOT WORK TO REWIND DISK...", "");
    return false;
  }
  remaining_ = total_;
  return true;
}

bool CEdgeBufDiskQ::WriteTo(const std::string& path) {
  if (state_ == State::kWrite && runs_ > 0 && !EndWrite(0)) return false;
  if (state_ == State::kReadFile && file_is_own_) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::string error;
    if (!platform::MoveFile(file_path_, path, &error)) {
      Fail("ERROR> CANNOT MAKE '%s' FILE TO WRITE DATA...", path);
      return false;
    }
    // The queue now reads the stored layer, which is no longer its own to delete.
    file_path_ = path;
    file_is_own_ = false;
    return Rewind(1);
  }
  // In memory, or a named file stored under another name: written beside the target and renamed over it.
  const std::string temp = path + ".tmp" + std::to_string(unique_);
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    Fail("ERROR> CANNOT OPEN '%s' FILE TO WRITE DATA...", path);
    return false;
  }
  bool ok = WriteCount(out, total_);
  if (state_ == State::kReadFile) {
    std::FILE* in = std::fopen(file_path_.c_str(), "rb");
    ok = ok && in && std::fseek(in, 4, SEEK_SET) == 0;
    std::vector<EdgeRecord> chunk;
    for (int32_t left = total_; ok && left > 0;) {
      const size_t n = std::min<size_t>(kMaxChunkRecords, static_cast<size_t>(left));
      chunk.resize(n);
      ok = std::fread(chunk.data(), kRecordSize, n, in) == n && WriteAll(out, chunk.data(), n);
      left -= static_cast<int32_t>(n);
    }
    if (in) std::fclose(in);
  } else {
    ok = ok && WriteAll(out, buffer_, size_);
  }
  if (std::fclose(out) != 0) ok = false;
  std::string error;
  if (!ok || !platform::ReplaceFile(temp, path, &error)) {
    platform::RemoveFile(temp, nullptr);
    Fail(ok ? "ERROR> CANNOT MAKE '%s' FILE TO WRITE DATA..." : "ERROR> CANNOT OPEN '%s' FILE TO WRITE DATA...", path);
    return false;
  }
  return true;
}

bool CEdgeBufDiskQ::EndWriteTo(const std::string& path) {
  if (state_ != State::kWrite || runs_ > 0 || failed_) return EndWrite(0) && WriteTo(path);
  const std::string temp = path + ".tmp" + std::to_string(unique_);
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    Fail("ERROR> CANNOT OPEN '%s' FILE TO WRITE DATA...", path);
    return false;
  }
  bool ok = WriteCount(out, total_) && (sort_on_spill_ ? SortBuffer(out) : WriteAll(out, buffer_, size_));
  if (std::fclose(out) != 0) ok = false;
  std::string error;
  if (!ok || !platform::ReplaceFile(temp, path, &error)) {
    platform::RemoveFile(temp, nullptr);
    if (!failed_)
      Fail(ok ? "ERROR> CANNOT MAKE '%s' FILE TO WRITE DATA..." : "ERROR> CANNOT OPEN '%s' FILE TO WRITE DATA...", path);
    return false;
  }
  FreeStorage();
  state_ = State::kReadFile;
  file_path_ = path;
  file_is_own_ = false;
  remaining_ = 0;
  return Rewind(1);
}

bool CEdgeBufDiskQ::OpenFile(const std::string& path) {
  Reset();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  int32_t count = 0;
  bool ok = file && ReadCount(file, &count) && count >= 0;
  if (ok) {
    ok = std::fseek(file, 0, SEEK_END) == 0 &&
         std::ftell(file) == 4 + static_cast<long>(kRecordSize) * static_cast<long>(count);
  }
  if (!ok) {
    if (file) std::fclose(file);
    total_ = remaining_ = 0;
    Fail("ERROR> CANNOT READ EDGES FROM DISK...", "");
    return false;
  }
  file_ = file;
  file_path_ = path;
  file_is_own_ = false;
  opened_from_named_ = true;
  state_ = State::kReadFile;
  runs_ = 1;
  total_ = count;
  return Rewind(1);
}

void CEdgeBufDiskQ::DropFiles() {
  map_.reset();
  map_tried_ = false;
  if (chain_) std::fclose(chain_);
  chain_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (state_ == State::kWrite) {
    for (int32_t i = 0; i < runs_; ++i) platform::RemoveFile(RunPath(i), nullptr);
  } else if (file_is_own_) {
    platform::RemoveFile(file_path_, nullptr);
  }
}

void CEdgeBufDiskQ::Reset() {
  DropFiles();
  FreeStorage();
  next_ = 0;
  remaining_ = 0;
  file_path_.clear();
  file_is_own_ = false;
  opened_from_named_ = false;
  reverse_on_load_ = false;
  sort_on_spill_ = true;
  failed_ = false;
  total_ = 0;
  runs_ = 0;
  capacity_ = 0;
  chain_count_ = 0;
  chain_numbered_ = false;
  state_ = State::kWrite;
}

void CEdgeBufDiskQ::Recycle() {
  if (state_ == State::kReadFile || runs_ > 0 || failed_) {
    Reset();
    return;
  }
  size_ = next_ = 0;
  remaining_ = 0;
  total_ = 0;
  state_ = State::kWrite;
}

}  // namespace engine
