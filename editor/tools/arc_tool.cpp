/*
 * Builds an arc from four presses: the centre, two radius points and a final point that goes into
 * the command. stage_ counts the points already fixed and selects the feedback shape, a right
 * click takes back one stage, and the fourth press clears the gesture and issues the command.
 * stage_changed_ records that the outline on the screen still belongs to the stage before, which
 * decides how much has to be repainted.
 */
#include "editor/tools/arc_tool.h"

#include "editor/frame/view/cell_view.h"
#include "editor/tools/draw_commands.h"
#include "editor/tools/round_shapes.h"

namespace {

constexpr int kArcCursor = 214;

}  // namespace

CArcTool::CArcTool(CCellView* view) : CDrawingTool(view) {
  mode_ = kModeArc;
  SetCursor(kArcCursor);
}

std::vector<Point> CArcTool::FeedbackFor(const Point& p) const {
  switch (stage_) {
    case 1: return CircleFeedback(centre_, p, edges_);
    case 2: return DonutFeedback(centre_, radius1_, p, edges_);
    case 3: return ArcFeedback(centre_, radius1_, radius2_, p, edges_, ShiftHeld());
    default: return {};
  }
}

Rect CArcTool::FeedbackArea(bool radius_line) const {
  Rect box = PointsBoundingBox(feedback_);
  // The radius line ends at current_, so the area must be taken before current_ moves on.
  if (radius_line && !feedback_.empty()) box = UnionBox(box, CornerBox(centre_, current_));
  return box;
}

void CArcTool::DrawArcFeedback() {
  const LayDrawInfo* layer = GestureLayer();
  if (!layer) return;
  DrawPolyline(feedback_, &layer->line_pen);
  if (stage_ == 1 || stage_ == 2) DrawPolyline({centre_, current_}, &layer->line_pen);
}

void CArcTool::Drop() {
  // The area is worked out from feedback_, so this comes before the clearing. layer_ is left set
  // because the final press still needs it for the command.
  if (!feedback_.empty()) InvalidatePoint(FeedbackArea(true));
  feedback_.clear();
  tracking_ = 0;
  drag_ = 0;
  stage_changed_ = 0;
  stage_ = 0;
}

void CArcTool::OnLButtonDown(int flags, int x, int y) {
  const Point p = SnappedPosition(x, y);
  switch (stage_) {
    case 0:
      // Without a usable layer the gesture does not start and the stage stays 0.
      if (!TakeCurrentLayer()) break;
      edges_ = CircleEdges();
      centre_ = p;
      current_ = p;
      tracking_ = 1;
      drag_ = 0;
      stage_ = 1;
      break;
    case 1:
      radius1_ = p;
      stage_ = 2;
      break;
    case 2:
      // Both radii would be zero, so the gesture is dropped.
      if (radius1_ == centre_ && p == centre_) {
        Drop();
        break;
      }
      radius2_ = p;
      stage_changed_ = 1;
      stage_ = 3;
      break;
    default: {
      Drop();
      CMouseTool::OnLButtonDown(flags, x, y);
      // The view and its state are read before the command runs, so nothing after it depends on
      // the tool's members.
      const bool in_place = view_ && view_->IsEditingInPlace();
      CCellView* view = view_;
      IssueArcCommand(p);
      // An open edit-in-place level shows the new object only after a full redraw.
      if (in_place) view->Redraw();
      return;
    }
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CArcTool::IssueArcCommand(const Point& p) {
  // The layer is looked up before layer_ is reset, and the reset happens even when no command
  // follows.
  const LayDrawInfo* layer = GestureLayer();
  layer_ = -1;
  if (!layer) return;
  ToolCommand line = ArcCommandLine(layer->name, centre_, radius1_, radius2_, p, ShiftHeld());
  IssueCommand(line.command, line.echo);
}

void CArcTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  if (tracking_) {
    const Point p = SnappedPosition(x, y);
    if (p == current_) return;
    // The layer can vanish during a gesture, which then ends without a command.
    if (!GestureLayer()) {
      Drop();
      layer_ = -1;
      return CMouseTool::OnMouseMove(flags, x, y);
    }
    // The new outline is kept apart until the old one, still in feedback_, has been invalidated.
    std::vector<Point> next = FeedbackFor(p);
    if (!feedback_.empty()) {
      // The feedback on the screen had a radius line when it belonged to stage 1 or 2.
      const bool radius_line = ((stage_ == 1 || stage_ == 2) && !stage_changed_) || (stage_ == 3 && stage_changed_);
      InvalidatePoint(FeedbackArea(radius_line));
      stage_changed_ = 0;
    } else {
      EraseCrossHair();
    }
    feedback_ = std::move(next);
    current_ = p;
    DrawArcFeedback();
    FeedbackDrawnAt(p);
  } else {
    FollowCrossHair(SnappedPosition(x, y));
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CArcTool::OnRButtonUp(int flags, int x, int y) {
  if (!tracking_) {
    CMouseTool::OnRButtonUp(flags, x, y);
    RunCancel();
    return;
  }
  if (stage_ == 1) {
    Drop();
    layer_ = -1;
  } else if (stage_ == 2) {
    stage_ = 1;
  } else if (stage_ == 3) {
    stage_ = 2;
    // The screen still shows the arc outline, which has no radius line. Going from stage 2 to 1
    // needs no mark, as both have one.
    stage_changed_ = 1;
  }
  CMouseTool::OnRButtonUp(flags, x, y);
}

// Answers 1 only when a running gesture has taken over the new current layer.
int CArcTool::RefreshLayer() {
  if (!tracking_ || !TakeCurrentLayer()) return 0;
  if (drag_) DrawArcFeedback();
  DrawCrossHair(current_);
  return 1;
}

void CArcTool::EraseFeedback() {
  if (tracking_ && drag_ && !feedback_.empty())
    InvalidatePoint(FeedbackArea(true));
  else
    EraseCrossHair();
}

void CArcTool::DrawFeedback() {
  if (drag_) DrawArcFeedback();
  DrawCrossHair(cross_hair_);
}

void CArcTool::Retire() {
  EraseFeedback();
  CMouseTool::Retire();
}
