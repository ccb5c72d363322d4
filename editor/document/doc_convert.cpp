// Object kind conversions: circles and ellipses to polygons, one polygon or rectangle to a fitted
// circle, shapes to paths along their outline. Each replaces objects under their ids in one undo step
// (every replaced object recorded as changed) and queues them for the real-time check.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/group_table.h"
#include "editor/database/path.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/technology/layer_def.h"
#include "platform/base/prompts.h"

namespace {

// The circle fitted to a polygon: its box squared to the longer side, kept on the side where the
// vertices lie farther from the mid line of the extreme vertices.
CCircle* FittedCircle(const CObj& source, const CBoundary& polygon) {
  const Point* v = polygon.GetVertices();
  const int e = polygon.GetVertexCount() - 1;
  if (e < 1) return nullptr;
  const int edges = std::max(4, (e + 3) / 4 * 4);
  Rect b = source.GetBox();
  const int64_t w = int64_t(b.right) - b.left, h = int64_t(b.top) - b.bottom;
  const bool wide = w > h;
  // Along the longer side: the extreme vertices, their mid line across it, and the mean distance of
  // the vertices on each side of that line.
  const auto along = [&](const Point& p) { return wide ? p.x : p.y; };
  const auto across = [&](const Point& p) { return wide ? p.y : p.x; };
  int hi = 0, lo = 0;
  for (int i = 1; i < e; ++i) {
    if (along(v[i]) >= along(v[hi])) hi = i;
    if (along(v[i]) <= along(v[lo])) lo = i;
  }
  const double mid = (double(across(v[hi])) + across(v[lo])) / 2;
  double above = 0, below = 0;
  int n_above = 0, n_below = 0;
  for (int i = 0; i < e; ++i) {
    const double d = across(v[i]) - mid;
    if (d > 0) above += d, ++n_above;
    if (d < 0) below -= d, ++n_below;
  }
  const bool keep_high = n_above > 0 && n_below > 0 && above / n_above > below / n_below;
  if (wide) {
    if (keep_high)
      b.bottom = int32_t(int64_t(b.top) - w);
    else
      b.top = int32_t(int64_t(b.bottom) + w);
  } else {
    if (keep_high)
      b.left = int32_t(int64_t(b.right) - h);
    else
      b.right = int32_t(int64_t(b.left) + h);
  }
  b = Rect{std::min(b.left, b.right), std::min(b.bottom, b.top), std::max(b.left, b.right), std::max(b.bottom, b.top)};
  const int32_t cx = int32_t((int64_t(b.left) + b.right) / 2), cy = int32_t((int64_t(b.bottom) + b.top) / 2);
  const double rx = (double(b.right) - b.left) * 0.5, ry = (double(b.top) - b.bottom) * 0.5;
  std::vector<Point> outline;
  outline.reserve(size_t(edges) + 1);
  const double step = 2 * M_PI / edges;
  double t = 0;
  for (int k = 0; k < edges; ++k, t += step) {
    const Point p{cx + RoundToInt32(std::cos(t) * rx), cy + RoundToInt32(std::sin(t) * ry)};
    // A point 1 unit or less from the last kept one is not kept.
    if (outline.empty() || std::hypot(double(p.x) - outline.back().x, double(p.y) - outline.back().y) > 1)
      outline.push_back(p);
  }
  outline.push_back(outline.front());
  auto* circle = new CCircle();
  circle->SetKind(kKindCircle);
  circle->SetDatatype(source.GetDatatype());
  circle->SetLayer(source.GetLayer());
  circle->SetSelected(source.GetSelected());
  circle->SetId(source.GetId());
  circle->SetGroup(source.GetGroup());
  circle->SetParameters(edges, 0, RoundToInt32(rx), Point{cx, cy}, 0, 0);
  circle->SetVertices(outline.data(), int(outline.size()));
  circle->SetBox(b);
  circle->SetProperties(CopyPropertyList(source.GetProperties()));
  return circle;
}

}  // namespace

int CCellDoc::ReplaceConverted(const std::function<CObj*(const CObj&)>& convert, const char* word, bool first_only) {
  CCell* cell = edit_;
  if (!cell || !cell->GetUndoChain()) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  platform::WaitCursor wait;
  CObjArray work;
  std::as_const(*cell).Selection().CopyTo(&work);
  if (work.GetSize() == 0) return 0;
  // Everything is made before the cell changes.
  std::vector<std::unique_ptr<CObj>> made(size_t(work.GetSize()));
  bool any = false;
  for (int i = 0; i < work.GetSize() && !(first_only && i > 0); ++i) {
    made[size_t(i)].reset(convert(*work.GetAt(i)));
    any = any || made[size_t(i)];
  }
  if (!any) return 0;
  const Rect box_before = cell->GetBox();
  cell->Selection().Clear();
  cell->UndoBeginStep(1, work.GetSize());
  // A converted object that leaves its group leaves the group's list too: the group is recorded as
  // dissolved (code 6) and formed again of the members that stay (code 7), so undo and redo agree.
  for (int i = 0; i < work.GetSize(); ++i) {
    const int32_t g = work.GetAt(i)->GetGroup();
    if (!made[size_t(i)] || g <= 0 || made[size_t(i)]->GetGroup() == g) continue;
    const CIdList* list = cell->GroupTable().GetAt(g);
    if (!list) continue;
    CIdList members;
    for (int32_t id : *list) members.Add(id);
    cell->UndoRecordIdList(g, members);
    auto staying = std::make_unique<CIdList>();
    for (int32_t id : members) {
      bool leaving = false;
      for (int k = 0; k < work.GetSize() && !leaving; ++k)
        leaving = made[size_t(k)] && work.GetAt(k)->GetId() == id && made[size_t(k)]->GetGroup() != g;
      if (!leaving) staying->Add(id);
    }
    cell->GroupTable().RemoveGroup(g);
    if (staying->GetSize() > 0) {
      cell->GroupTable().SetAt(g, staying.release());
      cell->UndoRecordCount(g);
    }
  }
  Rect area = box_before;
  for (int i = 0; i < work.GetSize(); ++i) {
    CObj* fresh = made[size_t(i)].get();
    CObj* o = work.GetAt(i);
    if (!fresh) {
      cell->Selection().Add(o);
      continue;
    }
    const int32_t id = o->GetId();
    InvalidateCircleCentre(o, &area, 0);
    CObj* old = cell->DetachObject(id);
    if (!old) continue;
    fresh->SetId(id);
    if (!cell->AttachObject(id, made[size_t(i)].release())) {
      delete fresh;
      cell->AttachObject(id, old);
      continue;
    }
    cell->UndoRecord(UNDO_CHANGED, id, old, 0, 0);
    QueueRtDrcObject(id);
    RectExpand(area, fresh->GetBox());
  }
  SetModifiedMark(1);
  RectExpand(area, cell->GetBox());
  InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
  QueueRtDrcArea(area);
  cell->RecomputeBox();
  // A cell left without objects keeps the zero box, as every edit leaves it.
  if (cell->GetBox().left > cell->GetBox().right || cell->GetBox().bottom > cell->GetBox().top)
    cell->SetBox(Rect{0, 0, 0, 0});
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = word;
  return 1;
}

int CCellDoc::ConvertToPolygon() {
  return ReplaceConverted(
      [](const CObj& o) -> CObj* {
        if (o.GetKind() == kKindCircle)
          if (const auto* c = dynamic_cast<const CCircle*>(&o)) return c->ToBoundary();
        if (o.GetKind() == kKindEllipse)
          if (const auto* e = dynamic_cast<const CEllipse*>(&o)) return e->ToBoundary();
        return nullptr;
      },
      "ConvertToPolygon", false);
}

int CCellDoc::ConvertToCircle() {
  return ReplaceConverted(
      [](const CObj& o) -> CObj* {
        if (o.GetKind() == kKindBox) {
          const auto* box = dynamic_cast<const CBox*>(&o);
          std::unique_ptr<CBoundary> temp(box ? box->ToBoundary() : nullptr);
          return temp ? FittedCircle(o, *temp) : nullptr;
        }
        if (o.GetKind() != kKindBoundary) return nullptr;
        const auto* p = dynamic_cast<const CBoundary*>(&o);
        return p ? FittedCircle(o, *p) : nullptr;
      },
      "ConvertToCircle", true);
}

int CCellDoc::ConvertToPath() {
  const CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  CPathOverrides overrides;
  if (CDocFrame* f = DocFrame()) overrides = f->PathOverrides();
  return ReplaceConverted(
      [&](const CObj& o) -> CObj* {
        const int kind = o.GetKind();
        std::vector<Point> centre;
        if (kind == kKindBox) {
          const Rect& b = o.GetBox();
          centre = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
        } else if (kind == kKindBoundary || kind == kKindCircle || kind == kKindEllipse) {
          const auto* p = dynamic_cast<const CBoundary*>(&o);
          if (!p) return nullptr;
          centre.assign(p->GetVertices(), p->GetVertices() + p->GetVertexCount());
        } else {
          return nullptr;
        }
        int32_t width = 1000, begin = 0, end = 0;
        int type = 0;
        if (const LayerDef* def = pane ? pane->GetLayerDef(o.GetLayer()) : nullptr) {
          width = def->path_width, type = def->path_type, begin = def->path_ext1, end = def->path_ext2;
        }
        overrides.Apply(&width, &type, &begin, &end);
        auto* path = new CPath();
        path->SetKind(kKindPath);
        path->SetLayer(o.GetLayer());
        path->SetDatatype(o.GetDatatype());
        path->SetSelected(1);
        path->SetWidth(width);
        path->SetPathType(type);
        if (type == 4) path->SetExtensions(std::make_pair(begin, end));
        path->SetCentre(std::move(centre));
        path->Rebuild();
        return path;
      },
      "ConvertToPath", false);
}
