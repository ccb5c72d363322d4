/*
 * Offers the same layer names in three lists and turns the choice into the words of a command
 * line. Each opening takes a fresh copy of the layer names, and the chosen rows are positions in
 * that copy, so the lists and the copy must keep the same order. Members are loaded from the
 * profile, pushed to the controls, and read back when OK is pressed; only then are the flags and
 * the operation stored. The words are built from the members, so they are meaningful after OK.
 */
#include "editor/dialogs/layer/layer_operation_dlg.h"

#include "editor/dialogs/layer/layer_pane_rows.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/ui/controls.h"

namespace {

constexpr const char* kSection = "LayerOperation";

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

int Flag(int64_t v) { return v ? 1 : 0; }

}  // namespace

CLayerOperationDlg::CLayerOperationDlg(QWidget* parent) : CDialog(parent, "Layer Operation") {}

// The word order must match the radio order in DoDataExchange, since both use the same index: 3
// gives MINUS. Any index outside 0 to 3 gives XOR.
const char* CLayerOperationDlg::OperationWord(int operation) {
  static const char* const kWords[] = {"XOR", "AND", "OR", "MINUS"};
  return operation >= 0 && operation <= 3 ? kWords[operation] : "XOR";
}

bool CLayerOperationDlg::Build() {
  SetDialogSize(300, 150);
  const struct {
    int id;
    const char* title;
    int x;
  } lists[] = {{kLayer1, "Layer 1", 7}, {kLayer2, "Layer 2", 105}, {kOutput, "Output Layer", 203}};
  for (const auto& l : lists) {
    AddStatic(-1, l.title, {l.x, 5, 90, 10});
    AddWidget(l.id, new platform::ui::CListBox(nullptr, 16, false), {l.x, 16, 90, 90});
  }
  AddCheckBox(kKeep1, "Keep Source", {7, 110, 90, 10});
  AddCheckBox(kKeep2, "Keep Source", {105, 110, 90, 10});
  AddGroupBox(-1, "Operation", {7, 123, 188, 22});
  const struct {
    int id;
    const char* text;
    int x;
    int width;
  } operations[] = {{kXor, "&XOR", 12, 40}, {kAnd, "&AND", 54, 40}, {kOr, "&OR", 96, 36}, {kMinus, "&MINUS", 134, 56}};
  for (const auto& o : operations) AddRadio(o.id, o.text, {o.x, 132, o.width, 10});
  AddButton(platform::IDOK, "OK", {203, 112, 44, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {250, 112, 44, 14});
  return true;
}

bool CLayerOperationDlg::OnInitDialog() {
  // Rows left from an earlier opening would otherwise stay in front of the new ones and shift
  // every position.
  names_.clear();
  for (const LayerPaneRow& r : LayerPaneRows()) names_.push_back(r.name);
  for (int id : {int(kLayer1), int(kLayer2), int(kOutput)}) {
    auto* list = ItemAs<platform::ui::CListBox>(id);
    platform::ui::RedrawSuspender hold(list);
    list->clear();
    for (const std::string& name : names_) list->AddRow(name);
  }
  const int n = int(names_.size());
  layer1_ = layer2_ = n > 0 ? 0 : -1;
  const int current = LayerPaneCurrentRow();
  // With five layers, a current row of 2 is kept and a current row of -1 becomes 0; with no layers
  // the output is -1.
  output_ = n == 0 ? -1 : current >= 0 && current < n ? current : 0;
  const platform::CProfile profile = EditorProfile();
  keep1_ = Flag(profile.GetInt(kSection, "Layer1Keep", 0));
  keep2_ = Flag(profile.GetInt(kSection, "Layer2Keep", 0));
  const int64_t operation = profile.GetInt(kSection, "OperationType", 0);
  // The range is checked on the 64-bit value before it is narrowed, so a huge stored number cannot
  // wrap into a valid operation. A stored 7 becomes 0, XOR.
  operation_ = operation >= 0 && operation <= 3 ? int(operation) : 0;
  return UpdateData(false);
}

void CLayerOperationDlg::DoDataExchange(bool save) {
  ExchangeIndex(kLayer1, layer1_, save);
  ExchangeIndex(kLayer2, layer2_, save);
  ExchangeIndex(kOutput, output_, save);
  ExchangeCheck(kKeep1, keep1_, save);
  ExchangeCheck(kKeep2, keep2_, save);
  ExchangeRadio({kXor, kAnd, kOr, kMinus}, operation_, save);
}

void CLayerOperationDlg::OnOK() {
  // A failed exchange returns before anything is written or closed.
  if (!UpdateData(true)) return;
  if (operation_ < 0) operation_ = 0;
  platform::CProfile profile = EditorProfile();
  profile.WriteInt(kSection, "Layer1Keep", keep1_);
  profile.WriteInt(kSection, "Layer2Keep", keep2_);
  profile.WriteInt(kSection, "OperationType", operation_);
  EndDialog(platform::IDOK);
}

std::vector<std::string> CLayerOperationDlg::Args() const {
  const int n = int(names_.size());
  const auto valid = [n](int row) { return row >= 0 && row < n; };
  // One bad row empties the whole result, so a caller never gets a partial line. With names A, B,
  // C, rows 0, 2 and output 1, the first keep flag set and operation 3, the words are A On MINUS C
  // Off B.
  if (!valid(layer1_) || !valid(layer2_) || !valid(output_)) return {};
  return {names_[size_t(layer1_)], keep1_ ? "On" : "Off", OperationWord(operation_),
          names_[size_t(layer2_)], keep2_ ? "On" : "Off", names_[size_t(output_)]};
}
