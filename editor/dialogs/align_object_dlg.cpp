/*
 * Lets the user pick an alignment type and a spacing in a modeless window and passes both to the
 * align tool, which does the work. A change of type goes to the tool at once through HandValues,
 * and Align hands the values over again before it runs. The installed factory creates the window,
 * gives the tool the restored type and wraps the window in a panel. HandValues and OnAlign do
 * nothing once detached_ is set.
 */
#include "editor/dialogs/align_object_dlg.h"

#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "editor/commands/command_host.h"
#include "editor/dialogs/tool_dialog_panel.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/ui/dialog_position.h"

namespace {

constexpr const char* kSection = "AlignObjectDialog";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

}  // namespace

CAlignObjectDlg::CAlignObjectDlg(CAlignObjectTool* owner, CCellView* view, QWidget* parent)
    : CDialog(parent, "Align Object"), owner_(owner), view_(view) {
  platform::ui::IgnoreEscape(*this);
}

CAlignObjectDlg* CAlignObjectDlg::CreateModeless(CAlignObjectTool* owner, CCellView* view, QWidget* parent) {
  if (!owner || !view) return nullptr;
  auto* dialog = new CAlignObjectDlg(owner, view, parent);
  if (!dialog->Create(parent)) {
    delete dialog;
    return nullptr;
  }
  const platform::CProfile profile = EditorProfile();
  platform::ui::RestorePosition(*dialog, profile, kSection);
  const int64_t type = profile.GetInt(kSection, "AlignType", 0);
  // A stored type outside 0 to 7 falls back to 0, "to Top", so type_ stays a valid position in
  // kTypes.
  dialog->type_ = type >= 0 && type <= 7 ? int(type) : 0;
  dialog->UpdateData(false);
  dialog->EnableItem(kSpacing, dialog->type_ >= 6);
  view->Redraw(false);
  return dialog;
}

bool CAlignObjectDlg::Build() {
  SetDialogSize(200, 150);
  AddGroupBox(-1, "Align", {7, 5, 186, 82});
  const char* const texts[8] = {"to Top", "to Left", "to Right", "to Bottom", "to Horizontal Center Line",
                                "to Vertical Center Line", "to Horizontal", "to Vertical"};
  for (int i = 0; i < 8; ++i) {
    // The first six buttons stand 11 units apart from y 16, so the sixth is at 71; the two spacing
    // types go to 100 and 111, inside the Spacing group.
    const int y = i < 6 ? 16 + 11 * i : 100 + 11 * (i - 6);
    QRadioButton* r = AddRadio(kTypes[i], texts[i], {14, y, i < 6 ? 120 : 80, 10});
    connect(r, &QRadioButton::clicked, this, [this] { TypeChanged(); });
  }
  AddGroupBox(-1, "Spacing", {7, 89, 186, 36});
  AddEdit(kSpacing, {100, 100, 60, 12});
  AddStatic(-1, "um", {163, 102, 20, 10});
  AddButton(kAlign, "Align", {86, 130, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {143, 130, 50, 14});
  return true;
}

void CAlignObjectDlg::DoDataExchange(bool save) {
  ExchangeRadio({kTypes[0], kTypes[1], kTypes[2], kTypes[3], kTypes[4], kTypes[5], kTypes[6], kTypes[7]}, type_, save);
  ExchangeDouble(kSpacing, spacing_, save, -1e12, 1e12, "%g");
}

void CAlignObjectDlg::HandValues() {
  if (detached_ || !owner_) return;
  // Starts from the tool's own values so that whatever else they hold is kept.
  CAlignValues v = owner_->Values();
  v.mode = type_;
  v.spacing = spacing_;
  owner_->SetParameters(v);
}

void CAlignObjectDlg::TypeChanged() {
  UpdateData(true);
  EnableItem(kSpacing, type_ == 6 || type_ == 7);
  HandValues();
  if (view_) view_->Redraw(false);
}

int CAlignObjectDlg::OnAlign() {
  CCommandHost* host = CommandHost();
  if (detached_ || !owner_ || !host || !host->GetInterpreter()) return 0;
  // A reference point already picked in the view will do even when the tool has no reference
  // object.
  const bool pending = view_ && view_->GetReferencePoint().x != kNoReferencePoint;
  if (!pending && !owner_->Reference()) return 0;
  if (!UpdateData(true)) return 0;
  // The tool aligns by its own parameters, so a spacing typed since the last change of type must
  // reach it first.
  HandValues();
  // The tool builds the line (nothing for a negative spacing) and keeps the type under "AlignType".
  return owner_->Align();
}

// Enter presses the default button, which is Align: one line per key press.
void CAlignObjectDlg::OnOK() {}

void CAlignObjectDlg::OnCancel() {
  CCommandHost* host = CommandHost();
  if (!host || !host->GetInterpreter()) return;
  platform::CProfile profile = EditorProfile();
  // The position is saved while the window is still attached, and the tool is cancelled only after
  // Detach.
  platform::ui::SavePosition(*this, profile, kSection);
  if (view_) view_->Redraw(false);
  Detach();
  CMouseTool::RunCancel();
}

void CAlignObjectDlg::OnCommand(int id) {
  if (id == kAlign) {
    OnAlign();
    return;
  }
  CDialog::OnCommand(id);
}

void CAlignObjectDlg::Detach() { DetachToolWindow(*this, &detached_); }

void InstallAlignObjectDialog(QWidget* parent) {
  CurrentAlignPanelFactory() = [parent](CAlignObjectTool& tool) -> std::unique_ptr<CAlignPanel> {
    CAlignObjectDlg* dialog = CAlignObjectDlg::CreateModeless(&tool, tool.View(), parent);
    if (!dialog) return nullptr;
    CAlignValues v = tool.Values();
    v.mode = dialog->AlignType();
    // Matches the zero spacing a new window shows, so none is carried over from earlier use of the
    // tool.
    v.spacing = 0;
    tool.SetParameters(v);
    return std::make_unique<CToolDialogPanel<CAlignPanel, CAlignObjectDlg>>(dialog);
  };
}
