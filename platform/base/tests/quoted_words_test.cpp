/*
 * Checks that splitting a line into words and writing words out again fit together. A table fixes
 * the reading rules, a second test passes one vector and an optional list of quoted flags through
 * several calls, and the last joins written words with spaces and splits the line again.
 */
#include "platform/base/quoted_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::AppendQuotedWord;
using platform::SplitQuotedWords;
using Words = std::vector<std::string>;

// A quote opens a run only at the start of a word, so b"c d" gives b"c and d". Inside a run a
// doubled quote stands for one, and a run left open ends with the line.
TEST(QuotedWords, SplitsAtBlanksAndReadsQuotedRunsAsOneWord) {
  const struct {
    const char* line;
    Words words;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"  Rectangle\tmetal1  0,0 5,5 ", {"Rectangle", "metal1", "0,0", "5,5"}},
      {"label \"two words\" metal1 1,1", {"label", "two words", "metal1", "1,1"}},
      {"label \"say \"\"hi\"\" 100%\"", {"label", "say \"hi\" 100%"}},
      {"a \"\" b", {"a", "", "b"}},
      {"a \"\"\"\"", {"a", "\""}},
      {"a \"tab\there\"x", {"a", "tab\there", "x"}},
      {"a b\"c d\"", {"a", "b\"c", "d\""}},
      {"a \"left open to the end", {"a", "left open to the end"}},
      {"move 1,1 2,2 ; shift", {"move", "1,1", "2,2", ";", "shift"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitQuotedWords(c.line), c.words) << c.line;
}

TEST(QuotedWords, ReusesTheCallersVectorLineAfterLine) {
  Words words;
  EXPECT_EQ(SplitQuotedWords("one two three", &words), 3u);
  EXPECT_EQ(SplitQuotedWords("\"x y\"", &words), 1u);
  EXPECT_EQ(words, Words{"x y"});
  std::vector<unsigned char> quoted;
  // The quote in c"d" sits inside the word, so its flag is 0; the empty "" is still a word, with
  // flag 1.
  EXPECT_EQ(SplitQuotedWords("a \"b\" c\"d\" \"\"", &words, &quoted), 4u);
  EXPECT_EQ(quoted, (std::vector<unsigned char>{0, 1, 0, 1}));
  EXPECT_EQ(SplitQuotedWords("", &words), 0u);
  EXPECT_TRUE(words.empty());
}

TEST(QuotedWords, WhatIsWrittenReadsBackAsTheSameWords) {
  const Words words = {"rotate", "-90", "", "two words", "a\"b", "\"", "tab\tin", "plain;semi", std::string(20000, 'x')};
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line += ' ';
    AppendQuotedWord(&line, w);
  }
  // The 46 characters are the first seven words and the six spaces between them.
  EXPECT_EQ(line.substr(0, 46), "rotate -90 \"\" \"two words\" \"a\"\"b\" \"\"\"\" \"tab\tin\"");
  EXPECT_EQ(SplitQuotedWords(line), words);
}
