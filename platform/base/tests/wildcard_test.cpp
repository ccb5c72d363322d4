/*
 * Checks the wildcard matcher on a table of small patterns and on inputs long enough to expose
 * exponential backtracking.
 */
#include "platform/base/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A star also matches an empty run while a question mark needs one character, so ** fits the empty
// text and ? does not.
TEST(WildcardTest, StarsQuestionMarksAndCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match_case;
    bool match;
  } const cases[] = {
      {"M*", "M1", false, true},     {"M*", "m20", false, true},   {"M*", "m20", true, false},
      {"?1", "M1", false, true},     {"?1", "M11", false, false},  {"*", "", false, true},
      {"**", "", false, true},       {"", "", false, true},        {"?", "", false, false},
      {"a*", "", false, false},      {"vdd*", "VDD", false, true}, {"vdd*", "vdd2", false, true},
      {"vdd*", "VDD", true, false},  {"*aab", "aaab", false, true},  // a restart inside the run
      {"*a*b*c", "xaybzc", true, true}, {"a*c", "abcd", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::MatchWildcardText(c.pattern, c.text, c.match_case), c.match) << c.pattern << " / " << c.text;
}

TEST(WildcardTest, LongTextsAndPatternsStayFast) {
  const std::string text(100000, 'a');
  // The text holds no b, so the match must fail, and trying every split among the many stars would
  // take practically forever.
  const std::string pattern = std::string(50, '*') + "a*" + std::string(200, 'a') + "b";
  EXPECT_FALSE(platform::MatchWildcardText(pattern, text, true));
  // The star has to take up 99400 characters before the 600 that follow reach the end.
  EXPECT_TRUE(platform::MatchWildcardText("*" + std::string(600, 'a'), text, true));
}

}  // namespace
