// The extractor's netlist against peers: Magic's extraction of the same layout as GDSII, compared by
// netgen, and ngspice reading the netlist with its models from an include file. Each test is skipped
// when its tools are missing.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine/netlist/tests/nand2_gds.h"
#include "extractor/tests/extract_fixture.h"
#include "extractor/tests/inverter_chain.h"
#include "platform/base/files.h"
#include "platform/base/process.h"

namespace extractor {
namespace {

constexpr char kMagic[] = "/usr/bin/magic";
constexpr char kNetgen[] = "/usr/bin/netgen-lvs";
constexpr char kKlayout[] = "/usr/bin/klayout";
constexpr char kNgspice[] = "/usr/bin/ngspice";

std::string LabelledDeck(const std::string& models) {
  std::string deck = engine::testing::kMosDeckHead;
  deck.insert(deck.find("*OPERATION"), "TEXT-LAYER = M1\nATTACH M1 TO M1\n");
  deck.insert(deck.find("*INPUT-LAYER"), models);
  return deck + "*END\n";
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The MOS cards of a netlist for the comparison: comment lines dropped (netgen drops the line after a
// lone "*"), every bulk one node, W and L kept.
std::string ComparedCards(const std::string& netlist, bool ours, std::map<std::string, int>* counts) {
  std::istringstream lines(netlist);
  std::string line, out = "* compared\n";
  while (std::getline(lines, line)) {
    if (line.empty() || (line[0] != 'M' && line[0] != 'm')) continue;
    std::istringstream words(line);
    std::string name, d, g, s, b, model, w, l;
    if (ours) words >> name >> d >> g >> s >> model >> w >> l;
    else words >> name >> d >> g >> s >> b >> model >> w >> l;
    model = Upper(model) == "NFET" ? "NFET" : "PFET";
    ++(*counts)[model];
    out += name + " " + d + " " + g + " " + s + " BULK " + model + " " + w + " " + l + "\n";
  }
  return out + ".end\n";
}

using ExtractInteropTest = testing::ExtractTest;

TEST_F(ExtractInteropTest, TheNandGatesNetlistMatchesMagics) {
  if (!platform::FileExists(kMagic) || !platform::FileExists(kNetgen) || !platform::FileExists(kKlayout))
    GTEST_SKIP() << "magic, netgen-lvs or klayout is missing";
  WriteProject(LabelledDeck("MODEL = MOS[N], NFET MOS[P], PFET\n"));
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  std::map<std::string, int> counts_ours, counts_magic;
  const std::string ours = ComparedCards(Cell("EXTRACT.1"), true, &counts_ours);
  WriteTempFile("mg/ours.spice", ours);
  WriteTempFile("mg/mk.py", engine::testing::Nand2GdsScript(TempPath("mg/nand2.gds")));
  ASSERT_EQ(platform::RunProcess(kKlayout, {"-b", "-r", TempPath("mg/mk.py")}, {}), 0);
  WriteTempFile("mg/run.tcl",
                "gds read nand2.gds\nload nand2\nextract all\next2spice hierarchy off\next2spice scale off\n"
                "ext2spice cthresh infinite\next2spice\nquit -noprompt\n");
  platform::StartOptions in_folder;
  in_folder.working_folder = TempPath("mg");
  in_folder.output_file = TempPath("mg/magic.log");
  ASSERT_EQ(platform::RunProcess(kMagic, {"-dnull", "-noconsole", "-T", "scmos", "run.tcl"}, in_folder), 0);
  ASSERT_TRUE(platform::FileExists(TempPath("mg/nand2.spice"))) << ReadFileBytes(TempPath("mg/magic.log"));
  const std::string magic = ComparedCards(ReadFileBytes(TempPath("mg/nand2.spice")), false, &counts_magic);
  WriteTempFile("mg/magic.spice", magic);
  EXPECT_EQ(counts_ours, counts_magic) << ours << magic;
  WriteTempFile("mg/setup.tcl", "permute transistors\n");
  in_folder.output_file = TempPath("mg/netgen.log");
  platform::RunProcess(kNetgen, {"-batch", "lvs", "ours.spice ours.spice", "magic.spice magic.spice", "setup.tcl", "out"},
                       in_folder);
  const std::string report = ReadFileBytes(TempPath("mg/out"));
  EXPECT_NE(report.find("Netlists match"), std::string::npos) << report << ours << magic;
  std::string lower = report;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower.find("property error"), std::string::npos) << report;
}

// ngspice reads the netlist as written, its models coming from the include file's end section. The
// transistors get their bulk terminal from wells under the diffusions, tapped to the rails.
TEST_F(ExtractInteropTest, NgspiceReadsTheNetlist) {
  if (!platform::FileExists(kNgspice)) GTEST_SKIP() << "ngspice is missing";
  const std::string deck = testing::WithTappedWells(LabelledDeck("MODEL = MOS[N], NFET MOS[P], PFET\n"));
  auto cell = engine::testing::Nand2Layers();
  for (auto& [layer, elements] : cell)
    if (layer == "CONT")
      for (auto box : {std::array{1000, -1500, 2000, -500}, std::array{5000, 17800, 6000, 18800}})
        elements.push_back(engine::testing::CellBox(box[0], box[1], box[2], box[3]));
  cell.push_back({"PWELL", {engine::testing::CellBox(-2000, -2000, 14000, 6000)}});
  cell.push_back({"NWELL", {engine::testing::CellBox(-3000, 8000, 15000, 20000)}});
  WriteProject(deck, cell);
  WriteTempFile("lay/models.inc", "%%END\n.model NFET nmos level=1\n.model PFET pmos level=1\n.end\n");
  ASSERT_EQ(Run({"-i", "lay/models.inc"}), engine::kRunCompleted) << Log();
  platform::StartOptions options;
  options.output_file = TempPath("ngspice.log");
  platform::RunProcess(kNgspice, {"-b", TempPath("lay/NAND2._00/EXTRACT.1")}, options);
  const std::string log = ReadFileBytes(TempPath("ngspice.log"));
  std::string lower = log;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower.find("error"), std::string::npos) << log << Cell("EXTRACT.1");
  EXPECT_NE(lower.find("circuit: nand2"), std::string::npos) << log;
}

// The hierarchical netlist of the inverter chain: one subcircuit, two calls, read by ngspice.
TEST_F(ExtractInteropTest, NgspiceReadsTheHierarchicalNetlist) {
  if (!platform::FileExists(kNgspice)) GTEST_SKIP() << "ngspice is missing";
  WriteCells(testing::InverterDeck("HIER"),
             {{"CHAIN", testing::ChainLayers(), {testing::InverterAt(0), testing::InverterAt(10000)}},
              {"INV", testing::InverterLayers(), {}}});
  WriteTempFile("lay/models.inc", "%%END\n.model NFET nmos level=1\n.model PFET pmos level=1\n.end\n");
  ASSERT_EQ(Run({"-i", "lay/models.inc"}), engine::kRunCompleted) << Log();
  platform::StartOptions options;
  options.output_file = TempPath("ngspice.log");
  platform::RunProcess(kNgspice, {"-b", TempPath("lay/CHAIN._00/EXTRACT.1")}, options);
  const std::string log = ReadFileBytes(TempPath("ngspice.log"));
  std::string lower = log;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower.find("error"), std::string::npos) << log << Cell("EXTRACT.1");
  EXPECT_NE(lower.find("circuit: chain"), std::string::npos) << log;
}

}  // namespace
}  // namespace extractor
