/*
 * Joins the output pane and an editable combo box into one display for the command logic. User
 * actions reach that logic through an event filter and two signal connections, and its answers
 * come back through the methods that set text, selection and list. Changes to the output may start
 * on another thread and are then queued to the widget's own; the input methods act directly and
 * belong on the widget's thread. Methods that touch the list take care of the typed line, because
 * the combo box overwrites it whenever its current entry changes.
 */
#include "platform/ui/command_pane.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextDocument>
#include <QThread>

#include "platform/ui/command_output.h"

namespace platform::ui {

using platform::CommandKey;

namespace {

// Both Enter keys count as one. A key without a match gives nullopt, which the event filter
// reports as kOther.
std::optional<CommandKey> KeyOf(int key) {
  switch (key) {
    case Qt::Key_Up: return CommandKey::kUp;
    case Qt::Key_Down: return CommandKey::kDown;
    case Qt::Key_Escape: return CommandKey::kEscape;
    case Qt::Key_Backspace: return CommandKey::kBackspace;
    case Qt::Key_Delete: return CommandKey::kDelete;
    case Qt::Key_Return:
    case Qt::Key_Enter: return CommandKey::kEnter;
    default: return std::nullopt;
  }
}

// The length is passed because a string_view need not end in a zero.
QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// However the list drops, it opens on its newest entries.
class CNewestFirstCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  void showPopup() override {
    QComboBox::showPopup();
    // This must follow the base call, which sizes the list and brings the current entry into view,
    // undoing an earlier scroll.
    view()->scrollToBottom();
  }
};

}  // namespace

CCommandPane::CCommandPane(QWidget* parent) : QWidget(parent), output_(new CCommandOutput(this)), input_(new CNewestFirstCombo(this)) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(10);
  output_->setFont(font);
  output_->document()->setDefaultFont(font);
  input_->setEditable(true);
  // Otherwise the combo box would add the typed line to the list by itself on Enter; entries come
  // only from ShowListEntries.
  input_->setInsertPolicy(QComboBox::NoInsert);
  input_->setMaxVisibleItems(kDroppedRows);
  // An editable combo box keeps the focus itself and hands its keys to the line edit without the
  // line edit's filters: the keys are taken wherever the input has the focus.
  input_->installEventFilter(this);
  input_->lineEdit()->installEventFilter(this);
  input_->view()->viewport()->installEventFilter(this);
  setFocusProxy(input_);
  // textEdited is sent for the user's typing but not for setText, so SetInputText does not report
  // back to the logic.
  connect(input_->lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (events_) events_->OnInputEdited();
  });
  connect(input_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (events_) events_->OnEntryChosen(index);
  });
}

void CCommandPane::resizeEvent(QResizeEvent*) {
  const int w = width(), h = height();
  // A height of 200 gives the output 176 pixels and puts the input at 176. Below the band's 24 the
  // output shrinks to nothing and the input stays at the top.
  output_->setGeometry(0, 0, w, std::max(0, h - kInputBand));
  input_->setGeometry(0, std::max(0, h - kInputBand), w, input_->sizeHint().height());
}

void CCommandPane::focusInEvent(QFocusEvent* event) { input_->setFocus(event->reason()); }

QSize CCommandPane::minimumSizeHint() const {
  // The input line and three lines of output, so a first start never shows the title alone.
  const int line = output_->fontMetrics().lineSpacing();
  const int frame = 2 * output_->frameWidth() + 2 * int(output_->document()->documentMargin());
  return {input_->minimumSizeHint().width(), kInputBand + 3 * line + frame};
}

QSize CCommandPane::sizeHint() const {
  const QSize least = minimumSizeHint();
  return {std::max(least.width(), 400), least.height() + 2 * output_->fontMetrics().lineSpacing()};
}

bool CCommandPane::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == input_ || watched == input_->lineEdit()) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    std::optional<CommandKey> k = KeyOf(key->key());
    // Without a listener the keys pass on to the combo box as usual. With one, its answer decides:
    // true swallows the key, false lets the input process it.
    if (!events_) return false;
    return events_->OnInputKey(k ? *k : CommandKey::kOther);
  }
  if (watched == input_->view()->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    if (events_) events_->OnListRightClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CCommandPane::AppendOutput(std::string_view text, Color color) {
  // A queued call runs after this one has returned, when the caller's characters may be gone, so
  // it carries its own copy.
  std::string copy(text);
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this, copy, color] { AppendNow(copy, color); }, Qt::QueuedConnection);
    return;
  }
  AppendNow(copy, color);
}

void CCommandPane::AppendNow(const std::string& text, Color color) {
  std::string lines;
  lines.reserve(text.size());
  // Line ends are reduced to '\n': "ok\r\n" is appended as "ok\n".
  for (char ch : text)
    if (ch != '\r') lines += ch;
  output_->Append(ToQt(lines), QColor(RedOf(color), GreenOf(color), BlueOf(color)));
}

void CCommandPane::RemoveFirstOutputLines(int count) {
  if (QThread::currentThread() != thread()) {
    // Queued in the same way as appended text, so removals and appends made by one other thread
    // keep their order.
    QMetaObject::invokeMethod(this, [this, count] { RemoveNow(count); }, Qt::QueuedConnection);
    return;
  }
  RemoveNow(count);
}

void CCommandPane::RemoveNow(int count) {
  output_->RemoveFirstLines(count);
}

std::string CCommandPane::InputText() const { return input_->lineEdit()->text().toStdString(); }

void CCommandPane::SetInputText(std::string_view text) { input_->lineEdit()->setText(ToQt(text)); }

// Without a selection both ends are the cursor position. Positions count UTF-16 units, while
// InputText returns UTF-8: an "é" is one position but two bytes.
void CCommandPane::GetInputSelection(int* start, int* end) const {
  QLineEdit* edit = input_->lineEdit();
  if (edit->hasSelectedText()) {
    *start = edit->selectionStart();
    *end = edit->selectionEnd();
  } else {
    *start = *end = edit->cursorPosition();
  }
}

void CCommandPane::SetInputSelection(int start, int end) {
  QLineEdit* edit = input_->lineEdit();
  if (end > start)
    edit->setSelection(start, end - start);
  else
    edit->setCursorPosition(start);
}

void CCommandPane::ShowListEntries(const std::vector<std::string>& entries) {
  // Refilling the list must not touch the line the user is typing.
  QLineEdit* edit = input_->lineEdit();
  QString text = edit->text();
  int start = 0, end = 0;
  GetInputSelection(&start, &end);
  // The combo box would otherwise signal the index changes that clearing and filling cause.
  QSignalBlocker block(input_);
  input_->clear();
  QStringList items;
  items.reserve(qsizetype(entries.size()));
  for (const std::string& e : entries) items << ToQt(e);
  input_->addItems(items);
  // Filling an empty combo box makes its first entry current and copies it into the line, so the
  // index is reset before the text and selection are put back.
  input_->setCurrentIndex(-1);
  edit->setText(text);
  SetInputSelection(start, end);
}

void CCommandPane::SelectListEntry(int index) {
  QString text = input_->lineEdit()->text();
  QSignalBlocker block(input_);
  input_->setCurrentIndex(index < input_->count() ? index : -1);
  // Setting the index to -1 clears the line, so for a negative index the typed text is restored. A
  // real entry leaves its own text there.
  if (index < 0) input_->lineEdit()->setText(text);
}

void CCommandPane::SetDropped(bool dropped) {
  if (dropped == IsDropped()) return;
  if (dropped) {
    input_->showPopup();
  } else {
    input_->hidePopup();
  }
}

bool CCommandPane::IsDropped() const { return input_->view()->isVisible(); }

// An invalid index has row -1 as well, so an open list without a highlight gives the same answer
// as a closed one.
int CCommandPane::HighlightedEntry() const { return IsDropped() ? input_->view()->currentIndex().row() : -1; }

}  // namespace platform::ui
