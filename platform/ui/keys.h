#pragma once
// Keys as the suite's key tables and files store them: the 16-bit virtual-key codes of the original
// platform and the modifier mask 1 Shift, 2 Ctrl, 4 Alt.

#include <Qt>

class QWidget;

namespace platform::ui {

// The virtual-key code of a Qt key (letters and digits are their upper-case characters; keypad keys
// are told by Qt::KeypadModifier); 0 for a key that has none.
int VirtualKeyOf(int qt_key, Qt::KeyboardModifiers modifiers);
int ModifierMaskOf(Qt::KeyboardModifiers modifiers);

// True when `focus` (or a parent up to its window) claims the key press for itself before any
// window-wide key binding may take it: an editing field claims the letters it types, a list its
// navigation keys. Asked through Qt's shortcut-override event, so widgets answer as they do for Qt's own
// shortcuts. False for a null widget.
bool FocusClaimsKey(QWidget* focus, int qt_key, Qt::KeyboardModifiers modifiers);

}  // namespace platform::ui
