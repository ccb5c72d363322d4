#include "engine/layers/shape_flags.h"

#include <new>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/run_context.h"
#include "engine/layers/sweep_engine.h"

namespace engine {
namespace {

struct WindingState {
  std::vector<int16_t> windings;
  std::vector<int32_t> touched;  // shapes counted since the last clearing
  int32_t count = 0;
};

WindingState& Windings() {
  static thread_local WindingState state;  // one sweep runs at a time
  return state;
}

bool InRange(int32_t shape) { return shape >= 0 && shape < Windings().count; }

void Flag(int32_t shape, uint8_t bits) {
  if (InRange(shape)) SetShapeFlag(shape, bits);
}

}  // namespace

bool AllocShapeFlagArrays(int32_t n) {
  WindingState& w = Windings();
  std::vector<uint8_t>& flags = CurrentRun().shape_flags;
  try {
    w.windings.assign(size_t(n > 0 ? n : 0), 0);
    flags.assign(size_t(n > 0 ? n : 0), 0);
  } catch (const std::bad_alloc&) {
    w.windings.clear();
    w.windings.shrink_to_fit();
    flags.clear();
    w.count = 0;
    return false;
  }
  w.touched.clear();
  w.count = n > 0 ? n : 0;
  return true;
}

uint8_t GetShapeFlags(int32_t shape) { return InRange(shape) ? ShapeFlag(shape) : 0; }

void AddShapeWinding(int32_t shape, int32_t d) {
  WindingState& w = Windings();
  if (!InRange(shape) || w.windings.empty()) return;
  w.windings[size_t(shape)] = int16_t(w.windings[size_t(shape)] + d);
  w.touched.push_back(shape);
}

int32_t GetShapeWinding(int32_t shape) {
  WindingState& w = Windings();
  return InRange(shape) && !w.windings.empty() ? w.windings[size_t(shape)] : 0;
}

void ClearShapeWindings() {
  WindingState& w = Windings();
  for (int32_t s : w.touched) w.windings[size_t(s)] = 0;
  w.touched.clear();
}

void FreeShapeWindings() {
  WindingState& w = Windings();
  w.windings.clear();
  w.windings.shrink_to_fit();
  w.touched.clear();
}

void FreeShapeFlags() {
  std::vector<uint8_t>& flags = CurrentRun().shape_flags;
  flags.clear();
  flags.shrink_to_fit();
  Windings().count = 0;
}

void FlagSameShapeOverlap(PolygonNode* node, double stop) {
  const EdgeRingRecord* r = node->record;
  for (PolygonNode* up = node->next; up && up->record && up->record->curY <= r->curY; up = up->next) {
    const EdgeRingRecord* o = up->record;
    if (o->polygon == r->polygon && o->x2 > stop && o->curY == r->curY && o->slope == r->slope)
      Flag(r->polygon, 4);
  }
}

void ShapeOverlapEdge(PolygonNode* node, double stop) {
  EdgeRingRecord* r = node->record;
  if (!r) return;
  if (!node->prev) ClearShapeWindings();
  const int32_t shape = r->polygon;
  if (!r->opened && r->x2 == stop) {
    node->record = nullptr;
    FreeEdgeRingRecord(r);
    return;
  }
  AddShapeWinding(shape, r->dir == 1 ? 1 : -1);
  FlagSameShapeOverlap(node, stop);
  const int32_t w = GetShapeWinding(shape);
  if (w < 0 || w > 1) Flag(shape, 1);
}

bool SweepShapeOverlaps(CEdgeBufDiskQ* queue) {
  queue->SetSortMode(kSortGeometricDir2First);
  if (!queue->EndWrite(0)) return false;
  queue->SetSortMode(kSortGeometric);
  if (queue->Total() == 0) return true;
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = queue;
  c.kind = 2;
  const bool ok = SweepScanLines(ShapeOverlapEdge, IgnoreSpan, IgnoreSpan, [](EdgeRingRecord*) {});
  ClearShapeWindings();
  return ok;
}

}  // namespace engine
