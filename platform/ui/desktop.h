#pragma once
// Hands a file to the desktop: the program the user's desktop opens that kind of file with (a text
// viewer for a text file). Tests replace the desktop with a hook that records the call.

#include <functional>
#include <string>

namespace platform::ui {

// Opens `path` with the desktop's program for it, or a web address ("https://...") in the browser;
// false when the desktop refused.
bool OpenDocument(const std::string& path);
// While set, OpenDocument calls the hook instead of the desktop. Returns the hook set before.
using OpenDocumentHook = std::function<bool(const std::string& path)>;
OpenDocumentHook SetOpenDocumentHook(OpenDocumentHook hook);

}  // namespace platform::ui
