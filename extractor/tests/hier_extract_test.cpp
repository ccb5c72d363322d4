// Hierarchical extraction: the inverter chain with INV as HCELL gives one ".SUBCKT" and two calls, and
// its netlist, expanded, has the flat run's transistors on the flat run's nets.

#include <gtest/gtest.h>

#include <string>

#include "extractor/tests/extract_fixture.h"
#include "extractor/tests/inverter_chain.h"
#include "extractor/tests/netlist_graph.h"

namespace extractor {
namespace {

using testing::ExtractTest;

TEST_F(ExtractTest, AHierarchicalNetlistExpandsToTheFlatRunsConnectivity) {
  const std::vector<FixtureCell> cells = {
      {"CHAIN", testing::ChainLayers(), {testing::InverterAt(0), testing::InverterAt(10000)}},
      {"INV", testing::InverterLayers(), {}}};
  WriteCells(testing::InverterDeck("FLAT"), cells);
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  const std::string flat = Cell("EXTRACT.1");
  WriteCells(testing::InverterDeck("HIER"), cells);
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  const std::string hier = Cell("EXTRACT.1");
  EXPECT_NE(hier.find(".SUBCKT INV"), std::string::npos) << hier;
  EXPECT_NE(hier.find(".ENDS"), std::string::npos) << hier;

  const testing::NetlistGraph f = testing::ReadNetlistGraph(flat), h = testing::ReadNetlistGraph(hier);
  EXPECT_EQ(f.devices.size(), 4u) << flat;
  EXPECT_EQ(f.subcircuit_calls, 0u);
  EXPECT_EQ(h.subcircuit_calls, 2u) << hier;
  EXPECT_EQ(testing::GraphSignature(h), testing::GraphSignature(f)) << flat << hier;
  // A, the middle net, Y, VDD and GND, each transistor with its bulk.
  EXPECT_NE(testing::GraphSignature(f).find("4 devices, 5 nets"), std::string::npos) << flat;
}

}  // namespace
}  // namespace extractor
