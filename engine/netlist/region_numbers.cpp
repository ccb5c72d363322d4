/*
 * Numbers the merged regions of a layer and writes them as an edge file. StartRegionNumbering sets
 * the run's counter once, and successive layers then go on from where it stands, so the order of
 * the calls decides the numbers.
 */
#include "engine/netlist/region_numbers.h"

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"

namespace engine {

void StartRegionNumbering() { CurrentRun().region_counter = 2; }

bool IdentifyLayerRegions(const char* input, const char* output) {
  CRunContext& run = CurrentRun();
  // Taken before the sweep moves the counter. A layer without edges met at counter 5 is logged as
  // 5 to 4.
  const int32_t first = run.region_counter;
  CEdgeBufDiskQ in(1), out(3);
  bool ok = true;
  if (ReadEdgeFile(input, &in) > 0) {
    ResetSweepContext();
    SweepContext& c = CurrentSweep();
    c.queueA = &in;
    c.output = &out;
    c.kind = 1;
    ok = SweepScanLines(MergeRegionEdge, IgnoreSpan, IgnoreSpan, EmitRegionRing);
  }
  ok = ok && !run.failed;
  in.Reset();
  out.SetSortMode(0);
  ok = ok && out.EndWrite(0) && WriteEdgeFile(output, &out);
  LogRunMessage(">> LAYER '%s' IS IDENTIFIED FROM %ld to %ld REGIONS", input, static_cast<long>(first),
                static_cast<long>(run.region_counter - 1));
  return ok;
}

}  // namespace engine
