/*
 * Runs the fillet tool's modeless window: it loads the stored values into the controls, passes
 * each edit on to the tool, and turns Apply All into one echoed Fillet line. InstallFilletDialog
 * registers the factory that builds the window and wraps it in a panel for the tool. TakeValues
 * moves the controls into values_ and hands them to the tool while the view still holds it. An
 * accepted Apply All, Close and cancel end in OnClose, which saves position and values, detaches
 * the window and only then runs the cancel that ends the tool.
 */
#include "editor/dialogs/fillet_dlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <memory>
#include <optional>
#include <tuple>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/dialogs/tool_dialog_panel.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/dialog_position.h"

namespace {

constexpr const char* kSection = "Fillet";
// In micrometres; the checked exchange and the typing path share it, so both refuse the same
// radii.
constexpr double kMaxRadius = 1000000;

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

bool HasInterpreter() {
  CCommandHost* host = CommandHost();
  return host && host->GetInterpreter();
}

class CFilletDialogPanel : public CToolDialogPanel<CFilletPanel, CFilletDlg> {
 public:
  using CToolDialogPanel::CToolDialogPanel;
  bool HasWindow() const override { return Window() && Window()->IsWindowCreated(); }
  void DisableApplyAll() override {
    if (Window()) Window()->DisableApplyAll();
  }
};

}  // namespace

CFilletDlg::CFilletDlg(CFilletTool* tool, CCellView* view, QWidget* parent)
    : CDialog(parent, "Fillet / Chamfer"), tool_(tool), view_(view) {}

// window_created_ is set last, so OnAllPreview and DisableApplyAll do nothing while the window is
// being set up. When Create fails the dialog is deleted here and the caller gets null.
CFilletDlg* CFilletDlg::CreateModeless(CFilletTool* tool, CCellView* view, QWidget* parent) {
  if (!tool || !view) return nullptr;
  auto* dialog = new CFilletDlg(tool, view, parent);
  dialog->values_ = FilletProfileValues();
  if (!dialog->Create(parent)) {
    delete dialog;
    return nullptr;
  }
  platform::ui::RestorePosition(*dialog, EditorProfile(), kSection);
  dialog->UpdateData(false);
  dialog->ShowType();
  dialog->window_created_ = true;
  return dialog;
}

bool CFilletDlg::Build() {
  SetDialogSize(203, 90);
  AddGroupBox(-1, "Type", {7, 5, 80, 40});
  for (const auto& [id, text, y] : {std::tuple{int(kCurve), "curve", 17}, std::tuple{int(kLine), "line", 30}}) {
    QRadioButton* r = AddRadio(id, text, {14, y, 60, 10});
    // The type is taken first because ShowType picks the label and the count's state from
    // values_.type.
    connect(r, &QRadioButton::clicked, this, [this] {
      TakeValues(false);
      ShowType();
    });
  }
  AddStatic(kRadiusLabel, "Radius (um)", {7, 52, 80, 10});
  QLineEdit* radius = AddEdit(kRadius, {90, 50, 50, 12});
  connect(radius, &QLineEdit::textEdited, this, [this] { TakeValues(false); });
  AddStatic(-1, "Number of Vertices", {7, 70, 80, 10});
  QLineEdit* count = AddEdit(kVertices, {90, 68, 50, 12});
  // Only digits can be typed, but an empty or too small number still gets through, so that "32"
  // can be typed by way of "3". The range 4 to 10000 is checked in TakeValues.
  count->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), count));
  connect(count, &QLineEdit::textEdited, this, [this] { TakeValues(false); });
  AddButton(kApplyAll, "Apply &All", {146, 7, 50, 14}, true);
  AddButton(kClose, "&Close", {146, 24, 50, 14});
  AddButton(kAllPreview, "All Preview", {146, 41, 50, 14});
  return true;
}

void CFilletDlg::DoDataExchange(bool save) {
  if (save)
    ExchangeDouble(kRadius, values_.radius, true, 0, kMaxRadius);
  else
    SetItemText(kRadius, FormatMicrons(values_.radius));
  ExchangeRadio({kCurve, kLine}, values_.type, save);
  ExchangeInt(kVertices, values_.vertices, save, 4, 10000);
}

void CFilletDlg::ShowType() {
  SetItemText(kRadiusLabel, values_.type == 1 ? "Distance (um)" : "Radius (um)");
  EnableItem(kVertices, values_.type != 1);
}

// Without report each field is taken on its own: radius "2.5" with count "3" stores 2.5, keeps the
// old count and answers false. The tool is given values_ even when the answer is false.
bool CFilletDlg::TakeValues(bool report) {
  if (detached_) return false;
  bool ok = true;
  if (report) {
    ok = UpdateData(true);
  } else {
    // While typing, a field that does not read yet keeps the last good value; no box interrupts.
    const std::optional<double> r = platform::ParseDouble(ItemText(kRadius));
    if (r && *r >= 0 && *r <= kMaxRadius) values_.radius = *r; else ok = false;
    const std::optional<int32_t> n = platform::ParseInt32(ItemText(kVertices));
    if (n && *n >= 4 && *n <= 10000) values_.vertices = *n; else ok = false;
    auto* line = ItemAs<QRadioButton>(kLine);
    values_.type = line && line->isChecked() ? 1 : 0;
  }
  if (tool_ && ToolIsCurrent()) tool_->SetParameters(values_);
  return ok;
}

bool CFilletDlg::ToolIsCurrent() const {
  // The comparison with the view's tool comes before Mode(), so tool_ is dereferenced only while
  // the view still holds it.
  return view_ && tool_ && view_->Tool() == tool_ && tool_->Mode() == kModeFillet;
}

void CFilletDlg::OnAllPreview() {
  if (detached_ || !window_created_ || !ToolIsCurrent()) return;
  tool_->SetPreviewAll(true);
}

int CFilletDlg::OnApplyAll() {
  if (detached_ || !view_ || !HasInterpreter() || !apply_all_enabled_) return 0;
  if (!TakeValues(true)) return 0;
  CCommand line;
  line.SetName("Fillet");
  line.AddArg("All");
  line.AddArg(FormatMicrons(values_.radius));
  line.AddArg(platform::StrFormat("%d", values_.vertices));
  line.AddArg(values_.type == 1 ? "line" : "curve");
  line.AddArg("Dialog");
  // The selection stays in the cell for the tool's whole life, so the line works on it as it stands.
  const int result = CMouseTool::IssueCommand(line, CMouseTool::EchoLine(line));
  // Closing comes after the line has run, because OnClose ends the tool whose selection the line
  // works on.
  OnClose();
  return result;
}

void CFilletDlg::OnClose() {
  if (detached_ || !HasInterpreter()) return;
  // Picks up the last typed values without a message; a field that does not read is saved with its
  // last good value.
  TakeValues(false);
  platform::CProfile profile = EditorProfile();
  platform::ui::SavePosition(*this, profile, kSection);
  profile.WriteInt(kSection, "Type", values_.type);
  profile.WriteString(kSection, "Radius", platform::StrFormat("%f", values_.radius));
  profile.WriteInt(kSection, "NumberofVertices", values_.vertices);
  if (view_) view_->Redraw(false);
  // The window counts as gone and is detached before the cancel runs, so a close request that
  // comes back during RunCancel finds nothing left to do.
  window_created_ = false;
  Detach();
  CMouseTool::RunCancel();
}

void CFilletDlg::DisableApplyAll() {
  if (!window_created_ || !apply_all_enabled_) return;
  EnableItem(kApplyAll, false);
  EnableItem(kAllPreview, false);
  // The flag also stops OnApplyAll when it is called without the button.
  apply_all_enabled_ = false;
}

// Enter presses the default button, "Apply &All", which reaches OnCommand.
void CFilletDlg::OnOK() {}

void CFilletDlg::OnCancel() { OnClose(); }

void CFilletDlg::OnCommand(int id) {
  switch (id) {
    case kApplyAll: OnApplyAll(); return;
    case kAllPreview: OnAllPreview(); return;
    case kClose: OnClose(); return;
    default: CDialog::OnCommand(id);
  }
}

void CFilletDlg::Detach() { DetachToolWindow(*this, &detached_); }

void InstallFilletDialog(QWidget* parent) {
  // The factory keeps the bare parent pointer, so parent must outlive the registration.
  CurrentFilletPanelFactory() = [parent](CFilletTool& tool) -> std::unique_ptr<CFilletPanel> {
    CFilletDlg* dialog = CFilletDlg::CreateModeless(&tool, tool.View(), parent);
    if (!dialog) return nullptr;
    // The tool read the same "Fillet" values when it started.
    return std::make_unique<CFilletDialogPanel>(dialog);
  };
}
