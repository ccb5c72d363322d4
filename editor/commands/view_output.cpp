/*
 * Passes print and capture requests to functions held in two program-wide slots, or answers with
 * the window-only message while a slot is empty. The slots are returned by reference, so assigning
 * to one installs a function.
 */
#include "editor/commands/view_output.h"

#include "platform/base/log.h"
#include "platform/base/text.h"

namespace {

// The dialog and direct kinds share the word "Print".
const char* PrintWord(int kind) {
  switch (kind) {
    case kPrintSetup: return "PrintSetup";
    case kPrintPreview: return "PrintPreview";
    default: return "Print";
  }
}

// A host without printing and capture (scripts, the console) has no picture to give.
std::string WindowOnly(const char* word) {
  return platform::StrFormat("ERROR>  '%s': there is no window picture to print or capture here.\r\n", word);
}

}  // namespace

ViewPrintFunction& CurrentViewPrint() {
  static ViewPrintFunction print;
  return print;
}

ViewCaptureFunction& CurrentViewCapture() {
  static ViewCaptureFunction capture;
  return capture;
}

int RunViewPrint(CCommandView& view, int kind) {
  if (CurrentViewPrint()) return CurrentViewPrint()(view, kind);
  platform::LogText(platform::kLogError, WindowOnly(PrintWord(kind)));
  return 0;
}

std::string RunViewCapture(CCommandView& view, const BitmapCaptureChoices& choices, int area_mode, const Rect& area) {
  if (CurrentViewCapture()) return CurrentViewCapture()(view, choices, area_mode, area);
  // Returned rather than logged, as a non-empty result is the message for the caller to show;
  // RunViewPrint returns a number and so logs its own.
  return WindowOnly("CreateBitmap");
}
