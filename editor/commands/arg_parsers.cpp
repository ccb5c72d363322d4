// The shared argument parsers of the command handlers. Points are micrometre texts converted to database
// units; within a command the first point is based on the view's reference point and every further one
// on the point before it, unless a parser says otherwise.

#include <cfloat>
#include <cmath>
#include <numbers>

#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

// Where the points start after the optional layer name at `at`: -1 when that argument is empty.
int LayerRule(const CCommand& command, int at, std::string* layer) {
  // With "M1 0,0 5,5" the layer becomes "M1" and the points start at 1; with "0,0 5,5" the layer
  // stays empty and they start at 0. Callers treat -1 as a failed parse.
  const std::string& first = command.GetArg(at);
  layer->clear();
  if (first.empty()) return -1;
  if (CI::IsPointText(first)) return at;
  *layer = first;
  return at + 1;
}

bool PointAt(const CCommand& command, int index, Point base, Point* out) {
  const std::string& text = command.GetArg(index);
  // ParsePoint does not run the IsPointText test itself, so it is made here first.
  if (!CI::IsPointText(text)) return false;
  return CI::ParsePoint(text, &out->x, &out->y, base.x, base.y) != 0;
}

// Arguments [from, end of list) as a chain of points; the list is emptied on failure.
bool ChainPoints(const CCommand& command, int from, Point base, std::vector<Point>* points, size_t extra = 0) {
  points->clear();
  if (from < command.GetArgCount()) points->reserve(static_cast<size_t>(command.GetArgCount() - from) + extra);
  // Each point becomes the base of the next: from (0, 0), "1,1 @2,0 @0,3" gives (1000, 1000),
  // (3000, 1000) and (3000, 4000). An empty range succeeds with an empty list, so callers that
  // need points must check for them.
  for (int i = from; i < command.GetArgCount(); ++i) {
    Point p;
    if (!PointAt(command, i, base, &p)) {
      points->clear();
      return false;
    }
    points->push_back(p);
    base = p;
  }
  return true;
}

// A sum of a coordinate and a converted length, inside the plane.
bool AddInPlane(int32_t a, int32_t b, std::string_view text, int32_t* out) {
  // Two 32-bit values can overflow when added, so the sum is widened before the range test.
  int64_t sum = int64_t(a) + b;
  if (sum < -kMaxCoordinate || sum > kMaxCoordinate) {
    platform::LogMessage(platform::kLogError, "ERROR>  Coordinate out of range: '%.*s'.\r\n", int(text.size()),
                         text.data());
    return false;
  }
  *out = static_cast<int32_t>(sum);
  return true;
}

// Angles and scales keep 6 decimals, as their "%.6f" text reads back.
double Round6(double value) {
  // Going through the text gives the same value as printing and rereading it: 0.1234567 becomes
  // 0.123457.
  auto v = platform::ParseDouble(platform::StrFormat("%.6f", value));
  return v ? *v : value;
}

// The argument must fit in 32 bits after rounding; ParseArcArgs checks the reach of its outline
// before calling this.
int32_t RoundHalfAway(double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }

bool IsSpacingWord(std::string_view text) {
  return platform::EqualsNoCase(text, "spacing") || platform::EqualsNoCase(text, "interval");
}

// Segments for a full turn: 50 without a host or settings, 10 when the setting is below 4, and
// 10000 at most. The result is therefore at least 4, and ParseArcArgs can divide by it.
int SegmentCount() {
  CCommandHost* host = CommandHost();
  const CCommandSettings* settings = host ? host->GetSettings() : nullptr;
  int n = settings ? settings->circle_size : 50;
  if (n < 4) return 10;
  return n > 10000 ? 10000 : n;
}

}  // namespace

// Fails only when there is no active cell view. A reference point that is not set counts as the
// origin, and its x alone tells whether it is set.
bool CI::GetReferenceBase(Point* base) {
  CCommandView* view = GetActiveCellView();
  if (!view) return false;
  Point p = view->GetReferencePoint();
  *base = p.x == kNoReferencePoint ? Point{0, 0} : p;
  return true;
}

// Reads an optional layer, a corner, and then either the opposite corner or a width and a height.
// The first corner is stored before the rest is read, so the outputs are meaningful only when 1 is
// returned.
int CI::ParseRectangleArgs(const CCommand& command, std::string* layer, int32_t* x1, int32_t* y1, int32_t* x2,
                           int32_t* y2) {
  Point base;
  if (!GetReferenceBase(&base)) return 0;
  int n = command.GetArgCount();
  if (n < 2 || n > 4) return 0;
  int at = LayerRule(command, 0, layer);
  if (at < 0) return 0;
  Point p1;
  if (!PointAt(command, at, base, &p1)) return 0;
  *x1 = p1.x;
  *y1 = p1.y;
  Point p2;
  // An '@' in the second corner is relative to the first corner. This form returns the corners as
  // typed, without sorting them.
  if (CI::IsPointText(command.GetArg(at + 1))) {
    if (!PointAt(command, at + 1, p1, &p2)) return 0;
    *x2 = p2.x;
    *y2 = p2.y;
    return 1;
  }
  int32_t w = 0, h = 0;
  if (!GetLengthArg(command, at + 1, &w) || !GetLengthArg(command, at + 2, &h)) return 0;
  if (!AddInPlane(p1.x, w, command.GetArg(at + 1), x2) || !AddInPlane(p1.y, h, command.GetArg(at + 2), y2)) return 0;
  // Sizes may be negative, so this form is put in order with (x1, y1) at the top left. Corner
  // 10,10 with width -4 and height 3 gives x from 6000 to 10000, y1 = 13000 and y2 = 10000.
  if (*x1 > *x2) std::swap(*x1, *x2);
  if (*y1 < *y2) std::swap(*y1, *y2);
  return 1;
}

int CI::ParsePolygonArgs(const CCommand& command, std::string* layer, std::vector<Point>* points) {
  points->clear();
  Point base;
  if (!GetReferenceBase(&base) || command.GetArgCount() < 3) return 0;
  int at = LayerRule(command, 0, layer);
  if (at < 0 || !ChainPoints(command, at, base, points, 1)) return 0;
  // The argument count above may include a layer name, so the points themselves are counted again.
  if (points->size() < 3) {
    points->clear();
    return 0;
  }
  // The outline is returned closed: "0,0 1,0 1,1" yields four points, while a list that already
  // ends at its start is left alone. ChainPoints was asked to reserve one extra place for this.
  if (!(points->back() == points->front())) points->push_back(points->front());
  return 1;
}

// The result is a box given by two corners, read either directly or from a centre and two radii.
// The angle is written only when one is given, so the caller must preset it.
int CI::ParseEllipseArgs(const CCommand& command, std::string* layer, int32_t* x1, int32_t* y1, int32_t* x2,
                         int32_t* y2, double* angle) {
  Point base;
  if (!GetReferenceBase(&base)) return 0;
  int n = command.GetArgCount();
  if (n < 2 || n > 5) return 0;
  int at = LayerRule(command, 0, layer);
  if (at < 0) return 0;
  Point c;
  if (!PointAt(command, at, base, &c)) return 0;
  int angle_at = -1;
  if (CI::IsPointText(command.GetArg(at + 1))) {
    Point p2;
    if (!PointAt(command, at + 1, c, &p2)) return 0;
    *x1 = c.x;
    *y1 = c.y;
    *x2 = p2.x;
    *y2 = p2.y;
    angle_at = at + 2;
  } else {
    int32_t rx = 0, ry = 0;
    if (!GetLengthArg(command, at + 1, &rx) || !GetLengthArg(command, at + 2, &ry)) return 0;
    const std::string& t = command.GetArg(at + 1);
    // Centre 5,5 with radii 2 and 1 gives (3000, 6000) and (7000, 4000), the top left and bottom
    // right corners. A box that leaves the plane fails the whole parse.
    if (!AddInPlane(c.x, -rx, t, x1) || !AddInPlane(c.y, ry, t, y1) || !AddInPlane(c.x, rx, t, x2) ||
        !AddInPlane(c.y, -ry, t, y2))
      return 0;
    angle_at = at + 3;
  }
  // A rotation counts only as the one argument after the geometry; anything else there is ignored.
  double a = 0;
  // The angle's place depends on the form: it follows the second corner or the second radius,
  // which is why angle_at is set in both branches.
  if (n == angle_at + 1 && GetRealArg(command, angle_at, &a)) *angle = a;
  return 1;
}

int CI::ParseCircleArgs(const CCommand& command, std::string* layer, int32_t* x1, int32_t* y1, int32_t* x2,
                        int32_t* y2) {
  Point base;
  if (!GetReferenceBase(&base)) return 0;
  int n = command.GetArgCount();
  if (n < 2 || n > 3) return 0;
  int at = LayerRule(command, 0, layer);
  if (at < 0) return 0;
  Point c;
  int32_t r = 0;
  if (!PointAt(command, at, base, &c) || !GetLengthArg(command, at + 1, &r)) return 0;
  const std::string& t = command.GetArg(at + 1);
  // The circle is returned as its bounding box, top left corner first. The chain stops at the
  // first sum outside the plane, so some outputs may already be written when 0 is returned.
  return AddInPlane(c.x, -r, t, x1) && AddInPlane(c.y, r, t, y1) && AddInPlane(c.x, r, t, x2) &&
                 AddInPlane(c.y, -r, t, y2)
             ? 1
             : 0;
}

// The argument count decides the shape: a centre and one radius give a circle, a second radius
// gives a ring, and two angles cut a sector out of it. The outline is built here as a list of
// points in database units, and the radii and angles are also returned.
int CI::ParseArcArgs(const CCommand& command, std::string* layer, std::vector<Point>* points, Point* centre,
                     int32_t* inner_radius, int32_t* outer_radius, double* start_angle, double* end_angle) {
  points->clear();
  *inner_radius = *outer_radius = 0;
  *start_angle = *end_angle = 0;
  Point base;
  if (!GetReferenceBase(&base)) return 0;
  const int n = SegmentCount();
  int argc = command.GetArgCount();
  if (argc < 2 || argc > 6) return 0;
  int at = LayerRule(command, 0, layer);
  if (at < 0) return 0;
  Point c;
  if (!PointAt(command, at, base, &c)) return 0;
  *centre = c;
  int32_t r1 = 0;
  if (!GetLengthArg(command, at + 1, &r1)) return 0;
  int32_t r2 = r1;
  const bool full = !command.HasArg(at + 2);
  if (!full) {
    if (!GetLengthArg(command, at + 2, &r2)) return 0;
    // Radii about one unit apart or closer leave no usable ring, so one of them becomes 0 and the
    // shape is filled to the centre: 5 and 5 give inner 0 and outer 5000.
    if (std::fabs(r1 / 1000.0 - r2 / 1000.0) <= 0.001) r2 = 0;
  }
  *inner_radius = std::min(r1, r2);
  *outer_radius = std::max(r1, r2);
  const double inner = *inner_radius, outer = *outer_radius;
  {
    // The outline must stay inside the plane too.
    int32_t probe = 0;
    const std::string& t = command.GetArg(at + 1);
    // No outline point lies farther from the centre than the larger radius, so testing the four
    // extremes covers them all and keeps the rounding casts in at_angle within range.
    int32_t reach = std::max(std::abs(*inner_radius), std::abs(*outer_radius));
    if (!AddInPlane(c.x, reach, t, &probe) || !AddInPlane(c.x, -reach, t, &probe) ||
        !AddInPlane(c.y, reach, t, &probe) || !AddInPlane(c.y, -reach, t, &probe))
      return 0;
  }
  auto at_angle = [&](double r, double theta) {
    return Point{RoundHalfAway(r * std::cos(theta) + c.x), RoundHalfAway(r * std::sin(theta) + c.y)};
  };
  // The step belongs to a full turn even for a sector, so a sector gets proportionally fewer
  // points; 50 segments give 7.2 degrees each.
  const double step = 2 * std::numbers::pi / n;
  if (full) {
    points->reserve(size_t(n) + 1);
    // The count runs to n inclusive so that the last point returns to the first and closes the
    // circle.
    for (int k = 0; k <= n; ++k) points->push_back(at_angle(outer, step * k));
    return 1;
  }
  if (!command.HasArg(at + 3)) {
    points->reserve(2 * size_t(n) + 3);
    // The ring is one outline: around the inner circle, across to the outer one, back in the
    // opposite direction, and then to the start. That makes 2(n + 1) + 1 points, or 103 for 50
    // segments.
    for (int k = 0; k <= n; ++k) points->push_back(at_angle(inner, step * k));
    for (int k = n; k >= 0; --k) points->push_back(at_angle(outer, step * k));
    points->push_back(points->front());
    return 1;
  }
  double a1 = 0, a2 = 0;
  // Angles come as a pair and must be the last arguments; one angle alone or anything after the
  // second fails.
  if (!GetRealArg(command, at + 3, &a1) || !GetRealArg(command, at + 4, &a2) || command.HasArg(at + 5)) return 0;
  if (a1 < 0 || a1 > 360) {
    platform::LogText(platform::kLogError, "ERROR>  Starting angle should be a real number from 0 to 360.\r\n");
    return 0;
  }
  if (a2 < 0 || a2 > 360) {
    platform::LogText(platform::kLogError, "ERROR>  Ending angle should be a real number from 0 to 360.\r\n");
    return 0;
  }
  *start_angle = a1;
  *end_angle = a2;
  double t1 = a1 * std::numbers::pi / 180, t2 = a2 * std::numbers::pi / 180;
  // A sector runs from the start angle upwards, so an end at or below the start gets a full turn
  // added: 350 to 10 becomes 350 to 370, and two equal angles cover the whole turn.
  if (t2 <= t1) t2 += 2 * std::numbers::pi;
  std::vector<double> steps;
  // Collects the angles strictly before the end. From 0 to 20 degrees in steps of 7.2 these are 0,
  // 7.2 and 14.4; the end itself is added below, so the sector stops exactly there with a shorter
  // last segment.
  for (int k = 0;; ++k) {
    double theta = t1 + step * k;
    if (!(theta < t2)) break;
    steps.push_back(theta);
  }
  points->reserve(2 * steps.size() + 3);
  for (double theta : steps) points->push_back(at_angle(inner, theta));
  points->push_back(at_angle(inner, t2));
  points->push_back(at_angle(outer, t2));
  // The index is tested before it is decremented, so the unsigned counter visits 0 and does not
  // wrap. Going backwards along the outer arc keeps the outline from crossing itself.
  for (size_t k = steps.size(); k-- > 0;) points->push_back(at_angle(outer, steps[k]));
  points->push_back(points->front());
  return 1;
}

int CI::IsLongPathForm(const CCommand& command) {
  CCommandHost* host = CommandHost();
  CCommandLayerPane* pane = host ? host->GetLayerPane() : nullptr;
  if (!pane || command.GetArgCount() == 0) return 0;
  const std::string& first = command.GetArg(0);
  // An existing layer wins over a number, so a layer whose name looks like a width is still read
  // as a layer.
  if (pane->SearchLayer(first) >= 0) return 0;
  if (!IsIntegerText(first) && !IsRealText(first)) return 0;
  if (command.GetArgCount() == 1 && IsPointText(first)) return 0;
  return 1;
}

// Returns 0 on failure, 1 when only settings were given and 2 when points follow. The settings
// count is also the index where the optional layer name starts: "0.5 4 0.1 0.2 M1 0,0 10,0" gives
// 4 settings, layer "M1", two points and the result 2.
int CI::ParseLongPathArgs(const CCommand& command, int* settings_count, double* width, int* type,
                          double* begin_extension, double* end_extension, std::string* layer,
                          std::vector<Point>* points) {
  points->clear();
  layer->clear();
  Point base;
  if (!GetReferenceBase(&base) || command.GetArgCount() == 0) return 0;
  if (!GetRealArg(command, 0, width)) return 0;
  *settings_count = 1;
  if (IsIntegerText(command.GetArg(1)) && GetIntArg(command, 1, type)) {
    *settings_count = 2;
    double e1 = 0, e2 = 0;
    // The extensions belong to type 4 and count only as a pair. They are read into temporaries so
    // that a lone one leaves the caller's values and the settings count unchanged.
    if (*type == 4 && GetRealArg(command, 2, &e1) && GetRealArg(command, 3, &e2)) {
      *begin_extension = e1;
      *end_extension = e2;
      *settings_count = 4;
    }
  }
  int n = command.GetArgCount();
  bool any_point = IsPointText(command.GetArg(1)) || IsPointText(command.GetArg(2)) || IsPointText(command.GetArg(3));
  // These counts match a width alone, a width with a type, and a width with a type and two
  // extensions. A point among the arguments means a path is being drawn, so parsing goes on.
  if ((n == 1 || n == 2 || n == 4) && !any_point) return 1;
  int at = LayerRule(command, *settings_count, layer);
  // A layer name with nothing after it has no points to offer and fails.
  if (at < 0 || at >= n) return 0;
  if (!ChainPoints(command, at, base, points) || points->empty()) return 0;
  return 2;
}

// The chain is left open, unlike a polygon's. Two arguments are required, but the first may be a
// layer, so a successful result can hold a single point.
int CI::ParsePathArgs(const CCommand& command, std::string* layer, std::vector<Point>* points) {
  points->clear();
  Point base;
  if (!GetReferenceBase(&base) || command.GetArgCount() < 2) return 0;
  int at = LayerRule(command, 0, layer);
  if (at < 0 || !ChainPoints(command, at, base, points) || points->empty()) return 0;
  return 1;
}

namespace {

bool HasQuote(const std::string& s) { return s.find('"') != std::string::npos; }
// The size test keeps a lone quote character from counting as both the opening and the closing
// quote.
bool QuotedBothEnds(const std::string& s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

std::string JoinUnquoted(const std::vector<std::string>& args, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i <= to; ++i) {
    if (i > from) text += ' ';
    for (char ch : args[i])
      if (ch != '"') text += ch;
  }
  return text;
}

// Puts a label text that the line gave in quotes first (the line splitter has read it as one argument);
// an argument list built without the splitter may still spread a quoted text over several arguments,
// which are joined. True when rebuilt.
bool JoinQuotedText(CCommand& command) {
  std::vector<std::string> args = command.Args();
  if (args.empty()) return false;
  const size_t last = args.size() - 1;
  std::vector<std::string> rebuilt;
  // The splitter's own quote marks take precedence over quote characters in the text, and the
  // first argument over the last. The chosen argument moves to the front and the others keep their
  // order.
  if (command.IsArgQuoted(0) || (last > 0 && command.IsArgQuoted(int(last)))) {
    const size_t j = command.IsArgQuoted(0) ? 0 : last;
    rebuilt.push_back(args[j]);
    for (size_t k = 0; k <= last; ++k)
      if (k != j) rebuilt.push_back(args[k]);
  } else if (HasQuote(args[0])) {
    size_t j = 0;
    // The search starts at 1, so j = 0 can stand for "no closing quote found"; the loop ends at
    // the first match.
    for (size_t k = 1; k <= last && !j; ++k)
      if (HasQuote(args[k])) j = k;
    // Without a second quoted argument, the first one must hold the complete text between its own
    // quotes; otherwise the command stays as it was.
    if (!j && !QuotedBothEnds(args[0])) return false;
    rebuilt.push_back(JoinUnquoted(args, 0, j));
    for (size_t k = j + 1; k <= last; ++k) rebuilt.push_back(args[k]);
  } else if (HasQuote(args[last])) {
    size_t j = last;
    // The text stands at the end here, so the nearest earlier argument with a quote is taken as
    // its start, and everything before it moves behind the joined text.
    for (size_t k = last; k-- > 0;)
      if (HasQuote(args[k])) {
        j = k;
        break;
      }
    if (j == last && !QuotedBothEnds(args[last])) return false;
    rebuilt.push_back(JoinUnquoted(args, j, last));
    for (size_t k = 0; k < j; ++k) rebuilt.push_back(args[k]);
  } else {
    return false;
  }
  // The caller's command is changed in place, both name and arguments, so indexes taken before
  // this call no longer apply.
  command.SetName("Label");
  command.MutableArgs() = std::move(rebuilt);
  return true;
}

// The first letter gives the column 0 to 2 and the second adds 0, 4 or 8 for the row: "LB" is 0,
// "CM" is 1 + 4 = 5 and "RT" is 2 + 8 = 10. Case does not matter, and anything else gives -1.
int JustificationCode(std::string_view text) {
  if (text.size() != 2) return -1;
  int h = -1, v = -1;
  switch (platform::AsciiUpper(text[0])) {
    case 'L': h = 0; break;
    case 'C': h = 1; break;
    case 'R': h = 2; break;
  }
  switch (platform::AsciiUpper(text[1])) {
    case 'B': v = 0; break;
    case 'M': v = 4; break;
    case 'T': v = 8; break;
  }
  return h < 0 || v < 0 ? -1 : h + v;
}

}  // namespace

// The normal form is a text, an optional layer, a point and then optional settings; the short form
// is a point, rotation, justification, scale and the text last. Type and weight get no default
// here, so the caller must preset them.
int CI::ParseLabelArgs(CCommand& command, std::string* name, std::string* layer, Point* position, double* rotation,
                       int* justification, double* scale, int* type, double* weight) {
  *rotation = 0;
  *justification = 0;
  *scale = 1.0;
  layer->clear();
  // The shape has to be taken before JoinQuotedText runs, because that call may move the text to
  // the front and change the argument count.
  const bool short_form_shape = command.GetArgCount() == 5 && IsPointText(command.GetArg(0));
  // A joined text stands first, so the normal form reads it whatever form the line had.
  const bool rebuilt = JoinQuotedText(command);
  Point base;
  if (!GetReferenceBase(&base)) return 0;
  const bool short_form = short_form_shape && !rebuilt;
  int i = 0;
  if (short_form) {
    if (!PointAt(command, 0, base, position)) return 0;
    i = 1;
  } else {
    *name = command.GetArg(0);
    if (name->empty()) return 0;
    int at = LayerRule(command, 1, layer);
    if (at < 0 || !PointAt(command, at, base, position)) return 0;
    i = at + 1;
  }
  double v = 0;
  // From here on the settings can be left off from the right: the first missing one ends the parse
  // successfully, and the earlier defaults stand.
  if (!command.HasArg(i)) return 1;
  if (!GetRealArg(command, i++, &v)) return 0;
  *rotation = Round6(v);
  if (!command.HasArg(i)) return 1;
  int code = JustificationCode(command.GetArg(i++));
  if (code < 0) return 0;
  *justification = code;
  if (!command.HasArg(i)) return 1;
  if (!GetRealArg(command, i++, &v)) return 0;
  *scale = Round6(v);
  if (short_form) {
    // In the short form the text must be the fifth and last argument.
    if (!command.HasArg(i) || command.HasArg(i + 1)) return 0;
    *name = command.GetArg(i);
    return name->empty() ? 0 : 1;
  }
  if (!command.HasArg(i)) return 1;
  const std::string& kind = command.GetArg(i++);
  if (platform::EqualsNoCase(kind, "PATH"))
    *type = 1;
  else if (platform::EqualsNoCase(kind, "POLYGON"))
    *type = 2;
  else
    return 0;
  if (!command.HasArg(i)) return 1;
  // The weight closes the list, so a further argument is an error.
  if (!GetRealArg(command, i++, &v) || command.HasArg(i)) return 0;
  *weight = Round6(v);
  return 1;
}

// All outputs except the name and position start from defaults for a single unrotated instance,
// and the arguments are strictly positional. Stopping after any optional one is valid, but a later
// one cannot be given without those before it.
int CI::ParseInstanceArgs(const CCommand& command, std::string* name, Point* position, double* rotation,
                          double* scale, int* reflection, int* columns, int* rows, std::string* spacing,
                          double* column_distance, double* row_distance) {
  *position = {0, 0};
  *rotation = 0;
  *scale = 1.0;
  *reflection = 0;
  *columns = *rows = 1;
  *spacing = "spacing";
  *column_distance = *row_distance = 0;
  *name = command.GetArg(0);
  if (name->empty()) return 0;
  Point base;
  if (!GetReferenceBase(&base) || !PointAt(command, 1, base, position)) return 0;
  int i = 2;
  double v = 0;
  if (!command.HasArg(i)) return 1;
  if (!GetRealArg(command, i++, &v)) return 0;
  *rotation = Round6(v);
  if (!command.HasArg(i)) return 1;
  if (!GetRealArg(command, i++, &v)) return 0;
  *scale = Round6(v);
  if (!command.HasArg(i)) return 1;
  *reflection = platform::EqualsNoCase(command.GetArg(i++), "YES") ? 1 : 0;
  if (!command.HasArg(i)) return 1;
  // Counts must be at least 1; zero or a negative number fails the parse.
  if (!GetIntArg(command, i++, columns) || *columns <= 0) return 0;
  if (!command.HasArg(i)) return 1;
  if (!GetIntArg(command, i++, rows) || *rows <= 0) return 0;
  if (!command.HasArg(i)) return 1;
  // The word is optional, and the index advances only when it is present, so the distances are
  // found in either case. It is stored as typed, without changing its case.
  if (IsSpacingWord(command.GetArg(i))) *spacing = command.GetArg(i++);
  if (!command.HasArg(i)) return 1;
  if (!GetRealArg(command, i++, column_distance)) return 0;
  if (!command.HasArg(i)) return 1;
  if (!GetRealArg(command, i++, row_distance)) return 0;
  return command.HasArg(i) ? 0 : 1;
}

// The argument count, together with a spacing word in third place, selects the form. Outputs that
// a form does not mention are left alone, except in the two-argument form, so the caller must
// preset them.
int CI::ParseRepeatArgs(const CCommand& command, int* columns, int* rows, std::string* spacing, double* x_distance,
                        double* y_distance, double* angle, int* separate_check) {
  int n = command.GetArgCount();
  if (!GetIntArg(command, 0, columns) || !GetIntArg(command, 1, rows)) return 0;
  auto flag = [&](int i) {
    std::string f = platform::ToUpperAscii(command.GetArg(i));
    *separate_check = (f == "ON" || f == "1") ? 1 : 0;
  };
  // Fills the outputs in the fixed order x distance, y distance, angle, so a count of 2 leaves the
  // angle untouched.
  auto reals = [&](int from, int count) {
    double* outs[3] = {x_distance, y_distance, angle};
    for (int k = 0; k < count; ++k)
      if (!GetRealArg(command, from + k, outs[k])) return false;
    return true;
  };
  const bool word = n >= 5 && IsSpacingWord(command.GetArg(2));
  switch (n) {
    // With only the counts given, DBL_MAX in both distances marks them as not given.
    case 2:
      *x_distance = *y_distance = DBL_MAX;
      *angle = 0;
      *separate_check = 0;
      return 1;
    case 4:
      return reals(2, 2) ? 1 : 0;
    case 5:
      // Five arguments are ambiguous by count alone: "3 2 interval 5 5" has a word and two
      // distances, while "3 2 5 5 45" has two distances and an angle.
      if (word) {
        *spacing = command.GetArg(2);
        return reals(3, 2) ? 1 : 0;
      }
      return reals(2, 3) ? 1 : 0;
    case 6:
      if (word) {
        *spacing = command.GetArg(2);
        return reals(3, 3) ? 1 : 0;
      }
      // Without the word, the sixth argument is the on/off flag; a flag text other than "ON" or
      // "1" turns it off instead of failing.
      if (!reals(2, 3)) return 0;
      flag(5);
      return 1;
    case 7:
      // Seven arguments are possible only with the word, three numbers and the flag.
      if (!word || !reals(3, 3)) return 0;
      *spacing = command.GetArg(2);
      flag(6);
      return 1;
    default:
      return 0;
  }
}

int CI::ParseRepeatObjectArgs(const CCommand& command, double* x_interval, double* y_interval, double* density) {
  int n = command.GetArgCount();
  if (n < 2 || n > 3) return 0;
  if (!GetRealArg(command, 0, x_interval) || !GetRealArg(command, 1, y_interval)) return 0;
  *density = 100;
  // The density stays at 100 unless a third argument replaces it; a third argument that is not a
  // number fails the parse.
  return n == 3 ? GetRealArg(command, 2, density) : 1;
}

int CI::ParseMInstanceArgs(const CCommand& command, std::string* cell, int* columns, double* column_distance,
                           int* rows, double* row_distance, double* magnification, double* angle) {
  *cell = "$$";
  *columns = *rows = -1;
  *column_distance = *row_distance = *magnification = *angle = kNotGivenReal;
  int n = command.GetArgCount();
  // The four array values come together or not at all, which rules out counts of 2 to 4. Values
  // that were not given keep -1 or kNotGivenReal, so a caller can tell them from typed ones.
  if (n != 1 && n != 5 && n != 6 && n != 7) return 0;
  *cell = command.GetArg(0);
  if (n == 1) return 1;
  if (!GetIntArg(command, 1, columns) || !GetRealArg(command, 2, column_distance) || !GetIntArg(command, 3, rows) ||
      !GetRealArg(command, 4, row_distance))
    return 0;
  if (n >= 6 && !GetRealArg(command, 5, magnification)) return 0;
  if (n == 7 && !GetRealArg(command, 6, angle)) return 0;
  return 1;
}

int CI::ParseMShapeArgs(const CCommand& command, int* columns, double* column_distance, int* rows,
                        double* row_distance) {
  *columns = *rows = -1;
  *column_distance = *row_distance = kNotGivenReal;
  // There is no short form: all four values are required, and with another count the outputs keep
  // their "not given" marks.
  if (command.GetArgCount() != 4) return 0;
  return GetIntArg(command, 0, columns) && GetRealArg(command, 1, column_distance) && GetIntArg(command, 2, rows) &&
                 GetRealArg(command, 3, row_distance)
             ? 1
             : 0;
}

int CI::ParseStretchArgs(const CCommand& command, Point points[4]) {
  int n = command.GetArgCount();
  if (n != 3 && n != 4) return 0;
  Point base;
  if (!GetReferenceBase(&base)) return 0;
  if (!PointAt(command, 0, base, &points[0]) || !PointAt(command, 1, points[0], &points[1])) return 0;
  // With three arguments the last is a displacement. It is read against (0, 0) and stored as a
  // move from the origin, so points[3] - points[2] is the displacement in both forms; "2,0" and
  // "@2,0" both give (2000, 0).
  if (n == 3) {
    points[2] = {0, 0};
    return PointAt(command, 2, Point{0, 0}, &points[3]) ? 1 : 0;
  }
  // With four arguments the chain continues, so an '@' in the third point is relative to the
  // second, and one in the fourth to the third.
  return PointAt(command, 2, points[1], &points[2]) && PointAt(command, 3, points[2], &points[3]) ? 1 : 0;
}

int CI::ParsePointList(const CCommand& command, std::vector<Point>* points) {
  points->clear();
  Point base;
  // At least one argument is required, because ChainPoints would accept an empty list; success
  // therefore means at least one point.
  if (command.GetArgCount() < 1 || !GetReferenceBase(&base)) return 0;
  return ChainPoints(command, 0, base, points) ? 1 : 0;
}
