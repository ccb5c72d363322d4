/*
 * Check loads the first outline's sides into two lists, one as given and one turned, and runs the
 * inherited sweep over each. Classify keeps the winding in w1_ and TestOverlap compares edges of
 * one column; both only add bits to flags_, which Fails reads after each run.
 */
#include "geometry/polygon_checker.h"

int PolygonChecker::Check(const BoolOutlineList& objects, int allowTouch) {
  flags_ = 0;
  if (objects.empty() || !objects[0]) return 1;
  const BoolOutline& o = *objects[0];
  if (o.kind == kOutlineRectangle) return 0;
  if (o.kind == kOutlineLabel || o.kind == kOutlineInstance || !o.points || o.count < 2) return 0;
  bool ccw = IsPointListCounterClockwise(o.points, o.count);
  first_.Clear(0);
  second_.Clear(0);
  // An unclosed list is checked as closed, as the engine reads it.
  const bool closed = o.points[o.count - 1] == o.points[0];
  const int edges = closed ? o.count - 1 : o.count;
  // Each side gives at most one edge to each list: room for all at once spares the growth copies.
  first_.ReserveHint(edges);
  second_.ReserveHint(edges);
  for (int i = 0; i < edges; ++i) {
    Point a = o.points[i], b = o.points[(i + 1) % o.count];
    // A clockwise outline is walked backwards so that its inside counts +1; at -1 Classify would
    // set flag 1.
    if (!ccw) std::swap(a, b);
    if (a.x == b.x && a.y == b.y) continue;
    if (a.x != b.x) first_.AddEdge(a.x, a.y, b.x, b.y);
    // (x, y) becomes (-y, x), which keeps the orientation: the vertical side (5,0) to (5,10) turns
    // into a horizontal one at height 5.
    if (a.y != b.y) second_.AddEdge(-static_cast<double>(a.y), a.x, -static_cast<double>(b.y), b.x);
  }
  SortEdges(first_, 1);
  SortEdges(second_, 1);
  SetOperation(0);
  output_ = nullptr;
  w1_ = 0;
  SetOperands(&first_, nullptr);
  Run();
  first_.Reset();
  if (Fails(allowTouch)) {
    second_.Reset();
    return 1;
  }
  SetOperands(&second_, nullptr);
  Run();
  second_.Reset();
  return Fails(allowTouch) ? 1 : 0;
}

void PolygonChecker::Classify(SweepNode* node, double x) {
  SweepEdge* e = node->edge;
  int d = e->direction == 1 ? 1 : -1;
  if (e->startsHere) {
    w1_ += d;
    TestOverlap(node, x);
  } else if (e->x2 <= x) {
    node->edge = nullptr;
    e->node = nullptr;
    FreeRecord(e);
  } else {
    // An edge passing through is cut at this column and counted as if it started here.
    w1_ += d;
    double y = ColumnY(e);
    e->x1 = x;
    e->y1 = y;
    e->startsHere = 1;
    TestOverlap(node, x);
  }
  if (w1_ < 0 || w1_ > 1) flags_ |= 1;
}

void PolygonChecker::TestOverlap(SweepNode* node, double x) {
  SweepEdge* e = node->edge;
  double y = ColumnY(e);
  for (SweepNode* n = node->next; n; n = n->next) {
    SweepEdge* o = n->edge;
    if (!o) continue;
    double oy = ColumnY(o);
    if (oy > y) break;
    // Equal height alone is only a meeting point; with equal slope, and the other edge going on
    // past x, they share a stretch.
    if (oy == y && o->slope == e->slope && o->x2 != x) flags_ |= 4;
  }
}
