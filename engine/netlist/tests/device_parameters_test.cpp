// Areas, perimeters and contact widths of device regions, on small layers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layers/work_files.h"
#include "engine/netlist/device_parameters.h"
#include "engine/netlist/tests/net_test_support.h"
#include "engine/netlist/touch_nets.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::Box;
using testing::Outline;

// These tests write layers of a few shapes, run the area, perimeter or contact width generator
// over them, and compare the parameter file record by record with values worked out by hand. Each
// generator communicates only through files in the work folder, so the layers, and for widths the
// net file, have to be written before it runs. Read() then loads the result and fails the test if
// the reader refuses it. The last test feeds the reader a damaged file and a missing one.
class DeviceParametersTest : public testing::NetTest {
 protected:
  std::vector<ParameterRecord> Read(const char* name, const char* suffix) {
    std::vector<ParameterRecord> r;
    EXPECT_TRUE(ReadParameterFile(name, suffix, &r));
    return r;
  }
};

TEST_F(DeviceParametersTest, AreaAndPerimeterPerId) {
  const Outline hole = {{2000, 1000}, {2000, 3000}, {4000, 3000}, {4000, 1000}};  // clockwise
  const Outline clockwise = {{0, 0}, {0, 4000}, {10000, 4000}, {10000, 0}};
  struct Case {
    const char* what;
    std::vector<Outline> shapes;
    std::vector<int> tags;
    std::vector<double> areas, perimeters;  // ids from the smallest
  };
  // Area is summed shape by shape with the sign of its direction, while perimeter follows the
  // merged outline. The overlapping pair therefore has area 2e6 + 2e6 = 4e6 though its union
  // covers 3e6, and perimeter 2 * (3000 + 1000) = 8000. The abutting pair loses its common edge at
  // x 1000: 2 * (2000 + 1000) = 6000. The clockwise hole takes 2000 * 2000 off the area but adds
  // its own 8000 to the perimeter.
  const std::vector<Case> cases = {
      {"10 x 4 um", {Box(0, 0, 10000, 4000)}, {3}, {40e6}, {28000}},
      {"clockwise", {clockwise}, {3}, {-40e6}, {28000}},
      {"abutting shapes of one id", {Box(0, 0, 1000, 1000), Box(1000, 0, 2000, 1000)}, {4, 4}, {2e6}, {6000}},
      {"overlapping shapes of one id", {Box(0, 0, 2000, 1000), Box(1000, 0, 3000, 1000)}, {4, 4}, {4e6}, {8000}},
      {"a hole", {Box(0, 0, 10000, 4000), hole}, {2, 2}, {40e6 - 4e6}, {28000 + 8000}},
      {"ids without edges", {Box(0, 0, 1000, 1000), Box(5000, 0, 6000, 2000)}, {2, 5}, {1e6, 0, 0, 2e6},
       {4000, 0, 0, 6000}},
      {"empty", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLayer("R", c.shapes, c.tags);
    ASSERT_TRUE(GenerateAreaParameterFile("R", "R"));
    ASSERT_TRUE(GeneratePerimeterParameterFile("R", "R"));
    const auto areas = Read("R", kAreaSuffix), perimeters = Read("R", kPerimeterSuffix);
    ASSERT_EQ(areas.size(), c.areas.size());
    ASSERT_EQ(perimeters.size(), c.perimeters.size());
    for (size_t k = 0; k < areas.size(); ++k) {
      // Ids run without gaps from the smallest tag, so tags 2 and 5 give four records, with zeros
      // for 3 and 4.
      EXPECT_EQ(areas[k].id, areas[0].id + int(k));
      EXPECT_DOUBLE_EQ(areas[k].value, c.areas[k]);
      EXPECT_NEAR(perimeters[k].value, c.perimeters[k], 1e-6) << k;
    }
  }
  EXPECT_TRUE(Logged(">> GENERATE THE 'R' AREA PARAMETER FILE FROM 'R'\n"));
  EXPECT_TRUE(Logged(">> GENERATE 'R' PERIMETER PARAMETER FILE FROM 'R' ...\n"));
}

TEST_F(DeviceParametersTest, WidthIsTheSharedBoundary) {
  struct Case {
    const char* what;
    std::vector<Outline> terminals;
    std::vector<int> nodes;
    // Each record pairs a device id with a node; device 3 against node 5 is {3, 5, 0}.
    std::vector<NodeRecord> pairs;
    std::vector<double> widths;
  };
  // The gate: x 1000..2000, y 0..2000, device id 3.
  const std::vector<Case> cases = {
      {"diffusion on both sides", {Box(0, 0, 1000, 2000), Box(2000, 0, 3000, 2000)}, {5, 6},
       {{3, 5, 0}, {3, 6, 0}}, {2000, 2000}},
      {"diffusion on one side only", {Box(0, 0, 1000, 2000)}, {5}, {{3, 5, 0}}, {2000}},
      {"below, along a horizontal edge", {Box(1000, -500, 2000, 0)}, {7}, {{3, 7, 0}}, {1000}},
      {"a terminal reaching into the gate", {Box(1200, -500, 1800, 500)}, {7}, {{3, 7, 0}}, {600 + 500 + 500}},
      {"a pair the sweep never meets", {Box(5000, 0, 6000, 1000)}, {8}, {{3, 8, 0}}, {0}},
      {"a corner only", {Box(2000, 2000, 3000, 3000)}, {9}, {{3, 9, 0}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLayer("GATE", {Box(1000, 0, 2000, 2000)}, {3});
    WriteLayer("DIFF", c.terminals, c.nodes);
    // The pairs decide what is reported: the width file holds one record per pair in this order,
    // also where the width is 0. The terminal reaching into the gate counts its outline inside the
    // gate, the 600 long top edge and 500 of each side, so 1600.
    ASSERT_TRUE(WriteNetFile("NET", c.pairs));
    ASSERT_TRUE(GenerateWidthParameterFile("GATE", "DIFF", "NET", "GATE"));
    const auto w = Read("GATE", kWidthSuffix);
    ASSERT_EQ(w.size(), c.widths.size());
    for (size_t k = 0; k < w.size(); ++k) {
      EXPECT_EQ(w[k].id, c.pairs[k].first);
      EXPECT_EQ(w[k].node, c.pairs[k].second);
      EXPECT_NEAR(w[k].value, c.widths[k], 1e-6) << k;
    }
  }
  // No net file: an empty width file.
  ASSERT_TRUE(GenerateWidthParameterFile("GATE", "DIFF", "NONE", "EMPTY"));
  EXPECT_TRUE(Read("EMPTY", kWidthSuffix).empty());
  // Reading alone can't show that the file was written, since a missing parameter file also reads
  // as an empty list.
  EXPECT_TRUE(platform::FileExists(WorkPrmFilePath("EMPTY", kWidthSuffix)));
}

TEST_F(DeviceParametersTest, DamagedFileIsRefused) {
  // The length 4 keeps the zero bytes of the count, at which a plain C string would end. Four
  // count bytes and 16 more make the 20 bytes named in the message.
  ASSERT_TRUE(platform::WriteWholeFile(WorkPrmFilePath("BAD", kAreaSuffix), std::string("\x02\0\0\0", 4) + std::string(16, '\0')));
  std::vector<ParameterRecord> r;
  EXPECT_FALSE(ReadParameterFile("BAD", kAreaSuffix, &r));
  EXPECT_TRUE(Run().failed);
  EXPECT_TRUE(Logged("ERROR> THE 'BADARE' PARAMETER FILE IS DAMAGED (byte 0: the count 2 disagrees with the file size 20) ..."));
  // The refusal has set the run's failed flag, which is cleared here before the missing file is
  // read. That read succeeds and leaves no records.
  Run().failed = false;
  EXPECT_TRUE(ReadParameterFile("MISSING", kAreaSuffix, &r));
  EXPECT_TRUE(r.empty());
}

}  // namespace
}  // namespace engine
