// What a selection change repaints: the changed objects' extent in the view's coordinates, the origin
// markers of instances that lie outside it, and the centre markers of arcs. Only the objects whose state
// changed are visited, so a command costs what it changed, not what the cell holds.

#include <algorithm>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/document/cell_doc.h"

namespace {

Rect Normalised(int64_t a, int64_t b, int64_t c, int64_t d) {
  return Rect{SaturateToInt32(std::min(a, c)), SaturateToInt32(std::min(b, d)), SaturateToInt32(std::max(a, c)),
              SaturateToInt32(std::max(b, d))};
}

bool Meets(const Rect& r, const Rect& w) {
  return !(w.right < r.left || r.right < w.left || r.top < w.bottom || w.top < r.bottom);
}

// The kind is tested before the cast: the repaint of a million-object selection change runs this per object.
Rect ExtentOf(const CObj& o) {
  if (o.GetKind() == kKindText)
    if (const auto* t = dynamic_cast<const CText*>(&o)) return t->GetTextBox();
  return o.GetBox();
}

}  // namespace

Rect* RectCopy(Rect* destination, const Rect& source) {
  if (destination) *destination = source;
  return destination;
}

Rect CCellDoc::MarkerRect(const Point& at) const {
  if (!view_) return Rect{at.x, at.y, at.x, at.y};
  const double p = view_->PixelsPerUnit();
  const double u = p > 0 ? 1.0 / p : 0;
  const Rect w = view_->VisibleWorldRect();
  const int64_t px = RoundToInt(at.x * p) - view_->ScrollX();
  const int64_t py = int64_t(view_->ScrollY()) - RoundToInt(at.y * p);
  const int64_t x0 = RoundToInt(double(px - 3) * u) + w.left, x1 = RoundToInt(double(px + 3) * u) + w.left;
  const int64_t y0 = w.top - RoundToInt(double(py - 3) * u), y1 = w.top - RoundToInt(double(py + 3) * u);
  return Normalised(x0, y0, x1, y1);
}

bool CCellDoc::ScreenExtentFrom(const CObjArray& objects, Rect* out, int first) const {
  if (!view_ || !out || first >= objects.GetSize() || first < 0) return false;
  const CTransform t = view_->EditToTop();
  bool any = false;
  Rect r{0, 0, 0, 0};
  for (int i = first; i < objects.GetSize(); ++i) {
    const CObj* o = objects.GetAt(i);
    if (!o) continue;
    Rect e = t.MapRect(ExtentOf(*o));
    const auto* inst = o->GetKind() == kKindInstance ? dynamic_cast<const CInstance*>(o) : nullptr;
    if (inst && inst->GetTransform()) {
      const Point origin = t.Map(Point{inst->GetTransform()->GetDx(), inst->GetTransform()->GetDy()});
      RectExpand(e, MarkerRect(origin));
    }
    if (!any)
      r = e;
    else
      RectExpand(r, e);
    any = true;
  }
  if (any) *out = r;
  return any;
}

bool CCellDoc::ScreenExtentFromFiltered(const CObjArray& objects, Rect* out, CObjArray* instances, int first,
                                        int map) const {
  if (!view_ || !out || first < 0) return false;
  const CTransform t = view_->EditToTop();
  // Editing the top cell itself maps by the identity, which only orders each box's sides: asked once,
  // not once an object.
  const bool identity = t.IsIdentity();
  bool any = false;
  Rect r{0, 0, 0, 0};
  for (int i = first; i < objects.GetSize(); ++i) {
    CObj* o = objects.GetAt(i);
    if (!o) continue;
    const Rect e = !map ? ExtentOf(*o) : identity ? NormalizedRect(ExtentOf(*o)) : t.MapRect(ExtentOf(*o));
    if (!any)
      r = e;
    else
      RectExpand(r, e);
    any = true;
    if (instances && o->GetKind() == kKindInstance) instances->Add(o);
  }
  if (any) *out = r;
  return any;
}

bool CCellDoc::InvalidateSelectionRect(const Rect& rect) {
  if (!view_) return false;
  const Rect w = view_->VisibleWorldRect();
  if (!Meets(rect, w)) return false;
  const Rect r = RectIntersection(rect, w);
  const double p = view_->PixelsPerUnit();
  const int64_t l = RoundToInt(r.left * p) - view_->ScrollX() - 5;
  const int64_t t = int64_t(view_->ScrollY()) - RoundToInt(r.top * p) - 5;
  const int64_t rr = RoundToInt(r.right * p) - view_->ScrollX() + 6;
  const int64_t b = int64_t(view_->ScrollY()) - RoundToInt(r.bottom * p) + 6;
  view_->InvalidatePixels(SaturateToInt32(l), SaturateToInt32(t), SaturateToInt32(rr), SaturateToInt32(b));
  return true;
}

bool CCellDoc::InvalidateObjects(const Rect& rect, const CObjArray& instances) {
  if (!view_ || instances.GetSize() == 0) return false;
  const double p = view_->PixelsPerUnit();
  const double u = p > 0 ? 1.0 / p : 0;
  const Rect w = view_->VisibleWorldRect();
  // The client area grown by 2 pixels, in world units.
  const Rect window = Normalised(RoundToInt(-2 * u) + w.left, w.top - RoundToInt((view_->ClientHeight() + 2) * u),
                                 RoundToInt((view_->ClientWidth() + 2) * u) + w.left, w.top - RoundToInt(-2 * u));
  const CTransform t = view_->EditToTop();
  for (const CObj* o : instances) {
    const auto* inst = dynamic_cast<const CInstance*>(o);
    if (!inst || !inst->GetTransform()) continue;
    const Point at = t.Map(Point{inst->GetTransform()->GetDx(), inst->GetTransform()->GetDy()});
    const bool inside_rect = at.x >= rect.left && at.x <= rect.right && at.y >= rect.bottom && at.y <= rect.top;
    const bool in_window = at.x >= window.left && at.x <= window.right && at.y >= window.bottom && at.y <= window.top;
    if (inside_rect || !in_window) continue;
    const Rect m = RectIntersection(MarkerRect(at), w);
    const int64_t l = RoundToInt(m.left * p) - view_->ScrollX() - 4;
    const int64_t tp = int64_t(view_->ScrollY()) - RoundToInt(m.top * p) - 4;
    const int64_t r = RoundToInt(m.right * p) - view_->ScrollX() + 4;
    const int64_t b = int64_t(view_->ScrollY()) - RoundToInt(m.bottom * p) + 4;
    view_->InvalidatePixels(SaturateToInt32(l), SaturateToInt32(tp), SaturateToInt32(r), SaturateToInt32(b));
  }
  return true;
}

int CCellDoc::InvalidateCircleCentre(const CObj* object, Rect* rect, int in_view) const {
  // The kind first: the cast costs more than the whole test on a selection of a million boxes.
  if (!view_ || !rect || !object || object->GetKind() != kKindCircle) return 0;
  const auto* circle = dynamic_cast<const CCircle*>(object);
  if (!circle || !circle->IsArc()) return 0;
  const CTransform t = view_->EditToTop();
  const Rect marker = MarkerRect(t.Map(circle->GetCentre()));
  if (in_view) {
    RectExpand(*rect, marker);
    RectExpand(*rect, t.MapRect(object->GetBox()));
  } else {
    RectExpand(*rect, view_->TopToEdit().MapRect(marker));
    RectExpand(*rect, object->GetBox());
  }
  return 1;
}

int CCellDoc::InvalidateCircleCentres(const CObjArray& objects, Rect* rect, int in_view) const {
  if (!view_ || !rect) return 0;
  if (in_view && !Meets(*rect, view_->VisibleWorldRect())) return 0;
  for (const CObj* o : objects) InvalidateCircleCentre(o, rect, in_view);
  return 1;
}

void CCellDoc::RedrawSelectionChange(const CObjArray& changed, int first) {
  if (!view_) return;
  Rect r{0, 0, 0, 0};
  CObjArray instances;
  if (ScreenExtentFromFiltered(changed, &r, &instances, first, 1)) {
    InvalidateObjects(r, instances);
    InvalidateCircleCentres(changed, &r, 1);
    InvalidateSelectionRect(r);
  }
  view_->SetNeedsRedraw(true);
}

void CCellDoc::CollectSelectedInRect(const Rect& rect, CObjArray* out, int kinds) const {
  if (!edit_ || !out) return;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return;
  // Read through the const cell: the changing accessor would mark the store changed, so that a snap
  // answer could never be reused and the cell's swap image would no longer stand.
  for (CObj* o : std::as_const(*edit_).Selection()) {
    if (!o || !(o->GetKind() & kinds)) continue;
    const Rect& b = o->GetBox();
    if (b.right >= rect.left && b.left <= rect.right && b.bottom <= rect.top && b.top >= rect.bottom) out->Add(o);
  }
}

void CCellDoc::QueryLayersInRect(const Rect& rect, CObjArray* out, int kinds) const {
  if (!edit_ || !out) return;
  // Each object sits in exactly one tree: no duplicate can come from another layer.
  for (int layer = 0; layer < 256; ++layer)
    if (const CQuadTree* tree = edit_->GetLayerTree(layer)) tree->Query(rect, out, kinds);
}
