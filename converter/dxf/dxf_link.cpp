#include "converter/dxf/dxf_link.h"

#include <cmath>
#include <unordered_map>

namespace converter {

namespace {

struct DPoint {
  double x, y;
};

int32_t Cut(double v) { return int32_t(std::trunc(v)); }

// Points of one grid cell, in pool order; used elements are dropped as searches pass them.
class CEndGrid {
 public:
  explicit CEndGrid(double cell) : cell_(cell > 0 ? cell : 1e-9) {}
  void Add(size_t index, DPoint p) { cells_[Key(Col(p.x), Col(p.y))].push_back(index); }
  // The first free element (lowest pool index) whose point is within `t` of `q`.
  template <typename PointOf, typename IsFree>
  int64_t Find(DPoint q, double t, PointOf point_of, IsFree is_free) {
    int64_t best = -1;
    const int64_t cx = Col(q.x), cy = Col(q.y);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = cells_.find(Key(cx + dx, cy + dy));
        if (it == cells_.end()) continue;
        std::vector<size_t>& v = it->second;
        size_t keep = 0;
        for (size_t i = 0; i < v.size(); ++i) {
          if (!is_free(v[i])) continue;
          v[keep++] = v[i];
          const DPoint p = point_of(v[i]);
          if (std::fabs(p.x - q.x) <= t && std::fabs(p.y - q.y) <= t && (best < 0 || int64_t(v[i]) < best))
            best = int64_t(v[i]);
        }
        v.resize(keep);
      }
    return best;
  }

 private:
  int64_t Col(double v) const { return int64_t(std::floor(v / cell_)); }
  static uint64_t Key(int64_t x, int64_t y) { return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y); }
  double cell_;
  std::unordered_map<uint64_t, std::vector<size_t>> cells_;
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

std::vector<CPoint> DxfArcPoints(double cx, double cy, double radius, double start, double end, int resolution) {
  std::vector<CPoint> pts;
  if (start == end) return pts;
  const double sweep = end > start ? end - start : end + 360.0 - start;
  const int64_t n = int64_t(sweep / resolution);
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
  CEndGrid starts(tolerance), ends(tolerance);
  if (!by_scan)
    for (size_t i = 0; i < n; ++i) starts.Add(i, start_of(i)), ends.Add(i, end_of(i));
  auto find = [&](CEndGrid& grid, DPoint q, bool by_start) -> int64_t {
    if (!by_scan) return by_start ? grid.Find(q, tolerance, start_of, is_free) : grid.Find(q, tolerance, end_of, is_free);
    for (size_t i = 0; i < n; ++i) {
      if (used[i]) continue;
      const DPoint p = by_start ? start_of(i) : end_of(i);
      if (std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance) return int64_t(i);
    }
    return -1;
  };
  const double step = arc_resolution * M_PI / 180.0;
  struct Link {
    size_t index;
    bool reversed;
  };
  std::vector<Link> chain;
  for (size_t first = 0; first < n; ++first) {
    if (used[first]) continue;
    used[first] = 1;
    chain.assign(1, {first, false});
    DPoint open = end_of(first);
    const DPoint entry = start_of(first);
    bool closed = false;
    for (;;) {
      int64_t next = find(starts, open, true);
      bool reversed = false;
      if (next < 0) next = find(ends, open, false), reversed = true;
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
            p.points = {{Cut(e.sx), Cut(e.sy)}, {Cut(e.ex), Cut(e.ey)}};
            break;
          case DxfLinkElement::Kind::kPolyline:
            p.points = e.points, p.width = e.width;
            break;
          case DxfLinkElement::Kind::kArc:
            p.points = DxfArcPoints(e.cx, e.cy, e.radius, e.start_angle, e.end_angle, arc_resolution);
            p.same_angles = p.points.empty();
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
