// The record-filling parsers (EnhancedSelect criteria, the positional attribute line) and the attribute
// line's writer, which must stay the parser's mirror image.

#include <cmath>
#include <optional>

#include "editor/commands/command_interpreter.h"
#include "editor/commands/attribute_texts.h"
#include "editor/commands/command_records.h"
#include "geometry/geo_text.h"
#include "platform/base/text.h"

using CI = CCommandInterpreter;

namespace {

// One bit for each shape, so that a criterion can list the kinds it applies to and a select word
// can name several. kAny is compared as a whole value: its keys are accepted even when no kind has
// been named.
enum KindBit : unsigned {
  kRect = 1, kPoly = 2, kEllipse = 4, kCircle = 8, kArc = 16, kDonut = 32, kPath = 64, kLabel = 128, kInst = 256,
  kAny = 0xFFFFFFFFu,
};

// Looks for each name anywhere in the word, so one word can carry several kinds: "polygon,path"
// gives 2 | 64 = 66. A word without a known name gives 0, after which only the kAny keys are
// accepted.
unsigned KindsOf(std::string_view word) {
  static const struct {
    const char* name;
    unsigned bit;
  } kinds[] = {{"rectangle", kRect}, {"polygon", kPoly}, {"ellipse", kEllipse}, {"circle", kCircle}, {"arc", kArc},
               {"donut", kDonut},    {"path", kPath},    {"label", kLabel},     {"instance", kInst}};
  unsigned bits = 0;
  for (const auto& k : kinds)
    if (platform::FindNoCase(word, k.name) != std::string_view::npos) bits |= k.bit;
  return bits;
}

// Decides both how the text is checked and which field type SetCriterion writes: std::string for
// kText, kJustification and kYesNo, int for kInt, int32_t for kLength, double for kReal.
enum class ValueKind { kText, kInt, kLength, kReal, kJustification, kYesNo };

struct SelectKey {
  const char* key;
  unsigned applies;
  ValueKind value;
};

// Each key here needs an entry in Target with a field of the type its ValueKind implies. The
// compiler cannot check this, because the address passes through void*; a missing entry would make
// SetCriterion write through null.
const SelectKey kSelectKeys[] = {
    {"layer", kAny, ValueKind::kText},
    {"datatype", kAny, ValueKind::kInt},
    {"width", kRect | kPoly | kPath, ValueKind::kLength},
    {"height", kRect | kPoly, ValueKind::kLength},
    {"halfxaxis", kEllipse, ValueKind::kLength},
    {"halfyaxis", kEllipse, ValueKind::kLength},
    {"rotation", kEllipse | kLabel | kInst, ValueKind::kReal},
    {"innerradius", kCircle | kArc | kDonut, ValueKind::kLength},
    {"outerradius", kCircle | kArc | kDonut, ValueKind::kLength},
    {"radius", kCircle | kArc | kDonut, ValueKind::kLength},
    {"startingangle", kCircle | kArc, ValueKind::kReal},
    {"endingangle", kCircle | kArc, ValueKind::kReal},
    {"size", kEllipse | kCircle | kArc | kDonut, ValueKind::kInt},
    {"type", kPath, ValueKind::kInt},
    {"beginningext", kPath, ValueKind::kLength},
    {"endingext", kPath, ValueKind::kLength},
    {"name", kLabel | kInst, ValueKind::kText},
    {"textjustification", kLabel, ValueKind::kJustification},
    {"scale", kLabel | kInst, ValueKind::kReal},
    {"reflect", kInst, ValueKind::kYesNo},
    {"column", kInst, ValueKind::kInt},
    {"row", kInst, ValueKind::kInt},
    {"dx", kInst, ValueKind::kLength},
    {"dy", kInst, ValueKind::kLength},
};

// Compares the whole word without regard to case, unlike KindsOf, which searches inside it.
const SelectKey* FindSelectKey(std::string_view word) {
  for (const SelectKey& k : kSelectKeys)
    if (platform::EqualsNoCase(word, k.key)) return &k;
  return nullptr;
}

// Where each key's value goes.
void* Target(CEnhancedSelectCriteria* c, std::string_view key) {
  // "radius" and "outerradius" lead to the same field, so when both are given the later one wins.
  // The table holds addresses inside the caller's record and is therefore rebuilt on each call.
  struct Slot {
    const char* key;
    void* where;
  } slots[] = {{"layer", &c->layer},           {"datatype", &c->datatype},          {"width", &c->width},
               {"height", &c->height},         {"halfxaxis", &c->half_x},           {"halfyaxis", &c->half_y},
               {"rotation", &c->rotation},     {"innerradius", &c->inner_radius},   {"outerradius", &c->outer_radius},
               {"radius", &c->outer_radius},   {"startingangle", &c->start_angle},  {"endingangle", &c->end_angle},
               {"size", &c->size},             {"type", &c->path_type},             {"beginningext", &c->begin_extension},
               {"endingext", &c->end_extension}, {"name", &c->name},                {"textjustification", &c->justification},
               {"scale", &c->scale},           {"reflect", &c->reflect},            {"column", &c->column},
               {"row", &c->row},               {"dx", &c->dx},                      {"dy", &c->dy}};
  for (const Slot& s : slots)
    if (platform::EqualsNoCase(key, s.key)) return s.where;
  return nullptr;
}

// Converts one argument and stores it in the field Target finds for the key. False means that the
// text does not fit the key's value kind, and ends the whole parse.
bool SetCriterion(const CCommand& command, int value_index, const SelectKey& key, CEnhancedSelectCriteria* c) {
  void* where = Target(c, key.key);
  const std::string& text = command.GetArg(value_index);
  switch (key.value) {
    case ValueKind::kText:
      *static_cast<std::string*>(where) = text;
      return true;
    case ValueKind::kInt:
      return CI::GetIntArg(command, value_index, static_cast<int*>(where)) != 0;
    case ValueKind::kLength:
      return CI::GetLengthArg(command, value_index, static_cast<int32_t*>(where)) != 0;
    case ValueKind::kReal:
      return CI::GetRealArg(command, value_index, static_cast<double*>(where)) != 0;
    // Only the nine listed codes are accepted, in either case, and the text is kept as typed: "lb"
    // is stored as "lb". Whoever compares the field must ignore case; the yes/no values behave the
    // same way.
    case ValueKind::kJustification: {
      static const char* const codes[] = {"LB", "LM", "LT", "CB", "CM", "CT", "RB", "RM", "RT"};
      for (const char* code : codes)
        if (platform::EqualsNoCase(text, code)) {
          *static_cast<std::string*>(where) = text;
          return true;
        }
      return false;
    }
    case ValueKind::kYesNo:
      if (!platform::EqualsNoCase(text, "yes") && !platform::EqualsNoCase(text, "no")) return false;
      *static_cast<std::string*>(where) = text;
      return true;
  }
  return false;
}

}  // namespace

// Expects an optional kind word, then key and value pairs, then an optional mode word. "polygon
// layer M1 width 2 add" sets kinds, layer and width and ends with mode 1. The record is reset
// first and filled as the words are read, so after a 0 it may be partly filled.
int CI::ParseEnhancedSelectArgs(const CCommand& command, CEnhancedSelectCriteria* criteria) {
  *criteria = CEnhancedSelectCriteria();
  const int n = command.GetArgCount();
  unsigned kinds = 0;
  for (int i = 0; i < n;) {
    const std::string& word = command.GetArg(i);
    const SelectKey* key = FindSelectKey(word);
    // A key counts as one only if a word follows it. As the last of several words it falls through
    // to the mode test and is refused.
    if (key && i + 1 < n) {
      // One shared bit is enough: "width" applies to rectangle, polygon and path (1 | 2 | 64), so
      // it passes for "polygon" and fails for "circle". The kind word has to come first because
      // this test relies on it.
      if (key->applies != kAny && !(key->applies & kinds)) return 0;
      if (!SetCriterion(command, i + 1, *key, criteria)) return 0;
      i += 2;
    } else if (i == 0) {
      criteria->kinds = word;
      kinds = KindsOf(word);
      ++i;
    } else if (i == n - 1) {
      if (platform::EqualsNoCase(word, "reselect"))
        criteria->mode = 0;
      else if (platform::EqualsNoCase(word, "add"))
        criteria->mode = 1;
      else
        return 0;
      ++i;
    } else {
      return 0;
    }
  }
  return 1;
}

namespace {

// Stands for a field that is not given. The line is positional, so an absent value still needs a
// word to hold its place.
const char kNotSet[] = "$$";

void TextField(const CCommand& c, int i, std::string* out) {
  const std::string& t = c.GetArg(i);
  *out = t == kNotSet ? std::string() : t;
}
// An unreadable number is treated like a missing one and does not fail the line. The -1 is
// assigned after the read attempt, so nothing the attempt may have left in the field survives.
void IntField(const CCommand& c, int i, int* out) {
  if (c.GetArg(i) == kNotSet || !CI::GetIntArg(c, i, out)) *out = -1;
}
// The caller picks the missing value: -1 for widths, extensions and scale, and kNotGivenReal for
// fields such as coordinates, where -1 is a legitimate value.
void RealField(const CCommand& c, int i, double* out, double not_given) {
  if (c.GetArg(i) == kNotSet || !CI::GetRealArg(c, i, out)) *out = not_given;
}

}  // namespace

// Words 0 to 18 are fixed, and word 18 is the vertex count. A positive count is followed by that
// many points; otherwise words 19 to 31 hold the circle and ellipse fields. The indexes must match
// the order in which FormatAttributeLine pushes its words.
int CI::ParseAttributeLine(const CCommand& command, CAttributeChange* change) {
  *change = CAttributeChange();
  const CCommand& c = command;
  if (c.GetArgCount() < 19) return 0;
  CAttributeChange& r = *change;
  TextField(c, 0, &r.layer);
  IntField(c, 1, &r.datatype);
  RealField(c, 2, &r.path_width, -1.0);
  IntField(c, 3, &r.path_type);
  RealField(c, 4, &r.begin_extension, -1.0);
  RealField(c, 5, &r.end_extension, -1.0);
  TextField(c, 6, &r.cell);
  RealField(c, 7, &r.x, kNotGivenReal);
  RealField(c, 8, &r.y, kNotGivenReal);
  IntField(c, 9, &r.columns);
  RealField(c, 10, &r.x_spacing, kNotGivenReal);
  IntField(c, 11, &r.rows);
  RealField(c, 12, &r.y_spacing, kNotGivenReal);
  RealField(c, 13, &r.scale, -1.0);
  // The record's own not-given value, so that a line written and read back is the same record.
  RealField(c, 14, &r.rotation, kNotGivenReal);
  IntField(c, 15, &r.reflection);
  IntField(c, 16, &r.justification);
  TextField(c, 17, &r.text);
  // Turns the two characters backslash and n back into a line break. The ++pos steps over the
  // inserted break so that the search goes on behind it.
  for (size_t pos = 0; (pos = r.text.find("\\n", pos)) != std::string::npos;) r.text.replace(pos, 2, "\n"), ++pos;
  int v = 0;
  // The count is the one number that must be readable, because it decides how the rest of the line
  // is interpreted.
  if (!GetIntArg(c, 18, &v)) return 0;
  if (v > 0) {
    if (c.GetArgCount() < 19 + v) return 0;
    r.vertices.reserve(static_cast<size_t>(v));
    for (int k = 0; k < v; ++k) {
      const std::string& t = c.GetArg(19 + k);
      Point p;
      // One bad point fails the line and drops the points already read, so no shortened outline is
      // left behind. The fields read earlier stay filled.
      if (!IsPointText(t) || !ParsePoint(t, &p.x, &p.y, 0, 0)) {
        r.vertices.clear();
        return 0;
      }
      r.vertices.push_back(p);
    }
    return 1;
  }
  RealField(c, 19, &r.circle_x, kNotGivenReal);
  RealField(c, 20, &r.circle_y, kNotGivenReal);
  IntField(c, 21, &r.circle_size);
  RealField(c, 22, &r.start_angle, kNotGivenReal);
  RealField(c, 23, &r.end_angle, kNotGivenReal);
  RealField(c, 24, &r.inner_radius, kNotGivenReal);
  RealField(c, 25, &r.outer_radius, kNotGivenReal);
  RealField(c, 26, &r.ellipse_x, kNotGivenReal);
  RealField(c, 27, &r.ellipse_y, kNotGivenReal);
  IntField(c, 28, &r.ellipse_size);
  RealField(c, 29, &r.ellipse_rotation, kNotGivenReal);
  // half_y comes before half_x, here and in the writer; swapping them in one place only would
  // exchange the ellipse's axes.
  RealField(c, 30, &r.half_y, kNotGivenReal);
  RealField(c, 31, &r.half_x, kNotGivenReal);
  return 1;
}

namespace {

// "%.6f" with trailing zeros and a trailing point stripped.
std::string FormatSixDecimals(double value) {
  std::string t = platform::StrFormat("%.6f", value);
  // Zeros are stripped only behind a decimal point: 45.500000 becomes 45.5 and 100.000000 becomes
  // 100. Without the test, a text that has no point could lose significant zeros.
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  // A tiny negative value such as -0.0000001 prints as -0.000000 and strips down to "-0".
  if (t == "-0") t = "0";
  return t;
}

}  // namespace

std::vector<std::string> FormatAttributeLine(const CAttributeChange& r) {
  std::vector<std::string> out;
  // 32 is the length without vertices: 19 fixed words and 13 for circle and ellipse.
  out.reserve(32 + r.vertices.size());
  auto text = [&](const std::string& t) { out.push_back(t.empty() ? kNotSet : t); };
  // `lowest` is the smallest value that counts as given. It is 1 for columns and rows, so a count
  // of 0 is written as not given and reads back as -1.
  auto integer = [&](int v, int lowest) { out.push_back(v < lowest ? kNotSet : std::to_string(v)); };
  auto length = [&](double v, bool given) { out.push_back(given ? FormatMicrons(v) : kNotSet); };
  // The exact comparison works because kNotGivenReal is assigned as a marker and is not the result
  // of a calculation.
  auto marked = [&](double v) { length(v, v != kNotGivenReal); };
  auto angle = [&](double v) { out.push_back(v != kNotGivenReal ? FormatSixDecimals(v) : kNotSet); };
  text(r.layer);
  integer(r.datatype, 0);
  length(r.path_width, r.path_width >= 0);
  integer(r.path_type, 0);
  length(r.begin_extension, r.begin_extension >= 0);
  length(r.end_extension, r.end_extension >= 0);
  text(r.cell);
  marked(r.x);
  marked(r.y);
  integer(r.columns, 1);
  marked(r.x_spacing);
  integer(r.rows, 1);
  marked(r.y_spacing);
  out.push_back(r.scale > 0 ? FormatSixDecimals(r.scale) : kNotSet);
  angle(r.rotation);
  integer(r.reflection, 0);
  integer(r.justification, 0);
  std::string label;
  // Breaks are escaped so that the label stays one word on one line, and carriage returns are
  // dropped, so a CR LF pair becomes a single escape.
  for (char ch : r.text) {
    if (ch == '\n')
      label += "\\n";
    else if (ch != '\r')
      label += ch;
  }
  text(label);
  out.push_back(std::to_string(r.vertices.size()));
  if (!r.vertices.empty()) {
    // Vertices are kept in thousandths of the written unit, so the point (1500, 2000) is formatted
    // from 1.5 and 2. The early return matches the parser, which reads no circle or ellipse fields
    // after points.
    for (const Point& p : r.vertices) out.push_back(FormatMicrons(p.x / 1000.0) + "," + FormatMicrons(p.y / 1000.0));
    return out;
  }
  marked(r.circle_x);
  marked(r.circle_y);
  integer(r.circle_size, 0);
  angle(r.start_angle);
  angle(r.end_angle);
  marked(r.inner_radius);
  marked(r.outer_radius);
  marked(r.ellipse_x);
  marked(r.ellipse_y);
  integer(r.ellipse_size, 0);
  angle(r.ellipse_rotation);
  marked(r.half_y);
  marked(r.half_x);
  return out;
}

namespace {

// The leading number of a dialog text, or nothing for a blank text or one that starts with none.
std::optional<double> LeadingNumber(const std::string& text) {
  // Text after the number is ignored, so "12.5 um" gives 12.5. `used` stays 0 when no number was
  // found, which keeps a blank field apart from a typed 0.
  size_t used = 0;
  std::optional<double> v = platform::ParseDoublePrefix(text, &used);
  return used ? v : std::nullopt;
}

int LeadingInt(const std::string& text) {
  const std::optional<double> v = LeadingNumber(text);
  // The range is checked before the cast, since converting a double that does not fit in an int is
  // undefined. Fractions are cut toward zero: 3.9 gives 3.
  if (!v || !std::isfinite(*v) || std::fabs(*v) > 2147483647.0) return -1;
  return int(std::trunc(*v));
}

double RealOr(const std::string& text, double not_given) {
  const std::optional<double> v = LeadingNumber(text);
  return v && std::isfinite(*v) ? *v : not_given;
}

double Angle(const std::string& text) {
  double a = RealOr(text, kNotGivenReal);
  // The marker has to leave before fmod, which would turn it into an ordinary angle and make a
  // blank field look filled in.
  if (a == kNotGivenReal) return a;
  a = std::fmod(a, 360.0);
  // fmod keeps the sign of its argument, so -90 stays -90 and becomes 270 here, while 450 has
  // already become 90.
  return a < 0 ? a + 360.0 : a;
}

}  // namespace

// Builds the record that ParseAttributeLine would fill, but from dialog texts. It has no failure
// result: an unreadable number becomes the same not-given value the parser uses for that field.
CAttributeDialogResult AttributeChangeFromTexts(const CAttributeTexts& t) {
  CAttributeDialogResult result;
  CAttributeChange& c = result.change;
  c.layer = t.layer;
  c.cell = t.cell;
  c.datatype = LeadingInt(t.datatype);
  c.path_width = RealOr(t.path_width, -1.0);
  // The dialog gives a position in a list. Positions 0 to 2 are the path types themselves and
  // position 3 stands for type 4, as there is no type 3.
  c.path_type = t.path_type == 3 ? 4 : (t.path_type >= 0 && t.path_type <= 2 ? t.path_type : -1);
  c.begin_extension = RealOr(t.begin_extension, -1.0);
  c.end_extension = RealOr(t.end_extension, -1.0);
  c.x = RealOr(t.x, kNotGivenReal);
  c.y = RealOr(t.y, kNotGivenReal);
  c.columns = LeadingInt(t.columns);
  c.rows = LeadingInt(t.rows);
  c.x_spacing = RealOr(t.x_spacing, kNotGivenReal);
  c.y_spacing = RealOr(t.y_spacing, kNotGivenReal);
  c.scale = RealOr(t.scale, -1.0);
  c.rotation = Angle(t.rotation);
  c.reflection = t.reflection >= 0 && t.reflection <= 2 ? t.reflection : -1;
  // Turns the position 0 to 8 into a code with position / 3 in the low two bits and position % 3
  // in the next two. Position 5 gives 1 + 4 * 2 = 9, and position 8 gives 2 + 8 = 10.
  c.justification = t.justification >= 0 && t.justification <= 8 ? t.justification / 3 + 4 * (t.justification % 3) : -1;
  std::string_view label = t.label_text;
  auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
  while (!label.empty() && blank(label.front())) label.remove_prefix(1);
  while (!label.empty() && blank(label.back())) label.remove_suffix(1);
  // Only the ends were trimmed, so line breaks inside the label are kept, as plain newlines
  // without carriage returns.
  for (char ch : label)
    if (ch != '\r') c.text += ch;
  // The circle and ellipse fields below are filled even when there are vertices;
  // FormatAttributeLine then writes the vertices and leaves those fields out.
  c.vertices = t.vertices;
  c.circle_x = RealOr(t.circle_x, kNotGivenReal);
  c.circle_y = RealOr(t.circle_y, kNotGivenReal);
  c.inner_radius = RealOr(t.inner_radius, kNotGivenReal);
  c.outer_radius = RealOr(t.outer_radius, kNotGivenReal);
  c.start_angle = Angle(t.start_angle);
  c.end_angle = Angle(t.end_angle);
  c.circle_size = LeadingInt(t.circle_size);
  c.ellipse_x = RealOr(t.ellipse_x, kNotGivenReal);
  c.ellipse_y = RealOr(t.ellipse_y, kNotGivenReal);
  c.half_x = RealOr(t.half_x, kNotGivenReal);
  c.half_y = RealOr(t.half_y, kNotGivenReal);
  c.ellipse_rotation = Angle(t.ellipse_rotation);
  c.ellipse_size = LeadingInt(t.ellipse_size);
  const std::optional<int64_t> level = platform::ParseInt(t.view_level);
  // Level 0 is valid, so -1 marks a blank, unreadable or out-of-range level. It travels beside the
  // change record because the attribute line has no word for it.
  result.view_level = level && *level >= 0 && *level <= 99 ? int(*level) : -1;
  result.view_level_only = t.view_level_only;
  return result;
}
