/*
 * Turns mouse and key events into changes of entry_ and draws the band from the legs it returns.
 * tracking_ says a polygon has been started, and drag_ says a band is showing that must be erased
 * before the state behind it changes. Complete checks the outline and passes it to BuildCommand,
 * which resets the gesture and issues the command. The boolean tools reuse this flow, replacing
 * the layer, the pen and the command.
 */
#include "editor/tools/polygon_tool.h"

#include <utility>

#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"

namespace {

constexpr int kPolygonCursor = 208;

}  // namespace

CPolygonTool::CPolygonTool(CCellView* view) : CDrawingTool(view) {
  mode_ = kModePolygon;
  SetCursor(kPolygonCursor);
}

const platform::Pen* CPolygonTool::BandPen() const {
  const LayDrawInfo* layer = GestureLayer();
  return layer ? &layer->line_pen : nullptr;
}

// Clears state without touching the screen, so a visible band has to be erased before this call,
// while its box can still be computed.
void CPolygonTool::ResetGesture() {
  entry_.Reset();
  layer_ = -1;
  tracking_ = 0;
  drag_ = 0;
  cursor_leg_ = PolygonLeg{};
  closing_leg_ = PolygonLeg{};
}

// The vertices are one polyline and both legs a second one starting at the last vertex, so a
// single vertex still gets its line to the cursor.
void CPolygonTool::DrawRubberBand() {
  const std::vector<Point>& v = entry_.Vertices();
  if (v.empty()) return;
  const platform::Pen* pen = BandPen();
  DrawPolyline(v, pen);
  std::vector<Point> legs{v.back()};
  for (int i = 0; i < cursor_leg_.count; ++i) legs.push_back(cursor_leg_.points[i]);
  for (int i = 0; i < closing_leg_.count; ++i) legs.push_back(closing_leg_.points[i]);
  DrawPolyline(legs, pen);
}

void CPolygonTool::OnLButtonDown(int flags, int x, int y) {
  const Point p = CursorPoint(x, y, true);
  if (!tracking_) {
    // The layer is taken at the first press only; if there is none, no polygon is started.
    if (NeedsLayer() && !TakeCurrentLayer()) return CMouseTool::OnLButtonDown(flags, x, y);
    tracking_ = 1;
    drag_ = 0;
    entry_.Start(p);
    current_ = p;
  } else {
    // The click is applied first and the outline judged as if it were closed now; if it is
    // invalid, the points of this click are all taken back. Shift affects the points added through
    // EffectiveMode, while closing goes by the set mode.
    entry_.Click(EffectiveMode(), p);
    if (entry_.IsInvalid(SnapMode(), ValidityRules(), View() ? View()->GetDocument() : nullptr)) {
      entry_.TakeBack();
      platform::LogText(platform::kLogError, "ERROR>  Invalid polygon is not allowed.\r\n");
    }
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CPolygonTool::OnMouseMove(int flags, int x, int y) {
  if (!view_ || !view_->ClientPainter()) return;
  if (tracking_) {
    const Point snapped = SnappedPosition(x, y);
    // Moves that stay on the same snapped point cause no redraw.
    if (snapped == current_) return;
    // The layer can vanish during the gesture; the band is erased before the reset because its box
    // comes from the vertices.
    if (NeedsLayer() && !GestureLayer()) {
      EraseFeedback();
      ResetGesture();
      return CMouseTool::OnMouseMove(flags, x, y);
    }
    const Point p = WithGravity(snapped);
    PolygonLeg cursor, closing;
    entry_.RubberLegs(EffectiveMode(), p, &cursor, &closing);
    if (drag_) {
      // The old box is taken before the legs are overwritten, and the area is invalidated after,
      // so a repaint then draws the new band.
      const Rect old = entry_.FeedbackRect(cursor_leg_, closing_leg_);
      cursor_leg_ = cursor;
      closing_leg_ = closing;
      InvalidatePoint(old);
    } else {
      cursor_leg_ = cursor;
      closing_leg_ = closing;
      EraseCrossHair();
    }
    DrawRubberBand();
    FeedbackDrawnAt(p);
  } else {
    FollowCrossHair(CursorPoint(x, y, true));
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CPolygonTool::OnKeyDown(int key, int repeat, int flags) {
  // Only a Backspace key-down takes back: a Backspace pressed earlier must not act on another key.
  if (key == kKeyBackspace && tracking_ && entry_.HistorySize() > 0) {
    // Measured before TakeBack, since the vertices about to go must be covered by the erased area
    // as well.
    const Rect before = entry_.FeedbackRect(PolygonLeg{}, PolygonLeg{});
    entry_.TakeBack();
    PolygonLeg cursor, closing;
    entry_.RubberLegs(EffectiveMode(), current_, &cursor, &closing);
    // The legs are still the old ones here; joined with `before`, this covers the whole band on
    // screen.
    const Rect area = UnionBox(before, entry_.FeedbackRect(cursor_leg_, closing_leg_));
    cursor_leg_ = cursor;
    closing_leg_ = closing;
    InvalidatePoint(area);
    if (drag_) DrawRubberBand();
    DrawCrossHair(current_);
  }
  CMouseTool::OnKeyDown(key, repeat, flags);
}

// An invalid outline issues nothing. A double click then drops the last vertex and goes on with
// the band, while a right release is only passed to the base class.
void CPolygonTool::Complete(bool double_click, int flags, int x, int y) {
  if (entry_.IsInvalid(SnapMode(), ValidityRules(), View() ? View()->GetDocument() : nullptr)) {
    platform::LogText(platform::kLogWarning, "Warning>  Invalid polygon is not allowed.\r\n");
    if (double_click) {
      // Erased before RemoveLast, or the box would miss the dropped vertex.
      EraseFeedback();
      entry_.RemoveLast();
      entry_.RubberLegs(EffectiveMode(), current_, &cursor_leg_, &closing_leg_);
      DrawRubberBand();
      DrawCrossHair(current_);
    } else {
      CMouseTool::OnRButtonUp(flags, x, y);
    }
    return;
  }
  EraseFeedback();
  // The outline is copied out here because BuildCommand resets entry_ before it issues anything.
  std::vector<Point> closed = entry_.ClosedOutline(SnapMode());
  if (!double_click) CMouseTool::OnRButtonUp(flags, x, y);
  BuildCommand(std::move(closed));
}

void CPolygonTool::OnRButtonUp(int flags, int x, int y) {
  // While a band shows, a right release finishes the polygon and does not cancel the tool; with no
  // band, it cancels.
  if (drag_) return Complete(false, flags, x, y);
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CPolygonTool::OnLButtonDblClk(int flags, int x, int y) {
  if (drag_) Complete(true, flags, x, y);
}

void CPolygonTool::BuildCommand(std::vector<Point> closed) {
  const LayDrawInfo* layer = GestureLayer();
  // The name is copied first, as ResetGesture sets layer_ to -1; `layer` is afterwards only tested
  // for null. Resetting before the command is issued means a repaint it causes finds no band.
  const std::string name = layer ? layer->name : std::string();
  ResetGesture();
  if (!layer) return;
  if (closed.size() < 3) return platform::LogText(platform::kLogWarning, kTooFewPointsWarning);
  ToolCommand line = PolygonCommandLine(name, closed);
  IssueCommand(line.command, line.echo);
}

int CPolygonTool::RefreshLayer() {
  // Does nothing until a polygon is started, since the first press takes the layer itself.
  if (!tracking_ || !TakeCurrentLayer()) return 0;
  if (drag_) DrawRubberBand();
  return 1;
}

void CPolygonTool::EraseFeedback() {
  if (drag_) InvalidatePoint(entry_.FeedbackRect(cursor_leg_, closing_leg_));
}

void CPolygonTool::DrawFeedback() {
  if (drag_) DrawRubberBand();
  DrawCrossHair(cross_hair_);
}

void CPolygonTool::Retire() {
  if (drag_)
    EraseFeedback();
  else
    EraseCrossHair();
  CMouseTool::Retire();
}

// --- boolean polygon tools ---

CBooleanPolygonTool::CBooleanPolygonTool(CCellView* view, const BooleanToolKind& kind)
    : CPolygonTool(view), kind_(kind) {
  // Replaces the mode set by the base constructor. kind_ is a reference, so the object passed in
  // must outlive the tool.
  mode_ = kind.mode;
}

void CBooleanPolygonTool::BuildCommand(std::vector<Point> closed) {
  ResetGesture();
  // A triangle whose way back is a 45-degree line gets no closing points: close it on its first vertex.
  if (closed.size() == 3) closed.push_back(closed.front());
  // Four points are the least here: three corners and the first one repeated, whereas the plain
  // polygon tool accepts three.
  if (closed.size() < 4) return platform::LogText(platform::kLogWarning, kTooFewPointsWarning);
  ToolCommand line = BooleanPolygonCommandLine(kind_, closed);
  IssueCommand(line.command, line.echo);
}

void CBooleanPolygonTool::DrawFeedback() {
  const CCell* cell = GetEditCell();  // read only: every paint would otherwise mark the cell changed
  // With nothing selected there is no operand left, so the tool asks for its own cancel and draws
  // nothing.
  if (!cell || std::as_const(*cell).Selection().GetSize() == 0) return PostCancel();
  CPolygonTool::DrawFeedback();
}
