/*
 * Common ground of the drawing tools: it resolves the gesture's layer, turns client pixels into
 * edit-cell points, reads keys and preferences, and draws feedback. A gesture begins with
 * TakeCurrentLayer, which sets the layer index that the other layer getters start from. Mouse
 * positions then pass through CursorPoint, and the resulting shape goes to DrawPolyline. The two
 * box functions at the end work on plain points and boxes and need no tool.
 */
#include "editor/tools/drawing_tool.h"

#include <algorithm>

#include "editor/commands/command_host.h"
#include "editor/document/doc_services.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/round_shapes.h"
#include "platform/base/painter.h"

namespace {

CCommandLayerPane* LayerPane() {
  CCommandHost* host = CommandHost();
  return host ? host->GetLayerPane() : nullptr;
}

}  // namespace

// The index is stored before the check because GestureLayer reads `layer_`. An index without a
// display record falls back to -1, so a true result means that the record existed at this moment;
// later uses must still test for null.
bool CDrawingTool::TakeCurrentLayer() {
  CCommandLayerPane* pane = LayerPane();
  layer_ = pane ? pane->GetCurrentLayerIndex() : -1;
  if (layer_ >= 0 && !GestureLayer()) layer_ = -1;
  return layer_ >= 0;
}

const LayDrawInfo* CDrawingTool::GestureLayer() const { return layer_ >= 0 ? GetLayerDisplay(layer_) : nullptr; }

const LayerDef* CDrawingTool::GestureLayerDef() const {
  CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  return pane && layer_ >= 0 ? pane->GetLayerDef(layer_) : nullptr;
}

const platform::Pen* CDrawingTool::CurrentOrForegroundPen() const {
  if (const LayDrawInfo* layer = GetCurrentLayer()) return &layer->line_pen;
  return GetSystemPen(kSysForeground);
}

Point CDrawingTool::CursorPoint(int x, int y, bool gravity) {
  const Point p = SnappedPosition(x, y);
  return gravity ? WithGravity(p) : p;
}

// Without a view, or when the snap finds nothing, the point comes back unchanged. The offset is
// added in 64 bits and then saturated, so a point near the end of the coordinate range can't wrap
// round to the other side.
Point CDrawingTool::WithGravity(const Point& p) {
  if (!view_) return p;
  int32_t dx = 0, dy = 0;
  if (!view_->GravitySnap(nullptr, p.x, p.y, &dx, &dy, 1)) return p;
  return Point{SaturateToInt32(int64_t(p.x) + dx), SaturateToInt32(int64_t(p.y) + dy)};
}

bool CDrawingTool::ShiftHeld() const { return view_ && view_->IsKeyDown(16); }
bool CDrawingTool::CtrlHeld() const { return view_ && view_->IsKeyDown(17); }

int CDrawingTool::SnapMode() const {
  CCommandHost* host = CommandHost();
  return host ? host->GetSnapMode() : kSnapStraight;
}

// Without settings the edge count starts from 10 and still passes through the clamp.
int CDrawingTool::CircleEdges() const {
  const CEditorSettings* s = view_ ? view_->EditorSettings() : nullptr;
  return ClampCircleEdges(s ? s->Circlesize : 10);
}

PolygonRules CDrawingTool::ValidityRules() const { return PolygonRulesOf(view_); }

void CDrawingTool::FollowCrossHair(const Point& p) {
  if (p == cross_hair_) return;
  EraseCrossHair();
  DrawCrossHair(p);
}

void CDrawingTool::FeedbackDrawnAt(const Point& p) {
  DrawCrossHair(p);
  current_ = p;
  drag_ = 1;
}

void CDrawingTool::DrawPolyline(const std::vector<Point>& points, const platform::Pen* pen) {
  platform::Painter* painter = view_ && pen ? view_->ClientPainter() : nullptr;
  if (!painter || points.size() < 2) return;
  std::vector<platform::PixPoint> pixels;
  pixels.reserve(points.size());
  // Starts inverted, so the first point sets all four sides.
  platform::PixRect shown{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const Point& p : points) {
    const platform::PixPoint c = ToClient(p);
    pixels.push_back(c);
    shown.left = std::min(shown.left, c.x);
    shown.top = std::min(shown.top, c.y);
    shown.right = std::max(shown.right, c.x);
    shown.bottom = std::max(shown.bottom, c.y);
  }
  painter->SaveState();
  painter->SetPen(*pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  painter->Polyline(pixels);
  painter->RestoreState();
  // The box covers the points alone, so it grows by the pen width plus one pixel. With a pen of
  // width 1, x from 10 to 20 is shown as 8 to 22; a width of 0 counts as 1.
  const int grow = std::max(pen->width, 1) + 1;
  view_->ShowClientRect({shown.left - grow, shown.top - grow, shown.right + grow, shown.bottom + grow});
}

// The corners may come in any order, and y grows upwards: (30, 5) and (10, 40) give left 10,
// bottom 5, right 30, top 40.
Rect CornerBox(const Point& a, const Point& b) {
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Rect UnionBox(const Rect& a, const Rect& b) {
  return Rect{std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
              std::max(a.top, b.top)};
}
