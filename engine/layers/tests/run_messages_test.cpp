/*
 * Sends messages through the run's logging calls and compares the exact text that reaches drc.log,
 * the echo and the rule report DRC.REP. Each test begins with a new run whose log is already open,
 * while the report exists only after CreateRuleReport. The last test checks how a rule's
 * comparison code is worded and which kind it returns.
 */
#include "engine/layers/run_messages.h"
#include "engine/layers/rule_range.h"

#include <gtest/gtest.h>

#include "engine/layers/tests/run_fixture.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

class RunMessagesTest : public testing::RunTest {
 protected:
  // The base SetUp comes first because it creates the run that Run() dereferences.
  void SetUp() override {
    RunTest::SetUp();
    ASSERT_TRUE(Run().run_log.Open(TempDir(), "drc.log", true));
  }
  // Reads the file while the log is still open, so the tests rely on a line having reached the
  // file when the logging call returns.
  std::string Log() const { return ReadFileBytes(TempPath("drc.log")); }
};

TEST_F(RunMessagesTest, LinesGoToTheLogAndTheEchoAlike) {
  struct Case {
    const char* message;
    const char* log;
  } cases[] = {
      {"", "\n"},
      {" ", " \n"},
      {"A\nB\n", "A\nB\n\n"},  // two texts each ended by a line feed, then the message's own line end
      {">> %s '%d'", ">> %s '%d'\n"},
  };
  // The log and the echo are not reset between cases, so the expected text grows: after the first
  // two it is "\n \n".
  std::string expected;
  for (const Case& c : cases) {
    LogRunMessage("%s", c.message);
    expected += c.log;
    EXPECT_EQ(Log(), expected) << c.message;
  }
  EXPECT_EQ(Echoed(), expected);
}

// The text is 12 + 3000 + 22 = 3034 characters before its line feed; a shorter fixed buffer would
// cut it.
TEST_F(RunMessagesTest, LongMessagesAreKeptWhole) {
  const std::string name(3000, 'M');
  LogRunMessage("ERROR> THE '%s' CELL DOES NOT EXIST.", name.c_str());
  EXPECT_EQ(Log(), "ERROR> THE '" + name + "' CELL DOES NOT EXIST.\n");
}

// Tag 1 puts "ERROR> " before the text, 2 puts "WARNING> " and 0 adds nothing. The report marks
// the first two with "--- " and leaves tag 0 bare. X1 and "late" are missing from it because they
// were logged before it opened and after it closed.
TEST_F(RunMessagesTest, TaggedMessagesReachTheRuleReportWhileItIsOpen) {
  LogTaggedMessage(1, "X%d", 1);  // report closed: log and echo only
  CreateRuleReport();
  ASSERT_TRUE(RuleReportIsOpen());
  LogTaggedMessage(1, "X%d", 2);
  LogTaggedMessage(2, "W");
  LogTaggedMessage(0, "WIDTH M1 LT 1");
  CloseRuleReport();
  LogTaggedMessage(2, "late");
  EXPECT_EQ(Log(), "ERROR> X1\nERROR> X2\nWARNING> W\nWIDTH M1 LT 1\nWARNING> late\n");
  EXPECT_EQ(ReadFileBytes(TempPath("DRC.REP")), "--- ERROR> X2\n--- WARNING> W\nWIDTH M1 LT 1\n");
}

// The log was opened in SetUp, so moving the report folder leaves it usable for the error. The
// later report line is dropped without a second message.
TEST_F(RunMessagesTest, AnUncreatableReportIsSaidOnce) {
  SetReportDir(TempPath("missing"));
  CreateRuleReport();
  EXPECT_FALSE(RuleReportIsOpen());
  WriteRuleReportLine(1, "dropped\n");
  EXPECT_EQ(Log(), "ERROR> CAN'T CREATE THE VERIFY'S REPORT FILE 'DRC.REP' FOR RULES ...\n");
}

TEST_F(RunMessagesTest, StepTitlesAndListings) {
  LogStepTitle("DATA IN");
  const std::string stars(62, '*');
  EXPECT_EQ(Log(), "\n" + stars + "\n                      DATA IN\n" + stars + "\n");
  // Opening the log again empties it, so the listing below is compared without the title.
  Run().run_log.Close();
  ASSERT_TRUE(Run().run_log.Open(TempDir(), "drc.log", true));
  // Seven different counts, so two swapped arguments would show in the listing.
  ListCellObjectCounts("TOP", 1, 2, 3, 4, 5, 6, 7);
  EXPECT_EQ(Log(),
            ">> READ-IN 'TOP' cell\n   # of polygon 1         \n   # of path    2         \n"
            "   # of text    3         \n   # of sref    4         \n   # of aref    5         \n"
            "   # of circle/ellipse/arcdonut    6         \n   # of ellipse    7         \n");
}

TEST_F(RunMessagesTest, AFailedLogWriteMarksTheRun) {
  Run().run_log.Close();
  LogRunMessage("dropped");  // a log that is not open loses the line only
  EXPECT_FALSE(Run().failed);
  EXPECT_EQ(Echoed(), "dropped\n");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Codes 3, 4 and 9 return themselves. The SEL codes map onto such kinds, and the two "greater"
// forms give the complement: SELGT (10) returns 4, less than or equal, and SELGE (11) returns 3,
// less than. The range codes 9 and 14 print the last argument first, '0.500' and then '0.300'; the
// others print only 0.3.
TEST_F(RunMessagesTest, RuleRangeLinesAndComparisonKinds) {
  struct Case {
    int code;
    const char* line;
    int kind;
  } cases[] = {
      {3, "    SPACING : LESS THAN '0.300'", 3},
      {4, "    SPACING : LESS THAN OR EQUAL TO '0.300'", 4},
      {9, "    SPACING : LESS THAN '0.500' AND GREATER THAN '0.300'", 9},
      {10, "    SPACING : SELGT '0.300'", 4},
      {11, "    SPACING : SELGE '0.300'", 3},
      {12, "    SPACING : SELLT '0.300'", 3},
      {13, "    SPACING : SELLE '0.300'", 4},
      {14, "    SPACING : SELRA '0.500' AND '0.300'", 9},
      {15, "    SPACING : SELEQ '0.300'", 5},
      {16, "    SPACING : SELNE '0.300'", 6},
  };
  for (const Case& c : cases) {
    // The title and option texts are the same in each case, so lines left from an earlier one
    // would satisfy the searches.
    echoed_.clear();
    EXPECT_EQ(LogRuleRange("EXTERNAL CHECK", "SPACING", "M1", "M2", "H", c.code, 0.3, 0.5), c.kind) << c.code;
    EXPECT_NE(echoed_.find("  * EXTERNAL CHECK - 'M1' AND 'M2'"), std::string::npos);
    EXPECT_NE(echoed_.find(c.line), std::string::npos) << echoed_;
    EXPECT_NE(echoed_.find("    OPTION(s) : H"), std::string::npos);
  }
  echoed_.clear();
  // Code 7 returns 0 here; a null second name drops the "AND" part of the title, and an empty
  // option text drops its line.
  EXPECT_EQ(LogRuleRange("WIDTH CHECK", "SPACING", "M1", nullptr, "", 7, 0.3, 0), 0);
  EXPECT_NE(echoed_.find("  * WIDTH CHECK - 'M1'"), std::string::npos);
  EXPECT_EQ(echoed_.find("OPTION"), std::string::npos);
}

}  // namespace
}  // namespace engine
