// Object transforms and the turns of the selection: TransformObject maps one object through a placement,
// GroupTransform turns a group about its box centre, Rotate and Reflect replace every selected object by
// its turned copy in one undo step, RotateFloatingAt (and RotateSelectionAt for the floating objects of
// the selection list) turns objects outside the cell in place.
//
// The turned copies are made by BuildTurnedObjects, which reads the cell and changes nothing, so the
// command can refuse a result beyond the layout area before it touches anything and the dialogs'
// previews can show exactly what the command will add.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/group_table.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/floating_turn.h"
#include "editor/document/layout_limit.h"
#include "platform/base/prompts.h"

namespace {

int32_t Scaled(int32_t v, double m) { return RoundToInt32(double(v) * m); }

CTransform Translation(int32_t dx, int32_t dy) {
  CTransform t;
  t.Set(0, 1, 1, dx, dy);
  return t;
}

// The turn about c: translate(-c), the turn, translate(+c).
CTransform TurnAbout(const CTransform& turn, const Point& c) {
  return CTransform::Compose(Translation(c.x, c.y), CTransform::Compose(turn, Translation(-c.x, -c.y)));
}

double Reduce(double a, double period) {
  double r = std::fmod(a, period);
  if (r < 0) r += period;
  // fmod of a value just below a multiple may round up to the period itself.
  return r >= period ? 0.0 : r;
}

const CCircle* ArcOf(const CObj* o) {
  if (!o || o->GetKind() != kKindCircle) return nullptr;
  const auto* c = dynamic_cast<const CCircle*>(o);
  return c && c->IsArc() ? c : nullptr;
}

// A copy of the rectangle as a five-vertex polygon with its header and properties.
CObj* RectangleAsPolygon(const CObj& box) {
  const auto* b = dynamic_cast<const CBox*>(&box);
  CBoundary* p = b ? b->ToBoundary() : nullptr;
  if (!p) return nullptr;
  p->SetBox(box.GetBox());
  p->SetProperties(CopyPropertyList(box.GetProperties()));
  return p;
}

// A polygon whose cleaned copy is an axis-parallel rectangle, as that rectangle (same header and
// properties); otherwise null.
CObj* PolygonAsRectangle(const CObj& o) {
  if (o.GetKind() != kKindBoundary) return nullptr;
  const auto* p = dynamic_cast<const CBoundary*>(&o);
  if (!p || p->GetVertexCount() < 5) return nullptr;
  std::unique_ptr<CBoundary> clean(static_cast<CBoundary*>(p->Clone()));
  if (!clean) return nullptr;
  clean->RemoveRedundantVertices();
  clean->RecalcBox();
  if (clean->GetVertexCount() != 5 || !clean->IsRectangle()) return nullptr;
  CBox* box = clean->ToBox();
  if (!box) return nullptr;
  box->SetId(o.GetId());
  box->SetGroup(o.GetGroup());
  box->SetDatatype(o.GetDatatype());
  box->SetLayer(o.GetLayer());
  box->SetSelected(o.GetSelected());
  box->SetBox(clean->GetBox());
  box->SetProperties(CopyPropertyList(o.GetProperties()));
  return box;
}

// The angles a turn leaves to the caller: an ellipse's rotation and an arc's sweep.
void FixTurnedAngles(CObj* o, const CTurnSpec& spec) {
  if (o->GetKind() == kKindEllipse) {
    auto* e = dynamic_cast<CEllipse*>(o);
    if (!e) return;
    double a = e->GetRotation();
    if (!spec.axis)
      a += spec.angle;
    else if (spec.axis != 'Z')
      a = 180 - a;
    e->SetParameters(e->GetEdgeCount(), e->GetRadiusA(), e->GetRadiusB(), e->GetCentre(), Reduce(a, 180));
    return;
  }
  if (o->GetKind() != kKindCircle) return;
  auto* c = dynamic_cast<CCircle*>(o);
  if (!c || !c->IsArc()) return;
  double s = c->GetStartAngle(), e = c->GetEndAngle();
  bool swap = false;
  switch (spec.axis) {
    case 0: s += spec.angle, e += spec.angle; break;
    case 'X': s = -s, e = -e, swap = true; break;
    case 'Y': s = 180 - s, e = 180 - e, swap = true; break;
    default: s += 180, e += 180; break;
  }
  s = Reduce(s, 360), e = Reduce(e, 360);
  // A mirror reverses the sweep.
  if (swap) std::swap(s, e);
  c->SetParameters(c->GetEdgeCount(), c->GetInnerRadius(), c->GetOuterRadius(), c->GetCentre(), s, e);
}

CObj* TurnedCopyOf(const CObj& object, const CTransform& t, const CTurnSpec& spec) {
  std::unique_ptr<CObj> copy(object.GetKind() == kKindBox ? RectangleAsPolygon(object) : object.Clone());
  if (!copy) return nullptr;
  CCellDoc::TransformObject(copy.get(), &t);
  FixTurnedAngles(copy.get(), spec);
  if (CObj* box = PolygonAsRectangle(*copy)) return box;
  return copy.release();
}

}  // namespace

void CCellDoc::TransformObject(CObj* object, const CTransform* transform) {
  if (!object || !transform) return;
  const CTransform& t = *transform;
  const double m = t.GetMagnification();
  switch (object->GetKind()) {
    case kKindBox:
      // Only a pure translation keeps a rectangle a rectangle; the callers make polygons of the others.
      if (t.GetAngle() == 0 && m == 1.0 && t.GetReflection() == 1) object->SetBox(t.MapRect(object->GetBox()));
      return;
    case kKindBoundary:
    case kKindCircle:
    case kKindEllipse: {
      auto* polygon = dynamic_cast<CBoundary*>(object);
      if (!polygon) return;
      t.MapBoundary(polygon);
      if (auto* c = dynamic_cast<CCircle*>(object)) {
        // The radii follow a magnifying placement, so that a rebuild from the parameters keeps the shape.
        c->SetParameters(c->GetEdgeCount(), Scaled(c->GetInnerRadius(), m), Scaled(c->GetOuterRadius(), m),
                         t.Map(c->GetCentre()), c->GetStartAngle(), c->GetEndAngle());
      } else if (auto* e = dynamic_cast<CEllipse*>(object)) {
        e->SetParameters(e->GetEdgeCount(), Scaled(e->GetRadiusA(), m), Scaled(e->GetRadiusB(), m),
                         t.Map(e->GetCentre()), e->GetRotation());
      }
      return;
    }
    case kKindPath: {
      auto* path = dynamic_cast<CPath*>(object);
      if (!path) return;
      std::vector<Point> centre = path->GetCentre(), outline = path->GetOutlinePoints();
      for (Point& p : centre) p = t.Map(p);
      for (Point& p : outline) p = t.Map(p);
      Rect box{0, 0, 0, 0};
      for (size_t i = 0; i < outline.size(); ++i) {
        const Point& p = outline[i];
        if (i == 0)
          box = Rect{p.x, p.y, p.x, p.y};
        else
          box = Rect{std::min(box.left, p.x), std::min(box.bottom, p.y), std::max(box.right, p.x),
                     std::max(box.top, p.y)};
      }
      path->SetCentre(std::move(centre));
      path->SetOutline(std::move(outline));
      if (m != 1.0) {
        path->SetWidth(Scaled(path->GetWidth(), m));
        if (const auto& ext = path->GetExtensions())
          path->SetExtensions(std::make_pair(Scaled(ext->first, m), Scaled(ext->second, m)));
      }
      path->SetBox(box);
      return;
    }
    case kKindText: {
      auto* label = dynamic_cast<CText*>(object);
      if (!label || !label->GetPlacement()) return;
      CTransform p = CTransform::Compose(t, *label->GetPlacement());
      p.Set(std::fmod(p.GetAngle(), 360.0), p.GetMagnification(), p.GetReflection(), p.GetDx(), p.GetDy());
      label->SetPlacement(&p);
      label->SetOrigin(t.Map(label->GetOrigin()));
      label->RecalcBox();
      return;
    }
    case kKindInstance: {
      auto* instance = dynamic_cast<CInstance*>(object);
      if (!instance || !instance->GetTransform()) return;
      CTransform p = CTransform::Compose(t, *instance->GetTransform());
      p.Set(std::fmod(p.GetAngle(), 360.0), p.GetMagnification(), p.GetReflection(), p.GetDx(), p.GetDy());
      *instance->GetTransform() = p;
      instance->RecalcBox();
      return;
    }
    default: return;
  }
}

std::optional<CTransform> CCellDoc::GroupTransform(const CItemArray<int32_t>* ids, const CTransform* turn,
                                                   const Point* point, char axis) const {
  if (!ids || !turn || !view_) return std::nullopt;
  Rect box;
  if (!BoxOfObjectIds(&box, ids)) return std::nullopt;
  const int32_t cx = view_->SnapX(int32_t(-((int64_t(box.left) + box.right) / 2)));
  const int32_t cy = view_->SnapY(int32_t(-((int64_t(box.bottom) + box.top) / 2)));
  const CTransform a = Translation(cx, cy);
  // A point reflection without a reference point ends up through the origin.
  const CTransform b = (!point && axis == 'Z') ? Translation(cx, cy) : Translation(-cx, -cy);
  return CTransform::Compose(CTransform::Compose(b, *turn), a);
}

Point CCellDoc::TurnCentre(const CObj& object) const {
  if (const CCircle* arc = ArcOf(&object)) {
    const Point c = arc->GetCentre();
    return Point{view_->SnapX(c.x), view_->SnapY(c.y)};
  }
  const Rect& b = object.GetBox();
  return Point{view_->SnapX(int32_t((int64_t(b.left) + b.right) / 2)),
               view_->SnapY(int32_t((int64_t(b.bottom) + b.top) / 2))};
}

CObj* CCellDoc::TurnedCopy(const CObj& object, const CTransform& t, const CTurnSpec& spec) {
  return TurnedCopyOf(object, t, spec);
}

bool CCellDoc::BuildTurnedObjects(const CObjArray& objects, const CTurnSpec& spec, std::vector<CObj*>* out,
                                  CBox64* predicted) const {
  if (!edit_ || !view_ || !out || objects.GetSize() == 0) return false;
  if (spec.axis && spec.axis != 'X' && spec.axis != 'Y' && spec.axis != 'Z') return false;
  CTransform turn;
  if (!spec.axis)
    turn.Set(spec.angle, 1, 1, 0, 0);
  else if (spec.axis == 'X')
    turn.Set(0, 1, -1, 0, 0);
  else if (spec.axis == 'Y')
    turn.Set(180, 1, -1, 0, 0);
  else
    turn.Set(180, 1, 1, 0, 0);  // the 'X' mirror followed by the 'Y' one: (-x, -y)
  const Point reference = view_->GetReferencePoint();
  const bool has_reference = reference.x != kNoReferencePoint;
  const CDocSettings* settings = DocFrame() ? DocFrame()->GetSettings() : nullptr;
  const bool whole = (settings && settings->auto_group) || has_reference;

  std::optional<CTransform> single;
  if (spec.axis == 'Z') {
    // The centre cancels out: a point reflection goes through the reference point, else the origin.
    single = has_reference ? TurnAbout(turn, reference) : turn;
  } else if (whole) {
    Point c;
    const CObj* only = objects.GetSize() == 1 ? objects.GetAt(0) : nullptr;
    if (has_reference) {
      c = reference;
    } else if (only && ArcOf(only)) {
      c = TurnCentre(*only);
    } else {
      Rect box;
      SelectionBoundingBox(objects, &box);
      c = Point{view_->SnapX(int32_t((int64_t(box.left) + box.right) / 2)),
                view_->SnapY(int32_t((int64_t(box.bottom) + box.top) / 2))};
    }
    single = TurnAbout(turn, c);
  }
  // Groups turn about their own box centre; the table is indexed by group number.
  std::vector<std::optional<CTransform>> groups;
  const bool by_group = !single && edit_->GetNextGroup() >= 2;
  if (by_group) groups.resize(size_t(edit_->GetNextGroup()));

  out->reserve(out->size() + size_t(objects.GetSize()));
  for (const CObj* o : objects) {
    if (!o) continue;
    CTransform t;
    if (single) {
      t = *single;
    } else {
      const int32_t g = o->GetGroup();
      if (by_group && g > 0 && size_t(g) < groups.size()) {
        if (!groups[size_t(g)])
          if (const CIdList* members = edit_->GroupTable().GetAt(g))
            groups[size_t(g)] = GroupTransform(members, &turn, nullptr, spec.axis);
      }
      if (by_group && g > 0 && size_t(g) < groups.size() && groups[size_t(g)])
        t = *groups[size_t(g)];
      else
        t = TurnAbout(turn, TurnCentre(*o));
    }
    if (predicted) predicted->Add(MappedBox64(t, o->GetBox()));
    CObj* turned = TurnedCopy(*o, t, spec);
    if (!turned) {
      for (CObj* made : *out) delete made;
      out->clear();
      return false;
    }
    out->push_back(turned);
  }
  return true;
}

int CCellDoc::ReplaceByTurned(const CTurnSpec& spec, const char* word) {
  CCell* cell = edit_;
  if (!cell || !cell->GetUndoChain()) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  const Rect box_before = cell->GetBox();
  if (!view_ || std::as_const(*cell).Selection().GetSize() == 0) return 0;
  CObjArray work;
  work.SetGrowBy(std::max(16, std::as_const(*cell).Selection().GetSize()));
  std::as_const(*cell).Selection().CopyTo(&work);

  std::vector<CObj*> turned;
  CBox64 predicted;
  if (!BuildTurnedObjects(work, spec, &turned, &predicted)) return 0;
  if (!CheckLayoutArea(predicted)) {
    for (CObj* o : turned) delete o;
    return 0;
  }

  Rect old_box{0, 0, 0, 0};
  SelectionBoundingBox(work, &old_box);
  for (const CObj* o : work) InvalidateCircleCentre(o, &old_box, 0);
  Rect area = old_box;

  cell->Selection().Clear();
  cell->UndoBeginStepWithView(EditViewRect(), 1, work.GetSize());
  CCell::CDetachRun run(cell);
  for (const CObj* o : work)
    if (!run.Add(o)) break;
  run.Note();
  for (int i = 0; i < work.GetSize(); ++i) {
    CObj* fresh = turned[size_t(i)];
    const int32_t id = work.GetAt(i)->GetId();
    CObj* old = cell->DetachObject(id);
    if (!old) {
      delete fresh;
      continue;
    }
    fresh->SetId(id);
    if (!cell->AttachObject(id, fresh)) {
      delete fresh;
      cell->AttachObject(id, old);
      continue;
    }
    cell->UndoRecord(UNDO_CHANGED, id, old, 0, 0);
    QueueRtDrcObject(id);
    RectExpand(area, fresh->GetBox());
    InvalidateCircleCentre(fresh, &area, 0);
  }
  cell->UpdateBox(nullptr, &old_box);
  SetModifiedMark(1);
  InvalidateWorldRect(view_->EditToTop().MapRect(area));
  QueueRtDrcArea(area);
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = word;
  return 1;
}

int CCellDoc::Rotate(double angle) {
  CTurnSpec spec;
  spec.angle = angle;
  return ReplaceByTurned(spec, "Rotate");
}

int CCellDoc::Reflect(char axis) {
  const char upper = char(std::toupper(static_cast<unsigned char>(axis)));
  if (upper != 'X' && upper != 'Y' && upper != 'Z') return 0;
  CTurnSpec spec;
  spec.axis = upper;
  return ReplaceByTurned(spec, "Reflect");
}

int RotateFloatingAt(const CCellDoc& doc, CObjArray* objects, const Point& at, double angle) {
  const CDocView* view = doc.GetCellView();
  if (!view || !doc.GetEditCell() || !objects || objects->GetSize() == 0) return 0;
  CTransform turn;
  turn.Set(angle, 1, 1, 0, 0);
  const CTransform t = TurnAbout(turn, Point{view->SnapX(at.x), view->SnapY(at.y)});
  CTurnSpec spec;
  spec.angle = angle;
  for (int i = 0; i < objects->GetSize(); ++i) {
    CObj* o = objects->GetAt(i);
    CObj* turned = o ? TurnedCopyOf(*o, t, spec) : nullptr;
    if (!turned) continue;
    delete o;
    objects->SetAt(i, turned);
  }
  return 1;
}

int CCellDoc::RotateSelectionAt(const Point& at, double angle) {
  CCell* cell = edit_;
  if (!view_ || !cell || std::as_const(*cell).Selection().GetSize() == 0) return 0;
  // Only objects outside the cell are replaced: a selected object of the cell is the cell's, and
  // deleting it would leave the cell pointing at freed memory.
  CObjArray held;
  std::as_const(*cell).Selection().CopyTo(&held);
  CObjArray floating;
  for (CObj* o : held) {
    const int32_t id = o ? o->GetId() : -1;
    if (o && !(id >= 0 && id < cell->GetObjectSlots() && cell->GetObjectAt(id) == o)) floating.Add(o);
  }
  if (floating.GetSize() == 0) return 0;
  CObjArray turned;
  for (CObj* o : floating) turned.Add(o);
  // The selection lets go of the originals before the turn frees them: clearing it reads each one.
  cell->Selection().Clear();
  RotateFloatingAt(*this, &turned, at, angle);
  int k = 0;
  for (CObj* o : held) {
    if (k < floating.GetSize() && o == floating.GetAt(k))
      cell->Selection().Add(turned.GetAt(k++));
    else
      cell->Selection().Add(o);
  }
  return 1;
}
