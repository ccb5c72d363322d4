/*
 * Builds a flattened layer by pouring edges into one queue and merging that queue once at the end.
 * FlattenLayer picks between a plain copy and FlattenAtTop, which queues the current cell's own
 * edges, then walks the HCELLs of the open libraries. Each HCELL's layer is merged in its own
 * folder and streamed edge by edge through a visitor that transforms it into top cell coordinates.
 * Tables and edge files are opened by bare name, so which folder is current at each step decides
 * what is read.
 */
#include "engine/layers/flatten_layer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

constexpr char kScratchLayer[] = "6TEMP1";
constexpr char kHcellInstanceTable[] = "9INST";
// HCELLs inside HCELLs deeper than this are refused (the HCELL tree already refused deeper hierarchies).
constexpr int kMaxNestedHcells = 100;

// Swapping the ends undoes the turn a mirror gives an edge. With x negated, (0,0)-(10,0) becomes
// (0,0)-(-10,0), and it is queued as (-10,0)-(0,0), so the inside stays above it. False means that
// either the transform or the queue failed.
bool AddTransformed(const EdgeRecord& edge, CEdgeBufDiskQ* queue, const double* m, bool reverses) {
  int32_t x1, y1, x2, y2;
  if (!TransformEdgeEnds(edge, &x1, &y1, &x2, &y2, m)) return false;
  return reverses ? queue->AddEdge(x2, y2, x1, y1, 0, 0) : queue->AddEdge(x1, y1, x2, y2, 0, 0);
}

// Calls visit(edge) for every edge of the HCELL's layer merged into rings in its folder (as "6TEMP1").
template <typename Visit>
bool ForEachMergedHcellEdge(const CellRecord* hcell, const char* source, Visit&& visit) {
  std::string saved;
  EnterTopCellWorkDir(hcell->name, &saved);
  bool ok = true;
  CEdgeBufDiskQ q1(1), q3(3);
  // An HCELL with no edges on this layer is no failure: visit is not called and the result rests
  // on the run's failed flag.
  if (ReadEdgeFile(source, &q1) > 0) {
    ok = RunLayerMergeSweep(1, &q1, nullptr, &q3, MergeOneLayerEdge, EmitRingOutline) && q3.EndWrite(1) &&
         WriteEdgeFile(kScratchLayer, &q3);
    // Both queues are emptied before q1 is reused to read the merged rings back.
    q1.Reset();
    q3.Reset();
    if (ok && ReadEdgeFile(kScratchLayer, &q1) > 0) {
      EdgeRecord edge;
      while (ok && q1.ReadNext(&edge)) ok = visit(edge);
    }
    q1.Reset();
  }
  // Every path reaches this line, even when visit fails, so the caller gets its folder back. Keep
  // early returns out of the code above.
  RestoreWorkDir(saved);
  return ok && !CurrentRun().failed;
}

// One HCELL's layer at its placements in the top cell, into `accumulated`.
bool AddHcellAtPlacements(const CellRecord* hcell, const char* source, CEdgeBufDiskQ* accumulated) {
  InstanceRecord* records = nullptr;
  const int32_t count = ReadCellInstancesOf(kHcellInstanceTable, hcell->id, &records);
  if (count < 0) return false;
  if (count == 0) return true;
  // One flag per record is enough, even for an array, because its elements differ only in their
  // offset. Working it out here avoids repeating it for each edge.
  std::vector<bool> reverses(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    PlacementRecord p{};
    LoadPlacementFromRecord(records[k], &p);
    reverses[size_t(k)] = PlacementReversesOrientation(p.m);
  }
  // The visitor runs while the HCELL's folder is current, so the records had to be read from the
  // top's table beforehand.
  const bool ok = ForEachMergedHcellEdge(hcell, source, [&](const EdgeRecord& edge) {
    for (int32_t k = 0; k < count; ++k)
      if (!AddEdgeAtPlacements(edge, accumulated, records[k], reverses[size_t(k)])) return false;
    return true;
  });
  std::free(records);
  return ok;
}

// One HCELL's layer at each of `placements` (in the top cell) into `accumulated`.
bool AddHcellLayerAt(const CellRecord* hcell, const char* source, const std::vector<PlacementRecord>& placements,
                     CEdgeBufDiskQ* accumulated) {
  std::vector<bool> reverses;
  for (const PlacementRecord& p : placements) reverses.push_back(PlacementReversesOrientation(p.m));
  return ForEachMergedHcellEdge(hcell, source, [&](const EdgeRecord& edge) {
    for (size_t k = 0; k < placements.size(); ++k)
      if (!AddTransformed(edge, accumulated, placements[k].m, reverses[k])) return false;
    return true;
  });
}

// Whether the HCELL lists HCELLs of its own (the extractor lets HCELLs nest): a table with records in its
// folder.
bool ListsHcells(const CellRecord* hcell) {
  CCellWorkFolder folder(hcell);
  int32_t n = 0, g = 0;
  std::unique_ptr<CellInstanceTable> table = OpenCellInstanceTable(kHcellInstanceTable, &n, &g);
  const bool lists = table && n > 0;
  if (table) CloseCellInstanceTable(std::move(table), kHcellInstanceTable);
  return lists;
}

// The HCELLs listed in `parent`'s own table, at each of the parent's placements in the top cell
// (`where`, element by element), and the same again below them.
bool AddNestedHcells(const CellRecord* parent, const std::vector<PlacementRecord>& where, const char* source,
                     CEdgeBufDiskQ* accumulated, int depth) {
  // This ends the recursion: a parent without placements or without HCELLs of its own adds
  // nothing.
  if (where.empty() || !ListsHcells(parent)) return true;
  // The first call passes depth 1, so a parent at depth 101 that still lists HCELLs is refused.
  // This also stops tables that list each other in a circle.
  if (depth > kMaxNestedHcells) {
    LogRunMessage("ERROR> THE DEPTH OF HIERARCHY HAS SOME PROBLEM.");
    return false;
  }
  for (LibraryRecord* lib = OpenLibraries(); lib; lib = lib->next)
    for (CellRecord* c = lib->cells; c; c = c->next) {
      if (!c->hcell || c == parent) continue;
      InstanceRecord* records = nullptr;
      int32_t count = 0;
      {
        // The inner block limits the parent's folder to this read; the calls further down enter
        // folders of their own.
        CCellWorkFolder in_parent(parent);
        count = ReadCellInstancesOf(kHcellInstanceTable, c->id, &records);
      }
      if (count < 0) return false;
      std::vector<PlacementRecord> placed;
      bool ok = true;
      for (int32_t k = 0; k < count && ok; ++k)
        ok = ForEachInstanceElement(records[k], [&](const PlacementRecord& element) {
          // Each element is combined with each placement of the parent, so 3 elements under 2
          // placements give 6. The results are already in top cell coordinates, ready to serve as
          // `where` one level down.
          for (const PlacementRecord& outer : where) {
            PlacementRecord p = element;
            if (!ComposePlacement(&p, &outer)) return false;
            placed.push_back(p);
          }
          return true;
        });
      std::free(records);
      if (!ok || !AddHcellLayerAt(c, source, placed, accumulated) ||
          !AddNestedHcells(c, placed, source, accumulated, depth + 1))
        return false;
    }
  return true;
}

// The HCELLs nested in the top's HCELL `hcell`, placed through its records in the top's table.
bool AddHcellsNestedIn(const CellRecord* hcell, const char* source, CEdgeBufDiskQ* accumulated) {
  if (!ListsHcells(hcell)) return true;
  InstanceRecord* records = nullptr;
  const int32_t count = ReadCellInstancesOf(kHcellInstanceTable, hcell->id, &records);
  if (count < 0) return false;
  std::vector<PlacementRecord> where;
  bool ok = true;
  // Arrays are spread out here, so a 2 by 3 array gives six entries in `where`.
  for (int32_t k = 0; k < count && ok; ++k)
    ok = ForEachInstanceElement(records[k], [&](const PlacementRecord& element) {
      where.push_back(element);
      return true;
    });
  std::free(records);
  return ok && AddNestedHcells(hcell, where, source, accumulated, 1);
}

bool FlattenAtTop(const char* source, const char* target) {
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  bool ok = true;
  if (ReadEdgeFile(source, &q1) > 0) {
    EdgeRecord edge;
    while (ok && q1.ReadNext(&edge)) ok = q2.AddRecord(edge);
  }
  q1.Reset();
  // An HCELL placed both directly in the top and inside another HCELL is added by both routes; the
  // final merge unites whatever overlaps.
  for (LibraryRecord* lib = OpenLibraries(); lib && ok; lib = lib->next)
    for (CellRecord* c = lib->cells; c && ok; c = c->next)
      if (c->hcell) ok = AddHcellAtPlacements(c, source, &q2) && AddHcellsNestedIn(c, source, &q2);
  // With nothing queued the sweep is skipped, but the target is still written, from no queue.
  if (ok && q2.Total() == 0) return WriteEdgeFile(target, nullptr);
  ok = ok && q2.EndWrite(0) && RunLayerMergeSweep(1, &q2, nullptr, &q3, MergeTwoLayerEdge, EmitMergedRing);
  q2.Reset();
  ok = ok && EndWriteEdgeFile(target, &q3);
  if (!ok) MarkRunFailed();
  return ok;
}

}  // namespace

bool AddEdgeAtPlacements(const EdgeRecord& edge, CEdgeBufDiskQ* queue, const InstanceRecord& record, bool reverses) {
  PlacementRecord p{};
  LoadPlacementFromRecord(record, &p);
  if (record.columns <= 1 && record.rows <= 1) return AddTransformed(edge, queue, p.m, reverses);
  const ArrayDisplacement terms = PlacementMatrixTerms(&p, record.column_step, record.row_step);
  // A count below 1 is taken as 1, so 0 columns by 3 rows still gives three elements.
  for (int32_t i = 0; i < std::max(record.columns, 1); ++i)
    for (int32_t j = 0; j < std::max(record.rows, 1); ++j) {
      int32_t x, y;
      if (!ArrayElementOffset(terms, i, j, p.offset_x, p.offset_y, &x, &y)) return false;
      PlacementRecord element = p;
      // Only the offset terms of the matrix change, on a copy, so `p` keeps the base offset for
      // the next element and `reverses` holds for all of them.
      element.m[6] = x;
      element.m[7] = y;
      if (!AddTransformed(edge, queue, element.m, reverses)) return false;
    }
  return true;
}

bool FlattenLayer(const char* source, const char* target) {
  LogRunMessage(">> FLATTEN '%s' TO '%s' ...", source, target);
  CRunContext& run = CurrentRun();
  const CellRecord* cell = CurrentRunCell();
  // A run without a current cell counts as being at the top.
  const bool at_top = !cell || cell == run.top_cell;
  if (run.settings.check_mode == 0 || !at_top) return CopyWorkDatFile(source, target);
  return FlattenAtTop(source, target);
}

}  // namespace engine
