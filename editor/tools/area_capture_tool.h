#pragma once
// CAreaCaptureTool (mode 46): the designated area of "CreateBitmap". A press sets the anchor, the band
// follows the pointer (it need not hold the button), and the release of a press after a move captures the
// band's rectangle in view coordinates (a square with Shift at the release) through the capture function
// the view's bitmap output installs, then runs "Cancel". The capture answers success or a message, which
// the tool writes before it ends; without a capture function the tool says the capture is not built.
// The gesture runs no command line. Undo and Redo are off from the press to the end of the band.

#include <functional>
#include <string>

#include "editor/tools/mouse_tool.h"

inline constexpr int kModeAreaCapture = 46;

// The Create Bitmap dialog's options as the tool hands them on.
struct CCaptureOptions {
  int background = 0;   // "Use Background Color"
  int fill = 0;         // "Use Fill Pattern"
  int line_colour = 0;  // "Use Line Color"
  int errors = 0;       // "Draw Verification Errors"
  int rulers = 0;       // "Draw Rulers"
  int destination = -1;  // 0 clipboard, 1 bitmap file; -1 nothing receives the picture
  std::string file;
};
// Captures `area` (view coordinates, left, bottom, right, top) of the view's picture with the options
// (area flag 1): empty when it worked, else the message to show.
using CaptureFunction = std::function<std::string(CCellView& view, const CCaptureOptions& options, const Rect& area)>;
CaptureFunction& CurrentCaptureFunction();

class CAreaCaptureTool : public CMouseTool {
 public:
  explicit CAreaCaptureTool(CCellView* view);

  // The record's options, in order: the five drawing flags, the destination, the file name.
  void TakeInstall(CToolInstall& record) override;
  void SetOptions(const CCaptureOptions& options) { options_ = options; }
  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void Retire() override;

  // The edit-cell band last drawn (left == INT32_MAX: none).
  const Rect& Band() const { return band_; }

 private:
  void DrawBand(const Point& a, const Point& b);

  Rect band_{INT32_MAX, 0, 0, 0};
  CCaptureOptions options_;
};
