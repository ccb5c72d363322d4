// The child's side of the pins (labelled nets reaching the frame ring), the parent's (instance pin files,
// composite-to-HCELL and HCELL-to-HCELL connection) and the pin-record conversion.

#include "engine/netlist/instance_pins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/nodal_table.h"
#include "engine/netlist/tests/net_test_support.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::Box;
using testing::Outline;

class InstancePinsTest : public testing::NetTest {};

TEST_F(InstancePinsTest, PinsAreTheLabelledNetsOnTheFrameRing) {
  // Frame 0..100 with a ring 2 wide; nets 2 (reaches the left side), 3 (inside only), 4 (the right side).
  const Outline inner = {{2, 2}, {2, 98}, {98, 98}, {98, 2}};
  WriteLayer("9FRAME", {Box(0, 0, 100, 100), inner});
  WriteLayer("M1", {Box(0, 40, 20, 50), Box(30, 30, 60, 60), Box(90, 10, 100, 20)}, {2, 3, 4});
  const std::vector<TextRecord> pads = {Label("IN", 5, 45, 2), Label("IN2", 6, 45, 2), Label("MID", 40, 40, 3),
                                        Label("OUT", 95, 15, 4)};
  ASSERT_TRUE(WriteTextRecords("9PAD", pads.data(), 4));
  ASSERT_TRUE(LoadTextRecords("9PAD"));
  EXPECT_EQ(LookupNodeMap(2), 0);
  EXPECT_EQ(LookupNodeMap(3), 2);
  EXPECT_EQ(LookupNodeMap(9), -1);
  ASSERT_TRUE(GenerateCellPinEdges("9FRAME", "M1", "6PIN_M1"));
  EXPECT_EQ(Tags("6PIN_M1"), (std::set<int>{2, 4}));
  ASSERT_TRUE(WriteUsedTextRecords("6PIN"));
  std::vector<std::string> names;
  for (const TextRecord& t : Labels("6PIN")) names.emplace_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"IN", "OUT"}));  // the first label of each pin node
}

TEST_F(InstancePinsTest, PinRecordsTakeCompactNodes) {
  // No pin file (a flat run): nothing to do.
  Run().region_counter = 6;
  ASSERT_TRUE(CreateNodalRelationTable());
  JoinNodes(2, 5);
  ASSERT_TRUE(CompressNodes());  // 1 -> 1, 2 and 5 -> 2, 3 -> 3, 4 -> 4, 6 -> 5
  ASSERT_TRUE(ConvertPinNodes("9PIN"));
  EXPECT_FALSE(platform::FileExists(WorkPinFilePath("9PIN")));

  std::vector<InstancePinEntry> entries(1);
  InstancePinRecord pin{};
  std::strcpy(pin.name, "A");
  for (int parent : {5, 0, 3}) pin.parent_node = parent, entries[0].pins.push_back(pin);
  std::string bytes;
  ASSERT_TRUE(EncodeInstancePinFile(&entries, &bytes));
  testing::WriteBytes(WorkPinFilePath("9PIN"), bytes);
  ASSERT_TRUE(ConvertPinNodes("9PIN"));
  std::vector<InstancePinEntry> read;
  std::string error;
  ASSERT_TRUE(DecodeInstancePinFile(WorkPinFilePath("9PIN"), &read, &error)) << error;
  ASSERT_EQ(read.size(), 1u);
  std::vector<int> parents;
  for (const InstancePinRecord& r : read[0].pins) parents.push_back(r.parent_node);
  EXPECT_EQ(parents, (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(NodalTable().largest_node, 3);

  // A parent node outside the table, and a damaged file, fail the step.
  entries[0].pins[0].parent_node = 40;
  ASSERT_TRUE(EncodeInstancePinFile(&entries, &bytes));
  testing::WriteBytes(WorkPinFilePath("9PIN"), bytes);
  EXPECT_FALSE(ConvertPinNodes("9PIN"));
  EXPECT_TRUE(Run().failed);
  Run().failed = false;
  testing::WriteBytes(WorkPinFilePath("9PIN"), bytes.substr(0, 10));
  EXPECT_FALSE(ConvertPinNodes("9PIN"));
  EXPECT_TRUE(Logged("INSTANCE PIN FILE IS DAMAGED"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

class HcellPinsTest : public testing::NetTest {
 protected:
  // A pin file of `instances` entries, each with the pins (child node, parent node).
  void WritePins(const std::vector<std::vector<std::pair<int, int>>>& instances) {
    std::vector<InstancePinEntry> entries(instances.size());
    for (size_t k = 0; k < instances.size(); ++k) {
      for (auto [child, parent] : instances[k]) {
        InstancePinRecord r{};
        r.child_node = child;
        r.parent_node = parent;
        std::snprintf(r.name, sizeof r.name, "P%d", child);
        entries[k].pins.push_back(r);
      }
    }
    std::string bytes;
    ASSERT_TRUE(EncodeInstancePinFile(&entries, &bytes));
    testing::WriteBytes(WorkPinFilePath("9PIN"), bytes);
  }
  std::vector<std::vector<int>> Parents() {
    std::vector<InstancePinEntry> entries;
    std::string error;
    EXPECT_TRUE(DecodeInstancePinFile(WorkPinFilePath("9PIN"), &entries, &error)) << error;
    std::vector<std::vector<int>> parents;
    for (const InstancePinEntry& e : entries) {
      parents.emplace_back();
      for (const InstancePinRecord& r : e.pins) parents.back().push_back(r.parent_node);
    }
    return parents;
  }
};

TEST_F(HcellPinsTest, AbuttingPinsOfTwoInstancesShareANodeAndLonePinsGetTheirOwn) {
  // Instances 1 and 2 of one cell side by side: the right pin (child node 3) of instance 1 abuts the left
  // pin (child node 2) of instance 2; instance 2's right pin and instance 3's pin touch nothing.
  Run().region_counter = 10;
  ASSERT_TRUE(CreateNodalRelationTable());
  WritePins({{{2, 0}, {3, 0}}, {{2, 0}, {3, 0}}, {{2, 0}}});
  WriteLayer("9PIN_M1", {Box(0, 0, 2, 2), Box(8, 0, 10, 2), Box(10, 0, 12, 2), Box(18, 0, 20, 2), Box(50, 0, 52, 2)},
             {-2, -3, -2, -3, -2});
  // Second ids: the instance numbers.
  CEdgeBufDiskQ q(1), out(2);
  ASSERT_GT(ReadEdgeFile("9PIN_M1", &q), 0);
  EdgeRecord r;
  while (q.ReadNext(&r)) {
    r.polygon = r.x1 < 10 ? 1 : r.x1 < 30 ? 2 : 3;
    ASSERT_TRUE(out.AddRecord(r));
  }
  q.Reset();
  ASSERT_TRUE(out.EndWrite(0));
  ASSERT_TRUE(WriteEdgeFile("9PIN_M1", &out));

  ASSERT_TRUE(LoadInstancePins("9PIN"));
  ASSERT_NE(FindInstancePin(2, 3), nullptr);
  EXPECT_EQ(FindInstancePin(4, 2), nullptr);
  ASSERT_TRUE(ConnectLayerPinsBetweenCells("M1", "9PIN_M1"));
  ASSERT_TRUE(UpdateInstancePins("9PIN"));
  ASSERT_TRUE(CompressNodes());
  ASSERT_TRUE(ConvertPinNodes("9PIN"));
  const std::vector<std::vector<int>> p = Parents();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0][1], p[1][0]);  // the abutting pair
  std::set<int> distinct = {p[0][0], p[0][1], p[1][1], p[2][0]};
  EXPECT_EQ(distinct.size(), 4u);
  for (const auto& entry : p)
    for (int node : entry) EXPECT_GT(node, 0);
}

TEST_F(HcellPinsTest, AMissingPinFileMeansNoPins) {
  ASSERT_TRUE(LoadInstancePins("NONE"));
  EXPECT_EQ(FindInstancePin(1, 1), nullptr);
  ASSERT_TRUE(UpdateInstancePinsFromComposite());
  EXPECT_FALSE(platform::FileExists(WorkPinFilePath("NONE")));
  ASSERT_TRUE(UpdateInstancePins("NONE"));
  EXPECT_FALSE(Run().failed);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The parent's side: a child C of 20 x 10 with pin A (child node 2) on its left side and B (node 3) on its
// right, placed as a 3 x 2 array whose neighbours in a row abut (rows 20 apart, so rows do not) and once
// mirrored about the x axis, where the parent's M1 regions 7 (over A) and 8 and 9 (both over B) meet it.
class ParentPinsTest : public HcellPinsTest {
 protected:
  void SetUp() override {
    HcellPinsTest::SetUp();
    library_ = NewLibraryRecord("top.prj", 0);
    OpenProjectLibrary(library_);
    top_ = NewCellRecord("TOP", "TOP", 1, 0);
    child_ = NewCellRecord("C", "C", 1, 0);
    AppendCellToLibrary(library_, top_);
    AppendCellToLibrary(library_, child_);
    AssignCellIds();
    child_->hcell = 1;
    Run().top_cell = top_;
    ASSERT_TRUE(platform::CreateFolders(VerifyDir() + "/C._00"));
  }
  void WriteChild(int pins) {
    std::string saved;
    EnterCellWorkDir("C", &saved);
    WriteLayer("6PIN_M1", {Box(0, 0, 2, 10), Box(18, 0, 20, 10)}, {2, 3});
    std::vector<TextRecord> labels;
    for (int i = 0; i < pins; ++i) labels.push_back(Label(i == 0 ? "A" : i == 1 ? "B" : "X", 1, 5, 2 + i));
    ASSERT_TRUE(WriteTextRecords("6PIN", labels.data(), int64_t(labels.size())));
    RestoreWorkDir(saved);
  }
  InstanceRecord Record(int x, int y, bool mirror, int columns = 0, int rows = 0, int cs = 0, int rs = 0) {
    InstanceRecord r{};
    r.child_id = child_->id;
    std::strcpy(r.child_name, "C");
    r.columns = columns;
    r.rows = rows;
    r.column_step = cs;
    r.row_step = rs;
    PlacementRecord p{};
    p.magnification = 1;
    p.mirror = mirror ? -1 : 1;
    p.offset_x = x;
    p.offset_y = y;
    BuildPlacementMatrix(&p);
    StorePlacementInRecord(p, &r);
    return r;
  }

  LibraryRecord* library_ = nullptr;
  CellRecord* top_ = nullptr;
  CellRecord* child_ = nullptr;
};

TEST_F(ParentPinsTest, PinsOfAnArrayAndAMirroredInstanceTakeTheNodesTheyMeet) {
  WriteChild(2);
  const InstanceRecord records[] = {Record(0, 0, false, 3, 2, 20, 20), Record(100, 0, true)};
  ASSERT_TRUE(WriteCellInstanceTable("9INST", records, 2));
  WriteLayer("M1", {Box(95, -8, 101, -2), Box(119, -9, 125, -6), Box(119, -4, 125, -1)}, {7, 8, 9});
  Run().region_counter = 10;
  ASSERT_TRUE(CreateNodalRelationTable());

  ASSERT_TRUE(GenerateInstancePins("9INST", "6PIN", "9PIN"));
  ASSERT_TRUE(ConnectLayerPinsCompositeToCells("9INST", "9PIN", "M1", "6PIN_M1", "9PIN_M1"));
  ASSERT_TRUE(UpdateInstancePinsFromComposite());
  ASSERT_TRUE(LoadInstancePins("9PIN"));
  ASSERT_TRUE(ConnectLayerPinsBetweenCells("M1", "9PIN_M1"));
  ASSERT_TRUE(UpdateInstancePins("9PIN"));
  ASSERT_TRUE(CompressNodes());
  ASSERT_TRUE(ConvertPinNodes("9PIN"));
  EXPECT_FALSE(Run().failed);

  const std::vector<std::vector<int>> p = Parents();
  ASSERT_EQ(p.size(), 7u) << "six array elements column by column, then the mirrored instance";
  for (const auto& entry : p) ASSERT_EQ(entry.size(), 2u);
  const std::vector<int32_t>& compact = NodalTable().entries;
  // Elements (column, row) are entries 2 column + row: in each row B of a column meets A of the next.
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(p[0 + row][1], p[2 + row][0]);
    EXPECT_EQ(p[2 + row][1], p[4 + row][0]);
  }
  std::set<int> array_nodes;
  for (int k = 0; k < 6; ++k) array_nodes.insert({p[size_t(k)][0], p[size_t(k)][1]});
  EXPECT_EQ(array_nodes.size(), 8u) << "each row's outer pins touch nothing and get nodes of their own";
  EXPECT_EQ(p[6][0], compact[7]) << "the mirrored A under region 7";
  EXPECT_EQ(p[6][1], compact[8]);
  EXPECT_EQ(compact[8], compact[9]) << "two regions over one pin are one net";
  EXPECT_EQ(array_nodes.count(p[6][0]) + array_nodes.count(p[6][1]), 0u);
}

TEST_F(ParentPinsTest, APinFilePast31BitsAndMissingChildPinsFailTheStep) {
  const InstanceRecord big = Record(0, 0, false, 1000, 1000, 20, 10);
  ASSERT_TRUE(WriteCellInstanceTable("9INST", &big, 1));
  EXPECT_FALSE(GenerateInstancePins("9INST", "6PIN", "9PIN"));
  EXPECT_TRUE(Logged("ERROR> CANNOT READ '6PIN' PINS OF 'C' HCELL ..."));
  EXPECT_TRUE(Run().failed);
  Run().failed = false;
  WriteChild(30);  // 10^6 entries of 30 pins: 2.3 GB
  EXPECT_FALSE(GenerateInstancePins("9INST", "6PIN", "9PIN"));
  EXPECT_TRUE(Logged("ERROR> THE '9PIN' INSTANCE PIN FILE IS TOO LARGE ..."));
  EXPECT_TRUE(Run().failed);
  EXPECT_EQ(FindInstancePin(1, 2), nullptr);
  Run().failed = false;
  // No instance table: no entries, and the connection writes no shapes.
  std::remove(WorkCelFilePath("9INST").c_str());
  ASSERT_TRUE(GenerateInstancePins("9INST", "6PIN", "9PIN"));
  ASSERT_TRUE(ConnectLayerPinsCompositeToCells("9INST", "9PIN", "M1", "6PIN_M1", "9PIN_M1"));
  EXPECT_TRUE(Records("9PIN_M1").empty());
  EXPECT_TRUE(Parents().empty());
  EXPECT_FALSE(Run().failed);
}

}  // namespace
}  // namespace engine
