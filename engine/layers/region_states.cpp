/*
 * Tracks, while a stop is walked bottom to top, whether the region is open just left and just
 * right of the stop line, and reports each vertical stretch that opens when the two sides differ
 * and ends when they agree again. UpdateRegionState does this on a pair kept in the current sweep,
 * so every call continues from the state the previous one left; the four public handlers only
 * choose the pair and the callback. The contact classifiers work apart from that state: they walk
 * the active list from a node and compare height, slope and direction.
 */
#include "engine/layers/region_states.h"

#include "engine/layers/edge_rings.h"

namespace engine {
namespace {

// A side is 1 when closed and 2 when open; the sums in UpdateRegionState rely on there being no
// other value.
uint8_t Flip(uint8_t state) { return state == 1 ? 2 : 1; }

void UpdateRegionState(RegionPairState& s, SpanCallback span, PolygonNode* node, EdgeRingRecord* record,
                       bool left, bool right) {
  const SweepContext& c = CurrentSweep();
  node->stateBelow = s.right;
  // Packs both sides into one number: 3 is both closed, 4 only the right open, 5 only the left
  // open, 6 both open.
  const int before = s.right + 2 * s.left;
  if (left) {
    s.left = Flip(s.left);
    s.leftOpen = s.left == 2 ? record : nullptr;
  }
  if (right) {
    s.right = Flip(s.right);
    if (s.right == 2) {
      s.rightOpen = record;
    } else {
      // The join needs the record that opened the region, so it has to come before rightOpen is
      // cleared.
      if (c.unionMode && s.rightOpen) UnionEdgeRings(s.rightOpen, record);
      s.rightOpen = nullptr;
    }
  }
  node->stateAbove = s.right;
  const int after = s.right + 2 * s.left;
  const bool quiet_before = before == 3 || before == 6, quiet_after = after == 3 || after == 6;
  // From both closed (3), a piece that exists only on the right gives 2 + 2 * 1 = 4 and starts a
  // span; the next such piece brings 4 back to 3 and reports the span with side 2.
  if (quiet_before && (after == 4 || after == 5)) {
    s.spanStart = record;
    s.spanStartNode = node;
    node->stateAbove = static_cast<uint8_t>(after == 4 ? 6 : 5);
  } else if ((before == 4 || before == 5) && quiet_after) {
    s.spanEnd = record;
    node->stateBelow = static_cast<uint8_t>(before == 4 ? 6 : 5);
    if (span) span(node, s.spanStartNode, s.spanStart, s.spanEnd, before == 4 ? 2 : 1);
    s.spanStart = nullptr;
    s.spanStartNode = nullptr;
    s.spanEnd = nullptr;
  }
}

bool EndsAt(const EdgeRingRecord& r, double stop) { return r.x2 == stop; }

// The class from the neighbours on the record's line at its height, walking down (or up).
uint8_t WalkContacts(PolygonNode* node, int count, double stop, bool upward, bool side) {
  // The node itself must carry a record, while neighbours without one are skipped.
  const EdgeRingRecord* r = node->record;
  if (EndsAt(*r, stop)) return r->edgeClass;
  uint8_t cls = side ? (count > 0 ? kClassInside : kClassOutside) : 0;
  for (PolygonNode* n = upward ? node->next : node->prev; n; n = upward ? n->next : n->prev) {
    const EdgeRingRecord* q = n->record;
    if (!q) continue;
    // Stopping at the first different height relies on the active list being ordered by curY.
    if (upward ? q->curY > r->curY : q->curY < r->curY) break;
    if (!EndsAt(*q, stop) && q->curY == r->curY && CompareRingSlopes(*q, *r) == 0)
      cls = q->dir == r->dir ? kClassSameContact : kClassOppositeContact;
  }
  return cls;
}

}  // namespace

void UpdateRegionStateA(PolygonNode* node, EdgeRingRecord* record, bool left, bool right) {
  SweepContext& c = CurrentSweep();
  UpdateRegionState(c.pair[0], c.span1, node, record, left, right);
}

void UpdateRegionStateB(PolygonNode* node, EdgeRingRecord* record, bool left, bool right) {
  SweepContext& c = CurrentSweep();
  UpdateRegionState(c.pair[1], c.span2, node, record, left, right);
}

void UpdateRegionStateC(PolygonNode* node, EdgeRingRecord* record, bool left, bool right) {
  SweepContext& c = CurrentSweep();
  UpdateRegionState(c.pair[0], c.altSpan1, node, record, left, right);
}

void UpdateRegionStateD(PolygonNode* node, EdgeRingRecord* record, bool left, bool right) {
  SweepContext& c = CurrentSweep();
  UpdateRegionState(c.pair[1], c.altSpan2, node, record, left, right);
}

uint8_t ClassifyEdgeContact(PolygonNode* node, int count, double stop) {
  EdgeRingRecord* r = node->record;
  if (EndsAt(*r, stop)) return r->edgeClass;
  for (PolygonNode* n = node->prev; n; n = n->prev) {
    EdgeRingRecord* q = n->record;
    if (!q) continue;
    const double y = ActiveNodeY(n);
    if (y < r->curY) break;
    if (!EndsAt(*q, stop) && y == r->curY && q->output && CompareRingSlopes(*q, *r) == 0) {
      const uint8_t cls = q->dir == r->dir ? kClassSameContact : kClassOppositeContact;
      // The bit is added to what the neighbour already has: an outside piece (1) met in the same
      // direction becomes 9.
      q->edgeClass |= cls;
      return cls;
    }
  }
  return count > 0 ? kClassInside : kClassOutside;
}

void ClassifyContactBelow(PolygonNode* node, int count, double stop, uint8_t* out) {
  *out = WalkContacts(node, count, stop, false, true);
}

void ClassifyContactAbove(PolygonNode* node, int count, double stop, uint8_t* out) {
  *out = WalkContacts(node, count, stop, true, true);
}

void ClassifyContactBelowNoSide(PolygonNode* node, int count, double stop, uint8_t* out) {
  *out = WalkContacts(node, count, stop, false, false);
}

void ClassifyContactAboveNoSide(PolygonNode* node, int count, double stop, uint8_t* out) {
  *out = WalkContacts(node, count, stop, true, false);
}

}  // namespace engine
