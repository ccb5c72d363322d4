/*
 * Draws rulers as a clipped main line, ticks square to it and labels stroked from a vector font,
 * on a canvas that is the window's or a printed page's. ComputeRulerTickStep has to run first: it
 * sets the shared tick step that sizes ticks and label offsets, and resets the lengths. Each
 * segment counts from segment_start and leaves its end in running_length, so lengths add up along
 * a ruler only if segment_start is moved on between segments. The drawing functions return the
 * pixel box they touched, and the overloads taking a view build its canvas and forward.
 */
#include "editor/frame/view/ruler_drawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/ruler_canvas.h"
#include "editor/technology/vector_font.h"
#include "geometry/planar.h"
#include "platform/base/painter.h"
#include "platform/base/text.h"

namespace {

int64_t Round(double v) { return std::llround(v); }

struct Vec {
  double x = 0, y = 0;
};

// The segment's tick unit along it and a quarter turn to its left (world, y up).
struct SegmentTerms {
  double len = 0, minor = 0;
  Vec along, perp;
};

// Both vectors are one minor tick long, a tenth of the tick step. With a step of 1000, the segment
// (0,0)-(300,400) has length 500, along (60,80) and perp (-80,60). A segment of no length keeps
// zero vectors, which avoids dividing by zero.
SegmentTerms TermsOf(const Point& s, const Point& e) {
  SegmentTerms t;
  const double dx = double(e.x) - s.x, dy = double(e.y) - s.y;
  t.len = std::sqrt(dx * dx + dy * dy);
  t.minor = RulerState().tick_step * 0.1;
  if (t.len > 0) {
    t.along = {t.minor * dx / t.len, t.minor * dy / t.len};
    t.perp = {-t.minor * dy / t.len, t.minor * dx / t.len};
  }
  return t;
}

// The sum is formed in 64 bits and then clamped, so a tick or label near the edge of the int32
// range cannot wrap to the other side.
Point Offset(const Point& p, int64_t dx, int64_t dy) { return {SaturateToInt32(p.x + dx), SaturateToInt32(p.y + dy)}; }
Point Plus(const Point& p, const Vec& v, double f) { return Offset(p, Round(f * v.x), Round(f * v.y)); }

// The client area widened by 100 pixels: labels outside it are never formatted.
struct Areas {
  platform::PixRect labels;
  Rect ticks;
};

Areas AreasOf(const RulerCanvas& canvas) {
  Areas a;
  a.labels = {-100, -100, canvas.width + 100, canvas.height + 100};
  const Point lt = canvas.ToWorld(a.labels.left, a.labels.top), rb = canvas.ToWorld(a.labels.right, a.labels.bottom);
  // World y grows upward and pixel y downward, so the lower right pixel corner supplies the bottom
  // and the upper left one the top.
  a.ticks = NormalizedRect({lt.x, rb.y, rb.x, lt.y});
  return a;
}

bool Inside(const platform::PixPoint& p, const platform::PixRect& r) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}
bool Inside(const Point& p, const Rect& r) { return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top; }

void LineBetween(const RulerCanvas& canvas, platform::Painter& p, const Point& a, const Point& b, RulerBox* box) {
  const platform::PixPoint pa = canvas.ToPixel(a), pb = canvas.ToPixel(b);
  p.MoveTo(pa.x, pa.y);
  p.LineTo(pb.x, pb.y);
  box->Add(pa.x, pa.y);
  box->Add(pb.x, pb.y);
}

// The segment clipped to the world of a device-sized area from the window's top-left corner, so that
// the painter only ever gets small coordinates; nothing when no part of it is there.
void MainLine(const RulerCanvas& canvas, platform::Painter& p, const Point& a, const Point& b, RulerBox* box) {
  const platform::PixRect device = p.Bounds();
  const double upp = canvas.UnitsPerPixel();
  const Point lt = canvas.ToWorld(0, 0);
  const double x0 = lt.x, x1 = lt.x + double(Round(device.Width() * upp));
  const double y1 = lt.y, y0 = lt.y - double(Round(device.Height() * upp));
  // Liang-Barsky clipping: the visible part of a to b is kept as the range t0 to t1 of the
  // segment's parameter.
  double t0 = 0, t1 = 1;
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  // A negative q means the line enters across that border and raises t0; a positive q means it
  // leaves and lowers t1; zero runs parallel and passes only when inside. For x from 0 to 200, a
  // level line from x -100 to 300 gets t0 0.25 and t1 0.75, so it is drawn from 0 to 200.
  const auto clip = [&](double q, double r) {
    if (q == 0) return r >= 0;
    const double t = r / q;
    if (q < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!clip(-dx, a.x - x0) || !clip(dx, x1 - a.x) || !clip(-dy, a.y - y0) || !clip(dy, y1 - a.y)) return;
  // The casts cannot overflow, because the clipped ends lie between a and b.
  const Point ca{int32_t(Round(a.x + t0 * dx)), int32_t(Round(a.y + t0 * dy))};
  const Point cb{int32_t(Round(a.x + t1 * dx)), int32_t(Round(a.y + t1 * dy))};
  LineBetween(canvas, p, ca, cb, box);
}

void Label(const RulerCanvas& canvas, platform::Painter& p, const Point& anchor, const Areas& areas, double microns,
           RulerBox* box) {
  const platform::PixPoint at = canvas.ToPixel(anchor);
  if (!Inside(at, areas.labels)) return;
  // The %g format drops trailing zeros and keeps six significant digits: 12.5 prints as it is,
  // 1234.567 as 1234.57.
  box->Join(DrawRulerText(p, at.x, at.y, platform::StrFormat("%g", microns)));
}

// The tick indices whose base may lie in the tick area: a long ruler seen closely is not walked tick by
// tick outside the window.
void TickRange(const Point& s, const SegmentTerms& t, const Rect& area, int64_t n, int64_t* from, int64_t* to) {
  double lo = 0, hi = double(n - 1);
  // The longest tick is two perp units, so a tick based just outside the area may still reach into
  // it; the extra 2 covers rounding.
  const double margin = 2 * (std::fabs(t.perp.x) + std::fabs(t.perp.y)) + 2;
  const auto limit = [&](double start, double step, double min, double max) {
    // Without movement along this axis the ticks are all in or all out, and hi = -1 makes the
    // caller's loop empty.
    if (step == 0) {
      if (start < min - margin || start > max + margin) hi = -1;
      return;
    }
    // Solves start + i * step for both borders and swaps them when the ruler runs backward. With
    // start 0, step 100, area 1000 to 2000 and margin 202, the bounds are 7.98 and 22.02, giving
    // ticks 7 to 23.
    double a = (min - margin - start) / step, b = (max + margin - start) / step;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, std::floor(a));
    hi = std::min(hi, std::ceil(b));
  };
  limit(s.x, t.along.x, area.left, area.right);
  limit(s.y, t.along.y, area.bottom, area.top);
  *from = int64_t(lo);
  *to = int64_t(hi);
}

void AngleLabel(const RulerCanvas& canvas, platform::Painter& p, const Point& previous, const Point& s, double angle,
                RulerBox* box) {
  const double dx = double(s.x) - previous.x, dy = double(s.y) - previous.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  // Equal points give no direction to place the label by, and the divisions below would fail.
  if (len == 0) return;
  const double minor = RulerState().tick_step * 0.1;
  const Vec u{minor * dx / len, minor * dy / len}, q{-u.y, u.x};
  const double sx = s.x < 0 ? 1 : 2, sy = s.y < 0 ? 1 : 3;
  const Point anchor = Offset(s, 2 * Round(sx * q.x) + Round(sx * u.x), 2 * Round(sy * q.y) + Round(sy * u.y));
  const platform::PixPoint at = canvas.ToPixel(anchor);
  if (!Inside(at, AreasOf(canvas).labels)) return;
  // Prints the rest of the full turn first and then the angle itself: 90 gives 270.0`(90.0`).
  box->Join(DrawRulerText(p, at.x, at.y, platform::StrFormat("%.1f`(%.1f`)", 360 - angle, angle)));
}

}  // namespace

void RulerBox::Add(int32_t x, int32_t y) {
  left = std::min(left, x);
  top = std::min(top, y);
  right = std::max(right, x);
  bottom = std::max(bottom, y);
}

void RulerBox::Join(const RulerBox& o) {
  // An empty box holds no real corners, so adding them would spoil the union.
  if (o.IsEmpty()) return;
  Add(o.left, o.top);
  Add(o.right, o.bottom);
}

// Borders count as part of the box, so boxes that share just an edge meet, while an empty box
// meets nothing.
bool RulerBox::Meets(const RulerBox& o) const {
  return !IsEmpty() && !o.IsEmpty() && left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
}

// One state serves every canvas, so computing a step for a page also changes the step the window
// draws with until it is computed again.
RulerDrawState& RulerState() {
  static RulerDrawState state;
  return state;
}

// Doubles g until it reaches the grid, then brings it to 1, 2 or 5 times a power of ten. With grid
// 1000, 240 grows to 1920 and gives 1000; with no grid it gives 200, and 850 goes up to 1000.
int32_t RulerTickStepFor(int64_t g, int64_t grid) {
  // Zero would stay zero when doubled and the loop below would never end.
  g = std::max<int64_t>(g, 1);
  while (g < grid) g *= 2;
  int64_t power = 1;
  while (g >= power * 10) power *= 10;
  int64_t m = g / power;
  if (m == 2 || m == 3)
    m = 2;
  else if (m >= 4 && m <= 7)
    m = 5;
  else if (m >= 8) {
    m = 1;
    power *= 10;
  }
  return SaturateToInt32(m * power);
}

void ComputeRulerTickStep(const RulerCanvas& canvas, const platform::Painter* painter) {
  RulerDrawState& s = RulerState();
  s.running_length = s.segment_start = 0;
  const int ppi = painter ? painter->PixelsPerInch() : 96;
  const CEditorSettings* settings = canvas.settings;
  const int64_t grid = settings ? std::max<int64_t>(0, Round(settings->GscaleX * 1000.0)) : 0;
  // Pixels per inch times units per pixel is the world length of one inch, so major ticks stand
  // roughly an inch apart: 96 at 10 units per pixel is 960, which becomes 1000.
  s.tick_step = RulerTickStepFor(Round(ppi * canvas.UnitsPerPixel()), grid);
}

RulerBox DrawRulerSegment(const RulerCanvas& canvas, platform::Painter& p, const Point& s, const Point& e, bool first,
                          const Rect* world) {
  RulerBox box;
  if (s == e) return box;
  RulerDrawState& state = RulerState();
  MainLine(canvas, p, s, e, &box);
  // Starts again from segment_start on every call, so redrawing a segment does not add its length
  // twice.
  state.running_length = state.segment_start;
  if (!canvas.dimension) return box;
  const SegmentTerms t = TermsOf(s, e);
  const Areas areas = AreasOf(canvas);
  // The tick step must have been computed by now, because a minor step of zero would divide by
  // zero here. A segment shorter than one step still gets its starting tick.
  const int64_t n = std::max<int64_t>(1, Round(t.len / t.minor));
  int64_t from = 0, to = n - 1;
  // The world argument is only tested for null: when given, it turns on skipping ticks outside the
  // canvas; without it all ticks are drawn.
  if (world) TickRange(s, t, areas.ticks, n, &from, &to);
  for (int64_t i = from; i <= to; ++i) {
    // Tick heights in perp units: 2 at the start, 1.5 at each tenth, 1 at each fifth and 0.5
    // between.
    const double f = i == 0 ? 2 : i % 10 == 0 ? 1.5 : i % 5 == 0 ? 1 : 0.5;
    // Computed from the index rather than by repeated adding, so rounding errors do not build up
    // along a long ruler.
    const Point base = Offset(s, Round(double(i) * t.along.x), Round(double(i) * t.along.y));
    const Point tip = Plus(base, t.perp, f);
    if (world && !Inside(base, areas.ticks) && !Inside(tip, areas.ticks)) continue;
    LineBetween(canvas, p, base, tip, &box);
    // The start is labelled on the first segment only, as later ones begin where the previous end
    // label stands. The last tick is left out to make room for the end label: length 1050 with
    // minor 100 has 11 ticks, and tick 10 stays bare.
    const bool labelled = (f == 2 || f == 1.5) && !(i > 0 && i >= n - 1) && (i > 0 || first);
    if (labelled) Label(canvas, p, Plus(base, t.perp, 4), areas, double(Round(double(i) * t.minor + state.running_length)) * 0.001, &box);
  }
  LineBetween(canvas, p, e, Plus(e, t.perp, 2), &box);
  // Adds the exact length, not the tick count, so the end label reads 1.05 for 1050 units.
  state.running_length += t.len;
  const Point end_anchor = Offset(e, 2 * Round(2 * t.perp.x) + Round(2 * t.along.x), 2 * Round(2 * t.perp.y) + Round(2 * t.along.y));
  Label(canvas, p, end_anchor, areas, double(Round(state.running_length)) * 0.001, &box);
  return box;
}

RulerBox DrawRulerSegmentWithAngle(const RulerCanvas& canvas, platform::Painter& p, const Point& previous, const Point& s,
                                   const Point& e, bool first, double angle, const Rect* world) {
  RulerBox box = DrawRulerSegment(canvas, p, s, e, first, world);
  // Repeats the test for equal ends, since a segment that was not drawn must not get an angle
  // label.
  if (!(s == e) && canvas.angle) AngleLabel(canvas, p, previous, s, angle, &box);
  return box;
}

RulerBox DrawRulerText(platform::Painter& p, int32_t x, int32_t y, std::string_view text) {
  RulerBox box;
  // Printed rulers scale their digits with the printer's resolution.
  const int k = p.Kind() == platform::DeviceKind::kPrinter ? std::max(1, p.PixelsPerInch() / 100) : 1;
  int32_t offset = 0;
  for (char c : text) {
    const GlyphPoint* g = CVectorFont::GetSymbolGlyph(c);
    // A character without a glyph is skipped and takes up no width.
    if (!g) continue;
    for (; !g->end; ++g) {
      const int32_t gx = x + offset + k * g->x, gy = y + k * g->y;
      if (g->pen)
        p.LineTo(gx, gy);
      else
        p.MoveTo(gx, gy);
      box.Add(gx, gy);
    }
    // Characters advance by a fixed 7 font units, scaled like the strokes so that printed digits
    // keep their spacing.
    offset += 7 * k;
  }
  return box;
}

RulerBox DrawDimensionRuler(const RulerCanvas& canvas, platform::Painter& p, const Point& a, const Point& b, int32_t length) {
  RulerBox box;
  if (a == b) return box;
  const SegmentTerms t = TermsOf(a, b);
  MainLine(canvas, p, a, b, &box);
  LineBetween(canvas, p, a, Plus(a, t.perp, 2), &box);
  // The label sits over the middle of the line, four perp units to its left, clear of the end
  // ticks of two units. Its value is the caller's length, which is not measured here.
  const Point anchor = Offset(a, Round((double(b.x) - a.x) / 2) + Round(4 * t.perp.x),
                              Round((double(b.y) - a.y) / 2) + Round(4 * t.perp.y));
  Label(canvas, p, anchor, AreasOf(canvas), length * 0.001, &box);
  LineBetween(canvas, p, b, Plus(b, t.perp, 2), &box);
  return box;
}

RulerBox DrawAngleRuler(const RulerCanvas& canvas, platform::Painter& p, const Point& a, const Point& v, const Point& c,
                        double angle) {
  RulerBox box;
  if (v == c) return box;
  MainLine(canvas, p, a, v, &box);
  MainLine(canvas, p, v, c, &box);
  AngleLabel(canvas, p, a, v, angle, &box);
  return box;
}

double RulerVertexAngle(const Point& a, const Point& v, const Point& c) {
  // Turns the angle from radians into degrees, the form AngleLabel prints.
  return VectorAngle(a.x, a.y, v.x, v.y, c.x, c.y) * 57.29577951308232;
}

// --- the window's canvas ---

RulerCanvas RulerCanvasOf(const CCellView& view) {
  RulerCanvas c;
  // Points at the view's own mapping, so the canvas must not outlive the view.
  c.map = &view.Mapping();
  c.width = view.ClientWidthPx();
  c.height = view.ClientHeightPx();
  c.settings = view.EditorSettings();
  c.dimension = view.ShowDimensionRulers();
  c.angle = view.ShowAngleRulers();
  c.numbers = view.ShowNumberRulers();
  return c;
}

// This and the overloads below build the canvas anew on each call, so they follow the view's
// current mapping and display flags.
void ComputeRulerTickStep(const CCellView& view, const platform::Painter* painter) {
  ComputeRulerTickStep(RulerCanvasOf(view), painter);
}

RulerBox DrawRulerSegment(const CCellView& view, platform::Painter& p, const Point& s, const Point& e, bool first,
                          const Rect* world) {
  return DrawRulerSegment(RulerCanvasOf(view), p, s, e, first, world);
}

RulerBox DrawRulerSegmentWithAngle(const CCellView& view, platform::Painter& p, const Point& previous, const Point& s,
                                   const Point& e, bool first, double angle, const Rect* world) {
  return DrawRulerSegmentWithAngle(RulerCanvasOf(view), p, previous, s, e, first, angle, world);
}

RulerBox DrawDimensionRuler(const CCellView& view, platform::Painter& p, const Point& a, const Point& b, int32_t length) {
  return DrawDimensionRuler(RulerCanvasOf(view), p, a, b, length);
}

RulerBox DrawAngleRuler(const CCellView& view, platform::Painter& p, const Point& a, const Point& v, const Point& c,
                        double angle) {
  return DrawAngleRuler(RulerCanvasOf(view), p, a, v, c, angle);
}
