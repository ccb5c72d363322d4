#pragma once
// The copies of the polar (circular) and along-the-guide repeats, touching no cell: free objects (id
// -1, selected) the caller owns. The Repeat dialog's preview draws them; the document operations that
// add them with an undo step build them here too.
//
// Copies that turn have their rectangles made polygons and their arc and ellipse angles carried along;
// the base point is the point of the repeated objects' box that lands on each placement (0 centre,
// 1 left bottom, 2 bottom, 3 right bottom, 4 right, 5 right top, 6 top, 7 left top, 8 left), snapped
// with the caller's grid.

#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/geo_types.h"

class CObj;

// How the caller snaps and how wide an arc's centre marker is (database units, each side).
struct CRepeatContext {
  std::function<int32_t(int32_t)> snap_x, snap_y;  // null: unchanged
  int32_t arc_marker = 0;
};

// Copies on a circle: centre and radius in database units, angles in degrees; mode 0 spreads `total`
// copies over the range (a full circle without its end), mode 1 steps by `angle_between`.
struct CRepeatPolarSpec {
  int32_t centre_x = 0, centre_y = 0, radius = 0;
  double start = 0, end = 0;
  int mode = 0;
  double angle_between = 0;
  int total = 1;
  int rotate = 0;
  int base_point = 0;
};

// Copies along the last object (the guide): mode 0 `total` placements, mode 1 every `distance`
// database units; with `rotate` each copy turns with the guide's direction.
struct CRepeatAlongSpec {
  int mode = 0;
  int total = 1;
  int32_t distance = 0;
  int rotate = 0;
  int base_point = 0;
};

// Results: 1 with the copies appended; 0 when the spec places nothing (silently), or after the message
// for more than `max_copies` copies ("Creating objects more than %d.\n\nCANNOT PREVIEW IT!!!", a
// message box) or a copy beyond the layout area ("ERROR>\tCell boundary limitation exceed detected.").
int BuildRepeatPolar(const std::vector<CObj*>& objects, const CRepeatPolarSpec& spec, const CRepeatContext& context,
                     int64_t max_copies, std::vector<CObj*>* out);
// `objects`' last one is the guide; the others are repeated. `too_few` (may be null) is set when the
// guide gives no placement at that distance, or a total spread closer than one database unit.
int BuildRepeatAlong(const std::vector<CObj*>& objects, const CRepeatAlongSpec& spec, const CRepeatContext& context,
                     int64_t max_copies, std::vector<CObj*>* out, bool* too_few = nullptr);

// The base point of the objects' box (arcs widened by the marker); with `arc_centre` a lone arc gives
// its centre for the middle coordinates.
Point RepeatBasePoint(const std::vector<CObj*>& objects, int base_point, const CRepeatContext& context,
                      bool arc_centre);
