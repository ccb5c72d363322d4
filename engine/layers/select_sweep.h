#pragma once
// The selection sweep: both layers' boundary pieces classified against the other layer as the sweep
// passes them (outside, inside, touching from outside, overlapping on a coincident boundary, the other
// layer's vertical ends inside), the vertical segments of the first layer classified part by part, and
// each polygon of the first layer judged by `RingMeetsRelation` once the sweep has passed it.
//
// Selection codes: 1 INSIDE, 2 OUTSIDE, 4 TOUCH, 8 CUT, 16 HOLE, 32 ENCLOSE, 64 OVERLAP, 128 VERTEX
// COUNT, 512 the soft-connection check (OVERLAP, optionally only where unjoined nodes meet), 1024 and 2048
// the windows' kept and not-deleted polygons.

#include <cstdint>
#include <vector>

#include "engine/layers/edge_queue.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/sweep_records.h"

namespace engine {

inline constexpr uint8_t kClassOtherEndNear = 16;  // another layer's vertical end inside, area this side
inline constexpr uint8_t kClassOtherEndFar = 32;   // the same with the area on the far side

// The per-piece callback, the vertical-segment callback and the ring-complete callbacks of the sweep.
void ClassifySelectEdge(PolygonNode* node, double stop);
int ClassifyVerticalSegment(PolygonNode* node, PolygonNode* start_node, EdgeRingRecord* head, EdgeRingRecord* piece,
                            int side);
void EmitSelectedRing(EdgeRingRecord* piece);
void EmitSelectedSecondLayerRing(EdgeRingRecord* piece);
// Whether the complete ring meets the selection code (its pieces' and segments' classes).
bool RingMeetsRelation(EdgeRingRecord* root, int32_t code);
// Vertices of every chain of the ring; points where the sweep cut a straight boundary count.
int64_t CountRingVertices(EdgeRingRecord* root);

// The counting mode's pair table: for each first-layer polygon number of [min, max] the distinct
// second-layer polygon numbers it met, in 8-byte list nodes of the pool (head: count and list).
class CRelationPairTable {
 public:
  CRelationPairTable() = default;
  ~CRelationPairTable();
  CRelationPairTable(const CRelationPairTable&) = delete;
  CRelationPairTable& operator=(const CRelationPairTable&) = delete;
  // False after "ERROR> NOT ENOUGH MEMORY..." (nothing is then counted).
  bool Allocate(int32_t min, int32_t max);
  // A source number outside [min, max] is ignored; a second number counts once per source.
  void Add(int32_t source, int32_t second);
  int32_t Count(int32_t source) const;
  bool Allocated() const { return size_ != 0; }

 private:
  void Release();
  int32_t min_ = 0;
  size_t size_ = 0;
  // Zero-filled by the system and written only where a source meets something, so that a table of
  // many sources of which few meet anything costs no page faults for the rest. value: the count.
  ListNode8* heads_ = nullptr;
  std::vector<uint32_t> listed_;  // the heads with a list
};

// One selection sweep of `first` against `second` (may be null for code 128) into `out`: the first
// layer's polygons that meet the code, each written whole with tag = its first id (0 when none).
// `complemented` inverts the vertex-count verdict; `low` and `high` are its limits. With `pairs` (codes 4,
// 8, 32 and 64 over renumbered inputs) the sweep also records which second-layer polygons each first-layer
// polygon meets by the relation. False when the sweep failed (run marked failed).
bool RunSelectionSweep(int32_t code, CEdgeBufDiskQ* first, CEdgeBufDiskQ* second, CEdgeBufDiskQ* out,
                       bool complemented = false, int32_t low = 0, int32_t high = 0,
                       CRelationPairTable* pairs = nullptr);

// The soft-connection check: the first layer's polygons that overlap the second (code 512); with
// `unjoined_only` only those where a piece of the one meets a piece of the other whose node (edge tag)
// differs and is not joined to it in the soft-check node table (SetSoftCheckNodeTable, virtual wiring).
bool RunSoftCheckSelectionSweep(CEdgeBufDiskQ* first, CEdgeBufDiskQ* second, CEdgeBufDiskQ* out, bool unjoined_only);

}  // namespace engine
