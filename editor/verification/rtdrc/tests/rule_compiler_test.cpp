/*
 * Compiles short rule texts and checks what comes out: the messages word for word, the check a
 * statement yields, and the program, halo and return value that a rule file leaves behind. The
 * fixture joins an engine, which holds the layer names, to a parser that hands each message to a
 * callback. Text in memory goes through ParseText and is judged by its messages and the parser's
 * statements; files go through ParseRtDrcRuleFile and are judged by their messages and the
 * engine's program and halo. The layer names must be in the engine before a text is compiled,
 * because statements refer to layers by name.
 */
#include "editor/verification/rtdrc/rule_compiler.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/base/testing/test_fixture.h"

namespace {

// A layer's place in this list is its symbol number, and tests compare those numbers directly:
// METAL1 is 0, METAL2 is 1, CONTACT is 3. A new name belongs at the end, and must not be one that
// a test expects to be undefined, such as FOO or METAL9.
const std::vector<std::string> kLayers = {"METAL1", "METAL2", "POLY", "CONTACT"};

// One engine and one parser serve all compiles within a test, so a test also shows whether a
// compile disturbs the next. gtest builds a new fixture for each test, so nothing passes from one
// test to another.
class RtDrcCompilerTest : public platform::testing::TempDirTest {
 protected:
  // The callback appends to lines_, which is constructed after parser_, so it must not run before
  // the fixture is fully built.
  RtDrcCompilerTest() : parser_(engine_, [this](const std::string& line) { lines_.push_back(line); }) {
    engine_.ResetSymbols(kLayers);
  }
  // Compiles `text`, returns its messages.
  std::vector<std::string> Compile(const std::string& text, int* ok = nullptr) {
    // Without this the messages of an earlier text would be counted with those of the new one.
    lines_.clear();
    const int result = parser_.ParseText(text);
    if (ok) *ok = result;
    // Returned as a copy, so a caller can keep the messages while a later compile clears the list.
    return lines_;
  }
  // Expects exactly one compiled statement and returns its check. The reference points into the
  // parser's statements, so a test that compiles again before comparing has to copy the result
  // first. The count is tested with EXPECT because gtest's ASSERT macros need a function that
  // returns void.
  const RtDrcCheckSpec& OnlyCheck() {
    EXPECT_EQ(parser_.Statements().size(), 1u);
    // Static, so that the reference returned for a missing statement or a null check stays valid
    // after the call; the test then fails on its comparisons instead of crashing.
    static const RtDrcCheckSpec none;
    if (parser_.Statements().empty() || !parser_.Statements()[0].check) return none;
    return *parser_.Statements()[0].check;
  }

  // Must stay declared before parser_: members are constructed in declaration order, and the
  // parser is built on this engine.
  CRtDrcEngine engine_;
  CRtDrcRuleParser parser_;
  std::vector<std::string> lines_;
};

// Several messages pad the word they quote to ten characters, so FOO is followed by seven blanks
// and then the message's own space. Where the line ends before the word, all ten are blank.
const std::string kBlank10 = "          ";

// One line in the operation block (line 2), its messages, and whether the file still compiles.
struct LineCase {
  // The statement alone; the loop adds the block header before it and the line end after it.
  std::string line;
  // The full messages in the order they are reported; an empty list means the line must compile
  // silently.
  std::vector<std::string> messages;
  // True also for rows that give nothing but warnings: a warning leaves the compile successful,
  // while one ERROR line makes it fail.
  bool ok;
};

// Runs each row as a text of its own and compares message list and result. The comparison is
// exact, so spacing, punctuation and the presence or absence of the "(2)" prefix all count, even
// where two statements word the same complaint differently.
TEST_F(RtDrcCompilerTest, EveryStatementMessageWithItsLine) {
  // Many mistakes give two lines: first the complaint about the word or number, then the one about
  // the part of the statement it leaves missing. "EXT METAL1 LT -1" reports the negative bound and
  // then the missing range. The bounds in the LOWER/UPPER message are printed as whole numbers, so
  // RANGE 2.5 1 shows 2 and 1. After SIZE the rest of the line is not checked: the undefined layer
  // A brings no second message.
  const std::vector<LineCase> cases = {
      {"FOO", {"(2) ERROR> UNKNOWN KEY WORD FOO        ..."}, false},
      {"LAMBDA = 2", {"(2) ERROR> 'LAMBDA' COMMAND MUST BE IN THE DESCRIPTION BLOCK ..."}, false},
      {"SIZE A BY 1", {"(2) WARNING> NOT SUPPORTED COMMAND OR OPTION SIZE       ..."}, true},
      {"AND METAL1 METAL2",
       {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      {"AND METAL1 LT X",
       {"ERROR> INVALID LAYER NAME : LT         IS THE RESERVED KEYWORD ...", "ERROR> SYNTAX ERROR : MISSING LAYER ..."},
       false},
      {"AND METAL1 , X", {"ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      {"AND METAL1 METAL2 POLY", {"ERROR> 'POLY' HAS BEEN PREVIOUSLY DEFINED ."}, false},
      {"OR METAL1 FOO BAR", {"ERROR> 'FOO' HAS NOT BEEN PREVIOUSLY DEFINED ."}, false},
      {"XOR METAL1 METAL2 X &", {"(2) ERROR> INVALID KEYWORD &          ..."}, false},
      {"ENC[X] METAL1 METAL2 LT 1 \"M\"",
       {"(2) ERROR> ILLEGAL 'ENC' OPTION, ONLY: [CC'ENN'OPP'TA] ARE ALLOWED,BUT YOURS [X]"}, false},
      {"ENC[CD'] METAL1 METAL2 LT 1 \"M\"",
       {"(2) ERROR> ILLEGAL 'ENC' OPTION, ONLY: [CC'ENN'OPP'TA] ARE ALLOWED,BUT YOURS [CD']"}, false},
      {"ENC [C METAL1", {"(2) ERROR> NO CLOSING: ']' ..."}, false},
      {"ENC [C", {"(2) ERROR> NO CLOSING: ']' ..."}, false},
      {"ENC METAL1",
       {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "(2) ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      {"ENC METAL1 METAL2",
       {"ERROR> INVALID KEYWORD " + kBlank10 + " ...", "(2) ERROR> SYNTAX ERROR : MISSING RANGE ..."}, false},
      {"ENC METAL1 METAL2 GT 1 \"M\"", {"(2) ERROR> NOT AVAILABLE RANGE CONDITION,LT/LE/RANGE ARE AVAILABLE ..."},
       false},
      {"ENC METAL1 METAL2 LT 1", {"(2) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"ENC METAL1 METAL9 LT 1 \"M\"", {"ERROR> 'METAL9' HAS NOT BEEN PREVIOUSLY DEFINED ."}, false},
      {"ENCLOSE[N] METAL1 METAL2 LT 1 \"M\"",
       {"(2) ERROR> ILLEGAL 'ENC' OPTION, ONLY: [CC'EOPP'T] ARE ALLOWED, BUT YOURS [N]"}, false},
      {"ENCLOSE METAL1", {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "ERROR> SYNTAX ERROR : MISSING LAYER ..."},
       false},
      {"ENCLOSE METAL1 METAL2 LT",
       {"ERROR> INVALID TOKEN : NEED REAL NUMBER ...", "ERROR> SYNTAX ERROR : MISSING RANGE ..."}, false},
      {"ENCLOSE METAL1 METAL2 NE 1 \"M\"",
       {"(2) ERROR> NOT AVAILABLE RANGE CONDITION,LT/LE/RANGE ARE AVAILABLE ..."}, false},
      {"ENCLOSE METAL1 METAL2 LT 1 \"M", {"(2) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"EXT[H] METAL1 METAL2 LT 1 \"M\"",
       {"(2) WARNING> EXTERNAL CHECK 'EXT' HAS ONLY ONE INPUT LAYER ALLOW OPTION 'H'"}, true},
      {"EXT[D] METAL1 LT 1 \"M\"",
       {"(2) ERROR> ILLEGAL 'EXT' OPTION, ONLY: [CC'EHOPP'T] ARE ALLOWED,BUT YOURS [D]"}, false},
      {"EXT", {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      {"EXT METAL1 GE 1 \"M\"", {"(2) ERROR> NOT AVAILABLE RANGE OPTION ..."}, false},
      {"EXT METAL1 LT -1 \"M\"",
       {"ERROR> LOWER OR UPPER BOUND VALUE CAN NOT BE < 0 ...", "(2) ERROR> SYNTAX ERROR : MISSING RANGE ..."}, false},
      {"EXT METAL1 RANGE 2.5 1 \"M\"",
       {"ERROR> LOWER(2) MUST BE < UPPER(1) ...", "(2) ERROR> SYNTAX ERROR : MISSING RANGE ..."}, false},
      {"EXT METAL1 LT LE \"M\"",
       {"ERROR> INVALID REAL NUMBER : LE         IS THE RESERVED KEYWORD ...",
        "(2) ERROR> SYNTAX ERROR : MISSING RANGE ..."},
       false},
      {"EXT METAL1 LT 1X \"M\"",
       {"ERROR> INVALID REAL NUMBER : '1X' ...", "(2) ERROR> SYNTAX ERROR : MISSING RANGE ..."}, false},
      {"EXT METAL1 LT 1 \"M\"", {}, true},
      {"EXT METAL1 LT 1 \"M\" OUTPUT &",
       {"(2) WARNING> NOT AVAILABLE OPTION 'OUTPUT'", "(2) WARNING> CONJUNCTIVE RULE IS NOT AVAILABLE"}, true},
      {"EXT METAL1 LT 1 \"M\" &", {"(2) WARNING> CONJUNCTIVE OPTION IS NOT AVAILABLE"}, true},
      {"EXT METAL1 LT 1 \"M\" LT", {"(2) ERROR> INVALID KEYWORD LT         ..."}, false},
      {"EXT METAL1 LT 1 \"M\" ANY NAME ; text", {}, true},
      {"INT[E] METAL1 METAL2 LT 1 \"M\"",
       {"(2) ERROR> ILLEGAL 'INT' OPTION, ONLY: [CC'PP'TA] ARE ALLOWED,BUT YOURS [E]"}, false},
      {"INT METAL1 METAL2 RANGE 1 \"M\"",
       {"ERROR> INVALID REAL NUMBER : \"          IS THE RESERVED KEYWORD ...",
        "(2) ERROR> SYNTAX ERROR : MISSING RANGE ..."},
       false},
      {"INT METAL1 METAL2 LE 1 \"M\"", {}, true},
      {"OVERLAP[A] METAL1 METAL2 LT 1 \"M\"",
       {"(2) ERROR> ILLEGAL 'INT' OPTION, ONLY: [CC'PP'T] ARE ALLOWED, BUT YOURS [A]"}, false},
      {"OVERLAP", {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "(2) ERROR> SYNTAX ERROR : MISSING LAYER ..."},
       false},
      {"OVERLAP METAL1", {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "ERROR> SYNTAX ERROR : MISSING LAYER ..."},
       false},
      {"OVERLAP METAL1 METAL2 EQ 1 \"M\"",
       {"(2) ERROR> NOT AVAILABLE RANGE CONDITION, LT/LE/RANGE ARE AVAILABLE ..."}, false},
      {"OVERLAP METAL1 METAL2 LT 1", {"(2) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"OVERLAP METAL1 METAL2 LT 1 \"M", {"ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"WIDTH[E] METAL1 LT 1 \"M\"",
       {"(2) ERROR> ILLEGAL 'WIDTH' OPTION, ONLY: [CC'DPP'A] ARE ALLOWED, BUT YOURS [E]"}, false},
      {"WIDTH", {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "(2) ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      // The quote stands in the condition's place (code 0), so the message's text is read as the bound.
      {"WIDTH METAL1 \"M\"",
       {"ERROR> INVALID REAL NUMBER : 'M' ...", "(2) ERROR> SYNTAX ERROR : MISSING RANGE ..."}, false},
      {"WIDTH METAL1 EQ 1 \"M\"",
       {"(2) ERROR> EXPECTING 'LT', 'LE', 'RANGE', 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' NOT 'EQ'..."}, false},
      {"WIDTH METAL1 GE 1 \"M\"",
       {"(2) ERROR> EXPECTING 'LT', 'LE', 'RANGE', 'SELGT', 'SELGE', 'SELLT', 'SELLE' OR 'SELRA' NOT 'GE'..."}, false},
      {"WIDTH METAL1 TO 1 \"M\"", {}, true},
      {"WIDTH METAL1 SELRA 1 2 \"M\"", {}, true},
      {"WIDTH METAL1 LT 1 \"M", {"(2) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"LENGTH METAL1 SELGT 1 \"M\"", {"ERROR> EXPECTING 'LT', 'LE', 'NE', 'EQ', 'GT', 'GE' OR 'RANGE' NOT 'SELGT'..."},
       false},
      {"LENGTH METAL1 SELRA 1 2 \"M\"",
       {"ERROR> EXPECTING 'LT', 'LE', 'NE', 'EQ', 'GT', 'GE' OR 'RANGE' NOT 'SELRA'..."}, false},
      {"LENGTH METAL1 NE 1 \"M\"", {}, true},
      {"LENGTH METAL1 LT 1", {"(2) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"LENGTH METAL1 LT 1 \"M", {"ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"LENGTH", {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "(2) ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      {"LENGTH [X] LT 1 \"M\"",
       {"(2) WARNING> NOT AVAILABLE LAYER OPTION [X]", "ERROR> '' HAS NOT BEEN PREVIOUSLY DEFINED ."}, false},
      {"PLENGTH", {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      {"PLENGTH METAL1",
       {"ERROR> INVALID KEYWORD " + kBlank10 + " ...", "ERROR> SYNTAX ERROR : MISSING RANGE ..."}, false},
      {"PLENGTH METAL1 SELLE 1 \"M\"",
       {"ERROR> EXPECTING 'LT', 'LE', 'NE', 'EQ', 'GT', 'GE' OR 'RANGE' NOT 'SELLE'..."}, false},
      {"PLENGTH METAL1 LT 1", {"ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"PLENGTH METAL1 LT 1 \"M", {"ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"PLENGTH FOO LT 1 \"M\"", {"(2) ERROR> 'FOO' HAS NOT BEEN PREVIOUSLY DEFINED ."}, false},
      {"PLENGTH METAL1 LT 1 \"\"", {"(2) ERROR> MISSING MESSAGE ..."}, false},
      {"PLENGTH METAL1 LT 1 \"M\" &", {"(2) WARNING> CONJUNCTIVE OPTION IS NOT AVAILABLE"}, true},
      {"ERROR METAL1", {"(2) WARNING> SYNTAX ERROR : MISSING MESSAGE ..."}, true},
      {"ERROR METAL1 OUTPUT", {"(2) WARNING> SYNTAX ERROR : MISSING MESSAGE ...",
                               "(2) WARNING> NOT AVAILABLE OPTION 'OUTPUT'"}, true},
      {"ERROR METAL1 \"X", {"(2) ERROR> SYNTAX ERROR : MISSING MESSAGE ..."}, false},
      {"ERROR", {"ERROR> INVALID TOKEN : NEED LAYER NAME ...", "ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      {"ERROR FOO \"X\"", {"ERROR> 'FOO' HAS NOT BEEN PREVIOUSLY DEFINED ."}, false},
      {"WIDTH " + std::string(256, 'A') + " LT 1 \"M\"",
       {"(2) ERROR> NAME TOO LONG ...", "(2) ERROR> SYNTAX ERROR : MISSING LAYER ..."}, false},
      {"ENC[C'N'PP'] METAL1 METAL2 RANGE 0.1 0.2 \"M\"", {}, true},
  };
  // The rows share one parser, so a failed row must leave nothing behind that changes the messages
  // of the next.
  for (const LineCase& c : cases) {
    // Neither of the two results, 0 and 1, so a value that was not set would fail both kinds of
    // row.
    int ok = -1;
    EXPECT_EQ(Compile("*OPERATION\n" + c.line + "\n", &ok), c.messages) << c.line;
    EXPECT_EQ(ok, c.ok ? 1 : 0) << c.line;
  }
}

// These texts are whole files, so the number in a message counts from the first line, headers
// included. The last line has no line end and must still be read.
TEST_F(RtDrcCompilerTest, BlocksAndLambdaMessages) {
  // Where LAMBDA stands decides its fate: before any header the line is unrecognized, in the layer
  // block it is refused by name, and in the description block it is parsed. There a missing "=", a
  // word that is no number and a negative value each have their own message.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"WIDTH METAL1 LT 1 \"M\"", {"(1) ERROR> UNRECOGNIZED LINE."}},
      {"LAMBDA = 2", {"(1) ERROR> UNRECOGNIZED LINE."}},
      {"*DESCRIPTION\nLAMBDA 2", {"(2) ERROR> SYNTAX ERROR : MISSING '=' ..."}},
      {"*DESCRIPTION\nLAMBDA = X",
       {"ERROR> INVALID REAL NUMBER : 'X' ...", "(2) ERROR> SYNTAX ERROR : INVALID REAL NUMBER ..."}},
      {"*DESCRIPTION\nLAMBDA = -1", {"ERROR> SYNTAX ERROR : CANNOT USE THE NEGATIVE VALUE AS LAMBDA..."}},
      {"*LAYER\nLAMBDA = 1", {"(2) ERROR> 'LAMBDA' COMMAND MUST BE IN THE DESCRIPTION BLOCK ..."}},
      // A name first on a line is an error in every block.
      {"*LAYER\nMETAL1", {"(2) ERROR> UNKNOWN KEY WORD METAL1     ..."}},
      {"*DESCRIPTION\nMETAL1 = 1", {"(2) ERROR> UNKNOWN KEY WORD METAL1     ..."}},
      // Other reserved words of those blocks are skipped; headers repeat in any order.
      {"*LAYER\nCONNECT METAL1 METAL2\n*DESCRIPTION\nRESOLUTION 0.001\n*INPUT-LAYER\nTEXT-LAYER X", {}},
      // Lines after "*END" are never read.
      {"*OPERATION\n*END\nFOO BAR\nWIDTH X", {}},
  };
  // Compares the messages alone; whether the text compiled is not looked at here.
  for (const auto& [text, messages] : cases) EXPECT_EQ(Compile(text), messages) << text;
}

TEST_F(RtDrcCompilerTest, LowerCaseCompilesLikeUpperCaseAndMessagesComeOutUpper) {
  // The semicolon stands inside the quotes, so it must be kept as message text and not start a
  // comment.
  Compile("*operation\nwidth[c] metal1 lt 0.3 \"too narrow; see here\"\n");
  // A copy, because the next Compile replaces the statement that OnlyCheck refers to.
  const RtDrcCheckSpec lower = OnlyCheck();
  Compile("*OPERATION\nWIDTH[C] METAL1 LT 0.3 \"TOO NARROW; SEE HERE\"\n");
  EXPECT_EQ(OnlyCheck(), lower);
  EXPECT_EQ(lower.message, "TOO NARROW; SEE HERE");
  // The unknown word was typed in lower case, yet the message quotes it in upper case.
  EXPECT_EQ(Compile("*operation\nfoo\n"), std::vector<std::string>{"(2) ERROR> UNKNOWN KEY WORD FOO        ..."});
}

// Each pair of spellings must give equal check specifications, options and message included, so
// later stages need not know which word was written.
TEST_F(RtDrcCompilerTest, SpaceIsExtAndEncloseIsEncSwapped) {
  Compile("*OPERATION\nSPACE[P] METAL1 METAL2 LT 0.5 \"S\"\n");
  const RtDrcCheckSpec space = OnlyCheck();
  Compile("*OPERATION\nEXT[P] METAL1 METAL2 LT 0.5 \"S\"\n");
  EXPECT_EQ(OnlyCheck(), space);
  // Two layers were named, so SPACE becomes the two-layer kind of EXT.
  EXPECT_EQ(space.kind, kRtExternal2);

  Compile("*OPERATION\nENCLOSE[T] METAL1 CONTACT LE 0.1 \"E\"\n");
  const RtDrcCheckSpec enclose = OnlyCheck();
  Compile("*OPERATION\nENC[T] CONTACT METAL1 LE 0.1 \"E\"\n");
  EXPECT_EQ(OnlyCheck(), enclose);
  // ENCLOSE METAL1 CONTACT is stored with its layers exchanged: CONTACT, symbol 3, comes first and
  // METAL1, symbol 0, second, just as ENC CONTACT METAL1 stores them.
  EXPECT_EQ(enclose.layer1, 3);
  EXPECT_EQ(enclose.layer2, 0);
}

// The word after the first layer decides the kind: LT is reserved, so the check keeps one layer,
// while metal2 is a name and makes it a two-layer check.
TEST_F(RtDrcCompilerTest, ExtTakesASecondLayerOnlyWhenANameFollows) {
  Compile("*OPERATION\nEXT[H] METAL1 LT 0.3 \"one\"\n");
  EXPECT_EQ(OnlyCheck().kind, kRtExternal1);
  EXPECT_EQ(OnlyCheck().options, uint32_t(kRtOptH));
  // Minus one marks the absent second layer; 0 could not, since it is METAL1's symbol number.
  EXPECT_EQ(OnlyCheck().layer2, -1);
  // H is allowed with one layer only. Given with two, it takes the valid P down with it, so the
  // options end up as 0.
  Compile("*OPERATION\nEXT[HP] METAL1 metal2 LT 0.3 \"two\"\n");
  EXPECT_EQ(OnlyCheck().kind, kRtExternal2);
  EXPECT_EQ(OnlyCheck().options, 0u);  // H with two layers drops every option
  EXPECT_EQ(OnlyCheck().layer2, 1);
}

// A bound is multiplied by LAMBDA and cut, not rounded, to three decimals: 0.25 with LAMBDA 2
// gives 0.5, and 0.0019 gives 0.001 where rounding would give 0.002. A bound of -0.0004 is cut to
// 0 and so passes the negative test.
TEST_F(RtDrcCompilerTest, BoundsAreScaledAndCutToThousandths) {
  struct Case {
    std::string text;
    // For a condition with a single bound the value is in lower and upper stays 0, even for LT.
    double lower, upper;
  };
  // The edge rows are all accepted: RANGE with equal bounds, a number with an exponent or a
  // leading sign and point, and LAMBDA 0, which turns the bound 7 into 0.
  const std::vector<Case> cases = {
      {"*DESCRIPTION\nLAMBDA = 2\n*OPERATION\nWIDTH METAL1 LT 0.25 \"M\"", 0.5, 0},
      {"*OPERATION\nWIDTH METAL1 LT 0.0004 \"M\"", 0, 0},
      {"*OPERATION\nWIDTH METAL1 LT 0.0019 \"M\"", 0.001, 0},
      // The negative test applies to the cut value.
      {"*OPERATION\nWIDTH METAL1 LT -0.0004 \"M\"", 0, 0},
      // Decimal bounds whose double lies just below stay whole thousandths.
      {"*OPERATION\nWIDTH METAL1 LT 4.35 \"M\"", 4.35, 0},
      {"*OPERATION\nEXT METAL1 RANGE 0.3 0.3 \"M\"", 0.3, 0.3},
      {"*OPERATION\nEXT METAL1 RANGE 2E-1 +.5 \"M\"", 0.2, 0.5},
      {"*DESCRIPTION\nLAMBDA = 0\n*OPERATION\nWIDTH METAL1 LT 7 \"M\"", 0, 0},
  };
  for (const Case& c : cases) {
    int ok = 0;
    EXPECT_EQ(Compile(c.text, &ok), std::vector<std::string>{}) << c.text;
    EXPECT_EQ(ok, 1);
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, far less than the
    // thousandth that a wrong cut would cost.
    EXPECT_DOUBLE_EQ(OnlyCheck().lower, c.lower) << c.text;
    EXPECT_DOUBLE_EQ(OnlyCheck().upper, c.upper) << c.text;
  }
}

// Rule files write a decimal point whatever the user's locale, so the number reader must not
// follow LC_NUMERIC.
TEST_F(RtDrcCompilerTest, NumbersAreReadTheSameInEveryLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = previous ? previous : "C";
  // If the locale is not installed, the call returns null and changes nothing; the rows below must
  // hold then too.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed, "," is its decimal point
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // The reader is lenient about form: a second point is skipped, so 1.2.3 reads as 1.23, an
  // exponent without digits is ignored, so 3E is 3, and a lone sign, point or E is 0. It refuses
  // foreign characters, the comma among them, and a value too large for a double.
  const std::vector<Case> cases = {
      {"0.25", true, 0.25}, {"+1.5E1", true, 15},  {"-2", true, -2},   {"1.2.3", true, 1.23},
      {".", true, 0},       {"-", true, 0},        {"3E", true, 3},    {"1E-2", true, 0.01},
      {"1,5", false, 0},    {"1X", false, 0},      {"E", true, 0},     {"1E999", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -99, so a call that reports success without storing a value is caught.
    double v = -99;
    EXPECT_EQ(ParseRtDrcNumber(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  // The locale belongs to the whole process, so it has to be put back for the tests that follow.
  // The loop uses EXPECT, which does not return early, so this line is reached after a mismatch
  // too.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(RtDrcCompilerTest, LongLinesAreReadInPiecesAndEachPieceCounts) {
  // 600 characters: the first 511 are a comment, the rest is read as line 3.
  const std::string long_line = ";" + std::string(510, 'X') + "TAIL" + std::string(85, 'Y');
  // The 600 characters are a semicolon, 510 X, the four of TAIL and 85 Y. The comment ends with
  // the first piece of 511, so the remaining 89 characters are compiled as a statement.
  const std::vector<std::string> lines = Compile("*OPERATION\n" + long_line + "\nFOO\n");
  ASSERT_EQ(lines.size(), 2u);
  // At 89 characters the word is longer than the ten-character field; it is printed whole, with no
  // padding.
  EXPECT_EQ(lines[0], "(3) ERROR> UNKNOWN KEY WORD TAIL" + std::string(85, 'Y') + " ...");
  EXPECT_EQ(lines[1], "(4) ERROR> UNKNOWN KEY WORD FOO        ...");
  // A CR LF line end is removed.
  int ok = 0;
  EXPECT_EQ(Compile("*OPERATION\r\nWIDTH METAL1 LT 1 \"M\"\r\n", &ok), std::vector<std::string>{});
  EXPECT_EQ(ok, 1);
}

TEST_F(RtDrcCompilerTest, ReservedWordsAndOptionLetters) {
  EXPECT_EQ(RtDrcReservedWords().size(), 102u);
  // 0x3FFF sets the fourteen lowest bits, one for each option letter, with C and C' counted apart.
  // The text therefore pins the order of the letters from the lowest bit upward.
  EXPECT_EQ(RtDrcOptionText(0x3FFF), "CC'DEHNN'OPP'RR'TA");
  // R and R' are known letters but no statement allows them.
  EXPECT_EQ(Compile("*OPERATION\nENC[R] METAL1 METAL2 LT 1 \"M\"\n").size(), 1u);
}

// The file-level messages; each ends with an empty line.
TEST_F(RtDrcCompilerTest, FileResults) {
  // This test reads files, so it uses a parser and message list of its own; the engine is still
  // the fixture's, and the program is looked up there.
  std::vector<std::string> lines;
  CRtDrcRuleParser parser(engine_, [&](const std::string& l) { lines.push_back(l); });
  const std::string missing = TempPath("none.rul");
  EXPECT_EQ(parser.ParseRtDrcRuleFile(missing), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"ERROR>  Can not open the rule file \"" + missing + "\"", ""}));
  // A folder in place of a file must fail by return value as well, not be taken as an empty file.
  EXPECT_EQ(parser.ParseRtDrcRuleFile(TempDir()), 0);

  const std::string no_steps = "ERROR>  Couldn't generate command sequence";
  // None of these texts holds an operation, so there are no steps to build. That is an error even
  // though each of them parses without a complaint.
  for (const char* text : {"", "; comment\n\n  ; more\n", "*DESCRIPTION\nLAMBDA = 2\nRESOLUTION 0.001\n"}) {
    lines.clear();
    EXPECT_EQ(parser.ParseRtDrcRuleFile(WriteTempFile("empty.rul", text)), 0) << text;
    EXPECT_EQ(lines, (std::vector<std::string>{no_steps, ""})) << text;
  }

  lines.clear();
  const std::string bad = WriteTempFile("bad.rul", "*OPERATION\nFOO\n");
  EXPECT_EQ(parser.ParseRtDrcRuleFile(bad), 0);
  // The parser's own messages come first, then the file's result, then the empty line.
  EXPECT_EQ(lines, (std::vector<std::string>{"(2) ERROR> UNKNOWN KEY WORD FOO        ...",
                                             "ERROR>  Failed to parse the rule file \"" + bad + "\"", ""}));

  lines.clear();
  const std::string derived = WriteTempFile("derived.rul", "*OPERATION\nAND METAL1 METAL2 M12\n");
  // A file with no check, just a derived layer, still succeeds: the AND itself is a step, and it
  // forms the program's one group.
  EXPECT_EQ(parser.ParseRtDrcRuleFile(derived), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"FINISH>  Parse file \"" + derived + "\"", ""}));
  EXPECT_TRUE(parser.Statements().empty());
  // ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(engine_.Program(), nullptr);
  EXPECT_EQ(engine_.Program()->groups.size(), 1u);
}

// The halo is in database units, a thousand to the rule file's unit: a largest bound of 0.4 is 400
// units and gives 800. Where the checks differ the largest bound counts, so 1.2 beside 0.3 gives
// 2400, and for RANGE the upper bound counts, so 0.2 to 0.5 gives 1000.
TEST_F(RtDrcCompilerTest, HaloIsTwiceTheLargestEdgePairBound) {
  std::vector<std::string> lines;
  CRtDrcRuleParser parser(engine_, [&](const std::string& l) { lines.push_back(l); });
  struct Case {
    std::string rules;
    int ok;
    int32_t halo;
  };
  // The order of the rows matters: the failing row expects the 1400 left by the row before it, not
  // the 10000 its own bound of 5 would give.
  const std::vector<Case> cases = {
      {"EXT METAL1 LT 0.4 \"S\"", 1, 800},
      {"EXT METAL1 LT 1.2 \"S\"\nWIDTH METAL1 LT 0.3 \"W\"", 1, 2400},
      {"ENC METAL1 CONTACT RANGE 0.2 0.5 \"E\"", 1, 1000},
      {"WIDTH METAL2 LE 0.7 \"W\"\nINT METAL1 POLY LT 0.1 \"I\"", 1, 1400},
      // A failed file keeps the program and halo it found.
      {"EXT METAL1 LT 5 \"S\"\nFOO", 0, 1400},
      // LENGTH and PLENGTH bound no edge pair.
      {"LENGTH METAL1 LT 9 \"L\"\nPLENGTH METAL1 LT 9 \"P\"", 1, 0},
  };
  for (const Case& c : cases) {
    const RtDrcProgram* before = engine_.Program();
    EXPECT_EQ(parser.ParseRtDrcRuleFile(WriteTempFile("h.rul", "*OPERATION\n" + c.rules + "\n")), c.ok) << c.rules;
    EXPECT_EQ(engine_.Halo(), c.halo) << c.rules;
    if (!c.ok) {
      // The same object must still be installed, not an equal program built anew.
      EXPECT_EQ(engine_.Program(), before);
    }
    EXPECT_NE(engine_.Program(), nullptr);
  }
}

// The first file's LAMBDA turns the bound 1 into 2, so the halo is 4000. The second sets no LAMBDA
// and must be compiled with a factor of 1: a factor carried over would double its halo from 600 to
// 1200.
TEST_F(RtDrcCompilerTest, NoStateIsCarriedBetweenCompiles) {
  CRtDrcRuleParser parser(engine_, nullptr);  // no rule editor: messages are dropped
  ASSERT_EQ(parser.ParseRtDrcRuleFile(WriteTempFile(
                "a.rul", "*DESCRIPTION\nLAMBDA = 2\n*OPERATION\nEXT METAL1 LT 1 \"S\"\n")),
            1);
  EXPECT_EQ(engine_.Halo(), 4000);
  ASSERT_EQ(parser.ParseRtDrcRuleFile(WriteTempFile("b.rul", "*OPERATION\nEXT METAL1 LT 0.3 \"S\"\n")), 1);
  EXPECT_EQ(engine_.Halo(), 600);
  // The check is the last step of its group, after the step for its layer, and values[5] holds the
  // lower bound.
  const RtDrcStep& check = engine_.Program()->groups[0].steps.back();
  EXPECT_DOUBLE_EQ(check.values[5].real, 0.3);
}

}  // namespace
