// Exact judge of boolean results on the cut's plane: closed outlines of up to four operands, their
// windings counted exactly in slabs between every vertex x and every crossing x (crossings as exact
// rationals), so that where two computed answers differ the point sets the inputs define say which is
// right. For tests and checks; quadratic in the edges of a window.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "geometry/bool_outline.h"
#include "geometry/geo_types.h"

namespace exact_regions {

using I = __int128;

inline I Checked(I a, I b) {
  I r;
  if (__builtin_mul_overflow(a, b, &r)) std::abort();
  return r;
}

// n / d with d > 0, not reduced.
struct Q {
  I n = 0, d = 1;
};
inline bool Less(const Q& a, const Q& b) { return Checked(a.n, b.d) < Checked(b.n, a.d); }
inline bool Same(const Q& a, const Q& b) { return Checked(a.n, b.d) == Checked(b.n, a.d); }
inline I Gcd(I a, I b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b) {
    const I t = a % b;
    a = b;
    b = t;
  }
  return a ? a : 1;
}
inline Q Reduced(I n, I d) {
  if (d < 0) n = -n, d = -d;
  const I g = Gcd(n, d);
  return {n / g, d / g};
}

struct Edge {
  int64_t ax, ay, bx, by;  // ax < bx
  int operand;
  int sign;  // +1 where the outline, taken counter-clockwise, runs left to right
};

// The height of e at x = q.n / q.d, exact.
inline Q HeightAt(const Edge& e, const Q& x) {
  const I dx = e.bx - e.ax, dy = e.by - e.ay;
  // ay + dy (x - ax) / dx
  return Reduced(Checked(Checked(e.ay, dx), x.d) + Checked(dy, x.n - Checked(e.ax, x.d)), Checked(dx, x.d));
}
inline long double HeightAt(const Edge& e, long double x) {
  return (long double)e.ay + (long double)(e.by - e.ay) * (x - (long double)e.ax) / (long double)(e.bx - e.ax);
}

constexpr int kOperands = 4;
using Windings = std::array<int, kOperands>;

class Plane {
 public:
  // A closed outline (first point repeated at the end or not) of `operand`; heights beyond
  // +-10^8 (the bulk's bottom) are brought to 10^8, which leaves every slab's order as it was where
  // such sides are level.
  void Add(int operand, std::vector<Point> pts) {
    if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    if (pts.size() < 3) return;
    int64_t a2 = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Point &p = pts[i], &q = pts[(i + 1) % pts.size()];
      a2 += int64_t(p.x) * q.y - int64_t(q.x) * p.y;
    }
    const int orient = a2 >= 0 ? 1 : -1;
    for (size_t i = 0; i < pts.size(); ++i) {
      Point p = pts[i], q = pts[(i + 1) % pts.size()];
      if (p.x == q.x) continue;
      const int sign = p.x < q.x ? orient : -orient;
      if (p.x > q.x) std::swap(p, q);
      const auto clamp = [](int64_t y) { return std::clamp<int64_t>(y, -100'000'000, 100'000'000); };
      if ((clamp(p.y) != p.y || clamp(q.y) != q.y) && p.y != q.y) std::abort();
      edges_.push_back({p.x, clamp(p.y), q.x, clamp(q.y), operand, sign});
    }
    sorted_ = false;
  }
  void AddBox(int operand, const Rect& b) {
    Add(operand, {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}});
  }

  // Calls f(windings, xa, xb, lower, upper) for every trapezoid of positive height between
  // neighbouring edges in the slabs of [x0, x1]; lower and upper are the bounding edges.
  template <typename F>
  void Walk(int64_t x0, int64_t x1, F&& f) {
    if (!sorted_) {
      std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.ax < b.ax; });
      sorted_ = true;
    }
    std::vector<Edge> local;
    for (const Edge& e : edges_) {
      if (e.ax >= x1) break;
      if (e.bx > x0) local.push_back(e);
    }
    std::vector<Q> xs{{x0, 1}, {x1, 1}};
    for (const Edge& e : local) {
      if (e.ax > x0) xs.push_back({e.ax, 1});
      if (e.bx < x1) xs.push_back({e.bx, 1});
    }
    for (size_t i = 0; i < local.size(); ++i) {
      for (size_t j = i + 1; j < local.size(); ++j) {
        const Edge &p = local[i], &q = local[j];
        const int64_t lo = std::max({p.ax, q.ax, x0}), hi = std::min({p.bx, q.bx, x1});
        if (lo >= hi) continue;
        const I pdx = p.bx - p.ax, pdy = p.by - p.ay, qdx = q.bx - q.ax, qdy = q.by - q.ay;
        const I d = Checked(qdx, pdy) - Checked(pdx, qdy);
        if (d == 0) continue;
        const I num = Checked(qdx, q.ay - p.ay) - Checked(qdy, q.ax - p.ax);
        const Q x = Reduced(Checked(p.ax, d) + Checked(pdx, num), d);
        if (!Less({lo, 1}, x) || !Less(x, {hi, 1})) continue;
        xs.push_back(x);
      }
    }
    std::sort(xs.begin(), xs.end(), Less);
    xs.erase(std::unique(xs.begin(), xs.end(), Same), xs.end());
    std::vector<std::pair<Q, const Edge*>> span;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      const Q &xa = xs[k], &xb = xs[k + 1];
      const Q mid = Between(xa, xb);
      span.clear();
      for (const Edge& e : local)
        if (!Less(xa, {e.ax, 1}) && !Less({e.bx, 1}, xb)) span.push_back({HeightAt(e, mid), &e});
      std::sort(span.begin(), span.end(), [](const auto& a, const auto& b) { return Less(a.first, b.first); });
      const long double la = (long double)xa.n / (long double)xa.d, lb = (long double)xb.n / (long double)xb.d;
      Windings w{};
      for (size_t i = 0; i + 1 < span.size(); ++i) {
        w[size_t(span[i].second->operand)] += span[i].second->sign;
        if (Same(span[i].first, span[i + 1].first)) continue;
        f(w, la, lb, *span[i].second, *span[i + 1].second);
      }
    }
  }

 private:
  // A rational strictly between a < b with a power of two as denominator.
  static Q Between(const Q& a, const Q& b) {
    for (int k = 0; k < 60; ++k) {
      const I den = I(1) << k;
      // the least j with j / den > a
      I j = Checked(a.n, den) / a.d;
      while (!Less(a, {j, den})) ++j;
      while (Less(a, {j - 1, den})) --j;
      if (Less({j, den}, b)) return {j, den};
    }
    std::abort();
  }

  std::vector<Edge> edges_;
  bool sorted_ = true;
};

// An object's closed point list (a rectangle's four corners).
inline std::vector<Point> LoopOf(const BuiltObject& o) {
  if (o.kind != kOutlineRectangle) return o.points;
  const Rect& b = o.box;
  return {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}};
}
inline std::vector<Point> LoopOf(const BoolOutline& o) {
  if (o.kind != kOutlineRectangle) return std::vector<Point>(o.points, o.points + o.count);
  const Rect& b = o.box;
  return {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}};
}

// Drops every vertex in line with its two neighbours (straight runs and zero-width spikes alike), while
// more than three are left.
inline void EraseInLine(std::vector<Point>& p) {
  for (size_t i = 0; p.size() > 3 && i < p.size();) {
    const Point &a = p[(i + p.size() - 1) % p.size()], &b = p[i], &c = p[(i + 1) % p.size()];
    if ((int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) == (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x))
      p.erase(p.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
}

// An outline as drawn: counter-clockwise from its least vertex, without vertices along straight runs.
inline std::vector<Point> Drawn(const BuiltObject& o) {
  std::vector<Point> p = LoopOf(o);
  if (p.size() > 1 && p.front() == p.back()) p.pop_back();
  int64_t a2 = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point &a = p[i], &b = p[(i + 1) % p.size()];
    a2 += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
  }
  if (a2 < 0) std::reverse(p.begin(), p.end());
  EraseInLine(p);
  const auto least = std::min_element(p.begin(), p.end(), [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::rotate(p.begin(), least, p.end());
  return p;
}

// The part's width across its sides, at most its slab's width.
inline long double PartWidth(long double xa, long double xb, const Edge& lower, const Edge& upper) {
  const auto slope = [](const Edge& e) { return std::fabs((long double)(e.by - e.ay) / (long double)(e.bx - e.ax)); };
  const long double m = std::max(slope(lower), slope(upper));
  const long double ha = HeightAt(upper, xa) - HeightAt(lower, xa), hb = HeightAt(upper, xb) - HeightAt(lower, xb);
  return std::min(std::max(ha, hb) / std::sqrt(1 + m * m), xb - xa);
}

// The widest part of [x0, x1] where `answer` and the exact "taken merged, less blocking" disagree.
inline long double WidestMisplaced(const std::vector<BuiltObject>& taken, const std::vector<BoolOutline>& blocking,
                                   const std::vector<BuiltObject>& answer, int64_t x0, int64_t x1) {
  Plane plane;
  for (const BuiltObject& o : taken) plane.Add(0, LoopOf(o));
  for (const BoolOutline& o : blocking) plane.Add(1, LoopOf(o));
  for (const BuiltObject& o : answer) plane.Add(2, LoopOf(o));
  long double widest = 0;
  plane.Walk(x0, x1, [&](const Windings& w, long double xa, long double xb, const Edge& lower, const Edge& upper) {
    if ((w[2] != 0) != (w[0] != 0 && w[1] == 0)) widest = std::max(widest, PartWidth(xa, xb, lower, upper));
  });
  return widest;
}

// Where two answers to "taken merged, less blocking" differ, which holds the exact answer: the area of
// the parts where each one agrees with it and the other does not, with the widest such part (across its
// sides, at most its slab's width: a crossing rounded to the grid leaves parts narrower than 1).
struct Verdict {
  size_t differing = 0;  // outlines of either answer the other does not draw alike
  long double first_right = 0, second_right = 0, both_wrong = 0;
  long double widest_first_right = 0, widest_second_right = 0, widest_both_wrong = 0;
};

inline Verdict Judge(const std::vector<BuiltObject>& taken, const std::vector<BoolOutline>& blocking,
                     const std::vector<BuiltObject>& first, const std::vector<BuiltObject>& second) {
  Verdict v;
  std::map<std::vector<std::pair<int32_t, int32_t>>, int> drawn;
  const auto key = [](const BuiltObject& o) {
    std::vector<std::pair<int32_t, int32_t>> k;
    for (const Point& q : Drawn(o)) k.emplace_back(q.x, q.y);
    return k;
  };
  for (const BuiltObject& o : first) ++drawn[key(o)];
  for (const BuiltObject& o : second) --drawn[key(o)];
  // The answers differ only within outlines drawn by one of them alone: the x spans of those.
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const std::vector<BuiltObject>* list : {&first, &second})
    for (const BuiltObject& o : *list) {
      auto it = drawn.find(key(o));
      if (it->second == 0) continue;
      ++v.differing;
      int64_t lo = INT64_MAX, hi = INT64_MIN;
      for (const Point& q : LoopOf(o)) lo = std::min<int64_t>(lo, q.x), hi = std::max<int64_t>(hi, q.x);
      spans.push_back({lo, hi});
    }
  if (spans.empty()) return v;
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<int64_t, int64_t>> windows;
  for (const auto& s : spans) {
    if (!windows.empty() && s.first <= windows.back().second)
      windows.back().second = std::max(windows.back().second, s.second);
    else
      windows.push_back(s);
  }
  Plane plane;
  for (const BuiltObject& o : taken) plane.Add(0, LoopOf(o));
  for (const BoolOutline& o : blocking) plane.Add(1, LoopOf(o));
  for (const BuiltObject& o : first) plane.Add(2, LoopOf(o));
  for (const BuiltObject& o : second) plane.Add(3, LoopOf(o));
  for (const auto& [x0, x1] : windows) {
    plane.Walk(x0, x1, [&](const Windings& w, long double xa, long double xb, const Edge& lower, const Edge& upper) {
      const bool exact = w[0] != 0 && w[1] == 0, a = w[2] != 0, b = w[3] != 0;
      if (a == exact && b == exact) return;
      const long double ha = HeightAt(upper, xa) - HeightAt(lower, xa), hb = HeightAt(upper, xb) - HeightAt(lower, xb);
      const long double area = (xb - xa) * (ha + hb) / 2, width = PartWidth(xa, xb, lower, upper);
      if (a != b && a == exact) {
        v.first_right += area;
        v.widest_first_right = std::max(v.widest_first_right, width);
      } else if (a != b) {
        v.second_right += area;
        v.widest_second_right = std::max(v.widest_second_right, width);
      } else {
        v.both_wrong += area;
        v.widest_both_wrong = std::max(v.widest_both_wrong, width);
      }
    });
  }
  return v;
}

}  // namespace exact_regions
