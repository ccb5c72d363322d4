/*
 * Draws a cell window's layout a second time, into an off-screen picture at the window's mapping
 * or into one band of a printed page at the page's mapping. The capture path works out a pixel
 * rectangle, maps it back to world coordinates, then draws cell, errors and rulers in that order.
 * The print path puts a CPageView between drawer and window: it answers cell, level and edit-state
 * questions from the window's view but supplies its own mapping, which SetBand moves to the band
 * being drawn.
 */
#include "editor/frame/view/view_output.h"

#include <algorithm>

#include "editor/database/cell.h"
#include "editor/frame/drawing/layout_painter.h"
#include "editor/frame/drawing/print_painter.h"
#include "editor/frame/drawing/printed_page.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/ruler_canvas.h"
#include "platform/base/abort_flag.h"

namespace {
// Hatch origins beyond this stay far outside any picture.
constexpr int64_t kPixelLimit = int64_t(1) << 30;

// The clamp works on 64 bits before the narrowing, so an origin of 5,000,000,000 becomes
// 1,073,741,824 instead of wrapping to an unrelated int.
int HatchCoordinate(int64_t v) { return int(std::clamp<int64_t>(v, -kPixelLimit, kPixelLimit)); }

}  // namespace

platform::Bitmap DrawViewCapture(CCellView& view, const BitmapCaptureChoices& choices, int area_mode, const Rect& area,
                                 platform::PixRect* pixels, std::string* error) {
  const std::unique_ptr<platform::Painter> picture = DrawViewCapturePicture(view, choices, area_mode, area, pixels, error);
  // The rectangle is read only after the call above has filled it. On failure the empty bitmap
  // goes back and the message is already in *error.
  return picture ? picture->GrabBitmap(*pixels) : platform::Bitmap();
}

std::unique_ptr<platform::Painter> DrawViewCapturePicture(CCellView& view, const BitmapCaptureChoices& choices,
                                                          int area_mode, const Rect& area, platform::PixRect* pixels,
                                                          std::string* error) {
  const ViewMapping& map = view.Mapping();
  const platform::PixRect client{0, 0, view.ClientWidthPx(), view.ClientHeightPx()};
  platform::PixRect rect = client;
  if (area_mode == 1) {
    const Rect a = NormalizedRect(area);
    // Right and bottom are exclusive, hence the + 1: corners at pixels 10 and 20 give 10..21, and
    // an area of zero size still covers one pixel.
    rect = platform::PixRect{map.ToPixelX(a.left), map.ToPixelY(a.top), map.ToPixelX(a.right) + 1,
                             map.ToPixelY(a.bottom) + 1}
               .Intersected(client);
  }
  *pixels = rect;
  CCell* cell = view.TopCell();
  if (!cell || !view.LayerServices()) {
    *error = "ERROR>  No cell is opened.\r\n";
    return nullptr;
  }
  // Clipping to the client area leaves nothing when the asked area misses the window.
  if (rect.IsEmpty()) {
    *error = "ERROR>  The capture area lies outside the window: nothing is captured.\r\n";
    return nullptr;
  }
  // The far corner is one pixel past the last one drawn, so the world rectangle covers that last
  // pixel in full. Pixel rows run down while world y runs up, so the corners need normalizing.
  const Point a = map.ToWorld(rect.left, rect.top), b = map.ToWorld(rect.right, rect.bottom);
  const Rect world = NormalizedRect({a.x, a.y, b.x, b.y});
  if (cell->HasFlags(kCellSwapped)) cell->LoadKeeping(cell);
  // Only the rectangle is drawn, at its window place, in a picture reaching to its far corner.
  std::unique_ptr<platform::Painter> target =
      view.BackBuffer() ? view.BackBuffer()->CreateCompatible(rect.right, rect.bottom) : nullptr;
  // The picture starts at the window's (0, 0) and ends at the rectangle's far corner: a rectangle
  // 100..300 by 50..200 needs 300 by 200 pixels, and window coordinates then apply without an
  // offset.
  if (!target) {
    *error = "ERROR>  The window has no picture to capture yet.\r\n";
    return nullptr;
  }
  {
    // The inner scope ends this painter before the rulers are drawn straight onto the same target.
    CCapturePainter painter(target.get(), rect, view.LayerServices(), choices.background != 0, choices.fill != 0,
                            choices.line_colour != 0);
    painter.SetHatchOrigin(HatchCoordinate(-map.origin_x), HatchCoordinate(map.origin_y));
    // Only edit mode 2 hands over the view's edit transform. DrawPrintedBand makes the same
    // choice, so a change here belongs there too.
    view.Drawer().DrawCell(painter, cell, world, 0, view.ViewEditMode() == 2 ? view.EditTransform() : CTransform(),
                           false, false);
    if (choices.errors && view.MarkSource()) {
      view.MarkSource()->DrawVerificationErrors(painter, world);
      view.MarkSource()->DrawRealTimeDrcErrors(painter, world);
    }
  }
  if (choices.rulers) {
    // The rulers bypass the capture painter, so the target itself is clipped to the rectangle, and
    // the clip is lifted before the picture goes to the caller.
    target->ClipRect(rect, platform::ClipMode::kReplace);
    view.Rulers().Draw(*target);
    target->ResetClip();
  }
  return target;
}

// --- a printed page ---

CPageView::CPageView(const CCellView& view, const Rect& tile, int32_t page_width, int32_t page_height)
    : view_(view), tile_(NormalizedRect(tile)), width_(std::max(page_width, 1)), height_(std::max(page_height, 1)),
      band_height_(height_), drawer_(std::make_unique<CCellDrawer>(this)) {
  // Subtracting as doubles keeps a very wide tile from overflowing 32 bits, and the floor of 1
  // prevents a division by zero. The scale comes from the width alone: 2000 pixels over 1000 units
  // give 2 pixels per unit.
  const double tile_width = std::max(1.0, double(tile_.right) - double(tile_.left));
  map_.pixels_per_unit = double(width_) / tile_width;
  map_.units_per_pixel = 1.0 / map_.pixels_per_unit;
  SetBand(0, height_);
}

CPageView::~CPageView() = default;

// Only the vertical part of the mapping depends on the band. With 0.5 units per pixel and a tile
// top of 1000, rows 200 to 300 show world y from 850 to 900.
void CPageView::SetBand(int32_t band_top, int32_t band_height) {
  band_height_ = std::max(band_height, 1);
  const double upp = map_.units_per_pixel;
  map_.area = {tile_.left, SaturateToInt32(RoundToInt(tile_.top - (band_top + band_height_) * upp)),
               SaturateToInt32(RoundToInt(tile_.left + width_ * upp)),
               SaturateToInt32(RoundToInt(tile_.top - band_top * upp))};
  map_.origin_x = RoundToInt(double(tile_.left) * map_.pixels_per_unit);
  // Taking band_top off makes the band's first row pixel 0. In the same example the origin is 2000
  // - 200 = 1800, and world y 900 lands at 1800 - 900 * 2 = 0.
  map_.origin_y = RoundToInt(double(tile_.top) * map_.pixels_per_unit) - band_top;
}

const CEditorSettings* CPageView::EditorSettings() const { return view_.EditorSettings(); }
const CLayerServices* CPageView::Layers() const { return view_.LayerServices(); }
CProject* CPageView::Project() const {
  CCell* top = view_.TopCell();
  return top ? top->GetProject() : nullptr;
}
CCell* CPageView::TopCell() const { return view_.TopCell(); }
int CPageView::ViewLevel() const { return view_.ViewLevel(); }
int CPageView::ViewEditMode() const { return view_.ViewEditMode(); }
int CPageView::EditLevelCount() const { return view_.EditInPlace().GetLevelCount(); }
bool CPageView::IsEditPath(const std::vector<int32_t>& path) const {
  if (!view_.EditInPlace().IsActive()) return false;
  IdArray ids;
  for (int32_t id : path) ids.Add(id);
  return view_.EditInPlace().ContainsPath(ids) != 0;
}
bool CPageView::EditStackHasCell(const std::string& name) const { return view_.EditInPlace().ContainsName(name) != 0; }
const CTransform& CPageView::EditTransform() const { return view_.EditTransform(); }
Point CPageView::ReferencePoint() const { return view_.GetReferencePoint(); }
const CDbSettings* CPageView::Settings() const { return view_.Settings(); }
// Rows count from the band's own top, not the page's, because origin_y already contains the shift.
Rect CPageView::DeviceClipRect() const { return {0, 0, width_, band_height_}; }
double CPageView::DisplayAngle() const { return view_.DisplayAngle(); }

void DrawPrintedBand(CCellView& view, platform::Painter& band, const PrintPageMetrics& page, const Rect& tile,
                     const PrintOptions& options, int32_t band_top, std::time_t now) {
  CCell* cell = view.TopCell();
  // Without a cell the band stays untouched: not even the frame is drawn.
  if (!cell) return;
  if (cell->HasFlags(kCellSwapped)) cell->LoadKeeping(cell);
  DrawFrameAndTitle(band, page, options, cell->GetName(), now, band_top);
  // Esc stops this page's drawing; the job goes on with the next page.
  platform::CAbortWatch watch;
  CPageView page_view(view, tile, page.width, page.height);
  page_view.SetBand(band_top, band.Bounds().Height());
  CPrintPainter painter(&band, view.LayerServices(), page.dpi_x, page.colors <= 2, options.use_hatch != 0);
  const ViewMapping& map = page_view.Mapping();
  // Band_top is already part of origin_y, so the hatch origin moves with each band and patterns
  // continue across the joins.
  painter.SetHatchOrigin(HatchCoordinate(-map.origin_x), HatchCoordinate(map.origin_y));
  page_view.Drawer().DrawCell(painter, cell, map.area, 0,
                              view.ViewEditMode() == 2 ? view.EditTransform() : CTransform(), false, false);
  // The errors and rulers of the window, at the page's mapping.
  if (CViewMarkSource* marks = view.MarkSource(); marks && !platform::PollAbort()) {
    painter.SetPageDrawer(&page_view.Drawer());
    marks->DrawVerificationErrors(painter, map.area);
    marks->DrawRealTimeDrcErrors(painter, map.area);
  }
  // The canvas starts with the window's values, then takes the page's mapping and size. It keeps a
  // pointer to the mapping inside page_view, which must outlive it.
  RulerCanvas canvas = RulerCanvasOf(view);
  canvas.map = &map;
  canvas.width = page.width;
  canvas.height = band.Bounds().Height();
  // An abort seen here leaves the rulers out, as the test above does for the errors; the frame is
  // already on the band by then.
  if (!platform::PollAbort()) DrawRulersOnCanvas(view, canvas, band);
}
