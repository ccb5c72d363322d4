#pragma once
// Linking of DXF lines, arcs and open polylines that touch end to end into closed outlines. Elements are
// chained from the open end of a chain to a free element whose start (or, reversed, end) lies within the
// tolerance in x and y; a chain that comes back to its entry point is an outline, every element of a chain
// that stays open is a path of its own. Ends are found through two hash grids (by start and by end
// points) with the tolerance as cell size; among several free elements in reach the one first in pool
// order wins, the pool running from the last read element to the first.

#include <cstdint>
#include <span>
#include <vector>

#include "converter/core/types.h"
#include "platform/base/large_memory.h"

namespace converter {

struct DxfLinkElement {
  enum class Kind : uint8_t { kLine, kArc, kPolyline };
  Kind kind = Kind::kLine;
  double sx = 0, sy = 0, ex = 0, ey = 0;  // start and end, database units
  double cx = 0, cy = 0, radius = 0;      // arc
  double start_angle = 0, end_angle = 0;  // arc, degrees as read
  std::vector<CPoint> points;             // polyline, rounded database points
  int32_t width = 0;                      // polyline
  int line = 0;                           // where it was read, for messages
};

struct DxfLinkedPath {
  const DxfLinkElement* element = nullptr;
  CPoint ends[2] = {};      // a line's two points
  std::vector<CPoint> arc;  // an arc's points
  int32_t width = 0;
  bool same_angles = false;  // an arc that starts where it ends: no path, only its warnings
  // The path's points: a line's ends, a polyline's own points or the arc's.
  std::span<const CPoint> Points() const {
    if (element->kind == DxfLinkElement::Kind::kLine) return ends;
    if (element->kind == DxfLinkElement::Kind::kPolyline) return element->points;
    return arc;
  }
};

struct DxfLinkResult {
  std::vector<std::vector<CPoint>> outlines;   // closed, coordinates truncated toward zero
  platform::LargeVector<DxfLinkedPath> paths;  // the elements of open chains
};

// `pool` in read order; `tolerance` T' in database units; `arc_resolution` in degrees (>= 1). With
// `by_scan` every search walks the whole pool (the reference of the grids, for tests).
DxfLinkResult LinkDxfElements(const std::vector<DxfLinkElement>& pool, double tolerance, int arc_resolution,
                              bool by_scan = false);

// Puts the start angle (degrees) into [0, 360) and the end angle after it by at most one turn (a whole
// turn when the two differ by whole turns), so that the sweep is the drawing's and never more than 360;
// equal angles stay equal. The angles are finite (the reader refuses others).
void ReduceDxfArcAngles(double* start, double* end);

// The points of an unlinked arc, computed in database units and truncated: every `resolution` degrees from
// the start, then the end; empty when the two angles are equal.
std::vector<CPoint> DxfArcPoints(double cx, double cy, double radius, double start, double end, int resolution);

}  // namespace converter
