#pragma once
// Plain value types of the converter's cell database, in database units of one nanometre. Points and
// boxes are the suite's geometry types.

#include <cstdint>

#include "geometry/geo_types.h"

namespace converter {

using CPoint = ::Point;
using CBox = ::Rect;  // left, bottom, right, top; inclusive

// Placement of texts, instances and arrays: reflection about the x axis first, then rotation by `angle`
// degrees counter-clockwise and magnification, then the move to the origin.
struct CTransform {
  double magnification = 1.0;
  uint8_t reflection = 0;  // 1 = reflected
  double angle = 0.0;
  int32_t x = 0, y = 0;
  bool operator==(const CTransform&) const = default;
};

}  // namespace converter
