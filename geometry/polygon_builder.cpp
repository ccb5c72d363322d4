#include "geometry/polygon_builder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "geometry/exact_math.h"
#include "geometry/radix_sort.h"
#include "platform/base/large_memory.h"
#include "platform/base/scratch_memory.h"

namespace {

struct Ends {
  double sx, sy, ex, ey;
};

Ends TraversalOf(const SweepEdge* p) {
  if (p->direction == 1) return {p->x1, p->y1, p->x2, p->y2};
  return {p->x2, p->y2, p->x1, p->y1};
}

double HeightAt(const SweepEdge* p, double c) {
  if (p->y1 == p->y2 || p->x1 == p->x2) return p->y1;
  return p->y1 + (p->y2 - p->y1) / (p->x2 - p->x1) * (c - p->x1);
}

}  // namespace

int PolygonBuilder::Build(BoolEdgeList& edges, std::vector<BuiltObject>& objects, int layer, int group) {
  unjoinedHoles_ = 0;
  if (edges.GetSize() == 0) return 1;
  // The builder always runs under the union order with the event heap in its initial order, whatever
  // ran on this object before.
  SetOperation(4);
  code_ = 2;
  SortEdges(edges, 0);
  objects_ = &objects;
  layer_ = layer;
  group_ = group;
  loops_ = false;
  output_ = nullptr;
  SetOperands(&edges, nullptr);
  Run();
  objects_ = nullptr;
  return 1;
}

bool PolygonBuilder::BuildApart(BoolEdgeList& edges, std::vector<ApartObject>* out) {
  std::vector<BuiltObject>& built = sweptObjects_;
  built.clear();
  completions_.clear();
  recordCompletions_ = true;
  Build(edges, built, 0, 0);
  recordCompletions_ = false;
  const bool known = completions_.size() == built.size();
  if (known)
    for (size_t k = 0; k < built.size(); ++k) {
      ApartObject& made = out->emplace_back();
      made.x = completions_[k].first;
      made.y = completions_[k].second;
      made.object = std::move(built[k]);
    }
  built.clear();
  completions_.clear();
  return known;
}

namespace {

// Sign of the turn p -> q -> r: +1 left, -1 right, 0 straight (exact for int32 points).
int Turn(const Point& p, const Point& q, const Point& r) {
  const __int128 a = __int128(int64_t(q.x) - p.x) * (int64_t(r.y) - p.y);
  const __int128 b = __int128(int64_t(q.y) - p.y) * (int64_t(r.x) - p.x);
  return a > b ? 1 : (a < b ? -1 : 0);
}

bool Within(const Point& a, const Point& b, const Point& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Whether the segments ab and cd share any point.
bool SegmentsMeet(const Point& a, const Point& b, const Point& c, const Point& d) {
  const int t1 = Turn(a, b, c), t2 = Turn(a, b, d), t3 = Turn(c, d, a), t4 = Turn(c, d, b);
  if (t1 * t2 < 0 && t3 * t4 < 0) return true;
  return (t1 == 0 && Within(a, b, c)) || (t2 == 0 && Within(a, b, d)) || (t3 == 0 && Within(c, d, a)) ||
         (t4 == 0 && Within(c, d, b));
}

}  // namespace

bool PolygonBuilder::BuildSimple(const Point* points, int count, int layer, int group, BuiltObject* object) {
  if (!points || count < 3) return false;
  std::vector<Point> v(points, points + count);
  if (v.size() > 3 && v.back() == v.front()) v.pop_back();
  const size_t n = v.size();
  if (n < 3 || n > size_t(kMaxSimpleVertices)) return false;
  for (size_t i = 0; i < n; ++i)
    if (v[i] == v[(i + 1) % n] || Turn(v[(i + n - 1) % n], v[i], v[(i + 1) % n]) == 0) return false;
  // Edges that are not neighbours share no point; neighbours share only their vertex (no turn back, as
  // no three consecutive vertices lie on one line).
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (SegmentsMeet(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n])) return false;
    }
  __int128 twice_area = 0;
  for (size_t i = 0; i < n; ++i) twice_area += __int128(v[i].x) * v[(i + 1) % n].y - __int128(v[(i + 1) % n].x) * v[i].y;
  if (twice_area == 0) return false;
  if (twice_area < 0) std::reverse(v.begin(), v.end());
  size_t low = 0;
  for (size_t i = 1; i < n; ++i)
    if (v[i].x < v[low].x || (v[i].x == v[low].x && v[i].y < v[low].y)) low = i;
  size_t on_left = 0;
  for (const Point& p : v) on_left += p.x == v[low].x;
  const size_t before = (low + n - 1) % n;
  size_t start;
  if (on_left == 1)
    start = before;
  else if (on_left == 2 && v[before].x == v[low].x)
    start = low;
  else
    return false;
  BuiltObject built;
  built.layer = layer;
  built.group = group;
  built.box = kEmptyBox;
  built.points.reserve(n + 1);
  for (size_t k = 0; k <= n; ++k) {
    const Point& p = v[(start + k) % n];
    built.points.push_back(p);
    GrowBox(built.box, p.x, p.y);
  }
  const std::vector<Point>& w = built.points;
  if (w.size() == 5 && ((w[0].x == w[1].x && w[1].y == w[2].y && w[2].x == w[3].x && w[3].y == w[4].y) ||
                        (w[0].y == w[1].y && w[1].x == w[2].x && w[2].y == w[3].y && w[3].x == w[4].x))) {
    built.kind = kOutlineRectangle;
    built.points.clear();
    built.points.shrink_to_fit();
  } else {
    built.kind = kOutlinePolygon;
  }
  *object = std::move(built);
  return true;
}

int PolygonBuilder::BuildEdgeLoops(BoolEdgeList& edges, BoolEdgeList& output) {
  if (edges.GetSize() == 0) return 1;
  SetOperation(4);
  SortEdges(edges, 0);
  loopNumber_ = 0;
  loops_ = true;
  keepNames_ = 1;
  output_ = &output;
  SetOperands(&edges, nullptr);
  Run();
  keepNames_ = 0;
  loops_ = false;
  output_ = nullptr;
  return 1;
}

void PolygonBuilder::ClosePiece(SweepEdge* piece) {
  SweepEdge* root = CountClosed(piece);
  if (!root) return;
  if (loops_) {
    CloseEdgeLoop(root);
  } else {
    const size_t before = objects_->size();
    const int32_t records = root->loopSize;
    // The vertex walk frees the records of the chain it follows; only a set with records off that
    // chain (a hole no cut reached) needs a walk over its ring for the rest.
    freedRecords_ = 0;
    cutsMade_ = 0;
    ClosePolygon(root);
    if (recordCompletions_ && objects_->size() > before) completions_.emplace_back(curX_, piece->y2);
    if (freedRecords_ != static_cast<int64_t>(records) + cutsMade_) {
      SweepEdge* m = root;
      do {
        SweepEdge* next = m->ringNext;
        if (m->visit != kFreedVisit) FreeRecord(m);
        m = next;
      } while (m != root);
    }
    return;
  }
  FreeRing(root);
}

namespace {

// Lists shorter than this go straight to the sweep.
constexpr int kSeparatedMinimum = 1024;

bool CompletesBefore(double ax, double ay, double bx, double by) { return ax < bx || (ax == bx && ay < by); }

}  // namespace

bool PolygonBuilder::FindLoneRectangles(const BoolEdgeList& edges, std::vector<LoneRectangle>& rectangles) {
  const int n = edges.GetSize();
  if (n < kSeparatedMinimum) return false;
  const BoolEdge* d = edges.GetData();
  double minX = d[0].x1, maxX = d[0].x2, minY = d[0].y1, maxY = d[0].y1;
  for (int i = 0; i < n; ++i) {
    const BoolEdge& e = d[i];
    // Whole numbers only, and no vertical or point (whose sides the sweep alone knows).
    if (!(e.x1 < e.x2) || !WholeInt32(e.x1) || !WholeInt32(e.x2) || !WholeInt32(e.y1) || !WholeInt32(e.y2))
      return false;
    minX = std::min(minX, e.x1), maxX = std::max(maxX, e.x2);
    minY = std::min({minY, e.y1, e.y2}), maxY = std::max({maxY, e.y1, e.y2});
  }
  // Candidates: a bottom (direction 1, inside above) and a top (direction 2) over one x range, next to
  // each other in the list. owner_ names each edge's candidate, -1 for the others.
  std::vector<std::pair<int, int>> pairs;  // bottom, top
  pairs.reserve(size_t(n) / 2);
  owner_.assign(size_t(n), -1);
  for (int i = 0; i + 1 < n; ++i) {
    const BoolEdge& a = d[i];
    const BoolEdge& b = d[i + 1];
    if (a.y1 != a.y2 || b.y1 != b.y2 || a.x1 != b.x1 || a.x2 != b.x2 || a.y1 == b.y1) continue;
    const int lo = a.y1 < b.y1 ? i : i + 1, hi = lo == i ? i + 1 : i;
    if (d[lo].direction != 1 || d[hi].direction != 2) continue;
    owner_[size_t(i)] = owner_[size_t(i) + 1] = int(pairs.size());
    pairs.emplace_back(lo, hi);
    ++i;
  }
  if (pairs.size() * 8 < size_t(n)) return false;

  // What may join a candidate to anything else: another edge whose closed box meets its closed box,
  // and the sides the sweep puts between the ends of one column. A side at an x inside the candidate's
  // x range that reaches its box either has an end in it (the end's edge meets the box) or runs across
  // its inside, which regions that do not overlap rule out. At the candidate's own columns the sweep
  // pairs the column's ends from the bottom up: another region's side runs along the candidate's and
  // joins it to that region exactly when an odd number of other ends lie below the candidate's bottom
  // (the pieces passing the column below it and the ends there have the parity of what lies inside
  // just left and just right of its corner). A candidate with another end in its side's span, or an
  // odd number below it, is out; ends above and below it elsewhere in the column leave it alone.
  std::vector<uint8_t> out(pairs.size(), 0);
  {
    const uint64_t x0 = uint64_t(int64_t(minX));
    // The thread's scratch, which the sorts of the operation before have filled already. Whole int32
    // coordinates differ by less than 2^32: the ends' keys take 32 bits.
    struct EndKey {
      uint32_t key;
      uint32_t index;
    };
    platform::ScratchLease scratch(4 * size_t(n) * sizeof(EndKey));
    if (!scratch.Data()) return false;
    EndKey* slots = static_cast<EndKey*>(scratch.Data());
    for (int i = 0; i < n; ++i) {
      slots[2 * size_t(i)] = {uint32_t(uint64_t(int64_t(d[i].x1)) - x0), uint32_t(i)};
      slots[2 * size_t(i) + 1] = {uint32_t(uint64_t(int64_t(d[i].x2)) - x0), uint32_t(i)};
    }
    int xBits = 0;
    while (xBits < 32 && ((uint64_t(int64_t(maxX)) - x0) >> xBits) != 0) ++xBits;
    const size_t m = 2 * size_t(n);
    const EndKey* sorted = RadixSortRecords(slots, slots + m, m, xBits);
    std::vector<double> heights;  // of one column's ends, ascending
    for (size_t i = 0; i < m;) {
      size_t j = i;
      bool mixed = false;
      const int first = owner_[sorted[i].index];
      for (; j < m && sorted[j].key == sorted[i].key; ++j) mixed = mixed || owner_[sorted[j].index] != first;
      if (mixed) {
        const double x = double(int64_t(x0) + int64_t(sorted[i].key));
        heights.clear();
        for (size_t k = i; k < j; ++k) {
          const BoolEdge& e = d[sorted[k].index];
          heights.push_back(e.x1 == x ? e.y1 : e.y2);
        }
        std::sort(heights.begin(), heights.end());
        for (size_t k = i; k < j; ++k) {
          const int o = owner_[sorted[k].index];
          if (o < 0 || int(sorted[k].index) != pairs[size_t(o)].first) continue;  // each candidate once
          const double b = d[pairs[size_t(o)].first].y1, t = d[pairs[size_t(o)].second].y1;
          const size_t below = size_t(std::lower_bound(heights.begin(), heights.end(), b) - heights.begin());
          const size_t upto = size_t(std::upper_bound(heights.begin(), heights.end(), t) - heights.begin());
          if (upto - below != 2 || below % 2 != 0) out[size_t(o)] = 1;
        }
      }
      i = j;
    }
  }

  // The edges' boxes in a uniform grid of cells. The cell of a value is a monotone function of it, so two
  // boxes that meet share a cell.
  const int g = std::clamp(int(std::sqrt(double(n) / 2)), 1, 2048);
  const double cw = (maxX - minX) / g, ch = (maxY - minY) / g;
  auto cellX = [&](double v) { return cw > 0 ? std::min(g - 1, int((v - minX) / cw)) : 0; };
  auto cellY = [&](double v) { return ch > 0 ? std::min(g - 1, int((v - minY) / ch)) : 0; };
  const size_t cells = size_t(g) * size_t(g);
  cellStart_.assign(cells + 1, 0);
  size_t registrations = 0;
  for (int i = 0; i < n; ++i) {
    const BoolEdge& e = d[i];
    const int x0 = cellX(e.x1), x1 = cellX(e.x2), y0 = cellY(std::min(e.y1, e.y2)), y1 = cellY(std::max(e.y1, e.y2));
    registrations += size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1);
    if (registrations > 8 * size_t(n)) return false;  // long edges: no gain
    for (int cy = y0; cy <= y1; ++cy)
      for (int cx = x0; cx <= x1; ++cx) ++cellStart_[size_t(cy) * size_t(g) + size_t(cx) + 1];
  }
  for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  cellItems_.resize(registrations);
  {
    platform::LargeVector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (int i = 0; i < n; ++i) {
      const BoolEdge& e = d[i];
      const int x0 = cellX(e.x1), x1 = cellX(e.x2), y0 = cellY(std::min(e.y1, e.y2)), y1 = cellY(std::max(e.y1, e.y2));
      for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) cellItems_[fill[size_t(cy) * size_t(g) + size_t(cx)]++] = uint32_t(i);
    }
  }
  rectangles.reserve(pairs.size());
  lone_.assign(size_t(n), 0);
  for (size_t p = 0; p < pairs.size(); ++p) {
    if (out[p]) continue;
    const auto [lo, hi] = pairs[p];
    const double l = d[lo].x1, r = d[lo].x2, b = d[lo].y1, t = d[hi].y1;
    bool alone = true;
    for (int cy = cellY(b), cy1 = cellY(t); alone && cy <= cy1; ++cy)
      for (int cx = cellX(l), cx1 = cellX(r); alone && cx <= cx1; ++cx) {
        const size_t c = size_t(cy) * size_t(g) + size_t(cx);
        for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
          const uint32_t j = cellItems_[k];
          const BoolEdge& e = d[j];
          if (owner_[j] == int(p) || e.x2 < l || e.x1 > r || std::max(e.y1, e.y2) < b || std::min(e.y1, e.y2) > t)
            continue;
          alone = false;
          break;
        }
      }
    if (!alone) continue;
    lone_[size_t(lo)] = lone_[size_t(hi)] = 1;
    rectangles.push_back({r, t, Rect{int32_t(l), int32_t(b), int32_t(r), int32_t(t)}});
  }
  return !rectangles.empty();
}

int PolygonBuilder::BuildSeparated(BoolEdgeList& edges, std::vector<BuiltObject>& objects, int layer, int group,
                                   std::vector<ApartObject>* apart) {
  const int n = edges.GetSize();
  const bool hasApart = apart && !apart->empty();
  std::vector<LoneRectangle> rectangles;
  const bool separated = FindLoneRectangles(edges, rectangles);
  if (!separated && !hasApart) return Build(edges, objects, layer, group);

  // Every edge goes to the sweep when no rectangle was taken out.
  BoolEdgeList* rest = &edges;
  if (separated) {
    const BoolEdge* d = edges.GetData();
    rest_.Clear(1);
    rest_.Reserve(n - 2 * int(rectangles.size()));
    for (int i = 0; i < n; ++i)
      if (!lone_[size_t(i)]) rest_.AddCopy(d[i]);
    rest = &rest_;
  }
  // The sweep's objects go to a list of the builder's own (its memory kept from call to call) and are
  // then moved, in turn with the rectangles, to the caller's.
  std::vector<BuiltObject>& sweptObjects = sweptObjects_;
  sweptObjects.clear();
  completions_.clear();
  recordCompletions_ = true;
  Build(*rest, sweptObjects, layer, group);
  recordCompletions_ = false;
  rest_.Clear(1);
  const size_t swept = sweptObjects.size();
  // The objects made apart in the order of their completion points, by a radix sort of the points
  // (whole numbers) rather than moving the objects.
  const size_t made = hasApart ? apart->size() : 0;
  const KeyedIndex* order = nullptr;
  platform::ScratchLease orderScratch(2 * made * sizeof(KeyedIndex));
  bool sound = made == 0 || (orderScratch.Data() && made < UINT32_MAX);
  // The points' offsets from the least x and y, packed as x over y: a sorted object's point is read
  // back from its key, without a read of the object far away in the list.
  int64_t x0 = 0, y0 = 0;
  int yBits = 0;
  if (made && sound) {
    // One read of the list: each point, whole, packed as it is into its slot, then made an offset.
    KeyedIndex* slots = static_cast<KeyedIndex*>(orderScratch.Data());
    int64_t x1 = INT64_MIN, y1 = INT64_MIN;
    x0 = INT64_MAX, y0 = INT64_MAX;
    for (size_t k = 0; k < made && sound; ++k) {
      const ApartObject& o = (*apart)[k];
      int32_t x, y;
      sound = WholeInt32(o.x, &x) && WholeInt32(o.y, &y);
      if (!sound) break;
      x0 = std::min<int64_t>(x0, x), x1 = std::max<int64_t>(x1, x), y0 = std::min<int64_t>(y0, y), y1 = std::max<int64_t>(y1, y);
      slots[k] = {uint64_t(uint32_t(x)) << 32 | uint32_t(y), uint32_t(k)};
    }
    if (sound) {
      const int xBits = std::bit_width(uint64_t(x1 - x0));
      yBits = std::bit_width(uint64_t(y1 - y0));
      for (size_t k = 0; k < made; ++k) {
        const int64_t x = int32_t(uint32_t(slots[k].key >> 32)), y = int32_t(uint32_t(slots[k].key));
        slots[k].key = uint64_t(x - x0) << yBits | uint64_t(y - y0);
      }
      order = RadixSortKeyed(slots, slots + made, made, xBits + yBits);
    }
  }
  const auto apartAt = [&](size_t k) -> ApartObject& { return (*apart)[order[k].index]; };
  // The completion point of the k-th object made apart in order, as its key holds it (the same whole
  // numbers as its x and y).
  const uint64_t yMask = (uint64_t(1) << yBits) - 1;
  const auto apartPoint = [&](size_t k) {
    return std::pair<double, double>(double(x0 + int64_t(order[k].key >> yBits)), double(y0 + int64_t(order[k].key & yMask)));
  };
  // The sweep completes its regions column by column and, within a column, from the bottom up; a lone
  // rectangle completes where its top ends. Places in doubt (an order of the sweep's own objects that
  // does not follow, or two objects completing at one point) take the whole sweep.
  sound = sound && completions_.size() == swept;
  for (size_t k = 1; sound && k < swept; ++k)
    sound = CompletesBefore(completions_[k - 1].first, completions_[k - 1].second, completions_[k].first,
                            completions_[k].second);
  if (sound) {
    std::sort(rectangles.begin(), rectangles.end(),
              [](const LoneRectangle& a, const LoneRectangle& b) { return CompletesBefore(a.x, a.y, b.x, b.y); });
    for (size_t k = 1; sound && k < rectangles.size(); ++k)
      sound = CompletesBefore(rectangles[k - 1].x, rectangles[k - 1].y, rectangles[k].x, rectangles[k].y);
    for (size_t k = 1; sound && k < made; ++k) sound = order[k - 1].key < order[k].key;
    // No two objects of the three lists complete at one point.
    const auto apartMeets = [&](size_t count, const auto& point) {
      for (size_t a = 0, b = 0; sound && a < count && b < made;) {
        const auto [x, y] = point(a);
        const auto [ox, oy] = apartPoint(b);
        if (x == ox && y == oy) sound = false;
        else if (CompletesBefore(x, y, ox, oy)) ++a;
        else ++b;
      }
    };
    apartMeets(swept, [&](size_t k) { return completions_[k]; });
    apartMeets(rectangles.size(),
               [&](size_t k) { return std::pair<double, double>(rectangles[k].x, rectangles[k].y); });
    for (size_t a = 0, b = 0; sound && a < swept && b < rectangles.size();) {
      const auto& c = completions_[a];
      if (c.first == rectangles[b].x && c.second == rectangles[b].y) sound = false;
      else if (CompletesBefore(c.first, c.second, rectangles[b].x, rectangles[b].y)) ++a;
      else ++b;
    }
  }
  if (!sound) {
    // The whole list swept, the objects made apart given back to it as the edges of their outlines.
    sweptObjects.clear();
    if (hasApart) {
      for (const ApartObject& o : *apart) {
        if (o.object.kind == kOutlineRectangle) {
          const Rect& b = o.object.box;
          edges.AddEdge(b.left, b.bottom, b.right, b.bottom);
          edges.AddEdge(b.right, b.top, b.left, b.top);
          continue;
        }
        const std::vector<Point>& v = o.object.points;
        for (size_t k = 0; k + 1 < v.size(); ++k)
          if (v[k].x != v[k + 1].x) edges.AddEdge(v[k].x, v[k].y, v[k + 1].x, v[k + 1].y);
      }
      apart->clear();
    }
    return Build(edges, objects, layer, group);
  }
  objects.reserve(objects.size() + swept + rectangles.size() + made);
  // The three lists merged by completion.
  size_t a = 0, r = 0, m = 0;
  for (;;) {
    // 0 the sweep's next, 1 the next rectangle, 2 the next object made apart.
    int pick = -1;
    double px = 0, py = 0;
    const auto offer = [&](int which, double x, double y) {
      if (pick < 0 || CompletesBefore(x, y, px, py)) pick = which, px = x, py = y;
    };
    if (a < swept) offer(0, completions_[a].first, completions_[a].second);
    if (r < rectangles.size()) offer(1, rectangles[r].x, rectangles[r].y);
    // The objects made apart are taken in the order of their points, spread over their list: each is
    // asked for a few ahead.
    constexpr size_t kAhead = 8;
    if (m + kAhead < made) __builtin_prefetch(&apartAt(m + kAhead));
    if (m < made) {
      const auto [x, y] = apartPoint(m);
      offer(2, x, y);
    }
    if (pick < 0) break;
    if (pick == 0) {
      objects.push_back(std::move(sweptObjects[a++]));
    } else if (pick == 1) {
      BuiltObject& o = objects.emplace_back();
      o.kind = kOutlineRectangle;
      o.layer = layer;
      o.group = group;
      o.box = rectangles[r++].box;
    } else {
      BuiltObject& o = objects.emplace_back(std::move(apartAt(m++).object));
      o.layer = layer;
      o.group = group;
    }
  }
  sweptObjects.clear();
  if (hasApart) apart->clear();
  return 1;
}

// The cut targets of one region: its direction-1 pieces in a segment tree over their x extents, each
// node's pieces sorted by height, so that finding the piece below a hole's entry point costs a few
// binary searches instead of a walk over the whole ring. Queries come in ascending x, so a piece that
// was cut is represented from then on by its right-hand part.
class PolygonBuilder::CutIndex {
 public:
  struct Entry {
    SweepEdge* piece;       // the part covering x beyond the last cut
    SweepEdge* left;        // the part ending at the last cut, first in ring order there
    double cutX;
    double x1, y1, x2, y2;  // extent when indexed
    int seq;                // ring position: the first in ring order wins a tie
    SweepEdge* At(double c) const { return left && c == cutX ? left : piece; }
  };

  // The entries are offered in ring order (seq counting ring positions from the root), each once its
  // chain number is final, by the walk that numbers the chains or by Build's own walk.
  void Begin(size_t records) {
    entries_.clear();
    entries_.reserve(records);
  }
  void Offer(SweepEdge* m, int seq) {
    if (m->direction == 1 && m->visit >= 1 && m->visit != 2)
      entries_.push_back({m, nullptr, 0, m->x1, m->y1, m->x2, m->y2, seq});
  }
  void Build(SweepEdge* root, const std::vector<double>& queryXs) {
    Begin(static_cast<size_t>(root->loopSize));
    int seq = 0;
    SweepEdge* m = root;
    do {
      Offer(m, seq++);
      m = m->ringNext;
    } while (m != root);
    Finish(queryXs);
  }
  void Finish(const std::vector<double>& queryXs) {
    xs_.clear();
    xs_.reserve(queryXs.size() + 2 * entries_.size());
    xs_.insert(xs_.end(), queryXs.begin(), queryXs.end());
    for (const Entry& e : entries_) {
      xs_.push_back(e.x1);
      xs_.push_back(e.x2);
    }
    spans_.resize(entries_.size());
    if (!ColumnsByRadix(queryXs.size())) {
      std::sort(xs_.begin(), xs_.end());
      xs_.erase(std::unique(xs_.begin(), xs_.end()), xs_.end());
      // Each entry's columns, looked up once for both passes.
      for (size_t e = 0; e < entries_.size(); ++e) spans_[e] = {IndexOf(entries_[e].x1), IndexOf(entries_[e].x2)};
    }
    const int k = static_cast<int>(xs_.size());
    cursor_ = 0;
    if (PrepareSweep(k)) return;
    start_.assign(4 * static_cast<size_t>(k) + 2, 0);
    for (const auto& [a, b] : spans_) ForEachNode(k, a, b, [&](int node) { ++start_[static_cast<size_t>(node)]; });
    int total = 0;
    for (int& n : start_) {
      int count = n;
      n = total;
      total += count;
    }
    items_.resize(static_cast<size_t>(total));
    fill_ = start_;
    for (int e = 0; e < static_cast<int>(spans_.size()); ++e)
      ForEachNode(k, spans_[static_cast<size_t>(e)].first, spans_[static_cast<size_t>(e)].second,
                  [&](int node) { items_[static_cast<size_t>(fill_[static_cast<size_t>(node)]++)] = e; });
    SortNodes(1, 0, k - 1);
    cursor_ = 0;
  }

  // The entry of the highest piece at x = c whose height is not above b (and above the floor), with
  // `excluded` pieces passed over; -1 when none.
  template <typename Excluded>
  int Find(double c, double b, double floor, Excluded excluded) {
    const int k = static_cast<int>(xs_.size());
    const int p = QueryIndex(c);
    if (p < 0) return -1;
    if (sweep_) return SweepFind(p, c, b, floor, excluded);
    int best = -1;
    double bestY = floor;
    int node = 1, lo = 0, hi = k - 1;
    for (;;) {
      Search(node, c, b, excluded, &best, &bestY);
      if (lo == hi) break;
      int mid = (lo + hi) / 2;
      if (p <= mid) {
        node = 2 * node, hi = mid;
      } else {
        node = 2 * node + 1, lo = mid + 1;
      }
    }
    return best;
  }

  Entry& At(int e) { return entries_[static_cast<size_t>(e)]; }
  // Regions whose pieces are all horizontal and of which no column crosses more than this many are
  // searched by a sweep over the queries instead of the tree (0: never).
  void SetSweepMaximum(int pieces) { sweepMaximum_ = pieces; }

 private:
  // The sweep: the pieces over the query's column in a list ordered by height (the latest in ring order
  // first among equal heights), kept up to date as the queries move right. A horizontal piece's height
  // is its own and stays so when it is cut, so the highest piece not above b that is not passed over is
  // the tree's answer: the highest, the first in ring order among equal heights.
  bool PrepareSweep(int k) {
    sweep_ = false;
    const size_t n = entries_.size();
    if (sweepMaximum_ <= 0 || n == 0) return false;
    for (const Entry& e : entries_)
      if (e.y1 != e.y2) return false;
    // The most pieces over one column, from the changes at each column.
    counts_.assign(static_cast<size_t>(k) + 2, 0);
    for (const auto& [a, b] : spans_) ++counts_[static_cast<size_t>(a)], --counts_[static_cast<size_t>(b) + 1];
    int over = 0;
    for (int c = 0; c <= k; ++c)
      if ((over += counts_[static_cast<size_t>(c)]) > sweepMaximum_) return false;
    // The pieces by first and by last column (counting sorts over the columns).
    const auto order = [&](std::vector<int>& out, bool last) {
      counts_.assign(static_cast<size_t>(k) + 1, 0);
      for (const auto& span : spans_) ++counts_[static_cast<size_t>(last ? span.second : span.first) + 1];
      for (int c = 0; c < k; ++c) counts_[static_cast<size_t>(c) + 1] += counts_[static_cast<size_t>(c)];
      out.resize(n);
      for (size_t e = 0; e < n; ++e)
        out[static_cast<size_t>(counts_[static_cast<size_t>(last ? spans_[e].second : spans_[e].first)]++)] = static_cast<int>(e);
    };
    order(byStart_, false);
    order(byEnd_, true);
    active_.clear();
    nextStart_ = nextEnd_ = 0;
    lastColumn_ = -1;
    sweep_ = true;
    return true;
  }
  bool Below(int a, int b) const {
    const Entry& p = entries_[static_cast<size_t>(a)];
    const Entry& q = entries_[static_cast<size_t>(b)];
    return p.y1 != q.y1 ? p.y1 < q.y1 : p.seq > q.seq;
  }
  template <typename Excluded>
  int SweepFind(int p, double c, double b, double floor, Excluded& excluded) {
    const size_t n = entries_.size();
    if (p < lastColumn_) {  // a query to the left: start over
      active_.clear();
      nextStart_ = nextEnd_ = 0;
    }
    lastColumn_ = p;
    for (; nextStart_ < n && spans_[static_cast<size_t>(byStart_[nextStart_])].first <= p; ++nextStart_) {
      const int e = byStart_[nextStart_];
      active_.insert(std::lower_bound(active_.begin(), active_.end(), e, [&](int x, int y) { return Below(x, y); }), e);
    }
    for (; nextEnd_ < n && spans_[static_cast<size_t>(byEnd_[nextEnd_])].second < p; ++nextEnd_) {
      const int e = byEnd_[nextEnd_];
      active_.erase(std::lower_bound(active_.begin(), active_.end(), e, [&](int x, int y) { return Below(x, y); }));
    }
    auto it = std::upper_bound(active_.begin(), active_.end(), b,
                               [&](double v, int e) { return v < entries_[static_cast<size_t>(e)].y1; });
    while (it != active_.begin()) {
      const Entry& e = entries_[static_cast<size_t>(*--it)];
      if (!(e.y1 > floor)) break;
      if (excluded(e.At(c))) continue;
      return *it;
    }
    return -1;
  }

  static double Height(double x1, double y1, double x2, double y2, double c) {
    if (y1 == y2 || x1 == x2) return y1;
    return y1 + (y2 - y1) / (x2 - x1) * (c - x1);
  }
  double OriginalHeight(int e, double c) const {
    const Entry& n = entries_[static_cast<size_t>(e)];
    return Height(n.x1, n.y1, n.x2, n.y2, c);
  }
  int IndexOf(double x) const {
    auto it = std::lower_bound(xs_.begin(), xs_.end(), x);
    return it != xs_.end() && *it == x ? static_cast<int>(it - xs_.begin()) : -1;
  }
  // xs_ (the queries' x, then each entry's x1 and x2) sorted without repeats and each entry's columns in
  // spans_, by a radix sort when every x is a whole number; false, with both untouched, otherwise.
  bool ColumnsByRadix(size_t queries) {
    const size_t m = xs_.size();
    if (m < 4096 || m >= UINT32_MAX) return false;
    double lo = xs_[0], hi = xs_[0];
    for (const double x : xs_) {
      if (!(std::fabs(x) < 9e18) || x != std::trunc(x)) return false;
      lo = std::min(lo, x), hi = std::max(hi, x);
    }
    const int64_t x0 = static_cast<int64_t>(lo);
    const uint64_t span = uint64_t(static_cast<int64_t>(hi)) - uint64_t(x0);
    int bits = 0;
    while (bits < 64 && (span >> bits) != 0) ++bits;
    platform::ScratchLease scratch(2 * m * sizeof(KeyedIndex));
    if (!scratch.Data()) return false;
    KeyedIndex* slots = static_cast<KeyedIndex*>(scratch.Data());
    for (size_t i = 0; i < m; ++i)
      slots[i] = {uint64_t(static_cast<int64_t>(xs_[i])) - uint64_t(x0), static_cast<uint32_t>(i)};
    const KeyedIndex* sorted = RadixSortKeyed(slots, slots + m, m, bits);
    // The values come back from their integers exactly, as sort and unique would leave them.
    xs_.clear();
    for (size_t i = 0; i < m; ++i) {
      if (i == 0 || sorted[i].key != sorted[i - 1].key)
        xs_.push_back(static_cast<double>(static_cast<int64_t>(sorted[i].key + uint64_t(x0))));
      const size_t at = sorted[i].index;
      if (at < queries) continue;
      const int column = static_cast<int>(xs_.size()) - 1;
      auto& span_of = spans_[(at - queries) / 2];
      ((at - queries) % 2 == 0 ? span_of.first : span_of.second) = column;
    }
    return true;
  }
  // The column of a query: queries come in ascending x, so a cursor moves along the columns instead of a
  // search from the start for each (any other order is searched).
  int QueryIndex(double x) {
    if (cursor_ > 0 && xs_[cursor_ - 1] >= x) {
      cursor_ = static_cast<size_t>(std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
    } else {
      while (cursor_ < xs_.size() && xs_[cursor_] < x) ++cursor_;
    }
    return cursor_ < xs_.size() && xs_[cursor_] == x ? static_cast<int>(cursor_) : -1;
  }
  // The nodes of the tree over columns 0..k-1 (node 1 the root, children 2n and 2n + 1 split at the
  // middle) that together cover columns a..b exactly, each whole and none inside another: down to the
  // node where the range splits, then along its two sides.
  template <typename F>
  static void ForEachNode(int k, int a, int b, F f) {
    int node = 1, lo = 0, hi = k - 1;
    for (;;) {
      if (a <= lo && hi <= b) {
        f(node);
        return;
      }
      const int mid = (lo + hi) / 2;
      if (b <= mid) {
        node = 2 * node, hi = mid;
      } else if (a > mid) {
        node = 2 * node + 1, lo = mid + 1;
      } else {
        break;
      }
    }
    const int mid = (lo + hi) / 2;
    // Left side: columns a..mid, a suffix of each node down the path.
    for (int n = 2 * node, l = lo, h = mid;;) {
      if (a <= l) {
        f(n);
        break;
      }
      const int m = (l + h) / 2;
      if (a <= m) {
        f(2 * n + 1);
        n = 2 * n, h = m;
      } else {
        n = 2 * n + 1, l = m + 1;
      }
    }
    // Right side: columns mid + 1..b, a prefix of each node down the path.
    for (int n = 2 * node + 1, l = mid + 1, h = hi;;) {
      if (h <= b) {
        f(n);
        break;
      }
      const int m = (l + h) / 2;
      if (b > m) {
        f(2 * n);
        n = 2 * n + 1, l = m + 1;
      } else {
        n = 2 * n, h = m;
      }
    }
  }
  void SortNodes(int node, int lo, int hi) {
    int* first = items_.data() + start_[static_cast<size_t>(node)];
    int* last = items_.data() + start_[static_cast<size_t>(node) + 1];
    if (last - first > 1) {
      // Pieces of a node span its whole x range and do not cross inside it, so their order at any x
      // of the range is their order in its middle.
      const double x = lo == hi ? xs_[static_cast<size_t>(lo)]
                                : (xs_[static_cast<size_t>(lo)] + xs_[static_cast<size_t>(hi)]) / 2;
      std::sort(first, last, [&](int a, int b) {
        double ha = OriginalHeight(a, x), hb = OriginalHeight(b, x);
        return ha != hb ? ha < hb : entries_[static_cast<size_t>(a)].seq < entries_[static_cast<size_t>(b)].seq;
      });
    }
    if (lo == hi) return;
    int mid = (lo + hi) / 2;
    SortNodes(2 * node, lo, mid);
    SortNodes(2 * node + 1, mid + 1, hi);
  }
  template <typename Excluded>
  void Search(int node, double c, double b, Excluded& excluded, int* best, double* bestY) {
    const int* first = items_.data() + start_[static_cast<size_t>(node)];
    const int* last = items_.data() + start_[static_cast<size_t>(node) + 1];
    if (first == last) return;
    const int* pos = std::upper_bound(first, last, b, [&](double v, int e) { return v < OriginalHeight(e, c); });
    // Downward from the last piece not above b: skip excluded ones, then take the highest (the first
    // in ring order among equal heights).
    double found = 0;
    bool have = false;
    for (const int* it = pos; it != first;) {
      --it;
      const Entry& n = entries_[static_cast<size_t>(*it)];
      if (have && OriginalHeight(*it, c) < found) break;
      if (OriginalHeight(*it, c) < *bestY) break;
      const SweepEdge* piece = n.At(c);
      if (excluded(piece)) continue;
      double y = Height(piece->x1, piece->y1, piece->x2, piece->y2, c);
      if (y > b) continue;
      if (!have) have = true, found = y;
      if (y > *bestY || (y == *bestY && *best >= 0 && n.seq < entries_[static_cast<size_t>(*best)].seq)) {
        *bestY = y;
        *best = *it;
      }
    }
  }

  std::vector<Entry> entries_;
  std::vector<double> xs_;
  std::vector<std::pair<int, int>> spans_;  // each entry's first and last column
  std::vector<int> start_, fill_, items_;
  size_t cursor_ = 0;
  int sweepMaximum_ = 512;
  bool sweep_ = false;
  std::vector<int> counts_, byStart_, byEnd_, active_;
  size_t nextStart_ = 0, nextEnd_ = 0;
  int lastColumn_ = -1;
};

PolygonBuilder::PolygonBuilder() = default;
PolygonBuilder::~PolygonBuilder() = default;

// Every hole chain is cut open at its lowest leftmost vertex and joined by a vertical cut to the
// nearest boundary piece below that point with the region's inside above it. Any piece of the set
// but the hole's own chain may take the cut (a hole not yet joined as well: its chain then carries
// this one along). Chains are numbered in `visit` (1 the outer chain, 4.. holes) and merged
// as they are joined. Regions with many holes find their cut targets through an index.
void PolygonBuilder::JoinHoles(SweepEdge* root) {
  MarkMainChain(root, true);  // the first marks of the set
  chainParent_.assign(4, 0);
  for (int i = 0; i < 4; ++i) chainParent_[i] = i;
  auto find = [&](int c) {
    while (chainParent_[c] != c) c = chainParent_[c] = chainParent_[chainParent_[c]];
    return c;
  };
  holes_.clear();
  // A set with enough records for more holes than the walk handles offers its pieces to the index in
  // this walk (a hole's chain holds two records at least, and so does the outer one).
  const bool offered = root->loopSize >= 2 * (static_cast<int64_t>(holeIndexMinimum_) + 2);
  if (offered) {
    if (!index_) index_ = std::make_unique<CutIndex>();
    index_->SetSweepMaximum(holeSweepMaximum_);
    index_->Begin(static_cast<size_t>(root->loopSize));
    index_->Offer(root, 0);
  }
  int seq = 0;
  for (SweepEdge* m = root->ringNext; m != root; m = m->ringNext) {
    ++seq;
    if (m->visit != 0) {
      if (offered) index_->Offer(m, seq);
      continue;
    }
    int id = static_cast<int>(chainParent_.size());
    chainParent_.push_back(id);
    SweepEdge* entry = nullptr;
    SweepEdge* c = m;
    do {
      c->visit = id;
      bool better = !entry || (c->direction == 2 && entry->direction != 2) ||
                    (c->direction == entry->direction &&
                     (c->x1 < entry->x1 || (c->x1 == entry->x1 && c->y1 < entry->y1)));
      if (better) entry = c;
      c = c->chainNext;
    } while (c && c != m);
    holes_.push_back({entry, id});
    if (offered) index_->Offer(m, seq);
  }
  if (holes_.empty()) return;
  std::sort(holes_.begin(), holes_.end(), [](const Hole& a, const Hole& b) {
    if (a.entry->x1 != b.entry->x1) return a.entry->x1 < b.entry->x1;
    return a.entry->y1 < b.entry->y1;
  });
  const bool indexed = static_cast<int>(holes_.size()) > holeIndexMinimum_;
  if (indexed) {
    if (!index_) index_ = std::make_unique<CutIndex>();
    index_->SetSweepMaximum(holeSweepMaximum_);
    queryXs_.clear();
    for (const Hole& h : holes_) queryXs_.push_back(h.entry->x1);
    if (offered)
      index_->Finish(queryXs_);
    else
      index_->Build(root, queryXs_);
  }
  // Below every piece: a cut may go down to the plane's lowest row.
  constexpr double kFloor = -std::numeric_limits<double>::infinity();
  for (const Hole& h : holes_) {
    SweepEdge* q = h.entry;
    double c = q->x1, b = q->y1;
    int own = find(h.chain);
    SweepEdge* s = nullptr;
    double best = kFloor;
    int entry = -1;
    if (indexed) {
      entry = index_->Find(c, b, kFloor, [&](const SweepEdge* m) { return find(m->visit) == own; });
      if (entry >= 0) {
        s = index_->At(entry).At(c);
        best = HeightAt(s, c);
      }
    } else {
      SweepEdge* m = root;
      do {
        if (m->direction == 1 && m->visit >= 1 && m->visit != 2 && find(m->visit) != own && m->x1 <= c &&
            c <= m->x2) {
          double y = HeightAt(m, c);
          if (y <= b && y > best) best = y, s = m;
        }
        m = m->ringNext;
      } while (m != root);
    }
    if (!s) {
      ++unjoinedHoles_;
      continue;
    }
    SweepEdge* n = NewRecord();
    ++cutsMade_;
    *n = *s;
    n->name = nullptr;
    n->x1 = c;
    n->y1 = best;
    s->x2 = c;
    s->y2 = best;
    n->ringNext = s->ringNext;
    n->ringPrev = s;
    s->ringNext->ringPrev = n;
    s->ringNext = n;
    n->chainNext = s->chainNext;
    s->chainNext = q->chainNext;
    q->chainNext = n;
    chainParent_[own] = find(s->visit);
    if (entry >= 0) {
      // Later queries at this x still meet the left part first, as the walk does; beyond it the right.
      CutIndex::Entry& e = index_->At(entry);
      if (s == e.piece) {
        e.left = s;
        e.piece = n;
        e.cutX = c;
      }
    }
  }
}

namespace {
constexpr size_t kHandedOverVertices = 4096;
}  // namespace

void PolygonBuilder::ClosePolygon(SweepEdge* root) {
  JoinHoles(root);
  // The vertices go to a scratch list first: most regions are rectangles, which need none, and a
  // polygon's list is then allocated once at its size.
  std::vector<Point>& v = vertices_;
  v.clear();
  // Each piece gives at most its two ends, and the cuts joining the holes are pieces of their own.
  v.reserve(2 * (static_cast<size_t>(root->loopSize) + holes_.size()) + 1);
  if (v.capacity() * sizeof(Point) >= platform::kLargeArrayBytes)
    platform::AdviseHugePages(v.data(), v.capacity() * sizeof(Point));
  Rect box = kEmptyBox;
  bool havePrevious = false;
  double px = 0, py = 0;
  auto addVertex = [&](double x, double y) {
    if (havePrevious && x == px && y == py) return;
    havePrevious = true;
    px = x, py = y;
    Point p{RoundToInt32(x), RoundToInt32(y)};
    v.push_back(p);
    GrowBox(box, p.x, p.y);
  };
  const Ends first = TraversalOf(root);
  SweepEdge* p = root;
  do {
    Ends t = TraversalOf(p);
    addVertex(t.sx, t.sy);
    addVertex(t.ex, t.ey);
    SweepEdge* next = p->chainNext;
    // Freed while at hand: nothing reads the set's records after this walk but the ring links.
    p->visit = kFreedVisit;
    FreeRecord(p);
    ++freedRecords_;
    p = next;
  } while (p && p != root);
  addVertex(first.sx, first.sy);
  // A region of no area (a sliver between coincident opposite edges) is no object.
  if (v.size() < 4 || ShoelaceSum(v.data(), static_cast<int>(v.size())) == 0) return;
  BuiltObject& obj = objects_->emplace_back();
  obj.layer = layer_;
  obj.group = group_;
  obj.box = box;
  if (v.size() == 5 && ((v[0].x == v[1].x && v[1].y == v[2].y && v[2].x == v[3].x && v[3].y == v[4].y) ||
                        (v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[4].x))) {
    obj.kind = kOutlineRectangle;
  } else {
    obj.kind = kOutlinePolygon;
    // A long list is handed over rather than copied (the scratch list then grows afresh).
    if (v.size() >= kHandedOverVertices) {
      obj.points = std::move(v);
      v.clear();
    } else {
      obj.points.assign(v.begin(), v.end());
    }
  }
}

void PolygonBuilder::AddLoopEdge(SweepEdge* piece) {
  Ends t = TraversalOf(piece);
  if (t.sx == t.ex && t.sy == t.ey) return;
  if (hasPrevious_ && (prevX_ != t.sx || prevY_ != t.sy)) {
    output_->AddResultEdge(prevX_, prevY_, t.sx, t.sy, loopNumber_, piece->name);
  }
  output_->AddResultEdge(t.sx, t.sy, t.ex, t.ey, loopNumber_, piece->name);
  hasPrevious_ = true;
  prevX_ = t.ex;
  prevY_ = t.ey;
}

void PolygonBuilder::CloseEdgeLoop(SweepEdge* root) {
  SweepEdge* m = root;
  do {
    m->visit = 0;
    m = m->ringNext;
  } while (m != root);
  auto emitChain = [&](SweepEdge* first) {
    hasPrevious_ = false;
    SweepEdge* p = first;
    do {
      p->visit = 1;
      AddLoopEdge(p);
      p = p->chainNext;
    } while (p && p != first);
    Ends start = TraversalOf(first);
    if (hasPrevious_) output_->AddResultEdge(prevX_, prevY_, start.sx, start.sy, loopNumber_, first->name);
  };
  emitChain(root);
  for (m = root->ringNext; m != root; m = m->ringNext) {
    if (m->visit == 0) emitChain(m);
  }
  ++loopNumber_;
}
