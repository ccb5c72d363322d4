/*
 * Previews the three forms of Repeat: array, circular and along an object. Each run makes sure the
 * selection is held, drops the last preview, converts micrometres to database units, fills a spec
 * and passes the built copies to AddPreview. The runs also set draw_held_, which decides whether
 * the base draws the held originals along with the copies.
 */
#include "editor/dialogs/preview/repeat_preview_tool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/database/item_array.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/document/layout_limit.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// There are 1000 units to the micrometre, so 1.5 gives 1500. The clamp comes before rounding so
// that the cast cannot overflow: 3000000 um gives 2147483647.
int32_t Units(double um) { return int32_t(std::llround(std::clamp(um * 1000, -2147483647.0, 2147483647.0))); }

}  // namespace

CRepeatPreviewTool::CRepeatPreviewTool(CCellView* view) : CPreviewTool(view, kModeRepeatPreview) { HoldSelection(); }

int CRepeatPreviewTool::PreviewArray(int rows, int columns, const std::string& distance_type, double dx, double dy,
                                     double angle, int separate) {
  if (held_.empty()) HoldSelection();
  StartRun();
  // An earlier circular or along run may have left this on; here clones take the place of the
  // originals, which would otherwise be drawn twice.
  draw_held_ = false;
  if (!doc_ || held_.empty() || rows <= 0 || columns <= 0) return 0;
  CRepeatArraySpec spec;
  spec.rows = rows;
  spec.columns = columns;
  spec.dx = Units(dx);
  spec.dy = Units(dy);
  spec.angle = angle;
  spec.separate = separate != 0;
  // An interval is the gap between neighbours, so the step is gap plus size: a gap of 2 um and a
  // width of 5 um give 2000 + 5000 = 7000 units.
  if (platform::EqualsNoCase(distance_type, "interval")) {
    Rect box{0, 0, 0, 0};
    CObjArray objects;
    objects.SetData(std::vector<CObj*>(held_));
    CCellDoc::SelectionBoundingBox(objects, &box);
    // Widened to 64 bits first, because the difference of two 32-bit sides may not fit in 32 bits.
    spec.dx += double(int64_t(box.right) - box.left);
    spec.dy += double(int64_t(box.top) - box.bottom);
  }
  // Counted in 64 bits over all the held objects: 1000 by 1000 of one object is just allowed, of
  // two objects it is refused.
  const int64_t copies = int64_t(rows) * columns * int64_t(held_.size());
  if (copies > kMaxCopies) {
    platform::ShowMessageBox(platform::StrFormat("Creating objects more than %lld.\n\nCANNOT PREVIEW IT!!!",
                                                 static_cast<long long>(kMaxCopies)));
    return 0;
  }
  platform::WaitCursor wait;
  CObjArray sources;
  sources.SetData(std::vector<CObj*>(held_));
  CBox64 predicted;
  // The first pass asks only for the predicted extent, so a layout that is too large is refused
  // before any copies are requested; the second pass makes them.
  if (!doc_->BuildRepeatArray(sources, spec, nullptr, &predicted) || !CheckLayoutArea(predicted)) return 0;
  std::vector<CRepeatCopy> made;
  if (!doc_->BuildRepeatArray(sources, spec, &made, nullptr)) return 0;
  preview_.reserve(size_t(copies));
  // An array turned as a whole does not leave the sources in place, so no clones of them are added
  // and only the built copies are shown.
  const bool turned = angle != 0 && !separate;
  // The sources stay in place beside a plain array: their clones stand in for them.
  if (!turned)
    for (const CObj* o : held_) AddPreview(o->Clone());
  for (const CRepeatCopy& c : made) AddPreview(c.object);
  return 1;
}

CRepeatContext RepeatContextOf(const CCellView* view) {
  CRepeatContext c;
  if (!view) return c;
  // The functions keep the bare view pointer, so the context must not outlive the view. Without a
  // view they stay unset.
  c.snap_x = [view](int32_t x) { return view->SnapX(x); };
  c.snap_y = [view](int32_t y) { return view->SnapY(y); };
  c.arc_marker = int32_t(std::llround(3.0 * view->UnitsPerPixel()));
  return c;
}

int CRepeatPreviewTool::PreviewCircular(double centre_x, double centre_y, double radius, double start, double end,
                                        int mode, double angle_between, int total, int rotate, int base_point) {
  if (held_.empty()) HoldSelection();
  StartRun();
  draw_held_ = true;
  if (held_.empty()) return 0;
  CRepeatPolarSpec spec;
  spec.centre_x = Units(centre_x);
  spec.centre_y = Units(centre_y);
  spec.radius = Units(radius);
  spec.start = start;
  spec.end = end;
  spec.mode = mode;
  spec.angle_between = angle_between;
  spec.total = total;
  spec.rotate = rotate;
  spec.base_point = base_point;
  std::vector<CObj*> out;
  platform::WaitCursor wait;
  // The copy limit is handed to the builder instead of being checked here, and a refusal shows no
  // message from this method.
  if (!BuildRepeatPolar(held_, spec, RepeatContextOf(view_), kMaxCopies, &out)) return 0;
  preview_.reserve(out.size());
  for (CObj* o : out) AddPreview(o);
  return 1;
}

int CRepeatPreviewTool::PreviewAlongObject(int mode, int total, double distance, int rotate, int base_point) {
  if (held_.empty()) HoldSelection();
  StartRun();
  draw_held_ = true;
  // One object has to serve as the guide, so at least one more is needed to be repeated.
  if (held_.size() < 2) return 0;
  CRepeatAlongSpec spec;
  spec.mode = mode;
  spec.total = total;
  spec.distance = Units(distance);
  spec.rotate = rotate;
  spec.base_point = base_point;
  std::vector<CObj*> out;
  platform::WaitCursor wait;
  if (!BuildRepeatAlong(held_, spec, RepeatContextOf(view_), kMaxCopies, &out)) return 0;
  preview_.reserve(out.size());
  for (CObj* o : out) AddPreview(o);
  return 1;
}
