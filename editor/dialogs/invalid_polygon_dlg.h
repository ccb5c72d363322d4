#pragma once
// The modal "Warning Message" of the commands that combine the selection when an operand polygon
// crosses or touches itself: Ignore (the default) goes on with it, Cancel stops, Stop && Select stops
// and leaves only the invalid polygons selected (the document does that, as one undo step, journaled).

#include "platform/ui/dialog.h"

class CInvalidPolygonWarningDlg : public platform::ui::CDialog {
 public:
  enum : int { kText = 1427, kStopAndSelect = 1426 };
  explicit CInvalidPolygonWarningDlg(QWidget* parent = nullptr);

  // Runs the dialog: an InvalidPolygonAnswer (1 Ignore, 2 Cancel, 3 Stop && Select); Cancel when it
  // cannot be shown.
  int Ask();

 protected:
  bool Build() override;
  void OnCommand(int id) override;
};

// Puts the dialog behind the document's invalid-polygon question (null: the frame's message box again).
void InstallInvalidPolygonWarning(QWidget* parent);
