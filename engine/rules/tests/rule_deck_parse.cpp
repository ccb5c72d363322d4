/*
 * Runs a rule deck through the parser in a run context of its own and turns the outcome into text
 * and a status code. The three entry points share one order of setup: the run and its scope, then
 * the output folder and paths, then the pools, then the technology layers, and only then
 * ParseRuleFile. They differ in what they keep: a record dump, the tail of the echoed log, or a
 * transcript of recorded operation calls. Callbacks fill the local result by reference, so it is
 * declared before the run that uses them.
 */
#include "engine/rules/tests/rule_deck_parse.h"

#include <filesystem>
#include <memory>

#include "engine/checks/output_cells.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "engine/rules/parsed_rules.h"
#include "engine/rules/rule_file_reader.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/run_flow.h"
#include "engine/rules/run_operations.h"
#include "engine/rules/testing/recording_operations.h"
#include "engine/rules/tests/rule_build_script.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace engine::testing {
namespace {

using platform::FormatDouble;
using platform::StrFormat;

// The leading space separates the entries, so an area can be appended straight after a list title
// or another area.
std::string Area(const WindowArea& a) {
  return StrFormat(" %s,%s,%s,%s", FormatDouble(a.x_min).c_str(), FormatDouble(a.y_min).c_str(),
                   FormatDouble(a.x_max).c_str(), FormatDouble(a.y_max).c_str());
}

}  // namespace

// Works on whichever run is current, so a CRunScope must be alive. lambda, lumpcap and shapefile
// come from the run's own settings, the other values from the deck state.
std::string DumpParsedSettings() {
  const CRuleState& state = CurrentRuleState();
  const DeckState& deck = CurrentDeck();
  const RuleSettings& r = deck.Settings;
  const RunSettings& run = CurrentRun().settings;
  std::string out;
  out += StrFormat(
      "settings check-mode=%d cell-error-rep=%d abort-softchk=%d display-flag-error=%d global-sconnect=%d "
      "keep-virtual-wires=%d flag-selfinters=%d full=%d flag-selftouch=%d netlist-format=%d window-cut=%d "
      "environment-max=%lld drc-tolerance-factor=%s resolution=%s lambda=%s lumpcap=%d shapefile=%d gdsii=%s\n",
      r.CheckMode, r.CellErrorRep, r.AbortSoftchk, r.DisplayFlagError, r.GlobalSconnect, r.KeepVirtualWires,
      r.FlagSelfinters, r.FlagSelfintersFull, r.FlagSelftouch, r.NetlistFormat, r.WindowCut,
      static_cast<long long>(r.EnvironmentMax), FormatDouble(r.DrcToleranceFactor).c_str(),
      FormatDouble(deck.ResolutionSetting).c_str(), FormatDouble(run.lambda).c_str(), run.lumpcap ? 1 : 0,
      run.shapefile ? 1 : 0, r.GdsiiResultName.c_str());
  const ProblemGeometryFlags& f = deck.ProblemFlags;
  out += StrFormat("problem-flags acute-angle=%d non45=%d offgrid=%d path-offgrid=%d grid=%d\n", f.FlagAcuteAngle,
                   f.FlagNon45, f.FlagOffgrid, f.FlagPathOffgrid, f.OffgridGrid);
  // From here on every section prints its title even when its list is empty, and the newline that
  // ends a section is written with the next title.
  out += "constants";
  for (const auto& [name, value] : state.ConstantTable) out += " " + name + "=" + FormatDouble(value);
  out += "\nhcells";
  for (const HcellEntry& e : deck.Lists.Hcells)
    out += " " + e.cell + "/" + e.second + "/" + FormatDouble(e.frame_size);
  out += "\nnot-hcells";
  for (const std::string& name : deck.Lists.NotHcells) out += " " + name;
  out += "\nhcell-rules";
  for (const auto& [placements, segments] : deck.Lists.HcellRules) out += StrFormat(" %d:%d", placements, segments);
  out += "\nwindows";
  for (const WindowArea& a : deck.Lists.Windows) out += Area(a);
  out += "\nwindels";
  for (const WindowArea& a : deck.Lists.Windels) out += Area(a);
  out += "\n";
  return out;
}

DeckParseResult ParseDeckForDump(const DeckParseRequest& request) {
  DeckParseResult result;
  CRunSetup setup;
  setup.diagnostics = request.diagnostics;
  setup.echo = request.echo;
  // The dump of a clean deck is taken inside this hook, while the run is still current; the
  // success return further down adds nothing to it.
  setup.generate_command_sequence = [&result] {
    result.generated = true;
    result.dump = DumpRuleRecords() + DumpParsedSettings();
    return true;
  };
  CRunContext run(setup);
  CRunScope scope(run);
  const std::string out_dir = platform::MakeAbsolutePath(std::filesystem::current_path().string(), request.out_dir);
  platform::CreateFolders(out_dir);
  SetReportDir(out_dir);
  // The work folder is the output folder itself; the result folder holds no "VERIFY" to remove.
  run.result_dir = platform::JoinPath(out_dir, "result");
  run.verify_dir = out_dir;
  run.work_dir = out_dir;
  run.top_cell_name = request.top_cell;
  run.dialect = request.dracula ? 1 : 0;
  run.rule_path = platform::MakeAbsolutePath(std::filesystem::current_path().string(), request.deck_path);
  run.run_log.Open(out_dir, "drc.log", true);
  InitRunPools();
  LoadTechnologyLayers(request.layer_list);
  const std::string list_path = platform::JoinPath(out_dir, "9OUT.OUT");
  // The status of a failed parse rests on whether this file exists, so one left in the folder by
  // an earlier call would turn a 2 into a 1.
  platform::RemoveFile(list_path);
  if (ParseRuleFile()) {
    result.status = 0;
    return result;
  }
  // A failed parse is dumped here, with whatever records and settings were built before it ended;
  // this replaces a dump the hook may already have stored.
  result.dump = DumpRuleRecords() + DumpParsedSettings();
  result.status = platform::FileExists(list_path) ? 1 : 2;
  return result;
}

DeckSequenceResult CompileDeckSequence(const DeckParseRequest& request) {
  DeckSequenceResult result;
  CRunSetup setup;
  setup.diagnostics = request.diagnostics;
  // Keeps a copy of the log for cutting out the listing, then passes the text on. The test is
  // needed because calling an empty std::function throws.
  setup.echo = [&result, &request](std::string_view text) {
    result.log.append(text);
    if (request.echo) request.echo(text);
  };
  CRunContext run(setup);
  CRunScope scope(run);
  const std::string out_dir = platform::MakeAbsolutePath(std::filesystem::current_path().string(), request.out_dir);
  platform::CreateFolders(out_dir);
  SetReportDir(out_dir);
  run.result_dir = platform::JoinPath(out_dir, "result");
  run.verify_dir = out_dir;
  run.work_dir = out_dir;
  run.top_cell_name = request.top_cell;
  run.dialect = request.dracula ? 1 : 0;
  run.rule_path = platform::MakeAbsolutePath(std::filesystem::current_path().string(), request.deck_path);
  InitRunPools();
  LoadTechnologyLayers(request.layer_list);
  const bool parsed = ParseRuleFile();
  // run.failed is consulted only when the parse did not succeed, where it separates a failed run
  // (2) from deck errors (1).
  result.status = parsed ? 0 : run.failed ? 2 : 1;
  // The banner is an empty line, a line of stars, the title, stars.
  const size_t title = result.log.find("                      COMMAND SEQUENCE\n");
  // Without a banner the listing stays empty, and the log still holds everything that was echoed.
  if (title != std::string::npos) {
    // Steps back from the title to the empty line above the stars. title - 1 is the newline ending
    // the star line, so the search starts on the last star. With "abc", an empty line, "***" and
    // then the title at 9, it begins at 7 and finds the newline at 4; the next search finds the
    // one at 3, and + 1 gives 4, where the empty line starts.
    size_t start = result.log.rfind('\n', title - 2);
    start = start == std::string::npos ? 0 : start;
    if (start > 0) start = result.log.rfind('\n', start - 1) + 1;
    result.listing = result.log.substr(start);
  }
  return result;
}

DeckFlowResult RunDeckFlow(const DeckParseRequest& request,
                           const std::function<void(CRecordingOperations&)>& script) {
  DeckFlowResult result;
  // Stays false through setup and parsing, so the transcript holds only what the flow itself logs.
  bool flowing = false;
  std::string pending;  // an unfinished log line
  // Log text may arrive in pieces of any length, so it is gathered in pending and handled one
  // complete line at a time. Text without a closing newline waits there for the rest.
  auto add_log = [&](std::string_view text) {
    if (!flowing) return;
    pending.append(text);
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.empty() || line.find_first_not_of('*') == std::string::npos) continue;
      // A title is recognised by exactly 22 leading spaces: 22 spaces and "ABC" become "== ABC",
      // while a line with 23 spaces is kept as it is. The size test comes before the look at
      // line[22].
      if (line.rfind(std::string(22, ' '), 0) == 0 && line.size() > 22 && line[22] != ' ')
        line = "== " + line.substr(22);
      result.transcript += line + "\n";
    }
  };
  CRunSetup setup;
  setup.diagnostics = request.diagnostics;
  // The copy stored here still refers to the local flowing and pending, so raising the flag later
  // takes effect in it.
  setup.echo = add_log;
  CRunContext run(setup);
  CRunScope scope(run);
  const std::string out_dir = platform::MakeAbsolutePath(std::filesystem::current_path().string(), request.out_dir);
  platform::CreateFolders(out_dir);
  SetReportDir(out_dir);
  run.result_dir = platform::JoinPath(out_dir, "result");
  run.verify_dir = out_dir;
  run.work_dir = out_dir;
  run.top_cell_name = request.top_cell;
  run.dialect = request.dracula ? 1 : 0;
  run.rule_path = platform::MakeAbsolutePath(std::filesystem::current_path().string(), request.deck_path);
  InitRunPools();
  LoadTechnologyLayers(request.layer_list);
  result.verify_dir = out_dir;
  // Returns before anything is recorded, leaving the transcript and work_dir_after empty.
  if (!ParseRuleFile()) {
    result.status = run.failed ? 2 : 1;
    return result;
  }
  auto operations = std::make_shared<CRecordingOperations>();
  // The steps of a cell run in its work folder: the sort of its placement history shows which. The
  // read of its placements shows the folder of the table read.
  operations->on_call = [&](const std::string& line) {
    result.transcript += "  " + line;
    if (line.rfind("SortPlacementHistory", 0) == 0 || line.rfind("ReadCellInstancesOf", 0) == 0)
      result.transcript += " @" + platform::PathFileName(run.work_dir);
    result.transcript += "\n";
  };
  // Runs after on_call is set and before the operations are installed, so the script's settings
  // are in place when the flow starts.
  if (script) script(*operations);
  InstallRunOperations(operations);
  flowing = true;
  // An abort arrives as an exception and becomes status 3; the transcript up to that point is
  // kept. Other exceptions pass through to the caller.
  try {
    const bool flowed = RunFlow();
    // Both signs must be good for a 0: a flow that returns true with run.failed set still counts
    // as failed.
    result.status = flowed && !run.failed ? 0 : 2;
  } catch (const CRunAborted&) {
    result.status = 3;
  }
  // Read while the run still exists, and reached after an abort too.
  result.work_dir_after = run.work_dir;
  return result;
}

}  // namespace engine::testing
