// dovrin: the Cadence translator. One dialog; the program ends when it closes.
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"
#include "translators/technology/dovrin_dialog.h"

int main(int argc, char** argv) {
  auto app = platform::ui::StartApplication(argc, argv, "Dovrin");
  platform::ui::CQtPrompts prompts;
  translators::technology::CDovrinDlg dialog;
  dialog.DoModal();
  return 0;
}
