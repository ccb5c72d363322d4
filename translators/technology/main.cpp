// dovrin: the Cadence translator. One dialog; the program ends when it closes.
#include <cstdio>

#include "platform/base/display.h"
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"
#include "translators/technology/dovrin_dialog.h"

int main(int argc, char** argv) {
  if (!platform::WindowSystemAvailable()) {
    std::fputs("dovrin: the Cadence translator is a dialog and needs a display (DISPLAY or WAYLAND_DISPLAY is not set).\n", stderr);
    return 1;
  }
  auto app = platform::ui::StartApplication(argc, argv, "Dovrin");
  platform::ui::CQtPrompts prompts;
  translators::technology::CDovrinDlg dialog;
  dialog.DoModal();
  return 0;
}
