/*
 * Everything here rests on one mapping: a scale in database units per pixel and one pixel offset
 * per screen axis. Init must run first, as the other methods read the direction, stack height and
 * world rectangle it stores. Layout, resizing, zooming and fitting then adjust the offsets, and
 * the last two the scale as well, while Grid and DrawingWindow only read this state. The page text
 * helpers at the end are independent of it.
 */
#include "editor/verification/xsection/section_view.h"

#include <algorithm>
#include <cmath>

#include "platform/base/text.h"

namespace {
int Trunc(double v) { return TruncToInt32(v); }
}  // namespace

void CSectionView::Init(int direction, int32_t stack_height, double scale, const Rect& world) {
  direction_ = direction;
  T_ = stack_height;
  scale_ = scale > 0 ? scale : 1.0;
  world_ = world;
  ox_ = 10;
  oy_ = 10;
}

// The depth is truncated before its offset is added, so panning never changes how depths round.
// With scale 50, world left 1000 and offsets of 10, s = 1500 gives pixel 20 and z = 120 gives 2 +
// 10 = 12. A vertical cut measures s down from the world's top, so larger s lies higher on screen.
Point CSectionView::ToPixel(double s, double z) const {
  if (direction_ == 0) return {Trunc((s - world_.left) / scale_ + ox_), Trunc(z / scale_) + oy_};
  return {Trunc(z / scale_) + ox_, Trunc((world_.top - s) / scale_ + oy_)};
}

// Nothing is rounded here, so a point sent through ToPixel and back can differ by the fraction of
// a pixel that was truncated.
void CSectionView::FromPixel(int px, int py, double* s, double* z) const {
  if (direction_ == 0) {
    *s = (px - ox_) * scale_ + world_.left;
    *z = (py - oy_) * scale_;
  } else {
    *z = (px - ox_) * scale_;
    *s = world_.top - (py - oy_) * scale_;
  }
}

Point CSectionView::AxisToPixel(double a, double b) const { return direction_ == 0 ? ToPixel(a, b) : ToPixel(b, a); }

void CSectionView::PixelToAxis(int px, int py, double* a, double* b) const {
  double s, z;
  FromPixel(px, py, &s, &z);
  *a = direction_ == 0 ? s : z;
  *b = direction_ == 0 ? z : s;
}

// Only the offset across the stack direction is replaced; the other keeps its value from Init.
SectionLayout CSectionView::InitialLayout(const Rect& f) {
  // Rect fields: left, bottom = top edge on screen (ft), right, top = bottom edge on screen (fb).
  const int fl = f.left, ft = f.bottom, fr = f.right, fb = f.top;
  SectionLayout l;
  if (direction_ == 0) {
    ox_ = 12;
    const int w = fr - fl >= 265 ? fr - fl + 15 : 280;
    l.button_x = w / 2 - 100;
    l.button_y = Trunc(T_ / scale_) + 21;
    // The second operand wins in narrow windows and keeps Scale 30 pixels right of where Last
    // starts. At w = 280 it gives 180 instead of 167.
    l.scale_x = std::max(w - 113, w / 2 + 40);
    l.window_x = fl - 10;
    l.window_y = fb;
    l.window_w = w;
    l.window_h = Trunc(T_ / scale_ + 0.5) + 74;
  } else {
    oy_ = 13;
    const int w = Trunc(T_ / scale_ + 0.5);
    // A thin stack gets the narrowest window; the stack height itself stays.
    const int W = w >= 250 ? w + 30 : 280;
    l.window_h = fb - ft + 20;
    l.button_y = fb - ft - 34;
    l.button_x = W / 2 - 95;
    l.scale_x = std::max(W - 98, W / 2 + 45);
    l.window_x = fr;
    l.window_y = ft - 10;
    l.window_w = W;
  }
  return l;
}

// Shifts the offsets by the centre's movement since the last call, so the stored centre must match
// the current client beforehand. The window fields of the result stay zero.
SectionLayout CSectionView::Resized(int client_w, int client_h) {
  const int cx = client_w / 2, cy = client_h / 2;
  ox_ += cx - cx_;
  oy_ += cy - cy_;
  cx_ = cx;
  cy_ = cy;
  SectionLayout l;
  const int w = client_w < 272 ? 280 : client_w + 8;
  l.button_y = client_h - 20;
  if (direction_ == 1) {
    l.button_x = w / 2 - 95;
    l.scale_x = std::max(w - 98, w / 2 + 45);
  } else {
    l.button_x = w / 2 - 100;
    l.scale_x = std::max(w - 113, w / 2 + 40);
  }
  return l;
}

// The negated test also rejects a NaN factor.
bool CSectionView::ZoomAt(int px, int py, double factor, int client_w, int client_h) {
  if (!(factor > 0)) return false;
  const double old_scale = scale_;
  const int old_ox = ox_, old_oy = oy_;
  const int cx = client_w / 2, cy = client_h / 2;
  scale_ = scale_ / factor;
  // Scaling stretches the distance from the offset to the clicked pixel by the factor, and the new
  // offset puts its end at the centre. For px = 300, offset 100, factor 2 and centre 400 the
  // offset becomes 0, and 2 * 200 + 0 = 400.
  ox_ = Trunc(cx - factor * (px - ox_));
  oy_ = Trunc(cy - factor * (py - oy_));
  const double oa = direction_ == 0 ? 0 : T_, ob = direction_ == 0 ? T_ : 0;
  double a0, b0, a1, b1;
  PixelToAxis(0, 0, &a0, &b0);
  PixelToAxis(client_w, client_h, &a1, &b1);
  // Both limits are tested on the new state, so the old scale and offsets must be restored
  // together on refusal.
  const bool too_fine = RoundToInt(20 * scale_) == 0;
  const bool too_far = std::max({std::fabs(a0 - oa), std::fabs(a1 - oa), std::fabs(b0 - ob), std::fabs(b1 - ob)}) > 1e9;
  if (too_fine || too_far) {
    scale_ = old_scale;
    ox_ = old_ox;
    oy_ = old_oy;
    return false;
  }
  return true;
}

void CSectionView::Fit(double scale, const Rect& extent, int client_w, int client_h) {
  scale_ = scale > 0 ? scale : 1.0;
  // An inverted extent counts as empty: the scale is still reset, but the offsets stay.
  if (extent.left > extent.right || extent.bottom > extent.top) return;
  // The midpoint is mapped with the new scale and the old offsets, so the difference from the
  // client centre is exactly the shift needed. Summing as doubles avoids int32 overflow.
  const Point p = ToPixel((double(extent.left) + extent.right) / 2, (double(extent.bottom) + extent.top) / 2);
  ox_ += client_w / 2 - p.x - (direction_ == 0 ? 6 : 0);
  oy_ += client_h / 2 - p.y - (direction_ == 0 ? 20 : 8);
}

// Along s the margin is three pixels, along z three database units around the whole stack. Pan
// offsets play no part. With scale 10, left 0 and vw = 100, s runs from -30 to 1030.
Rect CSectionView::DrawingWindow(int vw, int vh) const {
  if (direction_ == 0)
    return {SaturateToInt32(world_.left + RoundToInt(-3 * scale_)), -3, SaturateToInt32(world_.left + RoundToInt((vw + 3) * scale_)),
            SaturateToInt32(int64_t(T_) + 3)};
  return {-3, SaturateToInt32(world_.top - RoundToInt((vh + 3) * scale_)), SaturateToInt32(int64_t(T_) + 3),
          SaturateToInt32(world_.top - RoundToInt(-3 * scale_))};
}

SectionGrid CSectionView::Grid(int client_w, int client_h, int32_t gx, int32_t gy, int major_multiple, double spacing_x,
                               double spacing_y) const {
  SectionGrid g;
  const double oa = direction_ == 0 ? 0 : T_, ob = direction_ == 0 ? T_ : 0;
  g.origin = AxisToPixel(oa, ob);
  double a0, b0, a1, b1;
  PixelToAxis(0, client_h, &a0, &b0);
  PixelToAxis(client_w, 0, &a1, &b1);
  // Bounds are taken relative to the grid origin (s = 0, z = T) and sorted, since s falls as the
  // pixel row grows in a vertical cut.
  const double amin = std::min(a0, a1) - oa, amax = std::max(a0, a1) - oa;
  const double bmin = std::min(b0, b1) - ob, bmax = std::max(b0, b1) - ob;
  // The result is signed: a step along s in a vertical cut goes up the screen and comes out
  // negative, hence the absolute values in bracket.
  auto pixel_step = [&](double step, bool across) {
    const Point p0 = AxisToPixel(oa, ob), p1 = across ? AxisToPixel(oa + step, ob) : AxisToPixel(oa, ob + step);
    return across ? p1.x - p0.x : p1.y - p0.y;
  };
  // Points of a lattice of steps (sa, sb) over the client, one step beyond each bound.
  auto lattice = [&](double sa, double sb, std::vector<Point>* out, std::vector<int>* columns, std::vector<int>* rows) {
    const int64_t i0 = int64_t(std::floor(amin / sa)) - 1, i1 = int64_t(std::ceil(amax / sa)) + 1;
    const int64_t j0 = int64_t(std::floor(bmin / sb)) - 1, j1 = int64_t(std::ceil(bmax / sb)) + 1;
    // Each line is mapped from its own multiple of the step, so pixel rounding doesn't accumulate
    // across the client.
    for (int64_t i = i0; i <= i1; ++i) columns->push_back(AxisToPixel(oa + double(i) * sa, ob).x);
    for (int64_t j = j0; j <= j1; ++j) rows->push_back(AxisToPixel(oa, ob + double(j) * sb).y);
    for (int x : *columns)
      for (int y : *rows) out->push_back({x, y});
  };
  // Anchors the legend at the leftmost column and lowest row inside those client edges, one step
  // wide and high. On failure it leaves g untouched, so the next legend choice can be tried.
  auto bracket = [&](const std::vector<int>& columns, const std::vector<int>& rows, int step_x, int step_y) {
    int xa = INT32_MAX, yb = INT32_MIN;
    for (int x : columns)
      if (x >= 0) xa = std::min(xa, x);
    for (int y : rows)
      if (y < client_h) yb = std::max(yb, y);
    if (xa == INT32_MAX || yb == INT32_MIN) return false;
    g.xa = xa;
    g.xb = xa + std::abs(step_x);
    g.yb = yb;
    g.ya = yb - std::abs(step_y);
    return true;
  };
  if (gx == 0 || gy == 0) return g;
  std::vector<int> columns, rows;
  bool minor_drawn = false, crosses = false;
  // The five-pixel minimum also bounds the number of lattice points. A grid of 100 is drawn at
  // scale 20 but not at 25.
  if (std::min(gx, gy) / scale_ >= 5) {
    lattice(gx, gy, &g.minor, &columns, &rows);
    minor_drawn = true;
    crosses = pixel_step(gx, true) <= 50 && pixel_step(gy, false) <= 50;
  }
  const int64_t mx = int64_t(major_multiple) * gx, my = int64_t(major_multiple) * gy;
  std::vector<int> major_columns, major_rows;
  bool major_drawn = false;
  if (mx != 0 && my != 0 && std::min(std::llabs(mx), std::llabs(my)) / scale_ >= 5) {
    lattice(double(mx), double(my), &g.major, &major_columns, &major_rows);
    g.major_crosses = crosses;
    major_drawn = true;
  }
  const bool grid_drawn = minor_drawn || major_drawn;
  // The legend prefers the minor step, then the major one, then a fixed 20-pixel bar. Bracket
  // comes last in each condition because it writes the coordinates.
  if (minor_drawn && crosses && bracket(columns, rows, pixel_step(gx, true), pixel_step(gy, false))) {
    g.legend = true;
    g.x_label = platform::StrFormat("%.3f", spacing_x);
    g.y_label = platform::StrFormat("%.3f", spacing_y);
  } else if (major_drawn && pixel_step(double(mx), true) <= 50 && pixel_step(double(my), false) <= 50 &&
             bracket(major_columns, major_rows, pixel_step(double(mx), true), pixel_step(double(my), false))) {
    g.legend = true;
    g.x_label = platform::StrFormat("%.3f", major_multiple * spacing_x);
    g.y_label = platform::StrFormat("%.3f", major_multiple * spacing_y);
  } else {
    // At scale 50 the bar spans 1000 units and reads 1.000; if it rounds to zero there is no
    // legend.
    const int64_t length = RoundToInt(20 * scale_);
    if (length >= 1) {
      g.legend = true;
      g.xa = 10;
      g.xb = 30;
      g.ya = client_h - 30;
      g.yb = client_h - 10;
      g.x_label = g.y_label = platform::StrFormat("%.3f", double(length) * 0.001);
    }
  }
  g.legend_background = g.legend && grid_drawn;
  return g;
}

std::string SectionPageText(int page, int pages) { return platform::StrFormat("%d / %d", page, pages); }

// With page 2 of 5, "2 / 5" returns 2 without a rewrite, "2" alone returns 2 with one, and "9 / 5"
// is clamped to 5. Text without a leading number counts as 0.
int SectionPageFromText(std::string_view text, int page, int pages, bool* rewrite) {
  const size_t slash = text.find('/');
  const std::string_view first = platform::TrimBlanks(text.substr(0, slash));
  size_t used = 0;
  std::optional<double> value = platform::ParseDoublePrefix(first, &used);
  const int asked = value ? TruncToInt32(*value) : 0;
  if (asked == page) {
    const std::string_view second = slash == std::string_view::npos ? std::string_view() : platform::TrimBlanks(text.substr(slash + 1));
    *rewrite = platform::ParseInt32(second).value_or(-1) != pages;
    return page;
  }
  *rewrite = true;
  // The inner maximum keeps the bounds ordered when there are no pages, as std::clamp requires.
  return std::clamp(asked, 1, std::max(1, pages));
}

// Pages below 1 are answered first because their logarithm is not finite; 9 gives 1 and 10 gives
// 2.
int SectionPageDigits(int page) { return page < 1 ? 1 : int(std::floor(std::log10(double(page)))) + 1; }
