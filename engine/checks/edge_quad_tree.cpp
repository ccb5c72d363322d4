#include "engine/checks/edge_quad_tree.h"

#include <cmath>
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

namespace engine {
namespace {

constexpr int32_t kLeafItems = 100;
bool g_report_corners = false;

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
  path_depth_ = 0;
  free_entry_ = -1;
  nodes_.clear();
  entries_.clear();
  platform::LargeVector<PackedRef>().swap(packed_);
  platform::LargeVector<PackedBox>().swap(packed_boxes_);
  bounds_ = {2147483648.0f, 2147483648.0f, -2147483648.0f, -2147483648.0f};
}

bool CExtQLQT::NewNode(const QuadBox& box, int32_t* index) {
  try {
    nodes_.push_back(Node{0, box, {-1, -1, -1, -1}});
  } catch (const std::bad_alloc&) {
    return false;
  }
  *index = int32_t(nodes_.size() - 1);
  return true;
}

bool CExtQLQT::Split(int32_t node) {
  const QuadBox b = nodes_[size_t(node)].box;
  const float cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
  const QuadBox quads[4] = {{b.minX, b.minY, cx, cy}, {cx, b.minY, b.maxX, cy}, {cx, cy, b.maxX, b.maxY}, {b.minX, cy, cx, b.maxY}};
  int32_t children[4];
  for (int i = 0; i < 4; ++i) {
    if (!NewNode(quads[i], &children[i])) return false;
  }
  Node& n = nodes_[size_t(node)];
  n.count = -1;
  std::memcpy(n.slot, children, sizeof children);
  return true;
}

bool CExtQLQT::InsertIntoLeaf(int32_t node, int32_t item) {
  const ExtentItem& it = items_[item];
  const QuadBox& b = nodes_[size_t(node)].box;
  const int list = (it.minX < b.minX ? 1 : 0) + (it.minY < b.minY ? 2 : 0);
  int32_t e;
  if (free_entry_ >= 0) {
    e = free_entry_;
    free_entry_ = entries_[size_t(e)].next;
  } else {
    try {
      entries_.push_back(Entry{});
    } catch (const std::bad_alloc&) {
      return false;
    }
    e = int32_t(entries_.size() - 1);
  }
  Node& n = nodes_[size_t(node)];
  entries_[size_t(e)] = Entry{item, n.slot[list]};
  n.slot[list] = e;
  ++n.count;
  if (n.count <= kLeafItems || b.maxX - b.minX <= float(min_cell_) || b.maxY - b.minY <= float(min_cell_)) return true;
  int32_t lists[4];
  std::memcpy(lists, n.slot, sizeof lists);
  // A leaf that cannot be split stays a leaf.
  if (!Split(node)) return true;
  for (int l = 0; l < 4; ++l) {
    for (int32_t i = lists[l]; i >= 0;) {
      const int32_t next = entries_[size_t(i)].next;
      const int32_t moved = entries_[size_t(i)].item;
      entries_[size_t(i)].next = free_entry_;
      free_entry_ = i;
      if (!Insert(node, moved)) return false;
      i = next;
    }
  }
  return true;
}

bool CExtQLQT::Insert(int32_t node, int32_t item) {
  if (nodes_[size_t(node)].count >= 0) return InsertIntoLeaf(node, item);
  const ExtentItem& it = items_[item];
  const Node& n = nodes_[size_t(node)];
  const float cx = nodes_[size_t(n.slot[0])].box.maxX, cy = nodes_[size_t(n.slot[0])].box.maxY;
  const bool upper = it.maxY > cy || it.minY == cy, lower = it.minY < cy;
  const bool left = it.minX < cx, right = it.maxX > cx || it.minX == cx;
  int32_t targets[4];
  int k = 0;
  if (lower && left) targets[k++] = n.slot[0];
  if (lower && right) targets[k++] = n.slot[1];
  if (upper && right) targets[k++] = n.slot[2];
  if (upper && left) targets[k++] = n.slot[3];
  for (int i = 0; i < k; ++i) {
    if (!Insert(targets[i], item)) return false;
  }
  return true;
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

bool CExtQLQT::BuildTree(CEdgeBufDiskQ* queue, int mode, const PolygonMarks* unsought) {
  const int32_t total = queue->Total();
  items_bytes_ = sizeof(ExtentItem) * size_t(total > 0 ? total : 1);
  items_ = CheckAllocationFails(CheckAllocation::kQuadTreeItems)
               ? nullptr
               : static_cast<ExtentItem*>(platform::AllocateLargeArray(items_bytes_));
  if (!items_) {
    items_bytes_ = 0;
    return false;
  }
  int32_t n = 0;
  double minX = 2147483648.0, minY = 2147483648.0, maxX = -2147483648.0, maxY = -2147483648.0;
  auto file = [&](const EdgeRecord& r, int64_t position) {
    ExtentItem& it = items_[n++];
    it.position = position;
    it.seq = r.seq;
    const bool kept = (mode == 2 || mode == 5) ? (r.flags == 0 || r.flags == 2)
                      : mode == 4              ? (r.flags == 0 || r.flags == 1)
                                               : true;
    if (!kept) {
      it.polygon = -1;
      return;
    }
    it.polygon = r.polygon;
    const QuadBox b = ItemExtent(r);
    it.minX = b.minX, it.minY = b.minY, it.maxX = b.maxX, it.maxY = b.maxY;
    minX = std::min(minX, double(b.minX)), minY = std::min(minY, double(b.minY));
    maxX = std::max(maxX, double(b.maxX)), maxY = std::max(maxY, double(b.maxY));
  };
  // A file queue is read through its mapping, which the queries read their candidates from as well:
  // its pages are then in place for them, and no chunk is copied out of the file first. A record the
  // queue's reading would refuse sends the whole build through that reading, which refuses it as
  // before.
  EdgeRecord r;
  if (const unsigned char* records = queue->MappedRecords()) {
    for (int32_t i = 0; i < total; ++i) {
      std::memcpy(&r, records + size_t(i) * sizeof(EdgeRecord), sizeof r);
      if (!EdgeRecordIsSound(r)) {
        n = 0;
        minX = minY = 2147483648.0, maxX = maxY = -2147483648.0;
        break;
      }
      file(r, 4 + int64_t(i) * int64_t(sizeof(EdgeRecord)));
    }
  }
  int64_t position;
  if (n == 0) {
    while (n < total && queue->ReadNextWithPosition(&r, &position)) file(r, position);
  }
  count_ = n;
  if (n != total || queue->Failed()) return false;
  if (minX > maxX) minX = minY = maxX = maxY = 0;
  bounds_ = {float(minX), float(minY), float(maxX), float(maxY)};
  try {
    nodes_.reserve(64);
    entries_.reserve(size_t(n) + size_t(n) / 2 + 16);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!NewNode(bounds_, &root_) || !Split(root_)) return false;
  min_cell_ = 10000;
  min_cell_ = std::max(min_cell_, int32_t(std::trunc(maxX - minX)) / 500);
  min_cell_ = std::max(min_cell_, int32_t(std::trunc(maxY - minY)) / 500);
  // Items follow the file, mostly next to the one before: each goes in from the deepest node that
  // holds its box strictly inside, where the descent from the root would take it alone.
  for (int32_t i = 0; i < n; ++i) {
    const ExtentItem& it = items_[i];
    if (it.polygon != -1 && !Insert(StartNode(QuadBox{it.minX, it.minY, it.maxX, it.maxY}), i)) return false;
  }
  path_depth_ = 0;
  return PackLeaves(unsought && !unsought->marked.empty() ? unsought : nullptr);
}

bool CExtQLQT::PackLeaves(const PolygonMarks* unsought) {
  // Room for every item filed; the lists of a marked polygon's items leave part of it untouched.
  size_t total = 0;
  for (const Node& node : nodes_) total += node.count > 0 ? size_t(node.count) : 0;
  try {
    packed_.clear();
    packed_.reserve(total);
    packed_boxes_.clear();
    packed_boxes_.reserve(total);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (Node& node : nodes_) {
    if (node.count < 0) continue;
    const size_t first = packed_.size();
    for (int l = 0; l < 4; ++l) {
      const int32_t head = node.slot[l];
      node.slot[l] = int32_t(packed_.size());
      for (int32_t e = head; e >= 0; e = entries_[size_t(e)].next) {
        const ExtentItem& it = items_[entries_[size_t(e)].item];
        if (unsought && unsought->Has(it.polygon)) continue;
        packed_.push_back(PackedRef{it.position, it.polygon, it.seq});
        packed_boxes_.push_back(PackedBox{it.minX, it.minY, -it.maxX, -it.maxY});
      }
    }
    // The last list ends this many items after the first begins.
    node.count = int32_t(packed_.size() - first);
  }
  platform::LargeVector<Entry>().swap(entries_);
  free_entry_ = -1;
  // Queries read only the packed lists.
  platform::FreeLargeArray(items_, items_bytes_);
  items_ = nullptr;
  items_bytes_ = 0;
  return true;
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
    const PackedRef* refs = packed_.data();
    const PackedBox* boxes = packed_boxes_.data();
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
