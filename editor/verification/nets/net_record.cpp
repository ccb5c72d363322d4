/*
 * Empties, measures and copies a record's outline polygons; the box doesn't follow changes by
 * itself, so UpdateBox must run after the points are edited.
 */
#include "editor/verification/nets/net_record.h"

void NetRecord::Clear() {
  name.reset();
  polygons.clear();
  polygons.shrink_to_fit();
  box = kEmptyBox;
}

void NetRecord::UpdateBox() {
  box = kEmptyBox;
  for (const ShapePolygon& p : polygons)
    for (const Point& q : p) GrowBox(box, q.x, q.y);
}

// One shared empty string lets a nameless record return a reference without a temporary.
const std::string& NetRecord::Name() const {
  static const std::string kNone;
  return name ? *name : kNone;
}

std::vector<std::vector<Point>> NetRecord::CopyPolygons() const {
  std::vector<std::vector<Point>> copy;
  copy.reserve(polygons.size());
  for (const ShapePolygon& p : polygons) copy.emplace_back(p.begin(), p.end());
  return copy;
}
