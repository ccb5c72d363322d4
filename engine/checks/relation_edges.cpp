#include "engine/checks/relation_edges.h"

#include <algorithm>
#include <cstring>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/region_states.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"
#include "engine/layers/work_files.h"
#include "platform/base/large_memory.h"
#include "platform/base/mapped_file.h"

namespace engine {
namespace {

// Where the relation sweep writes its finished pieces: the own-frame sweep appends them as they are,
// the turned sweep only those vertical in the layers' frame, turned back.
struct RelationOutput {
  CEdgeBufDiskQ* a = nullptr;
  CEdgeBufDiskQ* b = nullptr;
  bool turned = false;
  bool ok = true;
};
RelationOutput g_out;

void WriteRelationPiece(const EdgeRingRecord& r, double x1, double y1, double x2, double y2, uint8_t cls) {
  if (x1 == x2 || !g_out.ok) return;
  EdgeRecord e{};
  e.flags = cls;
  e.tag = r.tag;
  e.polygon = r.polygon;
  if (!g_out.turned) {
    e.dir = r.dir, e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
  } else {
    if (y1 != y2) return;  // classified by the own-frame sweep
    // (x', y') -> (y', -x'); the travel starts at the first end for dir 1.
    const double sx = r.dir == 1 ? x1 : x2, sy = r.dir == 1 ? y1 : y2;
    const double ex = r.dir == 1 ? x2 : x1, ey = r.dir == 1 ? y2 : y1;
    const double bsx = sy, bsy = -sx, bex = ey, bey = -ex;
    const bool upward = bsy < bey;
    e.dir = upward ? 1 : 2;
    e.x1 = upward ? bsx : bex, e.y1 = upward ? bsy : bey;
    e.x2 = upward ? bex : bsx, e.y2 = upward ? bey : bsy;
  }
  CEdgeBufDiskQ* q = (r.layerBits & 1) ? g_out.a : g_out.b;
  if (!q->AddRecord(e)) g_out.ok = false;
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
    std::sort(keys_, keys_ + count_, [&](const LoadKey& p, const LoadKey& q) {
      if (p.x != q.x) return p.x < q.x;
      if (p.y != q.y) return p.y < q.y;
      const EdgeRecord a = record(p.index), b = record(q.index);
      if (EdgeRecordLess(kSortGeometric, a, b)) return true;
      if (EdgeRecordLess(kSortGeometric, b, a)) return false;
      return p.index < q.index;
    });
    for (size_t i = 0; i < count_; ++i) {
      if (i + kAhead < count_) prefetch(keys_[i + kAhead].index);
      if (!queue->AddRecord(record(keys_[i].index))) return false;
    }
    return true;
  }

 private:
  // The records are read in key order, scattered over the file: fetched this many keys ahead.
  static constexpr size_t kAhead = 16;
  size_t room_;
  LoadKey* keys_ = nullptr;
  size_t count_ = 0;
};

}  // namespace

bool LoadRotatedSweepQueues(const char* layer, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated) {
  CEdgeBufDiskQ in(1);
  const int32_t n = ReadEdgeFileDbe(layer, &in);
  // The file is read through once as a queue, which checks it record by record.
  CSortedLoad own(size_t(std::max(n, 0))), turned(size_t(std::max(n, 0)));
  platform::CMappedFile map;
  const bool mapped = n > 0 && map.Open(WorkDbeFilePath(layer)) &&
                      map.Size() == 4 + sizeof(EdgeRecord) * size_t(n);
  if (!mapped || !own.Reserve() || !turned.Reserve()) {
    // No mapping (or no memory for the keys): the queues sort what they are given.
    const bool ok = SplitEdgesForRotatedSweep(&in, as_is, rotated);
    in.Reset();
    return ok && as_is->EndWrite(0) && rotated->EndWrite(0);
  }
  EdgeRecord r;
  uint64_t index = 0;
  for (; index < uint64_t(n) && in.ReadNext(&r); ++index) {
    if (r.x1 != r.x2) own.Add(r, index);
    if (r.y1 != r.y2) turned.Add(Turned(r), index);
  }
  const bool read = !in.Failed() && index == uint64_t(n);
  in.Reset();
  if (!read) return false;
  const unsigned char* records = map.Data() + 4;
  auto at = [records](uint64_t i) {
    EdgeRecord e;
    std::memcpy(&e, records + i * sizeof(EdgeRecord), sizeof(EdgeRecord));
    return e;
  };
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

bool SplitEdgesForRotatedSweep(CEdgeBufDiskQ* input, CEdgeBufDiskQ* as_is, CEdgeBufDiskQ* rotated) {
  EdgeRecord r;
  while (input->ReadNext(&r)) {
    if (r.x1 != r.x2 && !as_is->AddRecord(r)) return false;
    if (r.y1 != r.y2 && !rotated->AddRecord(Turned(r))) return false;
  }
  return !input->Failed();
}

bool MergeLayerBoundary(const char* input, const char* output, int32_t* input_count, int32_t* output_count) {
  CEdgeBufDiskQ q1(1), q3(3);
  *input_count = ReadEdgeFile(input, &q1);
  *output_count = 0;
  if (*input_count == 0) {
    q1.Reset();
    return WriteEdgeFileDbe(output, nullptr);
  }
  q3.SetSortMode(kSortByPolygon);
  ResetPolygonCounter();
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &q1;
  c.output = &q3;
  c.kind = 1;
  const bool swept = SweepScanLines(MergeOneLayerEdge, IgnoreSpan, IgnoreSpan, EmitRingOutline);
  q1.Reset();
  if (!swept || !q3.EndWrite(1) || !WriteEdgeFileDbe(output, &q3)) {
    MarkRunFailed();
    return false;
  }
  *output_count = q3.Total();
  return true;
}

bool GenerateBoundaryEdges(const char* input, const char* output) {
  LogRunMessage(">> GENERATE '%s' BOUNDARY EDGES FROM '%s' ...", output, input);
  int32_t n = 0, m = 0;
  const bool ok = MergeLayerBoundary(input, output, &n, &m);
  if (ok) LogRunMessage("   '%d' TO '%d' EDGES", n, m);
  return ok && !CurrentRun().failed;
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

// The layer's relation edge file: its pieces grouped by polygon, within a polygon in writing order (the
// own-frame sweep's first), numbered; what one queue sorting by polygon would have written. The queue
// that writes it still sorts by polygon; handed its records in that order, it only checks them.
bool WriteByPolygon(LayerPieces* p, const char* out) {
  CEdgeBufDiskQ result(12);
  result.SetSortMode(kSortByPolygon);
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
  const uint64_t range = n ? uint64_t(int64_t(hi) - int64_t(lo)) + 1 : 0;
  if (range <= 4 * uint64_t(n) + 1024) {
    // Polygon numbers run densely: a stable counting sort.
    CScratch<uint32_t> start(size_t(range) + 1);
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
  for (size_t k = 0; k < n; ++k) {
    const size_t from = order[k];
    if (in_place) {
      if (k + kAhead < n) {
        const size_t ahead = order[k + kAhead];
        const EdgeRecord* a = ahead < first ? own_records + ahead : turned_records + (ahead - first);
        __builtin_prefetch(a);
        __builtin_prefetch(reinterpret_cast<const unsigned char*>(a) + sizeof(EdgeRecord) - 1);
      }
      if (!result.AddRecord(from < first ? own_records[from] : turned_records[from - first])) return false;
      continue;
    }
    CEdgeBufDiskQ* q = from < first ? &p->own : &p->turned;
    const int64_t index = int64_t(from < first ? from : from - first);
    if (!q->ReadAtPosition(4 + int64_t(sizeof(EdgeRecord)) * index, &r) || !result.AddRecord(r)) return false;
  }
  p->own.Reset();
  p->turned.Reset();
  return result.EndWrite(1) && WriteEdgeFileDbe(out, &result);
}

}  // namespace

bool ClassifyLayerEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode) {
  CEdgeBufDiskQ a_as_is(1), a_turned(3), b_as_is(2), b_turned(4);
  LayerPieces pieces_a(12, 14), pieces_b(13, 15);
  bool ok = LoadRotatedSweepQueues(a, &a_as_is, &a_turned) && LoadRotatedSweepQueues(b, &b_as_is, &b_turned);
  g_out = RelationOutput{&pieces_a.own, &pieces_b.own, false, true};
  ok = ok && RelationSweep(&a_as_is, &b_as_is, mode) && g_out.ok;
  a_as_is.Reset();
  b_as_is.Reset();
  g_out = RelationOutput{&pieces_a.turned, &pieces_b.turned, true, true};
  ok = ok && RelationSweep(&a_turned, &b_turned, mode) && g_out.ok;
  a_turned.Reset();
  b_turned.Reset();
  g_out = RelationOutput{};
  ok = ok && WriteByPolygon(&pieces_a, out_a) && WriteByPolygon(&pieces_b, out_b);
  if (!ok) {
    LogRunMessage("ERROR> CANNOT GENERATE '%s' AND '%s' EDGES...", out_a, out_b);
    MarkRunFailed();
  }
  return ok && !CurrentRun().failed;
}

bool GenerateRelationEdges(const char* a, const char* b, const char* out_a, const char* out_b, int32_t mode) {
  LogRunMessage(">> GENERATE '%s' AND '%s' EDGES FROM '%s' AND '%s' ...", out_a, out_b, a, b);
  return ClassifyLayerEdges(a, b, out_a, out_b, mode);
}

}  // namespace engine
