#pragma once
// The Open file chooser of the dialogs, through the platform's prompt seam (headless programs and tests
// answer it without a window). The filter the user last picked stays selected for the next call.

#include <string>
#include <string_view>

// Shows the Open dialog with the title, the "Name|*.ext|...||" filter and the default extension (without
// the dot); the initial name is shown when it is non-empty and shorter than 260 characters. The chosen
// file must exist. Answers the chosen full path, or empty text when the user cancels.
std::string RunFileDialog(std::string_view title, std::string_view filter, std::string_view default_extension,
                          std::string_view initial_name);
