#pragma once
// Where the pages of a print lie in the layout. A page of `width` x `height` printer pixels at
// `dpi_x` dots per inch shows, at scale S (paper length per layout length, one unit 1 nm), width / dpi_x
// / 3.9370078740157486e-8 / S units across. In scale mode the pages are that size, centred on the
// printed area when one page holds it, else laid from its top-left corner in columns x rows; fitting to
// paper cuts the area into the chosen columns x rows of the page's proportions (one page widened to
// them). Counts are computed in doubles and checked before anything is converted.

#include <cstdint>
#include <vector>

#include "editor/frame/drawing/print_options.h"
#include "geometry/geo_types.h"

struct PrintPageMetrics {
  int width = 0, height = 0;  // the printable page in pixels (HORZRES, VERTRES)
  int dpi_x = 0, dpi_y = 0;   // LOGPIXELSX, LOGPIXELSY
  int colors = 256;           // 2 or fewer: a monochrome printer
};

struct PageGeometry {
  double units_per_pixel = 0;
  Rect page{};              // one page centred on the area
  int64_t pw = 0, ph = 0;   // its width and height after rounding
  double columns = 0, rows = 0;
};

enum PrintCheck : int { kPrintPagesOk = 0, kPrintBadScale = 1, kPrintTooManyPages = 2 };
inline constexpr int kMaxPrintPages = 150;
inline constexpr const char* kPrintBadScaleText = "Check print Scale value with Print Setup Menu";
inline constexpr const char* kPrintTooManyPagesText = "Too many pages to print. Please reduce pages with Print Setup Menu";

// The scale mode's geometry; false for a scale not above 0, a page under one unit or beyond the
// coordinate range, or counts beyond 32 bits.
bool ComputePageGeometry(const PrintPageMetrics& page, double scale, const Rect& area, PageGeometry* out);
// Whether the settings can print `area`, and the page count (*pages, when asked).
int CheckPrintPages(const PrintOptions& options, const PrintPageMetrics& page, const Rect& area, int64_t* pages);
// One world rectangle per page, row by row from the top, each row left to right; empty when the check
// refuses.
std::vector<Rect> PrintTiles(const PrintOptions& options, const PrintPageMetrics& page, const Rect& area);
// Fit to paper: the rows of pages `columns` across need for the area, with the frame's margins taken
// off the page when `frame` is on; at least 1.
int FitRows(const PrintPageMetrics& page, bool frame, const Rect& area, int columns);
