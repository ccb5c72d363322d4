#pragma once
// The one entry into the verification engine: one call checks one top cell of one project against one
// rule deck, in a run context of its own that is freed when the call returns.

#include <string>

#include "engine/layers/run_context.h"

namespace engine {

// The outcome of a run, also the programs' exit status.
enum RunStatus : int {
  kRunCompleted = 0,   // whatever it found
  kRunDeckErrors = 1,  // the rule deck has errors
  kRunFailed = 2,      // inputs, lock, memory, disk, a step, the failure mark
  kRunAborted = 3,     // abort confirmed, SIGINT, SIGTERM
  kRunNotStarted = 4,  // bad command line, no display, dialog closed without a run
};

// The lock a run holds in the project folder, so that two runs on one project cannot clobber each other.
// The checker and the extractor take the same lock: they share the cell's work folder.
inline constexpr char kRunLockFileName[] = "drc.lck";
inline constexpr char kRunLogFileName[] = "drc.log";  // the checker's; a run logs to its program's

// `project_path` absolute (or against the caller's folder as the caller resolved it); `rule_path`
// against the project folder; `rule_type` 1 reads the Dracula dialect, anything else the own language.
// An abort leaves through CRunAborted after its line is logged; the caller turns it into kRunAborted.
int RunVerification(const CRunSetup& setup, const std::string& project_path, const std::string& top_cell,
                    const std::string& rule_path, int rule_type);

// RunExtraction is the same run with the extractor's program (ExtractorProgram) and its options.
inline int RunExtraction(CRunSetup setup, const std::string& project_path, const std::string& top_cell,
                         const std::string& rule_path, int rule_type) {
  if (!setup.program.extractor) {
    CRunProgram options = setup.program;
    setup.program = ExtractorProgram();
    setup.program.include_path = options.include_path;
    setup.program.output_path = options.output_path;
    setup.program.shapes = options.shapes;
    setup.program.passive_models = options.passive_models;
  }
  return RunVerification(setup, project_path, top_cell, rule_path, rule_type);
}

// The three lines of the failure banner; the middle one is the program's.
void LogRunFailedBanner();

}  // namespace engine
