#include "engine/layers/layer_windows.h"

#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/rectilinear_rings.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/select_sweep.h"
#include "engine/layers/work_files.h"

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

// The largest layer whose pieces are held in memory to pass over the polygons far from every window.
constexpr size_t kFarPolygonsLimit = size_t{1} << 24;

bool BoxesShareAPoint(const double a[4], const WindowArea& w) {
  const double l = w.x_min * 1000, b = w.y_min * 1000, r = w.x_max * 1000, t = w.y_max * 1000;
  return a[0] <= r && l <= a[2] && a[1] <= t && b <= a[3];
}

// The records of `layer` (read into `all`) that the whole-polygon window sweep has to see, into `near`:
// all but those of the polygons that are certainly alone (one simple outline whose box meets no other
// outline's box, as CRectilinearRings finds them) and whose boxes share no point with any window. Such a
// polygon has no area inside a window, and taking its closed outline away changes nothing the sweep
// finds of the rest. False, with `all` read to its end, when the layer is not a rectilinear one in the
// layer order or is too large: the sweep then takes all of it.
bool RecordsNearWindows(CEdgeBufDiskQ* all, const std::vector<WindowArea>& windows, CEdgeBufDiskQ* near) {
  CRectilinearRings rings;
  if (!rings.Load(all, kFarPolygonsLimit, static_cast<size_t>(all->Total()))) return false;
  rings.Build();
  double box[4];
  for (size_t k = 0; k < rings.PolygonCount(); ++k) {
    rings.PolygonBox(k, box);
    for (const WindowArea& w : windows) {
      if (BoxesShareAPoint(box, w)) {
        rings.SendToSweep(k);
        break;
      }
    }
  }
  if (rings.Plain()) {
    // The records come back from the finder as they were read.
    for (size_t k = 0; k < rings.Records(); ++k)
      if (rings.Swept(k) && !near->AddRecord(rings.Record(k))) return false;
    return near->EndWrite(0) && !all->Failed();
  }
  if (!all->Rewind(1)) return false;
  EdgeRecord r;
  for (size_t k = 0; all->ReadNext(&r); ++k)
    if (k >= rings.Records() || (rings.Swept(k) && !near->AddRecord(r))) return false;
  return near->EndWrite(0) && !all->Failed();
}

// RecordsNearWindows for a stored layer of plain whole-number pieces in the layer order that is not
// crowded (*taken): only its rectangles that stand apart (FindApartRectangles, the windows counting as
// boxes they must not meet) are left out, which needs no pairing of the rectangles' ends. *taken false,
// nothing written: the layer is no such layer. False after a failed append.
bool RecordsNearWindowsByRectangles(const char* layer, const std::vector<WindowArea>& windows, CEdgeBufDiskQ* near,
                                    bool* taken) {
  *taken = false;
  CLayerPieces pieces;
  const CLayerPieces* mapped = &pieces;
  if (!pieces.Map(WorkDatFilePath(layer), kFarPolygonsLimit) || !FewMeetingsExpected(&mapped, 1) || !pieces.Load())
    return true;
  std::vector<GrownBox> boxes;
  for (const WindowArea& w : windows) boxes.push_back(GrownBox{w.x_min * 1000, w.y_min * 1000, w.x_max * 1000, w.y_max * 1000});
  std::vector<char> apart;
  CLayerPieces* one = &pieces;
  FindApartRectangles(&one, 1, boxes.data(), boxes.size(), &apart);
  *taken = true;
  for (size_t k = 0; k < pieces.Size(); ++k)
    if (!apart[k] && !near->AddRecord(pieces.Record(k))) return false;
  return near->EndWrite(0);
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
  if (CurrentRuleSettings().WindowCut == 1 && inside) {
    // Whole polygons with area inside the windows: only those near a window need the sweep.
    CEdgeBufDiskQ near(4);
    CEdgeBufDiskQ* first = &q1;
    bool taken = false;
    if (!RecordsNearWindowsByRectangles(layer, CurrentParsedLists().Windows, &near, &taken)) return Fail();
    if (taken) {
      first = &near;
    } else if (RecordsNearWindows(&q1, CurrentParsedLists().Windows, &near)) {
      first = &near;
    } else {
      near.Reset();
      q1.Reset();
      ReadEdgeFile(layer, &q1);
      if (CurrentRun().failed) return false;
    }
    ok = first->Total() == 0 || RunSelectionSweep(1024, first, &q2, &q3);
    near.Reset();
  } else if (CurrentRuleSettings().WindowCut == 1) {
    // Whole polygons with area outside the deleted rectangles.
    ok = RunSelectionSweep(2048, &q1, &q2, &q3);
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
