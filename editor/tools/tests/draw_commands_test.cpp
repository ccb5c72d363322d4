/*
 * Pins the exact text built for a finished drawing gesture: the command to run and the line echoed
 * in the command window. Coordinates go in as integers and come out divided by 1000, so 4500 is
 * written 4.5. The table covers the shapes and their optional parts, while the second test covers
 * the length limit that cuts a path's echo but leaves its command whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tools/draw_commands.h"

namespace {

// Each gesture's command line as typed, and its echo.
TEST(DrawCommands, CommandLinesAndEchoes) {
  struct Case {
    const char* name;
    ToolCommand line;
    const char* command;
    const char* echo;
  };
  const BooleanToolKind& cutout = *FindBooleanToolKind(19);
  const BooleanToolKind& add_poly = *FindBooleanToolKind(20);
  // The outline is passed in already closed, so its first vertex is written again at the end.
  const std::vector<Point> triangle{{0, 0}, {10000, 0}, {10000, 5000}, {0, 0}};
  const std::vector<Point> wire{{0, 0}, {5000, 5000}, {10000, 0}};
  // The active field decides how many numbers precede the layer: none by default, width and type
  // at 2, and both extensions as well at 4, which gives 0.5 1 0.25 1.
  CPathOverrides none, width_type;
  width_type.active = 2;
  width_type.width = 500;
  width_type.type = 1;
  CPathOverrides all = width_type;
  all.active = 4;
  all.begin_extension = 250;
  all.end_extension = 1000;
  // Rectangles are written left,top right,bottom, so {1000, 2000, 4500, 5000} becomes 1,5 4.5,2.
  // The echo is not a copy of the command: rectangle, ellipse and circle echoes drop the layer,
  // and polygon and path echoes show an empty layer as a second space.
  const Case cases[] = {
      {"rectangle", RectangleCommandLine("poly", {1000, 2000, 4500, 5000}), "Rectangle poly 1,5 4.5,2",
       "Command>  Rectangle 1,5 4.5,2\r\n"},
      {"rectangle negative", RectangleCommandLine("", {-250, -1000, 0, 1500}), "Rectangle -0.25,1.5 0,-1",
       "Command>  Rectangle -0.25,1.5 0,-1\r\n"},
      {"cut-out rectangle", BooleanRectangleCommandLine(cutout, {0, 0, 3000, 2000}), "CutOutRectangle 0,2 3,0",
       "Command>  CutoutRectangle 0,2 3,0\r\n"},
      {"polygon", PolygonCommandLine("metal1", triangle), "Polygon metal1 0,0 10,0 10,5 0,0",
       "Command>  Polygon metal1 0,0 10,0 10,5 0,0\r\n"},
      {"polygon without layer name", PolygonCommandLine("", triangle), "Polygon 0,0 10,0 10,5 0,0",
       "Command>  Polygon  0,0 10,0 10,5 0,0\r\n"},
      {"add polygon", BooleanPolygonCommandLine(add_poly, triangle), "AddPoly 0,0 10,0 10,5 0,0",
       "Command>  AddPoly  0,0 10,0 10,5 0,0\r\n"},
      {"path", PathCommandLine(none, "metal1", wire), "Path metal1 0,0 5,5 10,0",
       "Command>  Path metal1 0,0 5,5 10,0\r\n"},
      {"path width and type", PathCommandLine(width_type, "metal1", wire), "Path 0.5 1 metal1 0,0 5,5 10,0",
       "Command>  Path 0.5 1 metal1 0,0 5,5 10,0\r\n"},
      {"path all parameters", PathCommandLine(all, "", wire), "Path 0.5 1 0.25 1 0,0 5,5 10,0",
       "Command>  Path 0.5 1 0.25 1  0,0 5,5 10,0\r\n"},
      {"ellipse", EllipseCommandLine("L", {0, 0, 3000, 2000}, {1500, 1000}), "Ellipse L 1.5,1 1.5 1",
       "Command>  Ellipse 1.5,1 1.5 1\r\n"},
      {"circle", EllipseCommandLine("L", {-5000, -5000, 5000, 5000}, {0, 0}), "Circle L 0,0 5",
       "Command>  Circle 0,0 5\r\n"},
      {"arc", ArcCommandLine("L", {0, 0}, {1000, 0}, {2000, 0}, {0, 2000}, false), "Arc L 0,0 1 2 0 90",
       "Command>  Arc L 0,0 1 2 0 90\r\n"},
      {"donut", ArcCommandLine("L", {0, 0}, {1000, 0}, {2000, 0}, {2000, 0}, false), "Arc L 0,0 1 2 0 0",
       "Command>  Arc L 0,0 1 2 0 0\r\n"},
      {"circle from centre", ArcCommandLine("L", {0, 0}, {0, 0}, {2000, 0}, {2000, 0}, false), "Circle L 0,0 2",
       "Command>  Circle 0,0 2\r\n"},
      {"circle of equal radii", ArcCommandLine("L", {0, 0}, {2000, 0}, {2000, 0}, {2000, 0}, false),
       "Circle L 0,0 2", "Command>  Circle 0,0 2\r\n"},
      // 315 degrees plus a Shift-rounded 90: the end angle is written one turn lower.
      {"arc past a turn", ArcCommandLine("", {0, 0}, {1000, 0}, {2000, -2000}, {1879, 684}, true),
       "Arc 0,0 1 2.828 315 45", "Command>  Arc 0,0 1 2.828 315 45\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line.command.ToText(), c.command) << c.name;
    EXPECT_EQ(c.line.echo, c.echo) << c.name;
  }
}

TEST(DrawCommands, LongPathEchoStopsButCommandCarriesAll) {
  std::vector<Point> vertices;
  for (int i = 0; i < 400; ++i) vertices.push_back(Point{i * 12345, (i % 7) * 6789});
  const ToolCommand line = PathCommandLine(CPathOverrides{}, "metal1", vertices);
  // The layer is argument 0, so the 400 vertices are arguments 1 to 400.
  EXPECT_EQ(line.command.GetArgCount(), 401);
  const std::string last = " ... " + line.command.GetArg(400) + "\r\n";
  // This has to end the test on failure: with a shorter echo the unsigned subtraction below would
  // wrap and substr would throw.
  ASSERT_GT(line.echo.size(), last.size());
  EXPECT_EQ(line.echo.substr(line.echo.size() - last.size()), last);
  // What remains is the text of the points before the dots. It may pass the limit by the one point
  // that crosses it, here at most 16 characters with its leading space.
  const size_t points = line.echo.size() - std::string("Command>  Path metal1").size() - last.size();
  EXPECT_GE(points, kPathEchoLimit);
  EXPECT_LT(points, kPathEchoLimit + 30);
  // One vertex past a short list is written in full.
  const ToolCommand two = PathCommandLine(CPathOverrides{}, "m", {{0, 0}, {1000, 0}});
  EXPECT_EQ(two.echo, "Command>  Path m 0,0 1,0\r\n");
}

}  // namespace
