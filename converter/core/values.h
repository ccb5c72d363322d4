#pragma once
// The converter's small value routines: rounding, angles and placements, collinear points, the CIF box
// and circle point builders, number text and the tokenizer of property texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/core/types.h"

namespace converter {

struct ArrayElement;

// Half away from zero, saturated to int32.
int32_t RoundHalfAway(double v);
// The angle reduced by the floating-point remainder to (-360, 360), sign of the dividend kept, and rounded
// to 0.000001 degree (halves away from zero).
double ReduceAngle(double degrees);
// Direction of (x, y) in degrees: exact on the axes, else atan2 reduced and rounded as ReduceAngle.
double AngleOfVector(double x, double y);
CPoint TransformPoint(int32_t x, int32_t y, const CTransform& t);
// The box of the four transformed corners.
CBox TransformBox(const CBox& box, const CTransform& t);
// Column and row steps from the array's three points, magnification, reflection and angle.
void ArrayStepsFromPoints(ArrayElement* array);
// True when the two steps lie on one line: exact integer cross product (a zero step and a reversal count).
bool IsCollinear(int64_t dx1, int64_t dy1, int64_t dx2, int64_t dy2);
// Keeps the first and the last point; drops every point collinear with the kept point before it and the
// next point. Fewer than three points: unchanged.
void RemoveCollinearPoints(std::vector<CPoint>* points);
// Decimal digits; a negative value gets "N" in place of the minus sign.
std::string NumberText(int64_t value);
// The CIF box command's closed 5-point polygon (length along the direction, width across it, scaled).
std::vector<CPoint> BoxToPolygon(double factor, double length, double width, double cx, double cy, double dx,
                                 double dy);
// `segments` points around the circle of `diameter` and the first one again.
std::vector<CPoint> CirclePoints(double diameter, double cx, double cy, int segments);

// Tokens of a property text: runs up to a blank (space, tab, line feed); '"', '$', '&', ',', ';' and
// '=' are tokens of their own and end a longer token; '[' may begin a token and ends a longer one.
class CTokenizer {
 public:
  explicit CTokenizer(std::string_view text) : text_(text) {}
  // False at the end of the text.
  bool Next(std::string* token);
  // The next token equals `text` exactly (consumed either way).
  bool NextIs(std::string_view text);
  // The rest of the text after the blanks, without consuming it.
  std::string_view Rest();

 private:
  void SkipBlanks();
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace converter
