// A two-input NAND gate through the whole device flow of a deck, read back with the connectivity driver.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/netlist/tests/devices_fixture.h"

namespace engine {
namespace {

using DevicesRunTest = testing::DeviceFlowTest;
using testing::Fields;

TEST_F(DevicesRunTest, Nand2HasTwoSeriesNAndTwoParallelP) {
  WriteNand2();
  std::string out;
  ASSERT_EQ(Dump({"devices", TempPath("lay/top.prj"), "NAND2", TempPath("lay/nand2.rul")}, &out), 0) << out;
  std::vector<std::map<std::string, std::string>> n, p;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("device=MOS[N]", 0) == 0) n.push_back(Fields(line));
    if (line.rfind("device=MOS[P]", 0) == 0) p.push_back(Fields(line));
  }
  EXPECT_NE(out.find("element=MOS[N] network="), std::string::npos) << out;
  ASSERT_EQ(n.size(), 2u) << out;
  ASSERT_EQ(p.size(), 2u) << out;
  for (const auto& d : n) {
    EXPECT_EQ(d.at("w"), "4") << out;
    EXPECT_EQ(d.at("l"), "2") << out;
  }
  for (const auto& d : p) {
    EXPECT_EQ(d.at("w"), "6") << out;
    EXPECT_EQ(d.at("l"), "2") << out;
  }
  // The series n devices share one internal node; the p devices share the output and VDD.
  auto sds = [](const std::map<std::string, std::string>& d) { return std::set<std::string>{d.at("sd1"), d.at("sd2")}; };
  std::set<std::string> shared;
  for (const std::string& s : sds(n[0]))
    if (sds(n[1]).count(s)) shared.insert(s);
  EXPECT_EQ(shared.size(), 1u) << out;
  EXPECT_EQ(sds(p[0]), sds(p[1])) << out;
  EXPECT_NE(n[0].at("g"), n[1].at("g"));
  EXPECT_EQ(std::set<std::string>({n[0].at("g"), n[1].at("g")}), std::set<std::string>({p[0].at("g"), p[1].at("g")}));
}

}  // namespace
}  // namespace engine
