#pragma once
// The converter's entry points into the suite's scan-line engine: polygons in, edges out, and edges
// built into closed vertex lists with every hole joined to its outer ring (as GDSII boundaries need).
// The sweep itself is the geometry library's; what is the converter's own is only how a result enters
// its model: a rectangle becomes a closed 5-point list, lists of 3 vertices or fewer after cleaning are
// dropped, and a hole that no cut could join fails the build rather than being filled.

#include <vector>

#include "geometry/bool_edge_list.h"
#include "geometry/geo_types.h"

class PolygonBuilder;

namespace converter {

// Edges of the polygons, each entered counter-clockwise (a clockwise polygon is turned round);
// consecutive repeated vertices are skipped and vertical edges never enter.
void EdgesFromPolygons(BoolEdgeList& edges, const std::vector<std::vector<Point>>& polygons);
void EdgesFromPolygon(BoolEdgeList& edges, const Point* points, size_t count);

// Builds closed, cleaned polygons from the edges (sorted in place) by the union of their winding.
// False when a hole could not be joined (`polygons` then holds nothing).
bool BuildPolygonsFromEdges(BoolEdgeList& edges, std::vector<std::vector<Point>>* polygons);
// The same with a builder the caller keeps from one build to the next.
bool BuildPolygonsFromEdges(BoolEdgeList& edges, std::vector<std::vector<Point>>* polygons,
                            PolygonBuilder& builder);

// Twice the signed area of a closed or open vertex list (positive counter-clockwise).
long double TwiceSignedArea(const std::vector<Point>& polygon);

}  // namespace converter
