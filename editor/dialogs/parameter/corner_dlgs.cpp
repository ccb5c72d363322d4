/*
 * Builds the Corner and Octbias dialogs, reads their fields and supplies the hooks that the shared
 * preview logic calls. Each dialog has one Read method that serves both OK and the preview: OK
 * stores into the members behind the getters, while the preview stores into separate p_ members
 * that RunEngine passes to the preview tool. Edits and arrow steps reach FieldChanged, which
 * re-runs a preview that is already showing. AddSpinBuddy joins an edit box to its arrows.
 */
#include "editor/dialogs/parameter/corner_dlgs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "editor/dialogs/preview/edit_preview_tool.h"
#include "geometry/geo_text.h"
#include "platform/ui/controls.h"

namespace {

void Stop(const char* text) { platform::ShowMessageBox(text, "", platform::MessageIcon::kStop); }

}  // namespace

platform::ui::CSpinControl* AddSpinBuddy(platform::ui::CDialog& dialog, int spin_id, QLineEdit* buddy,
                                         const platform::ui::DlgRect& r, int first, int last, int step) {
  // The spin becomes a sibling of the edit box, so the box must already have been added to the
  // dialog.
  auto* spin = new platform::ui::CSpinControl(buddy->parentWidget());
  spin->SetRangeAndStep(first, last, step);
  // A step starts from the text in the box, not from the spin's own last value, so typed numbers
  // count. The fraction is dropped toward zero first: with "2.7" in the box, up gives 3 and down
  // gives 1. Text that is no number counts as 0. The clamp keeps the conversion to int defined for
  // very large typed values.
  spin->SetOnStep([buddy](int, int delta) {
    double v = 0;
    if (!ReadNumberText(buddy->text().toStdString(), &v)) v = 0;
    const double whole = std::trunc(v);
    return int(std::clamp(whole + delta, -2147483648.0, 2147483647.0));
  });
  // QLineEdit::setText does not emit textEdited, so it is emitted by hand; without it an arrow
  // step would change the box but never reach FieldChanged.
  QObject::connect(spin, &QSpinBox::valueChanged, buddy, [buddy](int v) {
    buddy->setText(QString::number(v));
    emit buddy->textEdited(buddy->text());
  });
  dialog.AddWidget(spin_id, spin, r);
  return spin;
}

CCornerDlg::CCornerDlg(QWidget* parent) : CPreviewDialog(parent, "Corner", kModeEditPreview) {}

bool CCornerDlg::Build() {
  SetDialogSize(186, 82);
  const struct {
    int id;
    const char* label;
    int y;
    std::initializer_list<const char*> items;
  } combos[] = {{kAngle, "Angle :", 8, {"90", "45", "Any"}},
                {kRelation1, "Relation 1:", 24, {"Inside", "Outside"}},
                {kRelation2, "Relation 2:", 40, {"Inner", "Outer"}}};
  for (const auto& c : combos) {
    AddStatic(-1, c.label, {7, c.y + 2, 44, 10});
    QComboBox* box = AddComboBox(c.id, {54, c.y, 60, 60}, false);
    for (const char* item : c.items) box->addItem(item);
    connect(box, &QComboBox::currentIndexChanged, this, [this] { FieldChanged(); });
  }
  AddStatic(-1, "Size :", {7, 58, 44, 10});
  QLineEdit* size = AddEdit(kSize, {54, 56, 44, 13});
  AddSpinBuddy(*this, kSpin, size, {98, 56, 10, 13}, 0, 1000, 1);
  AddStatic(-1, "um", {111, 58, 12, 10});
  connect(size, &QLineEdit::textEdited, this, [this] { FieldChanged(); });
  AddButton(platform::IDOK, "OK", {129, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {129, 24, 50, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {129, 41, 50, 14});
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  return true;
}

// Corner starts afresh: the first item in each list and a size of 0, whatever the last OK stored.
// The spin's signals need no blocking here, since its handler could only write the same "0" into
// the box.
bool CCornerDlg::OnInitDialog() {
  for (int id : {kAngle, kRelation1, kRelation2}) {
    const QSignalBlocker block(Item(id));
    ItemAs<QComboBox>(id)->setCurrentIndex(0);
  }
  size_ = 0;
  SetItemText(kSize, "0");
  ItemAs<QSpinBox>(kSpin)->setValue(0);
  return true;
}

bool CCornerDlg::Read(bool quiet, int* angle, int* outside, int* outer, double* size) {
  double v = 0;
  if (!ReadNumberText(ItemText(kSize), &v)) {
    if (!quiet) Stop("Please enter a number.");
    return false;
  }
  // Zero and negative sizes are both refused, with different messages. As the box opens at 0, the
  // user has to enter a size before OK or a preview can succeed.
  if (v == 0 || v < 0) {
    if (!quiet) Stop(v == 0 ? "0 um corner does not make any change" : "negative value does not permitted");
    return false;
  }
  // The outputs are written only after the size has passed, so a refused read leaves the caller's
  // values as they were. List index 1 gives 45, index 2 gives 0 for "Any", and anything else,
  // including no selection, gives 90.
  const int a = ItemAs<QComboBox>(kAngle)->currentIndex();
  *angle = a == 1 ? 45 : a == 2 ? 0 : 90;
  *outside = ItemAs<QComboBox>(kRelation1)->currentIndex() > 0 ? 1 : 0;
  *outer = ItemAs<QComboBox>(kRelation2)->currentIndex() > 0 ? 1 : 0;
  *size = v;
  return true;
}

void CCornerDlg::OnOK() {
  if (!Read(false, &angle_, &relation1_, &relation2_, &size_)) return;
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> CCornerDlg::MakeTool(CCellView* view) { return std::make_unique<CEditPreviewTool>(view); }

// Writing to the p_ members keeps a preview followed by Cancel from changing what the getters
// return.
bool CCornerDlg::CheckForPreview(bool quiet) { return Read(quiet, &p_angle_, &p_outside_, &p_outer_, &p_size_); }

int CCornerDlg::RunEngine(CPreviewTool& tool) {
  // The downcast relies on MakeTool creating a CEditPreviewTool.
  return static_cast<CEditPreviewTool&>(tool).PreviewCorner(p_angle_, p_outside_, p_outer_, p_size_);
}

COctbiasDlg::COctbiasDlg(QWidget* parent) : CPreviewDialog(parent, "Octbias", kModeEditPreview) {}

bool COctbiasDlg::Build() {
  SetDialogSize(232, 46);
  AddStatic(-1, "Radius of octagonal corners :", {7, 10, 104, 10});
  QLineEdit* radius = AddEdit(kRadius, {112, 8, 40, 13});
  AddSpinBuddy(*this, kSpin, radius, {152, 8, 10, 13}, 0, 1000, 1);
  AddStatic(-1, "um", {164, 10, 12, 10});
  connect(radius, &QLineEdit::textEdited, this, [this] { FieldChanged(); });
  AddButton(platform::IDOK, "OK", {178, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {178, 24, 50, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {112, 26, 50, 14});
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  return true;
}

bool COctbiasDlg::OnInitDialog() {
  SetItemText(kRadius, FormatMicrons(radius_));
  // The box has just received the radius of the last OK. Unblocked, a change of the spin to 0
  // would run its handler and overwrite that radius with "0".
  const QSignalBlocker block(Item(kSpin));
  ItemAs<QSpinBox>(kSpin)->setValue(0);
  return true;
}

bool COctbiasDlg::Read(bool quiet, double* radius) {
  double v = 0;
  if (!ReadNumberText(ItemText(kRadius), &v)) {
    if (!quiet) Stop("Please enter a number.");
    return false;
  }
  // Only zero is refused here; unlike the corner size, a typed negative radius is passed on with
  // its sign.
  if (v == 0) {
    if (!quiet) Stop("0 um corner does not make any change");
    return false;
  }
  *radius = v;
  return true;
}

void COctbiasDlg::OnOK() {
  if (!Read(false, &radius_)) return;
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> COctbiasDlg::MakeTool(CCellView* view) { return std::make_unique<CEditPreviewTool>(view); }

bool COctbiasDlg::CheckForPreview(bool quiet) { return Read(quiet, &p_radius_); }

int COctbiasDlg::RunEngine(CPreviewTool& tool) { return static_cast<CEditPreviewTool&>(tool).PreviewOctbias(p_radius_); }
