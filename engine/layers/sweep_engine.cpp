#include "engine/layers/sweep_engine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/layers/edit_texts.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "geometry/exact_math.h"

namespace engine {
namespace {

struct EndEvent {
  double x;
  uint32_t generation;
  PolygonNode* node;
};

// The end heap's order, as a type so that the heap operations inline it.
struct LaterEndOrder {
  bool operator()(const EndEvent& a, const EndEvent& b) const { return a.x > b.x; }
};
constexpr LaterEndOrder LaterEnd{};

// The loop state of the running sweep (sweeps never nest).
struct SweepLoop {
  PolygonNode* root = nullptr;
  PolygonNode* bottom = nullptr;
  PolygonNode* top = nullptr;
  uint32_t random = 0x9E3779B9u;
  std::vector<EndEvent> ends;
  std::vector<PolygonNode*> fresh;    // nodes entering at this stop, in event order
  std::vector<PolygonNode*> touched;  // nodes starting or ending at this stop
  std::vector<std::pair<double, PolygonNode*>> ranked;
  struct Range {
    PolygonNode* below;
    PolygonNode* last;
  };
  std::vector<Range> ranges;
  bool failed = false;
};

thread_local SweepLoop* g_loop = nullptr;

// PieceSide, its first answer (every piece of a Manhattan layer) without the call.
int PointSide(const EdgeRingRecord& r, double x, double y) {
  if (r.y1 == r.y2 && (!r.lineExact || r.lineB == 0)) return (y > r.y1) - (y < r.y1);
  return PieceSide(r, x, y);
}

double SlopeOf(double x1, double y1, double x2, double y2) { return y2 == y1 ? 0.0 : (y2 - y1) / (x2 - x1); }

// ---- the treap of active nodes -------------------------------------------------------------------------

void ReplaceChild(SweepLoop& loop, PolygonNode* parent, PolygonNode* from, PolygonNode* to) {
  if (!parent) {
    loop.root = to;
  } else if (parent->left == from) {
    parent->left = to;
  } else {
    parent->right = to;
  }
  if (to) to->up = parent;
}

// Rotates n above its parent.
void RotateUp(SweepLoop& loop, PolygonNode* n) {
  PolygonNode* p = n->up;
  PolygonNode* g = p->up;
  if (p->left == n) {
    p->left = n->right;
    if (p->left) p->left->up = p;
    n->right = p;
  } else {
    p->right = n->left;
    if (p->right) p->right->up = p;
    n->left = p;
  }
  p->up = n;
  ReplaceChild(loop, g, p, n);
}

// Puts n into the list just before `pos` (at the top when pos is null).
void InsertBefore(SweepLoop& loop, PolygonNode* n, PolygonNode* pos) {
  loop.random = loop.random * 1664525u + 1013904223u;
  n->priority = loop.random;
  n->left = n->right = n->up = nullptr;
  PolygonNode* pred = pos ? pos->prev : loop.top;
  if (!loop.root) {
    loop.root = n;
  } else if (pos && !pos->left) {
    pos->left = n;
    n->up = pos;
  } else {
    pred->right = n;  // the predecessor has no right child: pos is next to it in order
    n->up = pred;
  }
  while (n->up && n->priority > n->up->priority) RotateUp(loop, n);
  n->prev = pred;
  n->next = pos;
  if (pred) pred->next = n; else loop.bottom = n;
  if (pos) pos->prev = n; else loop.top = n;
}

void Erase(SweepLoop& loop, PolygonNode* n) {
  while (n->left || n->right) {
    PolygonNode* c = !n->left ? n->right : (!n->right ? n->left : (n->left->priority > n->right->priority ? n->left : n->right));
    RotateUp(loop, c);
  }
  ReplaceChild(loop, n->up, n, nullptr);
  if (n->prev) n->prev->next = n->next; else loop.bottom = n->next;
  if (n->next) n->next->prev = n->prev; else loop.top = n->prev;
  n->prev = n->next = n->up = nullptr;
}

// Whether `pos` comes at or before `target` in the list, both on height y at x (walking the nodes on y).
bool AtOrBefore(const PolygonNode* pos, const PolygonNode* target, double x, double y) {
  for (const PolygonNode* n = pos; n; n = n->next) {
    if (n == target) return true;
    if (PieceSide(*n->record, x, y) != 0) return false;
  }
  return false;
}

// The same for nodes whose height at x (PieceY) is y.
bool AtOrBeforeAtHeight(const PolygonNode* pos, const PolygonNode* target, double x, double y) {
  for (const PolygonNode* n = pos; n; n = n->next) {
    if (n == target) return true;
    if (PieceY(*n->record, x) != y) return false;
  }
  return false;
}

// The first node whose line at x is not below y.
PolygonNode* LowerBound(const SweepLoop& loop, double x, double y) {
  PolygonNode* found = nullptr;
  for (PolygonNode* n = loop.root; n;) {
    if (PointSide(*n->record, x, y) > 0) {
      n = n->right;
    } else {
      found = n;
      n = n->left;
    }
  }
  return found;
}

// LowerBound for a point above `from`, whose line at x lies below y (as every node before it does): the
// pieces entering at one stop come bottom to top, and the next one mostly starts a few nodes higher.
// Null when it is not found within a few steps (or lies at the top), for the search from the root.
PolygonNode* LowerBoundAbove(const PolygonNode* from, double x, double y) {
  PolygonNode* n = from->next;
  for (int steps = 0; n && steps < 8; ++steps, n = n->next) {
    if (PointSide(*n->record, x, y) <= 0) return n;
  }
  return nullptr;
}

// ---- events --------------------------------------------------------------------------------------------

void QueueEnd(SweepLoop& loop, PolygonNode* n) {
  n->endX = n->record->x2;
  loop.ends.push_back({n->endX, n->generation, n});
  std::push_heap(loop.ends.begin(), loop.ends.end(), LaterEnd);
}

bool EndIsCurrent(const EndEvent& e) {
  return e.node->generation == e.generation && e.node->record && e.node->endX == e.x;
}

double NextEndX(SweepLoop& loop) {
  while (!loop.ends.empty() && !EndIsCurrent(loop.ends.front())) {
    std::pop_heap(loop.ends.begin(), loop.ends.end(), LaterEnd);
    loop.ends.pop_back();
  }
  return loop.ends.empty() ? kNoFurtherEvent : loop.ends.front().x;
}

// A sweep input must hold pieces left end first with a direction of 1 or 2.
bool RecordRefused(const EdgeRecord* r) {
  if (r->x1 < r->x2 && (r->dir == 1 || r->dir == 2)) return false;
  LogRunMessage("ERROR> CANNOT READ EDGES FROM DISK...");
  MarkRunFailed();
  return true;
}

double QueueFirstX(CEdgeBufDiskQ* q) {
  if (!q) return kNoFurtherEvent;
  const EdgeRecord* r = q->Peek();
  if (!r) return kNoFurtherEvent;
  if (RecordRefused(r)) {
    g_loop->failed = true;
    return kNoFurtherEvent;
  }
  return r->x1;
}

EdgeRingRecord* MakePiece(const EdgeRecord& e, uint8_t layer) {
  EdgeRingRecord* r = AllocEdgeRingRecord();
  if (!r) return nullptr;
  r->x1 = e.x1, r->y1 = e.y1, r->x2 = e.x2, r->y2 = e.y2;
  r->slope = SlopeOf(e.x1, e.y1, e.x2, e.y2);
  r->dir = e.dir;
  r->tag = e.tag;
  r->polygon = e.polygon;
  r->layerBits = layer;
  SetPieceLine(r);
  return r;
}

// The next piece entering at the stop, or null; *failed on a refused record or allocation failure.
EdgeRingRecord* NextEventEdge(SweepContext& ctx, double stop, bool* failed) {
  const EdgeRecord* a = ctx.queueA ? ctx.queueA->Peek() : nullptr;
  const EdgeRecord* b = ctx.queueB ? ctx.queueB->Peek() : nullptr;
  if (a && RecordRefused(a)) return *failed = true, nullptr;
  if (b && RecordRefused(b)) return *failed = true, nullptr;
  if (a && a->x1 != stop) a = nullptr;
  if (b && b->x1 != stop) b = nullptr;
  const EdgeRingRecord* p = PendingEdgeTop();
  if (p && p->x1 != stop) p = nullptr;
  const EdgeRecord* chosen = a;
  CEdgeBufDiskQ* from = ctx.queueA;
  uint8_t layer = 1;
  if (!a || (b && CompareEventEdges(ctx.kind, *a, *b))) chosen = b, from = ctx.queueB, layer = 2;
  if (!chosen) return p ? PopPendingEdge(ctx.kind) : nullptr;
  EdgeRingRecord* r = MakePiece(*chosen, layer);
  if (!r) return *failed = true, nullptr;
  if (p && !PendingEdgeLess(ctx.kind, *r, *p)) {
    FreeEdgeRingRecord(r);
    return PopPendingEdge(ctx.kind);
  }
  from->Advance();
  return r;
}

// The stop-local part of the context, which a stretch continuing the one below takes over.
struct StopScratch {
  int16_t countA, countB, countALeft;
  int32_t enclosingTag, value1, value2;
  RegionPairState pair[2];
  EdgeRingRecord* connectRightOpen;
  int8_t runBase;
};

StopScratch SaveStopScratch(const SweepContext& ctx) {
  return {ctx.countA, ctx.countB, ctx.countALeft, ctx.enclosingTag, ctx.value1, ctx.value2,
          {ctx.pair[0], ctx.pair[1]}, ctx.connectRightOpen, ctx.runBase};
}

void RestoreStopScratch(SweepContext& ctx, const StopScratch& s) {
  ctx.countA = s.countA, ctx.countB = s.countB, ctx.countALeft = s.countALeft;
  ctx.enclosingTag = s.enclosingTag;
  ctx.value1 = s.value1, ctx.value2 = s.value2;
  ctx.pair[0] = s.pair[0], ctx.pair[1] = s.pair[1];
  ctx.connectRightOpen = s.connectRightOpen;
  ctx.runBase = s.runBase;
}

void ResetStopScratch(SweepContext& ctx) {
  ctx.countA = ctx.countB = ctx.countALeft = 0;
  ctx.enclosingTag = -1;
  ctx.value1 = ctx.value2 = 0;
  ctx.pair[0] = RegionPairState{};
  ctx.pair[1] = RegionPairState{};
  ctx.connectRightOpen = nullptr;
  ctx.runBase = -1;
}

void UpdateCurY(EdgeRingRecord* r, double stop) { r->curY = PieceY(*r, stop); }

// Is there an old piece passing through the entering piece's start, from `n` upward among the pieces at
// that point, that lies below the entering piece right of the stop (before one that lies above it).
bool PassingPieceBelow(const SweepContext& ctx, const PolygonNode* n, const EdgeRingRecord& r) {
  for (; n && PointSide(*n->record, ctx.stop, r.y1) == 0; n = n->next) {
    if (n->touchedStop == ctx.stopNumber || n->record->x2 == ctx.stop) continue;
    return CompareActiveEdges(ctx.kind, *n->record, r, ctx.stop) == 2;
  }
  return false;
}

// Inserts the entering nodes in event order: each goes below the first old active edge (after the
// previous entering one) that lies above it.
void InsertFresh(SweepContext& ctx, SweepLoop& loop) {
  const double stop = ctx.stop;
  PolygonNode* previous = nullptr;
  for (PolygonNode* n : loop.fresh) {
    EdgeRingRecord* r = n->record;
    PolygonNode* pos = previous && previous->record->y1 < r->y1 ? LowerBoundAbove(previous, stop, r->y1) : nullptr;
    if (!pos) pos = LowerBound(loop, stop, r->y1);
    if (previous && previous->record->y1 == r->y1) {
      // Entering pieces at one point keep their order: start after the previous one.
      if (!pos || AtOrBefore(pos, previous, stop, r->y1)) pos = previous->next;
    }
    while (pos && PointSide(*pos->record, stop, r->y1) == 0) {
      // Entering pieces are placed against the old active edges only. The rule for a piece ending
      // where another starts orders the two only where no piece passing through the point lies
      // between them: the passing pieces keep the order of their slopes.
      if (pos->touchedStop != ctx.stopNumber && CompareActiveEdges(ctx.kind, *pos->record, *r, stop) == 1 &&
          (pos->record->x2 != stop || !PassingPieceBelow(ctx, pos->next, *r))) {
        break;
      }
      pos = pos->next;
    }
    InsertBefore(loop, n, pos);
    previous = n;
  }
}

void Touch(SweepContext& ctx, SweepLoop& loop, PolygonNode* n, int sign) {
  const EdgeRingRecord* r = n->record;
  const int d = (r->dir == 1 ? 1 : -1) * sign;
  n->touchedStop = ctx.stopNumber;
  n->deltaA = static_cast<int8_t>(r->layerBits == 2 ? 0 : d);
  n->deltaB = static_cast<int8_t>(r->layerBits == 2 ? d : 0);
  loop.touched.push_back(n);
}

bool Walked(const SweepContext& ctx, const PolygonNode* n) { return n->walkedStop == ctx.stopNumber; }

double NodeY(SweepContext& ctx, PolygonNode* n) {
  UpdateCurY(n->record, ctx.stop);
  return n->record->curY;
}

void CallBack(SweepContext& ctx, PolygonNode* n) {
  n->walkedStop = ctx.stopNumber;
  ++ctx.callbackCalls;
  ctx.perStop(n, ctx.stop);
}

void DropNode(SweepLoop& loop, PolygonNode* n) {
  Erase(loop, n);
  EdgeRingRecord* r = n->record;
  if (r && r->freeOnExit) FreeEdgeRingRecord(r);
  n->record = nullptr;
  FreePolygonNode(n);
}

bool CutAt(EdgeRingRecord* e, double px, double py);

// After n's piece was cut (its x2 was old_x2), cuts the pieces on its line next to it in the list (those
// coincident with it, below it or above it) at the same point: every piece of one line then ends where
// the crossing line meets it, and the rests enter together.
bool CutCoincident(SweepLoop& loop, PolygonNode* n, bool upward, double old_x2) {
  const EdgeRingRecord* r = n->record;
  if (r->x2 == old_x2) return true;
  bool ok = true;
  for (PolygonNode* q = upward ? n->next : n->prev; q && q->record && PiecesCollinear(*r, *q->record);
       q = upward ? q->next : q->prev) {
    if (q->record->x1 < r->x2 && r->x2 < q->record->x2) {
      if (!CutAt(q->record, r->x2, r->y2)) ok = false;
      if (q->record->x2 != q->endX) QueueEnd(loop, q);
    }
  }
  return ok;
}

// Removes the ended nodes from `first` up to `above` (exclusive) and tests every pair of neighbours from
// `below` (the bottom when null) up to `above` for crossings.
bool FinishRange(SweepContext& ctx, SweepLoop& loop, PolygonNode* below, PolygonNode* first, PolygonNode* above) {
  for (PolygonNode* n = first; n && n != above;) {
    PolygonNode* next = n->next;
    if (!n->record || n->record->x2 <= ctx.stop) DropNode(loop, n);
    n = next;
  }
  bool ok = true;
  for (PolygonNode* n = below ? below : loop.bottom; n && n != above; n = n->next) {
    PolygonNode* next = n->next;
    if (!next) break;
    const double n_x2 = n->record->x2, next_x2 = next->record->x2;
    if (!IntersectActiveEdges(n->record, next->record, ctx.stop)) ok = false;
    if (!CutCoincident(loop, n, false, n_x2) || !CutCoincident(loop, next, true, next_x2)) ok = false;
  }
  for (PolygonNode* m = below ? below : loop.bottom; m; m = m->next) {
    if (m->record->x2 != m->endX) QueueEnd(loop, m);
    if (m != below) m->record->opened = 0;
    if (m == above) break;
  }
  return ok;
}

bool AdvanceActiveEdges(SweepContext& ctx, SweepLoop& loop) {
  ++ctx.stops;
  for (PolygonNode* n : loop.fresh) {
    n->record->curY = n->record->y1;
    n->touchedStop = ctx.stopNumber;
  }
  InsertFresh(ctx, loop);
  loop.touched.clear();
  for (PolygonNode* n : loop.fresh) {
    Touch(ctx, loop, n, 1);
    QueueEnd(loop, n);
  }
  while (!loop.ends.empty() && loop.ends.front().x <= ctx.stop) {
    const EndEvent e = loop.ends.front();
    std::pop_heap(loop.ends.begin(), loop.ends.end(), LaterEnd);
    loop.ends.pop_back();
    if (!EndIsCurrent(e) || e.node->touchedStop == ctx.stopNumber) continue;
    Touch(ctx, loop, e.node, -1);
  }
  ResetStopScratch(ctx);

  const bool full = ctx.fullWalk || !ctx.resume || !ctx.settled;
  if (full) {
    // Every curY first: the callbacks may look at their neighbours on both sides.
    for (PolygonNode* n = loop.bottom; n; n = n->next) UpdateCurY(n->record, ctx.stop);
    for (PolygonNode* n = loop.bottom; n; n = n->next) CallBack(ctx, n);
    return FinishRange(ctx, loop, nullptr, loop.bottom, nullptr);
  }
  if (loop.touched.empty()) return true;
  loop.ranked.clear();
  // Touched nodes bottom to top: by height at the stop, nodes at one height in list order.
  for (PolygonNode* t : loop.touched) loop.ranked.push_back({NodeY(ctx, t), t});
  if (loop.ranked.size() > 1) {
    const double stop = ctx.stop;
    std::sort(loop.ranked.begin(), loop.ranked.end(), [stop](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return a.second != b.second && AtOrBeforeAtHeight(a.second, b.second, stop, a.first);
    });
  }
  loop.ranges.clear();
  int accA = 0, accB = 0;
  for (const auto& entry : loop.ranked) {
    PolygonNode* t = entry.second;
    if (Walked(ctx, t)) continue;
    PolygonNode* lo = t;
    // The running state of the stretch below, kept in case this one continues it.
    const StopScratch running = SaveStopScratch(ctx);
    for (;;) {
      while (lo->prev && !Walked(ctx, lo->prev) && NodeY(ctx, lo->prev) == NodeY(ctx, lo)) lo = lo->prev;
      if (!lo->prev || Walked(ctx, lo->prev)) break;
      ResetStopScratch(ctx);
      if (ctx.resume(lo->prev)) break;
      lo = lo->prev;
    }
    if (lo->prev && Walked(ctx, lo->prev)) RestoreStopScratch(ctx, running);
    if (!lo->prev || !Walked(ctx, lo->prev)) {
      if (!lo->prev) {
        ResetStopScratch(ctx);
        ctx.resume(nullptr);
      }
      accA = accB = 0;
      loop.ranges.push_back({lo->prev, lo});
    }
    bool passed = false;
    for (PolygonNode* n = lo; n;) {
      PolygonNode* next = n->next;
      const double y = NodeY(ctx, n);
      if (n == t) passed = true;
      if (n->touchedStop == ctx.stopNumber) accA += n->deltaA, accB += n->deltaB;
      CallBack(ctx, n);
      loop.ranges.back().last = n;
      if (passed && accA == 0 && accB == 0 && (!next || NodeY(ctx, next) != y) && ctx.settled(next)) break;
      n = next;
    }
  }
  bool ok = true;
  for (const SweepLoop::Range& r : loop.ranges) {
    PolygonNode* above = r.last->next;
    PolygonNode* first = r.below ? r.below->next : loop.bottom;
    if (!FinishRange(ctx, loop, r.below, first, above)) ok = false;
  }
  return ok;
}

bool RunSweep() {
  SweepContext& ctx = CurrentSweep();
  ctx.unionMode = (ctx.kind == 16 || ctx.kind == 19) ? 1 : 0;
  if (!ctx.resume || !ctx.settled) {
    ctx.resume = nullptr;
    ctx.settled = nullptr;
    if (ctx.kind >= 1 && ctx.kind <= 5)
      MergeStretchTests(ctx.perStop, &ctx.resume, &ctx.settled);
  }
  ctx.stops = ctx.callbackCalls = ctx.splits = 0;
  ClearPendingEdges();
  SweepLoop loop;
  g_loop = &loop;
  struct Clear {
    ~Clear() { g_loop = nullptr; }
  } clear;
  bool ok = true;
  double text_limit = kNoFurtherEvent;
  for (;;) {
    PumpRunDialogMessages();
    double e = std::min(QueueFirstX(ctx.queueA), QueueFirstX(ctx.queueB));
    if (loop.failed) {
      ok = false;
      break;
    }
    if (const EdgeRingRecord* p = PendingEdgeTop()) e = std::min(e, p->x1);
    const double limit = std::min(NextEndX(loop), text_limit);
    if (e == kNoFurtherEvent && limit == kNoFurtherEvent) break;
    ctx.stop = limit < e ? limit : e;
    ++ctx.stopNumber;
    loop.fresh.clear();
    if (e == ctx.stop) {
      bool failed = false;
      while (EdgeRingRecord* r = NextEventEdge(ctx, ctx.stop, &failed)) {
        PolygonNode* n = AllocPolygonNode();
        if (!n) {
          failed = true;
          break;
        }
        MakeOwnRing(r);
        r->opened = 1;
        r->segmentClass = 0;
        r->freeOnExit = 0;
        n->record = r;
        loop.fresh.push_back(n);
      }
      if (failed || loop.fresh.empty()) {
        for (PolygonNode* n : loop.fresh) FreePolygonNode(n);
        ok = false;
        break;
      }
    }
    if (!AdvanceActiveEdges(ctx, loop) || CurrentRun().failed) {
      ok = false;
      break;
    }
    text_limit = kNoFurtherEvent;
    if (ctx.kind == 17 && loop.bottom) {
      AdvanceTextCursor(ctx.stop);
      text_limit = CurrentTextX();
    }
  }
  while (loop.bottom) {
    PolygonNode* n = loop.bottom;
    if (n->record && !n->record->output) n->record->freeOnExit = 1;
    DropNode(loop, n);
  }
  return ok && !CurrentRun().failed;
}

}  // namespace

SweepContext& CurrentSweep() {
  CRunContext& run = CurrentRun();
  if (!run.sweep) run.sweep = std::make_unique<SweepContext>();
  return *run.sweep;
}

bool ResumeAboveOutsideNode(const PolygonNode* below) {
  SweepContext& c = CurrentSweep();
  if (!below) return true;
  if (below->resultAbove != 1) return false;
  c.countA = below->countA;
  c.countB = below->countB;
  return true;
}

void ResetSweepContext() {
  SweepContext& ctx = CurrentSweep();
  const bool full = ctx.fullWalk;
  const uint32_t number = ctx.stopNumber;
  ctx = SweepContext{};
  ctx.fullWalk = full;
  ctx.stopNumber = number;
}

void SetSweepFullWalk(bool on) { CurrentSweep().fullWalk = on; }

bool SweepScanLines(PerStopCallback per_stop, SpanCallback span1, SpanCallback span2, PieceHook hook) {
  SweepContext& ctx = CurrentSweep();
  ctx.perStop = per_stop;
  ctx.span1 = span1;
  ctx.span2 = span2;
  ctx.pieceHook = hook;
  return RunSweep();
}

bool SweepScanLinesClassify(PerStopCallback per_stop, ClassifierCallback a, ClassifierCallback b,
                            PieceCopyHook hook) {
  SweepContext& ctx = CurrentSweep();
  ctx.perStop = per_stop;
  ctx.classifyA = a;
  ctx.classifyB = b;
  ctx.pieceCopyHook = hook;
  return RunSweep();
}

bool SweepScanLinesAlt(PerStopCallback per_stop, SpanCallback span1, SpanCallback span2, PieceStopHook hook) {
  SweepContext& ctx = CurrentSweep();
  ctx.perStop = per_stop;
  ctx.span1 = span1;
  ctx.span2 = span2;
  ctx.pieceStopHook = hook;
  return RunSweep();
}

bool SweepScanLinesPair(PerStopCallback per_stop, SpanCallback alt1, SpanCallback alt2, PieceHook hook) {
  SweepContext& ctx = CurrentSweep();
  ctx.perStop = per_stop;
  ctx.altSpan1 = alt1;
  ctx.altSpan2 = alt2;
  ctx.pieceHook = hook;
  return RunSweep();
}

void SetSweepTexts(const TextRecord* texts, int64_t count) {
  SweepContext& ctx = CurrentSweep();
  ctx.texts = texts;
  ctx.textCount = texts ? count : 0;
  ctx.textCursor = 0;
}

double CurrentTextX() {
  const SweepContext& ctx = CurrentSweep();
  return ctx.textCursor < ctx.textCount ? double(ctx.texts[ctx.textCursor].x) : kNoFurtherEvent;
}

double CurrentTextY() {
  const SweepContext& ctx = CurrentSweep();
  return ctx.textCursor < ctx.textCount ? double(ctx.texts[ctx.textCursor].y) : kNoFurtherEvent;
}

const TextRecord* NextText() {
  SweepContext& ctx = CurrentSweep();
  return ctx.textCursor < ctx.textCount ? &ctx.texts[ctx.textCursor++] : nullptr;
}

void AdvanceTextCursor(double stop) {
  SweepContext& ctx = CurrentSweep();
  while (ctx.textCursor < ctx.textCount && double(ctx.texts[ctx.textCursor].x) <= stop) ++ctx.textCursor;
}

int IgnoreSpan(PolygonNode*, PolygonNode*, EdgeRingRecord*, EdgeRingRecord*, int) { return 0; }
void IgnorePiece(EdgeRingRecord*) {}

bool CompareEventEdges(int kind, const EdgeRecord& a, const EdgeRecord& b) {
  if (a.y1 != b.y1) return a.y1 > b.y1;
  const int slope = SlopeSign(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2);
  if (slope != 0) return slope > 0;
  if (kind == 16) return true;
  const bool one_first = kind == 1 || kind == 4 || kind == 5 || kind == 20 || kind == 21;
  return a.dir == 1 ? !one_first : one_first;
}

double PieceYAt(const EdgeRingRecord& r, double x) { return PieceY(r, x); }

int CompareActiveEdges(int kind, const EdgeRingRecord& l, const EdgeRingRecord& r, double stop) {
  const double ry = r.x1 == stop ? r.y1 : (r.x2 == stop ? r.y2 : r.curY);
  const int side = PointSide(l, stop, ry);
  if (side != 0) return side < 0 ? 1 : 2;
  if (kind != 16) {
    const bool l_ends = l.x2 == stop, r_ends = r.x2 == stop;
    const bool l_starts = l.x1 == stop, r_starts = r.x1 == stop;
    const bool outward = kind == 1 || kind == 4;
    if (l_ends && r_starts) {
      const bool pair = l.dir == 1 && r.dir == 2;
      return outward ? (pair ? 2 : 1) : (pair ? 1 : 2);
    }
    if (l_starts && r_ends) {
      const bool pair = l.dir == 2 && r.dir == 1;
      return outward ? (pair ? 1 : 2) : (pair ? 2 : 1);
    }
  }
  const int slope = CompareRingSlopes(l, r);
  if (slope != 0) return slope > 0 ? 1 : 2;
  if (kind == 16) {
    if (l.layerBits == r.layerBits) return l.dir == 1 ? 2 : 1;
    return l.layerBits == 2 ? 2 : 1;
  }
  if (kind == 21) {
    if (l.layerBits & 1) return l.dir == 1 ? 2 : 1;
    if (r.layerBits & 1) return r.dir == 1 ? 1 : 2;
    return l.dir == 1 ? 2 : 1;
  }
  const bool one_first = kind == 1 || kind == 4 || kind == 5 || kind == 20;
  if (l.dir == 1) return one_first ? 2 : 1;
  return one_first ? 1 : 2;
}

namespace {

bool SamePoint(double ax, double ay, double bx, double by) { return ax == bx && ay == by; }

// Cuts e at (px, py) unless that is one of its ends; the far part goes to the pending heap.
bool CutAt(EdgeRingRecord* e, double px, double py) {
  if (SamePoint(px, py, e->x1, e->y1) || SamePoint(px, py, e->x2, e->y2)) return true;
  if (px >= e->x2 || px <= e->x1) return true;  // one part would have no width
  EdgeRingRecord* rest = AllocEdgeRingRecord();
  if (!rest) return false;
  rest->x1 = px, rest->y1 = py, rest->x2 = e->x2, rest->y2 = e->y2;
  rest->dir = e->dir;
  rest->members = 1;
  rest->tag = e->tag;
  rest->polygon = e->polygon;
  rest->node = e->node;
  rest->layerBits = e->layerBits;
  rest->slope = e->slope;
  CopyPieceLine(rest, e);
  e->x2 = px;
  e->y2 = py;
  ++CurrentSweep().splits;
  return PushPendingEdge(CurrentSweep().kind, rest);
}

}  // namespace

bool SplitEdgesAtPoint(EdgeRingRecord* e, EdgeRingRecord* f, double px, double py, double stop) {
  const double lo = std::max({stop, e->x1, f->x1}), hi = std::min(e->x2, f->x2);
  if (lo > hi) return true;
  // A point outside both pieces right of the stop is no crossing; one outside by rounding is clamped.
  const double slack = 1e-9 * (1.0 + std::fabs(px));
  if (px < lo - slack || px > hi + slack) return true;
  px = std::clamp(px, lo, hi);
  const bool ok_e = CutAt(e, px, py);
  const bool ok_f = CutAt(f, px, py);
  return ok_e && ok_f;
}

namespace {

// Crossing of two pieces from their exact lines. False when the lines do not meet in both pieces
// right of the stop; *collinear when they are one line.
bool LineCrossing(const EdgeRingRecord* e, const EdgeRingRecord* f, double stop, double* px, double* py,
                  bool* collinear) {
  *collinear = false;
  const __int128 d = static_cast<__int128>(e->lineA) * f->lineB - static_cast<__int128>(f->lineA) * e->lineB;
  if (d == 0) {
    *collinear = e->lineC == f->lineC;
    return false;
  }
  // Lines a*y - b*x = c: x = (c1*a2 - a1*c2) / d, y = (b2*c1 - b1*c2) / d, exact numerators.
  const __int128 nx = e->lineC * f->lineA - f->lineC * e->lineA;
  const __int128 ny = e->lineC * f->lineB - f->lineC * e->lineB;
  *px = ExactQuotient(nx, d);
  *py = e->lineB == 0 ? e->y1 : (f->lineB == 0 ? f->y1 : ExactQuotient(ny, d));
  const double lo = std::max({stop, e->x1, f->x1}), hi = std::min(e->x2, f->x2);
  return lo <= *px && *px <= hi;
}

// Overlapping pieces of one line: the one that started first is cut where the other starts; pieces that
// start together, where the shorter ends. Every piece of a line then breaks at the same points.
bool CutCollinear(EdgeRingRecord* e, EdgeRingRecord* f, double stop) {
  if (f->x1 < e->x1 && e->x1 < f->x2) return SplitEdgesAtPoint(e, f, e->x1, e->y1, stop);
  if (e->x1 < f->x1 && f->x1 < e->x2) return SplitEdgesAtPoint(e, f, f->x1, f->y1, stop);
  if (e->x1 != f->x1) return true;
  if (e->x2 < f->x2) return CutAt(f, e->x2, e->y2);
  if (f->x2 < e->x2) return CutAt(e, f->x2, f->y2);
  return true;
}

}  // namespace

bool IntersectActiveEdges(EdgeRingRecord* e, EdgeRingRecord* f, double stop) {
  if (!e || !f) return true;
  if (e->x2 < f->x1 || f->x2 < e->x1) return true;
  // Exact lines decide even for pieces that start or end at one rounded point: two lines meet once.
  if (e->lineExact && f->lineExact) {
    double px = 0, py = 0;
    bool collinear = false;
    if (LineCrossing(e, f, stop, &px, &py, &collinear)) return SplitEdgesAtPoint(e, f, px, py, stop);
    if (!collinear) return true;
    return CutCollinear(e, f, stop);
  }
  if (SamePoint(e->x1, e->y1, f->x1, f->y1) || SamePoint(e->x2, e->y2, f->x2, f->y2)) return true;
  const double ex = e->x2 - e->x1, ey = e->y2 - e->y1, fx = f->x2 - f->x1, fy = f->y2 - f->y1;
  // Sides of each piece's ends against the other's line.
  const int f1 = ExactOrientation(e->x1, e->y1, e->x2, e->y2, f->x1, f->y1);
  const int f2 = ExactOrientation(e->x1, e->y1, e->x2, e->y2, f->x2, f->y2);
  const int e1 = ExactOrientation(f->x1, f->y1, f->x2, f->y2, e->x1, e->y1);
  const int e2 = ExactOrientation(f->x1, f->y1, f->x2, f->y2, e->x2, e->y2);
  if (f1 == 0 && f2 == 0) return CutCollinear(e, f, stop);
  if (f1 * f2 > 0 || e1 * e2 > 0) return true;
  double px, py;
  if (f1 == 0) {
    px = f->x1, py = f->y1;
  } else if (f2 == 0) {
    px = f->x2, py = f->y2;
  } else if (e1 == 0) {
    px = e->x1, py = e->y1;
  } else if (e2 == 0) {
    px = e->x2, py = e->y2;
  } else if (ey == 0) {
    py = e->y1;
    px = f->x1 + (py - f->y1) * fx / fy;
  } else if (fy == 0) {
    py = f->y1;
    px = e->x1 + (py - e->y1) * ex / ey;
  } else {
    const double den = fx * ey - fy * ex;
    const double t = std::clamp((fx * (f->y1 - e->y1) - fy * (f->x1 - e->x1)) / den, 0.0, 1.0);
    px = e->x1 + t * ex;
    py = e->y1 + t * ey;
  }
  return SplitEdgesAtPoint(e, f, px, py, stop);
}

double ActiveNodeY(PolygonNode* node) {
  const SweepContext& ctx = CurrentSweep();
  EdgeRingRecord* r = node->record;
  if (node->walkedStop != ctx.stopNumber) UpdateCurY(r, ctx.stop);
  return r->curY;
}

void ReplaceNodeRecord(PolygonNode* node, EdgeRingRecord* record) {
  node->record = record;
  if (record && g_loop && record->x2 != node->endX) QueueEnd(*g_loop, node);
}

}  // namespace engine
