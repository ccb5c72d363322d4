// The device network builders over hand-made net and parameter files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/device_networks.h"
#include "engine/netlist/erc_output.h"
#include "engine/netlist/device_parameters.h"
#include "engine/netlist/tests/net_test_support.h"
#include "engine/netlist/touch_nets.h"
#include "platform/base/files.h"

namespace engine {
namespace {

// Each test writes small net and parameter files, runs one builder and reads the network file
// back. Input lengths and areas are a thousand and a million times the micron values most records
// hold: a width of 1000 reads back as 1, an area of 2e6 as 2.
class DeviceNetworksTest : public testing::NetTest {
 protected:
  // A failed ASSERT leaves only this helper, not the calling test, which goes on without the file.
  // The first id of a pair is the device, the second the node it touches.
  void Net(const char* name, const std::vector<NodeRecord>& pairs) { ASSERT_TRUE(WriteNetFile(name, pairs)); }
  // Records of one per id, from the first id.
  void ById(const char* name, const char* suffix, int32_t first, const std::vector<double>& values) {
    // Ids run on without gaps, so a device that has no value of interest still needs a
    // placeholder: first 10 with three values fills ids 10, 11 and 12.
    std::vector<ParameterRecord> r;
    for (size_t k = 0; k < values.size(); ++k) r.push_back({first + int32_t(k), 0, values[k]});
    ASSERT_TRUE(WriteParameterFile(name, suffix, r));
  }
  // A record holds the device, the node on that side of it and the width of the edge they share.
  void Widths(const char* name, const std::vector<ParameterRecord>& r) {
    ASSERT_TRUE(WriteParameterFile(name, kWidthSuffix, r));
  }
  template <class R>
  std::vector<R> Network(const char* name) {
    // EXPECT is used because ASSERT cannot return from a function with a result. A failed read
    // still returns the vector, so callers assert its size before indexing.
    std::vector<R> r;
    EXPECT_TRUE(ReadNetworkFile(name, &r));
    return r;
  }
  // Counts matches in the whole echoed log, which shows that a message came exactly once per
  // faulty device and not merely that it appeared.
  int Count(const std::string& line) const {
    int n = 0;
    for (size_t p = Echoed().find(line); p != std::string::npos; p = Echoed().find(line, p + 1)) ++n;
    return n;
  }
};

TEST_F(DeviceNetworksTest, MosSharedDrainSplitByWidth) {
  // Transistors 2 (W 1 um) and 3 (W 3 um) share drain region 10; their sources are 11 and 12.
  Net("G", {{2, 20, 0}, {3, 21, 0}});
  Net("SD", {{2, 10, 0}, {2, 11, 0}, {3, 10, 0}, {3, 12, 0}});
  // W is the mean of a transistor's two edge widths and L its area over W: transistor 3 has (3 +
  // 3) / 2 = 3 and 6 / 3 = 2.
  Widths("M", {{2, 10, 1000}, {2, 11, 1000}, {3, 10, 3000}, {3, 12, 3000}});
  ById("M", kAreaSuffix, 2, {2e6, 6e6});
  ById("D", kAreaSuffix, 10, {4e6, 1e6, 3e6});
  ById("D", kPerimeterSuffix, 10, {20000, 8000, 12000});
  ASSERT_TRUE(GenerateMosNetwork("G", "SD", "", "M", "D"));
  EXPECT_TRUE(Logged(">> GENERATE THE MOS NETWORK FILE 'M' BY 'G' AND 'SD' NET FILES\n"));
  const auto m = Network<MosRecord>("M");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].id, 2);
  EXPECT_EQ(m[0].gate, 20);
  EXPECT_EQ(m[0].sd1, 10);
  EXPECT_EQ(m[0].sd2, 11);
  // With no substrate file given the field is -2; -1 is kept for a device that a given file does
  // not connect.
  EXPECT_EQ(m[0].substrate, -2);
  EXPECT_DOUBLE_EQ(m[0].w, 1.0);
  EXPECT_DOUBLE_EQ(m[0].l, 2.0);
  EXPECT_DOUBLE_EQ(m[1].w, 3.0);
  EXPECT_DOUBLE_EQ(m[1].l, 2.0);
  // The drain: 25% and 75% of its area and of its perimeter less the 4 um of gate edges.
  EXPECT_DOUBLE_EQ(m[0].as, 1.0);
  // The drain's perimeter is 20, less gate edges of 1 and 3, which leaves 16; a share of 1 / (1 +
  // 3) gives 4 and the other 12.
  EXPECT_DOUBLE_EQ(m[0].ps, 4.0);
  EXPECT_DOUBLE_EQ(m[1].as, 3.0);
  EXPECT_DOUBLE_EQ(m[1].ps, 12.0);
  // The sources are their own.
  EXPECT_DOUBLE_EQ(m[0].ad, 1.0);
  // A source with a single transistor loses only that gate edge: 8 - 1 = 7 here and 12 - 3 = 9 for
  // the other.
  EXPECT_DOUBLE_EQ(m[0].pd, 7.0);
  EXPECT_DOUBLE_EQ(m[1].ad, 3.0);
  EXPECT_DOUBLE_EQ(m[1].pd, 9.0);
  EXPECT_EQ(m[0].padding, 0);
}

TEST_F(DeviceNetworksTest, MosTerminalCases) {
  // 2: one diffusion region; 3: three; 4: no gate; 5: two gates; with a substrate file naming 2 and 5.
  Net("G", {{2, 20, 0}, {3, 20, 0}, {5, 21, 0}, {5, 22, 0}});
  Net("SD", {{2, 10, 0}, {3, 10, 0}, {3, 11, 0}, {3, 12, 0}, {4, 10, 0}, {4, 11, 0}});
  Net("SUB", {{2, 30, 0}, {5, 30, 0}, {5, 31, 0}});
  ASSERT_TRUE(GenerateMosNetwork("G", "SD", "SUB", "M", "D"));
  EXPECT_TRUE(Logged(">> GENERATE THE MOS NETWORK FILE 'M' BY 'G', 'SD' AND 'SUB' NET FILES\n"));
  const auto m = Network<MosRecord>("M");
  // A device is written when any of the net files names it, so 4 without a gate and 5 without
  // diffusion both stay, with -1 in the open terminals.
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].sd1, 10);
  // A single diffusion region serves as both source and drain.
  EXPECT_EQ(m[0].sd2, 10);
  EXPECT_EQ(m[0].substrate, 30);
  // The third region, 12, is reported and left out; the first two stay. An extra gate is treated
  // likewise, so 5 keeps gate 21.
  EXPECT_EQ(m[1].sd2, 11);
  EXPECT_EQ(m[1].substrate, -1);
  EXPECT_EQ(m[2].gate, -1);
  EXPECT_EQ(m[3].gate, 21);
  EXPECT_EQ(m[3].sd1, -1);
  EXPECT_EQ(Count("ERROR> MOS DRAIN MULTIPLELY CONNECTED."), 1);
  EXPECT_EQ(Count("ERROR> MOS GATE MULTIPLELY CONNECTED."), 1);
  EXPECT_EQ(Count("ERROR> MOS SUB MULTIPLELY CONNECTED."), 1);
  EXPECT_EQ(Count("ERROR> MOS GATE CANNOT BE CONNECTED TO ANY NODE"), 1);
  EXPECT_EQ(Count("ERROR> MOS SOURCE/DRAIN CANNOT BE CONNECTED TO ANY NODE"), 1);
  // Transistors 3 and 4 are the two that the substrate file does not name.
  EXPECT_EQ(Count("ERROR> MOS SUBSTRATE CANNOT BE CONNECTED TO ANY NODE"), 2);
  // A third width record of a transistor, and one naming a node outside the junction table.
  Widths("M", {{3, 10, 100}, {3, 11, 100}, {3, 12, 100}, {4, 99, 100}});
  ById("D", kAreaSuffix, 10, {1e6, 1e6, 1e6});
  ASSERT_TRUE(GenerateMosNetwork("G", "SD", "SUB", "M", "D"));
  EXPECT_EQ(Count("WARNING> ERROR CODE 643"), 1);
  EXPECT_EQ(Count("WARNING> ERROR CODE 641\n"), 1);
  EXPECT_EQ(Count("WARNING> ERROR CODE 642"), 1);
  // No device: no file.
  Net("NONE", {});
  ASSERT_TRUE(GenerateMosNetwork("NONE", "NONE", "", "EMPTY", "D"));
  EXPECT_FALSE(platform::FileExists(WorkNetworkFilePath("EMPTY")));
}

TEST_F(DeviceNetworksTest, ResistorCases) {
  // 2 normal, 3 one terminal, 4 three terminals, 5 no width.
  Net("T", {{2, 10, 0}, {2, 11, 0}, {3, 10, 0}, {4, 10, 0}, {4, 11, 0}, {4, 12, 0}, {5, 10, 0}, {5, 12, 0}});
  Widths("R", {{2, 10, 1000}, {2, 11, 1000}});
  ById("R", kAreaSuffix, 2, {10e6, 0, 0, 5e6});
  ASSERT_TRUE(GenerateResistorNetwork("T", "", "R", 50));
  const auto r = Network<ResistorRecord>("R");
  // A wrong number of terminals drops the resistor, while a missing width keeps it with resistance
  // 0.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].node1, 10);
  EXPECT_EQ(r[0].node2, 11);
  EXPECT_EQ(r[0].substrate, -2);
  EXPECT_DOUBLE_EQ(r[0].w, 1);
  EXPECT_DOUBLE_EQ(r[0].l, 10);
  EXPECT_DOUBLE_EQ(r[0].area, 10);
  // L is 10 / 1 = 10, so the sheet value 50 gives 50 * 10 / 1 = 500.
  EXPECT_DOUBLE_EQ(r[0].resistance, 500);
  EXPECT_EQ(r[1].id, 5);
  EXPECT_EQ(r[1].resistance, 0);
  EXPECT_TRUE(Logged("WARNING> RESISTOR 3 IS CONNECTED LESS THAN 2 TERMINALS\n"));
  EXPECT_TRUE(Logged("WARNING> RESISTOR 4 IS CONNECTED MORE THAN 2 TERMINALS\n"));
  EXPECT_TRUE(Logged("WARNING> DEVICE 5 : VALUE CANNOT BE COMPUTED, WRITTEN AS 0.\n"));
}

TEST_F(DeviceNetworksTest, DiodeAndCapacitorLeaveOutOnlyTheBadDevice) {
  // Diodes: 2 good, 3 two cathodes, 4 anode = cathode, 5 no substrate pair.
  Net("A", {{2, 10, 0}, {3, 10, 0}, {4, 12, 0}, {5, 10, 0}, {5, 14, 0}});
  Net("K", {{2, 11, 0}, {3, 11, 0}, {3, 13, 0}, {4, 12, 0}, {5, 11, 0}});
  Net("S", {{2, 30, 0}, {4, 30, 0}});
  ById("DI", kAreaSuffix, 2, {2e6, 1, 1, 3e6});
  ById("DI", kPerimeterSuffix, 2, {6000, 1, 1, 7000});
  ASSERT_TRUE(GenerateDiodeNetwork("A", "K", "S", "DI"));
  const auto d = Network<DiodeRecord>("DI");
  // Two cathodes or equal terminals drop a diode, but 5 stays although it has two anodes: the
  // first, 10, is kept and the second only reported.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].id, 2);
  EXPECT_DOUBLE_EQ(d[0].area, 2);
  EXPECT_DOUBLE_EQ(d[0].perimeter, 6);
  EXPECT_EQ(d[0].substrate, 30);
  EXPECT_EQ(d[1].id, 5);
  EXPECT_EQ(d[1].anode, 10);
  EXPECT_EQ(d[1].substrate, -1);
  EXPECT_EQ(Count("ERROR> DIODE TERM2 MULTIPLELY CONNECTED."), 1);
  EXPECT_EQ(Count("ERROR> DIODE TERM1 MULTIPLELY CONNECTED."), 1);
  // Diode 3 has no substrate pair either, yet the count is 1, because a dropped diode gets no such
  // message.
  EXPECT_EQ(Count("ERROR> DIODE SUBSTRATE CANNOT BE CONNECTED TO ANY NODE"), 1);

  // Capacitors: 2 good, 3 two second terminals, 4 equal terminals, 6 only a first terminal.
  Net("C1", {{2, 10, 0}, {3, 10, 0}, {4, 12, 0}, {6, 10, 0}});
  Net("C2", {{2, 11, 0}, {3, 11, 0}, {3, 13, 0}, {4, 12, 0}});
  // Id 5 is in neither net file; its zero only fills the gap up to 6 and makes no record.
  ById("CA", kAreaSuffix, 2, {2e6, 0, 0, 0, 1e6});
  ById("CA", kPerimeterSuffix, 2, {6000, 0, 0, 0, 4000});
  ASSERT_TRUE(GenerateCapacitorNetwork("C1", "C2", "", "CA", 0.5, 0.25));
  const auto c = Network<CapacitorRecord>("CA");
  ASSERT_EQ(c.size(), 2u);
  // Area and perimeter terms add up: 1 + 1.5 = 2.5.
  EXPECT_DOUBLE_EQ(c[0].capacitance, 0.5 * 2 + 0.25 * 6);
  EXPECT_EQ(c[1].id, 6);
  EXPECT_EQ(c[1].node2, -1);
  EXPECT_EQ(Count("ERROR> CAP TERM2 MULTIPLELY CONNECTED."), 1);
  EXPECT_EQ(Count("ERROR > CAPACITOR CATHODE CANNOT BE CONNECTED TO ANY NODE"), 1);
}

TEST_F(DeviceNetworksTest, CapacitorWithNoTerminalLogsTheAnodeOnly) {
  CapacitorRecord r{};
  r.node1 = r.node2 = -1;
  r.substrate = -2;
  ReportUnconnectedCapacitor(r);
  // The pattern matches the anode, cathode and substrate messages alike, so a count of 1 shows
  // that the cathode stays silent once the anode is reported, and that substrate -2 is no error.
  EXPECT_EQ(Count("CANNOT BE CONNECTED"), 1);
  EXPECT_TRUE(Logged("ERROR > CAPACITOR ANODE CANNOT BE CONNECTED TO ANY NODE\n"));
}

TEST_F(DeviceNetworksTest, LddAndBjt) {
  Net("G", {{2, 20, 0}});
  Net("S", {{2, 21, 0}});
  Net("D", {{2, 22, 0}, {3, 22, 0}});
  // Source and drain widths come from two files, named with "1" and "2" before the device name.
  // Their mean is (1 + 3) / 2 = 2, and the area 4 over it gives a length of 2.
  Widths("1L", {{2, 21, 1000}});
  Widths("2L", {{2, 22, 3000}});
  ById("L", kAreaSuffix, 2, {4e6});
  ASSERT_TRUE(GenerateLddNetwork("G", "S", "D", "", "L"));
  const auto l = Network<LddRecord>("L");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_DOUBLE_EQ(l[0].w, 2);
  EXPECT_DOUBLE_EQ(l[0].l, 2);
  EXPECT_EQ(l[1].w, 0);  // no width records
  EXPECT_TRUE(Logged("WARNING> DEVICE 3 : VALUE CANNOT BE COMPUTED, WRITTEN AS 0.\n"));
  EXPECT_TRUE(Logged("ERROR> LDD GATE CANNOT BE CONNECTED TO ANY NODE\n"));

  // Two transistors of areas 1 and 3 on emitter region 40 of area 8 um^2; a third of area 0 on 41.
  Net("BC", {{2, 30, 0}, {3, 30, 0}, {4, 30, 0}});
  Net("BB", {{2, 31, 0}, {3, 32, 0}, {4, 33, 0}});
  Net("BE", {{2, 40, 0}, {3, 40, 0}, {4, 41, 0}});
  ById("B", kAreaSuffix, 2, {1e6, 3e6, 0});
  ById("E", kAreaSuffix, 40, {8e6, 2e6});
  ASSERT_TRUE(GenerateBjtNetwork("BC", "BB", "BE", "", "B", "E"));
  const auto b = Network<BjtRecord>("B");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].collector, 30);
  EXPECT_EQ(b[0].base, 31);
  EXPECT_EQ(b[0].emitter, 40);
  EXPECT_DOUBLE_EQ(b[0].area, 1e6);
  // The emitter region's area is split by transistor area, 1 to 3, giving 2e6 and 6e6. Unlike the
  // other networks, this one keeps areas in file units.
  EXPECT_DOUBLE_EQ(b[0].emitter_share, 1.0 * 8e6 / 4e6);
  EXPECT_DOUBLE_EQ(b[1].emitter_share, 3.0 * 8e6 / 4e6);
  // The areas on region 41 sum to 0, so the split has no divisor; the share is written as 0 with a
  // warning.
  EXPECT_EQ(b[2].emitter_share, 0);
  EXPECT_TRUE(Logged("WARNING> DEVICE 4 : VALUE CANNOT BE COMPUTED, WRITTEN AS 0.\n"));
}

TEST_F(DeviceNetworksTest, BoxElementKeepsAHundredTerminals) {
  std::vector<NodeRecord> a, b;
  for (int k = 0; k < 100; ++k) a.push_back({2, 10 + k, 0});
  // Element 2 has exactly 100 terminals and fits. Element 3 has 90 + 60 = 150, so only nodes 200
  // to 209 of the second group are kept, and each of the 50 left over logs its own warning.
  for (int k = 0; k < 90; ++k) b.push_back({3, 10 + k, 0});
  for (int k = 0; k < 60; ++k) b.push_back({3, 200 + k, 0});
  Net("E1", a);
  Net("E2", b);
  ById("X", kAreaSuffix, 2, {1e6, 2e6});
  ASSERT_TRUE(GenerateElementNetwork("BOX", 2, "E1", "E2", "", "", "X"));
  EXPECT_TRUE(Logged(">> GENERATE THE ELEMENT 'BOX' NETWORK FILE 'X' FROM 'E1' AND 'E2' NET FILES\n"));
  const auto e = Network<ElementRecord>("X");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].count, 100);
  EXPECT_EQ(e[0].nodes[99], 109);
  EXPECT_EQ(e[1].count, 100);
  EXPECT_EQ(e[1].nodes[99], 209);
  EXPECT_DOUBLE_EQ(e[1].area, 2);
  EXPECT_EQ(Count("WARNING> TOO MANY TERMINALS OF BOX ELEMENT : THE MAXIMUM NUMBER OF TERMINALS IS '100'."), 50);
  // A count of 5 exceeds the four net name arguments; the builder logs that and still returns
  // true, so the run goes on.
  ASSERT_TRUE(GenerateElementNetwork("BOX", 5, "E1", "E2", "", "", "Y"));
  EXPECT_TRUE(Logged(">> CAN NOT GENERATE THE ELEMENT 'BOX' NETWORK FILE 'Y'\n"));
}

TEST_F(DeviceNetworksTest, DamagedNetworkIsRefused) {
  // The explicit length 4 keeps the zero bytes of the count, which would otherwise end the string
  // after its first byte. The ten bytes that follow are too few for one MosRecord.
  ASSERT_TRUE(platform::WriteWholeFile(WorkNetworkFilePath("BAD"), std::string("\x01\0\0\0", 4) + std::string(10, '\0')));
  std::vector<MosRecord> m;
  EXPECT_FALSE(ReadNetworkFile("BAD", &m));
  EXPECT_TRUE(Run().failed);
  EXPECT_TRUE(Logged("ERROR> THE 'BAD' NETWORK FILE IS DAMAGED (byte 0: the count 1 disagrees with the file size 14) ..."));
}

}  // namespace
}  // namespace engine
