#pragma once
// The mapping rulers are drawn through: the window's own, or a printed page's, which shows the same
// world at the page's scale. The window's functions of ruler_drawing.h draw through the view's canvas;
// a printed page hands its own.

#include <cstdint>
#include <vector>

#include "editor/frame/view/ruler_drawing.h"
#include "editor/frame/view/view_geometry.h"
#include "geometry/geo_types.h"

namespace platform {
class Painter;
}
class CCellView;
class CEditorSettings;

struct RulerCanvas {
  const ViewMapping* map = nullptr;  // not owned
  int32_t width = 0, height = 0;     // the drawn area in pixels
  const CEditorSettings* settings = nullptr;  // the grid the tick step reaches
  bool dimension = false, angle = false, numbers = false;  // the view's ruler display flags

  platform::PixPoint ToPixel(const Point& p) const { return {map->ToPixelX(p.x), map->ToPixelY(p.y)}; }
  Point ToWorld(int32_t px, int32_t py) const { return map->ToWorld(px, py); }
  double UnitsPerPixel() const { return map->units_per_pixel; }
};

// The window's canvas.
RulerCanvas RulerCanvasOf(const CCellView& view);

void ComputeRulerTickStep(const RulerCanvas& canvas, const platform::Painter* painter);
RulerBox DrawRulerSegment(const RulerCanvas& canvas, platform::Painter& p, const Point& s, const Point& e, bool first,
                          const Rect* world);
RulerBox DrawRulerSegmentWithAngle(const RulerCanvas& canvas, platform::Painter& p, const Point& previous,
                                   const Point& s, const Point& e, bool first, double angle, const Rect* world);
RulerBox DrawDimensionRuler(const RulerCanvas& canvas, platform::Painter& p, const Point& a, const Point& b,
                            int32_t length);
RulerBox DrawAngleRuler(const RulerCanvas& canvas, platform::Painter& p, const Point& a, const Point& v,
                        const Point& c, double angle);

// One ruler (two or more points) with its number when the canvas shows numbers; the box it touched.
RulerBox DrawRulerOn(const RulerCanvas& canvas, platform::Painter& p, const std::vector<Point>& points,
                     const Rect* world, int number);

// The view's rulers as a printed page shows them: every ruler meeting the canvas, in the view's ruler
// pen (white printing black), with the page's tick step; nothing while the view hides its rulers. The
// window's rulers and a rubber ruler in progress keep their drawn state.
void DrawRulersOnCanvas(const CCellView& view, const RulerCanvas& canvas, platform::Painter& painter);
