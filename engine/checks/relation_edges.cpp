#include "engine/checks/relation_edges.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/grown_polygons.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/region_states.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"
#include "engine/layers/work_files.h"
#include "geometry/radix_sort.h"
#include "platform/base/abort_flag.h"
#include "platform/base/file_digest.h"
#include "platform/base/files.h"
#include "platform/base/large_memory.h"
#include "platform/base/mapped_file.h"
#include "platform/base/parallel_for.h"
#include "platform/base/threads.h"

namespace engine {
namespace {

// The second of two parts of a step run beside the first, on a thread of its own in a run of its own
// (its sweep context, record pools, pending-edge heap and output), so that the two write and log what
// they would one after the other. The worker's run shares this run's folders and failure mark as they
// stand and half of the queues' room left; what it logs is held, to follow this run's lines where the
// first part succeeded (after a failure of that one the second would not have run), and an abort
// request it meets is put to the run once it is joined.
//
// A gated part reads nothing the first writes and nothing it writes can be seen before the first has
// succeeded: it writes its files beside their places and leaves them to be renamed into them
// (DeferRename), which Commit does once the first succeeded (the files are removed where it did not),
// or it calls Gate() before it writes, which waits for Open and tells whether the first succeeded.
// Without a thread to be had, a gated part does not run (Started() is false: the caller runs it after
// the first); an ungated one runs at once in its own run.
class CBesideRun {
 public:
  CBesideRun(const std::function<bool(CBesideRun&)>& body, bool gated) : run_(CurrentRun()), worker_(WorkerSetup()) {
    worker_.report_dir = run_.report_dir;
    worker_.result_dir = run_.result_dir;
    worker_.verify_dir = run_.verify_dir;
    worker_.work_dir = run_.work_dir;
    worker_.failed = run_.failed;
    if (run_.queue_ceiling >= 0) {
      held_ = std::max<int64_t>(0, run_.queue_ceiling - run_.queue_bytes) / 2;
      worker_.queue_ceiling = run_.queue_ceiling;
      worker_.queue_bytes = run_.queue_bytes + held_;
    }
    worker_start_ = worker_.queue_bytes;
    run_.queue_bytes += held_;
    const bool full_walk = CurrentSweep().fullWalk;
    const std::thread::id caller = std::this_thread::get_id();
    job_.emplace([this, body, gated, full_walk, caller] {
      if (gated && std::this_thread::get_id() == caller) return;
      started_ = true;
      CRunScope scope(worker_);
      SetSweepFullWalk(full_walk);
      result_ = body(*this);
    });
  }
  // However the first part ends, the worker is let through its gate and waited for; files it left
  // to be renamed and that were not are removed.
  ~CBesideRun() {
    Open(false);
    job_.reset();
    for (const auto& [temp, path] : renames_) platform::RemoveFile(temp, nullptr);
  }
  CBesideRun(const CBesideRun&) = delete;
  CBesideRun& operator=(const CBesideRun&) = delete;

  bool Started() const { return started_; }
  CRunContext& Worker() { return worker_; }

  // The first part's outcome, for the gate.
  void Open(bool first_ok) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (opened_) return;
    opened_ = true;
    first_ok_ = first_ok;
    opened_cv_.notify_all();
  }
  // In the worker: waits for the first part; whether it succeeded.
  bool Gate() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_cv_.wait(lock, [this] { return opened_; });
    return first_ok_;
  }
  // In the worker: the file written at `temp`, complete, is to be renamed to `path`.
  void DeferRename(std::string temp, std::string path) { renames_.emplace_back(std::move(temp), std::move(path)); }

  // Waits for the worker; its queue buffers are this run's from here on and its abort request is put to
  // the run. The part's result (false where it did not run).
  bool Join() {
    try {
      job_->Wait();
    } catch (...) {
      failure_ = std::current_exception();
    }
    run_.queue_bytes += worker_.queue_bytes - worker_start_ - held_;
    held_ = worker_start_ = worker_.queue_bytes = 0;
    if (abort_seen_) {
      abort_seen_ = false;
      platform::RequestAbort();
      PumpRunDialogMessages();
    }
    return result_;
  }
  // Once joined, where the first part succeeded: what the worker threw is thrown here, its lines follow
  // this run's and its failure mark becomes the run's.
  void Adopt() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    for (const std::string& line : lines_) {
      AppendToRunLog(line);
      ShowInLogPane(line);
    }
    lines_.clear();
    if (worker_.failed && !run_.failed) MarkRunFailed();
  }
  // After Adopt: the files left to be renamed, in their order, each after the last was; false after
  // the message the rename's failure logs, the rest removed.
  bool Commit() {
    bool ok = true;
    for (const auto& [temp, path] : renames_) {
      std::string error;
      if (ok && platform::ReplaceFile(temp, path, &error)) continue;
      platform::RemoveFile(temp, nullptr);
      if (ok) LogRunMessage("ERROR> CANNOT MAKE '%s' FILE TO WRITE DATA...", path.c_str());
      ok = false;
    }
    renames_.clear();
    return ok;
  }

 private:
  CRunSetup WorkerSetup() {
    CRunSetup setup = run_.setup;
    setup.echo = [this](std::string_view text) { lines_.emplace_back(text); };
    // Asked on this thread once the worker is joined: the worker only notes the request.
    setup.confirm_abort = [this] {
      abort_seen_ = true;
      return false;
    };
    return setup;
  }

  CRunContext& run_;
  std::vector<std::string> lines_;
  std::atomic<bool> abort_seen_{false};
  CRunContext worker_;
  int64_t held_ = 0, worker_start_ = 0;
  std::mutex mutex_;
  std::condition_variable opened_cv_;
  bool opened_ = false, first_ok_ = false;
  bool started_ = false, result_ = false;
  std::exception_ptr failure_;
  std::vector<std::pair<std::string, std::string>> renames_;  // (written, place)
  // Last: joined before the rest goes.
  std::optional<platform::CBackgroundJob> job_;
};

}  // namespace

namespace {

// Where the relation sweep writes its finished pieces: the own-frame sweep appends them as they are,
// the turned sweep only those vertical in the layers' frame, turned back.
struct RelationOutput {
  CEdgeBufDiskQ* a = nullptr;
  CEdgeBufDiskQ* b = nullptr;
  bool turned = false;
  bool ok = true;
};
// Each sweep's own: the two frames are swept side by side.
thread_local RelationOutput g_out;
bool g_sweep_all = false;

// A finished piece as the relation file holds it; one of the turned frame is turned back, left end
// first: (x', y') -> (y', -x'), the travel starting at the first end for dir 1.
template <typename Record>
EdgeRecord RelationPiece(const Record& r, double x1, double y1, double x2, double y2, uint8_t cls, bool turned) {
  EdgeRecord e{};
  e.flags = cls;
  e.tag = r.tag;
  e.polygon = r.polygon;
  if (!turned) {
    e.dir = r.dir, e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
    return e;
  }
  const double sx = r.dir == 1 ? x1 : x2, sy = r.dir == 1 ? y1 : y2;
  const double ex = r.dir == 1 ? x2 : x1, ey = r.dir == 1 ? y2 : y1;
  const double bsx = sy, bsy = -sx, bex = ey, bey = -ex;
  const bool upward = bsy < bey;
  e.dir = upward ? 1 : 2;
  e.x1 = upward ? bsx : bex, e.y1 = upward ? bsy : bey;
  e.x2 = upward ? bex : bsx, e.y2 = upward ? bey : bsy;
  return e;
}

void WriteRelationPiece(const EdgeRingRecord& r, double x1, double y1, double x2, double y2, uint8_t cls) {
  if (x1 == x2 || !g_out.ok) return;
  if (g_out.turned && y1 != y2) return;  // classified by the own-frame sweep
  CEdgeBufDiskQ* q = (r.layerBits & 1) ? g_out.a : g_out.b;
  if (!q->AddRecord(RelationPiece(r, x1, y1, x2, y2, cls, g_out.turned))) g_out.ok = false;
}

void Classify(PolygonNode* node, double stop, uint8_t* out) {
  SweepContext& c = CurrentSweep();
  const bool is_a = (node->record->layerBits & 1) != 0;
  (is_a ? c.classifyA : c.classifyB)(node, is_a ? c.countB : c.countA, stop, out);
}

// The node keeps the two winding counts just above it, from which a later stop's stretch may start.
void KeepCounts(PolygonNode* node, const SweepContext& c) {
  node->countA = c.countA;
  node->countB = c.countB;
}

void RelationSweepEdgeCallback(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  if (!r) return KeepCounts(node, c);
  const int d = r->dir == 1 ? 1 : -1;
  const bool is_a = (r->layerBits & 1) != 0;
  int16_t& own = is_a ? c.countA : c.countB;
  struct Keep {
    PolygonNode* node;
    const SweepContext& c;
    ~Keep() { KeepCounts(node, c); }
  } keep{node, c};
  if (r->opened) {
    own = static_cast<int16_t>(own + d);
    Classify(node, stop, &r->edgeClass);
  } else if (r->x2 != stop) {
    own = static_cast<int16_t>(own + d);
    uint8_t now = 0;
    Classify(node, stop, &now);
    if (now != r->edgeClass) {
      WriteRelationPiece(*r, r->x1, r->y1, stop, r->curY, r->edgeClass);
      r->x1 = stop;
      r->y1 = r->curY;
      r->edgeClass = now;
    }
  } else {
    WriteRelationPiece(*r, r->x1, r->y1, r->x2, r->y2, r->edgeClass);
    node->record = nullptr;
    FreeEdgeRingRecord(r);
  }
}

// A piece's class depends only on the other layer's winding count at it and on the pieces at its height,
// so a stretch may start above any untouched node, whose kept counts still hold: a change below it would
// have walked up to it. Once the stretch's changes are back to zero, nothing above it changes class.
bool RelationResume(const PolygonNode* below) {
  SweepContext& c = CurrentSweep();
  c.countA = below ? below->countA : 0;
  c.countB = below ? below->countB : 0;
  return true;
}

bool RelationSettled(const PolygonNode*) { return true; }

bool RelationSweep(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, int32_t mode) {
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.resume = RelationResume;
  c.settled = RelationSettled;
  c.queueA = a;
  c.queueB = b;
  c.kind = 16;
  c.value1 = 8;
  const bool a_full = mode == 1 || mode == 2, b_full = mode == 1 || mode == 3;
  return SweepScanLinesClassify(RelationSweepEdgeCallback, a_full ? ClassifyContactBelow : ClassifyContactBelowNoSide,
                                b_full ? ClassifyContactAbove : ClassifyContactAboveNoSide, nullptr);
}

// (x, y) -> (-y, x), the record left end first with its travel kept.
EdgeRecord Turned(const EdgeRecord& r) {
  const double sx = r.dir == 1 ? r.x1 : r.x2, sy = r.dir == 1 ? r.y1 : r.y2;
  const double ex = r.dir == 1 ? r.x2 : r.x1, ey = r.dir == 1 ? r.y2 : r.y1;
  const double rsx = -sy, rsy = sx, rex = -ey, rey = ex;
  EdgeRecord t = r;
  if (rsx < rex) {
    t.dir = 1, t.x1 = rsx, t.y1 = rsy, t.x2 = rex, t.y2 = rey;
  } else {
    t.dir = 2, t.x1 = rex, t.y1 = rey, t.x2 = rsx, t.y2 = rsy;
  }
  return t;
}

// A sweep queue's record by its sort key: the start point inline, the index into the boundary file
// (which also keeps equal records in file order, as the queue's own sort does).
struct LoadKey {
  double x, y;
  uint64_t index;
};

// A large array of `count` items, freed with the scope.
template <typename T>
class CScratch {
 public:
  explicit CScratch(size_t count) : bytes_(count * sizeof(T)) {
    data_ = bytes_ ? static_cast<T*>(platform::AllocateLargeArray(bytes_)) : nullptr;
  }
  ~CScratch() {
    if (data_) platform::FreeLargeArray(data_, bytes_);
  }
  CScratch(const CScratch&) = delete;
  CScratch& operator=(const CScratch&) = delete;
  bool Ok() const { return data_ || !bytes_; }
  T& operator[](size_t i) { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + bytes_ / sizeof(T); }

 private:
  size_t bytes_;
  T* data_ = nullptr;
};

// The keys of one sweep queue, sorted as the queue sorts its records, then the records appended in that
// order: the queue ends its writing with nothing to sort. Reading each record once from the file's
// mapping costs far less than the queue permuting a buffer of millions of records along its cycles.
class CSortedLoad {
 public:
  explicit CSortedLoad(size_t room) : room_(room) {}
  ~CSortedLoad() {
    if (keys_) platform::FreeLargeArray(keys_, room_ * sizeof(LoadKey));
  }
  CSortedLoad(const CSortedLoad&) = delete;
  CSortedLoad& operator=(const CSortedLoad&) = delete;

  bool Reserve() {
    keys_ = room_ ? static_cast<LoadKey*>(platform::AllocateLargeArray(room_ * sizeof(LoadKey))) : nullptr;
    return keys_ || !room_;
  }
  void Add(const EdgeRecord& r, uint64_t index) { keys_[count_++] = LoadKey{r.x1, r.y1, index}; }

  // `Record(index)` gives the record as the queue holds it.
  template <typename Record, typename Prefetch>
  bool AppendSorted(CEdgeBufDiskQ* queue, const Record& record, const Prefetch& prefetch) {
    auto less = [&](const LoadKey& p, const LoadKey& q) {
      if (p.x != q.x) return p.x < q.x;
      if (p.y != q.y) return p.y < q.y;
      const EdgeRecord a = record(p.index), b = record(q.index);
      if (EdgeRecordLess(kSortGeometric, a, b)) return true;
      if (EdgeRecordLess(kSortGeometric, b, a)) return false;
      return p.index < q.index;
    };
    if (!SortByWholeStarts(less)) std::sort(keys_, keys_ + count_, less);
    for (size_t i = 0; i < count_; ++i) {
      if (i + kAhead < count_) prefetch(keys_[i + kAhead].index);
      if (!queue->AddRecord(record(keys_[i].index))) return false;
    }
    return true;
  }

 private:
  // A start point as a radix key, with the key's place before the sort.
  struct StartSlot {
    uint64_t key;
    uint64_t at;
  };
  // Where every start point is a whole number of 32 bits (as in a layout in database units): a stable
  // radix sort of the keys by (x, y), then each run of one start point put in the order of `less` in
  // place; the same order as a sort by `less`, which tells every two keys apart. False, with nothing
  // sorted, for other numbers, few keys or no memory for the scratch.
  template <typename Less>
  bool SortByWholeStarts(const Less& less) {
    const size_t n = count_;
    if (n < 256) return false;
    CScratch<StartSlot> slots(2 * n);
    CScratch<LoadKey> sorted(n);
    if (!slots.Ok() || !sorted.Ok()) return false;
    int bits = 0;
    const auto start = [this](size_t i, double* x, double* y) { return *x = keys_[i].x, *y = keys_[i].y, true; };
    if (!PackWholePoints(n, start, slots.begin(), &bits)) return false;
    StartSlot* order = RadixSortRecords(slots.begin(), slots.begin() + n, n, bits);
    SortTiedRuns(order, n, [&](const StartSlot& p, const StartSlot& q) { return less(keys_[p.at], keys_[q.at]); });
    for (size_t i = 0; i < n; ++i) sorted[i] = keys_[order[i].at];
    std::memcpy(keys_, sorted.begin(), n * sizeof(LoadKey));
    return true;
  }
  // The records are read in key order, scattered over the file: fetched this many keys ahead.
  static constexpr size_t kAhead = 16;
  size_t room_;
  LoadKey* keys_ = nullptr;
  size_t count_ = 0;
};

}  // namespace

namespace {

// The polygons of one layer whose edges the relation sweep need not see, by polygon number from `lo`,
// with where each polygon's records lie in the boundary file (mapped while they are read).
struct ApartPolygons {
  int32_t lo = 0;
  std::vector<uint8_t> apart;
  std::vector<uint32_t> first, count;  // record index and count by polygon number from lo
  std::string path;
  size_t bytes = 0;
  platform::CMappedFile map;
  uint8_t cls = 0;  // the class of their pieces
  bool sound = true;  // every record of the file as its queue's reading accepts it
  // The boundary file mapped again, as it was when the polygons were told apart.
  bool Map() { return map.Open(path) && map.Size() == bytes; }
  bool Has(int32_t polygon) const {
    const int64_t i = int64_t(polygon) - lo;
    return i >= 0 && i < int64_t(apart.size()) && apart[size_t(i)];
  }
  EdgeRecord Record(size_t i) const {
    EdgeRecord e;
    std::memcpy(&e, map.Data() + 4 + i * sizeof(EdgeRecord), sizeof(EdgeRecord));
    return e;
  }
  // The fields of a record the box and shape tests read, without the rest.
  struct Ends {
    double x1, y1, x2, y2;
  };
  Ends EndsOf(size_t i) const {
    static_assert(offsetof(EdgeRecord, y1) == offsetof(EdgeRecord, x1) + 8 &&
                      offsetof(EdgeRecord, x2) == offsetof(EdgeRecord, x1) + 16 &&
                      offsetof(EdgeRecord, y2) == offsetof(EdgeRecord, x1) + 24,
                  "the ends lie side by side");
    Ends e;
    std::memcpy(&e, map.Data() + 4 + i * sizeof(EdgeRecord) + offsetof(EdgeRecord, x1), sizeof e);
    return e;
  }
  int32_t PolygonOf(size_t i) const {
    int32_t v;
    std::memcpy(&v, map.Data() + 4 + i * sizeof(EdgeRecord) + offsetof(EdgeRecord, polygon), sizeof v);
    return v;
  }
  uint8_t DirOf(size_t i) const { return map.Data()[4 + i * sizeof(EdgeRecord) + offsetof(EdgeRecord, dir)]; }
};

// LoadRotatedSweepQueues, leaving out the edges of the polygons `skip` holds.
bool LoadSweepQueues(const char* layer, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated, const ApartPolygons* skip) {
  CEdgeBufDiskQ in(1);
  const int32_t n = ReadEdgeFileDbe(layer, &in);
  // The file is read through once as a queue, which checks it record by record.
  CSortedLoad own(size_t(std::max(n, 0))), turned(size_t(std::max(n, 0)));
  platform::CMappedFile map;
  const bool mapped = n > 0 && map.Open(WorkDbeFilePath(layer)) &&
                      map.Size() == 4 + sizeof(EdgeRecord) * size_t(n);
  if (!mapped || !own.Reserve() || !turned.Reserve()) {
    // No mapping (or no memory for the keys): the queues sort what they are given.
    bool ok = true;
    EdgeRecord r;
    while (ok && in.ReadNext(&r)) {
      if (skip && skip->Has(r.polygon)) continue;
      if (r.x1 != r.x2 && !as_is->AddRecord(r)) ok = false;
      if (r.y1 != r.y2 && !rotated->AddRecord(Turned(r))) ok = false;
    }
    ok = ok && !in.Failed();
    in.Reset();
    return ok && as_is->EndWrite(0) && rotated->EndWrite(0);
  }
  const unsigned char* records = map.Data() + 4;
  auto at = [records](uint64_t i) {
    EdgeRecord e;
    std::memcpy(&e, records + i * sizeof(EdgeRecord), sizeof(EdgeRecord));
    return e;
  };
  EdgeRecord r;
  uint64_t index = 0;
  if (skip && skip->sound && map.Size() == skip->bytes && skip->first.size() == skip->apart.size()) {
    // Every record of this file was read, and found sound, when the polygons were told apart, each
    // polygon's records one run: only the runs of the polygons swept are read again. The keys hold
    // the file index, so the order they are added in does not matter.
    for (size_t k = 0; k < skip->apart.size(); ++k) {
      if (skip->apart[k]) continue;
      for (uint64_t i = skip->first[k], end = i + skip->count[k]; i < end; ++i) {
        r = at(i);
        if (r.x1 != r.x2) own.Add(r, i);
        if (r.y1 != r.y2) turned.Add(Turned(r), i);
      }
    }
    index = uint64_t(n);
  } else {
    for (; index < uint64_t(n) && in.ReadNext(&r); ++index) {
      if (skip && skip->Has(r.polygon)) continue;
      if (r.x1 != r.x2) own.Add(r, index);
      if (r.y1 != r.y2) turned.Add(Turned(r), index);
    }
  }
  const bool read = !in.Failed() && index == uint64_t(n);
  in.Reset();
  if (!read) return false;
  auto turned_at = [&at](uint64_t i) { return Turned(at(i)); };
  auto prefetch = [records](uint64_t i) {
    const unsigned char* p = records + i * sizeof(EdgeRecord);
    __builtin_prefetch(p);
    __builtin_prefetch(p + sizeof(EdgeRecord) - 1);
  };
  // The mapping's pages are made present in file order first (a fetch ahead does not wait for a page).
  volatile unsigned char touched = 0;
  for (size_t b = 0; b < map.Size(); b += 4096) touched = touched + map.Data()[b];
  return own.AppendSorted(as_is, at, prefetch) && turned.AppendSorted(rotated, turned_at, prefetch) &&
         as_is->EndWrite(0) && rotated->EndWrite(0);
}

}  // namespace

bool LoadRotatedSweepQueues(const char* layer, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated) {
  return LoadSweepQueues(layer, as_is, rotated, nullptr);
}

bool SplitEdgesForRotatedSweep(CEdgeBufDiskQ* input, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated) {
  EdgeRecord r;
  while (input->ReadNext(&r)) {
    if (r.x1 != r.x2 && !as_is->AddRecord(r)) return false;
    if (r.y1 != r.y2 && !rotated->AddRecord(Turned(r))) return false;
  }
  return !input->Failed();
}

namespace {

// A boundary or relation edge file written record by record in its final order, each record's seq its
// place in the file: what a queue sorting by polygon writes with its numbering when handed its records
// in polygon order, without the queue holding them. Written beside the layer's file and renamed over it
// by Close (or, for the second part of a step run beside its first, left to that part's Commit); one
// never closed is removed.
class CNumberedEdgeFile {
 public:
  explicit CNumberedEdgeFile(const char* layer) : path_(WorkDbeFilePath(layer)), temp_(path_ + ".numbered") {
    file_ = path_.empty() ? nullptr : std::fopen(temp_.c_str(), "wb");
    const int32_t zero = 0;
    ok_ = file_ && std::fwrite(&zero, 4, 1, file_) == 1;
    block_.reset(new EdgeRecord[kBlock]);  // filled before it is written
  }
  ~CNumberedEdgeFile() {
    if (!file_) return;
    std::fclose(file_);
    platform::RemoveFile(temp_, nullptr);
  }
  CNumberedEdgeFile(const CNumberedEdgeFile&) = delete;
  CNumberedEdgeFile& operator=(const CNumberedEdgeFile&) = delete;

  bool Add(const EdgeRecord& e) {
    if (count_ == std::numeric_limits<int32_t>::max()) ok_ = false;
    if (!ok_) return false;
    EdgeRecord& slot = block_[used_++];
    slot = e;
    slot.seq = count_++;
    return used_ < kBlock || Flush();
  }
  // The count, then the rename (`beside`'s, where there is one); false after the message when anything
  // failed.
  bool Close(CBesideRun* beside = nullptr) {
    bool ok = file_ && Flush() && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(&count_, 4, 1, file_) == 1;
    if (file_ && std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (ok && beside) {
      beside->DeferRename(temp_, path_);
      return true;
    }
    std::string error;
    if (ok && platform::ReplaceFile(temp_, path_, &error)) return true;
    platform::RemoveFile(temp_, nullptr);
    LogRunMessage(ok ? "ERROR> CANNOT MAKE '%s' FILE TO WRITE DATA..." : "ERROR> CANNOT OPEN '%s' FILE TO WRITE DATA...",
                  path_.c_str());
    return false;
  }
  int32_t Count() const { return count_; }

 private:
  bool Flush() {
    if (ok_ && used_ > 0) ok_ = std::fwrite(block_.get(), sizeof(EdgeRecord), used_, file_) == used_;
    used_ = 0;
    return ok_;
  }
  std::string path_, temp_;
  std::FILE* file_ = nullptr;
  // Records written a block at a time.
  static constexpr size_t kBlock = 8192;
  std::unique_ptr<EdgeRecord[]> block_;
  size_t used_ = 0;
  int32_t count_ = 0;
  bool ok_ = false;
};

}  // namespace

namespace {

bool g_boundary_sweep_all = false;

// A layer file of this many records or more is split in a few parts side by side.
constexpr size_t kSplitThreadedRecords = size_t(1) << 16;
constexpr size_t kSplitParts = 4;

// A rectangle of the layer that the boundary merge writes without sweeping it, with the ring number
// the sweep would have given it.
struct LoneRectangle {
  double left, bottom, right, top;
  int32_t tag;
  int32_t number;
};

// The rectangles left out of the sweep, in the order the sweep would have finished them: by right end,
// then top. The ring hook numbers those due before every ring the sweep finishes.
struct LoneNumbers {
  std::vector<LoneRectangle>* rectangles = nullptr;
  size_t next = 0;
};
// Each merge's own: two layers may be merged side by side.
thread_local LoneNumbers g_lone;

// The sweep finishes a ring at the stop of its right end, walking the active pieces upward, and a
// rectangle alone when its top piece ends. A piece ending at (x, y) is never inside a lone box (its
// edge would meet it), so the rectangles due before it are those ending left of x or below y at x.
void NumberLoneRectanglesBefore(double x, double y) {
  std::vector<LoneRectangle>& r = *g_lone.rectangles;
  for (; g_lone.next < r.size() && (r[g_lone.next].right < x || (r[g_lone.next].right == x && r[g_lone.next].top < y));
       ++g_lone.next)
    r[g_lone.next].number = ++CurrentRun().polygon_counter;
}

void EmitRingOutlineAfterLone(EdgeRingRecord* piece) {
  NumberLoneRectanglesBefore(piece->x2, piece->y2);
  EmitRingOutline(piece);
}

EdgeRecord MappedRecord(const unsigned char* records, size_t i) {
  EdgeRecord e;
  std::memcpy(&e, records + i * sizeof(EdgeRecord), sizeof(EdgeRecord));
  return e;
}

// A rest record as the lone test reads it.
struct RestEdge {
  double x1, x2, y;
  int32_t step;  // the winding change above it: +1 for direction 1
  uint32_t height;  // rank of y among the rest records' heights
};

// The ranks of the heights below when every one is a whole number of 32 bits (false, nothing ranked,
// when one is not): the rest records' heights and the pairs' bottoms sorted together by radix, a run
// of equal heights taking the number of distinct rest heights before it.
bool RankHeightsByRadix(const unsigned char* records, const std::vector<uint32_t>& pairs,
                        std::vector<RestEdge>* others, std::vector<LoneRectangle>* lone) {
  struct Height {
    uint32_t key;
    uint32_t index;  // a rest record's, or the rest's count and up for a pair
  };
  const size_t rest = others->size(), n = rest + pairs.size();
  if (n >= (size_t(1) << 32)) return false;
  std::vector<Height> heights(n), spare(n);
  auto key = [](double y, uint32_t* k) {
    int32_t whole;
    if (!WholeInt32(y, &whole)) return false;
    *k = uint32_t(whole) ^ 0x80000000u;
    return true;
  };
  for (size_t k = 0; k < rest; ++k) {
    if (!key((*others)[k].y, &heights[k].key)) return false;
    heights[k].index = uint32_t(k);
  }
  for (size_t p = 0; p < pairs.size(); ++p) {
    if (!key(MappedRecord(records, pairs[p]).y1, &heights[rest + p].key)) return false;
    heights[rest + p].index = uint32_t(rest + p);
  }
  const Height* sorted = RadixSortRecords(heights.data(), spare.data(), n, 32);
  uint32_t below = 0;
  for (size_t i = 0; i < n;) {
    size_t j = i;
    bool rest_height = false;
    for (; j < n && sorted[j].key == sorted[i].key; ++j) {
      const uint32_t at = sorted[j].index;
      if (at < rest) {
        (*others)[at].height = below;
        rest_height = true;
      } else {
        (*lone)[at - rest].number = int32_t(below);
      }
    }
    below += rest_height ? 1 : 0;
    i = j;
  }
  return true;
}

// Lone rectangles by right end, then top. No two share a top right corner (each box meets no other),
// so every sort gives the one order: by radix where every corner is a whole number of 32 bits,
// permuted in place (the rectangles come by left end, most of them near their places), else by
// comparison. `scratch` has room for twice as many keyed indices as there are rectangles.
struct CornerSlot {
  CornerSlot() = default;
  CornerSlot(uint64_t k, size_t i) : key(k), index(uint32_t(i)) {}
  uint64_t key;
  uint32_t index;
};
void SortByTopRightCorner(std::vector<LoneRectangle>* lone, CornerSlot* scratch) {
  std::vector<LoneRectangle>& r = *lone;
  const size_t n = r.size();
  if (n < 2) return;
  int bits = 0;
  CornerSlot* const slots = n < (size_t(1) << 32) ? scratch : nullptr;
  auto corner = [&r](size_t i, double* x, double* y) {
    *x = r[i].right, *y = r[i].top;
    return true;
  };
  if (!slots || !PackWholePoints(n, corner, slots, &bits)) {
    std::sort(r.begin(), r.end(), [](const LoneRectangle& a, const LoneRectangle& c) {
      return a.right != c.right ? a.right < c.right : a.top < c.top;
    });
    return;
  }
  CornerSlot* sorted = RadixSortRecords(slots, slots + n, n, bits);
  // Place k takes the rectangle sorted[k] names: each cycle of the permutation is followed once, every
  // place marked as it is filled.
  for (size_t k = 0; k < n; ++k) {
    if (sorted[k].index == k) continue;
    const LoneRectangle first = r[k];
    for (size_t j = k;;) {
      const size_t from = sorted[j].index;
      sorted[j].index = uint32_t(j);
      if (from == k) {
        r[j] = first;
        break;
      }
      r[j] = r[from];
      j = from;
    }
  }
}

// A layer's edge file splits into rectangles the merge would write alone and the records it must sweep
// (`rest`, ended for reading) when every record is a sound horizontal edge, left end first, and the
// file is in sweep order; false (nothing split) otherwise.
//
// A rectangle is a bottom and a top record over one x range, in file order one after the other. It is
// alone when the merge's winding count from every other record is 0 all around its closed box and no
// other boundary meets the box: then the merge writes it as a ring of its own and it changes nothing
// else. Other rectangles count 0 outside their boxes, which the box test keeps apart; the rest of the
// records count, and their boundary near the box is their horizontal records and the vertical stretches
// their ends imply at one x (where the winding changes across that x). So: the box meets no other
// rectangle's box, no rest record and no implied vertical stretch; then the winding count is the same
// all over it, read once at its left end from the rest records below it.
bool SplitLoneRectangles(const unsigned char* records, size_t n, std::vector<LoneRectangle>* lone,
                         CEdgeBufDiskQ* rest) {
  auto negative_zero = [](double v) { return v == 0 && std::signbit(v); };
  // Whether records b and t, one after the other, make a rectangle.
  auto pair_of = [&negative_zero](const EdgeRecord& b, const EdgeRecord& t) {
    return b.x1 == t.x1 && b.x2 == t.x2 && b.y1 < t.y1 && b.dir == 1 && t.dir == 2 && b.tag == t.tag &&
           !negative_zero(b.x1) && !negative_zero(b.x2) && !negative_zero(b.y1) && !negative_zero(t.y1);
  };
  // The records from `begin` (one that the scan from the first reaches as the first of a rectangle or
  // as a rest record) to `end` told apart as that scan tells them; false at a record that is not sound
  // or out of order.
  auto scan = [&](size_t begin, size_t end, std::vector<uint32_t>* pairs, std::vector<RestEdge>* others) {
    EdgeRecord b = MappedRecord(records, begin), prev = begin > 0 ? MappedRecord(records, begin - 1) : EdgeRecord{};
    for (size_t i = begin; i < end;) {
      const EdgeRecord t = i + 1 < n ? MappedRecord(records, i + 1) : b;
      for (const EdgeRecord* e : {static_cast<const EdgeRecord*>(&b), &t}) {
        if ((e->dir != 1 && e->dir != 2) || !std::isfinite(e->x1) || !std::isfinite(e->y1) || !std::isfinite(e->x2) ||
            !std::isfinite(e->y2) || e->y1 != e->y2 || !(e->x1 < e->x2))
          return false;
      }
      if ((i > 0 && EdgeRecordLess(kSortGeometric, b, prev)) || (i + 1 < n && EdgeRecordLess(kSortGeometric, t, b)))
        return false;
      if (i + 1 < n && pair_of(b, t)) {
        pairs->push_back(uint32_t(i));
        prev = t;
        i += 2;
        if (i < n) b = MappedRecord(records, i);
        continue;
      }
      others->push_back(RestEdge{b.x1, b.x2, b.y1, b.dir == 1 ? 1 : -1, 0});
      prev = b;
      b = t;
      ++i;
    }
    return true;
  };
  std::vector<uint32_t> pairs;  // the first record of each rectangle
  std::vector<RestEdge> others;
  // A large file is scanned in a few parts side by side, each from a record that cannot make a
  // rectangle with the one before it: the scan from the first reaches that record as the first of a
  // rectangle or as a rest record, whatever came before, so each part tells its records as that scan.
  const size_t parts = n >= kSplitThreadedRecords ? kSplitParts : 1;
  size_t cut[kSplitParts + 1] = {0};
  cut[parts] = n;
  for (size_t k = 1; k < parts; ++k) {
    size_t c = std::max(cut[k - 1], n * k / parts);
    while (c > 0 && c < n && pair_of(MappedRecord(records, c - 1), MappedRecord(records, c))) ++c;
    cut[k] = c;
  }
  if (parts == 1) {
    if (!scan(0, n, &pairs, &others)) return false;
  } else {
    std::vector<uint32_t> part_pairs[kSplitParts];
    std::vector<RestEdge> part_others[kSplitParts];
    bool sound[kSplitParts];
    platform::ParallelFor(
        parts,
        [&](size_t k) {
          // Room for as many as the part could hold, taken from the system untouched, so that no
          // list grows by copying: the first part's for the whole file, as the others join it.
          const size_t records = k == 0 ? n : cut[k + 1] - cut[k];
          part_pairs[k].reserve(records / 2 + 1), part_others[k].reserve(records);
          sound[k] = cut[k] == cut[k + 1] || scan(cut[k], cut[k + 1], &part_pairs[k], &part_others[k]);
        },
        parts);
    size_t pair_count = 0, other_count = 0;
    for (size_t k = 0; k < parts; ++k) {
      if (!sound[k]) return false;
      pair_count += part_pairs[k].size(), other_count += part_others[k].size();
    }
    pairs = std::move(part_pairs[0]);
    others = std::move(part_others[0]);
    pairs.reserve(pair_count), others.reserve(other_count);
    for (size_t k = 1; k < parts; ++k) {
      pairs.insert(pairs.end(), part_pairs[k].begin(), part_pairs[k].end());
      others.insert(others.end(), part_others[k].begin(), part_others[k].end());
    }
  }
  // Heights ranked for the winding count below: a rest record's, and each pair's bottom (kept in its
  // lone slot until it is read), as the number of the rest records' distinct heights below it.
  // Ranked on a thread of their own while the boxes are made and met below: those read the rest
  // records' ends and steps, which lie beside the ranks, and neither the ranks nor the lone slots.
  platform::CBackgroundJob ranking([&] {
    lone->resize(pairs.size());
    if (RankHeightsByRadix(records, pairs, &others, lone)) return;
    std::vector<double> heights(others.size());
    for (size_t k = 0; k < others.size(); ++k) heights[k] = others[k].y;
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    for (RestEdge& e : others)
      e.height = uint32_t(std::lower_bound(heights.begin(), heights.end(), e.y) - heights.begin());
    for (size_t p = 0; p < pairs.size(); ++p)
      (*lone)[p].number = int32_t(std::lower_bound(heights.begin(), heights.end(), MappedRecord(records, pairs[p]).y1) -
                                  heights.begin());
  });
  // The rest records by right end, then height (the left ends are in that order already).
  std::vector<uint32_t> closing(others.size());
  for (size_t k = 0; k < closing.size(); ++k) closing[k] = uint32_t(k);
  std::sort(closing.begin(), closing.end(), [&others](uint32_t a, uint32_t c) {
    return others[a].x2 != others[c].x2 ? others[a].x2 < others[c].x2 : others[a].y < others[c].y;
  });
  // The rectangles' boxes, the rest records' and the vertical stretches', at most two for each rest
  // record (each takes at least one of the records' ends).
  // Their room (in memory touched once) then holds the winding counts' trees and the lone rectangles'
  // sort's scratch below: the lone ones are some of the rectangles, and two keyed indices take the
  // room of a box.
  struct BoxRoom {
    explicit BoxRoom(size_t count)
        : bytes(new unsigned char[count * sizeof(GrownBox)]), size(count * sizeof(GrownBox)) {}
    GrownBox* Boxes() { return reinterpret_cast<GrownBox*>(bytes.get()); }
    CornerSlot* Keyed() { return reinterpret_cast<CornerSlot*>(bytes.get()); }
    int32_t* Trees() { return reinterpret_cast<int32_t*>(bytes.get()); }
    size_t Bytes() const { return size; }
    GrownBox& operator[](size_t i) { return Boxes()[i]; }
    std::unique_ptr<unsigned char[]> bytes;
    size_t size;
  } boxes(pairs.size() + 3 * others.size());
  static_assert(2 * sizeof(CornerSlot) <= sizeof(GrownBox) && alignof(CornerSlot) <= alignof(GrownBox),
                "two keyed indices fit in a box's room");
  size_t box_count = pairs.size();
  platform::ParallelFor(
      parts,
      [&](size_t k) {
        for (size_t p = pairs.size() * k / parts, end = pairs.size() * (k + 1) / parts; p < end; ++p) {
          const EdgeRecord e = MappedRecord(records, pairs[p]);
          boxes[p] = GrownBox{e.x1, e.y1, e.x2, MappedRecord(records, pairs[p] + 1).y1};
        }
      },
      parts);
  for (const RestEdge& e : others) boxes[box_count++] = GrownBox{e.x1, e.y, e.x2, e.y};
  // At one x the winding changes across the line between two heights where the steps of the ends below
  // (+ where a record starts, - where one ends) sum to anything but 0: there the rest's boundary runs
  // vertically. Both kinds of ends come by x, then y.
  {
    size_t s = 0, c = 0;
    while (s < others.size() || c < closing.size()) {
      const double x = std::min(s < others.size() ? others[s].x1 : std::numeric_limits<double>::infinity(),
                                c < closing.size() ? others[closing[c]].x2 : std::numeric_limits<double>::infinity());
      int below = 0;
      for (;;) {
        const bool has_s = s < others.size() && others[s].x1 == x, has_c = c < closing.size() && others[closing[c]].x2 == x;
        if (!has_s && !has_c) break;
        const double y = std::min(has_s ? others[s].y : std::numeric_limits<double>::infinity(),
                                  has_c ? others[closing[c]].y : std::numeric_limits<double>::infinity());
        for (; s < others.size() && others[s].x1 == x && others[s].y == y; ++s) below += others[s].step;
        for (; c < closing.size() && others[closing[c]].x2 == x && others[closing[c]].y == y; ++c)
          below -= others[closing[c]].step;
        if (below == 0) continue;
        const bool more_s = s < others.size() && others[s].x1 == x, more_c = c < closing.size() && others[closing[c]].x2 == x;
        if (!more_s && !more_c) return false;  // records that close no outline: the change runs on upward
        const double next = std::min(more_s ? others[s].y : std::numeric_limits<double>::infinity(),
                                     more_c ? others[closing[c]].y : std::numeric_limits<double>::infinity());
        boxes[box_count++] = GrownBox{x, y, x, next};
      }
    }
  }
  const std::vector<char> meets = BoxesMeetingOthers(boxes.Boxes(), box_count, nullptr);
  ranking.Wait();
  // The winding count at each candidate's left end from the rest records below it: the rest records
  // spanning x = left (started at or before it, not ended), summed by height in a Fenwick tree. The
  // rectangles are taken in a few runs side by side; the tree at a run's first candidate holds what
  // the records started and ended by its left end add (a Fenwick tree is the sum of its adds, so it is
  // made at once from their sums by height), and each run goes on as the whole would from there.
  std::vector<uint8_t> alone(n, 0);
  size_t part_found[kSplitParts] = {0};
  // The runs' trees lie in the boxes' room, which the boxes no longer need (memory touched already).
  const size_t tree_size = others.size() + 1;
  std::vector<int32_t> own_trees;
  int32_t* trees = boxes.Trees();
  if (boxes.Bytes() < parts * tree_size * sizeof(int32_t)) {
    own_trees.resize(parts * tree_size);
    trees = own_trees.data();
  }
  platform::ParallelFor(
      parts,
      [&](size_t k) {
        const size_t first = pairs.size() * k / parts, last = pairs.size() * (k + 1) / parts;
        size_t p = first;
        while (p < last && meets[p]) ++p;
        if (p == last) return;
        int32_t* const tree = trees + k * tree_size;
        std::fill(tree, tree + tree_size, 0);
        const double x = MappedRecord(records, pairs[p]).x1;
        size_t started = 0, closed = 0;
        if (k > 0) {
          started = size_t(std::partition_point(others.begin(), others.end(),
                                                [x](const RestEdge& e) { return e.x1 <= x; }) -
                           others.begin());
          closed = size_t(std::partition_point(closing.begin(), closing.end(),
                                               [x, &others](uint32_t c) { return others[c].x2 <= x; }) -
                          closing.begin());
          for (size_t s = 0; s < started; ++s) tree[size_t(others[s].height) + 1] += others[s].step;
          for (size_t c = 0; c < closed; ++c) tree[size_t(others[closing[c]].height) + 1] -= others[closing[c]].step;
          for (size_t i = 1; i < tree_size; ++i) {
            const size_t up = i + (i & (~i + 1));
            if (up < tree_size) tree[up] += tree[i];
          }
        }
        auto add = [tree, tree_size](uint32_t at, int v) {
          for (size_t i = size_t(at) + 1; i < tree_size; i += i & (~i + 1)) tree[i] += v;
        };
        auto below = [tree](size_t count) {
          int32_t sum = 0;
          for (size_t i = count; i > 0; i -= i & (~i + 1)) sum += tree[i];
          return sum;
        };
        // A run's lone rectangles take the slots of its own rectangles from its first on, each at or
        // before the slot of the rank it was read from (read already), and move down to their places
        // once every run is done; the first run's are in their places at once.
        size_t found = 0;
        for (; p < last; ++p) {
          if (meets[p]) continue;
          const EdgeRecord e = MappedRecord(records, pairs[p]);
          for (; started < others.size() && others[started].x1 <= e.x1; ++started)
            add(others[started].height, others[started].step);
          for (; closed < closing.size() && others[closing[closed]].x2 <= e.x1; ++closed)
            add(others[closing[closed]].height, -others[closing[closed]].step);
          if (below(size_t((*lone)[p].number)) != 0) continue;
          alone[pairs[p]] = alone[pairs[p] + 1] = 1;
          (*lone)[first + found++] = LoneRectangle{e.x1, e.y1, e.x2, MappedRecord(records, pairs[p] + 1).y1, e.tag, 0};
        }
        part_found[k] = found;
      },
      parts);
  size_t found = part_found[0];
  for (size_t k = 1; k < parts; ++k) {
    const auto from = lone->begin() + ptrdiff_t(pairs.size() * k / parts);
    std::copy(from, from + ptrdiff_t(part_found[k]), lone->begin() + ptrdiff_t(found));
    found += part_found[k];
  }
  lone->resize(found);
  // The lone rectangles are put in order on a thread of their own while the rest is queued here (its
  // queue is this thread's, as the run it spills for is).
  platform::CBackgroundJob ordering([lone, &boxes] { SortByTopRightCorner(lone, boxes.Keyed()); });
  for (size_t i = 0; i < n; ++i) {
    if (!alone[i] && !rest->AddRecord(MappedRecord(records, i))) return false;
  }
  ordering.Wait();
  return rest->EndWrite(0);
}

// The boundary file from the swept rings (`swept`, ended with its numbering) and the lone rectangles,
// by ring number: what one queue given every outline in ring order writes.
bool WriteBoundaryWithLone(const char* output, CEdgeBufDiskQ* swept, std::vector<LoneRectangle>* lone,
                           CBesideRun* beside) {
  // Numbered in their order (by right end, then top) as the sweep came by: most often in order already.
  auto by_number = [](const LoneRectangle& a, const LoneRectangle& c) { return a.number < c.number; };
  if (!std::is_sorted(lone->begin(), lone->end(), by_number)) std::sort(lone->begin(), lone->end(), by_number);
  CNumberedEdgeFile out(output);
  auto side = [](double x1, double y1, double x2, double y2, int dir, int32_t tag, int32_t number) {
    EdgeRecord e{};
    e.dir = uint8_t(dir);
    e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
    e.tag = tag;
    e.polygon = number;
    return e;
  };
  EdgeRecord r;
  bool ok = true, have = swept->ReadNext(&r);
  for (const LoneRectangle& b : *lone) {
    for (; ok && have && r.polygon < b.number; have = swept->ReadNext(&r)) ok = out.Add(r);
    // From the lower left corner counter-clockwise, each side left (or lower) end first.
    ok = ok && out.Add(side(b.left, b.bottom, b.right, b.bottom, 1, b.tag, b.number)) &&
         out.Add(side(b.right, b.bottom, b.right, b.top, 1, b.tag, b.number)) &&
         out.Add(side(b.left, b.top, b.right, b.top, 2, b.tag, b.number)) &&
         out.Add(side(b.left, b.bottom, b.left, b.top, 2, b.tag, b.number));
  }
  for (; ok && have; have = swept->ReadNext(&r)) ok = out.Add(r);
  return ok && !swept->Failed() && out.Close(beside);
}

}  // namespace

void SetBoundarySweepAll(bool on) { g_boundary_sweep_all = on; }

namespace {

// MergeLayerBoundary, as the gated part of `beside` where there is one. `numbered` tells whether the
// merge renumbered the run's polygons (it does not for an empty input).
bool MergeBoundary(const char* input, const char* output, int32_t* input_count, int32_t* output_count,
                   CBesideRun* beside, bool* numbered) {
  *numbered = false;
  CEdgeBufDiskQ q1(1), q3(3);
  *output_count = 0;
  std::vector<LoneRectangle> lone;
  bool split = false;
  if (!g_boundary_sweep_all) {
    platform::CMappedFile map;
    int32_t n = 0;
    if (map.Open(WorkDatFilePath(input)) && map.Size() >= 4) {
      std::memcpy(&n, map.Data(), 4);
      if (n > 0 && map.Size() == 4 + sizeof(EdgeRecord) * size_t(n)) {
        split = SplitLoneRectangles(map.Data() + 4, size_t(n), &lone, &q1);
        if (!split) {
          if (q1.Failed()) {
            MarkRunFailed();
            return false;
          }
          q1.Reset();
          lone.clear();
        }
      }
    }
    if (split) *input_count = n;
  }
  if (!split) *input_count = ReadEdgeFile(input, &q1);
  if (*input_count == 0) {
    q1.Reset();
    return (!beside || beside->Gate()) && WriteEdgeFileDbe(output, nullptr);
  }
  q3.SetSortMode(kSortByPolygon);
  ResetPolygonCounter();
  *numbered = true;
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &q1;
  c.output = &q3;
  c.kind = 1;
  g_lone = LoneNumbers{&lone, 0};
  const bool swept = q1.Total() == 0 || SweepScanLines(MergeOneLayerEdge, IgnoreSpan, IgnoreSpan,
                                                       split ? EmitRingOutlineAfterLone : EmitRingOutline);
  NumberLoneRectanglesBefore(std::numeric_limits<double>::infinity(), 0);
  g_lone = LoneNumbers{};
  q1.Reset();
  const bool written = swept && q3.EndWrite(1) &&
                       (lone.empty() ? (!beside || beside->Gate()) && WriteEdgeFileDbe(output, &q3)
                                     : WriteBoundaryWithLone(output, &q3, &lone, beside));
  if (!written) {
    MarkRunFailed();
    return false;
  }
  *output_count = int32_t(q3.Total() + 4 * lone.size());
  return true;
}

}  // namespace

bool MergeLayerBoundary(const char* input, const char* output, int32_t* input_count, int32_t* output_count) {
  bool numbered = false;
  return MergeBoundary(input, output, input_count, output_count, nullptr, &numbered);
}

namespace {

// Edge files a boundary or relation step wrote, with the digests of the files it read and wrote (taken
// once it has run: it writes none of its inputs, and nothing else runs meanwhile): a deck runs several
// checks on the same layers, each step preparing the same files again. Asked for the same outputs from
// the same inputs while every one of those files still reads as it did, the step has its files ready,
// the bytes it would write again, and sets the polygon counter as it left it. A few steps are kept, the
// latest made or asked for last.
struct PreparedStep {
  std::string key;                            // the step, its mode and every path
  std::vector<platform::FileDigest> digests;  // the inputs' digests, then the outputs'
  int32_t polygon_counter = 0;
  int32_t counts[2] = {0, 0};
};
constexpr size_t kPreparedKept = 16;
// Kept for the thread the steps run on, as the run they belong to is.
thread_local std::vector<PreparedStep> g_prepared;
thread_local int64_t g_prepared_reused = 0;

bool AllReadable(const std::vector<platform::FileDigest>& d) {
  return std::all_of(d.begin(), d.end(), [](const platform::FileDigest& f) { return f.readable; });
}

// One step's files: Ready tells whether the kept ones are ready; Keep records the step once it has run
// and succeeded.
class CPreparedFiles {
 public:
  CPreparedFiles(std::string key, std::vector<std::string> paths) : key_(std::move(key)), paths_(std::move(paths)) {
    // The reference modes sweep everything, to be compared with the usual paths: they reuse nothing.
    usable_ = !g_sweep_all && !g_boundary_sweep_all && !CurrentSweep().fullWalk;
    // Nor does a step that writes over what it reads (or writes one file twice).
    for (size_t i = 0; i < paths_.size(); ++i)
      for (size_t j = i + 1; j < paths_.size(); ++j) usable_ = usable_ && paths_[i] != paths_[j];
  }

  // Whether anything is kept for the step, fresh or stale (nothing is read).
  bool Kept() const {
    return usable_ && std::any_of(g_prepared.begin(), g_prepared.end(),
                                  [&](const PreparedStep& p) { return p.key == key_; });
  }
  // The kept step when every input and output reads as it did; null otherwise (the stale one dropped).
  const PreparedStep* Ready() {
    if (!usable_) return nullptr;
    auto kept =
        std::find_if(g_prepared.begin(), g_prepared.end(), [&](const PreparedStep& p) { return p.key == key_; });
    if (kept == g_prepared.end()) return nullptr;
    const std::vector<platform::FileDigest> now = platform::DigestFiles(paths_);
    if (!AllReadable(now) || now != kept->digests) {
      g_prepared.erase(kept);
      return nullptr;
    }
    // The latest last: a step asked for again is the last to be dropped.
    std::rotate(kept, kept + 1, g_prepared.end());
    ++g_prepared_reused;
    return &g_prepared.back();
  }

  void Keep(int32_t n, int32_t m) {
    if (!usable_) return;
    PreparedStep p;
    p.digests = platform::DigestFiles(paths_);
    if (!AllReadable(p.digests)) return;
    p.key = std::move(key_);
    p.polygon_counter = CurrentRun().polygon_counter;
    p.counts[0] = n;
    p.counts[1] = m;
    if (g_prepared.size() >= kPreparedKept) g_prepared.erase(g_prepared.begin());
    g_prepared.push_back(std::move(p));
  }

 private:
  std::string key_;
  std::vector<std::string> paths_;
  bool usable_ = false;
};

}  // namespace

int64_t PreparedStepsReused() { return g_prepared_reused; }

namespace {

CPreparedFiles BoundaryFiles(const std::string& in, const std::string& out) {
  return CPreparedFiles("boundary\n" + in + "\n" + out, {in, out});
}

}  // namespace

bool GenerateBoundaryEdges(const char* input, const char* output) {
  LogRunMessage(">> GENERATE '%s' BOUNDARY EDGES FROM '%s' ...", output, input);
  const std::string in = WorkDatFilePath(input), out = WorkDbeFilePath(output);
  CPreparedFiles files = BoundaryFiles(in, out);
  int32_t n = 0, m = 0;
  bool ok = true;
  if (const PreparedStep* p = files.Ready()) {
    CurrentRun().polygon_counter = p->polygon_counter;
    n = p->counts[0];
    m = p->counts[1];
  } else {
    ok = MergeLayerBoundary(input, output, &n, &m);
    if (ok && !CurrentRun().failed) files.Keep(n, m);
  }
  if (ok) LogRunMessage("   '%d' TO '%d' EDGES", n, m);
  return ok && !CurrentRun().failed;
}

bool GenerateBoundaryEdgesOfBoth(const char* input_a, const char* output_a, const char* input_b,
                                 const char* output_b, bool second_after_failure) {
  LogRunMessage(">> GENERATE '%s' BOUNDARY EDGES FROM '%s' ...", output_a, input_a);
  const std::string in_a = WorkDatFilePath(input_a), out_a = WorkDbeFilePath(output_a);
  const std::string in_b = WorkDatFilePath(input_b), out_b = WorkDbeFilePath(output_b);
  CPreparedFiles files_a = BoundaryFiles(in_a, out_a), files_b = BoundaryFiles(in_b, out_b);
  const PreparedStep* ready = files_a.Ready();
  // Side by side where the second merge reads nothing the first writes, neither writes the other's
  // file, and nothing is kept for the second: asked for after the first, it would merge all the same
  // (keeping the first's files drops no step it could have used).
  const bool beside = !ready && !CurrentRun().failed && !out_a.empty() && !out_b.empty() && out_a != out_b &&
                      out_a != in_b && out_b != in_a && !files_b.Kept();
  int32_t n_b = 0, m_b = 0;
  bool numbered_b = false;
  std::optional<CBesideRun> second;
  if (beside) {
    second.emplace([&](CBesideRun& self) { return MergeBoundary(input_b, output_b, &n_b, &m_b, &self, &numbered_b); },
                   true);
  }
  int32_t n = 0, m = 0;
  bool ok = true;
  if (ready) {
    CurrentRun().polygon_counter = ready->polygon_counter;
    n = ready->counts[0];
    m = ready->counts[1];
  } else {
    bool numbered = false;
    ok = MergeBoundary(input_a, output_a, &n, &m, nullptr, &numbered);
  }
  const bool first_done = ok && !CurrentRun().failed;
  if (second) second->Open(first_done);
  if (!ready && first_done) files_a.Keep(n, m);
  if (ok) LogRunMessage("   '%d' TO '%d' EDGES", n, m);
  bool ok_b = second && second->Join();
  if (!first_done) {
    if (!second_after_failure) return false;
    // The merge beside ran in a run that had not failed, and its file and lines wait for a first
    // that succeeded: dropped (its file removed) for the step the loop would have run next.
    second.reset();
    GenerateBoundaryEdges(input_b, output_b);
    return false;
  }
  if (!second || !second->Started()) return GenerateBoundaryEdges(input_b, output_b);
  LogRunMessage(">> GENERATE '%s' BOUNDARY EDGES FROM '%s' ...", output_b, input_b);
  second->Adopt();
  if (ok_b && !second->Commit()) {
    MarkRunFailed();
    ok_b = false;
  }
  if (numbered_b) CurrentRun().polygon_counter = second->Worker().polygon_counter;
  if (ok_b && !CurrentRun().failed) files_b.Keep(n_b, m_b);
  if (ok_b) LogRunMessage("   '%d' TO '%d' EDGES", n_b, m_b);
  return ok_b && !CurrentRun().failed;
}

namespace {

// One layer's relation pieces as the two sweeps write them, each sweep's in its own queue kept in
// writing order. Split in two, each holds about as many pieces as the layer has edges, so a layer of a
// few million edges stays in memory where one queue would spill most of its pieces and merge them back.
struct LayerPieces {
  CEdgeBufDiskQ own, turned;
  LayerPieces(uint32_t own_number, uint32_t turned_number) : own(own_number), turned(turned_number) {
    own.SetSortOnSpill(false);
    turned.SetSortOnSpill(false);
  }
};


template <typename Put>
bool WriteApartPieces(const ApartPolygons& apart, size_t polygon, std::vector<EdgeRecord>* own,
                      std::vector<EdgeRecord>* turned, const Put& put);

// The layer's relation edge file: its pieces grouped by polygon, within a polygon in writing order (the
// own-frame sweep's first), numbered; what one queue sorting by polygon would have written. Put in that
// order here, they go straight to the file; only pieces whose numbers lie too far apart for a counting
// sort go to such a queue. The polygons the sweep left out (`apart`) take their places among them by
// number. Written as the gated part of `beside` where there is one.
bool WriteByPolygon(LayerPieces* p, const char* out, ApartPolygons* apart, CBesideRun* beside) {
  if (!p->own.ConcatenateRuns(0) || !p->turned.ConcatenateRuns(0)) return false;
  const size_t first = size_t(p->own.Total()), n = first + size_t(p->turned.Total());
  CScratch<int32_t> polygons(n);
  CScratch<uint32_t> order(n);
  if (!polygons.Ok() || !order.Ok()) {
    ReportOutOfMemory();
    return false;
  }
  EdgeRecord r;
  size_t i = 0;
  int32_t lo = 0, hi = 0;
  for (CEdgeBufDiskQ* q : {&p->own, &p->turned}) {
    while (i < n && q->ReadNext(&r)) {
      polygons[i++] = r.polygon;
      lo = i == 1 ? r.polygon : std::min(lo, r.polygon);
      hi = i == 1 ? r.polygon : std::max(hi, r.polygon);
    }
    if (q->Failed()) return false;
  }
  if (i != n) return false;
  if (apart && !apart->apart.empty()) {
    if (!apart->Map()) return false;
    // The polygons left out of the sweep take their places by number.
    const int32_t apart_hi = int32_t(int64_t(apart->lo) + int64_t(apart->apart.size()) - 1);
    lo = n ? std::min(lo, apart->lo) : apart->lo;
    hi = n ? std::max(hi, apart_hi) : apart_hi;
  } else {
    apart = nullptr;
  }
  const uint64_t range = n || apart ? uint64_t(int64_t(hi) - int64_t(lo)) + 1 : 0;
  const bool counted = apart || range <= 4 * uint64_t(n) + 1024;
  CScratch<uint32_t> start(counted ? size_t(range) + 1 : 0);
  if (counted) {
    // Polygon numbers run densely: a stable counting sort.
    if (!start.Ok()) {
      ReportOutOfMemory();
      return false;
    }
    std::fill(start.begin(), start.end(), 0u);
    for (size_t k = 0; k < n; ++k) ++start[size_t(int64_t(polygons[k]) - lo) + 1];
    for (size_t k = 1; k <= range; ++k) start[k] += start[k - 1];
    for (size_t k = 0; k < n; ++k) order[start[size_t(int64_t(polygons[k]) - lo)]++] = uint32_t(k);
  } else {
    // Numbers far apart: written as they came, for the queue to sort.
    for (size_t k = 0; k < n; ++k) order[k] = uint32_t(k);
  }
  // Queues that stayed in memory are read in place: the gather jumps over hundreds of megabytes, so the
  // record a few places ahead is fetched while this one is copied.
  const EdgeRecord* own_records = p->own.InMemory() && p->own.Rewind(1) ? p->own.Peek() : nullptr;
  const EdgeRecord* turned_records = p->turned.InMemory() && p->turned.Rewind(1) ? p->turned.Peek() : nullptr;
  const bool in_place = (own_records || first == 0) && (turned_records || n == first);
  constexpr size_t kAhead = 8;
  std::unique_ptr<CNumberedEdgeFile> file;
  std::unique_ptr<CEdgeBufDiskQ> result;
  if (counted) {
    file = std::make_unique<CNumberedEdgeFile>(out);
  } else {
    result = std::make_unique<CEdgeBufDiskQ>(12);
    result->SetSortMode(kSortByPolygon);
  }
  auto put = [&](const EdgeRecord& e) { return file ? file->Add(e) : result->AddRecord(e); };
  auto add = [&](size_t k) {
    const size_t from = order[k];
    if (in_place) {
      if (k + kAhead < n) {
        const size_t ahead = order[k + kAhead];
        const EdgeRecord* a = ahead < first ? own_records + ahead : turned_records + (ahead - first);
        __builtin_prefetch(a);
        __builtin_prefetch(reinterpret_cast<const unsigned char*>(a) + sizeof(EdgeRecord) - 1);
      }
      return put(from < first ? own_records[from] : turned_records[from - first]);
    }
    CEdgeBufDiskQ* q = from < first ? &p->own : &p->turned;
    const int64_t index = int64_t(from < first ? from : from - first);
    return q->ReadAtPosition(4 + int64_t(sizeof(EdgeRecord)) * index, &r) && put(r);
  };
  if (!apart) {
    for (size_t k = 0; k < n; ++k) {
      if (!add(k)) return false;
    }
  } else {
    // After the sort start[j] ends the pieces of polygon lo + j.
    std::vector<EdgeRecord> own, turned;
    size_t k = 0;
    for (size_t j = 0; j < size_t(range); ++j) {
      for (; k < start[j]; ++k) {
        if (!add(k)) return false;
      }
      const int64_t a = int64_t(lo) + int64_t(j) - apart->lo;
      if (a >= 0 && a < int64_t(apart->apart.size()) && apart->apart[size_t(a)] &&
          !WriteApartPieces(*apart, size_t(a), &own, &turned, put))
        return false;
    }
  }
  p->own.Reset();
  p->turned.Reset();
  if (apart) apart->map.Close();
  return file ? file->Close(beside)
              : result->EndWrite(1) && (!beside || beside->Gate()) && WriteEdgeFileDbe(out, result.get());
}

struct PolygonBox {
  double x1, y1, x2, y2;
  bool present, rectilinear;
};

// Each polygon's closed box and whether all its edges run horizontally or vertically, by polygon
// number from out->lo, with each polygon's run of records, read from the boundary file's mapping (kept
// in `out`); false (nothing found) where the file cannot be mapped, its numbers lie too far apart for a
// table or a polygon's records do not follow each other. Reads nothing of the run: two layers' files
// may be read side by side.
bool ReadPolygonBoxes(const std::string& path, ApartPolygons* out, std::vector<PolygonBox>* boxes) {
  platform::CMappedFile& map = out->map;
  out->path = path;
  if (!map.Open(out->path) || map.Size() < 4) return false;
  out->bytes = map.Size();
  int32_t n = 0;
  std::memcpy(&n, map.Data(), 4);
  if (n <= 0 || map.Size() != 4 + sizeof(EdgeRecord) * size_t(n)) return false;
  // The mapping's pages are made present in file order first.
  volatile unsigned char touched = 0;
  for (size_t b = 0; b < map.Size(); b += 4096) touched = touched + map.Data()[b];
  const int32_t lo = out->PolygonOf(0);
  out->lo = lo;
  out->sound = true;
  boxes->clear();
  out->first.clear();
  out->count.clear();
  int64_t current = -1;
  size_t used = 0;
  // Sized at once for numbers up to the last record's, where they run from lo.
  const int64_t last = int64_t(out->PolygonOf(size_t(n) - 1)) - lo;
  if (last >= 0 && last <= 4 * int64_t(n) + 1024) {
    boxes->resize(size_t(last) + 1, PolygonBox{0, 0, 0, 0, false, true});
    out->first.resize(size_t(last) + 1, 0);
    out->count.resize(size_t(last) + 1, 0);
  }
  for (size_t i = 0; i < size_t(n); ++i) {
    const ApartPolygons::Ends e = out->EndsOf(i);
    const int64_t k = int64_t(out->PolygonOf(i)) - lo;
    if (k < 0 || k > 4 * int64_t(n) + 1024) return false;
    if (size_t(k) >= boxes->size()) {
      // Grown ahead, not one polygon at a time; cut to the numbers seen at the end.
      const size_t grown = std::max(size_t(k) + 1, 2 * boxes->size());
      boxes->resize(grown, PolygonBox{0, 0, 0, 0, false, true});
      out->first.resize(grown, 0);
      out->count.resize(grown, 0);
    }
    used = std::max(used, size_t(k) + 1);
    PolygonBox& b = (*boxes)[size_t(k)];
    if (k != current) {
      if (b.present) return false;  // the polygon's records do not follow each other
      current = k;
      out->first[size_t(k)] = uint32_t(i);
    }
    ++out->count[size_t(k)];
    // A damaged record keeps its polygon in the sweep, whose reading then refuses the file.
    const uint8_t dir = out->DirOf(i);
    const bool sound = (dir == 1 || dir == 2) && std::isfinite(e.x1) && std::isfinite(e.y1) &&
                       std::isfinite(e.x2) && std::isfinite(e.y2);
    const double x1 = std::min(e.x1, e.x2), x2 = std::max(e.x1, e.x2);
    const double y1 = std::min(e.y1, e.y2), y2 = std::max(e.y1, e.y2);
    if (!b.present) {
      b = PolygonBox{x1, y1, x2, y2, true, true};
    } else {
      b.x1 = std::min(b.x1, x1), b.y1 = std::min(b.y1, y1), b.x2 = std::max(b.x2, x2), b.y2 = std::max(b.y2, y2);
    }
    if (!sound || (e.x1 != e.x2 && e.y1 != e.y2)) b.rectilinear = false;
    if (!sound) out->sound = false;
  }
  boxes->resize(used);
  out->first.resize(used);
  out->count.resize(used);
  return true;
}

// Whether no end of one of the polygon's edges lies on another of its edges but at that edge's ends,
// and no two of its edges are the same (so the sweep cuts none of them); false for a long outline.
bool EdgesMeetAtEndsOnly(const ApartPolygons& p, size_t polygon, const PolygonBox& box) {
  constexpr uint32_t kMaxEdges = 64;
  const uint32_t n = p.count[polygon], first = p.first[polygon];
  if (n == 4) {
    // Four whole sides of its box, which is not flat: their ends are its corners, none of which lies
    // strictly inside a side, and no two sides are the same. The common case, told without the pairs.
    const double x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
    if (x1 < x2 && y1 < y2) {
      unsigned sides = 0;
      for (uint32_t i = 0; i < 4; ++i) {
        const ApartPolygons::Ends r = p.EndsOf(first + i);
        if (r.y1 == r.y2 && std::min(r.x1, r.x2) == x1 && std::max(r.x1, r.x2) == x2) {
          sides |= r.y1 == y1 ? 1u : r.y1 == y2 ? 2u : 16u;
        } else if (r.x1 == r.x2 && std::min(r.y1, r.y2) == y1 && std::max(r.y1, r.y2) == y2) {
          sides |= r.x1 == x1 ? 4u : r.x1 == x2 ? 8u : 16u;
        } else {
          sides |= 16u;
        }
      }
      if (sides == 15u) return true;
    }
  }
  if (n > kMaxEdges) return false;
  // Each edge as a side along one line: horizontal (its ends at one y) at height c, otherwise at x = c,
  // over [lo, hi]; an end strictly inside a side lies on its line strictly between lo and hi. An edge's
  // own ends are its side's lo and hi, so every end is tested against every side.
  struct Side {
    double c, lo, hi;
  };
  Side across[kMaxEdges], up[kMaxEdges];
  double ends_x[2 * kMaxEdges], ends_y[2 * kMaxEdges];
  uint32_t n_across = 0, n_up = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const ApartPolygons::Ends r = p.EndsOf(first + i);
    ends_x[2 * i] = r.x1, ends_y[2 * i] = r.y1, ends_x[2 * i + 1] = r.x2, ends_y[2 * i + 1] = r.y2;
    if (r.y1 == r.y2) {
      across[n_across++] = Side{r.y1, std::min(r.x1, r.x2), std::max(r.x1, r.x2)};
    } else {
      up[n_up++] = Side{r.x1, std::min(r.y1, r.y2), std::max(r.y1, r.y2)};
    }
  }
  for (uint32_t k = 0; k < n_across; ++k) {
    const Side& s = across[k];
    for (uint32_t e = 0; e < 2 * n; ++e) {
      if (ends_y[e] == s.c && s.lo < ends_x[e] && ends_x[e] < s.hi) return false;
    }
  }
  for (uint32_t k = 0; k < n_up; ++k) {
    const Side& s = up[k];
    for (uint32_t e = 0; e < 2 * n; ++e) {
      if (ends_x[e] == s.c && s.lo < ends_y[e] && ends_y[e] < s.hi) return false;
    }
  }
  // Two edges the same, either way round: the same side of the same kind.
  for (const auto& [sides, count] : {std::pair<const Side*, uint32_t>{across, n_across}, {up, n_up}}) {
    for (uint32_t a = 0; a < count; ++a) {
      for (uint32_t b = a + 1; b < count; ++b) {
        if (sides[a].c == sides[b].c && sides[a].lo == sides[b].lo && sides[a].hi == sides[b].hi) return false;
      }
    }
  }
  return true;
}

// The rectilinear polygons whose closed boxes meet no other polygon box of either layer, and whose own
// edges meet only at their ends. Such a polygon lies outside the other layer, every edge of it whole,
// and in the sweep its edges meet no other edge, share no point with one and leave every other piece's
// winding counts as they are (a point outside its box has winding 0 from it), so the sweep may leave it
// out; its pieces are its edges with the outside class. False where the boxes cannot be told (a file
// that cannot be mapped, numbers too far apart, a damaged record): then every polygon is swept.
bool FindApartPolygons(const char* a, const char* b, ApartPolygons* apart_a, ApartPolygons* apart_b) {
  std::vector<PolygonBox> boxes_a, boxes_b;
  // Each layer's boxes from its own file, side by side (without a thread, one after the other).
  const std::string path_a = WorkDbeFilePath(a), path_b = WorkDbeFilePath(b);
  bool read_b = false;
  {
    platform::CBackgroundJob second([&] { read_b = ReadPolygonBoxes(path_b, apart_b, &boxes_b); });
    const bool read_a = ReadPolygonBoxes(path_a, apart_a, &boxes_a);
    second.Wait();
    if (!read_a || !read_b) return false;
  }
  // Both layers' boxes in one list: a polygon is apart when its box meets no other box of the list.
  std::vector<GrownBox> all;
  all.reserve(boxes_a.size() + boxes_b.size());
  for (const std::vector<PolygonBox>* list : {&boxes_a, &boxes_b}) {
    for (const PolygonBox& p : *list) {
      if (!p.present) continue;
      // A damaged record's box: the sweep reads every polygon and refuses the file.
      if (!std::isfinite(p.x1) || !std::isfinite(p.y1) || !std::isfinite(p.x2) || !std::isfinite(p.y2)) return false;
      all.push_back(GrownBox{p.x1, p.y1, p.x2, p.y2});
    }
  }
  const std::vector<char> meets = BoxesMeetingOthers(all, nullptr);
  // `at`: the place of the layer's first present box in the list.
  auto mark = [&meets](const std::vector<PolygonBox>& own, ApartPolygons* out, size_t at) {
    out->apart.assign(own.size(), 0);
    for (size_t i = 0; i < own.size(); ++i) {
      if (!own[i].present) continue;
      out->apart[i] = !meets[at++] && own[i].rectilinear && EdgesMeetAtEndsOnly(*out, i, own[i]);
    }
  };
  {
    // Each layer marked side by side, reading its own mapping.
    const size_t first_b =
        size_t(std::count_if(boxes_a.begin(), boxes_a.end(), [](const PolygonBox& p) { return p.present; }));
    platform::CBackgroundJob second([&] { mark(boxes_b, apart_b, first_b); });
    mark(boxes_a, apart_a, 0);
    second.Wait();
  }
  // Unmapped while the sweep runs; mapped again to write their pieces.
  apart_a->map.Close();
  apart_b->map.Close();
  return true;
}

// The pieces of a polygon left out of the sweep, as the sweep would write them: each edge whole with
// the outside class (0 where the layer is classified by coincidence only), the own frame's in the order
// their ends are passed (by x, then upward), then the turned frame's likewise in that frame.
template <typename Put>
bool WriteApartPieces(const ApartPolygons& apart, size_t polygon, std::vector<EdgeRecord>* own,
                      std::vector<EdgeRecord>* turned, const Put& put) {
  // The two lists are kept from polygon to polygon, grown to the longest.
  const size_t count = apart.count[polygon];
  if (own->size() < count) own->resize(count);
  if (turned->size() < count) turned->resize(count);
  EdgeRecord* const own_sides = own->data();
  EdgeRecord* const turned_sides = turned->data();
  size_t owns = 0, turns = 0;
  for (size_t i = apart.first[polygon], end = i + count; i < end; ++i) {
    const EdgeRecord r = apart.Record(i);
    if (r.x1 != r.x2) own_sides[owns++] = r;
    if (r.y1 != r.y2) turned_sides[turns++] = Turned(r);
  }
  auto by_end = [](const EdgeRecord& p, const EdgeRecord& q) { return p.x2 != q.x2 ? p.x2 < q.x2 : p.y2 < q.y2; };
  // A stable order is one order: the few sides of a small polygon are put in it in place, without the
  // scratch buffer a library stable sort takes for every call.
  auto sort = [&by_end](EdgeRecord* v, size_t n) {
    if (n > 16) {
      std::stable_sort(v, v + n, by_end);
      return;
    }
    for (size_t i = 1; i < n; ++i) {
      const EdgeRecord moved = v[i];
      size_t j = i;
      for (; j > 0 && by_end(moved, v[j - 1]); --j) v[j] = v[j - 1];
      v[j] = moved;
    }
  };
  sort(own_sides, owns);
  sort(turned_sides, turns);
  for (size_t i = 0; i < owns; ++i) {
    const EdgeRecord& r = own_sides[i];
    if (!put(RelationPiece(r, r.x1, r.y1, r.x2, r.y2, apart.cls, false))) return false;
  }
  for (size_t i = 0; i < turns; ++i) {
    const EdgeRecord& t = turned_sides[i];
    if (!put(RelationPiece(t, t.x1, t.y1, t.x2, t.y2, apart.cls, true))) return false;
  }
  return true;
}

// One frame's sweep into its pieces' queues, its two queues freed once swept.
bool SweepFrame(CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, LayerPieces* pieces_a, LayerPieces* pieces_b, bool turned,
                int32_t mode) {
  g_out = RelationOutput{turned ? &pieces_a->turned : &pieces_a->own, turned ? &pieces_b->turned : &pieces_b->own,
                         turned, true};
  const bool ok = RelationSweep(a, b, mode) && g_out.ok;
  g_out = RelationOutput{};
  a->Reset();
  b->Reset();
  return ok;
}

// The own-frame sweep on this thread, the turned one beside it in a run of its own: neither reads what
// the other writes and each writes its own queues, so the files are those of the two sweeps one after
// the other. What the turned sweep logs follows this run's lines, and only where the own-frame sweep
// succeeded. Without a thread to be had, the turned sweep first, in its own run all the same.
bool SweepBothFrames(CEdgeBufDiskQ* a_own, CEdgeBufDiskQ* b_own, CEdgeBufDiskQ* a_turned, CEdgeBufDiskQ* b_turned,
                     LayerPieces* pieces_a, LayerPieces* pieces_b, int32_t mode) {
  // Waited for however the own-frame sweep ends: the worker reads and writes this step's queues.
  CBesideRun turned([&](CBesideRun&) { return SweepFrame(a_turned, b_turned, pieces_a, pieces_b, true, mode); }, false);
  const bool own_ok = SweepFrame(a_own, b_own, pieces_a, pieces_b, false, mode);
  const bool turned_ok = turned.Join();
  if (!own_ok) return false;
  turned.Adopt();
  return turned_ok;
}

// WriteByPolygon of A, then, where that succeeded, of B: the second written beside the first in a run of
// its own (each reads and frees only its own layer's pieces), its file renamed into place once the first
// is written. Without a thread, or for one file named twice, one after the other here.
bool WriteBothByPolygon(LayerPieces* pieces_a, const char* out_a, ApartPolygons* apart_a, LayerPieces* pieces_b,
                        const char* out_b, ApartPolygons* apart_b) {
  const std::string path_a = WorkDbeFilePath(out_a);
  if (path_a.empty() || path_a == WorkDbeFilePath(out_b)) {
    return WriteByPolygon(pieces_a, out_a, apart_a, nullptr) && WriteByPolygon(pieces_b, out_b, apart_b, nullptr);
  }
  CBesideRun second([&](CBesideRun& self) { return WriteByPolygon(pieces_b, out_b, apart_b, &self); }, true);
  const bool ok_a = WriteByPolygon(pieces_a, out_a, apart_a, nullptr);
  second.Open(ok_a);
  const bool ok_b = second.Join();
  if (!ok_a) return false;
  if (!second.Started()) return WriteByPolygon(pieces_b, out_b, apart_b, nullptr);
  second.Adopt();
  return ok_b && second.Commit();
}

}  // namespace

void SetRelationSweepAll(bool on) { g_sweep_all = on; }

bool ClassifyLayerEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode) {
  CEdgeBufDiskQ a_as_is(1), a_turned(3), b_as_is(2), b_turned(4);
  LayerPieces pieces_a(12, 14), pieces_b(13, 15);
  ApartPolygons apart_a, apart_b;
  // A boundary file read again while writing the relation files must not be one of them.
  const std::string ia = WorkDbeFilePath(a), ib = WorkDbeFilePath(b), oa = WorkDbeFilePath(out_a),
                    ob = WorkDbeFilePath(out_b);
  const bool apart = !g_sweep_all && oa != ia && oa != ib && ob != ia && ob != ib &&
                     FindApartPolygons(a, b, &apart_a, &apart_b);
  bool ok = LoadSweepQueues(a, &a_as_is, &a_turned, apart ? &apart_a : nullptr) &&
            LoadSweepQueues(b, &b_as_is, &b_turned, apart ? &apart_b : nullptr);
  ok = ok && SweepBothFrames(&a_as_is, &b_as_is, &a_turned, &b_turned, &pieces_a, &pieces_b, mode);
  apart_a.cls = mode == 1 || mode == 2 ? kClassOutside : 0;
  apart_b.cls = mode == 1 || mode == 3 ? kClassOutside : 0;
  ok = ok && WriteBothByPolygon(&pieces_a, out_a, apart ? &apart_a : nullptr, &pieces_b, out_b,
                                apart ? &apart_b : nullptr);
  if (!ok) {
    LogRunMessage("ERROR> CANNOT GENERATE '%s' AND '%s' EDGES...", out_a, out_b);
    MarkRunFailed();
  }
  return ok && !CurrentRun().failed;
}

bool GenerateRelationEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode) {
  LogRunMessage(">> GENERATE '%s' AND '%s' EDGES FROM '%s' AND '%s' ...", out_a, out_b, a, b);
  std::vector<std::string> paths{WorkDbeFilePath(a), WorkDbeFilePath(b), WorkDbeFilePath(out_a),
                                 WorkDbeFilePath(out_b)};
  std::string key = "relation " + std::to_string(mode);
  for (const std::string& path : paths) key += "\n" + path;
  CPreparedFiles files(std::move(key), std::move(paths));
  if (const PreparedStep* p = files.Ready()) {
    CurrentRun().polygon_counter = p->polygon_counter;
    return !CurrentRun().failed;
  }
  const bool ok = ClassifyLayerEdges(a, b, out_a, out_b, mode);
  if (ok) files.Keep(0, 0);
  return ok;
}

}  // namespace engine
