/*
 * Translates Qt's mouse and keyboard state into the flag masks, virtual-key codes and scan codes
 * declared in the header. The functions keep no state; KeyFlagsOf builds on ScanCodeOf.
 */
#include "platform/ui/input.h"

#include <QKeyEvent>

namespace platform::ui {

// Alt and Meta have no flag here and are dropped.
int MouseFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  int flags = 0;
  if (buttons & Qt::LeftButton) flags |= kMkLeft;
  if (buttons & Qt::RightButton) flags |= kMkRight;
  if (buttons & Qt::MiddleButton) flags |= kMkMiddle;
  if (modifiers & Qt::ShiftModifier) flags |= kMkShift;
  if (modifiers & Qt::ControlModifier) flags |= kMkControl;
  return flags;
}

// Letters, digits and function keys map by their distance from the first of the range: Key_C gives
// 'A' + 2, which is 'C'. Both Enter keys share one code, and 0 means the key has no mapping.
int VirtualKeyOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Tab: return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    case Qt::Key_Alt: return kVkMenu;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    default: return 0;
  }
}

int ScanCodeOf(int qt_key, unsigned native_key) {
  // X11 and Wayland report the keysym of the physical key.
  constexpr unsigned kShiftL = 0xffe1, kShiftR = 0xffe2, kControlL = 0xffe3, kControlR = 0xffe4;
  // The native code is tried first because Qt's key does not tell left Shift from right.
  if (native_key == kShiftL) return kScanLeftShift;
  if (native_key == kShiftR) return kScanRightShift;
  if (native_key == kControlL || native_key == kControlR) return kScanControl;
  // A platform that tells neither side (offscreen): Shift counts as the left one.
  if (qt_key == Qt::Key_Shift) return kScanLeftShift;
  if (qt_key == Qt::Key_Control) return kScanControl;
  return 0;
}

// The parts are joined with or: releasing the right Shift gives kScanRightShift | kKeyReleased. A
// key other than Shift or Control adds no scan code.
int KeyFlagsOf(const QKeyEvent& event) {
  int flags = ScanCodeOf(event.key(), event.nativeVirtualKey());
  if (event.isAutoRepeat()) flags |= kKeyWasDown;
  if (event.type() == QEvent::KeyRelease) flags |= kKeyReleased;
  return flags;
}

}  // namespace platform::ui
