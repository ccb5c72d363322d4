/*
 * Implements the rectangle object, whose whole geometry is the header's box_, so cloning, storing
 * and moving need nothing beyond the base class. Where points are wanted, for drawing, handles and
 * pick distance, Outline derives a closed five-point list on the fly. Scaling works on the box
 * directly and normalizes the result, and ToBoundary turns the rectangle into an independent
 * polygon. Selection follows the same rules as for polygons.
 */
#include "editor/database/box.h"

#include <new>

#include "editor/database/boundary.h"
#include "editor/database/db_services.h"
#include "editor/database/rect_relations.h"
#include "editor/database/transform.h"
#include "geometry/planar.h"

CObj* CreateBox() { return new (std::nothrow) CBox(); }

CBox::CBox(const Rect& r) {
  kind_ = kKindBox;
  // The rectangle is stored as given, without normalizing, so the caller must pass ordered sides.
  box_ = r;
}

void CBox::Outline(Point out[5]) const {
  out[0] = {box_.left, box_.bottom};
  out[1] = {box_.right, box_.bottom};
  out[2] = {box_.right, box_.top};
  out[3] = {box_.left, box_.top};
  out[4] = out[0];
}

void CBox::Serialize(CArchive& ar) { CObj::Serialize(ar); }

int CBox::IsSelectable(const CDbSettings* settings) const { return PolygonKindOpens(*this, settings) ? 1 : 0; }

int CBox::TouchedByObject(const CObj* selecting, const CDbSettings* settings) const {
  if (!PolygonKindOpens(*this, settings)) return 0;
  const CBoundary* sel = dynamic_cast<const CBoundary*>(selecting);
  if (!sel) return 0;
  // With IncludeAll the box must lie wholly inside the selecting polygon. Otherwise touching is
  // enough, unless the selecting polygon lies entirely within the box.
  if (settings->IncludeAll()) return RectInsideObject(box_, sel);
  return RectTouchesObject(box_, sel) && !RectContainsObject(box_, sel);
}

int CBox::PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
                   int) const {
  if (!PolygonKindOpens(*this, settings)) return 0;
  if (mode && *mode != 0) {
    if (settings->IncludeAll()) return RectInsideRect(box_, area) ? 1 : 0;
    int c = CompareRect(area, box_);
    return (c == 1 || c == 2) ? 1 : 0;
  }
  if (IsSlim(view) || RectsApart(box_, area)) return 0;
  if (distance) {
    Point o[5];
    Outline(o);
    Point centre = RectCentre(area);
    int32_t best = kNoDistance;
    // Measures to the four sides, not to the filled area, so a pick in the interior still has a
    // distance: for a box 100 by 40 picked at its centre the sides are 20, 50, 20 and 50 away,
    // giving 20.
    for (int k = 1; k < 5; ++k) best = std::min(best, PointToSegmentDistanceP(o[k - 1], o[k], centre));
    *distance = best;
  }
  return 1;
}

CObj* CBox::Clone() const {
  CBox* copy = new (std::nothrow) CBox();
  if (copy) CopyHeaderTo(copy);
  return copy;
}

void CBox::Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int, const CTransform* transform) const {
  if (!dc || !view || !transform || DrawReduced(dc, view, transform, dx, dy)) return;
  Point o[5];
  Outline(o);
  DrawPolygonOutline(dc, *view, o, 5, transform, dx, dy);
}

// Returns the same codes as CBoundary::PickHandle; here the box is the exact shape, so comparing
// rectangles is enough to detect a miss.
int CBox::PickHandle(const CDbView* view, const Rect& area, int* index) const {
  if (!view || IsSlim(view)) return 0;
  const CDbSettings* settings = HandleSettings(view);
  if (!settings) return 0;
  if (RectsApart(box_, area)) return 1;
  Point o[5];
  Outline(o);
  if (int found = PickVertexHandle(o, 5, area, view->DisplayAngle(), index)) return found;
  return settings->IsKindSelectable(kKindFlagBD) ? 2 : 1;
}

int CBox::FindHandle(const CDbView* view, const Rect& area, int vertex_mode) const {
  if (IsSlim(view)) return 0;
  Point o[5];
  Outline(o);
  // The closing point repeats the first: the four corners are the handles.
  return FindVertexHandle(o, vertex_mode ? 4 : 5, area, vertex_mode);
}

void CBox::Move(int32_t dx, int32_t dy) { CObj::Move(dx, dy); }

namespace {

Rect ScaledRect(const Rect& r, double fx, double fy, int32_t cx, int32_t cy, int32_t (*scale)(int32_t, int32_t, double)) {
  // A negative factor swaps opposite sides, and normalizing puts them back in order: left 0 and
  // right 10 scaled by -2 about 5 become 15 and -5, stored as -5 and 15.
  return NormalizedRect({scale(r.left, cx, fx), scale(r.bottom, cy, fy), scale(r.right, cx, fx), scale(r.top, cy, fy)});
}

}  // namespace

CObj* CBox::ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const {
  CBox* copy = static_cast<CBox*>(Clone());
  if (!copy) return nullptr;
  // Each missing coordinate falls back to the box's midpoint on its own. The sum is formed in 64
  // bits because two large coordinates, say 2000000000 each, would overflow 32.
  int32_t cx = has_x ? x : static_cast<int32_t>((int64_t(box_.left) + box_.right) / 2);
  int32_t cy = has_y ? y : static_cast<int32_t>((int64_t(box_.bottom) + box_.top) / 2);
  copy->box_ = ScaledRect(box_, fx, fy, cx, cy, &CObj::ScaleCoord);
  return copy;
}

CObj* CBox::ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const {
  return ScaledCopyXY(factor, factor, has_x, x, has_y, y);
}

void CBox::ScaleXY(double fx, double fy) {
  // The centre is fixed before box_ is overwritten, so both axes scale about the original
  // midpoint.
  int32_t cx = static_cast<int32_t>((int64_t(box_.left) + box_.right) / 2);
  int32_t cy = static_cast<int32_t>((int64_t(box_.bottom) + box_.top) / 2);
  box_ = ScaledRect(box_, fx, fy, cx, cy, &CObj::ScaleCoord);
}

void CBox::Scale(double factor) { ScaleXY(factor, factor); }

CBoundary* CBox::ToBoundary() const {
  CBoundary* b = new (std::nothrow) CBoundary(*this);
  // The constructor can succeed while its vertex array fails to allocate, leaving a count of 0;
  // the test turns that into a null result. Deleting is harmless when b itself is null.
  if (!b || b->GetVertexCount() != 5) {
    delete b;
    return nullptr;
  }
  // The converting constructor takes over just the box and outline, so the kind and the other
  // attributes are set one by one. A newly added header attribute that should survive conversion
  // needs a line here and in CBoundary::ToBox.
  b->SetKind(kKindBoundary);
  b->SetDatatype(datatype_);
  b->SetLayer(layer_);
  b->SetSelected(selected_);
  b->SetId(id_);
  b->SetGroup(group_);
  return b;
}
