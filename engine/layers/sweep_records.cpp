/*
 * Supplies the sweep's records, its exact geometric predicates and the heap of edge pieces still
 * waiting to start. The pools and the heap belong to the current run, so successive calls work on
 * the same storage. The predicates use a piece's reduced integer line when SetPieceLine or
 * CopyPieceLine has given it one, and otherwise sum unrounded products of the stored ends. The
 * heap order rests on these predicates, so a piece's ends and line must be settled before it is
 * pushed and stay unchanged while it waits.
 */
#include "engine/layers/sweep_records.h"

#include <cmath>
#include <numeric>
#include <utility>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "geometry/exact_math.h"

namespace engine {
namespace {

constexpr int kSweepRecordsPerBlock = 4096;
constexpr int kMaxSweepBlocks = 1 << 20;

// Creates both pools on first use. They are stored in the run only once both succeed, so a failed
// attempt returns null and the next call tries again.
SweepPools* Pools() {
  CRunContext& run = CurrentRun();
  if (!run.sweep_pools) {
    auto pools = std::make_unique<SweepPools>();
    if (!pools->pieces.Create() || !pools->nodes.Create()) return nullptr;
    run.sweep_pools = std::move(pools);
  }
  return run.sweep_pools.get();
}

// Pieces that PendingEdgeLess cannot separate fall back to the push serial, so equal pieces leave
// the heap in the order they entered.
bool HeapBefore(int kind, const EdgeRingRecord* p, const EdgeRingRecord* q) {
  if (PendingEdgeLess(kind, *p, *q)) return true;
  if (PendingEdgeLess(kind, *q, *p)) return false;
  return p->serial < q->serial;
}

}  // namespace

SweepPools::SweepPools()
    : pieces("EDGE PIECE", kSweepRecordsPerBlock, kMaxSweepBlocks),
      nodes("ACTIVE EDGE", kSweepRecordsPerBlock, kMaxSweepBlocks) {}

bool DirectionOneFirst(int kind) {
  switch (kind) {
    case 1:
    case 4:
    case 5:
    case 16:
    case 20:
    case 21:
      return true;
    default:
      return false;
  }
}

namespace {

// An exact sum of doubles kept as a nonoverlapping expansion, smallest component first; its sign is
// the sign of its largest component. Products of two doubles and 128-bit integers enter without
// rounding (fma gives each product's error, an integer is split into three doubles).
class ExactSum {
 public:
  // Each step splits v + parts_[i] into the rounded sum s and its exact error, carrying s upward
  // and keeping a nonzero error. Adding 1 to {2^53} gives s = 2^53 and error 1, hence {1, 2^53}.
  // Since n never passes i, writing in place cannot overwrite an unread component.
  void Add(double v) {
    int n = 0;
    for (int i = 0; i < count_; ++i) {
      const double s = v + parts_[i];
      const double bv = s - v;
      const double err = (v - (s - bv)) + (parts_[i] - bv);
      if (err != 0) parts_[n++] = err;
      v = s;
    }
    if (v != 0) parts_[n++] = v;
    count_ = n;
  }
  void AddProduct(double a, double b) {
    const double p = a * b;
    Add(std::fma(a, b, -p));
    Add(p);
  }
  // The first double takes the leading bits and k keeps what rounding left over, possibly
  // negative, for the next round.
  void AddInteger(__int128 k) {
    for (int i = 0; i < 3 && k != 0; ++i) {
      const double part = static_cast<double>(k);
      Add(part);
      k -= static_cast<__int128>(part);
    }
  }
  int Sign() const { return count_ == 0 ? 0 : (parts_[count_ - 1] > 0 ? 1 : -1); }

 private:
  // Each Add lengthens the sum by one component at most. The longest user, SlopeSign, adds eight
  // products of two terms, so 16 of the 24 places suffice.
  double parts_[24];
  int count_ = 0;
};

}  // namespace

// Compares the slopes lineB / lineA by cross-multiplying, which keeps its direction because lineA
// is positive. Slopes 1/2 and 1/3 give 3 against 2, so the result is 1: a is steeper.
int CompareRingSlopes(const EdgeRingRecord& a, const EdgeRingRecord& b) {
  if (a.lineExact && b.lineExact) {
    const __int128 l = static_cast<__int128>(a.lineB) * b.lineA, r = static_cast<__int128>(b.lineB) * a.lineA;
    return (l > r) - (l < r);
  }
  return SlopeSign(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2);
}

int SlopeSign(double ax1, double ay1, double ax2, double ay2, double bx1, double by1, double bx2, double by2) {
  if (IsExactInteger(ax1) && IsExactInteger(ay1) && IsExactInteger(ax2) && IsExactInteger(ay2) &&
      IsExactInteger(bx1) && IsExactInteger(by1) && IsExactInteger(bx2) && IsExactInteger(by2))
    return SignOfCross(ay2 - ay1, ax2 - ax1, by2 - by1, bx2 - bx1);
  // (ay2 - ay1)(bx2 - bx1) - (ax2 - ax1)(by2 - by1), expanded so that no difference is rounded.
  ExactSum sum;
  sum.AddProduct(ay2, bx2);
  sum.AddProduct(-ay2, bx1);
  sum.AddProduct(-ay1, bx2);
  sum.AddProduct(ay1, bx1);
  sum.AddProduct(-ax2, by2);
  sum.AddProduct(ax2, by1);
  sum.AddProduct(ax1, by2);
  sum.AddProduct(-ax1, by1);
  return sum.Sign();
}

namespace {

// Sign of a*y - b*x - c for the line of r (above: positive).
int LineSide(const EdgeRingRecord& r, double x, double y) {
  if (r.lineB == 0) {
    const double c = static_cast<double>(r.lineC);  // a = 1 and |c| < 2^40: exact
    return (y > c) - (y < c);
  }
  if (IsExactInteger(x) && IsExactInteger(y)) {
    const __int128 v = static_cast<__int128>(r.lineA) * static_cast<int64_t>(y) -
                       static_cast<__int128>(r.lineB) * static_cast<int64_t>(x) - r.lineC;
    return (v > 0) - (v < 0);
  }
  ExactSum sum;
  sum.AddProduct(static_cast<double>(r.lineA), y);
  sum.AddProduct(-static_cast<double>(r.lineB), x);
  sum.AddInteger(-r.lineC);
  return sum.Sign();
}

}  // namespace

// Positive when c lies left of the direction a to b, which means above it when ax < bx. The two
// ax*ay terms cancel, leaving six products.
int ExactOrientation(double ax, double ay, double bx, double by, double cx, double cy) {
  // (b - a) x (c - a) = bx*cy - bx*ay - ax*cy - by*cx + by*ax + ay*cx, every product without rounding.
  ExactSum sum;
  sum.AddProduct(bx, cy);
  sum.AddProduct(-bx, ay);
  sum.AddProduct(-ax, cy);
  sum.AddProduct(-by, cx);
  sum.AddProduct(by, ax);
  sum.AddProduct(ay, cx);
  return sum.Sign();
}

// Takes the floor out in integers first, so rounding touches only the final conversion and sum.
// For -7 / 2 the division gives q = -3, r = -1, corrected to q = -4, r = 1, and the result is
// -3.5. den must not be zero.
double ExactQuotient(__int128 num, __int128 den) {
  if (den < 0) num = -num, den = -den;
  __int128 q = num / den, r = num % den;
  if (r < 0) q -= 1, r += den;
  return static_cast<double>(q) + static_cast<double>(r) / static_cast<double>(den);
}

int PieceSide(const EdgeRingRecord& r, double x, double y) {
  // Horizontal pieces first (the whole of a Manhattan layer): the answer every rule below gives. A
  // piece of a slanted line whose rounded ends came out level keeps its line.
  if (r.y1 == r.y2 && (!r.lineExact || r.lineB == 0)) return (y > r.y1) - (y < r.y1);
  // At its own ends a piece is where its stored y says, even if rounding moved that end off the
  // line. PieceY makes the same choice, so side and height agree there.
  if (x == r.x2) return (y > r.y2) - (y < r.y2);
  if (x == r.x1) return (y > r.y1) - (y < r.y1);
  if (r.lineExact) return LineSide(r, x, y);
  return ExactOrientation(r.x1, r.y1, r.x2, r.y2, x, y);
}

double PieceY(const EdgeRingRecord& r, double x) {
  if (r.y1 == r.y2 && (!r.lineExact || r.lineB == 0)) return r.y1;
  if (x == r.x2) return r.y2;
  if (x == r.x1) return r.y1;
  if (r.lineExact) {
    if (r.lineB == 0) return static_cast<double>(r.lineC);
    // The line through (0,1) and (4,3) has a = 2, b = 1, c = 2, so x = 2 gives (2 + 2) / 2 = 2.
    if (IsExactInteger(x))
      return ExactQuotient(r.lineC + static_cast<__int128>(r.lineB) * static_cast<int64_t>(x), r.lineA);
    const long double y = (static_cast<long double>(r.lineC) + static_cast<long double>(r.lineB) * x) / r.lineA;
    return static_cast<double>(y);
  }
  return (x - r.x1) * ((r.y2 - r.y1) / (r.x2 - r.x1)) + r.y1;
}

// Reduced coefficients with positive lineA are unique to a line, so equal triples mean the same
// line. This tests the lines only; the pieces need not overlap.
bool PiecesCollinear(const EdgeRingRecord& a, const EdgeRingRecord& b) {
  if (a.lineExact && b.lineExact) return a.lineA == b.lineA && a.lineB == b.lineB && a.lineC == b.lineC;
  return ExactOrientation(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1) == 0 &&
         ExactOrientation(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2) == 0;
}

// A strict order by start x, start y, then slope, so pieces leaving one point come lowest first.
// Ties go to layerBits 2 for kind 16, then to the direction the kind prefers; full equality yields
// false both ways.
bool PendingEdgeLess(int kind, const EdgeRingRecord& p, const EdgeRingRecord& q) {
  if (p.x1 != q.x1) return p.x1 < q.x1;
  if (p.y1 != q.y1) return p.y1 < q.y1;
  const int slope = CompareRingSlopes(p, q);
  if (slope != 0) return slope < 0;
  if (kind == 16 && p.layerBits != q.layerBits) return p.layerBits == 2;
  if (p.dir == q.dir) return false;
  return DirectionOneFirst(kind) ? p.dir == 1 : p.dir == 2;
}

// Stores a*y - b*x = c in lowest terms. (1,2) to (5,4) gives a = 4, b = 2, reduced to 2 and 1, and
// c = 2*2 - 1*1 = 3. Clearing lineExact first means every early return leaves the piece to the
// general predicates.
void SetPieceLine(EdgeRingRecord* r) {
  r->lineExact = 0;
  if (!IsExactInteger(r->x1) || !IsExactInteger(r->y1) || !IsExactInteger(r->x2) || !IsExactInteger(r->y2)) return;
  const double limit = 1099511627776.0;  // 2^40 keeps every product of the crossing formula in 128 bits
  if (std::fabs(r->x1) >= limit || std::fabs(r->y1) >= limit || std::fabs(r->x2) >= limit || std::fabs(r->y2) >= limit)
    return;
  const int64_t x1 = static_cast<int64_t>(r->x1), y1 = static_cast<int64_t>(r->y1);
  int64_t a = static_cast<int64_t>(r->x2) - x1, b = static_cast<int64_t>(r->y2) - y1;
  // Refuses vertical and right-to-left pieces, so lineA is positive wherever lineExact is set. The
  // differences need their own limit because two ends below 2^40 can lie almost 2^41 apart.
  if (a <= 0 || a > (int64_t(1) << 40) || b > (int64_t(1) << 40) || b < -(int64_t(1) << 40)) return;
  const int64_t g = std::gcd(a, b < 0 ? -b : b);
  a /= g;
  b /= g;
  r->lineA = a;
  r->lineB = b;
  r->lineC = static_cast<__int128>(a) * y1 - static_cast<__int128>(b) * x1;
  r->lineExact = 1;
}

// Lets a piece keep the line of the one it came from, rather than a line derived from its own
// rounded ends.
void CopyPieceLine(EdgeRingRecord* to, const EdgeRingRecord* from) {
  to->lineA = from->lineA;
  to->lineB = from->lineB;
  to->lineC = from->lineC;
  to->lineExact = from->lineExact;
}

void MakeOwnRing(EdgeRingRecord* r) {
  r->members = 1;
  r->finished = 0;
  r->parent = nullptr;
  r->ringNext = r->ringTail = r;
  r->boundaryNext = nullptr;
}

EdgeRingRecord* AllocEdgeRingRecord() {
  SweepPools* pools = Pools();
  EdgeRingRecord* r = pools ? pools->pieces.Take() : nullptr;
  if (!r) {
    if (pools) ReportOutOfMemory();
    return nullptr;
  }
  *r = EdgeRingRecord{};
  MakeOwnRing(r);
  r->opened = 1;
  return r;
}

PolygonNode* AllocPolygonNode() {
  SweepPools* pools = Pools();
  PolygonNode* n = pools ? pools->nodes.Take() : nullptr;
  if (!n) {
    if (pools) ReportOutOfMemory();
    return nullptr;
  }
  *n = PolygonNode{};
  // A recycled node can return at the same address; the new generation tells the two uses apart.
  n->generation = ++pools->node_generation;
  return n;
}

void FreePolygonNode(PolygonNode* node) {
  if (node && CurrentRun().sweep_pools) CurrentRun().sweep_pools->nodes.Give(node);
}

void FreeEdgeRingRecord(EdgeRingRecord* record) {
  if (record && CurrentRun().sweep_pools) CurrentRun().sweep_pools->pieces.Give(record);
}

// Each link is read before its record goes back to the pool, and the starting record goes last
// because the loop compares against it.
void FreeEdgeRing(EdgeRingRecord* any) {
  if (!any) return;
  EdgeRingRecord* r = any->ringNext;
  while (r && r != any) {
    EdgeRingRecord* following = r->ringNext;
    FreeEdgeRingRecord(r);
    r = following;
  }
  FreeEdgeRingRecord(any);
}

// Only the count is reset: the array stays for reuse, and pieces still queued are not given back
// to their pool here.
void ClearPendingEdges() { CurrentRun().pending_edges.count = 0; }

// A null or zero-width piece is not queued, yet the call still returns true; false means the heap
// could not grow.
bool PushPendingEdge(int kind, EdgeRingRecord* piece) {
  if (!piece || piece->x1 == piece->x2) return true;
  CRunContext& run = CurrentRun();
  PendingEdgeHeap& heap = run.pending_edges;
  if (heap.count >= heap.capacity) {
    const int32_t old = heap.capacity;
    // Capacity runs 64, 128, 256 and so on; doubling stops above 2^29 because 2^31 does not fit in
    // int32_t.
    heap.capacity = old < 64 ? 64 : (old > (1 << 29) ? -1 : old * 2);
    if (!GrowPendingEdgeHeap()) {
      heap.capacity = old;
      LogRunMessage("ERROR >> NOT ENOUGH MEMORY.");
      MarkRunFailed();
      return false;
    }
  }
  piece->serial = run.pending_serial++;
  int32_t i = heap.count++;
  heap.entries[i] = piece;
  while (i > 0) {
    const int32_t parent = (i - 1) / 2;
    if (!HeapBefore(kind, heap.entries[i], heap.entries[parent])) break;
    std::swap(heap.entries[i], heap.entries[parent]);
    i = parent;
  }
  return true;
}

// The last entry moves to the root and sinks below any child that comes before it. kind must match
// the one used for pushing, or the heap order no longer holds.
EdgeRingRecord* PopPendingEdge(int kind) {
  PendingEdgeHeap& heap = CurrentRun().pending_edges;
  if (heap.count == 0) return nullptr;
  EdgeRingRecord* top = heap.entries[0];
  heap.entries[0] = heap.entries[--heap.count];
  heap.entries[heap.count] = nullptr;
  int32_t i = 0;
  for (;;) {
    const int32_t l = 2 * i + 1, r = l + 1;
    int32_t best = i;
    if (l < heap.count && HeapBefore(kind, heap.entries[l], heap.entries[best])) best = l;
    if (r < heap.count && HeapBefore(kind, heap.entries[r], heap.entries[best])) best = r;
    if (best == i) break;
    std::swap(heap.entries[i], heap.entries[best]);
    i = best;
  }
  return top;
}

const EdgeRingRecord* PendingEdgeTop() {
  const PendingEdgeHeap& heap = CurrentRun().pending_edges;
  return heap.count ? heap.entries[0] : nullptr;
}

}  // namespace engine
