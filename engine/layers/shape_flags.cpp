/*
 * Counts the winding of each shape's pieces bottom to top at a sweep stop and turns a count
 * outside 0..1, or two coinciding pieces, into flag bits. The counters are per thread and the flag
 * bytes belong to the current run, but one count bounds both, so they are allocated together
 * before the sweep. A separate integer test recognises convex outlines without a sweep.
 */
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
  // FreeShapeWindings leaves count as it is, so that flags stay readable; a number in range can
  // then meet an empty counter array.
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

// Looks upward only, so a pair at one height is compared once, from its lower piece. The node must
// hold a record.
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
  // The bottom node starts a new pass up the list; without the clearing, counts would carry over
  // from the last stop.
  if (!node->prev) ClearShapeWindings();
  const int32_t shape = r->polygon;
  // A piece ending here covers nothing right of the stop, so it is not counted; the null record
  // makes the sweep drop the node.
  if (!r->opened && r->x2 == stop) {
    node->record = nullptr;
    FreeEdgeRingRecord(r);
    return;
  }
  AddShapeWinding(shape, r->dir == 1 ? 1 : -1);
  FlagSameShapeOverlap(node, stop);
  // Directions 1, 1, 2, 2 count 1, 2, 1, 0 and flag at the 2; a lowest piece of direction 2 counts
  // -1 and flags at once.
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
  // Kind 2 orders coincident pieces with direction 2 below direction 1. Two parts of a shape
  // sharing an edge then count 1, 0, 1, 0 and get bit 4 alone; the other order would count 1, 2,
  // 1, 0 and set bit 1 too.
  c.kind = 2;
  const bool ok = SweepScanLines(ShapeOverlapEdge, IgnoreSpan, IgnoreSpan, [](EdgeRingRecord*) {});
  ClearShapeWindings();
  return ok;
}

bool IsStrictlyConvexRing(int32_t n, const int32_t* x, const int32_t* y) {
  const int32_t m = n - 1;  // distinct points of the closed list
  // The size test comes first, so an empty list is never indexed.
  if (m < 3 || x[m] != x[0] || y[m] != y[0]) return false;
  int turn = 0;        // the sign every turn must have
  int x_changes = 0, y_changes = 0;
  int last_dx = 0, last_dy = 0;  // the last non-zero signs of the edges' directions
  int first_dx = 0, first_dy = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = i + 1 == m ? 0 : i + 1, k = j + 1 == m ? 0 : j + 1;
    const int64_t ax = int64_t(x[j]) - x[i], ay = int64_t(y[j]) - y[i];
    const int64_t bx = int64_t(x[k]) - x[j], by = int64_t(y[k]) - y[j];
    // Differences reach 2^32 - 1 and their products nearly 2^64, too large for int64_t.
    const __int128 cross = __int128(ax) * by - __int128(ay) * bx;
    const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (sign == 0 || (turn != 0 && sign != turn)) return false;  // straight, back or the other way
    turn = sign;
    // A ring whose turns all go one way winds once exactly when the directions' x and y signs each
    // change twice around it (a star changes them more often).
    const int sx = ax > 0 ? 1 : ax < 0 ? -1 : 0, sy = ay > 0 ? 1 : ay < 0 ? -1 : 0;
    if (sx != 0) {
      if (last_dx != 0 && sx != last_dx) ++x_changes;
      if (first_dx == 0) first_dx = sx;
      last_dx = sx;
    }
    if (sy != 0) {
      if (last_dy != 0 && sy != last_dy) ++y_changes;
      if (first_dy == 0) first_dy = sy;
      last_dy = sy;
    }
  }
  if (last_dx != first_dx) ++x_changes;  // the change across the closing vertex
  if (last_dy != first_dy) ++y_changes;
  // The square (0,0) (10,0) (10,10) (0,10) has x signs +, 0, -, 0: one change in the loop and one
  // at the closing vertex, 2 in all.
  return x_changes <= 2 && y_changes <= 2;
}

}  // namespace engine
