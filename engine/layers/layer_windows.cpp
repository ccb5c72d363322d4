#include "engine/layers/layer_windows.h"

#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/select_sweep.h"

namespace engine {
namespace {

bool Fail() {
  MarkRunFailed();
  return false;
}

bool WriteRectangles(const char* title, const std::vector<WindowArea>& table, const char* file) {
  LogRunMessage(">> %s %12s %12s %12s %12s", title, "XMIN", "YMIN", "XMAX", "YMAX");
  CEdgeBufDiskQ q1(1), q3(3);
  for (const WindowArea& w : table) {
    LogRunMessage("          %12.3f %12.3f %12.3f %12.3f", w.x_min, w.y_min, w.x_max, w.y_max);
    const double l = w.x_min * 1000, b = w.y_min * 1000, r = w.x_max * 1000, t = w.y_max * 1000;
    if (!q1.AddEdge(l, b, r, b, 0, 0) || !q1.AddEdge(r, t, l, t, 0, 0)) return Fail();
  }
  if (!q1.EndWrite(0)) return Fail();
  if (q1.Total() == 0) return WriteEdgeFile(file, nullptr);
  const bool ok = RunLayerMergeSweep(1, &q1, nullptr, &q3, MergeTwoLayerEdge, EmitMergedRing);
  q1.Reset();
  if (!ok || !EndWriteEdgeFile(file, &q3)) return Fail();
  return true;
}

// One restriction of the layer's file by the rectangle file: kept inside (WINDOW) or outside (WINDEL).
bool Restrict(const char* layer, const char* rectangles, bool inside, int32_t* input_count, int32_t* output_count) {
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  *input_count = ReadEdgeFile(layer, &q1);
  *output_count = 0;
  if (CurrentRun().failed) return false;
  if (*input_count == 0) return true;
  ReadEdgeFile(rectangles, &q2);
  if (CurrentRun().failed) return false;
  bool ok;
  if (CurrentRuleSettings().WindowCut == 1) {
    // Whole polygons: those with area inside the windows, or outside the deleted rectangles.
    ok = RunSelectionSweep(inside ? 1024 : 2048, &q1, &q2, &q3);
  } else {
    if (!inside) q2.SetReverseOnLoad();
    ok = RunLayerMergeSweep(inside ? 2 : 3, &q1, &q2, &q3, MergeTwoLayerEdge, EmitMergedRing);
  }
  q1.Reset();
  q2.Reset();
  if (!ok || !EndWriteEdgeFile(layer, &q3)) return Fail();
  *output_count = q3.Total();
  return true;
}

}  // namespace

bool BuildWindowEdgeFiles() {
  const ParsedRuleLists& lists = CurrentParsedLists();
  return WriteRectangles("WINDOW", lists.Windows, "6WINDOW") && WriteRectangles("WINDEL", lists.Windels, "6WINDEL");
}

bool WindowLayer(const char* layer) {
  LogRunMessage(">> GENERATE '%s' EDGE FILE ...", layer);
  const ParsedRuleLists& lists = CurrentParsedLists();
  int32_t window_in = 0, windel_in = 0, out = 0;
  if (!lists.Windows.empty() && !Restrict(layer, "6WINDOW", true, &window_in, &out)) return false;
  if (!lists.Windels.empty() && !Restrict(layer, "6WINDEL", false, &windel_in, &out)) return false;
  LogRunMessage("   '%d' TO '%d' EDGES", lists.Windows.empty() ? windel_in : window_in, out);
  return true;
}

bool ApplyWindows() {
  CRunContext& run = CurrentRun();
  const int mode = run.settings.check_mode;
  if (mode >= 1 && mode <= 3)
    LogRunMessage("WARNING> WINDOW AND WINDEL APPLY TO THE TOP CELL ONLY IN A HIERARCHICAL CHECK MODE.");
  LogRunMessage(CurrentRuleSettings().WindowCut == 1 ? ">> WINDOW-CUT (WITH TRAPEZOID)" : ">> WINDOW-CUT (WITH EDGE)");
  if (!BuildWindowEdgeFiles()) return false;
  bool ok = true;
  for (int i = 0; i < run.layers.Count(); ++i) {
    const LayerTableEntry* e = run.layers.Entry(i);
    if (e && (e->flags & 0x1)) ok = WindowLayer(e->name.c_str()) && ok;
  }
  return ok;
}

}  // namespace engine
