#pragma once
// The vertex list of a rectangle, polygon or path as the Edit Vertices text shows it, and that text read
// back. Qt-free: the text dialog and the tests share it.
//
// Text form: points "x,y" in micrometres, written "%.3lf,%.3lf  " (two blanks after every point). When
// read, points are separated by white space (blanks, tabs, line breaks) and x from y by one comma with
// optional white space around it; each coordinate is one number of the form [sign] digits [. digits]
// [e|E [sign] digits] (a point alone or digits alone on either side of it), read in the C locale; hex,
// "inf" and "nan" are not numbers here. A coordinate beyond +-1,000,000 um (1,000,000,000 database
// units) is refused where it stands.

#include <string>
#include <string_view>
#include <vector>

#include "geometry/geo_types.h"

class CObj;

// The largest coordinate the text accepts, in database units.
inline constexpr int64_t kVertexTextLimit = 1000000000;

// Appends the object's vertices: a rectangle's five points (left, top), (left, bottom), (right, bottom),
// (right, top), (left, top); a polygon's vertices with the closing one; a path's centre points; nothing
// for other kinds.
void LoadVertices(const CObj& object, std::vector<Point>* out);
// The points as text, "%.3lf,%.3lf  " each, in micrometres.
std::string FormatVertexText(const std::vector<Point>& points);
// Reads `text` (white space at both ends ignored) into `out` (database units, each rounded half away
// from zero). -1 when the whole text reads as points; otherwise the offset, counted in the text without
// its leading white space, where the bad part begins: just after the last token read well (0 when
// none). `out` holds the points read before the error.
int ParseCoordinates(std::string_view text, std::vector<Point>* out);
