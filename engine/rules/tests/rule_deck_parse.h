#pragma once
// The "parse" form of the rule_dump driver, shared with the tests: reads a deck through the rule file
// reader in a run of its own whose project and work folder is `out_dir`, and lists what it parsed.

#include <functional>
#include <string>
#include <string_view>

namespace engine::testing {

struct DeckParseRequest {
  std::string deck_path;   // absolute, or against the caller's folder
  std::string layer_list;  // "name gds-number" lines
  std::string top_cell;
  bool dracula = false;
  std::string out_dir;  // DRC.REP, drc.log and 9OUT.OUT go here
  // The "path:line: ..." lines; empty: standard error.
  std::function<void(std::string_view)> diagnostics;
  // Receives every run-log line (the echo of the dialog's pane); may ask for an abort.
  std::function<void(std::string_view)> echo;
};

struct DeckParseResult {
  int status = 0;  // 0 clean, 1 deck errors, 2 deck or 9OUT not openable
  bool generated = false;  // the step generator ran
  std::string dump;        // the record listing, the settings and the parse lists
};

DeckParseResult ParseDeckForDump(const DeckParseRequest& request);

struct DeckSequenceResult {
  int status = 0;       // 0 clean, 1 deck errors, 2 a failed run
  std::string listing;  // the run log from the "COMMAND SEQUENCE" banner on
  std::string log;      // the whole run log
};

// Reads and compiles a deck as a run does, in a run of its own working in `request.out_dir`, and returns
// the compiled sequence listing.
DeckSequenceResult CompileDeckSequence(const DeckParseRequest& request);

class CRecordingOperations;

struct DeckFlowResult {
  int status = 0;  // 0 completed, 1 deck errors, 2 a failed run, 3 an abort
  // The flow's log with each banner as "== TITLE" (no star or empty lines) and each operation call as
  // "  Call arguments", in the order they happened.
  std::string transcript;
  std::string work_dir_after;  // the run's work folder when the flow has ended
  std::string verify_dir;
};

// Compiles the deck as CompileDeckSequence does, then runs the run flow over a CRecordingOperations that
// `script` sets up.
DeckFlowResult RunDeckFlow(const DeckParseRequest& request,
                           const std::function<void(CRecordingOperations&)>& script);

// RuleSettings, the problem flags, the constants and the lists of the current run's rule state.
std::string DumpParsedSettings();

}  // namespace engine::testing
