#include "engine/layers/select_sweep.h"

#include <cstdlib>
#include <new>

#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/record_sorts.h"
#include "engine/layers/region_states.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"

namespace engine {
namespace {

struct SelectionSettings {
  int32_t code = 0;
  bool complemented = false;
  int32_t low = 0, high = 0;
  CRelationPairTable* pairs = nullptr;  // counting mode when set
  // Code 512 (the soft-connection check): mark the pieces of unjoined nodes that meet.
  bool conflicts = false;
};
SelectionSettings g_select;

// A record that left its node when it was cut: nothing else frees it.
constexpr uint8_t kDetached = 2;

bool PassesBetween(int before, int after) { return (before == 0 && after == 1) || (before == 1 && after == 0); }

void RecordEdgeContactPairs(PolygonNode* node, int other_count, double stop);
void MarkContactConflicts(PolygonNode* node, int other_count, double stop);

void Classify(PolygonNode* node, EdgeRingRecord* r, int other_count, double stop, bool accumulate) {
  const uint8_t cls = ClassifyEdgeContact(node, other_count, stop);
  r->edgeClass = accumulate ? static_cast<uint8_t>(r->edgeClass | cls) : cls;
  if (g_select.pairs) RecordEdgeContactPairs(node, other_count, stop);
  if (g_select.conflicts) MarkContactConflicts(node, other_count, stop);
}

// Two pieces of nodes that are neither equal nor joined: both are marked (node -1).
void MarkNodeConflict(EdgeRingRecord* a, EdgeRingRecord* b) {
  if (!a || !b || a->tag == b->tag) return;
  if (AreSoftCheckNodesJoined(a->tag, b->tag)) return;
  a->node = -1;
  b->node = -1;
}

bool OtherLayer(const EdgeRingRecord* a, const EdgeRingRecord* b) { return (a->layerBits == 2) != (b->layerBits == 2); }

bool SpansRight(const EdgeRingRecord* r, double stop) { return r->x2 != stop; }

// A pair (first-layer polygon, second-layer polygon) of the piece and another layer's piece.
void AddPair(const EdgeRingRecord* r, const EdgeRingRecord* other) {
  if (r->layerBits != 2) {
    g_select.pairs->Add(r->polygon, other->polygon);
  } else {
    g_select.pairs->Add(other->polygon, r->polygon);
  }
}

// Whether the node's piece lies on r (r's curY is the stop's).
bool Coincident(PolygonNode* n, const EdgeRingRecord* r) {
  return ActiveNodeY(n) == r->curY && CompareRingSlopes(*n->record, *r) == 0;
}

// The pairs of a boundary piece that goes on right of the stop, by the relation: the nearest other-layer
// boundary piece below (when the piece lies inside the other layer) and the coincident one below.
void RecordEdgeContactPairs(PolygonNode* node, int other_count, double stop) {
  EdgeRingRecord* r = node->record;
  if (!SpansRight(r, stop)) return;
  const EdgeRingRecord* nearest = nullptr;
  const EdgeRingRecord* coincident = nullptr;
  for (PolygonNode* n = node->prev; n; n = n->prev) {
    const EdgeRingRecord* q = n->record;
    if (!q || !OtherLayer(q, r) || !q->output || !SpansRight(q, stop)) continue;
    if (!nearest) nearest = q;
    if (ActiveNodeY(n) < r->curY) break;
    if (Coincident(n, r)) {
      coincident = q;
      break;
    }
  }
  const bool inside = other_count > 0;
  const bool opposite = coincident && coincident->dir != r->dir;
  switch (g_select.code) {
    case 4:
      if (opposite) AddPair(r, coincident);
      break;
    case 8:
    case 32:
      if (inside) {
        if (r->layerBits == 2) {
          // A second-layer piece lying on a first-layer piece above it that runs the other way.
          for (PolygonNode* n = node->next; n; n = n->next) {
            const EdgeRingRecord* q = n->record;
            if (!q || !OtherLayer(q, r) || !q->output || !SpansRight(q, stop)) continue;
            if (Coincident(n, r) && q->dir != r->dir) return;
            break;
          }
        }
        if (nearest && !(nearest == coincident && opposite)) AddPair(r, nearest);
      }
      if (coincident && !opposite) AddPair(r, coincident);
      break;
    case 64:
      if (inside && nearest) AddPair(r, nearest);
      if (coincident) AddPair(r, coincident);
      break;
    default: break;
  }
}

// The soft-connection check's marks for a piece going on right of the stop: with the nearest other-layer
// piece below when it lies inside the other layer, then with a coincident one below of either direction.
void MarkContactConflicts(PolygonNode* node, int other_count, double stop) {
  EdgeRingRecord* r = node->record;
  if (!SpansRight(r, stop)) return;
  EdgeRingRecord* nearest = nullptr;
  EdgeRingRecord* coincident = nullptr;
  for (PolygonNode* n = node->prev; n; n = n->prev) {
    EdgeRingRecord* q = n->record;
    if (!q || !OtherLayer(q, r) || !q->output || !SpansRight(q, stop)) continue;
    if (!nearest) nearest = q;
    if (ActiveNodeY(n) < r->curY) break;
    if (Coincident(n, r)) {
      coincident = q;
      break;
    }
  }
  if (other_count > 0) MarkNodeConflict(r, nearest);
  MarkNodeConflict(r, coincident);
}

// Whether a vertical segment's part of class `cls` makes a pair under the relation.
bool SegmentClassPairs(uint8_t cls) {
  switch (g_select.code) {
    case 4: return cls == kClassOppositeContact;
    case 8:
    case 32: return cls == kClassSameContact;
    case 64: return cls == kClassOppositeContact || cls == kClassSameContact;
    default: return false;
  }
}

void Handle(bool first_layer, PolygonNode* node, EdgeRingRecord* r, bool left, bool right) {
  if (first_layer) {
    UpdateRegionStateC(node, r, left, right);
  } else {
    UpdateRegionStateD(node, r, left, right);
  }
}

void Finish(EdgeRingRecord* r) {
  SweepContext& c = CurrentSweep();
  if (c.pieceHook) c.pieceHook(r);
}

// Notes which of the ring's records an active node still holds (they end at this stop and were not cut
// away from it): the sweep frees those when it drops their nodes. Done before the pieces are re-joined,
// which moves their ends.
void MarkHeldRecords(EdgeRingRecord* root) {
  const double stop = CurrentSweep().stop;
  EdgeRingRecord* r = root;
  do {
    r->freeOnExit = (r->x2 == stop && r->freeOnExit != kDetached) ? 1 : kDetached;
    r = r->ringNext;
  } while (r != root);
}

// Frees the ring's records but those an active node still holds.
void ReleaseRing(EdgeRingRecord* root) {
  EdgeRingRecord* r = root;
  do {
    EdgeRingRecord* next = r->ringNext;
    if (r->freeOnExit == kDetached) FreeEdgeRingRecord(r);
    r = next;
  } while (r != root);
}

void WriteRing(EdgeRingRecord* root, int32_t tag) {
  MergeRingCollinearPieces(root);
  CEdgeBufDiskQ* out = CurrentSweep().output;
  EdgeRingRecord* r = root;
  do {
    if (r->finished != 2 && out) out->AddEdgeRaw(r->x1, r->y1, r->x2, r->y2, tag, root->polygon, r->dir);
    r = r->ringNext;
  } while (r != root);
}

EdgeRingRecord* CompleteSelectRing(EdgeRingRecord* piece) {
  if (piece->freeOnExit == 1) piece->freeOnExit = 0;
  EdgeRingRecord* root = FindEdgeRingRoot(piece);
  ++root->finished;
  return root->finished == root->members ? root : nullptr;
}

uint8_t SegmentClassFromState(uint8_t state, int side) {
  switch (state) {
    case 1: return kClassOutside;
    case 2: return kClassInside;
    case 5: return side == 1 ? kClassSameContact : kClassOppositeContact;
    case 6: return side == 2 ? kClassSameContact : kClassOppositeContact;
    default: return 0;
  }
}

constexpr double kNoPoint = -2147483646.0;

struct VertexCounter {
  double x = kNoPoint, y = kNoPoint;
  int64_t count = 0;
  void Add(double px, double py) {
    if (px == x && py == y) return;
    x = px, y = py;
    ++count;
  }
};

int64_t CountChainVertices(EdgeRingRecord* first) {
  VertexCounter v;
  const double fx = first->dir == 1 ? first->x1 : first->x2, fy = first->dir == 1 ? first->y1 : first->y2;
  EdgeRingRecord* r = first;
  do {
    r->finished = 1;
    v.Add(r->dir == 1 ? r->x1 : r->x2, r->dir == 1 ? r->y1 : r->y2);
    v.Add(r->dir == 1 ? r->x2 : r->x1, r->dir == 1 ? r->y2 : r->y1);
    r = r->boundaryNext;
  } while (r && r != first);
  if (v.x != fx || v.y != fy) ++v.count;
  return v.count - 1;
}

// The touched-stretch mode's record of the walk just above the node: both layers' winding counts, and
// whether both unions lie outside there.
void KeepSelectState(PolygonNode* node, const SweepContext& c) {
  node->countA = c.countA;
  node->countB = c.countB;
  node->resultAbove = c.pair[0].right == 1 && c.pair[1].right == 1 ? 1 : 0;
}

// A stretch starts above a node with both layers outside above it (ResumeAboveOutsideNode): no region,
// span or open piece of either layer is then carried into it from below. It may end where both layers
// lie outside on both sides of the stop, no vertical segment open.
bool SelectSettled(const PolygonNode*) {
  const SweepContext& c = CurrentSweep();
  for (const RegionPairState& s : c.pair)
    if (s.left != 1 || s.right != 1 || s.spanStart) return false;
  return true;
}

void ClassifySelectPiece(PolygonNode* node, double stop);

}  // namespace

void ClassifySelectEdge(PolygonNode* node, double stop) {
  ClassifySelectPiece(node, stop);
  KeepSelectState(node, CurrentSweep());
}

namespace {

void ClassifySelectPiece(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  if (!r) return;
  const bool first_layer = r->layerBits != 2;
  int16_t& own = first_layer ? c.countA : c.countB;
  const int other = first_layer ? c.countB : c.countA;
  const int d = r->dir == 1 ? 1 : -1;
  if (r->opened) {
    const int before = own;
    own = static_cast<int16_t>(own + d);
    r->output = PassesBetween(before, own) ? 1 : 0;
    if (r->output) {
      Handle(first_layer, node, r, false, true);
      Classify(node, r, other, stop, false);
    }
  } else if (r->x2 == stop) {
    if (r->output) {
      Handle(first_layer, node, r, true, false);
      Finish(r);
    } else {
      node->record = nullptr;
      FreeEdgeRingRecord(r);
    }
  } else {
    const bool was = r->output;
    const int before = own;
    own = static_cast<int16_t>(own + d);
    const bool now = PassesBetween(before, own);
    if (!was && now) {
      r->x1 = stop;
      r->y1 = r->curY;
      r->opened = 1;
      MakeOwnRing(r);
      r->output = 1;
      r->edgeClass = 0;
      r->segmentClass = 0;
      Classify(node, r, other, stop, false);
      Handle(first_layer, node, r, false, true);
    } else if (was && now) {
      Classify(node, r, other, stop, true);
      Handle(first_layer, node, r, true, true);
    } else if (was && !now) {
      if (!SplitPieceAtStop(node, r, stop, true)) return;
      r->freeOnExit = kDetached;
      Handle(first_layer, node, r, true, false);
      Finish(r);
    }
  }
}

}  // namespace

int ClassifyVerticalSegment(PolygonNode* node, PolygonNode* start_node, EdgeRingRecord* head, EdgeRingRecord* piece,
                            int side) {
  if (!head || !piece) return 0;
  SweepContext& c = CurrentSweep();
  UnionEdgeRings(head, piece);
  EdgeRingRecord* owner;
  if (side == 1) {
    head->boundaryNext = piece;
    owner = head;
  } else {
    piece->boundaryNext = head;
    owner = piece;
  }
  const double stop = c.stop;
  if (piece->layerBits == 2) {
    // A vertical end of the second layer inside a first-layer polygon.
    const RegionPairState& p = c.pair[0];
    if (head->x2 == stop && piece->x2 == stop && p.left == 2 && p.leftOpen && p.leftOpen->curY <= head->curY)
      p.leftOpen->edgeClass |= side == 1 ? kClassOtherEndNear : kClassOtherEndFar;
    if (head->x1 == stop && piece->x1 == stop && p.right == 2 && p.rightOpen && p.rightOpen->curY <= head->curY)
      p.rightOpen->edgeClass |= side == 1 ? kClassOtherEndFar : kClassOtherEndNear;
    return 0;
  }
  if (head->curY == piece->curY) {
    owner->segmentClass = 0;
    return 0;
  }
  const RegionPairState& q = c.pair[1];
  uint8_t cls;
  switch (q.right + 2 * q.left) {
    case 3: cls = kClassOutside; break;
    case 6: cls = kClassInside; break;
    case 4: cls = side == 2 ? kClassSameContact : kClassOppositeContact; break;
    default: cls = side == 1 ? kClassSameContact : kClassOppositeContact; break;
  }
  double last_y = piece->curY;
  CRelationPairTable* pairs = g_select.pairs;
  bool met = false;
  const auto contact = [](uint8_t k) { return k == kClassOppositeContact || k == kClassSameContact; };
  for (PolygonNode* n = node->prev; n; n = n->prev) {
    EdgeRingRecord* b = n->record;
    if (!b) continue;
    if (b->curY <= head->curY) break;
    if (b->layerBits != 2 || !b->output) continue;
    met = true;
    const uint8_t next = SegmentClassFromState(n->stateBelow, side);
    if (pairs && SegmentClassPairs(next)) pairs->Add(owner->polygon, b->polygon);
    if (g_select.conflicts && contact(next)) MarkNodeConflict(owner, b);
    if (next != cls) {
      if (b->curY != last_y) {
        owner->segmentClass |= cls;
        if (pairs && SegmentClassPairs(cls)) pairs->Add(owner->polygon, b->polygon);
        if (g_select.conflicts && contact(cls)) MarkNodeConflict(owner, b);
      }
      last_y = b->curY;
      cls = next;
    }
    if (n == start_node) break;
  }
  owner->segmentClass |= cls;
  if (pairs && !met && cls == kClassOppositeContact && (g_select.code == 4 || g_select.code == 64)) {
    // The second layer's own vertical segment on this one: its span start record.
    const EdgeRingRecord* start = q.right == 2 ? q.rightOpen : q.leftOpen;
    if (start) pairs->Add(owner->polygon, start->polygon);
  }
  return 0;
}

int64_t CountRingVertices(EdgeRingRecord* root) {
  EdgeRingRecord* r = root;
  do {
    r->finished = 0;
    r = r->ringNext;
  } while (r != root);
  int64_t n = CountChainVertices(root);
  for (r = root->ringNext; r != root; r = r->ringNext)
    if (!r->finished) n += CountChainVertices(r);
  return n;
}

bool RingMeetsRelation(EdgeRingRecord* root, int32_t code) {
  uint8_t e_any = 0, v_any = 0;
  bool hole = true;
  EdgeRingRecord* r = root;
  do {
    e_any |= r->edgeClass;
    v_any |= r->segmentClass;
    if ((r->edgeClass & 15) != kClassOppositeContact) hole = false;
    if (r->segmentClass != 0 && (r->segmentClass & 15) != kClassOppositeContact) hole = false;
    r = r->ringNext;
  } while (r != root);
  const uint8_t both = e_any | v_any;
  switch (code) {
    case 1: return !(e_any & (1 | 4 | 32)) && !(v_any & (1 | 4));
    case 2: return !(e_any & (2 | 8 | 16)) && !(v_any & (2 | 8));
    // TOUCH is OUTSIDE with a shared side: a polygon that also holds a second-layer polygon (bit 16)
    // overlaps it and does not only touch.
    case 4: return (both & 4) && !(e_any & (2 | 8 | 16)) && !(v_any & (2 | 8));
    case 8: return ((e_any & (2 | 8 | 16)) || (v_any & (2 | 8))) && ((e_any & (1 | 4 | 32)) || (v_any & (1 | 4)));
    case 16: return hole;
    case 32: return (e_any & 16) && !(both & 2);
    case 64: return (e_any & (2 | 4 | 8 | 16 | 32)) || (v_any & (2 | 4 | 8));
    case 128: {
      const int64_t n = CountRingVertices(root);
      const bool in = n >= g_select.low && n <= g_select.high;
      return g_select.complemented ? !in : in;
    }
    case 512: {
      // OVERLAP, and when conflicts are marked some piece of unjoined nodes.
      if (!((e_any & (2 | 4 | 8 | 16 | 32)) || (v_any & (2 | 4 | 8)))) return false;
      if (!g_select.conflicts) return true;
      r = root;
      do {
        if (r->node == -1) return true;
        r = r->ringNext;
      } while (r != root);
      return false;
    }
    case 1024: return both & (2 | 8);
    case 2048: return both & (1 | 4);
    default: return false;
  }
}

void EmitSelectedRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteSelectRing(piece);
  if (!root) return;
  MarkHeldRecords(root);
  if (root->layerBits == 2 || !RingMeetsRelation(root, g_select.code)) {
    ReleaseRing(root);
    return;
  }
  const int32_t tag = FindRingFirstLayerAId(root);
  WriteRing(root, tag == -1 ? 0 : tag);
  ReleaseRing(root);
}

void EmitSelectedSecondLayerRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteSelectRing(piece);
  if (!root) return;
  MarkHeldRecords(root);
  if (root->layerBits != 2 || !RingMeetsRelation(root, g_select.code)) {
    ReleaseRing(root);
    return;
  }
  WriteRing(root, root->tag);
  ReleaseRing(root);
}

CRelationPairTable::~CRelationPairTable() { Release(); }

void CRelationPairTable::Release() {
  for (uint32_t i : listed_) FreeListNode8Buckets(heads_ + i, 1);
  std::vector<uint32_t>().swap(listed_);
  std::free(heads_);
  heads_ = nullptr;
  size_ = 0;
}

bool CRelationPairTable::Allocate(int32_t min, int32_t max) {
  Release();
  min_ = min;
  if (max < min) return true;
  const size_t size = size_t(int64_t(max) - min + 1);
  heads_ = static_cast<ListNode8*>(std::calloc(size, sizeof(ListNode8)));
  if (!heads_) {
    LogRunMessage("ERROR> NOT ENOUGH MEMORY...");
    MarkRunFailed();
    return false;
  }
  size_ = size;
  return true;
}

void CRelationPairTable::Add(int32_t source, int32_t second) {
  if (source < min_ || int64_t(source) - min_ >= int64_t(size_)) return;
  ListNode8& head = heads_[size_t(source - min_)];
  for (const ListNode8* n = head.next; n; n = n->next)
    if (n->value == second) return;
  ListNode8* node = AllocListNode8();
  if (!node) {
    MarkRunFailed();
    return;
  }
  if (!head.next) listed_.push_back(static_cast<uint32_t>(source - min_));
  node->value = second;
  node->next = head.next;
  head.next = node;
  ++head.value;
}

int32_t CRelationPairTable::Count(int32_t source) const {
  if (source < min_ || int64_t(source) - min_ >= int64_t(size_)) return 0;
  return heads_[size_t(source - min_)].value;
}

bool RunSelectionSweep(int32_t code, CEdgeBufDiskQ* first, CEdgeBufDiskQ* second, CEdgeBufDiskQ* out,
                       bool complemented, int32_t low, int32_t high, CRelationPairTable* pairs) {
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = first;
  c.queueB = second;
  c.output = out;
  c.kind = 16;
  g_select.code = code;
  g_select.complemented = complemented;
  g_select.low = low;
  g_select.high = high;
  g_select.pairs = pairs && pairs->Allocated() ? pairs : nullptr;
  c.resume = ResumeAboveOutsideNode;
  c.settled = SelectSettled;
  const bool ok = SweepScanLinesPair(ClassifySelectEdge, ClassifyVerticalSegment, ClassifyVerticalSegment,
                                     EmitSelectedRing);
  g_select.pairs = nullptr;
  if (!ok) MarkRunFailed();
  return ok;
}

bool RunSoftCheckSelectionSweep(CEdgeBufDiskQ* first, CEdgeBufDiskQ* second, CEdgeBufDiskQ* out, bool unjoined_only) {
  g_select.conflicts = unjoined_only;
  const bool ok = RunSelectionSweep(512, first, second, out);
  g_select.conflicts = false;
  return ok;
}

}  // namespace engine
