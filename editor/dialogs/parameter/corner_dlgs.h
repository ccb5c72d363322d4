#pragma once
// The Corner dialog (angle, the two relations and a size) and the Octbias dialog (a radius), with their
// previews. One object each for the editor's run; neither uses the registry.

#include <string>

#include "editor/dialogs/parameter/preview_dialog.h"

class CCornerDlg : public CPreviewDialog {
 public:
  enum : int { kAngle = 1083, kRelation1 = 1084, kRelation2 = 1085, kSize = 1086, kSpin = 1299, kPreview = 1597 };
  explicit CCornerDlg(QWidget* parent = nullptr);
  // After OK: 90, 45 or 0 (any); the outside and outer flags; the size in um.
  int GetAngle() const { return angle_; }
  int GetOutside() const { return relation1_; }
  int GetOuter() const { return relation2_; }
  double GetSize() const { return size_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  // Reads the controls; false after the size's message (none when quiet).
  bool Read(bool quiet, int* angle, int* outside, int* outer, double* size);
  int angle_ = 90, relation1_ = 0, relation2_ = 0;
  double size_ = 0;
  int p_angle_ = 90, p_outside_ = 0, p_outer_ = 0;
  double p_size_ = 0;
};

class COctbiasDlg : public CPreviewDialog {
 public:
  enum : int { kRadius = 1300, kSpin = 1301, kPreview = 1597 };
  explicit COctbiasDlg(QWidget* parent = nullptr);
  double GetRadius() const { return radius_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  bool Read(bool quiet, double* radius);
  double radius_ = 0;
  double p_radius_ = 0;
};

// An edit box with an up-down control beside it, as the dialogs lay them out: the arrows put the
// integer part of the text plus or minus the step into the box. Returns the spin.
class QLineEdit;
namespace platform::ui {
class CSpinControl;
}
platform::ui::CSpinControl* AddSpinBuddy(platform::ui::CDialog& dialog, int spin_id, QLineEdit* buddy,
                                         const platform::ui::DlgRect& r, int first, int last, int step);
