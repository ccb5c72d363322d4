/*
 * Collects a path's vertices from clicks, previews the path and issues the command line for it.
 * The first press takes the layer and the path settings and starts entry_; later presses pass
 * through ConstrainNext into entry_. Moves and Backspace rebuild preview_ through ReplacePreview,
 * and a right release or a double click while drag_ is set leads to End. preview_ is the tool's
 * own object and is not what the command is built from.
 */
#include "editor/tools/path_tool.h"

#include "editor/database/path.h"
#include "editor/database/path_trace.h"
#include "editor/document/doc_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/technology/layer_def.h"
#include "editor/tools/draw_commands.h"
#include "platform/base/log.h"

namespace {

constexpr int kPathCursor = 327;

CPathOverrides PathSettings() {
  CDocFrame* frame = DocFrame();
  return frame ? frame->PathOverrides() : CPathOverrides{};
}

}  // namespace

CPathTool::CPathTool(CCellView* view) : CDrawingTool(view) {
  mode_ = kModePath;
  SetCursor(kPathCursor);
}

CPathTool::~CPathTool() = default;

// Later sources win: fixed defaults, then the gesture layer's definition, then the frame's
// overrides. The layer must therefore be taken before this runs.
void CPathTool::TakePathParameters() {
  int32_t width = 1000;
  path_type_ = 0;
  begin_extension_ = 0;
  end_extension_ = 0;
  if (const LayerDef* def = GestureLayerDef()) {
    width = def->path_width;
    path_type_ = def->path_type;
    begin_extension_ = def->path_ext1;
    end_extension_ = def->path_ext2;
  }
  PathSettings().Apply(&width, &path_type_, &begin_extension_, &end_extension_);
  entry_.SetWidth(width);
}

PointPair CPathTool::ConstrainNext(const Point& p) const {
  if (entry_.Vertices().empty()) return PointPair{};
  // The :: selects the free function; without it the name would find this member.
  return ::ConstrainNext(EffectiveSnapMode(SnapMode(), ShiftHeld()), entry_.Vertices().back(), p);
}

void CPathTool::ResetGesture() {
  entry_.Reset();
  preview_.reset();
  layer_ = -1;
  tracking_ = 0;
  drag_ = 0;
}

std::unique_ptr<CPath> CPathTool::BuildPreviewPath(const PointPair& pending) {
  if (entry_.Vertices().empty()) return nullptr;
  auto path = std::make_unique<CPath>();
  path->SetKind(kKindPath);
  path->SetPathType(path_type_);
  path->SetWidth(entry_.Width());
  path->SetExtensions(std::make_pair(begin_extension_, end_extension_));
  // PreviewCentreLine clears the flag that keeps a curve showing without Ctrl, so it is called
  // just once for each build.
  path->SetCentre(entry_.PreviewCentreLine(pending, CtrlHeld()));
  RebuildPreview(path.get());
  return path;
}

void CPathTool::DrawPreviewPath(const CPath& path) {
  const LayDrawInfo* layer = GestureLayer();
  if (!layer || path.GetVertexCount() < 2 || path.GetOutlineCount() < 2) return;
  DrawPolyline(path.GetCentre(), &layer->line_pen);
  std::vector<Point> outline = path.GetOutlinePoints();
  // Repeating the first point closes the drawn outline.
  if (outline.front() != outline.back()) outline.push_back(outline.front());
  DrawPolyline(outline, &layer->line_pen);
}

void CPathTool::ReplacePreview(const Point& p) {
  std::unique_ptr<CPath> next = BuildPreviewPath(ConstrainNext(p));
  // The old preview goes whether or not a new one could be built.
  if (preview_)
    InvalidatePoint(preview_->GetBox());
  else
    EraseCrossHair();
  if (next) DrawPreviewPath(*next);
  // preview_ must stay the path last drawn, because EraseFeedback and the next replacement
  // invalidate its box.
  preview_ = std::move(next);
}

void CPathTool::OnLButtonDown(int flags, int x, int y) {
  const bool ctrl = CtrlHeld();
  if (!tracking_) {
    if (!TakeCurrentLayer()) return CMouseTool::OnLButtonDown(flags, x, y);
    const Point p = CursorPoint(x, y, true);
    TakePathParameters();
    tracking_ = 1;
    drag_ = 0;
    preview_.reset();
    entry_.Start(p, ctrl);
    current_ = p;
    return CMouseTool::OnLButtonDown(flags, x, y);
  }
  const Point p = CursorPoint(x, y, true);
  // A refused press, such as one that lands on the last vertex again, adds nothing and does not
  // reach the base handler.
  if (!entry_.Press(ConstrainNext(p), ctrl)) return;
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CPathTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  if (tracking_) {
    const Point snapped = SnappedPosition(x, y);
    if (snapped == current_) return;
    if (!GestureLayer()) {
      // Without its layer the gesture is dropped. Erasing comes first because ResetGesture
      // destroys the preview whose box it needs.
      EraseFeedback();
      ResetGesture();
      return CMouseTool::OnMouseMove(flags, x, y);
    }
    const Point p = WithGravity(snapped);
    ReplacePreview(p);
    FeedbackDrawnAt(p);
  } else {
    FollowCrossHair(CursorPoint(x, y, true));
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CPathTool::OnKeyDown(int key, int repeat, int flags) {
  // Only a Backspace key-down takes back, never another key pressed while Backspace's state lingers.
  if (key == kKeyBackspace && tracking_ && entry_.TakeBack() && GestureLayer()) {
    // The shortened path is rebuilt at once towards the last pointer point, without waiting for a
    // mouse move.
    ReplacePreview(current_);
    DrawCrossHair(current_);
  }
  CMouseTool::OnKeyDown(key, repeat, flags);
}

void CPathTool::End(bool right_release, int flags, int x, int y) {
  EraseFeedback();
  const LayDrawInfo* layer = GestureLayer();
  // The name and the vertices are copied before ResetGesture clears the gesture. The release point
  // is not added: only pressed vertices, or the curve samples written in their place, count, so a
  // single press ends in the warning.
  const std::string name = layer ? layer->name : std::string();
  const std::vector<Point> vertices = entry_.Vertices();
  ResetGesture();
  DrawCrossHair(cross_hair_);
  if (right_release) CMouseTool::OnRButtonUp(flags, x, y);
  if (vertices.size() < 2) return platform::LogText(platform::kLogWarning, kTooFewPointsWarning);
  if (!layer) return;
  ToolCommand line = PathCommandLine(PathSettings(), name, vertices);
  IssueCommand(line.command, line.echo);
}

void CPathTool::OnRButtonUp(int flags, int x, int y) {
  if (drag_) return End(true, flags, x, y);
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CPathTool::OnLButtonDblClk(int flags, int x, int y) {
  if (drag_) End(false, flags, x, y);
}

int CPathTool::RefreshLayer() {
  if (!tracking_ || !TakeCurrentLayer()) return 0;
  if (PathSettings().active == 0) {
    // The command will name only the layer, and its handler builds the new layer's defaults: the
    // preview takes them too, so that it shows what will be created.
    TakePathParameters();
    if (drag_) ReplacePreview(current_);
  } else if (drag_ && preview_) {
    // With overrides active the settings stay as they were, and the same path is drawn again with
    // the new layer's pen.
    DrawPreviewPath(*preview_);
  }
  DrawCrossHair(current_);
  return 1;
}

// preview_ itself is kept, so DrawFeedback can draw it again.
void CPathTool::EraseFeedback() {
  if (preview_) InvalidatePoint(preview_->GetBox());
}

void CPathTool::DrawFeedback() {
  if (drag_ && preview_) DrawPreviewPath(*preview_);
  DrawCrossHair(cross_hair_);
}

void CPathTool::Retire() {
  if (drag_)
    EraseFeedback();
  else
    EraseCrossHair();
  CMouseTool::Retire();
}
