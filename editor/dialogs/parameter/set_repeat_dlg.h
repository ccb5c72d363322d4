#pragma once
// The Set Repeat in The Object dialog: the X and Y intervals between the copies (um) and the density
// (percent) of the command that fills the last selected object with copies of the others. One object
// for the editor's run; the command presets 0, 0 and 100 before each opening, and OK closes without
// checks (the command checks). Preview shows the copies the command would add.

#include "editor/dialogs/parameter/preview_dialog.h"
#include "editor/document/doc_set_repeat.h"

class CSetRepeatDlg : public CPreviewDialog {
 public:
  enum : int { kXInterval = 1384, kYInterval = 1087, kDensity = 1088, kXSpin = 1386, kYSpin = 1387, kPreview = 1597 };
  explicit CSetRepeatDlg(QWidget* parent = nullptr);
  void SetValues(double x_interval, double y_interval, double density);
  double GetXInterval() const { return x_; }
  double GetYInterval() const { return y_; }
  double GetDensity() const { return density_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  // The three fields as numbers; false when one does not read as a number.
  bool ReadFields(double* x, double* y, double* density);
  double x_ = 0, y_ = 0, density_ = 100;
  CSetRepeatSpec preview_spec_;
};
