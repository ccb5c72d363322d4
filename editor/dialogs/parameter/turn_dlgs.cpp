/*
 * Lets the user turn or mirror the selection, trying the result in a preview before accepting it.
 * Both dialogs supply the preview base with an edit preview tool, a check that reads the controls
 * and an engine call that uses what the check read. Rotate passes its text through one rounding
 * helper for preview and OK alike, so both work with the same angle. Reflect keeps its choice as
 * one letter, which the radio buttons are mapped to and from.
 */
#include "editor/dialogs/parameter/turn_dlgs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "editor/dialogs/preview/edit_preview_tool.h"

namespace {

// The value as OK would store it: rounded to six decimals through its text.
bool SixDecimalAngle(const std::string& text, double* angle, std::string* shown) {
  // Reading the rounded text back makes the number match what is displayed: 12.3456789 becomes the
  // text 12.345679 and then that same number.
  double v = 0;
  if (!ReadNumberText(text, &v)) return false;
  const std::string six = SixDecimals(v);
  if (shown) *shown = six;
  return ReadNumberText(six, angle);
}

}  // namespace

CRotateDlg::CRotateDlg(QWidget* parent) : CPreviewDialog(parent, "Rotate", kModeEditPreview) {}

bool CRotateDlg::Build() {
  SetDialogSize(180, 50);
  AddStatic(-1, "Angle : ", {7, 10, 30, 10});
  QLineEdit* edit = AddEdit(kAngle, {40, 8, 70, 13});
  AddButton(platform::IDOK, "OK", {123, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {123, 24, 50, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {40, 28, 50, 14});
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  connect(edit, &QLineEdit::textEdited, this, [this] { FieldChanged(); });
  return true;
}

bool CRotateDlg::OnInitDialog() {
  UpdateData(false);
  if (QWidget* edit = Item(kAngle)) edit->setFocus();
  return true;
}

void CRotateDlg::DoDataExchange(bool save) { ExchangeText(kAngle, angle_text_, save); }

void CRotateDlg::OnOK() {
  UpdateData(true);
  std::string shown;
  double angle = 0;
  // Text that does not read as a number leaves the dialog open and angle_ at the last accepted
  // value.
  if (!SixDecimalAngle(angle_text_, &angle, &shown)) return;
  angle_text_ = shown;
  angle_ = angle;
  UpdateData(false);
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> CRotateDlg::MakeTool(CCellView* view) { return std::make_unique<CEditPreviewTool>(view); }

bool CRotateDlg::CheckForPreview(bool /*quiet*/) {
  // Read into a local string and preview_angle_, so a preview changes neither the accepted angle
  // nor its text.
  std::string text;
  ExchangeText(kAngle, text, true);
  return SixDecimalAngle(text, &preview_angle_, nullptr);
}

int CRotateDlg::RunEngine(CPreviewTool& tool) {
  // The cast holds because MakeTool builds a CEditPreviewTool; change the two together.
  return static_cast<CEditPreviewTool&>(tool).PreviewRotate(preview_angle_);
}

CReflectDlg::CReflectDlg(QWidget* parent) : CPreviewDialog(parent, "Reflect", kModeEditPreview) {}

bool CReflectDlg::Build() {
  SetDialogSize(180, 62);
  AddGroupBox(-1, "Axis", {7, 4, 106, 52});
  const struct {
    int id;
    const char* text;
    int y;
  } radios[] = {{kX, "X-axis reflection", 15}, {kY, "Y-axis reflection", 27}, {kZ, "(0,0) reflection", 39}};
  for (const auto& r : radios) {
    QRadioButton* b = AddRadio(r.id, r.text, {14, r.y, 94, 10});
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      // A new choice toggles two buttons, the old one off and the new one on. Reacting to the one
      // turned on reports a single change.
      if (on) FieldChanged();
    });
  }
  AddButton(platform::IDOK, "OK", {123, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {123, 24, 50, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {123, 41, 50, 14});
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  return true;
}

void CReflectDlg::DoDataExchange(bool save) {
  // The index follows the button order X, Y, Z: 'Z' gives 2 and selects kZ, and on saving 2 gives
  // 'Z' again. Anything other than 1 or 2 counts as X.
  int index = axis_ == 'Y' ? 1 : axis_ == 'Z' ? 2 : 0;
  ExchangeRadio({kX, kY, kZ}, index, save);
  if (save) axis_ = index == 1 ? 'Y' : index == 2 ? 'Z' : 'X';
}

void CReflectDlg::OnOK() {
  UpdateData(true);
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> CReflectDlg::MakeTool(CCellView* view) { return std::make_unique<CEditPreviewTool>(view); }

bool CReflectDlg::CheckForPreview(bool /*quiet*/) {
  UpdateData(true);
  return true;
}

int CReflectDlg::RunEngine(CPreviewTool& tool) { return static_cast<CEditPreviewTool&>(tool).PreviewReflect(axis_); }
