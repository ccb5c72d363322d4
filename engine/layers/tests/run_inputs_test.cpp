/*
 * Writes a small project and its library files into the temporary folder, opens the project and
 * checks which libraries were bound, which cells can be found and what was logged. Library files
 * and extra_chip_lines must be in place before Open, which reads them. Open takes the top cell's
 * name, while the messages show that the project stays 'top.prj'.
 */
#include "engine/layers/run_inputs.h"

#include <gtest/gtest.h>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/layout_records.h"
#include "engine/layers/tests/layout_fixture.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

using testing::LayoutTest;

class ReferencedLibraryTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    cells_ = {"TOP"};
    WriteTempFile("lay/top._00/layout.1", "");
  }
  // A library file with a technology line and its cells (each in "<name>._00").
  void WriteLibrary(const std::string& path, const std::vector<std::string>& cells, const std::string& chip = "") {
    // chip goes in unchanged ahead of [COMMON], so the text passed must end with its own line feed
    // or the section header would join its last line.
    std::string text = "[CHIP]\nTECH_FILE\tother.tec\n" + chip + "[COMMON]\n";
    for (const std::string& c : cells) text += "CELL\t" + c + "\t" + c + "._00\n";
    WriteTempFile(path, text);
  }
  std::vector<int> Numbers() {
    std::vector<int> out;
    for (LibraryRecord* l = OpenLibraries(); l; l = l->next) out.push_back(l->number);
    return out;
  }
};

// The lines name 5 before 2, yet the list runs 0, 2, 5, with the project itself as 0. The paths
// also differ from the files on disk: a backslash and lower case reach libs/IO.lib, '?' stands for
// the blank in "My Libs", and the PRJ line leaves out the extension.
TEST_F(ReferencedLibraryTest, LibrariesAreReadOneLevelDeepAndBoundInNumberOrder) {
  WriteLibrary("lay/libs/IO.lib", {"PAD"}, "LIB 9 deeper.lib 1700000000\n");
  WriteLibrary("My Libs/core.prj", {"INV", "PAD"});
  WriteLibrary("lay/libs/deeper.lib", {"DEEP"});
  extra_chip_lines = "LIB 5 libs\\io.lib 1700000000\nPRJ 2 ../My?Libs/core 1700000001\n";
  ASSERT_TRUE(Open("top")) << Echoed();
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 2, 5}));
  EXPECT_TRUE(Logged("WARNING> Referenced LIBRARY 'IO.lib' references another LIBRARY 'deeper.lib'.")) << Echoed();
  EXPECT_TRUE(Logged("CELLs in multi-level referenced LIBRARY are not accessible."));
  // deeper.lib exists and holds DEEP, so the null comes from the depth limit and not from an
  // absent file.
  EXPECT_EQ(FindCellByName("DEEP"), nullptr);
  // A name in two libraries is found in the first of the list; a library's cells lie in its folder.
  CellRecord* pad = FindCellByName("pad");
  ASSERT_NE(pad, nullptr);
  // Libraries 2 and 5 both hold PAD; 2 wins although the line for 5 is written first.
  EXPECT_EQ(pad->library_number, 2);
  EXPECT_EQ(BuildCellDirPath(pad), TempPath("My Libs/PAD._00"));
  EXPECT_EQ(BuildCellDirPath(FindCellByName("TOP")), TempPath("lay/TOP._00"));
  EXPECT_EQ(Echoed().find("NOT BUILT YET"), std::string::npos);
}

// A library that can't be read costs only a warning and the project still opens, while a bad
// number or a malformed line makes Open fail.
TEST_F(ReferencedLibraryTest, BadLibraryLinesAndMissingLibraries) {
  struct Case {
    const char* name;
    std::string lines;
    bool opens;
    std::vector<std::string> messages;
  } cases[] = {
      {"missing", "LIB 3 gone.lib 1\n", true, {"WARNING> LIBRARY 'gone.lib' does not exist."}},
      {"no technology line", "LIB 3 notech.lib 1\n", true,
       {"ERROR> No TECH_FILE line found in LIBRARY 'notech.lib'", "WARNING> LIBRARY 'notech.lib' does not exist."}},
      {"number 0", "LIB 0 a.lib 1\n", false,
       {"ERROR> The number assigned to the reference library must be greater than zero.",
        "ERROR> LIBRARY 'top.prj' does not exist."}},
      {"not a number", "LIB x a.lib 1\n", false, {"ERROR> INVALID 'LIB' LINE IN 'top.prj' LIBRARY"}},
      {"number 40000", "LIB 40000 a.lib 1\n", false, {"ERROR> Cannot create LIBRARY."}},
      {"same number twice", "LIB 4 a.lib 1\nLIB 4 b.lib 2\n", false,
       {"ERROR> Reference LIBRARY number is already being used.", "ERROR> Error binding LIBRARY 'a.lib'."}},
  };
  for (const Case& c : cases) {
    // The test framework has already run SetUp once, so each case first tears that run down and
    // builds a new one; the last SetUp is matched by the framework's own TearDown.
    TearDown();
    SetUp();
    WriteLibrary("lay/a.lib", {"A"});
    WriteLibrary("lay/b.lib", {"B"});
    WriteTempFile("lay/notech.lib", "[CHIP]\n[COMMON]\nCELL\tX\tX._00\n");
    extra_chip_lines = c.lines;
    EXPECT_EQ(Open("top"), c.opens) << c.name << "\n" << Echoed();
    for (const std::string& m : c.messages) EXPECT_TRUE(Logged(m)) << c.name << ": " << m << "\n" << Echoed();
  }
}

// ONLYLIB exists in library 1 only: being defined in a referenced library is not enough for a top
// cell, and Open returns false.
TEST_F(ReferencedLibraryTest, TheTopCellMustBeTheProjectsOwn) {
  WriteLibrary("lay/cells.lib", {"ONLYLIB"});
  extra_chip_lines = "LIB 1 cells.lib 1\n";
  EXPECT_FALSE(Open("onlylib"));
  EXPECT_TRUE(Logged("ERROR> CHECK THE ONLY CELLS IN 'top.prj' LIBRARY."));
  EXPECT_TRUE(Logged("           'ONLYLIB' CELL IS DEFINED IN REFERNECED LIBRARY."));
}

}  // namespace
}  // namespace engine
