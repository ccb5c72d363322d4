/*
 * Thins a point list by repeatedly removing the vertex whose loss shortens the outline least. The
 * stretch to work on is first copied out and linked into a chain, or into a ring when it is a
 * whole closed list. A tree of costs then yields the next vertex, whose two neighbours are
 * relinked and priced again, until the target is reached. The survivors are finally joined with
 * the untouched rest of the list. The output is written only when the result is kReduceChanged.
 */
#include "editor/document/vertex_reduction.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "geometry/planar.h"

namespace {

constexpr double kNoCost = 2147483647.0;

double Dist(const Point& a, const Point& b) { return PointDistanceRounded(a.x, a.y, b.x, b.y); }

// A working point linked by index, so a removal relinks two neighbours and moves no points; -1
// means no neighbour on that side.
struct Node {
  int prev = -1, next = -1;
  double cost = kNoCost;
  bool alive = true;
  bool candidate = true;
};

}  // namespace

int ReducePointList(const std::vector<Point>& p, bool path, int type, double ratio, int count, int start, int end,
                    int shorter, std::vector<Point>* out, bool reference) {
  const int n_all = int(p.size());
  if (start >= n_all || end >= n_all || n_all == 0) return kReduceUnchanged;
  int s = start, e = end;
  bool direct = true;
  std::vector<Point> w;
  if (s == e) {
    s = 0, e = n_all - 1;
    w = p;
  } else {
    if (s > e) std::swap(s, e);
    if (!path) {
      double inside = 0, outside = 0;
      // Edges from s up to e are inside, the others outside. At equal lengths the shorter way
      // takes the inside and the longer way the outside.
      for (int i = 0; i + 1 < n_all; ++i) (i >= s && i < e ? inside : outside) += Dist(p[size_t(i)], p[size_t(i) + 1]);
      direct = shorter ? inside <= outside : outside < inside;
    }
    if (direct) {
      w.assign(p.begin() + s, p.begin() + e + 1);
    } else {
      w.assign(p.begin() + e, p.end());
      // Continues at point 1 because point 0 repeats the last one: with 9 points, s = 2 and e = 5
      // the stretch is 5, 6, 7, 8, 1, 2.
      w.insert(w.end(), p.begin() + 1, p.begin() + s + 1);
    }
  }
  const int wn = int(w.size());
  // For 9 working points, type 2 with count 2 gives 7 on a path and 9 - 2 - 1 = 6 on a closed
  // list.
  int target = type == 0 ? int(RoundToInt(wn * ratio)) : type == 1 ? count : wn - count - (path ? 0 : 1);
  target = std::max(target, 2);
  const bool closed = !path && direct && s == 0 && e == n_all - 1;
  if ((closed && target + 1 >= wn) || target >= wn) return kReduceUnchanged;

  // The ring leaves out the repeated closing point, which would otherwise be a neighbour at
  // distance zero.
  const int nodes = closed ? wn - 1 : wn;
  std::vector<Node> node(size_t(nodes > 0 ? nodes : 0));
  for (int i = 0; i < nodes; ++i) {
    node[size_t(i)].prev = i > 0 ? i - 1 : (closed ? nodes - 1 : -1);
    node[size_t(i)].next = i + 1 < nodes ? i + 1 : (closed ? 0 : -1);
  }
  const auto cost_of = [&](int i) {
    const Node& k = node[size_t(i)];
    if (k.prev < 0 || k.next < 0) return kNoCost;
    // A corner with legs 3 and 4 costs 3 + 4 - 5 = 2; a point on a straight line costs about 0 and
    // goes early.
    return Dist(w[size_t(k.prev)], w[size_t(i)]) + Dist(w[size_t(i)], w[size_t(k.next)]) -
           Dist(w[size_t(k.prev)], w[size_t(k.next)]);
  };
  for (int i = 0; i < nodes; ++i) node[size_t(i)].cost = cost_of(i);
  int candidates = nodes;
  if (!closed) {
    // The two ends of an open stretch stay, so both the candidates and the target drop by two.
    node.front().candidate = false;
    node.back().candidate = false;
    candidates -= 2;
    target -= 2;
  }
  // The candidates' costs in a tournament tree over their indices: the least cost is the root's, and
  // the lowest index within 1e-7 of it is one descent away. (Among many equal costs, as on a regular
  // outline, a walk over every near-least entry would make the run quadratic.)
  size_t leaves = 1;
  while (leaves < size_t(std::max(nodes, 1))) leaves *= 2;
  std::vector<double> tree;
  if (!reference) {
    tree.assign(2 * leaves, std::numeric_limits<double>::infinity());
    for (int i = 0; i < nodes; ++i)
      if (node[size_t(i)].candidate) tree[leaves + size_t(i)] = node[size_t(i)].cost;
    for (size_t t = leaves - 1; t >= 1; --t) tree[t] = std::min(tree[2 * t], tree[2 * t + 1]);
  }
  // Updates one leaf and its ancestors, so a change takes logarithmic time.
  const auto set_cost = [&](int i, double cost) {
    size_t t = leaves + size_t(i);
    tree[t] = cost;
    for (t /= 2; t >= 1; t /= 2) tree[t] = std::min(tree[2 * t], tree[2 * t + 1]);
  };
  const auto pick = [&]() {
    int best = -1;
    if (reference) {
      double least = 0;
      for (int i = 0; i < nodes; ++i)
        if (node[size_t(i)].alive && node[size_t(i)].candidate && (best < 0 || node[size_t(i)].cost < least))
          least = node[size_t(i)].cost, best = i;
      for (int i = 0; i < nodes; ++i)
        if (node[size_t(i)].alive && node[size_t(i)].candidate && node[size_t(i)].cost <= least + 1e-7) return i;
      return best;
    }
    const double limit = tree[1] + 1e-7;
    size_t t = 1;
    while (t < leaves) t = tree[2 * t] <= limit ? 2 * t : 2 * t + 1;
    return int(t - leaves);
  };
  while (candidates > target && candidates > 0) {
    const int i = pick();
    Node& k = node[size_t(i)];
    // An infinite cost keeps the removed vertex from being picked again.
    if (!reference) set_cost(i, std::numeric_limits<double>::infinity());
    k.alive = false;
    --candidates;
    if (k.prev >= 0) node[size_t(k.prev)].next = k.next;
    if (k.next >= 0) node[size_t(k.next)].prev = k.prev;
    // A cost depends on a point's own two links, so just these neighbours need a new one.
    for (int nb : {k.prev, k.next}) {
      if (nb < 0 || nb == i) continue;
      Node& m = node[size_t(nb)];
      m.cost = cost_of(nb);
      if (!reference && m.candidate) set_cost(nb, m.cost);
    }
  }
  std::vector<Point> kept;
  if (direct) {
    kept.assign(p.begin(), p.begin() + s);
    for (int i = 0; i < nodes; ++i)
      if (node[size_t(i)].alive) kept.push_back(w[size_t(i)]);
    kept.insert(kept.end(), p.begin() + e + 1, p.end());
  } else {
    // The stretch that was not thinned comes first, so the new list starts at p[s]; the survivors
    // run from p[e] round to p[s] and close it.
    kept.assign(p.begin() + s, p.begin() + e);
    for (int i = 0; i < nodes; ++i)
      if (node[size_t(i)].alive) kept.push_back(w[size_t(i)]);
  }
  if (path) {
    if (kept.size() <= 1) return kReduceDelete;
    if (int(kept.size()) == n_all) return kReduceUnchanged;
  } else {
    // Restores the closing point that the ring left out.
    if (!kept.empty() && !(kept.back() == kept.front())) kept.push_back(kept.front());
    // A triangle with its closing point has 4 entries; anything less no longer encloses an area.
    if (kept.size() < 4) return kReduceDelete;
    if (int(kept.size()) == n_all) return kReduceUnchanged;
  }
  *out = std::move(kept);
  return kReduceChanged;
}
