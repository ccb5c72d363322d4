/*
 * Checks how rule lines are cut into words, names, numbers, constants and quoted text. The readers
 * share one convention: they take a cursor by reference and move it past what they consumed, so
 * successive calls walk along a line and the tests check where the cursor ends up as well as the
 * result. Tests that define constants or expect messages also need a RuleStateScope, since both
 * belong to the current run.
 */
#include "engine/rules/rule_tokenizer.h"

#include <gtest/gtest.h>

#include "engine/rules/tests/rule_test_support.h"

namespace engine {
namespace {

using testing::RuleStateScope;

// Reads until ReadWord hands back an empty word, then checks that the cursor is at the terminator,
// so that an empty word can only have meant the end of the line.
std::vector<std::string> Words(const char* line) {
  std::vector<std::string> words;
  const char* cursor = line;
  std::string word;
  for (;;) {
    ReadWord(cursor, word);
    if (word.empty()) break;
    words.push_back(word);
  }
  EXPECT_EQ(*cursor, '\0');
  return words;
}

TEST(RuleTokenizer, SplitsLinesIntoWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // Separators become words of their own even without blanks around them. An opening bracket
  // starts a new word and a closed group stays whole, so "MOS[N] GATE" gives MOS, [N] and GATE; an
  // unclosed "[A" ends where the next bracket opens.
  const Case cases[] = {
      {"X=5", {"X", "=", "5"}},
      {"[1:5]", {"[1:5]"}},
      {"A[1:5]", {"A", "[1:5]"}},
      {"MOS[N] GATE", {"MOS", "[N]", "GATE"}},
      {"  $WMIN,$ W", {"$", "WMIN", ",", "$", "W"}},
      {"A&B;C\"D\"", {"A", "&", "B", ";", "C", "\"", "D", "\""}},
      {"\tAND\nOR  ", {"AND", "OR"}},
      {"A\rB", {"A\rB"}},  // carriage return is no blank
      {"[A[B]", {"[A", "[B]"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Words(c.line), c.words) << c.line;
}

TEST(RuleTokenizer, TokenStopsAtTrailingComment) {
  const char* line = "AND;X";
  const char* cursor = line;
  std::string word;
  ASSERT_TRUE(ReadToken(cursor, word));
  EXPECT_EQ(word, "AND");
  // The semicolon ends the tokens: the call fails, empties the word and leaves the cursor just
  // behind the semicolon.
  EXPECT_FALSE(ReadToken(cursor, word));
  EXPECT_EQ(word, "");
  EXPECT_STREQ(cursor, "X");

  const char* end = "A   ";
  cursor = end;
  ReadToken(cursor, word);
  // At the plain end of a line the word is left as it was, unlike at a comment, so only the return
  // value tells whether a token was read.
  word = "kept";
  EXPECT_FALSE(ReadToken(cursor, word));
  EXPECT_EQ(word, "kept");
}

// A leading digit and a bracket group are accepted. "A\x7F" shows that the characters after the
// first are checked too, and bytes above ASCII are refused.
TEST(RuleTokenizer, NameTokensRefuseSeparatorsAndControlBytes) {
  const struct {
    const char* line;
    bool ok;
  } cases[] = {{"M1", true}, {"6M1", true}, {"=", false}, {"$", false}, {"\x01X", false},
               {"A\x7F", false}, {"\xC3\xA9", false}, {"", false}, {"[N]", true}};
  for (const auto& c : cases) {
    const char* cursor = c.line;
    std::string word;
    EXPECT_EQ(ReadNameToken(cursor, word), c.ok) << c.line;
  }
}

TEST(RuleTokenizer, NumberGrammarUsesTheWholeWord) {
  // Integers are a narrower form than reals: "3." and "-2E3" have whole values but are refused as
  // integers because of their spelling, and 2147483648 because it is one past the int32 range.
  // "1E999" does not fit a double, so it is no real either.
  const struct {
    const char* text;
    bool is_real;
    double real;
    bool is_integer;
    int32_t integer;
  } cases[] = {
      {"12", true, 12, true, 12},          {"+7", true, 7, true, 7},
      {"-3", true, -3, true, -3},          {"0.25", true, 0.25, false, 0},
      {".5", true, 0.5, false, 0},         {"3.", true, 3, false, 0},
      {"-2E3", true, -2000, false, 0},     {"2E-3", true, 0.002, false, 0},
      {"2.5e+1", true, 25, false, 0},      {"1.2.3", false, 0, false, 0},
      {"", false, 0, false, 0},            {"-", false, 0, false, 0},
      {".", false, 0, false, 0},           {"1E", false, 0, false, 0},
      {"1E999", false, 0, false, 0},       {"99999999999", true, 99999999999.0, false, 0},
      {"2147483647", true, 2147483647.0, true, 2147483647},
      {"-2147483648", true, -2147483648.0, true, INT32_MIN},
      {"2147483648", true, 2147483648.0, false, 0},
      {"12X", false, 0, false, 0},         {"INF", false, 0, false, 0},
      {"NAN", false, 0, false, 0},         {" 5", false, 0, false, 0},
      {"+-5", false, 0, false, 0},         {"0x10", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    // Both outputs start at -1 while the refused cases expect 0, which proves that the parsers
    // write 0 on failure instead of leaving the variable alone.
    double real = -1;
    int32_t integer = -1;
    EXPECT_EQ(ParseRealText(c.text, real), c.is_real) << c.text;
    EXPECT_EQ(real, c.real) << c.text;
    EXPECT_EQ(ParseIntegerText(c.text, integer), c.is_integer) << c.text;
    EXPECT_EQ(integer, c.integer) << c.text;
  }
}

TEST(RuleTokenizer, RoundsToOneToNinePlaces) {
  EXPECT_DOUBLE_EQ(RoundToDecimals(0.12345, 3), 0.123);
  EXPECT_DOUBLE_EQ(RoundToDecimals(2.0004999, 3), 2.0);
  EXPECT_DOUBLE_EQ(RoundToDecimals(0.1234567891, 9), 0.123456789);
  EXPECT_DOUBLE_EQ(RoundToDecimals(0.25, 1), 0.2);  // printf rounds the binary value half to even
  // Place counts outside 1 to 9 return the value untouched, hence the exact comparison.
  EXPECT_EQ(RoundToDecimals(0.12345, 0), 0.12345);
  EXPECT_EQ(RoundToDecimals(0.12345, 10), 0.12345);
  EXPECT_EQ(RoundToDecimals(-1.23456, 6), -1.23456);
}

TEST(RuleTokenizer, ReadsNumbersAndConstants) {
  RuleStateScope scope;
  ASSERT_TRUE(DefineConstant("WMIN", 0.6));
  const struct {
    const char* line;
    bool ok;
    double value;
  } cases[] = {{"5", true, 5},         {"5.5E-2", true, 0.055}, {"$ WMIN", true, 0.6},
               {"$WMIN", true, 0.6},   {"$WMAX", false, 0},     {"$", false, 0},
               {"", false, 0},         {";5", false, 0},        {"1.2.3", false, 0}};
  for (const auto& c : cases) {
    const char* cursor = c.line;
    double value = 0;
    EXPECT_EQ(ReadNumberOrConstant(cursor, value), c.ok) << c.line;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.line;
    }
  }
  // Even the refusals above log nothing, so an undefined constant such as $WMAX is reported only
  // by its false result.
  EXPECT_TRUE(scope.Lines().empty());
}

TEST(RuleTokenizer, ConstantTableRefusals) {
  RuleStateScope scope;
  ASSERT_TRUE(DefineConstant("A", 1));
  EXPECT_FALSE(DefineConstant("A", 1));  // even with the same value
  EXPECT_EQ(scope.Lines().back(), "ERROR> 'A' HAS BEEN PREVIOUSLY DEFINED AS CONSTANT ...");
  EXPECT_TRUE(scope.State().StatementErrorFlag);
  EXPECT_TRUE(DefineConstant(std::string(255, 'N'), 2));
  EXPECT_FALSE(DefineConstant(std::string(256, 'N'), 3));
  EXPECT_EQ(scope.Lines().back(), "ERROR> NAME '" + std::string(256, 'N') +
                                      "' IS LONGER THAN 255 CHARACTERS ...");
  // A and the 255-character name hold two places, so counting from 2 adds 98 more and fills the
  // table to 100. The two refused definitions above used up none.
  for (int i = 2; i < kMaxConstants; ++i) ASSERT_TRUE(DefineConstant("C" + std::to_string(i), i));
  scope.ClearLog();
  EXPECT_FALSE(DefineConstant("LAST", 4));
  EXPECT_EQ(scope.Lines().back(), "ERROR> TOO MANY CONSTANT, 'LAST' HAS FAILED TO DEFINE ...");
  EXPECT_EQ(scope.State().ConstantTable.size(), 100u);
  double value = 0;
  EXPECT_TRUE(LookupConstant("C99", value));
  EXPECT_EQ(value, 99);
  EXPECT_FALSE(LookupConstant("c99", value));  // names compare exactly
}

TEST(RuleTokenizer, ConstantValueMessagesArePlainLines) {
  RuleStateScope scope;
  const char* missing = "   ";
  double value = 0;
  EXPECT_FALSE(ReadConstantValue(missing, value, false));
  const char* bad = "1.2.3";
  EXPECT_FALSE(ReadConstantValue(bad, value, false));
  const char* quiet = "X";
  // The last argument silences the message: the call still fails, but the log compared below holds
  // only two lines.
  EXPECT_FALSE(ReadConstantValue(quiet, value, true));
  EXPECT_EQ(scope.Lines(), (std::vector<std::string>{"ERROR> SYNTAX ERROR : MISSING CONSTANT DEFINITION ...",
                                                     "ERROR> INVALID REAL NUMBER : '1.2.3' ..."}));
  EXPECT_TRUE(scope.State().StatementErrorFlag);
  // Blanks on both sides of the number are accepted.
  const char* good = " -2E3 ";
  EXPECT_TRUE(ReadConstantValue(good, value, false));
  EXPECT_EQ(value, -2000);
}

TEST(RuleTokenizer, KeywordsAndQuotedText) {
  const char* line = " = \"ERR  A;B\" TO";
  const char* cursor = line;
  EXPECT_TRUE(ExpectKeyword(cursor, "="));
  EXPECT_TRUE(ExpectKeyword(cursor, "\""));
  std::string text;
  // The opening quote has to be consumed first. The text is taken as it stands, with its double
  // blank and semicolon, and the closing quote is consumed as well.
  ASSERT_TRUE(ReadQuotedText(cursor, text));
  EXPECT_EQ(text, "ERR  A;B");
  // A mismatch still moves the cursor past the word, so a caller that wants to try several
  // keywords must keep its own copy of the cursor.
  EXPECT_FALSE(ExpectKeyword(cursor, "BY"));  // consumes TO
  EXPECT_FALSE(ExpectKeyword(cursor, "TO"));
  EXPECT_EQ(*cursor, '\0');

  const char* open = "NO END";
  cursor = open;
  // Without a closing quote the cursor stays put, so the text can still be read another way.
  EXPECT_FALSE(ReadQuotedText(cursor, text));
  EXPECT_EQ(cursor, open);
  EXPECT_TRUE(IsCommentLine(";X"));
  // Only a semicolon in the very first column makes a comment line.
  EXPECT_FALSE(IsCommentLine(" ;X"));
}

}  // namespace
}  // namespace engine
