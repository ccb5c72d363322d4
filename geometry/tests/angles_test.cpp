/*
 * Checks small helpers for angles, tolerant comparison, decimal text and file lookup. The table
 * checks print their input on failure, so the bad row can be found. The plain reader of decimal
 * text turns even junk into a number, while the checked one refuses it, and the two get
 * overlapping inputs to show the difference.
 */
#include "geometry/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/base/testing/test_fixture.h"

namespace {

constexpr double r = 0.7071067811865476;

TEST(SinCosDegreesTest, ExactPairs) {
  struct Case {
    double deg, s, c;
  } cases[] = {
      {-90, -1, 0}, {405, r, r},   {720, 0, 1},   {0.0000005, 0, 1}, {180, 0, -1}, {-45, -r, r},
      {135, r, -r}, {225, -r, -r}, {359.9999995, 0, 1}, {std::nan(""), 0, 1},
  };
  for (const Case& c : cases) {
    // No sine or cosine is 9, so an output left unwritten shows.
    double s = 9, co = 9;
    SinCosDegrees(c.deg, &s, &co);
    EXPECT_EQ(s, c.s) << c.deg;
    EXPECT_EQ(co, c.c) << c.deg;
  }
  double s, c;
  SinCosDegrees(30, &s, &c);
  EXPECT_NEAR(s, 0.5, 1e-15);
  EXPECT_NEAR(c, 0.8660254037844387, 1e-15);
}

TEST(NearlyEqualTest, Table) {
  EXPECT_TRUE(NearlyEqual(1.0, 1.0000009));
  EXPECT_FALSE(NearlyEqual(1.0, 1.0000011));
  EXPECT_TRUE(NearlyEqual(std::nan(""), 1.0));
}

// "1.2.3" reads as 1 + 0.2 - 0.02 + 0.003, since the second point counts 46 - 48 = -2 at its
// place.
TEST(ParseDecimalTextTest, Table) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12.5", 12.5}, {"7", 7},  {".25", 0.25}, {"", 0}, {"0.1", 0.1}, {"1234567890123", 1234567890123.0},
      // Unchecked characters contribute (code - '0') at their place.
      {"1.2.3", 1.183}, {"-", -3},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseDecimalText(c.text), c.value) << c.text;
  // Bytes far from the digits at every place neither wrap the sums nor lose the formula.
  std::string junk(24, '\xff');
  junk += std::string(20, 'z').insert(0, ".");
  double expect = 0;
  // A 0xFF byte counts 255 - 48 = 207 and a 'z' 122 - 48 = 74.
  for (int k = 0; k < 24; ++k) expect += 207 * std::pow(10.0, k);
  double fraction = 0;
  for (int k = 1; k <= 18; ++k) fraction += 74 * std::pow(10.0, -k);
  EXPECT_NEAR(ParseDecimalText(junk), expect + fraction, expect * 1e-12);
  // The tolerance above is about 2e13 and hides the fraction, so it is checked alone here.
  EXPECT_NEAR(ParseDecimalText(std::string(".") + std::string(18, 'z')), fraction, 1e-12);
}

TEST(ParseDecimalTextTest, CheckedRefusesBadText) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12.5", true, 12.5}, {".25", true, 0.25}, {"5.", true, 5}, {"", false, 0}, {"-", false, 0},
      {"1.2.3", false, 0},  {".", false, 0},     {"-5", false, 0}, {"1a", false, 0},
  };
  for (const Case& c : cases) {
    // The -1 must survive a refusal.
    double v = -1;
    EXPECT_EQ(ParseDecimalTextChecked(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -1) << c.text;
  }
}

class FileExistsTest : public platform::testing::TempDirTest {};

TEST_F(FileExistsTest, FilesFoldersAndWildcards) {
  std::string f = WriteTempFile("sub/Data.TXT", "x");
  EXPECT_EQ(FileExists(f), 1);
  EXPECT_EQ(FileExists(TempPath("sub")), 1);
  EXPECT_EQ(FileExists(TempPath("sub/none.txt")), 0);
  // The lower-case pattern matches Data.TXT, so letter case is ignored.
  EXPECT_EQ(FileExists(TempPath("sub/*.txt")), 1);
  EXPECT_EQ(FileExists(TempPath("sub/*.gds")), 0);
  EXPECT_EQ(FileExists(""), 0);
}

}  // namespace
