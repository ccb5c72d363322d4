// The text report and the summary: the banner, the rule block columns and range lines, the coordinate
// format and the totals; and the common commit of the result files: nothing replaces the previous files
// until the report closes, and a failed write or an abandoned run leaves them byte for byte.

#include "engine/layers/verification_report.h"

#include <gtest/gtest.h>

#include "engine/layers/check_errors.h"
#include "engine/layers/tests/result_fixture.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::FileBytes;

class VerificationReportTest : public testing::ResultTest {
 protected:
  // The write hook outlives a test unless it is removed, and one of them refers to a local
  // variable of its test, so it is dropped before the base class cleans up.
  void TearDown() override {
    platform::SetWriteFaultHook({});
    ResultTest::TearDown();
  }
};

// The banner is framed by 79 stars, rule blocks and the end of the report by 99.
const std::string kStarsA(79, '*');
const std::string kStarsB(99, '*');

TEST_F(VerificationReportTest, AReportWithoutErrorsHasTheBannerAndZeroTotals) {
  Open();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Report(), kStarsA + "\n" +
                          "**            Vantrix Station Pradex Pro 2017 \n"
                          "**            Copyright (c) Orvek. All rights reserved. \n"
                          "**            TIME = 12:34:56  DATE = 07/08/26 \n" +
                          kStarsA + "\n" +
                          "\nTHE TOTAL NUMBER OF ERROR POINT(S) :        0\n"
                          "THE TOTAL NUMBER OF ERROR EDGE(S)  :        0\n" +
                          kStarsB + "\n\n");
  // Closing again, or closing a report that never opened, writes nothing.
  EXPECT_TRUE(CloseVerificationReport("DRC"));
}

TEST_F(VerificationReportTest, RuleBlocksKeepTheirColumns) {
  struct Case {
    // Selects the comparison in the RANGE line. Only 9 prints both limits, the upper one first; 0
    // and 12 print NONE.
    int code;
    const char* range;
  } cases[] = {
      {3, "    RANGE : LESS THAN '0.200'"},
      {4, "    RANGE : LESS THAN OR EQUAL TO '0.200'"},
      {5, "    RANGE : EQUAL TO '0.200'"},
      {6, "    RANGE : NOT EQUAL TO '0.200'"},
      {7, "    RANGE : GREATER THAN '0.200'"},
      {8, "    RANGE : GREATER THAN OR EQUAL TO '0.200'"},
      {9, "    RANGE : LESS THAN '0.600' AND GREATER THAN '0.200'"},
      {0, "    RANGE : NONE"},
      {12, "    RANGE : NONE"},
  };
  CurrentDeck().RunCell = top_;
  for (const Case& c : cases) {
    // Opening starts the totals again: the report total stays at 1 edge in every case, although
    // earlier cases have reported theirs.
    Open();
    // A null options text prints as NONE, and a null second layer leaves out the AND part.
    WriteReportRuleHeader("SPACE", nullptr, "M1", nullptr, c.code, 0.2, 0.6, "TOO CLOSE");
    // Coordinates are whole thousandths printed with three decimals: -2500 becomes -2.500 and -1
    // becomes -0.001.
    WriteReportErrorEdge(-2500, 1000, 123456, -1);
    WriteReportErrorPoint(5, -7);
    WriteReportRuleTotals();
    ASSERT_TRUE(Finish());
    const std::string block = "\n" + kStarsB + "\n" +
                              "[     SPACE RULE ]     LAYER : M1         " + "     OPTIONS : NONE" +
                              "       CELL : TOP\n" + c.range + "     MESSAGE : 'TOO CLOSE'\n\n" +
                              "SX =   -2.500  SY =    1.000     EX =  123.456  EY =   -0.001     \n"
                              "X  =    0.005   Y =   -0.007     \n"
                              "\nTHE NUMBER OF ERROR POINT(S) :        1\n"
                              "THE NUMBER OF ERROR EDGE(S)  :        1\n" +
                              kStarsB + "\n\n";
    EXPECT_NE(Report().find(block), std::string::npos) << c.code << "\n" << Report();
    EXPECT_NE(Report().find("THE TOTAL NUMBER OF ERROR EDGE(S)  :        1\n"), std::string::npos);
  }
  Open();
  // With a second layer and options given, both take their places in the line. The rule name is
  // right-aligned in ten columns: four blanks before LENGTH, five before SPACE.
  WriteReportRuleHeader("LENGTH", "AB", "METAL1", "CONTACT", 3, 1, 0, "M");
  ASSERT_TRUE(Finish());
  EXPECT_NE(Report().find("[    LENGTH RULE ]     LAYER : METAL1     AND CONTACT        OPTIONS : AB        "
                          "       CELL : TOP\n"),
            std::string::npos);
}

TEST_F(VerificationReportTest, TheSummaryIsCommittedWithTheOthers) {
  ASSERT_TRUE(CreateRunSummary());
  WriteRunSummaryText("LISTING\n");
  Open();
  // The summary text has been handed over by now, but its file may appear only when the report
  // closes.
  EXPECT_FALSE(platform::FileExists(ReportDirFilePath(kRunSummaryName)));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(FileBytes(ReportDirFilePath(kRunSummaryName)), "LISTING\n");
}

// The previous results: every run below must leave them as they are.
class PreviousResults : public VerificationReportTest {
 protected:
  // Carries one whole run through to its commit and keeps the bytes of the error file, the report
  // and the summary, which later runs are compared with.
  void SetUp() override {
    VerificationReportTest::SetUp();
    ASSERT_TRUE(CreateRunSummary());
    WriteRunSummaryText("OLD SUMMARY\n");
    Open();
    WriteCheckEdgeError(1, 1, 2, 2, "OLD");
    ASSERT_TRUE(Finish());
    old_bin_ = FileBytes(ErrorFilePath());
    old_report_ = Report();
    old_summary_ = FileBytes(ReportDirFilePath(kRunSummaryName));
    Run().display_count = 0;
  }
  void ExpectPreviousResults() {
    EXPECT_EQ(FileBytes(ErrorFilePath()), old_bin_);
    EXPECT_EQ(Report(), old_report_);
    EXPECT_EQ(FileBytes(ReportDirFilePath(kRunSummaryName)), old_summary_);
  }
  std::string old_bin_, old_report_, old_summary_;
};

TEST_F(PreviousResults, AnAbandonedRunLeavesThePreviousFiles) {
  ASSERT_TRUE(CreateRunSummary());
  WriteRunSummaryText("NEW\n");
  Open();
  WriteCheckEdgeError(5, 5, 6, 6, "NEW");
  ASSERT_TRUE(FinishVerificationErrorFile("DRC"));  // the error file is ready, the report never closes
  // Discarding drops the finished error file together with the open report and the summary. Giving
  // up a run is not an error, so the failure mark must stay unset.
  DiscardVerificationFiles();
  ExpectPreviousResults();
  EXPECT_FALSE(Run().failed);
}

TEST_F(PreviousResults, AFullDiskAtEachFileFailsTheRunAndLeavesThePreviousFiles) {
  for (const std::string file : {"DRC_bin.1", "DRC.1", "DRC.sum"}) {
    // The round before left the run marked as failed.
    Run().failed = false;
    // The disk fills while the named file is written.
    bool armed = false;
    // The hook returns how many of the requested bytes get written. While armed it lets through
    // half, a short write as on a full disk; otherwise the full size passes.
    platform::SetWriteFaultHook([&armed](uint64_t, size_t size) { return armed ? size / 2 : size; });
    ASSERT_TRUE(CreateRunSummary());
    WriteRunSummaryText("NEW SUMMARY\n");
    Open();
    WriteCheckEdgeError(5, 5, 6, 6, "NEW");
    // Arming comes only after the texts have been handed over, so opening the files and buffering
    // succeed and the failure falls on the chosen file.
    armed = true;
    bool closed;
    if (file == "DRC_bin.1") {
      closed = FinishVerificationErrorFile("DRC");
      armed = false;
      // The disk works again at this point, so the failure has to be remembered from finishing the
      // error file. The result counts as closed only if both calls succeeded and the run is
      // unmarked.
      closed = CloseVerificationReport("DRC") && closed && !Run().failed;
    } else {
      armed = false;
      ASSERT_TRUE(FinishVerificationErrorFile("DRC"));
      // The error file is finished without trouble before the hook is armed for the report. For
      // the summary it stays unarmed and is replaced below.
      armed = file == "DRC.1";
      // The summary's write happens at the commit, the report's too (their texts are buffered).
      if (file == "DRC.sum") {
        // The text "NEW SUMMARY\n" is 12 bytes long, so the size picks out its write, which is cut
        // to 3 bytes, while writes of other sizes pass.
        platform::SetWriteFaultHook([](uint64_t, size_t size) { return size == 12 ? size_t(3) : size; });
      }
      closed = CloseVerificationReport("DRC");
    }
    // Removed before the checks, because the first hook refers to a variable that ends with this
    // round.
    platform::SetWriteFaultHook({});
    EXPECT_FALSE(closed) << file;
    EXPECT_TRUE(Run().failed) << file;
    EXPECT_NE(Echoed().find("ERROR> CANNOT WRITE THE '" + file + "' FILE ..."), std::string::npos) << file;
    // All three old files must survive whichever one failed, so a file that was written in full
    // may not replace its predecessor either.
    ExpectPreviousResults();
    // Drops what the failed run still holds before the next file's turn.
    DiscardVerificationFiles();
  }
}

}  // namespace
}  // namespace engine
