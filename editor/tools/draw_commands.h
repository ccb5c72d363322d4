#pragma once
// The command lines the drawing tools end in: the command they run and the echo line they write first,
// exactly as a user could type them. Pure text building over database-unit points; the tools issue the
// result, the handlers create and journal.

#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/document/doc_services.h"
#include "geometry/geo_types.h"

// A command and its echo line ("Command>  ...\r\n", written at level 0 before the command runs).
struct ToolCommand {
  CCommand command;
  std::string echo;
};

// The warning of a completion that has too few points to make anything.
inline constexpr const char* kTooFewPointsWarning = "Warning>  Too few points: nothing was created.\r\n";

// "x,y" of a point, each coordinate FormatMicrons of the database units x 0.001.
std::string PointArg(const Point& p);

// One boolean tool: its mode id, the word it runs and the word its echo shows.
struct BooleanToolKind {
  int mode;
  const char* word;
  const char* echo_word;
};
// The boolean rectangle tools are the modes 16 to 19, the boolean polygon tools 20 to 23; null for any
// other mode.
const BooleanToolKind* FindBooleanToolKind(int mode);

// "Rectangle" {layer} upper-left lower-right of `r` (left, bottom, right, top); the echo leaves the
// layer out.
ToolCommand RectangleCommandLine(const std::string& layer, const Rect& r);
// The boolean rectangle command of `kind` with the two corners and no layer.
ToolCommand BooleanRectangleCommandLine(const BooleanToolKind& kind, const Rect& r);

// "Polygon" {layer} and the closed vertex list; the echo names the layer and puts one blank before each
// point, so an empty layer name leaves two blanks after the word.
ToolCommand PolygonCommandLine(const std::string& layer, const std::vector<Point>& points);
// The boolean polygon command of `kind` with the points and no layer; the echo has two blanks before the
// first point.
ToolCommand BooleanPolygonCommandLine(const BooleanToolKind& kind, const std::vector<Point>& points);

// The longest run of point text a path echo grows to before it skips to the last vertex.
inline constexpr size_t kPathEchoLimit = 4000;
// "Path" {parameters} {layer} and every vertex. The parameters are those of the stored path settings
// in force (form 1 the width, 2 also the type, 4 also both extensions). The echo's point text stops
// growing once it reaches kPathEchoLimit characters and then ends with " ...", a blank and the last
// vertex; the command always carries every vertex.
ToolCommand PathCommandLine(const CPathOverrides& settings, const std::string& layer, const std::vector<Point>& vertices);

// "Circle" {layer} centre radius for a square box, else "Ellipse" {layer} centre x-radius y-radius; the
// radii are half the box's sides; `centre` is the grid-snapped centre of the box. The echo leaves the
// layer out.
ToolCommand EllipseCommandLine(const std::string& layer, const Rect& box, const Point& centre);

// The arc of the four points: centre c, first radius point r1, start point r2 and end point p, with
// Shift rounding the sweep up to a multiple of 45 degrees. "Arc" {layer} centre r1 r2 a1 a2 (the echo
// names the layer), or "Circle" {layer} centre r2 when the angles coincide and the radii make no ring
// (the echo leaves the layer out). An end angle beyond 360 degrees is written one turn lower: the
// handler adds the turn back, so the sweep stays the one shown.
ToolCommand ArcCommandLine(const std::string& layer, const Point& c, const Point& r1, const Point& r2, const Point& p,
                           bool shift);
