/*
 * Implements the polygon object, which owns a heap array of vertices whose last entry repeats the
 * first, and picks, draws, stores, edits, scales and cleans that outline. Replacement arrays are
 * filled first and then handed to AdoptVertices, which frees the old one. Code that writes
 * coordinates in place has to keep the closing entry equal to vertex 0 and box_ current, because
 * the containment and overlap tests compare boxes before vertices. Two edge numberings are in use:
 * the neighbourhood and parallel moves take edge i from vertex i - 1 to i, MoveEdge takes it from
 * i to i + 1. Corner rounding collects points in a PointBuffer and ends in SetVertices, which
 * closes the list and recomputes the box.
 */
#include "editor/database/boundary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "editor/database/archive.h"
#include "editor/database/box.h"
#include "editor/database/db_services.h"
#include "editor/database/rect_relations.h"
#include "editor/database/transform.h"
#include "geometry/planar.h"
#include "platform/base/log.h"

namespace {

// Remainder in 0..c-1 for negative a too, so indices wrap backwards round the ring: Mod(-1, 4)
// gets -1 from % and returns 3. The 64-bit argument lets callers subtract from any int edge number
// without overflow; c must be positive.
int Mod(int64_t a, int c) {
  int64_t r = a % c;
  return static_cast<int>(r < 0 ? r + c : r);
}

void LogRadiusTooSmall() { platform::LogMessage(platform::kLogError, "ERROR>  The radius must be over 0.01 um.  \r\n"); }

// Where a vertex sliding on a neighbour line (slope nm, intercept nb; vertical when !sloped) meets the
// moved edge line y = m x + b. A neighbour parallel to the edge has no meeting point: the vertex is then
// shifted perpendicular onto the new line.
Point SlideVertex(const Point& v, bool sloped, double nm, double nb, double m, double b) {
  double x;
  if (!sloped) {
    x = v.x;
  } else if (nm == m) {
    // Foot of the perpendicular from v: with v = (0, 0) and the line y = x + 2, x = (0 + 1 * (0 -
    // 2)) / 2 = -1 and y = 1. Without this branch equal slopes would divide by zero below.
    x = (v.x + m * (v.y - b)) / (1 + m * m);
  } else {
    // Solves nm * x + nb = m * x + b. A neighbour y = 2x and an edge moved to y = 6 give x = (6 -
    // 0) / (2 - 0) = 3.
    x = (b - nb) / (nm - m);
  }
  // The y comes from the untruncated x, so rounding x does not add an error multiplied by the
  // slope.
  return {TruncToInt32(x), TruncToInt32(m * x + b)};
}

// Slope and intercept of the edge a -> b; false when vertical.
bool EdgeLine(const Point& a, const Point& b, double* slope, double* intercept) {
  // The outputs stay unwritten for a vertical edge, so a caller must test the result, or the flag
  // saved from it, before using them.
  if (a.x == b.x) return false;
  *slope = (double(b.y) - a.y) / (double(b.x) - a.x);
  *intercept = a.y - *slope * a.x;
  return true;
}

// Compares the angles of the two slopes, not the directions of travel, so a path that turns back
// on itself counts as collinear: (0,0), (10,0), (4,0) has slope 0 twice. Vertical pieces are
// settled first because their slope would divide by zero. A repeated point looks vertical here, so
// callers test for equal points separately.
bool Collinear(const Point& a, const Point& b, const Point& c) {
  bool v1 = a.x == b.x, v2 = b.x == c.x;
  if (v1 && v2) return true;
  if (v1 || v2) return false;
  double s1 = std::atan((double(b.y) - a.y) / (double(b.x) - a.x));
  double s2 = std::atan((double(c.y) - b.y) / (double(c.x) - b.x));
  return std::fabs(s1 - s2) < 5e-9;
}

// The back-tracking check on the end of the work list w[0, *k).
void TrimTail(Point* w, size_t* k) {
  // Loops because one removal can expose another. With (0,0), (4,0) in the list, adding (0,0)
  // makes a collinear spike; dropping its tip leaves (0,0) twice, and the next round removes the
  // repeat.
  for (;;) {
    const size_t n = *k;
    if (n >= 2 && w[n - 1] == w[n - 2]) {
      --*k;
    } else if (n >= 3 && Collinear(w[n - 3], w[n - 2], w[n - 1])) {
      w[n - 2] = w[n - 1];
      --*k;
    } else {
      return;
    }
  }
}

}  // namespace

CObj* CreateBoundary() { return new (std::nothrow) CBoundary(); }

// SetFromBox leaves box_ alone, so the box is copied here. If the array can't be allocated the
// object still exists with count 0; CBox::ToBoundary detects that by checking for 5 vertices.
CBoundary::CBoundary(const CObj& from) {
  box_ = from.GetBox();
  SetFromBox(&from);
}

CBoundary::~CBoundary() { delete[] vertices_; }

void CBoundary::AdoptVertices(Point* vertices, int count) {
  // Passing the current array back is allowed and changes just the count, which
  // RemoveRedundantVertices uses to shorten the list in place. Other arrays must come from new[],
  // since they are released with delete[].
  if (vertices != vertices_) delete[] vertices_;
  vertices_ = vertices;
  count_ = vertices ? std::max(count, 0) : 0;
}

int CBoundary::SetVertices(const Point* pts, int n) {
  if (!pts || n < 3) return 0;
  // An open list gets one extra entry: three distinct points become four, a list that already ends
  // on its first point keeps its length.
  int need = n + (pts[n - 1] == pts[0] ? 0 : 1);
  Point* v = new (std::nothrow) Point[static_cast<size_t>(need)];
  if (!v) {
    AdoptVertices(nullptr, 0);
    return 0;
  }
  // The copy is finished before AdoptVertices frees the old array, so pts may point into this
  // polygon's own vertices.
  std::copy(pts, pts + n, v);
  if (need > n) v[n] = pts[0];
  AdoptVertices(v, need);
  RecalcBox();
  return 1;
}

// A failed allocation leaves the old list as it was. Neither the closing entry nor the box is
// adjusted, so the caller has to fill in the vertices and then call RecalcBox.
int CBoundary::SetVertexCount(int n) {
  if (n <= 0) {
    AdoptVertices(nullptr, 0);
    return 1;
  }
  Point* v = new (std::nothrow) Point[static_cast<size_t>(n)]();
  if (!v) return 0;
  std::copy(vertices_, vertices_ + std::min(n, count_), v);
  AdoptVertices(v, n);
  return 1;
}

// After the base part the layout is a 32-bit count followed by an x, y pair per vertex, closing
// entry included. Loading drops the old vertices before the count is judged, so a failed load
// leaves the polygon empty. The box is not recomputed from the points here.
void CBoundary::Serialize(CArchive& ar) {
  CObj::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteI32(count_);
    for (int i = 0; i < count_; ++i) {
      ar.WriteI32(vertices_[i].x);
      ar.WriteI32(vertices_[i].y);
    }
    return;
  }
  int32_t n = ar.ReadI32();
  AdoptVertices(nullptr, 0);
  if (ar.Failed() || n < 1) return;
  // Each point takes 8 bytes, so a count of 1000 needs 8000 bytes still unread. Testing this
  // before allocating keeps a damaged count from requesting a huge array; the product is formed in
  // 64 bits so it can't wrap.
  if (static_cast<uint64_t>(n) * 8 > ar.Remaining()) {
    ar.SetFailed();
    return;
  }
  Point* v = new (std::nothrow) Point[static_cast<size_t>(n)];
  if (!v) {
    ar.SetFailed();
    return;
  }
  for (int i = 0; i < n; ++i) {
    v[i].x = ar.ReadI32();
    v[i].y = ar.ReadI32();
  }
  AdoptVertices(v, n);
}

int CBoundary::IsSelectable(const CDbSettings* settings) const { return PolygonKindOpens(*this, settings) ? 1 : 0; }

int CBoundary::TouchedByObject(const CObj* selecting, const CDbSettings* settings) const {
  if (!PolygonKindOpens(*this, settings)) return 0;
  const CBoundary* sel = dynamic_cast<const CBoundary*>(selecting);
  if (!sel) return 0;
  // With IncludeAll the polygon must lie wholly inside the selecting one. Otherwise overlap is
  // enough, except when the selecting polygon lies entirely within this one: an outline drawn in
  // the interior selects nothing.
  if (settings->IncludeAll()) return InsideBoundary(sel);
  return TouchesBoundary(sel) && !ContainsBoundary(sel);
}

int CBoundary::PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode,
                        int* distance, int) const {
  if (!PolygonKindOpens(*this, settings)) return 0;
  // A non-zero mode applies the area rules, the same pair as in TouchedByObject but with a
  // rectangle. A null or zero mode is a pick that can also report a distance, for which the centre
  // of the area serves as the picked point.
  if (mode && *mode != 0) {
    if (settings->IncludeAll()) return RectInsideRect(box_, area) ? 1 : 0;
    return RectTouchesObject(area, this) && !RectInsideObject(area, this);
  }
  if (IsSlim(view) || !RectTouchesObject(area, this)) return 0;
  if (distance) NearestEdgeToBoxCentre(area, distance);
  return 1;
}

// On allocation failure the target ends with no vertices although the source has some; Clone
// recognises the failure by that combination. An empty source leaves the target's own vertices in
// place, so the target should be freshly made.
void CBoundary::CopyBoundaryTo(CBoundary* to) const {
  CopyHeaderTo(to);
  if (count_ > 0) {
    Point* v = new (std::nothrow) Point[static_cast<size_t>(count_)];
    if (v) std::copy(vertices_, vertices_ + count_, v);
    to->AdoptVertices(v, v ? count_ : 0);
  }
}

CObj* CBoundary::Clone() const {
  CBoundary* copy = new (std::nothrow) CBoundary();
  if (!copy) return nullptr;
  CopyBoundaryTo(copy);
  if (count_ > 0 && !copy->vertices_) {
    delete copy;
    return nullptr;
  }
  return copy;
}

void CBoundary::Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int,
                     const CTransform* transform) const {
  if (!dc || !view || !transform || count_ < 1 || DrawReduced(dc, view, transform, dx, dy)) return;
  DrawPolygonOutline(dc, *view, vertices_, count_, transform, dx, dy);
}

// Works on the ring of c = count_ - 1 distinct vertices, and edge runs from vertex edge - 1 to
// vertex edge. With 5 entries c is 4, and edge 0 yields vertices 2, 3, 0, 1: the moved edge is 3
// to 0, with 2 and 1 as its outer neighbours. Fewer than three distinct vertices are refused.
int CBoundary::GetEdgeNeighbourhood(int edge, CEdgeNeighbourhood* out) const {
  int c = count_ - 1;
  if (c < 3 || !out) return 0;
  int64_t a = edge;
  out->vertex[0] = Mod(a - 2, c);
  out->vertex[1] = Mod(a - 1, c);
  out->vertex[2] = Mod(a, c);
  out->vertex[3] = Mod(a + 1, c);
  const Point &p0 = vertices_[out->vertex[0]], &p1 = vertices_[out->vertex[1]];
  const Point &p2 = vertices_[out->vertex[2]], &p3 = vertices_[out->vertex[3]];
  double unused;
  // The edge's own intercept is dropped because the move derives a new one from the target point;
  // the neighbours' lines stay fixed, so theirs are kept.
  out->edge_sloped = EdgeLine(p1, p2, &out->edge_slope, &unused);
  out->prev_sloped = EdgeLine(p0, p1, &out->prev_slope, &out->prev_intercept);
  out->next_sloped = EdgeLine(p2, p3, &out->next_slope, &out->next_intercept);
  return 1;
}

// Takes the slopes from the record, not from the current vertices, so repeated moves with one
// record keep the same directions even though each stored position is truncated to integers.
int CBoundary::MoveEdgeByNeighbourhood(const Point& point, const CEdgeNeighbourhood& r) {
  int c = count_ - 1;
  if (c < 3) return 0;
  // A record taken when the list had more vertices could index past the ring, and index c is the
  // closing copy, so both are refused before anything is written.
  for (int v : r.vertex) {
    if (v < 0 || v >= c) return 0;
  }
  Point& start = vertices_[r.vertex[1]];
  Point& end = vertices_[r.vertex[2]];
  if (r.edge_sloped) {
    // The edge keeps its slope and is placed on the line through point.
    double m = r.edge_slope, b = point.y - m * point.x;
    start = SlideVertex(start, r.prev_sloped, r.prev_slope, r.prev_intercept, m, b);
    end = SlideVertex(end, r.next_sloped, r.next_slope, r.next_intercept, m, b);
  } else {
    start.x = point.x;
    end.x = point.x;
    // A vertical edge takes x from the point, and a sloped neighbour's line supplies y: slope 0.5
    // and intercept 10 at x = 20 give y = 20. A vertical neighbour is parallel to the edge, so
    // that end keeps its y.
    if (r.prev_sloped) start.y = TruncToInt32(r.prev_slope * point.x + r.prev_intercept);
    if (r.next_sloped) end.y = TruncToInt32(r.next_slope * point.x + r.next_intercept);
  }
  // Vertex 0 may be one of the moved ends, so the closing copy is renewed whichever edge it was.
  vertices_[c] = vertices_[0];
  RecalcBox();
  return 1;
}

// Same edge numbering as GetEdgeNeighbourhood, but the slopes are read from the vertices on each
// call, so no record is needed.
int CBoundary::MoveEdgeParallel(int edge, const Point& point) {
  int c = count_ - 1;
  if (c < 3) return 0;
  int ia = Mod(int64_t(edge) - 1, c), ib = Mod(edge, c);
  Point& a = vertices_[ia];
  Point& b = vertices_[ib];
  double d = PointToLineOffset(point, a, b);
  if (a.x == b.x) {
    // The side on which the point lies decides the direction: with a.x = 100, point.x = 70 and an
    // offset of 30, both ends shift by -30. Sharing one shift keeps the edge exactly vertical; the
    // next branch does the same for a horizontal edge.
    int32_t shift = TruncToInt32(point.x < a.x ? -d : d);
    a.x += shift;
    b.x += shift;
  } else if (a.y == b.y) {
    int32_t shift = TruncToInt32(point.y < a.y ? -d : d);
    a.y += shift;
    b.y += shift;
  } else {
    double m = (double(b.y) - a.y) / (double(b.x) - a.x);
    double nb = std::trunc(point.y - m * point.x);
    const Point& before = vertices_[Mod(int64_t(edge) - 2, c)];
    const Point& after = vertices_[Mod(int64_t(edge) + 1, c)];
    double pm = 0, pb = 0, qm = 0, qb = 0;
    // The neighbour lines are taken before either end is written, so they describe the outline as
    // it was. A vertical neighbour leaves its zeros unused.
    bool ps = EdgeLine(before, a, &pm, &pb), qs = EdgeLine(b, after, &qm, &qb);
    Point na = SlideVertex(a, ps, pm, pb, m, nb);
    Point nb2 = SlideVertex(b, qs, qm, qb, m, nb);
    a = na;
    b = nb2;
  }
  vertices_[c] = vertices_[0];
  RecalcBox();
  return 1;
}

int CBoundary::SetVertex(int index, const Point& point) {
  if (index < 0 || index >= count_) return 0;
  vertices_[index] = point;
  // Moving the first vertex alone would open the outline, so the closing entry follows it.
  if (index == 0) vertices_[count_ - 1] = point;
  return RecalcBox();
}

// Returns 0 when handles don't apply (no view, slim object, no handle settings), 1 when the area
// misses the polygon, and otherwise the code of the vertex handle found. With no handle hit, 2
// reports a hit on the polygon itself if its kind is selectable, else 1.
int CBoundary::PickHandle(const CDbView* view, const Rect& area, int* index) const {
  if (!view || IsSlim(view)) return 0;
  const CDbSettings* settings = HandleSettings(view);
  if (!settings) return 0;
  if (!RectTouchesObject(area, this)) return 1;
  if (int found = PickVertexHandle(vertices_, count_, area, view->DisplayAngle(), index)) return found;
  return settings->IsKindSelectable(kKindFlagBD) ? 2 : 1;
}

// Positions count in half steps: 2 * i means vertex i, and odd values are refused. Position 4 puts
// the point at index 2 and pushes the old vertex 2 to index 3.
int CBoundary::InsertVertex(int position, const Point& point) {
  if (position < 0 || position % 2 != 0 || position / 2 >= count_) return 0;
  int at = position / 2;
  Point* v = new (std::nothrow) Point[static_cast<size_t>(count_) + 1];
  if (!v) return 0;
  std::copy(vertices_, vertices_ + at, v);
  v[at] = point;
  std::copy(vertices_ + at, vertices_ + count_, v + at + 1);
  AdoptVertices(v, count_ + 1);
  return 1;
}

// Uses the halved positions of InsertVertex but accepts odd ones too: 4 and 5 both write vertex 2.
int CBoundary::SetVertexAt(int position, const Point& point) {
  if (position < 0 || position / 2 >= count_) return 0;
  vertices_[position / 2] = point;
  return RecalcBox();
}

int CBoundary::FindHandle(const CDbView* view, const Rect& area, int vertex_mode) const {
  if (IsSlim(view)) return 0;
  return FindVertexHandle(vertices_, count_, area, vertex_mode);
}

void CBoundary::Move(int32_t dx, int32_t dy) {
  for (int i = 0; i < count_; ++i) {
    vertices_[i].x += dx;
    vertices_[i].y += dy;
  }
  CObj::Move(dx, dy);
}

// An empty list yields kEmptyBox. The result is 1 in every case, which lets SetVertex and
// SetVertexAt return it as their success value.
int CBoundary::RecalcBox() {
  Rect box = kEmptyBox;
  for (int i = 0; i < count_; ++i) GrowBox(box, vertices_[i].x, vertices_[i].y);
  box_ = box;
  return 1;
}

int CBoundary::MoveEdge(int edge, const Point& delta) {
  // Here edge i joins vertices i and i + 1, and the closing entry is a real end point, so count_ -
  // 2 is the last edge. The kind test keeps derived shapes of another kind from being deformed
  // edge by edge.
  if (edge < 0 || edge >= count_ - 1 || kind_ != kKindBoundary) return 0;
  for (int i : {edge, edge + 1}) {
    vertices_[i].x += delta.x;
    vertices_[i].y += delta.y;
  }
  // The first and last edges touch the shared corner, so its other copy is brought along. With 5
  // entries, edge 3 moves vertices 3 and 4, then vertex 0 is copied from 4.
  if (edge == 0) vertices_[count_ - 1] = vertices_[0];
  if (edge + 1 == count_ - 1) vertices_[0] = vertices_[count_ - 1];
  return 1;
}

// The new array is allocated before any field changes, so a failure leaves this polygon intact.
// The id is taken over as well, while the group stays as it was.
void CBoundary::CopyGeometry(const CObj* other) {
  const CBoundary* b = dynamic_cast<const CBoundary*>(other);
  if (!b || other->GetKind() != kKindBoundary || b == this) return;
  Point* v = nullptr;
  if (b->count_ > 0) {
    v = new (std::nothrow) Point[static_cast<size_t>(b->count_)];
    if (!v) return;
    std::copy(b->vertices_, b->vertices_ + b->count_, v);
  }
  datatype_ = b->datatype_;
  layer_ = b->layer_;
  SetSelected(b->selected_);
  id_ = b->id_;
  box_ = b->box_;
  AdoptVertices(v, b->count_);
}

// The closing entry goes through the same arithmetic as vertex 0, so the outline stays closed.
// Rebuilding the box from the vertices also keeps it ordered when a negative factor mirrors the
// shape.
void CBoundary::ScaleAbout(double fx, double fy, int32_t cx, int32_t cy) {
  for (int i = 0; i < count_; ++i) {
    vertices_[i].x = ScaleCoord(vertices_[i].x, cx, fx);
    vertices_[i].y = ScaleCoord(vertices_[i].y, cy, fy);
  }
  RecalcBox();
}

CObj* CBoundary::ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const {
  // The centroid is needed just for a missing coordinate. With both given, a polygon without a
  // usable centroid can still be scaled; otherwise the result is null.
  if (!has_x || !has_y) {
    int32_t gx = 0, gy = 0;
    if (!PolygonCentroid(count_, vertices_, &gx, &gy)) return nullptr;
    if (!has_x) x = gx;
    if (!has_y) y = gy;
  }
  CBoundary* copy = static_cast<CBoundary*>(Clone());
  if (copy) copy->ScaleAbout(fx, fy, x, y);
  return copy;
}

CObj* CBoundary::ScaledCopy(double factor, bool has_x, int32_t x, bool has_y, int32_t y) const {
  return ScaledCopyXY(factor, factor, has_x, x, has_y, y);
}

void CBoundary::ScaleXY(double fx, double fy) {
  int32_t gx = 0, gy = 0;
  if (PolygonCentroid(count_, vertices_, &gx, &gy)) ScaleAbout(fx, fy, gx, gy);
}

void CBoundary::Scale(double factor) { ScaleXY(factor, factor); }

// --- polygon tests ---

int CBoundary::IsRectangle() const { return IsRectangleOutline(vertices_, count_); }

// The two patterns cover lists that begin with a vertical side and with a horizontal one: (0,0),
// (10,0), (10,5), (0,5), (0,0) matches b. That v[4] equals v[0] is not tested; the caller must
// pass a closed list.
int IsRectangleOutline(const Point* v, int count) {
  if (!v || count != 5) return 0;
  bool a = v[0].x == v[1].x && v[1].y == v[2].y && v[2].x == v[3].x && v[3].y == v[4].y;
  bool b = v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[4].x;
  return (a || b) ? 1 : 0;
}

// Builds from box_, not from the vertices, so after an edit that leaves the box alone, such as
// MoveEdge, RecalcBox has to run first.
CBox* CBoundary::ToBox() const {
  if (!IsRectangle()) return nullptr;
  CBox* box = new (std::nothrow) CBox(box_);
  if (!box) return nullptr;
  box->SetDatatype(datatype_);
  box->SetLayer(layer_);
  box->SetSelected(selected_);
  box->SetId(id_);
  box->SetGroup(group_);
  return box;
}

int CBoundary::SetFromBox(const CObj* obj) {
  if (!obj) return 0;
  Point* v = new (std::nothrow) Point[5];
  if (!v) return 0;
  const Rect& r = obj->GetBox();
  v[0] = {r.left, r.bottom};
  v[1] = {r.right, r.bottom};
  v[2] = {r.right, r.top};
  v[3] = {r.left, r.top};
  v[4] = v[0];
  AdoptVertices(v, 5);
  return 1;
}

int CBoundary::ContainsPoint(int32_t x, int32_t y) const { return PointInPolygon(vertices_, count_, x, y); }

int CBoundary::InsideBoundary(const CBoundary* other) const {
  // A polygon can't lie inside another unless its box does, so the cheap test rejects most pairs.
  // This holds only while both boxes are current. PolygonInsidePolygon takes the outer polygon
  // first, hence the swapped arguments compared with ContainsBoundary.
  if (!other || !RectInsideRect(box_, other->box_)) return 0;
  return PolygonInsidePolygon(other->vertices_, other->count_, vertices_, count_);
}

int CBoundary::ContainsBoundary(const CBoundary* other) const {
  if (!other || !RectInsideRect(other->box_, box_)) return 0;
  return PolygonInsidePolygon(vertices_, count_, other->vertices_, other->count_);
}

int CBoundary::TouchesBoundary(const CBoundary* other) const {
  if (!other || RectsApart(box_, other->box_)) return 0;
  return PolygonsOverlap(vertices_, count_, other->vertices_, other->count_);
}

int CBoundary::TouchesPolygon(const Point* pts, int n, const Rect* box) const {
  if (box && RectsApart(*box, box_)) return 0;
  return PolygonsOverlap(vertices_, count_, pts, n);
}

int CBoundary::ContainsPolygon(const Point* pts, int n) const {
  if (!pts) return 0;
  return PolygonInsidePolygon(vertices_, count_, pts, n);
}

void CBoundary::NearestEdgeToBoxCentre(const Rect& area, int32_t* distance) const {
  Point centre = RectCentre(area);
  int32_t best = kNoDistance;
  // The stored closing entry makes the last side an ordinary pair of neighbours, so no wrap-around
  // step is needed.
  for (int i = 1; i < count_; ++i) best = std::min(best, PointToSegmentDistanceP(vertices_[i - 1], vertices_[i], centre));
  if (distance) *distance = best;
}

// --- clean-up and corners ---

int CBoundary::RemoveRedundantVertices() {
  const CDbFrame* frame = DbFrame();
  const CDbSettings* settings = frame ? frame->Settings() : nullptr;
  if (!settings) return 0;
  // With this setting on, lists of 10000 entries or more are left uncleaned.
  if (settings->DisableRemoveRedundantPointsCheck() && count_ > 9999) return 0;
  int n = count_;
  bool closed = n > 2 && vertices_[n - 1] == vertices_[0];
  int m = closed ? n - 1 : n;
  // Most outlines (every one the polygon builder makes) have nothing to remove: a read-only pass over
  // the ring's neighbours settles that without building the work list.
  if (m >= 3) {
    bool clean = true;
    // Tests each ring vertex against both neighbours, wrapping at the ends, so the seam between
    // the last and first vertex is covered too.
    for (int i = 0; clean && i < m; ++i) {
      const Point& a = vertices_[i == 0 ? m - 1 : i - 1];
      const Point& b = vertices_[i];
      const Point& c = vertices_[i + 1 == m ? 0 : i + 1];
      clean = !(a == b) && !Collinear(a, b, c);
    }
    if (clean) return 0;
  }
  // The work list only ever loses points and never passes the one being read, so a closed ring is
  // worked over in place (a ring of 10^5 points needs no second array); an open one gets one more
  // point of room, for its first point appended at the end.
  std::vector<Point> spare;
  Point* w = vertices_;
  if (!closed) {
    spare.resize(static_cast<size_t>(n) + 1);
    w = spare.data();
  }
  size_t k = 0;
  for (int i = 0; i < m; ++i) {
    // Trimming after each added point keeps the list free of repeats and straight runs at all
    // times, so just its tail needs checking.
    w[k++] = vertices_[i];
    TrimTail(w, &k);
  }
  if (m >= 3 && k > 0) {
    const Point first = w[0];
    // Adding the first point again exposes redundancy across the seam, such as a last vertex lying
    // on the line back to the start; the extra copy is taken off again below.
    w[k++] = first;
    TrimTail(w, &k);
    if (k > 1 && w[k - 1] == first) --k;
    // The first vertex itself may sit in the middle of a side. For (5,0), (10,0), (10,10), (0,10),
    // (0,0), (5,0) the last point (0,0), (5,0) and (10,0) are collinear, so (5,0) goes and the
    // ring then closes on (10,0), leaving 5 entries instead of 6.
    if (k >= 3 && Collinear(w[k - 1], w[0], w[1])) {
      std::copy(w + 1, w + k, w);
      --k;
    }
  }
  if (closed && k > 0 && !(w[k - 1] == w[0])) w[k++] = w[0];
  if (static_cast<int>(k) == n) {
    if (w != vertices_) std::copy(w, w + k, vertices_);  // same count: the points may still have moved
    return 0;
  }
  if (w == vertices_) {
    // Same array, smaller count: nothing is reallocated and the unused tail stays allocated until
    // the array is replaced.
    AdoptVertices(vertices_, static_cast<int>(k));
    return 1;
  }
  Point* v = new (std::nothrow) Point[k ? k : 1];
  if (!v) return 0;
  std::copy(w, w + k, v);
  AdoptVertices(v, static_cast<int>(k));
  return 1;
}

namespace {

// Appends the points that replace the corner (an arc of `segments` + 1 points, or the two chamfer cuts in
// mode 1); false when the corner refuses, nothing appended.
bool AppendCorner(const Point& prev, const Point& corner, const Point& next, double radius, int segments, int mode,
                  int* warn, PointBuffer* out) {
  if (mode == 1) return ChamferCorner(prev.x, prev.y, corner.x, corner.y, next.x, next.y, radius, out);
  double cx, cy, a1, a2;
  if (segments < 1 ||
      !FilletArc(prev.x, prev.y, corner.x, corner.y, next.x, next.y, radius, warn, &cx, &cy, &a1, &a2)) {
    return false;
  }
  // The turn direction at the corner decides which way the arc is swept between the two angles.
  bool left = IsLeftTurn(corner.x - prev.x, corner.y - prev.y, next.x - corner.x, next.y - corner.y);
  AppendArcPoints(out, cx, cy, radius, a1, a2, left ? 1 : 0, segments);
  return true;
}

}  // namespace

bool CBoundary::BuildCornerOutline(double radius, int index, int segments, int mode, int* warn,
                                   PointBuffer* out) const {
  // Entry count_ - 1 repeats corner 0, so the vertex before corner 0 is count_ - 2. After a
  // refusal out may hold a partial outline, which the caller must discard.
  const Point& prev = index == 0 ? vertices_[count_ - 2] : vertices_[index - 1];
  for (int i = 0; i + 1 < count_; ++i) {
    if (i != index) {
      out->Append(vertices_[i]);
    } else if (!AppendCorner(prev, vertices_[i], vertices_[i + 1], radius, segments, mode, warn, out)) {
      return false;
    }
  }
  return true;
}

int CBoundary::FilletCorner(double radius, int index, int segments, int mode) {
  int warn = 1;
  // Written as a negated comparison so that a NaN radius is refused as well.
  if (!(radius >= 10)) {
    LogRadiusTooSmall();
    return 0;
  }
  // The closing entry repeats corner 0 and has no next vertex of its own.
  if (index < 0 || index >= count_ - 1 || count_ < 4) return 0;
  PointBuffer out;
  if (!BuildCornerOutline(radius, index, segments, mode, &warn, &out)) return 0;
  return SetVertices(out.Data(), out.GetSize());
}

int CBoundary::FilletCorners(double radius, int segments, int mode) {
  if (!(radius >= 10)) {
    LogRadiusTooSmall();
    return 0;
  }
  if (mode == 1) segments = 1;
  if (count_ < 4) return 0;
  // One pass over the corners, each seeing its neighbours as already rounded: the previous point is the
  // last one made so far, and the last corner's next point is the first one made for corner 0.
  int warn = 1;  // the helper's message once per call
  bool changed = false;
  PointBuffer out;
  const int last = count_ - 2;
  for (int i = 0; i <= last; ++i) {
    // Each pass appends at least one point, so out is never empty when its last or first point is
    // read here.
    const Point prev = i == 0 ? vertices_[last] : out[out.GetSize() - 1];
    const Point next = i == last ? out[0] : vertices_[i + 1];
    if (AppendCorner(prev, vertices_[i], next, radius, segments, mode, &warn, &out)) {
      changed = true;
    } else {
      // A corner that refuses keeps its original vertex and the rest are still processed, whereas
      // FilletCorner gives up altogether.
      out.Append(vertices_[i]);
    }
  }
  if (!changed) return 0;
  return SetVertices(out.Data(), out.GetSize());
}
