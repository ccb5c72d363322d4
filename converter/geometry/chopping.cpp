#include "converter/geometry/chopping.h"

#include <algorithm>
#include <cmath>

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
    const double x = positions_[cut];
    *cut_out = x;
    scan_index_ = i;
    // Edges left over from the last cut, then the next edges starting before this one.
    std::vector<BoolEdge> kept;
    for (const BoolEdge& e : carried_) Take(e, x, slab, &kept);
    while (next_ < edges_.size() && edges_[next_].x1 < x) Take(edges_[next_++], x, slab, &kept);
    carried_ = std::move(kept);
    taken_ = ending_[cut + 1];
    return !slab->empty();
  }

 private:
  size_t Index(double x) const {
    return size_t(std::lower_bound(positions_.begin(), positions_.end(), x) - positions_.begin());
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
  size_t next_ = 0;
  size_t scan_index_ = 0;
  int64_t taken_ = 0;
  int limit_;
};

}  // namespace

std::vector<std::vector<Point>> ChopPolygons(const std::vector<Point>& polygon, int limit) {
  t_last_cuts.clear();
  std::vector<std::vector<Point>> pieces;
  std::vector<BoolEdge> edges = PolygonEdges(polygon);
  if (edges.empty()) return pieces;
  CChopSweep sweep(std::move(edges), limit);
  std::vector<BoolEdge> slab;
  std::vector<std::vector<std::vector<Point>>> slabs;
  while (!sweep.Empty()) {
    double cut;
    if (!sweep.Next(&slab, &cut)) break;
    t_last_cuts.push_back(cut);
    slabs.emplace_back();
    BuildSlabPolygons(slab, &slabs.back());
  }
  // The pieces of the last slab come first; gathering them at the end keeps a polygon of many slabs
  // linear instead of moving every earlier piece once a slab.
  size_t total = 0;
  for (const auto& s : slabs) total += s.size();
  pieces.reserve(total);
  for (auto s = slabs.rbegin(); s != slabs.rend(); ++s)
    pieces.insert(pieces.end(), std::make_move_iterator(s->begin()), std::make_move_iterator(s->end()));
  return pieces;
}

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
