#pragma once
// Placement arithmetic shared by the cell reader, the expansion, the hierarchical run and the error
// output: building and composing placements, array element offsets, transforming points, boxes and edge
// records with the one rounding rule (half away from zero), and two point-list tests. A double that does
// not round to a 32-bit coordinate is refused: the functions that produce coordinates say so with false,
// log the value and mark the run failed.

#include <cstdint>

#include "engine/layers/edge_record.h"
#include "engine/layers/layout_records.h"

namespace engine {

// r(v): the integer part of v + 0.5 for v > 0, of v - 0.5 otherwise, as a double.
double RoundHalfAway(double v);
// r(v) as a coordinate; false when it lies outside the 32-bit range (nothing logged).
bool RoundToCoordinate(double v, int32_t* out);

// Sine and cosine with the exact pairs of the multiples of 45 degrees the engine relies on.
void AngleSinCos(double angle, double* sine, double* cosine);
void BuildPlacementMatrix(PlacementRecord* placement);
void InitIdentityPlacement(PlacementRecord* placement);
// Replaces the child by child-then-parent. False when either is null or the offset leaves 32 bits.
bool ComposePlacement(PlacementRecord* child, const PlacementRecord* parent);

struct ArrayDisplacement {
  double dx_per_column, dx_per_row, dy_per_column, dy_per_row;
};
ArrayDisplacement PlacementMatrixTerms(const PlacementRecord* placement, int32_t column_step, int32_t row_step);
// Offset of element (column i, row j) of an array whose own offset is (x, y).
bool ArrayElementOffset(const ArrayDisplacement& terms, int32_t i, int32_t j, int32_t x, int32_t y,
                        int32_t* out_x, int32_t* out_y);

// One transformed coordinate, rounded; a value beyond 32 bits is logged and saturated.
int32_t TransformX(int32_t x, int32_t y, const double* m);
int32_t TransformY(int32_t x, int32_t y, const double* m);
bool TransformPoint(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y, const double* m);
// In place; false at the first point that leaves 32 bits (the earlier ones are transformed).
bool TransformPointArrays(int32_t count, int32_t* x, int32_t* y, const double* m);
// Places point lists under one matrix to the values and with the failures of TransformPointArrays, into
// arrays of their own. A matrix whose terms are -1, 0 or 1 and whose offsets are whole numbers (any
// placement without magnification at a multiple of 90 degrees) moves a point exactly as whole-number
// arithmetic does, so such a placement takes no rounding; the expansion places millions of points so.
class CPointPlacer {
 public:
  // Null: the points as they are.
  explicit CPointPlacer(const double* m);
  // The n points into out_x and out_y (which may be x and y); false when one leaves 32 bits (logged, the
  // run marked failed, as TransformPointArrays leaves them).
  bool Place(int32_t n, const int32_t* x, const int32_t* y, int32_t* out_x, int32_t* out_y) const;
  bool WholeNumbers() const { return whole_; }

 private:
  const double* m_;
  bool whole_ = false;
  bool shift_ = false;  // whole and only moving the points
  int64_t xx_ = 0, xy_ = 0, yx_ = 0, yy_ = 0, dx_ = 0, dy_ = 0;
};
// The bounding box of the four transformed corners.
bool TransformBox(const int32_t box[4], int32_t out[4], const double* m);
// Rounds both ends, transforms them and gives the start point first (the second end for direction 2).
bool TransformEdgeEnds(const EdgeRecord& edge, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2,
                       const double* m);

struct QuadRecord {
  double x[4];
  double y[4];
};
bool TransformEdgeRecord(const QuadRecord& in, QuadRecord* out, const double* m);

// True when the placement mirrors the plane (exact whatever the size of the offsets).
bool PlacementReversesOrientation(const double* m);
// True when the closed point list (last point equal to the first) runs counter-clockwise; exact.
bool IsPointListCounterClockwise(int32_t count, const int32_t* x, const int32_t* y);
void RemoveRepeatedPoints(int32_t* count, int32_t* x, int32_t* y);
// 0 when a d - b c is positive, 1 when negative, 2 when zero; exact for integral values.
int CrossProductSign(double a, double b, double c, double d);

}  // namespace engine
