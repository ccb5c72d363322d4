/*
 * Builds a dialog's controls once, keeps them by numeric id, and turns Qt's ways of closing a
 * window into calls of OnCommand, OnOK and OnCancel. DoModal, Create and CreateChild share one
 * path: BuildOnce, then OnInitDialog, which by default loads the members into the controls with
 * UpdateData(false). A click on OK goes the other way, through OnOK and UpdateData(true) to
 * EndDialog. Two flags steer this: ending_ tells the dialog's own end from a close that Qt
 * started, and data_failed_ stops an exchange pass at its first bad value.
 */
#include "platform/ui/dialog.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimerEvent>
#include <QTreeWidget>

#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace platform::ui {
namespace {

CDialog::ModalHook& Hook() {
  static CDialog::ModalHook hook;
  return hook;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CDialog::CDialog(QWidget* parent, const std::string& caption) : QDialog(parent) {
  if (!caption.empty()) setWindowTitle(Q(caption));
}

CDialog::~CDialog() {
  for (const auto& [id, qt_id] : timers_) killTimer(qt_id);
}

// Handing back the old hook lets ScopedModalHook nest: each scope reinstalls what it found.
CDialog::ModalHook CDialog::SetModalHook(ModalHook hook) {
  ModalHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

namespace {

// A static text's mnemonic moves the focus to the control made after it, as the dialog templates had
// it; a label with no such control shows its text without the marks instead of a literal "&".
void GiveLabelsTheirBuddies(QWidget* dialog) {
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->buddy() || !label->text().contains('&') || Qt::mightBeRichText(label->text())) continue;
    QWidget* buddy = nullptr;
    if (QWidget* parent = label->parentWidget()) {
      const QObjectList& siblings = parent->children();
      // Children stand in creation order, so the scan starts just after the label and takes the
      // first sibling that can hold the focus. Build must therefore add a label before its field.
      for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size() && !buddy; ++i) {
        auto* w = qobject_cast<QWidget*>(siblings[i]);
        if (w && !qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w) && w->focusPolicy() != Qt::NoFocus)
          buddy = w;
      }
    }
    if (buddy) {
      label->setBuddy(buddy);
      continue;
    }
    QString text = label->text();
    // The doubled mark is parked as U+FFFF while single marks are removed: "R&&D &name" ends as
    // "R&D name".
    text.replace("&&", QString(QChar(0xFFFF)));
    text.remove('&');
    text.replace(QChar(0xFFFF), '&');
    label->setText(text);
  }
}

}  // namespace

// built_ is set after Build succeeds, so one object can run many times with the same controls. The
// labels come last because their buddies must exist by then.
bool CDialog::BuildOnce() {
  if (built_) return true;
  if (!Build()) return false;
  built_ = true;
  GiveLabelsTheirBuddies(this);
  return true;
}

int CDialog::DoModal() {
  if (!BuildOnce()) return -1;
  data_failed_ = false;
  ending_ = false;
  result_ = IDCANCEL;
  if (!OnInitDialog()) return -1;
  if (Hook()) {
    // Copy: the hook may open nested dialogs that run the same hook.
    ModalHook hook = Hook();
    hook(*this);
    // ending_ is still false when the hook never reached EndDialog; that run counts as cancelled.
    if (!ending_) result_ = IDCANCEL;
    ending_ = false;
    return result_;
  }
  // The value exec returns is not needed: EndDialog stores result_ before it lets Qt leave the
  // loop.
  exec();
  // Left set, the flag would make the next run's close box and Esc bypass OnCancel.
  ending_ = false;
  return result_;
}

bool CDialog::Create(QWidget* parent) {
  // Qt::Dialog keeps this a window of its own; with a parent and no window flag it would be
  // embedded.
  if (parent) setParent(parent, windowFlags() | Qt::Dialog);
  if (!BuildOnce()) return false;
  if (!OnInitDialog()) return false;
  created_ = true;
  show();
  return true;
}

bool CDialog::CreateChild(QWidget* parent, QPoint at) {
  setParent(parent, Qt::Widget);
  if (!BuildOnce()) return false;
  if (!OnInitDialog()) return false;
  created_ = true;
  move(at);
  // An explicit hide also keeps the page hidden when its parent is shown later.
  hide();
  return true;
}

// ending_ goes up before Qt is called, so that done, reject and closeEvent let the closing through
// instead of asking OnCancel again. The qualified call skips the override of done. The controls
// stay, as built_ is not touched.
void CDialog::EndDialog(int result) {
  result_ = result;
  ending_ = true;
  QDialog::done(result);
  if (created_ && !isModal()) created_ = false;
}

void CDialog::done(int r) {
  // Qt's own paths (accept, reject) come through here: route them to the handlers.
  if (ending_) {
    QDialog::done(r);
    return;
  }
  if (r == QDialog::Accepted) OnCommand(IDOK); else OnCancel();
}

// Goes through OnCommand, not straight to OnOK, so an override of OnCommand sees it like a press
// of the OK button.
void CDialog::accept() { OnCommand(IDOK); }

void CDialog::reject() {
  if (ending_) {
    QDialog::reject();
    return;
  }
  OnCancel();
}

// Enter is swallowed here while CanClose refuses, since QDialog would otherwise click the default
// button. When that button is OK, CanClose is asked a second time in OnOK, so an override should
// not prompt or change state.
void CDialog::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !CanClose()) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDialog::closeEvent(QCloseEvent* event) {
  if (ending_) {
    event->accept();
    return;
  }
  // The event is refused first because closing is left to OnCancel: an override that does not call
  // EndDialog keeps the window open.
  event->ignore();
  if (CanClose()) OnCancel();
}

// Other ids do nothing here; an override has to pass on IDOK and IDCANCEL to keep their default
// effect.
void CDialog::OnCommand(int id) {
  if (id == IDOK) OnOK();
  else if (id == IDCANCEL) OnCancel();
}

// A failed check leaves the dialog open, with the focus on the field that FailExchange chose.
void CDialog::OnOK() {
  if (!CanClose()) return;
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The map holds bare pointers and the last widget registered under an id wins, so a control must
// not be deleted while its id is still used. The clicked signal is connected rather than toggled:
// setting a check mark from code, as the exchanges do, runs no command, while PressButton does.
void CDialog::RegisterWidget(int id, QWidget* widget) {
  items_[id] = widget;
  if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
    QObject::connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
  }
}

// An unknown id gives null, which the casts in the callers pass on as null: setters then do
// nothing and ItemText returns an empty text.
QWidget* CDialog::Item(int id) const {
  const auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

void CDialog::EnableItem(int id, bool enable) {
  if (QWidget* w = Item(id)) w->setEnabled(enable);
}

void CDialog::ShowItem(int id, bool show) {
  if (QWidget* w = Item(id)) w->setVisible(show);
}

void CDialog::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void CDialog::SetItemText(int id, const std::string& text) {
  QWidget* w = Item(id);
  const QString t = Q(text);
  if (auto* e = dynamic_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* m = dynamic_cast<QPlainTextEdit*>(w)) m->setPlainText(t);
  else if (auto* l = dynamic_cast<QLabel*>(w)) l->setText(t);
  else if (auto* b = dynamic_cast<QAbstractButton*>(w)) b->setText(t);
  else if (auto* c = dynamic_cast<QComboBox*>(w)) {
    // In a fixed list, a text that is not found gives index -1 and clears the selection.
    if (c->isEditable()) c->setEditText(t); else c->setCurrentIndex(c->findText(t));
  } else if (auto* g = dynamic_cast<QGroupBox*>(w)) g->setTitle(t);
  else if (auto* s = dynamic_cast<QSpinBox*>(w)) s->setValue(t.toInt());
}

std::string CDialog::ItemText(int id) const {
  QWidget* w = Item(id);
  if (auto* e = dynamic_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* m = dynamic_cast<QPlainTextEdit*>(w)) return m->toPlainText().toStdString();
  if (auto* l = dynamic_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* b = dynamic_cast<QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* c = dynamic_cast<QComboBox*>(w)) return c->currentText().toStdString();
  if (auto* g = dynamic_cast<QGroupBox*>(w)) return g->title().toStdString();
  if (auto* s = dynamic_cast<QSpinBox*>(w)) return std::to_string(s->value());
  return "";
}

void CDialog::PressButton(int id) {
  // click() has no effect on a disabled button. OnCommand runs before it returns, so the dialog
  // may already have ended by then.
  if (auto* b = dynamic_cast<QAbstractButton*>(Item(id))) b->click();
}

// The focus is set after the message box has closed, so it ends up in the field; selecting the
// text lets the user type over it.
void CDialog::FailExchange(int id, const std::string& message) {
  data_failed_ = true;
  ShowMessageBox(message, "", MessageIcon::kExclamation, MessageButtons::kOk);
  if (QWidget* w = Item(id)) {
    w->setFocus();
    if (auto* e = dynamic_cast<QLineEdit*>(w)) e->selectAll();
  }
}

// Like the other exchanges, this does nothing after a failure, so a pass shows one message at
// most. Nothing is rolled back: members saved earlier in the pass keep their new values.
void CDialog::ExchangeText(int id, std::string& value, bool save) {
  if (data_failed_) return;
  if (save) value = ItemText(id); else SetItemText(id, value);
}

// Both limits are allowed values: with 1 and 100, an entry of 100 is stored, while 150 brings the
// range message and leaves `value` as it was. Loading checks no range.
void CDialog::ExchangeInt(int id, int& value, bool save, int min, int max) {
  if (data_failed_) return;
  if (!save) {
    SetItemText(id, StrFormat("%d", value));
    return;
  }
  const std::optional<int32_t> parsed = ParseInt32(ItemText(id));
  if (!parsed) {
    FailExchange(id, "Please enter an integer.");
  } else if (*parsed < min || *parsed > max) {
    FailExchange(id, StrFormat("Please enter an integer between %d and %d.", min, max));
  } else {
    value = *parsed;
  }
}

// The format also limits what survives a round trip: with "%.3f", 0.12345 is shown as 0.123, and
// saving the untouched field stores 0.123.
void CDialog::ExchangeDouble(int id, double& value, bool save, double min, double max, const char* format) {
  if (data_failed_) return;
  if (!save) {
    SetItemText(id, StrFormat(format, value));
    return;
  }
  const std::optional<double> parsed = ParseDouble(ItemText(id));
  if (!parsed) {
    FailExchange(id, "Please enter a number.");
  } else if (*parsed < min || *parsed > max) {
    FailExchange(id, "Please enter a number between " + FormatDouble(min) + " and " + FormatDouble(max) + ".");
  } else {
    value = *parsed;
  }
}

void CDialog::ExchangeCheck(int id, int& state, bool save) {
  if (data_failed_) return;
  QWidget* w = Item(id);
  // The CCheckBox case comes first because it carries the third state; any other button shows 2 as
  // checked and saves it as 1.
  if (auto* c = dynamic_cast<CCheckBox*>(w)) {
    if (save) state = c->State(); else c->SetState(state);
  } else if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
    if (save) state = b->isChecked() ? 1 : 0; else b->setChecked(state != 0);
  }
}

void CDialog::ExchangeRadio(const std::vector<int>& ids, int& index, bool save) {
  if (data_failed_) return;
  // Every radio sits on the dialog itself, where Qt would make all of them exclude each other: the
  // radios of one choice become their own exclusive group the first time they are exchanged, so a
  // click in one choice leaves the others as they are.
  QButtonGroup* group = nullptr;
  for (int id : ids)
    if (auto* b = dynamic_cast<QAbstractButton*>(Item(id)); b && b->group()) {
      group = b->group();
      break;
    }
  if (!group) {
    group = new QButtonGroup(this);
    for (int id : ids)
      if (auto* b = dynamic_cast<QAbstractButton*>(Item(id))) group->addButton(b);
  }
  if (!save) group->setExclusive(false);  // lets "none chosen" (-1) show
  // The index is the place in `ids`, and an id without a button still counts: with three ids and
  // the second missing, the third is still 2.
  for (size_t i = 0; i < ids.size(); ++i) {
    auto* b = dynamic_cast<QAbstractButton*>(Item(ids[i]));
    if (!b) continue;
    if (save) {
      if (b->isChecked()) {
        index = static_cast<int>(i);
        return;
      }
    } else {
      b->setChecked(static_cast<int>(i) == index);
    }
  }
  if (!save) group->setExclusive(true);
  // Reached on saving when no button was checked, since a checked one returns from the loop.
  if (save) index = -1;
}

void CDialog::ExchangeIndex(int id, int& index, bool save) {
  if (data_failed_) return;
  QWidget* w = Item(id);
  if (auto* c = dynamic_cast<QComboBox*>(w)) {
    if (save) index = c->currentIndex(); else c->setCurrentIndex(index);
  } else if (auto* l = dynamic_cast<QListWidget*>(w)) {
    if (save) index = l->currentRow(); else l->setCurrentRow(index);
  } else if (auto* t = dynamic_cast<QTreeWidget*>(w)) {
    // Top-level items alone have an index here; a selected nested item is saved as -1.
    if (save) index = t->currentItem() ? t->indexOfTopLevelItem(t->currentItem()) : -1;
    else t->setCurrentItem(index >= 0 ? t->topLevelItem(index) : nullptr);
  } else if (auto* tabs = dynamic_cast<QTabWidget*>(w)) {
    if (save) index = tabs->currentIndex(); else tabs->setCurrentIndex(index);
  }
}

// The flag is cleared before the pass so an old failure cannot block it, and after it so that
// exchanges called outside a pass still work. DataFailed is thus of use inside DoDataExchange, not
// after UpdateData.
bool CDialog::UpdateData(bool save) {
  data_failed_ = false;
  DoDataExchange(save);
  const bool ok = !data_failed_;
  data_failed_ = false;
  return ok;
}

void CDialog::SetTimer(int id, int milliseconds) {
  // Without this, setting a running id again would leave the old Qt timer ticking with no entry to
  // stop it by.
  KillTimer(id);
  timers_[id] = startTimer(milliseconds);
}

void CDialog::KillTimer(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  killTimer(it->second);
  timers_.erase(it);
}

void CDialog::timerEvent(QTimerEvent* event) {
  for (const auto& [id, qt_id] : timers_) {
    if (qt_id == event->timerId()) {
      OnTimer(id);
      // Leaves the loop at once, because OnTimer may call SetTimer or KillTimer and change the map
      // being walked.
      return;
    }
  }
  QDialog::timerEvent(event);
}

QRect CDialog::ToPixels(const DlgRect& r) const {
  const QFontMetrics fm(font());
  // The horizontal base unit as the dialog templates were laid out with: the mean width of the 52
  // letters, rounded, not the font's own average (which counts narrow glyphs and cuts the texts).
  static const QString kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Dividing by 26, adding 1 and halving rounds the mean over 52 letters: a total of 390 gives 15,
  // then 16 / 2 = 8, for a true mean of 7.5.
  const int cx = std::max(fm.averageCharWidth(), (fm.horizontalAdvance(kLetters) / 26 + 1) / 2);
  const int cy = fm.height();
  // With cx 8 and cy 16, {10, 10, 80, 12} becomes 20, 20, 160, 24 pixels. The font is read at this
  // moment, so it must be set before controls are added.
  return QRect(r.x * cx / 4, r.y * cy / 8, r.width * cx / 4, r.height * cy / 8);
}

void CDialog::SetDialogSize(int width, int height) { resize(ToPixels({0, 0, width, height}).size()); }

QWidget* CDialog::AddWidget(int id, QWidget* widget, const DlgRect& r) {
  // The parent comes before the geometry, as setParent moves a widget to (0, 0). SetControlParent
  // affects controls added after it.
  widget->setParent(ControlParent());
  widget->setGeometry(ToPixels(r));
  RegisterWidget(id, widget);
  return widget;
}

QLabel* CDialog::AddStatic(int id, const std::string& text, const DlgRect& r) {
  return static_cast<QLabel*>(AddWidget(id, new QLabel(Q(text)), r));
}

QLineEdit* CDialog::AddEdit(int id, const DlgRect& r) { return static_cast<QLineEdit*>(AddWidget(id, new QLineEdit, r)); }

QPlainTextEdit* CDialog::AddMultiLineEdit(int id, const DlgRect& r) {
  return static_cast<QPlainTextEdit*>(AddWidget(id, new QPlainTextEdit, r));
}

QPushButton* CDialog::AddButton(int id, const std::string& text, const DlgRect& r, bool is_default) {
  auto* b = new QPushButton(Q(text));
  // Push buttons in a QDialog are auto-default, so a focused one would take Enter from the default
  // button.
  b->setAutoDefault(false);
  b->setDefault(is_default);
  return static_cast<QPushButton*>(AddWidget(id, b, r));
}

CCheckBox* CDialog::AddCheckBox(int id, const std::string& text, const DlgRect& r, bool three_state) {
  auto* c = new CCheckBox(Q(text));
  c->setTristate(three_state);
  return static_cast<CCheckBox*>(AddWidget(id, c, r));
}

QRadioButton* CDialog::AddRadio(int id, const std::string& text, const DlgRect& r) {
  return static_cast<QRadioButton*>(AddWidget(id, new QRadioButton(Q(text)), r));
}

QGroupBox* CDialog::AddGroupBox(int id, const std::string& text, const DlgRect& r) {
  // The controls drawn inside the frame are normally siblings of the box, not its children, so
  // disabling or hiding the box leaves them alone.
  auto* group = new QGroupBox(Q(text));
  // The templates' frames run through the middle of their titles and place the first control half a
  // line below the title; a title above the frame, as the styles draw it, would sit on that control.
  if (!text.empty())
    group->setStyleSheet(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }");
  return static_cast<QGroupBox*>(AddWidget(id, group, r));
}

QComboBox* CDialog::AddComboBox(int id, const DlgRect& r, bool editable) {
  auto* c = new QComboBox;
  c->setEditable(editable);
  // Must precede the resize below, because it sets the height from `r`.
  AddWidget(id, c, r);
  // A template's combo box height is that of its dropped list; the closed box is as high as Qt draws it.
  c->resize(c->width(), c->sizeHint().height());
  return c;
}

QSlider* CDialog::AddSlider(int id, const DlgRect& r, int min, int max, int tick_interval) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setRange(min, max);
  if (tick_interval > 0) {
    s->setTickInterval(tick_interval);
    s->setTickPosition(QSlider::TicksBelow);
  }
  return static_cast<QSlider*>(AddWidget(id, s, r));
}

QTabWidget* CDialog::AddTabs(int id, const DlgRect& r) { return static_cast<QTabWidget*>(AddWidget(id, new QTabWidget, r)); }

}  // namespace platform::ui
