#pragma once
// The text report "DRC.1" (in the checked cell's result folder) and the summary "DRC.sum" (in the project
// folder). The report lists, rule block by rule block, the rule's settings and every error edge and
// error point in user units (database units / 1000, "%8.3f"), with counts per block and for the run; the
// summary receives the problem-geometry listing. Both are result files of the run (verification_file.h):
// written through one buffered text stream each, every write checked, committed with the others when the
// report closes. Every writer does nothing while its file is not open.

#include <cstdint>
#include <string_view>

namespace engine {

inline constexpr char kRunSummaryName[] = "DRC.sum";

// Logs "   OPEN THE '<name>' FILE TO RECORD THE VERIFICATION REPORT", creates "<name>.1" and writes the
// banner (release "2017", the run's time and date), setting the run counters to 0. False after "ERROR>
// CAN NOT OPEN REPORT FILE <name>" with the run marked failed.
bool OpenVerificationReport(const char* name);
// Logs "   CLOSE THE '<name>' FILE TO RECORD THE VERIFICATION REPORT", writes the run totals, and commits
// the report together with every other prepared result file. A second close, or one without a report,
// writes nothing (it still commits what is prepared).
bool CloseVerificationReport(const char* name);
bool VerificationReportIsOpen();

// A rule block header: the rule name right-aligned in 9 columns, the layers left-aligned in 10, the option
// text or NONE, the checked cell, the range line by code (3 to 9, values in user units; 9 prints the
// second value first), the message. Sets the block counters to 0.
void WriteReportRuleHeader(const char* rule, const char* options, const char* layer1, const char* layer2,
                           int32_t code, double value1, double value2, const char* message);
void WriteReportRuleTotals();
// Error lines; coordinates in database units.
void WriteReportErrorEdge(double x1, double y1, double x2, double y2);
void WriteReportErrorPoint(double x, double y);
int32_t ReportTotalEdges();
int32_t ReportTotalPoints();

// Creates "DRC.sum" (its temporary; committed with the others). False after "ERROR> CAN'T CREATE THE
// VERIFY'S SUMMARY FILE 'DRC.sum' ..." with the run marked failed.
bool CreateRunSummary();
void WriteRunSummaryText(std::string_view text);
bool RunSummaryIsOpen();

// Abandons the report and the summary (part of DiscardVerificationFiles).
void DiscardReportFiles();

}  // namespace engine
