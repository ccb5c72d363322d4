// The measurements of the edit cell: from the reference point to the nearest point of one selected
// object, between the outlines of two selected objects, and the area density of the cell's objects.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/database/cell_file.h"
#include "geometry/bool_edge_list.h"
#include "geometry/boolean_engine.h"
#include "geometry/geo_text.h"
#include "geometry/planar.h"
#include "geometry/polygon_builder.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

double Square(double v) { return v * v; }
// Squared distance, which is enough for comparing and saves a root. Widening to double before
// subtracting keeps far-apart int32 coordinates from overflowing.
double Dist2(const Point& a, const Point& b) { return Square(double(a.x) - b.x) + Square(double(a.y) - b.y); }

// The outline of a measurable object as consecutive points; empty for labels and instances.
std::vector<Point> MeasureOutline(const CObj* o) {
  std::vector<Point> pts;
  if (!o) return pts;
  if (o->GetKind() == kKindBox) {
    const Rect& b = o->GetBox();
    // The first corner is repeated at the end, so walking consecutive points covers all four
    // sides.
    pts = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
  } else if (const auto* path = dynamic_cast<const CPath*>(o)) {
    pts = path->GetOutlinePoints();
    // A path outline may come back open; closing it adds the last side to the measurement.
    if (!pts.empty() && !(pts.front() == pts.back())) pts.push_back(pts.front());
  } else if (const auto* polygon = dynamic_cast<const CBoundary*>(o)) {
    pts.assign(polygon->GetVertices(), polygon->GetVertices() + polygon->GetVertexCount());
  }
  return pts;
}

// Keeps out the kinds for which MeasureOutline has no points, and null as well.
bool Measurable(const CObj* o) { return o && o->GetKind() != kKindText && o->GetKind() != kKindInstance; }

std::string PointText(double x, double y) { return FormatMicrons(x) + ", " + FormatMicrons(y); }

// Boxes over runs of consecutive segments of an outline (which lie close together): level k holds the
// box of segments [i * 2^k, (i + 1) * 2^k).
class SegmentRuns {
 public:
  // Level 0 has one box per segment, and each further level joins neighbours in pairs until one
  // box is left. Five segments give levels of 5, 3, 2 and 1 boxes.
  explicit SegmentRuns(const std::vector<Point>& p) {
    std::vector<Rect> level;
    for (size_t i = 0; i + 1 < p.size(); ++i)
      level.push_back(Rect{std::min(p[i].x, p[i + 1].x), std::min(p[i].y, p[i + 1].y), std::max(p[i].x, p[i + 1].x),
                           std::max(p[i].y, p[i + 1].y)});
    // An outline of fewer than two points leaves this level empty; the loop below then stops at
    // once and Near visits nothing.
    levels_.push_back(level);
    while (levels_.back().size() > 1) {
      const std::vector<Rect>& below = levels_.back();
      std::vector<Rect> up((below.size() + 1) / 2);
      for (size_t i = 0; i < up.size(); ++i) {
        up[i] = below[2 * i];
        // With an odd count the last box has no partner and goes up alone.
        if (2 * i + 1 < below.size()) RectExpand(up[i], below[2 * i + 1]);
      }
      // `below` refers into `levels_` and may dangle after this push, so it must not be used past
      // this point.
      levels_.push_back(std::move(up));
    }
  }
  // Calls f(j) for every segment j, in ascending order, whose box lies within the squared distance
  // `limit` of the box r (`strict`: nearer than it).
  template <typename F>
  void Near(const Rect& r, const double& limit, bool strict, F&& f) const {
    // `limit` is passed down by reference on purpose: when f lowers the caller's value during the
    // walk, the boxes still to come are tested against the new one.
    if (!levels_.empty() && !levels_[0].empty()) Visit(levels_.size() - 1, 0, r, limit, strict, f);
  }

 private:
  // Squared gap between two boxes, 0 when they touch or overlap. Boxes 3 apart in x and 4 apart in
  // y give 25. Nothing inside the boxes can be nearer than this, which is what allows a whole run
  // to be skipped.
  static double Gap2(const Rect& a, const Rect& b) {
    const double gx = std::max({0.0, double(b.left) - a.right, double(a.left) - b.right});
    const double gy = std::max({0.0, double(b.bottom) - a.top, double(a.bottom) - b.top});
    return gx * gx + gy * gy;
  }
  // Depth-first with the lower child first, which yields the ascending order that
  // NearestSegmentPair relies on.
  template <typename F>
  void Visit(size_t k, size_t i, const Rect& r, const double& limit, bool strict, F& f) const {
    const double g = Gap2(levels_[k][i], r);
    // The strict form also drops boxes exactly at the limit, since they cannot improve on it; the
    // other form must keep them, because the wanted pair may lie there.
    if (strict ? g >= limit : g > limit) return;
    if (k == 0) return f(i);
    for (size_t c = 2 * i; c < 2 * i + 2 && c < levels_[k - 1].size(); ++c) Visit(k - 1, c, r, limit, strict, f);
  }
  std::vector<std::vector<Rect>> levels_;
};

// The nearest pair of segments of two outlines, in the nesting order of a loop over every pair (the
// first pair at the smallest distance, later ones only when strictly nearer): first the smallest
// distance, pruned by the runs' boxes, then the first pair in that order that reaches it.
double NearestSegmentPair(const std::vector<Point>& a, const std::vector<Point>& b, Point* on_a, Point* on_b) {
  const SegmentRuns runs(b);
  auto box = [&](size_t i) {
    return Rect{std::min(a[i].x, a[i + 1].x), std::min(a[i].y, a[i + 1].y), std::max(a[i].x, a[i + 1].x),
                std::max(a[i].y, a[i + 1].y)};
  };
  Point p, q;
  // Both outlines need at least two points, which MeasureObject checks. Starting from a real pair
  // gives the pruning a finite limit from the first step.
  double best = SegmentToSegmentNearest(a[0], a[1], b[0], b[1], &p, &q);
  for (size_t i = 0; i + 1 < a.size(); ++i)
    runs.Near(box(i), best, true, [&](size_t j) {
      const double v = SegmentToSegmentNearest(a[i], a[i + 1], b[j], b[j + 1], &p, &q);
      // `best` is also the limit that Near is reading, so each improvement narrows the rest of
      // this walk.
      if (v < best) best = v;
    });
  bool found = false;
  for (size_t i = 0; i + 1 < a.size() && !found; ++i) {
    size_t first = SIZE_MAX;
    runs.Near(box(i), best, false, [&](size_t j) {
      // Segments arrive in ascending order, so the first hit is the lowest j and later ones are
      // passed over.
      if (j >= first) return;
      Point u, w;
      // Exact comparison of doubles works here because the same call with the same arguments
      // produced `best` in the first pass.
      if (SegmentToSegmentNearest(a[i], a[i + 1], b[j], b[j + 1], &u, &w) == best) {
        first = j;
        *on_a = u;
        *on_b = w;
      }
    });
    found = first != SIZE_MAX;
  }
  return best;
}

// Shoelace sum, signed by the direction of the outline, so callers take the absolute value. A 10
// by 10 square gives 200 or -200.
double TwiceArea(const std::vector<Point>& p) {
  double sum = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i) sum += double(p[i].x) * p[i + 1].y - double(p[i + 1].x) * p[i].y;
  // Closes an open outline. If the last point repeats the first, this term is zero, so both forms
  // give the same result.
  if (p.size() > 1) sum += double(p.back().x) * p.front().y - double(p.front().x) * p.back().y;
  return sum;
}

// Square micrometres of a shape the density counts.
double ShapeArea(const CObj* o) {
  if (o->GetKind() == kKindBox || o->GetKind() == kKindInstance) {
    const Rect& b = o->GetBox();
    // Coordinates are thousandths of a micron, so a product of two needs 1e-6: a box of 2000 by
    // 3000 units is 6 square microns.
    return (double(b.right) - b.left) * (double(b.top) - b.bottom) * 1e-6;
  }
  const auto* polygon = dynamic_cast<const CBoundary*>(o);
  if (!polygon) return 0;
  std::vector<Point> pts(polygon->GetVertices(), polygon->GetVertices() + polygon->GetVertexCount());
  // The factor 0.5e-6 halves the doubled area and converts the units in one go.
  return std::fabs(TwiceArea(pts)) * 0.5e-6;
}

// Both measurements show their two points, distance and angle in microns the same way.
void FillMeasureResult(const Point& first, const Point& second, double distance2, double angle,
                       CMeasureResult* r) {
  r->first_x = first.x * 0.001;
  r->first_y = first.y * 0.001;
  r->second_x = second.x * 0.001;
  r->second_y = second.y * 0.001;
  // Distances stay squared until here. A value of 25000000 has the root 5000 units and shows as 5
  // microns.
  r->distance_value = std::sqrt(distance2) * 0.001;
  r->angle_value = angle;
  r->first = PointText(r->first_x, r->first_y);
  r->second = PointText(r->second_x, r->second_y);
  r->distance = FormatMicrons(r->distance_value);
  r->angle = FormatMicrons(angle);
}

}  // namespace

// Returns the squared distance from p to the segment and stores the nearest point of the segment
// in `foot`. For a = (0,0), b = (10,0) and p = (4,3), t is 0.4, the foot is (4,0) and the result
// is 9.
double PointToSegmentFoot(const Point& a, const Point& b, const Point& p, Point* foot) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double len2 = dx * dx + dy * dy;
  // A segment of no length would divide by zero below; its one point is the foot.
  if (len2 == 0) {
    *foot = a;
    return Dist2(a, p);
  }
  const double t = -((double(a.x) - p.x) * dx + (double(a.y) - p.y) * dy) / len2;
  if (t >= 0 && t <= 1) {
    *foot = {int32_t(a.x + std::llround(t * dx)), int32_t(a.y + std::llround(t * dy))};
    // Measured to the exact foot, not to the one rounded to whole units, so comparisons between
    // segments are not disturbed by rounding.
    return Square(a.x + t * dx - p.x) + Square(a.y + t * dy - p.y);
  }
  // The projection falls beyond an end, so the nearer end is the foot.
  const double to_a = Dist2(a, p), to_b = Dist2(b, p);
  *foot = to_b < to_a ? b : a;
  return std::min(to_a, to_b);
}

// Tries each of the four ends against the other segment and keeps the smallest squared distance
// with its two points. For (0,0)-(10,0) and (4,3)-(4,8), the end (4,3) wins with 9 and the foot
// (4,0).
double SegmentToSegmentNearest(const Point& a, const Point& b, const Point& c, const Point& d, Point* on_ab, Point* on_cd) {
  Point f;
  double best = PointToSegmentFoot(a, b, c, &f);
  *on_ab = f;
  *on_cd = c;
  const auto take = [&](double v, const Point& p, const Point& q) {
    // Only a strictly smaller value replaces the pair, so among equal distances the earliest test
    // wins, in the order c, d, a, b.
    if (v < best) {
      best = v;
      *on_ab = p;
      *on_cd = q;
    }
  };
  double v = PointToSegmentFoot(a, b, d, &f);
  take(v, f, d);
  v = PointToSegmentFoot(c, d, a, &f);
  // From here the foot lies on the second segment, so the two points change places in the call.
  take(v, a, f);
  v = PointToSegmentFoot(c, d, b, &f);
  take(v, b, f);
  return best;
}

// Leaves its outcome in `measure_point_result`, with the object's point first and the reference
// second. On a refusal it returns 0 and the earlier result stays.
int CCellDoc::MeasurePoint(const Point& reference) {
  CCell* cell = edit_;
  if (!cell || !cell->GetUndoChain()) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  // Exactly one object must be selected, and a reference with x at INT32_MIN is turned down.
  if (!view_ || std::as_const(*cell).Selection().GetSize() != 1 || reference.x == INT32_MIN) return 0;
  const CObj* object = std::as_const(*cell).Selection().GetAt(0);
  if (!Measurable(object)) return 0;
  const std::vector<Point> outline = MeasureOutline(object);
  // The search starts from the segment between points 0 and 1, so both must exist.
  if (outline.size() < 2) return 0;
  Point nearest;
  double best = PointToSegmentFoot(outline[0], outline[1], reference, &nearest);
  for (size_t i = 1; i + 1 < outline.size(); ++i) {
    Point f;
    const double v = PointToSegmentFoot(outline[i], outline[i + 1], reference, &f);
    if (v < best) {
      best = v;
      nearest = f;
    }
  }
  // The direction from the reference point to the nearest point, counter-clockwise from +x.
  double angle = 0;
  // Coinciding points have no direction and keep the angle 0.
  if (!(nearest == reference)) {
    angle = SegmentAngleDegrees(nearest.x, nearest.y, reference.x, reference.y);
    if (nearest.y == reference.y && nearest.x < reference.x) angle = 180;
    // A nearest point below the reference belongs in the lower half turn. If the call gives 90 for
    // a point straight below, the result becomes 270.
    if (nearest.y < reference.y && angle < 180) angle += 180;
  }
  if (angle == 0) angle = 0;  // never "-0"

  FillMeasureResult(nearest, reference, best, angle, &measure_point_result);
  latest_command = "MeasurePoint";
  return 1;
}

// The order of the selection decides which object supplies the first point and which the second.
int CCellDoc::MeasureObject() {
  CCell* cell = edit_;
  if (!cell || !cell->GetUndoChain()) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  if (!view_ || std::as_const(*cell).Selection().GetSize() != 2) return 0;
  const CObj* first = std::as_const(*cell).Selection().GetAt(0);
  const CObj* second = std::as_const(*cell).Selection().GetAt(1);
  if (!Measurable(first) || !Measurable(second)) return 0;
  const std::vector<Point> a = MeasureOutline(first), b = MeasureOutline(second);
  if (a.size() < 2 || b.size() < 2) return 0;
  Point on_a, on_b;
  const double best = NearestSegmentPair(a, b, &on_a, &on_b);
  // The angle is used as the call returns it, without the half-turn adjustments that MeasurePoint
  // makes.
  double angle = on_a == on_b ? 0 : SegmentAngleDegrees(on_a.x, on_a.y, on_b.x, on_b.y);
  if (angle == 0) angle = 0;  // never "-0"
  FillMeasureResult(on_a, on_b, best, angle, &measure_objects_result);
  latest_command = "MeasureObject";
  return 1;
}

namespace {

// Draws the measured line as a ruler through the interpreter.
void RunRuler(const CMeasureResult& r) {
  // The command takes its points as text in microns, "x,y" without a space, unlike PointText.
  // Without an interpreter no ruler is drawn, and the callers still return 1.
  if (CProjectCommands* commands = ProjectCommands())
    commands->RunCommand("Ruler", {FormatMicrons(r.first_x) + "," + FormatMicrons(r.first_y),
                                   FormatMicrons(r.second_x) + "," + FormatMicrons(r.second_y)});
}

}  // namespace

int CCellDoc::MeasurePointRuler(const Point& reference) {
  if (!MeasurePoint(reference)) return 0;
  RunRuler(measure_point_result);
  return 1;
}

int CCellDoc::MeasureObjectRuler() {
  // MeasureObject overwrites `latest_command`, so the earlier word is saved and put back. That
  // happens before the ruler runs, so whatever the ruler command sets there afterwards is kept.
  const std::string word = latest_command;
  if (!MeasureObject()) return 0;
  latest_command = word;
  RunRuler(measure_objects_result);
  return 1;
}

// Only checks that the cell can be edited, loads it if it is swapped out, and records the command
// word; no vertex is touched here.
int CCellDoc::StartEditVertices() {
  CCell* cell = edit_;
  if (!cell || !cell->GetUndoChain()) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  latest_command = "NewEditVertices";
  return 1;
}

// Gives the area of the chosen shapes as a percentage of the box around all objects of the cell;
// `mode` narrows the shapes, not that box. The outputs are zeroed first, so each early return
// leaves 0 in both.
int CCellDoc::MeasureDensity(double* density, int* count, const std::string& mode, const std::string& layer_name,
                             int once) {
  *density = 0;
  *count = 0;
  const bool all = platform::EqualsNoCase(mode, "All"), selected = platform::EqualsNoCase(mode, "Selected");
  const bool by_layer = platform::EqualsNoCase(mode, "Layer");
  if (!all && !selected && !by_layer) return 0;
  int layer = -1;
  if (by_layer) {
    const CDocFrame* frame = DocFrame();
    const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
    // Layer mode needs the pane even when the names end up coming from the project.
    if (!pane) return 0;
    // The technology's names: the pane's own list, else the project's.
    const CLayerNames* names = pane->Names();
    if (!names) {
      CProject* project = frame->GetProject();
      names = project ? project->GetLayerNames() : nullptr;
    }
    layer = names ? names->SearchLayer(layer_name) : -1;
    if (layer < 0) {
      platform::LogMessage(platform::kLogError, "WARNING > There is no \"%s\" layer.\r\n", layer_name.c_str());
      return 0;
    }
  }
  CCell* cell = edit_;
  if (!cell || !cell->GetUndoChain()) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  Rect reference{0, 0, 0, 0};
  bool has_reference = false;
  std::vector<std::unique_ptr<CObj>> shapes;
  for (int i = 0; i < cell->GetObjectSlots(); ++i) {
    const CObj* o = cell->GetObjectAt(i);
    if (!o) continue;
    // The reference box grows before the filters below, so objects left out by the mode still
    // count towards it.
    if (has_reference)
      RectExpand(reference, o->GetBox());
    else
      reference = o->GetBox();
    has_reference = true;
    const int kind = o->GetKind();
    const bool area_kind = kind == kKindBox || kind == kKindBoundary || kind == kKindCircle || kind == kKindEllipse;
    if (by_layer) {
      // In layer mode only the area kinds are counted, so instances, labels and paths drop out
      // here. In the other modes they raise `count`, though labels and paths add no shape.
      if (!area_kind || o->GetLayer() != layer) continue;
    } else if (selected && !o->GetSelected()) {
      continue;
    }
    ++*count;
    // An instance counts as its full box, whatever its cell contains. The shapes are owned copies,
    // so the cell's own objects stay out of the merge.
    if (kind == kKindInstance)
      shapes.emplace_back(new CBox(o->GetBox()));
    else if (area_kind)
      shapes.emplace_back(o->Clone());
  }
  // With no objects the reference is the zero rectangle, and the density comes out as 0.
  const double reference_area = (double(reference.top) - reference.bottom) * (double(reference.right) - reference.left) * 1e-6;
  double sum = 0;
  // With `once`, overlapping shapes are merged so that shared area counts a single time; a lone
  // shape needs no merge. Two equal boxes that fill the reference give 100 this way and 200 by the
  // plain sum.
  if (once && shapes.size() > 1) {
    CBoolOutlines outlines;
    for (const auto& s : shapes)
      if (s) outlines.Add(s.get());
    BoolEdgeList edges;
    BooleanOperator engine;
    if (engine.MergeObjects(outlines.List(), edges)) {
      std::vector<BuiltObject> built;
      PolygonBuilder builder;
      builder.Build(edges, built, 0, 0);
      for (const BuiltObject& b : built) {
        if (b.kind == kOutlineRectangle)
          sum += (double(b.box.right) - b.box.left) * (double(b.box.top) - b.box.bottom) * 1e-6;
        else
          sum += std::fabs(TwiceArea(b.points)) * 0.5e-6;
      }
    }
  } else {
    for (const auto& s : shapes)
      if (s) sum += ShapeArea(s.get());
  }
  // A cell whose objects span no area has no density to speak of.
  *density = reference_area > 0 ? sum / reference_area * 100 : 0;
  return 1;
}
