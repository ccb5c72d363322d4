#pragma once
// Puts the editor's tools into a running main frame: the view services over the frame (gravity mode,
// coordinate pane, command window, command words), the tool factory and the commands that install and
// end tools, and the dialogs the commands open. Undone when the object goes; it must go after the
// frame's views.

#include <memory>

class CMainFrame;
class CParameterDialogs;
class CVerificationFrontEnd;
class CViewFrame;

class CFrameTools {
 public:
  explicit CFrameTools(CMainFrame& frame);
  ~CFrameTools();
  CFrameTools(const CFrameTools&) = delete;
  CFrameTools& operator=(const CFrameTools&) = delete;

 private:
  std::unique_ptr<CViewFrame> services_;
  std::unique_ptr<CParameterDialogs> parameter_dialogs_;
  CViewFrame* previous_ = nullptr;
  std::unique_ptr<CVerificationFrontEnd> verification_;
};
