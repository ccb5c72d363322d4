// The creation commands: one new rectangle, polygon, arc or donut, circle or ellipse per call, each one
// undo step that replaces the selection by the new object.

#include <cmath>
#include <memory>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/document/cell_doc.h"
#include "editor/technology/layer_def.h"
#include "geometry/curve_points.h"
#include "platform/base/log.h"

namespace {

// A count of zero gives kEmptyBox back untouched. The callers here turn down fewer than three
// points first, so the extent they get is a real one.
Rect ExtentOf(const Point* points, int count) {
  Rect r = kEmptyBox;
  for (int i = 0; i < count; ++i) GrowBox(r, points[i].x, points[i].y);
  return r;
}

// The closed copy of a point list: the first point repeated when the last differs.
std::vector<Point> ClosedCopy(const Point* points, int count) {
  std::vector<Point> out(points, points + count);
  // back() and front() need at least one point, which the callers' count checks ensure. A square
  // given as four corners comes out with five vertices; one given already closed keeps its five.
  if (!(out.back() == out.front())) out.push_back(out.front());
  return out;
}

// Null when there is no frame, and the callers differ on that: CleanPolygon then takes the lenient
// way, ArcDonut refuses, and CircleOrEllipse falls back to a fixed edge count.
const CDocSettings* Settings() { return DocFrame() ? DocFrame()->GetSettings() : nullptr; }

int ClampEdges(int n) { return std::clamp(n, CCircle::kMinEdges, CCircle::kMaxEdges); }

}  // namespace

// A missing frame, pane or layer definition gives datatype 0, so a creation goes on without them.
int CCellDoc::DefaultDatatype(int layer) const {
  const CDocLayerPane* pane = DocFrame() ? DocFrame()->GetLayerPane() : nullptr;
  const LayerDef* def = pane ? pane->GetLayerDef(layer) : nullptr;
  return def ? def->datatype : 0;
}

// Takes ownership of raw, whatever the result. The view is given redraw mapped to the top cell,
// while check goes to the rule check queue in the edit cell's own coordinates.
bool CCellDoc::AddCreated(CObj* raw, const CObjArray& previous, const Rect& redraw, const Rect& check,
                          const Replacement* replacement) {
  // Holds the object until the cell has accepted it: the early return below frees it, and
  // release() after a successful add leaves it to the cell.
  std::unique_ptr<CObj> object(raw);
  CCell* cell = edit_;
  // Must be read before the add, since the comparison further down decides from it whether the
  // dependents need a refresh.
  const Rect box_before = cell->GetBox();
  object->SetId(-1);
  object->SetSelected(1);
  if (!cell->AddObject(object.get(), 1)) {
    // Nothing was added: the user must hear so rather than see a success that left no shape.
    platform::LogText(platform::kLogError, "ERROR>  The object lies outside the layout area.\r\n");
    return false;
  }
  CObj* added = object.release();
  // When no undo step begins, the records are skipped but the object stays in the cell, so the
  // marks, redraw and check below still have to run.
  if (cell->UndoBeginStepWithView(EditViewRect(), 1, 10)) {
    if (replacement) {
      const CObj* old = replacement->old_object;
      // The record sits under the new object's id and carries a clone, so it does not hang on the
      // caller's old object, which is neither detached nor freed here.
      cell->UndoRecord(UNDO_CHANGED, added->GetId(), old ? old->Clone() : nullptr, 0, 0);
    } else {
      cell->UndoRecord(UNDO_ADDED, added->GetId(), nullptr, 0, 0);
      // Noting the earlier selection in the same step lets one undo remove the object and bring
      // that selection back.
      cell->UndoRecordObjects(UNDO_DESELECTED, &previous);
    }
  }
  SetModifiedMark(1);
  InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(redraw) : redraw);
  QueueRtDrcArea(check);
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  return true;
}

// C1 and C2 of every creation: the edit cell loaded, the previous selection copied and cleared.
static bool BeginCreation(CCellDoc& doc, CObjArray* previous) {
  CCell* cell = doc.GetEditCell();
  if (!cell) return false;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return false;
  // The copy has to come before the deselect, or the undo step would have an empty list to
  // restore. Loading comes earlier still, so a failed load leaves the selection alone.
  std::as_const(*cell).Selection().CopyTo(previous);
  doc.DeselectAllObjects(0);
  return true;
}

bool CCellDoc::Rectangle(int layer, const Point& lower_left, const Point& upper_right) {
  if (!edit_) return false;
  // Tested before BeginCreation, so a flat rectangle such as (0,0) to (500,0) is refused with the
  // selection still in place.
  if (lower_left.x == upper_right.x || lower_left.y == upper_right.y) {
    platform::LogText(platform::kLogWarning, "Warning>  Width/Height of rectangle must be more than zero.\r\n");
    return false;
  }
  CObjArray previous;
  if (!BeginCreation(*this, &previous)) return false;
  Rect box{lower_left.x, lower_left.y, upper_right.x, upper_right.y};
  auto* object = new CBox(box);
  object->SetKind(kKindBox);
  object->SetLayer(uint8_t(layer));
  object->SetDatatype(uint8_t(DefaultDatatype(layer)));
  return AddCreated(object, previous, box, object->GetBox());
}

// Takes ownership of raw and hands back an object the caller owns: raw itself, a box or cleaned
// shape made from it, or null after an error message. In the latter cases raw is freed on return.
CObj* CCellDoc::CleanPolygon(CBoundary* raw) const {
  std::unique_ptr<CBoundary> polygon(raw);
  if (!polygon) return nullptr;
  const CDocSettings* settings = Settings();
  if (settings && !settings->allow_invalid_polygon) {
    CObj* clean = SelfAndPolygon(polygon.get());
    if (!clean) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid polygon is not allowed.\r\n");
      return nullptr;
    }
    clean->SetSelected(1);
    return clean;
  }
  const int before = polygon->GetVertexCount();
  polygon->RemoveRedundantVertices();
  // BuildPolygon already set the box from the points, so it is worked out again only if vertices
  // were dropped.
  if (polygon->GetVertexCount() != before) polygon->RecalcBox();
  if (polygon->IsRectangle()) {
    CBox* box = polygon->ToBox();
    if (box) return box;
  }
  // A closed outline counts its first point twice: the triangle A B C A has 4 vertices. Fewer than
  // that cannot enclose an area.
  if (polygon->GetVertexCount() < 4) {
    platform::LogText(platform::kLogError, "ERROR>  This is not polygon.\r\n");
    return nullptr;
  }
  return polygon.release();
}

static std::unique_ptr<CBoundary> BuildPolygon(int layer, int datatype, const Point* points, int count) {
  auto polygon = std::make_unique<CBoundary>();
  polygon->SetKind(kKindBoundary);
  std::vector<Point> closed = ClosedCopy(points, count);
  polygon->SetVertices(closed.data(), int(closed.size()));
  polygon->SetLayer(uint8_t(layer));
  polygon->SetDatatype(uint8_t(datatype));
  polygon->SetSelected(1);
  // The open list is enough here, because the closing vertex repeats a point already counted.
  polygon->SetBox(ExtentOf(points, count));
  return polygon;
}

bool CCellDoc::Polygon(int layer, const Point* points, int count) {
  if (!edit_ || !points || count < 3) return false;
  CObjArray previous;
  if (!BeginCreation(*this, &previous)) return false;
  // Taken from the points as given, so the redraw and the check cover the drawn outline even where
  // cleaning changes the shape.
  const Rect extent = ExtentOf(points, count);
  CObj* object = CleanPolygon(BuildPolygon(layer, DefaultDatatype(layer), points, count).release());
  if (!object) return false;
  return AddCreated(object, previous, extent, extent);
}

// Unlike Polygon, this leaves the selection alone and does its own load check. AddCreated does not
// read the previous selection when a replacement is given, hence the empty array.
bool CCellDoc::ReplaceWithPolygon(int layer, const Point* points, int count, CObj* old_object) {
  if (!edit_ || !points || count < 3) return false;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return false;
  const Rect extent = ExtentOf(points, count);
  CObj* object = CleanPolygon(BuildPolygon(layer, DefaultDatatype(layer), points, count).release());
  if (!object) return false;
  const Replacement replacement{old_object};
  return AddCreated(object, CObjArray(), extent, extent, &replacement);
}

bool CCellDoc::TriangleVertices(int32_t x, int32_t y, int32_t size, int type, int fit_grid, Point out[4]) const {
  const double s = size;
  const double h = s * std::sqrt(3.0) / 2.0;
  // Truncation is toward zero, not down: -866.02 becomes -866 and 866.02 becomes 866.
  auto at = [](double px, double py) { return Point{int32_t(std::trunc(px)), int32_t(std::trunc(py))}; };
  Point p[3];
  // Type 0 is centred on (x, y) with size as the distance to the corners: size 1000 at the origin
  // gives (-866,-500), (866,-500) and (0,1000). In types 1 to 3 size is the side length and (x, y)
  // a corner: lower left, lower right, or the top of a triangle pointing up.
  switch (type) {
    case 0:
      p[0] = at(x - h, y - s / 2);
      p[1] = at(x + h, y - s / 2);
      p[2] = at(x, y + s);
      break;
    case 1:
      p[0] = at(x, y);
      p[1] = at(x + s, y);
      p[2] = at(x + s / 2, y + h);
      break;
    case 2:
      p[0] = at(x, y);
      p[1] = at(x - s, y);
      p[2] = at(x - s / 2, y + h);
      break;
    case 3:
      p[0] = at(x, y);
      p[1] = at(x - s / 2, y - h);
      p[2] = at(x + s / 2, y - h);
      break;
    default:
      return false;
  }
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  out[3] = p[0];
  // The closing point goes through the same snap as the first, so the outline stays closed on the
  // grid.
  if (fit_grid && view_)
    for (int i = 0; i < 4; ++i) out[i] = Point{view_->SnapX(out[i].x), view_->SnapY(out[i].y)};
  return true;
}

bool CCellDoc::ArcDonut(const CArcRecord& record) {
  if (!edit_ || !record.points || record.count < 3) return false;
  const CDocSettings* settings = Settings();
  // Edge count and conversion are read below without a fallback, so settings are required, and
  // this is checked before the selection is cleared.
  if (!settings) return false;
  CObjArray previous;
  if (!BeginCreation(*this, &previous)) return false;
  std::vector<Point> closed = ClosedCopy(record.points, record.count);
  const Rect extent = ExtentOf(record.points, record.count);
  auto circle = std::make_unique<CCircle>();
  circle->SetKind(kKindCircle);
  circle->SetVertices(closed.data(), int(closed.size()));
  // Later rebuilds divide by the edge count: it stays within the range every circle keeps.
  circle->SetParameters(ClampEdges(settings->circle_size), record.inner_radius, record.outer_radius,
                        record.centre ? *record.centre : Point{0, 0}, record.start_angle, record.end_angle);
  circle->SetLayer(uint8_t(record.layer));
  circle->SetDatatype(uint8_t(DefaultDatatype(record.layer)));
  circle->SetSelected(1);
  circle->SetBox(extent);
  const int before = circle->GetVertexCount();
  circle->RemoveRedundantVertices();
  if (circle->GetVertexCount() != before) circle->RecalcBox();
  CObj* object = circle.get();
  std::unique_ptr<CObj> converted;
  if (settings->create_cead_to_polygon) {
    converted.reset(circle->ToBoundary());
    if (converted) object = converted.get();
  }
  // One of the two is released to AddCreated and the other is freed on return. A failed conversion
  // leaves the circle as the object to add.
  CObj* keep = converted ? converted.release() : circle.release();
  (void)object;
  return AddCreated(keep, previous, extent, extent);
}

bool CCellDoc::CircleOrEllipse(const CEllipseRecord& record) {
  if (!edit_ || !record.rect) return false;
  CObjArray previous;
  if (!BeginCreation(*this, &previous)) return false;
  const Rect& in = *record.rect;
  // Worked in 64 bits because the difference of two 32-bit coordinates can overflow: -2000000000
  // to 2000000000 is 4000000000 wide, while its half fits again.
  const int64_t w = int64_t(in.right) - in.left, hgt = int64_t(in.top) - in.bottom;
  const int32_t a = int32_t(w / 2), b = int32_t(hgt / 2);
  const Point centre{int32_t((int64_t(in.left) + in.right) / 2), int32_t((int64_t(in.bottom) + in.top) / 2)};
  const bool is_circle = w == hgt;
  const CDocSettings* settings = Settings();
  int n = settings ? settings->circle_size : 4;
  n = ClampEdges(n);
  Rect ordered = NormalizedRect(in);
  std::vector<Point> outline = EllipsePoints(ordered, n, nullptr);
  if (outline.empty()) return false;
  std::unique_ptr<CBoundary> shape;
  if (is_circle) {
    auto circle = std::make_unique<CCircle>();
    circle->SetKind(kKindCircle);
    circle->SetParameters(n, 0, a, centre, 0, 0);
    shape = std::move(circle);
  } else {
    auto ellipse = std::make_unique<CEllipse>();
    ellipse->SetKind(kKindEllipse);
    ellipse->SetParameters(n, a, b, centre, 0);
    shape = std::move(ellipse);
  }
  shape->SetVertices(outline.data(), int(outline.size()));
  shape->SetLayer(uint8_t(record.layer));
  shape->SetDatatype(uint8_t(DefaultDatatype(record.layer)));
  shape->SetSelected(1);
  shape->RecalcBox();
  shape->RemoveRedundantVertices();
  shape->RecalcBox();
  // A circle looks the same at any angle, so only an ellipse is turned. The factor 0.001 turns
  // units into micrometres: 1500 becomes 1.5.
  if (!is_circle && record.angle != 0) {
    static_cast<CEllipse*>(shape.get())
        ->Polygonise(centre.x * 0.001, centre.y * 0.001, a * 0.001, b * 0.001, record.angle, n);
  }
  std::unique_ptr<CObj> object(shape.release());
  if (settings && settings->create_cead_to_polygon) {
    CBoundary* poly = is_circle ? static_cast<CCircle*>(object.get())->ToBoundary()
                                : static_cast<CEllipse*>(object.get())->ToBoundary();
    if (poly) object.reset(poly);
  }
  // Read last, so that it covers the turned or converted shape.
  const Rect box = object->GetBox();
  return AddCreated(object.release(), previous, box, box);
}
