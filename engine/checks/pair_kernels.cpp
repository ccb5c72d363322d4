/*
 * Decides which pieces of two edges face each other at a rule distance and turns the standing
 * pairs into error coordinates. A search maps the candidates into the reference's frame, clips
 * each to a window, lets the range code's filter choose the pieces, then measures back from each
 * accepted candidate to the reference. The window extensions are per-thread state: the caller sets
 * them before the first pass, and a corner search overwrites them for each accepted candidate.
 * Pair records point at the candidates, which must outlive them.
 */
#include "engine/checks/pair_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/checks/check_faults.h"
#include "engine/checks/edge_quad_tree.h"
#include "engine/checks/error_writers.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"

namespace engine {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr int32_t kCandidateRoom = 100;

// The candidate list and the window extensions are the thread's own: a check may query one tree on
// several threads at once, each measuring its own references.
thread_local EdgeList g_candidates;
PairList g_pairs;
thread_local double g_first_extension = 0;
thread_local double g_second_extension = 0;
// A plain flag read by every thread's window building, so it has to be set before threads start
// measuring.
bool g_use_limited = false;

// Realloc moves the records as raw bytes, so T has to be trivially copyable. When it fails the old
// block stays valid, and because storage and capacity change only afterwards the list is still
// usable.
template <typename T>
bool GrowList(RecordList<T>* list, int32_t step) {
  const int32_t room = list->capacity + step;
  void* grown = std::realloc(list->storage, sizeof(T) * size_t(room));
  if (!grown) return false;
  list->storage = static_cast<T*>(grown);
  list->capacity = room;
  return true;
}

template <typename T>
bool AppendBy10(RecordList<T>* list, const T& record) {
  if (list->count >= list->capacity && !GrowList(list, 10)) {
    ReportOutOfMemory();
    return false;
  }
  list->storage[list->count++] = record;
  return true;
}

}  // namespace

EdgeList& CandidateEdges() { return g_candidates; }
PairList& PairRecords() { return g_pairs; }

void InitPairList(PairList* list) { *list = PairList{}; }
void ClearPairList(PairList* list) { list->count = 0; }
void FreePairList(PairList* list) {
  std::free(list->storage);
  *list = PairList{};
}
bool AppendPairRecord(PairList* list, const EdgePairRecord& record) { return AppendBy10(list, record); }
bool AppendEdgeRecord(EdgeList* list, const EdgeRecord& record) { return AppendBy10(list, record); }

bool InitCandidateEdges() {
  FreeCandidateEdges();
  if (CheckAllocationFails(CheckAllocation::kCandidateList) || !GrowList(&g_candidates, kCandidateRoom)) {
    ReportOutOfMemory();
    return false;
  }
  return true;
}

bool ResetCandidateEdges() {
  g_candidates.count = 0;
  // A list that never grew keeps its block. A grown one, or one left at capacity 0 by a failed
  // append, is allocated anew below.
  if (g_candidates.capacity == kCandidateRoom) return true;
  FreeCandidateEdges();
  return InitCandidateEdges();
}

// Growth may move the storage and leave candidate pointers taken earlier, as in EdgePairRecord,
// dangling, so the list has to be complete before a pair search runs over it.
bool AppendCandidateEdge(const EdgeRecord& record) {
  if (g_candidates.count >= g_candidates.capacity &&
      (CheckAllocationFails(CheckAllocation::kCandidateList) || !GrowList(&g_candidates, kCandidateRoom))) {
    FreeCandidateEdges();
    ReportOutOfMemory();
    return false;
  }
  g_candidates.storage[g_candidates.count++] = record;
  return true;
}

void FreeCandidateEdges() {
  std::free(g_candidates.storage);
  g_candidates = EdgeList{};
}

void SetEndExtensions(double first, double second) {
  g_first_extension = first;
  g_second_extension = second;
}
double FirstEndExtension() { return g_first_extension; }
double SecondEndExtension() { return g_second_extension; }
void SetUseLimitedExtensions(bool on) { g_use_limited = on; }
bool UseLimitedExtensionsOn() { return g_use_limited; }

void PointOnEdgeAtParameter(const EdgeRecord& e, double t, double* x, double* y) {
  *x = e.x1 == e.x2 ? e.x1 : e.x1 + t * (e.x2 - e.x1);
  *y = e.y1 == e.y2 ? e.y1 : e.y1 + t * (e.y2 - e.y1);
}

double PointSegmentDistanceSquared(double x1, double y1, double x2, double y2, double px, double py) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double ex = x1 - px, ey = y1 - py;
  const double end1 = ex * ex + ey * ey;
  // A zero-length segment is a point; leaving here keeps den above 0 in the division below.
  if (dx == 0 && dy == 0) return end1;
  double num = 0, den = 0;
  if (dx != 0) num += dx * ex, den += dx * dx;
  if (dy != 0) num += dy * ey, den += dy * dy;
  // The foot of the perpendicular as a parameter. For (0, 0) to (10, 0) and the point (4, 3), num
  // is -40 and den 100, so l is 0.4 and the offset to the foot is (0, -3), giving 9. Outside [0,
  // 1] the nearer end decides.
  const double l = -num / den;
  if (l >= 0 && l <= 1) {
    const double fx = ex + l * dx, fy = ey + l * dy;
    return fx * fx + fy * fy;
  }
  const double gx = x2 - px, gy = y2 - py;
  return std::min(end1, gx * gx + gy * gy);
}

// Axis directions return the named constants rather than an atan2 result, because CEdgeFrame
// compares the angle with == to pick its exact quarter turns. A zero vector gives 0.
double EdgeAngle(double dx, double dy) {
  if (dy == 0) return dx >= 0 ? 0 : kPi;
  if (dx == 0) return dy > 0 ? kHalfPi : -kHalfPi;
  return std::atan2(dy, dx);
}

int EdgeOrientationClass(const EdgeRecord& a, const EdgeRecord& b) {
  const bool bv = b.x1 == b.x2, bh = b.y1 == b.y2;
  if (a.x1 == a.x2) return bh ? 3 : (bv ? 1 : 2);
  if (a.y1 == a.y2) return bv ? 3 : (bh ? 1 : 2);
  const double ax = a.x2 - a.x1, ay = a.y2 - a.y1, bx = b.x2 - b.x1, by = b.y2 - b.y1;
  if (ax * bx + ay * by == 0) return 3;
  if (ax * by - ay * bx == 0) return 1;
  return 2;
}

int IntersectSegmentParameters(double cx1, double cy1, double cx2, double cy2, double ex1, double ey1,
                               double ex2, double ey2, double* tc, double* te) {
  const double cdx = cx2 - cx1, cdy = cy2 - cy1, edx = ex2 - ex1, edy = ey2 - ey1;
  const bool cv = cdx == 0, ch = cdy == 0, ev = edx == 0, eh = edy == 0;
  // A zero cross product also covers a segment of zero length, so the divisions below have
  // non-zero denominators. Collinear segments that overlap end here as well, with no crossing
  // reported.
  if ((cv && ev) || (ch && eh) || cdx * edy - cdy * edx == 0) {
    *tc = *te = -1;
    return 255;
  }
  if ((ch && ev) || (cv && eh)) {
    // The horizontal segment first: tH along it, tV along the vertical one.
    const bool c_horizontal = ch;
    const double hx1 = c_horizontal ? cx1 : ex1, hx2 = c_horizontal ? cx2 : ex2, hy = c_horizontal ? cy1 : ey1;
    const double vx = c_horizontal ? ex1 : cx1, vy1 = c_horizontal ? ey1 : cy1, vy2 = c_horizontal ? ey2 : cy2;
    const double th = (vx - hx1) / (hx2 - hx1), tv = (hy - vy1) / (vy2 - vy1);
    *tc = c_horizontal ? th : tv;
    *te = c_horizontal ? tv : th;
  } else {
    // Cramer's rule for c1 + tc (cd) = e1 + te (ed).
    const double det = cdx * (-edy) - cdy * (-edx);
    const double rx = ex1 - cx1, ry = ey1 - cy1;
    *tc = (rx * (-edy) - ry * (-edx)) / det;
    *te = (cdx * ry - cdy * rx) / det;
  }
  return (*tc >= 0 && *tc <= 1 && *te >= 0 && *te <= 1) ? 2 : 255;
}

bool EdgesShareEndPoint(const EdgeRecord& a, const EdgeRecord& b) {
  return (a.x1 == b.x1 && a.y1 == b.y1) || (a.x1 == b.x2 && a.y1 == b.y2) || (a.x2 == b.x1 && a.y2 == b.y1) ||
         (a.x2 == b.x2 && a.y2 == b.y2);
}

bool ProjectionsOverlap(const EdgeRecord& a, const EdgeRecord& b) {
  const double dx = a.x2 - a.x1, dy = a.y2 - a.y1;
  auto before = [&](double px, double py) { return dx * (px - a.x1) + dy * (py - a.y1) < 0; };
  auto after = [&](double px, double py) { return dx * (px - a.x2) + dy * (py - a.y2) > 0; };
  if (before(b.x1, b.y1) && before(b.x2, b.y2)) return false;
  if (after(b.x1, b.y1) && after(b.x2, b.y2)) return false;
  return true;
}

CEdgeFrame::CEdgeFrame(const EdgeRecord& ref) : ox_(ref.x1), oy_(ref.y1) {
  const double dx = ref.x2 - ref.x1, dy = ref.y2 - ref.y1;
  const double a = EdgeAngle(dx, dy);
  if (a == 0) {
    quarter_ = 0, length_ = dx;
  } else if (a == kHalfPi) {
    quarter_ = 1, length_ = dy;
  } else if (a == kPi) {
    quarter_ = 2, length_ = -dx;
  } else if (a == -kHalfPi) {
    quarter_ = 3, length_ = -dy;
  } else {
    quarter_ = -1;
    cos_ = std::cos(a);
    sin_ = std::sin(a);
    length_ = dx * cos_ + dy * sin_;
  }
}

void CEdgeFrame::MapPoint(double x, double y, double* ox, double* oy) const {
  x -= ox_;
  y -= oy_;
  // Turns by minus the reference's angle, so positive y is the reference's left side. With a
  // reference from (5, 5) to (5, 15), quarter 1, the point (2, 8) becomes (-3, 3) and then (3, 3):
  // 3 along and 3 to the left.
  switch (quarter_) {
    case 0: *ox = x, *oy = y; return;
    case 1: *ox = y, *oy = -x; return;
    case 2: *ox = -x, *oy = -y; return;
    case 3: *ox = -y, *oy = x; return;
    default: *ox = x * cos_ + y * sin_, *oy = -x * sin_ + y * cos_; return;
  }
}

FrameSegment CEdgeFrame::Map(const EdgeRecord& e) const {
  FrameSegment s;
  MapPoint(e.x1, e.y1, &s.x1, &s.y1);
  MapPoint(e.x2, e.y2, &s.x2, &s.y2);
  return s;
}

// The no-extension options win over the limited extensions and also reset the thread's stored pair
// to 0. With neither in force, the window reaches d past both ends. For length 100, dir 1, side 2
// and d 30 it is [-30, 130] x [0, 30]; with side 1 it is [-30, 130] x [-30, 0].
CheckWindow BuildCheckWindow(double length, int dir, int side, double d, uint32_t options) {
  double first = d, second = d;
  if (options & (kOptionNoExtensionsA | kOptionNoExtensionsB)) {
    first = second = 0;
    SetEndExtensions(0, 0);
  } else if (g_use_limited) {
    first = g_first_extension;
    second = g_second_extension;
  }
  CheckWindow w;
  w.xL = 0 - first;
  w.xR = length + second;
  const bool up = (dir == 1 && side == 2) || (dir == 2 && side == 1);
  w.yB = up ? 0 : -d;
  w.yT = up ? d : 0;
  return w;
}

namespace {

// [t0, t1] back to the segment's stored order.
void OrderParameterInterval(bool reversed, double a, double b, double* t0, double* t1) {
  if (a > b) std::swap(a, b);
  if (reversed) {
    *t0 = 1 - b;
    *t1 = 1 - a;
  } else {
    *t0 = a;
    *t1 = b;
  }
}

bool Inside(const CheckWindow& w, double x, double y) { return x >= w.xL && x <= w.xR && y >= w.yB && y <= w.yT; }

}  // namespace

// The ends are sorted first so that the axis-parallel branch can assume a <= b;
// OrderParameterInterval turns the results back, for example [0.2, 0.5] of a reversed segment into
// [0.5, 0.8]. On 255 the interval stays at its initial [1, 0], which has negative length.
int ClipEdgeToWindow(const CheckWindow& w, const FrameSegment& given, double* t0, double* t1) {
  *t0 = 1;
  *t1 = 0;
  FrameSegment c = given;
  bool reversed = false;
  if (c.x1 > c.x2 || (c.x1 == c.x2 && c.y1 > c.y2)) {
    std::swap(c.x1, c.x2);
    std::swap(c.y1, c.y2);
    reversed = true;
  }
  const double minY = std::min(c.y1, c.y2), maxY = std::max(c.y1, c.y2);
  // Strict comparisons let a segment that only touches the window go on. A zero-length segment
  // ends either here or in the wholly-inside case, so b - a below is never 0.
  if (c.x2 < w.xL || c.x1 > w.xR || maxY < w.yB || minY > w.yT) return 255;
  const bool horizontal = c.y1 == c.y2, vertical = c.x1 == c.x2;
  if (Inside(w, c.x1, c.y1) && Inside(w, c.x2, c.y2)) {
    *t0 = 0;
    *t1 = 1;
    if (horizontal && (c.y1 == w.yB || c.y1 == w.yT)) return 1;
    if (vertical && (c.x1 == w.xL || c.x1 == w.xR)) return 1;
    return 0;
  }
  if (horizontal || vertical) {
    // Crossings with the two window sides across the segment (left and right, or bottom and top).
    const double a = horizontal ? c.x1 : c.y1, b = horizontal ? c.x2 : c.y2;
    const double lo = horizontal ? w.xL : w.yB, hi = horizontal ? w.xR : w.yT;
    const bool hit_lo = lo >= a && lo <= b, hit_hi = hi >= a && hi <= b;
    const double t_lo = (lo - a) / (b - a), t_hi = (hi - a) / (b - a);
    double s0, s1;
    // With the window from x -30 to 130, a horizontal segment from -50 to 150 gives t_lo = 20 /
    // 200 = 0.1 and t_hi = 180 / 200 = 0.9. Where a side is not hit, the segment ends inside the
    // window, so 0 or 1 stands in.
    if (hit_lo && hit_hi) s0 = t_lo, s1 = t_hi;
    else if (hit_lo) s0 = t_lo, s1 = 1;
    else if (hit_hi) s0 = 0, s1 = t_hi;
    else return 255;
    OrderParameterInterval(reversed, s0, s1, t0, t1);
    const double across = horizontal ? c.y1 : c.x1;
    const bool on_border = horizontal ? (across == w.yB || across == w.yT) : (across == w.xL || across == w.xR);
    return on_border ? 1 : 2;
  }
  const FrameSegment sides[4] = {{w.xL, w.yB, w.xR, w.yB},
                                 {w.xR, w.yB, w.xR, w.yT},
                                 {w.xR, w.yT, w.xL, w.yT},
                                 {w.xL, w.yT, w.xL, w.yB}};
  int hits = 0;
  double first = 0, second = 0;
  bool two = false;
  for (const FrameSegment& s : sides) {
    double tc, te;
    if (IntersectSegmentParameters(c.x1, c.y1, c.x2, c.y2, s.x1, s.y1, s.x2, s.y2, &tc, &te) != 2) continue;
    // Passing through a corner hits two sides at the same parameter, so the search goes on until a
    // different one turns up; only two distinct crossings bound a piece.
    if (hits++ == 0) {
      first = tc;
    } else if (tc != first) {
      second = tc;
      two = true;
      break;
    }
  }
  if (hits == 0) return 255;
  if (two) {
    OrderParameterInterval(reversed, first, second, t0, t1);
    return 2;
  }
  const double p = first;
  // The single crossing is the segment's own end, with the rest outside: a touch, reported as a
  // point interval.
  if (p == 0 || p == 1) {
    OrderParameterInterval(reversed, p, p, t0, t1);
    return 1;
  }
  // With both ends outside, a lone crossing grazes a corner and the interval shrinks to that
  // point. With one end inside, the piece runs from the crossing to that end: (10, 20) to (30, 40)
  // against [0, 100] x [0, 30] crosses the top at 0.5 and keeps [0, 0.5].
  if (!Inside(w, c.x1, c.y1)) {
    if (!Inside(w, c.x2, c.y2)) OrderParameterInterval(reversed, p, p, t0, t1);
    else OrderParameterInterval(reversed, p, 1, t0, t1);
  } else {
    OrderParameterInterval(reversed, 0, p, t0, t1);
  }
  return 2;
}

namespace {

// The four squared distances between the ends of one segment and the other, all >= limit (or > when
// `strict` is false), which puts the pair outside the distance at a corner of the window.
bool CornerFarther(const FrameSegment& r, const FrameSegment& c, double limit2, bool or_equal) {
  // The window's square corners reach further than the distance itself. With a reference from (0,
  // 0) to (100, 0) and a limit of 30, a candidate nearest at (125, 25) is inside the extended
  // window, yet its squared distance is 625 + 625 = 1250, above 900. For segments that do not
  // cross, the smallest of these four values is their squared distance.
  const double d[4] = {PointSegmentDistanceSquared(c.x1, c.y1, c.x2, c.y2, r.x1, r.y1),
                       PointSegmentDistanceSquared(c.x1, c.y1, c.x2, c.y2, r.x2, r.y2),
                       PointSegmentDistanceSquared(r.x1, r.y1, r.x2, r.y2, c.x1, c.y1),
                       PointSegmentDistanceSquared(r.x1, r.y1, r.x2, r.y2, c.x2, c.y2)};
  for (double v : d) {
    if (or_equal ? v < limit2 : v <= limit2) return false;
  }
  return true;
}

double SegmentLength(const FrameSegment& s) { return std::hypot(s.x2 - s.x1, s.y2 - s.y1); }

struct PassInput {
  FrameSegment ref;
  int dir;
  double length;
  int side;
  uint32_t options;
};

// Less than (and the outer window of code 9): codes 0 and 2 with a piece longer than the tolerance.
bool SelectLessThan(const PassInput& in, const FrameSegment& c, double v, double v2, bool corner, PassResult* r) {
  const CheckWindow w = BuildCheckWindow(in.length, in.dir, in.side, v, in.options);
  double t0, t1;
  const int code = ClipEdgeToWindow(w, c, &t0, &t1);
  // Code 1 is dropped, so a candidate lying along the line at exactly distance v does not count as
  // less than v.
  if (code != 0 && code != 2) return false;
  if ((t1 - t0) * SegmentLength(c) <= kPieceTolerance) return false;
  if (corner && CornerFarther(in.ref, c, v2, true)) return false;
  r->accepted = true, r->pieces = 1, r->a0 = t0, r->a1 = t1;
  return true;
}

bool SelectLessOrEqual(const PassInput& in, const FrameSegment& c, double v, double v2, bool corner, PassResult* r) {
  const CheckWindow w = BuildCheckWindow(in.length, in.dir, in.side, v, in.options);
  double t0, t1;
  const int code = ClipEdgeToWindow(w, c, &t0, &t1);
  // Only a miss fails: border contact counts here, and with no length tolerance a piece of a
  // single point is accepted too.
  if (code == 255) return false;
  if (corner && CornerFarther(in.ref, c, v2, false)) return false;
  r->accepted = true, r->pieces = 1, r->a0 = t0, r->a1 = t1;
  return true;
}

bool SelectEqual(const PassInput& in, const FrameSegment& c, double v, PassResult* r) {
  const CheckWindow w = BuildCheckWindow(in.length, in.dir, in.side, v, in.options);
  double t0, t1;
  if (ClipEdgeToWindow(w, c, &t0, &t1) != 1) return false;
  r->accepted = true, r->pieces = 1, r->a0 = t0, r->a1 = t1;
  return true;
}

// Accepts the complement of the clipped interval. Clipped to [0.1, 0.9], the candidate keeps [0,
// 0.1] and [0.9, 1] as two pieces. An edge wholly along a border, code 1 with [0, 1], is kept
// whole when or_equal is set; otherwise it matches no branch and fails.
bool SelectGreater(const PassInput& in, const FrameSegment& c, double v, bool or_equal, PassResult* r) {
  const CheckWindow w = BuildCheckWindow(in.length, in.dir, in.side, v, in.options);
  double t0, t1;
  const int code = ClipEdgeToWindow(w, c, &t0, &t1);
  r->pieces = 1;
  if (code == 0) return false;
  if (code == 255 || (or_equal && code == 1)) {
    r->a0 = 0, r->a1 = 1;
  } else if (t0 > 0 && t1 < 1) {
    r->pieces = 2, r->a0 = 0, r->a1 = t0, r->b0 = t1, r->b1 = 1;
  } else if (t0 == t1 && (t0 == 0 || t0 == 1)) {
    r->a0 = 0, r->a1 = 1;
  } else if (t0 == 0 && t1 < 1) {
    r->a0 = t1, r->a1 = 1;
  } else if (t0 > 0 && t1 == 1) {
    r->a0 = 0, r->a1 = t0;
  } else {
    return false;
  }
  r->accepted = true;
  return true;
}

// Cuts the piece within v out of the piece within w. With limits 30 and 50 and an upward window, a
// candidate from (50, 0) to (50, 100) over a reference of length 100 has outer [0, 0.5] and inner
// [0, 0.3], so [0.3, 0.5] remains.
bool SelectBetween(const PassInput& in, const FrameSegment& c, double v, double w, double w2, bool corner,
                   PassResult* r) {
  PassResult outer;
  if (!SelectLessThan(in, c, w, w2, corner, &outer)) return false;
  const double s0 = outer.a0, s1 = outer.a1;
  const CheckWindow inner = BuildCheckWindow(in.length, in.dir, in.side, v, in.options);
  double u0, u1;
  const int code = ClipEdgeToWindow(inner, c, &u0, &u1);
  const double len = SegmentLength(c);
  // Compares two parameters as places along the candidate, in database units; ends that agree this
  // way do not leave a sliver as a second piece.
  auto same = [len](double a, double b) { return std::fabs(a - b) * len <= kPieceTolerance; };
  r->pieces = 1;
  if (code == 0) return false;
  if (code == 255) {
    r->a0 = s0, r->a1 = s1;
  } else if (u0 <= 0 || u1 >= 1) {
    if (u0 == u1) {
      if (u0 == 0) r->a0 = 0, r->a1 = s1;
      else r->a0 = s0, r->a1 = 1;
    } else if (u0 == 0 && u1 < 1) {
      r->a0 = u1, r->a1 = s1;
    } else if (u0 > 0 && u1 == 1) {
      r->a0 = s0, r->a1 = u0;
    } else {
      return false;
    }
  } else if (same(s0, u0)) {
    if (same(s1, u1)) return false;
    r->a0 = u1, r->a1 = s1;
  } else if (same(s1, u1)) {
    r->a0 = s0, r->a1 = u0;
  } else {
    r->pieces = 2, r->a0 = s0, r->a1 = u0, r->b0 = u1, r->b1 = s1;
  }
  r->accepted = true;
  return true;
}

bool MeasuredCode(int code) { return code == 3 || code == 4 || code == 5 || code == 7 || code == 8 || code == 9; }

}  // namespace

int MeasureEdgeAgainstCandidates(const EdgeRecord& ref, const EdgeRecord* candidates, int32_t n, int side,
                                 int code, double v, double v2, double w, double w2, bool corner_test,
                                 uint32_t options, PassResult* out, bool* bad_code) {
  // Set to true for a code that is not measured. In that case, or without candidates, out is left
  // untouched; otherwise it needs room for n results.
  if (bad_code) *bad_code = !MeasuredCode(code);
  if (!candidates || n <= 0 || !MeasuredCode(code)) return 0;
  const CEdgeFrame frame(ref);
  PassInput in{frame.Map(ref), ref.dir, frame.Length(), side, options};
  const bool corner = corner_test && (code == 3 || code == 4 || code == 9);
  int accepted = 0;
  for (int32_t i = 0; i < n; ++i) {
    PassResult& r = out[i];
    r = PassResult{};
    const FrameSegment c = frame.Map(candidates[i]);
    bool ok = false;
    switch (code) {
      case 3: ok = SelectLessThan(in, c, v, v2, corner, &r); break;
      case 4: ok = SelectLessOrEqual(in, c, v, v2, corner, &r); break;
      case 5: ok = SelectEqual(in, c, v, &r); break;
      case 7: ok = SelectGreater(in, c, v, false, &r); break;
      case 8: ok = SelectGreater(in, c, v, true, &r); break;
      case 9: ok = SelectBetween(in, c, v, w, w2, corner, &r); break;
      default: break;
    }
    // A filter may have filled some fields before it failed, so a rejected slot is reset to an
    // empty result.
    if (!ok) r = PassResult{};
    accepted += ok ? 1 : 0;
  }
  return accepted;
}

namespace {

enum class Corners { kNone, kWidth, kSpacing };

bool PairSearch(Corners corners, CEdgeBufDiskQ* queue, const CExtQLQT* tree, const EdgeRecord& ref, int side_a,
                const EdgeRecord* candidates, int32_t n, int side_b, int code, double v, double v2, double w,
                double w2, uint32_t options, PairList* out) {
  if (!MeasuredCode(code)) {
    LogRunMessage("ERROR> UNKNOWN RANGE CODE %d FOR THE EDGE PAIR MEASUREMENT...", code);
    MarkRunFailed();
    return false;
  }
  if (n <= 0) return true;
  // One list for every reference of the run: most references have a handful of candidates, and a
  // fresh allocation each would cost more than measuring them.
  thread_local std::vector<PassResult> first;
  if (first.size() < static_cast<size_t>(n)) first.resize(static_cast<size_t>(n));
  const bool corner_test = (options & kOptionNoCornerTest) == 0;
  if (MeasureEdgeAgainstCandidates(ref, candidates, n, side_a, code, v, v2, w, w2, corner_test, options,
                                   first.data()) == 0) {
    return true;
  }
  const bool both_pieces = code == 7 || code == 8 || code == 9;
  for (int32_t i = 0; i < n; ++i) {
    if (!first[size_t(i)].accepted) continue;
    const EdgeRecord& c = candidates[i];
    if (corners != Corners::kNone) {
      // The callbacks only shorten an extension, so both restart at v; otherwise the limits of the
      // previous candidate would carry over. This overwrites what the caller set for the
      // reference, whose own pass is complete by now, so the caller has to set them again before
      // the next reference.
      SetEndExtensions(v, v);
      tree->QueryNeighbours(queue, c, corners == Corners::kWidth ? LimitEndExtensionsWidth : LimitEndExtensionsSpacing);
    }
    PassResult back;
    // The roles swap: the candidate gives the frame and the reference is the single edge measured.
    // The corner test is off since its four distances are the same from either edge and the first
    // pass has already applied it where it was asked for.
    if (MeasureEdgeAgainstCandidates(c, &ref, 1, side_b, code, v, v2, w, w2, false, options, &back) == 0) continue;
    const PassResult& f = first[size_t(i)];
    EdgePairRecord p{};
    p.candidate = &c;
    p.candidateSeq = c.seq;
    p.candidatePolygon = c.polygon;
    p.candA0 = f.a0, p.candA1 = f.a1;
    p.refA0 = back.a0, p.refA1 = back.a1;
    if (both_pieces) {
      p.candB0 = f.b0, p.candB1 = f.b1, p.candPieces = f.pieces;
      p.refB0 = back.b0, p.refB1 = back.b1, p.refPieces = back.pieces;
    } else {
      p.candPieces = p.refPieces = 1;
    }
    if (!AppendPairRecord(out, p)) return false;
  }
  return true;
}

// Shared end point of n and c: 1 c's first end, 2 its second, 0 none; with n's other end in *ox, *oy.
int SharedEnd(const EdgeRecord& n, const EdgeRecord& c, double* ox, double* oy) {
  auto other = [&](double x, double y) {
    if (n.x1 == x && n.y1 == y) return *ox = n.x2, *oy = n.y2, true;
    if (n.x2 == x && n.y2 == y) return *ox = n.x1, *oy = n.y1, true;
    return false;
  };
  if (other(c.x1, c.y1)) return 1;
  if (other(c.x2, c.y2)) return 2;
  return 0;
}

bool LimitEndExtensions(const EdgeRecord& n, const EdgeRecord& c, bool width) {
  double nx, ny;
  const int end = SharedEnd(n, c, &nx, &ny);
  if (end == 0) return false;
  const double sx = end == 1 ? c.x1 : c.x2, sy = end == 1 ? c.y1 : c.y2;
  const double cx = (end == 1 ? c.x2 : c.x1) - sx, cy = (end == 1 ? c.y2 : c.y1) - sy;
  const double vx = nx - sx, vy = ny - sy;
  // The order of the arguments selects which angle at the corner is measured. It flips with the
  // shared end, with c's direction and between width and spacing.
  bool c_to_n = (end == 1 && c.dir == 1) || (end == 2 && c.dir == 2);
  if (!width) c_to_n = !c_to_n;
  const double theta = c_to_n ? AngleBetweenVectors(cx, cy, vx, vy) : AngleBetweenVectors(vx, vy, cx, cy);
  double& ext = end == 1 ? g_first_extension : g_second_extension;
  // Up to a right angle the neighbour does not reach past c's end, and the extension drops to 0.
  // Above that, its projection on c's line is the cap: a neighbour of length 20 at 120 degrees
  // gives 0.5 * 20 = 10, so 30 becomes 10. Beyond kPi the extension stays as it was.
  if (theta <= kHalfPi) {
    ext = 0;
  } else if (theta <= kPi) {
    ext = std::min(ext, -std::cos(theta) * std::hypot(vx, vy));
  }
  return true;
}

}  // namespace

bool FindEdgePairs(const EdgeRecord& ref, int side_a, const EdgeRecord* candidates, int32_t n, int side_b,
                   int code, double v, double v2, double w, double w2, uint32_t options, PairList* out) {
  return PairSearch(Corners::kNone, nullptr, nullptr, ref, side_a, candidates, n, side_b, code, v, v2, w, w2,
                    options, out);
}

// The corner limits take effect only while UseLimitedExtensions is on and neither no-extension
// option is set.
bool FindEdgePairsWidthCorners(CEdgeBufDiskQ* queue, const CExtQLQT& tree, const EdgeRecord& ref, int side_a,
                               const EdgeRecord* candidates, int32_t n, int side_b, int code, double v,
                               double v2, double w, double w2, uint32_t options, PairList* out) {
  return PairSearch(Corners::kWidth, queue, &tree, ref, side_a, candidates, n, side_b, code, v, v2, w, w2,
                    options, out);
}

bool FindEdgePairsSpacingCorners(CEdgeBufDiskQ* queue, const CExtQLQT& tree, const EdgeRecord& ref, int side_a,
                                 const EdgeRecord* candidates, int32_t n, int side_b, int code, double v,
                                 double v2, double w, double w2, uint32_t options, PairList* out) {
  return PairSearch(Corners::kSpacing, queue, &tree, ref, side_a, candidates, n, side_b, code, v, v2, w, w2,
                    options, out);
}

bool LimitEndExtensionsWidth(const EdgeRecord& n, const EdgeRecord& c) { return LimitEndExtensions(n, c, true); }
bool LimitEndExtensionsSpacing(const EdgeRecord& n, const EdgeRecord& c) { return LimitEndExtensions(n, c, false); }

// Dereferences p.candidate, so the candidate storage must be unchanged since the search. ref must
// be the edge the pair was found with, as the parameters run along it. Rounding takes 2.5 to 3 and
// -2.5 to -3.
void PairPieceCoordinates(const EdgeRecord& ref, const EdgePairRecord& p, int32_t out[16]) {
  auto piece = [](const EdgeRecord& e, double t0, double t1, int32_t* o) {
    double x, y;
    PointOnEdgeAtParameter(e, t0, &x, &y);
    o[0] = int32_t(RoundHalfAway(x)), o[1] = int32_t(RoundHalfAway(y));
    PointOnEdgeAtParameter(e, t1, &x, &y);
    o[2] = int32_t(RoundHalfAway(x)), o[3] = int32_t(RoundHalfAway(y));
  };
  const EdgeRecord& c = *p.candidate;
  piece(c, p.candA0, p.candA1, out);
  if (p.candPieces == 2) piece(c, p.candB0, p.candB1, out + 4);
  else piece(c, p.candA0, p.candA1, out + 4);
  piece(ref, p.refA0, p.refA1, out + 8);
  if (p.refPieces == 2) piece(ref, p.refB0, p.refB1, out + 12);
  else piece(ref, p.refA0, p.refA1, out + 12);
}

}  // namespace engine

namespace engine {

// The writer gets the piece counts along with the coordinates, since a single piece appears twice
// in ends. The result is the sum of what the writer returns for each pair.
int32_t WriteEdgePairErrors(const EdgeRecord& ref, const char* message, const EdgePairRecord* records, int32_t n) {
  CCheckErrorWriter* w = CurrentCheckErrorWriter();
  if (!w || !message) return 0;
  int32_t written = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t ends[16];
    PairPieceCoordinates(ref, records[i], ends);
    written += w->WriteCheckQuadError(ends, records[i].candPieces, records[i].refPieces, message);
  }
  return written;
}

}  // namespace engine
