#pragma once
// The spatial index of the distance checks: a region quad tree over the single-precision boxes of every
// edge of one edge queue. An item holds only the record's file position, polygon, number and box; a query
// reads the few candidate records back from the queue (one memory read each from the file's mapping),
// applies the checks' candidate filter and collects the accepted edges in CandidateEdges. The indexed
// queue must stay open and unchanged while the tree lives.
//
// Boxes are rounded outward when they are made single precision (minima down, maxima up), so a box
// never shrinks below its edge, however far from the origin; the records read back are tested exactly.
// Leaves hold up to 100 items and split beyond that, never below the build's smallest cell (10000
// database units and 1/500 of the layer's extent). The tree is the one that filing the items one by
// one in the file's order makes: each of a leaf's four lists holds its items newest first, and a leaf
// that takes its 101st item splits, handing its items on list by list, each list from its head, before
// the later ones. What reaches a node, in its order, decides that node alone, so the build works the
// tree top down: the items reaching a node are handed to its children in the order they would reach
// them, and each leaf's lists are written once, into one array of items for each quarter of the root,
// so that a query meets them in their order from memory read in sequence. The quarters are built side
// by side, on threads of their own where the layer is large. A query starts from the deepest node of the
// previous one's path on its thread that still holds its box strictly inside, with the same result as
// from the root; the tree is not changed by a query, so several threads may query it at once.

#include <cstdint>
#include <vector>

#include "engine/checks/pair_kernels.h"
#include "engine/layers/edge_record.h"
#include "platform/base/large_memory.h"

namespace engine {

class CEdgeBufDiskQ;

struct ExtentItem {
  int64_t position;  // of the record in the queue's file
  int32_t polygon;   // -1 when the build mode left the record out
  int32_t seq;
  float minX, minY, maxX, maxY;
};

// The pair kinds of the candidate filter.
enum QuadPairKind : int {
  kPairEnclosure = 2,
  kPairExternal = 3,
  kPairSpacing = 4,
  kPairIntersect = 5,
  kPairWidth = 7,
};

// Called with two edges that meet at a common end point and form a corner the check reports: writes the
// pair as an error when `message` is given (adding to *errors), and appends a to p and b to q. False when
// an append failed.
using CornerCallback = bool (*)(CEdgeBufDiskQ* p, CEdgeBufDiskQ* q, const EdgeRecord& a, const EdgeRecord& b,
                                const char* message, int32_t* errors);
bool ReportInteriorCornerPair(CEdgeBufDiskQ* p, CEdgeBufDiskQ* q, const EdgeRecord& a, const EdgeRecord& b,
                              const char* message, int32_t* errors);
bool ReportExteriorCornerPair(CEdgeBufDiskQ* p, CEdgeBufDiskQ* q, const EdgeRecord& a, const EdgeRecord& b,
                              const char* message, int32_t* errors);

// Whether queries hand corner pairs to the corner callback (set per check).
void SetReportCorners(bool on);
bool ReportCornersOn();

using NeighbourPredicate = bool (*)(const EdgeRecord& neighbour, const EdgeRecord& record);

struct QuadBox {
  float minX, minY, maxX, maxY;
};

// A mark for each polygon number from `lo` (numbers outside the table are unmarked).
struct PolygonMarks {
  int32_t lo = 0;
  std::vector<uint8_t> marked;
  bool Has(int32_t polygon) const {
    const int64_t i = int64_t(polygon) - lo;
    return i >= 0 && i < int64_t(marked.size()) && marked[size_t(i)];
  }
};

class CExtQLQT {
 public:
  CExtQLQT();
  virtual ~CExtQLQT();
  CExtQLQT(const CExtQLQT&) = delete;
  CExtQLQT& operator=(const CExtQLQT&) = delete;

  // Indexes the queue's records (just opened or rewound past its count). Modes 2 and 5 index records
  // with flags 0 or 2, mode 4 those with 0 or 1, any other mode all. The queue is to be rewound before it
  // is read again (a file queue is read through its mapping, the reading position left where it was).
  // False when memory ran out or a record could not be read.
  //
  // `unsought`: polygons whose edges no query will take (none when null). Their edges are filed like
  // every other, so the tree splits where it would without them and the other items keep their order
  // in every list, but they are left out of the packed lists the queries scan.
  bool Build(CEdgeBufDiskQ* queue, int mode, const PolygonMarks* unsought = nullptr);

  // Appends to CandidateEdges every indexed edge within `distance` of `record` on `side` (1 exterior, 2
  // interior) that the filter of `kind` accepts; corners go to `corner` instead. False (with the failure
  // mark) when a record could not be read back, the candidate list could not grow or a corner append
  // failed.
  bool Query(CEdgeBufDiskQ* queue, const EdgeRecord& record, double distance, int side, int kind,
             uint32_t options, CEdgeBufDiskQ* p, CEdgeBufDiskQ* q, const char* message, int32_t* errors,
             CornerCallback corner) const;
  // Calls `predicate` (neighbour, record) for every indexed edge of the record's polygon with another
  // seq whose box meets the record's own box.
  bool QueryNeighbours(CEdgeBufDiskQ* queue, const EdgeRecord& record, NeighbourPredicate predicate) const;

  int32_t Count() const { return count_; }
  int32_t MinCell() const { return min_cell_; }
  int32_t Leaves() const;
  QuadBox Bounds() const { return bounds_; }

  // Boxes in single precision, rounded outward.
  static QuadBox ItemExtent(const EdgeRecord& r);
  static QuadBox QueryExtent(const EdgeRecord& r, double distance, int side);

 private:
  // An item during the build: its box (not a number where the item is not filed), polygon and number;
  // its index is its record's in the queue.
  struct BuildItem {
    float minX, minY, maxX, maxY;
    int32_t polygon;
    int32_t seq;
  };
  // The list of a leaf's box that an item goes to: by whether it reaches past the box's left and
  // lower sides.
  static int ListOf(const BuildItem& it, const QuadBox& b) {
    return (it.minX < b.minX ? 1 : 0) + (it.minY < b.minY ? 2 : 0);
  }
  struct Node {
    int32_t count;  // items of a leaf; -1 once split
    QuadBox box;
    int32_t slot[4];  // children when split, else where the leaf's four lists begin in the packed arrays
    int32_t part;     // a leaf's packed arrays: those of the root's quarter that holds it
  };
  // A packed item's box as one 16-byte row, its maxima negated: the box meets a query's when each of
  // the four values is at most the query's (max x, max y, -min x, -min y), four tests in one compare.
  struct alignas(16) PackedBox {
    float minX, minY, negMaxX, negMaxY;
  };
  // The rest of a packed item.
  struct PackedRef {
    int64_t position;
    int32_t polygon;
    int32_t seq;
  };

  // The scratch of one depth of the build: the children each item reaching a node there reaches, and
  // the items it hands its children, child by child.
  struct Handed {
    platform::LargeVector<uint8_t> reached;
    platform::LargeVector<int32_t> items;
  };
  // A subtree being built: its nodes (its root first) with their children's indices and their lists'
  // offsets its own, its packed lists and its scratch. The root's four subtrees are built side by side;
  // once done, their nodes join the tree's and their lists stay as they are.
  struct Part {
    platform::LargeVector<Node> nodes;
    platform::LargeVector<PackedRef> packed;
    platform::LargeVector<PackedBox> boxes;
    std::vector<Handed> handed;
  };

  bool BuildTree(CEdgeBufDiskQ* queue, int mode, const PolygonMarks* unsought);
  // Fills `it` for the build from record `r`: whether the mode files it, its box (grown into `bounds`,
  // least x and y then greatest), and whether its polygon is sought (counted in `*sought`).
  static void FillItem(const EdgeRecord& r, int mode, const PolygonMarks* unsought, BuildItem* it,
                       double bounds[4], size_t* sought);
  // Each item's box, polygon and number from the records of a file read through its mapping, the
  // layer's bounds and the count of items queried; false (nothing filed) at a record the queue's
  // reading refuses.
  bool FileMappedItems(const unsigned char* records, int32_t total, int mode, const PolygonMarks* unsought,
                       double bounds[4], size_t* sought);
  static bool NewNode(Part& part, const QuadBox& box, int32_t* index);
  static bool Split(Part& part, int32_t node);
  // The children of the split `node` that the items reaching it reach, in the order they reach them
  // (`arrivals`, indices into items_; null for the root, which is split before any arrives and which
  // every item reaches in file order, those without a box reaching none of its children), in the
  // scratch of `depth`, child by child: where they begin there and how many each child has.
  const int32_t* Hand(Part& part, int32_t node, const int32_t* arrivals, size_t count, size_t held,
                      const int32_t* prefix, size_t depth, size_t sizes[4]) const;
  // Hand's hand-on at the root, every item in file order, `reach` telling the children each reaches.
  template <typename Reach>
  static const int32_t* HandAll(Handed& h, size_t count, const Reach& reach, size_t sizes[4]);
  // Files the items reaching `node`, in the order they reach it: a leaf's lists are packed, a node that
  // splits hands each child its items in their order.
  bool FileNode(Part& part, int32_t node, const int32_t* arrivals, size_t count, size_t depth,
                const PolygonMarks* unsought) const;
  // Writes a leaf's four lists, each newest first, into the packed arrays and makes the leaf's slots
  // their starting offsets there (the lists end where the next begins, the last one `count` items
  // after the first).
  void PackLeaf(Part& part, int32_t node, const int32_t* arrivals, size_t count, const PolygonMarks* unsought) const;
  // The deepest node holding `box` strictly inside, found from the last one's path (kept in path_).
  int32_t StartNode(const QuadBox& box) const;
  template <typename Visit>
  bool Search(const QuadBox& box, Visit&& visit) const;
  void Clear();

  QuadBox bounds_;
  int32_t count_ = 0;
  int32_t min_cell_ = 10000;
  int32_t root_ = -1;
  BuildItem* items_ = nullptr;
  size_t items_bytes_ = 0;
  // The records' positions in the queue where it was not read through its file's mapping (there, a
  // record's position follows from its index).
  platform::LargeVector<int64_t> positions_;
  int64_t PositionOf(int32_t item) const {
    return positions_.empty() ? 4 + int64_t(item) * int64_t(sizeof(EdgeRecord)) : positions_[size_t(item)];
  }
  platform::LargeVector<Node> nodes_;
  // The leaves' lists once the build is done, for each quarter of the root as two arrays in the same
  // order.
  platform::LargeVector<PackedRef> packed_[4];
  platform::LargeVector<PackedBox> packed_boxes_[4];
  // Each thread keeps its last search's path from the root down to the deepest node whose box held
  // its box strictly inside: the next one, most often nearby, starts from the deepest node on it that
  // still does. The path is this build's while it carries its number.
  uint64_t build_ = 0;
};

// The candidate filter of `kind` for candidate c against record r. *corner is set when the pair is a
// corner the check reports (to be handed on as (first, second): *swap false means (r, c)).
bool AcceptCandidate(const EdgeRecord& c, const EdgeRecord& r, int kind, uint32_t options, bool* corner,
                     bool* swap);

}  // namespace engine
