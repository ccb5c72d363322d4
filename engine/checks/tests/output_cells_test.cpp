/*
 * Exercises two writers of work files through the files they leave on disk. The text list gathers
 * one line per output and appears under its final name only once it is closed without an error. A
 * binary layer file starts with the number of accepted shapes, then holds a point count and
 * coordinates for each. Both follow an open, write, close order, and a write outside it is
 * refused.
 */
#include "engine/checks/output_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"

namespace engine {
namespace {

// Shifting by 8 * i puts the low byte first whatever the host's byte order, so 2 becomes 02 00 00
// 00. Callers cast negative coordinates to uint32_t, which turns -2 into FE FF FF FF.
std::string Le32(uint32_t v) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  return bytes;
}

class OutputCellsTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    SetVerifyDir(".", "top._00");
    ASSERT_TRUE(platform::CreateFolders(VerifyDir()));
  }
  void TearDown() override {
    // The fault hook outlives a test body, so it is cleared here before it can break later writes.
    platform::SetWriteFaultHook({});
    RunTest::TearDown();
  }
};

TEST_F(OutputCellsTest, TheListHoldsOneLinePerOutputAndIsCommittedAtItsClose) {
  ASSERT_TRUE(OpenOutputCellList());
  EXPECT_TRUE(WriteOutputCellEntry("ERR", 10, 0));
  EXPECT_TRUE(WriteOutputCellEntry("X1", 2, 255));
  EXPECT_FALSE(platform::FileExists(WorkOutFilePath("9OUT")));
  EXPECT_TRUE(CloseOutputCellList());
  EXPECT_EQ(ReadFileBytes(WorkOutFilePath("9OUT")), "OUTPUT_ERR10 ERR 10 0\nOUTPUT_X12 X1 2 255\n");
  EXPECT_TRUE(CloseOutputCellList());  // nothing open
  EXPECT_FALSE(WriteOutputCellEntry("LATE", 1, 0));
  EXPECT_NE(Echoed().find("ERROR> CANNOT WRITE '9OUT' OUTPUT CELL LIST FILE ...\n"), std::string::npos);
  EXPECT_TRUE(Run().failed);
}

TEST_F(OutputCellsTest, AFolderThatCannotTakeTheListIsReported) {
  SetVerifyDir(".", "missing._00");
  EXPECT_FALSE(OpenOutputCellList());
  EXPECT_NE(Echoed().find("ERROR> CANNOT OPEN '9OUT' OUTPUT CELL LIST FILE ...\n"), std::string::npos);
}

TEST_F(OutputCellsTest, AFullDiskAtTheCloseFailsTheList) {
  ASSERT_TRUE(OpenOutputCellList());
  ASSERT_TRUE(WriteOutputCellEntry("ERR", 10, 0));
  // The hook goes in after the entry was accepted, so the failure has to surface at the close.
  platform::SetWriteFaultHook([](uint64_t, size_t) -> size_t { return 0; });
  EXPECT_FALSE(CloseOutputCellList());
  EXPECT_TRUE(Run().failed);
  EXPECT_FALSE(platform::FileExists(WorkOutFilePath("9OUT")));
}

TEST_F(OutputCellsTest, OutputFilesCountTheirShapesAndSkipOtherKinds) {
  ASSERT_TRUE(OpenOutputLayerFile("ERR", 10));
  const int32_t edge[4] = {1, -2, 3, 4};
  const int32_t quad[8] = {0, 0, 10, 0, 10, 5, 0, 5};
  EXPECT_TRUE(WriteOutputShape(2, edge));
  // The refused three-point shape must leave neither bytes nor a count behind.
  EXPECT_FALSE(WriteOutputShape(3, quad));
  EXPECT_TRUE(WriteOutputShape(4, quad));
  EXPECT_TRUE(CloseOutputLayerFile());
  std::string expected = Le32(2) + Le32(2);
  for (int32_t v : edge) expected += Le32(static_cast<uint32_t>(v));
  expected += Le32(4);
  for (int32_t v : quad) expected += Le32(static_cast<uint32_t>(v));
  EXPECT_EQ(ReadFileBytes(WorkOutFilePath("OUTPUT_ERR10")), expected);
  EXPECT_EQ(OutputShapeCount(), 2);
  EXPECT_EQ(Run().output_count, 2);
  EXPECT_FALSE(WriteOutputShape(2, edge));  // no file open
  EXPECT_FALSE(CloseOutputLayerFile());
}

TEST_F(OutputCellsTest, AnEmptyOutputFileHoldsACountOfZero) {
  ASSERT_TRUE(OpenOutputLayerFile("E", 0));
  ASSERT_TRUE(CloseOutputLayerFile());
  EXPECT_EQ(ReadFileBytes(WorkOutFilePath("OUTPUT_E0")), Le32(0));
}

}  // namespace
}  // namespace engine
