#pragma once
// Relations between a rectangle and a rectangle or polygon, as the selection and pick tests need them.
// Rectangles are left, bottom, right, top with edges included; point lists are closed.

#include "geometry/geo_types.h"

class CBoundary;
class CObj;

// 3 apart; else 0 when a lies inside b (equal included); 1 when a contains b; 2 overlap.
int CompareRect(const Rect& a, const Rect& b);
// 1 for the zero rectangle (all four 0), not for the empty box.
int IsEmptyRect(const Rect& r);
// 0 for a null list or when `box` is given and r is not inside it; else all four corners of r pass the
// point-in-polygon test.
int RectInsidePolygon(const Rect& r, const Point* pts, int n, const Rect* box = nullptr);
// 0 for a null list or when `box` is given and is not inside r; 1 for n <= 0; else every point within r.
int RectContainsPoints(const Rect& r, const Point* pts, int n, const Rect* box = nullptr);
// The rectangle touches the polygon: a vertex in r, a corner of r in the polygon, or an edge meeting a
// side of r (end points included).
int RectTouchesPolygon(const Rect& r, const Point* pts, int n, const Rect* box = nullptr);
// The same on a polygon-kind object's vertices and box; 0 for null.
int RectInsideObject(const Rect& r, const CBoundary* obj);
int RectContainsObject(const Rect& r, const CBoundary* obj);
int RectTouchesObject(const Rect& r, const CBoundary* obj);
// The swap writer's order: -1 when a's measure is larger, 1 when b's, 0 when equal (larger first). The
// measure is the box's larger side, or the smaller side when a is an instance; a and b must then both be
// instances or both not (a mixed pair is no strict weak order).
int CompareObjectSize(const CObj* a, const CObj* b);
// "a before b" for std::sort: the same order as CompareObjectSize within one kind family, and still a
// strict weak order when instances and shapes are mixed (each measured by its own kind).
bool ObjectSizeBefore(const CObj* a, const CObj* b);

// The centre of a pick area (each half rounded toward zero; no overflow).
Point RectCentre(const Rect& area);
// Handle picking on a closed vertex list pts[0..n) (the last point repeating the first), measured from
// the area's centre: 3 with *index the nearest vertex inside the area; else, for the nearest edge closer
// than the centre's distance to the area's bottom-right corner, its direction class (4..7, from the
// edge's angle plus `display_angle`) with *index its end vertex; else 0.
int PickVertexHandle(const Point* pts, int n, const Rect& area, double display_angle, int* index);
// FindHandle on a closed vertex list pts[0..n): in vertex mode 2 * k + 1 for the nearest vertex k inside
// the area; else 2 * k for the nearest edge k (ending at vertex k) within half the area's width of the
// centre; 0 when none.
int FindVertexHandle(const Point* pts, int n, const Rect& area, int vertex_mode);
