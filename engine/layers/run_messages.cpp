/*
 * Formats engine messages and passes each one to the places that are present: the run log, the
 * echo callback, the rule report and, for located errors and warnings, the diagnostics callback or
 * stderr. Plain and tagged messages both go through AppendToRunLog and then ShowInLogPane, and
 * tagged ones also go to the rule report between the two. The state is held in the current run, so
 * a line that finds no open log, echo or report is dropped there without an error. The rule report
 * receives lines only between CreateRuleReport and CloseRuleReport. The listings and step titles
 * are built on the same calls.
 */
#include "engine/layers/run_messages.h"

#include <cstdarg>
#include <cstdio>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace engine {
namespace {

// The line end added here is for the echo; AppendToRunLog takes it off again before writing.
void Emit(std::string text) {
  text += '\n';
  AppendToRunLog(text);
  ShowInLogPane(text);
}

}  // namespace

void LogRunMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::StrFormatV(format, args);
  va_end(args);
  Emit(std::move(text));
}

void LogTaggedMessage(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::StrFormatV(format, args);
  va_end(args);
  text += '\n';
  const char* tag = level == 1 ? "ERROR> " : (level == 2 ? "WARNING> " : "");
  std::string tagged = tag + text;
  AppendToRunLog(tagged);
  WriteRuleReportLine(level, tagged);
  ShowInLogPane(tagged);
  CRunContext* run = CurrentRunOrNull();
  if ((level == 1 || level == 2) && run && !run->source_path.empty()) {
    // Drops the line end added above, so the callback gets a bare line and the stderr branch adds
    // its own.
    tagged.pop_back();
    const std::string located =
        platform::StrFormat("%s:%lld: %s", run->source_path.c_str(), static_cast<long long>(run->source_line),
                            tagged.c_str());
    if (run->setup.diagnostics) run->setup.diagnostics(located);
    else std::fprintf(stderr, "%s\n", located.c_str());
  }
}

void AppendToRunLog(std::string_view text) {
  CRunContext* run = CurrentRunOrNull();
  if (!run) {
    platform::LogText(platform::kLogNormal, text);
    return;
  }
  if (!run->run_log.IsOpen()) return;
  // The log writes a line end of its own.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // A failed write only sets the flag: logging it would come straight back to this function.
  if (!run->run_log.WriteLine(text)) run->failed = true;
}

void ShowInLogPane(std::string_view text) {
  CRunContext* run = CurrentRunOrNull();
  if (run && run->setup.echo) run->setup.echo(text);
}

void CreateRuleReport() {
  CRunContext& run = CurrentRun();
  run.rule_report = std::make_unique<platform::CTextFileWriter>();
  const std::string& name = run.setup.program.rule_report_name;
  // A failed open leaves no writer behind, so RuleReportIsOpen answers false and later report
  // lines are dropped. The run is not marked failed here.
  if (!run.rule_report->Open(ReportDirFilePath(name.c_str()))) {
    run.rule_report.reset();
    LogRunMessage("ERROR> CAN'T CREATE THE VERIFY'S REPORT FILE '%s' FOR RULES ...", name.c_str());
  }
}

void CloseRuleReport() {
  CRunContext& run = CurrentRun();
  if (!run.rule_report) return;
  // The writer must outlive this call, because its error text is read before the reset.
  if (!run.rule_report->Close()) {
    LogRunMessage("ERROR> %s", run.rule_report->Error().c_str());
    run.failed = true;
  }
  run.rule_report.reset();
}

bool RuleReportIsOpen() { return CurrentRun().rule_report != nullptr; }

// Adds no line end, so the text must bring its own. A level 2 line from LogTaggedMessage reads
// "--- WARNING> ...".
void WriteRuleReportLine(int level, std::string_view text) {
  CRunContext* run = CurrentRunOrNull();
  if (!run || !run->rule_report) return;
  if (level == 1 || level == 2) run->rule_report->Write("--- ");
  run->rule_report->Write(text);
}

void ListCells() {
  LogRunMessage(">> CELL LIST : %-20s %-20s %-20s", "CELL NAME", "DIRECTORY NAME", "REMOVED");
  for (LibraryRecord* lib = OpenLibraries(); lib; lib = lib->next) {
    LogRunMessage("   In '%s' PROJECT", lib->file_name);
    for (CellRecord* c = lib->cells; c; c = c->next)
      LogRunMessage("%-16s %-20s %-20s %-20s", " ", c->name, c->directory, IsDeletedCell(c->name) ? "YES" : "NO");
  }
}

void ListCellObjectCounts(const char* cell, int polygons, int paths, int texts, int single_placements,
                          int array_placements, int circles, int ellipses) {
  LogRunMessage(">> READ-IN '%s' cell", cell);
  LogRunMessage("   # of polygon %-10d", polygons);
  LogRunMessage("   # of path    %-10d", paths);
  LogRunMessage("   # of text    %-10d", texts);
  LogRunMessage("   # of sref    %-10d", single_placements);
  LogRunMessage("   # of aref    %-10d", array_placements);
  LogRunMessage("   # of circle/ellipse/arcdonut    %-10d", circles);
  LogRunMessage("   # of ellipse    %-10d", ellipses);
}

void ListConnectLayerSequence(const ConnectLayerEntry* first) {
  LogRunMessage(">> CONNECT LAYER SEQUENCE");
  for (const ConnectLayerEntry* e = first; e; e = e->next) LogRunMessage("   %-20s", e->layer);
}

// Prints one row for each connect layer: a record with three connects repeats its contact and
// master three times, and one with a count of 0 prints nothing.
void ListMasterLayers(const ContactLayerRecord* first) {
  LogRunMessage(">> MASTER LAYER ABOUT EACH CONTACT LAYER");
  LogRunMessage("   *%-20s %-20s %-20s", "CONTACT", "MASTER", "CONNECT");
  for (const ContactLayerRecord* r = first; r; r = r->next)
    for (int i = 0; i < r->count; ++i)
      LogRunMessage("    %-20s %-20s %-20s", LayerName(r->contact), LayerName(r->master), LayerName(r->connects[i]));
}

void LogStepTitle(const char* title) {
  static const std::string kStars(62, '*');
  // AppendToRunLog strips this line end and writes the empty rest as one blank line.
  AppendToRunLog("\n");
  // An empty message shows nothing in the pane; the echo decides (standard output keeps the line).
  ShowInLogPane("\n");
  LogRunMessage("%s", kStars.c_str());
  LogRunMessage("                      %s", title);
  LogRunMessage("%s", kStars.c_str());
}

bool FailReportWriterNotAvailable(const char* what) {
  LogRunMessage("ERROR> CANNOT REPORT %s ERRORS: THE ERROR REPORT WRITER IS NOT AVAILABLE...", what);
  MarkRunFailed();
  return false;
}

}  // namespace engine
