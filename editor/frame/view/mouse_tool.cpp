/*
 * Makes the view's tools: the installed factory is asked first, and if there is none or it returns
 * null, an idle tool is made, so MakeMouseTool gives a tool either way.
 */
#include "editor/frame/view/mouse_tool.h"

namespace {

// Stand-ins until the editor's tools exist: idle, drawing nothing.
class CStandInTool : public CMouseTool {
 public:
  explicit CStandInTool(int mode) : mode_(mode) {}
  int Mode() const override { return mode_; }

 private:
  int mode_;
};

}  // namespace

MouseToolFactory& CurrentMouseToolFactory() {
  static MouseToolFactory factory;
  return factory;
}

std::unique_ptr<CMouseTool> MakeMouseTool(CCellView* view, int mode) {
  if (const MouseToolFactory& factory = CurrentMouseToolFactory())
    if (auto tool = factory(view, mode)) return tool;
  // Any mode but zoom becomes select, so Mode() may differ from the mode asked for.
  return std::make_unique<CStandInTool>(mode == kToolModeZoom ? kToolModeZoom : kToolModeSelect);
}
