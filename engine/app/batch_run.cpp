#include "engine/app/batch_run.h"

#include <cstdlib>

#include "engine/app/checker_command_line.h"
#include "engine/app/checker_inputs.h"
#include "engine/layers/engine_helpers.h"
#include "engine/rules/run_entry.h"
#include "platform/base/abort_flag.h"
#include "platform/base/display.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

// The signal handlers stay only for the run's length.
class CAbortSignals {
 public:
  CAbortSignals() {
    platform::ClearAbortRequest();
    platform::InstallAbortSignalHandlers();
  }
  ~CAbortSignals() {
    platform::RemoveAbortSignalHandlers();
    platform::ClearAbortRequest();
  }
};

}  // namespace

bool NoDisplayAvailable() { return !platform::DisplayAvailable(); }

int RunCheckerWithoutWindow(const std::vector<std::string>& args, const std::string& start_folder, std::FILE* out,
                            std::FILE* err, const CRunSetup& hooks) {
  CUserCommandLineInfo info;
  info.ParseArguments(args);
  if (!info.close_after_run || info.project_path.empty() || info.cell_name.empty()) {
    std::fputs(CheckerUsage(), err);
    return kRunNotStarted;
  }
  const std::string project = ResolveNamedFile(start_folder, info.project_path);
  std::string rule;
  if (!info.rule_path.empty()) {
    rule = ResolveNamedFile(start_folder, info.rule_path);
  } else {
    CheckerProject inputs;
    std::string tech_rule;
    if (ReadCheckerProject(project, &inputs) && ReadDrcRuleFromTechnology(inputs.tech_path, &tech_rule))
      rule = ResolveNamedFile(platform::PathFolder(project), tech_rule);
  }
  CRunSetup setup = hooks;
  setup.echo = [out](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
  };
  // The rule reader's "deck:line: ERROR> ..." lines.
  if (!setup.diagnostics) {
    setup.diagnostics = [err](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), err);
      std::fputc('\n', err);
      std::fflush(err);
    };
  }
  CAbortSignals signals;
  try {
    return RunVerification(setup, project, info.cell_name, rule, 0);
  } catch (const CRunAborted&) {
    return kRunAborted;
  }
}

}  // namespace engine
