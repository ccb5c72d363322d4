#pragma once
// The modal Density dialog: the share of the edit cell's extent that its shapes cover, for all objects,
// the selection or one layer, recomputed on every change of the target, the layer or the overlap box.

#include <string>

#include "platform/ui/dialog.h"

class CDensityDlg : public platform::ui::CDialog {
 public:
  enum : int { kTarget = 1083, kLayer = 1084, kOnce = 1586, kDensity = 1588, kCount = 1589 };

  explicit CDensityDlg(QWidget* parent = nullptr);

  // Reads the controls and asks the active document; the shown values stay when it refuses.
  void Recompute();

 protected:
  bool Build() override;
  bool OnInitDialog() override;

 private:
  void Changed();
};
