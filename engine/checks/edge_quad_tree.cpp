#include "engine/checks/edge_quad_tree.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/checks/check_faults.h"
#include "engine/checks/error_writers.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/transforms.h"
#include "platform/base/parallel_for.h"

namespace engine {
namespace {

constexpr int32_t kLeafItems = 100;
// Builds from this many items on go over several threads (below, the threads would cost more than
// they save).
constexpr size_t kThreadedItems = size_t(1) << 16;
// An item without a box reaches no child of the root.
constexpr float kNoBox = std::numeric_limits<float>::quiet_NaN();
bool g_report_corners = false;

// The path of this thread's last search, for the tree whose build it belongs to: a tree queried on
// several threads at once keeps one path for each.
constexpr int kPathRoom = 64;
struct SearchPath {
  uint64_t build = 0;
  int depth = 0;
  int32_t nodes[kPathRoom];
};
thread_local SearchPath search_path;
// Every tree and every build of one takes a number of its own, so that a path is never taken for
// another tree's, nor for an earlier build's of the same tree.
std::atomic<uint64_t> next_build{1};

float Down(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}
float Up(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}
QuadBox Outward(double minX, double minY, double maxX, double maxY) { return {Down(minX), Down(minY), Up(maxX), Up(maxY)}; }

bool Meets(const QuadBox& a, const QuadBox& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
}

bool StrictlyInside(const QuadBox& inner, const QuadBox& outer) {
  return inner.minX > outer.minX && inner.maxX < outer.maxX && inner.minY > outer.minY && inner.maxY < outer.maxY;
}

bool ReportCornerPair(bool reversed, CEdgeBufDiskQ* p, CEdgeBufDiskQ* q, const EdgeRecord& a, const EdgeRecord& b,
                      const char* message, int32_t* errors) {
  if (reversed ? CornerIsNotAcuteReversed(a, b) : CornerIsNotAcute(a, b)) return true;
  if (message) {
    if (CCheckErrorWriter* w = CurrentCheckErrorWriter()) {
      const int32_t ends[8] = {int32_t(RoundHalfAway(a.x1)), int32_t(RoundHalfAway(a.y1)), int32_t(RoundHalfAway(a.x2)),
                               int32_t(RoundHalfAway(a.y2)), int32_t(RoundHalfAway(b.x1)), int32_t(RoundHalfAway(b.y1)),
                               int32_t(RoundHalfAway(b.x2)), int32_t(RoundHalfAway(b.y2))};
      *errors += w->WriteCheckEdgePairError(ends, message);
    }
  }
  return p->AddRecord(a) && q->AddRecord(b);
}

}  // namespace

bool ReportInteriorCornerPair(CEdgeBufDiskQ* p, CEdgeBufDiskQ* q, const EdgeRecord& a, const EdgeRecord& b,
                              const char* message, int32_t* errors) {
  return ReportCornerPair(false, p, q, a, b, message, errors);
}
bool ReportExteriorCornerPair(CEdgeBufDiskQ* p, CEdgeBufDiskQ* q, const EdgeRecord& a, const EdgeRecord& b,
                              const char* message, int32_t* errors) {
  return ReportCornerPair(true, p, q, a, b, message, errors);
}

void SetReportCorners(bool on) { g_report_corners = on; }
bool ReportCornersOn() { return g_report_corners; }

QuadBox CExtQLQT::ItemExtent(const EdgeRecord& r) {
  const double minY = std::min(r.y1, r.y2), maxY = std::max(r.y1, r.y2);
  const double minX = std::min(r.x1, r.x2), maxX = std::max(r.x1, r.x2);
  if (static_cast<float>(r.x2) - static_cast<float>(r.x1) == 0) return Outward(minX - 1, minY, maxX + 1, maxY);
  if (r.y1 == r.y2) return Outward(minX, minY - 1, maxX, maxY + 1);
  return Outward(minX, minY, maxX, maxY);
}

namespace {

// ItemExtent's box, found in vector registers where every bound converts to single precision and back
// to itself (rounding outward then changes nothing), else by ItemExtent itself.
inline QuadBox ItemExtentOf(const EdgeRecord& r) {
#if defined(__SSE2__)
  static_assert(offsetof(EdgeRecord, y1) == offsetof(EdgeRecord, x1) + 8 &&
                    offsetof(EdgeRecord, y2) == offsetof(EdgeRecord, x2) + 8,
                "an end is two doubles in a row");
  const __m128d first = _mm_loadu_pd(&r.x1), second = _mm_loadu_pd(&r.x2);
  // std::min(a, b) is b < a ? b : a, std::max(a, b) is a < b ? b : a: the same zeros.
  __m128d lo = _mm_min_pd(second, first), hi = _mm_max_pd(second, first);
  if (static_cast<float>(r.x2) - static_cast<float>(r.x1) == 0) {
    lo = _mm_sub_pd(lo, _mm_setr_pd(1, 0)), hi = _mm_add_pd(hi, _mm_setr_pd(1, 0));
  } else if (r.y1 == r.y2) {
    lo = _mm_sub_pd(lo, _mm_setr_pd(0, 1)), hi = _mm_add_pd(hi, _mm_setr_pd(0, 1));
  }
  const __m128 box = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
  const __m128d back_lo = _mm_cvtps_pd(box), back_hi = _mm_cvtps_pd(_mm_movehl_ps(box, box));
  if ((_mm_movemask_pd(_mm_cmpneq_pd(back_lo, lo)) | _mm_movemask_pd(_mm_cmpneq_pd(back_hi, hi))) != 0)
    return CExtQLQT::ItemExtent(r);
  QuadBox b;
  _mm_storeu_ps(&b.minX, box);
  return b;
#else
  return CExtQLQT::ItemExtent(r);
#endif
}

}  // namespace

QuadBox CExtQLQT::QueryExtent(const EdgeRecord& r, double d, int side) {
  const double minX = std::min(r.x1, r.x2), maxX = std::max(r.x1, r.x2);
  const double minY = std::min(r.y1, r.y2), maxY = std::max(r.y1, r.y2);
  const bool toward_up = (r.dir == 1 && side == 2) || (r.dir == 2 && side == 1);
  if (r.y1 == r.y2 && r.x1 != r.x2) {
    return toward_up ? Outward(minX - d, minY, maxX + d, maxY + d) : Outward(minX - d, minY - d, maxX + d, maxY);
  }
  if (r.x1 == r.x2) {
    // For a vertical edge the same test chooses the left side (its interior for an upward travel).
    return toward_up ? Outward(minX - d, minY - d, maxX, maxY + d) : Outward(minX, minY - d, maxX + d, maxY + d);
  }
  return Outward(minX - d, minY - d, maxX + d, maxY + d);
}

CExtQLQT::CExtQLQT() { Clear(); }
CExtQLQT::~CExtQLQT() { Clear(); }

void CExtQLQT::Clear() {
  if (items_) platform::FreeLargeArray(items_, items_bytes_);
  items_ = nullptr;
  items_bytes_ = 0;
  count_ = 0;
  root_ = -1;
  build_ = next_build.fetch_add(1, std::memory_order_relaxed);
  nodes_.clear();
  platform::LargeVector<int64_t>().swap(positions_);
  for (int c = 0; c < 4; ++c) {
    platform::LargeVector<PackedRef>().swap(packed_[c]);
    platform::LargeVector<PackedBox>().swap(packed_boxes_[c]);
  }
  bounds_ = {2147483648.0f, 2147483648.0f, -2147483648.0f, -2147483648.0f};
}

bool CExtQLQT::NewNode(Part& part, const QuadBox& box, int32_t* index) {
  try {
    part.nodes.push_back(Node{0, box, {-1, -1, -1, -1}, 0});
  } catch (const std::bad_alloc&) {
    return false;
  }
  *index = int32_t(part.nodes.size() - 1);
  return true;
}

bool CExtQLQT::Split(Part& part, int32_t node) {
  const QuadBox b = part.nodes[size_t(node)].box;
  const float cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
  const QuadBox quads[4] = {
      {b.minX, b.minY, cx, cy}, {cx, b.minY, b.maxX, cy}, {cx, cy, b.maxX, b.maxY}, {b.minX, cy, cx, b.maxY}};
  int32_t children[4];
  for (int i = 0; i < 4; ++i) {
    if (!NewNode(part, quads[i], &children[i])) return false;
  }
  Node& n = part.nodes[size_t(node)];
  n.count = -1;
  std::memcpy(n.slot, children, sizeof children);
  return true;
}

void CExtQLQT::PackLeaf(Part& part, int32_t node, const int32_t* arrivals, size_t count,
                        const PolygonMarks* unsought) const {
  Node& n = part.nodes[size_t(node)];
  const QuadBox b = n.box;
  // Each item went in at its list's head: a list holds its items newest first.
  size_t sizes[5] = {0, 0, 0, 0, 0};  // the four lists and the items left out
  uint8_t list_of[kLeafItems + 1];
  const bool tabled = count <= size_t(kLeafItems) + 1;
  auto list = [&](size_t k) {
    const BuildItem& it = items_[arrivals[k]];
    return unsought && unsought->Has(it.polygon) ? 4 : ListOf(it, b);
  };
  for (size_t k = 0; k < count; ++k) {
    const int l = list(k);
    if (tabled) list_of[k] = uint8_t(l);
    ++sizes[l];
  }
  const size_t first = part.packed.size();
  const size_t packed = sizes[0] + sizes[1] + sizes[2] + sizes[3];
  part.packed.resize(first + packed);
  part.boxes.resize(first + packed);
  size_t at[4] = {first, first + sizes[0], first + sizes[0] + sizes[1], first + sizes[0] + sizes[1] + sizes[2]};
  for (int l = 0; l < 4; ++l) n.slot[l] = int32_t(at[l]);
  for (size_t k = count; k-- > 0;) {
    const int l = tabled ? list_of[k] : list(k);
    if (l == 4) continue;
    const int32_t i = arrivals[k];
    const BuildItem& it = items_[i];
    part.packed[at[l]] = PackedRef{PositionOf(i), it.polygon, it.seq};
    part.boxes[at[l]++] = PackedBox{it.minX, it.minY, -it.maxX, -it.maxY};
  }
  // The last list ends this many items after the first begins.
  n.count = int32_t(packed);
}

bool CExtQLQT::FileNode(Part& part, int32_t node, const int32_t* arrivals, size_t count, size_t depth,
                        const PolygonMarks* unsought) const {
  const int32_t* prefix = arrivals;
  size_t held = 0;
  int32_t reordered[kLeafItems + 1];
  if (part.nodes[size_t(node)].count >= 0) {
    const QuadBox b = part.nodes[size_t(node)].box;
    // A leaf splits when its 101st item comes, unless it is no larger than the smallest cell; a leaf
    // that cannot be split stays a leaf.
    if (count <= size_t(kLeafItems) || b.maxX - b.minX <= float(min_cell_) || b.maxY - b.minY <= float(min_cell_) ||
        !Split(part, node)) {
      PackLeaf(part, node, arrivals, count, unsought);
      return true;
    }
    // The items it held then are handed on list by list, each list from its head (the newest first),
    // before the later ones in their order.
    held = size_t(kLeafItems) + 1;
    uint8_t list_of[kLeafItems + 1];
    for (size_t i = 0; i < held; ++i) list_of[i] = uint8_t(ListOf(items_[arrivals[i]], b));
    size_t k = 0;
    for (int l = 0; l < 4; ++l) {
      for (size_t i = held; i-- > 0;) {
        if (list_of[i] == l) reordered[k++] = arrivals[i];
      }
    }
    prefix = reordered;
  }
  int32_t children[4];
  std::memcpy(children, part.nodes[size_t(node)].slot, sizeof children);
  size_t sizes[4];
  const int32_t* from = Hand(part, node, arrivals, count, held, prefix, depth, sizes);
  for (int c = 0; c < 4; ++c) {
    if (!FileNode(part, children[c], from, sizes[c], depth + 1, unsought)) return false;
    from += sizes[c];
  }
  return true;
}

const int32_t* CExtQLQT::Hand(Part& part, int32_t node, const int32_t* arrivals, size_t count, size_t held,
                              const int32_t* prefix, size_t depth, size_t sizes[4]) const {
  const int32_t child = part.nodes[size_t(node)].slot[0];
  const float cx = part.nodes[size_t(child)].box.maxX, cy = part.nodes[size_t(child)].box.maxY;
  if (part.handed.size() <= depth) part.handed.resize(depth + 1);
  Handed& h = part.handed[depth];
  if (h.reached.size() < count) h.reached.resize(count);
  uint8_t* const reached = h.reached.data();
  // The children each item reaches, as bits in child order (ties on a split line go upward and
  // rightward), and how many items reach each set of children.
  size_t by_set[16] = {};
  const BuildItem* const items = items_;
#if defined(__SSE2__)
  // By the sides reached (bit 0 left, 1 lower, 2 right, 3 upper), the children reached.
  static constexpr uint8_t kChildren[16] = {0, 0, 0, 1, 0, 0, 2, 3, 0, 8, 0, 9, 4, 12, 6, 15};
  const __m128 split = _mm_setr_ps(cx, cy, cx, cy);
  static_assert(offsetof(BuildItem, maxY) == offsetof(BuildItem, minX) + 12, "an item's box is four floats in a row");
#endif
  auto reach = [=](int32_t item) {
    const BuildItem& it = items[item];
#if defined(__SSE2__)
    // (min x, min y, max x, max y) against the split point: min x < cx is left, min y < cy lower; max x >
    // cx or min x == cx is right, max y > cy or min y == cy upper.
    const __m128 v = _mm_loadu_ps(&it.minX);
    const unsigned below = unsigned(_mm_movemask_ps(_mm_cmplt_ps(v, split)));
    const unsigned above = unsigned(_mm_movemask_ps(_mm_cmpgt_ps(v, split)));
    const unsigned on = unsigned(_mm_movemask_ps(_mm_cmpeq_ps(v, split)));
    const unsigned m = kChildren[(below & 3u) | ((above | on << 2) & 12u)];
#else
    const unsigned upper = unsigned(it.maxY > cy) | unsigned(it.minY == cy), lower = unsigned(it.minY < cy);
    const unsigned left = unsigned(it.minX < cx), right = unsigned(it.maxX > cx) | unsigned(it.minX == cx);
    const unsigned m = (lower & left) | (lower & right) << 1 | (upper & right) << 2 | (upper & left) << 3;
#endif
    return m;
  };
  if (!arrivals) return HandAll(h, count, reach, sizes);
  auto mark = [&](size_t i, int32_t item) {
    const unsigned m = reach(item);
    reached[i] = uint8_t(m);
    ++by_set[m];
  };
  for (size_t i = 0; i < held; ++i) mark(i, prefix[i]);
  // The items reaching a node deep down lie far apart in the array: each is asked for ahead of its
  // turn.
  constexpr size_t kAhead = 16;
  const size_t ahead = count > kAhead ? count - kAhead : 0;
  size_t i = held;
  for (; i < ahead; ++i) {
    __builtin_prefetch(&items[arrivals[i + kAhead]]);
    mark(i, arrivals[i]);
  }
  for (; i < count; ++i) mark(i, arrivals[i]);
  for (int c = 0; c < 4; ++c) sizes[c] = 0;
  for (unsigned m = 1; m < 16; ++m) {
    for (int c = 0; c < 4; ++c) sizes[c] += (m >> c) & 1u ? by_set[m] : 0;
  }
  const size_t total = sizes[0] + sizes[1] + sizes[2] + sizes[3];
  if (h.items.size() < total) h.items.resize(total);
  // Deeper nodes may add scratch of their own, which moves this entry but not its storage.
  int32_t* const data = h.items.data();
  int32_t* put[4] = {data, data + sizes[0], data + sizes[0] + sizes[1], data + sizes[0] + sizes[1] + sizes[2]};
  auto hand = [&](size_t i, int32_t item) {
    const unsigned m = reached[i];
    if ((m & (m - 1)) == 0) {
      if (m) *put[__builtin_ctz(m)]++ = item;
      return;
    }
    for (int c = 0; c < 4; ++c) {
      if ((m >> c) & 1u) *put[c]++ = item;
    }
  };
  for (size_t k = 0; k < held; ++k) hand(k, prefix[k]);
  for (size_t k = held; k < count; ++k) hand(k, arrivals[k]);
  return data;
}

template <typename Reach>
const int32_t* CExtQLQT::HandAll(Handed& h, size_t count, const Reach& reach, size_t sizes[4]) {
  // Every item reaches the root, in file order: marked and handed on in runs side by side, each run's
  // items put in each child's place after the runs' before it.
  const size_t runs = count >= kThreadedItems ? 4 : 1;
  if (h.reached.size() < count) h.reached.resize(count);
  uint8_t* const reached = h.reached.data();
  size_t by_set[4][16] = {};
  auto run_range = [count, runs](size_t k, size_t* begin, size_t* end) {
    *begin = count * k / runs, *end = count * (k + 1) / runs;
  };
  platform::ParallelFor(
      runs,
      [&](size_t k) {
        size_t sets[16] = {};
        size_t begin, end;
        run_range(k, &begin, &end);
        for (size_t i = begin; i < end; ++i) {
          const unsigned m = reach(int32_t(i));
          reached[i] = uint8_t(m);
          ++sets[m];
        }
        std::memcpy(by_set[k], sets, sizeof sets);
      },
      runs);
  size_t in_child[4][4] = {};  // by run, then child
  for (size_t k = 0; k < runs; ++k) {
    for (unsigned m = 1; m < 16; ++m) {
      for (int c = 0; c < 4; ++c) in_child[k][c] += (m >> c) & 1u ? by_set[k][m] : 0;
    }
  }
  size_t total = 0;
  for (int c = 0; c < 4; ++c) {
    sizes[c] = 0;
    for (size_t k = 0; k < runs; ++k) sizes[c] += in_child[k][c];
    total += sizes[c];
  }
  if (h.items.size() < total) h.items.resize(total);
  int32_t* const data = h.items.data();
  int32_t* put[4][4];
  size_t at = 0;
  for (int c = 0; c < 4; ++c) {
    for (size_t k = 0; k < runs; ++k) put[k][c] = data + at, at += in_child[k][c];
  }
  platform::ParallelFor(
      runs,
      [&](size_t k) {
        int32_t* to[4] = {put[k][0], put[k][1], put[k][2], put[k][3]};
        size_t begin, end;
        run_range(k, &begin, &end);
        for (size_t i = begin; i < end; ++i) {
          const unsigned m = reached[i];
          for (int c = 0; c < 4; ++c) {
            if ((m >> c) & 1u) *to[c]++ = int32_t(i);
          }
        }
      },
      runs);
  return data;
}

bool CExtQLQT::Build(CEdgeBufDiskQ* queue, int mode, const PolygonMarks* unsought) {
  Clear();
  if (BuildTree(queue, mode, unsought)) return true;
  // A tree left half built answers no query.
  const int32_t read = count_;
  Clear();
  count_ = read;
  return false;
}

void CExtQLQT::FillItem(const EdgeRecord& r, int mode, const PolygonMarks* unsought, BuildItem* it,
                        double bounds[4], size_t* sought) {
  it->seq = r.seq;
  const bool kept = (mode == 2 || mode == 5) ? (r.flags == 0 || r.flags == 2)
                    : mode == 4              ? (r.flags == 0 || r.flags == 1)
                                             : true;
  // Neither one the mode leaves out nor one of polygon -1 is filed; the latter's box still counts in
  // the bounds.
  if (!kept) {
    it->polygon = -1;
    it->minX = it->minY = it->maxX = it->maxY = kNoBox;
    return;
  }
  it->polygon = r.polygon;
  const QuadBox b = ItemExtentOf(r);
  bounds[0] = std::min(bounds[0], double(b.minX)), bounds[1] = std::min(bounds[1], double(b.minY));
  bounds[2] = std::max(bounds[2], double(b.maxX)), bounds[3] = std::max(bounds[3], double(b.maxY));
  if (r.polygon == -1) {
    it->minX = it->minY = it->maxX = it->maxY = kNoBox;
    return;
  }
  it->minX = b.minX, it->minY = b.minY, it->maxX = b.maxX, it->maxY = b.maxY;
  *sought += unsought && unsought->Has(r.polygon) ? 0 : 1;
}

bool CExtQLQT::FileMappedItems(const unsigned char* records, int32_t total, int mode, const PolygonMarks* unsought,
                               double bounds[4], size_t* sought) {
  // The records in a few runs, each on a thread of its own: each finds its bounds and count, put
  // together after (the least and greatest of each run's, the sum of the counts).
  struct Run {
    double bounds[4] = {2147483648.0, 2147483648.0, -2147483648.0, -2147483648.0};
    size_t sought = 0;
    bool sound = true;
  };
  const size_t runs = size_t(total) >= kThreadedItems ? 4 : 1;
  Run found[4];
  platform::ParallelFor(
      runs,
      [&](size_t k) {
        // Kept here and handed over at the end: the runs side by side share cache lines.
        Run run;
        const size_t begin = size_t(total) * k / runs, end = size_t(total) * (k + 1) / runs;
        EdgeRecord r;
        for (size_t i = begin; i < end; ++i) {
          std::memcpy(&r, records + i * sizeof(EdgeRecord), sizeof r);
          if (!EdgeRecordIsSound(r)) {
            run.sound = false;
            break;
          }
          FillItem(r, mode, unsought, &items_[i], run.bounds, &run.sought);
        }
        found[k] = run;
      },
      runs);
  bounds[0] = bounds[1] = 2147483648.0, bounds[2] = bounds[3] = -2147483648.0;
  *sought = 0;
  for (size_t k = 0; k < runs; ++k) {
    if (!found[k].sound) return false;
    bounds[0] = std::min(bounds[0], found[k].bounds[0]), bounds[1] = std::min(bounds[1], found[k].bounds[1]);
    bounds[2] = std::max(bounds[2], found[k].bounds[2]), bounds[3] = std::max(bounds[3], found[k].bounds[3]);
    *sought += found[k].sought;
  }
  return true;
}

bool CExtQLQT::BuildTree(CEdgeBufDiskQ* queue, int mode, const PolygonMarks* unsought) {
  const int32_t total = queue->Total();
  items_bytes_ = sizeof(BuildItem) * size_t(total > 0 ? total : 1);
  items_ = CheckAllocationFails(CheckAllocation::kQuadTreeItems)
               ? nullptr
               : static_cast<BuildItem*>(platform::AllocateLargeArray(items_bytes_));
  if (!items_) {
    items_bytes_ = 0;
    return false;
  }
  if (unsought && unsought->marked.empty()) unsought = nullptr;
  int32_t n = 0;
  double bounds[4];
  size_t sought = 0;
  // A file queue is read through its mapping, which the queries read their candidates from as well:
  // its pages are then in place for them, and no chunk is copied out of the file first. A record the
  // queue's reading would refuse sends the whole build through that reading, which refuses it as
  // before.
  if (const unsigned char* records = queue->MappedRecords()) {
    if (FileMappedItems(records, total, mode, unsought, bounds, &sought)) n = total;
  }
  if (n == 0 && total > 0) {
    bounds[0] = bounds[1] = 2147483648.0, bounds[2] = bounds[3] = -2147483648.0;
    sought = 0;
    // The positions are kept as the reading hands them out.
    try {
      positions_.reserve(size_t(total));
    } catch (const std::bad_alloc&) {
      return false;
    }
    EdgeRecord r;
    int64_t position;
    while (n < total && queue->ReadNextWithPosition(&r, &position)) {
      positions_.push_back(position);
      FillItem(r, mode, unsought, &items_[n++], bounds, &sought);
    }
  }
  count_ = n;
  if (n != total || queue->Failed()) return false;
  double minX = bounds[0], minY = bounds[1], maxX = bounds[2], maxY = bounds[3];
  if (minX > maxX) minX = minY = maxX = maxY = 0;
  bounds_ = {float(minX), float(minY), float(maxX), float(maxY)};
  min_cell_ = 10000;
  min_cell_ = std::max(min_cell_, int32_t(std::trunc(maxX - minX)) / 500);
  min_cell_ = std::max(min_cell_, int32_t(std::trunc(maxY - minY)) / 500);
  bool filed = false;
  try {
    // The root is split before the first item comes; every kept item reaches it, in file order. Its
    // four subtrees are built apart, side by side where the layer is large, each its own part.
    Part top, parts[4];
    int32_t children[4];
    size_t sizes[4];
    filed = NewNode(top, bounds_, &root_) && Split(top, root_);
    if (filed) {
      std::memcpy(children, top.nodes[size_t(root_)].slot, sizeof children);
      const int32_t* handed = Hand(top, root_, nullptr, size_t(n), 0, nullptr, 0, sizes);
      const int32_t* from[4] = {handed, handed + sizes[0], handed + sizes[0] + sizes[1],
                                handed + sizes[0] + sizes[1] + sizes[2]};
      bool part_filed[4] = {false, false, false, false};
      const size_t reaching = sizes[0] + sizes[1] + sizes[2] + sizes[3];
      for (int c = 0; c < 4; ++c) {
        parts[c].nodes.reserve(64);
        parts[c].nodes.push_back(top.nodes[size_t(children[c])]);
        // Room for the items queried among those reaching the quarter, and an eighth more for those
        // filed in more than one leaf.
        const double queried = reaching > 0 ? double(sought) / double(reaching) : 0.0;
        const size_t room = size_t(queried * double(sizes[c])) * 9 / 8 + 64;
        parts[c].packed.reserve(room);
        parts[c].boxes.reserve(room);
      }
      platform::ParallelFor(
          4,
          [&](size_t c) {
            part_filed[c] = FileNode(parts[c], 0, from[c], sizes[c], 1, unsought);
            std::vector<Handed>().swap(parts[c].handed);
          },
          size_t(n) >= kThreadedItems ? 4 : 1);
      std::vector<Handed>().swap(top.handed);
      filed = part_filed[0] && part_filed[1] && part_filed[2] && part_filed[3];
    }
    if (filed) {
      // The parts' nodes after the top's, each part's root in its child's place; a leaf keeps its
      // offsets in its part's lists, which become the tree's lists of that quarter.
      size_t node_count = top.nodes.size();
      for (const Part& part : parts) node_count += part.nodes.size() - 1;
      nodes_.reserve(node_count);
      nodes_.assign(top.nodes.begin(), top.nodes.end());
      for (int c = 0; c < 4; ++c) {
        Part& part = parts[c];
        const int32_t base = int32_t(nodes_.size()) - 1;
        for (size_t k = 0; k < part.nodes.size(); ++k) {
          Node node = part.nodes[k];
          if (node.count < 0) {
            for (int32_t& slot : node.slot) slot += base;
          } else {
            node.part = c;
          }
          if (k == 0) {
            nodes_[size_t(children[c])] = node;
          } else {
            nodes_.push_back(node);
          }
        }
        packed_[c].swap(part.packed);
        packed_boxes_[c].swap(part.boxes);
      }
    }
  } catch (const std::bad_alloc&) {
    filed = false;
  }
  platform::LargeVector<int64_t>().swap(positions_);
  // Queries read only the packed lists.
  platform::FreeLargeArray(items_, items_bytes_);
  items_ = nullptr;
  items_bytes_ = 0;
  return filed;
}

int32_t CExtQLQT::Leaves() const {
  int32_t leaves = 0;
  for (const Node& n : nodes_) leaves += n.count >= 0 ? 1 : 0;
  return leaves;
}

int32_t CExtQLQT::StartNode(const QuadBox& box) const {
  // An item is filed under every child whose box it reaches, ties on a split line going to one side
  // only; a box strictly inside a node's box is filed under that node alone on the way down, and cannot
  // reach an item filed elsewhere without the item reaching into the node itself.
  SearchPath& path = search_path;
  if (path.build != build_) path.build = build_, path.depth = 0;
  int32_t* const path_ = path.nodes;
  int& path_depth_ = path.depth;
  if (path_depth_ == 0 || path_[0] != root_) path_[0] = root_, path_depth_ = 1;
  while (path_depth_ > 1 && !StrictlyInside(box, nodes_[size_t(path_[path_depth_ - 1])].box)) --path_depth_;
  for (bool deeper = true; deeper && path_depth_ < kPathRoom;) {
    const Node& n = nodes_[size_t(path_[path_depth_ - 1])];
    deeper = false;
    if (n.count >= 0) break;
    if (path_depth_ == 1) {
      // The box may reach past the root's own box.
      for (int c = 0; c < 4; ++c) {
        if (StrictlyInside(box, nodes_[size_t(n.slot[c])].box)) {
          path_[path_depth_++] = n.slot[c];
          deeper = true;
          break;
        }
      }
      continue;
    }
    // Below the root the box lies strictly inside the node, so it lies strictly inside the child of
    // the quarter it keeps to on both sides of the split lines (the children's inner sides).
    const Node& lower_left = nodes_[size_t(n.slot[0])];
    const float cx = lower_left.box.maxX, cy = lower_left.box.maxY;
    const bool left = box.maxX < cx, right = box.minX > cx, below = box.maxY < cy, above = box.minY > cy;
    if ((left || right) && (below || above)) {
      path_[path_depth_++] = n.slot[below ? (left ? 0 : 1) : (right ? 2 : 3)];
      deeper = true;
    }
  }
  return path_[path_depth_ - 1];
}

template <typename Visit>
bool CExtQLQT::Search(const QuadBox& box, Visit&& visit) const {
  if (root_ < 0) return true;
  // Every item meeting the box lies under the start node, and that subtree's leaves are the only ones
  // the box meets: the search visits the same leaves, in the same order, as from the root.
  int32_t stack[256];
  int depth = 0;
  stack[depth++] = StartNode(box);
  while (depth > 0) {
    const Node& n = nodes_[size_t(stack[--depth])];
    if (n.count < 0) {
      // Children pushed in reverse so that they are visited in order 0 to 3.
      for (int c = 3; c >= 0; --c) {
        if (Meets(nodes_[size_t(n.slot[c])].box, box) && depth < 256) stack[depth++] = n.slot[c];
      }
      continue;
    }
    const bool past_left = box.minX > n.box.minX, past_bottom = box.minY > n.box.minY;
    const PackedRef* refs = packed_[n.part].data();
    const PackedBox* boxes = packed_boxes_[n.part].data();
    auto item = [&](int32_t k) {
      const PackedRef& r = refs[k];
      const PackedBox& b = boxes[k];
      return ExtentItem{r.position, r.polygon, r.seq, b.minX, b.minY, -b.negMaxX, -b.negMaxY};
    };
    for (int l = 0; l < 4; ++l) {
      if ((l & 1) && !past_left) continue;
      if ((l & 2) && !past_bottom) continue;
      const int32_t end = l < 3 ? n.slot[l + 1] : n.slot[0] + n.count;
      int32_t i = n.slot[l];
#if defined(__SSE2__)
      const __m128 limit = _mm_setr_ps(box.maxX, box.maxY, -box.minX, -box.minY);
      auto meets = [&](int32_t k) { return _mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(&boxes[k].minX), limit)) == 0xF; };
      for (; i + 4 <= end; i += 4) {
        const unsigned hits = (meets(i) ? 1u : 0u) | (meets(i + 1) ? 2u : 0u) | (meets(i + 2) ? 4u : 0u) |
                              (meets(i + 3) ? 8u : 0u);
        for (unsigned left = hits; left != 0; left &= left - 1) {
          if (!visit(item(i + int32_t(__builtin_ctz(left))))) return false;
        }
      }
#endif
      for (; i < end; ++i) {
        const PackedBox& b = boxes[i];
        if (b.minX <= box.maxX && b.minY <= box.maxY && b.negMaxX <= -box.minX && b.negMaxY <= -box.minY) {
          if (!visit(item(i))) return false;
        }
      }
    }
  }
  return true;
}

bool AcceptCandidate(const EdgeRecord& c, const EdgeRecord& r, int kind, uint32_t o, bool* corner, bool* swap) {
  *corner = false;
  *swap = false;
  const bool reporting = ReportCornersOn();
  auto orientation = [&] {
    const int cls = EdgeOrientationClass(r, c);
    if (cls == 3) return false;
    if ((o & 0x4) && cls != 1) return false;
    if ((o & 0x8) && cls != 2) return false;
    if ((o & (0x10000 | 0x4000)) && !ProjectionsOverlap(r, c)) return false;
    return true;
  };
  auto tags = [&] { return !((o & 0x800) && c.tag == r.tag) && !((o & 0x1000) && c.tag != r.tag); };
  auto no_overlap_rule = [&] { return !((o & 0x8000) && ProjectionsOverlap(r, c)); };
  switch (kind) {
    case kPairEnclosure:
      if (EdgesShareEndPoint(c, r)) {
        if (reporting && c.flags == 2 && r.flags == 1) *corner = true, *swap = true;
        return false;
      }
      return orientation() && tags() && no_overlap_rule();
    case kPairExternal:
      if (c.polygon == r.polygon) {
        if (c.seq == r.seq || !(o & 0x100)) return false;
        if (LimitEndExtensionsSpacing(c, r)) {
          if (reporting && r.seq < c.seq) *corner = true;
          return false;
        }
        if (!ProjectionsOverlap(r, c)) return false;
      } else if (!no_overlap_rule()) {
        return false;
      }
      return r.seq < c.seq && orientation() && tags();
    case kPairSpacing:
    case kPairIntersect: {
      if (EdgesShareEndPoint(c, r)) {
        const int f = kind == kPairSpacing ? 1 : 2;
        if (reporting && c.flags == f && r.flags == f) *corner = true;
        return false;
      }
      return orientation() && tags() && no_overlap_rule();
    }
    case kPairWidth:
      if (c.polygon != r.polygon || c.seq == r.seq) return false;
      if (LimitEndExtensionsWidth(c, r)) {
        if (reporting && r.seq < c.seq) *corner = true;
        return false;
      }
      if (c.seq < r.seq) return false;
      return orientation() && no_overlap_rule();
    default:
      return true;
  }
}

bool CExtQLQT::Query(CEdgeBufDiskQ* queue, const EdgeRecord& record, double distance, int side, int kind,
                     uint32_t options, CEdgeBufDiskQ* p, CEdgeBufDiskQ* q, const char* message, int32_t* errors,
                     CornerCallback corner) const {
  const QuadBox box = QueryExtent(record, distance, side);
  const bool same_polygon_only = kind == kPairWidth;
  const bool limits_own_corners = kind == kPairWidth || (kind == kPairExternal && (options & 0x100));
  bool ok = Search(box, [&](const ExtentItem& it) {
    // What the filter rejects by polygon and number alone is not read back.
    if (same_polygon_only && it.polygon != record.polygon) return true;
    if (kind == kPairExternal && it.polygon != record.polygon && it.seq <= record.seq) return true;
    if (kind == kPairExternal && !limits_own_corners && it.polygon == record.polygon) return true;
    if (limits_own_corners && it.polygon == record.polygon) {
      // The record itself; and an edge of its polygon numbered before it, which the filter rejects, and
      // which can only limit the record's end extensions where they share an end, inside its box.
      if (it.seq == record.seq) return true;
      auto holds = [&it](double x, double y) {
        return double(it.minX) <= x && x <= double(it.maxX) && double(it.minY) <= y && y <= double(it.maxY);
      };
      if (it.seq < record.seq && !holds(record.x1, record.y1) && !holds(record.x2, record.y2)) return true;
    }
    EdgeRecord c;
    if (!queue->ReadAtPosition(it.position, &c)) return false;
    bool is_corner, swap;
    if (AcceptCandidate(c, record, kind, options, &is_corner, &swap)) return AppendCandidateEdge(c);
    if (is_corner && corner) {
      return swap ? corner(p, q, c, record, message, errors) : corner(p, q, record, c, message, errors);
    }
    return true;
  });
  if (!ok) MarkRunFailed();
  return ok;
}

bool CExtQLQT::QueryNeighbours(CEdgeBufDiskQ* queue, const EdgeRecord& record, NeighbourPredicate predicate) const {
  const QuadBox box = ItemExtent(record);
  bool ok = Search(box, [&](const ExtentItem& it) {
    if (it.polygon != record.polygon || it.seq == record.seq) return true;
    EdgeRecord n;
    if (!queue->ReadAtPosition(it.position, &n)) return false;
    if (n.seq != record.seq) predicate(n, record);
    return true;
  });
  if (!ok) MarkRunFailed();
  return ok;
}

}  // namespace engine
