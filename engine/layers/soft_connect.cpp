/*
 * Sweeps both layers together, counting the winding of each bottom to top, and keeps as boundary
 * the pieces where a count passes between 0 and 1. Upper boundary pieces collect lower node
 * numbers on the way and are linked into rings. When a ring is complete, one node is chosen for it
 * and its edges are written, also to the error queue if its nodes conflict. The merge table and
 * the error queue are shared through one static object that the run fills before the sweep and
 * empties after it.
 */
#include "engine/layers/soft_connect.h"

#include <algorithm>
#include <vector>

#include "engine/layers/boundary_walk.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/record_sorts.h"
#include "engine/layers/region_states.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/text_files.h"

namespace engine {
namespace {

struct SoftConnectProcess {
  std::vector<TextRecord> table;
  // Points at a queue local to RunSoftConnectSweep, so it is set just for the length of the sweep.
  CEdgeBufDiskQ* errors = nullptr;
};
SoftConnectProcess g_soft;

bool GlobalSconnect() { return CurrentRuleSettings().GlobalSconnect != 0; }

// Two overlapping polygons count 1, 2, 1, 0 upward: the first and last steps are boundary, the
// steps to and from 2 lie inside the union.
bool PassesBetween(int before, int after) { return (before == 0 && after == 1) || (before == 1 && after == 0); }

// Marks a boundary piece: a lower one sets the current lower node (entering its polygon) and gives it
// to the upper region open below; an upper one inside a lower polygon takes the current node.
void MarkBoundary(SweepContext& c, EdgeRingRecord* r, bool upper, int lower_before) {
  r->output = 1;
  if (upper) {
    if (c.countB > 0) SetEdgeNode(r, c.value1);
    return;
  }
  // Leaving the lower polygon sets the current node to 0, which SetEdgeNode ignores.
  c.value1 = lower_before == 0 ? r->tag : 0;
  if (c.pair[0].rightOpen) SetEdgeNode(c.pair[0].rightOpen, r->tag);
}

void Finish(EdgeRingRecord* r) {
  SweepContext& c = CurrentSweep();
  if (c.pieceHook) c.pieceHook(r);
}

// The touched-stretch mode. Above a node the walk keeps both winding counts and whether it was outside
// both the upper union and the lower layer there (the current lower node is then none). A stretch may
// start above such a node (ResumeAboveOutsideNode) and end where the same holds on both sides of the stop.
bool SoftConnectSettled(const PolygonNode*) {
  const SweepContext& c = CurrentSweep();
  const RegionPairState& s = c.pair[0];
  return s.left == 1 && s.right == 1 && !s.spanStart && c.countB <= 0;
}

void SoftConnectPiece(PolygonNode* node, double stop);

}  // namespace

bool AreSoftConnectNodesJoined(int32_t a, int32_t b) {
  return AreNodesJoined(g_soft.table.data(), static_cast<int64_t>(g_soft.table.size()), a, b);
}

// The piece's polygon field serves as a mark here: the node while all agree, -1 for good after a
// conflict. A piece given 7 and then an unjoined 5 gets polygon -1; its node becomes 5 under
// GlobalSconnect and stays 7 otherwise.
void SetEdgeNode(EdgeRingRecord* piece, int32_t node) {
  if (!piece || node == 0) return;
  if (piece->node == 0) {
    piece->node = node;
    piece->polygon = node;
  } else if (piece->node < 0) {
    piece->polygon = -1;
  } else if (piece->node == node || AreSoftConnectNodesJoined(piece->node, node)) {
    if (piece->polygon != -1) piece->polygon = node;
  } else {
    if (GlobalSconnect()) piece->node = std::min(piece->node, node);
    piece->polygon = -1;
  }
}

// One piece marked -1 is enough to put the whole ring in conflict. A start node of 0 is replaced
// by the first node met; nodes 0, 5, 7 with 5 and 7 unjoined give 5 and a conflict.
bool DetermineRingNode(EdgeRingRecord* root, int32_t* node) {
  bool conflict = false;
  EdgeRingRecord* r = root;
  do {
    if (r->layerBits != 1) {
      conflict = true;
    } else {
      if (r->polygon == -1) conflict = true;
      if (*node == 0) {
        *node = r->node;
      } else if (r->node != 0 && r->node != *node && !AreSoftConnectNodesJoined(r->node, *node)) {
        conflict = true;
        if (GlobalSconnect()) *node = std::min(*node, r->node);
      }
    }
    r = r->ringNext;
  } while (r != root);
  return conflict;
}

void SoftConnectEdge(PolygonNode* node, double stop) {
  SoftConnectPiece(node, stop);
  const SweepContext& c = CurrentSweep();
  node->countA = c.countA;
  node->countB = c.countB;
  // The current lower node is not stored per node, so a later stretch may resume only above a
  // place outside the lower layer, where that node is 0.
  node->resultAbove = c.pair[0].right == 1 && c.countB <= 0 ? 1 : 0;
}

namespace {

// Compares whether the piece was boundary left of the stop (output) with whether it is right of
// it, and opens, continues or ends its boundary stretch accordingly. Calls must come bottom to
// top, since the counts run on from the node below.
void SoftConnectPiece(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  if (!r) return;
  const bool upper = r->layerBits != 2;
  int16_t& own = upper ? c.countA : c.countB;
  const int d = r->dir == 1 ? 1 : -1;
  if (r->opened) {
    const int before = own;
    own = static_cast<int16_t>(own + d);
    r->output = 0;
    if (PassesBetween(before, own)) {
      MarkBoundary(c, r, upper, before);
      if (upper) UpdateRegionStateA(node, r, false, true);
    }
  } else if (r->x2 == stop) {
    // The ending piece leaves its layer's count alone, as it covers nothing right of the stop.
    // Finish comes last because it may free the whole ring, r included.
    node->record = nullptr;
    if (r->output) {
      if (upper) UpdateRegionStateA(node, r, true, false);
      Finish(r);
    } else {
      FreeEdgeRingRecord(r);
    }
  } else {
    const bool was = r->output;
    const int before = own;
    own = static_cast<int16_t>(own + d);
    const bool now = PassesBetween(before, own);
    if (!was && now) {
      // The part left of the stop was no boundary, so the piece is made to start here, in a ring
      // of its own.
      r->x1 = stop;
      r->y1 = r->curY;
      r->opened = 1;
      MakeOwnRing(r);
      MarkBoundary(c, r, upper, before);
      if (upper) UpdateRegionStateA(node, r, false, true);
    } else if (was && now) {
      MarkBoundary(c, r, upper, before);
      if (upper) {
        UpdateRegionStateA(node, r, true, true);
      } else {
        UpdateRegionStateB(node, r, true, true);
      }
    } else if (was && !now) {
      // A split that cannot be allocated has been reported and marks the run failed.
      EdgeRingRecord* rest = SplitPieceAtStop(node, r, stop, true);
      if (!rest) return;
      // The remainder is not boundary for now; it must collect its node afresh if it becomes
      // boundary at a later stop.
      rest->node = 0;
      if (upper) UpdateRegionStateA(node, r, true, false);
      Finish(r);
    }
  }
}

}  // namespace

int LinkSoftConnectSegment(PolygonNode*, PolygonNode*, EdgeRingRecord* head, EdgeRingRecord* piece, int side) {
  if (!head || !piece) return 0;
  // The rings are joined so that a walk along ringNext meets the pieces of both; side decides
  // which of the two follows the other along the boundary.
  UnionEdgeRings(head, piece);
  if (side == 1) {
    head->boundaryNext = piece;
  } else {
    piece->boundaryNext = head;
  }
  return 0;
}

void EmitSoftConnectedRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteEdgeRing(piece);
  if (!root) return;
  // Lower pieces take part for their node numbers alone, so their rings are freed unwritten.
  if (piece->layerBits != 1) {
    FreeEdgeRing(root);
    return;
  }
  int32_t node = piece->node;
  // Runs before the collinear merge, so that the nodes and conflict marks are read from the pieces
  // as the sweep left them.
  const bool conflict = DetermineRingNode(root, &node);
  MergeRingCollinearPieces(root);
  const int32_t number = ++CurrentRun().polygon_counter;
  CEdgeBufDiskQ* out = CurrentSweep().output;
  EdgeRingRecord* r = root;
  do {
    if (r->finished != 2) {
      if (out) out->AddEdgeRaw(r->x1, r->y1, r->x2, r->y2, node, number, r->dir);
      if (conflict && g_soft.errors) g_soft.errors->AddEdgeRaw(r->x1, r->y1, r->x2, r->y2, node, number, r->dir);
    }
    r = r->ringNext;
  } while (r != root);
  FreeEdgeRing(root);
}

bool RunSoftConnectSweep(const char* upper, const char* lower, const char* error, const char* table) {
  CEdgeBufDiskQ q1(1), q2(2), q3(3), q4(4);
  ReadEdgeFile(upper, &q1);
  ReadEdgeFile(lower, &q2);
  // Read failures show up in the run's failed flag, so one test covers both layers.
  if (CurrentRun().failed) return false;
  g_soft.table.clear();
  if (table && *table && !ReadTextFile(table, &g_soft.table)) return false;
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = &q1;
  c.queueB = &q2;
  c.output = &q3;
  c.kind = 19;
  // The sweep works in touched stretches only when both tests are set; kind 19 gets no default
  // pair and would otherwise walk all nodes at each stop.
  c.resume = ResumeAboveOutsideNode;
  c.settled = SoftConnectSettled;
  g_soft.errors = &q4;
  ResetPolygonCounter();
  const bool ok = SweepScanLines(SoftConnectEdge, LinkSoftConnectSegment, IgnoreSpan, EmitSoftConnectedRing);
  g_soft.errors = nullptr;
  g_soft.table.clear();
  q1.Reset();
  q2.Reset();
  // The short circuit leaves the upper file unwritten when the sweep failed. The error layer is
  // written after it, so a failure there finds the upper layer already replaced.
  if (!ok || !q3.EndWrite(0) || !WriteEdgeFile(upper, &q3)) {
    MarkRunFailed();
    return false;
  }
  if (error && *error && (!q4.EndWrite(0) || !WriteEdgeFile(error, &q4))) {
    MarkRunFailed();
    return false;
  }
  return !CurrentRun().failed;
}

bool SoftConnectLayers(const char* upper, const char* lower, const char* error, const char* table) {
  LogRunMessage(" ");
  LogRunMessage("SCONNECT '%s' BY '%s' ...", upper, lower);
  LogRunMessage(" ");
  return RunSoftConnectSweep(upper, lower, error, table);
}

}  // namespace engine
