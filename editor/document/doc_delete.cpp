// Delete and path flattening. A flattened path becomes the polygons of the self-union of its outline:
// the first takes the path's id (code 3), further pieces of a self-touching outline are added beside it.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/path_width_build.h"
#include "geometry/bool_edge_list.h"
#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

Rect ExtentOf(const CObj& o) {
  if (const auto* t = dynamic_cast<const CText*>(&o)) return t->GetTextBox();
  Rect r = o.GetBox();
  if (const auto* inst = dynamic_cast<const CInstance*>(&o); inst && inst->GetTransform()) {
    const Point at{inst->GetTransform()->GetDx(), inst->GetTransform()->GetDy()};
    if (at.x < r.left || at.x > r.right || at.y < r.bottom || at.y > r.top)
      RectExpand(r, Rect{SaturateToInt32(int64_t(at.x) - 50), SaturateToInt32(int64_t(at.y) - 50),
                         SaturateToInt32(int64_t(at.x) + 50), SaturateToInt32(int64_t(at.y) + 50)});
  }
  return r;
}

void Grow(Rect* area, bool* any, const Rect& r) {
  if (!*any)
    *area = r;
  else
    RectExpand(*area, r);
  *any = true;
}

// The polygons of the self-union of a closed outline on the layer; empty when none comes out.
std::vector<std::unique_ptr<CObj>> UnitedPolygons(const std::vector<Point>& outline, int layer) {
  std::vector<std::unique_ptr<CObj>> out;
  if (outline.size() < 4) return out;
  CBoundary polygon;
  polygon.SetKind(kKindBoundary);
  polygon.SetLayer(uint8_t(layer));
  if (!polygon.SetVertices(outline.data(), int(outline.size()))) return out;
  // An axis-parallel rectangle (a straight path's outline) is its own union.
  if (polygon.IsRectangle()) {
    if (CBox* box = polygon.ToBox()) out.emplace_back(box);
    return out;
  }
  // The union of the outline with itself: the merge takes two operands. One engine and builder serve
  // every path of the command.
  CBoolOutlines list;
  list.Add(&polygon);
  list.Add(&polygon);
  BoolEdgeList edges;
  BooleanOperator& engine = ReusedOperator();
  if (!engine.MergeObjects(list.List(), edges)) return out;
  std::vector<BuiltObject> built;
  ReusedBuilder().Build(edges, built, layer, 0);
  for (const BuiltObject& b : built)
    if (CObj* o = NewObjectFromBuilt(b)) out.emplace_back(o);
  return out;
}

}  // namespace

std::vector<std::unique_ptr<CObj>> TaperedPathPolygons(const CPath& path, double w1_um, double w2_um) {
  std::vector<Point> outline;
  if (!CCellDoc::TaperedOutline(path.GetCentre(), w1_um * 1000, w2_um * 1000, &outline)) return {};
  std::vector<std::unique_ptr<CObj>> pieces = UnitedPolygons(outline, path.GetLayer());
  for (auto& p : pieces) {
    p->SetGroup(path.GetGroup());
    p->SetDatatype(path.GetDatatype());
  }
  return pieces;
}

int CCellDoc::Delete() {
  CCell* cell = edit_;
  CProject* project = DocProject();
  if (!cell || !project) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  if (!cell->GetUndoChain()) return 0;
  CObjArray doomed;
  std::as_const(*cell).Selection().CopyTo(&doomed);
  if (doomed.GetSize() == 0) return 0;
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  // The removed objects keep their mark in the undo records: undo selects them again.
  cell->Selection().Clear();
  cell->UndoBeginStepWithView(EditViewRect(), 1, doomed.GetSize());
  Rect area{0, 0, 0, 0}, removed{0, 0, 0, 0};
  bool any = false, any_removed = false, instance = false;
  // The objects were read for their ids just now; their slots of the cell lie at random in a large
  // cell and are asked for a few objects ahead.
  constexpr int kAhead = 8;
  for (int k = 0; k < std::min(kAhead, doomed.GetSize()); ++k) cell->PrefetchObjectAt(doomed[k]->GetId());
  for (int k = 0; k < doomed.GetSize(); ++k) {
    if (k + kAhead < doomed.GetSize()) cell->PrefetchObjectAt(doomed[k + kAhead]->GetId());
    CObj* o = doomed[k];
    const int32_t id = o->GetId();
    Grow(&area, &any, ExtentOf(*o));
    InvalidateCircleCentre(o, &area, 0);
    if (o->GetKind() == kKindInstance) instance = true;
    if (!cell->DetachObject(id)) continue;
    Grow(&removed, &any_removed, o->GetBox());
    QueueRtDrcObject(id);
    cell->UndoRecord(UNDO_REMOVED, id, o, 0, 0);
  }
  // The cell's children follow the instances that remain.
  if (instance) project->PruneReferences(cell);
  // Only the sides the removed objects held move, found through the trees: a walk over every object of
  // a large cell for each Delete would make a long edit session quadratic.
  if (any_removed) cell->UpdateBox(nullptr, &removed);
  // A cell left without objects keeps the zero box, as every edit leaves it.
  if (cell->GetBox().left > cell->GetBox().right || cell->GetBox().bottom > cell->GetBox().top)
    cell->SetBox(Rect{0, 0, 0, 0});
  if (any) {
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    QueueRtDrcArea(area);
  }
  SetModifiedMark(1);
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "Delete";
  return 1;
}

namespace {

// Replaces the detached path by the built pieces: the first under the path's id (code 3, the record owns
// the path), the rest as new objects (code 2). False when nothing came out (the caller puts it back).
bool ReplacePath(CCellDoc& doc, CCell* cell, CPath* path, std::vector<std::unique_ptr<CObj>>& pieces, Rect* area,
                 bool* any) {
  if (pieces.empty()) return false;
  const int32_t id = path->GetId();
  for (size_t k = 0; k < pieces.size(); ++k) {
    CObj* p = pieces[k].get();
    p->SetGroup(path->GetGroup());
    p->SetDatatype(path->GetDatatype());
    p->SetLayer(path->GetLayer());
    p->SetSelected(1);
    if (k == 0) {
      p->SetId(id);
      if (!cell->AttachObject(id, p)) return false;
      pieces[k].release();
      cell->UndoRecord(UNDO_CHANGED, id, path, 0, 0);
    } else {
      p->SetId(-1);
      if (!cell->AddObject(p, 1)) continue;
      pieces[k].release();
      cell->UndoRecord(UNDO_ADDED, p->GetId(), nullptr, 0, 0);
    }
    doc.QueueRtDrcObject(p->GetId());
    Grow(area, any, p->GetBox());
    if (p->GetGroup() > 0) cell->GroupTable().AddToGroup(p->GetId(), p->GetGroup());
  }
  return true;
}

}  // namespace

int CCellDoc::FlattenPath() {
  CCell* cell = edit_;
  if (!cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray work;
  std::as_const(*cell).Selection().CopyTo(&work);
  if (work.GetSize() == 0) return 0;
  bool has_path = false;
  for (CObj* o : work) {
    if (o->GetKind() != kKindPath) continue;
    if (static_cast<CPath*>(o)->GetWidth() == 0) {
      platform::LogText(platform::kLogError, "ERROR>  Zero width path detected. \r\n");
      return 0;
    }
    has_path = true;
  }
  if (!has_path) {
    platform::LogText(platform::kLogError, "ERROR>  There is no path\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  cell->Selection().Clear();
  cell->UndoBeginStepWithView(EditViewRect(), 1, work.GetSize());
  Rect area{0, 0, 0, 0};
  bool any = false;
  for (CObj* o : work) {
    if (o->GetKind() != kKindPath) {
      cell->Selection().Add(o);
      continue;
    }
    auto* path = static_cast<CPath*>(o);
    const int32_t id = path->GetId();
    cell->DetachObject(id);
    auto pieces = UnitedPolygons(path->GetOutlinePoints(), path->GetLayer());
    const Rect old_box = path->GetBox();
    if (!ReplacePath(*this, cell, path, pieces, &area, &any)) {
      cell->AttachObject(id, path);
      continue;
    }
    Grow(&area, &any, old_box);
  }
  if (any) {
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    QueueRtDrcArea(area);
  }
  SetModifiedMark(1);
  latest_command = "FlattenPath";
  return 1;
}

bool CCellDoc::TaperedOutline(const std::vector<Point>& centre, double w1, double w2, std::vector<Point>* out) {
  const size_t m = centre.size();
  if (m < 2 || !out) return false;
  std::vector<double> s(m, 0);
  for (size_t i = 1; i < m; ++i)
    s[i] = s[i - 1] + std::hypot(double(centre[i].x) - centre[i - 1].x, double(centre[i].y) - centre[i - 1].y);
  const double total = s[m - 1];
  if (!(total > 0)) return false;
  struct P {
    double x, y;
  };
  std::vector<double> w(m);
  for (size_t i = 0; i < m; ++i) w[i] = (w2 - w1) * s[i] / total + w1;
  // Per segment: the left normal and the four corners.
  struct Quad {
    P rs, ls, re, le, d;
  };
  std::vector<Quad> q(m - 1);
  for (size_t i = 0; i + 1 < m; ++i) {
    double dx = double(centre[i + 1].x) - centre[i].x, dy = double(centre[i + 1].y) - centre[i].y;
    const double len = std::hypot(dx, dy);
    if (len != 0) {
      dx /= len;
      dy /= len;
    }
    const P n{-dy, dx};
    const P a{double(centre[i].x), double(centre[i].y)}, b{double(centre[i + 1].x), double(centre[i + 1].y)};
    const double h0 = w[i] / 2, h1 = w[i + 1] / 2;
    q[i] = Quad{{a.x - h0 * n.x, a.y - h0 * n.y}, {a.x + h0 * n.x, a.y + h0 * n.y},
                {b.x - h1 * n.x, b.y - h1 * n.y}, {b.x + h1 * n.x, b.y + h1 * n.y}, {dx, dy}};
  }
  // The join of two offset lines (p0 along d0 ending at e0, then p1 along d1): their crossing; the
  // earlier line's end where they are parallel; both ends (a bevel) where the crossing lies farther
  // than ten half-widths from the centre point, as a near reversal would put it.
  auto join = [](const P& p0, const P& e0, const P& d0, const P& p1, const P& d1, const P& c, double half,
                 std::vector<P>* pts) {
    const double cross = d0.x * d1.y - d0.y * d1.x;
    if (std::fabs(cross) < 1e-12) {
      pts->push_back(e0);
      return;
    }
    const double t = ((p1.x - p0.x) * d1.y - (p1.y - p0.y) * d1.x) / cross;
    const P x{p0.x + t * d0.x, p0.y + t * d0.y};
    if (std::hypot(x.x - c.x, x.y - c.y) > 10 * half) {
      pts->push_back(e0);
      pts->push_back(p1);
      return;
    }
    pts->push_back(x);
  };
  std::vector<P> right, left;
  right.push_back(q[0].rs);
  for (size_t i = 0; i + 2 < m; ++i) {
    const P c{double(centre[i + 1].x), double(centre[i + 1].y)};
    join(q[i].rs, q[i].re, q[i].d, q[i + 1].rs, q[i + 1].d, c, w[i + 1] / 2, &right);
  }
  right.push_back(q[m - 2].re);
  // The left side from the end back to the start: joins of the reversed segments.
  left.push_back(q[m - 2].le);
  for (size_t k = m - 2; k >= 1; --k) {
    const P c{double(centre[k].x), double(centre[k].y)};
    const P back1{-q[k].d.x, -q[k].d.y}, back0{-q[k - 1].d.x, -q[k - 1].d.y};
    join(q[k].le, q[k].ls, back1, q[k - 1].le, back0, c, w[k] / 2, &left);
  }
  left.push_back(q[0].ls);
  out->clear();
  out->reserve(right.size() + left.size() + 1);
  auto put = [&](const P& p) { out->push_back(Point{SaturateToInt32(RoundToInt(p.x)), SaturateToInt32(RoundToInt(p.y))}); };
  for (const P& p : right) put(p);
  for (const P& p : left) put(p);
  out->push_back(out->front());
  return true;
}

int CCellDoc::FlattenPathWidth(double w1, double w2) {
  CCell* cell = edit_;
  if (!cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  if (!cell->GetUndoChain()) return 0;
  if (!(w1 > 0) || !(w2 > 0)) {
    platform::LogText(platform::kLogError, "ERROR>  The width must be larger than 0.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  CObjArray work;
  std::as_const(*cell).Selection().CopyTo(&work);
  if (work.GetSize() == 0) return 0;
  bool has_path = false;
  for (CObj* o : work) {
    if (o->GetKind() != kKindPath) continue;
    has_path = true;
    // A path without length has no direction to widen along: refuse before anything changes.
    std::vector<Point> outline;
    if (!TaperedOutline(static_cast<CPath*>(o)->GetCentre(), w1 * 1000, w2 * 1000, &outline)) {
      platform::LogText(platform::kLogError, "ERROR>  Zero length path detected. \r\n");
      return 0;
    }
  }
  if (!has_path) {
    platform::LogText(platform::kLogError, "ERROR>  There is no path\r\n");
    return 0;
  }
  cell->Selection().Clear();
  Rect area{0, 0, 0, 0};
  bool any = false, open = false;
  for (CObj* o : work) {
    if (o->GetKind() != kKindPath) {
      cell->Selection().Add(o);
      continue;
    }
    auto* path = static_cast<CPath*>(o);
    const int32_t id = path->GetId();
    auto pieces = TaperedPathPolygons(*path, w1, w2);
    if (pieces.empty()) continue;
    cell->DetachObject(id);
    if (!open) open = cell->UndoBeginStepWithView(EditViewRect(), 1, 10) != 0;
    const Rect old_box = path->GetBox();
    if (!ReplacePath(*this, cell, path, pieces, &area, &any)) {
      path->SetSelected(1);
      cell->AttachObject(id, path);
      continue;
    }
    Grow(&area, &any, old_box);
  }
  if (any) {
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    QueueRtDrcArea(area);
  }
  SetModifiedMark(1);
  cell->RecomputeBox();
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "FlattenPathWidth";
  return 1;
}
