#include "editor/verification/verification_marks.h"

#include <algorithm>
#include <cstdlib>

#include "editor/database/label.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_rt_errors.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/drawing/cell_drawer.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/drawing/layout_painter.h"
#include "editor/frame/drawing/print_painter.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/abort_flag.h"
#include "platform/base/line_pixel_collector.h"

namespace {

// Labels up to this many pixels on a side are stamped; larger ones are stroked as they are (their
// strokes run long, and a stamp would hold every pixel of them).
constexpr int64_t kStampSide = 512;

// The errors' lines wait for one call of this many. Lines and labels are all drawn in the error colour
// and the same raster op, so the order they reach the picture in leaves its pixels as they are.
constexpr size_t kLineBatch = 4096;

}  // namespace

struct CVerificationMarkSource::ErrorLabel {
  int32_t text = -1;  // the list's text index, -1 for a text of no list
  const std::string* message = nullptr;
  Point origin;
  double magnification = 1;
  Rect box = kEmptyBox;  // the label's box at that size, empty when not known
};

void CVerificationMarkSource::DrawErrorLabel(CLayoutPainter& painter, CCellDrawer& drawer, const ErrorLabel& e) {
  const auto stroke_on = [&](CLayoutPainter& on) {
    CText label;
    label.SetText(e.message->c_str());
    label.SetOrigin(e.origin);
    CTransform placement;
    placement.Set(0, e.magnification, 1, e.origin.x, e.origin.y);
    label.SetPlacement(&placement);
    drawer.DrawOverlayLabel(on, label);
  };
  const bool small = e.text >= 0 && e.box.left <= e.box.right && e.box.bottom <= e.box.top &&
                     std::llabs(int64_t(drawer.PixelX(e.box.right)) - drawer.PixelX(e.box.left)) < kStampSide &&
                     std::llabs(int64_t(drawer.PixelY(e.box.top)) - drawer.PixelY(e.box.bottom)) < kStampSide;
  platform::Painter* surface = painter.Surface();
  if (!small || !surface || !view_->LayerServices()) {
    stroke_on(painter);
    return;
  }
  const platform::PixPoint at = drawer.ToPixel(e.origin);
  auto found = stamps_.find({e.text, e.magnification});
  if (found == stamps_.end()) {
    // The first label of its kind is drawn on a collector with the pen it would be drawn with here.
    platform::CLinePixelCollector collector(at);
    {
      CScreenPainter on_collector(&collector, collector.Bounds(), view_->LayerServices());
      collector.SetPen(surface->CurrentPen());
      stroke_on(on_collector);
    }
    if (!collector.Plain()) {
      stroke_on(painter);
      return;
    }
    found = stamps_.emplace(std::make_pair(e.text, e.magnification), collector.TakePixels()).first;
  }
  bool stroke = false;
  painter.StrokeOnSurfaces(false, [&](platform::Painter* dc, int dx, int dy) {
    const platform::Pen& pen = dc->CurrentPen();
    if (pen.style != platform::PenStyle::kSolid || pen.width > 1) {
      stroke = true;
      return;
    }
    stamped_.resize(found->second.size());
    for (size_t i = 0; i < stamped_.size(); ++i)
      stamped_[i] = {found->second[i].x + at.x + dx, found->second[i].y + at.y + dy};
    dc->PlotPixels(stamped_);
  });
  if (stroke) stroke_on(painter);
}

namespace {

// A printed page maps the world through its own drawer; everything else through the window's.
CCellDrawer& MappingOf(const CLayoutPainter& painter, CCellView& view) {
  if (const auto* page = dynamic_cast<const CPrintPainter*>(&painter); page && page->PageDrawer())
    return *page->PageDrawer();
  return view.Drawer();
}

// The error colour; white would vanish on paper and prints black, as the print painter's white inks do.
platform::Color ErrorColour(const platform::Painter& surface, const CCellDrawer& drawer) {
  const platform::Color chosen = drawer.SystemColour(kSysError);
  const bool paper = surface.Kind() == platform::DeviceKind::kPrinter;
  return paper && (chosen & 0xffffff) == platform::Rgb(255, 255, 255) ? platform::Rgb(0, 0, 0) : chosen;
}

}  // namespace

void CVerificationMarkSource::DrawLines(CLayoutPainter& painter, const platform::Pen& wide) {
  if (lines_.empty()) return;
  painter.Surface()->SetPen(wide);
  painter.Segments(lines_);
  lines_.clear();
}

void CVerificationMarkSource::FetchAhead(const CErrorList& list, size_t k) const {
  // The records found lie far apart in a large list, and the picture's own drawing has pushed them out
  // of the caches: each is asked for a few turns before it is read, its shapes and their points in
  // turn once it has come.
  const size_t count = found_.size();
  if (k + 12 < count) __builtin_prefetch(&list[found_[k + 12]]);
  if (k + 6 < count) __builtin_prefetch(list.Shapes(list[found_[k + 6]]).data());
  if (k + 3 < count)
    for (const ErrorShape& s : list.Shapes(list[found_[k + 3]])) __builtin_prefetch(list.ShapePoints(s));
}

void CVerificationMarkSource::DrawVerificationErrors(CLayoutPainter& painter, const Rect& world_clip) {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  const CErrorList* list = doc ? doc->GetErrorList() : nullptr;
  platform::Painter* surface = painter.Surface();
  if (!list || list->Empty() || !surface) return;
  CCellDrawer& drawer = MappingOf(painter, *view_);
  const platform::Color colour = ErrorColour(*surface, drawer);
  const platform::Pen wide{platform::PenStyle::kSolid, 3, colour, false};
  const platform::Pen thin{platform::PenStyle::kSolid, 1, colour, false};
  const int threshold = drawer.SlimSize();
  const bool messages = doc->GetShowErrorMessages() != 0;
  const platform::Pen before = surface->CurrentPen();
  stamps_.clear();
  list->Query(world_clip, &found_);
  const size_t count = found_.size();
  for (size_t k = 0; k < count; ++k) {
    FetchAhead(*list, k);
    const ErrorRecord& r = (*list)[found_[k]];
    if (!r.enabled) continue;
    if (platform::PollAbort()) break;
    if (!r.shown) continue;
    const int64_t w = std::llabs(int64_t(drawer.PixelX(r.box.right)) - drawer.PixelX(r.box.left));
    const int64_t h = std::llabs(int64_t(drawer.PixelY(r.box.top)) - drawer.PixelY(r.box.bottom));
    if (w <= threshold && h <= threshold) continue;
    // Open lists first, then the closed ones, each in file order.
    for (int pass = 0; pass < 2; ++pass)
      for (const ErrorShape& s : list->Shapes(r)) {
        if (s.closed != (pass == 1) || s.count == 0) continue;
        const Point* pts = list->ShapePoints(s);
        platform::PixPoint from = drawer.ToPixel(pts[0]);
        for (uint32_t i = 1; i < s.count; ++i) {
          const platform::PixPoint to = drawer.ToPixel(pts[i]);
          lines_.push_back({from, to});
          from = to;
        }
      }
    if (lines_.size() >= kLineBatch) DrawLines(painter, wide);
    if (messages && r.has_message) {
      surface->SetPen(thin);
      // The label exists only while it is drawn.
      ErrorLabel label;
      label.text = r.message.text;
      label.message = &list->MessageText(r);
      label.origin = {r.message.x, r.message.y};
      label.magnification = r.message.magnification;
      label.box = r.message.box;
      DrawErrorLabel(painter, drawer, label);
    }
  }
  DrawLines(painter, wide);
  surface->SetPen(before);
}

void CVerificationMarkSource::DrawRealTimeDrcErrors(CLayoutPainter& painter, const Rect& world_clip) {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  const RtDrcErrorList* list = doc ? GetRealTimeDrcErrors(doc) : nullptr;
  platform::Painter* surface = painter.Surface();
  if (!list || list->empty() || !surface) return;
  RtDrcOptions options;
  if (const CMainFrame* frame = GetMainFrame()) options = frame->RtDrc();
  CCellDrawer& drawer = MappingOf(painter, *view_);
  const platform::Color colour = ErrorColour(*surface, drawer);
  const platform::Pen wide{platform::PenStyle::kSolid, 3, colour, false};
  const platform::Pen thin{platform::PenStyle::kSolid, 1, colour, false};
  const int threshold = drawer.SlimSize();
  const CTransform& placement = view_->EditTransform();
  const platform::Pen before = surface->CurrentPen();
  for (size_t i = 0; i < list->size(); ++i) {
    if (options.check_max_errors && i >= size_t(std::max(options.max_errors, 0))) break;
    if (platform::PollAbort()) break;
    const RtDrcError& e = (*list)[i];
    if (!e.shown || !e.enabled || e.segments.empty()) continue;
    if (RectsApart(placement.MapRect(e.box), world_clip)) continue;
    const int64_t w = std::llabs(int64_t(drawer.PixelX(e.box.right)) - drawer.PixelX(e.box.left));
    const int64_t h = std::llabs(int64_t(drawer.PixelY(e.box.top)) - drawer.PixelY(e.box.bottom));
    if (w <= threshold && h <= threshold) continue;
    for (const RtDrcSegment& s : e.segments)
      lines_.push_back({drawer.ToPixel(placement.Map(s.a)), drawer.ToPixel(placement.Map(s.b))});
    if (lines_.size() >= kLineBatch) DrawLines(painter, wide);
    if (options.show_messages && e.has_message) {
      surface->SetPen(thin);
      CText label;
      label.SetText(e.message.text.c_str());
      const Point at = placement.Map(Point{e.message.x, e.message.y});
      label.SetOrigin(at);
      CTransform t;
      t.Set(0, e.message.magnification, 1, at.x, at.y);
      label.SetPlacement(&t);
      drawer.DrawOverlayLabel(painter, label);
    }
  }
  DrawLines(painter, wide);
  surface->SetPen(before);
}

void InstallVerificationMarks() {
  AddViewMarkSourceFactory("verification", [](CCellView* view) -> std::unique_ptr<CViewMarkSource> {
    return std::make_unique<CVerificationMarkSource>(view);
  });
}
