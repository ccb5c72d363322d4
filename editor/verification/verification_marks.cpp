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

namespace {

// A printed page maps the world through its own drawer; everything else through the window's.
CCellDrawer& MappingOf(const CLayoutPainter& painter, CCellView& view) {
  if (const auto* page = dynamic_cast<const CPrintPainter*>(&painter); page && page->PageDrawer())
    return *page->PageDrawer();
  return view.Drawer();
}

}  // namespace

void CVerificationMarkSource::DrawVerificationErrors(CLayoutPainter& painter, const Rect& world_clip) {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  const CErrorList* list = doc ? doc->GetErrorList() : nullptr;
  platform::Painter* surface = painter.Surface();
  if (!list || list->Empty() || !surface) return;
  CCellDrawer& drawer = MappingOf(painter, *view_);
  const platform::Color colour = drawer.SystemColour(kSysError);
  const platform::Pen wide{platform::PenStyle::kSolid, 3, colour, false};
  const platform::Pen thin{platform::PenStyle::kSolid, 1, colour, false};
  const int threshold = drawer.SlimSize();
  const bool messages = doc->GetShowErrorMessages() != 0;
  const platform::Pen before = surface->CurrentPen();
  list->Query(world_clip, &found_);
  for (uint32_t index : found_) {
    const ErrorRecord& r = (*list)[index];
    if (!r.enabled) continue;
    if (platform::PollAbort()) break;
    if (!r.shown) continue;
    const int64_t w = std::llabs(int64_t(drawer.PixelX(r.box.right)) - drawer.PixelX(r.box.left));
    const int64_t h = std::llabs(int64_t(drawer.PixelY(r.box.top)) - drawer.PixelY(r.box.bottom));
    if (w <= threshold && h <= threshold) continue;
    surface->SetPen(wide);
    // Open lists first, then the closed ones, each in file order.
    for (int pass = 0; pass < 2; ++pass)
      for (const ErrorShape& s : list->Shapes(r)) {
        if (s.closed != (pass == 1) || s.count == 0) continue;
        const Point* pts = list->ShapePoints(s);
        painter.MoveTo(drawer.ToPixel(pts[0]));
        for (uint32_t i = 1; i < s.count; ++i) painter.LineTo(drawer.ToPixel(pts[i]));
      }
    if (messages && r.has_message) {
      surface->SetPen(thin);
      // The label exists only while it is drawn.
      CText label;
      label.SetText(list->MessageText(r).c_str());
      label.SetOrigin({r.message.x, r.message.y});
      CTransform placement;
      placement.Set(0, r.message.magnification, 1, r.message.x, r.message.y);
      label.SetPlacement(&placement);
      drawer.DrawOverlayLabel(painter, label);
    }
  }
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
  const platform::Color colour = drawer.SystemColour(kSysError);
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
    surface->SetPen(wide);
    for (const RtDrcSegment& s : e.segments) {
      painter.MoveTo(drawer.ToPixel(placement.Map(s.a)));
      painter.LineTo(drawer.ToPixel(placement.Map(s.b)));
    }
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
  surface->SetPen(before);
}

void InstallVerificationMarks() {
  AddViewMarkSourceFactory("verification", [](CCellView* view) -> std::unique_ptr<CViewMarkSource> {
    return std::make_unique<CVerificationMarkSource>(view);
  });
}
