#pragma once
// The distance checks: one-layer spacing (EXTERNAL), two-layer spacing, enclosure (ENCLOSE), overlap
// depth (INTERSECT) and width (WIDTH without L). One scheme serves all five: one layer's boundary edges
// go into an edge quad tree, every reference edge of the measured layer asks it for the candidates within
// the rule distance, the pair kernels keep the pairs that violate the range, and the violating pieces
// become errors and the check's output layers. The two-layer checks read relation edge files, whose
// classes choose the reference and the indexed edges.
//
// A check that fails (memory, a damaged file, an unknown range code) has logged why and set the run's
// failure mark; it answers false. An empty input layer is no failure: the empty outputs are written.

#include <cstdint>

namespace engine {

struct DistanceRule {
  uint32_t flags = 0;             // option letters as bits
  const char* options = "";       // the same as text, for the log and the report
  const char* a = nullptr;        // boundary edge files of the current work directory
  const char* b = nullptr;        // the second layer of a two-layer check
  int32_t code = 3;               // raw range code
  double limit1 = 0, limit2 = 0;  // user units
  const char* out1 = nullptr;
  const char* out2 = nullptr;
  const char* message = nullptr;  // null or empty: no errors and no report block
  double error_width = 0;         // RESOLUTION in database units (2 when 0 or less)
};

bool CheckSpacing(const DistanceRule& rule);
bool CheckExternal(const DistanceRule& rule);
bool CheckEnclosure(const DistanceRule& rule);
bool CheckIntersect(const DistanceRule& rule);
bool CheckWidth(const DistanceRule& rule);
// The one-layer checks leave out the queries of polygons that cannot give a pair: for EXT those whose
// boxes lie farther than the distance from every other polygon, for WIDTH the rectangles wider and
// higher than it. With this on, every edge is queried (the reference those must equal).
void SetQueryEveryEdge(bool on);

// The number of errors the last check wrote.
int32_t LastCheckErrorCount();

}  // namespace engine
