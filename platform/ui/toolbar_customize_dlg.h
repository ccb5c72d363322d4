#pragma once
// The toolbar customisation dialog over a toolbar set: the commands by category, the bars and their
// buttons; buttons are added before the chosen one (at the end when none is chosen), removed, and
// separated; a bar is reset; user toolbars are made, renamed and deleted by the name typed. The look
// options (menu shadows, text labels, the 2000 look, menu animations) take effect as they are changed.

#include "platform/ui/dialog.h"
#include "platform/ui/toolbar_set.h"

namespace platform::ui {

class CToolbarCustomizeDlg : public CDialog {
 public:
  enum Control : int {
    kCategory = 1001,
    kCommands = 1002,
    kBar = 1003,
    kButtons = 1004,
    kName = 1005,
    kAdd = 1010,
    kRemove = 1011,
    kSeparator = 1012,
    kReset = 1013,
    kNew = 1014,
    kRename = 1015,
    kDelete = 1016,
    kMenuShadows = 1020,
    kTextLabels = 1021,
    kLook2000 = 1022,
    kMenuAnimation = 1023,
  };

  CToolbarCustomizeDlg(CToolbarSet* set, QWidget* parent = nullptr);

  // For the modal hook: choose a row of a list or combo (-1 none).
  void Choose(int id, int row);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void FillCommands();
  void FillBars(QToolBar* select);
  void FillButtons();
  QToolBar* ChosenBar() const;
  int ChosenUserSlot() const;
  void TakeLook();

  CToolbarSet* set_;
};

}  // namespace platform::ui
