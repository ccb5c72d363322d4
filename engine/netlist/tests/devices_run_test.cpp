// A two-input NAND gate through the whole device flow of a deck, read back with the connectivity driver.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/netlist/tests/mos_layout.h"
#include "formats/cell_file_codec.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace engine {
namespace {

namespace cf = formats::cell_file;
using testing::CellBox;
using testing::CellText;

class DevicesRunTest : public platform::testing::TempDirTest {
 protected:
  // A project "lay/top.prj" with one cell and the deck "lay/nand2.rul".
  void WriteNand2() {
    const std::vector<std::string> layers = {"NDIFF", "PDIFF", "POLY", "CONT", "M1"};
    std::string tec = "%\tdefinition\n";
    for (const std::string& l : layers) tec += l + "\n";
    tec += "%\tgds_num\n";
    for (size_t i = 0; i < layers.size(); ++i) tec += layers[i] + "\t" + std::to_string(i + 1) + "\n";
    WriteTempFile("lay/top.tec", tec);
    WriteTempFile("lay/top.prj", "[CHIP]\nTECH_FILE\ttop.tec\n[COMMON]\nCELL\tNAND2\tNAND2._00\n");
    cf::CellFileModel model;
    model.header.version = 5000;
    model.header.has_units = true;
    // Gates A (x 3-5 um) and B (x 7-9 um) over the n diffusion (4 um high) and the p diffusion (6 um high).
    const std::vector<std::pair<std::string, std::vector<cf::Element>>> cell = {
        {"NDIFF", {CellBox(0, 0, 12000, 4000)}},
        {"PDIFF", {CellBox(0, 10000, 12000, 16000)}},
        {"POLY", {CellBox(3000, -1000, 5000, 17000), CellBox(7000, -1000, 9000, 17000)}},
        {"CONT",
         {CellBox(1000, 1500, 2000, 2500), CellBox(10000, 1500, 11000, 2500), CellBox(1000, 12500, 2000, 13500),
          CellBox(5500, 12500, 6500, 13500), CellBox(10000, 12500, 11000, 13500)}},
        {"M1",
         {CellBox(500, -3000, 2500, 3000),  // GND
          // VDD
          CellBox(500, 12000, 2500, 19000), CellBox(9500, 12000, 11500, 19000), CellBox(500, 17500, 11500, 19000),
          // OUT
          CellBox(5000, 5000, 7000, 14000), CellBox(5000, 5000, 11500, 6000), CellBox(9500, 1000, 11500, 6000),
          CellText(1500, 18000, "VDD"), CellText(1500, -2000, "GND"), CellText(6000, 8000, "OUT")}},
    };
    for (const auto& [name, elements] : cell) model.layers.push_back({name, elements});
    std::string bytes, error;
    ASSERT_TRUE(cf::WriteCellFileModel(model, cf::WriteOptions{5000, true}, &bytes, &error)) << error;
    WriteTempFile("lay/NAND2._00/layout.1", bytes);
    WriteTempFile("lay/nand2.rul", std::string(testing::kMosDeckHead) + "*END\n");
  }
  int Dump(const std::vector<std::string>& args, std::string* out) {
    platform::StartOptions options;
    options.output_file = TempPath("dump.out");
    const int status = platform::RunProcess(NETLIST_DUMP_PATH, args, options);
    *out = testing::FileBytes(options.output_file);
    return status;
  }
};

std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> f;
  static const std::regex field("([a-z0-9]+)=([^ ]+)");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), field); it != std::sregex_iterator(); ++it)
    f[(*it)[1]] = (*it)[2];
  return f;
}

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
