/*
 * Checks the text form of vertex lists: a box's corners are loaded, formatted with three decimals
 * and parsed back into the same points. Point coordinates are integers, 1000 to a unit of the
 * text, so 10000 is written as 10.000. The parser is also run alone, on input it must accept and
 * on input it must refuse at a given offset.
 */
#include "editor/tools/vertex_text.h"

#include <gtest/gtest.h>

#include "editor/database/boundary.h"
#include "editor/database/box.h"

namespace {

TEST(VertexText, ARectangleListsFivePointsFromTheUpperLeftCounterClockwise) {
  CBox box(Rect{0, 0, 10000, 10000});
  std::vector<Point> points;
  LoadVertices(box, &points);
  EXPECT_EQ(FormatVertexText(points),
            "0.000,10.000  0.000,0.000  10.000,0.000  10.000,10.000  0.000,10.000  ");
  std::vector<Point> back;
  // The formatted text ends in two blanks, so this also needs the parser to accept trailing
  // blanks.
  EXPECT_EQ(ParseCoordinates(FormatVertexText(points), &back), -1);
  EXPECT_EQ(back, points);
}

// A bad x is reported where its token starts and a bad y at the comma before it: in "1,1
// 2,-1000000.001" the second comma is at offset 5. Points completed before the error stay in the
// output.
TEST(VertexText, ParseCoordinatesAcceptsThePointFormAndRefusesTheRestWhereItBegins) {
  const struct {
    const char* text;
    int result;                 // -1 accepted, else the error offset
    std::vector<Point> points;  // read (before the error)
  } cases[] = {
      {"1,2 3,4", -1, {{1000, 2000}, {3000, 4000}}},
      {"1e3,-5", -1, {{1000000, -5000}}},
      {"1,2\n3,4\r\n5,6", -1, {{1000, 2000}, {3000, 4000}, {5000, 6000}}},
      {"1, 2\t3 ,4", -1, {{1000, 2000}, {3000, 4000}}},
      {"  0.0005,-.0015  ", -1, {{1, -2}}},  // halves away from zero; blanks at both ends ignored
      {"+.5,5.", -1, {{500, 5000}}},
      {"1000000,-1000000", -1, {{1000000000, -1000000000}}},
      {"1,2,3,4", 1, {}},        // a comma after a y value: the y token is "2,3,4"
      {"1;2", 0, {}},
      {"1,2 3", 5, {{1000, 2000}}},  // a last x without its y
      {"1,2 ,", 3, {{1000, 2000}}},
      {"inf,0", 0, {}},
      {"nan,1", 0, {}},
      {"0x10,1", 0, {}},
      {"1,1e", 1, {}},
      {"., 1", 0, {}},
      {"2000000,0", 0, {}},
      {"1,1 2,-1000000.001", 5, {{1000, 1000}}},
      {"", 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<Point> points;
    EXPECT_EQ(ParseCoordinates(c.text, &points), c.result) << c.text;
    EXPECT_EQ(points, c.points) << c.text;
  }
}

TEST(VertexText, ParseCoordinatesReadsOneHundredThousandPointsBack) {
  std::vector<Point> points;
  // x runs from -300000 to 399993 and so crosses zero: k = 42857 gives -1, whose text -0.001 must
  // keep its sign although the whole part is 0.
  for (int k = 0; k < 100000; ++k) points.push_back(Point{k * 7 - 300000, 1000000 - k * 3});
  std::vector<Point> back;
  ASSERT_EQ(ParseCoordinates(FormatVertexText(points), &back), -1);
  EXPECT_EQ(back, points);
}

}  // namespace
