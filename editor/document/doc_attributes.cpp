// Attribute changes: one record applied to every selected object. An object whose attributes change is
// replaced by a modified copy under its id (code 3, the record owns the old object); the others go back
// unchanged. A field that cannot be applied (a layer the table cannot take, a cell that would make the
// edit cell contain itself, an array off the plane) is refused with its message; the other fields still
// apply.

#include <cmath>
#include <memory>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

// Applies one attribute record to the selection of the edit cell by copy and replace.
// ApplyAttributes walks a copy of the selection, clones an object when the first field differs,
// lets the branch for its kind edit and rebuild the clone, and puts it in the cell under the old
// id. If one object is selected and the record has vertices, BuildObjectFromCoordinates then makes
// the shape anew from what the other fields left. Old and new extents gather in one area, which
// drives the repaint and the DRC queue after the loop.
bool Given(double v) { return v != kNotGivenReal; }
int32_t Units(double microns) { return SaturateToInt32(RoundToInt(microns * 1000)); }

Rect ExtentOf(const CObj& o) {
  if (const auto* t = dynamic_cast<const CText*>(&o)) return t->GetTextBox();
  return o.GetBox();
}

// The placement after the record's offset, magnification, rotation and reflection; true when it changed.
bool ApplyPlacement(const CAttributeChange& a, CTransform* t, bool set_offset_from_record) {
  double angle = t->GetAngle(), magnification = t->GetMagnification();
  int32_t reflection = t->GetReflection(), dx = t->GetDx(), dy = t->GetDy();
  if (set_offset_from_record) {
    if (Given(a.x)) dx = Units(a.x);
    if (Given(a.y)) dy = Units(a.y);
  }
  if (a.scale > 0) magnification = a.scale;
  if (Given(a.rotation)) angle = a.rotation;
  // Reflection is held as a sign, 1 plain and -1 reflected. Codes 0 and 1 set it and leave a
  // placement already in that state alone.
  if (a.reflection == 0 && reflection < 0) reflection = 1;
  if (a.reflection == 1 && reflection > 0) reflection = -1;
  // Code 2 reflects and adds half a turn after the record's rotation has been taken, so a rotation
  // of 270 ends as fmod(450, 360) = 90. It turns the angle again on a placement that is already
  // reflected.
  if (a.reflection == 2) {
    reflection = -1;
    angle = std::fmod(angle + 180.0, 360.0);
  }
  // Exact comparison is enough, since a value the record left alone is the very one read above.
  // False spares the caller a clone and an undo record.
  if (angle == t->GetAngle() && magnification == t->GetMagnification() && reflection == t->GetReflection() &&
      dx == t->GetDx() && dy == t->GetDy())
    return false;
  t->Set(angle, magnification, reflection, dx, dy);
  t->UpdateMatrix();
  return true;
}

}  // namespace

// Makes a new object from the points, to stand in for o under its id; the caller owns it. Null
// covers both a refusal and points equal to the present ones, so the caller keeps what it has.
// Boundaries and boxes share the polygon route after the switch, while paths are finished in their
// own case.
CObj* CCellDoc::BuildObjectFromCoordinates(const CObj* o, int n, const Point* points) const {
  if (!o || n < 1 || !points) return nullptr;
  auto invalid = [] {
    platform::LogText(platform::kLogError, "ERROR>  Invalid coordinates.\r\n");
    return nullptr;
  };
  auto unchanged = [] {
    platform::LogText(platform::kLogWarning, "WARNING>  No change coordinates.\r\n");
    return nullptr;
  };
  const bool closed = points[0] == points[n - 1];
  switch (o->GetKind()) {
    case kKindBoundary: {
      if (!closed) return invalid();
      const auto* p = static_cast<const CBoundary*>(o);
      // Points are compared in order, so the same ring begun at another vertex counts as a change.
      if (n == p->GetVertexCount()) {
        bool same = true;
        for (int i = 0; i < n && same; ++i) same = points[i] == p->GetVertices()[i];
        if (same) return unchanged();
      }
      break;
    }
    case kKindBox: {
      if (!closed) return invalid();
      const Rect& b = o->GetBox();
      // Top left, down the left side and round, with the first corner repeated. The same corners
      // in another order pass as a change.
      const Point corners[5] = {{b.left, b.top}, {b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}};
      if (n == 5) {
        bool same = true;
        for (int i = 0; i < 5 && same; ++i) same = points[i] == corners[i];
        if (same) return unchanged();
      }
      break;
    }
    case kKindPath: {
      const auto* p = static_cast<const CPath*>(o);
      if (n == p->GetVertexCount()) {
        bool same = true;
        for (int i = 0; i < n && same; ++i) same = points[i] == p->GetVertices()[i];
        if (same) return unchanged();
      }
      if (n <= 1) return invalid();
      auto path = std::make_unique<CPath>();
      path->SetKind(kKindPath);
      path->SetLayer(o->GetLayer());
      path->SetDatatype(o->GetDatatype());
      path->SetGroup(o->GetGroup());
      path->SetId(o->GetId());
      path->SetSelected(o->GetSelected());
      path->SetWidth(p->GetWidth());
      path->SetPathType(p->GetPathType());
      path->SetExtensions(p->GetExtensions());
      path->SetCentre(std::vector<Point>(points, points + n));
      path->Rebuild();
      return path.release();
    }
    default: return unchanged();
  }
  // The closing point counts in n, so the smallest polygon, a triangle, comes with 4 points.
  if (n <= 3) return invalid();
  auto polygon = std::make_unique<CBoundary>();
  polygon->SetKind(kKindBoundary);
  polygon->SetGroup(o->GetGroup());
  polygon->SetId(o->GetId());
  polygon->SetLayer(o->GetLayer());
  polygon->SetDatatype(o->GetDatatype());
  polygon->SetSelected(o->GetSelected());
  if (!polygon->SetVertices(points, n)) return invalid();
  CDocFrame* frame = DocFrame();
  const CDocSettings* settings = frame ? frame->GetSettings() : nullptr;
  if (!settings) return nullptr;
  // With invalid polygons allowed, or above 9999 points, the outline skips SelfAndPolygon and just
  // loses its redundant vertices. The count is tested again afterwards, because the removal can
  // leave fewer than the 4 points a closed triangle takes.
  if (settings->allow_invalid_polygon || n > 9999) {
    polygon->RemoveRedundantVertices();
    polygon->RecalcBox();
    if (polygon->IsRectangle()) {
      CObj* box = polygon->ToBox();
      if (box) {
        box->SetId(o->GetId());
        box->SetSelected(o->GetSelected());
      }
      return box;
    }
    if (polygon->GetVertexCount() < 4) {
      platform::LogText(platform::kLogError, "ERROR>  This is not polygon.\r\n");
      return nullptr;
    }
    return polygon.release();
  }
  CObj* cleaned = SelfAndPolygon(polygon.get());
  if (!cleaned) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid polygon is not allowed.\r\n");
    return nullptr;
  }
  cleaned->SetSelected(1);
  cleaned->SetId(o->GetId());
  return cleaned;
}

// Returns 0 when the work cannot start, for example with an empty selection or a swapped cell that
// does not load. Once the loop has run it returns 1, even if no object changed: refused fields
// show in the log, not in the result.
int CCellDoc::ApplyAttributes(const CAttributeChange& a) {
  CCell* cell = edit_;
  CDocFrame* frame = DocFrame();
  CProject* project = DocProject();
  if (!cell || !project) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray work;
  std::as_const(*cell).Selection().CopyTo(&work);
  if (work.GetSize() == 0) return 0;
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  int layer = -1;
  if (!a.layer.empty()) {
    if (!pane) return 0;
    CLayerNames* names = project->GetLayerNames();
    layer = names ? names->GetOrCreateLayer(a.layer) : -1;
    // Layers are stored in 8 bits, hence 0 to 255. Back at -1 the field counts as not given and
    // the rest of the record goes on.
    if (layer < 0 || layer > 255) {
      platform::LogMessage(platform::kLogError, "ERROR>  Layer '%s' cannot be created.\r\n", a.layer.c_str());
      layer = -1;
    }
  }
  // A new cell for the instances must exist and must not contain the edit cell.
  bool cell_ok = !a.cell.empty();
  if (cell_ok && IsSelfOrParentReference(a.cell)) {
    platform::LogText(platform::kLogError, "ERROR>  Self Reference or Parents Reference are not permitted\r\n");
    cell_ok = false;
  }
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  cell->Selection().Clear();
  Rect area{0, 0, 0, 0};
  bool any = false, open = false, relink = false;
  // The first extent replaces the zero rectangle; expanding that one would pull the origin into
  // the repainted area.
  auto grow = [&](const Rect& r) {
    if (!any)
      area = r;
    else
      RectExpand(area, r);
    any = true;
  };
  const bool single = work.GetSize() == 1 && !a.vertices.empty();
  for (CObj* o : work) {
    const int32_t id = o->GetId();
    std::unique_ptr<CObj> c;
    // Clones on first need. An empty c after the switch therefore means that nothing changed, and
    // the object goes back as it was.
    auto copy = [&]() -> CObj* {
      if (!c) c.reset(o->Clone());
      return c.get();
    };
    const uint8_t kind = o->GetKind();
    if (kind != kKindInstance) {
      if (layer >= 0 && layer != o->GetLayer()) copy()->SetLayer(uint8_t(layer));
      if (a.datatype >= 0 && a.datatype <= 255 && a.datatype != o->GetDatatype()) copy()->SetDatatype(uint8_t(a.datatype));
    }
    switch (kind) {
      case kKindCircle: {
        const bool any_field = Given(a.circle_x) || Given(a.circle_y) || Given(a.inner_radius) ||
                               Given(a.outer_radius) || Given(a.start_angle) || Given(a.end_angle) ||
                               a.circle_size >= 4;
        if (any_field) {
          auto* circle = static_cast<CCircle*>(copy());
          // Lengths go in as unrounded database units, with kKeepValue for those not given; the
          // angles and the size are passed as the record holds them.
          auto u = [](double v) { return Given(v) ? v * 1000 : kKeepValue; };
          circle->BuildFromParameters(u(a.circle_x), u(a.circle_y), u(a.inner_radius), u(a.outer_radius),
                                      a.start_angle, a.end_angle, a.circle_size);
        }
        break;
      }
      case kKindEllipse: {
        const auto* e = static_cast<const CEllipse*>(o);
        // Given lengths are compared after rounding, so entering the present value again makes no
        // copy. A given rotation counts as a change without comparison.
        const bool changed = (Given(a.ellipse_x) && Units(a.ellipse_x) != e->GetCentre().x) ||
                             (Given(a.ellipse_y) && Units(a.ellipse_y) != e->GetCentre().y) ||
                             (Given(a.half_x) && Units(a.half_x) != e->GetRadiusA()) ||
                             (Given(a.half_y) && Units(a.half_y) != e->GetRadiusB()) ||
                             (a.ellipse_size >= 0 && a.ellipse_size != e->GetEdgeCount()) || Given(a.ellipse_rotation);
        if (changed) {
          auto* ec = static_cast<CEllipse*>(copy());
          ec->Polygonise(Given(a.ellipse_x) ? Units(a.ellipse_x) : e->GetCentre().x,
                         Given(a.ellipse_y) ? Units(a.ellipse_y) : e->GetCentre().y,
                         Given(a.half_x) ? Units(a.half_x) : e->GetRadiusA(),
                         Given(a.half_y) ? Units(a.half_y) : e->GetRadiusB(),
                         Given(a.ellipse_rotation) ? a.ellipse_rotation : e->GetRotation(),
                         a.ellipse_size >= 0 ? a.ellipse_size : e->GetEdgeCount());
          if (ec->GetRadiusA() == ec->GetRadiusB()) {
            // Equal half axes make a circle, under the same id.
            std::unique_ptr<CObj> circle(ec->ToCircle());
            if (circle) c = std::move(circle);
          }
        }
        break;
      }
      case kKindPath: {
        const auto* p = static_cast<const CPath*>(o);
        bool changed = false;
        if (a.path_width >= 0 && Units(a.path_width) != p->GetWidth()) {
          static_cast<CPath*>(copy())->SetWidth(Units(a.path_width));
          changed = true;
        }
        if ((a.path_type == 0 || a.path_type == 1 || a.path_type == 2 || a.path_type == 4) &&
            a.path_type != p->GetPathType()) {
          static_cast<CPath*>(copy())->SetPathType(a.path_type);
          changed = true;
        }
        // Extensions are taken when the record itself asks for type 4 and the path already holds a
        // pair; a negative value keeps that end.
        if (a.path_type == 4 && p->GetExtensions()) {
          auto ext = *p->GetExtensions();
          if (a.begin_extension >= 0) ext.first = Units(a.begin_extension);
          if (a.end_extension >= 0) ext.second = Units(a.end_extension);
          if (ext != *p->GetExtensions()) {
            static_cast<CPath*>(copy())->SetExtensions(ext);
            changed = true;
          }
        }
        if (changed) static_cast<CPath*>(c.get())->Rebuild();
        break;
      }
      case kKindInstance: {
        const auto* inst = static_cast<const CInstance*>(o);
        CTransform t = inst->GetTransform() ? *inst->GetTransform() : CTransform();
        bool changed = ApplyPlacement(a, &t, true);
        const std::string cell_name = cell_ok && a.cell != inst->GetCellName() ? a.cell : inst->GetCellName();
        const int32_t columns = a.columns >= 1 ? a.columns : inst->GetColumns();
        const int32_t rows = a.rows >= 1 ? a.rows : inst->GetRows();
        // Spacing is accepted with either sign, hence the test against the not-given value, while
        // columns and rows below 1 mean keep.
        const int32_t cs = Given(a.x_spacing) ? Units(a.x_spacing) : inst->GetColumnSpacing();
        const int32_t rs = Given(a.y_spacing) ? Units(a.y_spacing) : inst->GetRowSpacing();
        changed = changed || cell_name != inst->GetCellName() || columns != inst->GetColumns() ||
                  rows != inst->GetRows() || cs != inst->GetColumnSpacing() || rs != inst->GetRowSpacing();
        if (!changed) break;
        auto* ic = static_cast<CInstance*>(copy());
        ic->SetTransform(new CTransform(t));
        ic->SetCellName(cell_name);
        ic->SetColumns(columns);
        ic->SetRows(rows);
        ic->SetColumnSpacing(cs);
        ic->SetRowSpacing(rs);
        if (cell_name != inst->GetCellName()) {
          ic->SetCell(project->FindCell(cell_name, kFindPlain));
          // Links are renewed once after the loop, however many instances changed their cell.
          relink = true;
        }
        ic->RecalcBox();
        // The test needs the new counts, spacing and placement together. Resetting c drops the
        // whole copy, so this instance goes back with its old attributes and the loop carries on.
        if (!ArrayFitsPlane(*ic)) {
          platform::LogText(platform::kLogError, "ERROR>  The instance array exceeds the layout area.\r\n");
          c.reset();
        }
        break;
      }
      case kKindText: {
        const auto* t = static_cast<const CText*>(o);
        CTransform placement = t->GetPlacement() ? *t->GetPlacement() : CTransform();
        Point origin = t->GetOrigin();
        if (Given(a.x)) origin.x = Units(a.x);
        if (Given(a.y)) origin.y = Units(a.y);
        placement.SetOffset(origin.x, origin.y);
        // The new offset is already in placement, where ApplyPlacement does not see it as a
        // difference; a move is therefore tested by itself.
        const bool moved = !(origin == t->GetOrigin());
        const bool placed = ApplyPlacement(a, &placement, false);
        const bool justified = a.justification >= 0 && a.justification != t->GetJustification();
        const bool retexted = !a.text.empty() && (!t->GetText() || a.text != t->GetText());
        if (!moved && !placed && !justified && !retexted) break;
        auto* tc = static_cast<CText*>(copy());
        tc->SetOrigin(origin);
        tc->SetPlacement(&placement);
        if (justified) tc->SetJustification(a.justification);
        if (retexted) tc->SetText(a.text.c_str());
        tc->RecalcBox();
        break;
      }
      default: break;
    }
    if (single && (kind & (kKindBox | kKindBoundary | kKindPath))) {
      // Building from the copy keeps the layer, width or type just applied. The new object is
      // complete before reset frees the copy it was read from, and a null result leaves that copy
      // standing.
      const CObj* from = c ? c.get() : o;
      if (CObj* rebuilt = BuildObjectFromCoordinates(from, int(a.vertices.size()), a.vertices.data())) c.reset(rebuilt);
    }
    cell->DetachObject(id);
    if (!c) {
      o->SetSelected(1);
      cell->AttachObject(id, o);
      continue;
    }
    c->SetId(id);
    c->SetSelected(1);
    // If the cell refuses the copy, the original returns under its id and the unique_ptr frees the
    // copy at the end of the pass.
    if (!cell->AttachObject(id, c.get())) {
      o->SetSelected(1);
      cell->AttachObject(id, o);
      continue;
    }
    // The step opens at the first accepted replacement, so a record that changes nothing leaves no
    // empty undo step.
    if (!open) open = cell->UndoBeginStepWithView(EditViewRect(), 1, work.GetSize()) != 0;
    CObj* placed = c.release();
    cell->UndoRecord(UNDO_CHANGED, id, o, 0, 0);
    QueueRtDrcObject(id);
    grow(ExtentOf(*o));
    grow(ExtentOf(*placed));
    InvalidateCircleCentre(o, &area, 0);
    InvalidateCircleCentre(placed, &area, 0);
  }
  if (any) {
    cell->RecomputeBox();
    // The area is in the edit cell's coordinates and is mapped to the top cell's for the repaint;
    // the DRC queue gets it unmapped.
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    QueueRtDrcArea(area);
    if (!a.no_modified_mark) SetModifiedMark(1);
  }
  if (relink) project->RelinkChildren(cell);
  // Dependents are refreshed when the box moved or changed size; for other edits the redraw is
  // enough.
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  return 1;
}
