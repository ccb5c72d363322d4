/*
 * Turns a repeat spec into a list of placements and the placements into copies. Both builders
 * first find the base point of the repeated objects, then make one transform per placement that
 * turns about this point, if asked, and shifts it onto the circle or guide. Place takes the
 * finished list, checks the number of copies and the area they would cover, and only then copies,
 * so a refusal leaves the caller's list as it was.
 */
#include "editor/document/repeat_build.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/database/box.h"
#include "editor/database/boundary.h"
#include "editor/database/circle.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/ellipse.h"
#include "editor/database/transform.h"
#include "editor/document/cell_doc.h"
#include "editor/document/layout_limit.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

// Working on the magnitude sends -2.5 to -3, where floor(v + 0.5) would give -2.
int32_t RoundHalfAway(double v) { return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

const CCircle* ArcOf(const CObj* o) {
  const auto* c = o && o->GetKind() == kKindCircle ? dynamic_cast<const CCircle*>(o) : nullptr;
  return c && c->IsArc() ? c : nullptr;
}

CTransform Shift(int64_t dx, int64_t dy) {
  CTransform t;
  t.Set(0, 1, 1, int32_t(dx), int32_t(dy));
  return t;
}

// Rotation by `angle` about p, then the shift.
CTransform Placement(double angle, const Point& p, int64_t dx, int64_t dy) {
  // The right operand of Compose acts first: p goes to the origin, the turn happens there, and p
  // returns before the shift, so the turn leaves p itself in place.
  CTransform turn;
  turn.Set(angle, 1, 1, 0, 0);
  const CTransform about = CTransform::Compose(Shift(p.x, p.y), CTransform::Compose(turn, Shift(-int64_t(p.x), -int64_t(p.y))));
  return CTransform::Compose(Shift(dx, dy), about);
}

// `turns` follows the spec, not the angle, so a rectangle placed at angle 0 becomes a polygon as
// well and its copies are all of one kind.
CObj* PlacedCopy(const CObj& o, const CTransform& t, bool turns) {
  std::unique_ptr<CObj> copy;
  if (turns && o.GetKind() == kKindBox) {
    CBoundary* p = static_cast<const CBox&>(o).ToBoundary();
    if (p) {
      p->SetBox(o.GetBox());
      p->SetProperties(CopyPropertyList(o.GetProperties()));
    }
    copy.reset(p);
  } else {
    copy.reset(o.Clone());
  }
  if (!copy) return nullptr;
  CCellDoc::TransformObject(copy.get(), &t);
  CorrectAngles(copy.get(), t);
  copy->RecalcBox();
  copy->SetId(-1);
  copy->SetSelected(1);
  return copy.release();
}

struct Placing {
  CTransform t;
  bool turns = false;
};

bool TooMany(int64_t copies, int64_t max_copies) {
  if (copies <= max_copies) return false;
  platform::ShowMessageBox(platform::StrFormat("Creating objects more than %lld.\n\nCANNOT PREVIEW IT!!!",
                                               static_cast<long long>(max_copies)));
  return true;
}

// The checks every run shares, then the copies.
int Place(const std::vector<CObj*>& objects, const std::vector<Placing>& places, int64_t max_copies,
          std::vector<CObj*>* out) {
  const int64_t copies = int64_t(places.size()) * int64_t(objects.size());
  if (copies == 0) return 0;
  if (TooMany(copies, max_copies)) return 0;
  CBox64 predicted;
  for (const Placing& p : places)
    for (const CObj* o : objects) predicted.Add(MappedBox64(p.t, o->GetBox()));
  if (!CheckLayoutArea(predicted)) return 0;
  out->reserve(out->size() + size_t(copies));
  for (const Placing& p : places)
    for (const CObj* o : objects)
      if (CObj* c = PlacedCopy(*o, p.t, p.turns)) out->push_back(c);
  return 1;
}

std::vector<Point> GuidePoints(const CObj& guide) {
  switch (guide.GetKind()) {
    case kKindPath: return static_cast<const CPath&>(guide).GetCentre();
    case kKindBox: {
      const Rect& b = guide.GetBox();
      // The left bottom corner is repeated so that the fourth side counts in the length and can
      // take copies.
      return {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}};
    }
    case kKindBoundary: {
      const auto& p = static_cast<const CBoundary&>(guide);
      return std::vector<Point>(p.GetVertices(), p.GetVertices() + p.GetVertexCount());
    }
    case kKindCircle:
    case kKindEllipse: {
      std::unique_ptr<CObj> outline(guide.GetKind() == kKindCircle
                                        ? static_cast<CObj*>(static_cast<const CCircle&>(guide).ToBoundary())
                                        : static_cast<CObj*>(static_cast<const CEllipse&>(guide).ToBoundary()));
      const auto* p = dynamic_cast<const CBoundary*>(outline.get());
      return p ? std::vector<Point>(p->GetVertices(), p->GetVertices() + p->GetVertexCount()) : std::vector<Point>{};
    }
    default: return {};
  }
}

double SegmentLength(const Point& a, const Point& b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  if (dy == 0) return std::fabs(dx);
  if (dx == 0) return std::fabs(dy);
  return std::sqrt(dx * dx + dy * dy);
}

// Degrees from -90 up to 270: (0,0) to (-10,10) gives -45 + 180 = 135. Equal points would come out
// as 270, so the callers skip them.
double Direction(const Point& a, const Point& b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  if (dx == 0) return dy > 0 ? 90 : 270;
  if (dy == 0) return dx > 0 ? 0 : 180;
  return std::atan(dy / dx) * 57.29577951308232 + (dx < 0 ? 180 : 0);
}

}  // namespace

Point RepeatBasePoint(const std::vector<CObj*>& objects, int base_point, const CRepeatContext& context,
                      bool arc_centre) {
  Rect box = kEmptyBox;
  for (const CObj* o : objects) {
    if (!o) continue;
    const Rect& b = o->GetBox();
    GrowBox(box, b.left, b.bottom);
    GrowBox(box, b.right, b.top);
    if (const CCircle* arc = ArcOf(o)) {
      const Point c = arc->GetCentre();
      GrowBox(box, c.x - context.arc_marker, c.y - context.arc_marker);
      GrowBox(box, c.x + context.arc_marker, c.y + context.arc_marker);
    }
  }
  const int32_t mx = int32_t((int64_t(box.left) + box.right) / 2), my = int32_t((int64_t(box.bottom) + box.top) / 2);
  static const struct {
    int x, y;  // 0 low, 1 middle, 2 high
  } kPoints[9] = {{1, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  const auto& k = kPoints[std::clamp(base_point, 0, 8)];
  Point p{k.x == 0 ? box.left : k.x == 1 ? mx : box.right, k.y == 0 ? box.bottom : k.y == 1 ? my : box.top};
  // Only middle coordinates move to the centre: base point 2 of a lone arc takes x from the centre
  // but y from the bottom of the box.
  if (arc_centre && objects.size() == 1)
    if (const CCircle* arc = ArcOf(objects[0])) {
      if (k.x == 1) p.x = arc->GetCentre().x;
      if (k.y == 1) p.y = arc->GetCentre().y;
    }
  // Snapping comes last, so a coordinate taken from an arc's centre is snapped too.
  if (context.snap_x) p.x = context.snap_x(p.x);
  if (context.snap_y) p.y = context.snap_y(p.y);
  return p;
}

int BuildRepeatPolar(const std::vector<CObj*>& objects, const CRepeatPolarSpec& spec, const CRepeatContext& context,
                     int64_t max_copies, std::vector<CObj*>* out) {
  if (objects.empty() || !out) return 0;
  double start = spec.start, end = spec.end;
  if (start < 0 || start > 360 || end < 0 || end > 360) return 0;
  double step = 0;
  if (spec.mode == 1) {
    // A range through 0 wraps in this mode: 300 to 60 becomes 300 to 420. The other mode gets a
    // negative step from it and makes nothing.
    if (start > end) end += 360;
    if (!(spec.angle_between > 1e-7) || std::fabs(spec.angle_between) > std::fabs(end - start)) return 0;
    step = spec.angle_between;
  } else {
    if (spec.total < 1) return 0;
    const double span = end - start;
    const bool full = std::fabs(span - 360) < 1e-7;
    // One copy on a partial range has no step to spread by: none, as for a range that runs backwards.
    if (!full && spec.total == 1) return 0;
    // Four copies on 0 to 360 step by 90, as the end is the start again; on 0 to 90 they step by
    // 30 and take both ends.
    step = full ? span / spec.total : span / (spec.total - 1);
    if (step < 1e-7) return 0;
  }
  const Point p = RepeatBasePoint(objects, spec.base_point, context, true);
  std::vector<Placing> places;
  const double r = spec.radius;
  // The 1e-9 keeps the last copy of a range in spite of summed rounding; the second limit stops
  // before a full turn, where a copy would cover the first.
  for (double theta = start; theta <= end + 1e-9 && theta < start + 360 - 1e-7; theta += step) {
    // Keeps a tiny step from growing the list without bound; by then it is over the limit, so
    // Place shows the message.
    if (int64_t(places.size()) * int64_t(objects.size()) > max_copies) break;
    // The shift leads from the base point to the point on the circle: radius 100 at 30 degrees,
    // centre (1000,0) and base point (10,20) give (1077,30).
    const int64_t mx = int64_t(RoundHalfAway(r * std::cos(theta * kDegree))) + spec.centre_x - p.x;
    const int64_t my = int64_t(RoundHalfAway(r * std::sin(theta * kDegree))) + spec.centre_y - p.y;
    Placing pl;
    pl.turns = spec.rotate != 0;
    pl.t = Placement(spec.rotate ? theta : 0, p, mx, my);
    places.push_back(pl);
  }
  return Place(objects, places, max_copies, out);
}

int BuildRepeatAlong(const std::vector<CObj*>& objects, const CRepeatAlongSpec& spec, const CRepeatContext& context,
                     int64_t max_copies, std::vector<CObj*>* out, bool* too_few) {
  if (too_few) *too_few = false;
  if (objects.size() < 2 || !out) return 0;
  if (spec.mode == 0 ? spec.total < 1 : !(spec.distance > 0)) return 0;
  const CObj& guide = *objects.back();
  const std::vector<CObj*> repeated(objects.begin(), objects.end() - 1);
  const std::vector<Point> pts = GuidePoints(guide);
  if (pts.empty()) return 0;
  const bool path = guide.GetKind() == kKindPath;
  double total_length = 0;
  for (size_t i = 1; i < pts.size(); ++i) total_length += SegmentLength(pts[i - 1], pts[i]);
  const int64_t length = int64_t(total_length);
  int64_t count = 0;
  double d = 0;
  if (spec.mode == 1) {
    d = spec.distance;
    // At length 1000 and distance 250 a path takes 5 copies, both ends included; a closed outline
    // takes 4, since a fifth would land on the first.
    count = length / spec.distance + (path ? 1 : 0);
    if (count < 1) {
      if (too_few) *too_few = true;
      return 0;
    }
  } else {
    count = spec.total;
    // Five copies over length 1000 are 250 apart on a path and 200 on a closed outline. One copy
    // on a path has d 0 and so ends in `too_few`.
    d = path ? (spec.total > 1 ? double(length) / (spec.total - 1) : 0) : double(length) / spec.total;
    if (d < 1) {
      if (too_few) *too_few = true;
      return 0;
    }
  }
  if (TooMany(count * int64_t(repeated.size()), max_copies)) return 0;

  struct Spot {
    Point at;
    double angle;
  };
  std::vector<Spot> spots;
  double first_angle = 0, last_angle = 0;
  bool have_direction = false;
  for (size_t i = 1; i < pts.size(); ++i)
    if (!(pts[i] == pts[i - 1])) {
      if (!have_direction) first_angle = Direction(pts[i - 1], pts[i]);
      have_direction = true;
      last_angle = Direction(pts[i - 1], pts[i]);
    }
  spots.push_back({pts[0], first_angle});
  // `carry` is the length walked since the last spot. With d 300 and segments of 400 and 500, a
  // spot falls at 300 on the first, leaving 100, then at 200 and 500 on the second.
  double carry = 0;
  for (size_t i = 1; i < pts.size() && int64_t(spots.size()) < count; ++i) {
    const Point a = pts[i - 1], b = pts[i];
    const double len = SegmentLength(a, b);
    if (len == 0) continue;
    const double angle = Direction(a, b);
    const bool last_segment = i + 1 == pts.size();
    double placed_at = -1;
    for (double at = d - carry; int64_t(spots.size()) < count; at += d) {
      if (at > len + 1e-7) break;
      // A point at the segment's end starts the next segment instead (the last segment keeps it).
      if (at >= len - 1e-7 && !last_segment) break;
      Point q;
      if (a.x == b.x) {
        q = {a.x, RoundHalfAway(a.y + (b.y > a.y ? at : -at))};
      } else {
        q = {RoundHalfAway(a.x + (double(b.x) - a.x) * at / len), RoundHalfAway(a.y + (double(b.y) - a.y) * at / len)};
      }
      if (q == b && !last_segment) break;
      spots.push_back({q, angle});
      placed_at = at;
    }
    // A segment without a spot adds its whole length. A spot left to the next segment makes
    // `carry` reach d, so the next search starts at about 0.
    carry = placed_at < 0 ? len + carry : len - placed_at;
  }
  // When a path ends in a repeated point, the spot at its end was left to a segment of no length,
  // which the loop skips; it is placed here.
  if (path && int64_t(spots.size()) < count) spots.push_back({pts.back(), last_angle});

  const Point p = RepeatBasePoint(repeated, spec.base_point, context, false);
  std::vector<Placing> places;
  places.reserve(spots.size());
  for (const Spot& s : spots) {
    Placing pl;
    pl.turns = spec.rotate != 0;
    // An upright object is the reference: on a segment going up (90) it stays as drawn, on one
    // going right (0) it turns by -90.
    pl.t = Placement(spec.rotate ? s.angle - 90 : 0, p, int64_t(s.at.x) - p.x, int64_t(s.at.y) - p.y);
    places.push_back(pl);
  }
  return Place(repeated, places, max_copies, out);
}
