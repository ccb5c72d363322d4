#include "converter/dxf/dxf_link.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace converter {

namespace {

struct DPoint {
  double x, y;
};

int32_t Cut(double v) { return int32_t(std::trunc(v)); }

// The start and end points of the pool by grid cell: one flat array of entries grouped by cell (pool order
// within a group) and an open-addressing table from a cell's key to its group. The cells are four times
// the tolerance, so a search window mostly lies in one to four of them. Entries of used elements are
// dropped from a group as searches pass them.
class CEndGrid {
 public:
  CEndGrid(double tolerance, size_t n) : t_(tolerance), cell_(tolerance > 0 ? 4 * tolerance : 1e-6) {
    size_t capacity = 16;
    while (capacity < 4 * n) capacity *= 2;
    mask_ = capacity - 1;
    slots_.assign(capacity, Slot{});
  }

  // Files both points of elements 0 to n - 1, as the constructor's n. The table is touched at random,
  // so each step asks for the slot it needs some steps ahead.
  template <typename StartOf, typename EndOf>
  void Build(size_t n, StartOf start_of, EndOf end_of) {
    constexpr size_t kAhead = 16;
    const size_t m = 2 * n;
    auto point = [&](size_t i) { return i % 2 ? end_of(i / 2) : start_of(i / 2); };
    platform::LargeVector<uint32_t> slot_of(m);
    for (size_t i = 0; i < m; ++i) {
      const DPoint p = point(i);
      slot_of[i] = uint32_t(Home(Col(p.x), Col(p.y)));
    }
    for (size_t i = 0; i < m; ++i) {
      if (i + kAhead < m) __builtin_prefetch(&slots_[slot_of[i + kAhead]], 1);
      const DPoint p = point(i);
      const uint32_t s = Insert(slot_of[i], Key(Col(p.x), Col(p.y)));
      slot_of[i] = s;
      ++slots_[s].count;
    }
    uint32_t next = 0;
    for (Slot& s : slots_)
      if (s.count >= 0) s.start = next, next += uint32_t(s.count), s.count = 0;
    entries_.resize(m);
    for (size_t i = 0; i < m; ++i) {
      if (i + kAhead < m) __builtin_prefetch(&slots_[slot_of[i + kAhead]], 1);
      Slot& s = slots_[slot_of[i]];
      entries_[s.start + uint32_t(s.count++)] = {point(i), uint64_t(i)};
    }
  }

  // Asks for the table slot that a search at `q` starts from; with `group`, for the slot's entries too
  // (the slot having been asked for some time before).
  void Prefetch(DPoint q, bool group) {
    const int64_t x = Col(q.x - t_ * kWiden), y = Col(q.y - t_ * kWiden);
    if (!group) {
      __builtin_prefetch(&slots_[Home(x, y)]);
    } else if (const Slot* s = Lookup(x, y)) {
      __builtin_prefetch(&entries_[s->start]);
    }
  }

  // The first free element (lowest pool index) with its start within the tolerance of `q`, else the first
  // with its end there (`*by_end` then true); -1 when there is neither.
  template <typename IsFree>
  int64_t Find(DPoint q, IsFree is_free, bool* by_end) {
    int64_t best_start = -1, best_end = -1;
    const int64_t x0 = Col(q.x - t_ * kWiden), x1 = Col(q.x + t_ * kWiden);
    const int64_t y0 = Col(q.y - t_ * kWiden), y1 = Col(q.y + t_ * kWiden);
    for (int64_t cx = x0; cx <= x1; ++cx)
      for (int64_t cy = y0; cy <= y1; ++cy) {
        Slot* s = Lookup(cx, cy);
        if (!s) continue;
        Entry* v = entries_.data() + s->start;
        int32_t keep = 0;
        for (int32_t i = 0; i < s->count; ++i) {
          const Entry e = v[i];
          const int64_t element = int64_t(e.code / 2);
          if (!is_free(size_t(element))) continue;
          v[keep++] = e;
          if (std::fabs(e.p.x - q.x) > t_ || std::fabs(e.p.y - q.y) > t_) continue;
          int64_t& best = e.code % 2 ? best_end : best_start;
          if (best < 0 || element < best) best = element;
        }
        s->count = keep;
      }
    *by_end = best_start < 0;
    return best_start >= 0 ? best_start : best_end;
  }

 private:
  // A window a hair wider than the tolerance, so that rounding at a cell border drops no point.
  static constexpr double kWiden = 1.000001;
  struct Entry {
    DPoint p;
    uint64_t code;  // element * 2, + 1 for its end
  };
  // Groups are addressed with 32 bits: pools stay far below 2^31 elements (that would take hundreds of GB).
  struct Slot {
    uint64_t key = 0;
    uint32_t start = 0;
    int32_t count = -1;  // -1: an empty slot
  };
  int64_t Col(double v) const { return int64_t(std::floor(std::clamp(v / cell_, -4e18, 4e18))); }
  static uint64_t Key(int64_t x, int64_t y) { return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y); }
  // Runs of eight cells along x share a hashed home, so that the searches along a drawing's lines stay in
  // a few cache lines of the table.
  uint64_t Home(int64_t x, int64_t y) const {
    uint64_t k = Key(x >> 3, y);
    k ^= k >> 33, k *= 0xff51afd7ed558ccdull, k ^= k >> 33;
    return (k * 8 + uint64_t(x & 7)) & mask_;
  }
  uint32_t Insert(uint64_t home, uint64_t key) {
    for (uint64_t h = home;; h = (h + 1) & mask_) {
      Slot& s = slots_[h];
      if (s.count < 0) s.key = key, s.count = 0;
      if (s.key == key) return uint32_t(h);
    }
  }
  Slot* Lookup(int64_t x, int64_t y) {
    const uint64_t key = Key(x, y);
    for (uint64_t h = Home(x, y);; h = (h + 1) & mask_) {
      Slot& s = slots_[h];
      if (s.count < 0) return nullptr;
      if (s.key == key) return &s;
    }
  }
  double t_, cell_;
  uint64_t mask_ = 0;
  platform::LargeVector<Slot> slots_;
  platform::LargeVector<Entry> entries_;
};

// Appends a chain point: near repeats are left out, and a middle point on the line of its neighbours (a
// turn straight back included) is removed.
void PushChainPoint(std::vector<DPoint>* pts, DPoint p) {
  if (!pts->empty() && std::fabs(pts->back().x - p.x) < 1e-7 && std::fabs(pts->back().y - p.y) < 1e-7) return;
  pts->push_back(p);
  const size_t n = pts->size();
  if (n < 3) return;
  const DPoint a = (*pts)[n - 3], b = (*pts)[n - 2], c = (*pts)[n - 1];
  const double dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - b.x, dy2 = c.y - b.y;
  const bool v1 = dx1 == 0, v2 = dx2 == 0;
  const bool straight = (v1 && v2) || (!v1 && !v2 && dy1 / dx1 == dy2 / dx2);
  if (straight) pts->erase(pts->end() - 2);
}

}  // namespace

void ReduceDxfArcAngles(double* start, double* end) {
  const bool same = *start == *end;
  double sweep = std::fmod(*end - *start, 360.0);
  if (sweep <= 0) sweep += 360.0;
  *start = std::fmod(*start, 360.0);
  if (*start < 0) *start += 360.0;
  *end = same ? *start : *start + sweep;
}

std::vector<CPoint> DxfArcPoints(double cx, double cy, double radius, double start, double end, int resolution) {
  std::vector<CPoint> pts;
  if (start == end) return pts;
  ReduceDxfArcAngles(&start, &end);
  const int64_t n = int64_t((end - start) / std::max(1, resolution));
  auto at = [&](double deg) {
    const double a = deg * M_PI / 180.0;
    pts.push_back({Cut(cx + radius * std::cos(a)), Cut(cy + radius * std::sin(a))});
  };
  for (int64_t i = 0; i <= n; ++i) at(start + double(i) * resolution);
  at(end);
  return pts;
}

DxfLinkResult LinkDxfElements(const std::vector<DxfLinkElement>& pool, double tolerance, int arc_resolution,
                              bool by_scan) {
  DxfLinkResult result;
  const size_t n = pool.size();
  // Pool order: the last read element first.
  auto element = [&](size_t i) -> const DxfLinkElement& { return pool[n - 1 - i]; };
  std::vector<uint8_t> used(n, 0);
  auto start_of = [&](size_t i) { return DPoint{element(i).sx, element(i).sy}; };
  auto end_of = [&](size_t i) { return DPoint{element(i).ex, element(i).ey}; };
  auto is_free = [&](size_t i) { return !used[i]; };
  CEndGrid grid(tolerance, by_scan ? 0 : n);
  if (!by_scan) grid.Build(n, start_of, end_of);
  // The free element whose start (else, reversed, whose end) is nearest in pool order within reach.
  auto find = [&](DPoint q, bool* reversed) -> int64_t {
    if (!by_scan) return grid.Find(q, is_free, reversed);
    for (bool by_end : {false, true}) {
      *reversed = by_end;
      for (size_t i = 0; i < n; ++i) {
        if (used[i]) continue;
        const DPoint p = by_end ? end_of(i) : start_of(i);
        if (std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance) return int64_t(i);
      }
    }
    return -1;
  };
  const double step = arc_resolution * M_PI / 180.0;
  struct Link {
    size_t index;
    bool reversed;
  };
  std::vector<Link> chain;
  result.paths.reserve(n);  // at most one path per element; drawings of lines alone take them all
  for (size_t first = 0; first < n; ++first) {
    if (!by_scan && first + 16 < n) grid.Prefetch(end_of(first + 16), false);
    if (!by_scan && first + 8 < n) grid.Prefetch(end_of(first + 8), true);
    if (used[first]) continue;
    used[first] = 1;
    chain.assign(1, {first, false});
    DPoint open = end_of(first);
    const DPoint entry = start_of(first);
    bool closed = false;
    for (;;) {
      bool reversed = false;
      const int64_t next = find(open, &reversed);
      if (next < 0) break;
      used[size_t(next)] = 1;
      chain.push_back({size_t(next), reversed});
      open = reversed ? start_of(size_t(next)) : end_of(size_t(next));
      if (std::fabs(open.x - entry.x) < tolerance && std::fabs(open.y - entry.y) < tolerance) {
        closed = true;
        break;
      }
    }
    if (!closed) {
      for (const Link& l : chain) {
        const DxfLinkElement& e = element(l.index);
        DxfLinkedPath p;
        p.element = &e;
        switch (e.kind) {
          case DxfLinkElement::Kind::kLine:
            p.ends[0] = {Cut(e.sx), Cut(e.sy)}, p.ends[1] = {Cut(e.ex), Cut(e.ey)};
            break;
          case DxfLinkElement::Kind::kPolyline:
            p.width = e.width;
            break;
          case DxfLinkElement::Kind::kArc:
            p.arc = DxfArcPoints(e.cx, e.cy, e.radius, e.start_angle, e.end_angle, arc_resolution);
            p.same_angles = p.arc.empty();
            break;
        }
        result.paths.push_back(std::move(p));
      }
      continue;
    }
    std::vector<DPoint> pts;
    for (const Link& l : chain) {
      const DxfLinkElement& e = element(l.index);
      switch (e.kind) {
        case DxfLinkElement::Kind::kLine:
          if (l.reversed) PushChainPoint(&pts, {e.ex, e.ey}), PushChainPoint(&pts, {e.sx, e.sy});
          else PushChainPoint(&pts, {e.sx, e.sy}), PushChainPoint(&pts, {e.ex, e.ey});
          break;
        case DxfLinkElement::Kind::kPolyline:
          for (size_t k = 0; k < e.points.size(); ++k) {
            const CPoint& q = e.points[l.reversed ? e.points.size() - 1 - k : k];
            PushChainPoint(&pts, {double(q.x), double(q.y)});
          }
          break;
        case DxfLinkElement::Kind::kArc: {
          const double a0 = e.start_angle * M_PI / 180.0, a1 = e.end_angle * M_PI / 180.0;
          const double sweep = a1 - a0 + (a1 <= a0 ? 2 * M_PI : 0.0);
          const int64_t k = std::llround(sweep / step);
          for (int64_t j = 0; j < k; ++j) {
            const double a = l.reversed ? a1 - double(j) * step : a0 + double(j) * step;
            PushChainPoint(&pts, {e.cx + e.radius * std::cos(a), e.cy + e.radius * std::sin(a)});
          }
          break;
        }
      }
    }
    if (pts.empty()) continue;
    const DPoint first_point = pts.front();
    if (std::fabs(pts.back().x - first_point.x) >= 1e-7 || std::fabs(pts.back().y - first_point.y) >= 1e-7)
      pts.push_back(first_point);
    if (pts.size() >= 3) {
      // The closing point may make the point before it redundant.
      const DPoint a = pts[pts.size() - 3], b = pts[pts.size() - 2], c = pts.back();
      const double dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - b.x, dy2 = c.y - b.y;
      if ((dx1 == 0 && dx2 == 0) || (dx1 != 0 && dx2 != 0 && dy1 / dx1 == dy2 / dx2)) pts.erase(pts.end() - 2);
    }
    std::vector<CPoint> outline;
    outline.reserve(pts.size());
    for (const DPoint& p : pts) outline.push_back({Cut(p.x), Cut(p.y)});
    result.outlines.push_back(std::move(outline));
  }
  return result;
}

}  // namespace converter
