// The cell view's side of its tools: installing, setting aside and retiring them, routing the mouse,
// key and timer events to the current one, auto-pan, the conversions between pixels and edit-cell
// points, and the window image the tools draw their feedback on.

#include <algorithm>
#include <cstdlib>

#include "editor/commands/journal.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_rt_errors.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/context_menus.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/gravity_lists.h"
#include "editor/frame/view/view_frame.h"
#include "geometry/geo_text.h"

namespace {

// Virtual keys the view keeps the state of.
constexpr int kVkShift = 16, kVkControl = 17, kVkMenu = 18;

bool InWorld(const Point& p) {
  return p.x >= -kWorldLimit && p.x <= kWorldLimit && p.y >= -kWorldLimit && p.y <= kWorldLimit;
}

// Modes that take a reference point from a right double click (the label tool even while dragging).
bool TakesReferencePoint(const CViewTool& tool) {
  const int m = tool.Mode();
  if (m == 7) return true;
  return (m == 10 || m == 12 || m == 29 || m == 30 || m == 35) && !tool.IsDragging();
}

}  // namespace

void CCellView::EndEvent() {
  if (event_depth_ > 1) {
    --event_depth_;
    return;
  }
  // Still at depth 1: what runs now is inside the scope again.
  if (cancel_posted_) {
    // Compared while a retired tool is still allocated, so its address cannot be a new tool's.
    const bool current = posted_cancel_ == tool_.get();
    cancel_posted_ = false;
    posted_cancel_ = nullptr;
    if (current)
      if (CViewFrame* frame = ViewFrame()) frame->RunCommand("Cancel", {}, false);
  }
  // A snap answer holds only within the event that asked.
  if (gravity_) gravity_->last.valid = false;
  while (!retired_.empty()) {
    std::vector<std::unique_ptr<CViewTool>> dead = std::move(retired_);
    retired_.clear();
    dead.clear();
  }
  --event_depth_;
}

void CCellView::RetireTool(std::unique_ptr<CViewTool> tool) {
  if (!tool) return;
  EventScope scope(this);
  retired_.push_back(std::move(tool));
}

bool CCellView::InstallTool(CToolInstall& record) {
  const MouseToolFactory& factory = CurrentMouseToolFactory();
  std::unique_ptr<CViewTool> tool = factory ? factory(this, record.mode) : nullptr;
  // A tool whose construction failed says why and answers the no-tool mode: it is not installed.
  if (!tool || (tool->Mode() == kToolModeNone && record.mode != kToolModeNone)) return false;
  tool->TakeInstall(record);
  SetMouseTool(std::move(tool));
  return true;
}

int CCellView::SetMouseTool(std::unique_ptr<CViewTool> tool) {
  EventScope scope(this);
  if (!tool) tool = MakeMouseTool(this, kToolModeSelect);
  std::unique_ptr<CViewTool> old = std::move(tool_);
  tool_ = std::move(tool);
  // The old tool takes its feedback off the window before the new one draws anything.
  if (old) old->Retire();
  SetCursorHandle(tool_->CursorId());
  RetireTool(std::move(old));
  return 1;
}

bool CCellView::SuspendToolFor(std::unique_ptr<CViewTool> tool, bool one_shot) {
  if (!tool || suspended_tool_) return false;
  EventScope scope(this);
  suspended_tool_ = std::move(tool_);
  tool_ = std::move(tool);
  tool_suspended_ = one_shot;
  // The tool set aside is told nothing; its feedback leaves the window and returns when it does.
  if (image_) BlitBackBuffer({0, 0, client_w_, client_h_});
  SetCursorHandle(tool_->CursorId());
  return true;
}

bool CCellView::RestoreSuspendedTool() {
  if (!suspended_tool_) return false;
  EventScope scope(this);
  std::unique_ptr<CViewTool> temporary = std::move(tool_);
  tool_ = std::move(suspended_tool_);
  tool_suspended_ = false;
  temporary->Retire();
  RetireTool(std::move(temporary));
  SetCursorHandle(tool_->CursorId());
  // The picture may have changed scale meanwhile: a clean window, then the feedback drawn anew.
  if (image_ && !rebuild_) {
    BlitBackBuffer({0, 0, client_w_, client_h_});
    tool_->DrawFeedback();
  }
  return true;
}

void CCellView::DeleteSuspendedTool() {
  if (!suspended_tool_) return;
  EventScope scope(this);
  tool_suspended_ = false;
  RetireTool(std::move(suspended_tool_));
}

bool CCellView::BeginQuickZoom() {
  if (suspended_tool_ || tool_suspended_ || !tool_) return false;
  if (tool_->Mode() == kToolModeZoom || tool_->IsLeftButtonDown()) return false;
  EventScope scope(this);
  return SuspendToolFor(MakeMouseTool(this, kToolModeZoom), false);
}

bool CCellView::EndQuickZoom() {
  if (!suspended_tool_ || tool_suspended_ || !tool_ || tool_->Mode() != kToolModeZoom) return false;
  return RestoreSuspendedTool();
}

void CCellView::PostCancel(const CViewTool* tool) {
  if (!tool || tool != tool_.get()) return;
  if (event_depth_ > 0) {
    if (!cancel_posted_) {
      cancel_posted_ = true;
      posted_cancel_ = tool;
    }
    return;
  }
  // Outside the view's own events: after the caller's event, through the window's event loop.
  if (!window_) return;
  std::weak_ptr<int> alive = alive_;
  window_->Post([this, alive, tool] {
    if (alive.expired() || tool != tool_.get()) return;
    if (CViewFrame* frame = ViewFrame()) {
      EventScope scope(this);
      frame->RunCommand("Cancel", {}, false);
    }
  });
}

void CCellView::SetCursorHandle(int id) {
  cursor_id_ = id;
  if (window_) window_->SetCursorId(id);
}

// --- input ---

void CCellView::NoteMouse(int flags, int x, int y) {
  mouse_flags_ = flags;
  mouse_x_ = x;
  mouse_y_ = y;
  shift_down_ = (flags & kMouseShift) != 0;
  ctrl_down_ = (flags & kMouseControl) != 0;
}

bool CCellView::IsKeyDown(int key) const {
  switch (key) {
    case kVkShift: return shift_down_;
    case kVkControl: return ctrl_down_;
    case kVkMenu: return alt_down_;
    default: return false;
  }
}

int CCellView::HeldMouseFlags() const {
  int flags = mouse_flags_ & (kMouseLeft | kMouseRight | kMouseMiddle);
  if (shift_down_) flags |= kMouseShift;
  if (ctrl_down_) flags |= kMouseControl;
  return flags;
}

void CCellView::ClearReferencePoint() {
  if (reference_.x == kNoReferencePoint) return;
  const platform::PixPoint c = EditToClient(reference_);
  reference_ = {kNoReferencePoint, kNoReferencePoint};
  InvalidatePixels(c.x - 5, c.y - 5, c.x + 6, c.y + 6);
  // The point was set by a journaled line; a replay must lose it here too.
  if (doc_) doc_->RecordCommand(CJournal::kClearReferenceWord, {});
}

void CCellView::OnLButtonDown(int flags, int x, int y) {
  EventScope scope(this);
  NoteMouse(flags, x, y);
  ClearReferencePoint();
  tool_->OnLButtonDown(flags, x, y);
}

void CCellView::OnLButtonUp(int flags, int x, int y) {
  EventScope scope(this);
  NoteMouse(flags, x, y);
  ClearReferencePoint();
  RouteRelease(false, flags, x, y);
}

void CCellView::RouteRelease(bool right, int flags, int x, int y) {
  if (tool_suspended_) {
    // The temporary tool takes either release as its left release, then the tool set aside returns.
    tool_->OnLButtonUp(flags, x, y);
    if (tool_suspended_) RestoreSuspendedTool();
    return;
  }
  if (right)
    tool_->OnRButtonUp(flags, x, y);
  else
    tool_->OnLButtonUp(flags, x, y);
}

void CCellView::OnLButtonDblClk(int flags, int x, int y) {
  EventScope scope(this);
  NoteMouse(flags, x, y);
  ClearReferencePoint();
  tool_->OnLButtonDblClk(flags, x, y);
}

void CCellView::OnRButtonDown(int flags, int x, int y) {
  EventScope scope(this);
  NoteMouse(flags, x, y);
  right_double_click_ = false;
  menu_point_ = {-1, -1};
  tool_->OnRButtonDown(flags, x, y);
}

void CCellView::OnRButtonDblClk(int flags, int x, int y) {
  EventScope scope(this);
  NoteMouse(flags, x, y);
  if (TakesReferencePoint(*tool_)) right_double_click_ = true;
}

bool CCellView::OfferContextMenu(int x, int y) {
  const int m = tool_->Mode();
  if (!(m == kToolModeSelect || m == 12 || m == 29 || m == 30) || tool_->IsDragging() || tool_suspended_) return true;
  CCell* edit = GetEditCell();
  if (!doc_ || !edit) return false;
  const int menu = ContextMenuForSelection(edit);
  if (!menu) return false;
  if (CViewFrame* frame = ViewFrame()) frame->ShowContextMenu(this, menu, x + 1, y + 1);
  return true;
}

void CCellView::OnRButtonUp(int flags, int x, int y) {
  EventScope scope(this);
  NoteMouse(flags, x, y);
  const bool reference = right_double_click_;
  right_double_click_ = false;
  menu_point_ = {x, y};
  // The menu opens before the tool sees the release. A command chosen in it may replace the tool: a new
  // tool never saw the press, so the release is then its own no more.
  const CViewTool* before = tool_.get();
  if (!reference && !OfferContextMenu(x, y)) return;
  if (tool_.get() != before) return;
  RouteRelease(true, flags, x, y);
  if (!reference || !TakesReferencePoint(*tool_)) return;
  Point p = ClientToSnapped(x, y);
  int32_t dx = 0, dy = 0;
  if (ctrl_down_ && GravitySnap(nullptr, p.x, p.y, &dx, &dy, 1)) {
    p.x += dx;
    p.y += dy;
  }
  const std::string text = FormatMicrons(p.x * 0.001) + "," + FormatMicrons(p.y * 0.001);
  if (CViewFrame* frame = ViewFrame()) frame->RunCommand("ReferencePoint", {text}, true);
  if (tool_->Mode() == 35) {
    BlitBackBuffer({0, 0, client_w_, client_h_});
    tool_->DrawFeedback();
  }
}

void CCellView::OnMouseMove(int flags, int x, int y) {
  EventScope scope(this);
  NoteMouse(flags, x, y);
  if (!InWorld(ClientToSnapped(x, y))) return;
  // The strips a pan uncovered are not painted yet: the tool would draw over a stale picture.
  if (partial_redraw_) return;
  tool_->OnMouseMove(flags, x, y);
}

void CCellView::OnKeyDown(int key, int repeat, int flags) {
  EventScope scope(this);
  if (key == kVkShift) shift_down_ = true;
  if (key == kVkControl) ctrl_down_ = true;
  if (key == kVkMenu) alt_down_ = true;
  tool_->OnKeyDown(key, repeat, flags);
}

void CCellView::OnKeyUp(int key, int repeat, int flags) {
  EventScope scope(this);
  if (key == kVkShift) shift_down_ = false;
  if (key == kVkControl) ctrl_down_ = false;
  if (key == kVkMenu) alt_down_ = false;
  tool_->OnKeyUp(key, repeat, flags);
}

void CCellView::OnTimer(int id) {
  EventScope scope(this);
  switch (id) {
    case 0:
      if (tool_->Mode() == kToolModeSelect || tool_->Mode() == 27) tool_->OnTimer(0);
      break;
    case 1:
    case 4: tool_->OnTimer(id); break;
    case kAutoPanTimer: {
      if (!tool_->IsDragging()) {
        auto_pan_pushed_ = false;
        break;
      }
      int x = 0, y = 0;
      tool_->LastMousePosition(&x, &y);
      if (!AutoPanStep(x, y)) auto_pan_pushed_ = false;
      break;
    }
    default: break;
  }
}

int CCellView::AutoPanStep(int x, int y) {
  if (auto_pan_busy_ || !settings_ || !settings_->AutoPan) return 0;
  const int32_t step = settings_->AutoPanStep;
  const int64_t dx = x < 5 ? step : x >= client_w_ - 5 ? -step : 0;
  const int64_t dy = y < 5 ? step : y >= client_h_ - 5 ? -step : 0;
  if (dx == 0 && dy == 0) return 0;
  auto_pan_busy_ = true;
  // One history entry for a whole run of steps.
  PanBy(dx, dy, !auto_pan_pushed_);
  auto_pan_pushed_ = true;
  auto_pan_busy_ = false;
  return 1;
}

void CCellView::OnEditLevelChanged() {
  // Real-time errors never outlive the level they were found at.
  if (doc_) ::FreeRealTimeDrcErrors(doc_);
  if (!tool_) return;
  int x = 0, y = 0;
  tool_->LastMousePosition(&x, &y);
  const Point p = ClientToSnapped(x, y);
  tool_->SetLastCrossHairPoint(p);
  if (CViewFrame* frame = ViewFrame())
    frame->SetStatusPrompt(FormatMicrons(p.x * 0.001) + ", " + FormatMicrons(p.y * 0.001));
}

// --- conversions ---

Point CCellView::ScreenToEdit(int32_t px, int32_t py) const {
  return inverse_edit_transform_.Map(ScreenToWorld(px, py));
}

Point CCellView::ScreenToWorldSnapped(const Point& view_point) const {
  const Point e = inverse_edit_transform_.Map(view_point);
  return {SnapX(e.x), SnapY(e.y)};
}

platform::PixPoint CCellView::EditToClient(const Point& edit_point) const {
  return WorldToClient(edit_transform_.Map(edit_point));
}

// --- the window image ---

platform::Painter* CCellView::ClientPainter() {
  if (!window_ || !buffer_) return nullptr;
  if (!image_ || image_w_ != buffer_w_ || image_h_ != buffer_h_) {
    image_ = window_->NewWindowImage(buffer_w_, buffer_h_);
    image_w_ = image_ ? buffer_w_ : 0;
    image_h_ = image_ ? buffer_h_ : 0;
    if (!image_) return nullptr;
    image_->CopyFrom(*buffer_, {0, 0, buffer_w_, buffer_h_});
    ShowClientRect({0, 0, buffer_w_, buffer_h_});
  }
  return image_.get();
}

void CCellView::ShowClientRect(const platform::PixRect& rect) {
  const platform::PixRect r = rect.Intersected({0, 0, client_w_, client_h_});
  if (!r.IsEmpty() && window_) window_->UpdateRect(r);
}

void CCellView::BlitBackBuffer(const platform::PixRect& rect) {
  platform::Painter* image = ClientPainter();
  if (!image) return;
  const platform::PixRect r = rect.Intersected({0, 0, buffer_w_, buffer_h_});
  if (r.IsEmpty()) return;
  image->CopyFrom(*buffer_, r);
  rulers_->DrawInRect(*image, r);
  ShowClientRect(r);
}

void CCellView::PresentPaint(const platform::PixRect& update) {
  if (!buffer_ || !window_) return;
  const platform::PixRect full{0, 0, buffer_w_, buffer_h_};
  const bool fresh_image = !image_ || image_w_ != buffer_w_ || image_h_ != buffer_h_;
  if (!ClientPainter()) return;
  platform::PixRect fresh = fresh_image ? full : pending_.Intersected(update).Intersected(full);
  // Only the client part of what waits can be shown: a rectangle reaching past the window's edge is done
  // once its client part is (else every later paint would redraw it, and the tool's feedback with it).
  const platform::PixRect waiting = pending_.Intersected(full);
  if (fresh_image || waiting.IsEmpty() || waiting.Intersected(update) == waiting) pending_ = {};
  if (fresh.IsEmpty()) return;
  image_->CopyFrom(*buffer_, fresh);
  // Rulers and the tool draw over the refreshed part only, as on a window whose paint clips to its update.
  image_->ClipRect(fresh, platform::ClipMode::kReplace);
  rulers_->Draw(*image_);
  tool_->DrawFeedback();
  // The dialogs' point markers and the cut line lie over the tool's feedback.
  if (image_) drawer_->DrawWindowMarks(*image_, tool_->Mode() == kToolEditVertices);
  if (image_) image_->ResetClip();
  ShowClientRect(fresh);
}
