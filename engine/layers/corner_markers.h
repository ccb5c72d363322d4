#pragma once
// CORNER (marker quadrilaterals inside and/or outside the selected corners of a layer's merged
// polygons) and the ANGLE markers (a triangle at every vertex of an angle class), two members of the
// boundary walk that mark vertices instead of moving boundaries.

#include <cstdint>
#include <string>

#include "engine/layers/boundary_walk.h"

namespace engine {

// Mode 1 right angles, 2 also multiples of 45 degrees, 3 every corner; relation bits 1 INSIDE,
// 2 OUTSIDE, 4 INNER, 8 OUTER; `size` in user units. Logs the header lines and the count line.
bool CornerLayer(int32_t mode, int32_t relations, const char* source, const char* target, double size);
bool CornerLayerEdges(int32_t mode, int32_t relations, const char* source, const char* target, int32_t size);
// The relation words of the bits set, in the order INSIDE, OUTSIDE, INNER, OUTER, joined by " AND ".
std::string CornerRelationText(int32_t relations);
// The CORNER vertex kernel: the selected markers of corner C, appended to the process's queue.
void EmitCornerMarkers(const WalkPoint& p, const WalkPoint& c, const WalkPoint& n);
// The point at signed distance d beside both edges of corner C (mean direction b, incoming a_in).
WalkPoint MiterPoint(const WalkPoint& c, double b, double a_in, double d);
// Class 1: within 1e-6 of pi/2 or 3pi/2; class 2: also of the odd multiples of pi/4.
bool IsCornerAngleClass(double angle, int32_t angle_class);

// The ANGLE vertex kernel: the marker triangle of a vertex of the process's class, with the error when
// errors are written.
void EmitAngleMarker(const WalkPoint& p, const WalkPoint& c, const WalkPoint& n);
// Whether the vertex angle `a` (region side, [0, 2 pi)) belongs to ANGLE class 1 to 7.
bool IsAngleClassVertex(double a, int32_t angle_class);
// The ANGLE check: marker triangles of the class's vertices into the output layer (markers 2 x
// RESOLUTION, else 200 database units). A message asks for error reports.
bool CheckAngle(const char* input, const char* output, int32_t mode, const char* message);

}  // namespace engine
