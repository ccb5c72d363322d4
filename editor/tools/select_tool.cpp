/*
 * Turns mouse, key and timer events into selection commands and drags. The timers and the Ctrl and
 * Shift keys write mode_, and each press, move and release branches on it: idle runs IdlePress,
 * IdleMove and IdleRelease, while armed modes go to the move or reshape handlers. tracking_ says a
 * press is being followed and drag_ that it has moved; anchor_ and current_ hold its world points.
 * The band is drawn and removed by the same call, so its points may change only between an erase
 * and the next draw.
 */
#include "editor/tools/select_tool.h"

#include <cstdio>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/transform.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/painter.h"

namespace {

constexpr int kVkShift = 16, kVkControl = 17, kVkMenu = 18;
constexpr int kScanControl = 29, kScanLeftShift = 42;

// These are the modes that a rest of the pointer or a key can arm. ResetToIdle and OnMouseMove ask
// this to decide whether there is something to disarm.
bool IsArmed(int mode) { return mode == 12 || mode == 27 || (mode >= 29 && mode <= 32); }

}  // namespace

CSelectTool::CSelectTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeSelect;
  cursor_ = kCursorSelect;
}

CSelectTool::~CSelectTool() = default;

void CSelectTool::SetMode(int mode, int cursor) {
  mode_ = mode;
  SetCursor(cursor);
}

void CSelectTool::StartTimer(int id, int ms) {
  // The timers belong to the view, so a tool that is not current must not start or stop them under
  // its successor.
  if (view_ && IsCurrent()) view_->StartTimer(id, ms);
}

void CSelectTool::KillTimer(int id) {
  if (view_ && IsCurrent()) view_->KillTimer(id);
}

void CSelectTool::BecomeIdle() {
  SetMode(kModeSelect, kCursorSelect);
  // Without a fresh hover timer a pointer that stays where it is would not be classified again
  // after the return to idle.
  StartTimer(kHoverTimer, kHoverMs);
}

void CSelectTool::ResetToIdle() {
  // A press in progress keeps its mode. The fields are written directly, so unlike BecomeIdle this
  // neither calls SetCursor nor starts a timer.
  if (IsArmed(mode_) && !tracking_) {
    mode_ = kModeSelect;
    cursor_ = kCursorSelect;
  }
}

// --- hit code ---

int CSelectTool::HitCodeAt(int x, int y) {
  if (!view_ || x < 0 || y < 0 || x >= view_->ClientWidthPx() || y >= view_->ClientHeightPx()) return 0;
  CCell* cell = GetEditCell();
  if (!cell) return 0;
  const Rect area = PickRect(x, y);
  const CSelection& selection = std::as_const(*cell).Selection();
  // Handles are offered for a single selected object; with none or several the cell's own hit test
  // decides.
  if (selection.GetSize() != 1) return cell->HitTest(view_, area, 0);
  const CObj* o = selection.GetAt(0);
  if (!o) return cell->HitTest(view_, area, 0);
  int index = -1;
  const int code = o->PickHandle(view_, area, &index);
  if (code == 1) return cell->HitTest(view_, area, 0);
  if (code == 2) {
    // A hit on the body of a selected text or instance is tested again against the whole cell, so
    // another object there can still change the answer. Other kinds return 2 without that second
    // look.
    if (o->GetKind() == kKindText || o->GetKind() == kKindInstance) return cell->HitTest(view_, area, 0);
    return 2;
  }
  // Other codes leave the old index in place, so edit_index_ is meaningful only right after a code
  // from 3 to 7.
  if (code >= 3 && code <= 7) edit_index_ = index;
  return code;
}

int CSelectTool::HitCodeAtCursor() {
  int x = 0, y = 0;
  if (view_) view_->MousePosition(&x, &y);
  return HitCodeAt(x, y);
}

// --- timers ---

void CSelectTool::OnTimer(int id) {
  if (id == kHoverTimer) OnHoverTimer();
  else if (id == kHoldTimer) OnHoldTimer();
  else if (id == kOverlapTimer) OnOverlapTimer();
}

void CSelectTool::OnHoverTimer() {
  // Killing the timer first makes it fire once per rest; IdleMove starts it again on the next
  // move.
  KillTimer(kHoverTimer);
  if (tracking_ || drag_ || !view_) return;
  if (mode_ != kModeSelect && mode_ != kModeSelectCopy) return;
  const int code = HitCodeAtCursor();
  // While copying is armed the hover changes the cursor but not the mode, so Ctrl stays in effect
  // over empty space.
  if (mode_ == kModeSelectCopy) {
    SetCursor(code == 0 || code == 1 || code == 8 ? kCursorSelect : kCursorCopyArmed);
    return;
  }
  // Code 1 changes just the cursor, because a press there must still select. Code 8 waits for the
  // overlap timer before a move is armed; the other listed codes arm at once.
  switch (code) {
    case 1: SetCursor(kCursorOverObject); break;
    case 2: SetMode(kModeSelectMove, kCursorMoveArmed); break;
    case 3: SetMode(kModeSelectVertex, kCursorVertexArmed); break;
    case 4: SetMode(kModeSelectEdge, kCursorEdgeHorizontal); break;
    case 5: SetMode(kModeSelectEdge, kCursorEdgeVertical); break;
    case 6: SetMode(kModeSelectEdge, kCursorEdgeDiagonalDown); break;
    case 7: SetMode(kModeSelectEdge, kCursorEdgeDiagonalUp); break;
    case 8: StartTimer(kOverlapTimer, kOverlapMs); break;
    case 10: SetMode(kModeSelectEdge, kCursorRotate); break;
    default: SetMode(kModeSelect, kCursorSelect); break;
  }
}

void CSelectTool::OnHoldTimer() {
  KillTimer(kHoldTimer);
  // A hold timer that outlived its press (the release came first) arms nothing.
  if (!view_ || !tracking_ || mode_ != kModeSelect || drag_) return;
  KillTimer(kHoverTimer);
  const int code = HitCodeAtCursor();
  // Codes 0 and 10 do not start a move. tracking_ stays set, so the same press can still grow into
  // a band.
  if (code < 1 || code > 8) {
    SetMode(kModeSelect, kCursorSelect);
    return;
  }
  CCellView* view = view_;
  const Point anchor = view->InverseEditTransform().Map(anchor_);
  RunLine("Select", {PointText3(anchor)});
  // The command may have replaced this tool or ended the press. The test goes through the local
  // view pointer and compares addresses before it reads a member.
  if (view->Tool() != this || !tracking_) return;
  int x = 0, y = 0;
  // The pointer may have moved while the command ran, so the move starts from its present
  // position, not from the press.
  view->MousePosition(&x, &y);
  SetMode(kModeSelectMove, kCursorMoveArmed);
  BeginMove(x, y, false);
}

void CSelectTool::OnOverlapTimer() {
  KillTimer(kOverlapTimer);
  // IdleMove kills this timer, so reaching this point in idle means the pointer rested for the
  // whole period and no new hit test is made.
  if (tracking_ || mode_ != kModeSelect) return;
  SetMode(kModeSelectMove, kCursorMoveArmed);
}

// --- buttons ---

void CSelectTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return;
  tracking_ = 1;
  last_pixel_ = {x, y};
  switch (mode_) {
    case kModeSelect: IdlePress(x, y); break;
    case kModeSelectMove: BeginMove(x, y, false); break;
    case kModeSelectCopy: BeginMove(x, y, true); break;
    case kModeSelectVertex:
    case kModeSelectVertexShift:
    case kModeSelectEdge:
    case kModeSelectEdgeShift: BeginReshape(x, y); break;
    default: break;
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CSelectTool::IdlePress(int x, int y) {
  StartTimer(kHoldTimer, kHoldMs);
  // A hover that fires during the press returns at once. After a quick release it classifies what
  // the click has just selected.
  StartTimer(kHoverTimer, kHoverMs);
  press_pixel_ = {x, y};
  anchor_ = current_ = view_->ScreenToWorld(x, y);
  drag_ = 0;
}

void CSelectTool::OnLButtonUp(int flags, int x, int y) {
  if (!view_) return;
  if (!tracking_) return CMouseTool::OnLButtonUp(flags, x, y);
  CCellView* view = view_;
  last_pixel_ = {x, y};
  switch (mode_) {
    case kModeSelect:
      // The base handler goes first because IdleRelease ends by running a command, and nothing of
      // the tool is touched after that.
      CMouseTool::OnLButtonUp(flags, x, y);
      return IdleRelease(flags);
    case kModeSelectMove:
    case kModeSelectCopy:
      CMouseTool::OnLButtonUp(flags, x, y);
      return EndMove();
    case kModeSelectVertex:
    case kModeSelectVertexShift:
    case kModeSelectEdge:
    case kModeSelectEdgeShift:
      CMouseTool::OnLButtonUp(flags, x, y);
      return EndShapeEdit();
    default:
      tracking_ = drag_ = edit_in_progress_ = 0;
      if (view->EditInPlace().IsActive()) view->Redraw(false);
      return CMouseTool::OnLButtonUp(flags, x, y);
  }
}

platform::PixRect CSelectTool::BandRect() const {
  const platform::PixPoint c = view_->WorldToClient(current_);
  const platform::PixPoint a = press_pixel_;
  // The added pixel takes in the one under the pointer: a press at (100,100) with the pointer at
  // (150,130) gives 100,100 to 151,131.
  return {std::min(a.x, c.x + 1), std::min(a.y, c.y + 1), std::max(a.x, c.x + 1), std::max(a.y, c.y + 1)};
}

void CSelectTool::DrawBand() {
  // A second call with unchanged points takes the band off again. IdleMove, IdleRelease,
  // EraseFeedback and Retire rely on this, so current_ must not change between the two calls.
  platform::Painter* painter = view_->ClientPainter();
  if (!painter) return;
  // The press pixel follows the picture when auto-pan scrolls it.
  press_pixel_ = view_->WorldToClient(anchor_);
  const platform::PixRect r = BandRect();
  platform::DrawFocusRect(*painter, r);
  view_->ShowClientRect(r);
}

void CSelectTool::IdleRelease(int flags) {
  KillTimer(kHoldTimer);
  CCellView* view = view_;
  const bool band = drag_ != 0;
  if (band) DrawBand();
  // Read after DrawBand, which has just brought press_pixel_ up to date with any scrolling.
  const platform::PixRect r = band ? BandRect() : platform::PixRect{};
  tracking_ = drag_ = edit_in_progress_ = 0;
  CCell* cell = GetEditCell();
  if (!cell) return;
  const bool shift = IsShiftDown(flags) != 0;
  const bool alt = view->IsKeyDown(kVkMenu);
  const CTransform& back = view->InverseEditTransform();
  std::string word;
  std::vector<std::string> args;
  // A band must exceed 10 pixels in one direction. From pixel 100 to 110 the width is 11 and it
  // selects a window; up to 109 it is 10 and counts as a click.
  if (band && (r.Width() > 10 || r.Height() > 10)) {
    const Point p = anchor_, q = current_;
    if (shift && alt) {
      word = "DeselectWindow";
    } else if (view->EditTransform().IsRightAngle()) {
      word = shift ? "SelectAddWindow" : "SelectWindow";
    } else {
      word = shift ? "SelectAddPolygon" : "SelectPolygon";
      // A rectangle on the screen is not upright in the cell under a turned level, so two corners
      // cannot describe it. For p (0,0) and q (10,20) the corners are (0,0), (0,20), (10,20) and
      // (10,0), each mapped back.
      for (const Point& c : {p, Point{p.x, q.y}, q, Point{q.x, p.y}}) args.push_back(PointText3(back.Map(c)));
    }
    if (args.empty()) args = {PointText3(back.Map(p)), PointText3(back.Map(q))};
  } else {
    // A band too small to count selects at its middle. The sums are 64-bit because two large
    // coordinates can overflow 32 bits.
    const Point at = band ? Point{int32_t((int64_t(anchor_.x) + current_.x) / 2), int32_t((int64_t(anchor_.y) + current_.y) / 2)}
                          : anchor_;
    word = "Select";
    if (shift) {
      const platform::PixPoint a = view->WorldToClient(anchor_);
      // Shift makes a click toggle: a selected object under the press is deselected, anything else
      // is added.
      word = cell->HitTest(view, PickRect(a.x, a.y), 0) == 2 ? "Deselect" : "SelectAdd";
    }
    args = {PointText3(back.Map(at))};
  }
  if (view->EditInPlace().IsActive()) view->Redraw(false);
  RunLine(word, args);
}

void CSelectTool::OnRButtonDown(int flags, int x, int y) {
  undo_redo_ = 1;
  CMouseTool::OnRButtonDown(flags, x, y);
}

void CSelectTool::OnRButtonUp(int flags, int x, int y) { CMouseTool::OnRButtonUp(flags, x, y); }

void CSelectTool::OnLButtonDblClk(int flags, int x, int y) {
  CMouseTool::OnLButtonDblClk(flags, x, y);
  RunLine("Attribute", {});
}

// --- moves ---

void CSelectTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  // Without this test a repeated event for a resting pointer would disarm the tool in the next
  // step.
  if (last_pixel_.x == x && last_pixel_.y == y) return;
  last_pixel_ = {x, y};
  // Armed states last only while the pointer rests. Moving without a press goes back to idle and
  // waits for the next hover.
  if (!tracking_ && IsArmed(mode_)) {
    BecomeIdle();
    const Point p = SnappedPosition(x, y);
    if (p != cross_hair_) {
      EraseCrossHair();
      DrawCrossHair(p);
    }
    return CMouseTool::OnMouseMove(flags, x, y);
  }
  switch (mode_) {
    case kModeSelect: IdleMove(flags, x, y); break;
    case kModeSelectMove:
    case kModeSelectCopy: DragSelection(flags, SnappedPosition(x, y)); break;
    default: {
      const Point p = SnappedPosition(x, y);
      if (p != current_) DragShape(p);
      break;
    }
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CSelectTool::IdleMove(int, int x, int y) {
  if (!tracking_) {
    KillTimer(kOverlapTimer);
    StartTimer(kHoverTimer, kHoverMs);
    const Point p = SnappedPosition(x, y);
    if (p != cross_hair_) {
      EraseCrossHair();
      DrawCrossHair(p);
    }
    return;
  }
  // A press that moves before the hold period ends becomes a band instead of a move.
  KillTimer(kHoldTimer);
  // The first step has no band to remove; later ones remove it while current_ still holds the old
  // corner.
  if (drag_)
    DrawBand();
  else
    drag_ = 1;
  EraseCrossHair();
  current_ = view_->ScreenToWorld(x, y);
  DrawBand();
  DrawCrossHair(SnappedPosition(x, y));
}

// --- keys ---

void CSelectTool::OnKeyDown(int, int, int flags) {
  if (!view_) return;
  const int scan = flags & 0xFF;
  if (scan == kScanControl) {
    if (mode_ == kModeSelectCopy || tracking_) return;
    const int code = HitCodeAtCursor();
    if (code != 0 && code != 1 && code != 8) SetMode(kModeSelectCopy, kCursorCopyArmed);
  } else if (scan == kScanLeftShift) {
    const bool edge_ok = mode_ == kModeSelectEdge && view_->CountSelectedOfKinds(kKindCircle | kKindEllipse) == 0;
    // A repeated key-down finds the Shift form already set and returns here, so saved_cursor_ is
    // not overwritten. Circle and ellipse handles have no Shift form.
    if (mode_ != kModeSelectVertex && !edge_ok) return;
    saved_cursor_ = cursor_;
    SetMode(mode_ == kModeSelectVertex ? kModeSelectVertexShift : kModeSelectEdgeShift, kCursorMoveArmed);
    // The pointer has not moved, so the shape is redrawn from the same point to show the changed
    // rule at once.
    if (tracking_ && drag_) DragShape(current_);
  }
}

void CSelectTool::OnKeyUp(int, int, int flags) {
  if (!view_) return;
  const int scan = flags & 0xFF;
  if (scan == kScanLeftShift && (mode_ == kModeSelectVertexShift || mode_ == kModeSelectEdgeShift)) {
    if (tracking_) {
      SetMode(mode_ == kModeSelectVertexShift ? kModeSelectVertex : kModeSelectEdge, saved_cursor_);
      if (drag_) DragShape(current_);
    } else {
      SetMode(kModeSelect, kCursorSelect);
      // Called directly so that the object under the pointer is armed again without waiting for
      // the timer.
      OnHoverTimer();
    }
  } else if (scan == kScanControl && mode_ == kModeSelectCopy && !tracking_) {
    SetMode(kModeSelect, kCursorSelect);
    OnHoverTimer();
  }
}

// --- feedback ---

void CSelectTool::EraseFeedback() {
  if (tracking_ && drag_ && mode_ == kModeSelect) DrawBand();
}

void CSelectTool::DrawFeedback() {
  if (!view_ || !GetEditCell()) return;
  if (!drag_) return DrawCrossHair(cross_hair_);
  switch (mode_) {
    case kModeSelect:
      if (tracking_) {
        DrawBand();
        DrawCrossHair(cross_hair_);
      }
      break;
    case kModeSelectMove:
    case kModeSelectCopy:
      many_ = ManyObjects();
      DrawMoveFeedback();
      DrawCrossHair(cross_hair_);
      break;
    default:
      DrawEditedObject();
      DrawRulers();
      DrawCrossHair(cross_hair_);
      break;
  }
}

void CSelectTool::CancelDrag() {
  if (!drag_ || !view_) return;
  // A band is not cancelled here; it runs on until its release.
  if (mode_ == kModeSelect) return;
  DropDrag();
  BecomeIdle();
}

void CSelectTool::Retire() {
  if (view_) {
    if (tracking_ && drag_ && mode_ == kModeSelect)
      DrawBand();
    else if (drag_)
      DropDrag();
    EraseRulers();
    // The view is called directly because the tool's own KillTimer does nothing once the tool is
    // no longer current.
    view_->KillTimer(kHoverTimer);
    view_->KillTimer(kHoldTimer);
    view_->KillTimer(kOverlapTimer);
    EraseCrossHair();
  }
  tracking_ = drag_ = edit_in_progress_ = 0;
  CMouseTool::Retire();
}
