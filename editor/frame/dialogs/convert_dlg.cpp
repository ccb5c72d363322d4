/*
 * Shows how far a conversion has come in a small modeless window. CConvertWindow receives Begin,
 * Step and End, creates the dialog, and passes position and cell name to it. The progress control
 * paints itself from an image built by a static function that depends only on its arguments.
 */
#include "editor/frame/dialogs/convert_dlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include "editor/frame/dialogs/frame_dialogs.h"

void CConvertProgressCtrl::SetRange(int low, int high) {
  low_ = low;
  high_ = high;
  update();
}

void CConvertProgressCtrl::SetPos(int pos) {
  pos_ = pos;
  // Paints at once instead of queueing, since the conversion keeps the thread busy between steps.
  repaint();
}

// Cuts toward zero: position 3 in the range 0 to 8 is 37.5 and gives 37. An empty range is
// answered first because it would divide by zero.
int CConvertProgressCtrl::Percent(int low, int high, int pos) {
  if (high == low) return 0;
  return int((double(pos) - low) / ((double(high) - low) * 0.01));
}

QImage CConvertProgressCtrl::Render(const QSize& size, int low, int high, int pos) {
  QImage out(size, QImage::Format_RGB32);
  out.fill(QColor(160, 160, 160));
  const QRect inner(1, 1, std::max(0, size.width() - 2), std::max(0, size.height() - 2));
  if (inner.isEmpty()) return out;
  const double percent = high == low ? 0.0 : (double(pos) - low) / ((double(high) - low) * 0.01);
  // Uses the uncut percentage, so 37.5 percent of 200 pixels fills 75. The clamp keeps a position
  // outside the range from drawing past either end.
  const int done = std::clamp(int(inner.width() * 0.01 * percent), 0, inner.width());
  QImage bar(inner.size(), QImage::Format_RGB32);
  bar.fill(Qt::white);
  QImage text(inner.size(), QImage::Format_RGB32);
  text.fill(Qt::black);
  {
    QPainter p(&bar);
    p.fillRect(0, 0, done, inner.height(), QColor(0, 0, 200));
  }
  {
    QPainter p(&text);
    // Plain strokes: smoothed edges would mix into colours of neither part.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(QColor(255, 255, 55));
    p.drawText(QRect(QPoint(0, 0), inner.size()), Qt::AlignCenter, QString("%1 %").arg(int(percent)));
  }
  {
    // Yellow over white gives dark blue, over the blue part white.
    QPainter p(&bar);
    // The text colour is chosen for this step: (255, 255, 55) against white leaves (0, 0, 200),
    // the bar's own blue, and against that blue gives (255, 255, 255). The black around the
    // letters changes nothing.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(0, 0, text);
  }
  QPainter p(&out);
  p.drawImage(inner.topLeft(), bar);
  return out;
}

void CConvertProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

bool CConvertDlg::Build() {
  SetDialogSize(200, 50);
  AddStatic(1000, "Cell :", {7, 9, 40, 10});
  QLineEdit* name = AddEdit(kCellName, {50, 7, 143, 14});
  name->setReadOnly(true);
  name->setText("Cell Name");
  AddStatic(1001, "Progress :", {7, 29, 40, 10});
  AddWidget(kProgress, new CConvertProgressCtrl(ControlParent()), {50, 27, 143, 14});
  return true;
}

CConvertWindow::~CConvertWindow() = default;

void CConvertWindow::Begin(int count) {
  dlg_ = std::make_unique<CConvertDlg>(frame_);
  // If the window cannot be created the pointer is cleared, and Step and End then do nothing, so
  // the conversion goes on without a display.
  if (!dlg_->Create(frame_)) {
    dlg_.reset();
    return;
  }
  if (frame_) dlg_->move(CSwapWaitDlg::CenteredPosition(frame_->frameGeometry(), dlg_->frameGeometry().size()));
  dlg_->Progress()->SetRange(0, count);
  dlg_->Progress()->SetPos(0);
}

void CConvertWindow::Step(int index, const std::string& cell_name) {
  if (!dlg_) return;
  dlg_->Progress()->SetPos(index);
  dlg_->SetItemText(CConvertDlg::kCellName, cell_name);
  // Repaints only: a click must not start a command while the project is still opening.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CConvertWindow::End() {
  if (dlg_) dlg_->hide();
  dlg_.reset();
}
