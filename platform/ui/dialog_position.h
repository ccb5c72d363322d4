#pragma once
// Saved window positions and windows that Esc does not close, for any top-level window (the dialogs
// built on CDialog and others).

#include <QPoint>
#include <string_view>

class QWidget;

namespace platform {
class CProfile;
}

namespace platform::ui {

// Moves the window without resizing to "XPos" and "YPos" of `section` (`fallback` where a value is
// absent), pulled back into the available area of its screen so a position saved on a larger desktop
// never hides it (left and top win when the window is larger than the screen).
void RestorePosition(QWidget& window, const platform::CProfile& profile, std::string_view section,
                     QPoint fallback = {0, 0});
// Writes the window's left and top as "XPos" and "YPos"; false when the store cannot be written.
bool SavePosition(const QWidget& window, platform::CProfile& profile, std::string_view section);
// Moves the window to `at`, kept on its screen as RestorePosition does.
void MoveOnScreen(QWidget& window, QPoint at);
// From now on the Esc key does nothing in the window (only its own buttons close it).
void IgnoreEscape(QWidget& window);

}  // namespace platform::ui
