/*
 * Prepares copies of the objects a window stretch affects and moves those copies as the
 * displacement changes. CollectStretchRecords tests the objects against the window and keeps, for
 * each one hit, a copy with either its walked points or its old origin. DisplaceStretchRecord then
 * applies a displacement to one record. Displacements count from the original position, not from
 * the last call, so a record can be displaced repeatedly without drift. The original objects are
 * not changed here.
 */
#include "editor/document/window_stretch_records.h"

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/transform.h"
#include "editor/document/doc_services.h"

// Returns a new polygon that the caller owns, with the box's id, layer, group, selection and a
// copy of its properties, so it can take the box's place.
CBoundary* TopLeftPolygonOf(const CObj& box) {
  auto* b = new CBoundary();
  const Rect& r = box.GetBox();
  // Runs from the top left corner by way of the top right, and repeats the first point to close: a
  // box from (0, 0) to (10, 10) starts (0, 10), (10, 10), (10, 0).
  const Point pts[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  b->SetKind(kKindBoundary);
  b->SetDatatype(box.GetDatatype());
  b->SetLayer(box.GetLayer());
  b->SetGroup(box.GetGroup());
  b->SetId(box.GetId());
  b->SetSelected(box.GetSelected());
  b->SetProperties(CopyPropertyList(box.GetProperties()));
  b->SetVertices(pts, 5);
  return b;
}

namespace {

// Without a layer pane every layer counts as open.
bool LayerOpen(const CDocLayerPane* layers, const CObj& o) { return !layers || layers->IsLayerSelectable(o.GetLayer()); }

// Boxes, circles and ellipses become polygons, because a stretched one need not keep its shape;
// other kinds are cloned.
CObj* WorkingCopy(const CObj& o) {
  switch (o.GetKind()) {
    case kKindBox:
      return TopLeftPolygonOf(o);
    case kKindCircle:
      return static_cast<const CCircle&>(o).ToBoundary();
    case kKindEllipse:
      return static_cast<const CEllipse&>(o).ToBoundary();
    default:
      return o.Clone();
  }
}

// Accepts just labels and instances, since anything that is not a label is cast to an instance. An
// instance without a transform has its origin at (0, 0).
Point OriginOf(const CObj& o) {
  if (o.GetKind() == kKindText) return static_cast<const CText&>(o).GetOrigin();
  const CTransform* t = static_cast<const CInstance&>(o).GetTransform();
  return t ? Point{t->GetDx(), t->GetDy()} : Point{0, 0};
}

}  // namespace

int CollectStretchRecords(const std::vector<CObj*>& objects, const Rect& window, int variant,
                          const CDocLayerPane* layers, std::vector<CStretchRecord>* records) {
  records->clear();
  records->reserve(objects.size());
  for (CObj* o : objects) {
    if (!o) continue;
    const uint8_t kind = o->GetKind();
    CStretchRecord r;
    r.object = o;
    if (kind == kKindBoundary || kind == kKindBox || kind == kKindCircle || kind == kKindEllipse || kind == kKindPath) {
      // Tested before the window, so one object on a closed layer ends the whole collection even
      // if the window misses it.
      if (!LayerOpen(layers, *o)) {
        records->clear();
        return kStretchHiddenLayer;
      }
      const Point* pts = nullptr;
      int n = 0;
      if (kind == kKindPath) {
        const auto* path = static_cast<const CPath*>(o);
        pts = path->GetVertices();
        n = path->GetVertexCount();
      } else if (kind == kKindBoundary) {
        const auto* b = static_cast<const CBoundary*>(o);
        pts = b->GetVertices();
        n = b->GetVertexCount();
      }
      // Rectangles, circles and ellipses are walked on their outline polygons, made only when needed.
      std::unique_ptr<CObj> outline;
      if (!pts) {
        outline.reset(WorkingCopy(*o));
        const auto* b = dynamic_cast<const CBoundary*>(outline.get());
        if (!b) continue;
        pts = b->GetVertices();
        n = b->GetVertexCount();
      }
      WalkStretchPoints(window, pts, n, variant == 0, &r.walk);
      if (!r.walk.affected) continue;
      // Reuses the outline polygon as the copy when one was made, so the walk's indexes match its
      // points and it is not built twice.
      r.copy.reset(outline ? outline.release() : WorkingCopy(*o));
      if (!r.copy) continue;
    } else if (kind == kKindText || kind == kKindInstance) {
      // Instances skip the layer test.
      if (kind == kKindText && !LayerOpen(layers, *o)) {
        records->clear();
        return kStretchHiddenLayer;
      }
      const int hit = kind == kKindText ? static_cast<const CText*>(o)->HitOrigin(window)
                                        : static_cast<const CInstance*>(o)->HitOrigin(window);
      if (!hit) continue;
      r.copy.reset(o->Clone());
      if (!r.copy) continue;
      r.by_origin = true;
      r.old_origin = OriginOf(*o);
    } else {
      continue;
    }
    records->push_back(std::move(r));
  }
  return records->empty() ? kStretchNothing : kStretchCollected;
}

void DisplaceStretchRecord(CStretchRecord& r, int32_t dx, int32_t dy) {
  if (!r.copy) return;
  if (r.by_origin) {
    // Labels and instances move by the difference to what they show; the origin decides.
    r.copy->Move(dx - r.shown.x, dy - r.shown.y);
    if (r.copy->GetKind() == kKindText) {
      auto* label = static_cast<CText*>(r.copy.get());
      // Set from the old origin rather than from the move, so the label's origin and its placement
      // agree exactly.
      label->SetOrigin({r.old_origin.x + dx, r.old_origin.y + dy});
      if (CTransform* t = label->GetPlacement()) {
        t->SetOffset(r.old_origin.x + dx, r.old_origin.y + dy);
        t->UpdateMatrix();
      }
      label->RecalcBox();
    }
    r.shown = {dx, dy};
    return;
  }
  if (r.copy->GetKind() == kKindPath) {
    auto* path = static_cast<CPath*>(r.copy.get());
    std::vector<Point> centre;
    DisplaceStretchPoints(r.walk, dx, dy, &centre);
    // The centre line is computed afresh from the walk, and the outline has to follow it.
    path->SetCentre(std::move(centre));
    path->BuildOutline();
  } else if (auto* b = dynamic_cast<CBoundary*>(r.copy.get())) {
    // The first call writes all walked points, including those the walk added; later calls rewrite
    // the moving ones alone. If the vertex count cannot be set, the record keeps its shown
    // displacement.
    if (!r.laid_out) {
      const int n = int(r.walk.points.size());
      if (b->GetVertexCount() != n && !b->SetVertexCount(n)) return;
      for (int i = 0; i < n; ++i) b->GetVertices()[i] = r.walk.points[size_t(i)];
      r.laid_out = true;
    }
    Point* v = b->GetVertices();
    for (size_t j = 0; j < r.walk.moving.size(); ++j) {
      const Point& o = r.walk.old_positions[j];
      // Computed from the stored position: (10000, 10000) with dy = 2000 gives (10000, 12000)
      // however often it is called.
      v[r.walk.moving[j]] = {o.x + dx, o.y + dy};
    }
    // The vertices were written directly, so the box has to be brought up to date here.
    b->RecalcBox();
  }
  r.shown = {dx, dy};
}
