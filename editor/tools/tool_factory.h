#pragma once
// The editor's tools by mode id: each tool family registers its maker, and the view's factory makes
// tools from this table (the select tool for mode 10, every view's first tool).

#include <functional>
#include <memory>

#include "editor/tools/mouse_tool.h"

using MouseToolMaker = std::function<std::unique_ptr<CMouseTool>(CCellView* view)>;

// Registers (or replaces) the maker of a mode.
void RegisterMouseTool(int mode, MouseToolMaker maker);
// A new tool of the mode for the view, or null for a mode without a maker.
std::unique_ptr<CMouseTool> NewMouseTool(CCellView* view, int mode);
// Registers this folder's tools and makes the table the views' factory.
void InstallMouseToolFactory();
