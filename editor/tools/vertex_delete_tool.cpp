/*
 * Lets the user choose two vertices of a selected object, shows the stretch of outline between
 * them and opens the Reduce Vertices dialog for it. Presses store the choices in first_ and
 * second_ as codes, 2 * index + 1 for a vertex and -1 for none; the release after the second
 * choice opens the dialog. RunOf turns the two codes and reverse_ into vertex runs, which
 * DrawRange paints straight on the window. EraseMarks wipes them by copying the back buffer, so it
 * has to run before each new drawing.
 */
#include "editor/tools/vertex_delete_tool.h"

#include <algorithm>
#include <cmath>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/log.h"

namespace {

constexpr int kStartCursor = 197, kAwayCursor = 199, kOverVertexCursor = 200;
// Kinds that DrawRange marks; selected objects of other kinds are passed over.
constexpr int kRunKinds = kKindBox | kKindBoundary | kKindPath | kKindCircle | kKindEllipse;
constexpr char kGroupWarning[] = "Warning>  You cannot use DeleteVertex command against the groupped objects.\r\n";

// Picking works on this one object, even when several are selected.
const CObj* FirstSelected(const CCell* cell) {
  if (!cell) return nullptr;
  for (const CObj* o : cell->Selection())
    if (o) return o;
  return nullptr;
}

// Converts to double before subtracting, so that far apart points don't overflow 32 bits.
double Length(const Point& a, const Point& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

}  // namespace

CVertexDeleteTool::CVertexDeleteTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeVertexDelete;
  SetCursor(kStartCursor);
}

CVertexDeleteTool::~CVertexDeleteTool() = default;

// The indices used throughout refer to this list. A box yields five points, the upper left corner
// repeated at the end to close the outline, so indices 0 and 4 are the same corner. Other kinds
// yield an empty list.
std::vector<Point> CVertexDeleteTool::VertexList(const CObj& o) {
  if (o.GetKind() == kKindBox) {
    const Rect& r = o.GetBox();
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  }
  if (o.GetKind() & (kKindBoundary | kKindCircle | kKindEllipse)) {
    const auto* b = dynamic_cast<const CBoundary*>(&o);
    if (b) return std::vector<Point>(b->GetVertices(), b->GetVertices() + b->GetVertexCount());
  }
  if (o.GetKind() == kKindPath) return static_cast<const CPath&>(o).GetCentre();
  return {};
}

// Returns the code of the vertex under the area, or 0 for none. Vertices have odd handle codes, so
// an even code from FindHandle is rejected.
int CVertexDeleteTool::PickVertex(const CObj& o, const Rect& area) const {
  const int code = o.FindHandle(view_, area, 1);
  if (code % 2 != 1) return 0;
  // The pick numbers a rectangle's corners from the lower left (LB, RB, RT, LT), the reduction from the
  // upper left (LT, RT, RB, LB): the same corner is 3 - k in the other numbering.
  if (o.GetKind() == kKindBox) return 2 * (3 - (code - 1) / 2) + 1;
  return code;
}

// The result has a fixed layout that DrawRange relies on: entry 0 holds the first vertex, entry 1
// the second, and the entries after them the run itself. It is empty if the first code is out of
// range, and stops after entry 0 if the second one is.
std::vector<std::vector<int>> CVertexDeleteTool::RunOf(const CObj& o, int a, int b, int reverse) {
  std::vector<std::vector<int>> runs;
  const std::vector<Point> v = VertexList(o);
  const int n = int(v.size());
  if (a < 0 || a >= 2 * n || n == 0) return runs;
  int u = b;
  // The same vertex twice means the whole object. A path of 5 points gets codes 1 and 9, its two
  // ends; a closed shape has an inner length of 0, so reverse = 1 selects the way all round.
  if (a == b) {
    if (o.GetKind() == kKindPath) {
      a = 1;
      u = 2 * n - 1;
    } else {
      reverse = 1;
    }
  }
  runs.push_back({(a - 1) / 2});
  if (u < 0 || u > 2 * n - 1) return runs;
  const int lo = std::min((a - 1) / 2, (u - 1) / 2), hi = std::max((a - 1) / 2, (u - 1) / 2);
  double inner = 0, outer = 0;
  // Boxes and boundaries are measured both ways round, and reverse 0 takes the shorter way. For a
  // box 100 wide and 50 high with codes 1 and 7, inner is 100 + 50 + 100 = 250 and outer is 50, so
  // the left edge is chosen. Circles and ellipses keep both sums at 0, so reverse 0 gives them the
  // range between the indices.
  if (o.GetKind() & (kKindBox | kKindBoundary))
    for (int j = 0; j + 1 < n; ++j) (j >= lo && j < hi ? inner : outer) += Length(v[j], v[j + 1]);
  runs.push_back({(u - 1) / 2});
  const bool inner_run = o.GetKind() == kKindPath || (reverse == 0 && inner <= outer) || (reverse == 1 && inner > outer);
  std::vector<int> run;
  if (inner_run) {
    for (int k = lo; k <= hi; ++k) run.push_back(k);
    runs.push_back(run);
  } else {
    // The way round passes the start of the list, so it comes as two pieces, 0..lo and hi..n-1.
    // They meet where the closing point repeats the first one.
    for (int k = 0; k <= lo; ++k) run.push_back(k);
    runs.push_back(run);
    run.clear();
    for (int k = hi; k < n; ++k) run.push_back(k);
    runs.push_back(run);
  }
  return runs;
}

// Takes codes, not indices. A first code of -1 draws nothing; a second code of -1 draws just the
// first vertex's square. The same codes are applied to each selected object of a supported kind,
// not just to the picked one.
void CVertexDeleteTool::DrawRange(int a, int b) {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  const platform::Pen* pen = GetSystemPen(kSysEdgeVertex);
  const CCell* cell = GetEditCell();
  if (!painter || !pen || !cell) return;
  painter->SaveState();
  painter->SetPen(*pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  const platform::PixRect client{0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()};
  for (const CObj* o : cell->Selection()) {
    if (!o || !(o->GetKind() & kRunKinds)) continue;
    const std::vector<Point> v = VertexList(*o);
    const std::vector<std::vector<int>> runs = RunOf(*o, a, b, reverse_);
    for (size_t r = 0; r < runs.size(); ++r) {
      std::vector<platform::PixPoint> line;
      for (int k : runs[r]) line.push_back(ToClient(v[size_t(k)]));
      if (r < 2) {
        // The two chosen vertices get a 5 by 5 pixel square.
        const platform::PixPoint c = line[0];
        painter->Polyline({{c.x - 2, c.y - 2}, {c.x + 2, c.y - 2}, {c.x + 2, c.y + 2}, {c.x - 2, c.y + 2}, {c.x - 2, c.y - 2}});
        view_->ShowClientRect(platform::PixRect{c.x - 3, c.y - 3, c.x + 4, c.y + 4}.Intersected(client));
        continue;
      }
      // A piece of one vertex has no edge to draw, such as 0..lo with lo = 0.
      if (line.size() < 2) continue;
      painter->Polyline(line);
      int l = line[0].x, t = line[0].y, rr = l, bt = t;
      for (const auto& p : line) l = std::min(l, p.x), t = std::min(t, p.y), rr = std::max(rr, p.x), bt = std::max(bt, p.y);
      view_->ShowClientRect(platform::PixRect{l - 1, t - 1, rr + 2, bt + 2}.Intersected(client));
    }
  }
  painter->RestoreState();
}

// Covers the boxes of all selected objects, because DrawRange may have marked each of them.
void CVertexDeleteTool::EraseMarks() {
  const CCell* cell = view_ ? GetEditCell() : nullptr;
  if (!cell) return;
  bool any = false;
  Rect box{0, 0, 0, 0};
  for (const CObj* o : cell->Selection()) {
    if (!o) continue;
    const Rect& b = o->GetBox();
    box = any ? Rect{std::min(box.left, b.left), std::min(box.bottom, b.bottom), std::max(box.right, b.right),
                     std::max(box.top, b.top)}
              : b;
    any = true;
  }
  if (!any) return;
  const Rect r = NormalizedRect(view_->EditTransform().MapRect(box));
  const platform::PixPoint a = view_->WorldToClient({r.left, r.top}), b = view_->WorldToClient({r.right, r.bottom});
  // The margin is needed because a vertex square reaches 2 pixels beyond its vertex, and so beyond
  // the object's box.
  const platform::PixRect pixels{std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6,
                                 std::max(a.y, b.y) + 6};
  view_->BlitBackBuffer(pixels.Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
}

// Changes just the direction of the run; the chosen vertices stay.
void CVertexDeleteTool::SetObject(int reverse) {
  reverse_ = reverse;
  EraseMarks();
  DrawFeedback();
}

// Takes plain vertex indices and stores them as codes, so 1 and 3 become 3 and 7. If the picked
// object is still selected, both indices must exist in it, otherwise both choices are cleared.
// Without such an object they are stored unchecked, and RunOf drops what doesn't fit.
void CVertexDeleteTool::SetVertexRange(int first, int second) {
  const CCell* cell = GetEditCell();
  const CObj* o = cell ? cell->GetObjectAt(picked_id_) : nullptr;
  if (o && !o->GetSelected()) o = nullptr;
  if (o) {
    int d = 0;
    if (o->GetKind() == kKindBox)
      d = 4;
    else if (o->GetKind() & (kKindBoundary | kKindPath | kKindCircle | kKindEllipse))
      d = int(VertexList(*o).size()) - 1;
    const bool inside = first >= 0 && first <= d && second >= 0 && second <= d;
    first_ = inside ? 2 * first + 1 : -1;
    second_ = inside ? 2 * second + 1 : -1;
  } else {
    first_ = 2 * first + 1;
    second_ = 2 * second + 1;
  }
  EraseMarks();
  DrawFeedback();
}

void CVertexDeleteTool::OnLButtonDown(int flags, int x, int y) {
  CMouseTool::OnLButtonDown(flags, x, y);
  if (!view_) return;
  const Rect area = PickRect(x, y);
  // Both vertices are already chosen, as after a release too far from the press: this press just
  // sets a new anchor, and its release can open the dialog.
  if (first_ >= 0 && second_ >= 0) {
    anchor_ = SnappedPosition(x, y);
    return;
  }
  anchor_ = view_->ScreenToEdit(x, y);
  CCell* cell = GetEditCell();
  if (!cell) return;
  if (const CObj* o = FirstSelected(cell)) {
    picked_id_ = o->GetId();
    if (const int code = PickVertex(*o, area)) {
      (first_ < 0 ? first_ : second_) = code;
      if (!tracking_) {
        tracking_ = 1;
        drag_ = 0;
      }
    }
    if (!drag_ && cell->HitTest(view_, area, 1) == 9) platform::LogText(platform::kLogWarning, kGroupWarning);
    return;
  }
  if (drag_) return;
  // Nothing is selected yet, so the press selects the object under it through a Select command.
  // Vertices can be chosen from the next press on.
  const int hit = cell->HitTest(view_, area, 1);
  if (hit == 1) {
    CCommand select;
    select.SetName("Select");
    select.AddArg(PointText3(anchor_));
    IssueCommand(select, "");
  } else if (hit == 9) {
    platform::LogText(platform::kLogWarning, kGroupWarning);
  }
}

void CVertexDeleteTool::OnLButtonUp(int flags, int x, int y) {
  CMouseTool::OnLButtonUp(flags, x, y);
  if (!view_ || first_ < 0 || second_ < 0) return;
  const Rect area = PickRect(x, y);
  // The release must fall within the pick area of the press; dragging away keeps the two choices
  // without opening the dialog.
  if (anchor_.x < area.left || anchor_.x > area.right || anchor_.y < area.bottom || anchor_.y > area.top) return;
  OpenDialog();
}

void CVertexDeleteTool::OpenDialog() {
  ReduceVerticesDialogValues values;
  // The dialog gets indices in ascending order, whichever vertex was chosen first: codes 7 and 3
  // give first = 1 and last = 3.
  values.first = (std::min(first_, second_) - 1) / 2;
  values.last = (std::max(first_, second_) - 1) / 2;
  const DialogAnswer answer = CommandDialogs().ReduceVertices(&values);
  if (answer == kDialogMissing)
    platform::LogText(platform::kLogError, "ERROR>  ReduceVertices: the Reduce Vertices dialog is not built yet.\r\n");
  // The dialog ran modally (and maybe its command): this tool may no longer be the view's.
  if (!IsCurrent()) return;
  // Ready for a new pair, whatever the dialog's answer was.
  tracking_ = drag_ = 0;
  reverse_ = 0;
  first_ = second_ = -1;
  picked_id_ = -1;
  EraseMarks();
  DrawCrossHair(cross_hair_);
}

// Goes back one step per click: first the second vertex is dropped, then the first, and with
// nothing chosen the tool itself is cancelled.
void CVertexDeleteTool::OnRButtonUp(int flags, int x, int y) {
  EraseMarks();
  if (second_ >= 0) {
    second_ = -1;
  } else if (first_ >= 0) {
    first_ = -1;
    tracking_ = drag_ = 0;
  } else {
    CMouseTool::OnRButtonUp(flags, x, y);
    RunCancel();
    return;
  }
  DrawFeedback();
}

void CVertexDeleteTool::OnMouseMove(int flags, int x, int y) {
  if (!view_ || !GetEditCell()) return;
  const Point p = SnappedPosition(x, y);
  if (p != cross_hair_) {
    EraseCrossHair();
    DrawCrossHair(p);
  }
  const CObj* o = FirstSelected(GetEditCell());
  if (!o) return;
  // The run follows the pointer, so the previous one must go before the next is drawn.
  EraseMarks();
  const int h = PickVertex(*o, PickRect(x, y));
  if (h) {
    SetCursor(kOverVertexCursor);
    // Once set, this silences the group warning in OnLButtonDown.
    if (tracking_) drag_ = 1;
    // Before the first choice the vertex under the pointer, then the run to it; once both are chosen,
    // their run.
    if (second_ >= 0)
      DrawRange(first_, second_);
    else
      DrawRange(first_ >= 0 ? first_ : h, first_ >= 0 ? h : -1);
    CMouseTool::OnMouseMove(flags, x, y);
  } else {
    SetCursor(kAwayCursor);
    if (first_ >= 0) DrawRange(first_, second_);
  }
  // Drawn last, because the copy in EraseMarks can wipe the cross hair where it lies over the
  // selection.
  DrawCrossHair(cross_hair_);
}

void CVertexDeleteTool::DrawFeedback() {
  DrawCrossHair(cross_hair_);
  DrawRange(first_, second_);
}

// Marks and cross hair are painted on the window itself, so they are removed before the base class
// retires the tool.
void CVertexDeleteTool::Retire() {
  EraseMarks();
  EraseCrossHair();
  CMouseTool::Retire();
}
