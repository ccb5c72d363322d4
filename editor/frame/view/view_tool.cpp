#include "editor/frame/view/view_tool.h"

namespace {

// Stand-ins while no factory is installed: idle, drawing nothing.
class CStandInTool : public CViewTool {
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

std::unique_ptr<CViewTool> MakeMouseTool(CCellView* view, int mode) {
  if (const MouseToolFactory& factory = CurrentMouseToolFactory())
    if (auto tool = factory(view, mode)) return tool;
  return std::make_unique<CStandInTool>(mode == kToolModeZoom ? kToolModeZoom : kToolModeSelect);
}

#include "editor/frame/view/view_frame.h"

namespace {
CViewFrame* g_view_frame = nullptr;
}

CViewFrame* ViewFrame() { return g_view_frame; }
// The previous frame goes back to the caller, who can restore it later.
CViewFrame* SetViewFrame(CViewFrame* frame) {
  CViewFrame* previous = g_view_frame;
  g_view_frame = frame;
  return previous;
}
