// edgetool end to end: layer files from a box fixture, the same bytes with forced spills, damaged input
// refused with status 2.

#include <gtest/gtest.h>

#include <string>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/layout_fixture.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace engine {
namespace {

// Runs the built tool as a child process, so the test judges it by its exit status and by the
// files it leaves in the temporary folder.
class EdgetoolTest : public platform::testing::TempDirTest {
 protected:
  int Run(const std::vector<std::string>& args) { return platform::RunProcess(EDGETOOL_PATH, args); }
  std::string In(const std::string& name) const { return platform::JoinPath(TempDir(), name); }
};

TEST_F(EdgetoolTest, BoxesWriteTheSameLayerWhateverTheBudget) {
  // The first three boxes overlap in places, yet each leaves its own two records; the fourth has x
  // = 30 on both sides. That gives 3 * 2 = 6 records of 56 bytes after 4 leading bytes, 340 in
  // all.
  testing::WriteBytes(In("a.txt"), "0 0 10 10\n5 5 20 8\n3 -4 9 2\n30 30 30 40\n");
  ASSERT_EQ(Run({"-w", In("t"), "boxes", In("a.txt"), "A"}), 0);
  // A second work folder keeps the first A.DAT in place for the byte comparison; a small budget
  // must change neither the order nor the content of the records.
  ASSERT_EQ(Run({"-w", In("s"), "--budget", "2", "boxes", In("a.txt"), "A"}), 0);
  const std::string memory = testing::FileBytes(In("t/A.DAT"));
  EXPECT_EQ(memory.size(), 4u + 6 * 56);  // the zero-width box leaves no edge
  EXPECT_EQ(testing::FileBytes(In("s/A.DAT")), memory);

  testing::WriteBytes(In("bad.txt"), "0 0 10\n");
  EXPECT_EQ(Run({"-w", In("t"), "boxes", In("bad.txt"), "B"}), 2);
  // Cutting 3 of the 340 bytes leaves the last record incomplete. The whole file is dumped
  // afterwards with status 0, which ties the refusal to the cut.
  testing::WriteBytes(In("t/C.DAT"), memory.substr(0, memory.size() - 3));
  EXPECT_EQ(Run({"dump", In("t/C.DAT")}), 2);
  EXPECT_EQ(Run({"dump", In("t/A.DAT")}), 0);
}

class EdgetoolLayoutTest : public testing::LayoutTest {
 protected:
  // The status; the output (standard output and error) in `out`.
  int Run(const std::vector<std::string>& args, std::string* out) {
    platform::StartOptions options;
    options.output_file = TempPath("out.txt");
    // The output is collected in a file, so it is read back only after the process has returned.
    const int status = platform::RunProcess(EDGETOOL_PATH, args, options);
    *out = ReadFileBytes(options.output_file);
    return status;
  }
  // TOP holds two M1 boxes that overlap between x = 5 and 10, plus one array placing LEAF twice,
  // 100 apart. The expected counts in the test below follow from these numbers.
  void WriteLayout() {
    testing::CellSpec top;
    top.layers = {{"M1", {testing::Box(0, 0, 10, 10), testing::Box(5, 0, 20, 10)}}};
    top.placements = {testing::Array("LEAF", 2, 1, 100, 0)};
    WriteCell("TOP", top);
    testing::CellSpec leaf;
    leaf.layers = {{"M2", {testing::Box(0, 0, 10, 5)}}};
    WriteCell("LEAF", leaf);
    WriteProjectFile();
  }
};

TEST_F(EdgetoolLayoutTest, ReadListsTheCellsAndExpandPrintsEveryLayer) {
  WriteLayout();
  std::string out;
  ASSERT_EQ(Run({"-w", TempPath("w"), "read", TempPath("lay/top.prj"), "top"}, &out), 0) << out;
  EXPECT_NE(out.find(">> READ-IN 'LEAF' cell\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cells=2 shapes=3 placements=1\n"), std::string::npos) << out;

  ASSERT_EQ(Run({"-w", TempPath("f"), "expand", TempPath("lay/top.prj"), "top"}, &out), 0) << out;
  // The M1 boxes merge into one of 20 x 10, so 2 edges and area 200. M2 has two separate copies of
  // 10 x 5, so 4 edges and area 100. An empty layer still gets its line.
  EXPECT_NE(out.find("layer=M1 gds=1 edges=2 polygons=1 area=200\nlayer=M2 gds=2 edges=4 polygons=2 area=100\n"
                     "layer=VIA gds=3 edges=0 polygons=0 area=0\n"),
            std::string::npos)
      << out;
  // With LEAF kept as a cell of its own, its M2 leaves the top result and is counted once, not per
  // placement: area 50 instead of 100.
  ASSERT_EQ(Run({"-w", TempPath("h"), "expand", TempPath("lay/top.prj"), "top", "--mode", "hier", "--hcell", "leaf"},
                &out),
            0)
      << out;
  EXPECT_NE(out.find("layer=M2 gds=2 edges=0 polygons=0 area=0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cell=LEAF layer=M2 gds=2 edges=2 polygons=1 area=50\n"), std::string::npos) << out;
  EXPECT_TRUE(platform::FileExists(TempPath("h/LEAF._00/M2.DAT"))) << "the work folder is kept";

  EXPECT_EQ(Run({"-w", TempPath("x"), "expand", TempPath("lay/top.prj"), "nothere"}, &out), 2);
  EXPECT_NE(out.find("ERROR> THE 'NOTHERE' CELL DOES NOT EXIST."), std::string::npos) << out;
  EXPECT_EQ(Run({"expand", TempPath("lay/top.prj"), "top", "--mode", "sideways"}, &out), 2);
}

}  // namespace
}  // namespace engine
