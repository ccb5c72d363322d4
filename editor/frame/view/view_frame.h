#pragma once
// What the cell view and its tools ask of the main frame beyond the commands' host: the gravity mode,
// the coordinate pane of the status bar, the command window's input line and a way to run a command
// word. The editor's frame installs an implementation; without one every answer is the quiet default.

#include <string>
#include <vector>

#include "geometry/geo_types.h"

class CCellView;

// Gravity modes of the main frame.
enum GravityMode : int { kGravityAuto = 0, kGravityVertex = 1, kGravityEdge = 2, kGravityCenter = 3, kGravityIntersection = 4 };

class CViewFrame {
 public:
  virtual ~CViewFrame() = default;
  virtual int GravityMode() const { return kGravityAuto; }
  // False while the frame has no layer pane: no cross-hair, marker or gravity snap then.
  virtual bool HasLayerPane() const { return true; }
  // The coordinate pane of the status bar.
  virtual void SetStatusPrompt(const std::string& /*text*/) {}
  // Appends a blank and the point (micrometres) to the command window's input line; false without one.
  virtual bool AppendPoint(const Point& /*point*/) { return false; }
  // Runs a command word through the frame's interpreter, echoed or not; 0 without an interpreter.
  virtual int RunCommand(const std::string& /*word*/, const std::vector<std::string>& /*args*/, bool /*echo*/) {
    return 0;
  }
  // Shows the context menu of a resource id (the view's context-menu table) for the view, at a client
  // pixel of it; returns when the menu closed (its command, if any, has run).
  virtual void ShowContextMenu(CCellView* /*view*/, int /*menu_id*/, int /*x*/, int /*y*/) {}
};

// The frame in force (not owned), or null; the setter returns the previous one.
CViewFrame* ViewFrame();
CViewFrame* SetViewFrame(CViewFrame* frame);
