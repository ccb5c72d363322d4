/*
 * Checks formatting, number parsing and ASCII case folding of the text helpers. The locale test
 * runs them under a process locale with a decimal comma, and the others use fixed inputs with
 * their expected results.
 */
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "platform/base/testing/test_fixture.h"

using namespace platform;

TEST(TextFormat, FormatsAnyLength) {
  // Longer than the formatter's 512-byte stack buffer, so this takes its second pass into a string
  // of the exact size.
  std::string long_arg(10000, 'x');
  std::string out = StrFormat("<%s>", long_arg.c_str());
  EXPECT_EQ(out.size(), 10002u);
  EXPECT_EQ(out.front(), '<');
  EXPECT_EQ(out.back(), '>');
  EXPECT_EQ(StrFormat("%d-%s", 42, "a"), "42-a");
  EXPECT_EQ(StrFormat("%s", ""), "");
}

TEST(TextFormat, NumbersUseTheCLocaleWhateverTheProcessLocale) {
  platform::testing::CommaNumericLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  char plain[16];
  std::snprintf(plain, sizeof plain, "%.1f", 1.5);
  // Without this proof that the comma is in force, the checks below could pass under a dot locale
  // and show nothing.
  ASSERT_STREQ(plain, "1,5") << "the process locale really writes a comma";
  EXPECT_EQ(StrFormat("%.3f", 1.5), "1.500");
  EXPECT_EQ(StrFormat("%g", 0.25), "0.25");
  EXPECT_EQ(FormatDouble(0.1), "0.1");
  EXPECT_EQ(ParseDouble("2.75"), 2.75);
  EXPECT_FALSE(ParseDouble("2,75").has_value());
}

TEST(TextParse, WholeTextNumbers) {
  struct Case { const char* text; std::optional<double> d; std::optional<int64_t> i; };
  const Case cases[] = {
      {"12", 12.0, 12},       {" -3 ", -3.0, -3},    {"+7", 7.0, 7},          {"1e3", 1000.0, std::nullopt},
      {"0.001", 0.001, std::nullopt},                 {"", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},          {"+-1", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},           {"1.", 1.0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDouble(c.text), c.d) << c.text;
    EXPECT_EQ(ParseInt(c.text), c.i) << c.text;
  }
  // 2^32 fits in 64 bits, so it is the range check that refuses it, not the parser.
  EXPECT_FALSE(ParseInt32("4294967296").has_value());
  EXPECT_EQ(ParseInt32("-2147483648"), INT32_MIN);
}

TEST(TextParse, PrefixReportsWhatItUsed) {
  // Starting at 99 shows that a failed parse really writes 0. For "  3.5um" the count is 5: two
  // blanks and three characters of number.
  size_t used = 99;
  EXPECT_EQ(ParseDoublePrefix("  3.5um", &used), 3.5);
  EXPECT_EQ(used, 5u);
  EXPECT_FALSE(ParseDoublePrefix("um", &used).has_value());
  EXPECT_EQ(used, 0u);
}

TEST(TextCase, AsciiFoldingOnly) {
  EXPECT_TRUE(EqualsNoCase("Metal1", "METAL1"));
  EXPECT_FALSE(EqualsNoCase("Metal1", "Metal"));
  // As raw bytes 'b' sorts after 'I'; only folding puts buf first.
  EXPECT_LT(CompareNoCase("buf", "INV"), 0);
  EXPECT_LT(CompareNoCase("INV", "nand2"), 0);
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_LT(CompareNoCase("ab", "abc"), 0);
  // UTF-8 bytes pass through unfolded.
  EXPECT_FALSE(EqualsNoCase("\xc3\xa4", "\xc3\x84"));
  EXPECT_EQ(ToLowerAscii("DRC.REP"), "drc.rep");
  EXPECT_EQ(FindNoCase("Software\\Orvek\\Kelvor", "orvek"), 9u);
  EXPECT_EQ(FindNoCase("abc", "d"), std::string_view::npos);
  // Starting at 1 skips the match at 0 and finds the next one at 3.
  EXPECT_EQ(FindNoCase("abcabc", "ABC", 1), 3u);
  EXPECT_TRUE(StartsWithNoCase("[CHIPS]", "[chip"));
  EXPECT_TRUE(EndsWithNoCase("layout.TEC", ".tec"));
  EXPECT_EQ(TrimBlanks(" \tx y\r\n"), "x y");
}
