/*
 * Strokes a cell's highlight records as polylines, after culling them together by their common
 * box, first in world units and then in pixels.
 */
#include "editor/frame/drawing/highlight_shapes.h"

#include <cstdlib>

#include "editor/frame/drawing/cell_drawer.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/drawing/layout_painter.h"

void DrawHighlightShapes(CLayoutPainter& painter, const CCellDrawer& drawer,
                         const std::vector<const HighlightRecord*>& records, const Rect& box,
                         const CTransform& placement, const Rect& world_clip) {
  if (records.empty() || box.left == kEmptyBox.left || box.left > box.right) return;
  const bool identity = placement.IsIdentity();
  const Rect placed = identity ? box : placement.MapRect(box);
  // World top is the larger y; boxes that merely touch the clip still pass.
  if (placed.left > world_clip.right || placed.right < world_clip.left || placed.top < world_clip.bottom ||
      placed.bottom > world_clip.top)
    return;
  // Widened before subtracting, because two far-apart 32-bit pixel positions could overflow the
  // difference.
  const int64_t w = std::llabs(int64_t(drawer.PixelX(placed.right)) - drawer.PixelX(placed.left));
  const int64_t h = std::llabs(int64_t(drawer.PixelY(placed.top)) - drawer.PixelY(placed.bottom));
  if (w < 2 || h < 2) return;
  platform::Painter* surface = painter.Surface();
  if (!surface) return;
  // Put back after the loop, so later drawing on this surface keeps its own pen.
  const platform::Pen before = surface->CurrentPen();
  const platform::Color colour = drawer.SystemColour(kSysError);
  surface->SetPen({platform::PenStyle::kSolid, 3, colour, false});
  for (const HighlightRecord* record : records) {
    if (!record) continue;
    for (const std::vector<Point>& shape : record->shapes) {
      for (size_t i = 0; i < shape.size(); ++i) {
        const Point q = identity ? shape[i] : placement.Map(shape[i]);
        // Each shape starts afresh with a move, so a closed outline must repeat its first point.
        if (i == 0)
          painter.MoveTo(drawer.ToPixel(q));
        else
          painter.LineTo(drawer.ToPixel(q));
      }
    }
  }
  surface->SetPen(before);
}
