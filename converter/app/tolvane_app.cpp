/*
 * Picks between two ways of running the converter. With no display, the arguments go straight to
 * RunTolvane, which reports to stderr; otherwise the application object is started first and the
 * dialog runs modally, and its RunStatus becomes the exit status. Relative paths in the dialog
 * resolve against the folder the process started in.
 */
#include "converter/app/tolvane_app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "converter/app/tolvane_dlg.h"
#include "converter/run/batch.h"
#include "platform/base/display.h"
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"

namespace converter {

namespace {

std::string StartFolder() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string(".");
}

}  // namespace

bool DisplayAvailable() { return platform::DisplayAvailable(); }

int RunTolvaneDialog(const std::vector<std::string>& args, const std::string& start_folder) {
  const TolvaneCommandLine cl = ParseTolvaneCommandLine(args);
  CTolvaneDlg dialog(start_folder);
  // Modes 0 to 8 are conversions; for other values the dialog picks its mode from the saved
  // settings.
  if (cl.mode >= 0 && cl.mode <= 8) dialog.PresetPaths(cl);
  dialog.SetNoTech(cl.no_tech);
  if (cl.case_given) dialog.SetNameCase(cl.case_sensitive ? 0 : 1);
  dialog.SetRunFlags(cl.ok, cl.autorun);
  dialog.DoModal();
  return dialog.RunStatus();
}

int TolvaneMain(int argc, char** argv) {
  // With argc 0 the range is empty rather than starting past its end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!DisplayAvailable()) return RunTolvane(args, stderr);
  auto app = platform::ui::StartApplication(argc, argv, "Tolvane Pro 2017");
  platform::ui::CQtPrompts prompts;
  return RunTolvaneDialog(args, StartFolder());
}

}  // namespace converter
