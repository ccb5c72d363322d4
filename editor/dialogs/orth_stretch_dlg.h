#pragma once
// The modeless Orthogonal Object Stretch window of the orthogonal stretch tool: the displacement X and Y
// in micrometres. "Stretch" (and Enter) hands it to the tool in database units, which stretches the
// picked edges (nothing for a zero displacement); the window stays. Esc does nothing here; "Cancel"
// stores the position under "OrthObjStretch" and runs "Cancel", which ends the tool and the window.

#include <cstdint>

#include "platform/ui/dialog.h"

class COrthogonalStretchTool;

class COrthogonalStretchDlg : public platform::ui::CDialog {
 public:
  enum : int { kX = 1086, kY = 1087 };

  // Null for a null tool or parent window.
  static COrthogonalStretchDlg* CreateModeless(COrthogonalStretchTool* tool, QWidget* parent);

  double X() const { return x_; }
  double Y() const { return y_; }
  // The displacement in database units, rounded half away from zero.
  static int32_t ToUnits(double microns);
  void Detach();

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  explicit COrthogonalStretchDlg(COrthogonalStretchTool* tool, QWidget* parent);

  COrthogonalStretchTool* tool_;
  double x_ = 0, y_ = 0;
  bool detached_ = false;
};

// Registers the window as the orthogonal stretch tool's dialog.
void InstallOrthogonalStretchDialog(QWidget* parent);
