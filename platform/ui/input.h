#pragma once
// Qt's mouse and key events in the editor's terms: mouse-message flags (left 1, right 2, Shift 4, Ctrl 8,
// middle 16), virtual-key codes (Backspace 8, Shift 16, Ctrl 17, Alt 18, Esc 27, letters as upper-case
// ASCII, digits as ASCII) and key-message flags (0x4000 when the key was already down, 0x8000 on a release,
// the keyboard scan code of the modifier keys in the low byte: 29 either Ctrl, 42 left Shift, 54 right
// Shift).

#include <Qt>

class QKeyEvent;

namespace platform::ui {

enum MouseFlags : int { kMkLeft = 1, kMkRight = 2, kMkShift = 4, kMkControl = 8, kMkMiddle = 16 };
enum KeyFlags : int { kKeyWasDown = 0x4000, kKeyReleased = 0x8000 };
enum ScanCode : int { kScanControl = 29, kScanLeftShift = 42, kScanRightShift = 54 };
enum VirtualKey : int {
  kVkBack = 8, kVkTab = 9, kVkReturn = 13, kVkShift = 16, kVkControl = 17, kVkMenu = 18, kVkEscape = 27,
  kVkSpace = 32, kVkPrior = 33, kVkNext = 34, kVkEnd = 35, kVkHome = 36, kVkLeft = 37, kVkUp = 38,
  kVkRight = 39, kVkDown = 40, kVkInsert = 45, kVkDelete = 46, kVkF1 = 112,
};

// The buttons held and the modifiers as mouse-message flags (a release carries the buttons still held).
int MouseFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// The virtual-key code of a Qt key, 0 for keys without one.
int VirtualKeyOf(int qt_key);
// The scan code of a modifier key from its Qt key and native key (an X11 keysym), 0 for other keys.
int ScanCodeOf(int qt_key, unsigned native_key);
// The key-message flags of a key event.
int KeyFlagsOf(const QKeyEvent& event);

}  // namespace platform::ui
