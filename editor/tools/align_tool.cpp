/*
 * Finds what the selection is to be aligned to, shows it as guide lines and turns it into an
 * AlignObject command. UpdateReference is the centre: drawing, Values and BuildAlignCommand call
 * it again each time, so a moved, deselected or deleted reference is noticed without any
 * notification. It fills values_ from the view's reference mark or else from the picked object.
 * Guide lines are painted on the client area only and are removed by copying the back buffer, with
 * shown_ telling whether there is anything to remove.
 */
#include "editor/tools/align_tool.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "geometry/planar.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

namespace {

constexpr int kAlignCursor = 197;
// The kinds are single bits, so one mask test covers them all.
constexpr int kReferenceKinds =
    kKindBox | kKindBoundary | kKindPath | kKindText | kKindInstance | kKindCircle | kKindEllipse;
constexpr char kSection[] = "AlignObjectDialog";

bool Holds(const Rect& r, const Point& p) { return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top; }

Rect Union(const Rect& a, const Rect& b) {
  return Rect{std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}

// The distance from the point to the nearest side of the box.
int64_t ToBoxSides(const Rect& b, const Point& p) {
  // Works for points inside and outside the box; a point on a side gives 0.
  const Point lt{b.left, b.top}, rt{b.right, b.top}, rb{b.right, b.bottom}, lb{b.left, b.bottom};
  return std::min({int64_t(PointToSegmentDistanceP(lt, rt, p)), int64_t(PointToSegmentDistanceP(rt, rb, p)),
                   int64_t(PointToSegmentDistanceP(rb, lb, p)), int64_t(PointToSegmentDistanceP(lb, lt, p))});
}

}  // namespace

AlignPanelFactory& CurrentAlignPanelFactory() {
  // The factory starts empty, and the constructor then makes no panel.
  static AlignPanelFactory factory;
  return factory;
}

CAlignObjectTool::CAlignObjectTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeAlignObject;
  SetCursor(kAlignCursor);
  undo_redo_ = 0;
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  const int64_t mode = profile.GetInt(kSection, "AlignType", 0);
  // A stored mode outside 0 to 7 would run past the word table in BuildAlignCommand, so it falls
  // back to 0.
  values_.mode = mode >= 0 && mode <= 7 ? int(mode) : 0;
  // The panel comes last because the factory receives this tool and may read the mode just loaded.
  if (const AlignPanelFactory& make = CurrentAlignPanelFactory()) panel_ = make(*this);
}

CAlignObjectTool::~CAlignObjectTool() = default;

void CAlignObjectTool::SetParameters(const CAlignValues& values) {
  if (values.mode >= 0 && values.mode <= 7) values_.mode = values.mode;
  // A negative spacing is taken as it is; BuildAlignCommand refuses it for the two spacing modes.
  values_.spacing = values.spacing;
  // The old guide lines have to go before the new mode's lines are drawn.
  RestoreClientArea();
  DrawFeedback();
}

CAlignValues CAlignObjectTool::Values() {
  // The result is ignored: without a reference the caller gets the reference fields as they last
  // stood.
  UpdateReference(nullptr);
  return values_;
}

// Compares addresses only and never reads through reference_, since the object may be gone.
bool CAlignObjectTool::ReferenceValid() const {
  const CCell* cell = GetEditCell();
  if (!reference_ || !cell) return false;
  for (const CObj* o : cell->Selection())
    if (o == reference_) return true;
  return false;
}

bool CAlignObjectTool::PickReference(const Point& p) {
  const CCell* cell = GetEditCell();
  if (!cell) return false;
  // The square is centred on p, so the edge distance asked for below is measured from the click.
  const Rect square{p.x - 1, p.y - 1, p.x + 1, p.y + 1};
  const CObj* best = nullptr;
  int64_t best_d = std::numeric_limits<int64_t>::max();
  for (const CObj* o : cell->Selection()) {
    if (!o || !(o->GetKind() & kReferenceKinds)) continue;
    int64_t d = std::numeric_limits<int64_t>::max();
    bool inside_outline = false;
    // Boundaries and round shapes are measured against their outline. A boundary is also measured
    // against its box and counts when only the box holds the point; a round shape outside its
    // outline is passed over.
    if (o->GetKind() & (kKindBoundary | kKindCircle | kKindEllipse)) {
      const auto* b = dynamic_cast<const CBoundary*>(o);
      if (b && PointInPolygon(b->GetVertices(), b->GetVertexCount(), p.x, p.y)) {
        int32_t edge = 0;
        b->NearestEdgeToBoxCentre(square, &edge);
        d = edge;
        inside_outline = true;
      }
      // A round shape counts only where its outline holds the point.
      if (o->GetKind() != kKindBoundary) {
        if (!inside_outline) continue;
        if (d < best_d) best = o, best_d = d;
        continue;
      }
    }
    if (Holds(o->GetBox(), p))
      d = std::min(d, ToBoxSides(o->GetBox(), p));
    else if (!inside_outline)
      continue;
    // The nearest side wins, so of nested boxes the inner one is found: at (50,45) a box from 0 to
    // 100 is 45 away and one from 40 to 60 only 5. On a tie the first in selection order stays.
    if (d < best_d) best = o, best_d = d;
  }
  if (!best) return false;
  reference_ = best;
  return true;
}

// Leaves the box alone when nothing in the selection qualifies; UpdateReference relies on this and
// starts from a zero box.
bool CAlignObjectTool::SelectionBox(Rect* box) const {
  const CCell* cell = GetEditCell();
  bool any = false;
  if (cell)
    for (const CObj* o : cell->Selection())
      if (o && (o->GetKind() & kReferenceKinds)) {
        *box = any ? Union(*box, o->GetBox()) : o->GetBox();
        any = true;
      }
  return any;
}

bool CAlignObjectTool::UpdateReference(std::vector<std::pair<Point, Point>>* lines) {
  Rect sel{0, 0, 0, 0};
  SelectionBox(&sel);
  auto horizontal = [&](int32_t h) {
    if (lines) lines->push_back({Point{sel.left, h}, Point{sel.right, h}});
  };
  auto vertical = [&](int32_t x) {
    if (lines) lines->push_back({Point{x, sel.top}, Point{x, sel.bottom}});
  };
  const int m = values_.mode;
  const Point mark = view_ ? view_->GetReferencePoint() : Point{kNoReferencePoint, 0};
  if (mark.x != kNoReferencePoint) {
    // A mark drops the picked object for good: once the mark is gone, a new pick is needed.
    reference_ = nullptr;
    values_.reference_x = mark.x;
    values_.reference_y = mark.y;
    // A box without size tells BuildAlignCommand to write one coordinate instead of two for the
    // spacing modes.
    values_.reference_box = Rect{mark.x, mark.y, mark.x, mark.y};
    if (m == 0 || m == 3 || m == 4 || m == 7)
      horizontal(mark.y);
    else
      vertical(mark.x);
    return true;
  }
  if (!ReferenceValid()) {
    reference_ = nullptr;
    return false;
  }
  Rect b = reference_->GetBox();
  const int32_t group = reference_->GetGroup();
  if (group != 0)
    for (const CObj* o : GetEditCell()->Selection())
      if (o && o->GetGroup() == group && (o->GetKind() & kReferenceKinds)) b = Union(b, o->GetBox());
  // The sum is taken in 64 bits because two large coordinates could overflow 32. Half units are
  // cut towards zero: 1 and 4 give 2.
  Point middle{int32_t((int64_t(b.left) + b.right) / 2), int32_t((int64_t(b.bottom) + b.top) / 2)};
  // A single circle or ellipse is centred on its own centre, which its box need not match exactly;
  // a group uses the middle of the common box.
  if (group == 0) {
    if (const auto* c = dynamic_cast<const CCircle*>(reference_); c && reference_->GetKind() == kKindCircle)
      middle = c->GetCentre();
    else if (const auto* e = dynamic_cast<const CEllipse*>(reference_); e && reference_->GetKind() == kKindEllipse)
      middle = e->GetCentre();
  }
  values_.reference_box = b;
  switch (m) {
    case 0: values_.reference_x = b.left, values_.reference_y = b.top, horizontal(b.top); break;
    case 1: values_.reference_x = b.left, values_.reference_y = b.bottom, vertical(b.left); break;
    case 2: values_.reference_x = b.right, values_.reference_y = b.top, vertical(b.right); break;
    case 3: values_.reference_x = b.right, values_.reference_y = b.bottom, horizontal(b.bottom); break;
    case 4: values_.reference_x = middle.x, values_.reference_y = middle.y, horizontal(middle.y); break;
    case 5: values_.reference_x = middle.x, values_.reference_y = middle.y, vertical(middle.x); break;
    case 6:
      // The spacing modes flatten the box to one side, keeping just the two coordinates that
      // matter. The reference point is not updated in these modes.
      values_.reference_box = Rect{b.left, b.bottom, b.right, b.bottom};
      vertical(b.left);
      vertical(b.right);
      break;
    default:
      values_.reference_box = Rect{b.left, b.bottom, b.left, b.top};
      horizontal(b.bottom);
      horizontal(b.top);
      break;
  }
  return true;
}

void CAlignObjectTool::RestoreClientArea() {
  if (!view_ || !shown_) return;
  // Clearing the flag first makes a second call do nothing until lines are drawn again. The whole
  // client area is copied since the lines can cross all of it.
  shown_ = false;
  view_->BlitBackBuffer({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()});
}

void CAlignObjectTool::DrawFeedback() {
  std::vector<std::pair<Point, Point>> lines;
  if (!view_ || !UpdateReference(&lines)) return DrawCrossHair(cross_hair_);
  platform::Painter* painter = view_->ClientPainter();
  const platform::Pen* pen = GetSystemPen(kSysEdgeVertex);
  if (painter && pen) {
    // While this is set, EraseCrossHair does not start drawing the guide lines again.
    drawing_ = true;
    painter->SaveState();
    painter->SetRasterOp(platform::RasterOp::kCopy);
    painter->SetPen(*pen);
    for (const auto& [a, b] : lines) {
      const platform::PixPoint pa = ToClient(a), pb = ToClient(b);
      painter->MoveTo(pa.x, pa.y);
      painter->LineTo(pb.x, pb.y);
      view_->ShowClientRect({std::min(pa.x, pb.x) - 1, std::min(pa.y, pb.y) - 1, std::max(pa.x, pb.x) + 2,
                             std::max(pa.y, pb.y) + 2});
    }
    painter->RestoreState();
    shown_ = !lines.empty();
    drawing_ = false;
  }
  DrawCrossHair(cross_hair_);
}

void CAlignObjectTool::EraseCrossHair() {
  CMouseTool::EraseCrossHair();
  // The cross-hair is restored from the back buffer: the guide lines it crossed are drawn again.
  if (shown_ && !drawing_ && view_) {
    // DrawFeedback ends by drawing the cross-hair at cross_hair_, so the position is blanked for
    // the call and then put back; otherwise the cross-hair just erased would return.
    const Point keep = cross_hair_;
    cross_hair_ = {kNoCrossHair, kNoCrossHair};
    DrawFeedback();
    cross_hair_ = keep;
  }
}

void CAlignObjectTool::OnLButtonDown(int /*flags*/, int x, int y) {
  // The press picks; it neither captures the mouse nor starts a gesture.
  if (!view_) return;
  RestoreClientArea();
  // A click that hits nothing keeps the earlier reference, so the result is not needed.
  PickReference(SnappedPosition(x, y));
  DrawFeedback();
}

// A command without a name means that there is nothing to run; Align tests for exactly that.
CCommand CAlignObjectTool::BuildAlignCommand() {
  CCommand c;
  if (!UpdateReference(nullptr)) return c;
  const int m = values_.mode;
  if ((m == 6 || m == 7) && values_.spacing < 0) return c;
  // A database unit is a thousandth of a micrometre, so 1500 becomes 1.5. The spacing is in
  // micrometres already and is not scaled.
  auto um = [](int32_t v) { return FormatMicrons(v * 0.001); };
  static const char* const kWords[] = {"TOP",      "LEFT",     "RIGHT",           "BOTTOM",
                                       "HORIZONTAL", "VERTICAL", "SPACINGHORIZONTAL", "SPACINGVERTICAL"};
  c.SetName("AlignObject");
  c.AddArg(kWords[m]);
  const Rect& b = values_.reference_box;
  const bool point = b.left == b.right && b.bottom == b.top;
  switch (m) {
    case 0: case 3: case 4: c.AddArg(um(values_.reference_y)); break;
    case 1: case 2: case 5: c.AddArg(um(values_.reference_x)); break;
    // A reference from 1000 to 3000 with spacing 2 gives the values 1, 3 and 2; a mark at 1000
    // gives just 1 and 2.
    case 6:
      c.AddArg(um(b.left));
      if (!point) c.AddArg(um(b.right));
      c.AddArg(FormatMicrons(values_.spacing));
      break;
    default:
      c.AddArg(um(b.bottom));
      if (!point) c.AddArg(um(b.top));
      c.AddArg(FormatMicrons(values_.spacing));
      break;
  }
  return c;
}

int CAlignObjectTool::Align() {
  CCommand line = BuildAlignCommand();
  if (line.GetName().empty()) return 0;
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  // The mode is saved only once a line could be built, so a refused Align leaves the stored mode
  // alone.
  profile.WriteInt(kSection, "AlignType", values_.mode);
  return IssueCommand(line, EchoLine(line));
}

void CAlignObjectTool::EraseFeedback() { RestoreClientArea(); }

void CAlignObjectTool::Retire() {
  RestoreClientArea();
  // The base version is called directly, as the override is there to bring guide lines back.
  CMouseTool::EraseCrossHair();
  CMouseTool::Retire();
}
