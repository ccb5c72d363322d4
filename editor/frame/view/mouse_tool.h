#pragma once
// The interface of the view's current tool. The view owns exactly one tool while it lives and hands it
// every mouse and key event; the editor's tools implement it later through the factory the program
// installs. Until then two stand-ins serve: an idle select tool (mode 10) and a zoom tool (mode 0).

#include <functional>
#include <memory>

class CCellView;

// Mouse-message flags built from received events (no global key state is polled).
enum MouseFlag : int { kMouseLeft = 1, kMouseRight = 2, kMouseShift = 4, kMouseControl = 8, kMouseMiddle = 16 };

// Tool modes the frame uses.
enum ToolMode : int { kToolModeZoom = 0, kToolModeSelect = 10 };

class CMouseTool {
 public:
  virtual ~CMouseTool() = default;
  virtual int Mode() const = 0;
  // No operation of the tool is half done.
  virtual bool IsIdle() const { return true; }
  // The tool follows a pressed button.
  virtual bool IsTracking() const { return false; }
  // The tool drags the selection and shows it as its feedback: the picture leaves it out.
  virtual bool IsDragging() const { return false; }
  virtual void OnMouseMove(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnButtonDown(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnButtonUp(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnTimer(int /*id*/) {}
  // Erases what the tool drew on the window; called before the tool goes, while the view still lives.
  virtual void Release() {}
};

// Makes the tool of a mode for a view, or null for a mode it does not know.
using MouseToolFactory = std::function<std::unique_ptr<CMouseTool>(CCellView* view, int mode)>;
// The factory in force; the setter returns the previous one. Without one the stand-ins serve.
MouseToolFactory& CurrentMouseToolFactory();
std::unique_ptr<CMouseTool> MakeMouseTool(CCellView* view, int mode);
