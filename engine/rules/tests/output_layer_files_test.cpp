/*
 * Checks the layer output files byte by byte. An output file is a four-byte count followed by that
 * many shapes, and a shape is its own point count and then its x and y values. The helpers build
 * the expected bytes and the raw trapezoid input; the tests feed the writers from a trapezoid
 * file, from edge files and from a sweep set by the test.
 */
#include "engine/rules/output_layer_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"

namespace engine {
namespace {

std::string Le32(uint32_t v) {
  std::string bytes(4, '\0');
  // Lowest byte first whatever the host's byte order: 7 gives 07 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  return bytes;
}

std::string Shape(std::initializer_list<int32_t> values) {
  // Two values make a point, so a trapezoid of eight values starts with 4 and an edge of four
  // values with 2.
  std::string bytes = Le32(static_cast<uint32_t>(values.size() / 2));
  for (int32_t v : values) bytes += Le32(static_cast<uint32_t>(v));
  return bytes;
}

// One .TRP record: eight doubles and eight bytes the reader skips.
std::string TrpRecord(std::initializer_list<double> values) {
  // A record comes to 64 bytes of doubles and 8 of filler, 72 in all. The filler is not zero, so
  // reading it as a coordinate would show.
  std::string bytes;
  for (double v : values) {
    char raw[8];
    std::memcpy(raw, &v, 8);
    bytes.append(raw, 8);
  }
  return bytes + std::string(8, '\x7f');
}

class OutputLayerFilesTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // Has to come before CreateFolders, which asks VerifyDir for the path set here.
    SetVerifyDir(".", "top._00");
    ASSERT_TRUE(platform::CreateFolders(VerifyDir()));
  }
  std::string Output(const char* name) { return ReadFileBytes(WorkOutFilePath(name)); }
};

TEST_F(OutputLayerFilesTest, TrapezoidFilesKeepTheCornerOrderRoundHalfAwayAndCountWhatWasWritten) {
  // The count says three; the file holds two whole records and a cut one.
  const std::string trp = Le32(3) + TrpRecord({0, 0, 10, 0, 8, 5, 2, 5}) + TrpRecord({1.5, -1.5, 2.5, -2.5, 3, 4, 5, 6}) +
                          std::string(30, '\0');
  ASSERT_TRUE(platform::WriteWholeFile(WorkTrpFilePath("L1"), trp));
  EXPECT_EQ(WriteOutputLayerTrpFile("L1", "ERR", 7, 1), 1);
  // The count is 2, the whole records found, not the 3 stated by the input. The last two points
  // change places: 8,5 2,5 comes out as 2,5 8,5. Halves move away from zero, so 1.5 becomes 2 and
  // -2.5 becomes -3.
  EXPECT_EQ(Output("OUTPUT_ERR7"), Le32(2) + Shape({0, 0, 10, 0, 2, 5, 8, 5}) + Shape({2, -2, 3, -3, 5, 6, 3, 4}));
  EXPECT_NE(Echoed().find("\n  * OUTPUT ...\n    CNAME 'ERR'\n    LNUM '7', DNUM '1'...\n"), std::string::npos);
  EXPECT_EQ(WriteOutputLayerTrpFile("NOSUCH", "N", 1, 0), 0);
  EXPECT_FALSE(platform::FileExists(WorkOutFilePath("OUTPUT_N1")));
}

TEST_F(OutputLayerFilesTest, CheckOutputsWriteTheEdgesOfTheirLayers) {
  CEdgeBufDiskQ q(1);
  ASSERT_TRUE(q.AddEdge(0.5, 0, 4, -0.5, 0, 0));
  ASSERT_TRUE(q.AddEdge(4, 3, -1.5, 3, 0, 0));
  ASSERT_TRUE(q.EndWrite(0));
  ASSERT_TRUE(WriteEdgeFileDbe("E1", &q));
  ASSERT_TRUE(WriteEdgeFileDbe("EMPTY", nullptr));
  EXPECT_TRUE(WriteOutputLayerEdges("E1", "", "C", 3, 0));
  const std::string one = Output("OUTPUT_C3");
  // Four bytes of file count, then 20 for each edge: a point count and four values of four bytes.
  ASSERT_EQ(one.size(), 4u + 2 * 20);
  EXPECT_EQ(one.substr(0, 4), Le32(2));
  EXPECT_NE(one.find(Shape({1, 0, 4, -1})), std::string::npos);
  EXPECT_NE(one.find(Shape({-2, 3, 4, 3})), std::string::npos);  // the queue keeps its ends left to right
  // Naming the layer twice writes its two edges twice, so nothing is merged.
  EXPECT_TRUE(WriteOutputLayerEdges("E1", "E1", "D", 3, 0));
  EXPECT_EQ(Output("OUTPUT_D3").substr(0, 4), Le32(4));
  // A layer without edges still gets a file, holding just a zero count.
  EXPECT_TRUE(WriteOutputLayerEdges("EMPTY", nullptr, "Z", 0, 0));
  EXPECT_EQ(Output("OUTPUT_Z0"), Le32(0));
  EXPECT_FALSE(Run().failed);
}

TEST_F(OutputLayerFilesTest, LayerOutputsWriteWhatTheTrapezoidSweepEmits) {
  CEdgeBufDiskQ q(1);
  ASSERT_TRUE(q.AddEdge(0, 0, 4, 0, 0, 0));
  ASSERT_TRUE(q.AddEdge(4, 3, 0, 3, 0, 0));
  ASSERT_TRUE(q.EndWrite(0));
  ASSERT_TRUE(WriteEdgeFile("L2", &q));
  int edges = 0;
  // Stands in for the real sweep: it drains the queue, to show that both edges arrive, and emits
  // one fixed trapezoid. It holds a reference to the local `edges`, so it must not be called after
  // this test.
  Run().setup.trapezoid_sweep = [&edges](CEdgeBufDiskQ& queue, const std::function<void(const int32_t*)>& emit) {
    EdgeRecord e;
    while (queue.ReadNext(&e)) ++edges;
    const int32_t corners[8] = {0, 0, 4, 0, 4, 3, 0, 3};
    emit(corners);
    return true;
  };
  EXPECT_TRUE(WriteOutputLayerTrapezoids("L2", "T", 9, 2));
  EXPECT_EQ(edges, 2);
  // Corners from the sweep are written in the order emitted, without the swap made for trapezoid
  // files.
  EXPECT_EQ(Output("OUTPUT_T9"), Le32(1) + Shape({0, 0, 4, 0, 4, 3, 0, 3}));
  Run().setup.trapezoid_sweep = nullptr;
  EXPECT_TRUE(WriteOutputLayerTrapezoids("L2", "U", 9, 2));
  EXPECT_EQ(Output("OUTPUT_U9"), Le32(0));
}

}  // namespace
}  // namespace engine
