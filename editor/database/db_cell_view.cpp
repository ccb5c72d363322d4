/*
 * Gives a cell view its default drawing, size tests and device-to-world mapping. Drawing is handed
 * to the object itself with no pixel offset, while the size tests compare extents in pixels with
 * one slim limit taken from the settings. The mapping back to world units undoes scroll and scale
 * and flips y.
 */
#include "editor/database/db_cell_view.h"

#include <cmath>

#include "editor/database/obj.h"
#include "editor/database/transform.h"

namespace {

int SlimOf(const CDbView& view) {
  const CDbSettings* s = view.Settings();
  return s ? SlimSizeOf(*s) : 2;
}

}  // namespace

void CDbCellView::DrawObject(platform::Painter* dc, const CObj& object, const CTransform& placement, int level,
                             int /*extra*/) const {
  object.Draw(dc, this, 0, 0, level, &placement);
}

int CDbCellView::DrawSlimMark(platform::Painter* dc, const CObj& object, const CTransform& placement) const {
  return object.DrawReduced(dc, this, &placement, 0, 0);
}

int CDbCellView::IsInstanceTooSmall(const Rect& box, double magnification) const {
  // The sign of a magnification only mirrors, so its absolute value is used to keep the extents
  // positive.
  const double scale = PixelsPerUnit() * std::fabs(magnification);
  const double w = (double(box.right) - box.left) * scale;
  const double h = (double(box.top) - box.bottom) * scale;
  const int slim = SlimOf(*this);
  return (w > slim && h > slim) ? 0 : 1;
}

int32_t CDbCellView::AreaWidth() const {
  const Rect c = DeviceClipRect();
  return std::max(c.left, c.right);
}

int32_t CDbCellView::AreaHeight() const {
  const Rect c = DeviceClipRect();
  return std::max(c.bottom, c.top);
}

int IsBoxSlim(const CDbView& view, const Rect& box, const CTransform& placement) {
  const Rect m = placement.MapRect(box);
  const double w = (double(m.right) - m.left) * view.PixelsPerUnit();
  const double h = (double(m.top) - m.bottom) * view.PixelsPerUnit();
  const int slim = SlimOf(view);
  return (w <= slim || h <= slim) ? 1 : 0;
}

Point DeviceToWorld(const CDbView& view, int32_t x, int32_t y) {
  // A scale of zero or less falls back to one unit per pixel, avoiding a division by zero.
  const double upp = view.PixelsPerUnit() > 0 ? 1.0 / view.PixelsPerUnit() : 1.0;
  // At 0.5 pixels per unit with both scrolls 100, device 20,20 maps to world 240,160.
  return {RoundToInt32((double(x) + view.ScrollX()) * upp), RoundToInt32((double(view.ScrollY()) - y) * upp)};
}

Rect DeviceRectToWorld(const CDbView& view, const Rect& device) {
  const Point a = DeviceToWorld(view, device.left, device.bottom);
  const Point b = DeviceToWorld(view, device.right, device.top);
  return NormalizedRect({a.x, a.y, b.x, b.y});
}
