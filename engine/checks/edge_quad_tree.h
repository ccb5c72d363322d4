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
// database units and 1/500 of the layer's extent). The build links each leaf's four lists entry by
// entry; once it is done, the lists are copied in their order into one array of items, so that a
// query meets the same items in the same order from memory read in sequence. A query (and during the
// build an insertion) starts from the deepest node of the previous one's path that still holds its box
// strictly inside, with the same result as from the root, so one tree answers one query at a time.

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
  struct Node {
    int32_t count;  // items of a leaf; -1 once split
    QuadBox box;
    int32_t slot[4];  // children when split, else the heads of the four lists (-1 empty)
  };
  struct Entry {
    int32_t item;
    int32_t next;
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

  bool BuildTree(CEdgeBufDiskQ* queue, int mode, const PolygonMarks* unsought);
  bool NewNode(const QuadBox& box, int32_t* index);
  // Copies every leaf's four lists, each in its list order, into one array of items and makes the
  // leaf's slots their starting offsets there (the lists end where the next begins, the last one
  // `count` items after the first): a query then scans memory in order instead of chasing entries.
  bool PackLeaves(const PolygonMarks* unsought);
  bool Split(int32_t node);
  bool Insert(int32_t node, int32_t item);
  bool InsertIntoLeaf(int32_t node, int32_t item);
  // The deepest node holding `box` strictly inside, found from the last one's path (kept in path_).
  int32_t StartNode(const QuadBox& box) const;
  template <typename Visit>
  bool Search(const QuadBox& box, Visit&& visit) const;
  void Clear();

  QuadBox bounds_;
  int32_t count_ = 0;
  int32_t min_cell_ = 10000;
  int32_t root_ = -1;
  ExtentItem* items_ = nullptr;
  size_t items_bytes_ = 0;
  platform::LargeVector<Node> nodes_;
  platform::LargeVector<Entry> entries_;
  int32_t free_entry_ = -1;
  // The leaves' lists once the build is done, as two arrays in the same order.
  platform::LargeVector<PackedRef> packed_;
  platform::LargeVector<PackedBox> packed_boxes_;
  // The last search's (or insertion's) path from the root down to the deepest node whose box held its
  // box strictly inside: the next one, most often nearby, starts from the deepest node on it that
  // still does.
  static constexpr int kPathRoom = 64;
  mutable int32_t path_[kPathRoom];
  mutable int path_depth_ = 0;
};

// The candidate filter of `kind` for candidate c against record r. *corner is set when the pair is a
// corner the check reports (to be handed on as (first, second): *swap false means (r, c)).
bool AcceptCandidate(const EdgeRecord& c, const EdgeRecord& r, int kind, uint32_t options, bool* corner,
                     bool* swap);

}  // namespace engine
