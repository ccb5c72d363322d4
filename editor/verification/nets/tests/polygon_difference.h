#pragma once
// The areas of the two differences of two polygon lists, through geometry's booleans, for tests that
// compare a traced net with the extractor's polygons of the same net.

#include <utility>
#include <vector>

#include "geometry/bool_outline.h"
#include "geometry/boolean_engine.h"

namespace net_testing {

// The area inside result edges: below a direction-2 edge and above a direction-1 edge.
inline double EdgeArea(const BoolEdgeList& edges) {
  double area = 0;
  for (int i = 0; i < edges.GetSize(); ++i) {
    const BoolEdge& e = *edges.GetAt(i);
    const double strip = (e.x2 - e.x1) * (e.y1 + e.y2) / 2;
    area += e.direction == 2 ? strip : -strip;
  }
  return area;
}

// Any list of point sequences with data() and size().
template <class Polygons>
BoolOutlineList Outlines(const Polygons& polygons, std::vector<BoolOutline>* store) {
  store->clear();
  store->reserve(polygons.size());
  BoolOutlineList list;
  for (const auto& p : polygons) {
    BoolOutline o;
    o.kind = kOutlinePolygon;
    o.points = p.data();
    o.count = int32_t(p.size());
    o.box = kEmptyBox;
    for (const Point& q : p) GrowBox(o.box, q.x, q.y);
    store->push_back(o);
  }
  for (const BoolOutline& o : *store) list.push_back(&o);
  return list;
}

// The areas of a - b and b - a.
template <class A, class B>
std::pair<double, double> Differences(const A& a, const B& b) {
  std::vector<BoolOutline> sa, sb;
  const BoolOutlineList la = Outlines(a, &sa), lb = Outlines(b, &sb);
  BooleanOperator engine;
  BoolEdgeList ab, ba;
  engine.Subtract(la, lb, ab);
  BooleanOperator other;
  other.Subtract(lb, la, ba);
  return {EdgeArea(ab), EdgeArea(ba)};
}

}  // namespace net_testing
