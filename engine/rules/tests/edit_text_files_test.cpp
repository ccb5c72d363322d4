// Text coordinate files: the records they append, every line error with its number and file, indented,
// commented and long lines, and the HEDTEXT cell checks.

#include "engine/rules/edit_text_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/layout_records.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/tests/net_test_support.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

// Gives the tests two connect layers, M1 and M2, and freshly made edit text files. Tests write a
// coordinate file with WriteCoordinates, run the reader, and look at the records through Etx.
class EditTextFilesTest : public testing::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    for (const char* layer : {"M1", "M2"}) {
      ConnectLayerEntry* e = AllocConnectLayerEntry();
      ASSERT_NE(e, nullptr);
      std::snprintf(e->layer, sizeof e->layer, "%s", layer);
      // Entries go in at the head, so the finished list runs M2, M1.
      e->next = Run().settings.connect_layers;
      Run().settings.connect_layers = e;
    }
    ASSERT_TRUE(CreateEditTextFiles());
  }

  // The file name is fixed, so a second call in the same test overwrites the first file and
  // returns the same path.
  std::string WriteCoordinates(const std::string& text) {
    const std::string path = platform::JoinPath(TempDir(), "labels.txt");
    testing::WriteBytes(path, text);
    return path;
  }

  // The path follows the current work directory, so the same name reads another cell's file after
  // EnterCellWorkDir. A file that cannot be decoded fails the test and does not pass for an empty
  // one.
  std::vector<TextRecord> Etx(const char* name) {
    std::vector<TextRecord> labels;
    std::string error;
    EXPECT_TRUE(DecodeTextFile(BuildWorkFilePath(name) + ".ETX", false, false, &labels, &error)) << error;
    return labels;
  }
};

TEST_F(EditTextFilesTest, LinesBecomeEditTextRecords) {
  // The "vdd" line is indented, in lower case, written without spaces round the coordinates' "="
  // and ended by CR LF; it must read like the others. The comment and the blank line must leave no
  // record.
  const std::string path = WriteCoordinates(
      "N1 X = 1.5 Y = -2\n"
      "; a comment\n"
      "\n"
      "   vdd X=0.0004 Y=0.0005 attach = m1\r\n"
      "B X = 3 Y = 4 ATTACH = M2\n");
  ASSERT_TRUE(ReadEditTextFile(path.c_str()));
  const std::vector<TextRecord> all = Etx("EDTXALL");
  // Of the three labels only N1 has no ATTACH. The other two go to the file of their layer and not
  // to EDTXALL as well.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(std::string(all[0].name), "N1");
  // Coordinates are scaled by 1000 on the way in: 1.5 becomes 1500 and -2 becomes -2000.
  EXPECT_EQ(all[0].x, 1500);
  EXPECT_EQ(all[0].y, -2000);
  EXPECT_EQ(all[0].node, 0);
  const std::vector<TextRecord> m1 = Etx("M1");
  ASSERT_EQ(m1.size(), 1u);
  EXPECT_EQ(std::string(m1[0].name), "VDD:P");  // upper-cased, then the power rule
  EXPECT_EQ(m1[0].x, 0);                        // 0.4 rounds half away from zero to 0
  EXPECT_EQ(m1[0].y, 1);                        // 0.5 to 1
  EXPECT_EQ(Etx("M2").size(), 1u);
}

TEST_F(EditTextFilesTest, EveryLineErrorIsReportedAndTheFileFailsAfterItsEnd) {
  // 13 characters of valid text and 1987 blanks make 2000, so length is the one thing wrong with
  // this line.
  const std::string long_line = "L X = 1 Y = 1" + std::string(1987, ' ');
  const std::string path = WriteCoordinates(
      "A Y = 1\n"              // 1
      "A X 1 Y = 1\n"          // 2
      "A X = Y = 1\n"          // 3
      "A X = 1 = 1\n"          // 4
      "A X = 1 Y = \n"         // 5
      "A X = 1 Y 1\n"          // 6
      "A X = 1 Y = 1 ATTACH M1\n"  // 7
      "A X = 1 Y = 1 ATTACH =\n"   // 8
      "A X = 1 Y = 1 ATTACH = POLY\n" +  // 9
      long_line + "\n" +           // 10
      std::string(64, 'N') + " X = 1 Y = 1\n"  // 11
      "GOOD X = 1 Y = 1\n"                      // 12
      "VSS:P X = 1 Y = 1\n");                   // 13: refused, no error
  EXPECT_FALSE(ReadEditTextFile(path.c_str()));
  EXPECT_TRUE(Run().failed);
  // The tail shared by the messages. The pieces below end in the bare line number, so the first
  // one becomes "MISSING 'X' ['1' LINE IN '" and so on.
  const std::string f = "' LINE IN '" + path + "' FILE] ...\n";
  for (const std::string& line : {"ERROR> SYNTAX ERROR : MISSING 'X' ['1" + f, "ERROR> SYNTAX ERROR : MISSING '=' ['2" + f,
                                  "ERROR> SYNTAX ERROR : MISSING X COORDINATE ['3" + f,
                                  "ERROR> SYNTAX ERROR : MISSING 'Y' ['4" + f,
                                  "ERROR> SYNTAX ERROR : MISSING Y COORDINATE ['5" + f,
                                  "ERROR> SYNTAX ERROR : MISSING '=' ['6" + f, "ERROR> SYNTAX ERROR : MISSING '=' ['7" + f,
                                  "ERROR> SYNTAX ERROR : MISSING LAYER ['8" + f,
                                  "ERROR> LAYER 'POLY' IS NOT DEFINED IN CONNECT-LAYER ['9" + f,
                                  "ERROR> SYNTAX ERROR : THE LINE IS LONGER THAN 512 CHARACTERS ['10" + f,
                                  "ERROR> SYNTAX ERROR : THE LABEL NAME IS LONGER THAN 63 CHARACTERS ['11" + f}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
  EXPECT_TRUE(Logged("WARNING> CANNOT USE 'VSS:P' LABEL AS POWER NODE\n"));
  const std::vector<TextRecord> all = Etx("EDTXALL");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(std::string(all[0].name), "GOOD");
}

TEST_F(EditTextFilesTest, HierEditTextsGoToTheNamedHcell) {
  LibraryRecord* lib = NewLibraryRecord("project.prj", 0);
  ASSERT_NE(lib, nullptr);
  Run().libraries = lib;
  for (const char* name : {"INV", "PLAIN"}) {
    CellRecord* cell = AllocCellRecord();
    ASSERT_NE(cell, nullptr);
    std::snprintf(cell->name, sizeof cell->name, "%s", name);
    // Makes INV an HCELL and leaves PLAIN an ordinary cell.
    cell->hcell = name[0] == 'I';
    ASSERT_TRUE(AppendCellToLibrary(lib, cell));
  }
  Run().settings.check_mode = 2;
  // PLAIN gets a folder as well, so the two cells differ in their HCELL flag and not in what is on
  // disk.
  ASSERT_TRUE(platform::CreateFolders(platform::JoinPath(TempDir(), "INV._00")));
  ASSERT_TRUE(platform::CreateFolders(platform::JoinPath(TempDir(), "PLAIN._00")));
  Run().settings.hedtext_files = {WriteCoordinates(
      "A X = 1 Y = 2 INV\n"
      "B X = 1 Y = 2 ATTACH = M1 inv\n"
      "C X = 1 Y = 2 PLAIN\n"
      "D X = 1 Y = 2 NOWHERE\n")};
  // A label for an unusable cell is dropped with a warning, and the call still succeeds.
  ASSERT_TRUE(GenerateEditTexts()) << Echoed();
  EXPECT_TRUE(Logged("WARNING> 'PLAIN' CELL IS NOT A HCELL ['3' LINE IN '"));
  EXPECT_TRUE(Logged("WARNING> 'NOWHERE' CELL DOES NOT EXIST ['4' LINE IN '"));
  EXPECT_TRUE(Logged("         'C' TEXT IS IGNORED ...\n"));
  std::string saved;
  // From here Etx reads INV's files: A is in EDTXALL, and B, which has an ATTACH, is in M1. The
  // directory must be restored before the run's own EDTXALL is read, which has to be empty.
  EnterCellWorkDir("INV", &saved);
  EXPECT_EQ(Etx("EDTXALL").size(), 1u);
  EXPECT_EQ(Etx("M1").size(), 1u);
  RestoreWorkDir(saved);
  EXPECT_EQ(Etx("EDTXALL").size(), 0u);
  // A line with no cell name is an error and fails the call, unlike a name that cannot be used.
  Run().settings.hedtext_files = {WriteCoordinates("A X = 1 Y = 2\n")};
  EXPECT_FALSE(GenerateEditTexts());
  EXPECT_TRUE(Logged("ERROR> SYNTAX ERROR : MISSING CELL NAME ['1' LINE IN '"));
}

TEST_F(EditTextFilesTest, AMissingFileIsSkippedWithAWarning) {
  EXPECT_TRUE(ReadEditTextFile("nothing.txt"));
  EXPECT_TRUE(Logged("WARNING> CANNOT OPEN THE 'nothing.txt' TEXT COORDINATE FILE.\n"));
  EXPECT_FALSE(Run().failed);
}

}  // namespace
}  // namespace engine
