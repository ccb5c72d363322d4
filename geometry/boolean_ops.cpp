// Entry points of the boolean engine and the post-processing of complete loop sets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/boolean_engine.h"
#include "geometry/exact_math.h"
#include "geometry/polygon_builder.h"
#include "geometry/radix_sort.h"
#include "geometry/rectangle_cluster.h"
#include "platform/base/parallel_for.h"
#include "platform/base/scratch_memory.h"

// ---- outlines to edges ------------------------------------------------------------------------------

int BooleanEngine::IsPointListCounterClockwise(const Point* points, int count) {
  if (!points || count < 2) return 0;
  __int128 sum = ShoelaceSum(points, count);
  const Point& a = points[count - 1];
  const Point& b = points[0];
  if (a.x != b.x || a.y != b.y) sum += static_cast<__int128>(a.x) * b.y - static_cast<__int128>(a.y) * b.x;
  return sum > 0 ? 1 : 0;
}

int BooleanEngine::IsOutlineCounterClockwise(const BoolOutline& o) {
  if (o.kind == kOutlineRectangle) return 1;
  return IsPointListCounterClockwise(o.points, o.count);
}

int BooleanEngine::CountObjectEdges(const BoolOutline& o) {
  if (o.kind == kOutlineRectangle) return 2;
  if (o.kind == kOutlineLabel || o.kind == kOutlineInstance || !o.points) return 0;
  return o.count;
}

int BooleanEngine::AddObjectEdges(BoolEdgeList& list, const BoolOutline& o) {
  int before = list.GetSize();
  if (o.kind == kOutlineLabel || o.kind == kOutlineInstance) return 0;
  if (o.kind == kOutlineRectangle) {
    list.AddEdge(o.box.left, o.box.bottom, o.box.right, o.box.bottom);
    list.AddEdge(o.box.right, o.box.top, o.box.left, o.box.top);
    return list.GetSize() - before;
  }
  if (!o.points || o.count < 2) return 0;
  bool ccw = IsPointListCounterClockwise(o.points, o.count);
  const Point* p = o.points;
  auto add = [&](const Point& a, const Point& b) {
    if (ccw) list.AddEdge(a.x, a.y, b.x, b.y); else list.AddEdge(b.x, b.y, a.x, a.y);
  };
  for (int i = 0; i + 1 < o.count; ++i) add(p[i], p[i + 1]);
  // An unclosed list is closed here rather than left open.
  if (p[o.count - 1].x != p[0].x || p[o.count - 1].y != p[0].y) add(p[o.count - 1], p[0]);
  return list.GetSize() - before;
}

int BooleanEngine::AddObjectsEdges(BoolEdgeList& list, const BoolOutlineList& objects) {
  long long total = 0;
  for (const BoolOutline* o : objects) if (o) total += CountObjectEdges(*o);
  list.Reserve(static_cast<int>(std::min<long long>(total, 0x7fffffff)));
  int added = 0;
  for (const BoolOutline* o : objects) if (o) added += AddObjectEdges(list, *o);
  return added;
}

namespace {

// One edge's end on its carrier line: the line (reduced direction and offset), the position along it
// and +1 or -1, so that the ends before a stretch of the line add up to how often it is run forward
// less how often it is run back.
struct LineEnd {
  int64_t dx, dy;
  __int128 offset;
  int64_t t;
  int delta;
  bool operator<(const LineEnd& o) const {
    if (dx != o.dx) return dx < o.dx;
    if (dy != o.dy) return dy < o.dy;
    if (offset != o.offset) return offset < o.offset;
    return t < o.t;
  }
  bool SamePlace(const LineEnd& o) const { return dx == o.dx && dy == o.dy && offset == o.offset && t == o.t; }
};

int64_t Gcd(int64_t a, int64_t b) {
  while (b) { const int64_t r = a % b; a = b; b = r; }
  return a;
}

// True when every stretch of every line is run along as often one way as the other: the outline's edges
// cancel and it encloses nothing, whatever way it turns (a line out and back, a rectilinear walk that
// doubles back on itself, a tree of such spurs). Exact: lines are told apart by integer keys.
bool EdgesCancel(const Point* p, int count) {
  std::vector<LineEnd> ends;
  ends.reserve(static_cast<size_t>(count) * 2);
  auto add = [&](const Point& a, const Point& b) {
    int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
    if (dx == 0 && dy == 0) return;
    const int64_t g = Gcd(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    dx /= g;
    dy /= g;
    if (dx < 0 || (dx == 0 && dy < 0)) { dx = -dx; dy = -dy; }
    // Either way along the line, +1 at the start and -1 at the end: the sums from the line's low end
    // then count the stretch +1 when run forward and -1 when run back.
    const __int128 offset = static_cast<__int128>(dy) * a.x - static_cast<__int128>(dx) * a.y;
    const int64_t ta = dx != 0 ? a.x : a.y, tb = dx != 0 ? b.x : b.y;
    ends.push_back({dx, dy, offset, ta, 1});
    ends.push_back({dx, dy, offset, tb, -1});
  };
  for (int i = 0; i + 1 < count; ++i) add(p[i], p[i + 1]);
  add(p[count - 1], p[0]);
  std::sort(ends.begin(), ends.end());
  for (size_t i = 0; i < ends.size();) {
    int sum = 0;
    size_t j = i;
    for (; j < ends.size() && ends[j].SamePlace(ends[i]); ++j) sum += ends[j].delta;
    if (sum != 0) return false;
    i = j;
  }
  return true;
}

}  // namespace

bool BooleanEngine::HasZeroArea(const BoolOutline& o) {
  if (o.kind == kOutlineLabel || o.kind == kOutlineInstance) return true;
  if (o.kind == kOutlineRectangle) return o.box.left == o.box.right || o.box.bottom == o.box.top;
  if (!o.points || o.count < 3) return true;
  // An outline enclosing something almost always has a signed area, decided at once; only one whose
  // signed area is 0 (a line, a spur walk, or a figure eight of equal lobes) needs its edges compared.
  const Point* p = o.points;
  __int128 sum = ShoelaceSum(p, o.count);
  const Point& a = p[o.count - 1];
  if (a.x != p[0].x || a.y != p[0].y)
    sum += static_cast<__int128>(a.x) * p[0].y - static_cast<__int128>(a.y) * p[0].x;
  if (sum != 0) return false;
  return EdgesCancel(p, o.count);
}

int BooleanEngine::AddAreaEdges(BoolEdgeList& list, const BoolOutlineList& objects) {
  long long total = 0;
  for (const BoolOutline* o : objects) if (o && !HasZeroArea(*o)) total += CountObjectEdges(*o);
  list.Reserve(static_cast<int>(std::min<long long>(total, 0x7fffffff)));
  int added = 0;
  for (const BoolOutline* o : objects) if (o && !HasZeroArea(*o)) added += AddObjectEdges(list, *o);
  return added;
}

void BooleanEngine::ReverseDirections(BoolEdgeList& list) {
  BoolEdge* d = list.GetData();
  for (int i = 0; i < list.GetSize(); ++i) d[i].direction = d[i].direction == 1 ? 2 : 1;
}

namespace {

// From this many records on, a list whose starts are all whole numbers is sorted by radix.
constexpr int kRadixSortEdges = 2048;

// Bits needed for values 0..span.
int BitsFor(uint64_t span) {
  int bits = 0;
  while (bits < 64 && (span >> bits) != 0) ++bits;
  return bits;
}

// Whether two records agree in every field (names by their text), so that nothing after the sort could
// tell which of them came first.
bool SameRecord(const BoolEdge& a, const BoolEdge& b) {
  if (a.x1 != b.x1 || a.y1 != b.y1 || a.x2 != b.x2 || a.y2 != b.y2 || a.direction != b.direction ||
      a.mark != b.mark || a.sourceId != b.sourceId || a.classCode != b.classCode)
    return false;
  if (!a.name || !b.name) return a.name == b.name;
  return std::strcmp(a.name, b.name) == 0;
}

// The order `less` gives, by a radix sort on the starts and `less` within each run of equal starts.
// The records are put in that order and true returned, unless a start is not a whole number, the
// starts span more than 64 bits, scratch memory is missing, or two records that differ tie under
// `less` (a comparison sort may leave those either way round): false then, with the list untouched.
template <typename Less>
bool SortByIntegerStarts(BoolEdge* d, size_t n, Less less) {
  double minX = d[0].x1, minY = d[0].y1, maxX = minX, maxY = minY;
  for (size_t i = 0; i < n; ++i) {
    const double x = d[i].x1, y = d[i].y1;
    // Whole numbers of int64 range (NaN fails the test).
    if (!(std::fabs(x) < 9e18 && std::fabs(y) < 9e18) || x != std::trunc(x) || y != std::trunc(y)) return false;
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  const int64_t x0 = int64_t(minX), y0 = int64_t(minY);
  // Differences taken modulo 2^64: exact, as every span is below 2^64.
  const int yBits = BitsFor(uint64_t(int64_t(maxY)) - uint64_t(y0));
  const int xBits = BitsFor(uint64_t(int64_t(maxX)) - uint64_t(x0));
  if (xBits + yBits > 64 || n >= UINT32_MAX) return false;
  // The slots, their spare and the gathered records in one piece of the thread's scratch.
  static_assert(sizeof(KeyedIndex) % alignof(BoolEdge) == 0, "the records follow the slots");
  platform::ScratchLease scratch(2 * n * sizeof(KeyedIndex) + n * sizeof(BoolEdge));
  if (!scratch.Data()) return false;
  KeyedIndex* slots = static_cast<KeyedIndex*>(scratch.Data());
  for (size_t i = 0; i < n; ++i) {
    const uint64_t kx = uint64_t(int64_t(d[i].x1)) - uint64_t(x0), ky = uint64_t(int64_t(d[i].y1)) - uint64_t(y0);
    slots[i] = {yBits == 64 ? ky : (kx << yBits) | ky, uint32_t(i)};
  }
  KeyedIndex* sorted = RadixSortKeyed(slots, slots + n, n, xBits + yBits);
  auto slotLess = [&](const KeyedIndex& p, const KeyedIndex& q) { return less(d[p.index], d[q.index]); };
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && sorted[j].key == sorted[i].key) ++j;
    if (j - i > 1) {
      if (j - i > 16) {
        std::sort(sorted + i, sorted + j, slotLess);
      } else {
        for (size_t k = i + 1; k < j; ++k) {  // most runs are two or three long
          const KeyedIndex held = sorted[k];
          size_t m = k;
          for (; m > i && slotLess(held, sorted[m - 1]); --m) sorted[m] = sorted[m - 1];
          sorted[m] = held;
        }
      }
      for (size_t k = i + 1; k < j; ++k) {
        const BoolEdge& a = d[sorted[k - 1].index];
        const BoolEdge& b = d[sorted[k].index];
        if (!less(a, b) && !SameRecord(a, b)) return false;
      }
    }
    i = j;
  }
  // The records move bytewise (a record owns nothing but its name pointer, which goes along): gathered
  // in order into scratch memory, then copied back. The gather's reads are independent of each other,
  // so they overlap, where a walk along the permutation's cycles waits for each read in turn.
  static_assert(std::is_standard_layout_v<BoolEdge>, "records are moved as bytes");
  char* moved = reinterpret_cast<char*>(slots + 2 * n);
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&d[sorted[i + kAhead].index]);
    std::memcpy(moved + i * sizeof(BoolEdge), static_cast<const void*>(&d[sorted[i].index]), sizeof(BoolEdge));
  }
  std::memcpy(static_cast<void*>(d), moved, n * sizeof(BoolEdge));
  return true;
}

}  // namespace

int BooleanEngine::SortEdges(BoolEdgeList& list, int checkerOrder) {
  if (!list.GetData()) return 0;
  if (list.GetSize() < 2) return 1;
  bool dir2First = checkerOrder || code_ == 0 || code_ == 16;
  BoolEdge* d = list.GetData();
  auto less = [dir2First](const BoolEdge& a, const BoolEdge& b) {
    if (a.x1 != b.x1) return a.x1 < b.x1;
    if (a.y1 != b.y1) return a.y1 < b.y1;
    double sa = EdgeSlope(a), sb = EdgeSlope(b);
    if (sa != sb) return sa < sb;
    if (a.direction == b.direction) return false;
    return dir2First ? a.direction == 2 : a.direction == 1;
  };
  if (list.GetSize() >= kRadixSortEdges && SortByIntegerStarts(d, size_t(list.GetSize()), less)) return 1;
  std::sort(d, d + list.GetSize(), less);
  return 1;
}

// ---- edge-list operations ---------------------------------------------------------------------------

int BooleanEngine::AndEdges(BoolEdgeList& first, BoolEdgeList& second, BoolEdgeList& output) {
  if (first.GetSize() == 0 || second.GetSize() == 0) return 0;
  SetOperation(0);
  SortEdges(first, 0);
  SortEdges(second, 0);
  output.ReserveHint(output.GetSize() + std::max(first.GetSize(), second.GetSize()));
  RunDefaultPostMode(&first, &second, output);
  return 1;
}

int BooleanEngine::MergeEdges(BoolEdgeList& list, BoolEdgeList& output) {
  if (list.GetSize() == 0) return 0;
  SetOperation(2);
  SortEdges(list, 0);
  // Crossings split pieces, so a result can hold more edges than its operands; the reserve is only
  // address space until written, while a growth copies every record made so far.
  output.ReserveHint(output.GetSize() + 2 * list.GetSize());
  RunDefaultPostMode(&list, nullptr, output);
  return 1;
}

void BooleanEngine::RunDefaultPostMode(BoolEdgeList* first, BoolEdgeList* second, BoolEdgeList& output) {
  if (postMode_ == 4) postMode_ = 0;
  SetOperands(first, second);
  output_ = &output;
  Run();
  output_ = nullptr;
  postMode_ = 4;
}

int BooleanEngine::MergeSizedEdges(BoolEdgeList& list, BoolEdgeList& output, double amount) {
  if (list.GetSize() == 0) return 0;
  postMode_ = amount > 0 ? 2 : 1;
  MergeEdges(list, output);
  return 1;
}

// ---- object-list operations -------------------------------------------------------------------------

namespace {

// Whether every outline of the lists has axis-parallel sides only. Their pieces never cross, so no
// crossing is rounded at whichever column finds it: a lone rectangle left out of the sweep, which
// changes which columns the pieces beside it are looked at in, then changes nothing of the result.
bool AllRectilinear(const BoolOutlineList& p, const BoolOutlineList& q) {
  for (const BoolOutlineList* list : {&p, &q})
    for (const BoolOutline* o : *list) {
      if (!o || o->kind == kOutlineRectangle) continue;
      if (o->kind != kOutlinePolygon) return false;
      for (int k = 1; k < o->count; ++k)
        if (o->points[k].x != o->points[k - 1].x && o->points[k].y != o->points[k - 1].y) return false;
      if (o->count > 1 && o->points[0].x != o->points[o->count - 1].x && o->points[0].y != o->points[o->count - 1].y)
        return false;
    }
  return true;
}

}  // namespace

// One thread's share of the clusters: a builder for those only it decides, and the objects made.
struct ClusterLane {
  PolygonBuilder builder;
  BoolEdgeList edges;
  std::vector<ApartObject> made;
};

struct BooleanEngine::ClusterSweep {
  std::vector<std::unique_ptr<ClusterLane>> lanes;
};

void BooleanEngine::ClusterSweepDeleter::operator()(ClusterSweep* sweep) const { delete sweep; }

namespace {

// From this many outlines a part on, the lone rectangles are told and the clusters' members counted
// and listed in a few parts of the outlines at once.
constexpr size_t kMemberItemsPerPart = size_t(1) << 17;
constexpr size_t kMemberParts = 4;
// The most of the objects made apart that is asked for in huge pages.
constexpr size_t kApartHugeBytes = size_t(32) << 20;

}  // namespace

// Each run's pairs that meet, and each part's clusters' members (an outline and its root) by the
// part that owns the root, kept for the next call.
struct BooleanEngine::PairRuns {
  std::vector<std::pair<uint32_t, uint32_t>> pairs[kApartRuns];
  std::vector<std::pair<uint32_t, uint32_t>> members[kMemberParts][kMemberParts];
};

void BooleanEngine::PairRunsDeleter::operator()(PairRuns* runs) const { delete runs; }

namespace {

// From this many clusters' members on, the clusters are built on a few threads, each a run of them.
constexpr size_t kClusterSlotsPerLane = 16384;
constexpr size_t kClusterLanes = 4;
// From this many outlines on, their boxes, the grid and the meeting test are made in a few runs.
constexpr size_t kApartItemsPerRun = size_t(1) << 18;

// A cluster that only the builder decides, built from its result's edges into `out`.
bool BuildClusterWithBuilder(ClusterLane& lane, const Rect* boxes, const uint8_t* second, int count, int operation,
                             std::vector<ApartObject>* out) {
  lane.edges.Clear(1);
  if (!RectangleClusterEdges(boxes, second, count, operation, &lane.edges)) return false;
  return lane.edges.GetSize() == 0 || lane.builder.BuildApart(lane.edges, out);
}

}  // namespace

size_t BooleanEngine::LoadApart(const BoolOutlineList& p, const BoolOutlineList* q, BoolEdgeList& output,
                                BoolEdgeList& pList, BoolEdgeList& qList, int keep, int operation, bool rectilinear) {
  const size_t n = p.size() + (q ? q->size() : 0);
  const auto at = [&](size_t i) { return i < p.size() ? p[i] : (*q)[i - p.size()]; };
  // The outlines that take part (those with area, as AddAreaEdges reads them) by their closed boxes.
  loneBoxes_.resize(n);
  loneMarks_.assign(n, 0);  // as loneMarks_ says
  // A long list is read in a few runs on threads of their own: each outline's box and mark go to its
  // own slot, and the runs' counts and extents are summed afterwards.
  const size_t runs = std::clamp<size_t>(n / kApartItemsPerRun, 1, kApartRuns);
  long long runEdges[kApartRuns][2] = {};
  size_t runParts[kApartRuns] = {};
  Rect runAll[kApartRuns];
  platform::ParallelFor(runs, [&](size_t r) {
    Rect all = kEmptyBox;
    long long runP = 0, runQ = 0;  // kept apart from the other runs' until the end
    size_t count = 0;
    for (size_t i = n * r / runs, to = n * (r + 1) / runs; i < to; ++i) {
      const BoolOutline* o = at(i);
      if (!o || HasZeroArea(*o)) continue;
      Rect b = o->box;
      if (o->kind != kOutlineRectangle) {
        b = kEmptyBox;
        for (int k = 0; k < o->count; ++k) GrowBox(b, o->points[k].x, o->points[k].y);
      }
      loneBoxes_[i] = b;
      // Told here, with the outline at hand: the passes below read the marks alone.
      loneMarks_[i] = o->kind == kOutlineRectangle && b.left < b.right && b.bottom < b.top ? kMarkBox : 1;
      GrowBox(all, b.left, b.bottom);
      GrowBox(all, b.right, b.top);
      (i < p.size() ? runP : runQ) += CountObjectEdges(*o);
      ++count;
    }
    runEdges[r][0] = runP;
    runEdges[r][1] = runQ;
    runParts[r] = count;
    runAll[r] = all;
  }, runs);
  long long edges[2] = {0, 0};  // of p's and of q's outlines
  size_t parts = 0;
  Rect all = kEmptyBox;
  for (size_t r = 0; r < runs; ++r) {
    edges[0] += runEdges[r][0];
    edges[1] += runEdges[r][1];
    parts += runParts[r];
    if (runParts[r] == 0) continue;
    GrowBox(all, runAll[r].left, runAll[r].bottom);
    GrowBox(all, runAll[r].right, runAll[r].top);
  }
  // The boxes in a uniform grid of cells. The cell of a value is a monotone function of it, so boxes
  // that meet share a cell. Boxes over many cells make the test dearer than the sweep it saves.
  size_t lone = 0;
  bool clusters = false;  // clusters and lone rectangles made apart
  if (parts >= 2) {
    const int g = std::clamp(int(std::sqrt(double(parts))), 1, 1024);
    const double sx = g / (double(all.right) - all.left + 1), sy = g / (double(all.top) - all.bottom + 1);
    const auto cx = [g, sx, left = all.left](int32_t v) { return std::min(g - 1, int((double(v) - left) * sx)); };
    const auto cy = [g, sy, bottom = all.bottom](int32_t v) { return std::min(g - 1, int((double(v) - bottom) * sy)); };
    const size_t cells = size_t(g) * size_t(g);
    // Cell c's items end at start[c + 1] once counted; the fill moves that to where they begin.
    std::vector<uint32_t>& start = loneCellStart_;
    start.assign(cells + 1, 0);
    // With runs, each takes a band of the grid's rows and the parts of every box in it, reading the
    // boxes in their order as one thread would: every cell is counted and filled by one run alone, its
    // items in the same order. A band stops counting once it holds more than the whole grid may.
    const auto band = [&](size_t r, size_t of) { return int(size_t(g) * r / of); };
    size_t bandRegistrations[kApartRuns] = {};
    // Each run works on copies of its own of the cells' functions and the arrays' places, which no
    // count it stores can change.
    platform::ParallelFor(runs, [&](size_t r) {
      const auto cellX = cx;
      const auto cellY = cy;
      const uint8_t* const marks = loneMarks_.data();
      const Rect* const boxes = loneBoxes_.data();
      uint32_t* const counts = start.data() + 1;
      const size_t width = size_t(g), most = 4 * parts;
      const int row0 = band(r, runs), row1 = band(r + 1, runs) - 1;
      size_t registrations = 0;
      for (size_t i = 0; i < n && registrations <= most; ++i) {
        if (!marks[i]) continue;
        const Rect& b = boxes[i];
        const int y0 = std::max(cellY(b.bottom), row0), y1 = std::min(cellY(b.top), row1);
        if (y0 > y1) continue;
        const int x0 = cellX(b.left), x1 = cellX(b.right);
        registrations += size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1);
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) ++counts[size_t(y) * width + size_t(x)];
      }
      bandRegistrations[r] = registrations;
    }, runs);
    size_t registrations = 0;
    for (size_t r = 0; r < runs; ++r) registrations += bandRegistrations[r];
    const bool gridded = registrations <= 4 * parts;
    if (gridded) {
      for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
      loneCellItems_.resize(registrations);
      platform::ParallelFor(runs, [&](size_t r) {
        const auto cellX = cx;
      const auto cellY = cy;
        const uint8_t* const marks = loneMarks_.data();
        const Rect* const boxes = loneBoxes_.data();
        uint32_t* const ends = start.data() + 1;
        CellItem* const items = loneCellItems_.data();
        const size_t width = size_t(g);
        const int row0 = band(r, runs), row1 = band(r + 1, runs) - 1;
        for (size_t i = 0; i < n; ++i) {
          if (!marks[i]) continue;
          const Rect& b = boxes[i];
          const int y0 = std::max(cellY(b.bottom), row0), y1 = std::min(cellY(b.top), row1);
          if (y0 > y1) continue;
          const int x0 = cellX(b.left), x1 = cellX(b.right);
          for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) items[--ends[size_t(y) * width + size_t(x)]] = {b, uint32_t(i)};
        }
      }, runs);
      // Now cell c holds [start[c + 1], start of cell c + 1), the last cell up to the registrations.
      const auto cellEnd = [&](size_t c) { return c + 1 < cells ? start[c + 2] : uint32_t(registrations); };
      // Small clusters are made apart where no piece is slanted (no crossing is rounded at a column
      // their sides would have added) and the default post-processing runs. Where sides of the two
      // operands run along one another, the sweep's result may carry a spike or a bridge of no width by
      // what else is in its columns (the order of coincident pieces there); a cluster made apart has
      // none, so its objects bound the same regions with the spike's or bridge's vertices left out.
      static const BoolOutlineList kNone;
      clusters = apart_ && (postMode_ == 0 || postMode_ == 4) && (rectilinear || AllRectilinear(p, q ? *q : kNone));
      // The outlines that meet, joined into clusters (a union-find forest over their indices).
      std::vector<uint32_t>& parent = loneParent_;
      if (clusters) {
        parent.resize(n);
        for (size_t i = 0; i < n; ++i) parent[i] = uint32_t(i);
      }
      const auto find = [&](uint32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
      };
      // Outlines that meet share a cell: each cell's pairs are tested, their boxes read in order from the
      // cell's own list. With runs, each tests a band of cells and lists the pairs that meet; the lists
      // are then joined in band order, so the marks and the forest are the ones a single thread leaves.
      std::vector<uint8_t>& met = loneMet_;
      met.assign(n, 0);
      const auto join = [&](uint32_t i, uint32_t j) {
        met[i] = met[j] = 1;
        if (!clusters) return;
        const uint32_t ri = find(i), rj = find(j);
        if (ri != rj) parent[std::max(ri, rj)] = std::min(ri, rj);
      };
      const auto test = [&](size_t from, size_t to, const auto& meet) {
        for (size_t c = from; c < to; ++c) {
          const uint32_t last = cellEnd(c);
          for (uint32_t k = start[c + 1]; k + 1 < last; ++k) {
            const Rect& b = loneCellItems_[k].box;
            for (uint32_t m = k + 1; m < last; ++m) {
              const Rect& e = loneCellItems_[m].box;
              if (e.left > b.right || b.left > e.right || e.bottom > b.top || b.bottom > e.top) continue;
              meet(loneCellItems_[k].index, loneCellItems_[m].index);
            }
          }
        }
      };
      if (runs == 1) {
        test(0, cells, join);
      } else {
        if (!pairRuns_) pairRuns_.reset(new PairRuns);
        std::vector<std::pair<uint32_t, uint32_t>>* pairs = pairRuns_->pairs;
        platform::ParallelFor(runs, [&](size_t r) {
          pairs[r].clear();
          test(size_t(band(r, runs)) * size_t(g), size_t(band(r + 1, runs)) * size_t(g),
               [&](uint32_t i, uint32_t j) { pairs[r].emplace_back(i, j); });
        }, runs);
        for (size_t r = 0; r < runs; ++r)
          for (const auto& [i, j] : pairs[r]) join(i, j);
      }
      // The lone rectangles (only a counter-clockwise box) and, with clusters, in the same pass each
      // other member's count in its root's slot (clusters of two to kMaxClusterRectangles rectangles
      // with area); the members are then listed by cluster.
      std::vector<uint32_t>& size = loneClusterSize_;
      if (clusters) size.assign(n, 0);
      // A long list in a few parts of the outlines at once (see below); one part as follows.
      const size_t memberParts = std::clamp<size_t>(n / kMemberItemsPerPart, 1, kMemberParts);
      if (memberParts == 1)
      for (size_t i = 0; i < n; ++i) {
        const uint8_t mark = loneMarks_[i];
        if (mark != 1 && mark != kMarkBox) continue;
        if (mark == kMarkBox && !met[i]) {
          loneMarks_[i] = 2;
          ++lone;
          continue;
        }
        if (!clusters) continue;
        const uint32_t r = find(uint32_t(i));
        // A member the cluster path cannot take makes its cluster too large.
        if (mark != kMarkBox)
          size[r] = kMaxClusterRectangles + 1;
        else if (size[r] <= uint32_t(kMaxClusterRectangles)) ++size[r];
      }
      // In parts: each part of the outlines tells its own lone rectangles and lists each other member
      // with its root (the forest is only read) by the part that owns the root, a block of indices
      // in every few. Each part then counts and lists the members of its own roots, reading the parts'
      // lists in their order: every count and every cluster's list is made by one thread in the order
      // of the outlines, as one thread makes it.
      std::vector<std::pair<uint32_t, uint32_t>>(*memberRuns)[kMemberParts] = nullptr;
      if (memberParts > 1) {
        if (!pairRuns_) pairRuns_.reset(new PairRuns);
        memberRuns = pairRuns_->members;
        size_t partLone[kMemberParts] = {};
        platform::ParallelFor(memberParts, [&](size_t k) {
          for (size_t o = 0; o < memberParts; ++o) memberRuns[k][o].clear();
          size_t found = 0;
          for (size_t i = n * k / memberParts, to = n * (k + 1) / memberParts; i < to; ++i) {
            const uint8_t mark = loneMarks_[i];
            if (mark != 1 && mark != kMarkBox) continue;
            if (mark == kMarkBox && !met[i]) {
              loneMarks_[i] = 2;
              ++found;
              continue;
            }
            if (!clusters) continue;
            uint32_t r = uint32_t(i);
            while (parent[r] != r) r = parent[r];
            memberRuns[k][(r >> 12) % memberParts].emplace_back(uint32_t(i), r);
          }
          partLone[k] = found;
        }, memberParts);
        for (size_t k = 0; k < memberParts; ++k) lone += partLone[k];
        if (clusters)
          platform::ParallelFor(memberParts, [&](size_t o) {
            for (size_t k = 0; k < memberParts; ++k)
              for (const auto& [i, r] : memberRuns[k][o]) {
                if (loneMarks_[i] != kMarkBox)
                  size[r] = kMaxClusterRectangles + 1;
                else if (size[r] <= uint32_t(kMaxClusterRectangles)) ++size[r];
              }
          }, memberParts);
      }
      if (clusters) {
        std::vector<ClusterMember>& members = loneClusterItems_;
        // A root's first slot, then its fill; only the roots of the clusters taken are set and read.
        std::vector<uint32_t>& first = loneClusterStart_;
        first.resize(n);
        const auto taken = [&](uint32_t c) { return c >= 2 && c <= uint32_t(kMaxClusterRectangles); };
        size_t slots = 0;
        for (size_t i = 0; i < n; ++i)
          if (taken(size[i])) first[i] = uint32_t(slots), slots += size[i];
        members.resize(slots);
        // A region per member at most, and the lone rectangles.
        apart_->reserve(apart_->size() + lone + slots);
        // Hundreds of thousands of objects fill huge pages far faster than small ones; past a few
        // tens of megabytes the system may first have to compact memory for them, which costs far more.
        platform::AdviseHugePages(apart_->data(), std::min(apart_->capacity() * sizeof(ApartObject), kApartHugeBytes));
        // Each member's box and its cluster's size go with it, read here in the order of the outlines:
        // the clusters are then built from their slots alone.
        if (memberParts == 1) {
          for (size_t i = 0; i < n; ++i) {
            if (loneMarks_[i] != 1 && loneMarks_[i] != kMarkBox) continue;
            const uint32_t r = find(uint32_t(i));
            if (taken(size[r])) members[first[r]++] = {loneBoxes_[i], uint32_t(i), size[r]};
          }
        } else {
          platform::ParallelFor(memberParts, [&](size_t o) {
            for (size_t k = 0; k < memberParts; ++k)
              for (const auto& [i, r] : memberRuns[k][o])
                if (taken(size[r])) members[first[r]++] = {loneBoxes_[i], i, size[r]};
          }, memberParts);
        }
        // The clusters in runs, one per lane, each starting at a cluster's first member; each lane's
        // objects then follow the run before, so the list is the one a single lane makes. The first
        // lane writes to the list itself.
        const size_t lanes = std::clamp<size_t>(slots / kClusterSlotsPerLane, 1, kClusterLanes);
        if (!clusterSweep_) clusterSweep_.reset(new ClusterSweep);
        std::vector<std::unique_ptr<ClusterLane>>& lane = clusterSweep_->lanes;
        while (lane.size() < lanes) lane.push_back(std::make_unique<ClusterLane>());
        size_t bounds[kClusterLanes + 1] = {0};
        for (size_t at0 = 0, l = 1; at0 < slots && l < lanes; at0 += members[at0].count)
          if (at0 >= slots * l / lanes) bounds[l++] = at0;
        for (size_t l = 1; l <= lanes; ++l) bounds[l] = std::max(bounds[l], l == lanes ? slots : bounds[l - 1]);
        platform::ParallelFor(lanes, [&](size_t l) {
          std::vector<ApartObject>* out = l == 0 ? apart_ : &lane[l]->made;
          if (l > 0) out->reserve(bounds[l + 1] - bounds[l]);
          Rect boxes[kMaxClusterRectangles];
          uint8_t second[kMaxClusterRectangles];
          for (size_t at0 = bounds[l]; at0 < bounds[l + 1];) {
            const uint32_t count = members[at0].count;
            for (uint32_t k = 0; k < count; ++k) {
              boxes[k] = members[at0 + k].box;
              second[k] = members[at0 + k].index >= p.size();
            }
            // A cluster whose regions only the builder decides is built on its own, in the cache,
            // the merges' aside (they stay in the whole sweep).
            const bool made = BuildRectangleCluster(boxes, second, int(count), operation, out) ||
                              (operation != 2 && BuildClusterWithBuilder(*lane[l], boxes, second, int(count), operation, out));
            if (made)
              for (uint32_t k = 0; k < count; ++k) loneMarks_[members[at0 + k].index] = 3;
            at0 += count;
          }
        }, lanes);
        for (size_t l = 1; l < lanes; ++l) {
          std::vector<ApartObject>& made = lane[l]->made;
          apart_->insert(apart_->end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
          std::vector<ApartObject>().swap(made);
        }
      }
    }
  }
  // A lone rectangle's loop as the sweep writes it: the bottom left to right, the top right to left.
  long long lones[2] = {0, 0}, built[2] = {0, 0};
  for (size_t i = 0; i < n; ++i)
    if (loneMarks_[i] == 2) ++lones[i < p.size() ? 0 : 1];
    else if (loneMarks_[i] == 3) ++built[i < p.size() ? 0 : 1];
  const long long swept[2] = {edges[0] - 2 * (lones[0] + built[0]), edges[1] - 2 * (lones[1] + built[1])};
  const long long written = clusters ? 0 : ((keep & 1) ? lones[0] : 0) + ((keep & 2) ? lones[1] : 0);
  const auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(v, 0x7fffffff)); };
  output.Reserve(clamp(2 * written + 2 * (swept[0] + swept[1])));
  if (&pList == &qList) {
    pList.Reserve(clamp(swept[0] + swept[1]));
  } else {
    pList.Reserve(clamp(swept[0]));
    qList.Reserve(clamp(swept[1]));
  }
  for (size_t i = 0; i < n; ++i) {
    const bool ofP = i < p.size();
    if (loneMarks_[i] == 2) {
      if (!(keep & (ofP ? 1 : 2))) continue;
      const Rect& b = loneBoxes_[i];
      if (clusters) {
        // Completed where its top ends on its right side.
        ApartObject& made = apart_->emplace_back();
        made.x = b.right;
        made.y = b.top;
        made.object.kind = kOutlineRectangle;
        made.object.box = b;
        continue;
      }
      output.AddEdge(b.left, b.bottom, b.right, b.bottom);
      output.AddEdge(b.right, b.top, b.left, b.top);
    } else if (loneMarks_[i] == 1 || loneMarks_[i] == kMarkBox) {
      AddObjectEdges(ofP ? pList : qList, *at(i));
    }
  }
  return lone + size_t(built[0] + built[1]);
}

int BooleanEngine::MergeObjects(const BoolOutlineList& objects, BoolEdgeList& output, bool loneApart) {
  if (objects.size() < 2) return 0;
  postMode_ = 0;
  first_.Clear(0);
  if (loneApart) {
    const size_t lone = LoadApart(objects, nullptr, output, first_, first_, 3, 2);
    const bool any = lone > 0 || first_.GetSize() > 0;
    if (first_.GetSize() > 0) MergeEdges(first_, output);
    first_.Reset();
    return any ? 1 : 0;
  }
  if (AddAreaEdges(first_, objects) == 0) {
    first_.Reset();
    return 0;
  }
  MergeEdges(first_, output);
  first_.Reset();
  return 1;
}

int BooleanEngine::AndAll(const BoolOutlineList& objects, BoolEdgeList& output) {
  if (objects.size() < 2) return 0;
  first_.Clear(0);
  if (objects[0] && !HasZeroArea(*objects[0])) AddObjectEdges(first_, *objects[0]);
  for (size_t i = 1; i < objects.size(); ++i) {
    second_.Clear(0);
    if (objects[i] && !HasZeroArea(*objects[i])) AddObjectEdges(second_, *objects[i]);
    postMode_ = 0;
    scratch_.Clear(1);
    AndEdges(first_, second_, scratch_);
    if (scratch_.GetSize() == 0) {
      first_.Reset();
      second_.Reset();
      scratch_.Reset();
      return 1;
    }
    first_.TakeFrom(scratch_);
    scratch_.Clear(0);
  }
  output.TakeFrom(first_);
  first_.Reset();
  second_.Reset();
  scratch_.Reset();
  return 1;
}

int BooleanEngine::AndLists(const BoolOutlineList& p, const BoolOutlineList& q, BoolEdgeList& output, bool loneApart) {
  first_.Clear(0);
  second_.Clear(0);
  if (loneApart && AllRectilinear(p, q)) {
    LoadApart(p, &q, output, first_, second_, 0, 0, true);
  } else {
    AddAreaEdges(first_, p);
    AddAreaEdges(second_, q);
  }
  postMode_ = 0;
  AndEdges(first_, second_, output);
  first_.Reset();
  second_.Reset();
  return 1;
}

int BooleanEngine::OrLists(const BoolOutlineList& p, const BoolOutlineList& q, BoolEdgeList& output, bool loneApart) {
  first_.Clear(0);
  if (loneApart) {
    const size_t lone = LoadApart(p, &q, output, first_, first_, 3, 2);
    const bool any = lone > 0 || first_.GetSize() > 0;
    postMode_ = 0;
    if (first_.GetSize() > 0) MergeEdges(first_, output);
    first_.Reset();
    return any ? 1 : 0;
  }
  // Both operands go into one list: room for both at once, or the second's reserve would grow the
  // list and copy every record of the first.
  long long total = 0;
  for (const BoolOutlineList* list : {&p, &q})
    for (const BoolOutline* o : *list) if (o && !HasZeroArea(*o)) total += CountObjectEdges(*o);
  first_.Reserve(static_cast<int>(std::min<long long>(total, 0x7fffffff)));
  AddAreaEdges(first_, p);
  AddAreaEdges(first_, q);
  if (first_.GetSize() == 0) {
    first_.Reset();
    return 0;
  }
  postMode_ = 0;
  MergeEdges(first_, output);
  first_.Reset();
  return 1;
}

int BooleanEngine::XorLists(const BoolOutlineList& p, const BoolOutlineList& q, BoolEdgeList& output, bool loneApart) {
  first_.Clear(0);
  second_.Clear(0);
  const int before = output.GetSize();
  const size_t apartBefore = apart_ ? apart_->size() : 0;
  if (loneApart && AllRectilinear(p, q)) {
    LoadApart(p, &q, output, first_, second_, 3, 3, true);
  } else {
    AddAreaEdges(first_, p);
    AddAreaEdges(second_, q);
  }
  if (first_.GetSize() + second_.GetSize() > 0) {
    postMode_ = 0;
    SetOperation(3);
    SortEdges(first_, 0);
    SortEdges(second_, 0);
    // As for a merge: crossings split pieces, and the reserve is only address space until written.
    output.ReserveHint(before + 2 * (first_.GetSize() + second_.GetSize()));
    RunDefaultPostMode(&first_, &second_, output);
  }
  first_.Reset();
  second_.Reset();
  return output.GetSize() > before || (apart_ && apart_->size() > apartBefore) ? 1 : 0;
}

namespace {

BoolOutlineList Slice(const BoolOutlineList& all, size_t from, size_t to) {
  return BoolOutlineList(all.begin() + from, all.begin() + to);
}

}  // namespace

int BooleanEngine::SubtractLast(const BoolOutlineList& objects, BoolEdgeList& output) {
  size_t n = objects.size();
  if (n < 2) return 0;
  for (const BoolOutline* o : objects) if (!o) return 0;
  int group = objects[n - 1]->group;
  size_t k = n - 1;  // subtrahend = [k, n)
  if (group >= 1) {
    while (k > 0 && objects[k - 1]->group == group) --k;
  }
  if (k == 0) return 0;
  BoolOutlineList minuend = Slice(objects, 0, k), subtrahend = Slice(objects, k, n);
  SetOperation(1);
  first_.Clear(0);
  second_.Clear(0);
  AddAreaEdges(first_, minuend);
  AddAreaEdges(second_, subtrahend);
  return SubtractLoaded(second_, output);
}

int BooleanEngine::SubtractRest(const BoolOutlineList& objects, BoolEdgeList& output) {
  size_t n = objects.size();
  if (n < 2) return 0;
  for (const BoolOutline* o : objects) if (!o) return 0;
  SetOperation(1);
  first_.Clear(0);
  second_.Clear(0);
  if (!HasZeroArea(*objects[0])) AddObjectEdges(first_, *objects[0]);
  AddAreaEdges(second_, Slice(objects, 1, n));
  return SubtractLoaded(second_, output);
}

int BooleanEngine::Subtract(const BoolOutlineList& p, const BoolOutlineList& q, BoolEdgeList& output, bool loneApart) {
  SetOperation(1);
  first_.Clear(0);
  second_.Clear(0);
  // The subtrahend runs as the first operand, turned round.
  if (loneApart && AllRectilinear(p, q)) {
    LoadApart(p, &q, output, second_, first_, 1, 1, true);
  } else {
    AddAreaEdges(first_, q);
    AddAreaEdges(second_, p);
  }
  return SubtractLoaded(first_, output);
}

int BooleanEngine::SubtractLoaded(BoolEdgeList& reversed, BoolEdgeList& output) {
  SortEdges(first_, 0);
  SortEdges(second_, 0);
  ReverseDirections(reversed);
  // Generous for the same reason as MergeEdges'.
  output.ReserveHint(output.GetSize() + 2 * (first_.GetSize() + second_.GetSize()));
  SetOperands(&first_, &second_);
  output_ = &output;
  Run();
  output_ = nullptr;
  first_.Reset();
  second_.Reset();
  return 1;
}

// ---- post-processing --------------------------------------------------------------------------------

void BooleanEngine::MarkMainChain(SweepEdge* root, bool fresh) {
  SweepEdge* m = root;
  if (!fresh) {
    do {
      if (m->visit != 2) m->visit = 0;
      m = m->ringNext;
    } while (m != root);
  }
  m = root;
  do {
    if (m->visit != 2) m->visit = 1;
    m = m->chainNext;
  } while (m && m != root);
}

namespace {

bool Touches(const SweepEdge* r, const SweepEdge* q) {
  if (r->direction == 1) return r->x2 == q->x1 && r->y2 == q->y1;
  return r->x1 == q->x2 && r->y1 == q->y2;
}

}  // namespace

void BooleanEngine::MergeCollinearPieces(SweepEdge* root, bool fresh) {
  SweepEdge* m = root;
  if (!fresh) {
    do {
      if (m->visit != 2) m->visit = 0;
      m = m->ringNext;
    } while (m != root);
  }
  auto mergeChain = [&](SweepEdge* first) {
    first->visit = 1;
    SweepEdge* r = first;
    SweepEdge* q = first->chainNext;
    while (q && q != first) {
      SweepEdge* next = q->chainNext;
      if (q->visit != 2) q->visit = 1;
      if (q->direction == r->direction && q->slope == r->slope && Touches(r, q)) {
        if (r->direction == 1) {
          r->x2 = q->x2;
          r->y2 = q->y2;
        } else {
          r->x1 = q->x1;
          r->y1 = q->y1;
        }
        r->chainNext = q->chainNext;
        q->visit = 2;
        if (keepNames_) AppendName(&r->name, q->name);
      } else {
        r = q;
      }
      q = next;
    }
  };
  mergeChain(root);
  m = root->ringNext;
  while (m != root) {
    if (m->visit == 0) mergeChain(m);
    m = m->ringNext;
  }
}

bool BooleanEngine::DropInvertedLoop(SweepEdge* root) {
  int pieces = 0, inverted = 0;
  SweepEdge* m = root;
  do {
    ++pieces;
    if (m->mark == -1) ++inverted;
    m = m->chainNext;
  } while (m && m != root);
  if (unlimitUndersize_) return inverted == pieces;
  return inverted > 0;
}

void BooleanEngine::TrimSpikes(SweepEdge* root) {
  SweepEdge* s = root;
  do {
    SweepEdge* r = s->chainNext;
    if (s->visit != 2 && r && r->visit != 2 && r->direction != s->direction && r->slope == s->slope) {
      bool sameLeft = s->x1 == r->x1 && s->y1 == r->y1;
      bool sameRight = s->x2 == r->x2 && s->y2 == r->y2;
      if (sameRight) {
        if (s->x1 == r->x1) {
          s->visit = r->visit = 2;
        } else {
          SweepEdge* keep = s->x1 < r->x1 ? s : r;
          SweepEdge* drop = keep == s ? r : s;
          keep->x2 = drop->x1;
          keep->y2 = drop->y1;
          drop->visit = 2;
        }
      } else if (sameLeft) {
        if (s->x2 == r->x2) {
          s->visit = r->visit = 2;
        } else {
          SweepEdge* keep = s->x2 > r->x2 ? s : r;
          SweepEdge* drop = keep == s ? r : s;
          keep->x1 = drop->x2;
          keep->y1 = drop->y2;
          drop->visit = 2;
        }
      }
    }
    s = s->ringNext;
  } while (s != root);
}

void BooleanEngine::DropInvertedHoles(SweepEdge* root) {
  MarkMainChain(root);
  for (SweepEdge* m = root->ringNext; m != root; m = m->ringNext) {
    if (m->visit != 0) continue;
    bool allInverted = true;
    SweepEdge* c = m;
    do {
      c->visit = 1;
      if (c->mark != -1) allInverted = false;
      c = c->chainNext;
    } while (c && c != m);
    if (!allInverted) continue;
    c = m;
    do {
      c->visit = 2;
      c = c->chainNext;
    } while (c && c != m);
  }
}

bool BooleanEngine::DetectSubtrahendHole(SweepEdge* root) {
  MarkMainChain(root);
  for (SweepEdge* m = root->ringNext; m != root; m = m->ringNext) {
    if (m->visit != 0) continue;
    bool onlySecond = true;
    SweepEdge* c = m;
    do {
      c->visit = 1;
      if (c->operand != 2) onlySecond = false;
      c = c->chainNext;
    } while (c && c != m);
    if (onlySecond) return true;
  }
  return false;
}

void BooleanEngine::OutputAndFreeRing(SweepEdge* root) {
  // One walk over a set that may hold hundreds of thousands of records in no order of memory: each is
  // written and freed while it is at hand.
  SweepEdge* m = root;
  do {
    SweepEdge* next = m->ringNext;
    if (output_ && m->visit != 2) {
      if (m->direction == 1) {
        if (keepNames_) output_->AddNamedEdge(m->x1, m->y1, m->x2, m->y2, m->name);
        else output_->AddEdge(m->x1, m->y1, m->x2, m->y2);
      } else {
        if (keepNames_) output_->AddNamedEdge(m->x2, m->y2, m->x1, m->y1, m->name);
        else output_->AddEdge(m->x2, m->y2, m->x1, m->y1);
      }
    }
    FreeRecord(m);
    m = next;
  } while (m != root);
}

// ---- the two-operand booleans -----------------------------------------------------------------------

void BooleanOperator::Classify(SweepNode* node, double x) {
  if (code_ == 3) {
    ClassifyXor(node, x);
    return;
  }
  ClassifyLinked(node, x, code_ == 1 || code_ == 2 ? 1 : 2);
}

void BooleanOperator::ClosePiece(SweepEdge* piece) {
  // Out of the sweep now: the piece takes the direction of the result it bounds.
  if (code_ == 3) piece->direction = piece->outDirection;
  SweepEdge* root = CountClosed(piece);
  if (!root) return;
  switch (postMode_) {
    case 1:
      if (DropInvertedLoop(root)) {
        FreeRing(root);
        return;
      }
      MergeCollinearPieces(root, true);
      TrimSpikes(root);
      break;
    case 2:
      DropInvertedHoles(root);
      break;
    case 3:
      if (DetectSubtrahendHole(root)) {
        holeFound_ = 1;
        FreeRing(root);
        return;
      }
      MergeCollinearPieces(root);
      break;
    default:
      MergeCollinearPieces(root, true);
      break;
  }
  OutputAndFreeRing(root);
}
