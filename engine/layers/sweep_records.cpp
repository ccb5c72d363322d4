#include "engine/layers/sweep_records.h"

#include <cmath>
#include <numeric>
#include <utility>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "geometry/exact_math.h"

namespace engine {
namespace {

constexpr int kSweepRecordsPerBlock = 4096;
constexpr int kMaxSweepBlocks = 1 << 20;

SweepPools* Pools() {
  CRunContext& run = CurrentRun();
  if (!run.sweep_pools) {
    auto pools = std::make_unique<SweepPools>();
    if (!pools->pieces.Create() || !pools->nodes.Create()) return nullptr;
    run.sweep_pools = std::move(pools);
  }
  return run.sweep_pools.get();
}

bool HeapBefore(int kind, const EdgeRingRecord* p, const EdgeRingRecord* q) {
  if (PendingEdgeLess(kind, *p, *q)) return true;
  if (PendingEdgeLess(kind, *q, *p)) return false;
  return p->serial < q->serial;
}

}  // namespace

SweepPools::SweepPools()
    : pieces("EDGE PIECE", kSweepRecordsPerBlock, kMaxSweepBlocks),
      nodes("ACTIVE EDGE", kSweepRecordsPerBlock, kMaxSweepBlocks) {}

bool DirectionOneFirst(int kind) {
  switch (kind) {
    case 1:
    case 5:
    case 16:
    case 20:
    case 21:
      return true;
    default:
      return false;
  }
}

int CompareRingSlopes(const EdgeRingRecord& a, const EdgeRingRecord& b) {
  return SignOfCross(a.y2 - a.y1, a.x2 - a.x1, b.y2 - b.y1, b.x2 - b.x1);
}

bool PendingEdgeLess(int kind, const EdgeRingRecord& p, const EdgeRingRecord& q) {
  if (p.x1 != q.x1) return p.x1 < q.x1;
  if (p.y1 != q.y1) return p.y1 < q.y1;
  const int slope = CompareRingSlopes(p, q);
  if (slope != 0) return slope < 0;
  if (kind == 16 && p.layerBits != q.layerBits) return p.layerBits == 2;
  if (p.dir == q.dir) return false;
  return DirectionOneFirst(kind) ? p.dir == 1 : p.dir == 2;
}

void SetPieceLine(EdgeRingRecord* r) {
  r->lineExact = 0;
  if (!IsExactInteger(r->x1) || !IsExactInteger(r->y1) || !IsExactInteger(r->x2) || !IsExactInteger(r->y2)) return;
  const double limit = 1099511627776.0;  // 2^40 keeps every product of the crossing formula in 128 bits
  if (std::fabs(r->x1) >= limit || std::fabs(r->y1) >= limit || std::fabs(r->x2) >= limit || std::fabs(r->y2) >= limit)
    return;
  const int64_t x1 = static_cast<int64_t>(r->x1), y1 = static_cast<int64_t>(r->y1);
  int64_t a = static_cast<int64_t>(r->x2) - x1, b = static_cast<int64_t>(r->y2) - y1;
  if (a <= 0 || a > (int64_t(1) << 40) || b > (int64_t(1) << 40) || b < -(int64_t(1) << 40)) return;
  const int64_t g = std::gcd(a, b < 0 ? -b : b);
  a /= g;
  b /= g;
  r->lineA = a;
  r->lineB = b;
  r->lineC = static_cast<__int128>(a) * y1 - static_cast<__int128>(b) * x1;
  r->lineExact = 1;
}

void CopyPieceLine(EdgeRingRecord* to, const EdgeRingRecord* from) {
  to->lineA = from->lineA;
  to->lineB = from->lineB;
  to->lineC = from->lineC;
  to->lineExact = from->lineExact;
}

void MakeOwnRing(EdgeRingRecord* r) {
  r->members = 1;
  r->finished = 0;
  r->parent = nullptr;
  r->ringNext = r->ringTail = r;
  r->boundaryNext = nullptr;
}

EdgeRingRecord* AllocEdgeRingRecord() {
  SweepPools* pools = Pools();
  EdgeRingRecord* r = pools ? pools->pieces.Take() : nullptr;
  if (!r) {
    if (pools) ReportOutOfMemory();
    return nullptr;
  }
  *r = EdgeRingRecord{};
  MakeOwnRing(r);
  r->opened = 1;
  return r;
}

PolygonNode* AllocPolygonNode() {
  SweepPools* pools = Pools();
  PolygonNode* n = pools ? pools->nodes.Take() : nullptr;
  if (!n) {
    if (pools) ReportOutOfMemory();
    return nullptr;
  }
  *n = PolygonNode{};
  n->generation = ++pools->node_generation;
  return n;
}

void FreePolygonNode(PolygonNode* node) {
  if (node && CurrentRun().sweep_pools) CurrentRun().sweep_pools->nodes.Give(node);
}

void FreeEdgeRingRecord(EdgeRingRecord* record) {
  if (record && CurrentRun().sweep_pools) CurrentRun().sweep_pools->pieces.Give(record);
}

void FreeEdgeRing(EdgeRingRecord* any) {
  if (!any) return;
  EdgeRingRecord* r = any->ringNext;
  while (r && r != any) {
    EdgeRingRecord* following = r->ringNext;
    FreeEdgeRingRecord(r);
    r = following;
  }
  FreeEdgeRingRecord(any);
}

void ClearPendingEdges() { CurrentRun().pending_edges.count = 0; }

bool PushPendingEdge(int kind, EdgeRingRecord* piece) {
  if (!piece || piece->x1 == piece->x2) return true;
  CRunContext& run = CurrentRun();
  PendingEdgeHeap& heap = run.pending_edges;
  if (heap.count >= heap.capacity) {
    const int32_t old = heap.capacity;
    heap.capacity = old < 64 ? 64 : (old > (1 << 29) ? -1 : old * 2);
    if (!GrowPendingEdgeHeap()) {
      heap.capacity = old;
      LogRunMessage("ERROR >> NOT ENOUGH MEMORY.");
      MarkRunFailed();
      return false;
    }
  }
  piece->serial = run.pending_serial++;
  int32_t i = heap.count++;
  heap.entries[i] = piece;
  while (i > 0) {
    const int32_t parent = (i - 1) / 2;
    if (!HeapBefore(kind, heap.entries[i], heap.entries[parent])) break;
    std::swap(heap.entries[i], heap.entries[parent]);
    i = parent;
  }
  return true;
}

EdgeRingRecord* PopPendingEdge(int kind) {
  PendingEdgeHeap& heap = CurrentRun().pending_edges;
  if (heap.count == 0) return nullptr;
  EdgeRingRecord* top = heap.entries[0];
  heap.entries[0] = heap.entries[--heap.count];
  heap.entries[heap.count] = nullptr;
  int32_t i = 0;
  for (;;) {
    const int32_t l = 2 * i + 1, r = l + 1;
    int32_t best = i;
    if (l < heap.count && HeapBefore(kind, heap.entries[l], heap.entries[best])) best = l;
    if (r < heap.count && HeapBefore(kind, heap.entries[r], heap.entries[best])) best = r;
    if (best == i) break;
    std::swap(heap.entries[i], heap.entries[best]);
    i = best;
  }
  return top;
}

const EdgeRingRecord* PendingEdgeTop() {
  const PendingEdgeHeap& heap = CurrentRun().pending_edges;
  return heap.count ? heap.entries[0] : nullptr;
}

}  // namespace engine
