/*
 * Collects the attributes of the selected objects into display texts, measures the selection and
 * checks the texts typed back. One pass offers each object's values to a set of collectors;
 * afterwards only a value that never differed becomes a text, so a blank stands for either no
 * value or several. Geometry is held in database units of 0.001 micrometre and converted for
 * display. The checks return the first message that applies. The functions keep no state between
 * calls, so they can be called in any order.
 */
#include "editor/dialogs/attribute/attribute_values.h"

#include <cmath>
#include <optional>

#include "editor/database/boundary.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "geometry/geo_text.h"
#include "platform/base/text.h"

namespace {

using platform::StrFormat;

// A value shared by every object that offers one; `mixed` once two differ.
template <class T>
struct Common {
  std::optional<T> value;
  bool mixed = false;
  // The first value is kept and later ones are only compared with it. Once mixed is set it stays
  // set: offers of 5, 7, 5 end as mixed although the last equals the first.
  void Offer(const T& v) {
    if (mixed) return;
    if (!value) value = v;
    else if (!(*value == v)) mixed = true;
  }
  // False also when nothing was offered, so callers must test it before they dereference value.
  bool Shared() const { return value && !mixed; }
};

std::string Microns(int32_t units) { return FormatMicrons(units * 0.001); }

// Each object's common values; the texts come from them after the pass.
struct Gather {
  Common<int> layer, datatype, path_type, reflection, justification, view_level, columns, rows, circle_size, ellipse_size;
  // Lengths are collected as whole database units, so equality is exact and does not depend on how
  // the texts are rounded.
  Common<int32_t> path_width, begin_ext, end_ext, x_spacing, y_spacing;
  // Compared as a whole point: two objects with the same x but different y leave both position
  // fields blank. Circle and ellipse centres are collected per coordinate instead, so there one of
  // the two can still show.
  Common<Point> position;
  // Doubles are compared exactly, so two angles that would print the same six decimals can still
  // count as different.
  Common<double> scale, rotation, start_angle, end_angle, ellipse_rotation;
  Common<std::string> cell, text;
  Common<int32_t> circle_x, circle_y, inner, outer, ellipse_x, ellipse_y, half_x, half_y;
  Common<int32_t> group;

  // An object without a transform offers the values of a default CTransform rather than nothing,
  // so it still takes part in the comparison with placed objects. Reflection is reduced to 0 or 1
  // from the sign.
  void Placement(const CTransform* t) {
    const CTransform identity;
    const CTransform& p = t ? *t : identity;
    scale.Offer(p.GetMagnification());
    rotation.Offer(p.GetAngle());
    reflection.Offer(p.GetReflection() < 0 ? 1 : 0);
  }
};

template <class T>
std::string IntText(const Common<T>& c) {
  return c.Shared() ? StrFormat("%d", int(*c.value)) : std::string();
}
std::string MicronText(const Common<int32_t>& c) { return c.Shared() ? Microns(*c.value) : std::string(); }
std::string SixText(const Common<double>& c) { return c.Shared() ? StrFormat("%.6f", *c.value) : std::string(); }

// Puts a CR before each LF that lacks one. Looking at the preceding character keeps an existing CR
// LF pair from becoming CR CR LF, so converting a text twice changes nothing more.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The edge sum of the Part: axis-parallel edges by their length, others by Pythagoras; micrometres.
double EdgeSum(const Point* p, int n) {
  if (!p || n < 2) return 0;
  double sum = 0;
  for (int i = 1; i < n; ++i) {
    // The first operand is widened to double before the subtraction, because the difference of two
    // 32-bit coordinates may not fit in 32 bits.
    const double dx = double(p[i].x) - p[i - 1].x, dy = double(p[i].y) - p[i - 1].y;
    sum += dx == 0 ? std::fabs(dy) : dy == 0 ? std::fabs(dx) : std::sqrt(dx * dx + dy * dy);
  }
  return sum * 0.001;
}

// Adds the cross products of consecutive points without a closing term, so the outline has to
// repeat its first point at the end. The absolute value makes the winding direction irrelevant.
// The factor is one half times 0.001 squared: a closed box of 1000 by 2000 units sums to 4000000
// and gives 2 square micrometres.
double ShoelaceArea(const Point* p, int n) {
  if (!p || n < 1) return 0;
  double sum = 0;
  for (int i = 1; i < n; ++i) sum += double(p[i - 1].x) * p[i].y - double(p[i].x) * p[i - 1].y;
  return std::fabs(sum) * 0.0000005;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Works in two stages: the loop offers values and notes which kinds occur, then the blocks below
// write texts only for those kinds. Fields of kinds not selected keep the defaults of
// CAttributeTexts.
CAttributeFill FillAttributeFields(const std::vector<const CObj*>& objects, const std::vector<std::string>& layer_names) {
  CAttributeFill fill;
  Gather g;
  CAttributeKinds& k = fill.kinds;
  for (const CObj* o : objects) {
    // Null entries are tolerated and not counted, so fill.count can be smaller than
    // objects.size().
    if (!o) continue;
    ++fill.count;
    g.group.Offer(o->GetGroup());
    const uint8_t kind = o->GetKind();
    // Instances offer no layer or datatype, so one selected along with shapes does not blank those
    // two fields.
    if (kind != kKindInstance) {
      g.layer.Offer(o->GetLayer());
      g.datatype.Offer(o->GetDatatype());
    }
    switch (kind) {
      case kKindBox:
      case kKindBoundary: k.shape = true; break;
      case kKindPath: {
        k.path = true;
        const auto* p = static_cast<const CPath*>(o);
        g.path_width.Offer(p->GetWidth());
        g.path_type.Offer(p->GetPathType());
        const auto& ext = p->GetExtensions();
        // A path without stored extensions offers 0 for both ends and so agrees with a path whose
        // extensions are explicitly 0.
        g.begin_ext.Offer(ext ? ext->first : 0);
        g.end_ext.Offer(ext ? ext->second : 0);
        break;
      }
      case kKindText: {
        k.label = true;
        const auto* t = static_cast<const CText*>(o);
        g.position.Offer(t->GetOrigin());
        g.Placement(t->GetPlacement());
        g.justification.Offer(t->GetJustification());
        // A null text is offered as an empty one, since a std::string must not be built from a
        // null pointer.
        g.text.Offer(t->GetText() ? t->GetText() : "");
        break;
      }
      case kKindInstance: {
        k.instance = true;
        ++fill.instance_count;
        const auto* i = static_cast<const CInstance*>(o);
        const CTransform* t = i->GetTransform();
        // Without a transform the instance counts as placed at the origin.
        g.position.Offer(t ? Point{t->GetDx(), t->GetDy()} : Point{0, 0});
        g.Placement(t);
        g.cell.Offer(i->GetCellName());
        g.view_level.Offer(i->GetViewLevel());
        g.columns.Offer(i->GetColumns());
        g.rows.Offer(i->GetRows());
        g.x_spacing.Offer(i->GetColumnSpacing());
        g.y_spacing.Offer(i->GetRowSpacing());
        break;
      }
      case kKindCircle: {
        k.circle = true;
        const auto* c = static_cast<const CCircle*>(o);
        g.circle_x.Offer(c->GetCentre().x);
        g.circle_y.Offer(c->GetCentre().y);
        g.inner.Offer(c->GetInnerRadius());
        g.outer.Offer(c->GetOuterRadius());
        g.start_angle.Offer(c->GetStartAngle());
        g.end_angle.Offer(c->GetEndAngle());
        g.circle_size.Offer(c->GetEdgeCount());
        break;
      }
      case kKindEllipse: {
        k.ellipse = true;
        const auto* e = static_cast<const CEllipse*>(o);
        g.ellipse_x.Offer(e->GetCentre().x);
        g.ellipse_y.Offer(e->GetCentre().y);
        g.half_x.Offer(e->GetRadiusA());
        g.half_y.Offer(e->GetRadiusB());
        g.ellipse_rotation.Offer(e->GetRotation());
        g.ellipse_size.Offer(e->GetEdgeCount());
        break;
      }
      default: break;
    }
  }
  CAttributeTexts& t = fill.texts;
  if (k.Layered()) {
    // The index is checked against the name table before it is used; an index outside it leaves
    // the layer text unset.
    if (g.layer.Shared() && *g.layer.value >= 0 && *g.layer.value < int(layer_names.size()))
      t.layer = layer_names[size_t(*g.layer.value)];
    t.datatype = IntText(g.datatype);
  }
  if (k.path) {
    t.path_width = MicronText(g.path_width);
    if (g.path_type.Shared()) {
      const int type = *g.path_type.value;
      // Converts the stored type to the combo index: 0, 1 and 2 stay as they are, 4 becomes 3, and
      // anything else becomes -1 for no selection. ValidateAttributeTexts relies on the same 3 for
      // custom extensions.
      t.path_type = type >= 0 && type <= 2 ? type : type == 4 ? 3 : -1;
      if (type == 4) {
        fill.extensions_enabled = true;
        t.begin_extension = MicronText(g.begin_ext);
        t.end_extension = MicronText(g.end_ext);
      }
    }
  }
  // Labels and instances feed the same collectors for position, scale, rotation and reflection, so
  // in a mixed selection these fields show only what both kinds agree on.
  if (k.label || k.instance) {
    if (g.position.Shared()) {
      t.x = Microns(g.position.value->x);
      t.y = Microns(g.position.value->y);
    }
    t.scale = SixText(g.scale);
    t.rotation = SixText(g.rotation);
    if (g.reflection.Shared()) t.reflection = *g.reflection.value;
  }
  if (k.instance) {
    if (g.cell.Shared()) t.cell = *g.cell.value;
    t.view_level = IntText(g.view_level);
    t.columns = IntText(g.columns);
    t.rows = IntText(g.rows);
    t.x_spacing = MicronText(g.x_spacing);
    t.y_spacing = MicronText(g.y_spacing);
  }
  if (k.label) {
    if (g.justification.Shared()) {
      const int code = *g.justification.value;
      // The horizontal part sits in the two low bits and the vertical part in the next two. Code 9
      // gives h = 1 and v = 2, hence index 3 * 1 + 2 = 5. Either part can also read as 3, which
      // has no entry in the list and leaves the field unset.
      const int h = code & 3, v = (code >> 2) & 3;
      if (h <= 2 && v <= 2) t.justification = 3 * h + v;
    }
    if (g.text.Shared()) t.label_text = WithCrLf(*g.text.value);
  }
  if (k.circle) {
    t.circle_x = MicronText(g.circle_x);
    t.circle_y = MicronText(g.circle_y);
    t.inner_radius = MicronText(g.inner);
    t.outer_radius = MicronText(g.outer);
    t.start_angle = SixText(g.start_angle);
    t.end_angle = SixText(g.end_angle);
    t.circle_size = IntText(g.circle_size);
  }
  if (k.ellipse) {
    t.ellipse_x = MicronText(g.ellipse_x);
    t.ellipse_y = MicronText(g.ellipse_y);
    t.half_x = MicronText(g.half_x);
    t.half_y = MicronText(g.half_y);
    t.ellipse_rotation = SixText(g.ellipse_rotation);
    t.ellipse_size = IntText(g.ellipse_size);
  }
  // The count leaves out nulls, so the single object need not be the first entry and is searched
  // for.
  if (fill.count == 1) {
    for (const CObj* o : objects)
      if (o) {
        fill.caption_suffix = StrFormat(" (#%d)", int(o->GetId()));
        // The kinds are tested as bits of a mask, so one expression covers all three.
        fill.edit_vertices = (o->GetKind() & (kKindBox | kKindBoundary | kKindPath)) != 0;
      }
  } else if (fill.count > 1 && g.group.Shared() && *g.group.value != 0) {
    fill.caption_suffix = StrFormat(" (Group #%d)", int(*g.group.value));
  }
  return fill;
}

// Boxes are computed from their sides, the other shapes from their vertex lists. Circles and
// ellipses therefore report the area of the polygon that represents them, while ObjectPerimeter
// uses formulas on their radii. Labels and instances give 0.
double PropertyObjectArea(const CObj& o) {
  switch (o.GetKind()) {
    case kKindBox: {
      const Rect& b = o.GetBox();
      return (double(b.top) - b.bottom) * 0.001 * (double(b.right) - b.left) * 0.001;
    }
    case kKindBoundary:
    case kKindCircle:
    case kKindEllipse: {
      const auto& p = static_cast<const CBoundary&>(o);
      return ShoelaceArea(p.GetVertices(), p.GetVertexCount());
    }
    case kKindPath: {
      const auto& p = static_cast<const CPath&>(o);
      // The outline is the drawn band of the path with its width; GetVertices would give only the
      // centre line, which PathCentreLength measures.
      return ShoelaceArea(p.GetOutline(), p.GetOutlineCount());
    }
    default: return 0;
  }
}

double ObjectPerimeter(const CObj& o) {
  switch (o.GetKind()) {
    case kKindBox: {
      const Rect& b = o.GetBox();
      // The first corner is repeated as the fifth point, because EdgeSum adds only the edges
      // between neighbours and would otherwise miss the left side.
      const Point ring[5] = {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}};
      return EdgeSum(ring, 5);
    }
    case kKindBoundary: {
      const auto& p = static_cast<const CBoundary&>(o);
      return EdgeSum(p.GetVertices(), p.GetVertexCount());
    }
    case kKindPath: {
      const auto& p = static_cast<const CPath&>(o);
      return EdgeSum(p.GetOutline(), p.GetOutlineCount());
    }
    case kKindCircle: {
      const auto& c = static_cast<const CCircle&>(o);
      const double outer = c.GetOuterRadius(), inner = c.GetInnerRadius();
      if (c.IsFullDisc()) return 2 * kPi * outer * 0.001;
      if (c.IsArc() || c.IsDonutArc()) {
        double s = c.GetEndAngle() - c.GetStartAngle();
        // An arc that passes through 0 degrees has an end angle below its start: from 350 to 10
        // gives -340, which becomes a sweep of 20.
        if (s < 0) s = 360 - std::fabs(s);
        const double f = s / 360;
        // The two straight sides, each outer minus inner long, plus the swept share of both
        // circles. With an inner radius of 0 this is two radii and one arc.
        return (2 * (outer - inner) + 2 * kPi * f * outer + 2 * kPi * f * inner) * 0.001;
      }
      if (c.IsDonut()) return (2 * kPi * outer + 2 * kPi * inner) * 0.001;
      return 0;
    }
    case kKindEllipse: {
      const auto& e = static_cast<const CEllipse&>(o);
      const double a = e.GetRadiusA(), b = e.GetRadiusB();
      // An approximation from the two half axes; with a equal to b it reduces to the exact
      // circumference 2 * pi * a.
      return kPi * std::sqrt(2 * (a * a + b * b)) * 0.001;
    }
    default: return 0;
  }
}

double PathCentreLength(const CObj& o) {
  if (o.GetKind() != kKindPath) return 0;
  const auto& p = static_cast<const CPath&>(o);
  return EdgeSum(p.GetVertices(), p.GetVertexCount());
}

std::vector<CPropertyRow> PropertyRows(const std::vector<const CObj*>& objects, bool pending, double pending_width,
                                       double pending_height) {
  std::vector<CPropertyRow> rows;
  // Counted ahead of the main loop because the length is reported only when exactly one object is
  // selected.
  int count = 0;
  for (const CObj* o : objects) count += o != nullptr;
  if (count == 0) return rows;
  double area = 0, perimeter = 0, length = 0;
  long long vertices = 0;
  Rect box{0, 0, 0, 0};
  bool any = false;
  for (const CObj* o : objects) {
    if (!o) continue;
    if (count == 1 && o->GetKind() == kKindPath) length = PathCentreLength(*o);
    // A label counts by its origin, as its box did when the list was laid out: one label has no size.
    const Point origin = o->GetKind() == kKindText ? static_cast<const CText*>(o)->GetOrigin() : Point{};
    const Rect b = o->GetKind() == kKindText ? Rect{origin.x, origin.y, origin.x, origin.y} : o->GetBox();
    // The first box is copied rather than merged, since merging with the initial zero rectangle
    // would stretch the result to the origin.
    if (!any) {
      box = b;
      any = true;
    } else {
      box.left = std::min(box.left, b.left);
      box.bottom = std::min(box.bottom, b.bottom);
      box.right = std::max(box.right, b.right);
      box.top = std::max(box.top, b.top);
    }
    switch (o->GetKind()) {
      case kKindText:
      // The continue leaves the switch and goes on with the next object: labels and instances
      // widen the bounding box but add no vertices, area or perimeter.
      case kKindInstance: continue;
      case kKindBox: vertices += 4; break;
      case kKindPath: vertices += static_cast<const CPath*>(o)->GetVertexCount(); break;
      // The closing point is not counted, so a quadrilateral stored as five points adds 4. The
      // maximum keeps an empty outline from adding -1.
      default: vertices += std::max(0, static_cast<const CBoundary*>(o)->GetVertexCount() - 1); break;
    }
    area += PropertyObjectArea(*o);
    perimeter += ObjectPerimeter(*o);
  }
  // The pending size replaces just these two values; area, perimeter and both corners still
  // describe the objects as they are.
  const double width = pending ? pending_width : (double(box.right) - box.left) * 0.001;
  const double height = pending ? pending_height : (double(box.top) - box.bottom) * 0.001;
  auto shown = [](double v, const char* format) { return v > 0 ? StrFormat(format, v) : std::string(); };
  rows.push_back({"Area", shown(area, "%.6f um2")});
  rows.push_back({"Perimeter", shown(perimeter, "%.3f um")});
  rows.push_back({"Vertices", vertices > 0 ? StrFormat("%lld", vertices) : std::string()});
  rows.push_back({"Width", shown(width, "%.3f um")});
  rows.push_back({"Height", shown(height, "%.3f um")});
  rows.push_back({"Length", shown(length, "%.3f um")});
  rows.push_back({"LeftBottom", Microns(box.left) + "," + Microns(box.bottom)});
  rows.push_back({"RightTop", Microns(box.right) + "," + Microns(box.top)});
  return rows;
}

std::string PropertyText(const std::vector<CPropertyRow>& rows) {
  std::string text;
  for (const CPropertyRow& r : rows) text += r.name + " : " + r.value + "\r\n";
  return text;
}

namespace {

// The spelling is checked first and the conversion second, since either may refuse the text. The
// output is written only on success.
bool WholeInteger(const std::string& text, long long* value) {
  if (!IsIntegerText(text)) return false;
  const std::optional<int64_t> v = platform::ParseInt(text);
  if (!v) return false;
  *value = *v;
  return true;
}

// Follows WholeInteger and also refuses results that are not finite, so the range checks of the
// caller compare real numbers.
bool WholeReal(const std::string& text, double* value) {
  if (!IsNumberText(text)) return false;
  const std::optional<double> v = platform::ParseDouble(text);
  if (!v || !std::isfinite(*v)) return false;
  *value = *v;
  return true;
}

}  // namespace

std::string ValidateAttributeTexts(const CAttributeTexts& t) {
  long long n = 0;
  double r = 0;
  if (!t.datatype.empty()) {
    if (!WholeInteger(t.datatype, &n)) return "Data Type attribute must be an integer.";
    if (n < 0 || n > 255) return "Data Type attribute must be an integer number from 0 to 255.";
  }
  // Extensions are checked only for the custom type, so texts left in those fields do not block
  // another path type. A blank one keeps the 0 it starts with and passes the sign check.
  if (t.path_type == 3) {
    double begin = 0, end = 0;
    if ((!t.begin_extension.empty() && !WholeReal(t.begin_extension, &begin)) ||
        (!t.end_extension.empty() && !WholeReal(t.end_extension, &end)))
      return "Path Extension attribute must be a real number.";
    if (begin < 0 || end < 0) return "Path Extension attribute must be a non-negative real number.";
  }
  if (!t.path_width.empty()) {
    if (!WholeReal(t.path_width, &r)) return "Path Width attribute must be a real number.";
    if (r < 0) return "Path Width attribute must be a non-negative real number.";
  }
  if ((!t.x.empty() && !WholeReal(t.x, &r)) || (!t.y.empty() && !WholeReal(t.y, &r)))
    return "Position attribute must be a real number.";
  if (!t.columns.empty()) {
    if (!WholeInteger(t.columns, &n)) return "Columns attribute must be an integer.";
    if (n < 1) return "Columns attribute must be a positive integer number.";
  }
  if (!t.x_spacing.empty() && !WholeReal(t.x_spacing, &r)) return "X Spacing attribute must be a real number.";
  if (!t.rows.empty()) {
    if (!WholeInteger(t.rows, &n)) return "Rows attribute must be an integer.";
    // An array needs at least one row, so 0 is refused here, whereas a path width of 0 is accepted
    // above.
    if (n < 1) return "Rows attribute must be a positive integer number.";
  }
  if (!t.y_spacing.empty() && !WholeReal(t.y_spacing, &r)) return "Y Spacing attribute must be a real number.";
  if (!t.scale.empty()) {
    if (!WholeReal(t.scale, &r)) return "Scale attribute must be a real number.";
    if (!(r > 0)) return "Scale Attribute must be a positive real number.";
  }
  if (!t.rotation.empty() && !WholeReal(t.rotation, &r)) return "Rotation attribute must be a real number.";
  return {};
}

// Any fix value other than 1 or 2 acts as 0. For a box from 0 to 4000 widened to 6 micrometres,
// fix 0 gives 0 to 6000, fix 1 gives -1000 to 5000 and fix 2 runs from 4000 to -2000.
std::vector<Point> RectangleShapeOutline(const Rect& b, double width, double height, int width_fix, int height_fix) {
  auto round = [](double v) { return SaturateToInt32(RoundToInt(v)); };
  const int32_t w = round(width * 1000), h = round(height * 1000);
  // The half size is rounded by itself and applied to both sides of the centre, so a centred
  // result is always an even number of units wide and high.
  const int32_t w2 = round(width * 500), h2 = round(height * 500);
  // The sums are formed in 64 bits because two large coordinates can exceed 32 bits; their mean
  // fits again.
  const int32_t cx = int32_t((int64_t(b.left) + b.right) / 2), cy = int32_t((int64_t(b.bottom) + b.top) / 2);
  int32_t x1 = b.left, x2 = b.left + w;
  if (width_fix == 1) x1 = cx - w2, x2 = cx + w2;
  if (width_fix == 2) x1 = b.right, x2 = b.right - w;
  int32_t y1 = b.top, y2 = b.top - h;
  if (height_fix == 1) y1 = cy + h2, y2 = cy - h2;
  if (height_fix == 2) y1 = b.bottom, y2 = b.bottom + h;
  // The outline starts at the corner given by x1 and y1 and repeats it to close the ring. Its
  // winding depends on the fixed sides, as x2 may lie left of x1 and y2 above y1.
  return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
}
