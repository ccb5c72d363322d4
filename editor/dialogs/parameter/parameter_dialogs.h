#pragma once
// The editor's parameter dialogs behind the command dialog seam: one object of each dialog for the
// editor's run (so each shows its last values again), made when the frame installs its dialogs and
// freed with them; they have no parent window, so they outlive the frame's widgets safely. Each call
// runs its dialog modally and fills the command's values; the dialogs made per opening (Remove
// Unnecessary Vertices, Reduce Vertices) and the size questions open over `parent`.

#include <memory>

#include "editor/commands/command_dialogs.h"

class QWidget;
class CSizeDlg;
class CRotateDlg;
class CReflectDlg;
class CCornerDlg;
class COctbiasDlg;
class CPathWidthDlg;
class CRepeatDlg;
class CSetRepeatDlg;

class CParameterDialogs : public CCommandDialogs {
 public:
  explicit CParameterDialogs(QWidget* parent);
  ~CParameterDialogs() override;

  DialogAnswer Size(SizeDialogValues* v) override;
  DialogAnswer Rotate(RotateDialogValues* v) override;
  DialogAnswer Reflect(ReflectDialogValues* v) override;
  DialogAnswer Corner(CornerDialogValues* v) override;
  DialogAnswer Octbias(OctbiasDialogValues* v) override;
  DialogAnswer RemoveVertices() override;
  DialogAnswer SetRepeat(SetRepeatDialogValues* v) override;
  // The array distances are the selection's size; a reference point is the circle's centre.
  DialogAnswer Repeat(RepeatDialogValues* v) override;
  DialogAnswer PathWidth(PathWidthDialogValues* v) override;
  DialogAnswer ReduceVertices(ReduceVerticesDialogValues* v) override;

  CSizeDlg& SizeDialog() { return *size_; }
  CRotateDlg& RotateDialog() { return *rotate_; }
  CReflectDlg& ReflectDialog() { return *reflect_; }
  CCornerDlg& CornerDialog() { return *corner_; }
  COctbiasDlg& OctbiasDialog() { return *octbias_; }
  CRepeatDlg& RepeatDialog() { return *repeat_; }
  CPathWidthDlg& PathWidthDialog() { return *path_width_; }
  CSetRepeatDlg& SetRepeatDialog() { return *set_repeat_; }

 private:
  std::unique_ptr<CSizeDlg> size_;
  std::unique_ptr<CRotateDlg> rotate_;
  std::unique_ptr<CReflectDlg> reflect_;
  std::unique_ptr<CCornerDlg> corner_;
  std::unique_ptr<COctbiasDlg> octbias_;
  std::unique_ptr<CRepeatDlg> repeat_;
  std::unique_ptr<CPathWidthDlg> path_width_;
  std::unique_ptr<CSetRepeatDlg> set_repeat_;
  QWidget* parent_;
  CCommandDialogs* previous_ = nullptr;
};

// The installed parameter dialogs, or null.
CParameterDialogs* ParameterDialogs();
