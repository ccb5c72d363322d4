#pragma once
// The Rotate dialog (an angle) and the Reflect dialog (an axis), with their previews. One object each
// for the editor's run, so the last values show again; neither uses the registry.

#include <string>

#include "editor/dialogs/parameter/preview_dialog.h"

class CRotateDlg : public CPreviewDialog {
 public:
  enum : int { kAngle = 1137, kPreview = 1597 };
  explicit CRotateDlg(QWidget* parent = nullptr);
  // The angle OK accepted (degrees).
  double GetAngle() const { return angle_; }
  const std::string& AngleText() const { return angle_text_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  std::string angle_text_ = "90.000000";
  double angle_ = 90;
  double preview_angle_ = 90;
};

class CReflectDlg : public CPreviewDialog {
 public:
  enum : int { kX = 1138, kY = 1139, kZ = 1140, kPreview = 1597 };
  explicit CReflectDlg(QWidget* parent = nullptr);
  char GetAxis() const { return axis_; }

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  char axis_ = 'X';
};
