// MERGE NET, the capacitor and diode merges with their id maps, and the device region ids.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layers/run_context.h"
#include "engine/netlist/device_networks.h"
#include "engine/netlist/net_merges.h"
#include "engine/netlist/tests/net_test_support.h"
#include "engine/netlist/touch_nets.h"

namespace engine {
namespace {

using testing::Box;

// Checks the net file, capacitor, diode and region id merges by writing small inputs to a
// temporary work folder, running a merge and reading back records, region tags, log and id map.
// Records and regions are tied by id alone, so a test that writes a network also writes a layer of
// the same name tagged with the record ids, and the merge has to renumber both together.
class NetMergesTest : public testing::NetTest {
 protected:
  std::vector<NodeRecord> Pairs(const char* name) {
    std::vector<NodeRecord> p;
    // Not a fatal assertion: those return without a value, which does not compile in a function
    // that returns one.
    EXPECT_TRUE(ReadNetFile(name, &p));
    return p;
  }
  static CapacitorRecord Cap(int32_t id, int32_t a, int32_t b, double value) {
    CapacitorRecord c{};
    c.id = id, c.node1 = a, c.node2 = b, c.substrate = -2, c.area = value, c.capacitance = value;
    return c;
  }
  // One box per capacitor id, as the device-region layer.
  void Regions(const char* name, const std::vector<int>& ids) {
    std::vector<testing::Outline> boxes;
    // The box goes by the position in the list, not by the id: in {2, 3, 4, 5, 7} the id 5 is at k
    // = 3 and covers x 300-350, where TagAt has to look for it.
    for (size_t k = 0; k < ids.size(); ++k) boxes.push_back(Box(int(k) * 100, 0, int(k) * 100 + 50, 50));
    WriteLayer(name, boxes, ids);
  }
  void Pads(const std::vector<TextRecord>& labels) {
    ASSERT_TRUE(WriteTextRecords("9PAD", labels.data(), int64_t(labels.size())));
  }
  static TextRecord Pad(const char* name, int node) {
    TextRecord t = Label(name, 0, 0, node);
    t.second_node = node;
    return t;
  }
};

TEST_F(NetMergesTest, MergeAndCopyKeepTheKeyOrder) {
  ASSERT_TRUE(WriteNetFile("A", {{2, 5, 0}, {3, 6, 0}, {4, 1, 0}}));
  ASSERT_TRUE(WriteNetFile("B", {{2, 5, 0}, {3, 2, 0}, {5, 1, 0}}));
  ASSERT_TRUE(MergeNetFiles("A", "B", "AB"));
  const auto ab = Pairs("AB");
  ASSERT_EQ(ab.size(), 5u);
  // {2, 5} is in both files and is written once, so 3 + 3 records give 5. The order is by the
  // first number and then the second, which puts B's {3, 2} ahead of A's {3, 6}.
  const std::vector<std::pair<int, int>> want = {{2, 5}, {3, 2}, {3, 6}, {4, 1}, {5, 1}};
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(std::pair(ab[k].first, ab[k].second), want[k]);
  EXPECT_TRUE(Logged(">> GENERATE NET FILE 'AB' BY MERGING 'A' AND 'B' NET FILES\n"));
  EXPECT_TRUE(Logged("   # OF RECORDS IN OUTPUT NET FILE : AB                    = 5         \n"));
  // Into one of its own sources.
  ASSERT_TRUE(MergeNetFiles("AB", "A", "AB"));
  EXPECT_EQ(Pairs("AB").size(), 5u);
  ASSERT_TRUE(CopyNetFile("B", "C"));
  EXPECT_EQ(Pairs("C").size(), 3u);
  EXPECT_TRUE(Logged(">> COPY THE NET FILE TO 'C' FROM 'B'\n"));
  EXPECT_TRUE(Logged("   # OF RECORDS IN INPUT NET FILE  : B                     = 3         \n"));
}

TEST_F(NetMergesTest, ParallelCapacitorsBecomeOneAndSupplyCapacitorsGo) {
  // 2, 5 and 7 in parallel (10-11); 3 from power to ground (5-6), sorted first and dropped; 4 alone.
  Pads({Pad("VDD:P", 5), Pad("GND:G", 6)});
  ASSERT_TRUE(WriteNetworkFile("C", std::vector<CapacitorRecord>{Cap(2, 10, 11, 1), Cap(3, 5, 6, 5), Cap(4, 10, 12, 2),
                                                                 Cap(5, 10, 11, 1), Cap(7, 10, 11, 1)}));
  Regions("C", {2, 3, 4, 5, 7});
  ASSERT_TRUE(MergeSameCapacitors("C", "C", "9PAD"));
  std::vector<CapacitorRecord> out;
  ASSERT_TRUE(ReadNetworkFile("C", &out));
  ASSERT_EQ(out.size(), 2u);
  // Compacted into the first two slots, whose ids they take.
  EXPECT_EQ(out[0].id, 3);
  EXPECT_EQ(out[0].node2, 11);
  EXPECT_DOUBLE_EQ(out[0].capacitance, 3);
  // Capacitor 4 ends up as 2 while the old 2 is now part of 3. Ids are reused, so an old id has to
  // go through the map before it is compared with the output.
  EXPECT_EQ(out[1].id, 2);
  EXPECT_EQ(out[1].node2, 12);
  EXPECT_TRUE(Logged("WARNING >> THE ANODE(5) OF CAPACITOR IS POWER AND THE CATHODE(6) IS GROUND NODE.\n"));
  const auto& map = LastMergeIdMap();
  EXPECT_EQ(map[2], 3);
  EXPECT_EQ(map[5], 3);
  EXPECT_EQ(map[7], 3);
  EXPECT_EQ(map[4], 2);
  // 0 marks a dropped capacitor; its region stays in the layer under tag 0.
  EXPECT_EQ(map[3], 0);
  EXPECT_EQ(Tags("C"), (std::set<int>{0, 2, 3}));
  EXPECT_EQ(TagAt("C", 310, 10), 3);  // the region of 5
  EXPECT_EQ(TagAt("C", 210, 10), 2);  // the region of 4
  EXPECT_EQ(TagAt("C", 110, 10), 0);  // the region of 3
}

TEST_F(NetMergesTest, LumpedCapacitorsGoToGround) {
  Run().settings.lumpcap = true;
  ASSERT_TRUE(WriteNetworkFile("C", std::vector<CapacitorRecord>{Cap(2, 10, 11, 1), Cap(3, 21, 21, 1)}));
  Regions("C", {2, 3});
  // Without a ground label: unchanged.
  Pads({Pad("A", 10)});
  // Written to OUT, so that C is still the input of the second run.
  ASSERT_TRUE(MergeSameCapacitors("C", "OUT", "9PAD"));
  EXPECT_TRUE(Logged("WARNING> GROUND NODE OF PARASITIC CAP IS NOT DEFINED.\n"));
  std::vector<CapacitorRecord> out;
  ASSERT_TRUE(ReadNetworkFile("OUT", &out));
  EXPECT_EQ(out.size(), 2u);
  // With one: 2 becomes 10-21 under its id and 11-21 under a new id with a copy of its region; 3 has no copy.
  Pads({Pad("GND:G", 21)});
  ASSERT_TRUE(MergeSameCapacitors("C", "OUT", "9PAD"));
  ASSERT_TRUE(ReadNetworkFile("OUT", &out));
  // The unchanged file also had 2 records, so only the nodes below show that the split took place.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].node1, 10);
  EXPECT_EQ(out[0].node2, 21);
  EXPECT_EQ(out[0].id, 2);
  EXPECT_EQ(out[1].node1, 11);
  EXPECT_DOUBLE_EQ(out[1].capacitance, 1);
  EXPECT_EQ(LastMergeIdMap()[3], 0);
  EXPECT_EQ(Records("OUT").size(), 3u * 2u);  // 2's region twice, 3's under 0 (no vertical edges are stored)
  EXPECT_EQ(Tags("OUT"), (std::set<int>{0, out[0].id, out[1].id}));
}

TEST_F(NetMergesTest, DiodesMergeWithoutSupplyTest) {
  std::vector<DiodeRecord> d(3);
  d[0] = {2, 10, 11, -2, 1, 4};
  d[1] = {3, 20, 21, -2, 2, 6};
  d[2] = {4, 10, 11, -2, 1, 4};
  ASSERT_TRUE(WriteNetworkFile("D", d));
  Regions("D", {2, 3, 4});
  ASSERT_TRUE(MergeSameDiodes("D", "D", ""));
  std::vector<DiodeRecord> out;
  ASSERT_TRUE(ReadNetworkFile("D", &out));
  // Diodes 2 and 4 both lie between 10 and 11 and are summed: area 1 + 1, perimeter 4 + 4. Nothing
  // is dropped, so no region gets tag 0.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[0].area, 2);
  EXPECT_DOUBLE_EQ(out[0].perimeter, 8);
  EXPECT_EQ(Tags("D"), (std::set<int>{2, 3}));
}

TEST_F(NetMergesTest, DeviceRegionIds) {
  WriteLayer("N", {Box(0, 0, 10, 10)}, {2});
  WriteLayer("P", {Box(20, 0, 30, 10)}, {3});
  ASSERT_TRUE(GenerateDeviceRegionId("N", "MOSX8"));
  EXPECT_EQ(Tags("MOSX8"), (std::set<int>{2}));
  // The output is also the first input, so its edges have to be read before the file is replaced.
  ASSERT_TRUE(MergeDeviceRegionIds("MOSX8", "P", "MOSX8"));
  EXPECT_EQ(Tags("MOSX8"), (std::set<int>{2, 3}));
  EXPECT_TRUE(Logged(">> GENERATE THE DEVICE REGION ID 'MOSX8' BY MERGING 'MOSX8' AND 'P'\n"));
}

}  // namespace
}  // namespace engine
