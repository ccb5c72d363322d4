/*
 * Asks what to do about invalid operand polygons and turns the pressed button into the answer the
 * document expects. InstallInvalidPolygonWarning stores a callable in the document's hook; each
 * call builds a new dialog, runs it through Ask and returns the mapped answer.
 */
#include "editor/dialogs/invalid_polygon_dlg.h"

#include <QLabel>

#include "editor/document/doc_services.h"
#include "editor/document/invalid_polygon_dialog.h"

namespace {

constexpr const char* kMessage =
    "Boolean operation with invalid polygon is not allowed!\n \nYou can click \"Ignore\" button to continue the "
    "function;\nOr click \"Stop && Select\" button to stop the function and select the invalid polygon(s);\nOr "
    "cancel the funtion with \"Cancel\" button. ";

}  // namespace

CInvalidPolygonWarningDlg::CInvalidPolygonWarningDlg(QWidget* parent) : CDialog(parent, "Warning Message") {}

bool CInvalidPolygonWarningDlg::Build() {
  SetDialogSize(262, 92);
  // The static shows a doubled "&" as one, as the buttons do.
  QLabel* text = AddStatic(kText, kMessage, {10, 8, 244, 56});
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  AddButton(platform::IDOK, "Ignore", {34, 70, 60, 14}, true);
  AddButton(kStopAndSelect, "Stop && Select", {101, 70, 60, 14});
  AddButton(platform::IDCANCEL, "Cancel", {168, 70, 60, 14});
  return true;
}

void CInvalidPolygonWarningDlg::OnCommand(int id) {
  if (id == kStopAndSelect) {
    EndDialog(kStopAndSelect);
    return;
  }
  CDialog::OnCommand(id);
}

int CInvalidPolygonWarningDlg::Ask() {
  const int result = DoModal();
  // Every result other than the two named buttons counts as Cancel, so the operation goes on only
  // after an explicit Ignore.
  return result == platform::IDOK ? kInvalidPolygonIgnore
         : result == kStopAndSelect ? kInvalidPolygonStopSelect
                                    : kInvalidPolygonCancel;
}

void InstallInvalidPolygonWarning(QWidget* parent) {
  if (!parent) {
    CurrentInvalidPolygonDialog() = nullptr;
    return;
  }
  // The callable keeps the bare parent pointer, so the hook must be cleared with null before the
  // parent is destroyed.
  CurrentInvalidPolygonDialog() = [parent] {
    CInvalidPolygonWarningDlg dialog(parent);
    return dialog.Ask();
  };
}
