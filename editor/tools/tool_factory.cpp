/*
 * Keeps the table from mode id to tool maker and connects it to the rest of the editor.
 * RegisterMouseTool fills the table, NewMouseTool looks a mode up and builds a fresh tool for a
 * view, and InstallMouseToolFactory registers the tools and then sets two global hooks. Through
 * the factory hook, views get their tools from the same table as the commands.
 */
#include "editor/tools/tool_factory.h"

#include <map>

#include "editor/commands/fillet_notice.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"

#include "editor/tools/add_vertex_tool.h"
#include "editor/tools/align_tool.h"
#include "editor/tools/area_capture_tool.h"
#include "editor/tools/cross_hair_tools.h"
#include "editor/tools/cut_move_tool.h"
#include "editor/tools/delete_vertex_tool.h"
#include "editor/tools/edge_move_tool.h"
#include "editor/tools/fillet_tool.h"
#include "editor/tools/instance_tool.h"
#include "editor/tools/label_tool.h"
#include "editor/tools/slice_tool.h"
#include "editor/tools/move_tool.h"
#include "editor/tools/orth_stretch_tool.h"
#include "editor/tools/paste_tool.h"
#include "editor/tools/select_tool.h"
#include "editor/tools/size_tool.h"
#include "editor/tools/draw_tools.h"
#include "editor/tools/pan_tool.h"
#include "editor/tools/point_tools.h"
#include "editor/tools/ruler_tool.h"
#include "editor/tools/window_stretch_tool.h"
#include "editor/tools/vertex_delete_tool.h"
#include "editor/tools/edit_vertex_tool.h"
#include "editor/tools/zoom_tool.h"

namespace {

// A function-local static is built on first use, so the table exists whenever the first
// registration comes, even from another file's static initializer.
std::map<int, MouseToolMaker>& Makers() {
  static std::map<int, MouseToolMaker> makers;
  return makers;
}

// T must derive from CMouseTool and have a constructor that takes the view; the new object is
// handed over as a unique_ptr to the base.
template <typename T>
MouseToolMaker Maker() {
  return [](CCellView* view) { return std::make_unique<T>(view); };
}

}  // namespace

// A later registration for the same mode replaces the earlier one.
void RegisterMouseTool(int mode, MouseToolMaker maker) { Makers()[mode] = std::move(maker); }

// Uses find, not the index operator, so that asking for an unknown mode adds no empty entry. An
// empty maker counts as none, since calling an empty std::function throws.
std::unique_ptr<CMouseTool> NewMouseTool(CCellView* view, int mode) {
  auto it = Makers().find(mode);
  return it != Makers().end() && it->second ? it->second(view) : nullptr;
}

// Run this before a view or command asks for a tool: until then, NewMouseTool finds no maker for
// these modes unless one was registered separately.
void InstallMouseToolFactory() {
  RegisterMouseTool(kModeZoom, Maker<CZoomTool>());
  RegisterMouseTool(kModePan, Maker<CPanTool>());
  RegisterMouseTool(kModeBreakPath, Maker<CBreakPathTool>());
  RegisterMouseTool(kModeCoordinate, Maker<CCoordinateTool>());
  RegisterMouseTool(kModeMoveOrigin, Maker<CMoveOriginTool>());
  RegisterMouseTool(kModeRuler, Maker<CRulerTool>());
  RegisterMouseTool(kModeSelect, Maker<CSelectTool>());
  RegisterMouseTool(kModeMove, Maker<CMoveTool>());
  RegisterMouseTool(kModeAddVertex, Maker<CAddVertexTool>());
  RegisterMouseTool(kModeDeleteVertex, Maker<CDeleteVertexTool>());
  RegisterMouseTool(kModeEdgeMove, Maker<CEdgeMoveTool>());
  RegisterMouseTool(kModeVertexMove, Maker<CVertexMoveTool>());
  RegisterMouseTool(kModeWindowStretch, Maker<CWindowStretchTool>());
  RegisterMouseTool(kModeCutAndMove, Maker<CCutMoveTool>());
  RegisterMouseTool(kModeOrthogonalStretch, Maker<COrthogonalStretchTool>());
  RegisterMouseTool(kModeSize, Maker<CSizeTool>());
  RegisterMouseTool(kModeInstance, Maker<CInstanceTool>());
  RegisterMouseTool(kModeLabel, Maker<CLabelTool>());
  RegisterMouseTool(kModeSlice, Maker<CSliceTool>());
  RegisterMouseTool(kModeAreaCapture, Maker<CAreaCaptureTool>());
  RegisterMouseTool(kModePaste, Maker<CPasteTool>());
  RegisterMouseTool(kModeFillet, Maker<CFilletTool>());
  RegisterMouseTool(kModeAlignObject, Maker<CAlignObjectTool>());
  RegisterMouseTool(kModeVertexDelete, Maker<CVertexDeleteTool>());
  RegisterMouseTool(kModeEditVertex, Maker<CEditVertexTool>());
  // Runs after the list above, so a drawing tool that registers one of the same modes would win.
  RegisterDrawingTools();
  // The Fillet command's word to the fillet tool of the document's window after a single corner.
  CurrentFilletCornerNotice() = [](CCellDoc& doc) {
    // The window may be missing or of another kind, and its current tool may not be the fillet
    // tool; in these cases the notice does nothing.
    auto* view = dynamic_cast<CCellView*>(doc.GetCellView());
    if (auto* fillet = view ? dynamic_cast<CFilletTool*>(view->Tool()) : nullptr) fillet->DisableDialogApplyAll();
  };
  // The table is searched on each call, so makers registered or replaced later take effect without
  // setting the hook again. The stated return type turns the CMouseTool pointer into the CViewTool
  // pointer that the hook hands out.
  CurrentMouseToolFactory() = [](CCellView* view, int mode) -> std::unique_ptr<CViewTool> {
    return NewMouseTool(view, mode);
  };
}
