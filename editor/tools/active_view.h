#pragma once
// The view commands act on the active cell window's view; these two helpers are the one place that finds
// it and wraps an action on it into a command handler.

#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/frame/view/cell_view.h"

// The active cell window's view, or null (GetActiveCellView has written its message then).
inline CCellView* ActiveView() { return dynamic_cast<CCellView*>(GetActiveCellView()); }

// A handler that runs action(view) on the active view and answers its result; 0 without a view.
template <typename F>
CCommandInterpreter::Handler OnView(F action) {
  return [action](CCommandInterpreter&, int, CCommand&) {
    CCellView* view = ActiveView();
    if (!view) return 0;
    return action(view);
  };
}
