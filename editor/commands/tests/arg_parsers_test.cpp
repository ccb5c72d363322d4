/*
 * Checks how the words of a typed command become numbers, points, layers and whole records. Args
 * turns a line into a CCommand, a parser fills output variables from it and returns nonzero on
 * success, and the test compares those outputs. Coordinates are typed as decimals and come out as
 * integers a thousand times larger. The ParserTest cases run with a fake host and view, whose
 * fields the parsers pick up without being handed them, so a test sets a field before the call
 * that depends on it. The last test feeds random words to the parsers to look for crashes.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "editor/commands/command_interpreter.h"
#include "editor/commands/tests/fake_host.h"
#include "platform/base/testing/test_fixture.h"

using CI = CCommandInterpreter;
using commands_test::FakeHost;
using commands_test::FakeView;
using platform::testing::LogCapture;

namespace {

// The "x" is a throwaway command name, because ParseLine takes the first word of a line as the
// name. The words of the given line therefore count from argument 0: in Args("ON off maybe") the
// word "off" is argument 1.
CCommand Args(const std::string& line) {
  CCommand c;
  c.ParseLine("x " + line);
  return c;
}

// GoogleTest builds a new fixture for each test, so a changed circle size, a removed pane or a
// null view does not reach the next one. SetUp attaches the view, since without it the parsers
// refuse with "No project is opened."
class ParserTest : public ::testing::Test {
 protected:
  FakeHost host;
  FakeView view;
  void SetUp() override { host.view = &view; }
};

// Writes points as "(x,y)(x,y)", so one comparison covers count, order and values, and a failure
// prints the whole list.
std::string Text(const std::vector<Point>& pts) {
  std::string s;
  for (const Point& p : pts) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

}  // namespace

TEST(ArgChecks, TextForms) {
  // These checks look at which characters occur and not at whether the text is a number. "--1" and
  // "1-2" pass as integers and "1.2.3" as a real, while an "@" is accepted in front ("@1") but not
  // behind ("1@"). A point needs something on both sides of its comma, though a bare "@" is
  // enough, as in "@,@". Exponents such as "1e5" fail all three.
  const struct {
    const char* text;
    int integer, real, point;
  } cases[] = {
      {"0,0", 0, 0, 1},   {"-1.5,2", 0, 0, 1}, {"1,", 0, 0, 0},    {",1", 0, 0, 0},   {"12", 1, 1, 0},
      {"@1,@-2", 0, 0, 1}, {"--1", 1, 1, 0},   {"1-2", 1, 1, 0},   {"1.2.3", 0, 1, 0}, {"@", 0, 1, 0},
      {"@1", 0, 1, 0},    {"1@", 0, 0, 0},     {"", 0, 0, 0},      {"1e5", 0, 0, 0},  {"a,b", 0, 0, 0},
      {"@,@", 0, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CI::IsIntegerText(c.text), c.integer) << c.text;
    EXPECT_EQ(CI::IsRealText(c.text), c.real) << c.text;
    EXPECT_EQ(CI::IsPointText(c.text), c.point) << c.text;
  }
}

TEST(ArgChecks, ReadersTakeOnlyWholeNumbers) {
  // The readers are stricter than the text checks: "--1", "1-2" and "1.2.3" pass a check above but
  // fail here. One leading "@" is allowed for a real, and alone it reads as 0; a second one fails.
  // An integer must also fit an int, so 99999999999 reads as a real and not as an integer.
  const struct {
    const char* text;
    int real_ok;
    double real;
    int int_ok;
    int integer;
  } cases[] = {
      {"1.5", 1, 1.5, 0, 0}, {"-2", 1, -2, 1, -2},  {"@", 1, 0, 0, 0},    {"@@1.5", 0, 0, 0, 0},
      {"1.2.3", 0, 0, 0, 0}, {"1-2", 0, 0, 0, 0},   {"--1", 0, 0, 0, 0},  {"-", 0, 0, 0, 0},
      {".5", 1, 0.5, 0, 0},  {"99999999999", 1, 99999999999.0, 0, 0},
  };
  for (const auto& c : cases) {
    CCommand cmd = Args(c.text);
    double r = 0;
    int i = 0;
    EXPECT_EQ(CI::GetRealArg(cmd, 0, &r), c.real_ok) << c.text;
    if (c.real_ok) {
      EXPECT_EQ(r, c.real) << c.text;
    }
    EXPECT_EQ(CI::GetIntArg(cmd, 0, &i), c.int_ok) << c.text;
    if (c.int_ok) {
      EXPECT_EQ(i, c.integer) << c.text;
    }
  }
  // The words compare without case. Both an unknown word (index 2) and an index past the last
  // argument (index 3) return 0.
  CCommand onoff = Args("ON off maybe");
  int v = -1;
  EXPECT_EQ(CI::GetOnOffArg(onoff, 0, &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(CI::GetOnOffArg(onoff, 1, &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(CI::GetOnOffArg(onoff, 2, &v), 0);
  EXPECT_EQ(CI::GetOnOffArg(onoff, 3, &v), 0);
}

TEST(ArgChecks, PointsRoundHalfAwayAndStayInThePlane) {
  // A coordinate is multiplied by 1000 and rounded half away from zero: 1.0005 gives 1000.5 and
  // then 1001, and -1.0005 gives -1001. The largest value taken is 1073741823, one below 2 to the
  // power 30. Each leading "@" adds the base, here 10000, so "@@2" is 2000 + 20000 = 22000 only if
  // the base counted twice; the expected 12000 shows that it counts once. The limit applies after
  // the base is added, so "@1073741.82" is refused although 1073741.82 alone would fit.
  const struct {
    const char* text;
    int ok;
    int32_t x, y;
  } cases[] = {
      {"1.0005,-1.0005", 1, 1001, -1001}, {"0.0004,-0.0004", 1, 0, 0},
      {"@1,@1", 1, 11000, 11000},         {"@@2,3", 1, 12000, 3000},
      {"1073741.823,0", 1, 1073741823, 0}, {"1073741.824,0", 0, 0, 0},
      {"3000000,0", 0, 0, 0},              {"@1073741.82,0", 0, 0, 0},
      {"1.2.3,0", 0, 0, 0},                {"0,1-2", 0, 0, 0},
  };
  for (const auto& c : cases) {
    LogCapture log;
    int32_t x = 0, y = 0;
    EXPECT_EQ(CI::ParsePoint(c.text, &x, &y, 10000, 10000), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(x, c.x) << c.text;
      EXPECT_EQ(y, c.y) << c.text;
    }
  }
  // A separate capture for one call, so the line count shows that an out-of-range point is
  // reported once, with the text as typed.
  LogCapture log;
  int32_t x, y;
  CI::ParsePoint("3000000,0", &x, &y, 0, 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  Coordinate out of range: '3000000,0'.\r\n");
}

TEST_F(ParserTest, RectangleForms) {
  // Two points are returned in the order typed, unsorted, so "5,5 0,0" stays 5000,5000 to 0,0. A
  // point with two sizes puts the larger y first instead: height 3 gives y 3000 then 0, and height
  // -3 gives 0 then -3000. The sum is range checked too: 1000000 + 200000 is past the limit
  // although each part is within it.
  const struct {
    const char* args;
    int ok;
    const char* layer;
    int32_t x1, y1, x2, y2;
  } cases[] = {
      {"0,0 5,5", 1, "", 0, 0, 5000, 5000},
      {"metal1 0,0 5 -3", 1, "metal1", 0, 0, 5000, -3000},
      {"0,0 5 3", 1, "", 0, 3000, 5000, 0},
      {"0,0 @2,@2", 1, "", 0, 0, 2000, 2000},
      {"5,5 0,0", 1, "", 5000, 5000, 0, 0},
      {"0,0", 0, "", 0, 0, 0, 0},
      {"a b c d e", 0, "", 0, 0, 0, 0},
      {"metal1 x 5 5", 0, "", 0, 0, 0, 0},
      {"0,0 5", 0, "", 0, 0, 0, 0},
      {"1000000,0 200000 1", 0, "", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    LogCapture log;
    std::string layer;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(CI::ParseRectangleArgs(Args(c.args), &layer, &x1, &y1, &x2, &y2), c.ok) << c.args;
    // After a refusal the outputs carry no promise, so they are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(layer, c.layer) << c.args;
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{c.x1, c.y1, c.x2, c.y2})) << c.args;
  }
}

// An "@" in the first point counts from the view's reference point, and in a later point from the
// point before it. Each coordinate decides for itself: with the reference at 10000,10000 the
// second point "@1,0" becomes 11000 + 1000 = 12000 in x but plain 0 in y. One bad point empties
// the whole list.
TEST_F(ParserTest, ReferencePointBasesTheFirstPointOnly) {
  std::vector<Point> pts;
  EXPECT_EQ(CI::ParsePointList(Args("@1,@1 @1,@1"), &pts), 1);
  EXPECT_EQ(Text(pts), "(1000,1000)(2000,2000)");
  view.reference = {10000, 10000};
  EXPECT_EQ(CI::ParsePointList(Args("@1,@1 @1,0"), &pts), 1);
  EXPECT_EQ(Text(pts), "(11000,11000)(12000,0)");
  EXPECT_EQ(CI::ParsePointList(Args("0,0 nope"), &pts), 0);
  EXPECT_TRUE(pts.empty());
}

TEST_F(ParserTest, ParsersNeedACellWindow) {
  host.view = nullptr;
  LogCapture log;
  std::string layer;
  int32_t a, b, c, d;
  EXPECT_EQ(CI::ParseRectangleArgs(Args("0,0 1,1"), &layer, &a, &b, &c, &d), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  No project is opened.\r\n");
}

TEST_F(ParserTest, PolygonClosesItsRing) {
  std::string layer;
  std::vector<Point> pts;
  // Four typed corners come back as five points, because the first is repeated at the end. The
  // next line already ends on its first corner, so nothing is added and its four points stay four.
  EXPECT_EQ(CI::ParsePolygonArgs(Args("0,0 10,0 10,10 0,10"), &layer, &pts), 1);
  EXPECT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts.back(), pts.front());
  EXPECT_EQ(CI::ParsePolygonArgs(Args("poly 0,0 10,0 10,10 0,0"), &layer, &pts), 1);
  EXPECT_EQ(pts.size(), 4u);
  EXPECT_EQ(layer, "poly");
  EXPECT_EQ(CI::ParsePolygonArgs(Args("poly 0,0 10,0"), &layer, &pts), 0);
  EXPECT_EQ(CI::ParsePolygonArgs(Args("0,0 10,0 bad"), &layer, &pts), 0);
  EXPECT_TRUE(pts.empty());
}

TEST_F(ParserTest, EllipseAndCircleBoxes) {
  std::string layer;
  int32_t x1, y1, x2, y2;
  double angle = 7;
  // Centre and two radii give the surrounding box with the upper y first: radii 2 and 1 around 0,0
  // give x from -2000 to 2000 and y from 1000 down to -1000. Callers that need a sorted box must
  // order the y values themselves.
  EXPECT_EQ(CI::ParseEllipseArgs(Args("0,0 2 1 30"), &layer, &x1, &y1, &x2, &y2, &angle), 1);
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{-2000, 1000, 2000, -1000}));
  EXPECT_EQ(angle, 30);
  // Set to a value the parser would not produce, so that the check below shows the angle was left
  // untouched.
  angle = 7;
  EXPECT_EQ(CI::ParseEllipseArgs(Args("m 0,0 4,2 x"), &layer, &x1, &y1, &x2, &y2, &angle), 1);
  EXPECT_EQ(angle, 7);  // a non-real angle is ignored
  EXPECT_EQ(x2, 4000);
  EXPECT_EQ(CI::ParseCircleArgs(Args("metal1 1,1 0.5"), &layer, &x1, &y1, &x2, &y2), 1);
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{500, 1500, 1500, 500}));
  EXPECT_EQ(CI::ParseCircleArgs(Args("1,1 0.5 1 2"), &layer, &x1, &y1, &x2, &y2), 0);
}

TEST_F(ParserTest, ArcDonutAndCircleOutlines) {
  std::string layer;
  std::vector<Point> pts;
  Point c;
  int32_t r1, r2;
  double a1, a2;
  // A full circle of 50 segments has 51 points, since the last repeats the first.
  host.settings.circle_size = 50;
  EXPECT_EQ(CI::ParseArcArgs(Args("0,0 2"), &layer, &pts, &c, &r1, &r2, &a1, &a2), 1);
  EXPECT_EQ(pts.size(), 51u);
  EXPECT_EQ(pts.front(), pts.back());
  // Equal radii make a solid disc: the inner ring lies on the centre.
  EXPECT_EQ(CI::ParseArcArgs(Args("0,0 2 2"), &layer, &pts, &c, &r1, &r2, &a1, &a2), 1);
  // Two rings of 51 points each and one closing point make 103. The returned radii show the disc
  // as well: the inner one becomes 0 and the outer one stays 2000.
  EXPECT_EQ(pts.size(), 103u);
  EXPECT_EQ(std::count(pts.begin(), pts.end(), Point{0, 0}), 52);  // the 51 inner points and the closing one
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 2000);
  // 350 to 10 degrees wraps: steps at 350, 357.2 and 364.4.
  EXPECT_EQ(CI::ParseArcArgs(Args("0,0 1 2 350 10"), &layer, &pts, &c, &r1, &r2, &a1, &a2), 1);
  // Steps are 360 / 50 = 7.2 degrees. The three steps and the end angle give four points per ring,
  // and two rings with the closing point make 9. The inner ring comes first: at 350 degrees and
  // radius 1000 the point is 985,-174. The angles are returned as typed, so the end stays 10 and
  // does not become 370.
  ASSERT_EQ(pts.size(), 9u);
  EXPECT_EQ(pts[0], (Point{985, -174}));
  EXPECT_EQ(pts[3], (Point{985, 174}));  // inner radius at 10 degrees
  EXPECT_EQ(a1, 350);
  EXPECT_EQ(a2, 10);
  EXPECT_EQ(CI::ParseArcArgs(Args("m 0,0 1 2 3 4 5"), &layer, &pts, &c, &r1, &r2, &a1, &a2), 0);
  // Declared after the refused call above, so the two lines counted below belong to the two bad
  // angles.
  LogCapture log;
  EXPECT_EQ(CI::ParseArcArgs(Args("0,0 1 2 361 4"), &layer, &pts, &c, &r1, &r2, &a1, &a2), 0);
  EXPECT_EQ(CI::ParseArcArgs(Args("0,0 1 2 3 -4"), &layer, &pts, &c, &r1, &r2, &a1, &a2), 0);
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  Starting angle should be a real number from 0 to 360.\r\n");
  EXPECT_EQ(log.Lines()[1].text, "ERROR>  Ending angle should be a real number from 0 to 360.\r\n");
  // The segment count is bounded on both sides.
  const struct {
    int size;
    size_t points;
  } sizes[] = {{3, 11}, {4, 5}, {10000, 10001}, {2000000000, 10001}};
  // Size 4 is used as it stands and gives 5 points, but 3 gives 11, so a size that is too small
  // turns into 10 segments and not into the nearest bound. Large sizes stop at 10000 segments,
  // which keeps 2000000000 from asking for a huge list.
  for (const auto& s : sizes) {
    host.settings.circle_size = s.size;
    EXPECT_EQ(CI::ParseArcArgs(Args("0,0 2"), &layer, &pts, &c, &r1, &r2, &a1, &a2), 1);
    EXPECT_EQ(pts.size(), s.points) << s.size;
  }
}

TEST_F(ParserTest, PathForms) {
  EXPECT_EQ(CI::IsLongPathForm(Args("0.5 metal1 0,0 5,0")), 1);
  EXPECT_EQ(CI::IsLongPathForm(Args("metal1 0,0 5,0")), 0);
  EXPECT_EQ(CI::IsLongPathForm(Args("0,0 5,0")), 0);
  // The long form is recognised by its leading number, but without a layer pane even such a line
  // is not taken as one.
  host.has_pane = false;
  EXPECT_EQ(CI::IsLongPathForm(Args("0.5 metal1 0,0 5,0")), 0);
  host.has_pane = true;
  int count = 0, type = -1;
  double width = 0, e1 = -1, e2 = -1;
  std::string layer;
  std::vector<Point> pts;
  // The result tells two successes apart: 2 when a layer and points follow the numbers, 1 when the
  // numbers stand alone. A layer without points is a failure, so a caller must not treat the
  // result as a plain yes or no.
  EXPECT_EQ(CI::ParseLongPathArgs(Args("0.5 4 0.1 0.2 metal1 0,0 5,0"), &count, &width, &type, &e1, &e2, &layer, &pts), 2);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(width, 0.5);
  EXPECT_EQ(e2, 0.2);
  EXPECT_EQ(layer, "metal1");
  EXPECT_EQ(Text(pts), "(0,0)(5000,0)");
  EXPECT_EQ(CI::ParseLongPathArgs(Args("0.5 2"), &count, &width, &type, &e1, &e2, &layer, &pts), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(CI::ParseLongPathArgs(Args("0.5 2 metal1"), &count, &width, &type, &e1, &e2, &layer, &pts), 0);
  EXPECT_EQ(CI::ParsePathArgs(Args("metal1 0,0"), &layer, &pts), 1);
  EXPECT_EQ(CI::ParsePathArgs(Args("metal1"), &layer, &pts), 0);
}

TEST_F(ParserTest, LabelTextsForms) {
  // The text may stand first or last, and quoted words that were split at blanks are joined again.
  // Parts left out get rotation 0, justification 0, scale 1 and type -1. Rotation is cut to six
  // decimals, so 33.33333333 becomes 33.333333. Unknown justification or type words, surplus
  // arguments and a missing text are all refused.
  const struct {
    const char* args;
    int ok;
    const char* name;
    const char* layer;
    double rotation;
    int justification;
    double scale;
    int type;
  } cases[] = {
      {"\"two words\" metal1 0,0", 1, "two words", "metal1", 0, 0, 1, -1},
      {"metal1 0,0 \"two words\"", 1, "two words", "metal1", 0, 0, 1, -1},
      {"0,0 90 CM 2 text", 1, "text", "", 90, 5, 2, -1},
      {"\"abc\" 0,0", 1, "abc", "", 0, 0, 1, -1},
      {"0,0 90 CM 2 \"abc\"", 1, "abc", "", 90, 5, 2, -1},
      {"A poly 1,1 33.33333333 rt 1.5 path 0.1", 1, "A", "poly", 33.333333, 10, 1.5, 1},
      {"A 1,1 0 xx", 0, "", "", 0, 0, 0, 0},
      {"A 1,1 0 LB 1 line", 0, "", "", 0, 0, 0, 0},
      {"A 1,1 0 LB 1 polygon 2 extra", 0, "", "", 0, 0, 0, 0},
      {"0,0 90 CM 2", 0, "", "", 0, 0, 0, 0},
      {"A metal1 nope", 0, "", "", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // A named command and not a temporary, because ParseLabelArgs may rewrite the command it is
    // given.
    CCommand cmd = Args(c.args);
    std::string name, layer;
    Point pos;
    double rotation, scale, weight = -1;
    int justification, type = -1;
    EXPECT_EQ(CI::ParseLabelArgs(cmd, &name, &layer, &pos, &rotation, &justification, &scale, &type, &weight), c.ok)
        << c.args;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name) << c.args;
    EXPECT_EQ(layer, c.layer) << c.args;
    EXPECT_DOUBLE_EQ(rotation, c.rotation) << c.args;
    EXPECT_EQ(justification, c.justification) << c.args;
    EXPECT_EQ(scale, c.scale) << c.args;
    EXPECT_EQ(type, c.type) << c.args;
  }
  // A joined text rebuilds the command with it as one argument.
  CCommand cmd = Args("metal1 0,0 \"two words\"");
  std::string name, layer;
  Point pos;
  double r, s, w;
  int j, t;
  CI::ParseLabelArgs(cmd, &name, &layer, &pos, &r, &j, &s, &t, &w);
  // Args named the command "x", so the new name shows that it was rebuilt. The text also moves
  // from last place to first, whichever form was typed.
  EXPECT_EQ(cmd.GetName(), "Label");
  EXPECT_EQ(cmd.Args(), (std::vector<std::string>{"two words", "metal1", "0,0"}));
}

TEST_F(ParserTest, InstanceRepeatAndArrays) {
  std::string name, spacing;
  Point pos;
  double rot, scale, dx, dy;
  int refl, cols, rows;
  // These ten arguments are the full form; the same line with one more is refused below.
  EXPECT_EQ(CI::ParseInstanceArgs(Args("cellA 0,0 0 1 yes 2 3 interval 10 20"), &name, &pos, &rot, &scale, &refl, &cols,
                                  &rows, &spacing, &dx, &dy), 1);
  EXPECT_EQ(refl, 1);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(spacing, "interval");
  EXPECT_EQ(dx, 10);
  EXPECT_EQ(dy, 20);
  EXPECT_EQ(CI::ParseInstanceArgs(Args("cellA 0,0 0 1 yes 2 3 interval 10 20 1"), &name, &pos, &rot, &scale, &refl,
                                  &cols, &rows, &spacing, &dx, &dy), 0);
  EXPECT_EQ(CI::ParseInstanceArgs(Args("cellA 0,0 0 1 no 0"), &name, &pos, &rot, &scale, &refl, &cols, &rows, &spacing,
                                  &dx, &dy), 0);

  int c = 0, r = 0, flag = -1;
  double x = 0, y = 0, angle = 5;
  std::string word = "spacing";
  // One distance without the second is refused. With none at all the line is accepted and x is set
  // to DBL_MAX to mark it as not given, while the angle falls back from 5 to 0.
  EXPECT_EQ(CI::ParseRepeatArgs(Args("2 3 4"), &c, &r, &word, &x, &y, &angle, &flag), 0);
  EXPECT_EQ(CI::ParseRepeatArgs(Args("2 3"), &c, &r, &word, &x, &y, &angle, &flag), 1);
  EXPECT_EQ(x, DBL_MAX);
  EXPECT_EQ(angle, 0);
  // The spacing word is returned as typed, capital included, so code that uses it has to compare
  // without case. It can also be left out, as in the next line, where the distances follow the
  // counts directly and the flag is written as a number.
  EXPECT_EQ(CI::ParseRepeatArgs(Args("2 3 Interval 1 2 45 on"), &c, &r, &word, &x, &y, &angle, &flag), 1);
  EXPECT_EQ(word, "Interval");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(CI::ParseRepeatArgs(Args("2 3 1 2 45 0"), &c, &r, &word, &x, &y, &angle, &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(angle, 45);

  double density = 0;
  EXPECT_EQ(CI::ParseRepeatObjectArgs(Args("1 2"), &x, &y, &density), 1);
  EXPECT_EQ(density, 100);
  double cd, rd, mag, ang;
  // Values not given come back as markers, -1 for a count and kNotGivenReal for a real, so that a
  // caller can tell them from typed ones. A row count without its distance, as in "cellB 2 1 3",
  // is refused.
  EXPECT_EQ(CI::ParseMInstanceArgs(Args("cellB"), &name, &c, &cd, &r, &rd, &mag, &ang), 1);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(mag, kNotGivenReal);
  EXPECT_EQ(CI::ParseMInstanceArgs(Args("cellB 2 1 3"), &name, &c, &cd, &r, &rd, &mag, &ang), 0);
  EXPECT_EQ(CI::ParseMShapeArgs(Args("2 1.5 3 2.5"), &c, &cd, &r, &rd), 1);
  EXPECT_EQ(rd, 2.5);
}

TEST_F(ParserTest, StretchTakesADisplacementOrFourPoints) {
  Point p[4];
  // With three points the last is a displacement: p[2] is set to the origin and "@1,@0" counts
  // from there, giving 1000,0 and not 6000,5000. WindowStretchCommand hands p[2] and p[3] to the
  // document as a pair, so both forms reach it alike.
  EXPECT_EQ(CI::ParseStretchArgs(Args("0,0 @5,@5 @1,@0"), p), 1);
  EXPECT_EQ(p[1], (Point{5000, 5000}));
  EXPECT_EQ(p[2], (Point{0, 0}));
  EXPECT_EQ(p[3], (Point{1000, 0}));
  // With four points each "@" counts from the point before: 5000,5000 leads to 6000,5000 and then
  // to 7000,6000.
  EXPECT_EQ(CI::ParseStretchArgs(Args("0,0 @5,@5 @1,@0 @1,@1"), p), 1);
  EXPECT_EQ(p[2], (Point{6000, 5000}));
  EXPECT_EQ(p[3], (Point{7000, 6000}));
  EXPECT_EQ(CI::ParseStretchArgs(Args("0,0 1,1"), p), 0);
}

TEST(RecordParsers, EnhancedSelectCriteria) {
  CEnhancedSelectCriteria c;
  // The first word lists the kinds, and name and value pairs follow. Lengths are scaled like
  // coordinates, so width 2 becomes 2000. A criterion has to suit the kinds: the same width is
  // refused for a label.
  EXPECT_EQ(CI::ParseEnhancedSelectArgs(Args("rectangle,path width 2 type 1"), &c), 1);
  EXPECT_EQ(c.width, 2000);
  EXPECT_EQ(c.path_type, 1);
  EXPECT_EQ(c.kinds, "rectangle,path");
  EXPECT_EQ(CI::ParseEnhancedSelectArgs(Args("label width 2"), &c), 0);
  // Criterion names compare without case and a single closing word sets the mode, here "add" for
  // 1. An unknown closing word or criterion refuses the whole line, as the last two checks show.
  EXPECT_EQ(CI::ParseEnhancedSelectArgs(Args("instance,label layer m1 TextJustification cm reflect YES add"), &c), 1);
  EXPECT_EQ(c.mode, 1);
  EXPECT_EQ(c.justification, "cm");
  EXPECT_EQ(c.layer, "m1");
  EXPECT_EQ(CI::ParseEnhancedSelectArgs(Args("label textjustification XX"), &c), 0);
  EXPECT_EQ(CI::ParseEnhancedSelectArgs(Args("circle radius 1 bogus 2"), &c), 0);
  EXPECT_EQ(CI::ParseEnhancedSelectArgs(Args("circle radius 1 other"), &c), 0);
}

TEST(RecordParsers, AttributeLineStopsAfterItsVertices) {
  CAttributeChange r;
  // "$$" marks a field as not given. The text holds a backslash and an "n" as two characters,
  // which the parser turns into a line break. The 2 after the text is the vertex count, so two
  // points are read and the trailing nines are ignored.
  CCommand c = Args("m1 3 $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ line\\nTwo 2 0,0 1.5,2 9 9 9");
  ASSERT_EQ(CI::ParseAttributeLine(c, &r), 1);
  EXPECT_EQ(r.layer, "m1");
  EXPECT_EQ(r.datatype, 3);
  EXPECT_EQ(r.text, "line\nTwo");
  EXPECT_EQ(Text(r.vertices), "(0,0)(1500,2000)");
  EXPECT_EQ(r.circle_x, kNotGivenReal);
  EXPECT_EQ(CI::ParseAttributeLine(Args("m1 3 $$ $$"), &r), 0);
  EXPECT_EQ(CI::ParseAttributeLine(Args("$$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ x"), &r), 0);
  EXPECT_EQ(CI::ParseAttributeLine(Args("$$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ 2 0,0"), &r), 0);
  // The line promised two vertices and held one; the one that could be read is not kept.
  EXPECT_TRUE(r.vertices.empty());
}

// Guards the agreement between FormatAttributeLine and ParseAttributeLine: a change to the field
// order or number format of one must be made in the other. The records fill different fields, and
// the default one covers a line with nothing given.
TEST(RecordParsers, AttributeLineWrittenAndReadBackIsTheSameRecord) {
  CAttributeChange polygon;
  polygon.layer = "metal1";
  polygon.path_width = 0.25;
  polygon.rotation = 33.333333;
  polygon.scale = 1.5;
  polygon.text = "two\nlines";
  polygon.vertices = {{0, 0}, {1000, 0}, {1000, -2500}};
  CAttributeChange round;
  round.cell = "cellA";
  round.columns = 2;
  round.x = -1.25;
  round.circle_x = 3;
  round.circle_size = 64;
  round.start_angle = 12.5;
  round.half_y = 2;
  round.half_x = 4;
  round.ellipse_rotation = 45;
  round.ellipse_size = 0;
  for (const CAttributeChange& record : {polygon, round, CAttributeChange()}) {
    CCommand line;
    line.SetName("attribute");
    // Fields are added one by one and not parsed from a line, so the test covers their texts and
    // not the splitting into words.
    for (const std::string& a : FormatAttributeLine(record)) line.AddArg(std::string_view(a));
    CAttributeChange back;
    ASSERT_EQ(CI::ParseAttributeLine(line, &back), 1) << line.ToText();
    EXPECT_TRUE(back == record) << line.ToText();
  }
  // Rows of 0 and a rotation not given are written as "$$".
  CAttributeChange rows;
  rows.rows = 0;
  auto fields = FormatAttributeLine(rows);
  EXPECT_EQ(fields[11], "$$");
  EXPECT_EQ(fields[14], "$$");
  EXPECT_EQ(FormatAttributeLine(polygon)[14], "33.333333");
}

// The fixed seed makes every run use the same lists, so a crash can be repeated. The results are
// not looked at; the parsers just have to return.
TEST_F(ParserTest, RandomArgumentListsNeverCrash) {
  const char* pool[] = {"0,0", "@1,@-1", "-", "@", "1.5", "metal1", "\"", "\"a", "b\"", "", "3000000,0",
                        "1-2", "2", "4", "yes", "interval", "spacing", "ON", "$$", ",", "1,", "LB", "path",
                        "99999999999999999999", "-0.0005", "360", "width", "layer", "label", "add"};
  std::mt19937 rng(13);
  LogCapture log;
  for (int round = 0; round < 20000; ++round) {
    CCommand c;
    c.SetName("x");
    int n = int(rng() % 40);
    // AddArg bypasses the splitting of a line, so empty arguments and lone quotes reach the
    // parsers too. Up to 39 arguments are enough to get past the fixed fields of an attribute line
    // into its vertices.
    for (int i = 0; i < n; ++i) c.AddArg(pool[rng() % (sizeof pool / sizeof *pool)]);
    std::string layer, name, word;
    std::vector<Point> pts;
    int32_t a, b, d, e;
    double r1, r2, r3, r4, r5;
    int i1, i2, i3;
    Point p, ps[4];
    CI::ParseRectangleArgs(c, &layer, &a, &b, &d, &e);
    CI::ParsePolygonArgs(c, &layer, &pts);
    CI::ParseEllipseArgs(c, &layer, &a, &b, &d, &e, &r1);
    CI::ParseCircleArgs(c, &layer, &a, &b, &d, &e);
    CI::ParseArcArgs(c, &layer, &pts, &p, &a, &b, &r1, &r2);
    CI::IsLongPathForm(c);
    CI::ParseLongPathArgs(c, &i1, &r1, &i2, &r2, &r3, &layer, &pts);
    CI::ParsePathArgs(c, &layer, &pts);
    CI::ParseInstanceArgs(c, &name, &p, &r1, &r2, &i1, &i2, &i3, &word, &r3, &r4);
    CI::ParseRepeatArgs(c, &i1, &i2, &word, &r1, &r2, &r3, &i3);
    CI::ParseRepeatObjectArgs(c, &r1, &r2, &r3);
    CI::ParseMInstanceArgs(c, &name, &i1, &r1, &i2, &r2, &r3, &r4);
    CI::ParseMShapeArgs(c, &i1, &r1, &i2, &r2);
    CI::ParseStretchArgs(c, ps);
    CI::ParsePointList(c, &pts);
    CEnhancedSelectCriteria crit;
    CI::ParseEnhancedSelectArgs(c, &crit);
    CAttributeChange change;
    CI::ParseAttributeLine(c, &change);
    // Last, because it may rebuild the command, and the other parsers should see the list as it
    // was drawn.
    CI::ParseLabelArgs(c, &name, &layer, &p, &r1, &i1, &r5, &i2, &r4);
  }
}
