#pragma once
// The geometry of DXF polylines and multilines: the kind of a polyline (polygon, path, varying width,
// arcs), the outline of a varying-width polyline, the points of a polyline with bulges, and the lines of
// a multiline offset from its vertices. Points are in database units; callers scale and check them.

#include <cstdint>
#include <vector>

#include "converter/core/types.h"

namespace converter {

struct DxfVertex {
  double x = 0, y = 0;  // database units, rounded
  double start_width = 0, end_width = 0;  // DXF units
  double bulge = 0;
};

// 1 polygon, 2 path, 3 varying width, 4 arcs.
int DxfPolylineKind(const std::vector<DxfVertex>& v, int flags, bool has_bulge);

// The closed outline of a varying-width polyline; `scale` is S (database units per DXF unit).
std::vector<CPoint> DxfVaryingWidthOutline(const std::vector<DxfVertex>& v, double scale);

// The points of a polyline with bulges (arcs every `resolution` degrees); `closed` runs the last vertex's
// arc back to the first. Not closed again here.
std::vector<CPoint> DxfBulgePoints(const std::vector<DxfVertex>& v, bool closed, int resolution);

// `p` turned counter-clockwise by `angle` radians about `centre`.
void RotateDxfPoint(double angle, double cx, double cy, double* x, double* y);

// One line of a multiline: the vertices (DXF units) shifted by `offset` (DXF units) to the left of their
// direction, the first and last ends cut at the style's start and end angles (radians).
std::vector<std::pair<double, double>> DxfMlineLine(const std::vector<std::pair<double, double>>& vertices,
                                                    double offset, double start_angle, double end_angle);

}  // namespace converter
