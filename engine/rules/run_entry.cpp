/*
 * Takes one verification from its arguments to an exit status. RunVerification sets up the run
 * context, the report folder, the project lock and the log, then RunSteps prepares pools and
 * inputs, compiles the deck and starts the flow only if that succeeded. Return values and the
 * context's `failed` mark work together: an operation may set the mark and let the run go on, so
 * the mark is tested again after the later stages. The run setup may supply its own parse and flow
 * functions in place of the standard ones.
 */
#include "engine/rules/run_entry.h"

#include "engine/layers/record_pools.h"
#include "engine/layers/run_inputs.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/rules/rule_file_reader.h"
#include "engine/rules/run_flow.h"
#include "platform/base/files.h"
#include "platform/base/lock_file.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

// The common exit for failures once the flow has been started. Failures before that point return
// directly and leave the folder under ResultDir() alone.
int FailedFlow() {
  LogRunFailedBanner();
  RemoveVerifyDir(ResultDir().c_str());
  return kRunFailed;
}

// `start` is passed in because it was taken at the beginning of RunVerification, while the end
// time is read here. RunSteps calls this only on the completed path, so a failed run logs no
// totals. The counts are padded to three places: 7 appears as "[  7]".
void LogTotals(const std::string& start) {
  CRunContext& run = CurrentRun();
  const std::string end = RunTimeOfDay();
  LogRunMessage(" ");
  LogRunMessage(" * TOTAL ERROR(S) : DISPLAY[%3d]/OUTPUT[%3d] *", run.display_count, run.output_count);
  LogRunMessage(" ");
  LogRunMessage("*************** EXECUTION TIME ***************");
  LogRunMessage("START EXECUTION TIME : %s", start.c_str());
  LogRunMessage("END   EXECUTION TIME : %s", end.c_str());
  LogRunMessage("**********************************************");
}

int RunSteps(CRunContext& run, const std::string& project_path, const std::string& top_cell,
             const std::string& rule_path, int rule_type, const std::string& start) {
  if (!InitRunPools()) return kRunFailed;
  const CRunProgram& program = run.setup.program;
  if (!OpenRunInputs(project_path.c_str(), top_cell.c_str(), rule_path.c_str(), program.include_path.c_str(),
                     program.output_path.c_str()))
    return kRunFailed;
  // Set before the parse, which reads the deck in this dialect. A rule_type of 2 gives 0 just as 0
  // does.
  run.dialect = rule_type == 1 ? 1 : 0;
  // Clears whatever the spill folder holds before the parse and the flow begin. The result is not
  // looked at, so a folder that cannot be deleted does not stop the run here.
  DeleteDirectoryTree(SpillDirectory().c_str());
  const bool parsed = run.setup.parse_rule_file ? run.setup.parse_rule_file() : ParseRuleFile();
  // Must come before the plain `!parsed` test: otherwise running out of memory or disk would be
  // reported as errors in the rule file, with status 1 instead of 2.
  if (!parsed && run.failed) {  // not the deck: memory, disk or the work folder
    LogRunFailedBanner();
    return kRunFailed;
  }
  if (!parsed) {
    LogRunMessage("THERE ARE ERROR(S) IN RULE FILE.");
    LogRunFailedBanner();
    return kRunDeckErrors;
  }
  const bool flowed = run.setup.run_flow ? run.setup.run_flow() : RunFlow();
  // Both conditions are needed, because a flow function can return true although an operation has
  // set the failure mark.
  if (!flowed || run.failed) return FailedFlow();
  CloseRuleReport();
  RemoveVerifyDir(ResultDir().c_str());
  // Closing the report and removing the folder give no result that is tested here, so the mark is
  // what turns a problem in them into a failed run. It is checked before LogTotals so that the
  // totals appear only for a run that completed. FailedFlow then asks for the folder's removal a
  // second time.
  if (run.failed) return FailedFlow();
  LogTotals(start);
  return kRunCompleted;
}

}  // namespace

int RunVerification(const CRunSetup& setup, const std::string& project_path, const std::string& top_cell,
                    const std::string& rule_path, int rule_type) {
  // The context is a local object, so it is freed on every way out, a thrown abort included. The
  // scope is declared after it and is therefore destroyed first, while the context still exists.
  CRunContext run(setup);
  CRunScope scope(run);
  const std::string start = RunTimeOfDay();
  const std::string project = platform::NormalizeSeparators(project_path);
  // A folder part of "." is stored as an empty report folder; any other project path gives its own
  // folder.
  SetReportDir(platform::PathFolderOrDot(project) == "." ? std::string() : platform::PathFolder(project));

  // A second run on the same project would clobber this one's work folder, log and results.
  platform::CLockFile lock;
  // If the report folder does not exist, no lock is taken and the log is not opened here, and the
  // run still goes on to RunSteps.
  if (platform::FolderExists(ReportDir())) {
    const std::string lock_path = platform::JoinPath(ReportDir(), kRunLockFileName);
    const platform::LockResult locked = lock.TryLock(lock_path);
    if (locked == platform::LockResult::kHeldByOther) {
      LogRunMessage("ERROR> ANOTHER RUN IS CHECKING THE PROJECT IN '%s'.", ReportDir().c_str());
      return kRunFailed;
    }
    if (locked == platform::LockResult::kCannotCreate) {
      LogRunMessage("ERROR> %s", lock.Error().c_str());
      return kRunFailed;
    }
    // Opened only once the lock is held, so a run that is refused above never touches the log of
    // the run in progress. The two refusal messages are therefore issued before this log is open.
    run.run_log.Open(ReportDir(), run.setup.program.log_name, true);
  }
  try {
    const int status = RunSteps(run, project, top_cell, rule_path, rule_type, start);
    // The lock covers all of RunSteps, including the totals written to the log at its end.
    lock.Unlock(true);
    return status;
  } catch (const CRunAborted&) {
    // Logged before the lock is released, so that another run cannot take over the project's log
    // ahead of this line. The rethrow below leaves the choice of exit status to the caller.
    LogRunMessage("ERROR> THE RUN WAS ABORTED.");
    lock.Unlock(true);
    throw;
  }
}

void LogRunFailedBanner() {
  LogRunMessage("************************************");
  // The banner can be asked for when no run is current, in which case a fixed middle line is used.
  // The program's text is passed through "%s", so a percent sign in it is printed and not taken as
  // a format.
  CRunContext* run = CurrentRunOrNull();
  LogRunMessage("%s", run ? run->setup.program.failed_banner.c_str() : "* DESIGN RULE CHCEKING HAS FAILED. *");
  LogRunMessage("************************************");
}

}  // namespace engine
