#pragma once
// Small pieces the project, library, cell and converter dialogs share.

#include <string>

namespace platform::ui {
class CDialog;
}

// A check box's or radio button's state by id (false for no such button).
bool IsButtonChecked(const platform::ui::CDialog& dialog, int id);
void SetButtonChecked(platform::ui::CDialog& dialog, int id, bool on);
// The file dialog of a Browse button: the chosen path, "" when cancelled.
std::string ChooseFilePath(const char* title, const char* filter, const char* extension, const std::string& initial,
                           bool save);
// A plain message box with OK.
void SayInBox(const std::string& text);
