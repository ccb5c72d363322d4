#pragma once
// The painter of a printed page. Colours suit paper: white pens, fills and stipple inks print black,
// selected objects print like the others, a printer of two colours or fewer draws every outline and
// hatch line black. Fills are the screen's transparent stipples, or with "UseHatch" the layers' hatch
// plug-ins (a layer whose pattern has none then prints unfilled). While the painter lives every layer's
// hatch binding carries the printer's scale, dpi x 10 / 75 tenths; it goes back to 10 on every way out.
// Cached instance pictures are not printed. Nothing is erased: the page's frame and title stay.
// The page maps the world through a drawer of its own, not the window's: the marks drawn after the
// cell (verification errors) ask the painter for it.

#include "editor/frame/drawing/layout_painter.h"

class CCellDrawer;

class CPrintPainter : public CLayoutPainter {
 public:
  // Draws on `page` (not owned) at `dpi` dots per inch.
  CPrintPainter(platform::Painter* page, const CLayerServices* layers, int dpi, bool monochrome, bool use_hatch);
  ~CPrintPainter() override;

  // The hatch scale a printer of `dpi` gets (600 dpi: 80).
  static int HatchScale10(int dpi) { return dpi * 10 / 75; }

  void SelectLayer(const LayDrawInfo& record, int brush_x, int brush_y, bool selected_pass) override;
  void SelectSystemPen(bool highlight) override;
  void DrawImage(int x, int y, int width, int height, const CInstanceImage& image) override;
  void Rectangle(const LayDrawInfo& record, int x1, int y1, int x2, int y2) override;
  void Polygon(const LayDrawInfo& record, const platform::PixPoint* points, int count) override;
  platform::Painter* Surface() const override { return page_; }

  // The drawer whose mapping the page uses (not owned); null until set.
  void SetPageDrawer(CCellDrawer* drawer) { page_drawer_ = drawer; }
  CCellDrawer* PageDrawer() const { return page_drawer_; }

 private:
  // The record as paper shows it.
  LayDrawInfo Printed(const LayDrawInfo& record) const;
  // The hatch plug-in's fill in the current pen; false when the layer has no plug-in that draws.
  bool HatchFill(const LayDrawInfo& record, const std::function<void(platform::Painter&)>& hatch);
  void SetBindingScales(int scale10);

  platform::Painter* page_;
  CCellDrawer* page_drawer_ = nullptr;
  int scale10_;
  bool monochrome_;
  bool use_hatch_;
};
