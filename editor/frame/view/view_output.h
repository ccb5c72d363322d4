#pragma once
// A cell window's picture drawn again from the layout: for Create Bitmap at the window's own mapping
// by the capture painter, and for a printed page at the page's mapping by a drawer of its own, so the
// window's mapping, picture cache and back buffer are never touched by a print.

#include <memory>
#include <string>

#include "editor/commands/view_output.h"
#include "editor/frame/drawing/cell_drawer.h"
#include "editor/frame/drawing/print_options.h"
#include "editor/frame/view/view_geometry.h"
#include "geometry/clip_rect.h"
#include "platform/base/painter.h"

class CCellView;
class CLayoutPainter;
struct PrintPageMetrics;

// The picture of the window (area mode 1: the world rectangle `area`, clipped to the window) drawn by
// the capture painter with the choices (no tool feedback), and in *pixels the window rectangle it
// shows. Empty, with the message in *error, when there is no cell, no picture to draw on yet, or the
// area lies outside the window.
platform::Bitmap DrawViewCapture(CCellView& view, const BitmapCaptureChoices& choices, int area_mode, const Rect& area,
                                 platform::PixRect* pixels, std::string* error);
// The same picture left on the painter it was drawn on, *pixels its rectangle there (a file can be
// written from it without a copy of the picture); null with the message in *error.
std::unique_ptr<platform::Painter> DrawViewCapturePicture(CCellView& view, const BitmapCaptureChoices& choices,
                                                          int area_mode, const Rect& area, platform::PixRect* pixels,
                                                          std::string* error);

// The view seen through one printed page: its cell, level, edit-in-place state and settings, mapped so
// that `tile` spans the page's width; the page's rows from `band_top` are drawn (a band of the page).
class CPageView : public CDrawHost, public CDbCellView {
 public:
  CPageView(const CCellView& view, const Rect& tile, int32_t page_width, int32_t page_height);
  ~CPageView() override;
  // Rows band_top .. band_top + band_height of the page are drawn, at the band's (0, 0).
  void SetBand(int32_t band_top, int32_t band_height);
  CCellDrawer& Drawer() { return *drawer_; }
  const ViewMapping& Mapping() const { return map_; }

  // CDrawHost
  const CDbCellView& MappingView() const override { return *this; }
  const CEditorSettings* EditorSettings() const override;
  const CLayerServices* Layers() const override;
  CProject* Project() const override;
  CCell* TopCell() const override;
  Rect ViewArea() const override { return map_.area; }
  int32_t ClientWidth() const override { return width_; }
  int32_t ClientHeight() const override { return band_height_; }
  int ViewLevel() const override;
  int ViewEditMode() const override;
  int EditLevelCount() const override;
  bool IsEditPath(const std::vector<int32_t>& path) const override;
  bool EditStackHasCell(const std::string& name) const override;
  const CTransform& EditTransform() const override;
  Point ReferencePoint() const override;
  platform::PixPoint BrushOrigin() const override { return {0, 0}; }

  // CDbView / CDbCellView
  const CDbSettings* Settings() const override;
  double PixelsPerUnit() const override { return map_.pixels_per_unit; }
  int64_t ScrollX() const override { return map_.origin_x; }
  int64_t ScrollY() const override { return map_.origin_y; }
  Rect DeviceClipRect() const override;
  CClipContext& ClipContext() const override { return clip_; }
  double DisplayAngle() const override;
  int DisplayLevel() const override { return ViewLevel(); }
  int32_t AreaWidth() const override { return width_; }
  int32_t AreaHeight() const override { return band_height_; }

 private:
  const CCellView& view_;
  Rect tile_;
  int32_t width_, height_;
  int32_t band_height_;
  ViewMapping map_;
  mutable CClipContext clip_;
  std::unique_ptr<CCellDrawer> drawer_;
};

// One band of a printed page: the frame and title block (when the band reaches them), then the page's
// tile of the top cell through the print painter. `now` dates a "Date" row.
void DrawPrintedBand(CCellView& view, platform::Painter& band, const PrintPageMetrics& page, const Rect& tile,
                     const PrintOptions& options, int32_t band_top, std::time_t now);
