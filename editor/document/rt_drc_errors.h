#pragma once
// The errors of the real-time design rule check: what the check engine builds for an edit and what the
// cell document shows until the next result. The lists are small (an edit's surroundings), so each error
// owns its segments and names.
//
// An error is a set of marker segments (drawn as open two-point lines), an optional message placed at a
// point, the box of the segments, the names of the shapes whose edges made it (for dropping it when one
// of them changes), and the flags "shown" (show, hide and stepping) and "enabled".

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/geo_types.h"

struct RtDrcSegment {
  Point a;
  Point b;
};

// The message of an error. Its label is laid out when the result reaches the view: until then `laid_out`
// is false and `box` empty.
struct RtDrcMessage {
  int32_t x = 0;
  int32_t y = 0;
  std::string text;
  bool laid_out = false;
  double magnification = 0.5;  // the size the label is drawn with
  Rect box = kEmptyBox;        // the label's box at the profile's error font size
};

struct RtDrcError {
  int32_t shown = 1;
  int32_t number = -1;  // -1 while built, then the engine's running count
  int32_t enabled = 1;
  std::vector<RtDrcSegment> segments;
  bool has_message = false;
  RtDrcMessage message;
  Rect box = kEmptyBox;  // of the segments
  std::vector<std::string> names;
};

using RtDrcErrorList = std::vector<RtDrcError>;
