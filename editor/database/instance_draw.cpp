// The instance's own drawing: the contents form, the box form with its name label, the three array
// forms and the origin marker. Array forms draw only the elements that can reach the drawing area: the
// element index range comes from the area taken back into the placed cell's frame.

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/db_cell_view.h"
#include "editor/database/db_services.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/project.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

namespace {

constexpr const char* kAppProfileKey = platform::kEditorProfileKey;
constexpr char kNameColorSection[] = "SetInstanceNameColor";

// Each colour part is clamped to 0..255 before it is narrowed to a byte, so a stored 300 gives 255
// instead of wrapping round to 44.
CInstanceNameColor ReadNameColor() {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, kAppProfileKey);
  CInstanceNameColor c;
  c.enabled = profile.GetInt(kNameColorSection, "ChangeEnable", 0) != 0;
  auto part = [&](const char* name) { return uint8_t(std::clamp<int64_t>(profile.GetInt(kNameColorSection, name, 0), 0, 255)); };
  c.color = platform::Rgb(part("InstanceNameRedValue"), part("InstanceNameGreenValue"), part("InstanceNameBlueValue"));
  return c;
}

// True while g_name_color holds the profile's values. The colour is read only when this is false,
// so clearing the flag is enough to force a new read.
bool g_name_color_read = false;
CInstanceNameColor g_name_color;

// The frame's settings win; the view's own serve only when there is no frame or the frame has
// none. The answer can be null, and callers test it before use.
const CDbSettings* DrawSettings(const CDbView& view) {
  const CDbFrame* frame = DbFrame();
  if (frame && frame->Settings()) return frame->Settings();
  return view.Settings();
}

// The edges count as part of the box: left == right or bottom == top is a box without width or
// height, not an empty one. World y grows upward, so bottom above top means empty.
bool EmptyBox(const Rect& r) { return r.left > r.right || r.bottom > r.top; }

// The shift is in pixels and is added after the conversion, so it does not depend on the zoom.
platform::PixPoint ToDevice(const CDbView& view, const Point& p, int dx, int dy) {
  return {ToDeviceX(view, p.x) + dx, ToDeviceY(view, p.y) + dy};
}

// A segment of the placed cell's frame, drawn through the placement.
void DrawSegment(platform::Painter* dc, const CDbView& view, const CTransform& placement, Point a, Point b, int dx,
                 int dy) {
  std::vector<platform::PixPoint> line{ToDevice(view, placement.Map(a), dx, dy), ToDevice(view, placement.Map(b), dx, dy)};
  dc->Polyline(line);
}

// The device rectangle of the drawing area, without the caller's shift.
Rect DeviceArea(const CDbView& view, int dx, int dy) {
  // Drawing adds dx and dy to each pixel, so the area is moved the other way to compare it with
  // unshifted pixels. With a width of 800 and dx = 10 it runs from -10 to 790.
  if (const CDbCellView* cv = AsCellView(&view)) return {-dx, -dy, cv->AreaWidth() - dx, cv->AreaHeight() - dy};
  const Rect c = view.DeviceClipRect();
  return {c.left - dx, c.bottom - dy, c.right - dx, c.top - dy};
}

// The drawing area in the frame that `placement` maps into the view, widened by two pixels and what
// the rounding of the inverse mapping may lose.
Rect VisibleLocal(const CDbView& view, int dx, int dy, const CTransform& placement) {
  const Rect d = DeviceArea(view, dx, dy);
  const Rect world = DeviceRectToWorld(view, {d.left - 2, d.bottom - 2, d.right + 2, d.top + 2});
  const Rect r = placement.Inverse().MapRect(world);
  const double mag = std::fabs(placement.GetMagnification());
  // A view without a positive scale counts as one unit per pixel, which keeps the divisions here
  // defined.
  const double upp = view.PixelsPerUnit() > 0 ? 1 / view.PixelsPerUnit() : 1;
  // Two units plus two pixels expressed in the local frame. At 0.5 pixels per unit and
  // magnification 2, a pixel is 2 world units, so the slack is 2 + ceil(2 * 2 / 2) = 4. Too small
  // a slack would drop objects at the rim of the area.
  const int64_t slack = 2 + int64_t(std::ceil(2 * upp / (mag > 0 ? mag : 1)));
  const auto clamp = SaturateToInt32;
  return {clamp(r.left - slack), clamp(r.bottom - slack), clamp(r.right + slack), clamp(r.top + slack)};
}

// Mapped box measured in device pixels, plus the two pixels of the outline.
void DeviceSize(const CDbView& view, const Rect& mapped, int64_t* w, int64_t* h) {
  *w = RoundToInt(view.PixelsPerUnit() * (double(mapped.right) - mapped.left)) + 2;
  *h = RoundToInt(view.PixelsPerUnit() * (double(mapped.top) - mapped.bottom)) + 2;
}

// The image is put down unscaled with its upper left corner at the mapped box's left and top edge,
// so it must have been made for a box of this size and orientation.
void DrawImage(platform::Painter* dc, const CDbView& view, const Rect& mapped, int dx, int dy,
               const CInstanceImage& image) {
  dc->SetTextColor(platform::Rgb(0, 0, 0));
  dc->SetBackgroundColor(platform::Rgb(255, 255, 255));
  const platform::PixPoint at = ToDevice(view, {mapped.left, mapped.top}, dx, dy);
  dc->DrawMaskedBitmap(at.x, at.y, image.colour, image.mask);
}

// The objects of `cell` that can reach the drawing area, drawn through `placement` at `depth`.
void DrawCellObjects(platform::Painter* dc, const CDbView& view, int dx, int dy, int depth, const CCell& cell,
                     const CTransform& placement) {
  // The area is taken into the cell's frame once, so each object's box can be compared as stored
  // instead of being mapped through the placement. Null entries are passed over.
  const Rect local = VisibleLocal(view, dx, dy, placement);
  for (CObj* o : cell.Objects())
    if (o && !RectsApart(o->GetBox(), local)) o->Draw(dc, &view, dx, dy, depth, &placement);
}

// The cell box outline of one element: two mapped corners at right angles, four otherwise.
void DrawElementBox(platform::Painter* dc, const CDbView& view, const Rect& b, const CTransform& placement, int dx,
                    int dy) {
  // At 0, 90, 180 or 270 degrees the mapped box still has sides parallel to the axes, so two
  // opposite corners determine it. These points are already in the view's frame, hence the null
  // transform in the outline call.
  if (std::fmod(placement.GetAngle(), 90.0) == 0.0) {
    const Point p = placement.Map(Point{b.left, b.bottom});
    const Point q = placement.Map(Point{b.right, b.top});
    const Point pts[5] = {{p.x, p.y}, {q.x, p.y}, {q.x, q.y}, {p.x, q.y}, {p.x, p.y}};
    DrawPolygonOutline(dc, view, pts, 5, nullptr, dx, dy);
    return;
  }
  // At a slanted angle all the corners differ in both coordinates, so they are passed in the
  // cell's frame together with the placement that maps them.
  const Point pts[5] = {{b.left, b.bottom}, {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  DrawPolygonOutline(dc, view, pts, 5, &placement, dx, dy);
}

void DrawExtentOutline(platform::Painter* dc, const CDbView& view, const Rect& e, const CTransform& placement, int dx,
                       int dy) {
  const Point pts[5] = {{e.left, e.bottom}, {e.left, e.top}, {e.right, e.top}, {e.right, e.bottom}, {e.left, e.bottom}};
  DrawPolygonOutline(dc, view, pts, 5, &placement, dx, dy);
}

// The shift is applied first, inside the placed cell's frame, so the spacing turns and scales with
// the instance. Column 2 of row 1 with spacings 100 and 50 is shifted by (200, 50) before the
// placement. The offsets must fit 32 bits.
CTransform ElementPlacement(const CTransform& composed, int64_t x, int64_t y) {
  CTransform shift;
  shift.Translate(int32_t(x), int32_t(y));
  return CTransform::Compose(composed, shift);
}

// Label line k over the extent (x0, y0)-(x1, y1) of the placed cell's frame, composed after `placement`.
bool LabelLine(const CInstance& instance, const Rect& e, const CTransform& placement, int line, CTransform* out) {
  const double w = std::fabs(double(e.right) - e.left);
  const double h = double(e.top) - e.bottom;
  // Stroke text takes 1000 font units per character, and 2000 more are left as margin. A name of 8
  // characters over an extent 50000 wide gives 50000 / 10000 = 5.
  const double fit = w / (1000.0 * double(instance.GetCellName().size()) + 2000.0);
  const int32_t x = int32_t((int64_t(e.left) + e.right) / 2);
  double mag = 0;
  int64_t y = 0;
  switch (line) {
    case 0:
      // A text line is 1000 font units high, so a thousandth of the height is the largest
      // magnification that still fits vertically. The smaller of the two limits applies.
      mag = std::min(fit, std::fabs(h) * 0.001);
      y = (int64_t(e.bottom) + e.top) / 2;
      break;
    case 1:
      mag = std::min(fit, std::fabs(double(RoundToInt(h / 2))) * 0.001);
      y = RoundToInt((double(e.bottom) + 3.0 * e.top) / 4);
      break;
    case 2:
      // The factor is 1 / 16000: room for 14 characters plus the margin of two, as "scale:
      // 100.000" needs.
      mag = std::min(w * 0.0000625, std::fabs(double(RoundToInt(0.1 * h))) * 0.001);
      y = RoundToInt((double(e.top) + 3.0 * e.bottom) / 4);
      break;
    case 3:
      // The factor is 1 / 18000: 16 characters plus the margin of two, which is the length of
      // "rotation: 90.000".
      mag = std::min(w * 0.00005555555555555556, std::fabs(double(RoundToInt(0.1 * h))) * 0.001);
      y = RoundToInt((double(e.top) + 7.0 * e.bottom) / 8);
      break;
    default:
      return false;
  }
  // A zero magnification (an empty cell) gives no readable line: no label.
  CTransform at;
  if (!(mag > 0) || !at.Set(0, mag, 1, x, int32_t(y))) return false;
  *out = CTransform::Compose(placement, at);
  return true;
}

}  // namespace

// The first call reads the profile and later calls use the kept value. The reference stays valid,
// but what it refers to changes at the first call after a refresh.
const CInstanceNameColor& InstanceNameColor() {
  if (!g_name_color_read) {
    g_name_color = ReadNameColor();
    g_name_color_read = true;
  }
  return g_name_color;
}

void RefreshInstanceNameColor() { g_name_color_read = false; }

// The placement maps label text into the frame of the cell that holds the instance, so a caller
// drawing through an outer transform must compose that on top. For an array the extent of all
// elements is used, which centres the label over the whole array.
bool GetInstanceLabelPlacement(const CInstance& instance, CTransform* out, int line) {
  if (instance.GetCellName().empty() || !instance.GetTransform()) return false;
  CCell* cell = instance.FindPlacedCell();
  if (!cell || EmptyBox(cell->GetBox())) return false;
  return LabelLine(instance, instance.ArrayExtent(cell->GetBox()), *instance.GetTransform(), line, out);
}

// Without a placed cell there is no cell box to measure. The instance's own box, which lies in the
// parent's frame, is taken back through the inverse placement, because LabelLine expects a local
// extent and applies the placement itself.
bool GetMissingInstanceLabelPlacement(const CInstance& instance, CTransform* out, int line) {
  if (instance.GetCellName().empty() || !instance.GetTransform()) return false;
  const CTransform& t = *instance.GetTransform();
  return LabelLine(instance, t.Inverse().MapRect(instance.GetBox()), t, line, out);
}

void CInstance::Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int depth,
                     const CTransform* transform) const {
  // A true answer from DrawReduced ends the drawing here: no form, label or origin marker follows.
  if (!dc || !view || !transform || DrawReduced(dc, view, transform, dx, dy)) return;
  CProject* project = CurrentProject();
  if (!project || name_.empty() || !project->FindCell(name_, kFindAny)) return;
  const CDbSettings* settings = DrawSettings(*view);
  // The helpers below use transform_ without testing it again, so this check has to come before
  // any of them is called.
  if (!settings || !transform_) return;
  const CDbCellView* cell_view = AsCellView(view);
  // Each nested level is drawn with a depth one lower. With no level edited in place and depth 2,
  // this instance and those directly inside it show contents, and the next level, at depth 0,
  // shows boxes.
  const bool contents = (cell_view ? cell_view->EditInPlaceLevelCount() : 0) < depth;
  // Maps the placed cell's frame straight into the view: the instance's own placement first, the
  // caller's transform after it. The plain transform is still needed for things kept in the
  // parent's frame, such as box_.
  const CTransform composed = CTransform::Compose(*transform, *transform_);
  if (!IsArray()) {
    if (contents)
      DrawContents(dc, *view, dx, dy, depth, composed);
    else
      DrawBoxForm(dc, *view, dx, dy, *transform, composed);
  } else if (CCell* plain = FindPlacedCell(); !plain) {
    DrawBoxForm(dc, *view, dx, dy, *transform, composed);
  } else if (IsBoxSlim(*view, plain->GetBox(), composed)) {
    DrawArrayGrid(dc, *view, dx, dy, contents, *transform, composed);
  } else if (contents) {
    DrawArrayContents(dc, *view, dx, dy, depth, composed);
  } else {
    DrawArrayBoxes(dc, *view, dx, dy, *transform, composed);
  }
  // Drawn after the chosen form, so the marker lies on top of it.
  if (settings->IsKindVisible(kKindFlagSO)) DrawOriginMarker(dc, *view, dx, dy, *transform);
}

void CInstance::DrawOriginMarker(platform::Painter* dc, const CDbView& view, int dx, int dy,
                                 const CTransform& transform) const {
  // The offset of the placement is a point in the parent's frame, so it goes through the outer
  // transform alone; using the composed one would apply the placement twice. The diamond and the
  // cross have a fixed pixel size at every zoom.
  const platform::PixPoint o = ToDevice(view, transform.Map(Point{transform_->GetDx(), transform_->GetDy()}), dx, dy);
  dc->Polyline({{o.x, o.y - 4}, {o.x - 4, o.y}, {o.x, o.y + 4}, {o.x + 4, o.y}, {o.x, o.y - 4}});
  dc->Polyline({{o.x + 2, o.y - 2}, {o.x - 2, o.y + 2}});
  dc->Polyline({{o.x - 2, o.y - 2}, {o.x + 2, o.y + 2}});
}

void CInstance::DrawContents(platform::Painter* dc, const CDbView& view, int dx, int dy, int depth,
                             const CTransform& composed) const {
  CCell* cell = FindPlacedCell();
  if (!cell || EmptyBox(cell->GetBox())) return;
  const Rect& b = cell->GetBox();
  const Rect mapped = composed.MapRect(b);
  int64_t w, h;
  DeviceSize(view, mapped, &w, &h);
  // DeviceSize adds two pixels for the outline, so a value of 2 means that the box itself rounds
  // to no pixels in that direction.
  if (w <= 2 || h <= 2) return;
  const CDbCellView* cell_view = AsCellView(&view);
  // Only a cell view can supply an image. Without one the objects are drawn directly, one depth
  // lower, and that countdown is what ends the descent through nested instances.
  const CInstanceImage* image = cell_view ? cell_view->InstanceImage(dc, *this, depth, composed, int(w), int(h)) : nullptr;
  if (image)
    DrawImage(dc, view, mapped, dx, dy, *image);
  else
    DrawCellObjects(dc, view, dx, dy, depth - 1, *cell, composed);
  const CDbSettings* settings = DrawSettings(view);
  if (settings && settings->IsKindVisible(kKindFlagSE)) {
    const Point pts[5] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
    DrawPolygonOutline(dc, view, pts, 5, &composed, dx, dy);
  }
}

void CInstance::DrawBoxForm(platform::Painter* dc, const CDbView& view, int dx, int dy, const CTransform& transform,
                            const CTransform& composed) const {
  CProject* project = CurrentProject();
  CCell* cell = project ? project->FindCell(name_, kFindAny) : nullptr;
  // A shadowed cell gives way to the plain cell of the same name. If there is none, neither box
  // nor label is drawn.
  if (cell && cell->HasFlags(kCellShadowed)) cell = project->FindCell(name_, kFindPlain);
  if (!cell) return;
  if (cell->HasFlags(kCellPlaceholder)) {
    // For a placeholder the instance's box is outlined. It already lies in the parent's frame, so
    // it takes the outer transform, while a real cell's box below needs the composed one.
    const Rect& b = box_;
    const Point pts[5] = {{b.left, b.bottom}, {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    DrawPolygonOutline(dc, view, pts, 5, &transform, dx, dy);
  } else {
    const Rect& b = cell->GetBox();
    if (EmptyBox(b)) return;
    const Point pts[5] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
    DrawPolygonOutline(dc, view, pts, 5, &composed, dx, dy);
  }
  DrawLabel(dc, view, dx, dy, transform, composed);
}

void CInstance::DrawLabel(platform::Painter* dc, const CDbView& view, int dx, int dy, const CTransform& transform,
                          const CTransform& composed) const {
  CCell* plain = FindPlacedCell();
  // Finds line k and carries it from the parent's frame into the view. The source of the extent
  // depends on whether the placed cell exists; false means that this line cannot be placed.
  auto line = [&](int k, CTransform* out) {
    CTransform own;
    if (!(plain ? GetInstanceLabelPlacement(*this, &own, k) : GetMissingInstanceLabelPlacement(*this, &own, k)))
      return false;
    *out = CTransform::Compose(transform, own);
    return true;
  };
  CTransform line0;
  // If even the centred name has no placement, nothing at all is drawn, not even the short
  // substitute line.
  if (!line(0, &line0)) return;
  // The product is pixels per font unit. A character is 1000 units wide, so 0.004 means at least 4
  // pixels per character.
  if (view.PixelsPerUnit() * line0.GetMagnification() >= 0.004) {
    const CDbCellView* cell_view = AsCellView(&view);
    const bool aref = cell_view && cell_view->ArefOption();
    CTransform name_at = line0;
    // With the array option the name leaves the centre for the upper line, making room for scale
    // and rotation below it. Its justification changes from 5, centred both ways, to 9, hanging
    // from its y.
    if (aref && !line(1, &name_at)) return;
    const CInstanceNameColor& colour = InstanceNameColor();
    const platform::Pen previous = dc->CurrentPen();
    if (colour.enabled) dc->SetPen({platform::PenStyle::kSolid, 1, colour.color, false});
    DrawStrokeText(dc, &view, dx, dy, &name_at, aref ? 9 : 5, name_);
    // The pen is restored before the scale and rotation lines, so the special colour applies to
    // the name only and does not leak into later drawing.
    if (colour.enabled) dc->SetPen(previous);
    if (!aref) return;
    CTransform at;
    if (line(2, &at)) DrawStrokeTextF(dc, &view, dx, dy, &at, 9, "scale: %.3f", transform_->GetMagnification());
    if (line(3, &at)) DrawStrokeTextF(dc, &view, dx, dy, &at, 9, "rotation: %.3f", transform_->GetAngle());
    return;
  }
  // Too small to read: a short line across the middle of the placed cell.
  const CTransform inverse = transform_->Inverse();
  const Rect local = inverse.MapRect(box_);
  double width = double(local.right) - local.left;
  // box_ is parallel to the parent's axes, so taking it back through a turned placement can make
  // it wider than the array. The width is then built from the cell box and the columns: 5 columns
  // at spacing 100 with a cell 60 wide give 4 * 100 + 60 = 460.
  if (inverse.GetAngle() != 0 && plain && !EmptyBox(plain->GetBox())) {
    const double w = double(plain->GetBox().right) - plain->GetBox().left;
    const double s = column_spacing_;
    width = columns_ == 1 ? w : (double(columns_) - 1) * std::max(s, w) + std::min(s, w);
  }
  // The line reaches 0.3 of the width to each side of the centre: a width of 460 gives 138 each
  // way, 276 in all.
  const int32_t half = RoundToInt32(0.3 * width);
  const int32_t cx = int32_t((int64_t(local.left) + local.right) / 2);
  const int32_t cy = int32_t((int64_t(local.bottom) + local.top) / 2);
  DrawSegment(dc, view, composed, {int32_t(int64_t(cx) - half), cy}, {int32_t(int64_t(cx) + half), cy}, dx, dy);
}

void CInstance::DrawArrayBoxes(platform::Painter* dc, const CDbView& view, int dx, int dy,
                               const CTransform& transform, const CTransform& composed) const {
  CCell* cell = FindPlacedCell();
  if (!cell) return;
  const Rect& b = cell->GetBox();
  if (EmptyBox(b)) return;
  CTransform own;
  // The same limit as in DrawLabel, so the element boxes appear only together with a readable
  // name. Below it, the extent outline and the short line stand for the array.
  const bool readable = GetInstanceLabelPlacement(*this, &own, 0) &&
                        view.PixelsPerUnit() * CTransform::Compose(transform, own).GetMagnification() >= 0.004;
  const CDbSettings* settings = DrawSettings(view);
  int i0, i1, j0, j1;
  // The index range is worked out last, only when boxes are wanted at all. Both of its ends are
  // included in the loops.
  if (readable && settings && settings->IsKindVisible(kKindFlagSE) &&
      ElementRange(b, VisibleLocal(view, dx, dy, composed), false, &i0, &i1, &j0, &j1)) {
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        DrawElementBox(dc, view, b,
                       ElementPlacement(composed, int64_t(i) * column_spacing_, int64_t(j) * row_spacing_), dx, dy);
  }
  // Unlike in DrawArrayContents, this outline does not depend on the box setting, so the array
  // stays visible when its element boxes are off.
  DrawExtentOutline(dc, view, ArrayExtent(b), composed, dx, dy);
  DrawLabel(dc, view, dx, dy, transform, composed);
}

void CInstance::DrawArrayContents(platform::Painter* dc, const CDbView& view, int dx, int dy, int depth,
                                  const CTransform& composed) const {
  CCell* cell = FindPlacedCell();
  if (!cell) return;
  const Rect& b = cell->GetBox();
  if (EmptyBox(b)) return;
  const CDbSettings* settings = DrawSettings(view);
  const bool outlines = settings && settings->IsKindVisible(kKindFlagSE);
  const CDbCellView* cell_view = AsCellView(&view);
  const Rect area = DeviceArea(view, dx, dy);
  // One image serves the whole array, because elements differ only by a shift and share angle and
  // magnification. It is asked for at the first element that passes the tests; while the answer is
  // null, each further element asks again.
  const CInstanceImage* image = nullptr;
  int i0, i1, j0, j1;
  if (ElementRange(b, VisibleLocal(view, dx, dy, composed), false, &i0, &i1, &j0, &j1)) {
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const CTransform element = ElementPlacement(composed, int64_t(i) * column_spacing_, int64_t(j) * row_spacing_);
        const Rect mapped = element.MapRect(b);
        // Device y grows downward while world y grows upward, so the converted edges must be put
        // in order before the comparison.
        const Rect device = NormalizedRect({ToDeviceX(view, mapped.left), ToDeviceY(view, mapped.bottom),
                                            ToDeviceX(view, mapped.right), ToDeviceY(view, mapped.top)});
        // The index range is only a first selection: with a turned placement, the area's rectangle
        // in the local frame also covers elements that lie outside the view.
        if (RectsApart(device, NormalizedRect(area))) continue;
        int64_t w, h;
        DeviceSize(view, mapped, &w, &h);
        if (w < 3 || h < 3) continue;
        if (!image && cell_view) image = cell_view->InstanceImage(dc, *this, depth, element, int(w), int(h));
        if (image)
          DrawImage(dc, view, mapped, dx, dy, *image);
        else
          DrawCellObjects(dc, view, dx, dy, depth - 1, *cell, element);
        if (outlines) DrawElementBox(dc, view, b, element, dx, dy);
      }
  }
  if (outlines) DrawExtentOutline(dc, view, ArrayExtent(b), composed, dx, dy);
}

void CInstance::DrawArrayGrid(platform::Painter* dc, const CDbView& view, int dx, int dy, bool contents,
                              const CTransform& transform, const CTransform& composed) const {
  CCell* cell = FindPlacedCell();
  if (!cell || EmptyBox(cell->GetBox())) return;
  const Rect e = ArrayExtent(cell->GetBox());
  DrawExtentOutline(dc, view, e, composed, dx, dy);
  if (contents) {
    const double upp = view.PixelsPerUnit() > 0 ? 1 / view.PixelsPerUnit() : 1;
    // Ten pixels may cover less than one unit at a deep zoom; a step of 0 would never end.
    const int64_t step = std::max<int64_t>(1, RoundToInt(upp * 10));
    // Only lines that can reach the drawing area.
    const Rect visible = VisibleLocal(view, dx, dy, composed);
    // Gives the first grid position at or after low, counted from the extent's edge so that lines
    // keep their places when the view scrolls. With origin 0, step 200 and low 450 it is 3 * 200 =
    // 600. At least one step is taken, because the outline already covers the edge itself.
    auto first = [&](int64_t origin, int64_t low) {
      return origin + step * std::max<int64_t>(1, low > origin ? (low - origin + step - 1) / step : 1);
    };
    // The counter has 64 bits, so adding a step near the end of the 32-bit range cannot wrap and
    // restart the loop.
    for (int64_t x = first(e.left, visible.left); x < e.right && x <= visible.right; x += step)
      DrawSegment(dc, view, composed, {int32_t(x), e.top}, {int32_t(x), e.bottom}, dx, dy);
    for (int64_t y = first(e.bottom, visible.bottom); y < e.top && y <= visible.top; y += step)
      DrawSegment(dc, view, composed, {e.left, int32_t(y)}, {e.right, int32_t(y)}, dx, dy);
  }
  DrawLabel(dc, view, dx, dy, transform, composed);
}
