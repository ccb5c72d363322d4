/*
 * Edits the parameters of a label tool in a modeless window and passes them to the tool while it
 * runs. values_ is the shared state: UpdateData moves it between controls and memory, LoadSettings
 * and SaveSettings between memory and the user's profile, and SetParameters hands it to the tool.
 * Display and OK read the controls first, then check and round the numbers before the tool sees
 * them. detached_ marks a window already released from its tool, after which the tool must not be
 * touched through owner_.
 */
#include "editor/dialogs/label_dlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <memory>
#include <tuple>

#include "editor/commands/command_host.h"
#include "editor/dialogs/tool_dialog_panel.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/dialog_position.h"

namespace {

constexpr const char* kSection = "LabelDialog";
constexpr const char* kJustifications[] = {"LB : Left - Bottom", "LM : Left - Middle", "LT : Left - Top",
                                           "CB : Center - Bottom", "CM : Center - Middle", "CT : Center - Top",
                                           "RB : Right - Bottom", "RM : Right - Middle", "RT : Right - Top"};

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// Rounds to six decimals by printing and parsing again, so 0.12345678 becomes 0.123457; a failed
// parse gives back the number unrounded.
double Six(double v) { return platform::ParseDouble(platform::StrFormat("%.6f", v)).value_or(v); }

// A stored real, its default when empty or not a number; `positive` also replaces a value not above 0.
double StoredReal(const platform::CProfile& profile, const char* key, double fallback, bool positive) {
  const std::string text = profile.GetString(kSection, key, platform::StrFormat("%f", fallback));
  const std::optional<double> v = text.empty() ? std::nullopt : platform::ParseDouble(text);
  if (!v) return fallback;
  // Written as a negated comparison so that a NaN takes the default as well as zero and negative
  // values.
  return positive && !(*v > 0) ? fallback : *v;
}

}  // namespace

CLabelDlg::CLabelDlg(CLabelTool* owner, CCellView* view, QWidget* parent)
    : CDialog(parent, "Label"), owner_(owner), view_(view) {}

CLabelDlg::~CLabelDlg() = default;

CLabelDlg* CLabelDlg::CreateModeless(CLabelTool* owner, CCellView* view, QWidget* parent) {
  if (!owner || !view) return nullptr;
  auto* dialog = new CLabelDlg(owner, view, parent);
  if (!dialog->Create(parent)) {
    delete dialog;
    return nullptr;
  }
  // The order matters: LoadSettings takes the layer from the combo box, which exists only after
  // Create, and UpdateData(false) then shows the loaded values. EnableWeight comes last because it
  // depends on the loaded type.
  dialog->LoadSettings();
  platform::ui::RestorePosition(*dialog, EditorProfile(), kSection);
  dialog->UpdateData(false);
  dialog->EnableWeight();
  dialog->show();
  return dialog;
}

bool CLabelDlg::Build() {
  SetDialogSize(230, 150);
  AddStatic(-1, "Label :", {7, 7, 40, 10});
  AddMultiLineEdit(kText, {7, 18, 138, 36});
  AddGroupBox(-1, "Type", {148, 5, 78, 50});
  // The buttons stand in the same order as in DoDataExchange, where their position gives
  // values_.type: 0 for a label, 1 for paths, 2 for polygons.
  for (const auto& [id, text, y] : {std::tuple{int(kLabel), "Label", 16}, std::tuple{int(kToPath), "Label to Path", 28},
                                    std::tuple{int(kToPolygon), "Label to Polygon", 40}}) {
    QRadioButton* r = AddRadio(id, text, {152, y, 73, 10});
    // The controls are read first because EnableWeight looks at values_.type, not at the buttons.
    connect(r, &QRadioButton::clicked, this, [this] {
      UpdateData(true);
      EnableWeight();
    });
  }
  AddStatic(-1, "Layer :", {7, 62, 50, 10});
  auto* layer = AddComboBox(kLayer, {60, 60, 97, 120}, true);
  if (CCommandHost* host = CommandHost())
    if (CCommandLayerPane* pane = host->GetLayerPane()) {
      // The first empty slot name ends the list, even if later slots have names.
      for (int i = 0; i < pane->LayerSlots() && !pane->LayerName(i).empty(); ++i)
        layer->addItem(QString::fromStdString(pane->LayerName(i)));
      const std::string current = pane->GetCurrentLayerName();
      if (!current.empty()) layer->setEditText(QString::fromStdString(current));
    }
  AddStatic(-1, "Rotation :", {7, 78, 50, 10});
  AddEdit(kRotation, {60, 76, 60, 12});
  AddStatic(-1, "Justification :", {7, 94, 50, 10});
  auto* just = AddComboBox(kJustification, {60, 92, 97, 120}, true);
  for (const char* j : kJustifications) just->addItem(j);
  AddStatic(-1, "Scale:", {7, 110, 50, 10});
  AddEdit(kScale, {60, 108, 60, 12});
  AddStatic(kWeightLabel, "Weight :", {7, 126, 50, 10});
  AddEdit(kWeight, {60, 124, 60, 12});
  AddButton(kDisplay, "Display (Update)", {163, 76, 62, 14});
  AddButton(platform::IDOK, "OK", {163, 108, 62, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {163, 124, 62, 14});
  return true;
}

void CLabelDlg::DoDataExchange(bool save) {
  ExchangeText(kText, values_.text, save);
  ExchangeRadio({kLabel, kToPath, kToPolygon}, values_.type, save);
  ExchangeText(kLayer, values_.layer, save);
  // The wide limits let zero and negative numbers through; for scale and weight ReadPositive
  // refuses them afterwards.
  ExchangeDouble(kRotation, values_.rotation, save, -1e9, 1e9, "%.6f");
  ExchangeText(kJustification, values_.justification, save);
  ExchangeDouble(kScale, values_.scale, save, -1e9, 1e9, "%.6f");
  ExchangeDouble(kWeight, values_.weight, save, -1e9, 1e9, "%.6f");
}

void CLabelDlg::LoadSettings() {
  const platform::CProfile profile = EditorProfile();
  const int64_t type = profile.GetInt(kSection, "LabelType", 0);
  // A stored type outside 0 to 2, such as 3, falls back to 0, so the radio group gets a button it
  // has.
  values_.type = type >= 0 && type <= 2 ? int(type) : 0;
  values_.rotation = StoredReal(profile, "Rotation", 0, false);
  values_.justification = profile.GetString(kSection, "Justification", "LB");
  if (values_.justification.empty()) values_.justification = "LB";
  values_.scale = StoredReal(profile, "Scale", 1, true);
  values_.weight = StoredReal(profile, "Weight", 1, true);
  values_.text = "Label";
  // The layer comes from the combo box, which Build set to the pane's current layer, so a new
  // window follows the pane and not the previous use.
  values_.layer = ItemText(kLayer);
}

// Writes values_ as it stands without reading the controls, so callers that want the latest input
// call UpdateData(true) first. The reals are written with six decimals, the same precision
// RoundValues leaves.
void CLabelDlg::SaveSettings() {
  platform::CProfile profile = EditorProfile();
  platform::ui::SavePosition(*this, profile, kSection);
  profile.WriteInt(kSection, "LabelType", values_.type);
  profile.WriteString(kSection, "Layer", values_.layer);
  profile.WriteString(kSection, "Rotation", platform::StrFormat("%f", values_.rotation));
  profile.WriteString(kSection, "Justification", values_.justification);
  profile.WriteString(kSection, "Scale", platform::StrFormat("%f", values_.scale));
  profile.WriteString(kSection, "Weight", platform::StrFormat("%f", values_.weight));
}

void CLabelDlg::EnableWeight() {
  const bool on = values_.type == 1 || values_.type == 2;
  EnableItem(kWeight, on);
  EnableItem(kWeightLabel, on);
}

// The view may have moved on to another tool while this modeless window stayed open; parameters go
// to owner_ only while it is still the view's tool.
bool CLabelDlg::ToolIsCurrent() const {
  return !detached_ && view_ && owner_ && view_->Tool() == owner_;
}

// Works on values_, so UpdateData(true) has to come before it. The first bad number gets a message
// and ends the check.
bool CLabelDlg::ReadPositive() {
  if (!(values_.scale > 0)) {
    platform::ShowMessageBox("Scale must be larger than 0.");
    return false;
  }
  if (!(values_.weight > 0)) {
    platform::ShowMessageBox("Weight must be larger than 0.");
    return false;
  }
  return true;
}

void CLabelDlg::RoundValues() {
  values_.rotation = Six(values_.rotation);
  values_.scale = Six(values_.scale);
  values_.weight = Six(values_.weight);
}

// Updates the tool and redraws without saving settings or closing the window, so values can be
// tried repeatedly.
void CLabelDlg::OnDisplay() {
  if (!UpdateData(true) || !ReadPositive()) return;
  RoundValues();
  if (!ToolIsCurrent()) return;
  owner_->SetParameters(values_);
  view_->Redraw(false);
}

void CLabelDlg::OnOK() {
  if (!UpdateData(true)) return;
  // The trimmed view serves only the test for blank text; values_.text keeps its surrounding
  // spaces and line breaks when it goes to the tool.
  std::string_view text = values_.text;
  while (!text.empty() && std::string_view(" \t\r\n").find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  // Returns nothing, so "return stop(...)" shows the message and leaves OnOK with the window still
  // open and nothing saved.
  const auto stop = [](const char* message) {
    platform::ShowMessageBox(message, "", platform::MessageIcon::kStop);
  };
  if (text.empty()) return stop("Label name is not specified.");
  if (ItemAs<QComboBox>(kLayer)->findText(QString::fromStdString(values_.layer), Qt::MatchExactly) < 0)
    return stop("Layer is not found.");
  const std::string& j = values_.justification;
  // Only the first two characters count, so both a typed "LB" and the list entry "LB : Left -
  // Bottom" pass, while "BL" fails because B is not a horizontal letter.
  if (j.size() < 2 || std::string_view("LCR").find(j[0]) == std::string_view::npos ||
      std::string_view("BMT").find(j[1]) == std::string_view::npos)
    return stop("Invalid justification");
  if (!ReadPositive()) return;
  RoundValues();
  // Puts the rounded numbers back into the fields, so the window shows what the tool receives.
  UpdateData(false);
  SaveSettings();
  // Read before ConfirmParameters, since placing the label can end the tool and the clicked point
  // would no longer tell which case this was.
  const bool pending = view_ && view_->GetReferencePoint().x != kNoReferencePoint;
  if (ToolIsCurrent()) {
    owner_->SetParameters(values_);
    // With a point already clicked the tool places the label there and ends.
    owner_->ConfirmParameters(false);
  }
  // Ending the tool can already have detached this window; hiding it or cancelling again would
  // then be wrong.
  if (detached_) return;
  if (!pending) {
    hide();
    return;
  }
  CCommandHost* host = CommandHost();
  if (!host || !host->GetInterpreter()) return;
  Detach();
  CMouseTool::RunCancel();
}

void CLabelDlg::OnCancel() {
  CCommandHost* host = CommandHost();
  if (!host || !host->GetInterpreter()) return;
  // The result is ignored on purpose of leaving: a field that cannot be read must not keep Cancel
  // from ending the tool.
  UpdateData(true);
  SaveSettings();
  if (view_) view_->Redraw(false);
  Detach();
  CMouseTool::RunCancel();
}

void CLabelDlg::OnCommand(int id) {
  if (id == kDisplay) return OnDisplay();
  CDialog::OnCommand(id);
}

void CLabelDlg::Detach() {
  // Saving comes before the release because SavePosition needs the window, and the flag keeps a
  // repeated call from saving again.
  if (!detached_) SaveSettings();
  DetachToolWindow(*this, &detached_);
}

void InstallLabelDialog(QWidget* parent) {
  CurrentLabelPanelFactory() = [parent](CLabelTool& tool) -> std::unique_ptr<CLabelPanel> {
    CLabelDlg* dialog = CLabelDlg::CreateModeless(&tool, tool.View(), parent);
    if (!dialog) return nullptr;
    // The tool gets the loaded values before the panel is returned, so tool and window agree from
    // the start. A failed creation gives a null panel and leaves the tool's parameters alone.
    tool.SetParameters(dialog->Values());
    return std::make_unique<CToolDialogPanel<CLabelPanel, CLabelDlg>>(dialog);
  };
}
