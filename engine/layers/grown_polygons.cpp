#include "engine/layers/grown_polygons.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <queue>
#include <tuple>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "platform/base/parallel_for.h"

namespace engine {

namespace {

// The boxes as the meeting tests read them.
struct Boxes {
  const GrownBox* data;
  size_t count;
  size_t size() const { return count; }
  const GrownBox& operator[](size_t k) const { return data[k]; }
  const GrownBox* begin() const { return data; }
  const GrownBox* end() const { return data + count; }
};

struct Start {
  double left, bottom;
  uint32_t box;
};

// The boxes' indices by left end, then bottom. The boxes mostly come in that order already (a layer's
// polygons by their lowest leftmost piece, then the few the sweep found): the ordered head is kept, and
// only the rest is sorted and merged into it. Boxes with the same left end and bottom share that corner,
// so their order among themselves never tells one apart from the others.
platform::PlainVector<Start> ByLeftEnd(const Boxes& boxes) {
  const size_t n = boxes.size();
  platform::PlainVector<Start> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = Start{boxes[k].left, boxes[k].bottom, static_cast<uint32_t>(k)};
  const auto before = [](const Start& a, const Start& b) {
    return a.left != b.left ? a.left < b.left : a.bottom < b.bottom;
  };
  // The head: left ends that never fall; its runs of one left end are put in order by bottom.
  auto head_end = order.begin() + (n > 0);
  while (head_end != order.end() && head_end->left >= (head_end - 1)->left) ++head_end;
  for (auto run = order.begin(); run != head_end;) {
    auto run_end = run + 1;
    while (run_end != head_end && run_end->left == run->left) ++run_end;
    if (run_end - run > 1) std::sort(run, run_end, before);
    run = run_end;
  }
  std::sort(head_end, order.end(), before);
  std::inplace_merge(order.begin(), head_end, order.end(), before);
  return order;
}

// A sweep along x over the boxes by their left ends keeps the y intervals of the boxes still open at
// the current x, pairwise apart: a box that meets open intervals joins them into one (their members all
// meet something) that stays open until the furthest of their right ends.
void MeetingBySweep(const Boxes& boxes, const platform::PlainVector<Start>& order, std::vector<char>* meets) {
  struct Open {
    double top, right;
    int64_t member;  // the one box of an interval nothing has met yet, else -1
    uint64_t id;
  };
  std::map<double, Open> open;  // bottom -> interval
  using Ending = std::tuple<double, uint64_t, double>;  // right, id, bottom
  std::priority_queue<Ending, std::vector<Ending>, std::greater<Ending>> endings;
  uint64_t next_id = 0;
  for (const Start& s : order) {
    const GrownBox& b = boxes[s.box];
    while (!endings.empty() && std::get<0>(endings.top()) < b.left) {
      const auto [right, id, bottom] = endings.top();
      endings.pop();
      auto it = open.find(bottom);
      if (it != open.end() && it->second.id == id) open.erase(it);
    }
    double bottom = b.bottom, top = b.top, right = b.right;
    bool met = false;
    auto it = open.upper_bound(bottom);
    if (it != open.begin() && std::prev(it)->second.top >= bottom) --it;
    while (it != open.end() && it->first <= top) {
      met = true;
      if (it->second.member >= 0) (*meets)[it->second.member] = 1;
      bottom = std::min(bottom, it->first);
      top = std::max(top, it->second.top);
      right = std::max(right, it->second.right);
      it = open.erase(it);
    }
    if (met) (*meets)[s.box] = 1;
    const uint64_t id = next_id++;
    open.emplace(bottom, Open{top, right, met ? -1 : static_cast<int64_t>(s.box), id});
    endings.emplace(right, id, bottom);
  }
}

bool BoxesMeet(const GrownBox& a, const GrownBox& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// A box widened by `d` on every side, as the growth computes a grown polygon's box.
GrownBox Widened(const GrownBox& b, double d) { return GrownBox{b.left - d, b.bottom - d, b.right + d, b.top + d}; }

// The cell tables of a uniform grid over a set of boxes: each box is filed under every cell it covers,
// and two boxes that share a point share the cell of that point (the `Grid`'s Column and Row are
// monotone in the coordinate). Cells are numbered column by column: the boxes mostly come in the
// layer's x order, so filing and reading them walk the tables nearly in order.
template <typename Grid>
struct GridCells {
  uint32_t columns = 1, rows = 1;
  platform::PlainVector<uint32_t> ends;   // past each cell's last filed box
  platform::PlainVector<uint32_t> filed;  // box indices, cell by cell

  size_t Cells() const { return size_t{columns} * rows; }
  const uint32_t* CellBegin(size_t cell) const { return filed.data() + (cell ? ends[cell - 1] : 0); }
  const uint32_t* CellEnd(size_t cell) const { return filed.data() + ends[cell]; }

  // Files the `n` boxes `box_at(k)` gives (inside the planned extent). False, with the grid unfilled,
  // past `most_filings` filings or past `most_pairs` pairs within cells.
  template <typename BoxAt>
  bool File(size_t n, BoxAt&& box_at, size_t most_filings, size_t most_pairs) {
    const Grid& grid = static_cast<const Grid&>(*this);
    ends.assign(Cells() + 1, 0);
    size_t filings = 0;
    for (size_t k = 0; k < n; ++k) {
      const auto& b = box_at(k);
      const uint32_t c0 = grid.Column(b.left), c1 = grid.Column(b.right), r0 = grid.Row(b.bottom), r1 = grid.Row(b.top);
      filings += size_t{c1 - c0 + 1} * (r1 - r0 + 1);
      if (filings > most_filings) return false;
      // Most boxes lie in one cell.
      if (c0 == c1 && r0 == r1) {
        ++ends[size_t{c0} * rows + r0 + 1];
        continue;
      }
      for (uint32_t c = c0; c <= c1; ++c)
        for (uint32_t r = r0; r <= r1; ++r) ++ends[size_t{c} * rows + r + 1];
    }
    size_t pairs = 0;
    for (size_t k = 1; k < ends.size(); ++k) {
      const size_t m = ends[k];
      pairs += m * (m - 1) / 2;
      ends[k] += ends[k - 1];
    }
    if (pairs > most_pairs) return false;
    // Filing moves each cell's start to its end, which is the next cell's start.
    filed = platform::PlainVector<uint32_t>(filings);
    for (uint32_t k = 0; k < n; ++k) {
      const auto& b = box_at(k);
      const uint32_t c0 = grid.Column(b.left), c1 = grid.Column(b.right), r0 = grid.Row(b.bottom), r1 = grid.Row(b.top);
      if (c0 == c1 && r0 == r1) {
        filed[ends[size_t{c0} * rows + r0]++] = k;
        continue;
      }
      for (uint32_t c = c0; c <= c1; ++c)
        for (uint32_t r = r0; r <= r1; ++r) filed[ends[size_t{c} * rows + r]++] = k;
    }
    return true;
  }
};

// A grid over floating boxes.
struct BoxGrid : GridCells<BoxGrid> {
  double x0 = 0, y0 = 0, per_cell = 1;

  // About one cell a box, and cells no smaller than the boxes' mean side (`sides` is their sum): most
  // boxes cover 1 to 4. False when the extent is not finite or the cells would outnumber the boxes.
  bool Plan(const GrownBox& extent, double sides, size_t n) {
    const double width = extent.right - extent.left, height = extent.top - extent.bottom;
    if (!std::isfinite(width) || !std::isfinite(height)) return false;
    double cell = std::max(sides / double(n), std::sqrt(width * height / double(n)));
    if (!(cell > 0) || !std::isfinite(cell)) cell = std::max({width, height, 1.0});
    const double columns_d = std::floor(width / cell) + 1, rows_d = std::floor(height / cell) + 1;
    if (columns_d * rows_d > 4.0 * double(n) + 16) return false;
    x0 = extent.left, y0 = extent.bottom;
    columns = static_cast<uint32_t>(columns_d), rows = static_cast<uint32_t>(rows_d);
    // A product is as monotone as the quotient and much cheaper.
    per_cell = 1 / cell;
    return true;
  }
  uint32_t Column(double x) const { return std::min(static_cast<uint32_t>((x - x0) * per_cell), columns - 1); }
  uint32_t Row(double y) const { return std::min(static_cast<uint32_t>((y - y0) * per_cell), rows - 1); }
};

// From this many boxes on, the grid's cells are paired on several threads.
constexpr size_t kThreadedMeetingBoxes = size_t(1) << 16;

// Exact meetings through a box grid: only boxes of one cell are compared. With `widened`
// the boxes are filed widened by `d`, and each pair of one cell is tested both ways: widened boxes
// meet wherever the boxes do, so one filing answers both. False, with nothing marked, when the boxes
// are too large or too crowded for the grid to pay (more than a few cells a box, or more than a few
// comparisons a box).
bool MeetingByGrid(const Boxes& boxes, std::vector<char>* meets, double d = 0, std::vector<char>* widened = nullptr) {
  const size_t n = boxes.size();
  if (n < 2 || n > (size_t{1} << 28)) return false;
  if (!widened) d = 0;
  const auto filed_box = [&](size_t k) { return widened ? Widened(boxes[k], d) : boxes[k]; };
  GrownBox first_box = filed_box(0);
  double x0 = first_box.left, y0 = first_box.bottom, x1 = first_box.right, y1 = first_box.top, sides = 0;
  for (size_t k = 0; k < n; ++k) {
    const GrownBox b = filed_box(k);
    if (!(b.left <= b.right && b.bottom <= b.top) || !(boxes[k].left <= boxes[k].right && boxes[k].bottom <= boxes[k].top))
      return false;
    x0 = std::min(x0, b.left), y0 = std::min(y0, b.bottom), x1 = std::max(x1, b.right), y1 = std::max(y1, b.top);
    sides += std::max(b.right - b.left, b.top - b.bottom);
  }
  BoxGrid grid;
  if (!grid.Plan(GrownBox{x0, y0, x1, y1}, sides, n) || !grid.File(n, filed_box, 8 * n, 16 * n)) return false;
  // A box filed in several cells may be marked from several parts at once: each mark is a relaxed
  // store of the same 1, so the marks are the same however the parts interleave.
  const auto mark = [](std::vector<char>* marks, uint32_t k) {
    std::atomic_ref<char>((*marks)[k]).store(1, std::memory_order_relaxed);
  };
  const auto pair_cells = [&](size_t from, size_t to) {
    for (size_t cell_index = from; cell_index < to; ++cell_index) {
      const uint32_t* begin = grid.CellBegin(cell_index);
      const uint32_t* end = grid.CellEnd(cell_index);
      for (const uint32_t* i = begin; i < end; ++i)
        for (const uint32_t* j = i + 1; j < end; ++j) {
          if (widened) {
            if (!BoxesMeet(Widened(boxes[*i], d), Widened(boxes[*j], d))) continue;
            mark(widened, *i), mark(widened, *j);
          }
          if (BoxesMeet(boxes[*i], boxes[*j])) mark(meets, *i), mark(meets, *j);
        }
    }
  };
  const size_t cells = grid.Cells();
  if (n < kThreadedMeetingBoxes) {
    pair_cells(0, cells);
    return true;
  }
  // Many boxes: the cells are paired in a few runs of about as many filings side by side.
  constexpr size_t kParts = 4;
  size_t cut[kParts + 1];
  cut[0] = 0, cut[kParts] = cells;
  const uint32_t* ends = grid.ends.data();
  for (size_t k = 1; k < kParts; ++k) {
    const uint32_t at = uint32_t(uint64_t(ends[cells - 1]) * k / kParts);
    cut[k] = std::max(cut[k - 1], size_t(std::lower_bound(ends, ends + cells, at) - ends));
  }
  platform::ParallelFor(kParts, [&](size_t k) { pair_cells(cut[k], cut[k + 1]); }, kParts);
  return true;
}

// More rectangles than this make a polygon go to the merge: the outline walk below is quadratic.
constexpr size_t kMostOutlineRectangles = 64;

using Intervals = std::vector<std::pair<double, double>>;

// The x intervals the rectangles cover over the band from y0 to y1, joined where they overlap or touch.
void BandCoverage(const double* rects, size_t count, double y0, double y1, Intervals* out) {
  out->clear();
  for (size_t k = 0; k < count; ++k) {
    const double* r = rects + 4 * k;
    if (r[1] <= y0 && r[3] >= y1) out->push_back({r[0], r[2]});
  }
  std::sort(out->begin(), out->end());
  size_t n = 0;
  for (size_t k = 0; k < out->size(); ++k) {
    if (n > 0 && (*out)[k].first <= (*out)[n - 1].second) {
      (*out)[n - 1].second = std::max((*out)[n - 1].second, (*out)[k].second);
    } else {
      (*out)[n++] = (*out)[k];
    }
  }
  out->resize(n);
}

// Whether the intervals cover the points just left (side -1) or just right (side 1) of x.
bool CoversBeside(const Intervals& cover, double x, int side) {
  for (const auto& [a, b] : cover)
    if (side < 0 ? (a < x && x <= b) : (a <= x && x < b)) return true;
  return false;
}

// The boundary of one connected union of rectangles, as the merge writes a polygon that is alone: each
// maximal horizontal stretch of it one record (direction 1 where the region lies above it, 2 where it
// lies below). The merge joins the collinear pieces of a chain everywhere but where it starts the
// chain, which for the outer boundary is a corner (its lowest leftmost piece follows a vertical edge);
// a hole's chain may start inside a straight stretch, and a point where the boundary touches itself
// may start or split chains, so those polygons give false (nothing appended) and go to the merge.
bool UnionOutline(const double* rects, size_t count, std::vector<EdgeRecord>* out) {
  if (count == 0 || count > kMostOutlineRectangles) return false;
  // Work buffers kept from polygon to polygon: hundreds of thousands of them come one after another.
  thread_local std::vector<double> ys, points;
  thread_local Intervals below, above;
  ys.clear();
  below.clear();
  for (size_t k = 0; k < count; ++k) ys.push_back(rects[4 * k + 1]), ys.push_back(rects[4 * k + 3]);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  const size_t first = out->size();
  int turns = 0;  // convex corners less concave ones: 4 for one outline without holes
  for (size_t j = 0; j < ys.size(); ++j) {
    const double y = ys[j];
    if (j + 1 < ys.size()) {
      BandCoverage(rects, count, y, ys[j + 1], &above);
    } else {
      above.clear();
    }
    points.clear();
    for (const Intervals* v : {&below, &above})
      for (const auto& [a, b] : *v) points.push_back(a), points.push_back(b);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    size_t ib = 0, ia = 0;
    double open_x1 = 0, open_x2 = 0;
    int open_dir = 0;
    const auto close = [&] {
      if (open_dir == 0) return;
      const Intervals& inside = open_dir == 1 ? above : below;
      turns += CoversBeside(inside, open_x1, -1) ? -1 : 1;
      turns += CoversBeside(inside, open_x2, 1) ? -1 : 1;
      EdgeRecord r{};
      r.dir = static_cast<uint8_t>(open_dir);
      r.x1 = open_x1, r.y1 = y, r.x2 = open_x2, r.y2 = y;
      out->push_back(r);
      open_dir = 0;
    };
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      const double p = points[k], q = points[k + 1];
      while (ib < below.size() && below[ib].second <= p) ++ib;
      while (ia < above.size() && above[ia].second <= p) ++ia;
      const bool in_below = ib < below.size() && below[ib].first <= p;
      const bool in_above = ia < above.size() && above[ia].first <= p;
      if (in_below == in_above) continue;
      const int dir = in_above ? 1 : 2;
      if (open_dir != 0 && open_x2 == p) {
        if (open_dir != dir) {
          out->resize(first);
          return false;
        }
        open_x2 = q;
        continue;
      }
      close();
      open_x1 = p, open_x2 = q, open_dir = dir;
    }
    close();
    below.swap(above);
  }
  if (turns != 4) {
    out->resize(first);
    return false;
  }
  return true;
}

bool SendRectangles(const double* rects, size_t count, CEdgeBufDiskQ* merge) {
  for (size_t k = 0; k < count; ++k) {
    const double* r = rects + 4 * k;
    if (!merge->AddEdgeRaw(r[0], r[1], r[2], r[1], 0, 0, 1) || !merge->AddEdgeRaw(r[0], r[3], r[2], r[3], 0, 0, 2))
      return false;
  }
  return true;
}

}  // namespace

void BoxesMeetingOthersWidened(const GrownBox* data, size_t count, double d, std::vector<char>* meets,
                               std::vector<char>* widened) {
  const Boxes boxes{data, count};
  meets->assign(count, 0);
  widened->assign(count, 0);
  if (MeetingByGrid(boxes, meets, d, widened)) return;
  MeetingBySweep(boxes, ByLeftEnd(boxes), meets);
  platform::PlainVector<GrownBox> wide(count);
  for (size_t k = 0; k < count; ++k) wide[k] = Widened(data[k], d);
  const Boxes wide_boxes{wide.data(), count};
  MeetingBySweep(wide_boxes, ByLeftEnd(wide_boxes), widened);
}

std::vector<char> BoxesMeetingOthers(const GrownBox* data, size_t count, std::vector<uint32_t>* by_left) {
  const Boxes boxes{data, count};
  const size_t n = count;
  std::vector<char> meets(n, 0);
  const bool by_grid = MeetingByGrid(boxes, &meets);
  if (by_grid && !by_left) return meets;
  const platform::PlainVector<Start> order = ByLeftEnd(boxes);
  if (by_left) {
    by_left->resize(n);
    for (size_t k = 0; k < n; ++k) (*by_left)[k] = order[k].box;
  }
  if (!by_grid) MeetingBySweep(boxes, order, &meets);
  return meets;
}

struct CBoxSetIndex::Grid : BoxGrid {};

CBoxSetIndex::CBoxSetIndex(const GrownBox* set, size_t count) : set_(set), count_(count) {
  if (count == 0) return;
  double x0 = set[0].left, y0 = set[0].bottom, x1 = set[0].right, y1 = set[0].top, sides = 0;
  bool sound = true;
  for (size_t k = 0; k < count; ++k) {
    const GrownBox& b = set[k];
    sound = sound && b.left <= b.right && b.bottom <= b.top;
    x0 = std::min(x0, b.left), y0 = std::min(y0, b.bottom), x1 = std::max(x1, b.right), y1 = std::max(y1, b.top);
    sides += std::max(b.right - b.left, b.top - b.bottom);
  }
  extent_ = GrownBox{x0, y0, x1, y1};
  grid_ = new Grid;
  if (!sound || !grid_->Plan(extent_, sides, count) ||
      !grid_->File(count, [set](size_t k) { return set[k]; }, 8 * count + 64, SIZE_MAX)) {
    delete grid_;
    grid_ = nullptr;
  }
}

CBoxSetIndex::~CBoxSetIndex() { delete grid_; }

bool CBoxSetIndex::Meets(const GrownBox& b) const {
  if (count_ == 0 || !BoxesMeet(b, extent_)) return false;
  if (!grid_) return true;
  const BoxGrid& grid = *grid_;
  const uint32_t c0 = grid.Column(std::max(b.left, extent_.left)), c1 = grid.Column(std::min(b.right, extent_.right));
  const uint32_t r0 = grid.Row(std::max(b.bottom, extent_.bottom)), r1 = grid.Row(std::min(b.top, extent_.top));
  for (uint32_t c = c0; c <= c1; ++c)
    for (uint32_t r = r0; r <= r1; ++r) {
      const size_t cell_index = size_t{c} * grid.rows + r;
      for (const uint32_t* i = grid.CellBegin(cell_index); i < grid.CellEnd(cell_index); ++i)
        if (BoxesMeet(b, set_[*i])) return true;
    }
  return false;
}

std::vector<char> BoxesMeetingAnyOf(const GrownBox* boxes, size_t count, const GrownBox* set, size_t set_count,
                                    const std::vector<char>* skip) {
  std::vector<char> meets(count, 0);
  if (set_count == 0) return meets;
  const CBoxSetIndex index(set, set_count);
  for (size_t q = 0; q < count; ++q) meets[q] = !(skip && (*skip)[q]) && index.Meets(boxes[q]);
  return meets;
}

namespace {

bool WholeBoxesMeet(const WholeBox& a, const WholeBox& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

GrownBox AsGrown(const WholeBox& b) { return GrownBox{double(b.left), double(b.bottom), double(b.right), double(b.top)}; }

// Runs of work a set of `n` boxes is cut into, one a thread: a thread pays only from tens of thousands.
size_t Runs(size_t n) { return n >= (size_t{1} << 15) ? 4 : 1; }

// Marks a box as meeting where more threads than one may mark it.
void Mark(char* flag) { std::atomic_ref<char>(*flag).store(1, std::memory_order_relaxed); }

// BoxGrid over whole boxes: square cells of 2^shift units from the extent's lower left corner, numbered
// column by column. A coordinate's column or row is its distance from that corner shifted down, which
// never falls as the coordinate grows, so two boxes that share a point share the cell of that point.
struct WholeBoxGrid : GridCells<WholeBoxGrid> {
  int64_t x0 = 0, y0 = 0;
  int shift = 0;

  // Cells about the side BoxGrid takes (no smaller than the boxes' mean side, `sides` their sum, nor
  // than one box's share of the extent), rounded to a power of two, and then no more of them than
  // 4n + 16. False for an extent turned inside out.
  bool Plan(const WholeBox& extent, double sides, size_t n) {
    if (!(extent.left <= extent.right && extent.bottom <= extent.top) || n == 0) return false;
    const int64_t width = int64_t(extent.right) - extent.left, height = int64_t(extent.top) - extent.bottom;
    const double cell = std::max(sides / double(n), std::sqrt(double(width) * double(height) / double(n)));
    shift = 0;
    while (shift < 33 && double(int64_t{1} << shift) * 1.4142135623730951 < cell) ++shift;
    for (;; ++shift) {
      const int64_t c = (width >> shift) + 1, r = (height >> shift) + 1;
      if (double(c) * double(r) > 4.0 * double(n) + 16) continue;
      columns = static_cast<uint32_t>(c), rows = static_cast<uint32_t>(r);
      break;
    }
    x0 = extent.left, y0 = extent.bottom;
    return true;
  }
  // For coordinates inside the planned extent.
  uint32_t Column(int32_t x) const { return static_cast<uint32_t>((int64_t{x} - x0) >> shift); }
  uint32_t Row(int32_t y) const { return static_cast<uint32_t>((int64_t{y} - y0) >> shift); }

  using GridCells::File;
  bool File(const WholeBox* boxes, size_t n, size_t most_filings, size_t most_pairs) {
    return File(n, [boxes](size_t k) -> const WholeBox& { return boxes[k]; }, most_filings, most_pairs);
  }
};

// The extent of the boxes and the sum of their longer sides; false when one is turned inside out.
bool WholeExtent(const WholeBox* boxes, size_t n, WholeBox* extent, double* sides) {
  if (n == 0) return false;
  WholeBox e = boxes[0];
  bool sound = true;
  int64_t sum = 0;
  for (size_t k = 0; k < n; ++k) {
    const WholeBox& b = boxes[k];
    sound &= b.left <= b.right && b.bottom <= b.top;
    e.left = std::min(e.left, b.left), e.bottom = std::min(e.bottom, b.bottom);
    e.right = std::max(e.right, b.right), e.top = std::max(e.top, b.top);
    sum += std::max(int64_t(b.right) - b.left, int64_t(b.top) - b.bottom);
  }
  *extent = e, *sides = double(sum);
  return sound;
}

}  // namespace

WholeBox WholeBoxAround(const GrownBox& b) {
  static constexpr double lo = -2147483648.0, hi = 2147483647.0;
  if (!(b.left <= b.right && b.bottom <= b.top))
    return WholeBox{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
  const auto down = [](double v) { return static_cast<int32_t>(std::clamp(std::floor(v), lo, hi)); };
  const auto up = [](double v) { return static_cast<int32_t>(std::clamp(std::ceil(v), lo, hi)); };
  return WholeBox{down(b.left), down(b.bottom), up(b.right), up(b.top)};
}

namespace {

std::vector<char> MeetingByColumns(const WholeBox* boxes, size_t count, const WholeBox* known_extent, double known_sides) {
  WholeBox extent{};
  double sides = 0;
  WholeBoxGrid grid;
  const auto by_sweep = [&]() {
    platform::PlainVector<GrownBox> grown(count);
    for (size_t k = 0; k < count; ++k) grown[k] = AsGrown(boxes[k]);
    return BoxesMeetingOthers(grown.data(), count, nullptr);
  };
  if (count < 2 || count > (size_t{1} << 28)) return by_sweep();
  if (known_extent) {
    extent = *known_extent, sides = known_sides;
  } else if (!WholeExtent(boxes, count, &extent, &sides)) {
    return by_sweep();
  }
  if (!grid.Plan(extent, sides, count)) return by_sweep();
  // The grid is walked a column at a time: the boxes are put in order by their first column, and each
  // column's cells are filled from the boxes that start there and those carried from the columns
  // before, so the cell tables are one column's rows, which stay in the cache, instead of the whole
  // grid's. The filings and the pairs within cells are the whole grid's, and bound it as they would.
  const uint32_t columns = grid.columns, rows = grid.rows;
  const size_t most_filings = 8 * count, most_pairs = 16 * count;
  platform::PlainVector<uint32_t> column_first(size_t{columns} + 1, 0);
  size_t filings = 0;
  uint32_t widest = 0;  // the most columns a box covers beyond its first
  for (size_t k = 0; k < count; ++k) {
    const WholeBox& b = boxes[k];
    const uint32_t c0 = grid.Column(b.left), c1 = grid.Column(b.right);
    filings += size_t{c1 - c0 + 1} * (grid.Row(b.top) - grid.Row(b.bottom) + 1);
    widest = std::max(widest, c1 - c0);
    ++column_first[size_t{c0} + 1];
  }
  if (filings > most_filings) return by_sweep();
  for (size_t c = 0; c < columns; ++c) column_first[c + 1] += column_first[c];
  platform::PlainVector<uint32_t> by_column(count);
  {
    platform::PlainVector<uint32_t> next(column_first.begin(), column_first.end() - 1);
    for (uint32_t k = 0; k < count; ++k) by_column[next[grid.Column(boxes[k].left)]++] = k;
  }
  // The columns in a few runs of about equal box counts, one a thread: a box filed in columns of two
  // runs may be marked by both.
  std::vector<char> meets(count, 0);
  const size_t runs = std::min<size_t>(Runs(count), columns);
  std::vector<uint32_t> run_first(runs + 1, columns);
  for (size_t run = 0, c = 0; run < runs; ++run) {
    while (c < columns && column_first[c] < count * run / runs) ++c;
    run_first[run] = static_cast<uint32_t>(c);
  }
  std::atomic<size_t> pairs{0};
  std::atomic<bool> crowded{false};
  struct Filed {
    WholeBox box;
    uint32_t index;
  };
  platform::ParallelFor(runs, [&](size_t run) {
    const uint32_t first = run_first[run], end = run_first[run + 1];
    std::vector<uint32_t> open, next_open, row_end(size_t{rows} + 1);
    std::vector<Filed> cells;
    // The boxes of the columns before that reach into this run's first.
    for (uint32_t c = first > widest ? first - widest : 0; c < first; ++c)
      for (uint32_t i = column_first[c]; i < column_first[c + 1]; ++i)
        if (grid.Column(boxes[by_column[i]].right) >= first) open.push_back(by_column[i]);
    for (uint32_t c = first; c < end && !crowded.load(std::memory_order_relaxed); ++c) {
      open.insert(open.end(), by_column.data() + column_first[c], by_column.data() + column_first[c + 1]);
      if (open.empty()) continue;
      std::fill(row_end.begin(), row_end.end(), 0u);
      for (uint32_t k : open) {
        const uint32_t r0 = grid.Row(boxes[k].bottom), r1 = grid.Row(boxes[k].top);
        for (uint32_t r = r0; r <= r1; ++r) ++row_end[size_t{r} + 1];
      }
      size_t column_pairs = 0;
      for (size_t r = 1; r <= rows; ++r) {
        const size_t m = row_end[r];
        column_pairs += m * (m - 1) / 2;
        row_end[r] += row_end[r - 1];
      }
      if (pairs.fetch_add(column_pairs, std::memory_order_relaxed) + column_pairs > most_pairs) {
        crowded.store(true, std::memory_order_relaxed);
        break;
      }
      cells.resize(row_end[rows]);
      next_open.clear();
      // Filing moves each row's start to its end, which is the next row's start.
      for (uint32_t k : open) {
        const WholeBox& b = boxes[k];
        const uint32_t r0 = grid.Row(b.bottom), r1 = grid.Row(b.top);
        for (uint32_t r = r0; r <= r1; ++r) cells[row_end[r]++] = Filed{b, k};
        if (grid.Column(b.right) > c) next_open.push_back(k);
      }
      for (size_t r = 0, begin = 0; r < rows; begin = row_end[r], ++r)
        for (size_t i = begin; i < row_end[r]; ++i)
          for (size_t j = i + 1; j < row_end[r]; ++j)
            if (WholeBoxesMeet(cells[i].box, cells[j].box)) Mark(&meets[cells[i].index]), Mark(&meets[cells[j].index]);
      open.swap(next_open);
    }
  });
  if (crowded) return by_sweep();
  return meets;
}

}  // namespace

std::vector<char> WholeBoxesMeetingOthers(const WholeBox* boxes, size_t count) {
  return MeetingByColumns(boxes, count, nullptr, 0);
}

std::vector<char> WholeBoxesMeetingOthers(const WholeBox* boxes, size_t count, const WholeBox& extent, int64_t sides) {
  return MeetingByColumns(boxes, count, &extent, double(sides));
}

std::vector<char> WholeBoxesMeetingAnyOf(const WholeBox* boxes, size_t count, const WholeBox* set, size_t set_count,
                                         const std::vector<char>* skip) {
  if (set_count == 0) return std::vector<char>(count, 0);
  WholeBox extent{};
  double sides = 0;
  WholeBoxGrid grid;
  if (!WholeExtent(set, set_count, &extent, &sides) || !grid.Plan(extent, sides, set_count) ||
      !grid.File(set, set_count, 8 * set_count + 64, SIZE_MAX)) {
    platform::PlainVector<GrownBox> grown(count), grown_set(set_count);
    for (size_t k = 0; k < count; ++k) grown[k] = AsGrown(boxes[k]);
    for (size_t k = 0; k < set_count; ++k) grown_set[k] = AsGrown(set[k]);
    return BoxesMeetingAnyOf(grown.data(), count, grown_set.data(), set_count, skip);
  }
  // The boxes in a few runs, one a thread; each answer is written by one.
  std::vector<char> meets(count, 0);
  const size_t runs = Runs(count);
  platform::ParallelFor(runs, [&](size_t run) {
    for (size_t q = count * run / runs; q < count * (run + 1) / runs; ++q) {
      const WholeBox& b = boxes[q];
      if ((skip && (*skip)[q]) || !WholeBoxesMeet(b, extent)) continue;
      const uint32_t c0 = grid.Column(std::max(b.left, extent.left)), c1 = grid.Column(std::min(b.right, extent.right));
      const uint32_t r0 = grid.Row(std::max(b.bottom, extent.bottom)), r1 = grid.Row(std::min(b.top, extent.top));
      bool met = false;
      for (uint32_t c = c0; c <= c1 && !met; ++c)
        for (uint32_t r = r0; r <= r1 && !met; ++r) {
          const size_t cell_index = size_t{c} * grid.rows + r;
          for (const uint32_t* i = grid.CellBegin(cell_index); i < grid.CellEnd(cell_index) && !met; ++i)
            met = WholeBoxesMeet(b, set[*i]);
        }
      meets[q] = met;
    }
  });
  return meets;
}

struct CWholeBoxSetIndex::Grid : WholeBoxGrid {};

CWholeBoxSetIndex::CWholeBoxSetIndex(const WholeBox* set, size_t count) : set_(set), count_(count) {
  double sides = 0;
  if (count == 0 || !WholeExtent(set, count, &extent_, &sides)) return;
  grid_ = new Grid;
  if (!grid_->Plan(extent_, sides, count) || !grid_->File(set, count, 8 * count + 64, SIZE_MAX)) {
    delete grid_;
    grid_ = nullptr;
  }
}

CWholeBoxSetIndex::~CWholeBoxSetIndex() { delete grid_; }

// Each pair is met in one cell: the one of the lower left corner of the two boxes' common part, which
// both are filed in (it lies within the set's box, and so within the extent).
template <typename Met>
void CWholeBoxSetIndex::Visit(const WholeBox& b, Met&& met) const {
  if (!WholeBoxesMeet(b, extent_)) return;
  const WholeBoxGrid& grid = *grid_;
  const uint32_t c0 = grid.Column(std::max(b.left, extent_.left)), c1 = grid.Column(std::min(b.right, extent_.right));
  const uint32_t r0 = grid.Row(std::max(b.bottom, extent_.bottom)), r1 = grid.Row(std::min(b.top, extent_.top));
  for (uint32_t c = c0; c <= c1; ++c)
    for (uint32_t r = r0; r <= r1; ++r) {
      const size_t cell_index = size_t{c} * grid.rows + r;
      for (const uint32_t* i = grid.CellBegin(cell_index); i < grid.CellEnd(cell_index); ++i) {
        const WholeBox& o = set_[*i];
        if (WholeBoxesMeet(b, o) && grid.Column(std::max(b.left, o.left)) == c &&
            grid.Row(std::max(b.bottom, o.bottom)) == r && !met(*i))
          return;
      }
    }
}

std::vector<uint8_t> CWholeBoxSetIndex::Counts(const WholeBox* boxes, size_t count, uint8_t most,
                                                const std::vector<char>* skip) const {
  std::vector<uint8_t> counts(count, 0);
  if (!grid_ || most == 0) return counts;
  const size_t runs = Runs(count);
  platform::ParallelFor(runs, [&](size_t run) {
    for (size_t q = count * run / runs; q < count * (run + 1) / runs; ++q) {
      if (skip && (*skip)[q]) continue;
      uint8_t met = 0;
      Visit(boxes[q], [&](uint32_t) { return ++met < most; });
      counts[q] = met;
    }
  });
  return counts;
}

void CWholeBoxSetIndex::MarkMet(const WholeBox& box, std::vector<char>* marks) const {
  if (!grid_) return;
  Visit(box, [marks](uint32_t k) {
    (*marks)[k] = 1;
    return true;
  });
}

void CGrownPolygons::Reserve(size_t count) {
  boxes_.reserve(count);
  rectangle_.reserve(count);
  if (known_) meets_.reserve(count);
}

void CGrownPolygons::AddRectangle(const GrownBox& box, bool meets) {
  boxes_.push_back(box);
  rectangle_.push_back(1);
  if (known_) meets_.push_back(meets);
}

void CGrownPolygons::AddMerged(const GrownBox& box) {
  boxes_.push_back(box);
  rectangle_.push_back(0);
  if (known_) meets_.push_back(1);
}

void CGrownPolygons::AddRectangles(const GrownBox& box, const double* rects, size_t count, bool meets) {
  held_.push_back(Held{static_cast<uint32_t>(boxes_.size()), static_cast<uint32_t>(held_rects_.size() / 4)});
  held_rects_.insert(held_rects_.end(), rects, rects + 4 * count);
  boxes_.push_back(box);
  rectangle_.push_back(2);
  if (known_) meets_.push_back(meets);
}

CGrownPolygons::~CGrownPolygons() { FinishOrdering(); }

void CGrownPolygons::Clear() {
  FinishOrdering();
  platform::PlainVector<double>().swap(held_rects_);
  platform::PlainVector<Held>().swap(held_);
  DropTables();
}

void CGrownPolygons::DropTables() {
  platform::PlainVector<GrownBox>().swap(boxes_);
  platform::PlainVector<char>().swap(rectangle_);
  std::vector<char>().swap(meets_);
  std::vector<uint32_t>().swap(by_left_);
  platform::PlainVector<EdgeRecord>().swap(apart_records_);
  platform::PlainVector<GrownBox>().swap(apart_rectangles_);
  apart_ = held_apart_ = 0;
  known_ = ordering_failed_ = false;
}

bool CGrownPolygons::SendMeetingTo(CEdgeBufDiskQ* merge) {
  FinishOrdering();
  if (!known_) meets_ = BoxesMeetingOthers(boxes_.data(), boxes_.size(), &by_left_);
  apart_ = 0;
  std::vector<EdgeRecord> outline;
  apart_records_.reserve(held_rects_.size() / 2);
  for (size_t h = 0; h < held_.size(); ++h) {
    const size_t end = h + 1 < held_.size() ? held_[h + 1].first : held_rects_.size() / 4;
    const double* rects = held_rects_.data() + 4 * size_t{held_[h].first};
    const size_t count = end - held_[h].first;
    outline.clear();
    if (!meets_[held_[h].box] && UnionOutline(rects, count, &outline)) {
      apart_records_.insert(apart_records_.end(), outline.begin(), outline.end());
    } else if (!SendRectangles(rects, count, merge)) {
      return false;
    }
  }
  platform::PlainVector<double>().swap(held_rects_);
  platform::PlainVector<Held>().swap(held_);
  held_apart_ = apart_records_.size();
  // Only the writing reads the boxes by left end and the apart polygons' records in order: both are
  // put in order beside the caller's merge of the rest, which reads neither.
  ordering_ = std::make_unique<platform::CBackgroundJob>([this] { OrderForWriting(); });
  for (size_t k = 0; k < boxes_.size(); ++k) {
    if (rectangle_[k] != 1) continue;
    if (!meets_[k]) {
      ++apart_;
      continue;
    }
    const GrownBox& b = boxes_[k];
    if (!merge->AddEdgeRaw(b.left, b.bottom, b.right, b.bottom, 0, 0, 1) ||
        !merge->AddEdgeRaw(b.left, b.top, b.right, b.top, 0, 0, 2))
      return false;
  }
  return true;
}

void CGrownPolygons::OrderForWriting() {
  try {
    if (known_) {
      const platform::PlainVector<Start> order = ByLeftEnd(Boxes{boxes_.data(), boxes_.size()});
      by_left_.resize(order.size());
      for (size_t k = 0; k < order.size(); ++k) by_left_[k] = order[k].box;
    }
    // Apart polygons share no point, and one polygon's stretches no left end: (x1, y1) orders them all.
    // The keys are sorted and the records then put in their order, which moves far less than sorting
    // the records themselves.
    struct Key {
      double x1, y1;
      uint32_t record;
    };
    platform::PlainVector<Key> keys;
    keys.reserve(apart_records_.size());
    for (size_t k = 0; k < apart_records_.size(); ++k)
      keys.push_back(Key{apart_records_[k].x1, apart_records_[k].y1, static_cast<uint32_t>(k)});
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.x1 != b.x1 ? a.x1 < b.x1 : a.y1 < b.y1; });
    platform::PlainVector<EdgeRecord> sorted;
    sorted.reserve(apart_records_.size());
    for (size_t k = 0; k < keys.size(); ++k) sorted.push_back(apart_records_[keys[k].record]);
    apart_records_.swap(sorted);
  } catch (const std::bad_alloc&) {
    ordering_failed_ = true;
  }
}

void CGrownPolygons::FinishOrdering() {
  if (!ordering_) return;
  ordering_->Wait();
  ordering_.reset();
}

// The apart rectangles' records come in the queues' order (x1, then y1, a bottom before a top at one
// point) straight from the boxes by left end: apart rectangles of one left end lie one above the other.
bool CGrownPolygons::WriteWith(CEdgeBufDiskQ* swept, CEdgeFileWriter* out) {
  FinishOrdering();
  size_t next = 0, next_known = 0;
  EdgeRecord sides[2];
  int side = 2;  // the next of the current rectangle's records; 2 when there is none
  // The held apart rectangles and the known apart ones are each in that order, and all are apart from
  // each other: the next of both by left end, then bottom.
  const auto next_held = [&]() -> const GrownBox* {
    while (next < by_left_.size()) {
      const uint32_t i = by_left_[next];
      if (rectangle_[i] == 1 && !meets_[i]) return &boxes_[i];
      ++next;
    }
    return nullptr;
  };
  auto advance = [&] {
    if (side == 0) {
      side = 1;
      return;
    }
    side = 2;
    const GrownBox* held = next_held();
    const GrownBox* known = next_known < apart_rectangles_.size() ? &apart_rectangles_[next_known] : nullptr;
    if (!held && !known) return;
    const bool take_known =
        known && (!held || known->left < held->left || (known->left == held->left && known->bottom < held->bottom));
    const GrownBox& b = take_known ? *known : *held;
    take_known ? ++next_known : ++next;
    sides[0] = EdgeRecord{};
    sides[0].x1 = b.left, sides[0].y1 = b.bottom, sides[0].x2 = b.right, sides[0].y2 = b.bottom, sides[0].dir = 1;
    sides[1] = sides[0];
    sides[1].y1 = sides[1].y2 = b.top, sides[1].dir = 2;
    side = 0;
  };
  advance();
  size_t next_record = 0;
  // The next apart record: of the rectangles or of the polygons, whichever comes first.
  const auto apart = [&]() -> const EdgeRecord* {
    const EdgeRecord* p = next_record < apart_records_.size() ? &apart_records_[next_record] : nullptr;
    if (side == 2) return p;
    return p && EdgeRecordLess(kSortGeometric, *p, sides[side]) ? p : &sides[side];
  };
  bool ok = !ordering_failed_;
  const EdgeRecord* r = swept ? swept->Peek() : nullptr;
  for (const EdgeRecord* a = apart(); ok && (r || a); a = apart()) {
    if (r && (!a || EdgeRecordLess(kSortGeometric, *r, *a))) {
      ok = out->Add(*r);
      swept->Advance();
      r = swept->Peek();
    } else {
      ok = out->Add(*a);
      if (side < 2 && a == &sides[side]) {
        advance();
      } else {
        ++next_record;
      }
    }
  }
  ok = ok && (!swept || !swept->Failed());
  DropTables();
  return ok;
}

}  // namespace engine
