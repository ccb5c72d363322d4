// skarvel: the release translator. One dialog; the program ends when it closes.
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"
#include "translators/release/skarvel_dialog.h"

int main(int argc, char** argv) {
  auto app = platform::ui::StartApplication(argc, argv, "Skarvel");
  platform::ui::CQtPrompts prompts;
  translators::release::CSkarvelDlg dialog;
  dialog.DoModal();
  return 0;
}
