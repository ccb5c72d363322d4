#include "editor/database/instance.h"

#include <cmath>
#include <cstring>

#include "editor/database/archive.h"
#include "editor/database/cell.h"
#include "editor/database/db_services.h"
#include "editor/database/project.h"
#include "editor/database/rect_relations.h"
#include "editor/geometry/planar.h"

CInstance::CInstance() = default;
CInstance::~CInstance() = default;

CObj* CreateInstance() { return new CInstance(); }

namespace {
struct Registrar {
  Registrar() { RegisterObjectClass("CInstance", &CreateInstance); }
} g_registrar;
}  // namespace

CCell* CInstance::FindPlacedCell() const {
  CProject* project = CurrentProject();
  return project && !name_.empty() ? project->FindCell(name_, kFindPlain) : nullptr;
}

Rect CInstance::ArrayExtent(const Rect& b) const {
  const int64_t dx = int64_t(columns_ - 1) * column_spacing_;
  const int64_t dy = int64_t(rows_ - 1) * row_spacing_;
  auto clamp = [](int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
  return {clamp(b.left + std::min<int64_t>(0, dx)), clamp(b.bottom + std::min<int64_t>(0, dy)),
          clamp(b.right + std::max<int64_t>(0, dx)), clamp(b.top + std::max<int64_t>(0, dy))};
}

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
  for (int i = 0; i < 4; ++i) GrowBox(b, out[i].x, out[i].y);
  box_ = b;
  return 1;
}

int CInstance::OutlineTouchesArea(const Rect& area) {
  Point outline[5];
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
  if (cb.left > cb.right || cb.bottom > cb.top) return 1;  // the cell has not been read yet
  const Rect e = ArrayExtent(cb);
  Rect b = kEmptyBox;
  Point p;
  transform_->MapXY(e.left, e.bottom, &p);
  GrowBox(b, p.x, p.y);
  transform_->MapXY(e.right, e.top, &p);
  GrowBox(b, p.x, p.y);
  if (std::fmod(transform_->GetAngle(), 90.0) != 0.0) {
    transform_->MapXY(e.left, e.top, &p);
    GrowBox(b, p.x, p.y);
    transform_->MapXY(e.right, e.bottom, &p);
    GrowBox(b, p.x, p.y);
  }
  box_ = b;
  return 1;
}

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

// Picking by the outline; descending into the placed cell is the view's (it knows the display level).
int CInstance::PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode,
                        int* distance, int /*depth*/) const {
  if (!settings) return 0;
  if (*mode == 0 && IsSlim(view)) return 0;
  CInstance* self = const_cast<CInstance*>(this);
  if (!settings->IsKindSelectable(kKindFlagSE)) return 0;
  Point outline[5];
  if (!self->GetCorners(outline)) return 0;
  if (*mode != 0) {
    if (settings->IncludeAll()) return RectInsideRect(box_, area);
    return self->OutlineTouchesArea(area) && !RectInsidePolygon(area, outline, 5);
  }
  if (!self->OutlineTouchesArea(area)) return 0;
  const int32_t cx = int32_t((int64_t(area.left) + area.right) / 2);
  const int32_t cy = int32_t((int64_t(area.bottom) + area.top) / 2);
  int32_t best = 0x7FFFFFFF;
  for (int i = 1; i < 5; ++i)
    best = std::min(best, PointToSegmentDistance(outline[i - 1].x, outline[i - 1].y, outline[i].x, outline[i].y, cx, cy));
  if (distance) *distance = best;
  return 1;
}

void CInstance::Serialize(CArchive& ar) {
  CObj::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteI32(0);  // the placed cell pointer is meaningless outside this process
    ar.WriteI32(columns_);
    ar.WriteI32(rows_);
    ar.WriteI32(column_spacing_);
    ar.WriteI32(row_spacing_);
    ar.WriteI32(int32_t(name_.size()));
    if (!name_.empty()) ar.WriteBytes(name_.c_str(), name_.size() + 1);
    ar.WriteU8(transform_ ? 1 : 0);
    ar.WriteU8(0);
    if (transform_) {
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
  int32_t n = ar.ReadI32();
  name_.clear();
  if (n > 0) {
    if (size_t(n) + 1 > ar.Remaining()) {
      ar.SetFailed();
      return;
    }
    std::string bytes(size_t(n) + 1, '\0');
    ar.ReadBytes(bytes.data(), bytes.size());
    name_.assign(bytes.c_str());
  }
  const int present = ar.ReadU8() | (ar.ReadU8() << 8);
  transform_.reset();
  if (present == 1) {
    uint8_t image[80];
    if (!ar.ReadBytes(image, 80)) return;
    double angle, mag;
    int32_t refl, dx, dy;
    std::memcpy(&angle, image, 8);
    std::memcpy(&mag, image + 8, 8);
    std::memcpy(&refl, image + 16, 4);
    std::memcpy(&dx, image + 20, 4);
    std::memcpy(&dy, image + 24, 4);
    transform_ = std::make_unique<CTransform>();
    transform_->Set(angle, mag, refl, dx, dy);
  }
  view_level_ = ar.ReadI32();
}
