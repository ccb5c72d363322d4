#include "converter/geometry/chopping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "converter/geometry/scan_boolean.h"

namespace converter {
namespace {

thread_local std::vector<double> t_last_cuts;

int Weight(const BoolEdge& e) { return e.y1 == e.y2 ? 2 : 1; }

double YAt(const BoolEdge& e, double x) { return e.y1 + (e.y2 - e.y1) / (e.x2 - e.x1) * (x - e.x1); }

BoolEdge Piece(double x1, double y1, double x2, double y2, uint8_t direction) {
  BoolEdge e;
  e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
  e.direction = direction;
  e.mark = 0;
  return e;
}

void SortEdges(std::vector<BoolEdge>* edges) {
  std::sort(edges->begin(), edges->end(), [](const BoolEdge& a, const BoolEdge& b) {
    if (a.x1 != b.x1) return a.x1 < b.x1;
    if (a.y1 != b.y1) return a.y1 < b.y1;
    double sa = EdgeSlope(a), sb = EdgeSlope(b);
    if (sa != sb) return sa < sb;
    return a.direction < b.direction;
  });
}

std::vector<BoolEdge> PolygonEdges(const std::vector<Point>& polygon) {
  BoolEdgeList list;
  EdgesFromPolygon(list, polygon.data(), polygon.size());
  std::vector<BoolEdge> edges;
  edges.reserve(size_t(list.GetSize()));
  for (int i = 0; i < list.GetSize(); ++i) {
    const BoolEdge& e = *list.GetAt(i);
    edges.push_back(Piece(e.x1, e.y1, e.x2, e.y2, e.direction));
  }
  SortEdges(&edges);
  return edges;
}

// Exact integer geometry for cuts through slanted edges. Coordinates lie within 32 bits, so
// differences fit in 64 bits and the products below in 128.
struct IPoint {
  int64_t x, y;
  bool operator==(const IPoint& o) const { return x == o.x && y == o.y; }
};

bool Integral(double v) { return std::floor(v) == v && std::fabs(v) < 4.0e9; }

bool IntegralEdge(const BoolEdge& e) { return Integral(e.x1) && Integral(e.y1) && Integral(e.x2) && Integral(e.y2); }

IPoint Start(const BoolEdge& e) { return {int64_t(e.x1), int64_t(e.y1)}; }
IPoint End(const BoolEdge& e) { return {int64_t(e.x2), int64_t(e.y2)}; }

int Sign(__int128 v) { return (v > 0) - (v < 0); }

// Positive when r lies left of the line from p to q.
int Orient(const IPoint& p, const IPoint& q, const IPoint& r) {
  return Sign(__int128(q.x - p.x) * (r.y - p.y) - __int128(q.y - p.y) * (r.x - p.x));
}

bool WithinBox(const IPoint& p, const IPoint& q, const IPoint& r) {
  return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
         r.y <= std::max(p.y, q.y);
}

bool ProperCross(const IPoint& p, const IPoint& q, const IPoint& r, const IPoint& s) {
  return Orient(p, q, r) * Orient(p, q, s) < 0 && Orient(r, s, p) * Orient(r, s, q) < 0;
}

// Whether the closed segments pq and rs meet at all.
bool Meet(const IPoint& p, const IPoint& q, const IPoint& r, const IPoint& s) {
  const int o1 = Orient(p, q, r), o2 = Orient(p, q, s), o3 = Orient(r, s, p), o4 = Orient(r, s, q);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && WithinBox(p, q, r)) || (o2 == 0 && WithinBox(p, q, s)) || (o3 == 0 && WithinBox(r, s, p)) ||
         (o4 == 0 && WithinBox(r, s, q));
}

// Whether segments pq and rs, which share an end point, also share a stretch of some length.
bool Overlap(const IPoint& p, const IPoint& q, const IPoint& r, const IPoint& s) {
  if (Orient(p, q, r) != 0 || Orient(p, q, s) != 0) return false;
  const bool by_x = std::max(p.x, q.x) - std::min(p.x, q.x) >= std::max(p.y, q.y) - std::min(p.y, q.y);
  const int64_t a0 = by_x ? std::min(p.x, q.x) : std::min(p.y, q.y);
  const int64_t a1 = by_x ? std::max(p.x, q.x) : std::max(p.y, q.y);
  const int64_t b0 = by_x ? std::min(r.x, s.x) : std::min(r.y, s.y);
  const int64_t b1 = by_x ? std::max(r.x, s.x) : std::max(r.y, s.y);
  return std::min(a1, b1) > std::max(a0, b0);
}

// A height on the cut line: num / den, den > 0.
struct LineY {
  __int128 num;
  int64_t den;
};

int Compare(const LineY& a, const LineY& b) { return Sign(a.num * b.den - b.num * a.den); }

// Where the segment from a to b (a.x < c < b.x) crosses the line x = c.
LineY CrossingY(const IPoint& a, const IPoint& b, int64_t c) {
  const int64_t den = b.x - a.x;
  return {__int128(a.y) * den + __int128(b.y - a.y) * (c - a.x), den};
}

int64_t FloorOf(const LineY& y) {
  __int128 q = y.num / y.den;
  if (y.num % y.den != 0 && y.num < 0) --q;
  return int64_t(q);
}

// A small region of the polygon next to the cut line x = c that changes sides with the edges bounding
// it: a triangle with one side on the cut line (from `lo` to `hi`), one on the edge `a` (its inside
// above when `a_above`), and one on either a second edge `b` or the bend from `corner` to `q`. `corner`
// is the vertex off the cut line.
struct Region {
  int64_t c = 0;
  LineY lo{}, hi{};
  IPoint corner{};
  IPoint a1{}, a2{};
  int a_side = 0;
  bool has_b = false;
  IPoint b1{}, b2{};
  int b_side = 0;
  bool has_bend = false;
  IPoint q{};
  int bend_side = 0;
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;

  void SetBox() {
    min_x = double(std::min(c, corner.x)), max_x = double(std::max(c, corner.x));
    min_y = std::min<double>(double(FloorOf(lo)), double(corner.y)) - 1;
    max_y = std::max<double>(double(FloorOf(hi)), double(corner.y)) + 1;
  }

  bool Inside(const IPoint& p) const {
    if (Sign(p.x - c) * Sign(corner.x - c) < 0) return false;
    if (Orient(a1, a2, p) * a_side < 0) return false;
    if (has_b && Orient(b1, b2, p) * b_side < 0) return false;
    if (has_bend && Orient(corner, q, p) * bend_side < 0) return false;
    return true;
  }

  bool OutsideBox(double x1, double y1, double x2, double y2) const {
    return x2 < min_x || x1 > max_x || std::max(y1, y2) < min_y || std::min(y1, y2) > max_y;
  }

  // Whether the edge from e1 to e2 (left end first) meets the region anywhere but at its corner (or at
  // `shared`, the end of another bend reaching the same point of the cut line).
  bool Hit(const IPoint& e1, const IPoint& e2, const IPoint* shared = nullptr) const {
    if ((e1 == a1 && e2 == a2) || (has_b && e1 == b1 && e2 == b2)) return false;
    if (OutsideBox(double(e1.x), double(e1.y), double(e2.x), double(e2.y))) return false;
    for (const IPoint* p : {&e1, &e2})
      if (!(*p == corner) && !(shared && *p == *shared) && Inside(*p)) return true;
    if (e1.x < c && c < e2.x) {
      const LineY y = CrossingY(e1, e2, c);
      if (Compare(y, lo) >= 0 && Compare(y, hi) <= 0) return true;
    }
    if (has_bend) {
      if (e1 == corner || e2 == corner || (shared && (e1 == *shared || e2 == *shared))) {
        if (Overlap(e1, e2, corner, q)) return true;
      } else if (Meet(e1, e2, corner, q)) {
        return true;
      }
    }
    return ProperCross(e1, e2, a1, a2) || (has_b && ProperCross(e1, e2, b1, b2));
  }
};

void BuildSlabPolygons(const std::vector<BoolEdge>& slab, std::vector<std::vector<Point>>* built) {
  BoolEdgeList list;
  list.Reserve(int(slab.size()));
  for (const BoolEdge& e : slab) {
    if (e.direction == 1) list.AddEdge(e.x1, e.y1, e.x2, e.y2);
    else list.AddEdge(e.x2, e.y2, e.x1, e.y1);
  }
  if (!BuildPolygonsFromEdges(list, built)) built->clear();
}

// The same cuts as SelectChopSlab in one pass. The search visits the distinct end positions of the edges
// in ascending order; the count at a position is the weight of the edges ending there or before, less
// what earlier slabs took, read from prefix sums. Edges are kept sorted by x1, and the parts left over
// at a cut all start at that cut, so each slab touches only the edges it takes or splits.
class CChopSweep {
 public:
  CChopSweep(std::vector<BoolEdge> edges, int limit) : edges_(std::move(edges)), limit_(limit) {
    for (const BoolEdge& e : edges_) {
      positions_.push_back(e.x1);
      positions_.push_back(e.x2);
    }
    std::sort(positions_.begin(), positions_.end());
    positions_.erase(std::unique(positions_.begin(), positions_.end()), positions_.end());
    ending_.assign(positions_.size() + 1, 0);
    for (const BoolEdge& e : edges_) ending_[Index(e.x2) + 1] += Weight(e);
    for (size_t i = 1; i < ending_.size(); ++i) ending_[i] += ending_[i - 1];
  }

  bool Empty() const { return next_ == edges_.size() && carried_.empty(); }

  // The next slab's edges; false when no cut could be found.
  bool Next(std::vector<BoolEdge>* slab, double* cut_out) {
    slab->clear();
    size_t start = scan_index_;
    size_t i = start;
    size_t cut = start;
    for (;;) {
      const int64_t count = ending_[i + 1] - taken_;
      if (count + 1 >= limit_) break;
      cut = i;
      if (i + 1 >= positions_.size()) {
        i = positions_.size();  // everything fitted
        break;
      }
      ++i;
    }
    if (cut == start && ending_[start + 1] == taken_) cut = std::min(i, positions_.size() - 1);
    // Where this cut would have to round a crossing, one a little to the left may not.
    if (exact_ && cut > start && NeedsBends(positions_[cut]) && !ExactAt(positions_[cut])) {
      for (size_t t = cut - 1, tries = 0; t >= start && tries < 8; --t, ++tries) {
        if (ExactAt(positions_[t])) {
          cut = t;
          i = t + 1;
          break;
        }
        if (t == start) break;
      }
    }
    const double x = positions_[cut];
    *cut_out = x;
    scan_index_ = i;
    // Edges left over from the last cut, then the next edges starting before this one.
    std::vector<BoolEdge> pending = std::move(carried_);
    carried_.clear();
    while (next_ < edges_.size() && edges_[next_].x1 < x) pending.push_back(Copy(edges_[next_++]));
    std::vector<BoolEdge> kept;
    if (!exact_) {
      for (const BoolEdge& e : pending) Take(e, x, slab, &kept);
    } else {
      CutExactly(pending, int64_t(x), slab, &kept);
    }
    carried_ = std::move(kept);
    taken_ = ending_[cut + 1];
    return !slab->empty();
  }

  // With `exact` (the default) slanted edges are cut only at integer points, so the pieces are the
  // polygon exactly; without it the cut is the plain vertical line, at rounded points.
  void SetExact(bool exact) { exact_ = exact; }
  // Edges this sweep had to cut at a rounded point.
  int InexactCuts() const { return inexact_; }

 private:
  size_t Index(double x) const {
    return size_t(std::lower_bound(positions_.begin(), positions_.end(), x) - positions_.begin());
  }
  // Whether a cut at x crosses an edge away from integer points.
  bool NeedsBends(double x) const {
    auto off_grid = [&](const BoolEdge& e) {
      if (e.x2 <= x) return false;
      if (!IntegralEdge(e)) return true;
      const LineY y = CrossingY(Start(e), End(e), int64_t(x));
      return y.num % y.den != 0;
    };
    for (const BoolEdge& e : carried_)
      if (off_grid(e)) return true;
    for (size_t j = next_; j < edges_.size() && edges_[j].x1 < x; ++j)
      if (off_grid(edges_[j])) return true;
    return false;
  }

  // Whether a cut at x would split every crossing edge at integer points or bend round it.
  bool ExactAt(double x) {
    std::vector<BoolEdge> pending;
    for (const BoolEdge& e : carried_) pending.push_back(Copy(e));
    for (size_t j = next_; j < edges_.size() && edges_[j].x1 < x; ++j) pending.push_back(Copy(edges_[j]));
    std::vector<BoolEdge> left, right;
    const int before = inexact_;
    CutExactly(pending, int64_t(x), &left, &right);
    const bool exact = inexact_ == before;
    inexact_ = before;
    return exact;
  }

  static BoolEdge Copy(const BoolEdge& e) { return Piece(e.x1, e.y1, e.x2, e.y2, e.direction); }

  // An edge crossing the cut line between integer points.
  struct Crossing {
    const BoolEdge* edge;
    IPoint a, b;  // its ends, left first
    LineY y;      // where it crosses
    bool lower;   // the polygon's inside lies above it
    enum { kOpen, kSplit, kBend, kWhole, kRounded } how = kOpen;
    bool to_left = false;  // kBend, kWhole: the edge goes whole to the left side
    IPoint q{};            // kBend: the integer point of the cut line the bend reaches
  };

  // The cut at integer x. Where an edge of integer ends passes through an integer point of the cut line
  // it is split there. Otherwise the cut line bends round the crossing, so that no new point is rounded:
  //  - to the nearest integer point q of the cut line inside the polygon (above a lower edge, below an
  //    upper one) from one end of the edge, which goes whole to that end's side; the small triangle
  //    between the edge, the cut line and the bend changes sides with it;
  //  - or, where the polygon between two edges that meet beyond the cut holds no integer point of the
  //    cut line inside it (a narrow spike), round their common end: both go whole to its side with the
  //    spike (the second edge may cross at an integer point).
  // Either is taken only when no other edge, nor another such change of this cut, meets the region
  // that changes sides; so the cut still runs inside the polygon. Otherwise the edge is cut at its
  // rounded point, as the plain cut does.
  void CutExactly(const std::vector<BoolEdge>& pending, int64_t c, std::vector<BoolEdge>* slab,
                  std::vector<BoolEdge>* kept) {
    const double x = double(c);
    std::vector<Crossing> crossings;
    for (const BoolEdge& e : pending) {
      if (e.x2 <= x) {
        slab->push_back(Copy(e));
        continue;
      }
      if (!IntegralEdge(e)) {
        Take(e, x, slab, kept);
        ++inexact_;
        continue;
      }
      Crossing k{&e, Start(e), End(e), {}, e.direction == 1};
      k.y = CrossingY(k.a, k.b, c);
      if (k.y.num % k.y.den == 0) k.how = Crossing::kSplit;
      crossings.push_back(k);
    }
    regions_.clear();
    for (Crossing& k : crossings) {
      if (k.how != Crossing::kOpen) continue;
      if (TryBend(&k, c, pending)) continue;
      if (TrySpike(&k, &crossings, c, pending)) continue;
      k.how = Crossing::kRounded;
    }
    for (const Crossing& k : crossings) {
      const BoolEdge& e = *k.edge;
      switch (k.how) {
        case Crossing::kBend: {
          const IPoint end = k.to_left ? k.b : k.a;
          const IPoint left = end.x < k.q.x ? end : k.q, right = end.x < k.q.x ? k.q : end;
          // The edge's own side holds the triangle under the bend of a lower edge, over that of an upper.
          const uint8_t edge_side = k.lower ? 2 : 1, other_side = k.lower ? 1 : 2;
          auto bend = [&](uint8_t direction) {
            return Piece(double(left.x), double(left.y), double(right.x), double(right.y), direction);
          };
          (k.to_left ? slab : kept)->push_back(Copy(e));
          (k.to_left ? slab : kept)->push_back(bend(edge_side));
          (k.to_left ? kept : slab)->push_back(bend(other_side));
          break;
        }
        case Crossing::kWhole:
          (k.to_left ? slab : kept)->push_back(Copy(e));
          break;
        case Crossing::kSplit: {
          const double y = double(int64_t(k.y.num / k.y.den));
          slab->push_back(Piece(e.x1, e.y1, x, y, e.direction));
          kept->push_back(Piece(x, y, e.x2, e.y2, e.direction));
          break;
        }
        default:
          Take(e, x, slab, kept);
          ++inexact_;
          break;
      }
    }
  }

  bool TryBend(Crossing* k, int64_t c, const std::vector<BoolEdge>& pending) {
    const int64_t below = FloorOf(k->y);
    const IPoint q{c, k->lower ? below + 1 : below};
    // First the edge goes whole to the side holding more of it, then to the other.
    const bool longer_left = c - k->a.x >= k->b.x - c;
    for (const bool to_left : {longer_left, !longer_left}) {
      Region r;
      r.c = c;
      r.corner = to_left ? k->b : k->a;
      r.lo = k->lower ? k->y : LineY{q.y, 1};
      r.hi = k->lower ? LineY{q.y, 1} : k->y;
      r.a1 = k->a, r.a2 = k->b, r.a_side = k->lower ? 1 : -1;
      r.has_bend = true;
      r.q = q;
      r.bend_side = Orient(r.corner, q, to_left ? k->a : k->b);
      r.SetBox();
      if (!Clear(r, pending)) continue;
      k->how = Crossing::kBend;
      k->to_left = to_left;
      k->q = q;
      regions_.push_back(r);
      return true;
    }
    return false;
  }

  bool TrySpike(Crossing* k, std::vector<Crossing>* crossings, int64_t c, const std::vector<BoolEdge>& pending) {
    for (Crossing& o : *crossings) {
      if (&o == k || (o.how != Crossing::kOpen && o.how != Crossing::kSplit) || o.lower == k->lower) continue;
      const bool right = k->b == o.b, left = k->a == o.a;
      if (!right && !left) continue;
      Crossing& lower = k->lower ? *k : o;
      Crossing& upper = k->lower ? o : *k;
      if (Compare(lower.y, upper.y) >= 0) continue;  // a notch of the outside, not a spike
      Region r;
      r.c = c;
      r.corner = right ? k->b : k->a;
      r.lo = lower.y, r.hi = upper.y;
      r.a1 = lower.a, r.a2 = lower.b, r.a_side = 1;
      r.has_b = true;
      r.b1 = upper.a, r.b2 = upper.b, r.b_side = -1;
      r.SetBox();
      if (!Clear(r, pending)) continue;
      for (Crossing* m : {k, &o}) {
        m->how = Crossing::kWhole;
        m->to_left = right;
      }
      regions_.push_back(r);
      return true;
    }
    return false;
  }

  // Whether nothing but its own edges meets the region: no other edge of what is left of the polygon,
  // and no region this cut has already moved.
  bool Clear(const Region& r, const std::vector<BoolEdge>& pending) const {
    auto hits = [&](const BoolEdge& o) {
      if (IntegralEdge(o)) return r.Hit(Start(o), End(o));
      return !r.OutsideBox(o.x1, o.y1, o.x2, o.y2);  // a rounded piece: near is too near
    };
    for (const BoolEdge& o : pending)
      if (hits(o)) return false;
    for (size_t i = next_; i < edges_.size() && edges_[i].x1 <= r.max_x; ++i)
      if (hits(edges_[i])) return false;
    for (const Region& o : regions_) {
      // Their stretches of the cut line apart, except where a lower edge's bend and an upper edge's
      // reach the same integer point, their triangles turning away from each other there.
      const bool shared = r.has_bend && o.has_bend && r.q == o.q;
      if (shared) {
        const bool r_below = Compare(r.hi, o.lo) == 0 && Compare(r.lo, r.hi) < 0;
        const bool o_below = Compare(o.hi, r.lo) == 0 && Compare(o.lo, o.hi) < 0;
        if (!r_below && !o_below) return false;
        const IPoint& low = r_below ? r.corner : o.corner;
        const IPoint& high = r_below ? o.corner : r.corner;
        if (Sign(low.x - r.c) == Sign(high.x - r.c)) {
          const int turn = Orient(r.q, low, high);
          if (low.x > r.c ? turn <= 0 : turn >= 0) return false;
        }
      } else if (Compare(r.lo, o.hi) <= 0 && Compare(o.lo, r.hi) <= 0) {
        return false;
      }
      const IPoint* at = shared ? &r.q : nullptr;
      if (o.has_bend && r.Hit(o.corner.x < o.q.x ? o.corner : o.q, o.corner.x < o.q.x ? o.q : o.corner, at))
        return false;
      if (r.has_bend && o.Hit(r.corner.x < r.q.x ? r.corner : r.q, r.corner.x < r.q.x ? r.q : r.corner, at))
        return false;
    }
    return true;
  }

  static void Take(const BoolEdge& e, double x, std::vector<BoolEdge>* slab, std::vector<BoolEdge>* kept) {
    if (e.x2 <= x) {
      slab->push_back(Piece(e.x1, e.y1, e.x2, e.y2, e.direction));
    } else {
      const double y = YAt(e, x);
      slab->push_back(Piece(e.x1, e.y1, x, y, e.direction));
      kept->push_back(Piece(x, y, e.x2, e.y2, e.direction));
    }
  }

  std::vector<BoolEdge> edges_;
  std::vector<BoolEdge> carried_;
  std::vector<double> positions_;
  std::vector<int64_t> ending_;  // ending_[i + 1]: weight of edges with x2 <= positions_[i]
  std::vector<Region> regions_;  // what this cut moved across so far
  bool exact_ = true;
  int inexact_ = 0;
  size_t next_ = 0;
  size_t scan_index_ = 0;
  int64_t taken_ = 0;
  int limit_;
};

}  // namespace

namespace {

std::vector<std::vector<Point>> Chop(std::vector<BoolEdge> edges, int limit, bool exact, int* inexact) {
  t_last_cuts.clear();
  std::vector<std::vector<Point>> pieces;
  CChopSweep sweep(std::move(edges), limit);
  sweep.SetExact(exact);
  std::vector<BoolEdge> slab;
  std::vector<std::vector<std::vector<Point>>> slabs;
  while (!sweep.Empty()) {
    double cut;
    if (!sweep.Next(&slab, &cut)) break;
    t_last_cuts.push_back(cut);
    slabs.emplace_back();
    BuildSlabPolygons(slab, &slabs.back());
  }
  *inexact = sweep.InexactCuts();
  // The pieces of the last slab come first; gathering them at the end keeps a polygon of many slabs
  // linear instead of moving every earlier piece once a slab.
  size_t total = 0;
  for (const auto& s : slabs) total += s.size();
  pieces.reserve(total);
  for (auto s = slabs.rbegin(); s != slabs.rend(); ++s)
    pieces.insert(pieces.end(), std::make_move_iterator(s->begin()), std::make_move_iterator(s->end()));
  return pieces;
}

long double AbsoluteArea(const std::vector<Point>& polygon) {
  const long double a = TwiceSignedArea(polygon);
  return a < 0 ? -a : a;
}

}  // namespace

namespace {

// The polygons of the region one orientation of the outline winds round positively: the outline as it
// stands for `forward`, turned round otherwise. False when a hole could not be joined.
bool PositiveRegion(const std::vector<Point>& polygon, bool forward, std::vector<std::vector<Point>>* out) {
  BoolEdgeList list;
  const size_t n = polygon.size();
  list.Reserve(int(n));
  for (size_t i = 0; i < n; ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % n];
    if (a == b) continue;
    if (forward) list.AddEdge(a.x, a.y, b.x, b.y);
    else list.AddEdge(b.x, b.y, a.x, a.y);
  }
  return BuildPolygonsFromEdges(list, out);
}

// A boundary means the area its outline winds round any number of times other than zero (a bow-tie or a
// figure eight fills both lobes). Slabs are built by positive winding after the outline is turned
// counter-clockwise, which keeps what it winds round twice but would drop what it winds round the other
// way: such an outline is first split into the simple polygons of its positive and of its negative
// winding: kSplit with `simple` filled; kNotNeeded when the outline winds round nothing the other way,
// and it is chopped as it stands; kFailed when a region could not be built (a hole the builder could not
// join), as the pieces of the outline as it stands would lose what it winds round the other way.
enum class Split { kNotNeeded, kSplit, kFailed };
Split SplitWindings(const std::vector<Point>& polygon, std::vector<std::vector<Point>>* simple) {
  std::vector<Point> open = polygon;
  if (open.size() > 1 && open.front() == open.back()) open.pop_back();
  if (open.size() < 3) return Split::kNotNeeded;
  if (TwiceSignedArea(open) < 0) std::reverse(open.begin(), open.end());
  std::vector<std::vector<Point>> positive, negative;
  if (!PositiveRegion(open, false, &negative)) return Split::kFailed;
  if (negative.empty()) return Split::kNotNeeded;
  if (!PositiveRegion(open, true, &positive)) return Split::kFailed;
  *simple = std::move(positive);
  for (auto& p : negative) simple->push_back(std::move(p));
  return Split::kSplit;
}

// The pieces of the polygon as it stands; `whole` tells whether they were cut at integer points only
// and cover the polygon's signed area exactly. An outline winding round some area the other way does
// not, unless what it winds round twice has the very same area.
std::vector<std::vector<Point>> ChopSimple(const std::vector<Point>& polygon, int limit, bool* whole);

}  // namespace

std::vector<std::vector<Point>> ChopPolygons(const std::vector<Point>& polygon, int limit) {
  bool whole = false;
  std::vector<std::vector<Point>> first = ChopSimple(polygon, limit, &whole);
  // The split costs a sweep of its own: it is looked for only where the pieces do not add up.
  std::vector<std::vector<Point>> simple;
  if (whole) return first;
  switch (SplitWindings(polygon, &simple)) {
    case Split::kNotNeeded: return first;
    case Split::kFailed: t_last_cuts.clear(); return {};  // no pieces rather than pieces short of a lobe
    case Split::kSplit: break;
  }
  std::vector<std::vector<Point>> pieces;
  std::vector<double> cuts;
  for (const auto& p : simple) {
    auto more = ChopSimple(p, limit, &whole);
    cuts.insert(cuts.end(), t_last_cuts.begin(), t_last_cuts.end());
    pieces.insert(pieces.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  t_last_cuts = std::move(cuts);
  return pieces;
}

namespace {

std::vector<std::vector<Point>> ChopSimple(const std::vector<Point>& polygon, int limit, bool* whole) {
  t_last_cuts.clear();
  *whole = false;
  std::vector<BoolEdge> edges = PolygonEdges(polygon);
  if (edges.empty()) return {};
  int inexact = 0;
  auto pieces = Chop(std::move(edges), limit, true, &inexact);
  if (inexact > 0) return pieces;
  // Pieces cut only at integer points cover exactly the polygon's area; should they not, the checks
  // of a bend missed something, and the plain cuts are taken.
  long double area = 0;
  for (const auto& p : pieces) area += AbsoluteArea(p);
  if (area == AbsoluteArea(polygon)) {
    *whole = true;
    return pieces;
  }
  return Chop(PolygonEdges(polygon), limit, false, &inexact);
}

}  // namespace

double SelectChopSlab(std::vector<BoolEdge>* remaining, std::vector<BoolEdge>* slab, int limit, double* scan) {
  std::vector<BoolEdge>& r = *remaining;
  const double x0 = *scan;
  double x = x0, cut = x0;
  int first_count = -1;
  for (;;) {
    int count = 0;
    double d = kNoScanPosition;
    for (const BoolEdge& e : r) {
      if (e.x2 <= x) count += Weight(e);
      if (e.x1 > x) d = std::min(d, e.x1);
      else if (e.x2 > x) d = std::min(d, e.x2);
    }
    if (first_count < 0) first_count = count;
    if (count + 1 >= limit) break;
    cut = x;
    x = d;
    if (d == kNoScanPosition) break;
  }
  // A cut at the start position that takes no edge would not advance: the cut moves on to where the
  // search stopped. A start position that takes edges is a cut of its own.
  if (cut == x0 && first_count == 0) cut = x;
  std::vector<BoolEdge> left;
  for (const BoolEdge& e : r) {
    if (e.x2 <= cut) {
      slab->push_back(Piece(e.x1, e.y1, e.x2, e.y2, e.direction));
    } else if (e.x1 < cut) {
      const double y = YAt(e, cut);
      slab->push_back(Piece(e.x1, e.y1, cut, y, e.direction));
      left.push_back(Piece(cut, y, e.x2, e.y2, e.direction));
    } else {
      left.push_back(Piece(e.x1, e.y1, e.x2, e.y2, e.direction));
    }
  }
  SortEdges(&left);
  r = std::move(left);
  *scan = x;
  return cut;
}

Point RotatePointPlus45(Point p) {
  constexpr double k = 0.7071067811865476;
  return {RoundToInt32((double(p.x) - p.y) * k), RoundToInt32((double(p.x) + p.y) * k)};
}

Point RotatePointMinus45(Point p) {
  constexpr double k = 0.7071067811865476;
  return {RoundToInt32((double(p.x) + p.y) * k), RoundToInt32((double(p.y) - p.x) * k)};
}

void RotatePolygonPlus45(std::vector<Point>* polygon) {
  for (Point& p : *polygon) p = RotatePointPlus45(p);
}

void RotatePolygonMinus45(std::vector<Point>* polygon) {
  for (Point& p : *polygon) p = RotatePointMinus45(p);
}

const std::vector<double>& LastChopCuts() { return t_last_cuts; }

}  // namespace converter
