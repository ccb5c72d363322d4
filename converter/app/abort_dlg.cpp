/*
 * Two dialogs with fixed layouts: each constructor hands CDialog only a title, and Build then sets
 * the size and adds the controls.
 */
#include "converter/app/abort_dlg.h"

#include <QPushButton>

#include "platform/base/clock.h"
#include "platform/base/prompts.h"

namespace converter {

CConvertAbortDlg::CConvertAbortDlg() : CDialog(nullptr, "Tolvane Abort") {}

// The buttons sit evenly in the width of 99: margin 6, gap 5, and 52 + 41 = 93 leaves 6 on the
// right.
bool CConvertAbortDlg::Build() {
  SetDialogSize(99, 42);
  AddStatic(1000, "Really Quit?", {25, 10, 50, 8});
  AddButton(platform::IDOK, "&Yes", {6, 29, 41, 10});
  AddButton(platform::IDCANCEL, "&No", {52, 29, 41, 10}, true);
  return true;
}

CAboutDlg::CAboutDlg() : CDialog(nullptr, "About Tolvane Pro") {}

// The last text row ends at 46 + 8 = 54, where the OK button starts, so another row needs a taller
// dialog.
bool CAboutDlg::Build() {
  SetDialogSize(230, 70);
  AddStatic(1054, "Kelvor Vantrix Suite - Tolvane Pro 2017", {40, 10, 180, 8});
  AddStatic(1055, platform::BuildDateDigits(), {40, 22, 180, 8});
  AddStatic(1060, "Format converter for mask layout: GDSII, CIF, DXF.", {40, 34, 180, 8});
  AddStatic(1061, "Orvek", {40, 46, 180, 8});
  AddButton(platform::IDOK, "OK", {180, 54, 40, 12}, true);
  return true;
}

}  // namespace converter
