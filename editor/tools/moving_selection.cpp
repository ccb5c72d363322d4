/*
 * Shows a selection at a pixel offset and takes it away again. Begin stores the extent, Draw
 * stores the offset and the chosen form, and Erase relies on all three to remove exactly what was
 * drawn. The calls therefore run Begin, then Draw and Erase in turn; a second Draw without an
 * Erase loses the offset of the first picture.
 */
#include "editor/tools/moving_selection.h"

#include <algorithm>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"

std::vector<const CObj*> SelectedObjects(const CCell* cell) {
  std::vector<const CObj*> out;
  if (!cell) return out;
  out.reserve(size_t(cell->Selection().GetSize()));
  for (const CObj* o : cell->Selection())
    if (o) out.push_back(o);
  return out;
}

// Clears shown_ without erasing, so a picture still on the window must be erased before this call.
bool CMovingSelection::Begin(const CMouseTool& tool, const std::vector<const CObj*>& objects) {
  shown_ = false;
  CCellView* view = tool.View();
  CCellDoc* doc = view ? view->Document() : nullptr;
  if (!doc || objects.empty()) return false;
  CObjArray list;
  for (const CObj* o : objects) list.Add(const_cast<CObj*>(o));
  return doc->ScreenExtentFrom(list, &extent_, 0);
}

void CMovingSelection::DrawBox(const CMouseTool& tool, const platform::PixPoint& offset) {
  CCellView* view = tool.View();
  platform::Painter* painter = view->ClientPainter();
  const platform::Pen* pen = tool.GetSystemPen(box_pen_kind_);
  if (!painter || !pen) return;
  const platform::PixPoint a = view->WorldToClient({extent_.left, extent_.top});
  const platform::PixPoint b = view->WorldToClient({extent_.right, extent_.bottom});
  // Corners at pixels (10, 20) and (110, 80) with offset (5, -3) give a box from (15, 17) to (115,
  // 77), and the area shown below runs from (13, 15) to (118, 80).
  const int l = a.x + offset.x, t = a.y + offset.y, r = b.x + offset.x, bt = b.y + offset.y;
  painter->SaveState();
  painter->SetPen(*pen);
  painter->SetRasterOp(platform::RasterOp::kXor);
  // The last leg of the closed outline goes on as the first diagonal; the second needs a line of
  // its own.
  painter->Polyline({{l, t}, {r, t}, {r, bt}, {l, bt}, {l, t}, {r, bt}});
  painter->Polyline({{r, t}, {l, bt}});
  painter->RestoreState();
  view->ShowClientRect({std::min(l, r) - 2, std::min(t, bt) - 2, std::max(l, r) + 3, std::max(t, bt) + 3});
}

void CMovingSelection::Draw(const CMouseTool& tool, const std::vector<const CObj*>& objects, const Point& anchor,
                            const Point& target, bool many) {
  CCellView* view = tool.View();
  if (!view || !view->ClientPainter()) return;
  // Anchor and target are edit-cell points and go through ToClient, while the extent is in view
  // coordinates and goes through WorldToClient. Pixels (40, 60) and (55, 50) give the offset (15,
  // -10).
  const platform::PixPoint a = tool.ToClient(anchor), b = tool.ToClient(target);
  offset_ = {b.x - a.x, b.y - a.y};
  many_ = many;
  shown_ = true;
  // The box needs only the extent, so the caller may pass an empty object list in this case.
  if (many) return DrawBox(tool, offset_);
  platform::Painter* painter = view->ClientPainter();
  const CTransform& transform = view->EditTransform();
  painter->SaveState();
  painter->SetRasterOp(platform::RasterOp::kCopy);
  for (const CObj* o : objects) {
    // Pens are fetched at each draw: a technology reload may have replaced them.
    const platform::Pen* pen = nullptr;
    if (o->GetKind() == kKindInstance) {
      pen = tool.GetSystemPen(kSysInstanceSelect);
    } else if (const LayDrawInfo* layer = tool.GetLayerDisplay(o->GetLayer())) {
      pen = &layer->line_pen;
    }
    if (!pen) continue;
    painter->SetPen(*pen);
    o->Draw(painter, view, offset_.x, offset_.y, view->ViewLevel(), &transform);
  }
  painter->RestoreState();
  const platform::PixPoint ea = view->WorldToClient({extent_.left, extent_.top});
  const platform::PixPoint eb = view->WorldToClient({extent_.right, extent_.bottom});
  view->ShowClientRect({std::min(ea.x, eb.x) + offset_.x - margin_before_, std::min(ea.y, eb.y) + offset_.y - margin_before_,
                        std::max(ea.x, eb.x) + offset_.x + margin_after_, std::max(ea.y, eb.y) + offset_.y + margin_after_});
}

// shown_ is cleared first, so a repeated call does nothing; in XOR it would bring the box back.
// The corners are mapped anew here, so the result matches Draw only while the view's mapping is
// unchanged.
void CMovingSelection::Erase(const CMouseTool& tool) {
  if (!shown_) return;
  shown_ = false;
  CCellView* view = tool.View();
  if (!view) return;
  if (many_) return DrawBox(tool, offset_);
  const platform::PixPoint a = view->WorldToClient({extent_.left, extent_.top});
  const platform::PixPoint b = view->WorldToClient({extent_.right, extent_.bottom});
  const platform::PixRect client{0, 0, view->ClientWidthPx(), view->ClientHeightPx()};
  // The same rectangle as in Draw: x pixels 100 to 200 with offset 15 and margins 23 and 33 give
  // 92 to 248, then clipped to the client area.
  const platform::PixRect r{std::min(a.x, b.x) + offset_.x - margin_before_, std::min(a.y, b.y) + offset_.y - margin_before_,
                            std::max(a.x, b.x) + offset_.x + margin_after_, std::max(a.y, b.y) + offset_.y + margin_after_};
  view->BlitBackBuffer(r.Intersected(client));
}
