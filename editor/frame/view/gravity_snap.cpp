// The point snap of the cell view: a point of the edit cell pulled onto the nearest vertex, edge point,
// edge midpoint or edge crossing of the objects shown around it.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/item_array.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/gravity_lists.h"
#include "editor/frame/view/snap_filter.h"
#include "editor/frame/view/view_frame.h"
#include "geometry/planar.h"

namespace {

// The mark for nothing found. It is the largest int32, so a real distance below it wins the first
// comparison, and both snaps test for it by itself because the snap distance is held in 64 bits
// and need not be smaller.
constexpr int32_t kNone = 0x7FFFFFFF;

// The best point found so far; strict less-than keeps the first of equal distances.
struct Best {
  int32_t distance = kNone;
  Point point{};
  void Offer(int32_t d, const Point& p) {
    if (d < distance) {
      distance = d;
      point = p;
    }
  }
};

// The sum is taken in double, which holds the sum of two int32 values exactly, so far apart
// coordinates cannot overflow. Mid(3, 4) hands 3.5 to the rounding.
int32_t Mid(int32_t a, int32_t b) { return RoundToInt32((double(a) + b) * 0.5); }

// The vertex lists an object offers: a closed list for polygons, circles and ellipses, and for a path
// its closed outline and then its centre line.
struct Geometry {
  const Point* ring = nullptr;
  int ring_count = 0;
  const Point* line = nullptr;
  int line_count = 0;
};

// Lends out the object's own arrays without copying, so the result is good only while the object
// stays unchanged. A rectangle gives an empty Geometry, which is why callers handle kKindBox from
// its Rect first.
Geometry GeometryOf(const CObj* o) {
  Geometry g;
  if (o->GetKind() == kKindPath) {
    const auto* p = static_cast<const CPath*>(o);
    g.ring = p->GetOutline();
    g.ring_count = p->GetOutlineCount();
    g.line = p->GetCentre().data();
    g.line_count = int(p->GetCentre().size());
  } else if (o->GetKind() != kKindBox) {
    // The cast is unchecked: whatever is neither a path nor a rectangle must really be a
    // CBoundary, so callers have to filter the kinds beforehand.
    const auto* b = static_cast<const CBoundary*>(o);
    g.ring = b->GetVertices();
    g.ring_count = b->GetVertexCount();
  }
  return g;
}

// Visits the segments of an object in its snap order: rectangle sides bottom, right, top, left; ring
// edges 0..n-2; then centre-line segments.
template <typename F>
void ForEachSegment(const CObj* o, F&& f) {
  if (o->GetKind() == kKindBox) {
    const Rect& r = o->GetBox();
    f(r.left, r.bottom, r.right, r.bottom);
    f(r.right, r.bottom, r.right, r.top);
    f(r.right, r.top, r.left, r.top);
    f(r.left, r.top, r.left, r.bottom);
    return;
  }
  const Geometry g = GeometryOf(o);
  // A closed ring repeats its first vertex at the end, so the n-1 neighbouring pairs already
  // include the closing side: a four-sided ring stores 5 points and gives 4 edges.
  if (g.ring && g.ring_count >= 2)
    for (int i = 0; i + 1 < g.ring_count; ++i) f(g.ring[i].x, g.ring[i].y, g.ring[i + 1].x, g.ring[i + 1].y);
  // The centre line is open, so the same loop rightly adds no segment from its last point back to
  // its first.
  if (g.line && g.line_count >= 2)
    for (int i = 0; i + 1 < g.line_count; ++i) f(g.line[i].x, g.line[i].y, g.line[i + 1].x, g.line[i + 1].y);
}

// Offers the object's candidate points to the shared best. The order of the offers matters, since
// on equal distances the earlier one stays. Modes other than vertex and center end in the edge
// search at the bottom; GravitySnap deals with intersections itself.
void NearestOnObject(const CObj* o, int mode, int32_t x, int32_t y, Best* best) {
  const auto point = [&](int32_t px, int32_t py) { best->Offer(PointDistanceRounded(x, y, px, py), {px, py}); };
  if (mode == kGravityVertex) {
    if (o->GetKind() == kKindBox) {
      const Rect& r = o->GetBox();
      point(r.left, r.bottom);
      point(r.right, r.bottom);
      point(r.right, r.top);
      point(r.left, r.top);
      return;
    }
    const Geometry g = GeometryOf(o);
    // Stops before the last ring vertex, which would only offer the first one again.
    if (g.ring && g.ring_count >= 2)
      for (int i = 0; i + 1 < g.ring_count; ++i) point(g.ring[i].x, g.ring[i].y);
    // Here the last point is offered as well, because an open line ends in a vertex of its own.
    if (g.line && g.line_count >= 2)
      for (int i = 0; i < g.line_count; ++i) point(g.line[i].x, g.line[i].y);
    return;
  }
  if (mode == kGravityCenter) {
    if (o->GetKind() == kKindBox) {
      // Integer halves here, truncated toward zero.
      const Rect& r = o->GetBox();
      // The 64-bit sum keeps large coordinates from overflowing. With left -3 and right 0 the
      // center is -1, while Mid would pass -1.5 to its rounding.
      const int32_t cx = int32_t((int64_t(r.left) + r.right) / 2), cy = int32_t((int64_t(r.bottom) + r.top) / 2);
      point(cx, r.bottom);
      point(r.right, cy);
      point(cx, r.top);
      point(r.left, cy);
      return;
    }
    ForEachSegment(o, [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) { point(Mid(ax, bx), Mid(ay, by)); });
    return;
  }
  ForEachSegment(o, [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    int32_t dx = 0, dy = 0;
    // dx and dy are the offset from (x, y) to the nearest point of the segment, so adding them
    // back gives the point itself, which Best stores.
    const int32_t d = NearestPointOnSegment(x, y, ax, ay, bx, by, 0, &dx, &dy);
    best->Offer(d, {int32_t(x + dx), int32_t(y + dy)});
  });
}

// Whether the segment meets the square (bounds inclusive): an end inside, or the segment crossing it.
bool TouchesSquare(const Rect& s, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const auto inside = [&](int32_t px, int32_t py) { return px >= s.left && px <= s.right && py >= s.bottom && py <= s.top; };
  // One end inside settles it, and the tests below then deal only with segments that have both
  // ends outside.
  if (inside(ax, ay) || inside(bx, by)) return true;
  // The corner test below looks at the endless line, so segments that stop short must be rejected
  // here. For a square from 0 to 10, the segment (20,5)-(30,5) has corners on both sides of its
  // line, yet its least x of 20 is beyond 10.
  if (std::max(ax, bx) < s.left || std::min(ax, bx) > s.right || std::max(ay, by) < s.bottom ||
      std::min(ay, by) > s.top)
    return false;
  // The line meets the square when the corners do not all lie strictly on one side of it.
  const int64_t ex = int64_t(bx) - ax, ey = int64_t(by) - ay;
  int pos = 0, neg = 0;
  for (const Point& c : {Point{s.left, s.bottom}, Point{s.right, s.bottom}, Point{s.right, s.top}, Point{s.left, s.top}}) {
    // The sign tells on which side of the line the corner lies, and zero, on the line, counts for
    // neither. For a square from 0 to 10, (-5,5)-(5,-5) runs through the corner (0,0): three
    // corners are positive, so it touches. (-6,5)-(5,-6) has all four positive and misses.
    const int64_t cross = ex * (int64_t(c.y) - ay) - ey * (int64_t(c.x) - ax);
    if (cross > 0) ++pos;
    if (cross < 0) ++neg;
  }
  return pos < 4 && neg < 4;
}

}  // namespace

// Finds the offset that takes (x, y) to the best snap point. It returns 1 and fills dx and dy on
// success; on 0 they are left unwritten, so callers must not read them then.
int CCellView::GravitySnap(const CObj* excluded, int32_t x, int32_t y, int32_t* dx, int32_t* dy,
                           int include_selected) {
  CViewFrame* frame = ViewFrame();
  // A view without a frame may still snap, with the automatic mode; a frame must have its layer
  // pane.
  if (!settings_ || !layers_ || !doc_ || (frame && !frame->HasLayerPane())) return 0;
  if (!settings_->SnapEnable || settings_->SnapDistance == 0) return 0;
  int64_t d = 0;
  // Mode 0 takes the distance in world units, mode 1 in screen pixels: 8 pixels at 2.5 units per
  // pixel reach 20 units. Other modes switch the snap off.
  if (settings_->GravityCoordMode == 0)
    d = settings_->SnapDistance;
  else if (settings_->GravityCoordMode == 1)
    d = RoundToInt(settings_->SnapDistance * map_.units_per_pixel);
  else
    return 0;
  d = std::abs(d);
  const int mode = frame ? frame->GravityMode() : kGravityAuto;
  if (!gravity_) gravity_ = std::make_unique<GravityLists>();
  GravityLists& lists = *gravity_;
  const CCell* edit = GetEditCell();
  // Comparing this count lets a change of the edit cell's store invalidate the remembered answer,
  // even when the point and mode are the same.
  const uint64_t changes = edit ? edit->GetStoreChanges() : 0;
  GravityLists::Answer& last = lists.last;
  // The last answer is reused only while event_depth_ is above zero and every input stored with it
  // matches. Settings and layer display are not among the compared values.
  if (last.valid && event_depth_ > 0 && last.excluded == excluded && last.x == x && last.y == y &&
      last.include_selected == include_selected && last.mode == mode && last.distance == d && last.cell == edit &&
      last.cell_changes == changes) {
    // The pair count is restored too, so a reused answer leaves the view in the same state as a
    // full search.
    snap_pairs_ = last.pairs;
    if (!last.result) return 0;
    *dx = last.dx;
    *dy = last.dy;
    return 1;
  }
  last = {};
  // The entry is written as a failure before the search, so the early return for nothing in range
  // leaves a correct answer behind; success fills in the rest at the end.
  if (event_depth_ > 0) last = {true, excluded, x, y, include_selected, mode, d, edit, changes, 0, 0, 0, 0};
  const Rect square = SnapSquare(x, y, d);
  lists.candidates.Clear(false);
  doc_->QueryLayersInRect(square, &lists.candidates, kSnapKinds);
  if (include_selected) doc_->CollectSelectedInRect(square, &lists.candidates, kSnapKinds);

  // Excluded objects, and those whose layer or kind the settings hide, take no part in the snap.
  const auto shown = [&](const CObj* o) {
    return o && o != excluded && SnapLayerShown(o, *settings_, *layers_) && SnapKindShown(o, *settings_);
  };

  Best best;
  if (mode != kGravityIntersection) {
    const int point_mode = mode == kGravityAuto ? kGravityEdge : mode;
    for (CObj* o : lists.candidates)
      if (shown(o)) NearestOnObject(o, point_mode, x, y, &best);
  } else {
    // The segment list lives in GravityLists and is cleared rather than rebuilt, so its memory
    // serves the next call.
    std::vector<SnapSegment>& segs = lists.segments;
    segs.clear();
    for (CObj* o : lists.candidates) {
      if (!shown(o)) continue;
      ForEachSegment(o, [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        // A segment of no length has no direction and cannot cross anything.
        if (ax == bx && ay == by) return;
        // Dropping segments away from the square keeps the crossing search short.
        if (!TouchesSquare(square, ax, ay, bx, by)) return;
        segs.push_back(MakeSnapSegment(ax, ay, bx, by));
      });
    }
    const NearestCrossing crossing = FindNearestCrossing(segs, x, y, &lists.sweep_order);
    // The search already returns the nearest crossing, so there is just one offer; without a
    // crossing, best stays at kNone.
    if (crossing.distance != NearestCrossing::kNone) best.Offer(crossing.distance, crossing.point);
    snap_pairs_ = crossing.pairs;
  }
  // Stored ahead of the range test, so that a remembered failure carries the pair count as well.
  last.pairs = snap_pairs_;
  // A point at exactly the snap distance still counts.
  if (best.distance == kNone || best.distance > d) return 0;
  *dx = best.point.x - x;
  *dy = best.point.y - y;
  last.result = 1;
  last.dx = *dx;
  last.dy = *dy;
  return 1;
}

// --- object snap ---

namespace {

struct Seg {
  int32_t ax, ay, bx, by;
};

// The outline of an object in object-snap order: rectangle sides bottom, right, top, left; ring edges;
// with `centre_line` a path's centre-line segments after its outline.
void OutlineOf(const CObj* o, bool centre_line, std::vector<Seg>* out) {
  // Clearing keeps the vector's capacity, which matters because ObjectPull refills the same
  // vectors for one candidate after another.
  out->clear();
  if (o->GetKind() == kKindBox) {
    const Rect& r = o->GetBox();
    out->push_back({r.left, r.bottom, r.right, r.bottom});
    out->push_back({r.right, r.bottom, r.right, r.top});
    out->push_back({r.right, r.top, r.left, r.top});
    out->push_back({r.left, r.top, r.left, r.bottom});
    return;
  }
  const Geometry g = GeometryOf(o);
  if (g.ring && g.ring_count >= 2)
    for (int i = 0; i + 1 < g.ring_count; ++i) out->push_back({g.ring[i].x, g.ring[i].y, g.ring[i + 1].x, g.ring[i + 1].y});
  // ObjectPull passes false, so a path's centre line takes part only as the moved object's outline
  // in intersection mode.
  if (centre_line && g.line && g.line_count >= 2)
    for (int i = 0; i + 1 < g.line_count; ++i) out->push_back({g.line[i].x, g.line[i].y, g.line[i + 1].x, g.line[i + 1].y});
}

// The points of a target in the vertex order (rectangle corners (x1,y2), (x1,y1), (x2,y1), (x2,y2);
// outline vertices 0..n-2) or the center order (rectangle side midpoints left, bottom, right, top; edge
// midpoints).
void TargetPoints(const CObj* t, int mode, std::vector<Point>* out) {
  out->clear();
  if (t->GetKind() == kKindBox) {
    const Rect& r = t->GetBox();
    if (mode == kGravityVertex) {
      *out = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    } else {
      // Halves are truncated toward zero, as in NearestOnObject, so both snaps agree on a
      // rectangle's side midpoints.
      const int32_t cx = int32_t((int64_t(r.left) + r.right) / 2), cy = int32_t((int64_t(r.bottom) + r.top) / 2);
      *out = {{r.left, cy}, {cx, r.bottom}, {r.right, cy}, {cx, r.top}};
    }
    return;
  }
  const Geometry g = GeometryOf(t);
  // Points come from the ring alone: unlike in NearestOnObject, the centre line of a path is no
  // target here.
  if (!g.ring || g.ring_count < 2) return;
  for (int i = 0; i + 1 < g.ring_count; ++i)
    out->push_back(mode == kGravityVertex ? g.ring[i]
                                          : Point{Mid(g.ring[i].x, g.ring[i + 1].x), Mid(g.ring[i].y, g.ring[i + 1].y)});
}

// The least distance and its translation of M onto T; strict less-than keeps the first pair.
struct Pull {
  int32_t distance = kNone;
  int32_t dx = 0, dy = 0;
  void Offer(int32_t d, int32_t x, int32_t y) {
    if (d < distance) {
      distance = d;
      dx = x;
      dy = y;
    }
  }
};

// Measures one pair of sides and offers the shift that brings m to t, so many pairs can compete in
// one Pull.
void SegmentPull(const Seg& m, const Seg& t, Pull* pull) {
  int32_t ox = 0, oy = 0;
  const int32_t d = SegmentToSegmentDistance(m.ax, m.ay, m.bx, m.by, t.ax, t.ay, t.bx, t.by, 0, &ox, &oy);
  pull->Offer(d, ox, oy);
}

// The nearest point N of M's side to P: the translation carries N onto P.
void PointPull(const Seg& m, const Point& p, Pull* pull) {
  int32_t ox = 0, oy = 0;
  // The point asked about is P and the segment is M's side. NearestOnObject needs the offset from
  // the point to the segment; here it must run the other way, because M moves and P stays.
  const int32_t d = NearestPointOnSegment(p.x, p.y, m.ax, m.ay, m.bx, m.by, 1, &ox, &oy);
  pull->Offer(d, ox, oy);
}

// Two rectangles: the sides facing each other when they lie apart.
bool RectanglePull(const Rect& m, const Rect& t, int mode, Pull* pull) {
  const Seg right{m.right, m.bottom, m.right, m.top}, left{m.left, m.top, m.left, m.bottom};
  const Seg bottom{m.left, m.bottom, m.right, m.bottom}, top{m.right, m.top, m.left, m.top};
  // The first gap found decides, with left and right tested before below and above. Rectangles
  // apart in both directions are still measured correctly: their nearest corners are ends of the
  // two facing vertical sides. Touching or overlapping rectangles return false, and ObjectPull
  // then compares all sides.
  if (mode == kGravityEdge) {
    if (m.right < t.left) return SegmentPull(right, {t.left, t.top, t.left, t.bottom}, pull), true;
    if (m.left > t.right) return SegmentPull(left, {t.right, t.bottom, t.right, t.top}, pull), true;
    if (m.bottom > t.top) return SegmentPull(bottom, {t.right, t.top, t.left, t.top}, pull), true;
    if (m.top < t.bottom) return SegmentPull(top, {t.left, t.bottom, t.right, t.bottom}, pull), true;
    return false;
  }
  if (mode == kGravityVertex) {
    const auto two = [&](const Seg& side, const Point& a, const Point& b) {
      PointPull(side, a, pull);
      PointPull(side, b, pull);
      return true;
    };
    // Unlike the edge case, touching rectangles are accepted here, and only the two target corners
    // on the facing side are tried.
    if (m.right <= t.left) return two(right, {t.left, t.top}, {t.left, t.bottom});
    if (m.left >= t.right) return two(left, {t.right, t.top}, {t.right, t.bottom});
    if (m.bottom >= t.top) return two(bottom, {t.left, t.top}, {t.right, t.top});
    if (m.top <= t.bottom) return two(top, {t.left, t.bottom}, {t.right, t.bottom});
  }
  // Center mode always ends here, so the general walk handles it.
  return false;
}

void ObjectPull(const CObj* m, const CObj* t, int mode, std::vector<Seg>& ms, std::vector<Seg>& ts,
                std::vector<Point>& tp, Pull* pull) {
  const bool m_box = m->GetKind() == kKindBox, t_box = t->GetKind() == kKindBox;
  if (m_box && t_box && RectanglePull(m->GetBox(), t->GetBox(), mode, pull)) return;
  OutlineOf(m, false, &ms);
  // A rectangle dragged onto another kind walks the target's elements outside, its own sides inside.
  const bool target_outer = m_box && !t_box;
  // The loop order below decides the result on equal distances, since Pull keeps the first pair.
  // Swapping the loops leaves the distance the same but can change the direction of the shift.
  if (mode == kGravityEdge) {
    OutlineOf(t, false, &ts);
    if (target_outer) {
      for (const Seg& b : ts)
        for (const Seg& a : ms) SegmentPull(a, b, pull);
    } else {
      for (const Seg& a : ms)
        for (const Seg& b : ts) SegmentPull(a, b, pull);
    }
    return;
  }
  TargetPoints(t, mode, &tp);
  if (target_outer) {
    for (const Point& p : tp)
      for (const Seg& a : ms) PointPull(a, p, pull);
  } else {
    for (const Seg& a : ms)
      for (const Point& p : tp) PointPull(a, p, pull);
  }
}

}  // namespace

// Finds the shift that brings the moved object's outline onto a target nearby. As in GravitySnap,
// dx and dy are written only when it returns 1.
int CCellView::SnapToObject(const CObj* moved, int32_t* dx, int32_t* dy) {
  CViewFrame* frame = ViewFrame();
  if (!moved || !dx || !dy || !settings_ || !layers_ || !doc_ || (frame && !frame->HasLayerPane())) return 0;
  if (!settings_->SnapEnable || settings_->SnapDistance == 0) return 0;
  // Kinds are bit flags, so one mask test rejects a kind that the geometry code is not meant to
  // receive.
  if (!(moved->GetKind() & kSnapKinds)) return 0;
  int64_t d = 0;
  if (settings_->GravityCoordMode == 0)
    d = settings_->SnapDistance;
  else if (settings_->GravityCoordMode == 1)
    d = RoundToInt(settings_->SnapDistance * map_.units_per_pixel);
  else
    return 0;
  d = std::abs(d);
  int mode = frame ? frame->GravityMode() : kGravityAuto;
  if (mode == kGravityAuto) mode = kGravityEdge;
  const Rect& b = moved->GetBox();
  // The object's box grown by the snap distance: 0 to 100 with distance 20 becomes -20 to 120.
  // Near the int32 limits the bounds are clamped instead of wrapping round.
  const Rect area{SaturateToInt32(int64_t(b.left) - d), SaturateToInt32(int64_t(b.bottom) - d),
                  SaturateToInt32(int64_t(b.right) + d), SaturateToInt32(int64_t(b.top) + d)};
  CObjArray candidates;
  doc_->QueryLayersInRect(area, &candidates, kSnapKinds);
  const auto shown = [&](const CObj* o) {
    // Selected objects are no targets, so a dragged selection does not snap to its own members.
    return o && !o->GetSelected() && SnapLayerShown(o, *settings_, *layers_) && SnapKindShown(o, *settings_);
  };
  Pull pull;
  if (mode == kGravityIntersection) {
    std::vector<SnapSegment> segs;
    for (CObj* o : candidates) {
      if (!shown(o)) continue;
      ForEachSegment(o, [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        if (ax == bx && ay == by) return;
        if (!TouchesSquare(area, ax, ay, bx, by)) return;
        segs.push_back(MakeSnapSegment(ax, ay, bx, by));
      });
    }
    std::vector<Seg> outline;
    OutlineOf(moved, true, &outline);
    // Every crossing of the targets' segments pulls the nearest point of M's outline onto it.
    const auto offer = [&](const Point& p) {
      for (const Seg& a : outline) PointPull(a, p, &pull);
    };
    // Each pair is tried once, so the work grows with the square of the segment count; the area
    // test above keeps that count down.
    for (size_t i = 0; i < segs.size(); ++i)
      for (size_t j = i + 1; j < segs.size(); ++j) {
        const SnapSegment& s = segs[i];
        const SnapSegment& t = segs[j];
        const int32_t sax = s.x1, say = s.y1, sbx = s.x2, sby = s.y2;
        const int32_t tax = t.x1, tay = t.y1, tbx = t.x2, tby = t.y2;
        Point p;
        // Where no crossing is reported, a shared end still counts, and all four combinations are
        // compared because direction does not matter. For (0,0)-(10,0) and (10,0)-(10,10) the
        // shared end is (10,0).
        if (IntersectSegments(sax, say, sbx, sby, tax, tay, tbx, tby, &p, 1)) {
          offer(p);
        } else if ((sax == tax && say == tay) || (sax == tbx && say == tby)) {
          offer({sax, say});
        } else if ((sbx == tax && sby == tay) || (sbx == tbx && sby == tby)) {
          offer({sbx, sby});
        }
      }
  } else {
    std::vector<Seg> ms, ts;
    std::vector<Point> tp;
    for (CObj* o : candidates)
      if (shown(o)) {
        // Each target finds its own best pull first, and a tie between targets then goes to the
        // earlier candidate.
        Pull one;
        ObjectPull(moved, o, mode, ms, ts, tp, &one);
        pull.Offer(one.distance, one.dx, one.dy);
      }
  }
  if (pull.distance == kNone || pull.distance > d) return 0;
  *dx = pull.dx;
  *dy = pull.dy;
  return 1;
}
