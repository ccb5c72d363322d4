/*
 * Edits a resize amount in um, percent or area, for both axes together or for x and y apart, and
 * shows a matching read-out for a single selected object. ReadAmounts brings the field texts into
 * x_ and y_, and ShowAmounts writes them back. Between the two, SwitchUnit and SwitchEqual swap in
 * the amount remembered for the new setting, always saving the old one first. Separate axes exist
 * only in percent, so that choice forces the unit and locks its combo box. OK and Preview share
 * Check, and only OK writes the settings to the profile.
 */
#include "editor/dialogs/parameter/size_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "editor/database/cell.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/preview/edit_preview_tool.h"
#include "editor/document/object_area.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

constexpr char kSection[] = "OptionSizeSelection";

platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }

// Texts pass through printf-style formatting: "%%" shows one percent sign.
void Stop(const char* text) { platform::ShowMessageBox(platform::StrFormat(text), "", platform::MessageIcon::kStop); }

// The one selected object of the active view's edit cell, or null.
const CObj* OnlySelected() {
  CCellView* view = CPreviewDialog::ActiveCellView();
  const CCell* cell = view ? view->GetEditCell() : nullptr;
  // With several objects selected there is no single area to show, so the result is null just as
  // for none.
  if (!cell || cell->Selection().GetSize() != 1) return nullptr;
  for (const CObj* o : cell->Selection())
    if (o) return o;
  return nullptr;
}

}  // namespace

CSizeDlg::CSizeDlg(QWidget* parent) : CPreviewDialog(parent, "Size", kModeEditPreview) {}

// A percentage leaves as a factor, 150 as 1.5; um and area amounts leave as typed.
double CSizeDlg::GetXAmount() const { return GetMode() == 1 ? x_ * 0.01 : x_; }
double CSizeDlg::GetYAmount() const { return GetMode() == 1 ? y_ * 0.01 : y_; }
int CSizeDlg::GetMode() const { return unit_ == "um" ? 0 : unit_ == "area" ? 2 : 1; }

// Returns a reference so that callers can both load and store through it. For percent it covers x
// only; callers handle remember_percent_y_ themselves.
double& CSizeDlg::Remembered(const std::string& unit) {
  return unit == "um" ? remember_um_ : unit == "area" ? remember_area_ : remember_percent_x_;
}

bool CSizeDlg::Build() {
  SetDialogSize(206, 96);
  AddStatic(kXLabel, "x-y :", {7, 10, 22, 10});
  QLineEdit* x = AddEdit(kX, {30, 8, 50, 13});
  AddSpinBuddy(*this, kXSpin, x, {80, 8, 10, 13}, INT32_MIN, INT32_MAX, 1);
  AddStatic(-1, "y :", {7, 27, 22, 10});
  QLineEdit* y = AddEdit(kY, {30, 25, 50, 13});
  AddSpinBuddy(*this, kYSpin, y, {80, 25, 10, 13}, 0, INT32_MAX, 10);
  QComboBox* unit = AddComboBox(kUnit, {94, 8, 44, 60}, false);
  for (const char* u : {"um", "%", "area"}) unit->addItem(u);
  QComboBox* equal = AddComboBox(kEqual, {94, 25, 44, 60}, false);
  for (const char* e : {"Equally", "Unequally"}) equal->addItem(e);
  AddCheckBox(kUndersize, "Disable Undersize Restriction", {7, 44, 130, 10});
  AddGroupBox(kReadoutBox, "Area", {7, 58, 131, 30});
  AddStatic(kReadout, "", {14, 71, 118, 10});
  AddButton(platform::IDOK, "OK", {149, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {149, 24, 50, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {149, 41, 50, 14});
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  for (QLineEdit* e : {x, y})
    connect(e, &QLineEdit::textEdited, this, [this] {
      // ShowAmounts clears live_readout_ while it writes the fields, so the read-out is not worked
      // out from a half-updated pair.
      if (live_readout_) UpdateReadout();
      FieldChanged();
    });
  connect(unit, &QComboBox::currentIndexChanged, this, [this] {
    SwitchUnit(false);
    FieldChanged();
  });
  connect(equal, &QComboBox::currentIndexChanged, this, [this] {
    SwitchEqual();
    FieldChanged();
  });
  return true;
}

void CSizeDlg::ShowAmounts() {
  live_readout_ = 0;
  for (auto [id, spin, v] : {std::tuple{kX, kXSpin, x_}, std::tuple{kY, kYSpin, y_}}) {
    const QSignalBlocker block(Item(spin));
    // The field gets the full amount, but the spin box holds an int: 12.7 becomes 12, and an
    // amount of 2147483647 or more, which an area can reach, becomes 0.
    ItemAs<QSpinBox>(spin)->setValue(v >= 2147483647.0 ? 0 : int(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)));
    SetItemText(id, platform::FormatDouble(v));
  }
  auto* xspin = ItemAs<platform::ui::CSpinControl>(kXSpin);
  // Percent steps by 10 and the other units by 1, so the step has to be set again whenever the
  // unit may have changed.
  xspin->SetRangeAndStep(INT32_MIN, INT32_MAX, unit_ == "%" ? 10 : 1);
  live_readout_ = 1;
}

void CSizeDlg::EnableUndersize() { EnableItem(kUndersize, unit_ == "um"); }

bool CSizeDlg::OnInitDialog() {
  equal_ = 1;
  live_readout_ = 1;
  platform::CProfile profile = Profile();
  unit_ = profile.GetString(kSection, "Unit", "um");
  if (unit_.empty()) unit_ = "um";
  // A stored unit that is none of the three falls back to um, because the combo box and the
  // remembered amounts know no other.
  if (unit_ != "um" && unit_ != "%" && unit_ != "area") unit_ = "um";
  // The stored "Equal" is the combo box index, so 1 means "Unequally", the opposite sense of
  // equal_.
  const int stored_equal = profile.GetInt(kSection, "Equal", 0) == 1 ? 1 : 0;
  {
    // Both combo boxes are blocked because their handlers would run SwitchEqual and
    // SwitchUnit(false), which read fields that are not filled yet.
    const QSignalBlocker b1(Item(kEqual)), b2(Item(kUnit));
    ItemAs<QComboBox>(kEqual)->setCurrentIndex(stored_equal);
    EnableItem(kYSpin, false);
    EnableItem(kY, false);
    EnableItem(kUnit, true);
    SetItemText(kXLabel, "x-y :");
    if (stored_equal == 1) {
      SetItemText(kXLabel, "x :");
      EnableItem(kYSpin, true);
      EnableItem(kY, true);
      unit_ = "%";
      EnableItem(kUnit, false);
      equal_ = 0;
    }
    ItemAs<QComboBox>(kUnit)->setCurrentIndex(unit_ == "um" ? 0 : unit_ == "%" ? 1 : 2);
  }
  // Needs unit_ and equal_ in their final state, since they decide which remembered amounts are
  // shown.
  SwitchUnit(true);
  undersize_ = profile.GetInt(kSection, "UnlimitUndersize", 0) != 0 ? 1 : 0;
  ItemAs<QCheckBox>(kUndersize)->setChecked(undersize_ != 0);
  EnableUndersize();
  ShowAmounts();
  UpdateReadout();
  return true;
}

// With seed set, the remembered amounts restart at 0 um, 100 percent and the selected object's own
// area, or 0 when that is unavailable or not finite. Without it, the amount on screen is saved for
// the old unit before the new one is loaded: after typing 5 in um, switching to percent shows 100,
// and switching back shows 5.
void CSizeDlg::SwitchUnit(bool seed) {
  if (seed) {
    remember_um_ = 0;
    remember_percent_x_ = remember_percent_y_ = 100;
    const CObj* only = OnlySelected();
    const double area = only ? ObjectArea(only, 1, 1) : 0;
    remember_area_ = std::isfinite(area) ? area : 0;
  } else {
    // If a text does not read as a number, x_ and y_ keep their last good values and those are
    // remembered instead.
    ReadAmounts(true);
    Remembered(unit_) = x_;
    if (unit_ == "%" && !equal_) remember_percent_y_ = y_;
    unit_ = ItemAs<QComboBox>(kUnit)->currentText().toStdString();
  }
  x_ = Remembered(unit_);
  y_ = (unit_ == "%" && !equal_) ? remember_percent_y_ : 0;
  ShowAmounts();
  EnableUndersize();
  UpdateReadout();
}

// Whether the y field is enabled tells which state the dialog is in, so choosing the current state
// again swaps nothing.
void CSizeDlg::SwitchEqual() {
  const bool to_unequal = ItemAs<QComboBox>(kEqual)->currentIndex() == 1;
  ReadAmounts(true);
  if (to_unequal && !Item(kY)->isEnabled()) {
    SetItemText(kXLabel, "x :");
    EnableItem(kYSpin, true);
    EnableItem(kY, true);
    // Saved under the old unit before unit_ is forced to percent. If the unit was percent already,
    // the value just saved is the one loaded again below.
    Remembered(unit_) = x_;
    unit_ = "%";
    {
      // Without the block, SwitchUnit(false) would run in the middle of this change and save
      // amounts under the wrong unit.
      const QSignalBlocker block(Item(kUnit));
      ItemAs<QComboBox>(kUnit)->setCurrentIndex(1);
    }
    EnableItem(kUnit, false);
    x_ = remember_percent_x_;
    y_ = remember_percent_y_;
    equal_ = 0;
  } else if (!to_unequal && Item(kY)->isEnabled()) {
    SetItemText(kXLabel, "x-y :");
    // Kept before y_ is cleared: going from 100 and 50 to "Equally" and back brings the 50 back.
    // The unit stays percent but can be chosen again.
    remember_percent_y_ = y_;
    y_ = 0;
    EnableItem(kYSpin, false);
    EnableItem(kY, false);
    EnableItem(kUnit, true);
    equal_ = 1;
  }
  ShowAmounts();
  UpdateReadout();
  EnableUndersize();
}

// Parses both fields into locals first, so an unreadable y leaves x_ unchanged too. A disabled y
// field is not read and counts as 0.
bool CSizeDlg::ReadAmounts(bool quiet) {
  double x = 0, y = 0;
  if (!ReadNumberText(ItemText(kX), &x)) {
    if (!quiet) Stop("Please enter a number.");
    if (!quiet) Item(kX)->setFocus();
    return false;
  }
  if (Item(kY)->isEnabled() && !ReadNumberText(ItemText(kY), &y)) {
    if (!quiet) Stop("Please enter a number.");
    if (!quiet) Item(kY)->setFocus();
    return false;
  }
  x_ = x;
  y_ = Item(kY)->isEnabled() ? y : 0;
  return true;
}

void CSizeDlg::UpdateReadout() {
  if (unit_ == "um") {
    ItemAs<QGroupBox>(kReadoutBox)->setTitle("Area");
    SetItemText(kReadout, "");
    EnableItem(kReadout, false);
    return;
  }
  const bool percent = unit_ == "%";
  ItemAs<QGroupBox>(kReadoutBox)->setTitle(percent ? "Area" : "Percentage");
  const CObj* only = OnlySelected();
  // Without an active view the read-out text stays as it is.
  if (!ActiveCellView()) return;
  double x = 0, y = 0;
  const bool read = ReadNumberText(ItemText(kX), &x) && (equal_ || ReadNumberText(ItemText(kY), &y));
  if (!only || !read) {
    SetItemText(kReadout, "");
    EnableItem(kReadout, false);
    return;
  }
  EnableItem(kReadout, true);
  const bool y_bad = !equal_ && y < 0;
  // This runs while the user types, so a negative amount is answered at once: a message, the field
  // set to 0 and its text selected for retyping.
  if (x < 0 || y_bad) {
    Stop(percent ? "minus %% resizing is not allowed" : "minus area resizing is not allowed");
    const int id = x < 0 ? kX : kY;
    SetItemText(kReadout, "");
    SetItemText(id, "0");
    (id == kX ? x_ : y_) = 0;
    if (auto* e = ItemAs<QLineEdit>(id)) {
      e->setFocus();
      e->selectAll();
    }
    return;
  }
  const double area = ObjectArea(only, 1, 1);
  std::string text;
  if (percent) {
    const double fx = x * 0.01, fy = (equal_ ? x : y) * 0.01;
    const double scaled = ObjectArea(only, fx, fy);
    if (std::isfinite(scaled)) text = platform::StrFormat("%f um2", scaled);
  } else if (area > 0 && std::isfinite(area)) {
    // An object without area has no percentage that reaches the typed one: the read-out stays empty.
    text = platform::StrFormat("%f%%", 100 * std::sqrt(x / area));
  }
  SetItemText(kReadout, text);
}

bool CSizeDlg::Check(bool quiet) {
  if (!ReadAmounts(quiet)) return false;
  // Texts carry "%%" because Stop passes them through the formatter. The field to correct gets the
  // focus, but only when a message is shown.
  const auto fail = [&](const char* text, int id) {
    if (!quiet) {
      Stop(text);
      if (QWidget* w = Item(id)) w->setFocus();
    }
    return false;
  };
  // Zero and negative amounts are refused for percent and area but accepted in um. The area has
  // its own, larger upper limit.
  if (equal_) {
    if (unit_ == "%" && x_ == 0) return fail("0%% resizing is not allowed", kX);
    if (unit_ == "%" && x_ < 0) return fail("minus %% resizing is not allowed", kX);
    if (unit_ == "area" && x_ == 0) return fail("0 area resizing is not allowed", kX);
    if (unit_ == "area" && x_ < 0) return fail("minus area resizing is not allowed", kX);
    if (unit_ != "area" && (x_ < -1000000 || x_ > 1000000)) return fail("x-y input value is too big", kX);
    if (unit_ == "area" && x_ > 4000000000000.0) return fail("x-y input value is too big", kX);
    return true;
  }
  if (unit_ == "%" && (x_ == 0 || y_ == 0)) return fail("0%% resizing is not allowed", kX);
  if (unit_ == "%" && (x_ < 0 || y_ < 0)) return fail("minus %% resizing is not allowed", kX);
  if (x_ < -1000000 || x_ > 1000000) return fail("x input value is too big", kX);
  if (y_ < -1000000 || y_ > 1000000) return fail("y input value is too big", kY);
  return true;
}

// Nothing is stored until the check passes, and Cancel does not come through here. The amounts
// themselves are not saved, only the unit, the equal setting and the check box.
void CSizeDlg::OnOK() {
  if (!Check(false)) return;
  undersize_ = ItemAs<QCheckBox>(kUndersize)->isChecked() ? 1 : 0;
  platform::CProfile profile = Profile();
  profile.WriteInt(kSection, "Equal", equal_ ? 0 : 1);
  profile.WriteInt(kSection, "UnlimitUndersize", undersize_);
  profile.WriteString(kSection, "Unit", unit_);
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> CSizeDlg::MakeTool(CCellView* view) { return std::make_unique<CEditPreviewTool>(view); }

bool CSizeDlg::CheckForPreview(bool quiet) { return Check(quiet); }

// Uses the x_ and y_ that Check has just read, with percentages already turned into factors by the
// getters.
int CSizeDlg::RunEngine(CPreviewTool& tool) {
  return static_cast<CEditPreviewTool&>(tool).PreviewSize(GetXAmount(), GetYAmount(), GetMode(), equal_);
}
