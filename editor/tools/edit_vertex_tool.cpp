/*
 * Pairs a modeless panel with a cross-hair that follows the snapped pointer. The constructor
 * switches undo and redo off and asks the installed factory for the panel; Retire destroys the
 * panel before the base class retires the tool.
 */
#include "editor/tools/edit_vertex_tool.h"

#include "editor/frame/view/cell_view.h"

namespace {
constexpr int kEditVertexCursor = 197;
}  // namespace

EditVerticesPanelFactory& CurrentEditVerticesPanelFactory() {
  static EditVerticesPanelFactory factory;
  return factory;
}

CEditVertexTool::CEditVertexTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeEditVertex;
  SetCursor(kEditVertexCursor);
  // Undo and Redo would change the object under the dialog's list.
  undo_redo_ = 0;
  // An empty std::function tests false, so panel_ stays null when no factory is installed.
  if (view_ && view_->Document())
    if (const EditVerticesPanelFactory& make = CurrentEditVerticesPanelFactory()) panel_ = make(*this);
}

CEditVertexTool::~CEditVertexTool() = default;

void CEditVertexTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  if (p != cross_hair_) {
    EraseCrossHair();
    DrawCrossHair(p);
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CEditVertexTool::DrawFeedback() { DrawCrossHair(cross_hair_); }

void CEditVertexTool::Retire() {
  // The dialog closes with its tool.
  panel_.reset();
  EraseCrossHair();
  CMouseTool::Retire();
}
