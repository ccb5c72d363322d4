/*
 * Merges the target's edges into numbered regions, gathers the stamping layer's nodes that overlap
 * each region, settles on one node per region and rewrites the target with it. The region number
 * travels as the first id of the merged edges, so the overlap sweep reports it and the final loop
 * looks the node up by it.
 */
#include "engine/netlist/stamp_layer.h"

#include <algorithm>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/record_sorts.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/text_files.h"
#include "engine/netlist/nodal_table.h"

namespace engine {
namespace {

// Points at StampLayer's local vector during the overlap sweep and is null otherwise, so
// RecordStamp must not run outside that sweep.
std::vector<NodeRecord>* g_stamps = nullptr;

void RecordStamp(int32_t region, int32_t node) {
  if (region > 0 && node > 0) g_stamps->push_back({region, node, 0});
}

// The target's merged regions numbered from 1 into `out`, leaving the run's region counter as it was.
bool NumberTargetRegions(CEdgeBufDiskQ* in, CEdgeBufDiskQ* out, int32_t* regions) {
  CRunContext& run = CurrentRun();
  const int32_t saved = run.region_counter;
  // Numbering restarts at 1 so that a region number can index a table: three regions leave the
  // counter at 4, which gives 3. The saved value is put back even when the sweep fails.
  run.region_counter = 1;
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  c.queueA = in;
  c.output = out;
  c.kind = 1;
  const bool ok = SweepScanLines(MergeRegionEdge, IgnoreSpan, IgnoreSpan, EmitRegionRing);
  *regions = run.region_counter - 1;
  run.region_counter = saved;
  return ok && out->EndWrite(0);
}

}  // namespace

bool StampLayer(const char* target, const char* stamping, const char* unstamped, const char* labels) {
  LogRunMessage("%s", "");
  LogRunMessage("STAMP '%s' BY '%s' ...", target, stamping);
  LogRunMessage("%s", "");
  std::vector<TextRecord> wiring;
  if (labels && *labels && !ReadTextFile(labels, &wiring)) return false;

  CEdgeBufDiskQ in(1), numbered(3);
  int32_t regions = 0;
  if (ReadEdgeFile(target, &in) > 0 && !NumberTargetRegions(&in, &numbered, &regions)) return false;
  in.Reset();
  // A read that yields no edges leaves `regions` at 0; the failed flag tells an error from an
  // empty target.
  if (CurrentRun().failed) return false;

  std::vector<NodeRecord> stamps;
  if (regions > 0) {
    CEdgeBufDiskQ conductor(2);
    if (ReadEdgeFile(stamping, &conductor) > 0) {
      g_stamps = &stamps;
      const bool ok = SweepOverlappingNodes(&numbered, &conductor, RecordStamp);
      g_stamps = nullptr;
      if (!ok) return false;
    }
    conductor.Reset();
    if (CurrentRun().failed) return false;
    if (!numbered.Rewind(1)) return false;
  }
  // Nodes rise within a region, so the first one kept is the smallest. Tied nodes 7 and 9 leave 7;
  // untied they give -1, which no later node of the region changes.
  std::sort(stamps.begin(), stamps.end(), [](const NodeRecord& a, const NodeRecord& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  });
  // Per region: 0 none, the node, or -1 where two untied nodes meet it.
  std::vector<int32_t> stamp(static_cast<size_t>(regions) + 1, 0);
  for (const NodeRecord& s : stamps) {
    int32_t& v = stamp[static_cast<size_t>(s.first)];
    if (v == 0) v = s.second;
    else if (v > 0 && v != s.second && !AreNodesJoined(wiring.data(), int64_t(wiring.size()), v, s.second)) v = -1;
  }

  CEdgeBufDiskQ out(3), rest(4);
  EdgeRecord r;
  bool any_rest = false;
  while (regions > 0 && numbered.ReadNext(&r)) {
    const int32_t region = r.tag;
    // The conflict mark -1 becomes node 0 here, the same as a region nothing overlaps.
    r.tag = region > 0 && region <= regions ? std::max(stamp[static_cast<size_t>(region)], 0) : 0;
    r.polygon = 0;
    if (!out.AddRecord(r)) return false;
    if (r.tag <= 0 && unstamped && *unstamped) {
      any_rest = true;
      if (!rest.AddRecord(r)) return false;
    }
  }
  numbered.Reset();
  if (!out.EndWrite(0) || !WriteEdgeFile(target, &out)) return false;
  if (unstamped && *unstamped) {
    if (!any_rest) return WriteEdgeFile(unstamped, nullptr);
    return rest.EndWrite(0) && WriteEdgeFile(unstamped, &rest);
  }
  return true;
}

}  // namespace engine
