// The connectivity driver's file dumps, against expected text, and its refusal of damaged files.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/netlist/device_networks.h"
#include "engine/netlist/device_parameters.h"
#include "engine/netlist/erc_output.h"
#include "engine/netlist/instance_pins.h"
#include "engine/netlist/tests/net_test_support.h"
#include "engine/netlist/touch_nets.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace engine {
namespace {

// Runs the netlist dump program as a child process and checks its exit status and printed text.
// The first tests write small binary files into the test's temporary folder, dump them and compare
// the text exactly; a damaged file must end with status 2 and a message that gives the byte at
// fault. The scmos tests run whole layouts through the nets command and compare which labels share
// a node. Every Dump names the same output file, so its text goes into the caller's string before
// the next run.
class NetlistDumpTest : public testing::NetTest {
 protected:
  // Runs the driver; its output (standard output and error together) in *out.
  int Dump(const std::vector<std::string>& args, std::string* out) {
    platform::StartOptions options;
    options.output_file = In("dump.out");
    const int status = platform::RunProcess(NETLIST_DUMP_PATH, args, options);
    *out = testing::FileBytes(options.output_file);
    return status;
  }
  std::string In(const std::string& name) const { return platform::JoinPath(TempDir(), name); }
};

TEST_F(NetlistDumpTest, NetFilesDumpOneLineAPair) {
  ASSERT_TRUE(WriteNetFile("NET", {{2, 7, 0}, {4, 9, 0}}));
  std::string out;
  EXPECT_EQ(Dump({"con", In("NET.CON")}, &out), 0);
  EXPECT_EQ(out, "first=2 second=7\nfirst=4 second=9\n");
  // The length 4 is given because the string constructor would otherwise stop at the first zero
  // byte. The header claims 3 records, but the file has 4 + 24 = 28 bytes, the size that the
  // message must report.
  testing::WriteBytes(In("BAD.CON"), std::string("\x03\0\0\0", 4) + std::string(24, '\0'));
  EXPECT_EQ(Dump({"con", In("BAD.CON")}, &out), 2);
  EXPECT_NE(out.find("byte 0: the count 3 disagrees with the file size 28"), std::string::npos) << out;
}

TEST_F(NetlistDumpTest, LabelFilesWithAndWithoutCount) {
  const std::vector<TextRecord> labels = {Label("VDD:P", 1500, -2000, 3), Label("A", 0, 0, 0)};
  ASSERT_TRUE(WriteTextRecords("9PAD", labels.data(), 2));
  std::string out;
  EXPECT_EQ(Dump({"txt", In("9PAD.TXT")}, &out), 0);
  EXPECT_EQ(out, "x=1500 y=-2000 node=3 second=0 mark=0 name=VDD:P\nx=0 y=0 node=0 second=0 mark=0 name=A\n");
  // The .ETX form has no leading count, so its records start at byte 0. One record takes 84 bytes,
  // so this writes the first label only.
  testing::WriteBytes(In("EDTXALL.ETX"), std::string(reinterpret_cast<const char*>(labels.data()), 84));
  EXPECT_EQ(Dump({"txt", In("EDTXALL.ETX")}, &out), 0);
  EXPECT_EQ(out, "x=1500 y=-2000 node=3 second=0 mark=0 name=VDD:P\n");
  // 100 bytes are one whole record of 84 and 16 bytes over, so the fault is reported at byte 84,
  // where the second record starts.
  testing::WriteBytes(In("HALF.ETX"), std::string(100, '\0'));
  EXPECT_EQ(Dump({"txt", In("HALF.ETX")}, &out), 2);
  EXPECT_NE(out.find("byte 84: a partial record"), std::string::npos) << out;
}

TEST_F(NetlistDumpTest, PinFilesAndTheirDamage) {
  std::vector<InstancePinEntry> entries(2);
  InstancePinRecord pin{};
  pin.parent_node = 5;
  pin.child_node = 2;
  std::strcpy(pin.name, "IN");
  entries[0].pins = {pin};
  std::string bytes;
  ASSERT_TRUE(EncodeInstancePinFile(&entries, &bytes));
  testing::WriteBytes(In("9PIN.PIN"), bytes);
  std::string out;
  EXPECT_EQ(Dump({"pin", In("9PIN.PIN")}, &out), 0);
  // The file holds the entry count at byte 0, one 4-byte offset per entry at bytes 4 and 8, then
  // the entries. The 80 bytes from 12 to 92 are the first entry's pin count and its one pin. An
  // entry without pins still has an offset and a count.
  EXPECT_EQ(out, "entry=1 offset=12 pins=1\n  parent=5 child=2 name=IN\nentry=2 offset=92 pins=0\n");
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    const char* message;
  };
  // Each case overwrites one 4-byte field: the entry count, the second entry's offset, or the
  // first entry's pin count. A change to the file layout moves these positions.
  for (const Case& c : std::vector<Case>{{"entry count", 0, 30, "byte 0: the entry count 30 passes the file"},
                                         {"offset", 8, 500, "byte 8: the offset 500 passes the file"},
                                         {"pin count", 12, 2, "byte 12: the pin count 2 passes the file"}}) {
    SCOPED_TRACE(c.what);
    // Each case starts from the intact bytes, so only one field is wrong at a time.
    std::string damaged = bytes;
    std::memcpy(damaged.data() + c.at, &c.value, 4);
    testing::WriteBytes(In("BAD.PIN"), damaged);
    EXPECT_EQ(Dump({"pin", In("BAD.PIN")}, &out), 2);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST_F(NetlistDumpTest, DeviceParameterAndTrapezoidFiles) {
  MosRecord m{};
  m.id = 4, m.gate = 7, m.sd1 = 12, m.sd2 = 13, m.substrate = -2;
  m.w = 6, m.l = 2, m.as = 24, m.ad = 12, m.ps = 20, m.pd = 8;
  ASSERT_TRUE(WriteNetworkFile("M", std::vector<MosRecord>{m}));
  std::string out;
  EXPECT_EQ(Dump({"network", In("M.NET"), "MOS"}, &out), 0);
  EXPECT_EQ(out, "device=MOS id=4 sd1=12 g=7 sd2=13 sub=-2 w=6 l=2 as=24 ad=12 ps=20 pd=8\n");
  // The suffix becomes part of the file name: M with kWidthSuffix is read back as MWID.PRM.
  ASSERT_TRUE(WriteParameterFile("M", kWidthSuffix, {{4, 12, 2000.5}}));
  EXPECT_EQ(Dump({"prm", In("MWID.PRM")}, &out), 0);
  EXPECT_EQ(out, "id=4 node=12 value=2000.5\n");
  // The corners go lower left, lower right, upper left, upper right, and the 1 after them is the
  // trapezoid's number.
  TrapezoidRecord t{0, 0, 10, 0, 0, 5, 10, 5, 1, 0};
  ASSERT_TRUE(WriteTrapezoidFile("T", {t}));
  EXPECT_EQ(Dump({"trp", In("T.TRP")}, &out), 0);
  EXPECT_EQ(out, "number=1 lower=(0,0;10,0) upper=(0,5;10,5)\n");
  // A size that disagrees with the count, for each kind.
  for (const auto& [file, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"BAD.NET", {"network", In("BAD.NET"), "MOS"}}, {"BAD.PRM", {"prm", In("BAD.PRM")}},
           {"BAD.TRP", {"trp", In("BAD.TRP")}}}) {
    // The file has 4 + 72 = 76 bytes. 72 bytes are not two records in any of the three formats, so
    // the same bytes and the same message serve for all of them.
    testing::WriteBytes(In(file), std::string("\x02\0\0\0", 4) + std::string(72, '\0'));
    EXPECT_EQ(Dump(args, &out), 2) << file;
    EXPECT_NE(out.find("byte 0: the count 2 disagrees with the file size 76"), std::string::npos) << out;
  }
}

// The scmos fixtures: the ring drawn flat has its eleven stage nets, vdd with the n-well and gnd with
// the p-well; the ring of placed inverters, run with the inverter as HCELL, groups the top cell's labels
// into nets as its flat run does.
class ScmosNetsTest : public NetlistDumpTest {
 protected:
  // The labels of the run's top cell named in `names`, grouped by node, each group sorted.
  std::set<std::set<std::string>> Groups(const std::string& out, const std::set<std::string>& names) {
    std::map<int, std::set<std::string>> by_node;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      char name[80] = {};
      int node = 0, second = 0;
      // The width 79 leaves room for the terminating zero in name. All three fields must be read,
      // which skips the other output lines; second is required but plays no part in the grouping.
      if (std::sscanf(line.c_str(), "label=%79s node=%d second=%d", name, &node, &second) == 3 && names.count(name))
        by_node[node].insert(name);
    }
    // Node numbers are dropped here, so two runs that number their nets differently still compare
    // equal. Two nodes with the same set of labels count as one group.
    std::set<std::set<std::string>> groups;
    for (const auto& [node, group] : by_node) groups.insert(group);
    return groups;
  }
  // The design's folder copied into the test's own, so that runs never share a work folder.
  std::string Fixture(const std::string& path) {
    const std::string design = path.substr(0, path.find('/'));
    // The first call for a design makes the copy; later calls in the same test find the folder and
    // reuse it.
    if (path.find('/') != std::string::npos && !std::filesystem::exists(In(design)))
      std::filesystem::copy(platform::JoinPath(SCMOS_DIR, design), In(design), std::filesystem::copy_options::recursive);
    // A path without a slash, such as nets.rul, is used where it stands in SCMOS_DIR.
    return path.find('/') != std::string::npos ? In(path) : platform::JoinPath(SCMOS_DIR, path);
  }
};

TEST_F(ScmosNetsTest, TheFlatRingHasThirteenNets) {
  std::string out;
  ASSERT_EQ(Dump({"nets", Fixture("ring11/ring11.prj"), "ring11", Fixture("nets.rul")}, &out), 0) << out;
  // The newlines on both sides make this match a whole line, so nets=130 would not pass.
  EXPECT_NE(out.find("\nnets=13\n"), std::string::npos) << out;
  std::set<std::string> names = {"VDD:P", "GND:G"};  // power and ground labels take their suffix
  for (int k = 1; k <= 11; ++k) names.insert("S" + std::to_string(k));
  // Eleven stage labels and two supplies give 13 groups when each has a node of its own; two of
  // them shorted together would leave 12.
  EXPECT_EQ(Groups(out, names).size(), 13u) << out;
}

TEST_F(ScmosNetsTest, ThePlacedRingRunHierarchicallyGroupsItsLabelsAsTheFlatRun) {
  std::set<std::string> names = {"VDD:P", "GND:G"};  // power and ground labels take their suffix
  for (int k = 1; k <= 11; ++k) names.insert("S" + std::to_string(k));
  std::string flat, hier;
  const std::vector<std::string> run = {"nets", Fixture("ring11h/ring11h.prj"), "ring11h", Fixture("nets.rul")};
  ASSERT_EQ(Dump(run, &flat), 0) << flat;
  std::vector<std::string> hierarchical = run;
  hierarchical.insert(hierarchical.end(), {"--mode", "hier", "--hcell", "inv_h"});
  ASSERT_EQ(Dump(hierarchical, &hier), 0) << hier;
  // This count guards the next check, where two empty sets would also be equal.
  EXPECT_EQ(Groups(flat, names).size(), 13u) << flat;
  EXPECT_EQ(Groups(hier, names), Groups(flat, names)) << flat << hier;
  EXPECT_NE(hier.find("\nnets=13\n"), std::string::npos) << "the top's nets, most of them carried by pins only";
}

}  // namespace
}  // namespace engine
