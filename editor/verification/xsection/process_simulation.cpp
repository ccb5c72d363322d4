#include "editor/verification/xsection/process_simulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <utility>

#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "platform/base/parallel_for.h"
#include "platform/base/text.h"
#include "platform/base/threads.h"

namespace {

// Rounding half away from zero where values below 0.0001 count as negative.
int64_t RoundSigned(double v) { return v < 0.0001 ? int64_t(v - 0.5) : int64_t(v + 0.5); }

BuiltObject MakeRect(int32_t left, int32_t bottom, int32_t right, int32_t top) {
  BuiltObject o;
  o.kind = kOutlineRectangle;
  o.box = NormalizedRect(Rect{left, bottom, right, top});
  return o;
}

void SetBox(BuiltObject& o) {
  o.box = kEmptyBox;
  for (const Point& p : o.points) GrowBox(o.box, p.x, p.y);
}

BuiltObject MakePolygon(std::vector<Point> points) {
  BuiltObject o;
  o.kind = kOutlinePolygon;
  if (!points.empty() && !(points.front() == points.back())) points.push_back(points.front());
  o.points = std::move(points);
  SetBox(o);
  return o;
}

BoolOutline View(const BuiltObject& o) {
  BoolOutline v;
  v.kind = o.kind == kOutlineRectangle ? kOutlineRectangle : kOutlinePolygon;
  v.box = o.box;
  v.points = o.points.data();
  v.count = int32_t(o.points.size());
  return v;
}

// Outline views over object lists, alive while the holder lives.
class Views {
 public:
  void Add(const BuiltObject& o) { views_.push_back(View(o)); }
  void Add(const std::vector<BuiltObject>& list) {
    for (const BuiltObject& o : list) Add(o);
  }
  BoolOutlineList List() const {
    BoolOutlineList l;
    for (const BoolOutline& v : views_) l.push_back(&v);
    return l;
  }

 private:
  std::vector<BoolOutline> views_;
};

std::vector<BuiltObject> Build(BoolEdgeList& edges) {
  std::vector<BuiltObject> out;
  PolygonBuilder builder;
  builder.Build(edges, out, 0, 0);
  return out;
}

std::vector<BuiltObject> Union(const std::vector<BuiltObject>& list) {
  if (list.empty()) return {};
  Views v;
  v.Add(list);
  BooleanOperator op;
  BoolEdgeList edges;
  if (!op.MergeObjects(v.List(), edges)) return {};
  return Build(edges);
}

// p less the first `count` outlines of q.
std::vector<BuiltObject> Minus(const std::vector<BuiltObject>& p, const BuiltObject* q, size_t count) {
  if (p.empty()) return {};
  if (count == 0) return p;
  Views a, b;
  a.Add(p);
  for (size_t i = 0; i < count; ++i) b.Add(q[i]);
  BooleanOperator op;
  BoolEdgeList edges;
  if (!op.Subtract(a.List(), b.List(), edges)) return {};
  return Build(edges);
}

// p less the first `count` of the outline views `q` (the objects they view stay where they are).
std::vector<BuiltObject> Minus(const std::vector<BuiltObject>& p, const std::vector<BoolOutline>& q, size_t count) {
  if (p.empty()) return {};
  if (count == 0) return p;
  Views a;
  a.Add(p);
  BoolOutlineList b;
  for (size_t i = 0; i < count; ++i) b.push_back(&q[i]);
  BooleanOperator op;
  BoolEdgeList edges;
  if (!op.Subtract(a.List(), b, edges)) return {};
  return Build(edges);
}

std::vector<BuiltObject> Minus(const std::vector<BuiltObject>& p, const std::vector<BuiltObject>& q) {
  return Minus(p, q.data(), q.size());
}

std::vector<BuiltObject> AndWith(const std::vector<BuiltObject>& list, const BuiltObject& other) {
  if (list.empty()) return {};
  Views a, b;
  a.Add(list);
  b.Add(other);
  BooleanOperator op;
  BoolEdgeList edges;
  if (!op.AndLists(a.List(), b.List(), edges)) return {};
  return Build(edges);
}

// Whether two lists hand the boolean engine the same outlines (kind, box and points of each, in order).
bool SameOutlines(const std::vector<BuiltObject>& a, const std::vector<BuiltObject>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || !(a[i].box == b[i].box) || a[i].points != b[i].points) return false;
  return true;
}

// Numbers the region lists ComputeVisibleRegions sees, across every step list, never twice.
std::atomic<uint64_t> g_region_generation{0};

void Append(std::vector<BuiltObject>& to, std::vector<BuiltObject> from) {
  for (BuiltObject& o : from) to.push_back(std::move(o));
}

// Depth of a profile at s on the non-vertical segment a-b, as 64-bit products truncated toward zero.
int32_t DepthOn(const Point& a, const Point& b, int64_t s) {
  if (a.x == b.x) return a.y;
  const int64_t num = s * (int64_t(a.y) - b.y) + int64_t(a.x) * b.y - int64_t(b.x) * a.y;
  return SaturateToInt32(num / (int64_t(a.x) - b.x));
}

// One left-to-right pass: a stretch that turns back beneath what was already walked is hidden until the
// profile comes out again, where the point of the emerging segment at the overhang's s replaces it.
std::vector<Point> HideFromLeft(const std::vector<Point>& in) {
  std::vector<Point> out;
  if (in.empty()) return out;
  out.push_back(in[0]);
  int64_t max_s = in[0].x;
  bool hidden = false, above = false;
  for (size_t i = 1; i < in.size(); ++i) {
    const Point& p = in[i - 1];
    const Point& q = in[i];
    if (q.x >= max_s) {
      if (hidden && q.x > p.x) {
        const double f = double(max_s - p.x) / double(q.x - p.x);
        const Point e{int32_t(max_s), RoundToInt32(p.y + (double(q.y) - p.y) * f)};
        if (!(out.back() == e)) out.push_back(e);
      }
      hidden = above = false;
      if (!(out.back() == q)) out.push_back(q);
      max_s = q.x;
      continue;
    }
    if (hidden) continue;
    if (!above) {
      // The first step back: beneath the walked surface when the profile turns towards the material
      // (down, then back), above it when it turns away (up, then back; the other pass sees that one).
      const Point& o = i >= 2 ? in[i - 2] : p;
      const int64_t d1s = int64_t(p.x) - o.x, d1z = int64_t(p.y) - o.y;
      const int64_t d2s = int64_t(q.x) - p.x, d2z = int64_t(q.y) - p.y;
      const int64_t cross = d1s * d2z - d1z * d2s;
      if (cross >= 0) {
        hidden = true;
        continue;
      }
      above = true;
    }
    out.push_back(q);
  }
  return out;
}

std::vector<Point> Mirrored(const std::vector<Point>& in) {
  std::vector<Point> out(in.rbegin(), in.rend());
  for (Point& p : out) p.x = p.x == INT32_MIN ? INT32_MAX : -p.x;
  return out;
}

// Whether a point occurs twice among the `count` points at `p`.
bool RepeatsAPoint(const Point* p, size_t count) {
  // A walk whose s never goes back (a side, mostly) can meet a point again only along one vertical.
  size_t back = 1;
  while (back < count && p[back].x >= p[back - 1].x) ++back;
  if (back >= count) {
    std::vector<int32_t> z;
    for (size_t a = 0, b; a < count; a = b) {
      for (b = a + 1; b < count && p[b].x == p[a].x;) ++b;
      if (b - a < 2) continue;
      z.clear();
      for (size_t i = a; i < b; ++i) z.push_back(p[i].y);
      std::sort(z.begin(), z.end());
      if (std::adjacent_find(z.begin(), z.end()) != z.end()) return true;
    }
    return false;
  }
  std::vector<uint64_t> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = uint64_t(uint32_t(p[i].x)) << 32 | uint32_t(p[i].y);
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

bool IsVertical(const Point& a, const Point& b) { return a.x == b.x && a.y != b.y; }

// The first region reaching the bulk, else the first.
const BuiltObject* MainRegion(const std::vector<BuiltObject>& regions) {
  for (const BuiltObject& r : regions)
    if (IsAttached(r)) return &r;
  return regions.empty() ? nullptr : &regions.front();
}

// Loose pieces get the material under their upper side, so they hide what lies beneath them.
void AddCompanions(std::vector<BuiltObject>& rest) {
  const size_t n = rest.size();
  for (size_t i = 0; i < n; ++i)
    if (!IsAttached(rest[i])) {
      std::vector<Point> chain;
      AppendUpperChain(rest[i], chain);
      if (chain.size() >= 2) rest.push_back(BelowProfileRegion(chain));
    }
  if (rest.size() > 1) rest = Union(rest);
}

std::vector<Point> UpperChains(const std::vector<BuiltObject>& regions) {
  std::vector<Point> profile;
  for (const BuiltObject& r : regions) AppendUpperChain(r, profile);
  return profile;
}

void EndWithoutChange(const ProcessStep& prev, ProcessStep& step) {
  step.profile = prev.profile;
  step.regions.clear();
}

// The material an etch of depth d with walls of offset wl/wr takes within [t, u] of the shadow-free
// profile p: one band piece per segment, the outward wall triangles, less the wedges inward walls keep.
void EtchOpening(const std::vector<Point>& p, int64_t t, int64_t u, int32_t d, int64_t w,
                 std::vector<BuiltObject>& pieces, std::vector<BuiltObject>& kept) {
  const int64_t first_s = p.front().x, last_s = p.back().x;
  if (u <= first_s || t >= last_s) return;
  t = std::max(t, first_s);
  u = std::min(u, last_s);
  if (t >= u) return;
  // The profile runs left to right: the segments holding t and u are found by bisection.
  const auto by_s = [](const Point& q, int64_t s) { return q.x < s; };
  const size_t after_t = size_t(std::upper_bound(p.begin(), p.end(), t, [](int64_t s, const Point& q) { return s < q.x; }) - p.begin());
  const size_t at_u = size_t(std::lower_bound(p.begin(), p.end(), u, by_s) - p.begin());
  if (after_t == 0 || after_t >= p.size() || at_u == 0 || at_u >= p.size()) return;
  const size_t it = after_t - 1, iu = at_u - 1;
  if (iu < it) return;
  const int32_t zt = t == first_s ? p.front().y : DepthOn(p[it], p[it + 1], t);
  const int32_t zu = u == last_s ? p.back().y : DepthOn(p[iu], p[iu + 1], u);
  const int64_t wl = t == first_s ? 0 : w, wr = u == last_s ? 0 : w;
  int64_t deepest = 0;
  for (size_t i = it; i <= iu; ++i) {
    const Point &a = p[i], &b = p[i + 1];
    if (a.x >= b.x) continue;
    const int32_t sa = int32_t(std::max<int64_t>(a.x, t)), sb = int32_t(std::min<int64_t>(b.x, u));
    if (sa >= sb) continue;
    const int32_t za = sa == a.x ? a.y : (sa == t ? zt : DepthOn(a, b, sa));
    const int32_t zb = sb == b.x ? b.y : (sb == u ? zu : DepthOn(a, b, sb));
    pieces.push_back(MakePolygon({{sa, za}, {sb, zb}, {sb, SaturateToInt32(int64_t(zb) + d)}, {sa, SaturateToInt32(int64_t(za) + d)}}));
    deepest = std::max<int64_t>(deepest, std::max(za, zb) + int64_t(d));
  }
  auto wall = [&](int64_t s, int32_t z, int64_t offset, int sign) {
    // sign +1: the left wall (material on its left), -1: the right wall.
    if (offset < 0) {
      pieces.push_back(MakePolygon({{int32_t(s), z},
                                    {SaturateToInt32(s + sign * offset), SaturateToInt32(int64_t(z) + d)},
                                    {int32_t(s), SaturateToInt32(int64_t(z) + d)}}));
    } else if (offset > 0) {
      const int64_t k = std::max<int64_t>(1, (deepest - z + d) / d + 1);
      kept.push_back(MakePolygon({{int32_t(s), z},
                                  {SaturateToInt32(s + sign * offset * k), SaturateToInt32(int64_t(z) + int64_t(d) * k)},
                                  {int32_t(s), SaturateToInt32(int64_t(z) + int64_t(d) * k)}}));
    }
  };
  wall(t, zt, wl, +1);
  wall(u, zu, wr, -1);
}

// The material an etch of `step` takes from below prev's surface, into `removed` (its pieces, not yet
// merged), and that material, into `below`. False when it takes nothing.
bool EtchTaken(const ProcessStep& prev, const ProcessStep& step, std::vector<BuiltObject>& removed, BuiltObject& below) {
  const std::vector<Point> p = RemoveShadowedProfile(prev.profile);
  const int32_t d = int32_t(std::min<double>(step.depth * 1000.0 + 0.5, 2147483647.0));
  const double angle = step.angle;
  if (p.size() < 2 || d <= 0 || !(angle >= 0.0001) || !(angle < 180)) return false;
  int64_t w = 0;
  if (std::fabs(angle - 90) >= 0.0001) {
    const double offset = d / std::tan(angle * 0.017453292519943295);
    if (!(std::fabs(offset) < 2147483647.0)) return false;
    w = RoundSigned(offset);
  }
  const int64_t uc = RoundSigned(double(step.undercut) * 1000.0);
  // Each opening's pieces are its own: with inward walls each takes a subtraction of its wedges, and
  // those run side by side, their pieces then gathered in the openings' order.
  const size_t count = step.openings.size() / 2;
  std::vector<std::vector<BuiltObject>> taken(count);
  platform::ParallelFor(
      count,
      [&](size_t n) {
        const int64_t t = RoundToInt(step.openings[2 * n] * 1000) - uc;
        const int64_t u = RoundToInt(step.openings[2 * n + 1] * 1000 + double(uc));
        std::vector<BuiltObject> own, kept;
        EtchOpening(p, t, u, d, w, own, kept);
        // An inward wall's wedge belongs to its own opening only.
        taken[n] = kept.empty() || own.empty() ? std::move(own) : Minus(own, kept);
      },
      w > 0 && count >= 256 ? 0 : 1);
  std::vector<BuiltObject> pieces;
  for (std::vector<BuiltObject>& own : taken) Append(pieces, std::move(own));
  if (pieces.empty()) return false;
  std::vector<BuiltObject> e = pieces.size() > 1 ? Union(pieces) : pieces;
  below = BelowProfileRegion(prev.profile);
  // The pieces of E are apart, so one intersection gives each piece's part under the surface.
  removed = AndWith(e, below);
  return true;
}

// What the etch leaves of the material below the surface: the part attached to the bulk into `rest`,
// and the pieces it cuts off (in the order the subtraction gives them) into `loose`.
void SplitRest(const BuiltObject& below, const std::vector<BuiltObject>& removed, std::vector<BuiltObject>& rest,
               std::vector<BuiltObject>& loose) {
  rest = Minus({below}, removed);
  for (auto it = rest.begin(); it != rest.end();) {
    if (!IsAttached(*it)) {
      loose.push_back(std::move(*it));
      it = rest.erase(it);
    } else {
      ++it;
    }
  }
}

// EtchTaken, then the material it leaves attached to the bulk into `rest`; material cut off from the
// bulk goes with the etched material.
bool EtchMaterial(const ProcessStep& prev, const ProcessStep& step, std::vector<BuiltObject>& removed,
                  std::vector<BuiltObject>& rest) {
  BuiltObject below;
  if (!EtchTaken(prev, step, removed, below)) return false;
  std::vector<BuiltObject> loose;
  SplitRest(below, removed, rest, loose);
  Append(removed, std::move(loose));
  return true;
}

std::vector<BuiltObject> Merged(std::vector<BuiltObject> removed) {
  return removed.size() > 1 ? Union(removed) : removed;
}

// The etched surface: what the etch leaves, less the cavities of the releases before it, loose pieces
// with the material under them.
void SetEtchedSurface(ProcessStep& step, std::vector<BuiltObject> rest, const ProcessStepList& steps, size_t index) {
  std::vector<BuiltObject> cavities;
  for (size_t k = 0; k < index && k < steps.size(); ++k)
    if (steps[k]->operation == kProcessRelease) cavities.insert(cavities.end(), steps[k]->regions.begin(), steps[k]->regions.end());
  rest = Minus(rest, cavities);
  AddCompanions(rest);
  step.profile = UpperChains(rest);
}

// Whether the film deposited by steps[k] keeps an implant of `terms` out.
bool BlocksImplant(const ProcessStep& s, const std::vector<MaskTerm>& terms) {
  if (s.operation != kProcessDeposit) return false;
  bool blocks = platform::EqualsNoCase(s.layer, "oxidation") || platform::EqualsNoCase(s.layer, "CVD") || s.layer == "~";
  for (const MaskTerm& t : terms) blocks = blocks || platform::EqualsNoCase(s.layer, t.layer);
  return blocks;
}

// Views of the regions of the films before steps[index] that keep the implant `step` out.
std::vector<BoolOutline> BlockingFilms(const ProcessStep& step, const ProcessStepList& steps, size_t index,
                                       const LayerLookup& is_layer, const std::function<void(size_t)>& ready) {
  const std::vector<MaskTerm> terms = SplitMaskTerms(step.mask, is_layer);
  std::vector<BoolOutline> blocking;
  for (size_t k = 1; k < index && k < steps.size(); ++k) {
    const ProcessStep& s = *steps[k];
    if (!BlocksImplant(s, terms)) continue;
    if (ready) ready(k);
    for (const BuiltObject& o : s.regions) blocking.push_back(View(o));
  }
  return blocking;
}

// The implant's material: what an etch of its depth would take, less the films before it that block it.
// `ready(k)` returns once steps[k]'s regions are complete.
std::vector<BuiltObject> ImplantRegions(const ProcessStep& prev, const ProcessStep& step, const ProcessStepList& steps,
                                        size_t index, const LayerLookup& is_layer, const std::function<void(size_t)>& ready) {
  std::vector<BuiltObject> removed;
  BuiltObject below;
  if (!EtchTaken(prev, step, removed, below)) return {};
  // Whether the etch cuts pieces off the bulk (they would join its material) is found beside the
  // subtraction of the blocking films, which starts at once from the material as taken: an etch seldom
  // cuts a piece off, and when it does the subtraction is run again with the pieces.
  std::vector<BuiltObject> rest, loose;
  platform::CBackgroundJob split([&] { SplitRest(below, removed, rest, loose); });
  const std::vector<BoolOutline> blocking = BlockingFilms(step, steps, index, is_layer, ready);
  // One call: split over columns of the cut, the regions differ from its wherever the engine's
  // subtraction goes wrong, which depends on what else a call holds (xsection_bench --split-check).
  const auto implanted = [&](const std::vector<BuiltObject>& taken) { return MergedLessByColumns(taken, blocking, 1); };
  std::vector<BuiltObject> regions = implanted(removed);
  split.Wait();
  if (!loose.empty()) {
    Append(removed, std::move(loose));
    regions = implanted(removed);
  }
  return regions;
}

// The deposit's new surface into step.profile; `objects` and `below` are what its regions are made of.
void DepositSurface(const ProcessStep& prev, ProcessStep& step, std::vector<BuiltObject>& objects, BuiltObject& below) {
  const int32_t d = TruncToInt32(double(step.depth) * 1000 + 0.5);
  const std::vector<Point> free = RemoveShadowedProfile(prev.profile);
  objects.clear();
  for (size_t i = 0; i + 1 < free.size(); ++i) {
    const Point &a = free[i], &b = free[i + 1];
    if (IsVertical(a, b) || a == b) continue;
    objects.push_back(MakePolygon({a, b, {b.x, SaturateToInt32(int64_t(b.y) - d)}, {a.x, SaturateToInt32(int64_t(a.y) - d)}}));
  }
  below = BelowProfileRegion(prev.profile);
  objects.push_back(below);
  if (objects.size() > 1) objects = Union(objects);
  SplitAndMergeRegions(objects);
  step.profile.clear();
  if (const BuiltObject* main = MainRegion(objects)) AppendUpperChain(*main, step.profile);
}

}  // namespace

namespace {

// Outlines with more points than this are cut at a column's edges; smaller ones go whole to every
// column they meet.
constexpr int32_t kCutOutlinePoints = 64;

// Whether the outline's edges crossing x = s (strictly between their ends) cross it at whole
// coordinates, so that cutting it there moves no side.
bool CrossesAtWholePoints(const BoolOutline& o, int64_t s) {
  for (int32_t i = 0; i + 1 < o.count; ++i) {
    const Point &a = o.points[i], &b = o.points[i + 1];
    if (!((a.x < s && s < b.x) || (b.x < s && s < a.x))) continue;
    if (a.y == b.y) continue;
    const __int128 num = __int128(s - a.x) * (int64_t(b.y) - a.y);
    if (num % (int64_t(b.x) - a.x) != 0) return false;
  }
  return true;
}

// The closed point list `in` kept where x >= s (`right`) or x <= s, as one closed list; the part's
// pieces are joined along x = s by runs of no width. Every crossing is at whole coordinates.
void KeepSide(const std::vector<Point>& in, int64_t s, bool right, std::vector<Point>& out) {
  out.clear();
  const size_t n = in.size() >= 2 && in.front() == in.back() ? in.size() - 1 : in.size();
  const auto inside = [&](const Point& p) { return right ? p.x >= s : p.x <= s; };
  const auto push = [&](const Point& p) {
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  };
  for (size_t i = 0; i < n; ++i) {
    const Point& a = in[i];
    const Point& b = in[(i + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia != ib) {
      const __int128 num = __int128(s - a.x) * (int64_t(b.y) - a.y);
      push({int32_t(s), int32_t(a.y + int64_t(num / (int64_t(b.x) - a.x)))});
    }
    if (ib) push(b);
  }
  while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  if (!out.empty()) out.push_back(out.front());
}

}  // namespace

std::vector<BuiltObject> MergedLessByColumns(const std::vector<BuiltObject>& taken, const std::vector<BoolOutline>& blocking,
                                             size_t parts) {
  const auto whole = [&] {
    std::vector<BuiltObject> regions = taken.size() > 1 ? Union(taken) : taken;
    if (!regions.empty() && !blocking.empty()) regions = Minus(regions, blocking, blocking.size());
    return regions;
  };
  const size_t n = taken.size();
  if (parts < 2 || n < 2 * parts || blocking.empty()) return whole();
  // The objects by their left end; a gap follows position i when every object up to it ends before
  // the next begins, with room for a column edge strictly between.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return taken[a].box.left < taken[b].box.left; });
  std::vector<int64_t> reach(n);  // the rightmost end of the objects up to each position
  for (size_t i = 0; i < n; ++i) reach[i] = std::max<int64_t>(i ? reach[i - 1] : INT64_MIN, taken[order[i]].box.right);
  struct Candidate {
    size_t after;  // the last position left of the edge
    int64_t s;
    bool whole_points = true;
  };
  std::vector<Candidate> candidates;
  for (size_t j = 1; j < parts; ++j) {
    size_t tried = 0;
    for (size_t i = std::max<size_t>(j * n / parts, 1) - 1; i + 1 < n && tried < 4; ++i) {
      const int64_t next = taken[order[i + 1]].box.left;
      if (reach[i] + 1 >= next) continue;
      if (candidates.empty() || candidates.back().after < i) candidates.push_back({i, (reach[i] + next) / 2});
      ++tried;
    }
  }
  // A column edge is kept only where every long outline crossing it does so at whole coordinates.
  for (const BoolOutline& o : blocking) {
    if (o.kind == kOutlineRectangle || o.count <= kCutOutlinePoints) continue;
    for (Candidate& c : candidates)
      if (c.whole_points && o.box.left < c.s && c.s < o.box.right) c.whole_points = CrossesAtWholePoints(o, c.s);
  }
  // Every column holds two objects at least: the engine merges no single outline.
  std::vector<Candidate> edges;
  for (size_t j = 1, k = 0; j < parts; ++j) {
    const size_t start = edges.empty() ? 0 : edges.back().after + 1;
    while (k < candidates.size() && (!candidates[k].whole_points || candidates[k].after + 1 < j * n / parts ||
                                     candidates[k].after < start + 1 || candidates[k].after + 3 > n))
      ++k;
    if (k < candidates.size()) edges.push_back(candidates[k++]);
  }
  if (edges.empty()) return whole();
  const size_t columns = edges.size() + 1;
  std::vector<std::vector<BuiltObject>> out(columns);
  platform::ParallelFor(columns, [&](size_t c) {
    const size_t from = c == 0 ? 0 : edges[c - 1].after + 1;
    const size_t to = c + 1 == columns ? n : edges[c].after + 1;
    std::vector<size_t> members(order.begin() + std::ptrdiff_t(from), order.begin() + std::ptrdiff_t(to));
    std::sort(members.begin(), members.end());
    std::vector<BuiltObject> objects;
    objects.reserve(members.size());
    for (size_t m : members) objects.push_back(taken[m]);
    std::vector<BuiltObject> regions = Union(objects);
    if (regions.empty()) return;
    const bool cut_left = c > 0, cut_right = c + 1 < columns;
    const int64_t sl = cut_left ? edges[c - 1].s : INT64_MIN, sr = cut_right ? edges[c].s : INT64_MAX;
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (size_t m : members) lo = std::min<int64_t>(lo, taken[m].box.left), hi = std::max<int64_t>(hi, taken[m].box.right);
    // The blocking outlines meeting the column's objects, in their order; long ones reaching past an
    // edge are cut there (what lies beyond holds none of the column's objects).
    std::vector<BoolOutline> meeting;
    std::vector<std::vector<Point>> cut_points;
    std::vector<size_t> cut_index;
    std::vector<Point> whole_list, half;
    for (const BoolOutline& o : blocking) {
      if (o.box.right < lo || o.box.left > hi) continue;
      const bool past_left = o.box.left < sl, past_right = o.box.right > sr;
      if (o.kind == kOutlineRectangle || o.count <= kCutOutlinePoints || (!past_left && !past_right)) {
        meeting.push_back(o);
        continue;
      }
      whole_list.assign(o.points, o.points + o.count);
      if (past_left) {
        KeepSide(whole_list, sl, true, half);
        whole_list.swap(half);
      }
      if (past_right) {
        KeepSide(whole_list, sr, false, half);
        whole_list.swap(half);
      }
      if (whole_list.size() < 4) continue;
      BoolOutline piece;
      piece.kind = kOutlinePolygon;
      piece.box = kEmptyBox;
      for (const Point& q : whole_list) GrowBox(piece.box, q.x, q.y);
      cut_index.push_back(meeting.size());
      meeting.push_back(piece);
      cut_points.push_back(std::move(whole_list));
      whole_list = {};
    }
    for (size_t i = 0; i < cut_index.size(); ++i) {
      meeting[cut_index[i]].points = cut_points[i].data();
      meeting[cut_index[i]].count = int32_t(cut_points[i].size());
    }
    out[c] = meeting.empty() ? std::move(regions) : Minus(regions, meeting, meeting.size());
  });
  std::vector<BuiltObject> regions;
  for (std::vector<BuiltObject>& part : out) Append(regions, std::move(part));
  return regions;
}

bool ImplantOperands(const ProcessStepList& steps, size_t index, const LayerLookup& is_layer, std::vector<BuiltObject>& taken,
                     std::vector<BoolOutline>& blocking) {
  taken.clear();
  blocking.clear();
  if (index == 0 || index >= steps.size() || steps[index]->operation != kProcessImplant) return false;
  const ProcessStep &prev = *steps[index - 1], &step = *steps[index];
  BuiltObject below;
  if (!EtchTaken(prev, step, taken, below)) return false;
  std::vector<BuiltObject> rest, loose;
  SplitRest(below, taken, rest, loose);
  Append(taken, std::move(loose));
  blocking = BlockingFilms(step, steps, index, is_layer, nullptr);
  return true;
}

bool DrawsRegions(const ProcessStepList& steps, size_t index) {
  if (index == 0) return index < steps.size();
  const int32_t op = index < steps.size() ? steps[index]->operation : -1;
  return op == kProcessDeposit || op == kProcessImplant;
}

SectionPlane MakeSectionPlane(const ProcessStepList& steps, float total_thickness, const CutLine& line, int32_t s0,
                              int32_t s1) {
  SectionPlane plane;
  plane.T = TruncToInt32(double(total_thickness) * 1000 + 0.5);
  plane.S = steps.empty() ? 0 : TruncToInt32(double(steps[0]->depth) * 1000 + 0.5);
  plane.c = line.Coordinate();
  plane.s0 = s0;
  plane.s1 = s1;
  return plane;
}

BuiltObject BelowProfileRegion(const std::vector<Point>& profile) {
  std::vector<Point> pts;
  pts.reserve(profile.size() + 3);
  for (const Point& q : profile)
    if (pts.empty() || !(pts.back() == q)) pts.push_back(q);
  if (pts.empty()) return MakePolygon({});
  const Point first = pts.front();
  pts.push_back({pts.back().x, kInfiniteDepth});
  pts.push_back({first.x, kInfiniteDepth});
  // Repeated and collinear vertices out (the closing vertex is added by MakePolygon).
  std::vector<Point> clean;
  for (const Point& q : pts) {
    if (!clean.empty() && clean.back() == q) continue;
    while (clean.size() >= 2) {
      const Point& a = clean[clean.size() - 2];
      const Point& b = clean.back();
      const int64_t cross = (int64_t(b.x) - a.x) * (int64_t(q.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(q.x) - a.x);
      const int64_t dot = (int64_t(b.x) - a.x) * (int64_t(q.x) - b.x) + (int64_t(b.y) - a.y) * (int64_t(q.y) - b.y);
      if (cross == 0 && dot >= 0)
        clean.pop_back();
      else
        break;
    }
    clean.push_back(q);
  }
  while (clean.size() > 1 && clean.back() == clean.front()) clean.pop_back();
  return MakePolygon(std::move(clean));
}

std::vector<Point> RemoveShadowedProfile(const std::vector<Point>& profile) {
  return Mirrored(HideFromLeft(Mirrored(HideFromLeft(profile))));
}

void AppendUpperChain(const BuiltObject& region, std::vector<Point>& profile) {
  if (region.kind == kOutlineRectangle) {
    profile.push_back({region.box.left, region.box.bottom});
    profile.push_back({region.box.right, region.box.bottom});
    return;
  }
  const std::vector<Point>& pts = region.points;
  size_t n = pts.size();
  if (n >= 2 && pts.front() == pts.back()) --n;
  if (n < 2) return;
  size_t start = 0, end = 0;
  for (size_t i = 1; i < n; ++i) {
    if (pts[i].x < pts[start].x || (pts[i].x == pts[start].x && pts[i].y < pts[start].y)) start = i;
    if (pts[i].x > pts[end].x || (pts[i].x == pts[end].x && pts[i].y < pts[end].y)) end = i;
  }
  const bool forward = BooleanEngine::IsPointListCounterClockwise(region.points.data(), int(region.points.size()));
  // Most sides repeat no vertex: the walk is taken as it goes, and traced again only when one does.
  const size_t first = profile.size();
  for (size_t i = start, steps = 0; steps <= n; ++steps) {
    profile.push_back(pts[i]);
    if (i == end) break;
    i = forward ? (i + 1) % n : (i + n - 1) % n;
  }
  if (!RepeatsAPoint(profile.data() + first, profile.size() - first)) return;
  profile.resize(first);
  std::vector<Point> chain;
  std::map<std::pair<int32_t, int32_t>, size_t> at;
  for (size_t i = start, steps = 0; steps <= n; ++steps) {
    const Point& q = pts[i];
    auto found = at.find({q.x, q.y});
    if (found != at.end()) {
      // Back at a vertex of the chain: the loop in between (a cut and its hole) is no part of the side.
      for (size_t k = found->second + 1; k < chain.size(); ++k) at.erase({chain[k].x, chain[k].y});
      chain.resize(found->second + 1);
    } else {
      at[{q.x, q.y}] = chain.size();
      chain.push_back(q);
    }
    if (i == end) break;
    i = forward ? (i + 1) % n : (i + n - 1) % n;
  }
  profile.insert(profile.end(), chain.begin(), chain.end());
}

void SplitAndMergeRegions(std::vector<BuiltObject>& regions) {
  const size_t n = regions.size();
  for (size_t r = 0; r < n; ++r) {
    if (regions[r].kind == kOutlineRectangle) continue;
    std::vector<Point> pts = regions[r].points;
    if (pts.size() >= 2 && pts.front() == pts.back()) pts.pop_back();
    if (!RepeatsAPoint(pts.data(), pts.size())) continue;
    std::map<std::pair<int32_t, int32_t>, size_t> seen;
    for (size_t i = 0; i < pts.size(); ++i) {
      auto [it, fresh] = seen.emplace(std::make_pair(pts[i].x, pts[i].y), i);
      if (!fresh) {
        std::vector<Point> loop(pts.begin() + std::ptrdiff_t(it->second), pts.begin() + std::ptrdiff_t(i));
        if (loop.size() >= 3) regions.push_back(MakePolygon(std::move(loop)));
        it->second = i;
      }
    }
  }
  if (regions.size() > 1) regions = Union(regions);
}

void Deposit(const ProcessStep& prev, ProcessStep& step) {
  std::vector<BuiltObject> objects;
  BuiltObject below;
  DepositSurface(prev, step, objects, below);
  step.regions = Minus(objects, {below});
}

void Etch(const ProcessStep& prev, ProcessStep& step, const ProcessStepList& steps, size_t index) {
  step.regions.clear();
  std::vector<BuiltObject> removed, rest;
  if (!EtchMaterial(prev, step, removed, rest)) return EndWithoutChange(prev, step);
  step.regions = Merged(std::move(removed));
  SetEtchedSurface(step, std::move(rest), steps, index);
}

void ImplantDiffuse(const ProcessStep& prev, ProcessStep& step, const ProcessStepList& steps, size_t index,
                    const LayerLookup& is_layer) {
  step.regions = ImplantRegions(prev, step, steps, index, is_layer, nullptr);
  step.profile = prev.profile;
}

void Release(ProcessStepList& steps, size_t index) {
  if (index == 0 || index >= steps.size()) return;
  ProcessStep& step = *steps[index];
  const ProcessStep& prev = *steps[index - 1];
  // Only the released layer's visible material is needed: the other steps' subtractions are not run.
  const auto released = [&](size_t k) { return DrawsRegions(steps, k) && platform::EqualsNoCase(steps[k]->layer, step.layer); };
  ComputeVisibleRegions(steps, index, nullptr, released);
  std::vector<BuiltObject> sacrificial;
  for (size_t k = 0; k < index; ++k) {
    ProcessStep& s = *steps[k];
    if (released(k))
      for (std::vector<Point>& loop : s.visible_loops) sacrificial.push_back(MakePolygon(loop));
    s.visible_loops.clear();
  }
  step.regions = sacrificial;
  std::vector<BuiltObject> rest = Minus({BelowProfileRegion(prev.profile)}, sacrificial);
  AddCompanions(rest);
  SplitAndMergeRegions(rest);
  step.profile = UpperChains(rest);
}

void ComputeVisibleRegions(ProcessStepList& steps, size_t count, Rect* extent,
                           const std::function<bool(size_t)>& wanted) {
  // The steps' own records, lent to the search and given back however it ends.
  VisibleSearch search;
  search.memos.resize(steps.size());
  search.loops.resize(steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    search.memos[k] = std::move(steps[k]->visible_memo);
    search.loops[k] = std::move(steps[k]->visible_loops);
  }
  struct GiveBack {
    ProcessStepList& steps;
    VisibleSearch& search;
    ~GiveBack() {
      for (size_t k = 0; k < steps.size(); ++k) {
        steps[k]->visible_memo = std::move(search.memos[k]);
        steps[k]->visible_loops = std::move(search.loops[k]);
      }
    }
  } give_back{steps, search};
  ComputeVisibleRegions(std::as_const(steps), count, search, extent, wanted);
}

void ComputeVisibleRegions(const ProcessStepList& steps, size_t count, VisibleSearch& search, Rect* extent,
                           const std::function<bool(size_t)>& wanted) {
  count = std::min(count, steps.size());
  search.memos.resize(steps.size());
  search.loops.resize(steps.size());
  // Each step's regions as this computation sees them, numbered anew when they are not what it saw
  // last time: a step's visible part found before is taken again only when its own regions and those of
  // every step hiding it, in the same order, are exactly what that computation subtracted.
  for (size_t k = 0; k < count; ++k) {
    const ProcessStep& s = *steps[k];
    ProcessStep::VisibleMemo& memo = search.memos[k];
    if (memo.generation != 0 && SameOutlines(memo.regions_seen, s.regions)) continue;
    memo = {};
    memo.regions_seen = s.regions;
    memo.generation = ++g_region_generation;
  }
  // Walking back, each drawn step is hidden by the occluding material of the steps above it: as that
  // set only grows, step k's part of it is a prefix of the whole list. The subtractions are independent
  // of each other and run side by side, each with exactly the outlines it would get in turn.
  std::vector<BoolOutline> occluding;  // views of the steps' own regions
  std::vector<std::pair<size_t, uint64_t>> occluders;  // the steps whose regions `occluding` holds, in turn
  struct Drawn {
    size_t step;
    size_t hidden_by;  // the prefix of `occluding` above the step
    size_t steps_above;  // ... and of `occluders`
  };
  std::vector<Drawn> drawn;
  const auto occlude = [&](size_t k) {
    const ProcessStep& s = *steps[k];
    for (const BuiltObject& o : s.regions) occluding.push_back(View(o));
    occluders.emplace_back(k, search.memos[k].generation);
  };
  for (size_t k = count; k-- > 0;) {
    const ProcessStep& s = *steps[k];
    search.loops[k].clear();
    const int32_t operation = k == 0 ? kProcessDeposit : s.operation;
    if (operation == kProcessEtch) {
      occlude(k);
      continue;
    }
    if (operation == kProcessRelease) continue;
    bool released = false;
    for (size_t j = k + 1; j < count; ++j)
      released = released || (steps[j]->operation == kProcessRelease && platform::EqualsNoCase(steps[j]->layer, s.layer));
    if (released) {
      occlude(k);
      continue;
    }
    if (!wanted || wanted(k)) drawn.push_back({k, occluding.size(), occluders.size()});
    if (operation == kProcessImplant) occlude(k);
  }
  const auto reusable = [&](const Drawn& d) {
    const ProcessStep::VisibleMemo& memo = search.memos[d.step];
    return memo.has_visible && memo.hidden_by.size() == d.steps_above &&
           std::equal(memo.hidden_by.begin(), memo.hidden_by.end(), occluders.begin());
  };
  std::vector<size_t> to_compute;
  size_t work = 0;
  for (size_t i = 0; i < drawn.size(); ++i)
    if (drawn[i].hidden_by != 0 && !reusable(drawn[i])) {
      to_compute.push_back(i);
      work += drawn[i].hidden_by;
    }
  std::vector<std::vector<BuiltObject>> computed(to_compute.size());
  // The deepest steps are hidden by the most: they go first. A small section is not worth the threads.
  platform::ParallelFor(
      to_compute.size(),
      [&](size_t i) {
        const size_t n = to_compute.size() - 1 - i;
        const Drawn& d = drawn[to_compute[n]];
        computed[n] = Minus(steps[d.step]->regions, occluding, d.hidden_by);
      },
      work < 2000 ? 1 : 0);
  for (size_t n = 0; n < to_compute.size(); ++n) {
    const Drawn& d = drawn[to_compute[n]];
    ProcessStep::VisibleMemo& memo = search.memos[d.step];
    memo.visible = std::move(computed[n]);
    memo.hidden_by.assign(occluders.begin(), occluders.begin() + std::ptrdiff_t(d.steps_above));
    memo.has_visible = true;
  }
  for (const Drawn& d : drawn) {
    const bool whole = d.hidden_by == 0;
    for (const BuiltObject& r : whole ? steps[d.step]->regions : search.memos[d.step].visible) {
      std::vector<Point> loop;
      if (r.kind == kOutlineRectangle) {
        const Rect& b = r.box;
        loop = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
      } else {
        loop = r.points;
      }
      if (whole && extent)
        for (const Point& q : loop) GrowBox(*extent, q.x, q.y);
      search.loops[d.step].push_back(std::move(loop));
    }
  }
}

void Simulate(ProcessStepList& steps, const SectionPlane& plane, const CutLine& line, const std::vector<CutShape>& shapes,
              const LayerLookup& is_layer) {
  if (steps.empty()) return;
  for (auto& s : steps) s->ClearWorkingLists();
  ProcessStep& first = *steps[0];
  first.regions.push_back(MakeRect(plane.s0, plane.T - plane.S, plane.s1, plane.T));
  first.profile = {{plane.s0, plane.T - plane.S}, {plane.s1, plane.T - plane.S}};
  const double r0 = plane.s0 * 0.001, r1 = plane.s1 * 0.001;
  // A step's regions are read only by the implants after it (their blocking films), by a release and
  // by the pages, never by the next surface: each is finished on a thread of its own while the next
  // steps go on, with exactly the operands it would get in turn. A job is waited for before its
  // regions are read; later jobs go first at the end, as they may be waiting for earlier ones.
  std::vector<std::unique_ptr<platform::CBackgroundJob>> filling(steps.size());
  const auto ready = [&filling](size_t k) {
    if (filling[k]) filling[k]->Wait();
  };
  struct Joined {
    std::vector<std::unique_ptr<platform::CBackgroundJob>>& jobs;
    ~Joined() {
      for (size_t k = jobs.size(); k-- > 0;) jobs[k].reset();
    }
  } joined{filling};
  const auto ready_all = [&] {
    for (size_t k = 0; k < filling.size(); ++k) ready(k);
  };
  for (size_t i = 1; i < steps.size(); ++i) {
    ProcessStep& step = *steps[i];
    const ProcessStep& prev = *steps[i - 1];
    if (step.operation != kProcessDeposit) step.openings = MaskOpenings(step.mask, shapes, line, r0, r1, is_layer);
    switch (step.operation) {
      case kProcessDeposit: {
        auto objects = std::make_shared<std::vector<BuiltObject>>();
        auto below = std::make_shared<BuiltObject>();
        DepositSurface(prev, step, *objects, *below);
        filling[i] = std::make_unique<platform::CBackgroundJob>([&step, objects, below] {
          step.regions = Minus(*objects, {*below});
        });
        break;
      }
      case kProcessEtch: {
        step.regions.clear();
        auto removed = std::make_shared<std::vector<BuiltObject>>();
        std::vector<BuiltObject> rest;
        if (!EtchMaterial(prev, step, *removed, rest)) {
          EndWithoutChange(prev, step);
          break;
        }
        filling[i] = std::make_unique<platform::CBackgroundJob>([&step, removed] { step.regions = Merged(std::move(*removed)); });
        SetEtchedSurface(step, std::move(rest), steps, i);
        break;
      }
      case kProcessImplant:
        step.profile = prev.profile;
        filling[i] = std::make_unique<platform::CBackgroundJob>([&steps, &step, &prev, &is_layer, &ready, i] {
          step.regions = ImplantRegions(prev, step, steps, i, is_layer, ready);
        });
        break;
      case kProcessRelease:
        ready_all();
        Release(steps, i);
        break;
      default: step.profile = prev.profile; break;
    }
  }
  ready_all();
}
