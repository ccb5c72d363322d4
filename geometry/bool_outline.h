#pragma once
// Plain outlines the boolean engine reads and the objects the polygon builder writes, so that geometry
// stays free of the layout database: the database adapts its objects to these views.

#include <cstdint>
#include <vector>

#include "geometry/geo_types.h"

// Kind codes as the layout objects use them.
enum BoolOutlineKind : int {
  kOutlineRectangle = 1,  // the box is the geometry
  kOutlinePolygon = 2,    // polygons, circles, arcs, donuts, ellipses: closed vertex list
  kOutlinePath = 4,       // the path's closed outline
  kOutlineLabel = 8,      // no outline: adds no edges
  kOutlineInstance = 16,  // no outline: adds no edges
};

// One object's outline. For kinds other than rectangle, `points` holds `count` points of a closed list
// (last = first), int32 database units; the view does not own them.
struct BoolOutline {
  int kind = kOutlinePolygon;
  Rect box;
  const Point* points = nullptr;
  int32_t count = 0;
  int32_t group = 0;  // group number, 0 = none
};

using BoolOutlineList = std::vector<const BoolOutline*>;

// An object made by the polygon builder: a rectangle (kind 1, geometry = box, no points) or a polygon
// (kind 2, closed vertex list). Id -1 until a cell numbers it.
struct BuiltObject {
  int kind = kOutlinePolygon;
  int layer = 0;
  int datatype = 0;
  int32_t group = 0;
  int32_t id = -1;
  Rect box;
  std::vector<Point> points;
};

// Read-only settings the engine consults (the profile store in the editor, a map in tests). Must be
// safe to call from the thread running the engine.
class BoolSettings {
 public:
  virtual ~BoolSettings() = default;
  virtual int GetProfileInt(const char* section, const char* key, int fallback) const = 0;
};
