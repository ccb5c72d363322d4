/*
 * Builds a frame layer for each cell of the tree from boundary edges and the boxes of placed
 * cells. GenerateCellFrame switches to the cell's work folder first, because the layer names below
 * resolve against it. Boundary edges and boxes go into one queue, a merge sweep turns them into
 * numbered rings, and the ring count decides whether the merged shape or its bounding box is
 * written.
 */
#include "engine/netlist/cell_frames.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/hcell_tree.h"
#include "platform/base/files.h"

namespace engine {
namespace {

constexpr char kFrameLayer[] = "9CELL";

// A box is stored as its two horizontal edges, bottom with direction 1 and top with direction 2;
// the vertical sides are implied.
bool AddBox(CEdgeBufDiskQ* q, double l, double b, double r, double t) {
  return q->AddEdgeRaw(l, b, r, b, 0, 0, 1) && q->AddEdgeRaw(l, t, r, t, 0, 0, 2);
}

bool WriteBoxFrame(double l, double b, double r, double t) {
  CEdgeBufDiskQ q(3);
  // A box without width or height adds no edges, but the layer file is still written.
  if (l < r && b < t && !AddBox(&q, l, b, r, t)) return false;
  return q.EndWrite(0) && WriteEdgeFile(kFrameLayer, &q);
}

// The CELLBNDY edges of the cell's folder, made horizontal; their number.
int64_t GatherBoundaryEdges(CEdgeBufDiskQ* gathered, bool* ok) {
  int64_t count = 0;
  for (const std::string& layer : CurrentDeck().CellBoundaryLayers) {
    if (!platform::FileExists(WorkDatFilePath(layer.c_str()))) continue;
    CEdgeBufDiskQ q(9);
    if (ReadEdgeFile(layer.c_str(), &q) > 0) {
      EdgeRecord r;
      while (q.ReadNext(&r)) {
        // Flattening never shrinks the region: an edge from y 10 to y 14 becomes 10 with direction
        // 1, and 14 otherwise.
        if (r.y1 != r.y2) r.y1 = r.y2 = r.dir == 1 ? std::min(r.y1, r.y2) : std::max(r.y1, r.y2);
        r.tag = r.polygon = 0;
        if (!gathered->AddRecord(r)) {
          *ok = false;
          break;
        }
        ++count;
      }
      // ReadNext also stops on an error, so the end of the loop alone does not prove that the
      // layer was read whole.
      if (q.Failed()) *ok = false;
    }
    q.Reset();
    if (CurrentRun().failed) *ok = false;
    if (!*ok) break;
  }
  return count;
}

}  // namespace

bool GenerateCellFrame(const CellRecord* cell) {
  if (!cell) return false;
  CCellWorkFolder folder(cell);
  CEdgeBufDiskQ gathered(1);
  bool ok = true;
  const int64_t edges = GatherBoundaryEdges(&gathered, &ok);
  if (!ok) {
    MarkRunFailed();
    return false;
  }
  if (edges == 0) {
    gathered.Reset();
    const bool empty = cell->box[0] > cell->box[2] || cell->box[1] > cell->box[3];
    return empty ? WriteEdgeFile(kFrameLayer, nullptr) : WriteBoxFrame(cell->box[0], cell->box[1], cell->box[2], cell->box[3]);
  }
  std::vector<InstanceRecord> placed;
  // The identity placement keeps the collected boxes in this cell's own coordinates, matching its
  // boundary edges.
  PlacementRecord identity{};
  InitIdentityPlacement(&identity);
  if (!CollectHcellPlacements(cell, identity, &placed)) return false;
  for (const InstanceRecord& r : placed)
    if (!AddBox(&gathered, r.box[0], r.box[1], r.box[2], r.box[3])) return false;
  CEdgeBufDiskQ merged(3);
  // The counter is read after the sweep as the number of rings, so a leftover value would make one
  // region look like several.
  ResetPolygonCounter();
  ok = gathered.EndWrite(0) && RunLayerMergeSweep(1, &gathered, nullptr, &merged, MergeOneLayerEdge, EmitNumberedRing) &&
       merged.EndWrite(0);
  gathered.Reset();
  if (!ok) {
    MarkRunFailed();
    return false;
  }
  if (PolygonCounter() <= 1) return WriteEdgeFile(kFrameLayer, &merged);
  double l = 0, b = 0, r = 0, t = 0;
  bool first = true;
  EdgeRecord e;
  while (merged.ReadNext(&e)) {
    const double lo = std::min(e.y1, e.y2), hi = std::max(e.y1, e.y2);
    // The first edge seeds the box; starting from zeros would stretch a region at x 100 to 200
    // back to 0.
    if (first) l = e.x1, r = e.x2, b = lo, t = hi, first = false;
    l = std::min(l, e.x1), r = std::max(r, e.x2), b = std::min(b, lo), t = std::max(t, hi);
  }
  merged.Reset();
  return WriteBoxFrame(RoundHalfAway(l), RoundHalfAway(b), RoundHalfAway(r), RoundHalfAway(t));
}

bool VisitCellTreeOnce(const HcellTreeNode* root) {
  return ForEachTreeCellChildrenFirst(root, [](const CellRecord* cell) { return GenerateCellFrame(cell); });
}

}  // namespace engine
