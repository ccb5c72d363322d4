/*
 * Runs a two-phase mouse gesture: a first drag spans a window, a second drags a preview of the
 * selected objects, and the release issues one command built from both. tracking_ and drag_ tell
 * whether a phase is open and has moved, while window_defined_, started_ and refused_ tell which
 * phase it is. Derived classes supply the records, the preview and the command word through the
 * virtual methods. While held_ names objects, the picture leaves them out, so an ending gesture
 * erases the preview while the records still exist, then drops records and ids and repaints.
 */
#include "editor/tools/window_drag_tool.h"

#include <algorithm>

#include "editor/commands/command.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"

namespace {

constexpr int kWindowCursor = 218, kDisplacementCursor = 291;

Rect Spanned(const Point& a, const Point& b) { return NormalizedRect(Rect{a.x, a.y, b.x, b.y}); }

}  // namespace

CWindowDragTool::CWindowDragTool(CCellView* view, int mode) : CMouseTool(view) {
  mode_ = mode;
  cursor_ = kWindowCursor;
}

CWindowDragTool::~CWindowDragTool() = default;

int CWindowDragTool::GetState() const {
  if (!window_defined_) return tracking_ ? kWindowBand : kIdle;
  if (started_) return kDisplacement;
  return refused_ ? kRefused : kWindowShown;
}

void CWindowDragTool::UpdateCursor() { SetCursor(window_defined_ ? kDisplacementCursor : kWindowCursor); }

void CWindowDragTool::ResetToIdleState() {
  tracking_ = drag_ = 0;
  window_defined_ = started_ = refused_ = completed_ = false;
  UpdateCursor();
}

void CWindowDragTool::DrawWindow(const Point& a, const Point& b) {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const platform::Pen* pen = WindowPen();
  if (!painter || !pen) return;
  const Rect r = Spanned(a, b);
  const Point corners[5] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  std::vector<platform::PixPoint> pixels;
  for (const Point& c : corners) pixels.push_back(ToClient(c));
  painter->SaveState();
  painter->SetPen(*pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  painter->Polyline(pixels);
  painter->RestoreState();
  ShowExtent(r);
}

void CWindowDragTool::ShowExtent(const Rect& edit_box) {
  if (!view_ || edit_box.left > edit_box.right) return;
  // The transform may turn or mirror the box, so it is normalised after mapping, and the corners
  // are ordered again in pixels, where y runs the other way.
  const Rect v = NormalizedRect(view_->EditTransform().MapRect(edit_box));
  const platform::PixPoint a = view_->WorldToClient({v.left, v.top}), b = view_->WorldToClient({v.right, v.bottom});
  const platform::PixRect client{0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()};
  view_->ShowClientRect(
      platform::PixRect{std::min(a.x, b.x) - 3, std::min(a.y, b.y) - 3, std::max(a.x, b.x) + 4, std::max(a.y, b.y) + 4}
          .Intersected(client));
}

platform::PixPoint CWindowDragTool::PixelShift(const Point& d) const {
  const platform::PixPoint a = ToClient(start_), b = ToClient({start_.x + d.x, start_.y + d.y});
  return {b.x - a.x, b.y - a.y};
}

void CWindowDragTool::RepaintHeld(const std::vector<const CObj*>& objects) {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  if (!doc || objects.empty()) return;
  CObjArray list;
  for (const CObj* o : objects) list.Add(const_cast<CObj*>(o));
  Rect extent;
  if (!doc->ScreenExtentFrom(list, &extent, 0)) return;
  doc->InvalidateCircleCentres(list, &extent, 1);
  if (doc->InvalidateSelectionRect(extent)) view_->SetNeedsRedraw(true);
}

void CWindowDragTool::ReleaseHeld() {
  // The held objects are found again by id: a cell closed during the drag has freed the objects the
  // records still point at, and its emptied slots answer none.
  std::vector<const CObj*> objects;
  if (const CCell* cell = GetEditCell())
    for (int32_t id : held_)
      if (const CObj* o = cell->GetObjectAt(id)) objects.push_back(o);
  // Emptied before the repaint, since the picture leaves out whatever HeldObjects names and the
  // objects would stay missing from it.
  held_.clear();
  DropRecords();
  RepaintHeld(objects);
}

void CWindowDragTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_ || !GetEditCell()) return;
  if (!window_defined_) {
    // With tracking_ already set this is the second press of click, move, click: the anchor stays
    // and the release that follows closes the band.
    if (!tracking_ && !drag_) {
      tracking_ = 1;
      drag_ = 0;
      undo_redo_ = 0;
      completed_ = false;
      anchor_ = current_ = SnappedPosition(x, y);
    }
    return CMouseTool::OnLButtonDown(flags, x, y);
  }
  if (!started_ && !tracking_) return BeginDisplacement(flags, x, y);
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CWindowDragTool::BeginDisplacement(int flags, int x, int y) {
  tracking_ = 1;
  // Set before the outline is invalidated, because DrawFeedback and EraseCrossHair draw the window
  // again while started_ is false.
  started_ = true;
  refused_ = false;
  drag_ = 0;
  undo_redo_ = 0;
  shown_ = {0, 0};
  start_ = current_ = SnappedPosition(x, y);
  std::vector<CObj*> selection;
  for (CObj* o : GetEditCell()->Selection())
    if (o) selection.push_back(o);
  const bool collected = Collect(selection);
  // The window outline goes: the displacement phase draws the objects instead.
  InvalidatePoint(window_);
  // Nothing was collected: the window is forgotten as well, so the user starts over with a new
  // one, and the base press handler is not reached.
  if (!collected) {
    DropRecords();
    ResetToIdleState();
    undo_redo_ = 1;
    return;
  }
  std::vector<const CObj*> objects;
  HeldList(&objects);
  held_.clear();
  for (const CObj* o : objects) held_.push_back(o->GetId());
  // One object may be held by several records; unique drops neighbouring duplicates alone, so the
  // ids are sorted first: 7, 3, 7 becomes 3, 7.
  std::sort(held_.begin(), held_.end());
  held_.erase(std::unique(held_.begin(), held_.end()), held_.end());
  RepaintHeld(objects);
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CWindowDragTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  if (tracking_ && !window_defined_) {
    const Point q = IsShiftDown(flags) ? SnapDiagonal(anchor_, p) : p;
    if (drag_)
      InvalidatePoint(Spanned(anchor_, current_));
    else
      EraseCrossHair();
    DrawWindow(anchor_, q);
    DrawCrossHair(q);
    window_ = Spanned(anchor_, q);
    current_ = q;
    drag_ = 1;
  } else if (tracking_ && started_) {
    // current_ holds the unconstrained point in this phase and begins equal to start_, so a move
    // inside one snap step leaves drag_ at 0 and the release ends nothing.
    if (p == current_) return;
    Point q = p;
    ConstrainPoint(start_, &q);
    if (drag_)
      InvalidatePoint(DisplacedExtent(shown_));
    else
      EraseCrossHair();
    shown_ = {q.x - start_.x, q.y - start_.y};
    DrawDisplaced(shown_);
    DrawCrossHair(p);
    current_ = p;
    drag_ = 1;
  } else if (p != cross_hair_) {
    EraseCrossHair();
    DrawCrossHair(p);
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CWindowDragTool::OnLButtonUp(int flags, int x, int y) {
  if (!view_) return;
  // A press and release without a move has drag_ at 0, so the phase stays open for click, move,
  // click.
  const bool phase_done = tracking_ && drag_;
  if (phase_done && !window_defined_) {
    // The window is the one shown: a square band stays square whatever the release point.
    tracking_ = drag_ = 0;
    window_defined_ = true;
    UpdateCursor();
    return CMouseTool::OnLButtonUp(flags, x, y);
  }
  CMouseTool::OnLButtonUp(flags, x, y);
  if (phase_done && started_) {
    tracking_ = drag_ = 0;
    Finish();
  }
}

void CWindowDragTool::Finish() {
  // The extent may be worked out from the records, so it is invalidated before ReleaseHeld drops
  // them.
  InvalidatePoint(DisplacedExtent(shown_));
  const Point d = shown_;
  ReleaseHeld();
  started_ = false;
  undo_redo_ = 1;
  // Nothing shown moved: no line (the window stays for the next press).
  if (d.x == 0 && d.y == 0) return UpdateCursor();
  // The end comes from the shown displacement, not the release point: start (1000, 2000) with
  // (500, 0) shown gives (1500, 2000), even when a constraint held the preview off the cursor.
  const Point end{start_.x + d.x, start_.y + d.y};
  CCommand command;
  command.SetName(Word());
  command.AddArg(PointText({window_.left, window_.bottom}));
  command.AddArg(PointText({window_.right, window_.top}));
  command.AddArg(PointText(start_));
  command.AddArg(PointText(end));
  // Two blanks after the word, as the command window has always shown these lines.
  std::string echo = "Command>  " + Word() + " ";
  for (const std::string& a : command.Args()) echo += " " + a;
  const int ok = IssueCommand(command, echo + "\r\n");
  if (!IsCurrent()) return;
  // A kept window has no outline while refused_ is set, but its corners in window_ serve the next
  // press, which goes straight to a new displacement.
  if (!ok && KeepsWindowOnFailure()) {
    refused_ = true;
  } else {
    window_defined_ = refused_ = false;
    completed_ = ok != 0;
  }
  UpdateCursor();
}

void CWindowDragTool::OnRButtonDown(int flags, int x, int y) { CMouseTool::OnRButtonDown(flags, x, y); }

void CWindowDragTool::OnRButtonUp(int flags, int x, int y) {
  if (tracking_ && drag_) {
    // Erasing comes first as it may need the records; it also clears window_defined_, so a right
    // release in mid-drag gives up the window along with the displacement.
    EraseFeedback();
    undo_redo_ = 1;
    ReleaseHeld();
    UpdateCursor();
    return CMouseTool::OnRButtonUp(flags, x, y);
  }
  CMouseTool::OnRButtonUp(flags, x, y);
  if (!tracking_) RunCancel();
}

void CWindowDragTool::EraseFeedback() {
  if (!view_) return;
  Rect shown{kNoPointX, 0, 0, 0};
  if (tracking_ && drag_ && !window_defined_)
    shown = Spanned(anchor_, current_);
  else if (window_defined_ && !started_ && !refused_)
    shown = window_;
  else if (started_ && drag_)
    shown = DisplacedExtent(shown_);
  // The flags go first: the copy back must not draw the window again.
  tracking_ = drag_ = 0;
  window_defined_ = started_ = refused_ = false;
  InvalidatePoint(shown);
}

void CWindowDragTool::DrawFeedback() {
  const CCell* cell = GetEditCell();
  if (!view_ || !cell) return;
  // A successful line may leave nothing selected; a further window would then have nothing to act
  // on, so a cancel is posted instead of drawing.
  if (completed_ && cell->Selection().GetSize() == 0) return PostCancel();
  if (tracking_ && drag_) {
    if (!window_defined_)
      DrawWindow(anchor_, current_);
    else if (started_)
      DrawDisplaced(shown_);
  } else if (window_defined_ && !started_ && !refused_) {
    DrawWindow({window_.left, window_.bottom}, {window_.right, window_.top});
  }
  DrawCrossHair(cross_hair_);
}

void CWindowDragTool::EraseCrossHair() {
  CMouseTool::EraseCrossHair();
  // The copy back may cut the window outline: it is drawn again.
  if (view_ && !drag_ && window_defined_ && !started_ && !refused_)
    DrawWindow({window_.left, window_.bottom}, {window_.right, window_.top});
}

void CWindowDragTool::Retire() {
  EraseFeedback();
  CMouseTool::EraseCrossHair();
  // With the cell gone no object is found by id, so the records are just dropped without a
  // repaint.
  ReleaseHeld();
  undo_redo_ = 1;
  CMouseTool::Retire();
}
