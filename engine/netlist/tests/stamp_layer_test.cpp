// STAMP: a region takes the node of the conductor over it, unless untied nodes meet it or none does.

#include "engine/netlist/stamp_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/netlist/tests/net_test_support.h"

namespace engine {
namespace {

using testing::Box;
using testing::Outline;

// Checks how STAMP gives well regions their nodes and which regions it reports as unstamped. Each
// case writes the region, conductor and label files anew, runs the step, and reads the tags back
// from the region layer, which is changed in place.
class StampLayerTest : public testing::NetTest {};

TEST_F(StampLayerTest, RegionsTakeTheOneNodeOverThem) {
  struct Case {
    const char* what;
    std::vector<Outline> conductor;
    std::vector<int> nodes;
    bool wire;  // labels wire nodes 3 and 4
    int stamp;
  };
  // In the wired case the conductors are given as 4, then 3. Both labels name 3 as their second
  // node, so the result is 3 and not the first conductor's 4.
  const std::vector<Case> cases = {
      {"one conductor", {Box(10, 10, 20, 20)}, {3}, false, 3},
      {"one node in two pieces", {Box(10, 10, 20, 20), Box(50, 10, 60, 20)}, {3, 3}, false, 3},
      {"two nets", {Box(10, 10, 20, 20), Box(50, 10, 60, 20)}, {3, 4}, false, 0},
      {"two wired nets", {Box(10, 10, 20, 20), Box(50, 10, 60, 20)}, {4, 3}, true, 3},
      {"only touching", {Box(100, 0, 110, 100)}, {3}, false, 0},
      {"none", {}, {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old tags 77 and 78 must be replaced even where nothing is stamped: the second region has
    // no conductor and ends at 0.
    WriteLayer("WELL", {Box(0, 0, 100, 100), Box(200, 0, 300, 100)}, {77, 78});
    WriteLayer("TAP", c.conductor, c.nodes);
    std::vector<TextRecord> pads;
    if (c.wire) {
      pads = {Label("VDD:P", 0, 0, 3), Label("VCC:P", 0, 0, 4)};
      pads[0].second_node = pads[1].second_node = 3;
    }
    // Written for each case, even with no labels, so that the wiring of one case does not reach
    // the next.
    ASSERT_TRUE(WriteTextRecords("9PAD", pads.data(), int64_t(pads.size())));
    ASSERT_TRUE(StampLayer("WELL", "TAP", "UNSTAMPED", "9PAD"));
    EXPECT_EQ(TagAt("WELL", 50, 1), c.stamp);
    EXPECT_EQ(TagAt("WELL", 250, 1), 0);
    // The unstamped layer holds the regions at node 0 only.
    EXPECT_EQ(Tags("UNSTAMPED"), std::set<int>{0});
    // TagAt gives -1 where the layer has no region, as for a stamped one.
    EXPECT_EQ(TagAt("UNSTAMPED", 50, 1), c.stamp ? -1 : 0);
    EXPECT_TRUE(Logged("STAMP 'WELL' BY 'TAP' ...\n"));
  }
}

TEST_F(StampLayerTest, NoLabelFileMeansNoWiringAndNoUnstampedLayerIsWritten) {
  WriteLayer("WELL", {Box(0, 0, 100, 100)});
  WriteLayer("TAP", {Box(10, 10, 20, 20), Box(50, 10, 60, 20)}, {3, 4});
  // Without a label file nodes 3 and 4 stay separate, so the region gets 0.
  ASSERT_TRUE(StampLayer("WELL", "TAP", "", "MISSING"));
  EXPECT_EQ(Tags("WELL"), std::set<int>{0});
  WriteLayer("EMPTY", {});
  ASSERT_TRUE(StampLayer("EMPTY", "TAP", "OUT", ""));
  EXPECT_TRUE(Records("EMPTY").empty());
  EXPECT_TRUE(Records("OUT").empty());
  EXPECT_FALSE(Run().failed);
}

}  // namespace
}  // namespace engine
