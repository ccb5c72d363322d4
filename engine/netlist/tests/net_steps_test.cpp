// Region numbers, CONNECT, compression and conversion, and nets by touch, on small layers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/netlist/nodal_table.h"
#include "engine/netlist/region_numbers.h"
#include "engine/netlist/tests/net_test_support.h"
#include "engine/netlist/touch_nets.h"
#include "engine/layers/work_files.h"
#include "engine/layers/tests/edge_test_support.h"

namespace engine {
namespace {

using testing::Box;
using testing::Outline;

// Runs the connectivity steps on layers of a few boxes and compares tags, node numbers and log
// lines. The steps share the region counter of the run and the nodal table: regions are numbered
// first, the table is made for that many numbers, joins change only the table, and compression
// gives the final nodes that conversion writes into the layers. The tests of nets by touch skip
// all this and tag their layers by hand.
class NetStepsTest : public testing::NetTest {
 protected:
  // REGION over the layers, then NODAL with the connections and every layer converted in place.
  void Extract(const std::vector<std::string>& layers, const std::vector<std::pair<std::string, std::string>>& joins) {
    // Once for all layers, not per layer: the joins know regions by number only, so two layers
    // must not share one.
    StartRegionNumbering();
    for (const std::string& l : layers) ASSERT_TRUE(IdentifyLayerRegions(l.c_str(), l.c_str()));
    // Has to follow the numbering of the last layer, since the table covers the numbers up to the
    // region counter.
    ASSERT_TRUE(CreateNodalRelationTable());
    for (const auto& [a, b] : joins) ASSERT_TRUE(ConnectLayers(a.c_str(), b.c_str()));
    ASSERT_TRUE(CompressNodes());
    // Until here the layer files still carry region numbers, which ConnectLayers needs; converting
    // a layer before the joins would make it look up the wrong entries.
    for (const std::string& l : layers) ASSERT_TRUE(ConvertLayerNodes(l.c_str(), l.c_str()));
  }
};

TEST_F(NetStepsTest, RegionsAreMergedPolygonsNumberedFromTwo) {
  struct Case {
    const char* what;
    std::vector<Outline> shapes;
    int regions;
  };
  const Outline hole = {{20, 20}, {20, 80}, {80, 80}, {80, 20}};  // clockwise
  // The hole winds -1 and cancels the +1 of the outer box, so the island at 40-60 lies in empty
  // space and counts as a second region. A corner touch is enough to make one region within a
  // layer, though it does not connect two layers below.
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {"two apart", {Box(0, 0, 10, 10), Box(20, 0, 30, 10)}, 2},
      {"abutting along a vertical edge", {Box(0, 0, 10, 10), Box(10, 0, 20, 10)}, 1},
      {"abutting along a horizontal edge", {Box(0, 0, 10, 10), Box(0, 10, 10, 20)}, 1},
      {"overlapping", {Box(0, 0, 10, 10), Box(5, 5, 15, 15)}, 1},
      {"meeting at a corner", {Box(0, 0, 10, 10), Box(10, 10, 20, 20)}, 1},
      {"a ring", {Box(0, 0, 100, 100), hole}, 1},
      {"a ring holding an island", {Box(0, 0, 100, 100), hole, Box(40, 40, 60, 60)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLayer("M1", c.shapes);
    StartRegionNumbering();
    ASSERT_TRUE(IdentifyLayerRegions("M1", "M1R"));
    std::set<int> expected;
    for (int i = 0; i < c.regions; ++i) expected.insert(2 + i);
    EXPECT_EQ(Tags("M1R"), expected);
    // For the empty layer the text reads "FROM 2 to 1".
    EXPECT_TRUE(Logged(">> LAYER 'M1' IS IDENTIFIED FROM 2 to " + std::to_string(1 + c.regions) + " REGIONS\n"));
    for (const EdgeRecord& r : Records("M1R")) EXPECT_EQ(r.polygon, 0);
  }
  // Numbers run on across the layers of one step.
  WriteLayer("A", {Box(0, 0, 10, 10)});
  WriteLayer("B", {Box(0, 0, 10, 10), Box(20, 0, 30, 10)});
  StartRegionNumbering();
  ASSERT_TRUE(IdentifyLayerRegions("A", "A"));
  ASSERT_TRUE(IdentifyLayerRegions("B", "B"));
  EXPECT_EQ(Tags("B"), (std::set<int>{3, 4}));
  // A takes 2, B takes 3 and 4, and the counter is left at the next free number.
  EXPECT_EQ(Run().region_counter, 5);
}

TEST_F(NetStepsTest, ConnectJoinsSharedAreaOnly) {
  struct Case {
    const char* what;
    Outline b;
    bool joined;
  };
  // A shared edge is not enough for CONNECT, unlike CreateNetByTouch, which pairs the same
  // abutting boxes.
  const std::vector<Case> cases = {
      {"overlap", Box(5, 5, 15, 15), true},
      {"inside", Box(2, 2, 4, 4), true},
      {"abutting along a vertical edge", Box(10, 0, 20, 10), false},
      {"abutting along a horizontal edge", Box(0, 10, 10, 20), false},
      {"corner touch", Box(10, 10, 20, 20), false},
      {"apart", Box(30, 0, 40, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLayer("A", {Box(0, 0, 10, 10)});
    WriteLayer("B", {c.b});
    Extract({"A", "B"}, {{"A", "B"}});
    const int a = *Tags("A").begin(), b = *Tags("B").begin();
    EXPECT_EQ(a == b, c.joined) << a << " " << b;
    // Regions 2 and 3 of N = 4: compact nodes 1..4, or 1..3 when joined.
    EXPECT_TRUE(Logged(c.joined ? "   3 NODES ARE IDENTIFIED FROM 4 REGIONS \n" : "   4 NODES ARE IDENTIFIED FROM 4 REGIONS \n"));
    // One less than the logged count, because the number N keeps a node of its own after those of
    // the regions: when joined, 1 stays 1, regions 2 and 3 become 2, and 4 becomes 3.
    EXPECT_EQ(NodalTable().largest_node, c.joined ? 2 : 3);
  }
}

TEST_F(NetStepsTest, ContactChainsJoinThroughOneContactLayer) {
  // M1 - V - M2 and a second M1 region under another via: M1's two regions meet through V and M2.
  WriteLayer("M1", {Box(0, 0, 10, 10), Box(50, 0, 60, 10)});
  WriteLayer("V", {Box(2, 2, 4, 4), Box(52, 2, 54, 4)});
  WriteLayer("M2", {Box(0, 0, 60, 5)});
  WriteLayer("P", {Box(100, 0, 110, 10)});
  // M1 and M2 are not joined directly. M1 has regions 2 and 3, V has 4 and 5, M2 has 6, so the
  // joins through the vias are 2-4, 3-5, 4-6 and 5-6; P is in none of them.
  Extract({"M1", "V", "M2", "P"}, {{"M1", "V"}, {"V", "M2"}});
  EXPECT_EQ(Tags("M1").size(), 1u);
  EXPECT_EQ(Tags("M1"), Tags("M2"));
  EXPECT_EQ(Tags("V"), Tags("M2"));
  EXPECT_NE(Tags("P"), Tags("M2"));
}

TEST_F(NetStepsTest, CompressionKeepsNumbersOneAndNAsNodesOfTheirOwn) {
  WriteLayer("A", {Box(0, 0, 10, 10), Box(20, 0, 30, 10), Box(40, 0, 50, 10)});
  Extract({"A"}, {});
  EXPECT_EQ(Tags("A"), (std::set<int>{2, 3, 4}));
  EXPECT_EQ(LookupNode(1), 1);
  EXPECT_EQ(LookupNode(5), 5);
  // 0 and negative numbers come back as they are, while a number above N = 5 gives -1.
  EXPECT_EQ(LookupNode(0), 0);
  EXPECT_EQ(LookupNode(6), -1);
  EXPECT_EQ(LookupNode(-7), -7);
  EXPECT_TRUE(Logged("   5 NODES ARE IDENTIFIED FROM 5 REGIONS \n"));
}

TEST_F(NetStepsTest, JoinsIgnoreEqualZeroAndOutsideNumbersAndLongChainsNeedNoStack) {
  Run().region_counter = 2000001;
  ASSERT_TRUE(CreateNodalRelationTable());
  JoinNodes(5, 5);
  JoinNodes(0, 5);
  JoinNodes(5, 0);
  JoinNodes(-3, 5);
  JoinNodes(5, 9000000);
  // None of the five joins above may have touched the table.
  EXPECT_EQ(FindNodeRoot(5), 5);
  // A chain as long as the joins: every join points the smaller root at the larger one.
  for (int i = 2; i < 2000000; ++i) JoinNodes(i, i + 1);
  // The walk from 2 passes nearly two million links, too deep for a search that calls itself once
  // per link.
  EXPECT_EQ(FindNodeRoot(2), 2000000);
  // Adds the number 2000002 to the existing table, joined to nothing. Compression then gives 1 for
  // 1, 2 for the whole chain, 3 for 2000001 and 4 for the new node.
  ASSERT_TRUE(NewNode());
  EXPECT_EQ(Run().region_counter, 2000002);
  ASSERT_TRUE(CompressNodes());
  EXPECT_EQ(LookupNode(2), 2);
  EXPECT_EQ(LookupNode(1999999), 2);
  EXPECT_EQ(LookupNode(2000001), 3);
  EXPECT_EQ(LookupNode(2000002), 4);
}

TEST_F(NetStepsTest, ConversionKeepsPinEdgesAndRefusesNodesOutsideTheTable) {
  WriteLayer("PIN", {Box(0, 0, 10, 10), Box(20, 0, 30, 10)}, {-4, 2});
  WriteLayer("EMPTY", {});
  // Set by hand, as no numbering step ran: the table covers 1 to 3, which takes in tag 2 but not
  // the 7 of FAR.
  Run().region_counter = 3;
  ASSERT_TRUE(CreateNodalRelationTable());
  ASSERT_TRUE(CompressNodes());
  ASSERT_TRUE(ConvertLayerNodes("PIN", "OUT"));
  EXPECT_EQ(Tags("OUT"), (std::set<int>{-4, 2}));
  ASSERT_TRUE(ConvertLayerNodes("EMPTY", "EMPTY2"));
  // An empty layer still gets a file, holding a zero count and no records.
  EXPECT_EQ(testing::FileBytes(WorkDatFilePath("EMPTY2")), std::string(4, '\0'));
  EXPECT_FALSE(Run().failed);
  WriteLayer("FAR", {Box(0, 0, 10, 10)}, {7});
  // Input and output are the same file, so a refused node must not leave it half converted.
  EXPECT_FALSE(ConvertLayerNodes("FAR", "FAR"));
  EXPECT_TRUE(Run().failed);
  EXPECT_TRUE(Logged("THE NODE 7 OF 'FAR' LAYER IS NOT IN THE NODAL RELATION TABLE"));
  EXPECT_EQ(Tags("FAR"), std::set<int>{7});  // left as it was
}

TEST_F(NetStepsTest, NetsByTouchPairAreaAndBoundaryStretchesButNotCorners) {
  struct Case {
    const char* what;
    Outline b;
    bool paired;
  };
  const std::vector<Case> cases = {
      {"overlap", Box(5, 5, 15, 15), true},
      {"inside", Box(2, 2, 4, 4), true},
      {"abutting along a vertical edge", Box(10, 2, 20, 8), true},
      {"abutting along a horizontal edge", Box(2, 10, 8, 20), true},
      {"abutting below", Box(0, -10, 10, 0), true},
      {"corner touch", Box(10, 10, 20, 20), false},
      {"apart", Box(30, 0, 40, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLayer("A", {Box(0, 0, 10, 10)}, {3});
    WriteLayer("B", {c.b}, {5});
    ASSERT_TRUE(CreateNetByTouch("A", "B", "NET"));
    std::vector<NodeRecord> pairs;
    ASSERT_TRUE(ReadNetFile("NET", &pairs));
    ASSERT_EQ(pairs.size(), c.paired ? 1u : 0u);
    if (c.paired) {
      // The node of the first layer comes first.
      EXPECT_EQ((std::pair(pairs[0].first, pairs[0].second)), std::pair(3, 5));
    }
  }
}

TEST_F(NetStepsTest, NetFilesHoldEachPairOnceInOrder) {
  // One A region touching two B regions many times over, and an empty second layer.
  WriteLayer("A", {Box(0, 0, 100, 10), Box(0, 50, 10, 60)}, {4, 2});
  std::vector<Outline> teeth;
  std::vector<int> tags;
  // Five teeth tagged 9 and five tagged 7 stand on the top edge of the region tagged 4, so ten
  // touches must shrink to the pairs 4-9 and 4-7.
  for (int x = 0; x < 100; x += 10) teeth.push_back(Box(x, 10, x + 5, 20)), tags.push_back(x < 50 ? 9 : 7);
  // Overlaps the other A region, tagged 2, and gives the pair 2-7.
  teeth.push_back(Box(5, 55, 20, 70)), tags.push_back(7);
  WriteLayer("B", teeth, tags);
  ASSERT_TRUE(CreateNetByTouch("A", "B", "NET"));
  EXPECT_TRUE(Logged("   * PRINT THE CONNECTIVITY OF NODES\n"));
  std::vector<NodeRecord> pairs;
  ASSERT_TRUE(ReadNetFile("NET", &pairs));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{pairs[0].first, pairs[0].second}, {pairs[1].first, pairs[1].second},
                                              {pairs[2].first, pairs[2].second}}),
            (std::vector<std::pair<int, int>>{{2, 7}, {4, 7}, {4, 9}}));
  // Logged searches all text since the start, and the first call has already printed the line that
  // must be missing below.
  echoed_.clear();
  WriteLayer("NONE", {});
  ASSERT_TRUE(CreateNetByTouch("A", "NONE", "NET0"));
  EXPECT_EQ(testing::FileBytes(WorkConFilePath("NET0")), std::string(4, '\0'));
  EXPECT_FALSE(Logged("PRINT THE CONNECTIVITY"));
}

TEST_F(NetStepsTest, DamagedNetFilesAreRefused) {
  const std::string path = WorkConFilePath("BAD");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A 4-byte count and two records of 12 bytes each; cut to 16 bytes, the count still says 2 but
  // only one record is left.
  std::string two(4 + 24, '\0');
  two[0] = 2;
  std::string short_count = two.substr(0, 16);
  std::string negative(4, '\xff');
  for (const Case& c : std::vector<Case>{{"too short for its count", short_count}, {"no count", "ab"},
                                         {"negative count", negative}, {"trailing bytes", two + "x"}}) {
    SCOPED_TRACE(c.what);
    // Each refused read sets the flag, so without the reset a later case would pass on the failure
    // of an earlier one.
    Run().failed = false;
    testing::WriteBytes(path, c.bytes);
    std::vector<NodeRecord> pairs;
    EXPECT_FALSE(ReadNetFile("BAD", &pairs));
    EXPECT_TRUE(Run().failed);
    EXPECT_TRUE(pairs.empty());
  }
  std::string error;
  std::vector<NodeRecord> pairs;
  testing::WriteBytes(path, two);
  // The uncut bytes are accepted, which shows that the cases above fail by their damage and not by
  // the layout.
  EXPECT_TRUE(DecodeNetFile(path, &pairs, &error));
  EXPECT_EQ(pairs.size(), 2u);
}

}  // namespace
}  // namespace engine
