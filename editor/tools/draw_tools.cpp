/*
 * Fills the tool table with a maker for each drawing mode and hooks the running tool up to layer
 * changes. The table stores lambdas, so a tool object comes into being when a maker is called with
 * a view. The command handler holds no tool either: on each run it looks up the active cell view
 * and that view's tool.
 */
#include "editor/tools/draw_tools.h"

#include <memory>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/arc_tool.h"
#include "editor/tools/ellipse_tool.h"
#include "editor/tools/path_tool.h"
#include "editor/tools/polygon_tool.h"
#include "editor/tools/rectangle_tool.h"
#include "editor/tools/tool_factory.h"

namespace {

template <class Tool>
void Register(int mode) {
  RegisterMouseTool(mode, [](CCellView* view) { return std::make_unique<Tool>(view); });
}

}  // namespace

void RegisterDrawingTools() {
  Register<CRectangleTool>(kModeRectangle);
  Register<CPolygonTool>(kModePolygon);
  Register<CEllipseTool>(kModeEllipse);
  Register<CArcTool>(kModeArc);
  Register<CPathTool>(kModePath);
  for (int mode = 16; mode <= 23; ++mode) {
    // The lambdas capture the record behind `kind` by reference, so it must live as long as the
    // table. Modes 16 to 19 make rectangle tools, 20 to 23 polygon tools.
    const BooleanToolKind& kind = *FindBooleanToolKind(mode);
    if (mode <= 19)
      RegisterMouseTool(mode, [&kind](CCellView* view) { return std::make_unique<CBooleanRectangleTool>(view, kind); });
    else
      RegisterMouseTool(mode, [&kind](CCellView* view) { return std::make_unique<CBooleanPolygonTool>(view, kind); });
  }
}

void InstallDrawingToolCommands(CCommandInterpreter& interpreter) {
  const int code = interpreter.Resolve("layerchange");
  // An interpreter that doesn't know the word gets no handler.
  if (code < 0) return;
  interpreter.SetHandler(code, [](CCommandInterpreter&, int, CCommand& c) {
    if (c.GetArgCount() > 0) return 0;
    // Quietly: the layer pane runs it on every pick, with or without a cell window.
    CCommandHost* host = CommandHost();
    auto* view = host && host->HasMainWindow() ? dynamic_cast<CCellView*>(host->GetActiveView()) : nullptr;
    CViewTool* tool = view ? view->Tool() : nullptr;
    if (!tool || tool->Mode() < kModeRectangle || tool->Mode() > kModeLabel) return 0;
    return tool->RefreshLayer();
  });
}
