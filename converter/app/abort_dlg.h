#pragma once
// "Really Quit?" during a run, No the default; and the About box.

#include "platform/ui/dialog.h"

namespace converter {

class CConvertAbortDlg : public platform::ui::CDialog {
 public:
  CConvertAbortDlg();

 protected:
  bool Build() override;
};

class CAboutDlg : public platform::ui::CDialog {
 public:
  CAboutDlg();

 protected:
  bool Build() override;
};

}  // namespace converter
