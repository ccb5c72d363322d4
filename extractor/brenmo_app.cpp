/*
 * Starts the extractor along one of three paths: usage text, a run without a window, or the
 * dialog. Usage is answered before a display is looked for, and the user interface starts only
 * when there is one. The path taken supplies the exit status.
 */
#include "extractor/brenmo_app.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/batch_run.h"
#include "engine/app/checker_command_line.h"
#include "engine/app/checker_inputs.h"
#include "engine/rules/run_entry.h"
#include "extractor/batch_extract.h"
#include "extractor/brenmo_dlg.h"
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"

namespace extractor {
namespace {

std::string StartFolder() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string(".");
}

}  // namespace

int CBrenmoApp::InitInstance(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and the range stays empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string start = StartFolder();
  if (engine::AsksForUsage(args)) {
    std::fputs(engine::ExtractorUsage(), stdout);
    return 0;
  }
  if (engine::NoDisplayAvailable()) return RunExtractorWithoutWindow(args, start, stdout, stderr);
  // Declared before the prompts and the dialog so that it is destroyed after them.
  auto app = platform::ui::StartApplication(argc, argv, "Brenmo Pro 2017");
  platform::ui::CQtPrompts prompts;
  engine::FindInstallDirectory();
  engine::CUserCommandLineInfo info(true);
  info.ParseArguments(args);
  CBrenmoDlg dialog(start);
  CBrenmoDlg::CommandLine line;
  line.project = info.project_path;
  line.cell = info.cell_name;
  line.rule = info.rule_path;
  line.include = info.include_path;
  line.output = info.output_path;
  line.shapes_given = info.shapes_given;
  line.shapes = info.shapes;
  line.passive_given = info.passive_given;
  line.passive = info.passive_models;
  line.ok = info.close_after_run;
  // -ok also sets run_at_start; the dialog then gets ok alone, which closes it after the run.
  line.autorun = info.run_at_start && !info.close_after_run;
  dialog.SetCommandLine(line);
  dialog.DoModal();
  return dialog.RunStatus();
}

}  // namespace extractor
