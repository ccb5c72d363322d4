/*
 * Carries out one verification run from an argument list, with its messages going to two open
 * streams. The arguments are parsed and the extractor's output place is checked first, and each
 * refusal returns kRunNotStarted before a signal handler is installed. After that the rule file is
 * looked up, the callbacks are filled into a copy of the caller's hooks, and RunVerification is
 * called while a CAbortSignals object is alive.
 */
#include "engine/app/batch_run.h"

#include <cstdlib>

#include "engine/app/checker_command_line.h"
#include "engine/app/checker_inputs.h"
#include "engine/layers/engine_helpers.h"
#include "engine/rules/run_entry.h"
#include "platform/base/abort_flag.h"
#include "platform/base/display.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace engine {
namespace {

// -autorun among the switches (either prefix, any case).
bool HasAutorun(const std::vector<std::string>& args) {
  // The raw words are searched because the parsed command line cannot answer this: -ok sets
  // run_at_start just as -autorun does.
  for (const std::string& a : args)
    if (a.size() > 1 && (a[0] == '-' || a[0] == '/') && platform::EqualsNoCase(a.substr(1), "autorun")) return true;
  return false;
}

// The signal handlers stay only for the run's length.
class CAbortSignals {
 public:
  CAbortSignals() {
    // Clearing comes before installing; the other way round, a signal that arrives between the two
    // steps would be forgotten.
    platform::ClearAbortRequest();
    platform::InstallAbortSignalHandlers();
  }
  ~CAbortSignals() {
    // The handlers go first, so that no late signal can set the request again after it has been
    // cleared.
    platform::RemoveAbortSignalHandlers();
    platform::ClearAbortRequest();
  }
};

}  // namespace

bool NoDisplayAvailable() { return !platform::DisplayAvailable(); }

int RunBatchWithoutWindow(bool extractor, const std::vector<std::string>& args, const std::string& start_folder,
                     std::FILE* out, std::FILE* err, const CRunSetup& hooks) {
  CUserCommandLineInfo info(extractor);
  info.ParseArguments(args);
  const char* usage = extractor ? ExtractorUsage() : CheckerUsage();
  // close_after_run is set by -ok alone, so -autorun without it ends here. A missing rule file is
  // no reason to refuse, as the technology may name one.
  if (!info.close_after_run || info.project_path.empty() || info.cell_name.empty()) {
    std::fputs(usage, err);
    return kRunNotStarted;
  }
  CRunSetup setup = hooks;
  if (extractor) {
    // The caller's options are kept aside because the next line replaces the whole program. Its
    // two flags can switch an option on but not off, while the include path comes from the command
    // line alone.
    const CRunProgram options = setup.program;
    setup.program = ExtractorProgram();
    setup.program.shapes = info.shapes != 0 || options.shapes;
    setup.program.passive_models = info.passive_models != 0 || options.passive_models;
    setup.program.include_path = info.include_path.empty() ? "" : ResolveNamedFile(start_folder, info.include_path);
  }
  const std::string project = ResolveNamedFile(start_folder, info.project_path);
  if (extractor && !info.output_path.empty()) {
    const std::string output = ResolveExtractorOutput(project, info.output_path);
    const std::string folder = platform::PathFolderOrDot(output);
    if (!platform::FolderExists(folder)) {
      std::fprintf(err, "brenmopro: can't find \"%s\"\n", folder.c_str());
      return kRunNotStarted;
    }
    if (platform::FileExists(output) && HasAutorun(args)) {
      std::fprintf(err, "brenmopro: the output file '%s' exists; it is not replaced under -autorun\n",
                   output.c_str());
      return kRunNotStarted;
    }
    setup.program.output_path = output;
  }
  std::string rule;
  if (!info.rule_path.empty()) {
    rule = ResolveNamedFile(start_folder, info.rule_path);
  } else {
    // Without -r the project leads to its technology and that to the rule, whose relative name
    // counts from the project's folder, not the technology's. When a step fails, rule stays empty
    // and the run is still started with it.
    CheckerProject inputs;
    std::string tech_rule;
    if (ReadCheckerProject(project, &inputs) &&
        ReadRuleFromTechnology(inputs.tech_path, setup.program.technology_rule_key, &tech_rule))
      rule = ResolveNamedFile(platform::PathFolder(project), tech_rule);
  }
  setup.echo = [out](std::string_view text) {
    // The view need not end in a null, so its length is written explicitly; the flush lets the
    // text appear while the run is still going on.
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
  // Declared outside the try block, so the handlers stay until the function returns, also when the
  // run ends by an exception.
  CAbortSignals signals;
  try {
    // The last argument is the rule type; 0 is the value the dialog passes for kOwnRules.
    return RunVerification(setup, project, info.cell_name, rule, 0);
  } catch (const CRunAborted&) {
    return kRunAborted;
  }
}

std::string ResolveExtractorOutput(const std::string& project_path, const std::string& output) {
  if (output.empty()) return "";
  return ResolveNamedFile(platform::PathFolderOrDot(platform::NormalizeSeparators(project_path)), output);
}

int RunCheckerWithoutWindow(const std::vector<std::string>& args, const std::string& start_folder, std::FILE* out,
                            std::FILE* err, const CRunSetup& hooks) {
  return RunBatchWithoutWindow(false, args, start_folder, out, err, hooks);
}

}  // namespace engine
