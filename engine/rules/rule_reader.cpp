/*
 * Loads the deck of the current run to prove it is readable, then prepares the output side: new
 * work folder, zero counts, empty report. The deck is loaded first, so a wrong path returns before
 * the old work folder is removed.
 */
#include "engine/rules/rule_reader.h"

#include <string>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"

namespace engine {

bool ParseRuleFile() {
  CRunContext& run = CurrentRun();
  if (run.rule_path.empty()) {
    LogRunMessage("ERROR> NOT SPECIFY THE RULE FILE.");
    return false;
  }
  std::string deck;
  if (!platform::ReadWholeFile(ResolveNamedFile(ReportDir(), run.rule_path), &deck)) {
    LogRunMessage("ERROR> CAN NOT OPEN THE RULE FILE.");
    return false;
  }
  LogRunMessage(">> READING THE RULE FILE: THE STATEMENT READER IS NOT BUILT YET.");
  // A work folder left by an aborted run would feed stale files to this one.
  RemoveVerifyDir(ResultDir().c_str());
  std::string error;
  if (!platform::CreateFolders(VerifyDir(), &error)) {
    LogRunMessage("ERROR> CAN NOT MAKE A DIRECTORY '%s' ...", VerifyDir().c_str());
    MarkRunFailed();
    return false;
  }
  // Reached only once the work folder exists, so a failed set-up leaves both counts and the old
  // report alone.
  run.display_count = 0;
  run.output_count = 0;
  CreateRuleReport();
  CloseRuleReport();
  return true;
}

}  // namespace engine
