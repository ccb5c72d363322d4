/*
 * Works out which part of a drawing goes on which printed page, with y pointing up. In scale mode
 * the page's size in units follows from resolution and scale; otherwise the area is split into the
 * requested columns and rows. PrintTiles runs CheckPrintPages first and returns no tiles if that
 * fails, and FitRows finds how many rows cover an area. Sums run in doubles or 64-bit integers,
 * and the rectangles computed from them are saturated to 32 bits.
 */
#include "editor/frame/drawing/print_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The inverse is 25,400,000 units to the inch, so at 600 dpi and scale 1 a pixel spans about
// 42,333 units.
constexpr double kInchPerUnit = 3.9370078740157486e-8;
constexpr double kInt32Max = double(std::numeric_limits<int32_t>::max());

double Width(const Rect& r) { return double(r.right) - double(r.left); }
double Height(const Rect& r) { return double(r.top) - double(r.bottom); }

Rect Saturated(int64_t left, int64_t bottom, int64_t right, int64_t top) {
  return {SaturateToInt32(left), SaturateToInt32(bottom), SaturateToInt32(right), SaturateToInt32(top)};
}

// The single page of fit to paper: the area widened (or heightened) to the page's proportions.
Rect WidenedToPage(const PrintPageMetrics& page, const Rect& area) {
  const double w = Width(area), h = Height(area);
  if (page.width == 0 || page.height == 0 || w <= 0 || h <= 0) return area;
  const double page_ratio = double(page.height) / double(page.width);
  // An area too tall for the page grows sideways, half on each side. With a 2000 x 3000 page, an
  // area 100 wide and 300 high needs a width of 200, so e is 50.
  if (h / w > page_ratio) {
    const int64_t e = int64_t(std::fabs(h * page.width / page.height - w) / 2);
    return Saturated(int64_t(area.left) - e, area.bottom, int64_t(area.right) + e, area.top);
  }
  const int64_t e = int64_t(std::fabs(w * page.height / page.width - h) / 2);
  return Saturated(area.left, int64_t(area.bottom) - e, area.right, int64_t(area.top) + e);
}

}  // namespace

bool ComputePageGeometry(const PrintPageMetrics& page, double scale, const Rect& area, PageGeometry* out) {
  // Written as a negation so that a NaN scale is refused too.
  if (!(scale > 0) || page.dpi_x <= 0 || page.width <= 0 || page.height <= 0) return false;
  const double u = 1.0 / (page.dpi_x * kInchPerUnit) / scale;
  const double w = u * page.width, h = u * page.height;
  // A page under one unit cannot be cut into tiles; one wider than the coordinates cannot be placed.
  if (!(w >= 1 && h >= 1) || w > kInt32Max || h > kInt32Max) return false;
  const double W = double(RoundToInt(w)), H = double(RoundToInt(h));
  const double cx = (double(area.left) + double(area.right)) / 2, cy = (double(area.bottom) + double(area.top)) / 2;
  const int64_t left = RoundToInt(cx - W / 2), right = RoundToInt(cx + W / 2);
  const int64_t bottom = RoundToInt(cy - H / 2), top = RoundToInt(cy + H / 2);
  // Measured between the rounded edges, so that the tile step agrees with the page rectangle.
  const int64_t pw = right - left, ph = top - bottom;
  if (pw < 1 || ph < 1) return false;
  // Half a page is added before rounding, so a started page counts: an area 210 wide on pages of
  // 100 gives 2.6, hence 3 columns.
  const double columns = double(RoundToInt((Width(area) + double(pw) / 2) / double(pw)));
  const double rows = double(RoundToInt((Height(area) + double(ph) / 2) / double(ph)));
  if (columns > kInt32Max || rows > kInt32Max) return false;
  out->units_per_pixel = u;
  out->page = Saturated(left, bottom, right, top);
  out->pw = pw;
  out->ph = ph;
  out->columns = columns;
  out->rows = rows;
  return true;
}

int CheckPrintPages(const PrintOptions& options, const PrintPageMetrics& page, const Rect& area, int64_t* pages) {
  double count = 0;
  if (options.scale_mode == 1) {
    PageGeometry g;
    if (!ComputePageGeometry(page, options.scale, area, &g)) return kPrintBadScale;
    count = std::max(g.columns, 1.0) * std::max(g.rows, 1.0);
  } else {
    count = double(std::max(options.columns, 1)) * double(std::max(options.rows, 1));
  }
  // The count is stored even when it is over the limit, but not for a bad scale. The cap keeps the
  // conversion within 64 bits.
  if (pages) *pages = count > 1e18 ? int64_t(1e18) : int64_t(count);
  return count > kMaxPrintPages ? kPrintTooManyPages : kPrintPagesOk;
}

std::vector<Rect> PrintTiles(const PrintOptions& options, const PrintPageMetrics& page, const Rect& area) {
  if (CheckPrintPages(options, page, area, nullptr) != kPrintPagesOk) return {};
  std::vector<Rect> tiles;
  if (options.scale_mode == 1) {
    PageGeometry g;
    // The result needs no test, as CheckPrintPages has just accepted the same input. It also
    // bounded the page count, so the int product below cannot overflow.
    ComputePageGeometry(page, options.scale, area, &g);
    const int columns = std::max(int(g.columns), 1), rows = std::max(int(g.rows), 1);
    if (columns * rows == 1) return {g.page};
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const int64_t left = int64_t(area.left) + c * g.pw, top = int64_t(area.top) - r * g.ph;
        tiles.push_back(Saturated(left, top - g.ph, left + g.pw, top));
      }
    return tiles;
  }
  const int columns = std::max(options.columns, 1), rows = std::max(options.rows, 1);
  if (columns == 1 && rows == 1) return {WidenedToPage(page, area)};
  const double t = Width(area) / columns;
  // Tile height follows the page's proportions, not the area's height, so too few rows leave the
  // bottom of the area off the pages.
  const double th = page.width > 0 ? t * page.height / page.width : 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int64_t left = int64_t(area.left) + int64_t(std::trunc(t * c));
      // This is the expression the next column uses for its left edge, so neighbours meet without
      // gap or overlap: a width of 100 in 3 columns puts the first edges at 0, 33 and 66.
      const int64_t right = int64_t(area.left) + int64_t(std::trunc(t * (c + 1)));
      const int64_t top = int64_t(area.top) - int64_t(std::trunc(th * r));
      const int64_t bottom = int64_t(area.top) - int64_t(std::trunc(th * (r + 1)));
      tiles.push_back(Saturated(left, bottom, right, top));
    }
  return tiles;
}

int FitRows(const PrintPageMetrics& page, bool frame, const Rect& area, int columns) {
  const double pw = frame ? page.width - kPrintMarginLeft - kPrintMarginRight : page.width;
  const double ph = frame ? page.height - kPrintMarginTop - kPrintMarginBottom : page.height;
  if (pw <= 0 || ph <= 0 || columns < 1) return 1;
  // The height one row covers. An area 300 x 500 in 2 columns on a 1000 x 1500 page without a
  // frame gives 150 * 1.5 = 225, and 500 / 225 rounds up to 3 rows.
  const double m = Width(area) / columns * ph / pw;
  if (!(m > 0)) return 1;
  const double h = Height(area);
  double n = std::ceil(h / m);
  if ((n - 1) * m >= h) n -= 1;  // the division's rounding
  // Clamped while still a double, since a very flat row could give a count beyond int; an area of
  // no height gets one row.
  return int(std::clamp(n, 1.0, kInt32Max));
}
