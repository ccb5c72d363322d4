/*
 * Decides how the checker starts: print the usage, run without a window, or open the dialog, and
 * returns the program's exit status in each case.
 */
#include "engine/app/pradex_app.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/batch_run.h"
#include "engine/app/checker_command_line.h"
#include "engine/app/checker_inputs.h"
#include "engine/app/pradex_dlg.h"
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"

namespace engine {
namespace {

// When getcwd fails, for instance because the path does not fit the buffer, "." stands in for the
// folder.
std::string StartFolder() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string(".");
}

}  // namespace

int CPradexApp::InitInstance(int argc, char** argv) {
  // With an argc of 0 there is no program name to skip, and the range stays empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string start = StartFolder();
  // Tested before the display, so that help works with and without one.
  if (AsksForUsage(args)) {
    std::fputs(CheckerUsage(), stdout);
    return 0;
  }
  if (NoDisplayAvailable()) return RunCheckerWithoutWindow(args, start, stdout, stderr);

  // Declared before the prompts and the dialog and therefore destroyed after them, as Qt widgets
  // need a living application object.
  auto app = platform::ui::StartApplication(argc, argv, "Pradex Pro 2017");
  platform::ui::CQtPrompts prompts;
  FindInstallDirectory();
  CUserCommandLineInfo info;
  info.ParseArguments(args);
  CPradexDlg dialog(start);
  // The dialog uses these values while it initialises, so they must be set before DoModal.
  dialog.SetCommandLine(info.project_path, info.cell_name, info.rule_path, info.close_after_run, info.run_at_start);
  dialog.DoModal();
  return dialog.RunStatus();
}

}  // namespace engine
