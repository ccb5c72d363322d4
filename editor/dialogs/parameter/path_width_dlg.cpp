/*
 * Asks for the start and end width of a path and previews the tapered result. Read parses both
 * boxes for OK and for the preview, with flags that choose whether messages appear and whether the
 * widths must be positive. OK fills start_ and end_, which are shown at the next opening; the
 * preview fills its own pair, which RunEngine passes to the tool.
 */
#include "editor/dialogs/parameter/path_width_dlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "editor/dialogs/preview/path_width_preview_tool.h"
#include "geometry/geo_text.h"

CPathWidthDlg::CPathWidthDlg(QWidget* parent) : CPreviewDialog(parent, "Path Width", kModePathWidthPreview) {}

bool CPathWidthDlg::Build() {
  AddStatic(-1, "Start Width :", {7, 10, 46, 10});
  QLineEdit* start = AddEdit(kStart, {56, 8, 50, 13});
  AddStatic(-1, "End Width :", {7, 28, 46, 10});
  QLineEdit* end = AddEdit(kEnd, {56, 26, 50, 13});
  AddButton(platform::IDOK, "OK", {123, 7, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {123, 24, 50, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {123, 41, 50, 14});
  SetDialogSize(180, 62);
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  for (QLineEdit* e : {start, end}) connect(e, &QLineEdit::textEdited, this, [this] { FieldChanged(); });
  return true;
}

bool CPathWidthDlg::OnInitDialog() {
  SetItemText(kStart, FormatMicrons(start_));
  SetItemText(kEnd, FormatMicrons(end_));
  return true;
}

bool CPathWidthDlg::Read(bool quiet, bool checks, double* start, double* end) {
  double s = 0, e = 0;
  // The second box is parsed only if the first one holds a number. Both outputs are written
  // together after the last check, so one bad width never leaves a half-updated pair.
  const bool read = ReadNumberText(ItemText(kStart), &s) && ReadNumberText(ItemText(kEnd), &e);
  const auto refuse = [&](const char* text) {
    if (!quiet) platform::ShowMessageBox(text, "");
    return false;
  };
  if (!read) return refuse("Please enter a number.");
  // With 0 in the start box, OK shows this message, the Preview button skips the check, and a live
  // re-run fails silently.
  if (checks && !(s > 0)) return refuse("Start width must be larger than 0.");
  if (checks && !(e > 0)) return refuse("End width must be larger than 0.");
  *start = s;
  *end = e;
  return true;
}

void CPathWidthDlg::OnOK() {
  if (!Read(false, true, &start_, &end_)) return;
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> CPathWidthDlg::MakeTool(CCellView* view) {
  return std::make_unique<CPathWidthPreviewTool>(view);
}

// Preview leaves the width checks to the engine (its level-2 lines, as the command); a live re-run
// keeps the last preview silently instead.
bool CPathWidthDlg::CheckForPreview(bool quiet) { return Read(quiet, quiet, &p_start_, &p_end_); }

int CPathWidthDlg::RunEngine(CPreviewTool& tool) {
  return static_cast<CPathWidthPreviewTool&>(tool).BuildTaperedPaths(p_start_, p_end_);
}
