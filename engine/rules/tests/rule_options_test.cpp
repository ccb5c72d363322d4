/*
 * Feeds single option texts to the readers of device words, bracket groups, relations, angles,
 * ranges, windows and layer numbers. A table row gives the input and what the reader must return,
 * write and log. Several outputs are preset to a marker value, so a row can also show that a
 * failure left them alone. The readers advance the caller's cursor and depend on the lambda,
 * constants and dialect of the rule state, which a new scope sets up for each row.
 */
#include "engine/rules/rule_options.h"

#include <gtest/gtest.h>

#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/tests/rule_test_support.h"

namespace engine {
namespace {

using testing::RuleStateScope;

struct DeviceCase {
  const char* line;
  bool ok;
  DeviceKind kind;
  int16_t sub1, sub2;
  std::vector<std::string> log;
};

TEST(RuleOptions, DeviceWordsAndSubtypes) {
  // The brackets hold up to two characters: a letter, then a letter or a digit. MOS[N-] fails on
  // the second, yet 'N' is already stored by then. A blank inside, as in MOS[N X], counts as a
  // missing bracket and logs two lines.
  const DeviceCase cases[] = {
      {"MOS[N1] G", true, kDeviceMos, 'N', '1', {}},
      {"MOS [NP]", true, kDeviceMos, 'N', 'P', {}},
      {"MOSFET", true, kDeviceMos, -1, -1, {}},
      {"DIODE[P]", true, kDeviceDio, 'P', -1, {}},
      {"RESISTOR", true, kDeviceRes, -1, -1, {}},
      {"PAD", true, kDevicePad, -1, -1, {}},
      {"MOS[1N]", false, kDeviceMos, -1, -1, {"ERROR> FIRST DEVICE SUBTYPE MUST BE CHARACTER ..."}},
      {"MOS[NPN]", false, kDeviceMos, -1, -1, {"ERROR> DEVICE SUBTYPE MUST BE AT MOST TWO CHARACTER ..."}},
      {"MOS[N-]", false, kDeviceMos, 'N', -1,
       {"ERROR> SECOND DEVICE SUBTYPE MUST BE CHARACTER OR NUMBER BETWEEN '0' AND '9'..."}},
      {"MOS[N", false, kDeviceMos, -1, -1,
       {"ERROR> NO CLOSING: ']' ...", "ERROR> THERE IS A ERROR IN DEVICE SUBTYPE ...\n"}},
      {"MOS[N X]", false, kDeviceMos, -1, -1,
       {"ERROR> NO CLOSING: ']' ...", "ERROR> THERE IS A ERROR IN DEVICE SUBTYPE ...\n"}},
      {"ZZ", true, kDeviceBoxElement, -1, -1, {}},
      {"BX", false, kDeviceBoxElement, -1, -1, {"ERROR> BOX ELEMENT NAME 'BX' CAN NOT START WITH 'B' ..."}},
      {"MO", false, kDeviceBoxElement, -1, -1, {"ERROR> BOX ELEMENT NAME 'MO' CAN NOT START WITH 'M' ..."}},
      {"BOXA", true, kDeviceBoxElement, -1, -1,
       {"WARNING> ONLY THE FIRST  3 CHARACTERS OF THE ELEMENT 'BOXA' IS USED ..."}},
      {"  ", false, 0, -1, -1, {"ERROR> SYNTAX ERROR : MISSING DEVICE ..."}},
  };
  for (const DeviceCase& c : cases) {
    RuleStateScope scope;
    const char* cursor = c.line;
    std::string device;
    DeviceKind kind = 0;
    // Preset to 0, so the -1 expected for a missing subtype must come from the reader.
    int16_t sub1 = 0, sub2 = 0;
    EXPECT_EQ(ReadDeviceSpec(cursor, device, kind, sub1, sub2), c.ok) << c.line;
    EXPECT_EQ(kind, c.kind) << c.line;
    EXPECT_EQ(sub1, c.sub1) << c.line;
    EXPECT_EQ(sub2, c.sub2) << c.line;
    EXPECT_EQ(scope.Lines(), c.log) << c.line;
    // A warning doesn't raise the flag: BOXA logs one and still succeeds.
    EXPECT_EQ(scope.State().StatementErrorFlag, !c.ok) << c.line;
  }
}

TEST(RuleOptions, BracketGroups) {
  RuleStateScope scope;
  const char* line = "  [C'N]A";
  const char* cursor = line;
  std::string text = "x";
  ASSERT_TRUE(ParseBracketOptions(cursor, text));
  EXPECT_EQ(text, "C'N");
  EXPECT_STREQ(cursor, "A");
  // The cursor now stands on A with no bracket ahead. That is a success with empty text and an
  // unmoved cursor, since the group may be absent.
  ASSERT_TRUE(ParseBracketOptions(cursor, text));
  EXPECT_EQ(text, "");
  EXPECT_STREQ(cursor, "A");
  // Fixed points in the letter table and the bit numbers: an entry slipped in before index 17
  // would shift kOptRPrime and fail here.
  EXPECT_EQ(kCheckOptionLetters[17].bit, kOptRPrime);
  EXPECT_EQ(kOptT, 1u << 19);
  EXPECT_EQ(kOptZ, 1u << 28);
}

TEST(RuleOptions, SelectRelationsFollowTheDialect) {
  // CONN is refused in the own dialect but taken with a warning in Dracula, where it still gives
  // relation 13.
  const struct {
    const char* line;
    int dialect;
    bool ok;
    int32_t relation;
    const char* log;
  } cases[] = {
      {"OVERL", 0, true, 7, nullptr},
      {"OVERLAP", 0, true, 7, nullptr},
      {"BY", 0, true, 12, nullptr},
      {"CONN", 1, true, 13, "WARNING> 'CONN' SELECT OPTION IS IGNORED ..."},
      {"NODE", 1, true, 14, "WARNING> 'NODE' SELECT OPTION IS IGNORED ..."},
      {"CONN", 0, false, 0, "ERROR> SYNTAX ERROR : INVALID 'CONN' SELECT RELATION ..."},
      {"", 0, false, 0, "ERROR> SYNTAX ERROR : MISSING SELECT RELATION ..."},
  };
  for (const auto& c : cases) {
    RuleStateScope scope(c.dialect);
    const char* cursor = c.line;
    std::string word;
    int32_t relation = 0;
    EXPECT_EQ(ReadSelectRelation(cursor, word, relation), c.ok) << c.line;
    EXPECT_EQ(relation, c.relation) << c.line;
    // The joined log is compared whole, so an extra message fails as surely as a missing one; a
    // null log stands for silence.
    EXPECT_EQ(scope.Joined(), c.log ? std::string(c.log) + "\n" : "") << c.line;
  }
}

TEST(RuleOptions, AngleOptions) {
  const struct {
    const char* line;
    bool ok;
    int32_t option;
  } cases[] = {{"ALL", true, 1}, {"NON-90", true, 3}, {"NON-ACUTE", true, 7}, {"30", false, 0}, {"", false, 0}};
  for (const auto& c : cases) {
    RuleStateScope scope;
    const char* cursor = c.line;
    std::string word;
    int32_t option = 0;
    EXPECT_EQ(ReadAngleOption(cursor, word, option), c.ok) << c.line;
    EXPECT_EQ(option, c.option);
  }
  RuleStateScope scope;
  const char* cursor = "30";
  std::string word;
  int32_t option = 0;
  ReadAngleOption(cursor, word, option);
  EXPECT_EQ(scope.Lines().back(), "ERROR> SYNTAX ERROR : INVALID '30' ANGLE OPTION ...");
}

TEST(RuleOptions, RangeConditions) {
  // Bounds are multiplied by lambda before they are compared and printed: RANGE 3 2 with lambda 2
  // reports 6 and 4. They are also rounded to places, so 0.12345 gives 0.123 for 3. A range may be
  // a single value, so 2 2 passes.
  const struct {
    const char* line;
    double lambda;
    int places;
    bool ok;
    int16_t relation;
    double lower, upper;
    const char* log;
  } cases[] = {
      {"RANGE 2 2", 1, 3, true, 9, 2, 2, nullptr},
      {"RANGE 3 2", 1, 3, false, 9, 3, 2, "ERROR> LOWER(3) MUST BE < UPPER(2) ..."},
      {"RANGE 1 3", 0.5, 3, true, 9, 0.5, 1.5, nullptr},
      {"RANGE 3 2", 2, 3, false, 9, 6, 4, "ERROR> LOWER(6) MUST BE < UPPER(4) ..."},
      {"GT -1", 1, 3, false, 7, -1, 0, "ERROR> LOWER OR UPPER BOUND VALUE CAN NOT BE < 0 ..."},
      {"GE 0", 1, 3, true, 8, 0, 0, nullptr},
      {"LT 0.12345", 1, 3, true, 3, 0.123, 0, nullptr},
      {"LT 0.1234567", 1, 6, true, 3, 0.123457, 0, nullptr},
      {"SELRA $ W 4", 1, 3, true, 14, 1.5, 4, nullptr},
      {"LT 1.2.3", 1, 3, false, 3, 0, 0, "ERROR> SYNTAX ERROR : INVALID REAL NUMBER ..."},
      {"RANGE 1", 1, 3, false, 9, 1, 0, "ERROR> SYNTAX ERROR : INVALID REAL NUMBER ..."},
      {"ABOUT 1", 1, 3, false, 0, 0, 0, "ERROR> INVALID KEYWORD 'ABOUT' ..."},
      {" ", 1, 3, false, -1, -9, -9, "ERROR> SYNTAX ERROR : MISSING RANGE ..."},
  };
  for (const auto& c : cases) {
    RuleStateScope scope;
    scope.Run().settings.lambda = c.lambda;
    DefineConstant("W", 1.5);
    const char* cursor = c.line;
    std::string word;
    // The presets -1 and -9 mark untouched outputs: a blank line leaves them, ABOUT ends with all
    // three at 0, and RANGE 1 keeps the lower bound it had read.
    int16_t relation = -1;
    double lower = -9, upper = -9;
    EXPECT_EQ(ReadRangeCondition(cursor, word, relation, lower, upper, c.places), c.ok) << c.line;
    EXPECT_EQ(relation, c.relation) << c.line;
    EXPECT_DOUBLE_EQ(lower, c.lower) << c.line;
    EXPECT_DOUBLE_EQ(upper, c.upper) << c.line;
    EXPECT_EQ(scope.Joined(), c.log ? std::string(c.log) + "\n" : "") << c.line;
  }
}

TEST(RuleOptions, CountRanges) {
  // Malformed text and bad bounds fail differently: [1-5] leaves both outputs at -7, while [5:2]
  // stores 5 and 2. A missing lower bound reads as 0, so [:3] fails the minimum of 1, and a number
  // too large for 32 bits counts as malformed.
  const struct {
    const char* line;
    bool optional;
    bool ok;
    int32_t lower, upper;
    const char* rest;
    const char* log;
  } cases[] = {
      {"[1:1]", false, true, 1, 1, "", nullptr},
      {"[1 : 5] X", false, true, 1, 5, " X", nullptr},
      {"[ 2:3 ]", false, true, 2, 3, "", nullptr},
      {"[1:5]B C", false, true, 1, 5, " C", nullptr},
      {"[1:5]&", false, true, 1, 5, "&", nullptr},
      {"[0:3]", false, false, 0, 3, "", "ERROR> LOWER OR UPPER BOUND VALUE CAN NOT BE < 1 ..."},
      {"[:3]", false, false, 0, 3, "", "ERROR> LOWER OR UPPER BOUND VALUE CAN NOT BE < 1 ..."},
      {"[5:2]", false, false, 5, 2, "", "ERROR> LOWER(5) MUST BE <= UPPER(2) ..."},
      {"[1:99999999999]", false, false, -7, -7, "",
       "ERROR> INVALID SELECT RELATIONSHIP '[1:99999999999]' ..."},
      {"[1-5]", false, false, -7, -7, "", "ERROR> INVALID SELECT RELATIONSHIP '[1-5]' ..."},
      {"[1:+5]", false, false, -7, -7, "", "ERROR> INVALID SELECT RELATIONSHIP '[1:+5]' ..."},
      {"[1:5", false, false, -7, -7, "", "ERROR> INVALID SELECT RELATIONSHIP '[1:5' ..."},
      {"X", false, false, -7, -7, "", "ERROR> INVALID SELECT RELATIONSHIP 'X' ..."},
      {" M1 M2", true, true, -7, -7, " M1 M2", nullptr},
      {"", true, true, -7, -7, "", nullptr},
  };
  for (const auto& c : cases) {
    RuleStateScope scope;
    const char* cursor = c.line;
    int32_t lower = -7, upper = -7;
    EXPECT_EQ(ReadCountRange(cursor, lower, upper, c.optional), c.ok) << c.line;
    EXPECT_EQ(lower, c.lower) << c.line;
    EXPECT_EQ(upper, c.upper) << c.line;
    // The stopping place is checked only after success. Text glued to the bracket is skipped up to
    // the blank, as in [1:5]B C, but & stays for the caller.
    if (c.ok) {
      EXPECT_STREQ(cursor, c.rest) << c.line;
    }
    EXPECT_EQ(scope.Joined(), c.log ? std::string(c.log) + "\n" : "") << c.line;
  }
}

TEST(RuleOptions, SelectAngles) {
  // A bracketed number that isn't one of the four angles gets the ILLEGAL text, even one too large
  // for 32 bits; the rows without a number in brackets get INVALID.
  const struct {
    const char* line;
    bool ok;
    int32_t angle;
    const char* log;
  } cases[] = {
      {"[-45]", true, -45, nullptr},
      {"[90]X", true, 90, nullptr},
      {"[30]", false, 0,
       "ERROR> ILLEGAL 'SELECT ANGLE' OPTION, ONLY: [90], [45], [-90] OR [-45] ARE ALLOWED, BUT YOURS [30]"},
      {"[-]", false, 0, "ERROR> INVALID SELECT ANGLE OPTION '[-]' ..."},
      {"45", false, 0, "ERROR> INVALID SELECT ANGLE OPTION '45' ..."},
      {"", false, 0, "ERROR> INVALID SELECT ANGLE OPTION '' ..."},
      {"[99999999999999]", false, 0,
       "ERROR> ILLEGAL 'SELECT ANGLE' OPTION, ONLY: [90], [45], [-90] OR [-45] ARE ALLOWED, BUT YOURS "
       "[99999999999999]"},
  };
  for (const auto& c : cases) {
    RuleStateScope scope;
    const char* cursor = c.line;
    int32_t angle = 0;
    EXPECT_EQ(ReadSelectAngle(cursor, angle), c.ok) << c.line;
    EXPECT_EQ(angle, c.angle) << c.line;
    EXPECT_EQ(scope.Joined(), c.log ? std::string(c.log) + "\n" : "") << c.line;
  }
}

TEST(RuleOptions, WindowAreas) {
  // The four numbers are the minimum x and y, then the maximum x and y. Each maximum must be truly
  // greater, so a zero width is refused.
  const struct {
    const char* line;
    bool ok;
    const char* log;
  } cases[] = {
      {"0 0 10 10", true, nullptr},
      {"0 0 0 10", false, "ERROR> SYNTAX ERROR : '0' (XMAX) MUST BE GREATER THAN '0' (XMIN) ..."},
      {"0 5 1 2.5", false, "ERROR> SYNTAX ERROR : '1.25' (YMAX) MUST BE GREATER THAN '2.5' (YMIN) ..."},
      {"0 0 10", false, "ERROR> SYNTAX ERROR : INVALID REAL NUMBER ..."},
      {"", false, "ERROR> SYNTAX ERROR : MISSING WINDOW AREA ..."},
  };
  for (const auto& c : cases) {
    RuleStateScope scope;
    // Lambda 0.5 turns the y values 5 and 2.5 into 2.5 and 1.25, the numbers in that row's
    // message. The row is found by its text, so both places must be edited together.
    if (std::string(c.line) == "0 5 1 2.5") scope.Run().settings.lambda = 0.5;
    const char* cursor = c.line;
    WindowArea area;
    EXPECT_EQ(ReadWindowArea(cursor, area, 3), c.ok) << c.line;
    EXPECT_EQ(scope.Joined(), c.log ? std::string(c.log) + "\n" : "") << c.line;
  }
}

TEST(RuleOptions, LayerNumberRanges) {
  // The last number follows the first until a second is read: 1:40000 fails on the 16-bit limit
  // with both at 1, whereas 7:5 stores both and is refused for their order. An X after a full
  // range is tolerated, but after a single number it is an error.
  const struct {
    const char* line;
    bool ok;
    int16_t first, last;
    const char* message;
  } cases[] = {
      {"5", true, 5, 5, ""},
      {"5:7", true, 5, 7, ""},
      {"5:5", true, 5, 5, ""},
      {"5:7X", true, 5, 7, ""},
      {"32767", true, 32767, 32767, ""},
      {"7:5", false, 7, 5, "INVALID LAYER '7:5' ..."},
      {"5X", false, 5, 5, "INVALID LAYER '5X' ...\n       MISSIN ':' ..."},
      {"40000", false, -1, -1, "INVALID LAYER '40000' ..."},
      {"1:40000", false, 1, 1, "INVALID LAYER '1:40000' ..."},
      {"", false, -1, -1, "SYNTAX ERROR : MISSING LAYER NUMBER ..."},
  };
  for (const auto& c : cases) {
    RuleStateScope scope;
    const char* cursor = c.line;
    int16_t first = -1, last = -1;
    std::string message;
    EXPECT_EQ(ReadLayerNumberRange(cursor, first, last, message), c.ok) << c.line;
    EXPECT_EQ(first, c.first) << c.line;
    EXPECT_EQ(last, c.last) << c.line;
    EXPECT_EQ(message, c.message) << c.line;
    // This reader hands its text back in message and neither logs nor raises the flag, so
    // reporting is up to the caller.
    EXPECT_TRUE(scope.Lines().empty());
    EXPECT_FALSE(scope.State().StatementErrorFlag);
  }
}

}  // namespace
}  // namespace engine
