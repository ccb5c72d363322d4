/*
 * Selects a layer's edges by comparing squared lengths with squared limits, so no square root is
 * taken. Both checks read the boundary edge file into a queue, filter it into a second queue
 * sorted by polygon, and store the result. The plain length check writes that straight to the
 * output and reports errors by reading the output back. The width variant goes through the
 * intermediate file 6TEMP11, from which it either reports and stores the edges or picks edges of
 * the original queue by the flagged ids.
 */
#include "engine/checks/length_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/checks/check_results.h"
#include "engine/checks/error_writers.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/rule_range.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"

namespace engine {
namespace {

// Answers false so that a caller can log, mark the run and leave in one return statement.
bool Unknown(int32_t code, const char* layer) {
  LogRunMessage("ERROR> UNKNOWN RANGE CODE %d FOR '%s' ...", code, layer ? layer : "");
  MarkRunFailed();
  return false;
}

// Appends the selected edges of `in` to `out` with flags 0.
bool SelectByLength(CEdgeBufDiskQ* in, CEdgeBufDiskQ* out, int kind, double t1, double t2) {
  EdgeRecord e;
  while (in->ReadNext(&e)) {
    const double dx = e.x1 - e.x2, dy = e.y1 - e.y2;
    if (!LengthSelected(kind, dx * dx + dy * dy, t1, t2)) continue;
    e.flags = 0;
    if (!out->AddRecord(e)) return false;
  }
  // ReadNext also ends the loop when a read fails, so the queue is asked whether this was the real
  // end.
  return !in->Failed();
}

// Reads the edges back from a stored layer file, so that file must be complete before the call.
// `boundary` has to match the format it was written in. Without a message it reads nothing and
// answers 0.
int32_t EdgeErrors(const char* message, const char* layer_file, bool boundary) {
  CCheckErrorWriter* w = CurrentCheckErrorWriter();
  if (!message || !w) return 0;
  CEdgeBufDiskQ q(3);
  if (boundary) ReadEdgeFileDbe(layer_file, &q);
  else ReadEdgeFile(layer_file, &q);
  int32_t n = 0;
  EdgeRecord e;
  while (q.ReadNext(&e)) {
    n += w->WriteCheckEdgeError(int32_t(RoundHalfAway(e.x1)), int32_t(RoundHalfAway(e.y1)), int32_t(RoundHalfAway(e.x2)),
                                int32_t(RoundHalfAway(e.y2)), message);
  }
  return n;
}

}  // namespace

// The factor 1000000 is 1000 squared, which scales a limit by 1000 into database units. A limit of
// 0.0123 gives 151.29, which becomes 151.3 after the trip through text; LengthSelected expects
// thresholds rounded this way.
double SquaredLimit(double limit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", limit * limit * 1000000);
  return std::strtod(text, nullptr);
}

// With t1 = 151.3, a squared length of 151.35 counts as equal: kinds 4, 5 and 8 take it and kind 6
// refuses it. Kinds 3, 7 and 9 compare strictly without the tolerance, and kind 9 leaves out both
// ends of its range. An unknown kind selects nothing.
bool LengthSelected(int kind, double l2, double t1, double t2) {
  const bool near = std::fabs(l2 - t1) < 0.1;
  switch (kind) {
    case 3: return l2 < t1;
    case 4: return l2 <= t1 || near;
    case 5: return l2 == t1 || near;
    case 6: return !near;
    case 7: return l2 > t1;
    case 8: return l2 >= t1 || near;
    case 9: return l2 < t2 && l2 > t1;
    default: return false;
  }
}

bool CheckLength(const char* layer, int32_t code, double limit1, double limit2, const char* output,
                 const char* message) {
  LogRunMessage("%s", "");
  LogRunMessage("  * LENGTH CHECK - '%s'", layer);
  static const char* const kLines[] = {
      "    LENGTH : LESS THAN '%.3f'",   "    LENGTH : LESS THAN OR EQUAL TO '%.3f'",
      "    LENGTH : EQUAL TO '%.3f'",    "    LENGTH : NOT EQUAL TO '%.3f'",
      "    LENGTH : GREATER THAN '%.3f'", "    LENGTH : GREATER THAN OR EQUAL TO '%.3f'",
  };
  if (code >= 3 && code <= 8) {
    // The table starts at code 3, so code 5 picks entry 2, the "equal to" line.
    LogRunMessage(kLines[code - 3], limit1);
  } else if (code == 9) {
    // The upper limit is printed first: limit1 is the lower bound and limit2 the upper.
    LogRunMessage("    LENGTH : LESS THAN '%.3f' AND GREATER THAN '%.3f'", limit2, limit1);
  } else {
    return Unknown(code, layer);
  }
  const char* reported = ReportedMessage(message);
  CEdgeBufDiskQ q1(1), q3(3);
  q3.SetSortMode(kSortByPolygon);
  const int32_t n = ReadEdgeFileDbe(layer, &q1);
  bool ok = SelectByLength(&q1, &q3, code, SquaredLimit(limit1), SquaredLimit(limit2));
  q1.Reset();
  ok = ok && q3.EndWrite(1) && WriteEdgeFileDbe(output, &q3);
  if (!ok) {
    MarkRunFailed();
    return false;
  }
  // The count is taken before the reset because the log lines below still need it.
  const int32_t m = q3.Total();
  q3.Reset();
  if (reported) {
    CCheckErrorWriter* w = CurrentCheckErrorWriter();
    w->WriteReportRuleHeader("LENGTH", "", layer, nullptr, code, limit1, limit2, reported);
    // The errors come from the output file just written, between the rule's header and its totals.
    EdgeErrors(reported, output, true);
    w->WriteReportRuleTotals();
  }
  LogRunMessage("   '%d' TO '%d' EDGES", n, m);
  if (message && *message) {
    LogRunMessage(" ");
    LogRunMessage(">> NUMBER OF ERROR(S) : %d", m);
  }
  // The run's mark is shared, so a failure recorded earlier in the run also makes this false.
  return !CurrentRun().failed;
}

bool CheckWidthByLength(uint32_t, const char* options, const char* layer, int32_t code, double limit1,
                        double limit2, const char* output, const char* message) {
  const char* reported = ReportedMessage(message);
  CCheckErrorWriter* w = CurrentCheckErrorWriter();
  if (reported) w->WriteReportRuleHeader("LENGTH", options, layer, nullptr, code, limit1, limit2, reported);
  const int kind = LogRuleRange("WIDTH CHECK", "LENGTH", layer, nullptr, options, code, limit1, limit2);
  const bool measured = code == 3 || code == 4 || code == 9;
  const bool selection = code >= 10 && code <= 16;
  if (!measured && !selection) return Unknown(code, layer);
  // Common ending of the paths below: a failure marks the run and skips the report totals, a
  // success writes them when a message was given.
  auto finish = [&](bool ok) {
    if (!ok) {
      MarkRunFailed();
      return false;
    }
    if (reported) w->WriteReportRuleTotals();
      return !CurrentRun().failed;
  };
  CEdgeBufDiskQ q1(1), q3(3);
  const int32_t n = ReadEdgeFileDbe(layer, &q1);
  // An empty layer still gets its output file, written from a null queue in the format its kind of
  // code uses: boundary edges for measured codes, plain edges for selections.
  if (n == 0) {
    q1.Reset();
    bool ok;
    if (measured) {
      ok = WriteEdgeFileDbe(output, nullptr);
      if (ok) LogRunMessage("    OUTPUT - '%s'", output), LogRunMessage(" "), LogRunMessage(">> NUMBER OF ERROR(S) : %d", 0);
    } else {
      ok = WriteEdgeFile(output, nullptr);
      if (ok) LogRunMessage("    OUTPUT - '%s'", output);
    }
    return finish(ok);
  }
  q3.SetSortMode(kSortByPolygon);
  // The test uses the `kind` that LogRuleRange returned, while `code` itself still decides the
  // branch taken below.
  bool ok = SelectByLength(&q1, &q3, kind, SquaredLimit(limit1), SquaredLimit(limit2)) && q3.EndWrite(0) &&
            WriteEdgeFile("6TEMP11", &q3);
  q3.Reset();
  if (!ok) return finish(false);
  if (measured) {
    CEdgeBufDiskQ selected(3), out(3);
    out.SetSortMode(kSortByPolygon);
    ReadEdgeFile("6TEMP11", &selected);
    EdgeRecord e;
    int32_t m = 0;
    while (ok && selected.ReadNext(&e)) {
      if (reported) {
        w->WriteCheckEdgeError(int32_t(RoundHalfAway(e.x1)), int32_t(RoundHalfAway(e.y1)), int32_t(RoundHalfAway(e.x2)),
                               int32_t(RoundHalfAway(e.y2)), reported);
      }
      ok = out.AddRecord(e);
      ++m;
    }
    ok = ok && !selected.Failed() && out.EndWrite(1) && WriteEdgeFileDbe(output, &out);
    if (ok) {
      LogRunMessage("    OUTPUT - '%s'", output);
      LogRunMessage(" ");
      LogRunMessage(">> NUMBER OF ERROR(S) : %d", m);
    }
  } else {
    CEdgeBufDiskQ flagged(3), out(3);
    // The selection pass above read q1 to its end, so it is rewound to offer the whole layer
    // again; this is why q1 is kept open until after the branches.
    q1.Rewind(1);
    ReadEdgeFile("6TEMP11", &flagged);
    ok = SelectEdgesByFlaggedIds(&flagged, &q1, &out, code) && out.EndWrite(0) && WriteEdgeFile(output, &out);
    if (ok) LogRunMessage("    OUTPUT - '%s'", output);
  }
  q1.Reset();
  return finish(ok);
}

}  // namespace engine
