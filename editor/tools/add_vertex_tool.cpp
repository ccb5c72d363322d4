/*
 * Turns presses and moves into one echoed AddVertex command while the edit itself runs on clones.
 * PickEdge clones the selected object and puts a moving vertex on the picked edge, OnMouseMove
 * shifts that vertex and redraws, Fix freezes it and starts the next, and Complete turns the
 * collected points into command text. Four shapes run side by side: old_ is the untouched
 * original, work_ holds the moving vertex, preview_ adds the snap corners, and result_ is what has
 * been fixed so far. Positions are handle codes, twice the vertex index, so an inserted vertex
 * moves them on by 2.
 */
#include "editor/tools/add_vertex_tool.h"

#include <algorithm>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/polygon_entry.h"
#include "editor/tools/snap_geometry.h"
#include "platform/base/log.h"

namespace {

constexpr int kAddVertexCursor = 220, kOverEdgeCursor = 200;
constexpr int kVkShift = 16;

bool IsSet(const Point& p) { return p.x != kNoPointX; }

const CObj* FirstSelected(const CCell* cell) {
  return cell && cell->Selection().GetSize() > 0 ? cell->Selection().GetAt(0) : nullptr;
}

int CountOf(const CObj& o) {
  if (o.GetKind() == kKindPath) return static_cast<const CPath&>(o).GetVertexCount();
  if (o.GetKind() == kKindBoundary) return static_cast<const CBoundary&>(o).GetVertexCount();
  return 0;
}

// Anything but a path is cast to a boundary unchecked, so a box or another kind must be sorted out
// before the call.
const Point* VerticesOf(const CObj& o) {
  if (o.GetKind() == kKindPath) return static_cast<const CPath&>(o).GetVertices();
  return static_cast<const CBoundary&>(o).GetVertices();
}

// The position is a handle code, not an index: 4 makes p vertex 2. The box is recalculated at once
// because drawing and invalidation read it.
void Insert(CObj* o, int position, const Point& p) {
  o->InsertVertex(position, p);
  o->RecalcBox();
}

}  // namespace

// With a = (0,0), b = (100,50) and p = (40,30), vertical first gives the corners (0,30) and
// (40,50), so the outline runs a, (0,30), p, (40,50), b. Horizontal first gives (40,0) and
// (100,30). An unknown mode leaves the corners unset and the vertex at p.
AddVertexCorners ComputeAddVertexCorners(int mode, const Point& a, const Point& b, const Point& p) {
  AddVertexCorners c;
  c.vertex = p;
  Point corner;
  switch (mode) {
    case kSnapStraight: c.before_corner = p; break;
    case kSnapVertFirst:
      c.before_corner = {a.x, p.y};
      c.before_end = p;
      c.after_corner = {p.x, b.y};
      break;
    case kSnapHorFirst:
      c.before_corner = {p.x, a.y};
      c.before_end = p;
      c.after_corner = {b.x, p.y};
      break;
    case kSnapOneSeg: {
      // The vertex leaves the pointer in this mode: q replaces p, so the corner towards b is
      // worked out from q as well.
      const Point q = OctagonalPoint(a, p);
      c.before_corner = q;
      if (TwoSegmentCorner(q, b, &corner)) c.after_corner = corner;
      break;
    }
    case kSnapTwoSeg:
      c.before_corner = TwoSegmentCorner(a, p, &corner) ? corner : p;
      c.before_end = p;
      if (TwoSegmentCorner(p, b, &corner)) c.after_corner = corner;
      break;
    default: return c;
  }
  // Without a before_end there is a single segment up to the vertex, so before_corner is the
  // vertex itself and not an extra point.
  if (!IsSet(c.before_end) && IsSet(c.before_corner)) c.vertex = c.before_corner;
  return c;
}

CAddVertexTool::CAddVertexTool(CCellView* view) : CMouseTool(view) {
  mode_ = kModeAddVertex;
  cursor_ = kAddVertexCursor;
}

CAddVertexTool::~CAddVertexTool() = default;

Point CAddVertexTool::CursorPoint(int x, int y, Point* grid) const {
  const Point g = SnappedPosition(x, y);
  if (grid) *grid = g;
  int32_t dx = 0, dy = 0;
  if (view_ && view_->GravitySnap(nullptr, g.x, g.y, &dx, &dy, 1)) return {g.x + dx, g.y + dy};
  return g;
}

const CObj* CAddVertexTool::EditedObject() const {
  const CObj* o = FirstSelected(GetEditCell());
  // The pointer is compared before the id is read, and the id is read from the object now in the
  // selection, so a stale edited_ is never dereferenced. The id tells a new object at a reused
  // address from the old one.
  return o && o == edited_ && o->GetId() == edited_id_ ? o : nullptr;
}

int CAddVertexTool::IsInvalidPolygon(const CObj& object) const {
  if (object.GetKind() != kKindBoundary) return 0;
  const auto& b = static_cast<const CBoundary&>(object);
  return IsInvalidOutline(b.GetVertices(), b.GetVertexCount(), PolygonRulesOf(view_), view_ ? view_->Document() : nullptr);
}

void CAddVertexTool::Clean(CObj* o) {
  if (!o) return;
  if (o->GetKind() == kKindBoundary) {
    if (static_cast<CBoundary*>(o)->RemoveRedundantVertices()) o->RecalcBox();
  } else if (o->GetKind() == kKindPath) {
    static_cast<CPath*>(o)->Rebuild();
    o->RecalcBox();
  }
}

bool CAddVertexTool::Neighbours(Point* a, Point* b) const {
  if (!work_) return false;
  const int n = CountOf(*work_);
  const Point* v = VerticesOf(*work_);
  const int k = moving_index_ / 2;
  if (n < 2 || k >= n) return false;
  if (work_->GetKind() == kKindBoundary) {
    // A boundary repeats its first point at the end, so the ring is one shorter than the count. A
    // square with a vertex inserted at code 8 has 6 points and a ring of 5: k = 4 gives v[3] and
    // v[0]. A path has no ring and clamps at its ends instead.
    const int ring = n - 1;
    *a = v[((k - 1) % ring + ring) % ring];
    *b = v[(k + 1) % ring];
  } else {
    *a = v[std::max(k - 1, 0)];
    *b = v[std::min(k + 1, n - 1)];
  }
  return true;
}

// On a path the ends of the picked edge count as repeats too, not just the points already added.
bool CAddVertexTool::IsRepeatedPoint(const Point& p) const {
  if (std::find(added_.begin(), added_.end(), p) != added_.end()) return true;
  if (old_ && old_->GetKind() == kKindPath) {
    const int k = picked_code_ / 2;
    const Point* v = VerticesOf(*old_);
    if (k >= 1 && k < CountOf(*old_) && (v[k - 1] == p || v[k] == p)) return true;
  }
  return false;
}

void CAddVertexTool::InvalidateOldArea() {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  if (!doc || !old_) return;
  doc->InvalidateWorldRect(NormalizedRect(view_->EditTransform().MapRect(old_->GetBox())));
  view_->SetNeedsRedraw(true);
}

void CAddVertexTool::DrawPreview() {
  platform::Painter* painter = view_ ? view_->ClientPainter() : nullptr;
  // Until the first move builds preview_, the working copy stands in for it.
  const CObj* shown = preview_ ? preview_.get() : work_.get();
  if (!painter || !shown) return;
  const LayDrawInfo* layer = GetLayerDisplay(shown->GetLayer());
  if (!layer) return;
  painter->SaveState();
  painter->SetPen(layer->line_pen);
  painter->SetRasterOp(platform::RasterOp::kCopy);
  const CTransform& transform = view_->EditTransform();
  shown->Draw(painter, view_, 0, 0, view_->ViewLevel(), &transform);
  painter->RestoreState();
  const Rect box = NormalizedRect(transform.MapRect(shown->GetBox()));
  const platform::PixPoint a = view_->WorldToClient({box.left, box.top}), b = view_->WorldToClient({box.right, box.bottom});
  // The margin leaves room for the pen around the shape. The same rectangle is kept for
  // ErasePreview, so whatever is drawn beyond it would stay on the screen.
  preview_shown_ = {std::min(a.x, b.x) - 5, std::min(a.y, b.y) - 5, std::max(a.x, b.x) + 6, std::max(a.y, b.y) + 6};
  view_->ShowClientRect(preview_shown_);
}

void CAddVertexTool::ErasePreview() {
  if (!view_ || preview_shown_.IsEmpty()) return;
  // The preview was painted on the client area only, so copying the back buffer over it removes
  // it. The rectangle is cut to the client area because the shape may reach outside the window.
  view_->BlitBackBuffer(preview_shown_.Intersected({0, 0, view_->ClientWidthPx(), view_->ClientHeightPx()}));
  preview_shown_ = {};
}

// --- press ---

void CAddVertexTool::OnLButtonDown(int flags, int x, int y) {
  CMouseTool::OnLButtonDown(flags, x, y);
  if (!view_) return;
  // Once an edge is picked, presses only fix vertices; no new edge or object can be picked until
  // the edit ends.
  if (edge_picked_) return Fix(CursorPoint(x, y, nullptr));
  CCell* cell = GetEditCell();
  if (!cell || !view_->Document()) return;
  const Rect area = PickRect(x, y);
  const Point p = CursorPoint(x, y, nullptr);
  anchor_ = current_ = p;
  PickEdge(p, x, y);
  if (drag_) return;
  const int hit = cell->HitTest(view_, area, 1);
  if (hit == 9) {
    platform::LogText(platform::kLogWarning, "Warning>  You cannot use AddVertex command against the groupped objects.\r\n");
  } else if (hit == 1 && !FirstSelected(cell)) {
    // With nothing selected PickEdge had no object to search, so this press goes out as a Select
    // command at the point.
    CCommand select;
    select.SetName("Select");
    select.AddArg(PointText3(p));
    IssueCommand(select, EchoLine(select));
  }
}

void CAddVertexTool::PickEdge(const Point& p, int x, int y) {
  const CObj* o = FirstSelected(GetEditCell());
  if (!o) return;
  const int code = o->FindHandle(view_, PickRect(x, y), 0);
  // Even codes stand for edges: code 4 is the edge from vertex 1 to vertex 2. Zero and odd codes
  // start no edit.
  if (code == 0 || code % 2 != 0) return;
  std::unique_ptr<CObj> work;
  if (o->GetKind() == kKindBox) {
    // A box cannot hold an extra vertex, so the working copy becomes a boundary while old_ stays a
    // box; Complete has to treat that case apart.
    work.reset(static_cast<const CBox*>(o)->ToBoundary());
  } else if (o->GetKind() == kKindBoundary || o->GetKind() == kKindPath) {
    work.reset(o->Clone());
  }
  if (!work) return;
  Insert(work.get(), code, p);
  // The check comes before any member is set, so a refused pick leaves the tool idle.
  if (IsInvalidPolygon(*work)) return;
  old_.reset(o->Clone());
  if (!old_) return;
  work_ = std::move(work);
  edited_ = o;
  edited_id_ = o->GetId();
  edge_picked_ = true;
  // picked_code_ goes on naming the edge of old_ for the command's first two points, while
  // moving_index_ advances as vertices are fixed.
  picked_code_ = moving_index_ = code;
  if (!tracking_) {
    drag_ = 0;
    tracking_ = 1;
    edit_in_progress_ = 1;
  }
  // The object leaves the picture: the tool draws its working copy from now on.
  InvalidateOldArea();
}

void CAddVertexTool::Fix(const Point& press) {
  Point p = press;
  // In a mode with one segment before the vertex, the press counts at the snapped vertex, not at
  // the pointer.
  if (!IsSet(corners_.before_end) && IsSet(corners_.before_corner)) p = corners_.before_corner;
  anchor_ = current_ = p;
  if (IsRepeatedPoint(p) || !work_) return;
  if (!EditedObject()) return Cancel();
  Point a, b;
  if (!Neighbours(&a, &b)) return;
  if (work_->GetKind() == kKindBoundary) {
    if (IsInvalidPolygon(preview_ ? *preview_ : *work_)) {
      platform::LogText(platform::kLogError, "ERROR>  Invalid polygon is not allowed.\r\n");
      return;
    }
  } else if (work_->GetKind() != kKindPath) {
    return;
  }
  const Point c = corners_.before_corner;
  const bool counts = IsSet(c) && c != p && c != b;
  if (counts) added_.push_back(c);
  added_.push_back(p);
  // Take v0 v1 P v2 with the moving index at 4. A counting corner c goes in at 4, giving v0 v1 c P
  // v2, and the index ends at 8, just behind P. The next moving vertex is inserted there, on top
  // of P until the pointer moves.
  moving_index_ += 2;
  if (counts) {
    Insert(work_.get(), moving_index_ - 2, c);
    moving_index_ += 2;
  }
  // The clone is taken before the next moving vertex goes in, so a completion never commits a
  // vertex that was not fixed.
  result_.reset(work_->Clone());
  const Point after = corners_.after_corner;
  if (IsSet(after) && after != p && after != a) {
    Insert(result_.get(), moving_index_, after);
    // This corner is only kept aside: the next fixed vertex replaces it, and it joins the
    // command's points only if no other vertex follows.
    pending_after_ = after;
  } else {
    pending_after_ = {kNoPointX, 0};
  }
  Insert(work_.get(), moving_index_, p);
}

// --- moves ---

void CAddVertexTool::OnMouseMove(int flags, int x, int y) {
  CMouseTool::OnMouseMove(flags, x, y);
  if (!view_) return;
  Point grid;
  const Point p0 = CursorPoint(x, y, &grid);
  if (!tracking_) {
    if (grid != cross_hair_) {
      EraseCrossHair();
      DrawCrossHair(grid);
    }
    const CObj* o = FirstSelected(GetEditCell());
    if (o && view_->Document()) {
      const int code = o->FindHandle(view_, PickRect(x, y), 0);
      SetCursor(code != 0 && code % 2 == 0 ? kOverEdgeCursor : kAddVertexCursor);
    }
    return;
  }
  if (!work_ || grid == current_) return;
  if (!EditedObject()) return Cancel();
  Point a, b;
  if (!Neighbours(&a, &b)) return;
  CCommandHost* host = CommandHost();
  const int mode = EffectiveSnapMode(host ? host->GetSnapMode() : kSnapStraight, view_->IsKeyDown(kVkShift));
  corners_ = ComputeAddVertexCorners(mode, a, b, p0);
  const Point p = corners_.vertex;
  work_->SetVertexAt(moving_index_, p);
  work_->RecalcBox();
  ErasePreview();
  preview_.reset(work_->Clone());
  const Point after = corners_.after_corner, before = corners_.before_corner;
  // The later corner goes in first, so the code of the moving vertex still holds for the earlier
  // one: v0 v1 P v2 becomes v0 v1 P A v2, then v0 v1 B P A v2.
  if (IsSet(after) && after != p && after != a) Insert(preview_.get(), moving_index_ + 2, after);
  if (IsSet(before) && before != p && before != b) Insert(preview_.get(), moving_index_, before);
  // Only the preview is cleaned. Removing vertices from work_ would make moving_index_ point at
  // the wrong one.
  Clean(preview_.get());
  EraseCrossHair();
  DrawPreview();
  DrawCrossHair(p);
  current_ = p;
  // From here on a right click completes the edit; before the first move it cancels.
  drag_ = 1;
}

// --- completion and cancel ---

void CAddVertexTool::OnRButtonUp(int flags, int x, int y) {
  if (drag_) {
    if (!view_ || !view_->Document()) return;
    Complete(true);
    return CMouseTool::OnRButtonUp(flags, x, y);
  }
  CMouseTool::OnRButtonUp(flags, x, y);
  RunCancel();
}

void CAddVertexTool::OnLButtonDblClk(int flags, int x, int y) {
  if (drag_ && view_ && view_->Document()) Complete(false);
  CMouseTool::OnLButtonDblClk(flags, x, y);
}

// Ends the edit. The result shape is only checked, never stored: the command carries the points
// and does the change. With nothing fixed there is no result, so the edit is just cancelled. The
// clean flag makes a difference for paths only, since a valid boundary is cleaned further down
// anyway.
void CAddVertexTool::Complete(bool clean) {
  std::unique_ptr<CObj> result = result_ ? std::move(result_) : nullptr;
  if (result && clean) Clean(result.get());
  if (result && IsInvalidPolygon(*result)) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid polygon is not allowed.\r\n");
    // The result goes back so that the edit stays open and can be carried on.
    result_ = std::move(result);
    return;
  }
  if (result && result->GetKind() == kKindBoundary) {
    Clean(result.get());
    // The closing point is counted, so a triangle has 4 points and anything less encloses no area.
    if (CountOf(*result) < 4) {
      platform::LogText(platform::kLogError, "ERROR>  This is not polygon.\r\n");
      result.reset();
      added_.clear();
    }
  }
  std::vector<std::string> args;
  if (result && old_ && EditedObject()) {
    // The picked edge's ends on the object as it was, then the added points.
    const int k = picked_code_ / 2;
    Point s{}, e{};
    if (old_->GetKind() == kKindBox) {
      const Rect& r = old_->GetBox();
      // The edges run from the bottom left corner through bottom right and top right, matching the
      // direction of the codes.
      switch (picked_code_) {
        case 2: s = {r.left, r.bottom}; e = {r.right, r.bottom}; break;
        case 4: s = {r.right, r.bottom}; e = {r.right, r.top}; break;
        case 6: s = {r.right, r.top}; e = {r.left, r.top}; break;
        default: s = {r.left, r.top}; e = {r.left, r.bottom}; break;
      }
    } else if (k >= 1 && k < CountOf(*old_)) {
      s = VerticesOf(*old_)[k - 1];
      e = VerticesOf(*old_)[k];
    }
    if (IsSet(pending_after_)) added_.push_back(pending_after_);
    args = {PointText3(s), PointText3(e)};
    for (const Point& p : added_) args.push_back(PointText3(p));
  }
  // The arguments are already text, so clearing the edit cannot harm them, and the command starts
  // with no edit in progress.
  Cancel();
  if (!args.empty()) RunLine("AddVertex", args);
}

void CAddVertexTool::Cancel() {
  ErasePreview();
  // Kept because the flag is cleared before the repaint is asked for; InvalidateOldArea also needs
  // old_, which is therefore released after it.
  const bool was = edge_picked_;
  tracking_ = drag_ = edit_in_progress_ = 0;
  edge_picked_ = false;
  moving_index_ = picked_code_ = 0;
  corners_ = {};
  pending_after_ = {kNoPointX, 0};
  added_.clear();
  preview_.reset();
  result_.reset();
  work_.reset();
  // The object comes back in the picture, as it was.
  if (was) InvalidateOldArea();
  old_.reset();
  edited_ = nullptr;
  edited_id_ = -1;
}

void CAddVertexTool::EraseFeedback() {
  // Erasing the feedback during an edit gives the edit up, with its added points.
  if (tracking_) Cancel();
}

void CAddVertexTool::DrawFeedback() {
  if (drag_ || tracking_) DrawPreview();
  DrawCrossHair(cross_hair_);
}

void CAddVertexTool::Retire() {
  if (tracking_) Cancel();
  EraseCrossHair();
  CMouseTool::Retire();
}
