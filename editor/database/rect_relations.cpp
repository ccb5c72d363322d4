/*
 * Decides how a rectangle lies against another rectangle or a polygon, orders objects by box size,
 * and finds the vertex or edge of an outline nearest a pick area's centre. The object variants
 * unpack an object's vertices, count and box and hand them to the point-list versions, where the
 * box settles cases before the vertices are walked. Both handle finders share two nearest-item
 * searches and differ in edge limit and result encoding. Nothing here keeps state between calls.
 */
#include "editor/database/rect_relations.h"

#include <algorithm>
#include <cassert>

#include "editor/database/boundary.h"
#include "geometry/planar.h"

int CompareRect(const Rect& a, const Rect& b) {
  if (RectsApart(a, b)) return 3;
  if (RectInsideRect(a, b)) return 0;
  if (RectInsideRect(b, a)) return 1;
  return 2;
}

int IsEmptyRect(const Rect& r) { return r.left == 0 && r.bottom == 0 && r.right == 0 && r.top == 0; }

int RectInsidePolygon(const Rect& r, const Point* pts, int n, const Rect* box) {
  if (!pts) return 0;
  if (box && !RectInsideRect(r, *box)) return 0;
  return PointInPolygon(pts, n, r.left, r.top) && PointInPolygon(pts, n, r.left, r.bottom) &&
         PointInPolygon(pts, n, r.right, r.top) && PointInPolygon(pts, n, r.right, r.bottom);
}

int RectContainsPoints(const Rect& r, const Point* pts, int n, const Rect* box) {
  if (!pts) return 0;
  if (box && !RectInsideRect(*box, r)) return 0;
  for (int i = 0; i < n; ++i) {
    if (!PointInRect(r, pts[i].x, pts[i].y)) return 0;
  }
  return 1;
}

int RectTouchesPolygon(const Rect& r, const Point* pts, int n, const Rect* box) {
  if (!pts) return 0;
  if (box) {
    if (RectsApart(*box, r)) return 0;
    // A box wholly inside r carries the polygon with it, so no vertex needs reading.
    if (RectInsideRect(*box, r)) return 1;
  }
  for (int i = 0; i < n; ++i) {
    if (PointInRect(r, pts[i].x, pts[i].y)) return 1;
  }
  const Point corners[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.top}, {r.right, r.bottom}};
  // Catches a rectangle lying wholly inside the polygon, where no vertex is in r and no edge meets
  // a side.
  for (const Point& c : corners) {
    if (PointInPolygon(pts, n, c.x, c.y)) return 1;
  }
  const Point sides[4][2] = {
      {{r.left, r.top}, {r.right, r.top}},
      {{r.right, r.top}, {r.right, r.bottom}},
      {{r.left, r.bottom}, {r.right, r.bottom}},
      {{r.left, r.top}, {r.left, r.bottom}},
  };
  // Needed for crossings without contained points: a bar 0,4,10,6 passes through r = 4,0,6,10 with
  // no vertex or corner inside the other. The list is closed, so consecutive pairs cover every
  // edge.
  for (int i = 1; i < n; ++i) {
    Rect edge = NormalizedRect({pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y});
    if (RectsApart(edge, r)) continue;
    for (const auto& s : sides) {
      if (IntersectSegments(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, s[0].x, s[0].y, s[1].x, s[1].y,
                            nullptr, 1)) {
        return 1;
      }
    }
  }
  return 0;
}

int RectInsideObject(const Rect& r, const CBoundary* obj) {
  return obj ? RectInsidePolygon(r, obj->GetVertices(), obj->GetVertexCount(), &obj->GetBox()) : 0;
}

int RectContainsObject(const Rect& r, const CBoundary* obj) {
  return obj ? RectContainsPoints(r, obj->GetVertices(), obj->GetVertexCount(), &obj->GetBox()) : 0;
}

int RectTouchesObject(const Rect& r, const CBoundary* obj) {
  return obj ? RectTouchesPolygon(r, obj->GetVertices(), obj->GetVertexCount(), &obj->GetBox()) : 0;
}

namespace {

int64_t SizeMeasure(const CObj* o, bool instance) {
  const Rect& r = o->GetBox();
  // Widened before subtracting, since a side from -2000000000 to 2000000000 exceeds 32 bits.
  int64_t w = int64_t(r.right) - r.left, h = int64_t(r.top) - r.bottom;
  return instance ? std::min(w, h) : std::max(w, h);
}

}  // namespace

// The kind of a picks the measure for both. With a 10 by 2 instance and a 5 by 5 shape, either
// argument order would return 1, each claiming the other goes first.
int CompareObjectSize(const CObj* a, const CObj* b) {
  bool instance = a->GetKind() == kKindInstance;
  assert(instance == (b->GetKind() == kKindInstance) && "instances and shapes sorted together");
  int64_t ma = SizeMeasure(a, instance), mb = SizeMeasure(b, instance);
  if (ma > mb) return -1;
  if (mb > ma) return 1;
  return 0;
}

// In that mixed pair the instance measures 2 and the shape 5 whichever comes first, so the shape
// always precedes.
bool ObjectSizeBefore(const CObj* a, const CObj* b) {
  return SizeMeasure(a, a->GetKind() == kKindInstance) > SizeMeasure(b, b->GetKind() == kKindInstance);
}

Point RectCentre(const Rect& a) {
  return {static_cast<int32_t>((int64_t(a.left) + a.right) / 2), static_cast<int32_t>((int64_t(a.bottom) + a.top) / 2)};
}

namespace {

// The vertex of pts[0..n) inside the area nearest `centre` (the first of equals), or -1.
int NearestVertexInArea(const Point* pts, int n, const Rect& area, const Point& centre) {
  int best = -1;
  int32_t best_d = 0;
  for (int k = 0; k < n; ++k) {
    if (!PointInRect(area, pts[k].x, pts[k].y)) continue;
    int32_t d = PointDistanceRounded(centre.x, centre.y, pts[k].x, pts[k].y);
    // Strict comparison keeps the lower index on ties, so the closing point never displaces vertex
    // 0.
    if (best < 0 || d < best_d) {
      best = k;
      best_d = d;
    }
  }
  return best;
}

// The end vertex k of the edge pts[k - 1]..pts[k] nearest `centre` and closer than `limit` (within it
// when `inclusive`), or -1.
int NearestEdgeWithin(const Point* pts, int n, const Point& centre, int32_t limit, bool inclusive) {
  int best = -1;
  int32_t best_d = 0;
  // Starting at 1 means a found edge always has a valid pts[best - 1].
  for (int k = 1; k < n; ++k) {
    int32_t d = PointToSegmentDistanceP(pts[k - 1], pts[k], centre);
    if ((inclusive ? d <= limit : d < limit) && (best < 0 || d < best_d)) {
      best = k;
      best_d = d;
    }
  }
  return best;
}

}  // namespace

int PickVertexHandle(const Point* pts, int n, const Rect& area, double display_angle, int* index) {
  Point centre = RectCentre(area);
  int best = NearestVertexInArea(pts, n, area, centre);
  if (best >= 0) {
    if (index) *index = best;
    return 3;
  }
  // Half the diagonal: area 0,0,6,8 has centre 3,4 and limit 5, so an edge 4 away counts even just
  // outside the right side, while one exactly 5 away does not.
  int32_t limit = PointDistanceRounded(centre.x, centre.y, area.right, area.bottom);
  best = NearestEdgeWithin(pts, n, centre, limit, false);
  if (best < 0) return 0;
  if (index) *index = best;
  const Point &p = pts[best - 1], &q = pts[best];
  return EdgeDirectionClass(SegmentAngleDegrees(p.x, p.y, q.x, q.y) + display_angle);
}

// The low bit tells vertex from edge and halving gives the index: vertex 0 is 1, edge 3 is 6.
// Edges start at 1, which leaves 0 free for no hit.
int FindVertexHandle(const Point* pts, int n, const Rect& area, int vertex_mode) {
  Point centre = RectCentre(area);
  if (vertex_mode) {
    int best = NearestVertexInArea(pts, n, area, centre);
    return best < 0 ? 0 : 2 * best + 1;
  }
  // Only the width counts, halved downward: width 7 gives 3. At width 0 the inclusive test still
  // accepts an edge at distance 0.
  int32_t limit = static_cast<int32_t>((int64_t(area.right) - area.left) / 2);
  int best = NearestEdgeWithin(pts, n, centre, limit, true);
  return best < 0 ? 0 : 2 * best;
}
