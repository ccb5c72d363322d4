/*
 * Turns the corner points of a drawing object into editable text and parses such text back into
 * points, stopping at the first bad token. Coordinates are integer database units in memory and
 * micrometres in text, a factor of 1000 between them. The parser splits the text at commas and
 * white space and hands each token to a reader that checks its form and range before rounding.
 * Points are appended to the caller's vector without clearing it, so a caller that reuses one has
 * to empty it first.
 */
#include "editor/tools/vertex_text.h"

#include <cmath>
#include <cstdio>

#include "editor/database/boundary.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "platform/base/text.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole token is one number of the text's form.
bool IsNumberForm(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "+" fail here.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

// A coordinate token in database units; false when it is not a number or lies beyond the limit.
bool ReadCoordinate(std::string_view token, int32_t* out) {
  const std::string_view t = Trim(token);
  if (!IsNumberForm(t)) return false;
  const std::optional<double> um = platform::ParseDouble(t);
  if (!um) return false;
  const double units = *um * 1000.0;
  // The range is tested before rounding because the limit fits in an int32_t while larger input
  // might not: 1000000 um is still taken, 3000000 um would be 3,000,000,000 units and is refused.
  if (!std::isfinite(units) || std::fabs(units) > double(kVertexTextLimit)) return false;
  *out = RoundToInt32(units);
  return true;
}

}  // namespace

void LoadVertices(const CObj& object, std::vector<Point>* out) {
  const int kind = object.GetKind();
  if (kind == kKindBox) {
    const Rect& b = object.GetBox();
    // This order goes down the left side first, unlike the corner numbering of CVertexDeleteTool:
    // index 1 is left-bottom here and right-top there.
    for (const Point& p : {Point{b.left, b.top}, Point{b.left, b.bottom}, Point{b.right, b.bottom},
                           Point{b.right, b.top}, Point{b.left, b.top}})
      out->push_back(p);
  } else if (kind == kKindBoundary) {
    const auto& polygon = static_cast<const CBoundary&>(object);
    out->insert(out->end(), polygon.GetVertices(), polygon.GetVertices() + polygon.GetVertexCount());
  } else if (kind == kKindPath) {
    const auto& path = static_cast<const CPath&>(object);
    out->insert(out->end(), path.GetVertices(), path.GetVertices() + path.GetVertexCount());
  }
}

std::string FormatVertexText(const std::vector<Point>& points) {
  std::string text;
  text.reserve(points.size() * 20);
  char buffer[80];
  for (const Point& p : points) {
    std::snprintf(buffer, sizeof buffer, "%.3lf,%.3lf  ", p.x * 0.001, p.y * 0.001);
    text += buffer;
  }
  return text;
}

int ParseCoordinates(std::string_view text, std::vector<Point>* out) {
  const std::string_view t = Trim(text);
  const size_t n = t.size();
  size_t i = 0;
  // The end of the last token read well; and whether the last one was a point's y.
  size_t good = 0;
  bool complete = false;
  for (;;) {
    while (i < n && t[i] == ',') ++i;
    if (i >= n) break;
    const size_t x_start = i;
    while (i < n && t[i] != ',') ++i;
    Point p;
    if (!ReadCoordinate(t.substr(x_start, i - x_start), &p.x)) return int(good);
    good = i;
    complete = false;
    if (i >= n) return int(good);  // an x without its y
    ++i;                           // the comma
    while (i < n && IsSpace(t[i])) ++i;
    const size_t y_start = i;
    while (i < n && !IsSpace(t[i])) ++i;
    if (i == y_start || !ReadCoordinate(t.substr(y_start, i - y_start), &p.y)) return int(good);
    out->push_back(p);
    good = i;
    complete = true;
    if (i < n) ++i;  // the separator after y
  }
  // A stray comma at the end, as in "1,2 ,", leaves good at 3 with n at 5 and returns 3; an empty
  // text returns 0, not -1, since no point was completed.
  return complete && good == n ? -1 : int(good);
}
