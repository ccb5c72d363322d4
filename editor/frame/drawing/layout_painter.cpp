/*
 * Turns layer records and view-pixel geometry into calls on a drawing surface, keeping its own
 * copy of the brush, text and background colours so that they can be put back. A caller selects a
 * layer or a system pen, hands over shapes, then calls RestoreTools, which pops what the selection
 * pushed on saved_. A shape is filled first, by stipple passes or by a hatch plug-in, and outlined
 * on top. The image painter runs the shared code on its colour surface and repeats the geometry in
 * black on its mask, so both surfaces must keep matching state and position.
 */
#include "editor/frame/drawing/layout_painter.h"

#include <algorithm>

#include "editor/database/instance.h"
#include "editor/technology/hatch_module.h"

namespace {

using platform::Brush;
using platform::BrushStyle;
using platform::Color;
using platform::Pen;
using platform::PenStyle;
using platform::PixPoint;
using platform::PixRect;
using platform::PixSegment;
using platform::RasterOp;

constexpr Pen kNullPen{PenStyle::kNull, 0, 0, false};
constexpr Color kBlack = 0, kWhite = 0xffffff;

Brush NullBrush() { return Brush{BrushStyle::kNull, 0, {}}; }

// Style and width are kept, so that a line covers the same pixels on the mask as the given pen
// covers on the colour image.
Pen Blackened(Pen pen) {
  pen.color = kBlack;
  return pen;
}

std::vector<HatchPoint> ToHatch(const std::vector<PixPoint>& pts) {
  std::vector<HatchPoint> out(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) out[i] = {pts[i].x, pts[i].y};
  return out;
}

}  // namespace

// --- CLayoutPainter: the screen painter's behaviour on Surface() ---

void CLayoutPainter::SelectLayer(const LayDrawInfo& record, int brush_x, int brush_y, bool selected_pass) {
  platform::Painter* s = Surface();
  if (!s) return;
  // The pen is read from the surface, while brush and text colour come from the members that
  // SetBrush and SetText keep current. Each selection pushes one entry and RestoreTools pops one,
  // so the calls must be paired.
  saved_.push_back({s->CurrentPen(), brush_, text_});
  selected_ = selected_pass;
  hatch_mode_ = record.hatch_mode != 0;
  has_centre_ = false;
  if (selected_pass) {
    s->SetPen(record.line_pen_sel);
  } else {
    // In hatch mode the current pen is the one the plug-in draws its lines with. The outline pen
    // is kept aside in centre_pen_ for the lines of paths; Outline takes it from the record.
    if (hatch_mode_) {
      s->SetPen(record.fill_pen);
      centre_pen_ = record.line_pen;
      has_centre_ = true;
    } else {
      s->SetPen(record.line_pen);
    }
    if (record.filled) {
      s->SetBrushOrigin(brush_x, brush_y);
      SetBrush(*s, record.fill_brush);
    }
  }
  // The text colour is the layer's fill colour even on a selected pass, which is why SetPixel
  // reads the pen's colour there.
  SetText(*s, record.fill_color);
}

void CLayoutPainter::SelectSystemPen(bool highlight) {
  platform::Painter* s = Surface();
  if (!s || !layers_) return;
  const int kind = highlight ? kSysInstanceSelect : kSysCellbound;
  const Pen* pen = layers_->GetSystemPen(kind);
  if (!pen) return;
  saved_.push_back({s->CurrentPen(), brush_, text_});
  s->SetPen(*pen);
  SetText(*s, layers_->GetSystemColor(kind));
}

// Goes back one selection and does nothing on an empty stack. selected_ and hatch_mode_ keep the
// values of the last SelectLayer, so clearing has_centre_ is what keeps that layer's centre pen
// off later path lines.
void CLayoutPainter::RestoreTools() {
  platform::Painter* s = Surface();
  if (!s || saved_.empty()) return;
  const Saved back = saved_.back();
  saved_.pop_back();
  s->SetPen(back.pen);
  SetBrush(*s, back.brush);
  SetText(*s, back.text);
  has_centre_ = false;
}

// Lasting brush changes go through here, so that brush_ tells what the surface holds. FillShape
// and Outline set a brush on the surface directly for a short while and use brush_ to put the old
// one back.
void CLayoutPainter::SetBrush(platform::Painter& s, const Brush& brush) {
  brush_ = brush;
  s.SetBrush(brush);
}

void CLayoutPainter::SetText(platform::Painter& s, Color c) {
  text_ = c;
  s.SetTextColor(c);
}

// Sets up a pass in which black ink clears pixels and white leaves them as they are. There is one
// save slot, so on and off must alternate: a second call with true would save the mask state over
// the real one.
void CLayoutPainter::SetMaskPass(bool on) {
  platform::Painter* s = Surface();
  if (!s) return;
  if (on) {
    mask_save_ = {text_, background_, s->CurrentRasterOp(), s->CurrentPen()};
    s->SetTextColor(kBlack);
    s->SetBackgroundColor(kWhite);
    s->SetRasterOp(RasterOp::kMask);
    s->SetPen(kNullPen);
  } else {
    s->SetTextColor(mask_save_.text);
    s->SetBackgroundColor(mask_save_.background);
    s->SetRasterOp(mask_save_.op);
    s->SetPen(mask_save_.pen);
  }
}

// The mode tested is that of the last SelectLayer, not record.hatch_mode, so a shape must be drawn
// while its own record is selected.
bool CLayoutPainter::FillsHatched(const LayDrawInfo& record) const {
  // A layer whose pattern has no plug-in keeps its stipple in hatch mode rather than losing its fill.
  return hatch_mode_ && record.hatch && record.hatch->Draws();
}

void CLayoutPainter::FillShape(platform::Painter& s, const LayDrawInfo& record, const std::function<void()>& shape,
                               const std::function<void(platform::Painter&)>& hatch) {
  if (FillsHatched(record)) {
    // The mask pass of a hatch draws with the null pen, so only the colour pass is made.
    record.hatch->SetScale10(10);
    // The origin is converted to surface pixels, so that the hatch lines of separate shapes fall
    // on one grid: hatch_x_ 130 with shift_x_ 100 gives 30. The plug-in is reached through a
    // pointer in the record and outlives this call, so its old origin is put back.
    const HatchOrigin old = record.hatch->SetOrigin({hatch_x_ - shift_x_, hatch_y_ - shift_y_});
    const Brush brush = brush_;
    s.SetBrush(NullBrush());
    hatch(s);
    s.SetBrush(brush);
    record.hatch->SetOrigin(old);
    return;
  }
  if (record.fill_brush.style == BrushStyle::kNull) return;
  const Brush before = brush_;
  s.SetBrush(record.fill_brush);
  // This pass clears the ink pixels to black. Without it the merge would mix colours: 0xff0000
  // ORed into 0x00ff00 gives 0xffff00, but into the cleared pixel 0xff0000.
  SetMaskPass(true);
  shape();
  SetMaskPass(false);
  const RasterOp op = s.CurrentRasterOp();
  const Pen pen = s.CurrentPen();
  s.SetRasterOp(RasterOp::kMerge);
  s.SetPen(kNullPen);
  shape();
  s.SetRasterOp(op);
  s.SetPen(pen);
  s.SetBrush(before);
}

void CLayoutPainter::Rectangle(const LayDrawInfo& record, int x1, int y1, int x2, int y2) {
  platform::Painter* s = Surface();
  if (!s) return;
  ++items_;
  // Sorting lets the caller give two opposite corners in either order. Both corner pixels belong
  // to the shape while the surface's rectangle ends before its right and bottom, hence the +1:
  // (14, 22) and (10, 20) without a shift give {10, 20, 15, 23}.
  const PixPoint a = Shifted(std::min(x1, x2), std::min(y1, y2)), b = Shifted(std::max(x1, x2), std::max(y1, y2));
  const PixRect r{a.x, a.y, b.x + 1, b.y + 1};
  if (record.filled && !selected_)
    FillShape(*s, record, [&] { s->Rectangle(r); },
              [&](platform::Painter& on) { record.hatch->Rectangle(on, r.left, r.top, r.right, r.bottom); });
  Outline(*s, record, [&] { s->Rectangle(r); });
}

void CLayoutPainter::Polygon(const LayDrawInfo& record, const PixPoint* points, int count) {
  platform::Painter* s = Surface();
  if (!s || count < 1) return;
  ++items_;
  std::vector<PixPoint> pts(points, points + count);
  for (PixPoint& p : pts) p = Shifted(p.x, p.y);
  if (record.filled && !selected_)
    FillShape(*s, record, [&] { s->Polygon(pts); },
              [&](platform::Painter& on) {
                const std::vector<HatchPoint> h = ToHatch(pts);
                record.hatch->Polygon(on, h.data(), int32_t(h.size()));
              });
  Outline(*s, record, [&] { s->Polygon(pts); });
}

// Runs after the fill, which would otherwise cover the edge. On an unselected hatch pass the
// current pen is the fill pen, so the outline pen is borrowed from the record and the fill pen put
// back for the next shape's hatch. The null brush leaves the inside untouched.
void CLayoutPainter::Outline(platform::Painter& s, const LayDrawInfo& record, const std::function<void()>& shape) {
  const Brush before = brush_;
  s.SetBrush(NullBrush());
  if (hatch_mode_) {
    const Pen pen = s.CurrentPen();
    s.SetPen(selected_ ? record.line_pen_sel : record.line_pen);
    shape();
    s.SetPen(pen);
  } else {
    shape();
  }
  s.SetBrush(before);
}

void CLayoutPainter::WithLinePen(platform::Painter& s, const std::function<void()>& line) {
  if (!CentrePenApplies()) {
    line();
    return;
  }
  const Pen pen = s.CurrentPen();
  s.SetPen(centre_pen_);
  line();
  s.SetPen(pen);
}

void CLayoutPainter::Polyline(const PixPoint* points, int count) {
  platform::Painter* s = Surface();
  if (!s || count < 2) return;
  ++items_;
  std::vector<PixPoint> pts(points, points + count);
  for (PixPoint& p : pts) p = Shifted(p.x, p.y);
  WithLinePen(*s, [&] { s->Polyline(pts); });
}

void CLayoutPainter::MoveTo(int x, int y) {
  if (platform::Painter* s = Surface()) {
    const PixPoint p = Shifted(x, y);
    s->MoveTo(p.x, p.y);
  }
}

void CLayoutPainter::LineTo(int x, int y) {
  platform::Painter* s = Surface();
  if (!s) return;
  ++items_;
  const PixPoint p = Shifted(x, y);
  WithLinePen(*s, [&] { s->LineTo(p.x, p.y); });
}

void CLayoutPainter::Segments(const std::vector<PixSegment>& segments) {
  platform::Painter* s = Surface();
  if (!s || segments.empty()) return;
  items_ += int64_t(segments.size());
  const std::vector<PixSegment>* on = &segments;
  // Without a shift the caller's list is used as it stands. Otherwise the result goes into a
  // member, whose storage later calls can reuse.
  if (shift_x_ != 0 || shift_y_ != 0) {
    segments_.resize(segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
      segments_[i] = {Shifted(segments[i].a.x, segments[i].a.y), Shifted(segments[i].b.x, segments[i].b.y)};
    on = &segments_;
  }
  WithLinePen(*s, [&] { s->Segments(*on); });
}

Pen CLayoutPainter::NamePen() { return Pen{PenStyle::kSolid, 1, InstanceNameColor().color, false}; }

void CLayoutPainter::NameLineTo(const PixPoint& at) {
  platform::Painter* s = Surface();
  if (!s) return;
  // On a path in hatch mode the centre pen wins over the name colour. LineTo counts the item
  // itself, so this branch returns before the count below.
  if (CentrePenApplies()) {
    LineTo(at);
    return;
  }
  ++items_;
  const Pen pen = s->CurrentPen();
  s->SetPen(NamePen());
  const PixPoint p = Shifted(at.x, at.y);
  s->LineTo(p.x, p.y);
  s->SetPen(pen);
}

void CLayoutPainter::SetPixel(int x, int y) {
  platform::Painter* s = Surface();
  if (!s) return;
  ++items_;
  const Color c = CentrePenApplies() ? centre_pen_.color : selected_ ? s->CurrentPen().color : text_;
  s->SetPixel(x - shift_x_, y - shift_y_, c);
}

void CLayoutPainter::DrawImage(int x, int y, int /*width*/, int /*height*/, const CInstanceImage& image) {
  platform::Painter* s = Surface();
  if (!s) return;
  ++items_;
  const PixPoint p = Shifted(x, y);
  s->DrawMaskedBitmap(p.x, p.y, image.colour, image.mask);
}

void CLayoutPainter::StrokeOnSurfaces(bool names, const std::function<void(platform::Painter*, int, int)>& draw) {
  platform::Painter* s = Surface();
  if (!s) return;
  ++items_;
  const Pen pen = s->CurrentPen();
  if (CentrePenApplies())
    s->SetPen(centre_pen_);
  else if (names)
    s->SetPen(NamePen());
  // The drawer works on the surface directly and bypasses Shifted, so it gets the shift as an
  // offset to add: with shift_x_ 100 it is -100, and view pixel 130 lands on 30.
  draw(s, -shift_x_, -shift_y_);
  s->SetPen(pen);
}

// --- CScreenPainter ---

CScreenPainter::CScreenPainter(platform::Painter* target, const PixRect& clip, const CLayerServices* layers)
    : CLayoutPainter(layers), target_(layers ? target : nullptr) {
  if (target_) Begin(clip, layers->GetSystemColor(kSysBackground));
}

CScreenPainter::CScreenPainter(platform::Painter* target, const PixRect& clip, const CLayerServices* layers,
                               Color background)
    : CLayoutPainter(layers), target_(layers ? target : nullptr) {
  if (target_) Begin(clip, background);
}

CScreenPainter::~CScreenPainter() = default;

// Gives the target a known state, whatever clip, pen or raster operation earlier drawing left on
// it. The copy operation must be set before FillRect, or the background could be combined with the
// old pixels.
void CScreenPainter::Begin(const PixRect& clip, Color background) {
  platform::Painter& s = *target_;
  s.ResetClip();
  s.ClipRect(clip, platform::ClipMode::kReplace);
  s.SetRasterOp(RasterOp::kCopy);
  s.FillRect(clip, Brush{BrushStyle::kSolid, background, {}});
  s.SetPen(kNullPen);
  s.SetFillMode(platform::FillMode::kWinding);
  s.SetBackgroundOpaque(false);
  SetText(s, kWhite);
  s.SetBackgroundColor(kBlack);
  background_ = kBlack;
  SetBrush(s, NullBrush());
}

// --- CCapturePainter ---

CCapturePainter::CCapturePainter(platform::Painter* target, const PixRect& clip, const CLayerServices* layers,
                                 bool background, bool fill, bool line_colour)
    : CScreenPainter(target, clip, layers, background && layers ? layers->GetSystemColor(kSysBackground) : kWhite),
      fill_(fill), line_colour_(line_colour) {}

void CCapturePainter::SelectLayer(const LayDrawInfo& record, int brush_x, int brush_y, bool selected_pass) {
  if (line_colour_) {
    CLayoutPainter::SelectLayer(record, brush_x, brush_y, selected_pass);
    return;
  }
  LayDrawInfo black = record;
  black.line_pen = black.line_pen_sel = black.fill_pen = Pen{PenStyle::kSolid, 1, kBlack, false};
  CLayoutPainter::SelectLayer(black, brush_x, brush_y, selected_pass);
  // The base may have switched the centre pen on. With it off, path lines use the current black
  // pen and SetPixel falls back to text_, the layer's fill colour.
  has_centre_ = false;
}

void CCapturePainter::SelectSystemPen(bool highlight) {
  platform::Painter* s = Surface();
  if (line_colour_ || !s || !layers_) {
    CLayoutPainter::SelectSystemPen(highlight);
    return;
  }
  saved_.push_back({s->CurrentPen(), brush_, text_});
  s->SetPen(Pen{PenStyle::kSolid, 1, kBlack, false});
  SetText(*s, layers_->GetSystemColor(highlight ? kSysInstanceSelect : kSysCellbound));
}

LayDrawInfo CCapturePainter::Adjusted(const LayDrawInfo& record) const {
  LayDrawInfo r = record;
  if (!fill_) r.filled = 0;
  return r;
}

void CCapturePainter::Rectangle(const LayDrawInfo& record, int x1, int y1, int x2, int y2) {
  if (fill_) {
    CLayoutPainter::Rectangle(record, x1, y1, x2, y2);
    return;
  }
  CLayoutPainter::Rectangle(Adjusted(record), x1, y1, x2, y2);
}

void CCapturePainter::Polygon(const LayDrawInfo& record, const PixPoint* points, int count) {
  if (fill_) {
    CLayoutPainter::Polygon(record, points, count);
    return;
  }
  CLayoutPainter::Polygon(Adjusted(record), points, count);
}

void CCapturePainter::SetPixel(int x, int y) {
  platform::Painter* s = Surface();
  if (!s) return;
  ++items_;
  s->SetPixel(x - shift_x_, y - shift_y_, CentrePenApplies() ? centre_pen_.color : text_);
}

// --- CImagePainter ---

CImagePainter::CImagePainter(const platform::Painter* target, int width, int height, int origin_x, int origin_y,
                             const CLayerServices* layers)
    : CLayoutPainter(layers), width_(width), height_(height) {
  if (!target || !layers || width <= 0 || height <= 0) return;
  colour_ = target->CreateCompatible(width, height);
  mask_ = target->CreateCompatible(width, height);
  // The surfaces exist as a pair or not at all: the other methods test colour_ alone and then use
  // mask_, so a colour image without a mask would lead to a null dereference.
  if (!colour_ || !mask_) {
    colour_.reset();
    mask_.reset();
    return;
  }
  shift_x_ = origin_x;
  shift_y_ = origin_y;
  platform::Painter& c = *colour_;
  c.SetRasterOp(RasterOp::kCopy);
  c.FillRect({-1, -1, width + 1, height + 1}, Brush{BrushStyle::kSolid, kBlack, {}});
  c.SetPen(kNullPen);
  c.SetFillMode(platform::FillMode::kWinding);
  c.SetBackgroundOpaque(false);
  SetText(c, kWhite);
  c.SetBackgroundColor(kBlack);
  background_ = kBlack;
  SetBrush(c, NullBrush());
  platform::Painter& m = *mask_;
  m.SetRasterOp(RasterOp::kCopy);
  m.FillRect({0, 0, width, height}, Brush{BrushStyle::kSolid, kWhite, {}});
  m.SetFillMode(platform::FillMode::kWinding);
  m.SetBackgroundOpaque(false);
  // Ink is black on the mask, the gaps of a pattern keep what lies there.
  m.SetTextColor(kBlack);
  m.SetBackgroundColor(kWhite);
  m.SetPen(kNullPen);
  m.SetBrush(NullBrush());
}

CImagePainter::~CImagePainter() = default;

void CImagePainter::SelectLayer(const LayDrawInfo& record, int brush_x, int brush_y, bool selected_pass) {
  if (!colour_) return;
  // An image is stamped anywhere: its pattern phase is its own.
  (void)brush_x, (void)brush_y;
  // The pattern starts at the view's origin, which lies at minus the shift in this image: -100 for
  // an origin_x of 100. The mask gets the same brush origin below, so ink and coverage line up.
  CLayoutPainter::SelectLayer(record, -shift_x_, -shift_y_, selected_pass);
  mask_->SaveState();
  mask_->SetPen(Blackened(record.line_pen));
  if (!selected_pass && record.filled) {
    Brush b = record.fill_brush;
    b.color = kBlack;
    mask_->SetBrush(b);
    mask_->SetBrushOrigin(-shift_x_, -shift_y_);
  }
}

void CImagePainter::SelectSystemPen(bool highlight) {
  if (!colour_) return;
  const size_t before = saved_.size();
  CLayoutPainter::SelectSystemPen(highlight);
  // A kind without a pen pushed nothing. The mask must not be saved then either, or its saved
  // states would no longer match saved_ one for one.
  if (saved_.size() == before) return;
  SetBrush(*colour_, NullBrush());
  mask_->SaveState();
  mask_->SetPen(Blackened(colour_->CurrentPen()));
  mask_->SetBrush(NullBrush());
}

void CImagePainter::RestoreTools() {
  // The empty test stands before both restores, so the mask is not restored without a SaveState to
  // go with it.
  if (!colour_ || saved_.empty()) return;
  CLayoutPainter::RestoreTools();
  mask_->RestoreState();
}

void CImagePainter::DrawImage(int x, int y, int width, int height, const CInstanceImage& image) {
  if (!colour_) return;
  CLayoutPainter::DrawImage(x, y, width, height, image);
  const PixPoint p = Shifted(x, y);
  // ANDing in the picture's own mask adds its coverage: its black pixels turn black here, and its
  // white ones keep what is there.
  mask_->DrawBitmap(p.x, p.y, image.mask, RasterOp::kMask);
}

void CImagePainter::Rectangle(const LayDrawInfo& record, int x1, int y1, int x2, int y2) {
  if (!colour_) return;
  CLayoutPainter::Rectangle(record, x1, y1, x2, y2);
  const PixPoint a = Shifted(std::min(x1, x2), std::min(y1, y2)), b = Shifted(std::max(x1, x2), std::max(y1, y2));
  const PixRect r{a.x, a.y, b.x + 1, b.y + 1};
  MaskShape(record, [&] { mask_->Rectangle(r); },
            [&](platform::Painter& on) { record.hatch->Rectangle(on, r.left, r.top, r.right, r.bottom); });
}

void CImagePainter::Polygon(const LayDrawInfo& record, const PixPoint* points, int count) {
  if (!colour_ || count < 1) return;
  CLayoutPainter::Polygon(record, points, count);
  std::vector<PixPoint> pts(points, points + count);
  for (PixPoint& p : pts) p = Shifted(p.x, p.y);
  MaskShape(record, [&] { mask_->Polygon(pts); },
            [&](platform::Painter& on) {
              const std::vector<HatchPoint> h = ToHatch(pts);
              record.hatch->Polygon(on, h.data(), int32_t(h.size()));
            });
}

// Repeats on the mask what FillShape and Outline did on the colour surface, with the same tests,
// so that coverage matches the picture. It must run after the base call, which has set the hatch
// scale and left the selected pen current on colour_.
void CImagePainter::MaskShape(const LayDrawInfo& record, const std::function<void()>& shape,
                              const std::function<void(platform::Painter&)>& hatch) {
  platform::Painter& m = *mask_;
  if (record.filled && !selected_) {
    if (FillsHatched(record)) {
      const Pen pen = m.CurrentPen();
      m.SetPen(Pen{PenStyle::kSolid, 1, kBlack, false});
      const HatchOrigin old = record.hatch->SetOrigin({hatch_x_ - shift_x_, hatch_y_ - shift_y_});
      hatch(m);
      record.hatch->SetOrigin(old);
      m.SetPen(pen);
    } else if (record.fill_brush.style != BrushStyle::kNull) {
      Brush b = record.fill_brush;
      b.color = kBlack;
      const Pen pen = m.CurrentPen();
      // One pass is enough here: black ink ANDed in marks a pixel as covered, and there is no
      // colour to merge. The null pen leaves the edge to the outline step below.
      m.SetPen(kNullPen);
      m.SetBrush(b);
      m.SetRasterOp(RasterOp::kMask);
      shape();
      m.SetRasterOp(RasterOp::kCopy);
      m.SetPen(pen);
    }
  }
  m.SetBrush(NullBrush());
  const Pen pen = m.CurrentPen();
  m.SetPen(Blackened(hatch_mode_ ? (selected_ ? record.line_pen_sel : record.line_pen) : colour_->CurrentPen()));
  shape();
  m.SetPen(pen);
}

void CImagePainter::Polyline(const PixPoint* points, int count) {
  if (!colour_ || count < 2) return;
  CLayoutPainter::Polyline(points, count);
  std::vector<PixPoint> pts(points, points + count);
  for (PixPoint& p : pts) p = Shifted(p.x, p.y);
  mask_->Polyline(pts);
}

void CImagePainter::MoveTo(int x, int y) {
  if (!colour_) return;
  CLayoutPainter::MoveTo(x, y);
  const PixPoint p = Shifted(x, y);
  // Each surface has its own current position, so both must move, or the next LineTo would start
  // from different points.
  mask_->MoveTo(p.x, p.y);
}

void CImagePainter::LineTo(int x, int y) {
  if (!colour_) return;
  CLayoutPainter::LineTo(x, y);
  const PixPoint p = Shifted(x, y);
  mask_->LineTo(p.x, p.y);
}

void CImagePainter::NameLineTo(const PixPoint& at) {
  if (!colour_) return;
  // When the centre pen applies, the base call goes through the virtual LineTo and has already
  // drawn on the mask. The line below then ends where it starts.
  CLayoutPainter::NameLineTo(at);
  const PixPoint p = Shifted(at.x, at.y);
  mask_->LineTo(p.x, p.y);
}

void CImagePainter::Segments(const std::vector<PixSegment>& segments) {
  if (!colour_) return;
  CLayoutPainter::Segments(segments);
  shifted_.resize(segments.size());
  for (size_t i = 0; i < segments.size(); ++i)
    shifted_[i] = {Shifted(segments[i].a.x, segments[i].a.y), Shifted(segments[i].b.x, segments[i].b.y)};
  mask_->Segments(shifted_);
}

void CImagePainter::SetPixel(int x, int y) {
  if (!colour_) return;
  CLayoutPainter::SetPixel(x, y);
  mask_->SetPixel(x - shift_x_, y - shift_y_, kBlack);
}

void CImagePainter::StrokeOnSurfaces(bool names, const std::function<void(platform::Painter*, int, int)>& draw) {
  if (!colour_) return;
  CLayoutPainter::StrokeOnSurfaces(names, draw);
  // The callback runs a second time for the mask, so it must produce the same strokes on each
  // call.
  const Pen pen = mask_->CurrentPen();
  mask_->SetPen(Pen{PenStyle::kSolid, 1, kBlack, false});
  draw(mask_.get(), -shift_x_, -shift_y_);
  mask_->SetPen(pen);
}

// Both bitmaps are taken from the same rectangle, so a colour pixel and its mask pixel share
// coordinates. Without surfaces the image is returned as constructed.
CInstanceImage CImagePainter::TakeImage() const {
  CInstanceImage image;
  if (!colour_) return image;
  image.colour = colour_->GrabBitmap({0, 0, width_, height_});
  image.mask = mask_->GrabBitmap({0, 0, width_, height_});
  return image;
}
