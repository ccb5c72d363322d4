#pragma once
// What turns the pairs of the distance checks into their derived layers: the per-edge union of violating
// parameter intervals and the violating parts of the edges made from it (the default output), the
// quadrilateral between two violating pieces (option R), the thin strip on an error edge's outer side
// (option R'), the output stage the checks share, and the selection of whole polygons by the polygon
// numbers of a flagged queue (the SEL ranges).

#include <cstdint>

#include "engine/checks/pair_kernels.h"
#include "engine/layers/edge_record.h"
#include "platform/base/large_memory.h"

namespace engine {

class CEdgeBufDiskQ;

// One union of disjoint, non-touching parameter intervals per edge of a layer, indexed by the edge's
// seq. Parameters are compared exactly.
class CEdgeIntervalTable {
 public:
  // Zeroed room for n edges; false after the out-of-memory report.
  bool Init(int32_t n);
  void Free();
  bool Empty() const { return heads_.empty(); }
  // Merges [s, e] into the edge's union; false after the out-of-memory report, or for a seq outside the
  // table (the failure mark is then set).
  bool Merge(int32_t seq, double s, double e);
  // Whether the edge has an interval.
  bool Any(int32_t seq) const { return seq >= 0 && size_t(seq) < heads_.size() && heads_[size_t(seq)] >= 0; }
  // The edge's intervals in order.
  template <typename F>
  void ForEach(int32_t seq, F&& f) const {
    if (seq < 0 || size_t(seq) >= heads_.size()) return;
    for (int32_t i = heads_[size_t(seq)]; i >= 0 && events_[size_t(i)].next >= 0; i = events_[size_t(events_[size_t(i)].next)].next) {
      f(events_[size_t(i)].parameter, events_[size_t(events_[size_t(i)].next)].parameter);
    }
  }

 private:
  struct Event {
    double parameter;
    int32_t next;
    int16_t kind;  // 1 start, 2 end
  };
  bool NewEvent(int16_t kind, double parameter, int32_t next, int32_t* index);
  void DeleteEvent(int32_t index);
  platform::LargeVector<int32_t> heads_;
  platform::LargeVector<Event> events_;
  int32_t free_ = -1;
};

// Every candidate piece of the results into the candidate's union.
bool MergeEdgeErrorIntervals(CEdgeIntervalTable* table, const EdgePairRecord* results, int32_t n);
// The results seen from the reference edge appended to `list` (emptied by the caller).
bool MirrorPairResults(const EdgeRecord& ref, const EdgePairRecord* results, int32_t n, PairList* list);
// For every record of the queue (rewound by the caller), its violating parts as records (ends rounded
// half away from zero; dir, tag, polygon and seq of the edge, flags and aux 0).
bool EmitEdgeErrorParts(CEdgeBufDiskQ* queue, const CEdgeIntervalTable& table, CEdgeBufDiskQ* out);

// Check kinds of the region builder: 2 ENCLOSE, 3 EXTERNAL, 4 two-layer spacing, 5 INTERSECT, 7 WIDTH.
bool EmitErrorRegions(const EdgeRecord& ref, const EdgePairRecord* results, int32_t n, CEdgeBufDiskQ* out, int kind);
// The four edges of the quadrilateral between a reference piece (a1, a2) and a candidate piece (b1, b2),
// counter-clockwise; 0 for a kind that builds none, else 4.
int BuildPairRegion(const double a[4], int ref_dir, const double b[4], int cand_dir, EdgeRecord out[4], int kind);
EdgeRecord MakeRegionEdge(int32_t tag, int32_t polygon, double px, double py, double qx, double qy);
// The strip of width w on the edge's outer side as its non-vertical sides; 2 or 4 records filled.
int MakeErrorMarkerEdges(const EdgeRecord& edge, EdgeRecord out[4], double w);

// Codes 10, 11 keep the layer's records whose polygon is not among the flagged records' polygons,
// codes 12 to 16 those whose polygon is; records with x1 = x2 are not written, the rest as copies with
// tag and polygon 0. Both queues ascend by polygon. False when an append failed.
bool SelectEdgesByFlaggedIds(CEdgeBufDiskQ* flagged, CEdgeBufDiskQ* layer, CEdgeBufDiskQ* out, int code);

// The output stage of the distance checks.
struct CheckOutputs {
  const char* layer1;  // the first layer's boundary edge file (read again for the SEL codes)
  CEdgeBufDiskQ* first;
  CEdgeBufDiskQ* second;  // null for a one-layer check
  CEdgeIntervalTable* table1;
  CEdgeIntervalTable* table2;  // the same as table1 for a one-layer check
  CEdgeBufDiskQ* q12;
  CEdgeBufDiskQ* q13;
  const char* out1;
  const char* out2;  // null for a one-layer check
  int code;          // the raw range code
  uint32_t flags;
  double error_width;  // database units; 2 when 0 or less
  bool zero_flags1;    // the copies into out1 get flags 0
  bool zero_flags2;
  int32_t errors;
};
bool RunCheckOutputStage(CheckOutputs* o);

// The one-layer OR merge of a queue (every record non-vertical, ended) into `out`.
bool MergeQueueInto(CEdgeBufDiskQ* in, CEdgeBufDiskQ* out);

}  // namespace engine
