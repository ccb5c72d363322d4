/*
 * Manages two lists: held objects, borrowed from the edit cell, and preview objects, which the
 * tool owns and deletes. HoldSelection fills the first; StartRun and AddPreview renew the second
 * and gather in dirty_ the area to repaint. Refresh and DrawFeedback bring that area to the
 * screen. GiveBack ends the preview once, from Retire or from the destructor, whichever comes
 * first.
 */
#include "editor/dialogs/preview/preview_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/technology/layer_def.h"
#include "platform/base/painter.h"

namespace {

bool IsEmpty(const Rect& r) { return r.left > r.right; }

Rect Outward(const Rect& r) { return IsEmpty(r) ? Rect{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN} : r; }

// The sides of `b` are sorted first, so a box with swapped corners still counts. For the same
// reason `b` must not be an empty box: its crossed sides would be taken for a real area.
void Grow(Rect* r, const Rect& b) {
  const int32_t l = std::min(b.left, b.right), rr = std::max(b.left, b.right);
  const int32_t bo = std::min(b.bottom, b.top), t = std::max(b.bottom, b.top);
  r->left = std::min(r->left, l);
  r->right = std::max(r->right, rr);
  r->bottom = std::min(r->bottom, bo);
  r->top = std::max(r->top, t);
}

}  // namespace

CPreviewTool::CPreviewTool(CCellView* view, int mode) : CMouseTool(view), self_(std::make_shared<CPreviewTool*>(this)) {
  mode_ = mode;
  doc_ = view ? view->Document() : nullptr;
  cell_ = doc_ ? doc_->GetEditCell() : nullptr;
  // When a swapped cell cannot be loaded, cell_ becomes null and HoldSelection takes nothing.
  if (cell_ && cell_->HasFlags(kCellSwapped) && !cell_->Load()) cell_ = nullptr;
}

CPreviewTool::~CPreviewTool() {
  *self_ = nullptr;
  // A tool that never retired (its view went first) still owes the cell its objects.
  GiveBack(false);
}

CPreviewTool* CPreviewTool::FromHandle(const WeakHandle& handle) {
  const std::shared_ptr<CPreviewTool*> p = handle.lock();
  return p ? *p : nullptr;
}

Rect CPreviewTool::GetDirtyRect() const { return Outward(dirty_); }
Rect CPreviewTool::GetSelectionBox() const { return Outward(selection_box_); }

void CPreviewTool::GrowByObject(Rect* r, const CObj& object) const {
  Grow(r, object.GetBox());
  if (object.GetKind() != kKindCircle) return;
  const auto* arc = dynamic_cast<const CCircle*>(&object);
  if (!arc || !arc->IsArc() || !view_) return;
  const Point c = arc->GetCentre();
  // The centre gets a square of three pixels each way plus one unit: at 10 units per pixel that is
  // 31. The 64-bit sums are clamped so that a centre near the coordinate limit cannot wrap round,
  // and the lower bound stays above INT32_MIN, which marks an empty box.
  const int64_t m = int64_t(std::llround(3.0 * view_->UnitsPerPixel())) + 1;
  const auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX)); };
  Grow(r, Rect{clamp(c.x - m), clamp(c.y - m), clamp(c.x + m), clamp(c.y + m)});
}

int CPreviewTool::HoldSelection(const std::function<bool(const CObj*)>& keep) {
  // Later calls keep the first hold, and once the objects have been given back the tool never
  // holds again.
  if (!cell_ || !held_.empty() || given_back_) return int(held_.size());
  std::vector<CObj*> selected;
  // The selection is copied before the loop that detaches, since detaching changes the cell while
  // that loop runs.
  for (CObj* o : std::as_const(*cell_).Selection()) if (o) selected.push_back(o);
  held_.reserve(selected.size());
  for (CObj* o : selected) {
    if (keep && keep(o)) continue;
    GrowByObject(&selection_box_, *o);
    const Rect box = o->GetBox();
    // Only an object the cell really handed over is kept; otherwise GiveBack would attach one that
    // never left.
    if (cell_->DetachObject(o->GetId(), &box) == o) held_.push_back(o);
  }
  if (!held_.empty()) held_changed_ = true;
  return int(held_.size());
}

void CPreviewTool::StartRun() {
  // The old preview's area has to stay in the dirty rectangle, or its pixels would remain after
  // the new one is drawn.
  dirty_ = selection_box_;
  for (CObj* o : preview_) {
    GrowByObject(&dirty_, *o);
    delete o;
  }
  preview_.clear();
}

void CPreviewTool::AddPreview(CObj* object) {
  // Null is accepted because PreviewRemoveVertices passes it for an object that is to disappear.
  if (!object) return;
  object->SetId(-1);
  object->SetSelected(1);
  GrowByObject(&dirty_, *object);
  preview_.push_back(object);
}

CPreviewTool::HeldInCell::HeldInCell(CPreviewTool& tool) : tool_(tool) {
  if (!tool_.cell_) return;
  for (CObj* o : tool_.held_) tool_.cell_->AttachObject(o->GetId(), o);
}

// The objects are looked up by id and current box, and held_ still points at them, so a build step
// run in between must not delete them or change their ids.
CPreviewTool::HeldInCell::~HeldInCell() {
  if (!tool_.cell_) return;
  for (CObj* o : tool_.held_) {
    const Rect box = o->GetBox();
    tool_.cell_->DetachObject(o->GetId(), &box);
  }
}

void CPreviewTool::RedrawWorld(const Rect& r) {
  if (!doc_ || !view_ || IsEmpty(r)) return;
  doc_->InvalidateWorldRect(view_->EditTransform().MapRect(r));
}

void CPreviewTool::Refresh() {
  if (!view_ || IsEmpty(dirty_)) return;
  if (held_changed_) {
    held_changed_ = false;
    // The overlay is not drawn here, as the repaint this asks for calls DrawFeedback itself.
    RedrawWorld(dirty_);
    return;
  }
  // The area is restored before the overlay is drawn; the other way round would wipe the new
  // preview.
  InvalidatePoint(dirty_);
  DrawFeedback();
}

void CPreviewTool::DrawPreviewObject(const CObj& object) { DrawObjectShifted(object, {0, 0}); }

void CPreviewTool::DrawFeedback() {
  if (!view_ || !view_->ClientPainter()) return;
  for (const CObj* o : preview_) DrawPreviewObject(*o);
  if (draw_held_)
    for (const CObj* o : held_) DrawPreviewObject(*o);
  if (!IsEmpty(dirty_)) {
    // The overlay is seen at once; a repaint shows its own area itself.
    const Rect w = view_->EditTransform().MapRect(dirty_);
    const platform::PixPoint a = view_->WorldToClient({std::min(w.left, w.right), std::max(w.top, w.bottom)});
    const platform::PixPoint b = view_->WorldToClient({std::max(w.left, w.right), std::min(w.top, w.bottom)});
    // The corners are sorted again in pixels and widened: x from 10 to 20 shows 5 to 26.
    view_->ShowClientRect({std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6,
                           std::max(a.y, b.y) + 6});
  }
}

void CPreviewTool::GiveBack(bool redraw) {
  // The flag makes the destructor's call do nothing after Retire, so no object is attached twice.
  if (given_back_) return;
  given_back_ = true;
  Rect area = selection_box_;
  if (cell_) {
    for (CObj* o : held_) {
      // A slot taken meanwhile (it cannot be while the dialog is modal) still keeps the object.
      if (!cell_->AttachObject(o->GetId(), o)) cell_->AddObject(o, 1);
    }
  }
  held_.clear();
  for (CObj* o : preview_) {
    GrowByObject(&area, *o);
    delete o;
  }
  preview_.clear();
  if (redraw) RedrawWorld(area);
  dirty_ = kEmptyBox;
}

void CPreviewTool::Retire() {
  GiveBack(true);
  CMouseTool::Retire();
}
