#pragma once
// The Size dialog: grow or shrink the selected objects by a distance (um), by a percentage (equal, or
// apart in x and y) or to an area, with its preview and the read-out of the one selected object's
// result. One object for the editor's run; "OptionSizeSelection" keeps the unit, the equal mode and
// the undersize choice across runs (written by OK only). Each unit remembers its last amount while the
// dialog is open: 0 um, 100 %, the selected object's area.

#include <string>

#include "editor/dialogs/parameter/preview_dialog.h"

class CSizeDlg : public CPreviewDialog {
 public:
  enum : int {
    kX = 1146, kXSpin = 1145, kY = 1089, kYSpin = 1152, kUnit = 1147, kEqual = 1083, kXLabel = 1297,
    kUndersize = 1353, kReadoutBox = 1410, kReadout = 1411, kPreview = 1597
  };
  explicit CSizeDlg(QWidget* parent = nullptr);

  // The x amount: um and area as typed, a factor for percent (x 0.01); the same for y.
  double GetXAmount() const;
  double GetYAmount() const;
  // 0 um, 2 area, 1 otherwise (percent).
  int GetMode() const;
  int IsEqual() const { return equal_; }
  const std::string& Unit() const { return unit_; }
  // Reads the amounts and fills the read-out (the edits call it while typing).
  void UpdateReadout();

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  // The OK table's checks on the edits' values; the first failure shows its message (unless quiet)
  // and focuses its edit.
  bool Check(bool quiet);
  bool ReadAmounts(bool quiet);
  void SwitchUnit(bool seed);
  void SwitchEqual();
  void ShowAmounts();
  void EnableUndersize();
  double& Remembered(const std::string& unit);

  std::string unit_ = "um";
  double x_ = 0, y_ = 0;
  int undersize_ = 0;
  int equal_ = 1;
  int live_readout_ = 1;
  double remember_um_ = 0, remember_percent_x_ = 100, remember_percent_y_ = 100, remember_area_ = 0;
};
