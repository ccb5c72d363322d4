/*
 * Turns placements, angles and outlines into rounded integer coordinates, and reads property texts
 * token by token. Geometry is computed in double and rounded at the end through RoundHalfAway, so
 * intermediate steps lose no whole units. Points go through TransformPoint, which TransformBox
 * applies to each corner, while ArrayStepsFromPoints runs the other way and recovers unplaced
 * steps from placed points. The tokenizer keeps only a position in its text, which moves forward
 * as tokens are taken.
 */
#include "converter/core/values.h"

#include <cmath>

#include "converter/core/model.h"
#include "geometry/angles.h"

namespace converter {

int32_t RoundHalfAway(double v) { return RoundToInt32(v); }

namespace {

double RoundMicroDegree(double a) {
  double r = a * 1e6;
  r = r >= 0 ? std::floor(r + 0.5) : std::ceil(r - 0.5);
  return r / 1e6;
}

}  // namespace

double ReduceAngle(double degrees) {
  // fmod of an infinity is NaN, so non-finite input is answered with 0 first.
  if (!std::isfinite(degrees)) return 0;
  return RoundMicroDegree(std::fmod(degrees, 360.0));
}

double AngleOfVector(double x, double y) {
  // Tested before x, so the zero vector gives 0.
  if (y == 0) return x < 0 ? 180 : 0;
  if (x == 0) return y < 0 ? -90 : 90;
  return ReduceAngle(std::atan2(y, x) * 57.29577951308232);
}

CPoint TransformPoint(int32_t x, int32_t y, const CTransform& t) {
  double s, c;
  SinCosDegrees(t.angle, &s, &c);
  const double m = t.magnification;
  double px, py;
  if (t.reflection) {
    // Same formulas as below with y negated, which puts the reflection before the rotation: (10,
    // 5) reflected and turned by 90 degrees becomes (5, 10).
    px = m * (x * c + y * s);
    py = m * (x * s - y * c);
  } else {
    px = m * (x * c - y * s);
    py = m * (x * s + y * c);
  }
  return {RoundHalfAway(px + t.x), RoundHalfAway(py + t.y)};
}

CBox TransformBox(const CBox& b, const CTransform& t) {
  const CPoint p[4] = {TransformPoint(b.left, b.bottom, t), TransformPoint(b.right, b.bottom, t),
                       TransformPoint(b.right, b.top, t), TransformPoint(b.left, b.top, t)};
  // Starts as the first corner alone, because a rotation can make any corner the extreme one.
  CBox r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < 4; ++i) GrowBox(r, p[i].x, p[i].y);
  return r;
}

void ArrayStepsFromPoints(ArrayElement* a) {
  const double m = a->transform.magnification == 0 ? 1.0 : a->transform.magnification;
  const double r = a->transform.reflection ? -1.0 : 1.0;
  double s, c;
  // Turns the placed vectors back onto the array's own axes: at 90 degrees, with 3 columns and
  // points (0, 0) and (0, 300), the column step is 100. Zero magnification or counts were replaced
  // by 1 to keep the divisions defined.
  SinCosDegrees(-r * a->transform.angle, &s, &c);
  const double cols = a->columns == 0 ? 1 : a->columns;
  const double rows = a->rows == 0 ? 1 : a->rows;
  a->column_step = RoundHalfAway(((double(a->x2) - a->x1) * c / m + (double(a->y1) - a->y2) * s * r / m) / cols);
  a->row_step = RoundHalfAway(((double(a->y3) - a->y1) * c * r / m + (double(a->x3) - a->x1) * s / m) / rows);
}

bool IsCollinear(int64_t dx1, int64_t dy1, int64_t dx2, int64_t dy2) {
  // Coordinates are int32, so each step fits 33 bits and each product 66: use 128 bits.
  return (__int128)dx1 * dy2 == (__int128)dy1 * dx2;
}

void RemoveCollinearPoints(std::vector<CPoint>* points) {
  std::vector<CPoint>& p = *points;
  if (p.size() < 3) return;
  std::vector<CPoint> kept;
  kept.reserve(p.size());
  kept.push_back(p[0]);
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    // Compares with the last kept point, not the previous input point, so a whole straight run
    // shrinks to its ends.
    const CPoint& a = kept.back();
    const CPoint& b = p[i];
    const CPoint& n = p[i + 1];
    if (IsCollinear(int64_t(b.x) - a.x, int64_t(b.y) - a.y, int64_t(n.x) - b.x, int64_t(n.y) - b.y)) continue;
    kept.push_back(b);
  }
  kept.push_back(p.back());
  p = std::move(kept);
}

std::string NumberText(int64_t value) {
  // Adding 1 before negating keeps the lowest int64 from overflowing; -5 becomes 4, then 5, giving
  // "N5".
  if (value < 0) return "N" + std::to_string(-(value + 1) + uint64_t(1));
  return std::to_string(value);
}

std::vector<CPoint> BoxToPolygon(double factor, double length, double width, double cx, double cy, double dx,
                                 double dy) {
  const double l = length * factor / 2, w = width * factor / 2;
  const double x = cx * factor, y = cy * factor;
  const double corners[4][2] = {{-l, -w}, {l, -w}, {l, w}, {-l, w}};
  double s = 0, c = 1;
  // A zero direction leaves the box unrotated, its length along x.
  if (dx != 0 || dy != 0) {
    double a = std::atan2(dy, dx);
    s = std::sin(a);
    c = std::cos(a);
    // Axis directions turn exactly.
    if (dx == 0) s = dy > 0 ? 1 : -1, c = 0;
    if (dy == 0) s = 0, c = dx > 0 ? 1 : -1;
  }
  std::vector<CPoint> out;
  for (const auto& k : corners)
    out.push_back({RoundHalfAway(x + k[0] * c - k[1] * s), RoundHalfAway(y + k[0] * s + k[1] * c)});
  out.push_back(out[0]);
  return out;
}

std::vector<CPoint> CirclePoints(double diameter, double cx, double cy, int segments) {
  std::vector<CPoint> out;
  // Without this, out[0] below would read an empty vector.
  if (segments < 1) return out;
  out.reserve(size_t(segments) + 1);
  for (int k = 0; k < segments; ++k) {
    const double a = k * 2 * M_PI / segments;
    out.push_back({RoundHalfAway(cx + std::cos(a) * diameter / 2), RoundHalfAway(cy + std::sin(a) * diameter / 2)});
  }
  out.push_back(out[0]);
  return out;
}

// --- tokenizer ---

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsSingle(char c) { return c == '"' || c == '$' || c == '&' || c == ',' || c == ';' || c == '='; }

}  // namespace

void CTokenizer::SkipBlanks() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
}

bool CTokenizer::Next(std::string* token) {
  SkipBlanks();
  token->clear();
  if (pos_ >= text_.size()) return false;
  if (IsSingle(text_[pos_])) {
    token->assign(1, text_[pos_++]);
    return true;
  }
  // The first character is taken untested, so '[' can open a token: "abc[12]" gives "abc" and then
  // "[12]".
  size_t start = pos_++;
  while (pos_ < text_.size() && !IsBlank(text_[pos_]) && !IsSingle(text_[pos_]) && text_[pos_] != '[') ++pos_;
  token->assign(text_.substr(start, pos_ - start));
  return true;
}

bool CTokenizer::NextIs(std::string_view text) {
  std::string t;
  return Next(&t) && t == text;
}

std::string_view CTokenizer::Rest() {
  SkipBlanks();
  // The position never passes the end, so substr cannot throw and yields an empty view there.
  return text_.substr(pos_);
}

}  // namespace converter
