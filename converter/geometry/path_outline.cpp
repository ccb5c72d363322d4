#include "converter/geometry/path_outline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "converter/geometry/scan_boolean.h"
#include "geometry/exact_math.h"
#include "geometry/grid_round.h"
#include "geometry/path_edge_loop.h"
#include "geometry/polygon_builder.h"

namespace converter {
namespace {

bool Collinear(const Point& a, const Point& b, const Point& z) {
  if (a.x == b.x && b.x == z.x) return true;
  if (a.x == b.x || b.x == z.x) return false;
  const int64_t ux = int64_t(b.x) - a.x, uy = int64_t(b.y) - a.y;
  const int64_t vx = int64_t(z.x) - b.x, vy = int64_t(z.y) - b.y;
  // Steps at an angle whose sine is clearly above 1e-7 differ by more than that in their arc tangents
  // as well (the cross product in doubles is off by far less than the margin).
  const double c = double(ux) * double(vy) - double(uy) * double(vx);
  const double uu = double(ux) * double(ux) + double(uy) * double(uy);
  const double vv = double(vx) * double(vx) + double(vy) * double(vy);
  if (c * c > 1e-13 * uu * vv) return false;
  // Equal slopes divide to equal doubles, so their arc tangents agree: decided exactly.
  if (static_cast<__int128>(ux) * vy == static_cast<__int128>(uy) * vx) return true;
  const double s1 = std::atan(double(uy) / double(ux));
  const double s2 = std::atan(double(vy) / double(vx));
  return std::fabs(s1 - s2) < 5e-9;
}

// True when the turn a-b-z is clearly more than Collinear's tolerance: its first test, inline (most
// turns of an outline end there).
inline bool ClearlyTurns(const Point& a, const Point& b, const Point& z) {
  const double ux = double(int64_t(b.x) - a.x), uy = double(int64_t(b.y) - a.y);
  const double vx = double(int64_t(z.x) - b.x), vy = double(int64_t(z.y) - b.y);
  const double c = ux * vy - uy * vx;
  return c * c > 1e-13 * (ux * ux + uy * uy) * (vx * vx + vy * vy);
}

// PushPolygonPoint over the first n entries of an array with room for one more; returns the new count.
size_t PushPoint(Point* l, size_t n, Point p) {
  l[n++] = p;
  while (n >= 2) {
    if (l[n - 1] == l[n - 2]) {
      --n;
      break;
    }
    if (n >= 3 && Collinear(l[n - 3], l[n - 2], l[n - 1])) {
      l[n - 2] = l[n - 1];
      --n;
      continue;
    }
    break;
  }
  return n;
}

PathLoopInput LoopInput(const PathShape& path) {
  PathLoopInput in;
  in.centre = path.centre;
  in.count = size_t(std::max(path.count, 0));
  in.half_width = std::fabs(double(path.width)) / 2;
  in.end_type = path.end_type;
  in.begin_extension = path.begin_extension;
  in.end_extension = path.end_extension;
  in.arc_steps = path.arc_steps;
  return in;
}

bool ValidEndType(int t) { return t == 0 || t == 1 || t == 2 || t == 4; }


// Width 0: the centre line there and back.
void TraceCentre(const PathShape& path, std::vector<Point>* outline) {
  outline->assign(path.centre, path.centre + path.count);
  for (int32_t i = path.count - 1; i-- > 0;) outline->push_back(path.centre[i]);
}

}  // namespace

size_t PushPolygonPoint(std::vector<Point>* list, Point p) {
  list->push_back(p);
  const size_t n = PushPoint(list->data(), list->size() - 1, p);
  list->resize(n);
  return n;
}

void CleanOutlinePolygon(std::vector<Point>* polygon) {
  std::vector<Point>& p = *polygon;
  bool closed = false;
  if (p.size() >= 3 && p.front() == p.back()) {
    closed = true;
    p.pop_back();
  }
  // In place: the kept prefix never overtakes the point being read.
  size_t n = 0;
  for (size_t i = 0; i < p.size(); ++i) n = PushPoint(p.data(), n, p[i]);
  p.resize(n);
  if (n >= 3) {
    // The closing step: the first point after the last one may make the last redundant.
    PushPolygonPoint(&p, p.front());
    if (p.size() > 1 && p.back() == p.front()) p.pop_back();  // the copy itself is not kept
    // The first point between the last and the second.
    if (p.size() >= 3 && (p[1] == p[0] || Collinear(p.back(), p[0], p[1]))) p.erase(p.begin());
  }
  if (closed && !p.empty() && !(p.front() == p.back())) p.push_back(p.front());
}

void NormalizePolygon(std::vector<Point>* polygon) {
  std::vector<Point>& p = *polygon;
  if (p.size() < 2) return;
  bool closed = p.front() == p.back();
  if (closed) p.pop_back();
  // Each cross product of plane coordinates needs 63 bits and their sum more.
  __int128 twice = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[i + 1 < p.size() ? i + 1 : 0];
    twice += __int128(a.x) * b.y - __int128(b.x) * a.y;
  }
  if (twice < 0) std::reverse(p.begin(), p.end());
  auto lowest = std::min_element(p.begin(), p.end(), [](const Point& a, const Point& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  std::rotate(p.begin(), lowest, p.end());
  if (closed) p.push_back(p.front());
}

// ---- outlines without the sweep --------------------------------------------------------------------

namespace {

struct Vec {
  double x = 0, y = 0;
  bool operator==(const Vec& o) const { return x == o.x && y == o.y; }
};


// std::trunc(v) == v for a coordinate (the plane's values are far inside the range of int64).
bool Integral(double v) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
  return std::fabs(v) < 1e15 && (v + kShift) - kShift == v;
}

double Cross(Vec o, Vec a, Vec b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double Dot(Vec o, Vec a, Vec b) { return (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y); }

// Squared distance of p from the segment a-b.
double SegmentDistance2(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}
double Length2(Vec a, Vec b) { return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y); }

// Closer than this (in database units) counts as touching: the builder then decides.
constexpr double kClear = 1e-6;
constexpr double kClear2 = kClear * kClear;
// Ring pieces in one chain at most: a long run's short chains each have a box of their own.
constexpr size_t kChainPieces = 16;
constexpr int kLoose = 2;

// A loop edge as the sweep stores it: left end first.
struct Source {
  double x1, y1, x2, y2;
};
Source SourceOf(Vec a, Vec b) {
  if (a.x < b.x) return {a.x, a.y, b.x, b.y};
  return {b.x, b.y, a.x, a.y};
}

// Where the builder cuts two crossing source lines, p being the one it tests from (its TestCrossing).
// False when the cut would not fall clear inside both edges.
bool BuilderCut(const Source& p, const Source& q, double* cx, double* cy) {
  const double pdx = p.x2 - p.x1, pdy = p.y2 - p.y1, qdx = q.x2 - q.x1, qdy = q.y2 - q.y1;
  if (pdy == 0) {
    *cy = p.y1;
    *cx = q.x1 + (*cy - q.y1) * qdx / qdy;
  } else if (qdy == 0) {
    *cy = q.y1;
    *cx = p.x1 + (*cy - p.y1) * pdx / pdy;
  } else {
    LineCrossing(p.x1, p.y1, p.x2, p.y2, q.x1, q.y1, q.x2, q.y2, cx, cy);
  }
  return *cx > std::max(p.x1, q.x1) + kClear && *cx < std::min(p.x2, q.x2) - kClear;
}

}  // namespace

// The direct outline of a loop of many points (see the header): the loop's vertices in order, its inner
// corners' kites, the outline without them, and the test that nothing else meets.
struct CPathOutliner::Trace {
  struct Run {
    size_t first, last;  // indices in `starts`
    Vec end;             // where its last edge ends
  };
  std::vector<Run> runs;
  std::vector<Vec> starts;  // the start of every edge of some length, in the loop's order
  struct Slot {
    uint32_t stamp = 0, run = 0;
  };
  std::vector<Slot> table;
  uint32_t stamp = 0;
  std::vector<Vec> cycle;    // the loop's vertices in order
  struct Kite {
    size_t at;               // the cycle index of its middle vertex (the path's vertex)
    Vec cut;                 // where the two sides cross, as the builder cuts them
    size_t pos = 0;          // the cut's index in the ring
  };
  std::vector<Kite> kites;
  std::vector<Vec> ring;     // the outline without the kites
  double area = 0, lox = 0, hix = 0, loy = 0, hiy = 0;  // twice its area, its box
  // The pieces tested: their ends index `pts`, and pieces sharing an index meet there by construction.
  std::vector<Vec> pts;
  struct Seg {
    int ia, ib;
    double ulo = 0, uhi = 0, wlo = 0, whi = 0;  // extents widened by half of kClear each side
  };
  std::vector<Seg> segs;
  struct Chain {
    int first, count, sign;  // pieces segs[first, first + count), advancing along u by sign (0: alone,
                             // kLoose: a kite's four in no order)
    int run;                 // chains of one run share it; their pieces are never tested together
    double ulo, uhi, wlo, whi;
  };
  std::vector<Chain> chains;
  std::vector<int> order, bucketStart, fill;
  struct Reach {
    double hi, wlo, whi;  // a tested chain's extent, kept together for the scan
    int chain, run;
  };
  std::vector<Reach> reach;
  std::vector<Point> rounded;  // the outline's vertices on the grid, before the cleaning
  std::vector<char> drop;

  bool Order(const std::vector<PathEdge>& loop);
  bool FindKites();
  bool Clear();
  bool Vertices(std::vector<Point>* outline);
  template <bool kSmall>
  bool VerticesOf(std::vector<Point>* outline);
};

// The loop's edges come in runs, each edge of a run starting where the one before it ends, and the left
// side's runs come backwards; a table of the runs' starts chains them into the loop's order. A start
// shared by two runs declines.
bool CPathOutliner::Trace::Order(const std::vector<PathEdge>& loop) {
  runs.clear();
  // One pass: the starts of the edges of some length and the runs they form.
  starts.resize(loop.size());
  Vec* start = starts.data();
  size_t edges = 0;
  // Where the edge before ended (at first nowhere: a NaN equals nothing).
  double lx = std::numeric_limits<double>::quiet_NaN(), ly = lx;
  for (const PathEdge& e : loop) {
    if (e.x1 == e.x2 && e.y1 == e.y2) continue;
    if (!(e.x1 == lx && e.y1 == ly)) {
      if (edges > 0) runs.back().end = {lx, ly};
      runs.push_back({edges, edges, {}});
    }
    start[edges++] = {e.x1, e.y1};
    lx = e.x2, ly = e.y2;
  }
  if (edges < 3) return false;
  runs.back().end = {lx, ly};
  // Each run's last start: the one before the next run's first.
  for (size_t i = 0; i + 1 < runs.size(); ++i) runs[i].last = runs[i + 1].first - 1;
  runs.back().last = edges - 1;
  const size_t r = runs.size();
  size_t size = 16;
  while (size < 4 * r) size *= 2;
  if (table.size() < size) table.resize(size);
  if (++stamp == 0) {
    for (Slot& t : table) t.stamp = 0;
    stamp = 1;
  }
  const auto slot = [&](double x, double y) {
    uint64_t bx, by;
    std::memcpy(&bx, &x, 8);
    std::memcpy(&by, &y, 8);
    uint64_t h = (bx ^ (by * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    return size_t(h >> 40) & (size - 1);
  };
  for (size_t i = 0; i < r; ++i) {
    const Vec& e = start[runs[i].first];
    for (size_t h = slot(e.x, e.y);; h = (h + 1) & (size - 1)) {
      Slot& t = table[h];
      if (t.stamp != stamp) {
        t = {stamp, uint32_t(i)};
        break;
      }
      if (start[runs[t.run].first] == e) return false;
    }
  }
  cycle.resize(edges);
  Vec* out = cycle.data();
  size_t at = 0, seen = 0, pushed = 0, filled = 0;
  do {
    const Run& run = runs[at];
    const size_t count = run.last - run.first + 1;
    if ((pushed += count) > edges) return false;
    // Within a run no start repeats the one before (that edge would have no length); the first may
    // repeat the last of the run before.
    const Vec* from = start + run.first;
    if (filled > 0 && out[filled - 1] == from[0]) ++from;
    const size_t take = size_t(start + run.last + 1 - from);
    std::memcpy(out + filled, from, take * sizeof(Vec));
    filled += take;
    if (++seen > r) return false;
    const Vec& e = run.end;
    size_t next = r;
    for (size_t h = slot(e.x, e.y);; h = (h + 1) & (size - 1)) {
      const Slot& t = table[h];
      if (t.stamp != stamp) break;
      if (start[runs[t.run].first] == e) {
        next = t.run;
        break;
      }
    }
    if (next == r) return false;
    at = next;
  } while (at != 0);
  cycle.resize(filled);
  while (cycle.size() > 1 && cycle.back() == cycle.front()) cycle.pop_back();
  return seen == r && pushed == edges && cycle.size() >= 3;
}

// An inner corner runs P -> v -> N between the two sides, which cross at a point X before P and after
// N: the edges before and after the three vertices cross. Each such crossing becomes a vertex at the
// point the builder would cut, and the three vertices form a kite X, P, v, N apart from the outline.
bool CPathOutliner::Trace::FindKites() {
  const size_t m = cycle.size();
  kites.clear();
  // Fewer than six vertices hold no inner corner; the ring is still the cycle's own (never the last
  // path's).
  const Vec* c = cycle.data();
  for (size_t k = 0, end = m >= 6 ? m : 0; k < end; ++k) {
    // The path's own vertices are integral; an arc's points seldom are, their x least of all, so the
    // scan looks at x alone first.
    constexpr double kShift = 6755399441055744.0;  // as in Integral
    const double cx = c[k].x;
    if (!((cx + kShift) - kShift == cx)) continue;
    const Vec v = c[k];
    if (!Integral(v.x) || !Integral(v.y)) continue;
    const Vec a1 = cycle[(k + m - 2) % m], a2 = cycle[(k + m - 1) % m], b1 = cycle[(k + 1) % m],
              b2 = cycle[(k + 2) % m];
    // Cross products: the other edge's ends at distances d / |edge| from each line.
    const double d1 = Cross(a1, a2, b1), d2 = Cross(a1, a2, b2);
    const double d3 = Cross(b1, b2, a1), d4 = Cross(b1, b2, a2);
    const bool crossing = ((d1 < 0) != (d2 < 0)) && ((d3 < 0) != (d4 < 0)) && d1 != 0 && d2 != 0 && d3 != 0 &&
                          d4 != 0;
    if (!crossing) continue;
    const double la2 = Length2(a1, a2) * kClear2, lb2 = Length2(b1, b2) * kClear2;
    if (d1 * d1 < la2 || d2 * d2 < la2 || d3 * d3 < lb2 || d4 * d4 < lb2) return false;
    if (!kites.empty() && k - kites.back().at < 4) return false;
    Kite kite{k, {}, 0};
    const Source sa = SourceOf(a1, a2), sb = SourceOf(b1, b2);
    if (a1.x == a2.x || b1.x == b2.x) {
      // A vertical side never enters the sweep: the other side is cut at its column, at its own height
      // there.
      if (a1.x == a2.x && b1.x == b2.x) return false;
      const Source& s = a1.x == a2.x ? sb : sa;
      const double c = a1.x == a2.x ? a1.x : b1.x;
      kite.cut = {c, s.y1 == s.y2 ? s.y1 : LineHeightAt(s.x1, s.y1, s.x2, s.y2, c)};
    } else {
      // The builder tests the pair from whichever it meets first; both must round alike.
      double x1, y1, x2, y2;
      if (!BuilderCut(sa, sb, &x1, &y1) || !BuilderCut(sb, sa, &x2, &y2)) return false;
      if (RoundToInt32(x1) != RoundToInt32(x2) || RoundToInt32(y1) != RoundToInt32(y2)) return false;
      kite.cut = {x1, y1};
    }
    kites.push_back(kite);
  }
  if (kites.size() > 1 && kites.front().at + m - kites.back().at < 4) return false;
  // The outline without the kites: each kite's three vertices give way to its cut. Kites lie at least
  // four vertices apart, so a kite at either end removes one vertex across the wrap and no other.
  ring.resize(m);
  const bool dropFirst = !kites.empty() && kites.back().at == m - 1;
  const bool dropLast = !kites.empty() && kites.front().at == 0;
  // Twice its area and its box on the way, for the test, summed in locals (kept in registers: stores to
  // the ring could alias the members) and stored once.
  double twice = 0;
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  Vec* out = ring.data();
  const Vec* in = cycle.data();
  size_t n = 0;
  Vec last{};  // at first the origin: the first term is then a zero, which leaves the sum as it is
  const auto put = [&](const Vec& a) {
    twice += last.x * a.y - a.x * last.y;
    x0 = std::min(x0, a.x), x1 = std::max(x1, a.x), y0 = std::min(y0, a.y), y1 = std::max(y1, a.y);
    out[n++] = a;
    last = a;
  };
  // The cycle's vertices between the kites, each kite's cut in place of its three.
  const auto copy = [&](size_t from, size_t to) {
    if (from == 0 && dropFirst) from = 1;
    if (to == m && dropLast) to = m - 1;
    for (size_t i = from; i < to; ++i) put(in[i]);
  };
  size_t from = 0;
  for (Kite& k : kites) {
    if (k.at > 0) copy(from, k.at - 1);
    k.pos = n;
    put(k.cut);
    from = k.at + 2;
  }
  if (from < m) copy(from, m);
  ring.resize(n);
  lox = x0, hix = x1, loy = y0, hiy = y1;
  if (n < 3) return false;
  area = twice + (ring[n - 1].x * ring[0].y - ring[0].x * ring[n - 1].y);
  return true;
}

// True when the outline without the kites is a simple counter-clockwise polygon, each kite is a convex
// quadrilateral that the union fills or drops as a whole (inside the outline and counter-clockwise at a
// reflex cut, or outside and clockwise at a convex one), and no two pieces that do not meet by
// construction come closer than kClear. The builder's union of the loop is then exactly the outline.
bool CPathOutliner::Trace::Clear() {
  const size_t n = ring.size(), m = cycle.size();
  if (!(area > 1.0)) return false;
  const bool alongX = hix - lox >= hiy - loy;
  // Start the ring where its u direction turns, so that no run of pieces monotone in u wraps round.
  size_t start = 0;
  {
    const auto u = [&](size_t i) { return alongX ? ring[i % n].x : ring[i % n].y; };
    const auto sign = [&](size_t i) {
      const double d = u(i + 1) - u(i);
      return d >= kClear ? 1 : (d <= -kClear ? -1 : 0);
    };
    for (size_t i = 0; i < n; ++i) {
      const int a = sign(i + n - 1), b = sign(i);
      if (a != b || a == 0) {
        start = i;
        break;
      }
    }
  }
  // Along the longer axis (u) and across it (w), from the start.
  pts.resize(n);
  {
    // ring[start, n) then ring[0, start), each in a plain loop.
    Vec* out = pts.data();
    const Vec* r = ring.data();
    if (alongX) {
      out = std::copy(r + start, r + n, out);
      std::copy(r, r + start, out);
    } else {
      for (size_t j = start; j < n; ++j) *out++ = {r[j].y, r[j].x};
      for (size_t j = 0; j < start; ++j) *out++ = {r[j].y, r[j].x};
    }
  }
  // Each piece with its extents widened by half of kClear each side.
  const auto extend = [&](Seg* g) {
    const Vec& a = pts[size_t(g->ia)];
    const Vec& b = pts[size_t(g->ib)];
    g->ulo = std::min(a.x, b.x) - kClear / 2, g->uhi = std::max(a.x, b.x) + kClear / 2;
    g->wlo = std::min(a.y, b.y) - kClear / 2, g->whi = std::max(a.y, b.y) + kClear / 2;
  };
  segs.resize(n);
  {
    // The ring's pieces i -> i + 1, the last closing back to 0.
    const Vec* q = pts.data();
    Seg* g = segs.data();
    const auto piece = [&](size_t i, size_t k) {
      const Vec& a = q[i];
      const Vec& b = q[k];
      g[i] = {int(i), int(k), std::min(a.x, b.x) - kClear / 2, std::max(a.x, b.x) + kClear / 2,
              std::min(a.y, b.y) - kClear / 2, std::max(a.y, b.y) + kClear / 2};
    };
    for (size_t i = 0; i + 1 < n; ++i) piece(i, i + 1);
    piece(n - 1, 0);
  }
  size_t tests = 0;
  // Two pieces that do not meet by construction are clear of each other; two that share an end do not
  // fold onto each other there.
  const auto pair = [&](const Seg& g, const Seg& h) {
    if (h.whi < g.wlo || g.whi < h.wlo) return true;
    const Vec sa = pts[size_t(g.ia)], sb = pts[size_t(g.ib)];
    const Vec ta = pts[size_t(h.ia)], tb = pts[size_t(h.ib)];
    ++tests;
    const bool atA = g.ia == h.ia || g.ia == h.ib;
    if (atA || g.ib == h.ia || g.ib == h.ib) {
      const Vec o = atA ? sa : sb, so = atA ? sb : sa;
      const Vec to = (h.ia == g.ia || h.ia == g.ib) ? tb : ta;
      if (Dot(o, so, to) > 0) {
        const double c = Cross(o, so, to);
        if (!(c * c > 1e-18 * Length2(o, so) * Length2(o, to))) return false;
      }
      return true;
    }
    const double d1 = Cross(sa, sb, ta), d2 = Cross(sa, sb, tb);
    const double d3 = Cross(ta, tb, sa), d4 = Cross(ta, tb, sb);
    if (((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0)) && ((d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0))) return false;
    // Apart unless an end comes within kClear of the other piece's line: only then measure.
    const double ls2 = Length2(sa, sb) * kClear2, lt2 = Length2(ta, tb) * kClear2;
    if (d1 * d1 > ls2 && d2 * d2 > ls2 && d3 * d3 > lt2 && d4 * d4 > lt2) return true;
    return !(SegmentDistance2(ta, sa, sb) < kClear2 || SegmentDistance2(tb, sa, sb) < kClear2 ||
             SegmentDistance2(sa, ta, tb) < kClear2 || SegmentDistance2(sb, ta, tb) < kClear2);
  };
  for (const Kite& k : kites) {
    const size_t i = (k.pos + n - start) % n;  // the cut's index from the start
    const Vec x = ring[k.pos], p = cycle[(k.at + m - 1) % m], v = cycle[k.at], q = cycle[(k.at + 1) % m];
    // Convex, and on the side the union leaves it whole.
    const double s = Cross(x, p, v) + Cross(x, v, q);  // twice its area
    const Vec corner[4] = {x, p, v, q};
    for (int c = 0; c < 4; ++c) {
      const Vec& o = corner[c];
      const Vec& a = corner[(c + 3) % 4];
      const Vec& b = corner[(c + 1) % 4];
      const double t = (o.x - a.x) * (b.y - o.y) - (o.y - a.y) * (b.x - o.x);
      if (!(t * t > 1e-18 * Length2(a, o) * Length2(o, b)) || (t > 0) != (s > 0)) return false;
    }
    const Vec& before = ring[(k.pos + n - 1) % n];
    const Vec& after = ring[(k.pos + 1) % n];
    const double turn = (x.x - before.x) * (after.y - x.y) - (x.y - before.y) * (after.x - x.x);
    if (!(turn * turn > 1e-18 * Length2(before, x) * Length2(x, after))) return false;
    if ((turn < 0) != (s > 0)) return false;
    const int id = int(pts.size());
    for (const Vec& c : {p, v, q}) pts.push_back(alongX ? c : Vec{c.y, c.x});
    const size_t first = segs.size();
    segs.push_back({int(i), id});
    segs.push_back({id, id + 1});
    segs.push_back({id + 1, id + 2});
    segs.push_back({id + 2, int(i)});
    for (size_t g = first; g < first + 4; ++g) extend(&segs[g]);
    // Its own sides, tested here once: the walk below passes over pieces of one kite.
    const Seg* side = &segs[first];
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        if (!pair(side[a], side[b])) return false;
  }
  // The pieces in chains: runs of ring pieces each advancing at least kClear along u the same way, cut
  // into chains of at most kChainPieces with boxes of their own, and each kite's pieces in one run.
  // Pieces of one run cannot meet but at their shared ends, and those do not fold; chains of other runs
  // whose boxes come near are tested piece by piece over the stretch of u they share.
  const size_t count = segs.size();
  chains.clear();
  int runs = 0;
  const auto add = [&](size_t at, size_t end, int sign) {
    Chain c{int(at), int(end - at), sign, runs, 0, 0, 0, 0};  // extents widened as its pieces' are
    c.ulo = c.wlo = std::numeric_limits<double>::infinity();
    c.uhi = c.whi = -c.ulo;
    for (size_t k = at; k < end; ++k) {
      const Seg& g = segs[k];
      c.ulo = std::min(c.ulo, g.ulo), c.uhi = std::max(c.uhi, g.uhi);
      c.wlo = std::min(c.wlo, g.wlo), c.whi = std::max(c.whi, g.whi);
    }
    // Its pieces in ascending u, so that the walks below step through them in order.
    if (sign < 0) std::reverse(segs.begin() + long(at), segs.begin() + long(end));
    chains.push_back(c);
  };
  // A ring piece's step along u (its ends are pts[i] and the next, the last closing back to 0).
  const Vec* ends = pts.data();
  const auto step = [&](size_t i) { return ends[i + 1 < n ? i + 1 : 0].x - ends[i].x; };
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    const double d = step(i);
    const int sign = d >= kClear ? 1 : (d <= -kClear ? -1 : 0);
    if (sign > 0) {
      while (j < n && step(j) >= kClear) ++j;
    } else if (sign < 0) {
      while (j < n && step(j) <= -kClear) ++j;
    }
    ++runs;
    for (size_t at = i; at < j; at += kChainPieces) add(at, std::min(j, at + kChainPieces), sign);
    i = j;
  }
  // A kite's four pieces: one chain in no order (its box stands for them).
  for (size_t i = n; i < count; i += 4) {
    ++runs;
    add(i, i + 4, kLoose);
  }
  const size_t nc = chains.size();
  // Chains in buckets by their low end along u; each is tested against the earlier ones still reaching
  // its bucket.
  const double lo = alongX ? lox : loy, span = (alongX ? hix - lox : hiy - loy);
  const size_t buckets = std::max<size_t>(1, nc);
  const double scale = span > 0 ? double(buckets) / span : 0;
  const auto bucketOf = [&](double u) { return std::min(buckets - 1, size_t(std::max(0.0, (u - lo) * scale))); };
  bucketStart.assign(buckets + 1, 0);
  fill.resize(nc);
  for (size_t i = 0; i < nc; ++i) ++bucketStart[(fill[i] = int(bucketOf(chains[i].ulo))) + 1];
  for (size_t b = 0; b < buckets; ++b) bucketStart[b + 1] += bucketStart[b];
  order.resize(nc);
  for (size_t i = 0; i < nc; ++i) order[size_t(bucketStart[size_t(fill[i])]++)] = int(i);
  for (size_t b = buckets; b > 0; --b) bucketStart[b] = bucketStart[b - 1];  // the starts moved on a bucket
  bucketStart[0] = 0;
  // The k-th piece of a chain in ascending u.
  const auto piece = [&](const Chain& c, int k) -> const Seg& { return segs[size_t(c.first + k)]; };
  // The first piece of a chain whose high end reaches u (their high ends ascend along it).
  const auto firstReaching = [&](const Chain& c, double u) {
    const Seg* first = segs.data() + c.first;
    int k = 0;
    while (k < c.count && first[k].uhi < u) ++k;
    return k;
  };
  const auto overlap = [](const Seg& g, const Seg& h) { return g.ulo <= h.uhi && h.ulo <= g.uhi; };
  const auto chainPair = [&](const Chain& c, const Chain& d) {
    if (c.sign == kLoose || d.sign == kLoose) {
      const Chain& l = c.sign == kLoose ? c : d;
      const Chain& o = c.sign == kLoose ? d : c;
      const Seg* side = &segs[size_t(l.first)];
      if (o.sign == kLoose) {
        const Seg* other = &segs[size_t(o.first)];
        for (int a = 0; a < 4; ++a)
          for (int b = 0; b < 4; ++b)
            if (overlap(side[a], other[b]) && !pair(side[a], other[b])) return false;
        return true;
      }
      // The other chain's pieces over the loose one's stretch of u, each against its four.
      for (int i = firstReaching(o, l.ulo); i < o.count; ++i) {
        const Seg& g = piece(o, i);
        if (g.ulo > l.uhi) break;
        // Its four pieces lie within its box: a piece beside that box across u meets none of them.
        if (g.whi < l.wlo || l.whi < g.wlo) continue;
        for (int a = 0; a < 4; ++a)
          if (overlap(g, side[a]) && !pair(g, side[a])) return false;
      }
      return true;
    }
    const double from = std::max(c.ulo, d.ulo);
    int i = firstReaching(c, from), j = firstReaching(d, from);
    const double to = std::min(c.uhi, d.uhi);
    while (i < c.count && j < d.count) {
      const Seg& g = piece(c, i);
      const Seg& h = piece(d, j);
      if (g.ulo > to || h.ulo > to) break;
      if (overlap(g, h) && !pair(g, h)) return false;
      if (g.uhi < h.uhi) ++i;
      else ++j;
    }
    return true;
  };
  reach.clear();
  for (size_t b = 0; b < buckets; ++b) {
    const double floor = lo + double(b) / (scale > 0 ? scale : 1) - kClear;
    size_t keep = 0;
    for (const Reach& r : reach)
      if (r.hi >= floor) reach[keep++] = r;
    reach.resize(keep);
    for (int k = bucketStart[b]; k < bucketStart[b + 1]; ++k) {
      const Chain& c = chains[size_t(order[size_t(k)])];
      for (const Reach& r : reach) {
        if (r.hi < c.ulo || r.whi < c.wlo || c.whi < r.wlo || r.run == c.run) continue;
        if (!chainPair(chains[size_t(r.chain)], c)) return false;
      }
      if (tests > 64 * count) return false;  // crowded: the sweep is as quick
      reach.push_back({c.uhi, c.wlo, c.whi, order[size_t(k)], c.run});
    }
  }
  return true;
}

// The outline's vertices rounded as the builder rounds them, then cleaned and normalized as a built
// polygon is. False where the cleaning could depend on where the builder starts its ring: a step
// counted collinear by tolerance or a turn back, or a lowest-left vertex visited twice.
bool CPathOutliner::Trace::Vertices(std::vector<Point>* outline) {
  // Inside +-2^29 (nearly every outline) the rounding needs no saturation and a step between rounded
  // vertices is at most 2^30 each way, so a cross or dot product of two steps is a sum of two terms of
  // at most 2^60: 64 bits hold it.
  constexpr double kSmall = 536870912.0;
  const bool small = lox > -kSmall && hix < kSmall && loy > -kSmall && hiy < kSmall;
  if (!small) return VerticesOf<false>(outline);
  return VerticesOf<true>(outline);
}

template <bool kSmall>
bool CPathOutliner::Trace::VerticesOf(std::vector<Point>* outline) {
  const size_t count = ring.size();
  rounded.resize(count + 1);
  drop.resize(count);
  Point* p = rounded.data();
  // Rounded as RoundCoordinate rounds (half away from zero), repeats left out (the last too where it
  // repeats the first).
  const auto round = [](double v) -> int32_t {
    if constexpr (kSmall) {
      const int32_t t = int32_t(v);  // toward zero, exact
      const double rest = v - double(t);
      return t + int32_t(rest >= 0.5) - int32_t(rest <= -0.5);
    } else {
      return RoundCoordinate(v);
    }
  };
  const Vec* r = ring.data();
  p[0] = {round(r[0].x), round(r[0].y)};
  size_t filled = 1;
  for (size_t i = 1; i < count; ++i) {
    const Point q{round(r[i].x), round(r[i].y)};
    if (!(p[filled - 1] == q)) p[filled++] = q;
  }
  if (filled > 1 && p[filled - 1] == p[0]) --filled;
  const size_t n = filled;
  if (n < 3) return false;
  p[n] = p[0];
  __int128 twice = 0;
  // Each term fits 64 bits (a product of two 32-bit values is at most 2^62 in size, and -2^31 has no
  // positive twin); only their sum needs more.
  for (size_t i = 0; i < n; ++i) twice += int64_t(p[i].x) * p[i + 1].y - int64_t(p[i + 1].x) * p[i].y;
  bool collinear = false;
  // Whether b drops as the middle of a straight step; false from the caller where the step is counted
  // collinear by tolerance or turns back.
  bool decided = true;
  const auto middle = [&](const Point& a, const Point& b, const Point& c) -> char {
    const int64_t ux = int64_t(b.x) - a.x, uy = int64_t(b.y) - a.y;
    const int64_t vx = int64_t(c.x) - b.x, vy = int64_t(c.y) - b.y;
    // Exactly in line (Collinear says so too: the steps are not zero); rounded arcs have many.
    bool exact, back;
    if constexpr (kSmall) {
      exact = ux * vy == uy * vx;
      back = ux * vx + uy * vy <= 0;
    } else {
      exact = __int128(ux) * vy == __int128(uy) * vx;
      back = __int128(ux) * vx + __int128(uy) * vy <= 0;
    }
    if (exact) {
      if (back) decided = false;
      collinear = true;
      return 1;
    }
    if (ClearlyTurns(a, b, c) || !Collinear(a, b, c)) return 0;
    decided = false;
    collinear = true;
    return 1;
  };
  char* dropped = drop.data();
  dropped[0] = middle(p[n - 1], p[0], p[1]);
  for (size_t i = 1; i < n; ++i) dropped[i] = middle(p[i - 1], p[i], p[i + 1]);
  if (!decided || twice <= 0) return false;
  // Only straight steps are dropped, each decided by its own neighbours: what the cleaning leaves from
  // any start. The lowest-left vertex of what stays must be unique.
  size_t kept = 0, lowest = 0;
  int ties = 0;
  for (size_t i = 0; i < n; ++i) {
    if (collinear && dropped[i]) continue;
    const Point q = p[i];
    p[kept] = q;
    if (kept > 0) {
      const Point& l = p[lowest];
      if (q.y < l.y || (q.y == l.y && q.x < l.x)) lowest = kept, ties = 0;
      else if (q == l) ++ties;
    }
    ++kept;
  }
  if (kept < 3 || ties > 0) return false;
  // Counter-clockwise already (its area is positive, and cleaning keeps that): from the lowest-left.
  std::vector<Point>& out = *outline;
  out.resize(kept + 1);
  Point* o = std::copy(p + lowest, p + kept, out.data());
  o = std::copy(p, p + lowest, o);
  *o = out.front();
  return true;
}

struct CPathOutliner::Work {
  PathArcCache arcs;
  std::vector<PathEdge> loop;
  std::vector<Point> points;
  BoolEdgeList edges;
  std::vector<std::vector<Point>> polygons;
  PolygonBuilder builder;
};

CPathOutliner::CPathOutliner() : work_(std::make_unique<Work>()), trace_(std::make_unique<Trace>()) {}
CPathOutliner::~CPathOutliner() = default;

// A two-point loop never overlaps itself: it is the convex outline of its own points.
bool CPathOutliner::TwoPoint(const PathShape& path, std::vector<Point>* outline) {
  std::vector<Point>& pts = work_->points;
  pts.clear();
  if (!BuildPathPointLoop(LoopInput(path), PathLoopOptions::Converter(), &pts, &work_->arcs)) return false;
  if (pts.size() < 3) return false;
  pts.push_back(pts.front());
  CleanOutlinePolygon(&pts);
  if (pts.size() < 4) return false;
  // Zero area (a path of zero length with flush ends) gives no polygon.
  __int128 twice = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    twice += __int128(pts[i].x) * pts[i + 1].y - __int128(pts[i + 1].x) * pts[i].y;
  if (twice == 0) return false;
  NormalizePolygon(&pts);
  outline->swap(pts);
  return true;
}

bool CPathOutliner::BuildLoop(const PathShape& path) {
  std::vector<PathEdge>& loop = work_->loop;
  loop.clear();
  return BuildPathEdgeLoop(LoopInput(path), PathLoopOptions::Converter(), &loop, &work_->arcs);
}

bool CPathOutliner::SweepLoop(std::vector<Point>* outline) {
  const std::vector<PathEdge>& loop = work_->loop;
  BoolEdgeList& edges = work_->edges;
  edges.Clear(0);
  edges.Reserve(int(loop.size()));
  for (const PathEdge& e : loop) edges.AddEdge(e.x1, e.y1, e.x2, e.y2);
  std::vector<std::vector<Point>>& polygons = work_->polygons;
  if (!BuildPolygonsFromEdges(edges, &polygons, work_->builder) || polygons.size() != 1) return false;
  outline->swap(polygons[0]);
  NormalizePolygon(outline);
  return true;
}

bool CPathOutliner::BuildBySweep(const PathShape& path, std::vector<Point>* outline) {
  if (path.width == 0) {
    if (path.count < 1 || !path.centre) return false;
    TraceCentre(path, outline);
    return true;
  }
  if (!ValidEndType(path.end_type) || path.count < 2 || !path.centre) return false;
  return BuildLoop(path) && SweepLoop(outline);
}

bool CPathOutliner::Build(const PathShape& path, std::vector<Point>* outline) {
  if (path.width == 0 || !ValidEndType(path.end_type) || path.count < 2 || !path.centre)
    return BuildBySweep(path, outline);
  if (path.count == 2) return TwoPoint(path, outline);
  if (!BuildLoop(path)) return false;
  Trace& t = *trace_;
  if (t.Order(work_->loop) && t.FindKites() && t.Clear() && t.Vertices(outline)) {
    ++traced_;
    return true;
  }
  return SweepLoop(outline);
  return SweepLoop(outline);
}

bool PathToBoundaryBySweep(const PathShape& path, std::vector<Point>* outline) {
  return CPathOutliner().BuildBySweep(path, outline);
}

bool PathToBoundary(const PathShape& path, std::vector<Point>* outline) {
  return CPathOutliner().Build(path, outline);
}

}  // namespace converter
