/*
 * Checks that a stipple line is split into a name, sixteen hexadecimal rows and a hatch part, and
 * that a formatted line parses back to the same values. Rows supplies runs of equal row words, so
 * each case spells out only the row it is about.
 */
#include "formats/stipple_lines.h"

#include <gtest/gtest.h>

namespace formats::stipple {
namespace {

// A tab follows the last word too, so the next field can be appended directly.
std::string Rows(int count, const std::string& word = "ffff0000") {
  std::string out;
  for (int i = 0; i < count; ++i) out += word + "\t";
  return out;
}

TEST(StippleLines, SplitsNameRowsAndHatchPart) {
  StippleLine line;
  // One row written out and fifteen from Rows make sixteen. Only the low 16 bits of a word are
  // kept: ffff8001 gives 0x8001.
  ASSERT_TRUE(ParseStippleLine("dots\tffff8001 " + Rows(15) + "Crosses [ Crosses 1 2 ]", StippleLineOptions::Editor(), &line));
  EXPECT_EQ(line.name, "dots");
  EXPECT_EQ(line.rows[0], 0x8001);
  EXPECT_EQ(line.rows_given, 16);
  EXPECT_EQ(line.hatch_word, "Crosses");
  EXPECT_EQ(line.hatch_text, "[ Crosses 1 2 ]");
  // The same object is used again, so the empty hatch word also shows that "Crosses" from the line
  // before is gone.
  ASSERT_TRUE(ParseStippleLine("a," + Rows(16, "1"), StippleLineOptions::Editor(), &line));  // commas separate too
  EXPECT_EQ(line.hatch_word, "");
  EXPECT_EQ(line.rows[15], 1);
}

TEST(StippleLines, ShortLinesFollowTheReadersRule) {
  struct Case {
    std::string text;
    bool short_lines;
    bool taken;
    int rows_given;
  } cases[] = {
      {"p " + Rows(15) + "Hollow", false, false, 0},  // the editor skips a line without sixteen rows
      {"p " + Rows(15) + "Hollow", true, true, 15},
      {"p Hollow", true, false, 0},  // no row at all is no pattern for either
      {"", true, false, 0},
      {"p " + Rows(15) + "ffff00zz", false, false, 0},  // not hexadecimal
      {"p " + Rows(15) + "123456789", false, false, 0},  // nine digits
  };
  for (const Case& c : cases) {
    StippleLine line;
    EXPECT_EQ(ParseStippleLine(c.text, StippleLineOptions::Technology(c.short_lines), &line), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(line.rows_given, c.rows_given) << c.text;
    }
  }
}

TEST(StippleLines, FormatsWhatItParses) {
  // The rows not named are zero and come out as ffff0000, which is what Rows(14) expects between
  // the first and the last.
  uint16_t rows[16] = {0x8000};
  rows[15] = 0x0001;
  const std::string text = FormatStippleLine("test_1", rows, "Crosses [ Crosses 10 0 11 11 0 3 0 ]");
  EXPECT_EQ(text, "test_1\tffff8000\t" + Rows(14) + "ffff0001\tCrosses [ Crosses 10 0 11 11 0 3 0 ]\r\n");
  StippleLine line;
  // The formatter ends the line with CR LF; the two characters are cut because the parser is given
  // a bare line.
  ASSERT_TRUE(ParseStippleLine(text.substr(0, text.size() - 2), StippleLineOptions::Editor(), &line));
  EXPECT_EQ(line.rows[0], 0x8000);
  EXPECT_EQ(line.rows[15], 0x0001);
  EXPECT_EQ(line.hatch_text, "[ Crosses 10 0 11 11 0 3 0 ]");
}

}  // namespace
}  // namespace formats::stipple
