/*
 * Covers the text helpers for numbers, paths and lists, along with file comparison, folder
 * removal, the file dialog wrapper and the integer array. The pure functions are checked by
 * tables. The file tests work on real files and links in a temporary folder and read the captured
 * log, while the dialog test queues its answers beforehand and then inspects the requests that
 * were made.
 */
#include "geometry/geo_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sys/stat.h>
#include <unistd.h>

#include "geometry/file_dialog.h"
#include "geometry/id_array.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

TEST(FormatMicronsTest, Table) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.0, "0"},     {1.5, "1.5"},       {2.0, "2"},        {100.25, "100.25"}, {-1.0, "-1"},
      {12.34, "12.34"}, {-0.0002, "-0"}, {1.0625, "1.062"}, {0.0004, "0"},     {2.0625, "2.062"},
      {-3.1, "-3.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMicrons(c.v), c.text) << c.v;
}

TEST(FormatMicronsTest, IgnoresTheProcessLocale) {
  platform::testing::CommaNumericLocale comma;
  // The locale has to be installed on the machine; without it the check would pass without proving
  // anything.
  if (!comma.Active()) GTEST_SKIP() << "no decimal-comma locale here";
  EXPECT_EQ(FormatMicrons(1.5), "1.5");
}

// Only the set of characters counts, not their order or number: "1-2" passes as an integer and
// "1.2.3" as a number. A caller that needs a well-formed value must parse it as well.
TEST(NumberTextTest, CharacterTestsOnly) {
  struct Case {
    const char* text;
    bool integer, number;
  } cases[] = {
      {"", false, false},  {"-", true, true},     {"1-2", true, true}, {"1.5", false, true},
      {"12", true, true},  {"1.2.3", false, true}, {".", false, true}, {"1e3", false, false},
      {" 1", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
    EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
  }
}

TEST(PathTextTest, BackslashFolders) {
  EXPECT_TRUE(HasBackslash("C:\\a"));
  EXPECT_FALSE(HasBackslash(""));
  EXPECT_FALSE(HasBackslash("/a/b"));
  EXPECT_EQ(GetPathFolder("C:\\a\\b.tec"), "C:\\a\\");
  // A path without a backslash comes back whole, not as an empty folder.
  EXPECT_EQ(GetPathFolder("b.tec"), "b.tec");
  EXPECT_EQ(PathFolder("\\\\srv\\x"), "\\\\srv\\");
}

// Each character of delims separates on its own. Empty items are kept at the start and in the
// middle, but a final delimiter adds none: "a,,b," gives three items. An empty delimiter set gives
// no items at all, not the whole text.
TEST(SplitStringTest, Table) {
  struct Case {
    const char* text;
    const char* delims;
    std::vector<std::string> items;
  } cases[] = {
      {"a,,b,", ",", {"a", "", "b"}},
      {"a b;c", " ;", {"a", "b", "c"}},
      {",a", ",", {"", "a"}},
      {"", ",", {}},
      {"abc", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    SplitString(c.text, c.delims, &got);
    EXPECT_EQ(got, c.items) << c.text;
  }
}

class FileHelpersTest : public platform::testing::TempDirTest {};

TEST_F(FileHelpersTest, FilesEqual) {
  platform::testing::LogCapture log;
  std::string e1 = WriteTempFile("e1", ""), e2 = WriteTempFile("e2", "");
  std::string a = WriteTempFile("a", "abcd"), b = WriteTempFile("b", "abce"), c = WriteTempFile("c", "abcd");
  std::string d = WriteTempFile("d", "abc");
  EXPECT_TRUE(FilesEqual(e1, e2));
  EXPECT_TRUE(FilesEqual(a, c));
  EXPECT_FALSE(FilesEqual(a, b));
  EXPECT_FALSE(FilesEqual(a, d));
  EXPECT_TRUE(log.Lines().empty());
  std::string missing = TempPath("missing");
  EXPECT_FALSE(FilesEqual(a, missing));
  // Files of equal or different content log nothing; only the unreadable one is reported.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, 1);
  EXPECT_EQ(log.Lines()[0].text, "ERROR>  Can't read '" + missing + "'\r\n");
  // Folders are not files: two of them are not "equal".
  WriteTempFile("f1/x", "1");
  WriteTempFile("f2/y", "2");
  EXPECT_FALSE(FilesEqual(TempPath("f1"), TempPath("f2")));
  // Only the first folder is reported, so the comparison ends there without a message for the
  // second.
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[1].text, "ERROR>  Can't read '" + TempPath("f1") + "'\r\n");
}

TEST_F(FileHelpersTest, DeleteFolderTreeKeepsWhatALinkPointsTo) {
  std::string keep = WriteTempFile("outside/keep.txt", "x");
  WriteTempFile("tree/a.txt", "1");
  WriteTempFile("tree/sub/b.txt", "2");
  // The link sits inside the tree and leads out of it; the removal has to delete the link itself
  // without following it.
  ASSERT_EQ(symlink(TempPath("outside").c_str(), TempPath("tree/sub/link").c_str()), 0);
  EXPECT_TRUE(DeleteFolderTree(TempPath("tree")));
  struct stat st;
  // Here lstat is used because it looks at the name itself and does not follow a link.
  EXPECT_NE(lstat(TempPath("tree").c_str(), &st), 0);
  EXPECT_EQ(stat(keep.c_str(), &st), 0);
  EXPECT_FALSE(DeleteFolderTree(TempPath("tree")));  // gone: reported
  ASSERT_EQ(symlink(TempPath("outside").c_str(), TempPath("root-link").c_str()), 0);
  EXPECT_FALSE(RemoveFolderTree(TempPath("root-link")));  // not a folder: nothing deleted through it
  EXPECT_FALSE(DeleteFolderTree(keep));
  EXPECT_EQ(stat(keep.c_str(), &st), 0);
  EXPECT_FALSE(DeleteFolderTree(""));
}

// The filter index carries over from one dialog to the next. The first pick sets it to 2, the
// cancelled dialog does not store its 3, and so the third dialog opens with 2 again.
TEST(RunFileDialogTest, KeepsTheLastPickedFilterAndDropsLongNames) {
  platform::ScriptedPrompts prompts;
  prompts.AnswerFile("/p/a.tec", 2);
  prompts.AnswerFile(std::nullopt, 3);
  prompts.AnswerFile("/p/b.tec", 1);
  const char* filter = "Tech (*.tec)|*.tec|Old (*.lcm)|*.lcm|All Files (*.*)|*.*||";
  EXPECT_EQ(RunFileDialog("Open Technology", filter, "tec", "a.tec"), "/p/a.tec");
  // A suggested name of 260 characters is replaced by an empty one, but the dialog still opens.
  // The empty result comes from the scripted cancel.
  EXPECT_EQ(RunFileDialog("Open Technology", filter, "tec", std::string(260, 'n')), "");
  EXPECT_EQ(RunFileDialog("Open Technology", filter, "tec", ""), "/p/b.tec");
  ASSERT_EQ(prompts.Calls().size(), 3u);
  const platform::FileDialogRequest& first = prompts.Calls()[0].file;
  EXPECT_FALSE(first.save);
  EXPECT_TRUE(first.must_exist);
  EXPECT_EQ(first.title, "Open Technology");
  EXPECT_EQ(first.default_extension, "tec");
  EXPECT_EQ(first.initial_name, "a.tec");
  EXPECT_EQ(prompts.Calls()[1].file.initial_name, "");
  EXPECT_EQ(prompts.Calls()[1].file.filter_index, 2);  // the one picked last time
  EXPECT_EQ(prompts.Calls()[2].file.filter_index, 2);  // a cancel keeps it
  EXPECT_TRUE(prompts.Errors().empty());
}

TEST(IdArrayTest, AddEqualsRemoveLast) {
  IdArray a, b;
  EXPECT_TRUE(PointerArraysEqual(a, b));
  for (int i = 0; i < 5; ++i) a.Add(i);
  EXPECT_EQ(a.GetCapacity(), 8);  // grown by 4 twice
  b.Copy(a);
  EXPECT_TRUE(a.Equals(b));
  b.RemoveLast();
  // Four elements against five: the arrays differ in size although the common elements match.
  EXPECT_FALSE(a.Equals(b));
  EXPECT_EQ(b.GetSize(), 4);
  IdArray one;
  one.Add(7);
  one.RemoveLast();
  // Removing the only element also releases the storage, so the capacity falls from 4 to 0.
  EXPECT_EQ(one.GetCapacity(), 0);
}

}  // namespace
