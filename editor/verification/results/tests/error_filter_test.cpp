// The error filter file: its exact form, both sections kept across saves, case ignored both ways, quoted
// messages, failed writes, and what applying it does to a loaded list.

#include "editor/verification/results/error_filter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "editor/document/verification_errors.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using platform::testing::LogCapture;

const std::string kDash = "#----------------------------------------------";

std::unique_ptr<CErrorList> ListOf(std::initializer_list<const char*> messages) {
  auto list = std::make_unique<CErrorList>();
  const int32_t xy[4] = {0, 0, 10, 10};
  for (const char* m : messages) {
    list->Append(int32_t(list->Size()));
    list->AddShape(xy, 2, false);
    list->SetMessage(0, 0, m, 0.5);
  }
  return list;
}

std::string Enabled(const CErrorList& list) {
  std::string s;
  for (const ErrorRecord& r : list.Records()) s += r.enabled ? '1' : '0';
  return s;
}

class Filter : public platform::testing::TempDirTest {
 protected:
  std::string Path() const { return TempPath(kErrorFilterFileName); }
  std::string File() const {
    std::string bytes;
    platform::ReadWholeFile(Path(), &bytes);
    return bytes;
  }
};

TEST_F(Filter, OneDisabledEntryByteForByte) {
  std::vector<ErrorFilterRow> rows = {{"Metal1 width", true}, {"Poly space", false}};
  ASSERT_TRUE(WriteFilterFile(Path(), 0, rows));
  EXPECT_EQ(File(), kDash + "\n%\tDRC_RULE\n" + kDash + "\n\"Metal1 width\"\t\t\t\t\tDISABLE\n" +
                        "\"Poly space\"\t\t\t\t\tENABLE\n" + kDash + "\n\n" + kDash + "\n%\tEXTRACTION_RULE\n" +
                        kDash + "\n" + kDash + "\n");
  auto list = ListOf({"Metal1 width", "Poly space", "metal1 WIDTH", "other"});
  EXPECT_EQ(ApplyFilterFile(Path(), 0, list.get()), 1);
  EXPECT_EQ(Enabled(*list), "0101");
  // The ERC section names nothing; LVS and XCAL are never filtered.
  for (int kind : {1, 2, 3}) {
    auto fresh = ListOf({"Metal1 width"});
    EXPECT_EQ(ApplyFilterFile(Path(), kind, fresh.get()), 0);
    EXPECT_EQ(Enabled(*fresh), "1");
  }
}

TEST_F(Filter, ErcSavedAfterDrcKeepsBothSections) {
  ASSERT_TRUE(WriteFilterFile(Path(), 0, {{"drc one", true}}));
  ASSERT_TRUE(WriteFilterFile(Path(), 1, {{"erc one", true}, {"erc two", false}}));
  const std::string file = File();
  EXPECT_EQ(file.find("%\tEXTRACTION_RULE"), kDash.size() + 1);  // the kind saved last comes first
  EXPECT_NE(file.find("%\tDRC_RULE\n" + kDash + "\n\"drc one\"\t\t\t\t\tDISABLE\n" + kDash + "\n"),
            std::string::npos);
  auto drc = ListOf({"drc one", "erc one"});
  EXPECT_EQ(ApplyFilterFile(Path(), 0, drc.get()), 1);
  EXPECT_EQ(Enabled(*drc), "01");
  auto erc = ListOf({"drc one", "erc one", "erc two"});
  EXPECT_EQ(ApplyFilterFile(Path(), 1, erc.get()), 1);
  EXPECT_EQ(Enabled(*erc), "101");
  // And DRC again: the ERC entries survive a second round.
  ASSERT_TRUE(WriteFilterFile(Path(), 0, {{"drc one", false}}));
  erc = ListOf({"erc one"});
  EXPECT_EQ(ApplyFilterFile(Path(), 1, erc.get()), 1);
}

TEST_F(Filter, RowsAreDistinctMessagesIgnoringCaseAndReadBackChecked) {
  auto list = ListOf({"Short", "short circuit", "SHORT", "Open \"net\"", "short circuit"});
  std::vector<ErrorFilterRow> rows = ErrorFilterRows(*list);
  ASSERT_EQ(rows.size(), 3u);  // case twins share a row; a longer text is a row of its own
  EXPECT_EQ(rows[0].text, "Short");
  EXPECT_EQ(rows[1].text, "short circuit");
  EXPECT_EQ(rows[2].text, "Open \"net\"");
  rows[0].checked = true;
  rows[2].checked = true;
  ASSERT_TRUE(WriteFilterFile(Path(), 0, rows));
  EXPECT_NE(File().find("\"Open \"\"net\"\"\"\t"), std::string::npos);
  std::vector<ErrorFilterRow> again = ErrorFilterRows(*list);
  CheckRowsFromFilterFile(Path(), 0, &again);
  EXPECT_TRUE(again[0].checked);
  EXPECT_FALSE(again[1].checked);
  EXPECT_TRUE(again[2].checked);  // the quoted message read back whole
  EXPECT_EQ(ApplyFilterFile(Path(), 0, list.get()), 2);
  EXPECT_EQ(Enabled(*list), "01001");
}

TEST_F(Filter, OldFilesWithCrLfAndOtherCaseRead) {
  // Written elsewhere: CRLF line ends, lower-case messages; the dialog's reading folds case.
  platform::WriteWholeFile(Path(), kDash + "\r\n%\tDRC_RULE\r\n" + kDash + "\r\n\"metal1 width\"\t\t\t\t\tDISABLE\r\n" +
                                       kDash + "\r\n\r\n");
  auto list = ListOf({"METAL1 WIDTH", "other"});
  EXPECT_EQ(ApplyFilterFile(Path(), 0, list.get()), 1);
  EXPECT_EQ(Enabled(*list), "01");
  std::vector<ErrorFilterRow> rows = ErrorFilterRows(*list);
  CheckRowsFromFilterFile(Path(), 0, &rows);
  EXPECT_TRUE(rows[0].checked);
  EXPECT_FALSE(rows[1].checked);
}

TEST_F(Filter, AFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(WriteFilterFile(Path(), 0, {{"kept", true}}));
  const std::string before = File();
  // A read-only filter file is not replaced.
  ASSERT_EQ(chmod(Path().c_str(), 0400), 0);
  LogCapture log;
  const bool written = WriteFilterFile(Path(), 0, {{"new", true}});
  chmod(Path().c_str(), 0600);
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.Contains("ERROR>  Failed to Save the error filter. Cannot write the filter file.\r\n"));
  EXPECT_EQ(File(), before);
  EXPECT_FALSE(WriteFilterFile("", 0, {}));
  EXPECT_FALSE(WriteFilterFile(Path(), 2, {}));
}

}  // namespace
