// command_console end to end: its output and the journal it writes equal checked-in golden files (the
// test's folder written as "<dir>"); on a mismatch the actual text is left beside the test's files.

#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace {

const std::string kData = std::string(SUITE_TEST_DATA_DIR) + "/console/";

class ConsoleTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(platform::RunProcess(DEMO_GENERATE, {TempDir()}), 0);
  }
  // Runs the console in the test's folder; returns its exit status, the output in `out`.
  int Run(const std::vector<std::string>& args, std::string* out) {
    platform::StartOptions options;
    options.working_folder = TempDir();
    options.output_file = TempPath("console.out");
    int status = platform::RunProcess(COMMAND_CONSOLE, args, options);
    *out = Normalize(ReadFileBytes(options.output_file));
    return status;
  }
  std::string Normalize(std::string text) const {
    for (size_t pos; (pos = text.find(TempDir())) != std::string::npos;) text.replace(pos, TempDir().size(), "<dir>");
    return text;
  }
  void ExpectGolden(const std::string& actual, const std::string& golden) {
    std::string expected = ReadFileBytes(kData + golden);
    if (actual != expected) {
      std::string kept = TempPath(golden + ".actual");
      platform::WriteWholeFile(kept, actual);
      ADD_FAILURE() << golden << " differs; actual output in " << kept << ":\n" << actual;
    }
  }
  std::string JournalPath() const { return platform::JoinPath(TempDir(), "top._00/Journaling.pro"); }
};

}  // namespace

TEST_F(ConsoleTest, TypedWordsEchoAndSayWhatIsMissing) {
  std::string out;
  EXPECT_EQ(Run({kData + "words.script"}, &out), 1);
  ExpectGolden(out, "words.out");
}

TEST_F(ConsoleTest, RecordingHandlersSeeCompletedWordsAndNeedACell) {
  std::string out;
  EXPECT_EQ(Run({"--record", kData + "record.script"}, &out), 1);
  ExpectGolden(out, "record.out");
  // Journaling is off by default: nothing was written.
  EXPECT_FALSE(platform::FileExists(JournalPath()));
}

TEST_F(ConsoleTest, AJournalSurvivesACrashAndReplays) {
  std::string out;
  EXPECT_EQ(Run({"--record", kData + "journal.script"}, &out), 0);
  ExpectGolden(out, "journal.out");
  ExpectGolden(Normalize(ReadFileBytes(JournalPath())), "journal.pro");
  EXPECT_EQ(Run({"--record", kData + "replay.script"}, &out), 0);
  ExpectGolden(out, "replay.out");
  // Closing the project normally deletes the journal.
  EXPECT_FALSE(platform::FileExists(JournalPath()));
}

TEST_F(ConsoleTest, CancelDeletesAPendingJournal) {
  std::string out;
  ASSERT_EQ(Run({"--record", kData + "journal.script"}, &out), 0);
  ASSERT_TRUE(platform::FileExists(JournalPath()));
  EXPECT_EQ(Run({"--record", kData + "cancel.script"}, &out), 0);
  EXPECT_FALSE(platform::FileExists(JournalPath()));
  EXPECT_EQ(out.find("Handled"), std::string::npos) << out;
}

TEST_F(ConsoleTest, BadCommandLinesAndScripts) {
  std::string out;
  EXPECT_EQ(Run({"--bogus"}, &out), 2);
  EXPECT_EQ(Run({"a", "b"}, &out), 2);
  EXPECT_EQ(Run({TempPath("missing.script")}, &out), 2);
}
