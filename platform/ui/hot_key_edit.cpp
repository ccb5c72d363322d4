/*
 * Turns key presses into a stored key and modifier mask, shown through the owner's formatter.
 */
#include "platform/ui/hot_key_edit.h"

#include <QKeyEvent>

#include "platform/ui/keys.h"

namespace platform::ui {

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

// Key 0 also clears the modifiers. The callback runs for calls from code too, so it must not call
// SetHotKey unconditionally.
void CHotKeyEdit::SetHotKey(int key, int modifiers) {
  key_ = key;
  modifiers_ = key ? modifiers : 0;
  setText(key && format_ ? QString::fromStdString(format_(key_, modifiers_)) : QString());
  if (changed_) changed_();
}

bool CHotKeyEdit::event(QEvent* event) {
  // Tab would move the focus before the key reaches the field.
  if (event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QLineEdit::event(event);
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* event) {
  // Accepted even when nothing is captured, so Esc or Enter does not reach the dialog.
  event->accept();
  const int qt_key = event->key();
  if (qt_key == Qt::Key_Shift || qt_key == Qt::Key_Control || qt_key == Qt::Key_Alt || qt_key == Qt::Key_Meta) return;
  const int key = VirtualKeyOf(qt_key, event->modifiers());
  if (key) SetHotKey(key, ModifierMaskOf(event->modifiers()));
}

}  // namespace platform::ui
