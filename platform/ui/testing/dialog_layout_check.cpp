#include "platform/ui/testing/dialog_layout_check.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>

#include "platform/ui/dialog.h"

namespace platform::ui::testing {

namespace {

std::string Describe(const QWidget* w) {
  std::string text;
  if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text().toStdString();
  else if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text().toStdString();
  else if (auto* group = qobject_cast<const QGroupBox*>(w)) text = group->title().toStdString();
  else if (auto* combo = qobject_cast<const QComboBox*>(w)) text = combo->currentText().toStdString();
  const QRect g = w->geometry();
  std::string name = w->metaObject()->className();
  if (!w->objectName().isEmpty()) name += " " + w->objectName().toStdString();
  if (!text.empty()) name += " \"" + text + "\"";
  return name + " at " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) +
         "x" + std::to_string(g.height());
}

// Controls that lay out their own parts; their children are not the dialog's controls.
bool IsCompound(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
         qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w);
}

// Labels, check boxes and radio buttons: Qt's hint is the text's own width, so a narrower control cuts it.
bool IsTextControl(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w))
    return !label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty();
  return qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w);
}

// An input control whose height must hold a line of its text.
bool IsInputControl(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QProgressBar*>(w);
}

QString VisibleText(QString text) {
  text.replace("&&", QString(QChar(0xFFFF)));
  text.remove('&');
  return text.replace(QChar(0xFFFF), '&');
}

bool ShowsLiteralAmpersand(const QWidget* w) {
  auto* label = qobject_cast<const QLabel*>(w);
  if (!label || label->buddy() || label->textFormat() == Qt::RichText) return false;
  // "&" before a space is a plain ampersand; before anything else it was meant as a mnemonic mark.
  const QString text = label->text();
  if (Qt::mightBeRichText(text)) return false;
  for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 1))
    if (!text[i + 1].isSpace()) return true;
  return false;
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The styles' hints pad heights beyond what the dialogs' templates give (a check box of 10 dialog units
// is 3 pixels under Fusion's hint with its text whole), so heights are held to the text's line: a
// control lower than that cuts its text. Widths are held to the hints, which are the text's own width,
// except for push buttons, whose hint has a style minimum of its own: their text must fit inside their frame.
void CheckControl(const QWidget* w, std::vector<std::string>* out) {
  const QSize hint = w->sizeHint();
  const QSize size = w->size();
  const int line = w->fontMetrics().height();
  if (ShowsLiteralAmpersand(w)) out->push_back(Describe(w) + ": shows a literal \"&\" (no buddy)");
  if (auto* label = qobject_cast<const QLabel*>(w); label && label->wordWrap() && label->hasHeightForWidth() &&
                                                   label->heightForWidth(size.width()) > size.height())
    out->push_back(Describe(w) + ": lower than its wrapped text needs, " +
                   std::to_string(label->heightForWidth(size.width())) + ", its text is cut");
  if (IsTextControl(w) && hint.isValid() && (size.width() < hint.width() || size.height() < line))
    out->push_back(Describe(w) + ": smaller than its text needs " + Size(hint.width(), line) + ", its text is cut");
  if (auto* button = qobject_cast<const QPushButton*>(w); button && !button->text().isEmpty()) {
    const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    const int needed = w->fontMetrics().horizontalAdvance(VisibleText(button->text())) + 2 * frame + 2 +
                       (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
    if (size.width() < needed || size.height() < line)
      out->push_back(Describe(w) + ": smaller than its text needs " + Size(needed, line) + ", its text is cut");
  }
  if (IsInputControl(w) && size.height() < line + 2)
    out->push_back(Describe(w) + ": lower than a line of its text, " + std::to_string(line + 2));
  if (qobject_cast<const QComboBox*>(w) && hint.isValid() && size.height() > hint.height())
    out->push_back(Describe(w) + ": taller than its size hint height " + std::to_string(hint.height()));
}

bool FramesTheOther(const QWidget* a, const QWidget* b) {
  return qobject_cast<const QGroupBox*>(a) && a->geometry().contains(b->geometry());
}

void Walk(const QWidget* window, const QWidget* parent, std::vector<std::string>* out) {
  std::vector<const QWidget*> shown;
  for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || !child->isVisibleTo(window) || child->size().isEmpty()) continue;
    shown.push_back(child);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    CheckControl(shown[i], out);
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QWidget* a = shown[i];
      const QWidget* b = shown[j];
      if (!a->geometry().intersects(b->geometry()) || FramesTheOther(a, b) || FramesTheOther(b, a)) continue;
      out->push_back(Describe(a) + " overlaps " + Describe(b));
    }
    if (!IsCompound(shown[i])) Walk(window, shown[i], out);
  }
}

}  // namespace

std::vector<std::string> DialogLayoutProblems(const QWidget* window) {
  std::vector<std::string> out;
  if (window) Walk(window, window, &out);
  return out;
}

void ExpectSoundLayout(QWidget* window, const std::string& what) {
  ASSERT_NE(window, nullptr) << what;
  window->show();
  QApplication::processEvents();
  for (const std::string& problem : DialogLayoutProblems(window)) ADD_FAILURE() << what << ": " << problem;
}

void ExpectSoundModalLayouts(std::initializer_list<CDialog*> dialogs) {
  CDialog::ScopedModalHook hook([](CDialog& shown) {
    ExpectSoundLayout(&shown, shown.windowTitle().toStdString());
    shown.hide();
  });
  for (CDialog* dialog : dialogs) dialog->DoModal();
}

}  // namespace platform::ui::testing
