/*
 * Plans, draws and erases the measuring rulers shown while an object is edited. For polygons and
 * paths, a window of neighbouring points is cut out around the edited vertex or edge, and a table
 * per mode says which slots of it get a length or an angle. Circles and ellipses build their
 * rulers directly from the handle and the shape's radii and angles. Both ways yield a list of
 * EditRuler values, which DrawEditRulers paints; the box it returns is what EraseEditRulers later
 * needs to restore the window.
 */
#include "editor/tools/edit_rulers.h"

#include <algorithm>
#include <cmath>

#include "editor/database/boundary.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "geometry/planar.h"

namespace {

constexpr double kDegrees = 57.29577951308232;

// Marks an empty slot. Exists tests x alone, so y has no meaning here.
const Point kNone{kNoPointX, 0};

bool Exists(const Point& p) { return p.x != kNoPointX; }

// Fills out[k] with the point at index first + k: around the ring of a polygon's distinct vertices, or
// where a path has one.
template <size_t N>
void Window(const CObj& o, int first, int min_path_points, std::array<Point, N>* out) {
  out->fill(kNone);
  if (o.GetKind() == kKindBoundary) {
    const auto& b = static_cast<const CBoundary&>(o);
    const int n = b.GetVertexCount() - 1;
    if (b.GetVertexCount() < 4) return;
    // The double modulo brings negative indices into the ring. With four distinct vertices and
    // first = -2, the slots get vertices 2, 3, 0, 1 and so on.
    for (size_t k = 0; k < N; ++k) (*out)[k] = b.GetVertices()[((first + int(k)) % n + n) % n];
  } else if (o.GetKind() == kKindPath) {
    const auto& p = static_cast<const CPath&>(o);
    const int n = p.GetVertexCount();
    if (n < min_path_points) return;
    for (size_t k = 0; k < N; ++k) {
      const int j = first + int(k);
      // A path has no ring: slots before its start or past its end stay empty.
      if (j >= 0 && j < n) (*out)[k] = p.GetVertices()[j];
    }
  }
}

EditRuler Length(const Point& a, const Point& b, double value) { return {false, a, {}, b, value}; }

Point Toward(const Point& c, double r, double angle) {
  return {RoundToInt32(c.x + r * std::cos(angle)), RoundToInt32(c.y + r * std::sin(angle))};
}

}  // namespace

// Vertex `i` lands in slot 2, with two neighbours on either side.
std::array<Point, 5> VertexRulerPoints(const CObj& object, int i) {
  std::array<Point, 5> out;
  Window(object, i - 2, 2, &out);
  return out;
}

// Mode 32 puts point `i` in slot 3 of six. The other modes put it in slot 2 of four, and the last
// two slots stay empty.
std::array<Point, 6> EdgeRulerPoints(const CObj& object, int i, int mode) {
  std::array<Point, 6> out;
  if (mode == 32) {
    Window(object, i - 3, 3, &out);
  } else {
    std::array<Point, 4> four;
    Window(object, i - 2, 3, &four);
    out.fill(kNone);
    std::copy(four.begin(), four.end(), out.begin());
  }
  return out;
}

// The numbers are slots of the point window, not vertex indices. A pair is a length from slot to
// slot; a triple is an angle whose apex is the middle slot.
EditRulerPlan RulersOfMode(int mode) {
  switch (mode) {
    case 29: return {{{1, 2}, {2, 3}}, {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}}};
    case 31: return {{{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {}};
    case 30: return {{{0, 1}, {1, 2}, {2, 3}}, {}};
    case 32: return {{{1, 2}, {2, 3}, {3, 4}}, {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}}};
    default: return {};
  }
}

// A ruler with a missing point is dropped and the rest stay. At the first vertex of a three-point
// path, slots 0 and 1 are empty, so mode 29 leaves the length 2-3 and the angle 2-3-4. Slots at or
// beyond `count` are treated as missing.
std::vector<EditRuler> PlanEditRulers(int mode, const Point* points, int count) {
  std::vector<EditRuler> out;
  const EditRulerPlan plan = RulersOfMode(mode);
  const auto at = [&](int k) { return k < count ? points[k] : kNone; };
  for (const auto& [i, j] : plan.lengths) {
    const Point a = at(i), b = at(j);
    if (!Exists(a) || !Exists(b)) continue;
    int32_t dx = 0, dy = 0;
    out.push_back(Length(a, b, SegmentLength(a.x, a.y, b.x, b.y, 0, &dx, &dy)));
  }
  for (const auto& t : plan.angles) {
    const Point a = at(t[0]), v = at(t[1]), c = at(t[2]);
    if (!Exists(a) || !Exists(v) || !Exists(c)) continue;
    out.push_back({true, a, v, c, VectorAngle(a.x, a.y, v.x, v.y, c.x, c.y) * kDegrees});
  }
  return out;
}

// The values come from the circle itself; `m`, the mouse point, only affects where some rulers
// end. An unknown handle or another kind of object gives an empty list.
std::vector<EditRuler> CircleHandleRulers(const CObj& object, int handle, const Point& m) {
  std::vector<EditRuler> out;
  if (handle < 0 || handle > 6 || object.GetKind() != kKindCircle) return out;
  const auto& c = static_cast<const CCircle&>(object);
  const Point centre = c.GetCentre();
  const double r_in = c.GetInnerRadius(), r_out = c.GetOuterRadius();
  const double a_s = c.GetStartAngle();
  double a_e = c.GetEndAngle();
  // Brings the end past the start: 300 to 60 becomes 300 to 420, and equal angles make a full
  // turn.
  if (a_e <= a_s) a_e += 360;
  const double d = std::hypot(double(m.x) - centre.x, double(m.y) - centre.y);
  // With `m` on the centre there is no direction, so straight up is used.
  const double toward = d == 0 ? kPi / 2 : std::atan2(double(m.y) - centre.y, double(m.x) - centre.x);
  const auto width = [&](double angle_deg) {
    out.push_back(Length(Toward(centre, r_in, angle_deg / kDegrees), Toward(centre, r_out, angle_deg / kDegrees), r_out - r_in));
  };
  switch (handle) {
    case 0: out.push_back(Length(centre, m, r_out)); break;
    case 1:
    case 5:
      width(handle == 1 ? a_s : 0);
      // The ruler ends at `m` but reaches no further than the inner circle: with an inner radius
      // of 50, a distance of 80 is cut to 50, while 30 stays.
      out.push_back(Length(centre, d > r_in ? Toward(centre, r_in, toward) : m, r_in));
      break;
    case 2:
    case 6:
      width(handle == 2 ? a_s : 0);
      // The reverse of the inner case: a point inside the outer circle is pushed out to it, and
      // one beyond it is kept.
      out.push_back(Length(centre, d < r_out ? Toward(centre, r_out, toward) : m, r_out));
      break;
    case 3:
    case 4: {
      const double a = handle == 3 ? a_s : a_e;
      // The angle is measured against the point at 0 degrees. The end handle shows the stored end
      // angle, not the one raised by 360.
      out.push_back({true, Toward(centre, r_out, a / kDegrees), centre, Toward(centre, r_out, 0), handle == 3 ? a_s : c.GetEndAngle()});
      break;
    }
  }
  return out;
}

std::vector<EditRuler> EllipseHandleRulers(const CObj& object, int handle) {
  std::vector<EditRuler> out;
  if (handle < 0 || handle > 4 || object.GetKind() != kKindEllipse) return out;
  const auto& e = static_cast<const CEllipse&>(object);
  const Point centre = e.GetCentre();
  const double rot = e.GetRotation() / kDegrees;
  const double a = e.GetRadiusA(), b = e.GetRadiusB();
  // Angles are relative to the ellipse's own axis, so the rotation is added here.
  const auto end = [&](double radius, double angle) { return Toward(centre, radius, rot + angle); };
  switch (handle) {
    case 0: out.push_back(Length(centre, end(a, 0), a)); break;
    case 2: out.push_back(Length(centre, end(a, kPi), a)); break;
    case 1: out.push_back(Length(centre, end(b, kPi / 2), b)); break;
    case 3: out.push_back(Length(centre, end(b, 3 * kPi / 2), b)); break;
    case 4: {
      const Rect& box = object.GetBox();
      // The rotation is shown against a horizontal line from the centre to the right side of the
      // object's box.
      out.push_back({true, end(a, 0), centre, Point{box.right, centre.y}, e.GetRotation()});
      break;
    }
  }
  return out;
}

RulerBox DrawEditRulers(const CMouseTool& tool, const std::vector<EditRuler>& rulers) {
  RulerBox box;
  CCellView* view = tool.View();
  platform::Painter* painter = view ? view->ClientPainter() : nullptr;
  const platform::Pen* pen = tool.GetSystemPen(kSysRuler);
  if (!painter || !pen || rulers.empty()) return box;
  // Points on whole pixels of the view, as the rulers of the ruler list are drawn.
  const auto on_pixel = [&](const Point& p) {
    const platform::PixPoint c = tool.ToClient(p);
    return view->ScreenToWorld(c.x, c.y);
  };
  // The ruler state is shared with other ruler drawing, so it is saved before the tick step is
  // computed and put back at the end.
  const RulerDrawState saved = RulerState();
  ComputeRulerTickStep(*view, painter);
  painter->SaveState();
  painter->SetPen({platform::PenStyle::kSolid, 1, pen->color, true});
  painter->SetRasterOp(platform::RasterOp::kCopy);
  for (const EditRuler& r : rulers) {
    const RulerBox one = r.angle ? DrawAngleRuler(*view, *painter, on_pixel(r.a), on_pixel(r.v), on_pixel(r.c), r.value)
                                 : DrawDimensionRuler(*view, *painter, on_pixel(r.a), on_pixel(r.c), RoundToInt32(r.value));
    box.Join(one);
  }
  painter->RestoreState();
  RulerState() = saved;
  if (!box.IsEmpty()) view->ShowClientRect({box.left - 1, box.top - 1, box.right + 2, box.bottom + 2});
  return box;
}

// Copies the back buffer over the rulers with a margin of a few pixels, cut to the client area.
// The box is then emptied, so a second call does nothing.
void EraseEditRulers(CCellView* view, RulerBox* box) {
  if (!view || box->IsEmpty()) return;
  const platform::PixRect r{box->left - 5, box->top - 5, box->right + 6, box->bottom + 6};
  view->BlitBackBuffer(r.Intersected({0, 0, view->ClientWidthPx(), view->ClientHeightPx()}));
  *box = RulerBox{};
}
