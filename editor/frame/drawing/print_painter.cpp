/*
 * Adapts the layout painter to paper: records pass through Printed for their paper colours before
 * the base class draws with them, and with hatching on, the plug-in's lines go down before the
 * outline. The layers' hatch bindings are shared with other drawings, so the constructor sets
 * their scale, HatchFill sets it again before a fill, and the destructor puts 10 back. Without
 * layers page_ stays null and the shape calls return at once.
 */
#include "editor/frame/drawing/print_painter.h"

#include <algorithm>

#include "editor/technology/hatch_module.h"

using platform::Brush;
using platform::BrushStyle;
using platform::Color;
using platform::Pen;
using platform::PenStyle;
using platform::PixPoint;
using platform::PixRect;

namespace {

constexpr Color kBlack = 0, kWhite = 0xffffff;
constexpr Pen kBlackPen{PenStyle::kSolid, 1, kBlack, false};

Color OnPaper(Color c) { return (c & 0xffffff) == kWhite ? kBlack : c; }

}  // namespace

CPrintPainter::CPrintPainter(platform::Painter* page, const CLayerServices* layers, int dpi, bool monochrome,
                             bool use_hatch)
    : CLayoutPainter(layers), page_(layers ? page : nullptr), scale10_(HatchScale10(dpi)), monochrome_(monochrome),
      use_hatch_(use_hatch) {
  if (!page_) return;
  page_->SetPen(Pen{PenStyle::kNull, 0, 0, false});
  page_->SetFillMode(platform::FillMode::kWinding);
  page_->SetBackgroundOpaque(false);
  SetText(*page_, kWhite);
  page_->SetBackgroundColor(kBlack);
  background_ = kBlack;
  page_->SetRasterOp(platform::RasterOp::kCopy);
  SetBrush(*page_, Brush{BrushStyle::kNull, 0, {}});
  SetBindingScales(scale10_);
}

CPrintPainter::~CPrintPainter() {
  if (page_) SetBindingScales(10);
}

void CPrintPainter::SetBindingScales(int scale10) {
  if (!layers_) return;
  for (int i = 0; i < 256; ++i)
    if (const LayDrawInfo* d = layers_->GetLayerDisplay(i); d && d->hatch) d->hatch->SetScale10(scale10);
}

LayDrawInfo CPrintPainter::Printed(const LayDrawInfo& record) const {
  LayDrawInfo r = record;
  if (monochrome_) r.line_pen.color = kBlack;
  // Runs after the monochrome step and replaces the whole pen, so a white line loses its own width
  // and style too. The selected and fill pens are copied afterwards and so get the same result.
  if ((r.line_pen.color & 0xffffff) == kWhite) r.line_pen = kBlackPen;
  r.line_pen_sel = r.line_pen;
  r.fill_pen = r.line_pen;
  r.fill_color = OnPaper(r.fill_color);
  r.fill_brush.color = OnPaper(r.fill_brush.color);
  r.hatch_mode = 0;  // the plug-in fill is this painter's own
  return r;
}

void CPrintPainter::SelectLayer(const LayDrawInfo& record, int brush_x, int brush_y, bool /*selected_pass*/) {
  CLayoutPainter::SelectLayer(Printed(record), brush_x, brush_y, false);
}

void CPrintPainter::SelectSystemPen(bool /*highlight*/) {
  if (!page_) return;
  // The tools in use are pushed before the pen and text colour change, so that they can be put
  // back.
  saved_.push_back({page_->CurrentPen(), brush_, text_});
  page_->SetPen(kBlackPen);
  SetText(*page_, kBlack);
}

void CPrintPainter::DrawImage(int, int, int, int, const CInstanceImage&) {}

bool CPrintPainter::HatchFill(const LayDrawInfo& record, const std::function<void(platform::Painter&)>& hatch) {
  if (!record.hatch || !record.hatch->Draws()) return false;
  // Other drawings may have set the binding's scale since the painter began.
  record.hatch->SetScale10(scale10_);
  const HatchOrigin old = record.hatch->SetOrigin({hatch_x_, hatch_y_});
  // The null brush keeps closed shapes drawn by the plug-in from filling with the layer's stipple.
  // It is set on the page directly, so the inherited brush_ still names the brush to put back.
  const Brush brush = brush_;
  page_->SetBrush(Brush{BrushStyle::kNull, 0, {}});
  hatch(*page_);
  page_->SetBrush(brush);
  record.hatch->SetOrigin(old);
  return true;
}

void CPrintPainter::Rectangle(const LayDrawInfo& record, int x1, int y1, int x2, int y2) {
  if (!page_) return;
  LayDrawInfo r = Printed(record);
  if (use_hatch_ && r.filled) {
    // The corners may come in either order, and right and bottom lie one past the shape: x1 = 20
    // and x2 = 4 give left 4 and right 21.
    const PixRect box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    HatchFill(record, [&](platform::Painter& on) { record.hatch->Rectangle(on, box.left, box.top, box.right, box.bottom); });
    // Cleared even when HatchFill returned false, so the base class then draws the outline without
    // a stipple.
    r.filled = 0;
  }
  const bool selected = selected_;
  selected_ = false;  // selected objects fill like the others
  CLayoutPainter::Rectangle(r, x1, y1, x2, y2);
  selected_ = selected;
}

void CPrintPainter::Polygon(const LayDrawInfo& record, const PixPoint* points, int count) {
  if (!page_ || count < 1) return;
  LayDrawInfo r = Printed(record);
  if (use_hatch_ && r.filled) {
    HatchFill(record, [&](platform::Painter& on) {
      std::vector<HatchPoint> h(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) h[size_t(i)] = {points[i].x, points[i].y};
      record.hatch->Polygon(on, h.data(), count);
    });
    r.filled = 0;
  }
  // As in Rectangle, selected_ is off just for the base call and then put back, so the caller's
  // selection state survives the shape.
  const bool selected = selected_;
  selected_ = false;
  CLayoutPainter::Polygon(r, points, count);
  selected_ = selected;
}
