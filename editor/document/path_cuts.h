#pragma once
// Cuts of paths along their centre line: the line is split at every crossing with a rectangle's sides or
// a polygon's edges, each piece is a path of its own with the source's width, layer and datatype, and a
// per-operation rule keeps the pieces that survive (minus: outside; and: inside; cutout: all, the inside
// ones selected). The boolean engine would turn a cut path into polygons; these keep paths.
//
// Pieces are cut from a copy whose end extensions were folded into the centre line: flush, half-width
// and custom ends (types 0, 2, 4) give flush pieces (type 0) that add up to the source's outline; round
// paths (type 1) give round pieces. The functions touch no cell; the pieces belong to the caller.

#include <vector>

#include "geometry/geo_types.h"

class CPath;

// E moved away from N by d (rounded half away from zero).
Point ExtendEndPoint(const Point& n, const Point& e, double d);
// Types 2 and 4: the ends moved out by their extensions; then every type becomes 0. False for null.
bool FoldPathExtensions(CPath* path);
// The crossings of P-Q with the rectangle's sides (bottom, right, top, left) or the closed polygon's
// edges, without duplicates, nearest to P first (rounded distance; ties keep the order found). True when
// there is at least one.
bool RectCrossings(const Point& p, const Point& q, const Rect& r, std::vector<Point>* out);
bool PolygonCrossings(const Point& p, const Point& q, const Point* pts, int n, std::vector<Point>* out);
// The pieces of the path split at the rectangle or the closed polygon (the uncut folded copy when the
// centre line crosses nothing). The polygon form marks each piece's vertices: 1 for its ends and for
// points inside or on the polygon. False without path.
bool SplitPathAtRect(const CPath& path, const Rect& r, std::vector<CPath*>* pieces);
bool SplitPathAtPolygon(const CPath& path, const Point* pts, int n, std::vector<CPath*>* pieces);
// The surviving pieces (selected, or for the cutout's outside pieces unselected) appended to `out`;
// false when the split fails (nothing appended then). Polygons are closed point lists.
bool PathMinusRect(const CPath& path, const Rect& r, std::vector<CPath*>* out);
bool PathAndRect(const CPath& path, const Rect& r, std::vector<CPath*>* out);
bool PathCutoutRect(const CPath& path, const Rect& r, std::vector<CPath*>* out);
bool PathMinusPolygon(const CPath& path, const Point* pts, int n, std::vector<CPath*>* out);
bool PathAndPolygon(const CPath& path, const Point* pts, int n, std::vector<CPath*>* out);
bool PathCutoutPolygon(const CPath& path, const Point* pts, int n, std::vector<CPath*>* out);
