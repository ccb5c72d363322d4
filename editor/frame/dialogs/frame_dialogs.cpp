/*
 * Implements three small dialogs of the main frame: a modeless wait message centred over a window,
 * a list for activating or closing document windows, and a prompt for a zoom percentage. The
 * window list keeps no pointers to the windows it shows. It matches a row to a window by position
 * in the area's list, which it reads again for each command.
 */
#include "editor/frame/dialogs/frame_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/base/prompts.h"
#include "platform/ui/controls.h"

// A frame at left 100 and 801 wide has its middle at 1001 / 2 = 500; a dialog 301 wide moves back
// by 150 and starts at 350.
QPoint CSwapWaitDlg::CenteredPosition(const QRect& frame, const QSize& own) {
  // Integer halves of each sum, so an odd width leans the same way on every screen.
  return {(2 * frame.left() + frame.width()) / 2 - own.width() / 2,
          (2 * frame.top() + frame.height()) / 2 - own.height() / 2};
}

bool CSwapWaitDlg::Build() {
  SetDialogSize(220, 40);
  QLabel* text = AddStatic(1000, kText, {10, 10, 200, 20});
  text->setWordWrap(true);
  return true;
}

bool CSwapWaitDlg::CreateCentered(QWidget* frame) {
  if (!Create(frame)) return false;
  // Moved only after Create has succeeded, because the position depends on the dialog's own size.
  // Without a frame it stays where it was created.
  if (frame) move(CenteredPosition(frame->frameGeometry(), frameGeometry().size()));
  return true;
}

CWindowListDlg::CWindowListDlg(QMdiArea* area, QWidget* parent) : CDialog(parent, "Windows"), area_(area) {}

bool CWindowListDlg::Build() {
  SetDialogSize(260, 140);
  AddWidget(kList, new QListWidget(ControlParent()), {7, 7, 180, 126});
  AddButton(kActivate, "&Activate", {194, 7, 60, 14}, true);
  AddButton(platform::IDOK, "OK", {194, 25, 60, 14});
  AddButton(kCloseWindow, "&Close Window", {194, 43, 60, 14});
  return true;
}

bool CWindowListDlg::OnInitDialog() {
  Fill();
  return true;
}

// Rows must follow subWindowList in order and number, as OnCommand uses the row as an index into
// that list.
void CWindowListDlg::Fill() {
  auto* list = ItemAs<QListWidget>(kList);
  list->clear();
  if (!area_) return;
  for (QMdiSubWindow* w : area_->subWindowList()) list->addItem(w->windowTitle());
  const int active = int(area_->subWindowList().indexOf(area_->activeSubWindow()));
  // Selects the active window, else the first row, and no row when the list is empty.
  list->setCurrentRow(active >= 0 ? active : (list->count() ? 0 : -1));
}

std::vector<std::string> CWindowListDlg::Titles() const {
  std::vector<std::string> titles;
  auto* list = ItemAs<QListWidget>(kList);
  for (int i = 0; list && i < list->count(); ++i) titles.push_back(list->item(i)->text().toStdString());
  return titles;
}

void CWindowListDlg::OnCommand(int id) {
  auto* list = ItemAs<QListWidget>(kList);
  const int row = list ? list->currentRow() : -1;
  const QList<QMdiSubWindow*> windows = area_ ? area_->subWindowList() : QList<QMdiSubWindow*>();
  // Null when no row is selected or the row lies beyond the current list, so both buttons then act
  // on no window.
  QMdiSubWindow* chosen = row >= 0 && row < windows.size() ? windows[row] : nullptr;
  if (id == kActivate) {
    if (chosen) area_->setActiveSubWindow(chosen);
    // Activate closes the dialog even when no window was chosen, whereas Close Window keeps it
    // open for further closing.
    EndDialog(platform::IDOK);
    return;
  }
  if (id == kCloseWindow) {
    // The window's own close asks to save; a cancelled prompt leaves it in the list.
    if (chosen) chosen->close();
    Fill();
    return;
  }
  CDialog::OnCommand(id);
}

bool CZoomScaleDlg::Build() {
  SetDialogSize(150, 50);
  AddStatic(1000, "%", {70, 10, 10, 12});
  QLineEdit* edit = AddEdit(kPercent, {10, 8, 50, 14});
  auto* spin = new platform::ui::CSpinControl(ControlParent());
  spin->SetRangeAndStep(1, 1000000, 1);
  // Set before the signal is connected, so this starting value is not written into the field.
  spin->setValue(100);
  AddWidget(kSpin, spin, {60, 8, 8, 14});
  // The arrows step the number in the field, as an up-down control bound to its buddy does.
  connect(spin, &QSpinBox::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
  AddButton(platform::IDOK, "OK", {90, 8, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {90, 26, 50, 14});
  return true;
}

// The limits equal the range of the arrows above; change both together.
void CZoomScaleDlg::DoDataExchange(bool save) { ExchangeInt(kPercent, percent_, save, 1, 1000000); }

// Empty for any end other than OK, so a caller can tell a cancel from a number.
std::optional<int> CZoomScaleDlg::Ask(QWidget* parent) {
  CZoomScaleDlg dlg(parent);
  if (dlg.DoModal() != platform::IDOK) return std::nullopt;
  return dlg.Percent();
}
