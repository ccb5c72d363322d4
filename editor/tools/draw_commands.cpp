/*
 * Builds, for the drawing tools, a command and its echo text side by side from the same formatted
 * strings, so the numbers shown are the numbers run. A builder sets the word, adds the layer if it
 * takes one and the name is not empty, then adds the points or measures and wraps the text with
 * Echo. Coordinates come in as database units and leave as microns. Nothing is issued here and no
 * state is kept between calls.
 */
#include "editor/tools/draw_commands.h"

#include <cmath>
#include <numbers>

#include "geometry/geo_text.h"
#include "platform/base/text.h"

namespace {

// The two words differ for the CutOut kinds only, in the case of one letter: the command has
// CutOut, the echo Cutout.
constexpr BooleanToolKind kBooleanKinds[] = {
    {16, "AddRectangle", "AddRectangle"},
    {17, "SubtractRectangle", "SubtractRectangle"},
    {18, "IntersectRectangle", "IntersectRectangle"},
    {19, "CutOutRectangle", "CutoutRectangle"},
    {20, "AddPoly", "AddPoly"},
    {21, "SubtractPoly", "SubtractPoly"},
    {22, "IntersectPoly", "IntersectPoly"},
    {23, "CutOutPoly", "CutoutPoly"},
};

std::string Echo(const std::string& text) { return "Command>  " + text + "\r\n"; }

// The two corners of a band, upper-left first.
void AddCorners(ToolCommand* out, const Rect& r, std::string* text) {
  const std::string ul = PointArg(Point{r.left, r.top}), lr = PointArg(Point{r.right, r.bottom});
  out->command.AddArg(ul);
  out->command.AddArg(lr);
  *text += ul + " " + lr;
}

// One argument per point, and the point text: a blank before each.
std::string AddPoints(ToolCommand* out, const std::vector<Point>& points) {
  std::string text;
  for (const Point& p : points) {
    std::string arg = PointArg(p);
    text += ' ';
    text += arg;
    out->command.AddArg(std::move(arg));
  }
  return text;
}

// One unit is 0.001 micron, so 1500 units become 1.5. The argument is a double so that the half
// units of an ellipse's radii survive.
std::string Microns(double database_units) { return FormatMicrons(database_units * 0.001); }

}  // namespace

std::string PointArg(const Point& p) { return Microns(p.x) + "," + Microns(p.y); }

const BooleanToolKind* FindBooleanToolKind(int mode) {
  for (const BooleanToolKind& k : kBooleanKinds)
    if (k.mode == mode) return &k;
  return nullptr;
}

ToolCommand RectangleCommandLine(const std::string& layer, const Rect& r) {
  ToolCommand out;
  out.command.SetName("Rectangle");
  if (!layer.empty()) out.command.AddArg(layer);
  std::string text = "Rectangle ";
  AddCorners(&out, r, &text);
  out.echo = Echo(text);
  return out;
}

ToolCommand BooleanRectangleCommandLine(const BooleanToolKind& kind, const Rect& r) {
  ToolCommand out;
  out.command.SetName(kind.word);
  std::string text = std::string(kind.echo_word) + " ";
  AddCorners(&out, r, &text);
  out.echo = Echo(text);
  return out;
}

ToolCommand PolygonCommandLine(const std::string& layer, const std::vector<Point>& points) {
  ToolCommand out;
  out.command.SetName("Polygon");
  if (!layer.empty()) out.command.AddArg(layer);
  // AddPoints both fills the command and returns the text, so the layer has to be added before
  // this call to precede the points.
  out.echo = Echo("Polygon " + layer + AddPoints(&out, points));
  return out;
}

ToolCommand BooleanPolygonCommandLine(const BooleanToolKind& kind, const std::vector<Point>& points) {
  ToolCommand out;
  out.command.SetName(kind.word);
  out.echo = Echo(std::string(kind.echo_word) + " " + AddPoints(&out, points));
  return out;
}

ToolCommand PathCommandLine(const CPathOverrides& settings, const std::string& layer,
                            const std::vector<Point>& vertices) {
  ToolCommand out;
  out.command.SetName("Path");
  const int form = settings.active;
  std::string prefix;
  if (form == 1 || form == 2 || form == 4) {
    std::vector<std::string> params{Microns(settings.width)};
    if (form != 1) params.push_back(platform::StrFormat("%d", settings.type));
    if (form == 4) {
      params.push_back(Microns(settings.begin_extension));
      params.push_back(Microns(settings.end_extension));
    }
    for (std::string& p : params) {
      prefix += p + " ";
      out.command.AddArg(std::move(p));
    }
  }
  if (!layer.empty()) out.command.AddArg(layer);
  std::string text;
  const size_t n = vertices.size();
  size_t shown = 0;  // vertices in the echo text, all from the front
  for (size_t i = 0; i < n; ++i) {
    std::string arg = PointArg(vertices[i]);
    // shown equals i only while no vertex has been left out. The limit is tested before a vertex
    // is added, so the text may pass it by one vertex. closes_run lets the last vertex in when it
    // alone would be missing: with the limit reached after three, four vertices show in full,
    // while five show three, the dots and the fifth.
    const bool closes_run = i + 1 == n && shown == i;
    if (shown == i && (text.size() < kPathEchoLimit || closes_run)) {
      text += ' ';
      text += arg;
      ++shown;
    }
    out.command.AddArg(std::move(arg));
  }
  if (shown < n) text += " ... " + out.command.GetArg(out.command.GetArgCount() - 1);
  out.echo = Echo("Path " + prefix + layer + text);
  return out;
}

ToolCommand EllipseCommandLine(const std::string& layer, const Rect& box, const Point& centre) {
  ToolCommand out;
  // Widened to 64 bits before subtracting, since the side of a box can exceed the 32-bit range. A
  // width of 2001 gives a radius of 1000.5 units.
  const int64_t width = int64_t(box.right) - box.left, height = int64_t(box.top) - box.bottom;
  const std::string c = PointArg(centre), rx = Microns(width * 0.5), ry = Microns(height * 0.5);
  const bool circle = width == height;
  out.command.SetName(circle ? "Circle" : "Ellipse");
  if (!layer.empty()) out.command.AddArg(layer);
  out.command.AddArg(c);
  out.command.AddArg(rx);
  if (!circle) out.command.AddArg(ry);
  out.echo = Echo(circle ? "Circle " + c + " " + rx : "Ellipse " + c + " " + rx + " " + ry);
  return out;
}

ToolCommand ArcCommandLine(const std::string& layer, const Point& c, const Point& r1, const Point& r2, const Point& p,
                           bool shift) {
  constexpr double kTurn = 2 * std::numbers::pi;
  const auto distance = [&](const Point& q) { return std::hypot(double(q.x) - c.x, double(q.y) - c.y) * 0.001; };
  // Brings the range of atan2, minus to plus half a turn, to 0 up to one turn, so -90 degrees
  // becomes 270.
  const auto angle = [&](const Point& q) {
    const double a = std::atan2(double(q.y) - c.y, double(q.x) - c.x);
    return a < 0 ? a + kTurn : a;
  };
  const double radius1 = distance(r1), radius2 = distance(r2);
  const double a1 = angle(r2);
  double a2 = angle(p);
  if (shift) {
    // The sweep runs counter-clockwise from the start. From 300 to 10 degrees it is -290, so 70
    // after adding a turn; that rounds up to two eighths, and the end becomes 390, written below
    // as 30. A sweep of exactly zero is left alone, so the circle test still sees equal angles.
    double sweep = a2 - a1;
    if (sweep < 0) sweep += kTurn;
    if (sweep > 0) {
      // A sweep that is a multiple of 45 degrees up to rounding noise stays as it is.
      const double eighths = std::min(8.0, std::ceil(sweep / (kTurn / 8) - 1e-9));
      a2 = a1 + eighths * (kTurn / 8);
    }
  }
  const double d1 = a1 * 57.29577951308232, d2 = a2 * 57.29577951308232;
  ToolCommand out;
  const std::string centre = PointArg(c);
  // Equal angles still make an arc when the radii differ and the first is not zero: radii 3 and 5
  // give a ring, 0 and 5 a circle of radius 5.
  const bool arc = std::fabs(d1 - d2) >= 1e-7 || (radius1 >= 1e-7 && std::fabs(radius1 - radius2) >= 1e-7);
  std::vector<std::string> args{centre};
  if (arc) {
    args.push_back(FormatMicrons(radius1));
    args.push_back(FormatMicrons(radius2));
    args.push_back(FormatMicrons(d1));
    args.push_back(FormatMicrons(d2 > 360 ? d2 - 360 : d2));
  } else {
    args.push_back(FormatMicrons(radius2));
  }
  out.command.SetName(arc ? "Arc" : "Circle");
  if (!layer.empty()) out.command.AddArg(layer);
  std::string text = arc ? "Arc" : "Circle";
  if (arc && !layer.empty()) text += " " + layer;
  for (std::string& a : args) {
    text += " " + a;
    out.command.AddArg(std::move(a));
  }
  out.echo = Echo(text);
  return out;
}
