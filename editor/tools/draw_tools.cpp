#include "editor/tools/draw_tools.h"

#include <memory>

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
    const BooleanToolKind& kind = *FindBooleanToolKind(mode);
    if (mode <= 19)
      RegisterMouseTool(mode, [&kind](CCellView* view) { return std::make_unique<CBooleanRectangleTool>(view, kind); });
    else
      RegisterMouseTool(mode, [&kind](CCellView* view) { return std::make_unique<CBooleanPolygonTool>(view, kind); });
  }
}
