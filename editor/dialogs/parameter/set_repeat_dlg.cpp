/*
 * Lets the user enter two intervals and a density, and previews the resulting grid of copies. OK
 * and Preview take separate paths: OK stores the three numbers as soon as they parse, while
 * CheckForPreview also tests the selection, the ranges and the number of copies. A passing check
 * leaves its result in preview_spec_, which RunEngine hands to the tool, so the check has to come
 * first.
 */
#include "editor/dialogs/parameter/set_repeat_dlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/preview/edit_preview_tool.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/ui/controls.h"

CSetRepeatDlg::CSetRepeatDlg(QWidget* parent) : CPreviewDialog(parent, "Set Repeat in The Object", kModeEditPreview) {}

void CSetRepeatDlg::SetValues(double x_interval, double y_interval, double density) {
  x_ = x_interval, y_ = y_interval, density_ = density;
}

bool CSetRepeatDlg::Build() {
  SetDialogSize(186, 62);
  // A spin id of 0 does two jobs: the row gets no spin box, and its unit reads "%" instead of
  // "um".
  const struct {
    int id, spin;
    const char* label;
    int y;
  } rows[] = {{kXInterval, kXSpin, "X Interval : ", 8}, {kYInterval, kYSpin, "Y Interval :", 24}, {kDensity, 0, "Density :", 40}};
  for (const auto& r : rows) {
    AddStatic(-1, r.label, {7, r.y + 2, 44, 10});
    QLineEdit* edit = AddEdit(r.id, {54, r.y, 44, 13});
    if (r.spin) AddSpinBuddy(*this, r.spin, edit, {98, r.y, 10, 13}, -10000, 10000, 1);
    AddStatic(-1, r.spin ? "um" : "%", {111, r.y + 2, 12, 10});
    connect(edit, &QLineEdit::textEdited, this, [this] { FieldChanged(); });
  }
  AddButton(platform::IDOK, "OK", {129, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {129, 24, 50, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {129, 41, 50, 14});
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  return true;
}

bool CSetRepeatDlg::OnInitDialog() {
  SetItemText(kXInterval, FormatMicrons(x_));
  SetItemText(kYInterval, FormatMicrons(y_));
  SetItemText(kDensity, FormatMicrons(density_));
  for (const auto& [spin, v] : {std::pair{int(kXSpin), x_}, std::pair{int(kYSpin), y_}}) {
    // The spin box takes only the whole part, 2 for 2.5, and its signals are blocked so that this
    // does not count as a change by the user.
    const QSignalBlocker block(Item(spin));
    ItemAs<QSpinBox>(spin)->setValue(int(std::trunc(v)));
  }
  return true;
}

// Stops at the first field that fails, by which time earlier targets may already be written. OnOK
// therefore reads into locals and copies them to the members only on success.
bool CSetRepeatDlg::ReadFields(double* x, double* y, double* density) {
  return ReadNumberText(ItemText(kXInterval), x) && ReadNumberText(ItemText(kYInterval), y) &&
         ReadNumberText(ItemText(kDensity), density);
}

void CSetRepeatDlg::OnOK() {
  double x = 0, y = 0, d = 0;
  if (!ReadFields(&x, &y, &d)) {
    platform::ShowMessageBox("Please enter a number.", "", platform::MessageIcon::kStop);
    return;
  }
  x_ = x, y_ = y, density_ = d;
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> CSetRepeatDlg::MakeTool(CCellView* view) { return std::make_unique<CEditPreviewTool>(view); }

bool CSetRepeatDlg::CheckForPreview(bool quiet) {
  const auto error = [quiet](const char* text) {
    if (!quiet) platform::LogText(platform::kLogError, text);
    return false;
  };
  CCellView* view = ActiveCellView();
  const CCell* cell = view ? view->GetEditCell() : nullptr;
  if (!cell) return false;
  CObjArray selected;
  cell->Selection().CopyTo(&selected);
  // The last object is the one being filled, so at least one more is needed to copy. This and the
  // missing cell above end the check without a message.
  if (selected.GetSize() < 2) return false;
  const std::vector<CObj*> selection(selected.begin(), selected.end());
  const Point reference = view->GetReferencePoint();
  const int32_t ref[2] = {reference.x, reference.y};
  CSetRepeatSpec spec;
  // Runs on a fresh spec before the intervals are read, so the grid cannot depend on what was
  // typed. A null reference tells it that the view has no reference point set.
  if (!SetObjectRepeatGrid(selection, reference.x != kNoReferencePoint ? ref : nullptr, &spec, quiet)) return false;
  double density = 100;
  if (!ReadFields(&spec.x_interval, &spec.y_interval, &density)) return false;
  if (spec.x_interval < 0) return error("ERROR> The X Interval must be greater than 0\r\n");
  if (spec.y_interval < 0) return error("ERROR> The Y Interval must be greater than 0\r\n");
  if (!(density >= 1 && density <= 100)) return error("Density Percentage must be 1 - 100 value\r\n");
  spec.density = density;
  const int64_t s = int64_t(selection.size());
  // Counts the whole selection on each grid place, less the originals: 2 objects on 100 x 50 give
  // 9998 and pass, on 100 x 51 they give 10198 and are refused. Starting from the 64-bit s keeps
  // the product from overflowing 32 bits.
  if (s * spec.columns * spec.rows - s > 10000) {
    if (!quiet)
      platform::ShowMessageBox(
          "Creating objects more than 10000.\n\nRecording the information for this operation can consume \n"
          "large amount of memory and running time.\n\nCANNOT PREVIEW IT!!!");
    return false;
  }
  // Stored only after the last check, so a failed one leaves the previous spec in place.
  preview_spec_ = spec;
  return true;
}

int CSetRepeatDlg::RunEngine(CPreviewTool& tool) {
  return static_cast<CEditPreviewTool&>(tool).PreviewSetRepeat(preview_spec_);
}
