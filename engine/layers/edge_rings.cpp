/*
 * Groups the output pieces of a sweep into rings by union-find, links them into boundary chains at
 * the stops, and writes a ring out once its last piece has ended. ConnectRingAtStop makes the
 * unions and links while the sweep runs; the writers count pieces on the root, then walk the
 * circular ringNext list or the boundaryNext chains and free the ring. The field finished serves
 * twice: as a count on the root until completion, then as a mark on each record, where 1 is
 * visited and 2 absorbed by a neighbour. ClearMarks destroys the count, so it must come after
 * CompleteRing has returned the root.
 */
#include "engine/layers/edge_rings.h"

#include <cmath>

#include "engine/layers/run_context.h"
#include "geometry/exact_math.h"

namespace engine {
namespace {

constexpr double kNoPoint = -2147483646.0;

// Counts the finished piece; the root when its ring is complete, else null.
EdgeRingRecord* CompleteRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = FindEdgeRingRoot(piece);
  ++root->finished;
  return root->finished == root->members ? root : nullptr;
}

// Walks one chain from p while acc swallows each next piece that has the same dir, touches it and
// lies on its line. With dir 1, (0,0)-(5,0) followed by (5,0)-(9,0) becomes (0,0)-(9,0). A record
// without a successor keeps mark 0 and is still written.
void MergeChain(EdgeRingRecord* p) {
  if (!p->boundaryNext) return;
  p->finished = 1;
  EdgeRingRecord* acc = p;
  for (EdgeRingRecord* q = p->boundaryNext; q && q != p;) {
    EdgeRingRecord* following = q->boundaryNext;
    q->finished = 1;
    const bool meets = acc->dir == 1 ? (acc->x2 == q->x1 && acc->y2 == q->y1) : (acc->x1 == q->x2 && acc->y1 == q->y2);
    const bool last = following == p;
    // The last piece is not folded into p while p is the accumulator, as a closed chain would
    // shrink to one record linked to itself.
    if (q->dir == acc->dir && meets && !(last && acc == p) &&
        PiecesCollinear(*acc, *q)) {
      if (acc->dir == 1) {
        acc->x2 = q->x2, acc->y2 = q->y2;
      } else {
        acc->x1 = q->x1, acc->y1 = q->y1;
      }
      // Walks along boundaryNext now skip q; it stays in the ringNext list, where mark 2 hides it.
      acc->boundaryNext = following;
      q->finished = 2;
    } else {
      acc = q;
    }
    q = following;
  }
}

void TravelStart(const EdgeRingRecord* r, double* x, double* y) {
  *x = r->dir == 1 ? r->x1 : r->x2;
  *y = r->dir == 1 ? r->y1 : r->y2;
}

void TravelEnd(const EdgeRingRecord* r, double* x, double* y) {
  *x = r->dir == 1 ? r->x2 : r->x1;
  *y = r->dir == 1 ? r->y2 : r->y1;
}

int32_t RingTag(EdgeRingRecord* root) {
  const int32_t tag = FindRingFirstLayerAId(root);
  return tag == -1 ? CurrentSweep().enclosingTag : tag;
}

// Appends every record of the ring not merged away, then frees the ring.
void AppendRing(EdgeRingRecord* root, int32_t tag, int32_t polygon) {
  CEdgeBufDiskQ* out = CurrentSweep().output;
  EdgeRingRecord* r = root;
  do {
    if (r->finished != 2 && out) out->AddEdgeRaw(r->x1, r->y1, r->x2, r->y2, tag, polygon, r->dir);
    r = r->ringNext;
  } while (r != root);
  FreeEdgeRing(root);
}

// px and py carry the previous end from call to call, so a gap between two pieces is bridged
// before the new edge. kNoPoint suppresses the bridge on the first call.
void EmitEdgeWithJoin(double sx, double sy, double ex, double ey, double* px, double* py, int32_t tag,
                      int32_t polygon) {
  CEdgeBufDiskQ* out = CurrentSweep().output;
  if (out && *px != kNoPoint && *py != kNoPoint) out->AddEdgeAnyDirection(*px, *py, sx, sy, tag, polygon);
  if (out) out->AddEdgeAnyDirection(sx, sy, ex, ey, tag, polygon);
  *px = ex;
  *py = ey;
}

void EmitChainOutline(EdgeRingRecord* first, int32_t tag, int32_t polygon) {
  double px = kNoPoint, py = kNoPoint, fx, fy;
  TravelStart(first, &fx, &fy);
  EdgeRingRecord* r = first;
  do {
    r->finished = 1;
    double sx, sy, ex, ey;
    TravelStart(r, &sx, &sy);
    TravelEnd(r, &ex, &ey);
    EmitEdgeWithJoin(sx, sy, ex, ey, &px, &py, tag, polygon);
    r = r->boundaryNext;
  } while (r && r != first);
  // Closes the outline from the last end to the first start; the join inside this call runs from
  // the last end to itself.
  EmitEdgeWithJoin(px, py, fx, fy, &px, &py, tag, polygon);
}

void ClearMarks(EdgeRingRecord* root) {
  EdgeRingRecord* r = root;
  do {
    r->finished = 0;
    r = r->ringNext;
  } while (r != root);
}

}  // namespace

EdgeRingRecord* FindEdgeRingRoot(EdgeRingRecord* record) {
  EdgeRingRecord* root = record;
  while (root->parent) root = root->parent;
  while (record != root) {
    EdgeRingRecord* up = record->parent;
    record->parent = root;
    record = up;
  }
  return root;
}

// Both arguments must be roots, and different ones: only roots hold valid counts and head a
// circular list.
void LinkEdgeRing(EdgeRingRecord* child, EdgeRingRecord* root) {
  if (!child || !root) return;
  child->parent = root;
  root->members += child->members;
  root->finished += child->finished;
  child->members = child->finished = 0;
  EdgeRingRecord* root_tail = root->ringTail;
  EdgeRingRecord* child_tail = child->ringTail;
  // Splices the two circles: rings R-A and C-D become R-A-C-D, with D leading back to R and
  // serving as its new tail.
  root_tail->ringNext = child;
  child_tail->ringNext = root;
  root->ringTail = child_tail;
  child->ringTail = root_tail;
}

void UnionEdgeRings(EdgeRingRecord* a, EdgeRingRecord* b) {
  if (!a || !b) return;
  EdgeRingRecord* ra = FindEdgeRingRoot(a);
  EdgeRingRecord* rb = FindEdgeRingRoot(b);
  if (ra == rb) return;
  if (ra->x1 > rb->x1 || (ra->x1 == rb->x1 && ra->y1 >= rb->y1)) {
    LinkEdgeRing(ra, rb);
  } else {
    LinkEdgeRing(rb, ra);
  }
}

int32_t FindRingFirstLayerAId(EdgeRingRecord* record) {
  EdgeRingRecord* r = record;
  do {
    if (r->layerBits & 1) return r->tag;
    r = r->ringNext;
  } while (r && r != record);
  return -1;
}

void JoinAcrossStop(EdgeRingRecord* start, EdgeRingRecord* piece, int side) {
  if (!start || !piece) return;
  UnionEdgeRings(start, piece);
  if (side == 2) {
    piece->boundaryNext = start;
  } else {
    start->boundaryNext = piece;
  }
}

// left and right flip between 1 (outside) and 2 (inside) as pieces pass, and right + 2 * left
// codes both: 3 outside on both sides, 4 inside only on the right, 5 only on the left, 6 on both.
// Where the sides differ, the stop line itself is boundary, so spanStart holds the piece opening
// that stretch until the closing one is linked to it. From 3, two pieces present only on the right
// give 4, then 3, and the upper is chained to the lower. A piece on both sides moves between 3 and
// 6 and links nothing.
void ConnectRingAtStop(EdgeRingRecord* piece, bool ending, bool spanning) {
  SweepContext& c = CurrentSweep();
  RegionPairState& s = c.pair[0];
  const int before = s.right + 2 * s.left;
  if (ending) s.left = s.left == 1 ? 2 : 1;
  // On the right, pieces pair up as lower and upper border of one region, so they are united even
  // where no stretch of the stop line links them.
  if (spanning) {
    if (s.right == 1) {
      s.right = 2;
      c.connectRightOpen = piece;
    } else {
      s.right = 1;
      UnionEdgeRings(c.connectRightOpen, piece);
      c.connectRightOpen = nullptr;
    }
  }
  const int after = s.right + 2 * s.left;
  if ((before == 3 || before == 6) && (after == 4 || after == 5)) {
    s.spanStart = piece;
  } else if (before == 4 && (after == 3 || after == 6)) {
    JoinAcrossStop(s.spanStart, piece, 2);
    s.spanStart = nullptr;
  } else if (before == 5 && (after == 3 || after == 6)) {
    JoinAcrossStop(s.spanStart, piece, 1);
    s.spanStart = nullptr;
  }
}

void MergeRingCollinearPieces(EdgeRingRecord* root) {
  ClearMarks(root);
  MergeChain(root);
  EdgeRingRecord* r = root->ringNext;
  while (r != root) {
    if (r->finished == 0) MergeChain(r);
    r = r->ringNext;
  }
}

void ResetPolygonCounter() { CurrentRun().polygon_counter = 0; }
int32_t PolygonCounter() { return CurrentRun().polygon_counter; }

void EmitMergedRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteRing(piece);
  if (!root) return;
  const int kind = CurrentSweep().kind;
  const int32_t tag = (kind == 2 || kind == 3) ? RingTag(root) : 0;
  MergeRingCollinearPieces(root);
  AppendRing(root, tag, root->polygon);
}

void SetAreaFilter(int code, double lower, double upper) {
  SweepContext& c = CurrentSweep();
  c.areaCode = code;
  c.areaLower = lower;
  c.areaUpper = upper;
}

// Sums (y1 + y2) * (x2 - x1), negated for dir 1. A box 10 wide and 4 high on y = 0 gets 0 from its
// bottom and 8 * 10 = 80 from its top, twice 40; vertical sides add nothing and need no record.
// The marks must be set first, since a root count of 2 would read as absorbed.
__int128 TwiceRingArea(EdgeRingRecord* root, bool* exact, long double* approximate) {
  __int128 sum = 0;
  long double rough = 0;
  bool integral = true;
  EdgeRingRecord* r = root;
  do {
    if (r->finished != 2) {
      const double s = r->dir == 1 ? -1.0 : 1.0;
      if (IsExactInteger(r->x1) && IsExactInteger(r->y1) && IsExactInteger(r->x2) && IsExactInteger(r->y2)) {
        const __int128 e = static_cast<__int128>(static_cast<int64_t>(r->y1) + static_cast<int64_t>(r->y2)) *
                           (static_cast<int64_t>(r->x2) - static_cast<int64_t>(r->x1));
        sum += s < 0 ? -e : e;
      } else {
        // sum now lacks this piece, so only the approximate value is usable.
        integral = false;
      }
      rough += s * (static_cast<long double>(r->y1) + r->y2) * (static_cast<long double>(r->x2) - r->x1);
    }
    r = r->ringNext;
  } while (r != root);
  if (exact) *exact = integral;
  if (approximate) *approximate = rough;
  return sum;
}

int CompareTwiceAreaWithLimit(__int128 twice_area, double limit) {
  if (std::isnan(limit)) return 2;  // unordered
  if (std::isinf(limit)) return limit > 0 ? -1 : 1;
  if (limit == 0) return (twice_area > 0) - (twice_area < 0);
  int exp = 0;
  const double fraction = std::frexp(limit, &exp);
  const int64_t mant = static_cast<int64_t>(std::ldexp(fraction, 53));
  exp -= 53;  // limit = mant * 2^exp
  // The mantissa is an integer below 2^53, which keeps t below 2^74 and the comparison in
  // integers. For limit 0.5 it is 2^52 with exp -53, so q below becomes 1,000,000 with rem 0, and
  // a twice_area of 1,000,000 compares equal.
  const __int128 t = static_cast<__int128>(mant) * 2000000;
  if (exp >= 0) {
    if (exp > 40) return mant > 0 ? -1 : 1;
    const __int128 rhs = t * (static_cast<__int128>(1) << exp);
    return (twice_area > rhs) - (twice_area < rhs);
  }
  const int k = -exp;
  if (k <= 40) {
    const __int128 lhs = twice_area * (static_cast<__int128>(1) << k);
    return (lhs > t) - (lhs < t);
  }
  // The scaled limit is below 1 in size here, so the sign of a nonzero area settles it.
  if (k > 100) {
    if (twice_area != 0) return twice_area > 0 ? 1 : -1;
    return t > 0 ? -1 : 1;
  }
  const __int128 q = t >> k;  // floor
  // The shift rounds down, so rem is never negative; when twice_area equals q, a remainder means
  // the limit is slightly higher.
  const __int128 rem = t - (q << k);
  if (twice_area > q) return 1;
  if (twice_area < q) return -1;
  return rem > 0 ? -1 : 0;
}

void FilterRingByArea(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteRing(piece);
  if (!root) return;
  SweepContext& c = CurrentSweep();
  const int32_t tag = RingTag(root);
  MergeRingCollinearPieces(root);
  bool exact = true;
  long double rough = 0;
  const __int128 twice = TwiceRingArea(root, &exact, &rough);
  auto compare = [&](double limit) {
    if (exact) return CompareTwiceAreaWithLimit(twice, limit);
    const long double area = rough / 2000000.0L;
    if (std::isnan(limit)) return 2;
    return (area > limit) - (area < limit);
  };
  bool keep = true;
  const int lo = compare(c.areaLower);
  // A NaN limit compares as 2, so code 6 keeps the ring while 3, 4, 5, 7, 8 and 9 drop it.
  switch (c.areaCode) {
    case 3: keep = lo == -1; break;
    case 4: keep = lo == -1 || lo == 0; break;
    case 5: keep = lo == 0; break;
    case 6: keep = lo != 0; break;
    case 7: keep = lo == 1; break;
    case 8: keep = lo == 1 || lo == 0; break;
    case 9: keep = lo == 1 && compare(c.areaUpper) == -1; break;
    default: keep = true; break;
  }
  if (keep) {
    AppendRing(root, tag, root->polygon);
  } else {
    FreeEdgeRing(root);
  }
}

// Writes only the chain through the root and so leaves out holes: the root has the smallest x1 and
// thus lies on the outer boundary. MergeChain has already unlinked absorbed records.
void EmitOuterBoundaryRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteRing(piece);
  if (!root) return;
  ++CurrentRun().polygon_counter;
  MergeRingCollinearPieces(root);
  CEdgeBufDiskQ* out = CurrentSweep().output;
  EdgeRingRecord* r = root;
  do {
    if (out) out->AddEdgeRaw(r->x1, r->y1, r->x2, r->y2, 0, 0, r->dir);
    r = r->boundaryNext;
  } while (r && r != root);
  FreeEdgeRing(root);
}

void EmitRingOutline(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteRing(piece);
  if (!root) return;
  const int32_t number = ++CurrentRun().polygon_counter;
  ClearMarks(root);
  EmitChainOutline(root, root->tag, number);
  for (EdgeRingRecord* r = root->ringNext; r != root; r = r->ringNext)
    if (r->finished == 0) EmitChainOutline(r, root->tag, number);
  FreeEdgeRing(root);
}

void EmitNumberedRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteRing(piece);
  if (!root) return;
  const int32_t number = ++CurrentRun().polygon_counter;
  MergeRingCollinearPieces(root);
  CEdgeBufDiskQ* out = CurrentSweep().output;
  EdgeRingRecord* r = root;
  do {
    if (r->finished != 2 && out) out->AddEdgeKeyed(r->x1, r->y1, r->x2, r->y2, root->tag, number, r->dir);
    r = r->ringNext;
  } while (r != root);
  FreeEdgeRing(root);
}

void EmitRegionRing(EdgeRingRecord* piece) {
  EdgeRingRecord* root = CompleteRing(piece);
  if (!root) return;
  MergeRingCollinearPieces(root);
  // The region number goes out in the tag position and is raised afterwards, whereas
  // polygon_counter is raised before use.
  AppendRing(root, CurrentRun().region_counter, 0);
  ++CurrentRun().region_counter;
}

}  // namespace engine
