/*
 * Merges layer edge files by a scan-line sweep. The entry points load edge queues, settle cases
 * with an empty input by storing or copying a file, and otherwise start the sweep with a per-piece
 * callback. At each stop the callback updates the winding counts of layers A and B in the shared
 * SweepContext, decides from them and the kind whether the piece bounds the result, and connects,
 * cuts or releases it. Because that context is shared, it must be reset and filled before each
 * sweep, and sweeps cannot be nested.
 */
#include "engine/layers/layer_booleans.h"

#include <cstring>

#include "engine/layers/check_errors.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/verification_report.h"
#include "engine/layers/work_dirs.h"

namespace engine {
namespace {

// Reduces a winding count to -1, 0 or 1, so overlapping polygons of one layer count once.
int Sign(int v) { return (v > 0) - (v < 0); }

// The arguments are sums of the two layers' signs. AND has its boundary where the sum passes
// between 1 and 2; the other kinds have theirs between 0 and 1. Two overlapping layers give 0, 1,
// 2 from outside to inside, so OR outputs the first step and AND the second.
bool ResultChanges(int kind, int before, int after) {
  if (kind == 2) return (before == 1 && after == 2) || (before == 2 && after == 1);
  return (before == 0 && after == 1) || (before == 1 && after == 0);
}

// Keeps the tag of the first-layer piece that took the left count from 0 to 1. Deeper overlaps
// leave it alone, and it is cleared to -1 when the count returns to 0.
void CountLeft(SweepContext& c, const EdgeRingRecord* r, int d) {
  const int old = c.countALeft;
  c.countALeft = static_cast<int16_t>(c.countALeft + d);
  if (old == 0 && c.countALeft == 1) {
    c.enclosingTag = r->tag;
  } else if (old == 1 && c.countALeft == 0) {
    c.enclosingTag = -1;
  }
}

// Is the next piece above that does not end here on the line of the node's piece (a coincident piece
// spanning the stop with it).
bool CoincidentAbove(const PolygonNode* node, double stop) {
  const EdgeRingRecord* r = node->record;
  const double y = PieceY(*r, stop);
  for (const PolygonNode* n = node->next; n; n = n->next) {
    const EdgeRingRecord* q = n->record;
    if (!q || PieceY(*q, stop) != y) return false;
    // A piece that ends here has no part to the right of the stop, so it is passed over; the first
    // surviving piece at this height decides.
    if (q->x2 == stop && !q->opened) continue;
    return PiecesCollinear(*r, *q);
  }
  return false;
}

// Hands a finished XOR piece to the ring-complete callback with the direction of its interior.
void FinishXorPiece(SweepContext& c, EdgeRingRecord* r) {
  // XOR output can have its interior on the other side than the input piece had, so the input
  // direction is replaced before the hook sees the piece.
  r->dir = r->outDir;
  if (c.pieceHook) c.pieceHook(r);
}

// The per-piece rule shared by the merges. `two_layer` keeps the count of A left of the stop; `keep_tag`
// gives split remainders the piece's tag.
void MergePiece(PolygonNode* node, double stop, bool two_layer, bool keep_tag) {
  // Handles three cases: a piece that opens at the stop, one that ends there and one that passes
  // through. ConnectRingAtStop gets the flags false/true for a start, true/false for an end and
  // true/true for a pass. The counts A and B describe the strip to the right of the stop, so an
  // ending piece changes only the left count.
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  const int d = r->dir == 1 ? 1 : -1;
  const bool is_a = r->layerBits != 2;
  int16_t& own = is_a ? c.countA : c.countB;
  auto sum = [&c] { return Sign(c.countA) + Sign(c.countB); };
  auto step = [&] {
    const int before = sum(), own_before = own;
    own = static_cast<int16_t>(own + d);
    // The own count must enter or leave zero: a second overlapping polygon of the same layer, 1 to
    // 2, never makes a boundary.
    return (own_before == 0 || own == 0) && ResultChanges(c.kind, before, sum());
  };
  if (r->opened) {
    r->output = step() ? 1 : 0;
    if (r->output) ConnectRingAtStop(r, false, true);
  } else if (r->x2 == stop) {
    if (is_a && two_layer) CountLeft(c, r, d);
    // The node lets go of the record first, because the record is then either passed to the hook
    // or freed.
    node->record = nullptr;
    if (r->output) {
      ConnectRingAtStop(r, true, false);
      if (c.pieceHook) c.pieceHook(r);
    } else {
      FreeEdgeRingRecord(r);
    }
  } else {
    const bool was = r->output;
    if (is_a && two_layer) CountLeft(c, r, d);
    const bool now = step();
    // The piece becomes a boundary only here, so its start moves to the stop and the part to the
    // left is dropped. It also needs a ring of its own before it is connected.
    if (!was && now) {
      r->x1 = stop;
      r->y1 = r->curY;
      r->opened = 1;
      MakeOwnRing(r);
      r->output = 1;
      ConnectRingAtStop(r, false, true);
    } else if (was && !now) {
      // The left part leaves as a finished piece while the rest stays active in the node without
      // output. If the rest cannot be allocated, the node's saved state is left as it was.
      if (!SplitPieceAtStop(node, r, stop, keep_tag)) return;
      ConnectRingAtStop(r, true, false);
      if (c.pieceHook) c.pieceHook(r);
    } else if (was && now) {
      ConnectRingAtStop(r, true, true);
    }
  }
  // Saves the state just above this piece, which MergeResume reads when a later stretch starts
  // above this node.
  node->countA = c.countA;
  node->countB = c.countB;
  node->resultAbove = c.pair[0].right;
}

// A stretch may start above a node when the strip above it lies outside the result (and, for AND and
// NOT, which look for an enclosing first-layer tag, outside the first layer).
bool MergeResume(const PolygonNode* below) {
  SweepContext& c = CurrentSweep();
  if (!below) return true;
  if (below->resultAbove != 1) return false;
  // Resuming sets the enclosing tag to -1, which is right only where the first layer's count is
  // zero.
  const bool tags = c.kind == 2 || c.kind == 3;
  if (tags && below->countA != 0) return false;
  c.countA = below->countA;
  c.countB = below->countB;
  // Nothing changes between the node below and the stretch, so the left count starts equal to the
  // right one.
  c.countALeft = below->countA;
  c.enclosingTag = -1;
  return true;
}

// The sweep may leave a stretch only when both sides of the stop are outside the result, no span
// or connection is still open and no coincident XOR run is unfinished. AND and NOT also need the
// first layer closed on both sides, for the reason given in MergeResume.
bool MergeSettled(const PolygonNode*) {
  const SweepContext& c = CurrentSweep();
  const RegionPairState& s = c.pair[0];
  if (s.left != 1 || s.right != 1 || s.spanStart || c.connectRightOpen || c.runBase >= 0) return false;
  if ((c.kind == 2 || c.kind == 3) && (c.countA != 0 || c.countALeft != 0)) return false;
  return true;
}

bool Failed() { return CurrentRun().failed; }

void LogCounts(int32_t a, int32_t b, int32_t out) { LogRunMessage("   '%d' AND '%d' TO '%d' EDGES", a, b, out); }

bool StoreEmpty(const char* output) { return WriteEdgeFile(output, nullptr); }

bool Copy(const char* from, const char* to) { return CopyWorkDatFile(from, to); }

}  // namespace

EdgeRingRecord* SplitPieceAtStop(PolygonNode* node, EdgeRingRecord* r, double stop, bool keep_tag) {
  EdgeRingRecord* rest = AllocEdgeRingRecord();
  if (!rest) return nullptr;  // reported; the run is marked failed and the sweep ends after this stop
  // The old end point must be copied before `r` is shortened below. Cutting (0,0)-(10,10) at stop
  // 4 with curY 4 leaves (0,0)-(4,4) in `r` and puts (4,4)-(10,10) in the rest.
  rest->x1 = stop, rest->y1 = r->curY, rest->x2 = r->x2, rest->y2 = r->y2;
  rest->curY = r->curY;
  rest->tag = keep_tag ? r->tag : 0;
  rest->polygon = r->polygon;
  // The slope and line data come from the uncut piece instead of being worked out from the new end
  // points, so both parts stay on the same line.
  rest->slope = r->slope;
  CopyPieceLine(rest, r);
  rest->dir = r->dir;
  rest->layerBits = r->layerBits;
  rest->node = r->node;
  rest->output = 0;
  rest->opened = 1;
  r->x2 = stop;
  r->y2 = r->curY;
  ReplaceNodeRecord(node, rest);
  return rest;
}

// The reset comes first, since it would otherwise clear the queues and kind set here. `b` may be
// null for a one-layer merge.
bool RunLayerMergeSweep(int kind, CEdgeBufDiskQ* a, CEdgeBufDiskQ* b, CEdgeBufDiskQ* out, PerStopCallback per_piece,
                        PieceHook ring_done) {
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = a;
  c.queueB = b;
  c.output = out;
  c.kind = static_cast<int16_t>(kind);
  return SweepScanLines(per_piece, IgnoreSpan, IgnoreSpan, ring_done);
}

// The three variants share MergePiece. Only the two-layer one maintains the left count and the
// enclosing tag; the region one gives the rest of a cut piece tag 0 instead of the original tag.
void MergeTwoLayerEdge(PolygonNode* node, double stop) { MergePiece(node, stop, true, true); }
void MergeOneLayerEdge(PolygonNode* node, double stop) { MergePiece(node, stop, false, true); }
void MergeRegionEdge(PolygonNode* node, double stop) { MergePiece(node, stop, false, false); }

// Treats coincident pieces as one run and compares the result below the run with that above it.
// Where A ends and B begins on the same line, runBase is 1, the counts after A give 0 but B is
// still to come, and after B the result is 1 again: neither piece is output and the two areas
// join.
void MergeXorEdge(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  auto inside = [&c] { return (c.countA != 0) != (c.countB != 0) ? 1 : 0; };
  auto keep_state = [&] {
    node->countA = c.countA;
    node->countB = c.countB;
    node->resultAbove = c.pair[0].right;
  };
  // An ending piece changes no counts and neither opens nor closes a run, which is why
  // CoincidentAbove passes over it.
  if (!r->opened && r->x2 == stop) {
    node->record = nullptr;
    if (r->output) {
      ConnectRingAtStop(r, true, false);
      FinishXorPiece(c, r);
    } else {
      FreeEdgeRingRecord(r);
    }
    keep_state();
    return;
  }
  // Must be taken before this piece is counted, so that it holds the state below the run; -1 means
  // that no run is open.
  if (c.runBase < 0) c.runBase = static_cast<int8_t>(inside());
  int16_t& own = r->layerBits != 2 ? c.countA : c.countB;
  own = static_cast<int16_t>(own + (r->dir == 1 ? 1 : -1));
  bool now = false;
  uint8_t out_dir = 0;
  // Only the top piece of the run gets here. Direction 1 means the interior lies above the piece,
  // 2 below it, and the run is closed for the next piece.
  if (!CoincidentAbove(node, stop)) {
    const int above = inside();
    now = above != c.runBase;
    out_dir = above ? 1 : 2;
    c.runBase = -1;
  }
  if (r->opened) {
    r->output = now ? 1 : 0;
    if (now) {
      r->outDir = out_dir;
      ConnectRingAtStop(r, false, true);
    }
  } else if (!r->output && now) {
    r->x1 = stop;
    r->y1 = r->curY;
    r->opened = 1;
    MakeOwnRing(r);
    r->output = 1;
    r->outDir = out_dir;
    ConnectRingAtStop(r, false, true);
  } else if (r->output && (!now || out_dir != r->outDir)) {
    // A piece also has to be cut when it stays a boundary but its interior changes sides, because
    // one output piece carries a single direction.
    EdgeRingRecord* rest = SplitPieceAtStop(node, r, stop, false);
    if (!rest) return;
    if (!now) {
      ConnectRingAtStop(r, true, false);
    } else {
      // The interior changes sides: the piece ends and its rest begins at one point, in the order the
      // merge puts an ending and a starting piece there (the rule of corners that touch).
      rest->output = 1;
      rest->outDir = out_dir;
      if (r->outDir == 1) {
        ConnectRingAtStop(r, true, false);
        ConnectRingAtStop(rest, false, true);
      } else {
        ConnectRingAtStop(rest, false, true);
        ConnectRingAtStop(r, true, false);
      }
    }
    FinishXorPiece(c, r);
  } else if (r->output && now) {
    ConnectRingAtStop(r, true, true);
  }
  keep_state();
}

// The callbacks are recognised by address, so a new merge callback must be added here to get these
// tests. On false the two outputs are left untouched.
bool MergeStretchTests(PerStopCallback callback, StretchResumeTest* resume, StretchSettledTest* settled) {
  if (callback != MergeTwoLayerEdge && callback != MergeOneLayerEdge && callback != MergeRegionEdge &&
      callback != MergeXorEdge)
    return false;
  *resume = MergeResume;
  *settled = MergeSettled;
  return true;
}

bool RunBooleanLayerSweep(int mode, const char* first, const char* second, const char* output) {
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  const int32_t na = ReadEdgeFile(first, &q1);
  const int32_t nb = ReadEdgeFile(second, &q2);
  // Both shortcuts still answer through the run's failure mark, so an empty count alone does not
  // make the call succeed.
  auto shortcut_empty = [&](int32_t a, int32_t b) {
    q1.Reset();
    q2.Reset();
    if (!StoreEmpty(output)) return false;
    LogCounts(a, b, 0);
    return !Failed();
  };
  auto shortcut_copy = [&](const char* from, int32_t a, int32_t b, int32_t n) {
    q1.Reset();
    q2.Reset();
    if (!Copy(from, output)) return false;
    LogCounts(a, b, n);
    return !Failed();
  };
  // A shortcut copies the other layer's file as it is, without a merge, so overlaps within that
  // layer remain in the output.
  if (mode == 1) {
    if (na == 0 && nb == 0) return shortcut_empty(0, 0);
    if (na == 0) return shortcut_copy(second, 0, nb, nb);
    if (nb == 0) return shortcut_copy(first, na, 0, na);
  } else if (mode == 2) {
    if (na == 0 || nb == 0) return shortcut_empty(na, nb);
  } else if (mode == 3) {
    // The first layer is tested before the second, so two empty inputs store an empty file.
    if (na == 0) return shortcut_empty(0, nb);
    if (nb == 0) return shortcut_copy(first, na, 0, na);
  }
  // Reversed pieces make B count downwards, so B contributes -1. A alone gives 1, A with B gives 0
  // and B alone gives -1, and the 0/1 rule in ResultChanges then outlines exactly A without B. The
  // flag must be set before the sweep loads the queue.
  if (mode == 3) q2.SetReverseOnLoad();
  const bool swept = RunLayerMergeSweep(mode, &q1, &q2, &q3, MergeTwoLayerEdge, EmitMergedRing);
  q1.Reset();
  q2.Reset();
  // The output file is completed only after a successful sweep.
  if (!swept || !EndWriteEdgeFile(output, &q3)) {
    MarkRunFailed();
    return false;
  }
  LogCounts(na, nb, q3.Total());
  return !Failed();
}

bool GenerateAndLayer(const char* first, const char* second, const char* output) {
  LogRunMessage(">> GENERATE '%s' FROM '%s' AND '%s' ...", output, first, second);
  return RunBooleanLayerSweep(2, first, second, output);
}

bool GenerateOrLayer(const char* first, const char* second, const char* output) {
  LogRunMessage(">> GENERATE '%s' FROM '%s' OR '%s' ...", output, first, second);
  return RunBooleanLayerSweep(1, first, second, output);
}

bool GenerateNotLayer(const char* first, const char* second, const char* output) {
  LogRunMessage(">> GENERATE '%s' FROM '%s' NOT '%s' ...", output, first, second);
  return RunBooleanLayerSweep(3, first, second, output);
}

bool GenerateXorLayer(const char* first, const char* second, const char* output) {
  LogRunMessage(">> GENERATE '%s' FROM '%s' XOR '%s' ...", output, first, second);
  CEdgeBufDiskQ q1(1), q2(2);
  const int32_t na = ReadEdgeFile(first, &q1);
  const int32_t nb = ReadEdgeFile(second, &q2);
  // XOR with an empty layer is the other layer, so its file is copied unmerged; two empty layers
  // store an empty file.
  if (na == 0 || nb == 0) {
    q1.Reset();
    q2.Reset();
    if (na == 0 && nb == 0) {
      if (!StoreEmpty(output)) return false;
      LogCounts(0, 0, 0);
    } else {
      if (!Copy(na == 0 ? second : first, output)) return false;
      LogCounts(na, nb, na == 0 ? nb : na);
    }
    return !Failed();
  }
  CEdgeBufDiskQ q3(3);
  const bool swept = RunLayerMergeSweep(4, &q1, &q2, &q3, MergeXorEdge, EmitMergedRing);
  q1.Reset();
  q2.Reset();
  if (!swept || !EndWriteEdgeFile(output, &q3)) {
    MarkRunFailed();
    return false;
  }
  LogCounts(na, nb, q3.Total());
  return !Failed();
}

bool MergeLayer(const char* layer, const char* output) {
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFile(layer, &q1);
  if (n == 0) {
    q1.Reset();
    if (!StoreEmpty(output)) return false;
    LogRunMessage("   '%d' TO '%d' EDGES", 0, 0);
    return !Failed();
  }
  // Without a second queue B stays 0, so the OR rule outputs the places where A's winding enters
  // or leaves zero.
  const bool swept = RunLayerMergeSweep(1, &q1, nullptr, &q3, MergeOneLayerEdge, EmitMergedRing);
  q1.Reset();
  if (!swept || !EndWriteEdgeFile(output, &q3)) {
    MarkRunFailed();
    return false;
  }
  LogRunMessage("   '%d' TO '%d' EDGES", n, q3.Total());
  return !Failed();
}

namespace {

// Every selected polygon of the stored output as one error, then the block's totals.
bool ReportAreaErrors(const char* output, const char* message) {
  // Reads the stored selection back and sweeps it again, this time writing whole ring outlines
  // instead of merged edges. An empty selection skips the sweep but still gets its totals, with
  // zero errors.
  CEdgeBufDiskQ q1(1), q3(3);
  int32_t errors = 0;
  bool ok = true;
  if (ReadEdgeFile(output, &q1) > 0) {
    // Sorting would mix the edges of different polygons; the outlines must stay in the order in
    // which they were emitted.
    q3.SetSortOnSpill(false);
    ResetPolygonCounter();
    ok = RunLayerMergeSweep(1, &q1, nullptr, &q3, MergeOneLayerEdge, EmitRingOutline) && q3.ConcatenateRuns(1);
    q1.Reset();
    int32_t edges = 0;
    if (ok) errors = WritePolygonErrorsByGroup(&q3, message, &edges);
  }
  WriteReportRuleTotals();
  LogRunMessage(">> NUMBER OF ERROR(S) : %d", errors);
  if (!ok) MarkRunFailed();
  return ok && !Failed();
}

}  // namespace

bool SelectLayerByArea(const char* layer, const char* output, int code, double lower, double upper,
                       const char* message) {
  LogRunMessage(">> GENERATE '%s' FROM '%s' ...", output, layer);
  // The order follows the range codes from 3 up: code 7 takes entry 4, GREATER THAN. Code 9 prints
  // two limits and has its own line below.
  static const char* const kLines[] = {
      ">> GENERATE '%s' FROM '%s' WHOSE AREAS HAVE LESS THAN '%g ...",
      ">> GENERATE '%s' FROM '%s' WHOSE AREAS HAVE LESS THAN OR EQUAL TO '%g ...",
      ">> GENERATE '%s' FROM '%s' WHOSE AREAS HAVE EQUAL TO '%g ...",
      ">> GENERATE '%s' FROM '%s' WHOSE AREAS HAVE NOT EQUAL TO '%g ...",
      ">> GENERATE '%s' FROM '%s' WHOSE AREAS HAVE GREATER THAN '%g ...",
      ">> GENERATE '%s' FROM '%s' WHOSE AREAS HAVE GREATER THAN OR EQUAL TO '%g ...",
  };
  if (code >= 3 && code <= 8) {
    LogRunMessage(kLines[code - 3], output, layer, lower);
  } else if (code == 9) {
    LogRunMessage(">> GENERATE '%s' FROM '%s' WHOSE AREAS HAVE WITHIN '%g and '%g' ...", output, layer, lower, upper);
  }
  if (message && *message) WriteReportRuleHeader("AREA", nullptr, layer, nullptr, code, lower, upper, message);
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFile(layer, &q1);
  bool ok = true;
  if (n > 0) {
    // The filter is set after the reset and before the sweep. Calling RunLayerMergeSweep here
    // would reset the context again after SetAreaFilter.
    ResetSweepContext();
    SetAreaFilter(code, lower, upper);
    SweepContext& c = CurrentSweep();
    c.queueA = &q1;
    c.output = &q3;
    // Kind 5 uses the same 0/1 rule as OR, so the polygons are merged first and FilterRingByArea
    // judges the finished rings.
    c.kind = 5;
    ok = SweepScanLines(MergeTwoLayerEdge, IgnoreSpan, IgnoreSpan, FilterRingByArea);
    q1.Reset();
    ok = ok && EndWriteEdgeFile(output, &q3);
    if (!ok) {
      MarkRunFailed();
      return false;
    }
    LogRunMessage("   '%d' TO '%d' EDGES", n, q3.Total());
  } else {
    q1.Reset();
    if (!StoreEmpty(output)) return false;
    LogRunMessage("   '%d' TO '%d' EDGES", 0, 0);
  }
  // With a message the result also depends on the report, which is written for an empty selection
  // too.
  if (message && *message) return ReportAreaErrors(output, message);
  return !Failed();
}

}  // namespace engine
