/*
 * Resizes the selection by dragging its bounding box. A first click picks the side, corner or
 * centre that stays in place (chosen_, fixed_); a press on a free edge or corner then holds the
 * selected objects, and moves change size_box_ while measured_box_ keeps the starting extent.
 * Until the release only scaled copies or a crossed box are drawn. The release turns the
 * difference between the two boxes into one "gsize" line, after which the selection is measured
 * again and the position stays chosen. HoldSelection and ReleaseHeld must pair up around a drag,
 * since the held pointers may not outlive the command.
 */
#include "editor/tools/size_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_services.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "platform/base/log.h"

namespace {

constexpr int kOwnCursor = 195, kArrowCursor = 315;
// Above this sum the preview falls back from scaled copies to the box with its diagonals.
constexpr int kMaxPreviewVertices = 10000;
// Indexed by the fixed position, so the order must match the zones in PickFixedPosition and the
// rows of kMoves.
const char* const kWords[] = {"L", "R", "T", "B", "C", "LT", "LB", "RT", "RB"};

Rect Union(const Rect& a, const Rect& b) {
  // A left of kNoPointX marks an empty rectangle, which leaves the other operand unchanged.
  // Callers start their running unions from it.
  if (a.left == kNoPointX) return b;
  if (b.left == kNoPointX) return a;
  return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}

Rect WithPoint(const Rect& r, const Point& p) { return Union(r, Rect{p.x, p.y, p.x, p.y}); }

// True when the count is not a multiple of four: 64 leaves 0 and is exact, 66 leaves 2 and is not.
// SizingBox then adds the true box.
bool EdgeCountInexact(int32_t edges) { return std::fabs(std::fmod(double(edges), 4.0)) >= 1e-7; }

// Half of a database-unit amount, rounded half away from zero.
int32_t Half(int32_t v) { return v >= 0 ? (v + 1) / 2 : -((-v + 1) / 2); }

// The union of the objects' boxes with the true boxes of arcs and of inexact circles and ellipses.
Rect SizingBox(const std::vector<const CObj*>& objects, bool log_bounding) {
  Rect box{kNoPointX, 0, 0, 0};
  for (const CObj* o : objects) {
    box = Union(box, NormalizedRect(o->GetBox()));
    const uint8_t kind = o->GetKind();
    if (kind == kKindCircle) {
      const auto* c = static_cast<const CCircle*>(o);
      const bool inexact = EdgeCountInexact(c->GetEdgeCount());
      // The stored box of an arc or of an inexact circle may fall short of the true curve, so both
      // are joined.
      if (c->IsArc() || inexact) box = Union(box, CSizeTool::TrueBox(*o));
      if (log_bounding && !c->IsArc() && inexact)
        platform::LogMessage(platform::kLogNormal, "Message>  Circle bounding: %.3f,%.3f %.3f,%.3f\r\n\r\n", box.left * 0.001,
                             box.bottom * 0.001, box.right * 0.001, box.top * 0.001);
    } else if (kind == kKindEllipse && EdgeCountInexact(static_cast<const CEllipse*>(o)->GetEdgeCount())) {
      box = Union(box, CSizeTool::TrueBox(*o));
      if (log_bounding)
        platform::LogMessage(platform::kLogNormal, "Message>  Ellipse bounding: %.3f,%.3f %.3f,%.3f\r\n\r\n", box.left * 0.001,
                             box.bottom * 0.001, box.right * 0.001, box.top * 0.001);
    }
  }
  return box;
}

// The point of the measured box that a sizing about the position keeps in place.
Point FixedPoint(const Rect& m, int position) {
  // The sums are 64-bit so that two large coordinates cannot overflow before the halving.
  const int32_t mx = int32_t((int64_t(m.left) + m.right) / 2), my = int32_t((int64_t(m.bottom) + m.top) / 2);
  switch (position) {
    case CSizeTool::kL: return {m.left, my};
    case CSizeTool::kR: return {m.right, my};
    case CSizeTool::kT: return {mx, m.top};
    case CSizeTool::kB: return {mx, m.bottom};
    case CSizeTool::kLT: return {m.left, m.top};
    case CSizeTool::kLB: return {m.left, m.bottom};
    case CSizeTool::kRT: return {m.right, m.top};
    case CSizeTool::kRB: return {m.right, m.bottom};
    default: return {mx, my};
  }
}

}  // namespace

CSizeTool::CSizeTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeSize;
  undo_redo_ = 0;
  cursor_ = kOwnCursor;
  CCell* cell = GetEditCell();
  if (!view_ || !view_->Document() || !cell) {
    // kModeNoTool marks a tool that could not start: there is no view, document or cell, or
    // ComputeSelectionBox refused the selection.
    mode_ = kModeNoTool;
    return;
  }
  // Set before ComputeSelectionBox, which can switch the live preview off for a large selection
  // but does not switch it on.
  live_preview_ = !view_->DrawSelectedInstanceContents(cell);
  if (!ComputeSelectionBox()) mode_ = kModeNoTool;
}

CSizeTool::~CSizeTool() = default;

std::vector<const CObj*> CSizeTool::Selected() const {
  std::vector<const CObj*> out;
  if (const CCell* cell = GetEditCell())
    for (const CObj* o : cell->Selection())
      if (o) out.push_back(o);
  return out;
}

Rect CSizeTool::TrueBox(const CObj& o) {
  if (o.GetKind() == kKindEllipse) {
    const auto& e = static_cast<const CEllipse&>(o);
    const double t = e.GetRotation() * 3.141592653589793 / 180.0, rx = e.GetRadiusA(), ry = e.GetRadiusB();
    // Half the width of a turned ellipse is the root of (a cos t)^2 + (b sin t)^2, and the height
    // swaps sine and cosine. With radii 2000 and 1000 at 90 degrees this gives 1000 by 2000, at 45
    // degrees 1581 both ways.
    const int32_t hw = RoundToInt32(std::sqrt(rx * rx * std::cos(t) * std::cos(t) + ry * ry * std::sin(t) * std::sin(t)));
    const int32_t hh = RoundToInt32(std::sqrt(rx * rx * std::sin(t) * std::sin(t) + ry * ry * std::cos(t) * std::cos(t)));
    const Point c = e.GetCentre();
    return {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
  }
  if (o.GetKind() != kKindCircle) return NormalizedRect(o.GetBox());
  const auto& c = static_cast<const CCircle&>(o);
  const Point m = c.GetCentre();
  const int32_t r = c.GetOuterRadius();
  const Rect whole{m.x - r, m.y - r, m.x + r, m.y + r};
  if (!c.IsArc()) return whole;
  const double s = c.GetStartAngle(), e = c.GetEndAngle();
  // An arc that wraps past zero and leaves a gap under 90 degrees takes the whole circle's box:
  // start 80 and end 20 leave a gap of 60.
  if (e < s && s - e < 90) return whole;
  Rect box = NormalizedRect(o.GetBox());
  const struct {
    double angle;
    Point p;
  } extremes[] = {{0, {m.x + r, m.y}}, {90, {m.x, m.y + r}}, {180, {m.x - r, m.y}}, {270, {m.x, m.y - r}}, {360, {m.x + r, m.y}}};
  // An arc reaches past its stored box only where it crosses an axis direction, so those points
  // are added when strictly inside the sweep. From 30 to 120 only 90 is inside and the top point
  // is added. From 300 to 30 the sweep wraps, and 0 and 360 both add the right-hand point.
  for (const auto& x : extremes) {
    const bool inside = e > s ? (x.angle > s && x.angle < e) : (x.angle > s || x.angle < e);
    if (inside) box = WithPoint(box, x.p);
  }
  return box;
}

int CSizeTool::ComputeSelectionBox() {
  // Returns 1 when the selection can be sized. Both the constructor and IssueSizeCommand call
  // this, so the questions below can come up again after a sizing.
  if (!view_ || !GetEditCell()) return 0;
  const std::vector<const CObj*> objects = Selected();
  if (objects.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  One or more object must be selected.\r\n");
    return 0;
  }
  long vertices = 0;
  bool inexact = false, conversion = false;
  for (const CObj* o : objects) {
    switch (o->GetKind()) {
      case kKindText:
      case kKindInstance:
        platform::LogText(platform::kLogError, "ERROR>  Instance / Label object detected\r\n");
        // One text or instance refuses the whole selection, and the boxes keep their earlier
        // values.
        return 0;
      case kKindEllipse: {
        const auto* e = static_cast<const CEllipse*>(o);
        vertices += e->GetVertexCount();
        // An ellipse turned by a multiple of 90 degrees still has its axes along x and y. At 30
        // degrees the remainder is 30 and the conversion question is asked.
        conversion = conversion || std::fabs(std::fmod(e->GetRotation(), 90.0)) > 1e-7;
        inexact = inexact || EdgeCountInexact(e->GetEdgeCount());
        break;
      }
      case kKindCircle: {
        const auto* c = static_cast<const CCircle*>(o);
        vertices += c->GetVertexCount();
        // A circle sized differently in x and y cannot stay a circle, so any circle raises the
        // question.
        conversion = true;
        inexact = inexact || EdgeCountInexact(c->GetEdgeCount());
        break;
      }
      case kKindPath:
        vertices += static_cast<const CPath*>(o)->GetOutlineCount();
        conversion = true;
        break;
      case kKindBoundary:
        vertices += static_cast<const CBoundary*>(o)->GetVertexCount();
        break;
      default:
        vertices += 5;
        break;
    }
  }
  // Both boxes are stored before the questions, so a refusal below still leaves them measuring the
  // present selection.
  measured_box_ = size_box_ = SizingBox(objects, false);
  CDocFrame* frame = DocFrame();
  // Without a document frame nobody can be asked, and the sizing goes ahead.
  if (inexact && frame && !frame->AskSizePrompt(kSizePromptCircleEllipse)) {
    platform::LogText(platform::kLogNormal, "Message>  Do not Ignore the Circle/Ellipse Inaccuracy! \r\n\r\n");
    return 0;
  }
  if (conversion && frame && !frame->AskSizePrompt(kSizePromptConvert)) {
    platform::LogText(platform::kLogNormal,
                      "Message>  Ellipse/Arc/Donut/Path do not convert to polygon! And circle do not convert to ellipse! \r\n\r\n");
    return 0;
  }
  if (vertices > kMaxPreviewVertices) live_preview_ = false;
  return 1;
}

int CSizeTool::PickFixedPosition(const Point& p) {
  const Rect& b = size_box_;
  // Each zone reaches a quarter of the side to both sides of its line. For a box 0..400 by 0..200
  // the left zone is x -100..100 and y 50..150, so (50,100) picks L. Borders are shared, and the
  // first match wins: (100,100) is on L and C and gives L.
  const int32_t qw = (b.right - b.left) / 4, qh = (b.top - b.bottom) / 4;
  const struct {
    int32_t x0, x1, y0, y1;
  } zones[] = {
      {b.left - qw, b.left + qw, b.bottom + qh, b.top - qh},    {b.right - qw, b.right + qw, b.bottom + qh, b.top - qh},
      {b.left + qw, b.right - qw, b.top - qh, b.top + qh},      {b.left + qw, b.right - qw, b.bottom - qh, b.bottom + qh},
      {b.left + qw, b.right - qw, b.bottom + qh, b.top - qh},   {b.left - qw, b.left + qw, b.top - qh, b.top + qh},
      {b.left - qw, b.left + qw, b.bottom - qh, b.bottom + qh}, {b.right - qw, b.right + qw, b.top - qh, b.top + qh},
      {b.right - qw, b.right + qw, b.bottom - qh, b.bottom + qh},
  };
  fixed_ = kNone;
  for (int i = 0; i < 9; ++i) {
    const auto& z = zones[i];
    if (p.x >= z.x0 && p.x <= z.x1 && p.y >= z.y0 && p.y <= z.y1) {
      fixed_ = i;
      break;
    }
  }
  // A click outside all zones also takes back the choice, so OnLButtonDown must set chosen_ before
  // it calls this.
  if (fixed_ == kNone) chosen_ = false;
  return fixed_;
}

int CSizeTool::ClassifyDragElement(int x, int y) {
  // Besides returning a cursor code this records which element a drag would move. UpdateBox reads
  // the record later, so this must not run again during a drag.
  element_index_ = -1;
  element_kind_ = kNoElement;
  if (!view_ || x < 0 || y < 0 || x >= view_->ClientWidthPx() || y >= view_->ClientHeightPx()) return 0;
  // A temporary box object lends its handle picking to the size box.
  CBox box(size_box_);
  int index = -1;
  const int hit = box.PickHandle(view_, PickRect(x, y), &index);
  int code = 0;
  // Vertices: which fixed positions leave each corner free, and its cursor.
  if (hit == 3) {
    // The outline is closed, so index 4 is the first corner again.
    const int v = index == 4 ? 0 : index;
    // Rows go from the lower left corner counterclockwise. A corner can be dragged when neither of
    // its sides is fixed: with LB fixed only row 2, the upper right, accepts.
    static const int kAccept[4][4] = {{kR, kT, kC, kRT}, {kL, kT, kC, kLT}, {kL, kB, kC, kLB}, {kR, kB, kC, kRB}};
    if (v >= 0 && v < 4 && std::find(std::begin(kAccept[v]), std::end(kAccept[v]), fixed_) != std::end(kAccept[v])) {
      element_index_ = index;
      element_kind_ = kCorner;
      code = v % 2 ? 6 : 7;
    }
  } else if (hit == 4 || hit == 5) {
    // Rows 1 to 4 are the bottom, right, top and left edges, and row 0 is filler. An edge is
    // refused when the fixed position lies on it, so with C fixed all four can be dragged.
    static const int kRefuse[5][3] = {{-1, -1, -1}, {kB, kLB, kRB}, {kR, kRT, kRB}, {kT, kLT, kRT}, {kL, kLT, kLB}};
    if (index >= 1 && index <= 4 && std::find(std::begin(kRefuse[index]), std::end(kRefuse[index]), fixed_) == std::end(kRefuse[index])) {
      element_index_ = index;
      element_kind_ = kEdge;
      code = hit;
    }
  }
  return code;
}

int CSizeTool::UpdateBox(int32_t x, int32_t y) {
  if (!chosen_ || element_kind_ == kNoElement) return 0;
  // The travel is measured from the box as it stands, not from the start of the drag, so each call
  // adds one step. Positive values point into the box.
  Rect& b = size_box_;
  int32_t dx = 0, dy = 0;
  if (element_kind_ == kCorner) {
    switch (element_index_) {
      case 0: case 4: dx = x - b.left; dy = y - b.bottom; break;
      case 1: dx = b.right - x; dy = y - b.bottom; break;
      case 2: dx = b.right - x; dy = b.top - y; break;
      case 3: dx = x - b.left; dy = b.top - y; break;
      default: break;
    }
  } else {
    switch (element_index_) {
      case 1: dy = y - b.bottom; break;
      case 2: dx = b.right - x; break;
      case 3: dy = b.top - y; break;
      case 4: dx = x - b.left; break;
      default: break;
    }
  }
  // Per fixed position: which of left, bottom, right, top move (+1 by the inward travel, -1 against it).
  static const int kMoves[9][4] = {
      {0, 1, -1, -1}, {1, 1, 0, -1}, {1, 1, -1, 0}, {1, 0, -1, -1}, {1, 1, -1, -1},
      {0, 1, -1, 0},  {0, 0, -1, -1}, {1, 1, 0, 0},  {1, 0, 0, -1},
  };
  // kNone has no row in the table.
  if (fixed_ < 0 || fixed_ > 8) return 0;
  const int* m = kMoves[fixed_];
  b.left += m[0] * dx;
  b.bottom += m[1] * dy;
  b.right += m[2] * dx;
  b.top += m[3] * dy;
  // A box dragged through its fixed centre line turns over.
  b = NormalizedRect(b);
  shown_area_ = Union(shown_area_, b);
  return 1;
}

Point CSizeTool::ConstrainDragPoint(const Rect& box, const Point& p, int position) {
  const int32_t mx = (box.left + box.right) / 2, my = (box.bottom + box.top) / 2;
  switch (position) {
    // With a corner or the centre fixed, the diagonal runs through that point itself.
    case kLT: return SnapDiagonal({box.left, box.top}, p);
    case kLB: return SnapDiagonal({box.left, box.bottom}, p);
    case kRT: return SnapDiagonal({box.right, box.top}, p);
    case kRB: return SnapDiagonal({box.right, box.bottom}, p);
    case kC: return SnapDiagonal({mx, my}, p);
    case kL:
    case kR: {
      const Point ref{position == kL ? box.left : box.right, p.y < my ? box.top : box.bottom};
      const int32_t ex = std::abs(ref.x - p.x), ey = std::abs(ref.y - p.y);
      if (ex > ey) return {p.x > ref.x ? ref.x + ey : ref.x - ey, p.y};
      // Top and bottom move together about the middle here, so the pointer takes half the
      // horizontal distance. For a box 0..400 by 0..200 with L fixed, p (100,180) gives ex 100 and
      // the point (100,150); UpdateBox then makes the box 100 wide and 50..150 high.
      return {p.x, p.y > ref.y ? my + Half(ex) : my - Half(ex)};
    }
    case kT:
    case kB: {
      const Point ref{p.x < mx ? box.right : box.left, position == kT ? box.top : box.bottom};
      const int32_t ex = std::abs(ref.x - p.x), ey = std::abs(ref.y - p.y);
      if (ex > ey) return {p.x > ref.x ? mx + Half(ey) : mx - Half(ey), p.y};
      return {p.x, p.y > ref.y ? ref.y + ex : ref.y - ex};
    }
    default:
      return p;
  }
}

void CSizeTool::SizeAmounts(int position, int32_t w, int32_t h, int32_t* dx, int32_t* dy) {
  // The command takes an amount per moving side. Where both sides of an axis move, the growth is
  // shared: with L fixed, a growth of 100 by 51 gives dx 100 and dy 26, and -51 gives -26.
  const bool half_x = position == kT || position == kB || position == kC;
  const bool half_y = position == kL || position == kR || position == kC;
  *dx = half_x ? Half(w) : w;
  *dy = half_y ? Half(h) : h;
}

bool CSizeTool::BeyondFixedSide(const Point& p) const {
  // OnMouseMove and OnLButtonUp use this to ignore points on or past the fixed side. A fixed
  // centre has no such side, so a drag may pass through it and UpdateBox turns the box over.
  const Rect& b = size_box_;
  switch (fixed_) {
    case kL: return p.x <= b.left;
    case kR: return p.x >= b.right;
    case kT: return p.y >= b.top;
    case kB: return p.y <= b.bottom;
    case kLT: return p.x <= b.left || p.y >= b.top;
    case kLB: return p.x <= b.left || p.y <= b.bottom;
    case kRT: return p.x >= b.right || p.y >= b.top;
    case kRB: return p.x >= b.right || p.y <= b.bottom;
    default: return false;
  }
}

void CSizeTool::RepaintObjects(const std::vector<const CObj*>& objects) {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  if (!doc || objects.empty()) return;
  CObjArray list;
  for (const CObj* o : objects) list.Add(const_cast<CObj*>(o));
  Rect extent;
  if (!doc->ScreenExtentFrom(list, &extent, 0)) return;
  doc->InvalidateCircleCentres(list, &extent, 1);
  if (doc->InvalidateSelectionRect(extent)) view_->SetNeedsRedraw(true);
}

bool CSizeTool::HoldSelection() {
  if (!view_ || !GetEditCell()) return false;
  // These are plain pointers into the cell, so they have to be released before a command can
  // change or delete the objects.
  held_objects_ = Selected();
  if (held_objects_.empty()) return false;
  held_.clear();
  for (const CObj* o : held_objects_) held_.push_back(o->GetId());
  std::sort(held_.begin(), held_.end());
  // The boxes are measured anew at every press, because the selection may have changed since the
  // last measurement.
  measured_box_ = size_box_ = SizingBox(held_objects_, true);
  RepaintObjects(held_objects_);
  return true;
}

void CSizeTool::ReleaseHeld() {
  if (held_objects_.empty()) return;
  // The list moves to a local and the held state is cleared before the repaint, so the picture is
  // asked for with nothing held. A second call finds the list empty and returns.
  const std::vector<const CObj*> objects = std::move(held_objects_);
  held_objects_.clear();
  held_.clear();
  RepaintObjects(objects);
}

void CSizeTool::UpdateCursor() {
  // During a press neither the cursor nor the recorded element may change, since
  // ClassifyDragElement would overwrite the element being dragged.
  if (tracking_ || drag_) return;
  if (!chosen_) return SetCursor(kOwnCursor);
  switch (ClassifyDragElement(last_mouse_.x, last_mouse_.y)) {
    case 4: return SetCursor(390);
    case 5: return SetCursor(387);
    case 6: return SetCursor(388);
    case 7: return SetCursor(389);
    default: return SetCursor(kArrowCursor);
  }
}

void CSizeTool::RestoreArea(const Point& p) {
  // Takes in everything the feedback has covered since the last call, then starts the record
  // afresh. Call it before size_box_ changes, so that the old outline is repainted as well.
  Rect r = Union(Union(shown_area_, size_box_), measured_box_);
  // The two marker values mean there is no point to include.
  if (p.x != kNoPointX && p.x != kNoCrossHair) r = WithPoint(r, p);
  shown_area_ = Rect{kNoPointX, 0, 0, 0};
  InvalidatePoint(r);
}

void CSizeTool::DrawFixedPositionMark(int position) {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const platform::Pen* pen = GetSystemPen(kSysEdgeVertex);
  if (!painter || !pen || position < 0 || position >= kNone) return;
  const Rect& b = size_box_;
  const platform::PixPoint lb = ToClient({b.left, b.bottom}), rb = ToClient({b.right, b.bottom});
  const platform::PixPoint rt = ToClient({b.right, b.top}), lt = ToClient({b.left, b.top});
  std::vector<platform::PixPoint> line;
  // A side is marked along its length and a corner by the two sides meeting there. The centre
  // leaves the list empty and gets a cross below.
  switch (position) {
    case kL: line = {lb, lt}; break;
    case kR: line = {rb, rt}; break;
    case kT: line = {lt, rt}; break;
    case kB: line = {lb, rb}; break;
    case kLT: line = {lb, lt, rt}; break;
    case kLB: line = {lt, lb, rb}; break;
    case kRT: line = {lt, rt, rb}; break;
    case kRB: line = {rt, rb, lb}; break;
    default: break;
  }
  painter->SaveState();
  painter->SetPen(*pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  if (position == kC) {
    const platform::PixPoint c = ToClient({int32_t((int64_t(b.left) + b.right) / 2), int32_t((int64_t(b.bottom) + b.top) / 2)});
    painter->Polyline({{c.x + 6, c.y}, {c.x - 6, c.y}});
    painter->Polyline({{c.x, c.y + 6}, {c.x, c.y - 6}});
  } else {
    painter->Polyline(line);
  }
  painter->RestoreState();
}

void CSizeTool::DrawScaledPreview() {
  const Rect& m = measured_box_;
  const int64_t mw = int64_t(m.right) - m.left, mh = int64_t(m.top) - m.bottom;
  // A measured side of no length scales by 1.
  const double sx = mw ? double(int64_t(size_box_.right) - size_box_.left) / double(mw) : 1.0;
  const double sy = mh ? double(int64_t(size_box_.top) - size_box_.bottom) / double(mh) : 1.0;
  // Each step scales the untouched held objects about the fixed point instead of the previous
  // copy, so rounding in the copies does not add up. A width going from 400 to 460 gives 1.15.
  const Point f = FixedPoint(m, fixed_);
  for (const CObj* o : held_objects_) {
    std::unique_ptr<CObj> copy(o->ScaledCopyXY(sx, sy, true, f.x, true, f.y));
    if (!copy) continue;
    DrawObjectShifted(*copy, {0, 0});
    shown_area_ = Union(shown_area_, NormalizedRect(copy->GetBox()));
  }
}

void CSizeTool::DrawBoxFeedback() {
  if (!view_) return;
  // With nothing held and nothing selected there is nothing left to size, so the tool asks to be
  // cancelled.
  if (held_objects_.empty() && Selected().empty()) return PostCancel();
  platform::Painter* painter = view_->ClientPainter();
  const platform::Pen* pen = GetSystemPen(kSysDrag);
  if (!painter || !pen) return;
  if (!held_objects_.empty() && live_preview_) DrawScaledPreview();
  const Rect& b = size_box_;
  const platform::PixPoint lb = ToClient({b.left, b.bottom}), rb = ToClient({b.right, b.bottom});
  const platform::PixPoint rt = ToClient({b.right, b.top}), lt = ToClient({b.left, b.top});
  painter->SaveState();
  painter->SetPen(*pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  // The diagonals stand in for the objects when the live preview is off.
  if (!held_objects_.empty() && !live_preview_) {
    painter->Polyline({lb, rt});
    painter->Polyline({lt, rb});
  }
  painter->Polyline({lb, rb, rt, lt, lb});
  painter->RestoreState();
  shown_area_ = Union(shown_area_, b);
  // Before a position is chosen, the one under the pointer is marked as a hint of what a click
  // would fix.
  if (chosen_)
    DrawFixedPositionMark(fixed_);
  else if (hover_ != kNone)
    DrawFixedPositionMark(hover_);
  const Rect v = NormalizedRect(view_->EditTransform().MapRect(shown_area_));
  const platform::PixPoint a = view_->WorldToClient({v.left, v.top}), c = view_->WorldToClient({v.right, v.bottom});
  // The margin leaves room for lines and for the centre cross, whose arms reach 6 pixels. The
  // result is clipped to the client area.
  view_->ShowClientRect(platform::PixRect{std::min(a.x, c.x) - 8, std::min(a.y, c.y) - 8, std::max(a.x, c.x) + 9,
                                          std::max(a.y, c.y) + 9}
                            .Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
}

void CSizeTool::OnLButtonDown(int flags, int x, int y) {
  if (!view_) return (void)RunCancel();
  const Point p = SnappedPosition(x, y);
  if (!chosen_) {
    // Set first because PickFixedPosition clears it again when the click misses every zone.
    chosen_ = true;
    tracking_ = drag_ = 0;
    PickFixedPosition(p);
    hover_ = kNone;
    RestoreArea(p);
    DrawBoxFeedback();
    return CMouseTool::OnLButtonDown(flags, x, y);
  }
  if (!tracking_ && !drag_ && ClassifyDragElement(x, y) != 0) {
    tracking_ = 1;
    drag_ = 0;
    anchor_ = current_ = p;
    // When there is nothing to hold, the press is taken back so that later moves do not drag an
    // empty box.
    if (HoldSelection())
      DrawBoxFeedback();
    else
      tracking_ = 0;
  }
  CMouseTool::OnLButtonDown(flags, x, y);
}

void CSizeTool::OnMouseMove(int flags, int x, int y) {
  if (!view_) return;
  const Point p = SnappedPosition(x, y);
  // A point past the fixed side is dropped whole: the box, the cross hair and current_ stay as
  // they were.
  if (chosen_ && BeyondFixedSide(p)) return;
  if (!chosen_) {
    const int was = fixed_;
    const int zone = PickFixedPosition(p);
    // PickFixedPosition writes its answer into fixed_. This is only a look at the zone under the
    // pointer, so the old value is put back.
    fixed_ = was;
    if (zone != hover_) {
      hover_ = zone;
      RestoreArea(p);
      DrawBoxFeedback();
    }
  }
  if (tracking_) {
    if (p == current_) return;
    // Shift constrains corner drags; an edge moves along one axis and has no diagonal to follow.
    const Point q = IsShiftDown(flags) && element_kind_ == kCorner ? ConstrainDragPoint(size_box_, p, fixed_) : p;
    RestoreArea(p);
    drag_ = 1;
    UpdateBox(q.x, q.y);
    DrawBoxFeedback();
    DrawCrossHair(p);
    // Keeps the unconstrained point, which is what the comparison at the next move needs.
    current_ = p;
  } else {
    last_mouse_ = {x, y};
    UpdateCursor();
    if (p != cross_hair_) {
      EraseCrossHair();
      DrawCrossHair(p);
    }
  }
  CMouseTool::OnMouseMove(flags, x, y);
}

void CSizeTool::OnLButtonUp(int flags, int x, int y) {
  if (!view_ || !tracking_ || !drag_) return CMouseTool::OnLButtonUp(flags, x, y);
  Point end = SnappedPosition(x, y);
  // A release past the fixed side counts as one at the last accepted point.
  if (BeyondFixedSide(end)) end = current_;
  if (IsShiftDown(flags) && element_kind_ == kCorner) end = ConstrainDragPoint(size_box_, end, fixed_);
  tracking_ = drag_ = 0;
  CMouseTool::OnLButtonUp(flags, x, y);
  RestoreArea(end);
  // A drag that ends where it began restores the measured box and issues no command.
  if (end == anchor_) {
    ReleaseHeld();
    size_box_ = measured_box_;
    return DrawBoxFeedback();
  }
  UpdateBox(end.x, end.y);
  IssueSizeCommand();
}

void CSizeTool::IssueSizeCommand() {
  // The line may change or delete the objects, so the held pointers are given up before it runs.
  ReleaseHeld();
  const int64_t w = (int64_t(size_box_.right) - size_box_.left) - (int64_t(measured_box_.right) - measured_box_.left);
  const int64_t h = (int64_t(size_box_.top) - size_box_.bottom) - (int64_t(measured_box_.top) - measured_box_.bottom);
  // A drag that left the size unchanged, or has no valid position, would make an empty command, so
  // the box just goes back.
  if ((w == 0 && h == 0) || fixed_ < 0 || fixed_ >= kNone) {
    size_box_ = measured_box_;
    return DrawBoxFeedback();
  }
  int32_t dx = 0, dy = 0;
  SizeAmounts(fixed_, int32_t(w), int32_t(h), &dx, &dy);
  // Amounts go out in microns: with L fixed, a width going from 400 to 460 units gives 60, which
  // is 0.06, and the height amount is 0.
  RunLine("gsize", {kWords[fixed_], FormatMicrons(dx * 0.001), FormatMicrons(dy * 0.001), "micro"});
  // The command may have brought in another tool, and then this one must not measure or draw any
  // more.
  if (!IsCurrent()) return;
  // The position stays chosen; the box measures what the line left selected.
  if (!ComputeSelectionBox()) size_box_ = measured_box_;
  RestoreArea(current_);
  DrawBoxFeedback();
}

void CSizeTool::OnRButtonUp(int flags, int x, int y) {
  // A right click during a drag is ignored.
  if (tracking_ && drag_) return;
  if (chosen_) {
    // The first right click gives up the chosen position and keeps the tool; with none chosen the
    // click cancels the tool. The repaint comes first, while the mark is still on the screen.
    RestoreArea(current_);
    fixed_ = kNone;
    chosen_ = false;
    tracking_ = drag_ = 0;
    ReleaseHeld();
    UpdateCursor();
    DrawBoxFeedback();
    return CMouseTool::OnRButtonUp(flags, x, y);
  }
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CSizeTool::EraseFeedback() {
  if (view_) RestoreArea({kNoPointX, 0});
}

void CSizeTool::DrawFeedback() {
  if (!view_ || mode_ != kModeSize) return;
  // The feedback is drawn afresh here, so the record of covered area starts from empty.
  shown_area_ = Rect{kNoPointX, 0, 0, 0};
  DrawBoxFeedback();
  DrawCrossHair(cross_hair_);
}

void CSizeTool::Retire() {
  // Runs before the held objects are released, while the boxes still describe what is on the
  // screen.
  EraseFeedback();
  tracking_ = drag_ = 0;
  ReleaseHeld();
  // Undoes the 0 set in the constructor.
  undo_redo_ = 1;
  CMouseTool::EraseCrossHair();
  CMouseTool::Retire();
}
