#pragma once
// The vertex walk of a window stretch: which points of a point list lie in the window and move, and,
// for the stretching variant, where the list's segments cross the window's boundary, so that a fixed
// and a moving copy of each crossing join the carried part to the part that stays. One walk serves the
// tools' previews and the document's stretch, so a typed line does what a drag showed.
//
// The window is left, bottom, right, top with its boundary inside. A closed list repeats its first
// point last and stays closed (the first and last points are walked alike). Pure: no allocation beyond
// the output vectors.

#include <cstdint>
#include <vector>

#include "geometry/geo_types.h"

struct StretchWalk {
  std::vector<Point> points;         // the new point list
  std::vector<int> moving;           // indices into points of the points that move
  std::vector<Point> old_positions;  // each moving point before the displacement, in moving's order
  bool affected = false;             // a point lies in the window or a crossing was inserted
};

// Walks pts[0 .. n-1]. With insert_crossings (WindowStretch) a segment entering or leaving the window
// gets a fixed and a moving point at its crossing, and one passing through it gets four (the crossing
// nearer the segment's first point first); without it (WindowVerticesStretch) only the points inside
// move. A crossing found on two sides (a window corner) counts once; a moving point equal to the moving
// point before it (a vertex on the boundary) is not repeated.
void WalkStretchPoints(const Rect& window, const Point* pts, int n, bool insert_crossings, StretchWalk* out);

// The walk's points with every moving point at its old position plus (dx, dy), written into `points`
// (resized to the walk's size).
void DisplaceStretchPoints(const StretchWalk& walk, int32_t dx, int32_t dy, std::vector<Point>* points);
