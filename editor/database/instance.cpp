/*
 * Places a named cell as a single element or an array: computes its extent, tests it against
 * rectangles and polygons, copies, moves and stores it. Geometry starts by finding the cell by
 * name, spreads the cell's box over the array, then maps it through the transform. Hit tests run
 * the other way, taking the selecting area back into the cell's frame for each element and asking
 * the cell's trees, which may lead to nested instances. GetCorners and RecalcBox refresh the box
 * that later tests compare against, so GetCorners must succeed before the box is used.
 */
#include "editor/database/instance.h"

#include <cmath>
#include <cstring>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/db_cell_view.h"
#include "editor/database/cell.h"
#include "editor/database/db_services.h"
#include "editor/database/project.h"
#include "editor/database/rect_relations.h"
#include "geometry/planar.h"

CInstance::CInstance() = default;
CInstance::~CInstance() = default;

CObj* CreateInstance() { return new CInstance(); }

namespace {
// The constructor of this static object runs during program start, which registers the factory
// under the class name without an explicit call.
struct Registrar {
  Registrar() { RegisterObjectClass("CInstance", &CreateInstance); }
} g_registrar;
}  // namespace

// Only the name decides the result; the stored cell pointer is not consulted. Without a project or
// a name the result is null, so callers must check it on each use.
CCell* CInstance::FindPlacedCell() const {
  CProject* project = CurrentProject();
  return project && !name_.empty() ? project->FindCell(name_, kFindPlain) : nullptr;
}

namespace {
// Left, bottom, right, top of the array extent in 64 bits. Counts and spacings come from files: the span
// is formed in 64 bits, where (2^31 + 1) x 2^31 still fits.
struct Extent64 {
  int64_t left, bottom, right, top;
};
// A negative spacing grows the array to the left or downwards, hence the min and max against 0.
// With a box from 0 to 50 and 4 columns, a spacing of 100 gives dx = 300 and a span of 0 to 350,
// while -100 gives -300 to 50.
Extent64 ArraySpan(const Rect& b, int32_t columns, int32_t rows, int32_t column_spacing, int32_t row_spacing) {
  const int64_t dx = (int64_t(columns) - 1) * column_spacing;
  const int64_t dy = (int64_t(rows) - 1) * row_spacing;
  return {b.left + std::min<int64_t>(0, dx), b.bottom + std::min<int64_t>(0, dy), b.right + std::max<int64_t>(0, dx),
          b.top + std::max<int64_t>(0, dy)};
}
}  // namespace

Rect CInstance::ArrayExtent(const Rect& b) const {
  const Extent64 e = ArraySpan(b, columns_, rows_, column_spacing_, row_spacing_);
  return {SaturateToInt32(e.left), SaturateToInt32(e.bottom), SaturateToInt32(e.right), SaturateToInt32(e.top)};
}

// Follows the same early exits as RecalcBox, where the box stays as it is. The span is passed on
// in 64 bits, because the saturated ArrayExtent would hide the very overflow that is asked about.
bool CInstance::RecalcBoxFits() const {
  CCell* cell = FindPlacedCell();
  if (!cell || !transform_) return true;
  const Rect& b = cell->GetBox();
  if (b.left > b.right || b.bottom > b.top) return true;
  const Extent64 e = ArraySpan(b, columns_, rows_, column_spacing_, row_spacing_);
  return transform_->MapsIntoInt32(e.left, e.bottom, e.right, e.top);
}

// The fifth point repeats the first, so consecutive pairs give all four sides. Without a transform
// the extent is passed through unmapped.
void CInstance::OutlineOf(const Rect& e, Point out[5]) const {
  const Point raw[5] = {{e.left, e.top}, {e.right, e.top}, {e.right, e.bottom}, {e.left, e.bottom}, {e.left, e.top}};
  for (int i = 0; i < 5; ++i) out[i] = transform_ ? transform_->Map(raw[i]) : raw[i];
}

int CInstance::GetCorners(Point out[5]) {
  if (!CurrentProject()) return 0;
  CCell* cell = FindPlacedCell();
  if (!cell) {
    const Rect& b = box_;
    const Point own[5] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
    std::memcpy(out, own, sizeof(own));
    return 1;
  }
  if (!transform_) return 0;
  OutlineOf(ArrayExtent(cell->GetBox()), out);
  Rect b = kEmptyBox;
  // Four points are enough because the fifth equals the first.
  for (int i = 0; i < 4; ++i) GrowBox(b, out[i].x, out[i].y);
  box_ = b;
  return 1;
}

int CInstance::OutlineTouchesArea(const Rect& area) {
  Point outline[5];
  // The order matters: GetCorners may rewrite the box, and the quick rejection must compare the
  // area with the refreshed one.
  if (!GetCorners(outline) || RectsApart(box_, area)) return 0;
  return RectTouchesPolygon(area, outline, 5, &box_);
}

int CInstance::OutlineOverlapsPolygon(const Point* pts, int n, const Rect* rect) {
  Point outline[5];
  if (!GetCorners(outline)) return 0;
  if (rect && RectsApart(box_, *rect)) return 0;
  return PolygonsOverlap(outline, 5, pts, n);
}

int CInstance::RecalcBox() {
  CCell* cell = FindPlacedCell();
  if (!cell || !transform_) return 1;
  const Rect& cb = cell->GetBox();
  // Returning here keeps the previous box; an inverted cell box would otherwise be spread and
  // mapped as if it were a real extent.
  if (cb.left > cb.right || cb.bottom > cb.top) return 1;  // the cell has not been read yet
  const Rect e = ArrayExtent(cb);
  Rect b = kEmptyBox;
  Point p;
  transform_->MapXY(e.left, e.bottom, &p);
  GrowBox(b, p.x, p.y);
  transform_->MapXY(e.right, e.top, &p);
  GrowBox(b, p.x, p.y);
  // At multiples of 90 degrees two opposite corners map to opposite corners of the result. At
  // other angles they don't bound it: a 10 by 10 square turned by 45 degrees sends its diagonal to
  // (0,0) and (0,14), a box without width, and only the other two corners add about 7 on either
  // side.
  if (std::fmod(transform_->GetAngle(), 90.0) != 0.0) {
    transform_->MapXY(e.left, e.top, &p);
    GrowBox(b, p.x, p.y);
    transform_->MapXY(e.right, e.bottom, &p);
    GrowBox(b, p.x, p.y);
  }
  box_ = b;
  return 1;
}

// The transform is duplicated because each instance owns its own, while the cell pointer is shared
// with the copy.
CObj* CInstance::Clone() const {
  CInstance* copy = new (std::nothrow) CInstance();
  if (!copy) return nullptr;
  CopyHeaderTo(copy);
  copy->name_ = name_;
  copy->cell_ = cell_;
  copy->columns_ = columns_;
  copy->rows_ = rows_;
  copy->column_spacing_ = column_spacing_;
  copy->row_spacing_ = row_spacing_;
  copy->view_level_ = view_level_;
  if (transform_) {
    copy->transform_.reset(new (std::nothrow) CTransform());
    if (copy->transform_)
      copy->transform_->Set(transform_->GetAngle(), transform_->GetMagnification(), transform_->GetReflection(),
                            transform_->GetDx(), transform_->GetDy());
  }
  return copy;
}

// A kind counts only when it is both visible and selectable, and one of the two kinds is enough.
// Null settings place no restriction.
int CInstance::IsSelectable(const CDbSettings* settings) const {
  if (!settings) return 1;
  const bool origin = settings->IsKindVisible(kKindFlagSO) && settings->IsKindSelectable(kKindFlagSO);
  const bool elements = settings->IsKindVisible(kKindFlagSE) && settings->IsKindSelectable(kKindFlagSE);
  return origin || elements;
}

void CInstance::Move(int32_t dx, int32_t dy) {
  if (transform_) transform_->Translate(dx, dy);
  CObj::Move(dx, dy);
}

// Scales the position only: the copy is moved, while its magnification and spacings stay. The
// fixed point defaults to the box centre on each axis. With a centre at x = 100, an offset of 130
// and factor 2, the move is 30 x 2 + 100 - 130 = 30, so the offset becomes 160. Without a
// transform the move is 0.
CObj* CInstance::ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const {
  const int32_t cx = has_x ? x : int32_t((int64_t(box_.left) + box_.right) / 2);
  const int32_t cy = has_y ? y : int32_t((int64_t(box_.bottom) + box_.top) / 2);
  CInstance* copy = static_cast<CInstance*>(Clone());
  if (!copy) return nullptr;
  const int32_t ox = transform_ ? transform_->GetDx() : cx;
  const int32_t oy = transform_ ? transform_->GetDy() : cy;
  const int32_t mx = RoundToInt32((double(ox) - cx) * fx) + cx - ox;
  const int32_t my = RoundToInt32((double(oy) - cy) * fy) + cy - oy;
  copy->Move(mx, my);
  return copy;
}

CObj* CInstance::ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const {
  return ScaledCopyXY(factor, factor, has_x, x, has_y, y);
}

namespace {

const CDbView* ActiveView() {
  const CDbFrame* frame = DbFrame();
  return frame ? frame->ActiveView() : nullptr;
}

// The main frame's settings; the active view's when the frame keeps none.
const CDbSettings* FrameSettings() {
  const CDbFrame* frame = DbFrame();
  if (!frame) return nullptr;
  if (frame->Settings()) return frame->Settings();
  return frame->ActiveView() ? frame->ActiveView()->Settings() : nullptr;
}

// The sum is formed in 64 bits, since two coordinates of 2000000000 already exceed int32 before
// the halving.
Point Centre(const Rect& a) {
  return {int32_t((int64_t(a.left) + a.right) / 2), int32_t((int64_t(a.bottom) + a.top) / 2)};
}

// C++ division truncates toward zero, so a negative inexact quotient needs one less: -7 / 2 gives
// -3, and the floor is -4.
int64_t FloorDiv(int64_t p, int64_t q) {
  int64_t d = p / q;
  return (p % q != 0 && ((p < 0) != (q < 0))) ? d - 1 : d;
}

// The counterpart of FloorDiv: 7 / 2 gives 3 and becomes 4, while -7 / 2 gives -3, which is
// already the ceiling.
int64_t CeilDiv(int64_t p, int64_t q) {
  int64_t d = p / q;
  return (p % q != 0 && ((p < 0) == (q < 0))) ? d + 1 : d;
}

// The k in [0, n) for which the interval [lo, hi] shifted by k x s meets [lo_r, hi_r].
bool IndexRange(int64_t lo, int64_t hi, int64_t lo_r, int64_t hi_r, int64_t s, int32_t n, bool collapse, int* k0,
                int* k1) {
  if (n <= 0) return false;
  int64_t a = 0, b = int64_t(n) - 1;
  // A zero spacing must be handled apart, since the other branches divide by it. All indices then
  // share one interval, so either all meet the range or none does.
  if (s == 0) {
    if (lo > hi_r || hi < lo_r) return false;
    if (collapse) b = 0;
  } else if (s > 0) {
    // Example: a cell from 0 to 10, spacing 20, 5 columns and a range of 25 to 45 give a = ceil(15
    // / 20) = 1 and b = floor(45 / 20) = 2, the elements at 20 to 30 and 40 to 50. Rounding the
    // other way would add elements that miss the range.
    a = std::max(a, CeilDiv(lo_r - hi, s));
    b = std::min(b, FloorDiv(hi_r - lo, s));
  } else {
    // Dividing by a negative spacing reverses the inequalities, so the two bounds change places.
    a = std::max(a, CeilDiv(hi_r - lo, s));
    b = std::min(b, FloorDiv(lo_r - hi, s));
  }
  if (a > b) return false;
  *k0 = int(a);
  *k1 = int(b);
  return true;
}

bool OriginShown(const CDbSettings& s) { return s.IsKindVisible(kKindFlagSO) && s.IsKindSelectable(kKindFlagSO); }

// Measures to the nearest of the four sides, even from inside: in a square from 0 to 100, the
// point (50, 10) is at distance 10.
int32_t OutlineDistance(const Point outline[5], const Point& c) {
  int32_t best = 0x7FFFFFFF;
  for (int k = 1; k < 5; ++k)
    best = std::min(best, PointToSegmentDistance(outline[k - 1].x, outline[k - 1].y, outline[k].x, outline[k].y, c.x, c.y));
  return best;
}

}  // namespace

// The outputs are valid only when the result is true; the column range may already be written when
// the rows turn out to miss.
bool CInstance::ElementRange(const Rect& cell_box, const Rect& local, bool collapse, int* i0, int* i1, int* j0,
                             int* j1) const {
  if (cell_box.left > cell_box.right || cell_box.bottom > cell_box.top) return false;
  return IndexRange(cell_box.left, cell_box.right, local.left, local.right, column_spacing_, columns_, collapse, i0, i1) &&
         IndexRange(cell_box.bottom, cell_box.top, local.bottom, local.top, row_spacing_, rows_, collapse, j0, j1);
}

// Undoes the placement first and the element's shift second, the reverse of how an element is
// placed. For column 2 with spacing 100, the inverse is followed by a shift of -200.
CTransform CInstance::ElementInverse(int i, int j) const {
  CTransform inverse = transform_ ? transform_->Inverse() : CTransform();
  inverse.Translate(int32_t(-int64_t(i) * column_spacing_), int32_t(-int64_t(j) * row_spacing_));
  return inverse;
}

int CInstance::DefaultDepth(int depth) const {
  if (depth >= 0) return depth;
  const CDbView* view = ActiveView();
  return (view ? view->DisplayLevel() : 0) + view_level_;
}

bool CInstance::OriginSquare(Rect* out) const {
  const CDbView* view = ActiveView();
  if (!transform_ || !view) return false;
  // Going to pixels and back keeps the square the same size on screen, so its size in database
  // units changes with the zoom.
  const int32_t sx = ToDeviceX(*view, transform_->GetDx());
  const int32_t sy = ToDeviceY(*view, transform_->GetDy());
  *out = DeviceRectToWorld(*view, {sx - 3, sy - 3, sx + 3, sy + 3});
  return true;
}

int CInstance::HitOrigin(const Rect& rect) const {
  Rect square;
  return OriginSquare(&square) && RectInsideRect(square, rect) ? 1 : 0;
}

int CInstance::OriginTouchesArea(const Rect& area) const {
  Rect square;
  return OriginSquare(&square) && !RectsApart(square, area) ? 1 : 0;
}

// The search ends at the first tree reporting a hit, so later layers are not compared for a
// smaller distance. A swapped-out cell that fails to load counts as no hit.
int CInstance::PickInCell(int depth, const Rect& area, int mode, int* distance) const {
  CCell* cell = FindPlacedCell();
  if (!cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  const CDbSettings* settings = FrameSettings();
  for (int layer = 0; layer < 256; ++layer)
    if (const CQuadTree* t = cell->GetLayerTree(layer); t && t->AnyPickHit(area, settings, mode, distance, depth))
      return 1;
  const CQuadTree* t = cell->GetInstanceTree();
  return t && t->AnyPickHit(area, settings, mode, distance, depth) ? 1 : 0;
}

int CInstance::OverlapInCell(int depth, const CObj* polygon) const {
  CCell* cell = FindPlacedCell();
  if (!cell || !polygon) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  const CDbSettings* settings = FrameSettings();
  for (int layer = 0; layer < 256; ++layer)
    if (const CQuadTree* t = cell->GetLayerTree(layer); t && t->AnyOverlap(polygon, settings, depth)) return 1;
  const CQuadTree* t = cell->GetInstanceTree();
  return t && t->AnyOverlap(polygon, settings, depth) ? 1 : 0;
}

// Mode 0 is a point pick that reports a distance, other modes select by area. The tests go from
// the origin marker to the contents or, when those are not to be searched, the outline.
int CInstance::PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode,
                        int* distance, int depth) const {
  if (!settings || !mode) return 0;
  const bool pick = *mode == 0;
  if (pick && IsSlim(view)) return 0;
  if (!ActiveView()) return 0;
  // The cast is needed because GetCorners refreshes the stored box, even in this const test.
  CInstance* self = const_cast<CInstance*>(this);
  const bool elements_selectable = settings->IsKindSelectable(kKindFlagSE);
  const Point centre = Centre(area);
  if (OriginShown(*settings)) {
    if (!pick && HitOrigin(area)) return 1;
    if (pick && OriginTouchesArea(area)) {
      int32_t best = 0x7FFFFFFF;
      Point outline[5];
      if (elements_selectable && self->GetCorners(outline)) best = OutlineDistance(outline, centre);
      // The transform can be used unchecked here, since OriginTouchesArea succeeds only when there
      // is one.
      best = std::min(best, PointDistanceRounded(centre.x, centre.y, transform_->GetDx(), transform_->GetDy()));
      if (distance) *distance = best;
      return 1;
    }
  }
  if (!elements_selectable) return 0;
  depth = DefaultDepth(depth);
  // Selectable elements whose own kind is hidden are tested through the contents of the placed
  // cell. This branch gives the final answer: a missing cell or no hit does not fall back to the
  // outline.
  if (!settings->IsKindVisible(kKindFlagSE) && depth > 0) {
    CCell* cell = FindPlacedCell();
    if (!cell || !transform_) return 0;
    int i0, i1, j0, j1;
    // Collapsing spares repeated work: 1000 columns with spacing 0 lie on top of each other and
    // are tested once.
    if (!ElementRange(cell->GetBox(), transform_->Inverse().MapRect(area), true, &i0, &i1, &j0, &j1)) return 0;
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        const CTransform inverse = ElementInverse(i, j);
        if (pick) {
          // Depth is above 0 here, so the value passed down is never negative; a negative one
          // would be taken as a request for the default depth and restart the count at each level.
          if (PickInCell(depth - 1, inverse.MapRect(area), 0, distance)) return 1;
        } else if (std::fmod(inverse.GetAngle(), 90.0) != 0.0) {
          std::unique_ptr<CBoundary> polygon(inverse.MapRectToBoundary(area));
          if (!polygon) return 0;
          if (OverlapInCell(depth - 1, polygon.get())) return 1;
        } else if (PickInCell(depth - 1, inverse.MapRect(area), 1, nullptr)) {
          return 1;
        }
      }
    return 0;
  }
  Point outline[5];
  if (!self->GetCorners(outline)) return 0;
  if (!pick) {
    // With IncludeAll the whole box must lie in the area. Otherwise touching suffices, except when
    // the area lies wholly inside the outline, so a selection drawn within a large instance does
    // not take it.
    if (settings->IncludeAll()) return RectInsideRect(box_, area);
    return self->OutlineTouchesArea(area) && !RectInsidePolygon(area, outline, 5);
  }
  if (!self->OutlineTouchesArea(area)) return 0;
  if (distance) *distance = OutlineDistance(outline, centre);
  return 1;
}

int CInstance::TouchedByObject(const CObj* selecting, const CDbSettings* settings) const {
  return TouchedByObjectAt(selecting, settings, -1);
}

// Only a CBoundary can act as the selector; another object or null settings gives 0. The origin
// square is tested before the elements and needs no depth.
int CInstance::TouchedByObjectAt(const CObj* selecting, const CDbSettings* settings, int depth) const {
  const CBoundary* selector = dynamic_cast<const CBoundary*>(selecting);
  if (!selector || !settings) return 0;
  Rect square;
  if (OriginShown(*settings) && OriginSquare(&square)) {
    if (settings->IncludeAll() ? RectInsideObject(square, selector) : RectTouchesObject(square, selector)) return 1;
  }
  if (!ActiveView()) return 0;
  depth = DefaultDepth(depth);
  if (!settings->IsKindSelectable(kKindFlagSE)) return 0;
  if (!settings->IsKindVisible(kKindFlagSE) && depth > 0) {
    CCell* cell = FindPlacedCell();
    if (!cell || !transform_) return 0;
    int i0, i1, j0, j1;
    // The selector's bounding box only narrows the elements down; the polygon itself decides in
    // OverlapInCell.
    if (!ElementRange(cell->GetBox(), transform_->Inverse().MapRect(selector->GetBox()), true, &i0, &i1, &j0, &j1))
      return 0;
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) {
        // MapBoundary changes its argument, so each element starts from a fresh copy of the
        // selector; reusing one would pile up the mappings.
        std::unique_ptr<CBoundary> copy(static_cast<CBoundary*>(selector->Clone()));
        if (!copy) return 0;
        ElementInverse(i, j).MapBoundary(copy.get());
        if (OverlapInCell(depth - 1, copy.get())) return 1;
      }
    return 0;
  }
  CInstance* self = const_cast<CInstance*>(this);
  Point outline[5];
  if (!self->GetCorners(outline)) return 0;
  const Point* pts = selector->GetVertices();
  const int n = selector->GetVertexCount();
  if (settings->IncludeAll()) return AllPointsInPolygon(outline, 4, pts, n) ? 1 : 0;
  if (PolygonInsidePolygon(outline, 5, pts, n)) return 0;
  if (RectsApart(box_, selector->GetBox())) return 0;
  return PolygonsOverlap(outline, 5, pts, n) ? 1 : 0;
}

// Reading must follow the writing order field by field, as the items carry no tags here. A change
// on one side needs the same change on the other.
void CInstance::Serialize(CArchive& ar) {
  CObj::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteI32(0);  // the placed cell pointer is meaningless outside this process
    ar.WriteI32(columns_);
    ar.WriteI32(rows_);
    ar.WriteI32(column_spacing_);
    ar.WriteI32(row_spacing_);
    ar.WriteI32(int32_t(name_.size()));
    // The length leaves out the closing zero byte but the bytes include it: a name of 3 characters
    // is stored as 3 followed by 4 bytes.
    if (!name_.empty()) ar.WriteBytes(name_.c_str(), name_.size() + 1);
    ar.WriteU8(transform_ ? 1 : 0);
    ar.WriteU8(0);
    if (transform_) {
      // Image layout: angle at 0, magnification at 8, reflection at 16, offsets at 20 and 24,
      // zeros from 28 to 31, and the 48 matrix bytes from 32 to 79.
      uint8_t image[80] = {};
      double angle = transform_->GetAngle(), mag = transform_->GetMagnification();
      int32_t refl = transform_->GetReflection(), dx = transform_->GetDx(), dy = transform_->GetDy();
      std::memcpy(image, &angle, 8);
      std::memcpy(image + 8, &mag, 8);
      std::memcpy(image + 16, &refl, 4);
      std::memcpy(image + 20, &dx, 4);
      std::memcpy(image + 24, &dy, 4);
      std::memcpy(image + 32, transform_->Matrix(), 48);
      ar.WriteBytes(image, 80);
    }
    ar.WriteI32(view_level_);
    return;
  }
  (void)ar.ReadI32();
  columns_ = ar.ReadI32();
  rows_ = ar.ReadI32();
  column_spacing_ = ar.ReadI32();
  row_spacing_ = ar.ReadI32();
  // The array is reset to a single element before failing, so the object keeps counts that the
  // array arithmetic can handle.
  if (columns_ < 1 || rows_ < 1) {  // no instance of the editor has an empty or negative array
    columns_ = rows_ = 1;
    ar.SetFailed();
    return;
  }
  int32_t n = ar.ReadI32();
  name_.clear();
  if (n > 0) {
    // Checked before allocating, so a damaged length cannot request a huge buffer. The addition is
    // done in size_t, where the largest int32 plus 1 does not overflow.
    if (size_t(n) + 1 > ar.Remaining()) {
      ar.SetFailed();
      return;
    }
    std::string bytes(size_t(n) + 1, '\0');
    ar.ReadBytes(bytes.data(), bytes.size());
    // Assigning from the C string drops the closing zero and ends the name at the first zero byte.
    name_.assign(bytes.c_str());
  }
  const int present = ar.ReadU8() | (ar.ReadU8() << 8);
  transform_.reset();
  if (present == 1) {
    uint8_t image[80];
    // A short read leaves the instance without a transform, and the view level keeps its former
    // value.
    if (!ar.ReadBytes(image, 80)) return;
    double angle, mag;
    int32_t refl, dx, dy;
    std::memcpy(&angle, image, 8);
    std::memcpy(&mag, image + 8, 8);
    std::memcpy(&refl, image + 16, 4);
    std::memcpy(&dx, image + 20, 4);
    std::memcpy(&dy, image + 24, 4);
    transform_ = std::make_unique<CTransform>();
    // The matrix bytes in the image are not used on reading; the placement is set up from the five
    // values alone.
    transform_->Set(angle, mag, refl, dx, dy);
  }
  view_level_ = ar.ReadI32();
}
