/*
 * Makes the pin band by subtraction: the source layer is shrunk into the work file 6TEMP1, and a
 * merge sweep of the source with the reversed shrunken copy leaves the strip between the two
 * outlines. The width comes from the running cell unless the caller gives one.
 */
#include "engine/layers/layer_pins.h"

#include "engine/layers/boundary_walk.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"

namespace engine {

double LayerPinWidth() {
  const CellRecord* cell = CurrentRunCell();
  if (!cell || cell == CurrentRun().top_cell) return 0.001;
  // The first entry whose name matches, ignoring case, decides; a frame size of 0 there gives the
  // default and the search does not go on.
  for (const HcellEntry& e : CurrentParsedLists().Hcells)
    if (StrCompareNoCase(e.cell.c_str(), cell->name) == 0) return e.frame_size != 0 ? e.frame_size : 0.001;
  return 0.001;
}

bool GenerateLayerPins(const char* source, const char* pins) {
  LogRunMessage(">> GENERATE '%s' LAYER PIN FROM '%s' LAYER", pins, source);
  return GenerateLayerPinsOfWidth(source, pins, LayerPinWidth());
}

bool GenerateLayerPinsOfWidth(const char* source, const char* pins, double width) {
  // Rounded, not cut: a frame of 0.29 is 290 units wide, not 289.
  const int32_t amount = -static_cast<int32_t>(RoundHalfAway(width * 1000));
  int32_t in = 0, out = 0;
  if (!ResizeLayerEdges(source, "6TEMP1", amount, &in, &out)) return false;
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  const int32_t n = ReadEdgeFile(source, &q1);
  ReadEdgeFile("6TEMP1", &q2);
  if (CurrentRun().failed) return false;
  q2.SetReverseOnLoad();
  // An empty source skips the sweep, and the pins file is then written from the empty q3.
  const bool ok = n == 0 || RunLayerMergeSweep(3, &q1, &q2, &q3, MergeTwoLayerEdge, EmitMergedRing);
  q1.Reset();
  q2.Reset();
  if (!ok || !EndWriteEdgeFile(pins, &q3)) {
    MarkRunFailed();
    return false;
  }
  return !CurrentRun().failed;
}

}  // namespace engine
