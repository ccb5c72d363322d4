/*
 * Collects clicked points into a ruler and issues the Ruler command for them or, in the view's
 * angle mode, issues it at once for the vertex under a click. points_ holds view coordinates while
 * anchor_ and current_ stay in those of the edit cell, so points are mapped on entry and mapped
 * back in Finish. tracking_ means that a first point exists, drag_ that the rubber ruler follows
 * the pointer. rubber_ remembers the area that ruler covered, which is restored before the next
 * drawing.
 */
#include "editor/tools/ruler_tool.h"

#include <algorithm>

#include "editor/commands/command.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/ruler_drawing.h"

namespace {
// Left greater than right marks it as empty: InvalidatePoint restores no pixels for it.
constexpr Rect kNoRubber{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
constexpr int kVkControl = 17;
}

CRulerTool::CRulerTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeRuler;
  cursor_ = kCursorRuler;
}

bool CRulerTool::Gravity(int flags) const {
  if (flags & kMouseControl) return true;
  const CEditorSettings* s = view_ ? view_->EditorSettings() : nullptr;
  return s && s->SnapEnable && s->SnapIncludeRuler;
}

Point CRulerTool::Snap(int flags, int x, int y, const Point* constrain_from) {
  Point p = SnappedPosition(x, y);
  // The constraint comes before gravity, so an object snap may take the point off the constrained
  // direction.
  if (constrain_from) ConstrainPoint(*constrain_from, &p);
  if (Gravity(flags)) {
    int32_t dx = 0, dy = 0;
    const int snapped = view_->RulerAngleMode() ? view_->AngleSnap(p.x, p.y, &dx, &dy, nullptr, 1, false)
                                                : view_->GravitySnap(nullptr, p.x, p.y, &dx, &dy, 1);
    if (snapped) p = {p.x + dx, p.y + dy};
  }
  return p;
}

void CRulerTool::MeasureAngleAt(const Point& at) {
  std::vector<Point> points;
  int32_t dx = 0, dy = 0;
  if (!view_->AngleSnap(at.x, at.y, &dx, &dy, &points, 1) || points.size() < 3) return;
  const Point vertex{at.x + dx, at.y + dy};
  const auto found = std::find(points.begin(), points.end(), vertex);
  if (found == points.end()) return;
  // On a closed square A B C D A a click on A finds i = 0, and the neighbours become D (index 3)
  // and B (index 1). i - 1 wraps around for i = 0, but is replaced or abandoned before use.
  const size_t i = size_t(found - points.begin()), n = points.size();
  size_t before = i - 1, after = i + 1;
  if (i == 0 || i == n - 1) {
    // An end has neighbours only on a closed outline.
    if (points.front() != points.back()) return;
    before = n - 2;
    after = 1;
  }
  CCommand command;
  command.SetName("Ruler");
  for (const size_t k : {before, i, after}) command.AddArg(PointText(points[k]));
  // Kept in a local so that nothing after IssueCommand goes through the tool's own members, should
  // the command replace the tool.
  CCellView* view = view_;
  IssueCommand(command, EchoLine(command));
  view->ShowAngleRulers(true);
  view->ShowDimensionRulers(false);
}

void CRulerTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  if (view_->RulerAngleMode()) {
    CMouseTool::OnLButtonDown(flags, x, y);
    return MeasureAngleAt(SnappedPosition(x, y));
  }
  if (!tracking_) {
    tracking_ = 1;
    drag_ = 0;
    rubber_ = kNoRubber;
    ComputeRulerTickStep(*view_, nullptr);
    anchor_ = current_ = Snap(flags, x, y, nullptr);
  } else {
    // The previous anchor_ is the constraint's origin, so each further point is constrained
    // relative to the one before it.
    anchor_ = Snap(flags, x, y, &anchor_);
  }
  points_.push_back(view_->EditTransform().Map(anchor_));
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CRulerTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return CMouseTool::OnMouseMove(flags, x, y);
  if (!tracking_) {
    const Point r = Snap(flags, x, y, nullptr);
    if (r != LastCrossHairPoint()) {
      EraseCrossHair();
      DrawCrossHair(r);
    }
    return CMouseTool::OnMouseMove(flags, x, y);
  }
  const Point r = Snap(flags, x, y, &anchor_);
  // The first move after the first click draws even without a change of position, because it must
  // set drag_, without which a double click does nothing.
  if (r == current_ && drag_) return;
  if (drag_)
    InvalidatePoint(rubber_);
  else
    EraseCrossHair();
  DrawRubber(r);
  DrawCrossHair(r);
  current_ = r;
  drag_ = 1;
  CMouseTool::OnMouseMove(flags, x, y);
}

void CRulerTool::OnLButtonDblClk(int flags, int x, int y) {
  // Adds no point: the presses have already stored theirs in OnLButtonDown.
  if (drag_) Finish();
  (void)flags, (void)x, (void)y;
}

void CRulerTool::OnRButtonUp(int flags, int x, int y) {
  if (drag_) {
    Finish();
    return CMouseTool::OnRButtonUp(flags, x, y);
  }
  // Reached also after a first click with no move since, so the lone point is dropped before the
  // cancel.
  points_.clear();
  tracking_ = 0;
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CRulerTool::OnKeyUp(int key, int repeat, int flags) {
  CMouseTool::OnKeyUp(key, repeat, flags);
  const CEditorSettings* s = view_ ? view_->EditorSettings() : nullptr;
  // When the options themselves ask for gravity on rulers, it goes on without Ctrl and its marker
  // stays.
  if (key != kVkControl || !s || (s->SnapEnable && s->SnapIncludeRuler)) return;
  RestoreMarker(true);
}

void CRulerTool::DrawFeedback() {
  if (drag_) DrawRubber(current_);
  if (LastCrossHairPoint().x != kNoCrossHair) DrawCrossHair(LastCrossHairPoint());
}

void CRulerTool::InvalidatePoint(const Rect& world) {
  if (!view_) return;
  if (world.left <= world.right && world.bottom <= world.top) {
    const platform::PixPoint a = view_->WorldToClient({world.left, world.top});
    const platform::PixPoint b = view_->WorldToClient({world.right, world.bottom});
    const platform::PixRect pixels{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6,
                                   std::max(a.y, b.y) + 6};
    view_->BlitBackBuffer(pixels.Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
  }
  EraseCrossHair();
}

void CRulerTool::DrawRubber(const Point& to) {
  platform::Painter* p = view_ ? view_->ClientPainter() : nullptr;
  if (!p || points_.empty()) return;
  // The running lengths are shared drawing state, so they are saved here and put back after the
  // rubber ruler is drawn.
  const RulerDrawState saved = RulerState();
  p->SaveState();
  platform::Pen pen;
  if (const platform::Pen* drag = GetSystemPen(kSysDrag)) pen.color = drag->color;
  p->SetPen(pen);
  p->SetRasterOp(platform::RasterOp::kCopy);
  ComputeRulerTickStep(*view_, nullptr);
  const Rect window = view_->ViewArea();
  const Point c = view_->EditTransform().Map(to);
  RulerBox box;
  const size_t n = points_.size();
  for (size_t i = 1; i <= n; ++i) {
    const Point& s = points_[i - 1];
    // n points give n segments, the last one running from the newest point to the pointer.
    const Point& e = i < n ? points_[i] : c;
    if (i == 1)
      box.Join(DrawRulerSegment(*view_, *p, s, e, true, &window));
    else
      box.Join(DrawRulerSegmentWithAngle(*view_, *p, points_[i - 2], s, e, false,
                                         RulerVertexAngle(points_[i - 2], s, e), &window));
    RulerState().segment_start = RulerState().running_length;
  }
  p->RestoreState();
  RulerState() = saved;
  rubber_ = kNoRubber;
  if (box.IsEmpty()) return;
  const Point lt = view_->ScreenToWorld(box.left, box.top), rb = view_->ScreenToWorld(box.right, box.bottom);
  rubber_ = NormalizedRect({lt.x, rb.y, rb.x, lt.y});
  view_->ShowClientRect({box.left - 1, box.top - 1, box.right + 2, box.bottom + 2});
}

void CRulerTool::Finish() {
  InvalidatePoint(rubber_);
  std::vector<Point> points;
  // The points are taken out and the flags cleared first, so whatever the command repaints finds
  // no gesture in progress.
  points.swap(points_);
  tracking_ = 0;
  drag_ = 0;
  rubber_ = kNoRubber;
  if (view_ && points.size() > 1) {
    CCommand command;
    command.SetName("Ruler");
    for (const Point& p : points) command.AddArg(PointText(view_->InverseEditTransform().Map(p)));
    CCellView* view = view_;
    IssueCommand(command, EchoLine(command));
    // The ruler command keeps this tool; check all the same before drawing again.
    if (view->Tool() != this) return;
  }
  if (LastCrossHairPoint().x != kNoCrossHair) DrawCrossHair(LastCrossHairPoint());
}

void CRulerTool::Retire() {
  if (view_) {
    if (drag_)
      InvalidatePoint(rubber_);
    else
      EraseCrossHair();
    drag_ = 0;
    if (view_->RulerAngleMode()) {
      // Puts back what SaveRulerFlags kept when the Angle command installed the tool.
      view_->ShowAngleRulers(view_->SavedShowAngleRulers());
      view_->ShowDimensionRulers(view_->SavedShowDimensionRulers());
    } else {
      view_->ShowAngleRulers(view_->ShowAngleRulers());
      view_->ShowDimensionRulers(view_->ShowDimensionRulers());
      view_->SetRulerStarted(false);
    }
    view_->InvalidatePixels(0, 0, view_->ClientWidthPx(), view_->ClientHeightPx());
  }
  CMouseTool::Retire();
}
