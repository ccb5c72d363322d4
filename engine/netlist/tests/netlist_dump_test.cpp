// The connectivity driver's file dumps, against expected text, and its refusal of damaged files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/netlist/instance_pins.h"
#include "engine/netlist/tests/net_test_support.h"
#include "engine/netlist/touch_nets.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace engine {
namespace {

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
  testing::WriteBytes(In("EDTXALL.ETX"), std::string(reinterpret_cast<const char*>(labels.data()), 84));
  EXPECT_EQ(Dump({"txt", In("EDTXALL.ETX")}, &out), 0);
  EXPECT_EQ(out, "x=1500 y=-2000 node=3 second=0 mark=0 name=VDD:P\n");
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
  EXPECT_EQ(out, "entry=1 offset=12 pins=1\n  parent=5 child=2 name=IN\nentry=2 offset=92 pins=0\n");
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{"entry count", 0, 30, "byte 0: the entry count 30 passes the file"},
                                         {"offset", 8, 500, "byte 8: the offset 500 passes the file"},
                                         {"pin count", 12, 2, "byte 12: the pin count 2 passes the file"}}) {
    SCOPED_TRACE(c.what);
    std::string damaged = bytes;
    std::memcpy(damaged.data() + c.at, &c.value, 4);
    testing::WriteBytes(In("BAD.PIN"), damaged);
    EXPECT_EQ(Dump({"pin", In("BAD.PIN")}, &out), 2);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace engine
