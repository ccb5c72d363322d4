#pragma once
// The checker's one scan-line sweep. A vertical stop line moves over one or two geometrically sorted
// edge queues from smaller to larger x; at every x where an edge starts, ends or two edges cross, the
// active edges (those spanning the stop line, ordered bottom to top in a treap threaded as a list) go
// to the operation's per-stop callback. Edges are cut where they cross, so the order of the active
// list never changes between stops; crossings are decided by exact orientation tests and a computed
// point is clamped into both pieces and never left of the stop.
//
// Two modes over the same list and event heap, writing the same results:
// - the full walk hands every active edge to the callback at every stop (the reference, and the mode
//   of the callbacks that need every edge);
// - the touched-stretch mode (for the merge callbacks that keep their counts per node) hands over only
//   the stretches around edges that start, end or are cut at the stop. A stretch begins at the touched
//   node, lowered over nodes at the same height and as far as the callback's resume test asks (to a
//   point outside the result), and ends once the winding change of its touched nodes is back to zero,
//   the callback's settled test agrees and the next node lies higher.

#include <cstdint>

#include "engine/layers/edge_queue.h"
#include "engine/layers/sweep_records.h"

namespace engine {

using PerStopCallback = void (*)(PolygonNode* node, double stop);
using SpanCallback = int (*)(PolygonNode* node, PolygonNode* start_node, EdgeRingRecord* start,
                             EdgeRingRecord* end, int side);
using ClassifierCallback = void (*)(PolygonNode* node, int count, double stop, uint8_t* out);
using PieceHook = void (*)(EdgeRingRecord* piece);
using PieceCopyHook = void (*)(EdgeRingRecord* piece, EdgeRingRecord* copy);
using PieceStopHook = void (*)(EdgeRingRecord* piece, double stop);
// Touched-stretch mode: may a stretch start just above `below` (null: the bottom of the list), loading
// the callback's running state from it; and may it end between the last walked node and `next`.
using StretchResumeTest = bool (*)(const PolygonNode* below);
using StretchSettledTest = bool (*)(const PolygonNode* next);

struct RegionPairState {
  uint8_t left = 1;   // 1 outside, 2 inside, just left of the stop line above the last handled edge
  uint8_t right = 1;  // the same right of the stop line
  EdgeRingRecord* leftOpen = nullptr;
  EdgeRingRecord* rightOpen = nullptr;
  EdgeRingRecord* spanStart = nullptr;
  PolygonNode* spanStartNode = nullptr;
  EdgeRingRecord* spanEnd = nullptr;
};

struct SweepContext {
  CEdgeBufDiskQ* queueA = nullptr;
  CEdgeBufDiskQ* queueB = nullptr;
  CEdgeBufDiskQ* output = nullptr;
  int16_t kind = 1;
  uint8_t unionMode = 0;
  bool fullWalk = false;  // reference mode for the callbacks that allow the touched-stretch mode

  PerStopCallback perStop = nullptr;
  SpanCallback span1 = nullptr, span2 = nullptr;        // region pairs 1 and 2 (handlers A and B)
  SpanCallback altSpan1 = nullptr, altSpan2 = nullptr;  // handlers C and D
  ClassifierCallback classifyA = nullptr, classifyB = nullptr;
  PieceHook pieceHook = nullptr;
  PieceCopyHook pieceCopyHook = nullptr;
  PieceStopHook pieceStopHook = nullptr;
  StretchResumeTest resume = nullptr;
  StretchSettledTest settled = nullptr;

  double stop = 0;
  uint32_t stopNumber = 0;
  // Stop-local scratch, reset at every stop (and at every stretch start from the nodes' state).
  int16_t countA = 0, countB = 0, countALeft = 0;
  int32_t enclosingTag = -1;
  int32_t value1 = 0, value2 = 0;
  RegionPairState pair[2];
  EdgeRingRecord* connectRightOpen = nullptr;  // the merges' own right-open record
  int8_t runBase = -1;  // XOR: the result just below the run of coincident pieces being walked, -1 none

  // Kind 17: the texts (x ascending) whose positions become stops while edges are active, and the
  // cursor past the texts at or before the last such stop.
  const struct TextRecord* texts = nullptr;
  int64_t textCount = 0;
  int64_t textCursor = 0;

  // The area selection's test (FilterRingByArea).
  int areaCode = 0;
  double areaLower = 0, areaUpper = 0;

  // Statistics of the last sweep.
  int64_t stops = 0;
  int64_t callbackCalls = 0;
  int64_t splits = 0;
};

// The run's sweep context (made on first use).
SweepContext& CurrentSweep();
// Clears the callbacks, queues and modes for a new operation (the full-walk choice stays).
void ResetSweepContext();
// Makes the run's later sweeps walk every active edge at every stop, or not.
void SetSweepFullWalk(bool on);
// The resume test of the walks that keep both winding counts at each node and whether both layers lie
// outside above it: a stretch may start above such a node (or at the bottom), the counts taken back.
bool ResumeAboveOutsideNode(const PolygonNode* below);

// The entry points: each stores its callbacks, sets unionMode from the kind, empties the pending heap
// and runs the loop. False when memory ran out, an input record was refused or the run failed.
bool SweepScanLines(PerStopCallback per_stop, SpanCallback span1, SpanCallback span2, PieceHook hook);
bool SweepScanLinesClassify(PerStopCallback per_stop, ClassifierCallback a, ClassifierCallback b,
                            PieceCopyHook hook);
bool SweepScanLinesAlt(PerStopCallback per_stop, SpanCallback span1, SpanCallback span2, PieceStopHook hook);
bool SweepScanLinesPair(PerStopCallback per_stop, SpanCallback alt1, SpanCallback alt2, PieceHook hook);

// The text table of the next kind-17 sweep (sorted by x; the caller keeps it alive), its cursor at the
// first text.
void SetSweepTexts(const struct TextRecord* texts, int64_t count);
// x (y) of the text at the cursor, kNoFurtherEvent when every text was passed.
double CurrentTextX();
double CurrentTextY();
// The text at the cursor, moving past it; null when every text was passed.
const struct TextRecord* NextText();
// Moves the cursor past every text whose x is at or before `stop`.
void AdvanceTextCursor(double stop);

int IgnoreSpan(PolygonNode* node, PolygonNode* start_node, EdgeRingRecord* start, EdgeRingRecord* end, int side);
void IgnorePiece(EdgeRingRecord* piece);

// Does queue B's record b enter before queue A's record a (both starting at the stop).
bool CompareEventEdges(int kind, const EdgeRecord& a, const EdgeRecord& b);
// 1 when active edge L lies above R at the stop, 2 when below. Exact.
int CompareActiveEdges(int kind, const EdgeRingRecord& l, const EdgeRingRecord& r, double stop);
// The second coordinate of the piece at x (its y2 at its end, y1 when horizontal).
double PieceYAt(const EdgeRingRecord& r, double x);
// Cuts two active pieces where they cross, touch or (collinear) where one starts on the other; the far
// parts wait in the pending heap. False when a far part could not be allocated or queued.
bool IntersectActiveEdges(EdgeRingRecord* e, EdgeRingRecord* f, double stop);
bool SplitEdgesAtPoint(EdgeRingRecord* e, EdgeRingRecord* f, double px, double py, double stop);

// The node's height at the running stop. In the touched-stretch mode a node the stop's walk has not
// reached keeps the curY of its last walk; callbacks that look past their own stretch read it here.
double ActiveNodeY(PolygonNode* node);

// Makes `record` the node's piece from now on (a split remainder); its end event is queued when its x2
// differs from the old one.
void ReplaceNodeRecord(PolygonNode* node, EdgeRingRecord* record);

}  // namespace engine
