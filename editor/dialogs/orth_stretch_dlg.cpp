/*
 * Runs the modeless window that feeds an X/Y displacement to the orthogonal stretch tool.
 * InstallOrthogonalStretchDialog registers a factory that creates the window for a given tool and
 * wraps it in a panel. On Stretch the two fields are read into x_ and y_, converted to database
 * units and passed to the tool. Once detached_ is set, OK and Cancel do nothing.
 */
#include "editor/dialogs/orth_stretch_dlg.h"

#include <cmath>
#include <memory>

#include "editor/dialogs/tool_dialog_panel.h"
#include "editor/tools/orth_stretch_tool.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/ui/dialog_position.h"

namespace {

constexpr const char* kSection = "OrthObjStretch";
// A displacement whose database units still fit a coordinate.
constexpr double kLimit = 2147483.0;

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

}  // namespace

COrthogonalStretchDlg::COrthogonalStretchDlg(COrthogonalStretchTool* tool, QWidget* parent)
    : CDialog(parent, "Orthogonal Object Stretch"), tool_(tool) {
  platform::ui::IgnoreEscape(*this);
}

COrthogonalStretchDlg* COrthogonalStretchDlg::CreateModeless(COrthogonalStretchTool* tool, QWidget* parent) {
  if (!tool || !parent) return nullptr;
  auto* dialog = new COrthogonalStretchDlg(tool, parent);
  if (!dialog->Create(parent)) {
    delete dialog;
    return nullptr;
  }
  platform::ui::RestorePosition(*dialog, EditorProfile(), kSection);
  return dialog;
}

// Adding 0.5 to the magnitude and then restoring the sign rounds both signs alike: 0.0625 um is
// 62.5 units and gives 63, and -0.0625 um gives -63. The input must stay within kLimit, because
// 2147483 * 1000 still fits an int32_t; DoDataExchange passes those bounds.
int32_t COrthogonalStretchDlg::ToUnits(double microns) {
  const double v = microns * 1000;
  return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

bool COrthogonalStretchDlg::Build() {
  SetDialogSize(150, 56);
  AddStatic(-1, "X (um)", {7, 9, 30, 10});
  AddEdit(kX, {40, 7, 50, 12});
  AddStatic(-1, "Y (um)", {7, 27, 30, 10});
  AddEdit(kY, {40, 25, 50, 12});
  AddButton(platform::IDOK, "Stretch", {96, 7, 47, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {96, 24, 47, 14});
  return true;
}

void COrthogonalStretchDlg::DoDataExchange(bool save) {
  ExchangeDouble(kX, x_, save, -kLimit, kLimit, "%g");
  ExchangeDouble(kY, y_, save, -kLimit, kLimit, "%g");
}

void COrthogonalStretchDlg::OnOK() {
  if (detached_ || !UpdateData(true)) return;
  // The tool does nothing for a zero displacement; the window stays open either way.
  if (tool_) tool_->Stretch(ToUnits(x_), ToUnits(y_));
}

void COrthogonalStretchDlg::OnCancel() {
  if (detached_) return;
  platform::CProfile profile = EditorProfile();
  platform::ui::SavePosition(*this, profile, kSection);
  if (!tool_) return;
  // tool_ is still read after this call, so Detach must not destroy the dialog at once.
  Detach();
  tool_->RunCancelCommand();
}

void COrthogonalStretchDlg::Detach() { DetachToolWindow(*this, &detached_); }

void InstallOrthogonalStretchDialog(QWidget* parent) {
  // The factory keeps the raw parent pointer, so the parent must outlive every use of the factory.
  CurrentOrthStretchPanelFactory() = [parent](COrthogonalStretchTool& tool) -> std::unique_ptr<COrthStretchPanel> {
    COrthogonalStretchDlg* dialog = COrthogonalStretchDlg::CreateModeless(&tool, parent);
    if (!dialog) return nullptr;
    return std::make_unique<CToolDialogPanel<COrthStretchPanel, COrthogonalStretchDlg>>(dialog);
  };
}
