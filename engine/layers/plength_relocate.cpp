/*
 * Selects merged polygons by perimeter, and scales and moves whole layers, working on edge queues
 * filled from layer edge files. The perimeter path merges the source, parks the outlines in
 * "6TEMP10" and reads that file into two queues: one is measured, the other supplies the records
 * to copy or skip. There q3 first holds the merged outlines and, after a reset, the selected
 * result. Relocation is a single pass that rewrites the coordinates of each record.
 */
#include "engine/layers/plength_relocate.h"

#include <cmath>

#include "engine/layers/check_errors.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/verification_report.h"

namespace engine {
namespace {

bool Fail() {
  MarkRunFailed();
  return false;
}

// Axis-parallel edges return the plain difference, with no squaring or root; a slanted edge with
// dx 3 and dy 4 gives 5.
double EdgeLength(const EdgeRecord& r) {
  const double dx = r.x2 - r.x1, dy = r.y2 - r.y1;
  if (dx == 0) return std::fabs(dy);
  if (dy == 0) return std::fabs(dx);
  return std::sqrt(dx * dx + dy * dy);
}

void LogPlengthHeader(const char* target, const char* source, int32_t code, double low, double high) {
  static const char* const kWords[] = {"LESS THAN", "LESS THAN OR EQUAL TO", "EQUAL TO", "NOT EQUAL TO",
                                       "GREATER THAN", "GREATER THAN OR EQUAL TO"};
  LogRunMessage(">> GENERATE '%s' FROM '%s' ...", target, source);
  // The word table starts at code 3, so code 7 picks entry 4, "GREATER THAN". A code outside 3 to
  // 9 logs only the general line.
  if (code >= 3 && code <= 8) {
    LogRunMessage(">> GENERATE '%s' FROM '%s' WHOSE LENGTHS HAVE %s '%.3f' ...", target, source, kWords[code - 3], low);
  } else if (code == 9) {
    LogRunMessage(">> GENERATE '%s' FROM '%s' WHOSE LENGTHS HAVE WITHIN '%.3f' and '%.3f' ...", target, source, low,
                  high);
  }
}

}  // namespace

// The comparisons have no tolerance: with low 8, a perimeter of 8 passes codes 4, 5 and 8 and
// fails 3, 6 and 7. An unknown code selects nothing.
bool PerimeterInRange(double p, int32_t code, double low, double high) {
  switch (code) {
    case 3: return p < low;
    case 4: return p <= low;
    case 5: return p == low;
    case 6: return p != low;
    case 7: return p > low;
    case 8: return p >= low;
    case 9: return low < p && p < high;
    default: return false;
  }
}

// Both queues must hold the same records in the same order, because polygons are matched by
// counting records, not by number. `first` runs one record ahead to see where an outline ends;
// `second` has to advance by exactly k per polygon, or later polygons would be copied from the
// wrong edges.
bool SelectPolygonsByPerimeter(CEdgeBufDiskQ* first, CEdgeBufDiskQ* second, CEdgeBufDiskQ* out, int32_t code,
                               double low, double high, int32_t* errors, const char* message) {
  const char* reported = message && *message ? message : nullptr;
  EdgeRecord r;
  bool have = first->ReadNext(&r);
  while (have) {
    const int32_t polygon = r.polygon;
    int32_t k = 0;
    double sum = 0;
    while (have && r.polygon == polygon) {
      sum += EdgeLength(r);
      ++k;
      have = first->ReadNext(&r);
    }
    // Coordinates are thousandths of a user unit: a 2000 by 2000 square sums to 8000 and is tested
    // as 8.
    if (PerimeterInRange(sum / 1000, code, low, high)) {
      const int32_t written = WritePolygonErrorFromQueue(k, second, out, reported, true);
      if (second->Failed() || out->Failed()) return false;
      if (errors) *errors += written;
      continue;
    }
    // Reading past the rejected outline leaves `second` at the start of the next polygon.
    for (int32_t i = 0; i < k; ++i) {
      EdgeRecord e;
      if (!second->ReadNext(&e)) return false;
    }
  }
  return !first->Failed() && !second->Failed();
}

bool PlengthLayer(const char* source, const char* target, int32_t code, double low, double high, const char* message) {
  LogPlengthHeader(target, source, code, low, high);
  const bool reported = message && *message;
  if (reported) WriteReportRuleHeader("LENGTH", nullptr, source, nullptr, code, low, high, message);
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  int32_t errors = 0;
  int32_t out_count = 0;
  if (n == 0) {
    q1.Reset();
    if (!WriteEdgeFile(target, nullptr)) return false;
  } else {
    // Each polygon's outline stays together whether or not the queue spills.
    q3.SetSortMode(kSortByPolygon);
    q3.SetSortOnSpill(false);
    ResetPolygonCounter();
    const bool swept = RunLayerMergeSweep(1, &q1, nullptr, &q3, MergeOneLayerEdge, EmitRingOutline);
    q1.Reset();
    if (!swept || !EndWriteEdgeFile("6TEMP10", &q3)) return Fail();
    q3.Reset();
    // q3 now collects the result, so the outline order gives way to the geometric sort mode.
    q3.SetSortMode(kSortGeometric);
    ReadEdgeFile("6TEMP10", &q1);
    ReadEdgeFile("6TEMP10", &q2);
    // One check covers both reads, whose counts are not looked at.
    if (CurrentRun().failed) return false;
    if (!SelectPolygonsByPerimeter(&q1, &q2, &q3, code, low, high, &errors, message)) return Fail();
    q1.Reset();
    q2.Reset();
    if (!EndWriteEdgeFile(target, &q3)) return Fail();
    out_count = q3.Total();
  }
  LogRunMessage("   '%d' TO '%d' EDGES", n, out_count);
  if (reported) {
    WriteReportRuleTotals();
    // An empty source closes its block without a count line.
    if (n != 0) {
      LogRunMessage(" ");
      LogRunMessage(">> NUMBER OF ERROR(S) : %d", errors);
    }
  }
  return !CurrentRun().failed;
}

bool RelocateLayer(const char* source, const char* target, double dx, double dy, double magnification) {
  LogRunMessage(">> RELOCATE '%s' FROM '%s'.", target, source);
  LogRunMessage("   RELOCATION VECTOR : %-20f %-20f", dx, dy);
  LogRunMessage("       MAGNIFICATION : %-20f", magnification);
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(magnification > 0)) {
    LogRunMessage("ERROR> THE MAGNIFICATION OF RELOCATE MUST BE GREATER THAN 0.");
    MarkRunFailed();
    return false;
  }
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFile(source, &q1);
  if (CurrentRun().failed) return false;
  if (n == 0) {
    q1.Reset();
    if (!WriteEdgeFile(target, nullptr)) return false;
    LogRunMessage("   '%d' TO '%d' EDGES", 0, 0);
    return !CurrentRun().failed;
  }
  // The vector is brought to the records' thousandths and added after scaling: x 200 with
  // magnification 2 and dx 1.5 becomes 400 + 1500 = 1900.
  const double ox = dx * 1000, oy = dy * 1000;
  EdgeRecord r;
  while (q1.ReadNext(&r)) {
    r.x1 = r.x1 * magnification + ox;
    r.y1 = r.y1 * magnification + oy;
    r.x2 = r.x2 * magnification + ox;
    r.y2 = r.y2 * magnification + oy;
    if (!q3.AddRecord(r)) return Fail();
  }
  // ReadNext ends the loop on a failed read too, so the end alone does not show that the whole
  // layer was moved.
  if (q1.Failed()) return Fail();
  q1.Reset();
  if (!EndWriteEdgeFile(target, &q3)) return Fail();
  LogRunMessage("   '%d' TO '%d' EDGES", n, q3.Total());
  return !CurrentRun().failed;
}

}  // namespace engine
