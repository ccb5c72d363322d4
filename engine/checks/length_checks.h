#pragma once
// The edge length checks: LENGTH and WIDTH by length (WIDTH with option L). Both select the edges of a
// layer's boundary edge file whose length falls in the rule's range and store them as the output layer;
// WIDTH by length also offers the selection ranges, which keep whole polygons. Squared lengths are
// compared with the squared limit rounded to one decimal; the "or equal" forms allow 0.1 square
// database units.

#include <cstdint>

namespace engine {

// Does an edge of squared length l2 fall in range `kind` (3 to 9) with thresholds t1, t2 (squared, in
// database units)?
bool LengthSelected(int kind, double l2, double t1, double t2);
// limit x limit x 1000000, rounded to one decimal.
double SquaredLimit(double limit);

// False after a logged failure (the failure mark set), also for a range code the check does not know.
bool CheckLength(const char* layer, int32_t code, double limit1, double limit2, const char* output,
                 const char* message);
bool CheckWidthByLength(uint32_t flags, const char* options, const char* layer, int32_t code, double limit1,
                        double limit2, const char* output, const char* message);

}  // namespace engine
