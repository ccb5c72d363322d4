#pragma once
// The interface of the view's current tool, as the view calls it. The view owns exactly one current tool
// (and at most one set aside while a temporary tool runs) and hands it every mouse, key and paint event.
// The editor's tools (editor/tools, CMouseTool) implement it and come from the factory the program
// installs; without one, idle stand-ins serve (a select tool, mode 10, and a zoom tool, mode 0).
//
// Points are client pixels; flags are the mouse-message bits below. A tool may run commands that replace
// it: the view then retires it and deletes it only when the outermost view event returns.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/geo_types.h"

class CCellView;
struct CToolInstall;

// Mouse-message flags built from received events (no global key state is polled). A release carries the
// buttons still held.
enum MouseFlag : int { kMouseLeft = 1, kMouseRight = 2, kMouseShift = 4, kMouseControl = 8, kMouseMiddle = 16 };

// Tool modes the view and the frame test.
enum ToolMode : int {
  kToolModeZoom = 0,
  kToolModePan = 1,
  kToolModeSelect = 10,
  kToolModeNone = 52,
};

// "No point" in the x of a tool's cross-hair point.
inline constexpr int32_t kNoCrossHair = 0x7FFFFFFF;

class CViewTool {
 public:
  virtual ~CViewTool() = default;
  virtual int Mode() const = 0;

  // --- state the view reads ---
  // No operation of the tool is half done.
  virtual bool IsIdle() const { return true; }
  // The tool follows a pressed button (its tracking flag).
  virtual bool IsTracking() const { return false; }
  // Its feedback for a gesture is shown: the view's auto-pan works only then.
  virtual bool IsDragging() const { return false; }
  // The tool edits objects of the selection in place: the picture leaves the selection out.
  virtual bool IsEditInProgress() const { return false; }
  // The left button was down at the tool's last button event: the tool is never set aside then.
  virtual bool IsLeftButtonDown() const { return false; }
  // Ids of the edit cell's selected objects that the tool draws itself while it holds them (ascending);
  // the picture leaves them out. Null or empty: none. The objects stay in the cell.
  virtual const std::vector<int32_t>* HeldObjects() const { return nullptr; }
  // Undo, Redo and the clipboard commands are allowed while this tool is current.
  virtual bool AllowsUndoRedo() const { return true; }
  // Client pixel of the last mouse move the tool handled.
  virtual void LastMousePosition(int* x, int* y) const {
    *x = 0;
    *y = 0;
  }
  // The edit-cell point where the cross-hair was last drawn (x == kNoCrossHair: none).
  virtual Point LastCrossHairPoint() const { return {kNoCrossHair, kNoCrossHair}; }
  virtual void SetLastCrossHairPoint(const Point& /*p*/) {}
  // The cursor the view shows over the client area (0: the arrow).
  virtual int CursorId() const { return 0; }

  // --- events ---
  virtual void OnLButtonDown(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnLButtonUp(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnRButtonDown(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnRButtonUp(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnMouseMove(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnLButtonDblClk(int /*flags*/, int /*x*/, int /*y*/) {}
  virtual void OnKeyDown(int /*key*/, int /*repeat*/, int /*flags*/) {}
  virtual void OnKeyUp(int /*key*/, int /*repeat*/, int /*flags*/) {}
  // The select tool's own timers (0, 1 and 4).
  virtual void OnTimer(int /*id*/) {}
  // Draws the tool's feedback again over a fresh picture (end of every paint).
  virtual void DrawFeedback() {}
  virtual void EraseFeedback() {}
  // Reads the cross-hair style again (after every full-redraw request).
  virtual void LoadCrossHairStyle() {}
  // The current drawing layer changed: 1 when the tool took it.
  virtual int RefreshLayer() { return 0; }
  // An armed select tool back to idle (mode 10) without a gesture; others ignore it.
  virtual void ResetToIdle() {}
  // Ends a drag of the select tool ("Cancel" while it moves, copies or reshapes).
  virtual void CancelDrag() {}
  // Takes what the installing command hands over beyond the mode (objects it takes leave the record).
  virtual void TakeInstall(CToolInstall& /*record*/) {}
  // The tool stops being current (replaced, or its view closes): it takes its feedback off the window
  // now, while the view is whole. It is deleted later and its destructor draws nothing.
  virtual void Retire() {}
};

// Makes the tool of a mode for a view, or null for a mode it does not know.
using MouseToolFactory = std::function<std::unique_ptr<CViewTool>(CCellView* view, int mode)>;
// The factory in force. Without one the stand-ins serve.
MouseToolFactory& CurrentMouseToolFactory();
std::unique_ptr<CViewTool> MakeMouseTool(CCellView* view, int mode);
