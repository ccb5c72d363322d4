/*
 * Turns a centre, two radii, two angles and an edge count into a closed polygon, and keeps both
 * forms in step through editing, scaling and dragging. Polygonise is the one builder: most changes
 * set fields and then call it, while Move and Scale alter vertices and parameters side by side.
 * The inner radius and the equality of the angles decide which shape is built, so changing them
 * can change the kind of shape. Handle picking works back from the nearest polygon edge to the
 * parameter it stands for. Selection and drawing pass straight to the RoundShape functions, which
 * take any boundary plus a kind flag.
 */
#include "editor/database/circle.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "editor/database/archive.h"
#include "editor/database/db_services.h"
#include "editor/database/ellipse.h"
#include "editor/database/rect_relations.h"
#include "editor/database/transform.h"
#include "geometry/planar.h"
#include "platform/base/painter.h"
#include "platform/base/prompts.h"

namespace {

// The comma expression makes registration a side effect of static initialisation; nothing reads
// the constant itself.
[[maybe_unused]] const bool kRegistered = (RegisterObjectClass("CCircle", &CreateCircle), true);

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kTurn = 6.283185307179586;

Point ArcPoint(double r, double a, int32_t cx, int32_t cy) {
  return {RoundToInt32(r * std::cos(a) + cx), RoundToInt32(r * std::sin(a) + cy)};
}

int32_t StoredLength(double micrometres) { return RoundToInt32(std::fabs(micrometres * 1000)); }

// Measures at the centre from a point 1000 units along +x, so 0 degrees lies on the positive x
// axis as in ArcPoint. The literal makes the sum a double, which cannot overflow near the int32
// limit.
double DirectionDegrees(const Point& centre, const Point& p) {
  return VectorAngle(centre.x + 1000.0, centre.y, centre.x, centre.y, p.x, p.y) * kDegreesPerRadian;
}

}  // namespace

// --- shared with ellipses ---

int RoundShapeOpens(const CObj& o, const CDbSettings* s, int flag) {
  return s && s->IsDatatypeVisible(o.GetDatatype()) && s->IsDatatypeSelectable(o.GetDatatype()) &&
         s->IsKindVisible(flag) && s->IsKindSelectable(flag);
}

int RoundShapeTouched(const CBoundary& o, const CObj* selecting, const CDbSettings* s, int flag) {
  if (!RoundShapeOpens(o, s, flag)) return 0;
  const CBoundary* sel = dynamic_cast<const CBoundary*>(selecting);
  if (!sel) return 0;
  if (s->IncludeAll()) return o.InsideBoundary(sel);
  // Touching alone is not enough: a shape for which ContainsBoundary holds stays unselected, so a
  // selection drawn inside a large disc does not pick up the disc.
  return o.TouchesBoundary(sel) && !o.ContainsBoundary(sel) ? 1 : 0;
}

int RoundShapePickTest(const CBoundary& o, const CDbView* view, const Rect& area, const CDbSettings* s, int* mode,
                       int* distance, int flag) {
  if (!RoundShapeOpens(o, s, flag)) return 0;
  // A non-zero mode is an area selection and leaves `distance` untouched. Without a mode, or with
  // mode 0, this is a point pick, which rejects slim shapes and reports the distance only on a
  // hit.
  if (mode && *mode != 0) {
    if (s->IncludeAll()) return RectInsideRect(o.GetBox(), area) ? 1 : 0;
    return RectTouchesObject(area, &o) && !RectInsideObject(area, &o) ? 1 : 0;
  }
  if (o.IsSlim(view) || !RectTouchesObject(area, &o)) return 0;
  if (distance) o.NearestEdgeToBoxCentre(area, distance);
  return 1;
}

const CDbSettings* RoundShapeSettings(const CDbView* view) {
  const CDbFrame* frame = DbFrame();
  if (frame && frame->Settings()) return frame->Settings();
  return view ? view->Settings() : nullptr;
}

void DrawRoundShape(const CBoundary& o, const Point& centre, platform::Painter* dc, const CDbView* view, int dx,
                    int dy, const CTransform* transform) {
  if (!dc || !view || !transform || o.DrawReduced(dc, view, transform, dx, dy)) return;
  if (o.GetVertexCount() < 1) return;
  DrawPolygonOutline(dc, *view, o.GetVertices(), o.GetVertexCount(), transform, dx, dy);
  // Only the centre goes through the transform; the marker's offsets are added in device pixels,
  // so it stays 8 pixels across at any zoom.
  const Point c = transform->Map(centre);
  const int x = ToDeviceX(*view, c.x) + dx, y = ToDeviceY(*view, c.y) + dy;
  dc->MoveTo(x, y - 4);
  dc->LineTo(x - 4, y);
  dc->LineTo(x, y + 4);
  dc->LineTo(x + 4, y);
  dc->LineTo(x, y - 4);
  dc->MoveTo(x + 2, y - 2);
  dc->LineTo(x - 2, y + 2);
  dc->MoveTo(x - 2, y - 2);
  dc->LineTo(x + 2, y + 2);
}

// --- CCircle ---

CObj* CreateCircle() { return new (std::nothrow) CCircle(); }

void CCircle::SetParameters(int32_t edges, int32_t inner, int32_t outer, Point centre, double start, double end) {
  edges_ = edges;
  inner_ = inner;
  outer_ = outer;
  cx_ = centre.x;
  cy_ = centre.y;
  start_ = start;
  end_ = end;
}

void CCircle::Polygonise() {
  // The old polygon and box are dropped first, so each early return below leaves the shape
  // consistently empty rather than with stale vertices.
  AdoptVertices(nullptr, 0);
  box_ = kEmptyBox;
  const int n = std::clamp<int>(edges_, kMinEdges, kMaxEdges);
  const double step = kTurn / n;
  const double ri = inner_, ro = outer_;
  std::vector<Point> pts;
  try {
    if (IsFullDisc()) {
      // One vertex more than edges: the last, at a full turn, repeats the first and closes the
      // polygon.
      pts.reserve(static_cast<size_t>(n) + 1);
      for (int k = 0; k <= n; ++k) pts.push_back(ArcPoint(ro, k * step, cx_, cy_));
    } else if (IsArc()) {
      const double s = start_ * kDegToRad;
      double e = end_ * kDegToRad;
      // An end at or below the start is moved on by one turn, so 350 to 10 degrees becomes 350 to
      // 370, a sweep of 20.
      if (e <= s) e += kTurn;
      if (e - s > kTurn) e = s + kTurn;  // a sweep beyond a full turn is a full turn
      pts.reserve(2 * static_cast<size_t>(n) + 23);
      int m = 0;
      // Steps along the inner radius, then places the exact end angle on both radii and walks back
      // along the outer one. With 8 edges from 0 to 100 degrees, 0, 45 and 90 are stepped and 100
      // is added, giving 4 + 4 + 1 closing = 9 vertices. An inner radius of 0 collapses the inner
      // points onto the centre, which yields a sector.
      for (; m <= n + 10 && s + m * step < e; ++m) pts.push_back(ArcPoint(ri, s + m * step, cx_, cy_));
      pts.push_back(ArcPoint(ri, e, cx_, cy_));
      pts.push_back(ArcPoint(ro, e, cx_, cy_));
      for (int k = m - 1; k >= 0; --k) pts.push_back(ArcPoint(ro, s + k * step, cx_, cy_));
      pts.push_back(pts[0]);
    } else {
      pts.reserve(2 * static_cast<size_t>(n) + 3);
      // The inner ring runs forward and the outer one backward, so the two joins coincide at angle
      // 0 and form the slit. Four edges give 5 + 5 + 1 = 11 vertices.
      for (int k = 0; k <= n; ++k) pts.push_back(ArcPoint(ri, k * step, cx_, cy_));
      for (int j = 0; j <= n; ++j) pts.push_back(ArcPoint(ro, (n - j) * step, cx_, cy_));
      pts.push_back(pts[0]);
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  Point* v = new (std::nothrow) Point[pts.size()];
  if (!v) return;
  std::copy(pts.begin(), pts.end(), v);
  AdoptVertices(v, static_cast<int>(pts.size()));
  for (const Point& p : pts) GrowBox(box_, p.x, p.y);
}

void CCircle::BuildFromParameters(double cx, double cy, double inner, double outer, double start, double end,
                                  int edges) {
  // An edge count out of range means "leave unchanged" here, whereas Polygonise clamps the stored
  // count.
  const bool edges_ok = edges >= kMinEdges && edges <= kMaxEdges;
  if (!edges_ok && cx == kKeepValue && cy == kKeepValue && inner == kKeepValue && outer == kKeepValue &&
      start == kKeepValue && end == kKeepValue)
    return;
  if (cx != kKeepValue) cx_ = RoundToInt32(cx * 1000);
  if (cy != kKeepValue) cy_ = RoundToInt32(cy * 1000);
  if (inner != kKeepValue) inner_ = StoredLength(inner);
  if (outer != kKeepValue) outer_ = StoredLength(outer);
  if (start != kKeepValue) start_ = start;
  if (end != kKeepValue) end_ = end;
  if (edges_ok) edges_ = edges;
  // Setting one radius can pass the other: raising the inner to 3000 with an outer of 2000 ends as
  // 2000 and 3000.
  if (outer_ < inner_) std::swap(outer_, inner_);
  Polygonise();
}

CBoundary* CCircle::ToBoundary() const {
  CBoundary* b = new (std::nothrow) CBoundary();
  if (!b) return nullptr;
  CopyBoundaryTo(b);
  // Set after the copy, so the polygon kind holds whatever CopyBoundaryTo carries over.
  b->SetKind(kKindBoundary);
  return b;
}

CObj* CCircle::Clone() const {
  CCircle* copy = new (std::nothrow) CCircle();
  if (!copy) return nullptr;
  CopyBoundaryTo(copy);
  // Copies the parameters beside the existing polygon without rebuilding it, so the clone keeps
  // the vertices as they are.
  copy->SetParameters(edges_, inner_, outer_, {cx_, cy_}, start_, end_);
  return copy;
}

// Fields are read back in exactly the order they are written, after the base part; changing one
// side alone misreads existing data. Loading does not call Polygonise.
void CCircle::Serialize(CArchive& ar) {
  CBoundary::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteI32(edges_);
    ar.WriteI32(inner_);
    ar.WriteI32(outer_);
    ar.WriteI32(cx_);
    ar.WriteI32(cy_);
    ar.WriteBytes(&start_, sizeof start_);
    ar.WriteBytes(&end_, sizeof end_);
    return;
  }
  edges_ = ar.ReadI32();
  inner_ = ar.ReadI32();
  outer_ = ar.ReadI32();
  cx_ = ar.ReadI32();
  cy_ = ar.ReadI32();
  // An angle that cannot be read becomes 0; if both fail, the angles are equal and the shape loads
  // as a disc or donut.
  if (!ar.ReadBytes(&start_, sizeof start_)) start_ = 0;
  if (!ar.ReadBytes(&end_, sizeof end_)) end_ = 0;
}

int CCircle::IsSelectable(const CDbSettings* settings) const { return RoundShapeOpens(*this, settings, kKindFlagCB); }

int CCircle::TouchedByObject(const CObj* selecting, const CDbSettings* settings) const {
  return RoundShapeTouched(*this, selecting, settings, kKindFlagCB);
}

int CCircle::PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
                      int) const {
  return RoundShapePickTest(*this, view, area, settings, mode, distance, kKindFlagCB);
}

void CCircle::Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int, const CTransform* transform) const {
  DrawRoundShape(*this, {cx_, cy_}, dc, view, dx, dy, transform);
}

void CCircle::Move(int32_t dx, int32_t dy) {
  CBoundary::Move(dx, dy);
  // The centre must follow the vertices, or the next Polygonise would put the shape back at its
  // old place.
  cx_ += dx;
  cy_ += dy;
}

int CCircle::NearestEdge(const Point& p) const {
  const Point* v = GetVertices();
  int best = 0;
  int32_t best_d = kNoDistance;
  for (int k = 1; k < GetVertexCount(); ++k) {
    const int32_t d = PointToSegmentDistanceP(v[k - 1], v[k], p);
    if (d < best_d) {
      best = k;
      best_d = d;
    }
  }
  return best;
}

// Tells ring edges from radial ones. A ring chord is square to the line to the centre, giving
// about 90 or 270, while an arc's side or the slit points along it, giving about 0 or 180. With
// the centre at 0,0, the edge 100,0 to 200,0 gives 0 and its reverse 180. `k` must be at least 1
// and below the vertex count.
double CCircle::EdgeAngle(int k) const {
  const Point& a = GetVertices()[k - 1];
  const Point& b = GetVertices()[k];
  const double mx = (double(a.x) + b.x) / 2, my = (double(a.y) + b.y) / 2;
  return VectorAngle(a.x, a.y, mx, my, cx_, cy_) * kDegreesPerRadian;
}

int CCircle::FindDragHandle(const Point& point) const {
  if (IsFullDisc()) return 0;
  if (GetVertexCount() < 2) return -1;
  const int k = NearestEdge(point);
  if (k == 0) return -1;
  const double g = EdgeAngle(k);
  const int32_t d = PointDistanceRounded(cx_, cy_, point.x, point.y);
  // With radii 1000 and 3000, a point 1800 from the centre is 800 from the inner and 1200 from the
  // outer, so the inner wins; a tie goes to the outer. The 64-bit differences cannot overflow.
  const bool nearer_inner = std::llabs(int64_t(d) - inner_) < std::llabs(int64_t(d) - outer_);
  if (IsArc()) {
    if (g > 359 || g < 1 || (g > 179 && g < 181)) {
      const double m = DirectionDegrees({cx_, cy_}, point);
      return std::fabs(end_ - m) <= std::fabs(start_ - m) ? 4 : 3;
    }
    return nearer_inner ? 1 : 2;
  }
  if (g < 1 || (g > 179 && g < 181)) return -1;
  return nearer_inner ? 5 : 6;
}

int CCircle::DragHandle(int, int code, const Point& from, const Point& to) {
  const int32_t d = PointDistanceRounded(cx_, cy_, to.x, to.y);
  const int32_t d0 = PointDistanceRounded(cx_, cy_, from.x, from.y);
  const double m = DirectionDegrees({cx_, cy_}, to);
  if (code >= 1 && code <= 4 && (GetVertexCount() < 2 || NearestEdge(to) == 0)) return 1;
  const int64_t to_outer = std::llabs(int64_t(d) - outer_), to_inner = std::llabs(int64_t(d) - inner_);
  switch (code) {
    case 0:
      outer_ = d;
      inner_ = 0;
      start_ = end_ = 0.0;
      break;
    case 1:
    case 5:
      // A drag past the middle of the band is ignored: with radii 1000 and 3000, the inner follows
      // to 1900 but not to 2100. The outer radius has the mirrored rule.
      if (to_outer < to_inner) return 1;
      // A drop exactly on the centre uses the starting distance, because an inner radius of 0
      // would turn a donut into a disc.
      inner_ = d != 0 ? d : d0;
      break;
    case 2:
    case 6:
      if (to_inner < to_outer) return 1;
      outer_ = d;
      break;
    case 3: start_ = m; break;
    case 4: end_ = m; break;
    default: return 1;
  }
  if (outer_ < inner_) std::swap(outer_, inner_);
  Polygonise();
  return 1;
}

int CCircle::PickHandle(const CDbView* view, const Rect& area, int* index) const {
  if (!view || IsSlim(view)) return 0;
  const CDbSettings* settings = RoundShapeSettings(view);
  if (!settings) return 0;
  if (!RectTouchesObject(area, this)) return 1;
  const Point c = RectCentre(area);
  // The centre-to-corner distance is the pick radius, 5 for an 8 by 6 area; only edges strictly
  // nearer than that count.
  const int32_t limit = PointDistanceRounded(c.x, c.y, area.right, area.bottom);
  const Point* v = GetVertices();
  int best = 0;
  int32_t best_d = limit;
  for (int k = 1; k < GetVertexCount(); ++k) {
    const int32_t d = PointToSegmentDistanceP(v[k - 1], v[k], c);
    if (d < best_d) {
      best = k;
      best_d = d;
    }
  }
  if (best == 0) return settings->IsKindSelectable(kKindFlagCB) ? 2 : 1;
  if (!IsFullDisc() && !IsArc()) {
    const double g = EdgeAngle(best);
    if (g < 1 || (g > 179 && g < 181)) return 0;  // the slit offers no handle
  }
  if (index) *index = best;
  return EdgeDirectionClass(SegmentAngleDegrees(v[best - 1].x, v[best - 1].y, v[best].x, v[best].y) +
                            view->DisplayAngle());
}

CObj* CCircle::ScaledCopy(double f, bool has_x, int32_t x, bool has_y, int32_t y) const {
  CCircle* copy = static_cast<CCircle*>(Clone());
  if (!copy) return nullptr;
  // Scales the centre's offset from the fixed point: centre 1000 about 400 with factor 2 gives 400
  // + 1200 = 1600. Without `has_x` that coordinate stays put.
  if (has_x) copy->cx_ = RoundToInt32(x + static_cast<double>(RoundToInt(f * (double(cx_) - x))));
  if (has_y) copy->cy_ = RoundToInt32(y + static_cast<double>(RoundToInt(f * (double(cy_) - y))));
  // A negative factor is a point reflection: the radii keep their size and the shape turns half a turn.
  copy->inner_ = RoundToInt32(std::fabs(f) * inner_);
  copy->outer_ = RoundToInt32(std::fabs(f) * outer_);
  if (f < 0 && copy->IsArc()) {
    copy->start_ += 180.0;
    copy->end_ += 180.0;
  }
  if (copy->outer_ < copy->inner_) std::swap(copy->outer_, copy->inner_);
  copy->Polygonise();
  copy->RecalcBox();
  return copy;
}

// Scales about the circle's own centre, which therefore stays fixed. The existing vertices are
// mapped rather than rebuilt, so their count and order are kept.
void CCircle::Scale(double f) {
  Point* v = GetVertices();
  for (int i = 0; i < GetVertexCount(); ++i) v[i] = {ScaleCoord(v[i].x, cx_, f), ScaleCoord(v[i].y, cy_, f)};
  inner_ = RoundToInt32(std::fabs(f) * inner_);
  outer_ = RoundToInt32(std::fabs(f) * outer_);
  if (f < 0 && IsArc()) {
    start_ += 180.0;
    end_ += 180.0;
  }
  RecalcBox();
}

CObj* CCircle::ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const {
  // Nearly equal factors keep a true circle. Otherwise a disc becomes an ellipse with two equal
  // radii before scaling, and an arc or donut continues as a plain polygon without its parameters.
  if (std::fabs(fx - fy) < 1e-7) return ScaledCopy(fx, has_x, x, has_y, y);
  if (IsFullDisc()) {
    CEllipse temp;
    CopyBoundaryTo(&temp);
    temp.SetKind(kKindEllipse);
    temp.SetParameters(edges_, outer_, outer_, {cx_, cy_}, 0.0);
    return temp.ScaledCopyXY(fx, fy, has_x, x, has_y, y);
  }
  std::unique_ptr<CBoundary> temp(ToBoundary());
  return temp ? temp->ScaledCopyXY(fx, fy, has_x, x, has_y, y) : nullptr;
}

void CCircle::Inflate(double amount) {
  const double d = amount * 1000;
  if (IsFullDisc()) {
    const int64_t outer = RoundToInt(outer_ + d);
    if (outer < 0) {  // shrinking past the centre leaves nothing to draw
      platform::ShowMessageBox("Warning>  You entered wrong value.\r\n");
      return;
    }
    outer_ = static_cast<int32_t>(std::min<int64_t>(outer, INT32_MAX));
    inner_ = 0;
    start_ = end_ = 0.0;
    Polygonise();
    RecalcBox();
    return;
  }
  // A ring changes on both sides, so shrinking takes twice the amount off the band. Radii 2000 and
  // 5000 with -1 become 3000 and 4000, while -1.5 would close the band and is refused. Both checks
  // run before any field changes.
  if (amount < 0 && -2 * d >= double(outer_) - inner_) {
    platform::ShowMessageBox("Warning>  You entered wrong value.\r\n");
    return;
  }
  const int64_t inner = RoundToInt(inner_ - d);
  if (inner < 1) {
    platform::ShowMessageBox("Warning>  Arc/Donut Inner Radius must be more than zero.\r\n");
    return;
  }
  inner_ = static_cast<int32_t>(std::min<int64_t>(inner, INT32_MAX));
  outer_ = RoundToInt32(outer_ + d);
  if (outer_ < inner_) std::swap(outer_, inner_);
  Polygonise();
  RecalcBox();
}
