/*
 * Computes and paints two option-sheet pictures through a Painter: a schematic snap-grid preview
 * and a table of object kinds with check boxes. For the grid, a layout step turns scales and
 * spacings into pixel steps and label texts, and the drawing step paints from that result. For the
 * table, a template supplies the rows, the caller keeps their flags, and painting and hit testing
 * both read that row array. Those two also share the row height and the column edges near 100 and
 * 170 pixels, so a change in one has to be made in the other.
 */
#include "editor/frame/dialogs/options/option_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/base/text.h"

using platform::Color;
using platform::Painter;
using platform::PixRect;

namespace {

constexpr Color kBlack = platform::Rgb(0, 0, 0);
constexpr Color kWhite = platform::Rgb(255, 255, 255);
constexpr Color kYellow = platform::Rgb(255, 255, 0);

// A ratio or product as an int no larger than `limit` (and no smaller than 1).
int Limited(double v, int limit) {
  // The negated test also catches NaN, and the limit is applied while the value is still a double,
  // because converting an out-of-range double to int is undefined.
  if (!(v >= 1)) return 1;
  return v > limit ? limit : int(v);
}

void Line(Painter& p, int x1, int y1, int x2, int y2) {
  p.MoveTo(x1, y1);
  p.LineTo(x2, y2);
}

}  // namespace

GridPreviewLayout LayoutGridPreview(const GridPreviewValues& v) {
  GridPreviewLayout l;
  // Negated comparisons refuse NaN scales as well, so the ratios below have positive divisors.
  if (!(v.scale_x > 0) || !(v.scale_y > 0) || v.minor <= 0) return l;
  l.grid = true;
  // The finer axis takes one major point per unit, the coarser the whole ratio.
  int nx = 1, ny = 1;
  // With scales 0.5 and 1 and a major of 5, nx becomes 2 and ny stays 1: major_dx is 40 and
  // major_dy 80, while step_x is 80 / 10 = 8 and step_y is 80 / 5 = 16.
  if (v.scale_x > v.scale_y)
    ny = Limited(std::trunc(v.scale_x / v.scale_y), 1 << 20);
  else
    nx = Limited(std::trunc(v.scale_y / v.scale_x), 1 << 20);
  // The product is formed in double because a large major times a ratio of up to 1 << 20 would
  // overflow an int.
  const double mx = v.major > 0 ? double(v.major) * nx : nx;
  const double my = v.major > 0 ? double(v.major) * ny : ny;
  if (v.major > 0) {
    // The cap of 40 keeps the spacing at 2 pixels or more, so DrawGridPreview can divide by it.
    l.major_dx = 80 / std::min(nx, 40);
    l.major_dy = 80 / std::min(ny, 40);
  }
  l.step_x = 80 / Limited(mx, 80);
  l.step_y = 80 / Limited(my, 80);
  l.label_x = platform::StrFormat("%.3f", v.minor * v.scale_x);
  l.label_y = platform::StrFormat("%.3f", v.minor * v.scale_y);
  return l;
}

void DrawGridPreview(Painter& p, const GridPreviewValues& v) {
  p.FillRect({0, 0, 200, 200}, platform::Brush{platform::BrushStyle::kSolid, kBlack, {}});
  p.SetPen({platform::PenStyle::kSolid, 1, kWhite, false});
  Line(p, 90, 100, 110, 100);
  Line(p, 100, 90, 100, 110);
  const GridPreviewLayout l = LayoutGridPreview(v);
  if (!l.grid) return;
  if (v.major > 0) {
    p.SetBrush({platform::BrushStyle::kSolid, kWhite, {}});
    const int nx = 80 / l.major_dx, ny = 80 / l.major_dy;
    for (int i = 0; i <= nx; ++i)
      for (int j = 0; j <= ny; ++j) {
        // Multiplying before dividing spreads the remainder: with nx at 3 the offsets are 0, 26,
        // 53 and 80, so the outermost points stay exactly 80 pixels from the centre.
        const int h = 80 * i / nx, vv = 80 * j / ny;
        for (int sx : {1, -1})
          for (int sy : {1, -1}) {
            const int x = 100 + sx * h, y = 100 + sy * vv;
            p.Ellipse({x - 2, y - 2, x + 2, y + 2});
          }
      }
  }
  const int sx = l.step_x, sy = l.step_y;
  p.SetPen({platform::PenStyle::kSolid, 1, kYellow, false});
  Line(p, 20, 100, 20 + sx - 1, 100);
  const int xm = 20 + sx / 2;
  Line(p, xm, 100, xm, 110);
  p.Polyline({{xm, 110}, {xm - 2, 107}, {xm + 2, 107}, {xm, 110}});
  Line(p, 20, 20, 20, 20 + sy - 1);
  const int ym = 20 + sy / 2;
  Line(p, 20, ym, 30, ym);
  p.Polyline({{30, ym}, {27, ym - 2}, {27, ym + 2}, {30, ym}});

  p.SetTextColor(kYellow);
  p.SetBackgroundColor(kBlack);
  p.SetBackgroundOpaque(false);
  PixRect ybox{35, 20, 200, 20 + sy};
  if (p.TextExtent(l.label_y).y > ybox.Height()) {
    ybox.top -= 10;
    ybox.bottom += 10;
  }
  p.DrawText(ybox, l.label_y, platform::kTextSingleLine | platform::kTextVCenter);
  PixRect xbox{20, 115, 20 + sx, 400};
  const int width = p.TextExtent(l.label_x).x;
  if (width > xbox.Width()) {
    // Rounded up so that an odd excess still fits: a text of 31 in a box of 20 grows it by 6 on
    // each side, to 32.
    const int grow = (width - xbox.Width() + 1) / 2;
    xbox.left -= grow;
    xbox.right += grow;
  }
  p.DrawText(xbox, l.label_x, platform::kTextSingleLine | platform::kTextCenter);
}

// A row's position is its slot, which the hit test returns and the Object page uses to index its
// flag arrays, so inserting or moving a row changes which flag belongs to which kind.
ObjectKindRows ObjectKindTemplate() {
  static const struct {
    int kind;
    const char* label;
  } kRows[kObjectKindRows] = {{0, "Polygon"}, {1, "Boundary"},    {0, "Circle/Arc/Donut"}, {1, "Boundary"},
                              {0, "Ellipse"}, {1, "Boundary"},    {0, "Path"},             {1, "Boundary"},
                              {1, "Center Line"}, {0, "Label"},   {1, "Content"},          {1, "Origin"},
                              {0, "Instance"}, {1, "Boundary"},   {1, "Origin"},           {0, "Property"},
                              {1, "Content"}};
  ObjectKindRows rows;
  for (int i = 0; i < kObjectKindRows; ++i) rows[size_t(i)] = {kRows[i].kind, kRows[i].label, 0, 0};
  return rows;
}

namespace {

// The 16 by 16 check pictures, each with its mask: ink black on a clear (black) image, the mask white
// where the panel shows through.
platform::Bitmap CheckImage(bool ticked, bool mask) {
  platform::Bitmap b(16, 16, mask ? kWhite : kBlack);
  const Color frame = platform::Rgb(128, 128, 128);
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 15; ++x) {
      const bool edge = x == 1 || y == 1 || x == 14 || y == 14;
      b.Set(x, y, mask ? kBlack : edge ? frame : kWhite);
    }
  // The tick lies inside the frame, so both states use the same mask.
  if (ticked && !mask) {
    // A tick from (4, 8) down to (6, 10) and up to (11, 5), three pixels thick.
    for (int t = 0; t < 3; ++t) {
      for (int i = 0; i <= 2; ++i) b.Set(4 + i, 7 + i + t, kBlack);
      for (int i = 0; i <= 5; ++i) b.Set(6 + i, 9 - i + t, kBlack);
    }
  }
  return b;
}

}  // namespace

void DrawObjectKindPanel(Painter& p, int width, int height, const ObjectKindRows& rows, const ObjectKindColors& c) {
  using platform::Brush;
  using platform::BrushStyle;
  p.FillRect({0, 0, width, 20}, Brush{BrushStyle::kSolid, c.face, {}});
  p.SetPen({platform::PenStyle::kSolid, 1, c.shadow, false});
  Line(p, 0, 20, width, 20);
  Line(p, 100, 0, 100, 20);
  Line(p, 170, 0, 170, 20);
  p.SetPen({platform::PenStyle::kSolid, 1, c.window, false});
  Line(p, 101, 0, 101, 20);
  Line(p, 171, 0, 171, 20);
  p.SetTextColor(c.text);
  p.SetBackgroundColor(c.face);
  p.SetBackgroundOpaque(false);
  p.TextOut(4, 2, "Types");
  p.TextOut(105, 2, "Visible");
  p.TextOut(175, 2, "Selectable");

  // The max keeps the rectangle from turning upside down when the control is lower than the
  // header.
  p.FillRect({0, 21, width, std::max(21, height)}, Brush{BrushStyle::kSolid, c.window, {}});
  p.SetPen({platform::PenStyle::kSolid, 1, c.light, false});
  Line(p, 100, 21, 100, height);
  Line(p, 170, 21, 170, height);
  p.SetBackgroundColor(c.window);
  static const platform::Bitmap kImages[2][2] = {{CheckImage(false, false), CheckImage(false, true)},
                                                 {CheckImage(true, false), CheckImage(true, true)}};
  for (int s = 0; s < kObjectKindRows; ++s) {
    const ObjectKindRow& r = rows[size_t(s)];
    const int top = 21 + s * kObjectKindRowHeight;
    if (r.kind == 0) {
      // The first title needs no separator, as the header's shadow line already runs just above
      // it.
      if (s > 0) {
        p.SetPen({platform::PenStyle::kSolid, 1, c.light, false});
        Line(p, 0, top - 1, width, top - 1);
      }
      p.TextOut(4, top + 2, r.label);
      continue;
    }
    p.TextOut(20, top + 2, r.label);
    const int flags[2] = {r.visible, r.selectable};
    const int xs[2] = {127, 197};
    for (int k = 0; k < 2; ++k) {
      const platform::Bitmap* img = kImages[flags[k] ? 1 : 0];
      // The mask blackens the box and leaves the panel around it; the merge then adds the picture
      // into that black. In the reverse order the mask would wipe the picture out.
      p.DrawBitmap(xs[k], top, img[1], platform::RasterOp::kMask);
      p.DrawBitmap(xs[k], top, img[0], platform::RasterOp::kMerge);
    }
  }
}

std::optional<ObjectKindHit> HitObjectKindPanel(const ObjectKindRows& rows, int x, int y, int width) {
  // Needed before the division: y = -25 would give row -1 and slot -2, which passes the tests
  // below and indexes before the array.
  if (y < 0) return std::nullopt;
  // The header takes the first 20 pixels as row 0, so y = 45 gives row 2 and slot 1.
  const int row = y / kObjectKindRowHeight;
  const int slot = row - 1;
  if (row == 0 || slot >= kObjectKindRows || !(x > 100 && x < width)) return std::nullopt;
  if (rows[size_t(slot)].kind != 1) return std::nullopt;
  return ObjectKindHit{slot, x < 171 ? 0 : 1};
}
