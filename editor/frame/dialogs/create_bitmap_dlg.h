#pragma once
// Create Bitmap: what a capture of the cell window shows (background, fills, line colours, errors,
// rulers), whether it covers the whole window or an area the user drags, and whether it goes to the
// clipboard or a BMP file. The choices persist in the profile section "CreateBitmap". Capture ends the
// dialog with kCapture after the choices are written; a file name without ".bmp" keeps it open.

#include <string>

#include "editor/commands/view_output.h"
#include "platform/ui/dialog.h"

class CCommandDialogs;

class CCreateBitmapDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kBackground = 1228, kLineColour = 1229, kFill = 1230, kClipboard = 1231, kBitmapFile = 1232,
    kErrors = 1233, kFullScreen = 1234, kDesignatedArea = 1235, kFileName = 1086, kBrowse = 1217,
    kCapture = 1226, kCancel = 1161, kRulers = 1590
  };
  static constexpr const char* kSection = "CreateBitmap";

  explicit CCreateBitmapDlg(QWidget* parent = nullptr) : CDialog(parent, "Create Bitmap") {}
  // 1 hides the error and ruler choices (their stored values still load and save).
  void SetMode(int mode) { mode_ = mode; }
  const BitmapCaptureChoices& Choices() const { return choices_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;

 private:
  void OnCapture();
  void OnBrowse();

  int mode_ = 0;
  BitmapCaptureChoices choices_;
};

// Installs the dialog under "CreateBitmap": args[0] "1" opens it in mode 1; on Capture the answer is
// ok with the BitmapCaptureChoices in extra.
void InstallCreateBitmapDialog(CCommandDialogs& dialogs, QWidget* parent);
