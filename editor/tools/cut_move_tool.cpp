/*
 * Supplies the cut and the picture for a drag that moves the part of a selection inside a window.
 * Collect fills lists_, and HeldList, DrawDisplaced and DisplacedExtent then only read it, so a
 * move costs drawing but no new cut. On screen a cut object is represented by its fixed and moving
 * pieces, a whole object by itself.
 */
#include "editor/tools/cut_move_tool.h"

#include <algorithm>

#include "editor/document/doc_services.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"

CCutMoveTool::CCutMoveTool(CCellView* view) : CWindowDragTool(view, kModeCutAndMove) {}

CCutMoveTool::~CCutMoveTool() = default;

const platform::Pen* CCutMoveTool::WindowPen() const {
  const LayDrawInfo* layer = GetCurrentLayer();
  return layer ? &layer->line_pen : nullptr;
}

bool CCutMoveTool::Collect(const std::vector<CObj*>& selection) {
  CCutOptions options;
  if (const CEditorSettings* s = view_ ? view_->EditorSettings() : nullptr) {
    options.keep_sources = s->Keep != 0;
    options.allow_hole = s->AllowHole != 0;
  }
  const CDocLayerPane* layers = DocFrame() ? DocFrame()->GetLayerPane() : nullptr;
  const int result = CollectCutAndMove(selection, GetWindow(), options, layers, &lists_);
  // Only an empty overlap is reported here; a result other than kCutCollected also refuses the
  // drag, but without a message from this method.
  if (result == kCutNothing)
    platform::LogText(platform::kLogError, "ERROR>  CutAndMove Rectangle does not overlap with any selected objects.\r\n");
  return result == kCutCollected;
}

void CCutMoveTool::HeldList(std::vector<const CObj*>* out) const {
  out->clear();
  for (const CObj* o : lists_.whole_objects) out->push_back(o);
  for (const CObj* o : lists_.cut_objects) out->push_back(o);
}

void CCutMoveTool::DrawDisplaced(const Point& d) {
  const platform::PixPoint shift = PixelShift(d);
  for (const CObjPtr& p : lists_.fixed_pieces) DrawObjectShifted(*p, {0, 0});
  for (const CObjPtr& p : lists_.moving_pieces) DrawObjectShifted(*p, shift);
  for (const CObj* o : lists_.whole_objects) DrawObjectShifted(*o, shift);
  ShowExtent(DisplacedExtent(d));
}

// Must cover the same three lists with the same shifts as DrawDisplaced, which shows just this
// area. An instance box 0,0 to 100,50 moved by 20,5 becomes 20,5 to 120,55, and with the margin
// 10,-5 to 130,65. With nothing to draw, left stays kNoPointX.
Rect CCutMoveTool::DisplacedExtent(const Point& d) const {
  Rect r{kNoPointX, 0, 0, 0};
  bool any = false;
  const auto add = [&](const CObj& o, const Point& by) {
    Rect b = NormalizedRect(o.GetBox());
    b = {b.left + by.x, b.bottom + by.y, b.right + by.x, b.top + by.y};
    // An instance's origin marker may lie outside its box.
    if (o.GetKind() == kKindInstance) b = {b.left - 10, b.bottom - 10, b.right + 10, b.top + 10};
    r = any ? Rect{std::min(r.left, b.left), std::min(r.bottom, b.bottom), std::max(r.right, b.right), std::max(r.top, b.top)} : b;
    any = true;
  };
  for (const CObjPtr& p : lists_.fixed_pieces) add(*p, {0, 0});
  for (const CObjPtr& p : lists_.moving_pieces) add(*p, d);
  for (const CObj* o : lists_.whole_objects) add(*o, d);
  return r;
}
