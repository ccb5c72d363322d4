// skarvel: the release translator. One dialog; the program ends when it closes.
#include <cstdio>

#include "platform/base/display.h"
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"
#include "translators/release/skarvel_dialog.h"

int main(int argc, char** argv) {
  if (!platform::WindowSystemAvailable()) {
    std::fputs("skarvel: the release translator is a dialog and needs a display (DISPLAY or WAYLAND_DISPLAY is not set).\n", stderr);
    return 1;
  }
  auto app = platform::ui::StartApplication(argc, argv, "Skarvel");
  platform::ui::CQtPrompts prompts;
  translators::release::CSkarvelDlg dialog;
  dialog.DoModal();
  return 0;
}
