/*
 * Builds a run's text report and summary as two streams kept in the run context with their
 * counters. Opening the report writes the banner and clears the run totals; a rule then writes its
 * header, its edge and point lines and its block totals. Closing adds the run totals, finishes
 * both streams and decides whether the whole result set is committed or discarded. The summary is
 * opened separately but has no close of its own: it is finished when the report closes.
 */
#include "engine/layers/verification_report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/layers/deck_settings.h"
#include "engine/layers/run_context.h"
#include "engine/layers/result_text.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/verification_file.h"
#include "engine/layers/work_files.h"
#include "platform/base/atomic_write.h"

namespace engine {
namespace {

// The total_ counters run from one OpenVerificationReport to the next, the rule_ counters from one
// WriteReportRuleHeader to the next; an error line adds to both.
struct ReportState {
  CResultText report;
  CResultText summary;
  int32_t total_points = 0, total_edges = 0, rule_points = 0, rule_edges = 0;
};

// Created on first use and held by the run through a pointer that does not carry the type, hence
// the cast: result_report must hold nothing but a ReportState. A current run is needed, so
// functions that may be called without one test CurrentRunOrNull first.
ReportState& Report() {
  static_assert(sizeof(ReportState) > 0);
  CRunContext& run = CurrentRun();
  if (!run.result_report) run.result_report = std::make_shared<ReportState>();
  return *static_cast<ReportState*>(run.result_report.get());
}

const std::string kStarsA(79, '*');
const std::string kStarsB(99, '*');

void WriteReportBanner(CResultText& t) {
  t.Format("%s\n", kStarsA.c_str());
  t.Append("**            Vantrix Station Pradex Pro 2017 \n");
  t.Append("**            Copyright (c) Orvek. All rights reserved. \n");
  t.Format("**            TIME = %s  DATE = %s \n", RunTimeOfDay().c_str(), RunLocalDate().c_str());
  t.Format("%s\n", kStarsA.c_str());
}

}  // namespace

bool OpenVerificationReport(const char* name) {
  LogRunMessage("   OPEN THE '%s' FILE TO RECORD THE VERIFICATION REPORT", name ? name : "");
  ReportState& r = Report();
  r.report.Abandon();
  const std::string file_name = std::string(name ? name : "") + ".1";
  // An empty name is refused before the open, since it would otherwise produce a file called just
  // ".1".
  if (!name || !*name || !r.report.Open(BuildResultFilePath(file_name.c_str()), file_name)) {
    LogRunMessage("ERROR> CAN NOT OPEN REPORT FILE %s", name ? name : "");
    MarkRunFailed();
    return false;
  }
  WriteReportBanner(r.report);
  r.total_points = r.total_edges = 0;
  return true;
}

bool CloseVerificationReport(const char* name) {
  LogRunMessage("   CLOSE THE '%s' FILE TO RECORD THE VERIFICATION REPORT", name ? name : "");
  ReportState& r = Report();
  if (r.report.IsOpen()) {
    r.report.Format("\nTHE TOTAL NUMBER OF ERROR POINT(S) : %8d\n", r.total_points);
    r.report.Format("THE TOTAL NUMBER OF ERROR EDGE(S)  : %8d\n", r.total_edges);
    r.report.Format("%s\n\n", kStarsB.c_str());
  }
  // Both streams are finished before either result is tested, so a failed report does not leave
  // the summary unfinished.
  const bool report_ok = r.report.Finish();
  const bool summary_ok = r.summary.Finish();
  // A file that failed earlier is gone from the set: committing the rest would mix two runs.
  if (!report_ok || !summary_ok || CurrentRun().failed) {
    DiscardVerificationFiles();
    return false;
  }
  return CommitResultFiles();
}

bool VerificationReportIsOpen() { return CurrentRunOrNull() && Report().report.IsOpen(); }

void WriteReportRuleHeader(const char* rule, const char* options, const char* layer1, const char* layer2,
                           int32_t code, double value1, double value2, const char* message) {
  ReportState& r = Report();
  // Cleared ahead of the open test, so the block counters restart even when no report is being
  // written.
  r.rule_points = r.rule_edges = 0;
  CResultText& t = r.report;
  if (!t.IsOpen()) return;
  t.Format("\n%s\n", kStarsB.c_str());
  t.Format("[ %9s RULE ]     LAYER : %-10s ", rule ? rule : "", layer1 ? layer1 : "");
  if (layer2 && *layer2) t.Format("AND %-10s", layer2);
  if (options && *options) t.Format("     OPTIONS : %-10s", options);
  else t.Append("     OPTIONS : NONE");
  const CellRecord* cell = CurrentRunCell();
  t.Format("       CELL : %s\n", cell ? cell->name : CurrentRun().top_cell_name.c_str());
  static const char* const kRanges[] = {
      "    RANGE : LESS THAN '%-5.3f'",
      "    RANGE : LESS THAN OR EQUAL TO '%-5.3f'",
      "    RANGE : EQUAL TO '%-5.3f'",
      "    RANGE : NOT EQUAL TO '%-5.3f'",
      "    RANGE : GREATER THAN '%-5.3f'",
      "    RANGE : GREATER THAN OR EQUAL TO '%-5.3f'",
  };
  // Codes 3 to 8 index kRanges from 0: code 6 with value1 0.5 takes entry 3 and prints NOT EQUAL
  // TO '0.500'. Code 9 takes value1 as the lower bound, so 0.5 and 2 print LESS THAN '2.000' AND
  // GREATER THAN '0.500'.
  if (code >= 3 && code <= 8) t.Format(kRanges[code - 3], value1);
  else if (code == 9) t.Format("    RANGE : LESS THAN '%-5.3f' AND GREATER THAN '%-5.3f'", value2, value1);
  else t.Append("    RANGE : NONE");
  t.Format("     MESSAGE : '%s'\n", message ? message : "");
  t.Append("\n");
}

void WriteReportRuleTotals() {
  ReportState& r = Report();
  CResultText& t = r.report;
  t.Format("\nTHE NUMBER OF ERROR POINT(S) : %8d\n", r.rule_points);
  t.Format("THE NUMBER OF ERROR EDGE(S)  : %8d\n", r.rule_edges);
  t.Format("%s\n\n", kStarsB.c_str());
}

namespace {

// "%8.3f" of v / 1000 at *at, the length written. Integral database units (every error coordinate but
// rare rounded ones) are split into digits directly: printf's decimal conversion of doubles dominated
// reports of millions of lines, and it gives the same text for them.
size_t PutUserUnits(char* at, double v) {
  // The integral test by conversion, not floor(), which is a library call per coordinate.
  if (!(std::fabs(v) < 1e15) || double(int64_t(v)) != v) return size_t(std::snprintf(at, 32, "%8.3f", v / 1000.0));
  // Only whole values below 1e15 in size get here. NaN fails the comparison above and goes to
  // snprintf, and the limit keeps the int64_t conversion in range and the text within 17
  // characters.
  const bool negative = v < 0;
  uint64_t u = uint64_t(negative ? -v : v);
  char digits[24];
  int n = 0;
  // Digits are made from last to first: three decimals, the point, then at least one digit before
  // it. For v = -1234 the array holds 4 3 2 . 1 - and is copied out reversed after two blanks as "
  // -1.234"; v = 50 gives "   0.050".
  for (int i = 0; i < 3; ++i, u /= 10) digits[n++] = char('0' + u % 10);
  digits[n++] = '.';
  do {
    digits[n++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (negative) digits[n++] = '-';
  size_t len = 0;
  for (int pad = 8 - n; pad > 0; --pad) at[len++] = ' ';
  while (n) at[len++] = digits[--n];
  return len;
}

// Adds no terminating zero; callers sum the returned lengths and pass on exactly that many
// characters.
size_t PutText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return text.size();
}

}  // namespace

void WriteReportErrorEdge(double x1, double y1, double x2, double y2) {
  ReportState& r = Report();
  // Leaving here also skips the counting, so errors found while no report is open do not enter the
  // totals.
  if (!r.report.IsOpen()) return;
  char line[192];
  size_t n = PutText(line, "SX = ");
  n += PutUserUnits(line + n, x1);
  n += PutText(line + n, "  SY = ");
  n += PutUserUnits(line + n, y1);
  n += PutText(line + n, "     EX = ");
  n += PutUserUnits(line + n, x2);
  n += PutText(line + n, "  EY = ");
  n += PutUserUnits(line + n, y2);
  n += PutText(line + n, "     \n");
  r.report.Append(std::string_view(line, n));
  ++r.rule_edges;
  ++r.total_edges;
}

void WriteReportErrorPoint(double x, double y) {
  ReportState& r = Report();
  if (!r.report.IsOpen()) return;
  char line[96];
  size_t n = PutText(line, "X  = ");
  n += PutUserUnits(line + n, x);
  n += PutText(line + n, "   Y = ");
  n += PutUserUnits(line + n, y);
  n += PutText(line + n, "     \n");
  r.report.Append(std::string_view(line, n));
  ++r.rule_points;
  ++r.total_points;
}

int32_t ReportTotalEdges() { return Report().total_edges; }
int32_t ReportTotalPoints() { return Report().total_points; }

bool CreateRunSummary() {
  ReportState& r = Report();
  r.summary.Abandon();
  const std::string& summary = CurrentRun().setup.program.summary_name;
  if (!r.summary.Open(ReportDirFilePath(summary.c_str()), summary)) {
    LogRunMessage("ERROR> CAN'T CREATE THE VERIFY'S SUMMARY FILE '%s' ...", summary.c_str());
    MarkRunFailed();
    return false;
  }
  return true;
}

void WriteRunSummaryText(std::string_view text) { Report().summary.Append(text); }
bool RunSummaryIsOpen() { return CurrentRunOrNull() && Report().summary.IsOpen(); }

// Only the streams are dropped; the counters keep their values, so ReportTotalEdges and
// ReportTotalPoints still answer afterwards.
void DiscardReportFiles() {
  if (!CurrentRunOrNull()) return;
  ReportState& r = Report();
  r.report.Abandon();
  r.summary.Abandon();
}

}  // namespace engine
