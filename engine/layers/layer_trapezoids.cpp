/*
 * Cuts a layer into trapezoids by pairing, at each stop of a sweep, the pieces that bound the
 * covered region. While a trapezoid is open, the parent fields of its two sides point at each
 * other, and trapX and trapY hold where each side began. A change of partner, a side's end or the
 * loss of its boundary role closes it. The corners go to the function that the running sweep has
 * placed in a thread-local pointer.
 */
#include "engine/layers/layer_trapezoids.h"

#include <cmath>
#include <limits>

#include "engine/layers/transforms.h"

namespace engine {
namespace {

thread_local const std::function<void(const int32_t corners[8])>* g_emit = nullptr;
thread_local const std::function<void(const double corners[8])>* g_emit_exact = nullptr;

// The tests are negated so that a NaN also takes the first return and never reaches the cast,
// which would be undefined for it. Values beyond the range are clamped: 3e9 gives 2147483647.
int32_t Corner(double v) {
  const double r = RoundHalfAway(v);
  if (!(r > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(r < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

EdgeRingRecord* Partner(const EdgeRingRecord* r) { return r->parent; }

// Takes curY as the height at x, so curY must be up to date for that stop.
void Restart(EdgeRingRecord* r, double x) {
  r->trapX = x;
  r->trapY = r->curY;
}

}  // namespace

void EmitTrapezoid(EdgeRingRecord* piece, double x) {
  EdgeRingRecord* partner = Partner(piece);
  if (!partner) return;
  EdgeRingRecord* a = piece->dir == 1 ? piece : partner;
  EdgeRingRecord* b = a == piece ? partner : piece;
  // Nothing where the sides meet at both ends, nor where they began at this very x (the sweep stops
  // twice at an x where collinear pieces are cut).
  const bool degenerate = (a->trapX == b->trapX && a->trapY == b->trapY && a->curY == b->curY) ||
                          (a->trapX == x && b->trapX == x);
  if (!degenerate && g_emit) {
    // The corners go round the shape: start and end of a, then end and start of b. Sides at
    // heights 0 and 5 from x 0 to 10 give 0 0 10 0 10 5 0 5.
    const int32_t corners[8] = {Corner(a->trapX), Corner(a->trapY), Corner(x), Corner(a->curY),
                                Corner(x),        Corner(b->curY),  Corner(b->trapX), Corner(b->trapY)};
    (*g_emit)(corners);
  }
  if (!degenerate && g_emit_exact) {
    const double corners[8] = {a->trapX, a->trapY, x, a->curY, x, b->curY, b->trapX, b->trapY};
    (*g_emit_exact)(corners);
  }
  piece->parent = nullptr;
  partner->parent = nullptr;
  Restart(piece, x);
  Restart(partner, x);
}

void TrapezoidFlushCallback(EdgeRingRecord* piece, double x) {
  if (Partner(piece)) EmitTrapezoid(piece, x);
}

void PairTrapezoidEdges(EdgeRingRecord* piece, double x) {
  SweepContext& c = CurrentSweep();
  // This slot carries the first piece of a pair from one call to the next, so the pieces of a stop
  // pair up as first with second, third with fourth.
  EdgeRingRecord*& waiting = c.pair[0].spanStart;
  if (!waiting) {
    waiting = piece;
    return;
  }
  EdgeRingRecord* first = waiting;
  waiting = nullptr;
  if (Partner(first) == piece) return;  // the same trapezoid goes on
  // Each side's old trapezoid ends here before the two bound a new one.
  if (Partner(first)) EmitTrapezoid(first, x);
  if (Partner(piece)) EmitTrapezoid(piece, x);
  Restart(first, x);
  Restart(piece, x);
  first->parent = piece;
  piece->parent = first;
}

void TrapezoidEdgeCallback(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  r->freeOnExit = 1;
  if (!r->opened && r->x2 == stop) {
    // Ending pieces leave the count as it is right of the stop line.
    if (r->output && c.pieceStopHook) c.pieceStopHook(r, stop);
    r->output = 0;
    return;
  }
  const int before = c.countA;
  c.countA = static_cast<int16_t>(c.countA + (r->dir == 1 ? 1 : -1));
  // A piece is a boundary when the count is 0 on one of its sides. With two overlapping polygons
  // the count may run 0, 1, 2, 1, 0, and only the outer two of the four pieces qualify.
  const bool boundary = before == 0 || c.countA == 0;
  if (r->opened) {
    // A newly opened piece must not have an old link taken for a partner.
    r->parent = nullptr;
    Restart(r, stop);
    r->output = boundary ? 1 : 0;
    if (boundary) PairTrapezoidEdges(r, stop);
  } else if (!r->output && boundary) {
    Restart(r, stop);
    r->output = 1;
    PairTrapezoidEdges(r, stop);
  } else if (r->output && !boundary) {
    // The hook must run before parent is cleared, since the flush finds the open trapezoid through
    // that link.
    if (c.pieceStopHook) c.pieceStopHook(r, stop);
    r->parent = nullptr;
    r->output = 0;
  } else if (r->output) {
    PairTrapezoidEdges(r, stop);
  }
}

bool SweepLayerTrapezoids(CEdgeBufDiskQ& queue, const std::function<void(const int32_t corners[8])>& emit) {
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &queue;
  c.kind = 23;
  const auto* previous = g_emit;
  g_emit = &emit;
  const bool ok = SweepScanLinesAlt(TrapezoidEdgeCallback, IgnoreSpan, IgnoreSpan, TrapezoidFlushCallback);
  // Put back so that the pointer does not outlive the caller's function.
  g_emit = previous;
  return ok;
}

bool SweepLayerTrapezoidsExact(CEdgeBufDiskQ& queue, const std::function<void(const double corners[8])>& emit) {
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &queue;
  c.kind = 23;
  const auto* previous = g_emit;
  const auto* previous_exact = g_emit_exact;
  g_emit = nullptr;
  g_emit_exact = &emit;
  const bool ok = SweepScanLinesAlt(TrapezoidEdgeCallback, IgnoreSpan, IgnoreSpan, TrapezoidFlushCallback);
  g_emit = previous;
  g_emit_exact = previous_exact;
  return ok;
}

}  // namespace engine
