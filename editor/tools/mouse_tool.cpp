/*
 * Supplies what the interactive tools share: conversion between client pixels and cell
 * coordinates, mouse capture, the status read-out, the gravity marker, the cross-hair, and the
 * route by which a tool runs a command. Tool graphics are painted over the client area and removed
 * by copying the view's back buffer back, so their place must be remembered: marker_ holds the
 * marker's pixels and cross_hair_ the cross-hair's cell position. Derived handlers do their own
 * work and call these versions for the common part. Edits go as commands through IssueCommand to
 * the interpreter.
 */
#include "editor/tools/mouse_tool.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/journal.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/view_frame.h"
#include "editor/tools/snap_geometry.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"

namespace {

constexpr int kVkShift = 16, kVkControl = 17;

// The layer and pen lookups below give null without the pane, which keeps the tools from painting.
bool HasLayerPane() {
  const CViewFrame* frame = ViewFrame();
  return frame && frame->HasLayerPane();
}

}  // namespace

// The cross-hair style is read from the settings here; a later change takes effect only when
// LoadCrossHairStyle runs again.
CMouseTool::CMouseTool(CCellView* view) : view_(view) { LoadCrossHairStyle(); }

CMouseTool::~CMouseTool() = default;

void CMouseTool::LastMousePosition(int* x, int* y) const {
  *x = last_mouse_.x;
  *y = last_mouse_.y;
}

CCell* CMouseTool::GetEditCell() const {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  return doc ? doc->GetEditCell() : nullptr;
}

// Without a view the result is 0,0, which looks like a real position, so callers test view_ where
// it matters.
Point CMouseTool::SnappedPosition(int x, int y) const { return view_ ? view_->ClientToSnapped(x, y) : Point{}; }

platform::PixPoint CMouseTool::ToClient(const Point& p) const {
  return view_ ? view_->EditToClient(p) : platform::PixPoint{};
}

// Coordinates are thousandths of a micrometre: 1500,-250 stands for 1.5 and -0.25. No blank
// follows the comma, so the pair stays one command argument.
std::string CMouseTool::PointText(const Point& p) {
  return FormatMicrons(p.x * 0.001) + "," + FormatMicrons(p.y * 0.001);
}

// Same pair with three fixed decimals: 1500,-250 gives "1.500,-0.250".
std::string CMouseTool::PointText3(const Point& p) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f,%.3f", p.x * 0.001, p.y * 0.001);
  return text;
}

Rect CMouseTool::PickRect(int x, int y) const {
  if (!view_) return {};
  // The tolerance is 5 pixels each way, so in cell units it shrinks as the view zooms in. All four
  // corners are mapped because the edited cell may be rotated in the view: at 45 degrees two
  // opposite corners would share a coordinate and enclose no area.
  const CTransform& back = view_->InverseEditTransform();
  Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const auto& [px, py] : {std::pair{x - 5, y - 5}, {x + 5, y - 5}, {x + 5, y + 5}, {x - 5, y + 5}}) {
    const Point e = back.Map(view_->ScreenToWorld(px, py));
    box = {std::min(box.left, e.x), std::min(box.bottom, e.y), std::max(box.right, e.x), std::max(box.top, e.y)};
  }
  return box;
}

// Asked after running a command, which can have replaced the view's tool.
bool CMouseTool::IsCurrent() const { return view_ && view_->Tool() == this; }

// The interpreter receives the arguments as separate strings; quoting is applied only to the
// echoed text.
int CMouseTool::RunLine(const std::string& word, const std::vector<std::string>& args) {
  CCommand command;
  command.SetName(word);
  for (const std::string& a : args) command.AddArg(a);
  return IssueCommand(command, EchoLine(command));
}

std::string CMouseTool::EchoLine(const CCommand& command) {
  std::string line = "Command>  " + command.GetName();
  // Arguments as the journal writes them, so an echoed label text with blanks or a line feed stays one
  // line that types back whole.
  for (const std::string& a : command.Args()) line += " " + CJournal::QuoteArgument(a);
  return line + "\r\n";
}

int CMouseTool::IssueCommand(CCommand& command, const std::string& echo) {
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  // Without an interpreter nothing is echoed either, so the log does not show a command that never
  // ran.
  if (!interpreter) return 0;
  // The echo is logged before execution, so messages from the command follow its line. It goes
  // through "%s" because label text may contain percent signs.
  if (!echo.empty()) platform::LogMessage(platform::kLogNormal, "%s", echo.c_str());
  return interpreter->Execute(command);
}

// Runs at once and without an echo. It can end the calling tool, so callers make it their last
// step.
int CMouseTool::RunCancel() {
  CCommand cancel;
  cancel.SetName("Cancel");
  return IssueCommand(cancel, "");
}

void CMouseTool::PostCancel() {
  if (view_) view_->PostCancel(this);
}

// The id is stored in any case, but a tool that is not the view's current one must not change the
// visible cursor.
void CMouseTool::SetCursor(int id) {
  cursor_ = id;
  if (view_ && view_->Tool() == this) view_->SetCursorHandle(id);
}

// --- buttons ---

void CMouseTool::OnLButtonDown(int flags, int, int) {
  // The capture keeps moves and the release coming to this view when the pointer leaves it during
  // a drag.
  left_button_ = flags & kMouseLeft;
  if (view_) view_->SetCapture();
}

void CMouseTool::OnLButtonUp(int flags, int x, int y) {
  left_button_ = flags & kMouseLeft;
  if (!view_) return;
  view_->ReleaseCapture();
  // Select mode leaves the status prompt alone; in the other modes the release resets the offset
  // and distance to zero.
  if (mode_ == kModeSelect) return;
  const Point p = SnappedPosition(x, y);
  char text[96];
  std::snprintf(text, sizeof text, "%.3f, %.3f  [0.000, 0.000]  0.000", p.x * 0.001, p.y * 0.001);
  if (CViewFrame* frame = ViewFrame()) frame->SetStatusPrompt(text);
}

// The qualified call bypasses a derived tool's OnLButtonDown, so a right press takes the capture
// without placing anything.
void CMouseTool::OnRButtonDown(int flags, int x, int y) { CMouseTool::OnLButtonDown(flags, x, y); }

void CMouseTool::OnRButtonUp(int, int, int) {
  if (view_) view_->ReleaseCapture();
}

void CMouseTool::OnLButtonDblClk(int, int, int) {
  if (view_) view_->ReleaseCapture();
}

// --- mouse move: read-out and gravity marker ---

std::string CMouseTool::MoveReadout(const Point& p) const {
  // Before tracking starts, or while the pointer is still on the anchor, only the position is
  // given. With the anchor at 0,0 and the pointer at 3000,4000, the offsets 3 and 4 and the
  // distance 5 follow.
  std::string text = FormatMicrons(p.x * 0.001) + ", " + FormatMicrons(p.y * 0.001);
  if (!tracking_ || p == anchor_) return text;
  Point q = p;
  if (mode_ == kModeRuler) q = view_->EditTransform().Map(p);
  // Subtracting as doubles keeps two far-apart points from overflowing 32 bits.
  const double dx = (double(q.x) - anchor_.x) * 0.001, dy = (double(q.y) - anchor_.y) * 0.001;
  return text + "  [" + FormatMicrons(dx) + ", " + FormatMicrons(dy) + "]  " + FormatMicrons(std::sqrt(dx * dx + dy * dy));
}

// Needs a view. The two outputs are written only once snapping is known to be on, so the caller
// presets them and uses them only after a true result.
bool CMouseTool::MarkerQuery(const CObj** excluded, int* include_selected) const {
  const CEditorSettings* s = view_->EditorSettings();
  if (!s || !s->SnapEnable || s->SnapDistance == 0) return false;
  *excluded = nullptr;
  *include_selected = 1;
  switch (mode_) {
    case kModeRuler:
      // Holding Ctrl turns ruler snapping on even when the setting is off.
      if (!view_->IsKeyDown(kVkControl) && !s->SnapIncludeRuler) return false;
      return true;
    case kModeRectangle:
    case kModePolygon:
    case kModePath:
    case kModeLabel:
    case kModeSlice: return true;
    case 29:
    case 31: {
      // Read only: the changing accessor would mark the cell changed at every move.
      const CCell* cell = GetEditCell();
      // These modes need a selected object. The first one is excluded from the search, and
      // selected objects are not included, so the selection does not snap to itself.
      if (!cell || std::as_const(*cell).Selection().GetSize() == 0) return false;
      *excluded = std::as_const(*cell).Selection().GetAt(0);
      *include_selected = 0;
      return true;
    }
    default: return false;
  }
}

// Emptying marker_ makes a second call do nothing. Retire passes false, because a cross-hair
// redrawn at that point would be left behind.
void CMouseTool::RestoreMarker(bool redraw_cross_hair) {
  if (marker_.IsEmpty() || !view_) return;
  view_->BlitBackBuffer(marker_);
  marker_ = {};
  // The marker sits under the cross-hair's arms: draw them again where the copy cut them.
  if (redraw_cross_hair && cross_hair_style_ && cross_hair_.x != kNoCrossHair) DrawCrossHair(cross_hair_);
}

void CMouseTool::OnMouseMove(int, int x, int y) {
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  CViewFrame* frame = ViewFrame();
  if (!frame) return;
  frame->SetStatusPrompt(MoveReadout(p));
  const CObj* excluded = nullptr;
  int include = 1;
  if (MarkerQuery(&excluded, &include)) {
    // The former marker goes before the search, so it disappears even when no new vertex is found
    // and two never show together.
    RestoreMarker(true);
    int32_t dx = 0, dy = 0;
    // The angle ruler's marker shows the vertex its click would measure at; it stays quiet about
    // curves, which only the click reports.
    const bool angle = mode_ == kModeRuler && view_->RulerAngleMode();
    if (angle ? view_->AngleSnap(p.x, p.y, &dx, &dy, nullptr, include, false)
              : view_->GravitySnap(excluded, p.x, p.y, &dx, &dy, include)) {
      if (!HasLayerPane()) return;
      platform::Painter* painter = view_->ClientPainter();
      const platform::Pen* pen = GetSystemPen(kSysEdgeVertex);
      if (painter && pen) {
        // The snap call returns a shift, not a point: the vertex lies at the snapped pointer
        // position plus dx,dy.
        const platform::PixPoint c = ToClient({p.x + dx, p.y + dy});
        painter->SaveState();
        // Widened on a copy, since the system pen is shared with other drawing.
        platform::Pen wide = *pen;
        wide.width = 3;
        painter->SetPen(wide);
        painter->SetRasterOp(platform::RasterOp::kCopy);
        painter->Polyline({{c.x - 2, c.y - 2}, {c.x + 2, c.y - 2}, {c.x + 2, c.y + 2}, {c.x - 2, c.y + 2}, {c.x - 2, c.y - 2}});
        painter->RestoreState();
        // The square lies 2 pixels from the centre and the pen of width 3 adds one more. The
        // stored rectangle reaches 4, so restoring it covers the whole stroke.
        marker_ = {c.x - 4, c.y - 4, c.x + 5, c.y + 5};
        view_->ShowClientRect(marker_);
      }
    }
  }
  // Raw client pixels, not the snapped position.
  last_mouse_ = {x, y};
}

// --- constraints ---

Point CMouseTool::SnapDiagonal(const Point& a, const Point& p) {
  // Keeps the shorter distance and cuts the longer one to match, with the signs preserved. From
  // 0,0 the point 100,30 becomes 30,30, and -20,50 becomes -20,20. The distances are 64 bits wide
  // and the result is saturated, so far points do not wrap.
  const int64_t dx = std::llabs(int64_t(p.x) - a.x), dy = std::llabs(int64_t(p.y) - a.y);
  if (dx > dy) return {SaturateToInt32(p.x >= a.x ? a.x + dy : a.x - dy), p.y};
  return {p.x, SaturateToInt32(p.y >= a.y ? a.y + dx : a.y - dx)};
}

void CMouseTool::ConstrainPoint(const Point& a, Point* p) {
  // A point equal to the anchor has no direction to constrain.
  if (!view_ || !p || *p == a) return;
  CCommandHost* host = CommandHost();
  const int snap = host ? host->GetSnapMode() : kSnapStraight;
  bool diagonal = false;
  bool orthogonal = false;
  switch (mode_) {
    case 9: case 12: case 13: case 14: case 25: case 26: case 27: case 38: case 39:
      // In these modes Shift reverses the usual rule: straight snapping becomes diagonal, and the
      // other snap modes are left unconstrained. Without Shift the modes fall through to the
      // common rule.
      if (view_->IsKeyDown(kVkShift)) {
        if (snap == kSnapStraight) diagonal = true;
        break;
      }
      [[fallthrough]];
    default:
      // Straight snapping matches neither test here, so the point stays as given.
      orthogonal = snap == kSnapVertFirst || snap == kSnapHorFirst;
      diagonal = snap == kSnapOneSeg || snap == kSnapTwoSeg;
      break;
  }
  if (orthogonal)
    *p = OrthogonalPoint(a, *p);
  else if (diagonal)
    *p = OctagonalPoint(a, *p);
}

// --- layers and pens ---

const LayDrawInfo* CMouseTool::GetCurrentLayer() const {
  // Null covers several cases alike: no host or pane, no current layer, or a layer without a
  // display record. Callers have to test before using its pens.
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  if (!pane || !HasLayerPane()) return nullptr;
  const int index = pane->GetCurrentLayerIndex();
  return index >= 0 ? GetLayerDisplay(index) : nullptr;
}

const LayDrawInfo* CMouseTool::GetLayerDisplay(int index) const {
  const CLayerServices* layers = view_ ? view_->LayerServices() : nullptr;
  return layers && HasLayerPane() ? layers->GetLayerDisplay(index) : nullptr;
}

const platform::Pen* CMouseTool::GetSystemPen(int kind) const {
  const CLayerServices* layers = view_ ? view_->LayerServices() : nullptr;
  return layers && HasLayerPane() ? layers->GetSystemPen(kind) : nullptr;
}

// --- cross-hair ---

void CMouseTool::LoadCrossHairStyle() {
  const CEditorSettings* s = view_ ? view_->EditorSettings() : nullptr;
  // Settings outside 1 to 3 become 0, which makes the drawing and erasing methods return at once.
  cross_hair_style_ = s && s->Cursor >= 1 && s->Cursor <= 3 ? s->Cursor : 0;
}

// Does not remove an earlier cross-hair. The caller erases first, because the remembered position
// is overwritten at the end and the old lines could no longer be found.
void CMouseTool::DrawCrossHair(const Point& p) {
  if (!cross_hair_style_ || p.x == kNoCrossHair || !view_ || !HasLayerPane()) return;
  platform::Painter* painter = view_->ClientPainter();
  const CLayerServices* layers = view_->LayerServices();
  if (!painter || !layers) return;
  const platform::PixPoint c = ToClient(p);
  const int32_t w = view_->ClientWidthPx(), h = view_->ClientHeightPx();
  painter->SaveState();
  // The exclusive or inverts the background colour so the lines stand out: black gives white, and
  // 0x202020 gives 0xDFDFDF.
  painter->SetPen({platform::PenStyle::kSolid, 1, layers->GetSystemColor(kSysBackground) ^ 0xFFFFFF, true});
  painter->SetRasterOp(platform::RasterOp::kCopy);
  platform::PixRect across, down;
  if (cross_hair_style_ == 3) {
    painter->MoveTo(c.x, 0);
    painter->LineTo(c.x, h + 1);
    painter->MoveTo(0, c.y);
    painter->LineTo(w + 1, c.y);
    down = {c.x, 0, c.x + 1, h};
    across = {0, c.y, w, c.y + 1};
  } else {
    // With an arm of 16 at 100,100, the vertical line covers y from 84 to 116, and its rectangle
    // ends at 117, one past the last pixel.
    const int32_t arm = cross_hair_style_ == 1 ? 16 : 32;
    painter->MoveTo(c.x, c.y - arm);
    painter->LineTo(c.x, c.y + arm + 1);
    painter->MoveTo(c.x - arm, c.y);
    painter->LineTo(c.x + arm + 1, c.y);
    down = {c.x, c.y - arm, c.x + 1, c.y + arm + 1};
    across = {c.x - arm, c.y, c.x + arm + 1, c.y + 1};
  }
  painter->RestoreState();
  view_->ShowClientRect(down);
  view_->ShowClientRect(across);
  // Set only after real drawing; the early returns leave the former position in place.
  cross_hair_ = p;
}

// The position is kept after the erase, so the same cross-hair can be drawn again from
// cross_hair_.
void CMouseTool::EraseCrossHair() {
  if (!cross_hair_style_ || cross_hair_.x == kNoCrossHair || !view_) return;
  const platform::PixPoint c = ToClient(cross_hair_);
  const int32_t w = view_->ClientWidthPx(), h = view_->ClientHeightPx();
  platform::PixRect across, down;
  if (cross_hair_style_ == 3) {
    across = {0, c.y - 1, w + 1, c.y + 1};
    down = {c.x - 1, 0, c.x + 1, h + 1};
  } else {
    // One more than the drawn arm. The far edge is exclusive, so 17 is needed to take in the pixel
    // at distance 16.
    const int32_t a = cross_hair_style_ == 1 ? 17 : 33;
    across = {c.x - a, c.y - 1, c.x + a, c.y + 1};
    down = {c.x - 1, c.y - a, c.x + 1, c.y + a};
  }
  const platform::PixRect client{0, 0, w, h};
  view_->BlitBackBuffer(across.Intersected(client));
  view_->BlitBackBuffer(down.Intersected(client));
}

void CMouseTool::InvalidatePoint(const Rect& world) {
  if (!view_) return;
  // The two marks for "no position" skip the area, but the cross-hair is still erased below.
  if (world.left != kNoCrossHair && world.left != kNoPointX) {
    // Rotation or reflection in the edit transform can swap the edges, so the rectangle is
    // normalized before the overlap test. An area wholly outside the view has no pixels to
    // restore.
    const Rect r = NormalizedRect(view_->EditTransform().MapRect(world));
    const Rect& area = view_->ViewArea();
    if (r.right >= area.left && r.left <= area.right && r.top >= area.bottom && r.bottom <= area.top) {
      const platform::PixPoint a = view_->WorldToClient({r.left, r.top});
      const platform::PixPoint b = view_->WorldToClient({r.right, r.bottom});
      // The previews show their rectangles with these same margins; a smaller margin here would
      // leave their edges on screen.
      const platform::PixRect pixels{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6,
                                     std::max(a.y, b.y) + 6};
      view_->BlitBackBuffer(pixels.Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
    }
  }
  EraseCrossHair();
}

void CMouseTool::Retire() {
  // Only the marker is removed from the screen. The cross-hair is merely forgotten, so a derived
  // tool erases its feedback before calling this.
  RestoreMarker(false);
  if (cross_hair_style_) cross_hair_ = {kNoCrossHair, kNoCrossHair};
}

// The offset is in pixels and the object itself is not changed. This only paints: unlike the
// tools' previews it does not call ShowClientRect, which is left to the caller.
void CMouseTool::DrawObjectShifted(const CObj& o, const platform::PixPoint& offset) {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  if (!painter) return;
  const platform::Pen* pen = nullptr;
  // Instances use the system selection pen, other objects the line pen of their layer. Without a
  // pen nothing is drawn.
  if (o.GetKind() == kKindInstance) {
    pen = GetSystemPen(kSysInstanceSelect);
  } else if (const LayDrawInfo* layer = GetLayerDisplay(o.GetLayer())) {
    pen = &layer->line_pen;
  }
  if (!pen) return;
  painter->SaveState();
  painter->SetRasterOp(platform::RasterOp::kCopy);
  painter->SetPen(*pen);
  o.Draw(painter, view_, offset.x, offset.y, view_->ViewLevel(), &view_->EditTransform());
  painter->RestoreState();
}
