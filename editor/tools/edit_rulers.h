#pragma once
// The dimension rulers the select tool shows beside the one object it reshapes: which points of the
// object the rulers join (pure, per drag mode), which rulers a mode draws, and the drawing and erasing of
// one step's rulers on the view's window. Angles are labelled in the ruler font, whose backquote draws as
// the degree sign.

#include <array>
#include <utility>
#include <vector>

#include "editor/frame/view/ruler_drawing.h"
#include "geometry/geo_types.h"

class CCellView;
class CMouseTool;
class CObj;

// Five points around vertex i of a polygon (around its ring of distinct vertices, at least 3) or a path
// (those that exist); every point the no-point value for other kinds.
std::array<Point, 5> VertexRulerPoints(const CObj& object, int i);
// Around edge i (vertex i-1 to vertex i): mode 30 the vertices i-2 .. i+1, mode 32 i-3 .. i+2 (six
// points, the last two unused in mode 30); a path needs 3 points.
std::array<Point, 6> EdgeRulerPoints(const CObj& object, int i, int mode);

// The rulers of a drag mode over its ruler points: lengths between two of them, angles at the middle one
// of three.
struct EditRulerPlan {
  std::vector<std::pair<int, int>> lengths;
  std::vector<std::array<int, 3>> angles;
};
EditRulerPlan RulersOfMode(int mode);

// One ruler to draw, in edit-cell points: a length between a and b, or (angle) the angle at v from a to c.
struct EditRuler {
  bool angle = false;
  Point a{}, v{}, c{};
  double value = 0;  // database units for a length, degrees for an angle
};
// The rulers of a mode over its points: only those whose points all exist.
std::vector<EditRuler> PlanEditRulers(int mode, const Point* points, int count);
// The rulers of a circle handle (0 full disc .. 6 donut outer) or an ellipse handle (0..4) toward the
// pointer M; none for handle -1.
std::vector<EditRuler> CircleHandleRulers(const CObj& circle, int handle, const Point& m);
std::vector<EditRuler> EllipseHandleRulers(const CObj& ellipse, int handle);

// Draws the rulers on the tool's view window and returns the pixel box they cover.
RulerBox DrawEditRulers(const CMouseTool& tool, const std::vector<EditRuler>& rulers);
// Copies the box (grown by 5 pixels, clamped to the client area) back from the back buffer and empties it.
void EraseEditRulers(CCellView* view, RulerBox* box);
