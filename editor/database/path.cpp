/*
 * Keeps a path usable in the editor's database: stores and copies it, answers hit and overlap
 * questions, draws it, and carries out vertex, edge and scaling edits. Two point lists carry the
 * work: the centre line, which edits change, and the closed outline derived from it, from which
 * the bounding box is taken. Edits of the centre line therefore change points first, then rebuild
 * the outline, then rely on the refreshed box. Selection code first checks the settings for
 * visible and selectable parts, and then picks outline tests, centre line tests or both. Handle
 * searches return numbers that the edge and vertex edits take back as input.
 */
#include "editor/database/path.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/db_services.h"
#include "editor/database/rect_relations.h"
#include "editor/database/transform.h"
#include "geometry/clip_rect.h"
#include "geometry/planar.h"
#include "platform/base/log.h"
#include "platform/base/painter.h"

namespace {

// Runs during static initialisation, so the class name is known to the registry before objects are
// created by name. The comma expression only gives the call a value to initialise the constant
// with.
[[maybe_unused]] const bool kRegistered = (RegisterObjectClass("CPath", &CreatePath), true);

bool DatatypeOn(const CObj& o, const CDbSettings& s) {
  return s.IsDatatypeVisible(o.GetDatatype()) && s.IsDatatypeSelectable(o.GetDatatype());
}
bool BoundaryOn(const CDbSettings& s) { return s.IsKindVisible(kKindFlagPB) && s.IsKindSelectable(kKindFlagPB); }
bool CentreOn(const CDbSettings& s) { return s.IsKindVisible(kKindFlagPC) && s.IsKindSelectable(kKindFlagPC); }

// All four borders count as inside. The test needs bottom <= top and left <= right.
bool PointWithin(const Rect& r, const Point& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top;
}

// Null, an object of another class and a polygon without vertices all come back as null, so the
// polygon tests below answer 0 for each of them.
const CBoundary* AsPolygon(const CObj* o) {
  const CBoundary* b = dynamic_cast<const CBoundary*>(o);
  return b && b->GetVertexCount() > 0 ? b : nullptr;
}

// Squared distance from p to the segment a-b (to the nearer end when the foot falls outside).
double SquaredSegmentDistance(const Point& a, const Point& b, const Point& p) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double px = double(p.x) - a.x, py = double(p.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  // Repeated end points give len2 = 0; t then stays 0 and the result is the distance to a.
  // Example: a (0,0), b (10,0), p (13,4) gives t = 1.3, clamped to 1, so the result is 3*3 + 4*4 =
  // 25.
  double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - t * dx, ey = py - t * dy;
  return ex * ex + ey * ey;
}

// Low byte first, whatever the machine's byte order: 258 is stored as the bytes 2, 1.
void WriteU16(CArchive& ar, uint16_t v) {
  ar.WriteU8(static_cast<uint8_t>(v & 0xFF));
  ar.WriteU8(static_cast<uint8_t>(v >> 8));
}
uint16_t ReadU16(CArchive& ar) {
  // The low byte is read in its own statement because C++ does not fix the order in which the two
  // operands of | are evaluated.
  const uint8_t lo = ar.ReadU8();
  return static_cast<uint16_t>(lo | (ar.ReadU8() << 8));
}

void WritePoints(CArchive& ar, const std::vector<Point>& pts) {
  ar.WriteI32(static_cast<int32_t>(pts.size()));
  for (const Point& p : pts) {
    ar.WriteI32(p.x);
    ar.WriteI32(p.y);
  }
}

// A count below 1 gives no points; a count the bytes cannot hold fails the archive.
void ReadPoints(CArchive& ar, std::vector<Point>* pts) {
  const int32_t n = ar.ReadI32();
  pts->clear();
  if (n < 1 || ar.Failed()) return;
  // Each point takes two 4-byte integers. The product is formed in 64 bits so that a large count
  // cannot wrap, and the check comes before the resize so that a damaged count does not cause a
  // huge allocation.
  if (static_cast<uint64_t>(n) * 8 > ar.Remaining()) {
    ar.SetFailed();
    return;
  }
  pts->resize(static_cast<size_t>(n));
  for (Point& p : *pts) {
    p.x = ar.ReadI32();
    p.y = ar.ReadI32();
  }
}

// Intersection of y = g x + b with the line through q of slope h (vertical when !sloped), truncated.
Point MeetLine(double g, double b, bool sloped, double h, double hb, int32_t vertical_x) {
  // A vertical partner line has no slope, so its x is passed in and only y is computed from the
  // moving line.
  if (!sloped) return {vertical_x, TruncToInt32(g * vertical_x + b)};
  if (g == h) return {vertical_x, TruncToInt32(g * vertical_x + b)};  // parallel: slide straight across
  // Setting g x + b equal to h x + hb gives this x. Example: g = 1, b = 0, h = -1, hb = 10 gives x
  // = 10 / 2 = 5 and y = 5.
  const double x = (hb - b) / (g - h);
  return {TruncToInt32(x), TruncToInt32(g * x + b)};
}

}  // namespace

// Gives null instead of throwing when memory runs out, so callers have to check the result.
CObj* CreatePath() { return new (std::nothrow) CPath(); }

// --- serialisation and copies ---

void CPath::Serialize(CArchive& ar) {
  // The base part comes first in both directions, and the reads below must keep exactly the order
  // and sizes of the writes. The outline is stored as well, so loading does not rebuild it.
  CObj::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteI32(width_);
    ar.WriteI32(type_);
    WritePoints(ar, centre_);
    WritePoints(ar, outline_);
    WriteU16(ar, extensions_ ? 1 : 0);
    if (extensions_) {
      ar.WriteI32(extensions_->first);
      ar.WriteI32(extensions_->second);
    }
    return;
  }
  width_ = ar.ReadI32();
  type_ = ar.ReadI32();
  ReadPoints(ar, &centre_);
  ReadPoints(ar, &outline_);
  // Marks are not stored, so any left from the object's earlier contents would belong to other
  // vertices.
  flags_.clear();
  extensions_.reset();
  if (ReadU16(ar) == 1) {
    const int32_t begin = ar.ReadI32();
    const int32_t end = ar.ReadI32();
    // A pair cut short by the end of the data is dropped; the extensions then stay unset.
    if (!ar.Failed()) extensions_ = std::make_pair(begin, end);
  }
}

// The outline is copied, not rebuilt, so the copy matches even where the stored outline is not
// what a new merge would give. The caller owns the result, which is null when memory runs out.
CObj* CPath::Clone() const {
  CPath* copy = new (std::nothrow) CPath();
  if (!copy) return nullptr;
  CopyHeaderTo(copy);
  copy->width_ = width_;
  copy->type_ = type_;
  copy->extensions_ = extensions_;
  copy->centre_ = centre_;
  copy->outline_ = outline_;
  return copy;
}

// Takes over the identity too: id, layer, datatype and selection state, not just the shape.
// Anything that is not a path leaves this object untouched. Outline and box come along with the
// centre line, so no rebuild is needed.
void CPath::CopyGeometry(const CObj* other) {
  const CPath* p = dynamic_cast<const CPath*>(other);
  if (!p || other->GetKind() != kKindPath) return;
  datatype_ = p->datatype_;
  layer_ = p->layer_;
  SetSelected(p->selected_);
  id_ = p->id_;
  box_ = p->box_;
  width_ = p->width_;
  type_ = p->type_;
  centre_ = p->centre_;
  outline_ = p->outline_;
  // A source without extensions leaves this path with the pair (0, 0), not with an unset one,
  // unlike Clone.
  extensions_ = p->extensions_ ? p->extensions_ : std::make_pair(0, 0);
}

// --- tests ---

int CPath::ContainsPoint(int32_t x, int32_t y) const {
  return PointInPolygon(outline_.data(), GetOutlineCount(), x, y) ? 1 : 0;
}

int CPath::NearestCentreSegment(const Point& p, int tolerance) const {
  if (centre_.size() < 2) return -1;
  // A negative limit means no limit; it stays so when the tolerance is not positive or there is no
  // active view to convert pixels with.
  double limit = -1;
  const CDbFrame* frame = DbFrame();
  const CDbView* view = frame ? frame->ActiveView() : nullptr;
  if (tolerance > 0 && view && view->PixelsPerUnit() > 0) {
    // Pixels become database units, then are squared to match the squared distances. Example: 5
    // pixels at 0.5 pixels per unit are 10 units, so the limit is 100.
    const double world = tolerance / view->PixelsPerUnit();
    limit = world * world;
  }
  int best = -1;
  double best_d = 0;
  for (size_t k = 0; k + 1 < centre_.size(); ++k) {
    const double d = SquaredSegmentDistance(centre_[k], centre_[k + 1], p);
    if (limit >= 0 && d > limit) continue;
    // The strict comparison lets the lower index win a tie, as at a vertex shared by two segments.
    // The index is that of the segment's start, whereas the handle functions number an edge by its
    // end vertex.
    if (best < 0 || d < best_d) {
      best = static_cast<int>(k);
      best_d = d;
    }
  }
  return best;
}

int CPath::OutlineInsidePolygon(const CObj* polygon) const {
  const CBoundary* b = AsPolygon(polygon);
  return b && !outline_.empty() &&
         AllPointsInPolygon(outline_.data(), GetOutlineCount(), b->GetVertices(), b->GetVertexCount());
}

int CPath::PolygonInsideOutline(const CObj* polygon) const {
  const CBoundary* b = AsPolygon(polygon);
  return b && !outline_.empty() &&
         PolygonInsidePolygon(outline_.data(), GetOutlineCount(), b->GetVertices(), b->GetVertexCount());
}

int CPath::OutlineOverlapsPolygon(const CObj* polygon) const {
  const CBoundary* b = AsPolygon(polygon);
  return b && !outline_.empty() &&
         PolygonsOverlap(outline_.data(), GetOutlineCount(), b->GetVertices(), b->GetVertexCount());
}

int CPath::OutlineOverlapsPolygonInRect(const CObj* polygon, const Rect* r) const {
  // The outline lies within its box, so a box apart from the rectangle rules out an overlap there
  // without the costlier polygon test. A null rectangle skips this shortcut.
  if (r && RectsApart(box_, *r)) return 0;
  return OutlineOverlapsPolygon(polygon);
}

int CPath::OutlineTouchesRect(const Rect& r) const {
  if (outline_.empty()) return 0;
  return RectTouchesPolygon(r, outline_.data(), GetOutlineCount(), &box_);
}

int CPath::CenterLineInsidePolygon(const CObj* polygon) const {
  const CBoundary* b = AsPolygon(polygon);
  return b && !centre_.empty() &&
         AllPointsInPolygon(centre_.data(), GetVertexCount(), b->GetVertices(), b->GetVertexCount());
}

// A rectangle is convex, so having both ends of a segment inside puts the whole segment inside.
// With no centre points the loop finds nothing outside and the answer is 1.
int CPath::CenterLineInRect(const Rect& r) const {
  for (const Point& p : centre_) {
    if (!PointWithin(r, p)) return 0;
  }
  return 1;
}

// Tests only against the four sides, so a centre line lying wholly within the rectangle does not
// count as crossing. PickTest adds CenterLineInRect for that case.
int CPath::CenterLineCrossesRect(const Rect& r) const {
  const Point sides[4][2] = {{{r.left, r.top}, {r.right, r.top}},
                             {{r.right, r.top}, {r.right, r.bottom}},
                             {{r.left, r.bottom}, {r.right, r.bottom}},
                             {{r.left, r.top}, {r.left, r.bottom}}};
  for (size_t k = 0; k + 1 < centre_.size(); ++k) {
    const Point& a = centre_[k];
    const Point& b = centre_[k + 1];
    for (const auto& s : sides) {
      Point hit;
      if (IntersectSegments(a.x, a.y, b.x, b.y, s[0].x, s[0].y, s[1].x, s[1].y, &hit, 1)) return 1;
    }
  }
  return 0;
}

int CPath::CenterLineTouchesPolygon(const CObj* polygon) const {
  const CBoundary* b = AsPolygon(polygon);
  if (!b) return 0;
  const Point* v = b->GetVertices();
  const int n = b->GetVertexCount();
  // A centre vertex inside the polygon settles it early, and also covers a line that lies wholly
  // inside and meets no polygon edge. The segment loop then catches lines that pass through with
  // no vertex inside.
  for (const Point& p : centre_) {
    if (PointInPolygon(v, n, p.x, p.y)) return 1;
  }
  for (size_t k = 0; k + 1 < centre_.size(); ++k) {
    // Edges run between consecutive stored vertices, so the closing edge is covered when the last
    // vertex repeats the first.
    for (int i = 1; i < n; ++i) {
      Point hit;
      if (IntersectSegments(centre_[k].x, centre_[k].y, centre_[k + 1].x, centre_[k + 1].y, v[i - 1].x, v[i - 1].y,
                            v[i].x, v[i].y, &hit, 1))
        return 1;
    }
  }
  return 0;
}

int32_t CPath::OutlineDistance(const Rect& area, bool with_outline, bool with_centre) const {
  const Point c = RectCentre(area);
  // This value is returned unchanged when neither list is asked for or the chosen lists have fewer
  // than two points.
  int32_t best = kNoDistance;
  if (with_outline) {
    for (size_t i = 1; i < outline_.size(); ++i) best = std::min(best, PointToSegmentDistanceP(outline_[i - 1], outline_[i], c));
  }
  if (with_centre) {
    for (size_t i = 1; i < centre_.size(); ++i) best = std::min(best, PointToSegmentDistanceP(centre_[i - 1], centre_[i], c));
  }
  return best;
}

// --- selection ---

int CPath::IsSelectable(const CDbSettings* settings) const {
  if (!settings || !DatatypeOn(*this, *settings)) return 0;
  return (BoundaryOn(*settings) || CentreOn(*settings)) ? 1 : 0;
}

int CPath::TouchedByObject(const CObj* selecting, const CDbSettings* settings) const {
  if (!settings || !DatatypeOn(*this, *settings)) return 0;
  const bool enclosed = settings->IncludeAll();
  if (BoundaryOn(*settings)) {
    if (enclosed) return OutlineInsidePolygon(selecting);
    // A selecting polygon that lies completely inside the path does not select it through the
    // outline; it has to reach the outline or, with the centre line enabled, touch that. An object
    // that is not a polygon fails both alternatives.
    return (CentreOn(*settings) && CenterLineTouchesPolygon(selecting)) ||
           (!PolygonInsideOutline(selecting) && OutlineOverlapsPolygon(selecting));
  }
  if (CentreOn(*settings)) return enclosed ? CenterLineInsidePolygon(selecting) : CenterLineTouchesPolygon(selecting);
  return 0;
}

int CPath::PickTest(const CDbView* view, const Rect& area, const CDbSettings* settings, int* mode, int* distance,
                    int) const {
  if (!settings || !DatatypeOn(*this, *settings)) return 0;
  const bool boundary = BoundaryOn(*settings), centre = CentreOn(*settings);
  // A nonzero mode treats the area as a selection rectangle. A null or zero mode is a pick around
  // a point, and only that one reports a distance.
  if (mode && *mode != 0) {
    const bool enclosed = settings->IncludeAll();
    if (boundary) {
      // The box alone is enough: the outline fits in the rectangle exactly when its bounding box
      // does.
      if (enclosed) return RectInsideRect(box_, area) ? 1 : 0;
      return (centre && CenterLineCrossesRect(area)) ||
             (!RectInsidePolygon(area, outline_.data(), GetOutlineCount(), &box_) && OutlineTouchesRect(area));
    }
    if (centre) return enclosed ? CenterLineInRect(area) : (CenterLineCrossesRect(area) || CenterLineInRect(area));
    return 0;
  }
  if (IsSlim(view)) return 0;
  if (boundary) {
    if (!OutlineTouchesRect(area)) return 0;
    // Written only on a hit, so the caller's value survives a miss. The centre line joins the
    // measurement only when it is enabled too.
    if (distance) *distance = OutlineDistance(area, true, centre);
    return 1;
  }
  if (centre && CenterLineCrossesRect(area)) {
    if (distance) *distance = OutlineDistance(area, false, true);
    return 1;
  }
  return 0;
}

// Tries the most specific target first: a centre vertex gives 3, then an edge gives its direction
// class, then the body gives 2 or 1 depending on what is selectable. The index is written only for
// a vertex or an edge.
int CPath::PickHandle(const CDbView* view, const Rect& area, int* index) const {
  const CDbSettings* settings = view ? view->Settings() : nullptr;
  if (!settings || IsSlim(view)) return 0;
  if (!OutlineTouchesRect(area)) return 1;
  if (!CenterLineCrossesRect(area)) return settings->IsKindSelectable(kKindFlagPB) ? 2 : 1;
  const Point c = RectCentre(area);
  int best = -1;
  int32_t best_d = 0;
  for (size_t k = 0; k < centre_.size(); ++k) {
    if (!PointWithin(area, centre_[k])) continue;
    const int32_t d = PointDistanceRounded(c.x, c.y, centre_[k].x, centre_[k].y);
    if (best < 0 || d < best_d) {
      best = static_cast<int>(k);
      best_d = d;
    }
  }
  if (best >= 0) {
    if (index) *index = best;
    return 3;
  }
  // Half the diagonal of the area: a line at this distance or more from the centre cannot pass
  // through the rectangle's interior. For a 20 by 20 area the limit is 14.
  const int32_t limit = PointDistanceRounded(c.x, c.y, area.right, area.bottom);
  for (size_t k = 1; k < centre_.size(); ++k) {
    const int32_t d = PointToSegmentDistanceP(centre_[k - 1], centre_[k], c);
    if (d < limit && (best < 0 || d < best_d)) {
      // An edge is named by its end vertex, so k means the segment from k - 1 to k.
      // GetEdgeNeighbourhood and MoveEdgeParallel use the same numbering.
      best = static_cast<int>(k);
      best_d = d;
    }
  }
  if (best >= 0) {
    if (index) *index = best;
    const Point& a = centre_[static_cast<size_t>(best) - 1];
    const Point& b = centre_[static_cast<size_t>(best)];
    // The view's rotation is added so that the class follows the direction seen on screen, not the
    // one in the database.
    return EdgeDirectionClass(SegmentAngleDegrees(a.x, a.y, b.x, b.y) + view->DisplayAngle());
  }
  return settings->IsKindSelectable(kKindFlagPC) ? 2 : 1;
}

// Packs the hit into one number: 2k + 1 for vertex k, 2k for the edge ending at vertex k, 0 for
// none. Edges start at k = 1, so 0 is free to mean a miss. InsertVertex and SetVertexAt get k back
// by halving: both 4 and 5 give 2.
int CPath::FindHandle(const CDbView* view, const Rect& area, int vertex_mode) const {
  if (IsSlim(view)) return 0;
  const Point c = RectCentre(area);
  int best = -1;
  int32_t best_d = 0;
  if (vertex_mode) {
    for (size_t k = 0; k < centre_.size(); ++k) {
      if (!PointWithin(area, centre_[k])) continue;
      const int32_t d = PointDistanceRounded(c.x, c.y, centre_[k].x, centre_[k].y);
      if (best < 0 || d < best_d) {
        best = static_cast<int>(k);
        best_d = d;
      }
    }
    return best < 0 ? 0 : 2 * best + 1;
  }
  // The reach for edges is half the area's width, taken in 64 bits because the difference of two
  // 32-bit coordinates can overflow.
  const int64_t half = (int64_t(area.right) - area.left) / 2;
  for (size_t k = 1; k < centre_.size(); ++k) {
    const int32_t d = PointToSegmentDistanceP(centre_[k - 1], centre_[k], c);
    if (d <= half && (best < 0 || d < best_d)) {
      best = static_cast<int>(k);
      best_d = d;
    }
  }
  return best < 0 ? 0 : 2 * best;
}

// --- drawing ---

void CPath::Draw(platform::Painter* dc, const CDbView* view, int dx, int dy, int, const CTransform* transform) const {
  if (!dc || !view || !transform || DrawReduced(dc, view, transform, dx, dy)) return;
  const CDbSettings* settings = view->Settings();
  const bool boundary_visible = !settings || settings->IsKindVisible(kKindFlagPB);
  const bool centre_visible = !settings || settings->IsKindVisible(kKindFlagPC);
  // The width in pixels after view zoom and transform magnification. At 0.02 pixels per unit and
  // magnification 1, a width of 150 gives 3 and only the centre line is drawn; 200 gives 4 and the
  // outline appears too.
  const double on_screen = view->PixelsPerUnit() * transform->GetMagnification() * width_;
  if (boundary_visible && !outline_.empty() && RoundToInt(on_screen) > 3) {
    DrawPolygonOutline(dc, *view, outline_.data(), GetOutlineCount(), transform, dx, dy);
  }
  if (!centre_visible || centre_.empty()) return;
  CClipContext& clip = view->ClipContext();
  clip.SetRect(view->DeviceClipRect());
  PointBuffer& in = clip.Input();
  const bool identity = transform->IsIdentity();
  for (size_t i = 0; i < centre_.size(); ++i) {
    const Point p = identity ? centre_[i] : transform->Map(centre_[i]);
    // The offsets dx and dy are device pixels, so they are added after the conversion from
    // database units.
    in.ElementAt(static_cast<int>(i)) = {ToDeviceX(*view, p.x) + dx, ToDeviceY(*view, p.y) + dy};
  }
  // Clipped as an open line, so the last point is not joined back to the first. Fewer than two
  // points left means nothing to draw.
  const int m = clip.Clip(GetVertexCount(), CClipContext::kOpen);
  if (m < 2) return;
  dc->MoveTo(clip.Result()[0].x, clip.Result()[0].y);
  for (int i = 1; i < m; ++i) dc->LineTo(clip.Result()[i].x, clip.Result()[i].y);
}

// --- editing ---

int CPath::GetEdgeNeighbourhood(int k, CEdgeNeighbourhood* out) const {
  const int n = GetVertexCount();
  if (!out || k < 1 || k >= n) return 0;
  for (int i = 0; i < 4; ++i) {
    // The four slots are the vertex before the edge, its two ends and the vertex after it. For
    // edge 1 of a three-vertex path they are -1, 0, 1, 2.
    const int v = k - 2 + i;
    out->vertex[i] = (v >= 0 && v < n) ? v : -1;
  }
  const auto line = [&](int a, int b, bool* sloped, double* slope, double* intercept) {
    const Point& p = centre_[static_cast<size_t>(a)];
    const Point& q = centre_[static_cast<size_t>(b)];
    *sloped = p.x != q.x;
    *slope = *sloped ? (double(q.y) - p.y) / (double(q.x) - p.x) : 0;
    if (intercept) *intercept = *sloped ? p.y - *slope * p.x : 0;
  };
  // Must come before the neighbours are filled in, because the perpendicular reads the edge's
  // slope. The edge needs no intercept: the moves derive a new one from the target point.
  line(k - 1, k, &out->edge_sloped, &out->edge_slope, nullptr);
  // At an open end the neighbour line is the perpendicular of the segment through its end vertex.
  const auto perpendicular = [&](const Point& through, bool* sloped, double* slope, double* intercept) {
    if (!out->edge_sloped) {  // vertical segment: horizontal perpendicular
      *sloped = true;
      *slope = 0;
    } else if (out->edge_slope == 0) {
      *sloped = false;
      *slope = 0;
    } else {
      *sloped = true;
      *slope = -1 / out->edge_slope;
    }
    *intercept = *sloped ? through.y - *slope * through.x : 0;
  };
  if (k >= 2) {
    line(k - 2, k - 1, &out->prev_sloped, &out->prev_slope, &out->prev_intercept);
  } else {
    perpendicular(centre_[static_cast<size_t>(k - 1)], &out->prev_sloped, &out->prev_slope, &out->prev_intercept);
  }
  if (k + 1 < n) {
    line(k, k + 1, &out->next_sloped, &out->next_slope, &out->next_intercept);
  } else {
    perpendicular(centre_[static_cast<size_t>(k)], &out->next_sloped, &out->next_slope, &out->next_intercept);
  }
  return 1;
}

// Moves the edge so that its line passes through the point while its slope stays as recorded. Both
// ends slide along the recorded neighbour lines, so those neighbours keep their directions apart
// from rounding.
int CPath::MoveEdgeByNeighbourhood(const Point& point, const CEdgeNeighbourhood& r) {
  const int n = GetVertexCount();
  const int s = r.vertex[1], e = r.vertex[2];
  if (s < 0 || e < 0 || s >= n || e >= n) return 0;
  Point& P = centre_[static_cast<size_t>(s)];
  Point& C = centre_[static_cast<size_t>(e)];
  if (r.edge_sloped) {
    const double b = point.y - r.edge_slope * point.x;
    P = MeetLine(r.edge_slope, b, r.prev_sloped, r.prev_slope, r.prev_intercept, P.x);
    C = MeetLine(r.edge_slope, b, r.next_sloped, r.next_slope, r.next_intercept, C.x);
  } else {
    // For a vertical edge the new x is the point's, and each y is read off the neighbour line at
    // that x. A vertical neighbour never meets it elsewhere, so that end keeps its y.
    P = {point.x, r.prev_sloped ? TruncToInt32(r.prev_slope * point.x + r.prev_intercept) : P.y};
    C = {point.x, r.next_sloped ? TruncToInt32(r.next_slope * point.x + r.next_intercept) : C.y};
  }
  // The rebuild may drop vertices that became repeated or collinear, so vertex numbers taken
  // earlier can be out of date afterwards.
  Rebuild();
  RecalcBox();
  return 1;
}

int CPath::MoveEdgeParallel(int k, const Point& point) {
  const int n = GetVertexCount();
  if (k < 1 || k >= n) return 0;
  Point& P = centre_[static_cast<size_t>(k - 1)];
  Point& C = centre_[static_cast<size_t>(k)];
  const int32_t d = TruncToInt32(std::fabs(PointToLineOffset(point, P, C)));
  // Axis-parallel edges shift both ends by the same step, so a slanted neighbour changes its
  // slope. Example: an edge at x = 100 with the point at x = 93 has d = 7 and moves to 93.
  if (P.x == C.x) {
    const int32_t step = point.x < P.x ? -d : d;
    P.x += step;
    C.x += step;
  } else if (P.y == C.y) {
    const int32_t step = point.y < P.y ? -d : d;
    P.y += step;
    C.y += step;
  } else {
    CEdgeNeighbourhood r;
    // The record holds its own slopes and intercepts, so overwriting P below does not disturb the
    // computation of C.
    GetEdgeNeighbourhood(k, &r);
    // The new line's intercept is cut to a whole unit: slope 0.5 through (7, 10) gives 6.5, used
    // as 6. MoveEdgeByNeighbourhood keeps the fraction.
    const double b0 = std::trunc(point.y - r.edge_slope * point.x);
    P = MeetLine(r.edge_slope, b0, r.prev_sloped, r.prev_slope, r.prev_intercept, P.x);
    C = MeetLine(r.edge_slope, b0, r.next_sloped, r.next_slope, r.next_intercept, C.x);
  }
  // Builds without the cleaning step, so the vertex count and numbering survive this move.
  BuildOutline();
  RecalcBox();
  return 1;
}

int CPath::SetVertex(int index, const Point& point) {
  if (index < 0 || index >= GetVertexCount()) return 0;
  centre_[static_cast<size_t>(index)] = point;
  // Spikes made by the new position are removed, so the path can end up with fewer vertices and
  // later indices shift. SetVertexAt leaves the vertices as they are.
  RemoveSpikesAndBuildOutline();
  return RecalcBox();
}

// Takes a FindHandle number. For edge 2 the value is 4, k is 2, and the new point lands between
// vertices 1 and 2. A point cannot be added after the last vertex this way.
int CPath::InsertVertex(int position, const Point& point) {
  const int k = position / 2;
  if (position < 0 || k >= GetVertexCount()) return 0;
  // The marks stay with their vertices; the new one is unmarked.
  if (flags_.size() == centre_.size()) {
    flags_.insert(flags_.begin() + k, 0);
  } else {
    flags_.clear();
  }
  // The points grow after the marks, since the size comparison above needs both lists at their old
  // length.
  centre_.insert(centre_.begin() + k, point);
  BuildOutline();
  return 1;
}

int CPath::SetVertexAt(int position, const Point& point) {
  const int k = position / 2;
  if (position < 0 || k >= GetVertexCount()) return 0;
  centre_[static_cast<size_t>(k)] = point;
  BuildOutline();
  return RecalcBox();
}

void CPath::Move(int32_t dx, int32_t dy) {
  for (Point& p : centre_) p = {p.x + dx, p.y + dy};
  // A shift does not change the shape, so the outline moves along and the merge need not run
  // again.
  for (Point& p : outline_) p = {p.x + dx, p.y + dy};
  CObj::Move(dx, dy);
}

// Uses the outline alone. With no outline points the box is left at the empty value.
int CPath::RecalcBox() {
  box_ = kEmptyBox;
  for (const Point& p : outline_) GrowBox(box_, p.x, p.y);
  return 1;
}

// --- scaling ---

bool CPath::ScaleCentre(int32_t* cx, int32_t* cy) const {
  // On false, cx and cy are not written, so callers must stop there. The centre depends on the
  // current outline and must be taken before any point is scaled.
  if (outline_.size() < 2) return false;
  if (PolygonCentroid(GetOutlineCount(), outline_.data(), cx, cy)) return true;
  *cx = static_cast<int32_t>((int64_t(box_.left) + box_.right) / 2);
  *cy = static_cast<int32_t>((int64_t(box_.bottom) + box_.top) / 2);
  return true;
}

void CPath::ScaleCentreLine(double fx, double fy, int32_t cx, int32_t cy) {
  for (Point& p : centre_) p = {ScaleCoord(p.x, cx, fx), ScaleCoord(p.y, cy, fy)};
}

CObj* CPath::ScaledCopy(double f, bool has_x, int32_t x, bool has_y, int32_t y) const {
  int32_t cx = x, cy = y;
  // Only the coordinates not supplied are taken from the path itself; with both given, the outline
  // is not needed for this.
  if (!has_x || !has_y) {
    int32_t gx, gy;
    if (!ScaleCentre(&gx, &gy)) return nullptr;
    if (!has_x) cx = gx;
    if (!has_y) cy = gy;
  }
  CPath* copy = static_cast<CPath*>(Clone());
  if (!copy) return nullptr;
  copy->ScaleCentreLine(f, f, cx, cy);
  // Width and extensions are lengths: a mirroring factor must not make them negative.
  const double g = std::fabs(f);
  if (copy->type_ == 4 && copy->extensions_) {
    copy->extensions_ = std::make_pair(RoundToInt32(g * copy->extensions_->first), RoundToInt32(g * copy->extensions_->second));
  }
  copy->width_ = RoundToInt32(g * width_);
  // The cloned outline still has the old size until this rebuild, which must follow the changes to
  // centre line, width and extensions.
  copy->Rebuild();
  return copy;
}

void CPath::Scale(double f) {
  int32_t cx, cy;
  if (!ScaleCentre(&cx, &cy)) return;
  ScaleCentreLine(f, f, cx, cy);
  const double g = std::fabs(f);
  if (type_ == 4 && extensions_) extensions_ = std::make_pair(RoundToInt32(g * extensions_->first), RoundToInt32(g * extensions_->second));
  width_ = RoundToInt32(g * width_);
  Rebuild();
}

CObj* CPath::ScaledCopyXY(double fx, double fy, bool has_x, int32_t x, bool has_y, int32_t y) const {
  // Nearly equal factors keep the result a path. Otherwise the result is a polygon: a path has one
  // width, while uneven scaling widens horizontal and vertical segments differently.
  if (std::fabs(fx - fy) < 1e-7) return ScaledCopy(fx, has_x, x, has_y, y);
  int32_t cx = x, cy = y;
  if (!has_x || !has_y) {
    int32_t gx, gy;
    if (!ScaleCentre(&gx, &gy)) return nullptr;
    if (!has_x) cx = gx;
    if (!has_y) cy = gy;
  }
  CBoundary* poly = new (std::nothrow) CBoundary();
  if (!poly) return nullptr;
  CopyHeaderTo(poly);
  poly->SetKind(kKindBoundary);
  Point* pts = new (std::nothrow) Point[outline_.size()];
  if (!pts) {
    // The half-made polygon is still owned here. Once the points are adopted below, this function
    // no longer frees them.
    delete poly;
    return nullptr;
  }
  for (size_t i = 0; i < outline_.size(); ++i) pts[i] = {ScaleCoord(outline_[i].x, cx, fx), ScaleCoord(outline_[i].y, cy, fy)};
  poly->AdoptVertices(pts, GetOutlineCount());
  poly->RecalcBox();
  return poly;
}

// Changes the object in place, so it must stay a path: the centre line is scaled by both factors
// and a new outline is derived from it. The outline can therefore differ from the polygon that
// ScaledCopyXY returns for the same factors.
void CPath::ScaleXY(double fx, double fy) {
  int32_t cx, cy;
  if (!ScaleCentre(&cx, &cy)) return;
  ScaleCentreLine(fx, fy, cx, cy);
  if (type_ == 4 && extensions_) {
    extensions_ = std::make_pair(RoundToInt32(std::fabs(fx) * extensions_->first), RoundToInt32(std::fabs(fy) * extensions_->second));
  }
  width_ = RoundToInt32(std::fabs(width_ * fx * fy));
  Rebuild();
}
