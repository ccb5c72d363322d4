/*
 * Feeds small project texts to the codec and compares the parsed fields, mostly under the editor's
 * preset and in places under the converter's. The cases go through Parse, which hands back the
 * data and reports acceptance through a flag. A round trip then formats parsed data and reads the
 * result again. The last test turns to cell folders in a real temporary directory, where a check
 * against the disk and a check against a listing read beforehand must give the same answers.
 */
#include "formats/project_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/testing/test_fixture.h"

namespace formats::project_file {
namespace {

// The data comes back even when parsing fails, so a caller looks at *ok before it relies on the
// fields.
ProjectFileData Parse(const std::string& text, bool* ok, const ParseOptions& o = ParseOptions::Editor()) {
  ProjectFileData d;
  *ok = ParseProjectFile(text, o, &d).ok;
  return d;
}

// The editor takes the heads in either order, in any case and with a comment behind them.
// "[CHIPS]" is not taken for "[CHIP]", and a text without [COMMON] is refused.
TEST(ProjectFile, SectionHeads) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"[chip]\nTECH_FILE\tt.tec\n[COMMON] # comment\nCELL a a._00\n", true},
      {"[COMMON]\nCELL a a._00\n[CHIP]\nTECH_FILE\tt.tec\n", true},
      {"[CHIPS]\nTECH_FILE\tt.tec\n[COMMON]\n", false},
      {"[CHIP]\n", false},
  };
  for (const Case& c : cases) {
    bool ok;
    ProjectFileData d = Parse(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok) {
      EXPECT_EQ(d.tech_file, "t.tec");
      ASSERT_EQ(d.cells.size(), 1u);
      EXPECT_EQ(d.cells[0].folder, "a._00");
    }
  }
  // The converter matches the name as a case-sensitive prefix.
  bool ok;
  Parse("[CHIPS]\nTECH_FILE x\n[COMMON]\n", &ok, ParseOptions::Converter());
  EXPECT_TRUE(ok);
  // The editor accepts this same lowercase head in the table above.
  Parse("[chip]\nTECH_FILE x\n[COMMON]\n", &ok, ParseOptions::Converter());
  EXPECT_FALSE(ok);
}

// A "?" in the file stands for a blank in the name, and a CR at the end is dropped. The keyword
// needs a blank or tab behind it: "TECH_FILE=x.tec" sets nothing, yet the parse still succeeds.
TEST(ProjectFile, TechFileForms) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"TECH_FILE\t x.tec ", "x.tec"},
      {"TECH_FILE  x.tec", "x.tec"},
      {"tech_file\tmy?tech.tec\r", "my tech.tec"},
      {"TECH_FILE=x.tec", ""},
  };
  for (const Case& c : cases) {
    bool ok;
    ProjectFileData d = Parse(std::string("[CHIP]\n") + c.line + "\n[COMMON]\n", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(d.tech_file, c.want) << c.line;
  }
}

// A library number of 0 or one that is no number fails the whole parse; the line is not merely
// skipped. The time column is optional, and has_time tells a missing one from a time of 0.
TEST(ProjectFile, LibraryLines) {
  struct Case {
    const char* line;
    bool ok;
    int number;
    const char* path;
    bool has_time;
    int64_t time;
  } cases[] = {
      {"LIB\t\t1\t/libs/My?Libs/a.prj\t1700000000", true, 1, "/libs/My Libs/a.prj", true, 1700000000},
      {"LIB\t\t2\t/libs/b.prj", true, 2, "/libs/b.prj", false, 0},
      {"LIB\t\t3\t/libs/c.prj\t5000000000\r", true, 3, "/libs/c.prj", true, 5000000000},  // 64-bit, CR LF
      {"LIB\t\t0\t/libs/a.prj\t1", false, 0, "", false, 0},
      {"LIB\t\tx\t/libs/a.prj", false, 0, "", false, 0},
  };
  for (const Case& c : cases) {
    bool ok;
    ProjectFileData d = Parse(std::string("[CHIP]\n") + c.line + "\n[COMMON]\n", &ok);
    ASSERT_EQ(ok, c.ok) << c.line;
    // The remaining columns of a refused case are placeholders and are not compared.
    if (!ok) continue;
    ASSERT_EQ(d.libraries.size(), 1u);
    EXPECT_EQ(d.libraries[0].number, c.number);
    EXPECT_EQ(d.libraries[0].path, c.path);
    EXPECT_EQ(d.libraries[0].has_time, c.has_time);
    EXPECT_EQ(d.libraries[0].time, c.time);
  }
  bool ok;
  // PRJ introduces a library just as LIB does, and the quotes around cell names are removed.
  ProjectFileData d = Parse("[CHIP]\nPRJ 1 /a/lib12\nLIB 2 lib2 77\n[COMMON]\nCELL \"x\" \"x._00\"\n", &ok,
                            ParseOptions::Converter());
  ASSERT_TRUE(ok);
  // Digits that belong to the name stay; only a blank-separated column is a time.
  EXPECT_EQ(d.libraries.at(0).path, "/a/lib12");
  EXPECT_EQ(d.libraries.at(1).path, "lib2");
  EXPECT_EQ(d.libraries.at(1).time, 77);
  EXPECT_EQ(d.cells.at(0).name, "x");
  ParseOptions cut = ParseOptions::Converter();
  // With this option the digits at the end of a name go too, so "lib2" becomes "lib".
  cut.strip_trailing_digits = true;
  d = Parse("[CHIP]\nLIB 1 lib2\n[COMMON]\n", &ok, cut);
  EXPECT_EQ(d.libraries.at(0).path, "lib");
}

// The formatter writes the lines it does not interpret first, then [CHIP] and [COMMON], so
// [OPTIONS] moves ahead of [CHIP] while its content stays the same.
TEST(ProjectFile, RewriteKeepsOtherSectionsAndReadsBack) {
  std::string text = "# top comment\n[CHIP]\nTECH_FILE\tt.tec\nLIB\t\t2\t/l/b?lib.prj\t5\n[OPTIONS]\nkey=1\n"
         "[COMMON]\nCELL\ttop\ttop._00\n";
  bool ok;
  ProjectFileData d = Parse(text, &ok);
  ASSERT_TRUE(ok);
  std::string out, error;
  ASSERT_TRUE(FormatProjectFile(d, FormatOptions(), &out, &error)) << error;
  EXPECT_EQ(out,
            "# top comment\n[OPTIONS]\nkey=1\n[CHIP]\nTECH_FILE\tt.tec\nLIB\t\t2\t/l/b?lib.prj\t5\n[COMMON]\n"
            "CELL\ttop\ttop._00\n");
  ProjectFileData again = Parse(out, &ok);
  ASSERT_TRUE(ok);
  // The path is held with a blank in memory and with "?" in the file, so "b?lib.prj" survives the
  // round trip.
  EXPECT_EQ(again.libraries.at(0).path, "/l/b lib.prj");
  EXPECT_EQ(again.other_lines, d.other_lines);

  // A real "?" in a path would read back as a blank, so formatting refuses it instead of changing
  // the name.
  d.libraries[0].path = "/l/what?.prj";
  EXPECT_FALSE(FormatProjectFile(d, FormatOptions(), &out, &error));
}

class CellFolderTest : public platform::testing::TempDirTest {};

TEST_F(CellFolderTest, FoldersMustStayInsideTheProject) {
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/etc", "a b"})
    EXPECT_FALSE(IsSafeCellFolderName(bad)) << bad;
  EXPECT_TRUE(IsSafeCellFolderName("INV._00"));
  std::string error;
  // Nothing named INV._00 has been created: a folder that does not exist yet passes.
  EXPECT_TRUE(CheckCellFolder(TempDir(), "INV._00", &error));
  // The name itself is harmless, but the link leads out of the project, which only a look at the
  // disk can tell.
  ASSERT_EQ(0, symlink("/tmp", TempPath("out._00").c_str()));
  EXPECT_FALSE(CheckCellFolder(TempDir(), "out._00", &error));
  EXPECT_NE(error.find("link"), std::string::npos);

  // Against one listing of the folder the answers are the same, for links, folders, files and names
  // that are not there; a folder that cannot be listed leaves each check to the disk.
  ASSERT_EQ(0, mkdir(TempPath("real._00").c_str(), 0700));
  WriteTempFile("file._00", "x");
  CCellFolderListing listing;
  ASSERT_TRUE(listing.Read(TempDir()));
  for (const char* name : {"INV._00", "out._00", "real._00", "file._00", "../x"}) {
    std::string direct_error, listed_error;
    // The two flags start out different, so the comparison below fails if neither call sets its
    // flag.
    bool direct_exists = true, listed_exists = false;
    const bool direct = CheckCellFolder(TempDir(), name, &direct_error, &direct_exists);
    EXPECT_EQ(CheckCellFolder(listing, TempDir(), name, &listed_error, &listed_exists), direct) << name;
    EXPECT_EQ(listed_exists, direct_exists) << name;
    EXPECT_EQ(listed_error, direct_error) << name;
  }
  CCellFolderListing missing;
  EXPECT_FALSE(missing.Read(TempPath("no_such_folder")));
  // The listing failed, yet the link is still found and refused.
  EXPECT_FALSE(CheckCellFolder(missing, TempDir(), "out._00", &error));
}

}  // namespace
}  // namespace formats::project_file
