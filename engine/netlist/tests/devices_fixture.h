#pragma once
// The two-input NAND gate of mos_layout.h as a project on disk ("lay/top.prj", cell NAND2, deck
// "lay/nand2.rul"), and the connectivity driver run over it.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/netlist/tests/mos_layout.h"
#include "formats/cell_file_codec.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace engine::testing {

namespace cf = formats::cell_file;

class DeviceFlowTest : public platform::testing::TempDirTest {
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
    const auto cell = Nand2Layers();
    for (const auto& [name, elements] : cell) model.layers.push_back({name, elements});
    std::string bytes, error;
    ASSERT_TRUE(cf::WriteCellFileModel(model, cf::WriteOptions{5000, true}, &bytes, &error)) << error;
    WriteTempFile("lay/NAND2._00/layout.1", bytes);
    WriteTempFile("lay/nand2.rul", std::string(kMosDeckHead) + "*END\n");
  }
  int Dump(const std::vector<std::string>& args, std::string* out) {
    platform::StartOptions options;
    options.output_file = TempPath("dump.out");
    const int status = platform::RunProcess(NETLIST_DUMP_PATH, args, options);
    *out = FileBytes(options.output_file);
    return status;
  }
};

// The fields of one driver line ("device=MOS[N] id=4 ..."), by name.
inline std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> f;
  static const std::regex field("([a-z0-9]+)=([^ ]+)");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), field); it != std::sregex_iterator(); ++it)
    f[(*it)[1]] = (*it)[2];
  return f;
}

}  // namespace engine::testing
