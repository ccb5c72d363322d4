#pragma once
// The drawing of measuring rulers over a cell window: the tick spacing for the zoom, one measured
// segment with its ticks and distance labels, the angle label at a vertex, the small label digits, and
// the dimension and angle figures. Everything draws with the pen and raster mode the caller chose, in
// the view's world-to-pixel mapping, and returns the pixel box of what it touched. The running length
// is shared between the ruler list and a tool's rubber ruler: the list saves and restores it around its
// drawing, so a rubber ruler in progress keeps its lengths.

#include <cstdint>
#include <string_view>

#include "geometry/geo_types.h"

namespace platform {
class Painter;
}
class CCellView;

// Client pixels; the empty box has left = top = INT32_MAX and right = bottom = INT32_MIN.
struct RulerBox {
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  bool IsEmpty() const { return left > right || top > bottom; }
  void Add(int32_t x, int32_t y);
  void Join(const RulerBox& other);
  // Touching counts as meeting.
  bool Meets(const RulerBox& other) const;
};

struct RulerDrawState {
  int32_t tick_step = 1000;      // major tick spacing, database units
  double running_length = 0;    // length drawn so far
  double segment_start = 0;     // running length at the start of the segment being drawn
};
RulerDrawState& RulerState();

// Sets the tick step from one logical inch of the painter (96 pixels without one) in database units,
// doubled until it reaches the grid, rounded to 1, 2 or 5 times a power of ten; both lengths to 0.
void ComputeRulerTickStep(const CCellView& view, const platform::Painter* painter);
// The major step for an inch of `inch_units` database units and a grid of `grid` units.
int32_t RulerTickStepFor(int64_t inch_units, int64_t grid);

// One measured segment (world points of the view); `world`, when given, limits the ticks to the area
// around the window being redrawn.
RulerBox DrawRulerSegment(const CCellView& view, platform::Painter& p, const Point& s, const Point& e, bool first,
                          const Rect* world);
// The same, then the angle label at `s` while the view shows angle rulers.
RulerBox DrawRulerSegmentWithAngle(const CCellView& view, platform::Painter& p, const Point& previous, const Point& s,
                                   const Point& e, bool first, double angle, const Rect* world);
// The text in the ruler digits, its top left at (x, y).
RulerBox DrawRulerText(platform::Painter& p, int32_t x, int32_t y, std::string_view text);
RulerBox DrawDimensionRuler(const CCellView& view, platform::Painter& p, const Point& a, const Point& b, int32_t length);
RulerBox DrawAngleRuler(const CCellView& view, platform::Painter& p, const Point& a, const Point& v, const Point& c,
                        double angle);
// The counter-clockwise angle from a - v to c - v about v, in degrees [0, 360).
double RulerVertexAngle(const Point& a, const Point& v, const Point& c);
