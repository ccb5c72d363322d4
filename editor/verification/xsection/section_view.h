#pragma once
// The cross-section viewer's arithmetic without a window: the mapping between section points and client
// pixels for both cut directions, the window layout, the page text, zooming with its limits, the grid
// with its major marks and the legend bracket. The viewer dialog draws what this computes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geo_types.h"

struct SectionLayout {
  Rect window;       // left, top (bottom field), width (right field), height (top field); see MakeWindow
  int window_x = 0, window_y = 0, window_w = 0, window_h = 0;
  int button_x = 0, button_y = 0;  // First; Previous +20, page edit +40 (50 wide), Next +90, Last +110
  int scale_x = 0;                 // Scale; Zoom +30, Save +60
};

struct SectionGrid {
  std::vector<Point> minor;          // pixels
  std::vector<Point> major;          // pixels
  bool major_crosses = false;        // five-pixel crosses instead of single pixels
  Point origin{};                    // the origin cross's centre pixel (lines +-32)
  bool legend = false;
  bool legend_background = false;    // (xa - 2, ya - 12) to (xb + 30, yb + 2) filled first
  int xa = 0, xb = 0, ya = 0, yb = 0;
  std::string x_label, y_label;
};

class CSectionView {
 public:
  // direction: 0 horizontal cut line, 1 vertical. world: the cell view's visible rectangle; T: stack height.
  void Init(int direction, int32_t stack_height, double scale, const Rect& world);

  int Direction() const { return direction_; }
  double Scale() const { return scale_; }
  int OffsetX() const { return ox_; }
  int OffsetY() const { return oy_; }
  void SetOffsets(int ox, int oy) { ox_ = ox, oy_ = oy; }
  void Pan(int dx, int dy) { ox_ += dx, oy_ += dy; }
  int32_t StackHeight() const { return T_; }

  // Section point (s, z) to client pixels and back.
  Point ToPixel(double s, double z) const;
  void FromPixel(int px, int py, double* s, double* z) const;
  // The same in screen-axis world coordinates (horizontal axis, vertical axis), as the painter's drawing
  // window takes them: (s, z) for a horizontal cut line, (z, s) for a vertical one.
  Point AxisToPixel(double a, double b) const;
  void PixelToAxis(int px, int py, double* a, double* b) const;

  // The window's first layout under (horizontal) or right of (vertical) the cell window's frame.
  SectionLayout InitialLayout(const Rect& frame);
  // The buttons after a resize to the client size; the offsets follow the centre.
  SectionLayout Resized(int client_w, int client_h);
  void SetCentre(int cx, int cy) { cx_ = cx, cy_ = cy; }

  // Zooms by `factor` about (px, py), which moves to the client centre; undone (false) when 20 pixels
  // would round to no database unit or a client edge would lie beyond 10^9 units from the grid origin.
  bool ZoomAt(int px, int py, double factor, int client_w, int client_h);
  // Back to `scale`, the drawing extent (s and z bounds) centred.
  void Fit(double scale, const Rect& extent, int client_w, int client_h);

  // The world rectangle the painter draws in for a view client of the given size (screen axes).
  Rect DrawingWindow(int view_client_w, int view_client_h) const;
  // The grid for a client of the given size; gx, gy in database units (0: no grid, only the origin).
  SectionGrid Grid(int client_w, int client_h, int32_t gx, int32_t gy, int major_multiple, double spacing_x,
                   double spacing_y) const;

 private:
  int direction_ = 0;
  int32_t T_ = 0;
  double scale_ = 1.0;
  int ox_ = 10, oy_ = 10;
  int cx_ = 0, cy_ = 0;
  Rect world_{};
};

// "%d / %d".
std::string SectionPageText(int page, int pages);
// A typed page text: the page it asks for, clamped to 1..pages (0 when it asks for the current page and
// needs no rewrite), and whether the text must be rewritten.
int SectionPageFromText(std::string_view text, int page, int pages, bool* rewrite);
// How many characters of the page text the paging buttons select: floor(log10(page)) + 1.
int SectionPageDigits(int page);
