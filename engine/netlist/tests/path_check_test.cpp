// PATHCHK levels over hand-made device net files, the short-path search over trapezoid files, and the
// SOFTCHK outputs.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/erc_checks.h"
#include "engine/netlist/erc_output.h"
#include "engine/netlist/path_check.h"
#include "engine/netlist/short_path.h"
#include "engine/netlist/softchk_outputs.h"
#include "engine/netlist/tests/net_test_support.h"
#include "engine/netlist/touch_nets.h"

namespace engine {
namespace {

using testing::Box;

// Tests three netlist checks on small hand-made inputs: supply paths through devices, chains of
// trapezoids between labels, and the outputs for soft connections. The steps pass data to each
// other through named work files and the shared run context, so their order matters. For path
// levels a test registers devices, writes their net files and any pads, sets the node range,
// builds the path table and then asks for levels. The short search is started, given labels and
// trapezoid pairs, and then filters the layer's file in place.
class PathCheckTest : public testing::NetTest {
 protected:
  // Terminal k of the device takes its nodes from the net file named nets[k]. The definitions stay
  // in the run context and add up over calls.
  void Device(int16_t kind, std::vector<std::string> nets) {
    DeviceDefinition d;
    d.kind = kind;
    for (size_t k = 0; k < nets.size(); ++k) d.terminal_ids[k] = nets[k];
    Run().devices.definitions.push_back(d);
  }
  // Both node fields get the same number, so a pad labels its node without joining it to another.
  // A failed ASSERT leaves only this helper, and the test goes on.
  void Pads(const std::vector<std::pair<const char*, int>>& labels) {
    std::vector<TextRecord> t;
    for (auto [name, node] : labels) {
      t.push_back(Label(name, 0, 0, node));
      t.back().second_node = node;
    }
    ASSERT_TRUE(WriteTextRecords("9PAD", t.data(), int64_t(t.size())));
  }
  // The ERC range lo..hi.
  void Range(int lo, int hi) {
    // Two boxes are enough, because the range comes from the lowest and highest node in the edge
    // file.
    WriteLayer("N", {Box(0, 0, 10, 10), Box(20, 0, 30, 10)}, {lo, hi});
    ASSERT_TRUE(InitErcModule());
    ASSERT_TRUE(ReadErcEdgeFile("N"));
    ASSERT_TRUE(SetErcFlags());
  }
  // Collects the selected nodes by trying 0 to hi. Nodes above hi go unseen, so a test with larger
  // node numbers must pass its own hi.
  std::set<int> Level(int level, int hi = 20) {
    EXPECT_TRUE(ErcPathchkLevel(level));
    std::set<int> s;
    for (int n = 0; n <= hi; ++n)
      if (IsErcNodeSelected(n)) s.insert(n);
    return s;
  }
  // Reads the path table back from its work file, so ErcConstructPathNets must have run. Entry k
  // belongs to node path_min + k: with path_min 2, node 7 is entry 5. A node outside the table
  // reads as 0.
  uint32_t Flags(int node) {
    std::vector<PathTableEntry> e;
    std::string error;
    EXPECT_TRUE(DecodePathTable(WorkTabFilePathFor("REL"), &e, &error)) << error;
    const int k = node - ErcState().path_min;
    return k >= 0 && k < int(e.size()) ? e[size_t(k)].flags : 0;
  }
  std::string WorkTabFilePathFor(const char* name) { return BuildWorkFilePath(name) + ".TAB"; }
};

TEST_F(PathCheckTest, LevelsOfAnNmosAndOfAResistorDivider) {
  // NMOS 20: gate 7, channel 3 (ground) to 5. Resistors 30 and 31: power 2 - 4 - ground 3.
  Device(1, {"MG", "MSD"});
  Device(8, {"RT"});
  ASSERT_TRUE(WriteNetFile("MG", {{20, 7, 0}}));
  // Two records with the same device number are the two ends of one channel, so device 20 joins
  // nodes 3 and 5.
  ASSERT_TRUE(WriteNetFile("MSD", {{20, 3, 0}, {20, 5, 0}}));
  ASSERT_TRUE(WriteNetFile("RT", {{30, 2, 0}, {30, 4, 0}, {31, 3, 0}, {31, 4, 0}}));
  Pads({{"VDD:P", 2}, {"GND:G", 3}});
  Range(2, 7);
  ASSERT_TRUE(ErcConstructPathNets());
  // Node 5 reaches ground through the channel but has no way to power. Node 4 is left out because
  // it reaches both supplies.
  EXPECT_EQ(Level(1), (std::set<int>{5}));
  EXPECT_EQ(Level(2), (std::set<int>{}));
  EXPECT_EQ(Level(3), (std::set<int>{6, 7}));  // 6 is in no device
  EXPECT_EQ(Level(4), (std::set<int>{6, 7}));  // the floating gate
  // Bit 0x4 marks a path to power and 0x8 a path to ground. Node 4 gets the first through resistor
  // 30 and the second through 31.
  EXPECT_EQ(Flags(4) & 0xC, 0xCu);
  EXPECT_EQ(Flags(2) & 0x8, 0u);  // a supply never takes the other supply's path
  EXPECT_EQ(Flags(3) & 0x4, 0u);
  // Node 7 is only a gate, and a gate carries no path to the channel's nodes, so neither path bit
  // is set.
  EXPECT_EQ(Flags(7), 0x2u);
  EXPECT_EQ(Level(9), (std::set<int>{}));
}

TEST_F(PathCheckTest, WithoutChannelsOrNetFilesNoLevelSelects) {
  Device(1, {"MG", "MSD"});
  Range(2, 7);
  EXPECT_FALSE(ErcConstructPathNets());  // the net files are missing
  EXPECT_TRUE(Run().failed);
  // The failure above is expected; the mark is cleared so that it does not carry over into the
  // second half.
  Run().failed = false;
  EXPECT_EQ(Level(3), (std::set<int>{}));
  EXPECT_TRUE(Logged("ERROR> CANNOT READ THE FILE FOR RELATIONAL TABLE OF NET ...\n"));
  // Net files without records are accepted, but then there is no channel at all and level 3
  // selects nothing, not even the unconnected nodes 2 to 7.
  ASSERT_TRUE(WriteNetFile("MG", {}));
  ASSERT_TRUE(WriteNetFile("MSD", {}));
  EXPECT_TRUE(ErcConstructPathNets());
  EXPECT_EQ(Level(3), (std::set<int>{}));
}

TEST_F(PathCheckTest, AChainOfAHundredThousandResistors) {
  constexpr int kNodes = 100000;
  Device(8, {"RT"});
  std::vector<NodeRecord> pairs;
  // Resistor 10 + i joins nodes 2 + i and 3 + i, so the chain runs from node 2 to node 100002. A
  // search that called itself once per resistor would go 100000 calls deep.
  for (int i = 0; i < kNodes; ++i) pairs.push_back({10 + i, 2 + i, 0}), pairs.push_back({10 + i, 3 + i, 0});
  ASSERT_TRUE(WriteNetFile("RT", pairs));
  Pads({{"VDD:P", 2}});
  Range(2, kNodes + 2);
  ASSERT_TRUE(ErcConstructPathNets());
  // Nodes 3 to 100002 are selected, which makes 100000; node 2 is the supply itself and is not
  // counted.
  EXPECT_EQ(Level(2, kNodes + 2).size(), size_t(kNodes));
}

class ShortPathTest : public testing::NetTest {
 protected:
  // Makes an upright rectangle: both lower corners have y = b and both upper corners y = t.
  static TrapezoidRecord Trap(double l, double b, double r, double t, int number) {
    return TrapezoidRecord{l, b, r, b, l, t, r, t, number, 0};
  }
  std::vector<int> Numbers(const char* name) {
    std::vector<TrapezoidRecord> r;
    EXPECT_TRUE(ReadTrapezoidFile(name, &r));
    std::vector<int> n;
    for (const TrapezoidRecord& t : r) n.push_back(t.number);
    return n;
  }
};

TEST_F(ShortPathTest, KeepsTheChainBetweenTwoLabels) {
  // 1 - 2 - 3 in a row on M1 (A in 1, B in 3); 4 - 5 apart; contact 6 over 5.
  ASSERT_TRUE(WriteTrapezoidFile("M1", {Trap(0, 0, 10, 10, 1), Trap(10, 0, 20, 10, 2), Trap(20, 0, 30, 10, 3),
                                        Trap(100, 0, 110, 10, 4), Trap(110, 0, 120, 10, 5)}));
  ASSERT_TRUE(WriteTrapezoidFile("CO", {Trap(112, 2, 118, 8, 6)}));
  const std::vector<TextRecord> labels = {Label("A", 5, 5), Label("B", 25, 5), Label("C", 500, 500)};
  ASSERT_TRUE(WriteTextRecords("LAB", labels.data(), 3));
  ASSERT_TRUE(InitShortCheck());
  // No pairs yet: the file stays.
  ASSERT_TRUE(FilterShortPathTrapezoids("M1", ""));
  EXPECT_EQ(Numbers("M1").size(), 5u);
  ASSERT_TRUE(AttachForShortCheck("M1", "LAB", "UNAT"));
  EXPECT_TRUE(Logged("   TRAPEZOID # (1) IS FLAGED AS LABELED NODE\n"));
  EXPECT_TRUE(Logged("   TRAPEZOID # (3) IS FLAGED AS LABELED NODE\n"));
  // C at (500, 500) lies in no trapezoid, so it is the one label written to UNAT.
  EXPECT_EQ(Labels("UNAT").size(), 1u);
  // Trapezoids that share an edge become pairs: 1-2 at x = 10, 2-3 at x = 20 and 4-5 at x = 110.
  // The contact step then adds 5-6.
  ASSERT_TRUE(TouchForShortCheck("M1"));
  ASSERT_TRUE(ConnectForShortCheck("M1", "CO"));
  EXPECT_TRUE(FilterShortPathTrapezoids("M1", ""));
  EXPECT_FALSE(Run().failed);
  // The file is rewritten with the chain from A to B only. 4 and 5 are connected to each other and
  // to 6, but no label lies on them.
  EXPECT_EQ(Numbers("M1"), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(Logged("   FIND 0th SHORT PATH\n"));
  EXPECT_TRUE(Logged("   FIND 1th SHORT PATH\n"));
  // The log counts from 0, so 0th and 1th are two paths, and there must be no third.
  EXPECT_FALSE(Logged("   FIND 2th SHORT PATH\n"));
}

TEST_F(ShortPathTest, PairsIgnoreSelfAndRepeats) {
  ASSERT_TRUE(InitShortCheck());
  RecordTrapezoidPair(3, 3);
  RecordTrapezoidPair(0, 2);
  RecordTrapezoidPair(2, 1);
  RecordTrapezoidPair(1, 2);  // the newest pair again
  ASSERT_TRUE(WriteTrapezoidFile("T", {Trap(0, 0, 1, 1, 1), Trap(1, 0, 2, 1, 2)}));
  // The label sits on the corner of trapezoid 1, which is enough to attach it.
  const std::vector<TextRecord> labels = {Label("A", 0, 0)};
  ASSERT_TRUE(WriteTextRecords("LAB", labels.data(), 1));
  // A labelled trapezoid in the pairs, and no second label: only itself is kept.
  ASSERT_TRUE(AttachForShortCheck("T", "LAB", "UNAT"));
  // Neither the result nor the failed mark is checked here; what counts is what remains in the
  // file. Trapezoid 2 goes, although it is paired with the labelled 1.
  FilterShortPathTrapezoids("T", "SHORT");
  Run().failed = false;
  EXPECT_EQ(Numbers("T"), (std::vector<int>{1}));
}

class SoftchkTest : public testing::NetTest {};

TEST_F(SoftchkTest, CopyStopAndOutputCells) {
  WriteLayer("6SOFT_M2", {Box(0, 0, 10, 10)});
  WriteLayer("M2", {Box(0, 0, 10, 10), Box(20, 0, 30, 10)});
  bool stop = false;
  ASSERT_TRUE(SoftchkCopyOutput("M2", "6SOFT_M2", "SOFT", false, &stop));
  EXPECT_FALSE(stop);
  EXPECT_TRUE(Logged(">> GENERATE 'SOFT' FROM SOFTCHK 'M2' ...\n   '4' TO '2' EDGES\n"));
  ASSERT_TRUE(SoftchkCopyOutput("M2", "6SOFT_M2", "SOFT", true, &stop));
  EXPECT_TRUE(stop);
  WriteLayer("EMPTY", {});
  // stop is still true from the call before, so the call itself must set it to false when the
  // layer is empty.
  ASSERT_TRUE(SoftchkCopyOutput("M2", "EMPTY", "SOFT", true, &stop));
  EXPECT_FALSE(stop);
  // The test has written no 9PAD, which counts as no pads and is not an error. The collection
  // starts out empty.
  ASSERT_TRUE(SoftchkOutputCell("9SOFT_M2", "9PAD"));
  EXPECT_TRUE(Logged("   '0' PADS\n"));
  EXPECT_TRUE(Records("9SOFT_M2").empty());
  EXPECT_TRUE(SoftchkSelect("6SOFT_M2", "V", "9SOFT_M2", 1));
  EXPECT_TRUE(Records("9SOFT_M2").empty());
  std::vector<std::string> written;
  // Stands in for the real cell writer and notes each call as layer@cell:n/d, so the order and the
  // targets can be compared.
  auto write = [&](const char* layer, const char* cell, int32_t n, int32_t d) {
    written.push_back(std::string(layer) + "@" + cell + ":" + std::to_string(n) + "/" + std::to_string(d));
    return true;
  };
  ASSERT_TRUE(SoftchkWriteOutput("M2", "9SOFT_M2", 1, "SC", 6, 0, write));
  // Option 1 wrote only the layer itself. Option 3 writes the layer again and then the collection,
  // to a cell whose name has a U in front.
  ASSERT_TRUE(SoftchkWriteOutput("M2", "9SOFT_M2", 3, "SC", 6, 0, write));
  EXPECT_EQ(written, (std::vector<std::string>{"M2@SC:6/0", "M2@SC:6/0", "9SOFT_M2@USC:6/0"}));
}

// Options A and U: the soft-connected regions that meet the conductor, and of those only the ones that
// meet another node the labels do not join, gathered in the collection connection after connection.
TEST_F(SoftchkTest, OptionsAAndUSelectAgainstTheConductor) {
  // Source regions of nodes 2, 3, 4, 6 and 8; conductor geometry of node 2 inside 2, of node 5 across 3,
  // of node 7 (joined to 4 by a label) inside 4, nothing on 6, and node 9 abutting 8 from outside.
  WriteLayer("6SOFT_M2", {Box(0, 0, 10, 10), Box(20, 0, 30, 10), Box(40, 0, 50, 10), Box(60, 0, 70, 10),
                          Box(80, 0, 90, 10)},
             {2, 3, 4, 6, 8});
  WriteLayer("V", {Box(2, 2, 8, 8), Box(25, 5, 35, 15), Box(42, 2, 48, 8), Box(90, 0, 100, 10)}, {2, 5, 7, 9});
  // The label ties node 4 to node 7, so conductor 7 inside region 4 does not count as a foreign
  // node.
  TextRecord join = Label("J", 45, 5, 4);
  join.second_node = 7;
  ASSERT_TRUE(WriteTextRecords("9PAD", &join, 1));
  ASSERT_TRUE(SoftchkOutputCell("9SOFT_M2", "9PAD"));
  EXPECT_TRUE(Logged("   '1' PADS\n"));
  // Option 3 drops 2, met only by its own node, 4, joined to 7, and 6, met by nothing. 8 stays
  // because touching along the edge x = 90 is enough.
  ASSERT_TRUE(SoftchkSelect("6SOFT_M2", "V", "9SOFT_M2", 3));
  EXPECT_EQ(Tags("9SOFT_M2"), (std::set<int>{3, 8}));
  EXPECT_EQ(Tags("6TEMP1"), (std::set<int>{3, 8}));
  EXPECT_TRUE(Logged("' EDGES FROM '6SOFT_M2' AND 'V'\n"));
  const size_t unjoined = Records("9SOFT_M2").size();
  // Option 2 takes each region that the conductor meets, whatever its node, so only 6 is left out.
  ASSERT_TRUE(SoftchkSelect("6SOFT_M2", "V", "9SOFT_M2", 2));
  EXPECT_EQ(Tags("6TEMP1"), (std::set<int>{2, 3, 4, 8}));
  // 6TEMP1 holds this call's selection alone, while the collection is appended to. Regions 3 and 8
  // are now in it twice.
  EXPECT_EQ(Records("9SOFT_M2").size(), unjoined + Records("6TEMP1").size());
  // Missing inputs are empty layers: nothing is added.
  const size_t before = Records("9SOFT_M2").size();
  ASSERT_TRUE(SoftchkSelect("6SOFT_NONE", "V", "9SOFT_M2", 2));
  EXPECT_EQ(Records("9SOFT_M2").size(), before);
  EXPECT_FALSE(Run().failed);
}

}  // namespace
}  // namespace engine
