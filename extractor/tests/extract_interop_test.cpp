// The extractor's netlist against peers: Magic's extraction of the same layout as GDSII, compared by
// netgen, and ngspice reading the netlist with its models from an include file. Each test is skipped
// when its tools are missing.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "engine/netlist/tests/magic_peer.h"
#include "engine/netlist/tests/nand2_gds.h"
#include "extractor/tests/extract_fixture.h"
#include "extractor/tests/inverter_chain.h"
#include "extractor/batch_extract.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/base/process.h"

namespace extractor {
namespace {

constexpr char kMagic[] = "/usr/bin/magic";
constexpr char kNetgen[] = "/usr/bin/netgen-lvs";
constexpr char kKlayout[] = "/usr/bin/klayout";
constexpr char kNgspice[] = "/usr/bin/ngspice";

// Both marker lines must be present in the deck head, because inserting at npos throws
// std::out_of_range. The second search runs on the already changed text, so its position accounts
// for the first insertion. The head has no end line of its own; it is added last.
std::string LabelledDeck(const std::string& models) {
  std::string deck = engine::testing::kMosDeckHead;
  deck.insert(deck.find("*OPERATION"), "TEXT-LAYER = M1\nATTACH M1 TO M1\n");
  deck.insert(deck.find("*INPUT-LAYER"), models);
  return deck + "*END\n";
}

std::string Upper(std::string s) {
  // The cast matters: toupper on a negative char value is undefined.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The MOS cards of a netlist for the comparison: comment lines dropped (netgen drops the line after a
// lone "*"), every bulk one node, W and L kept.
std::string ComparedCards(const std::string& netlist, bool ours, std::map<std::string, int>* counts) {
  // The output opens with a comment because SPICE takes the first line of a file as its title;
  // without it the first transistor would be lost.
  std::istringstream lines(netlist);
  std::string line, out = "* compared\n";
  while (std::getline(lines, line)) {
    // Subcircuit lines, capacitors and "+" continuations go too, so W and L must stand on the
    // card's first line.
    if (line.empty() || (line[0] != 'M' && line[0] != 'm')) continue;
    std::istringstream words(line);
    std::string name, d, g, s, b, model, w, l;
    // Our cards carry no bulk node here, so the model is the sixth word; in Magic's it is the
    // seventh. "M1 a b c NFET W=1 L=2" becomes "M1 a b c BULK NFET W=1 L=2". Words after the
    // length are not read.
    if (ours) words >> name >> d >> g >> s >> model >> w >> l;
    else words >> name >> d >> g >> s >> b >> model >> w >> l;
    // Brings both tools' spellings to one name. A model that is not NFET in either case counts as
    // PFET, so a wrong model name shows up as a wrong count rather than as a name of its own.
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
  // KLayout in batch mode runs the generated script, which has to leave nand2.gds in the folder
  // where Magic looks for it.
  ASSERT_EQ(platform::RunProcess(kKlayout, {"-b", "-r", TempPath("mg/mk.py")}, {}), 0);
  // Hierarchy off gives a flat netlist, scale off writes sizes out instead of relying on a scale
  // option, and an infinite capacitance threshold leaves out the parasitic capacitors. The last
  // command ends Magic without a question that nobody could answer.
  WriteTempFile("mg/run.tcl",
                "gds read nand2.gds\nload nand2\nextract all\next2spice hierarchy off\next2spice scale off\n"
                "ext2spice cthresh infinite\next2spice\nquit -noprompt\n");
  platform::StartOptions in_folder;
  // The scripts and netlists are named without a path below, so both tools must start in this
  // folder.
  in_folder.working_folder = TempPath("mg");
  in_folder.output_file = TempPath("mg/magic.log");
  ASSERT_EQ(platform::RunProcess(kMagic, {"-dnull", "-noconsole", "-T", "scmos", "run.tcl"}, in_folder), 0);
  ASSERT_TRUE(platform::FileExists(TempPath("mg/nand2.spice"))) << ReadFileBytes(TempPath("mg/magic.log"));
  const std::string magic = ComparedCards(ReadFileBytes(TempPath("mg/nand2.spice")), false, &counts_magic);
  WriteTempFile("mg/magic.spice", magic);
  EXPECT_EQ(counts_ours, counts_magic) << ours << magic;
  // Lets netgen swap source and drain, which the two extractors may list in opposite order.
  WriteTempFile("mg/setup.tcl", "permute transistors\n");
  in_folder.output_file = TempPath("mg/netgen.log");
  // Each netlist argument pairs a file with a cell; the cards outside any subcircuit form a cell
  // named after the file. The exit status is not looked at, since the report in "out" decides.
  platform::RunProcess(kNetgen, {"-batch", "lvs", "ours.spice ours.spice", "magic.spice magic.spice", "setup.tcl", "out"},
                       in_folder);
  const std::string report = ReadFileBytes(TempPath("mg/out"));
  EXPECT_NE(report.find("Netlists match"), std::string::npos) << report << ours << magic;
  // Netgen can report matching netlists and still list differing W or L as property errors, so the
  // connections and the sizes are checked separately.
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
  // Adds one contact for each well drawn below: (1000,-1500)-(2000,-500) lies inside the P well,
  // which spans y from -2000 to 6000, and (5000,17800)-(6000,18800) inside the N well, from 8000
  // to 20000. Moving a well means moving its tap.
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
  // An empty or absent log would pass the search for "error", so the circuit's title must also
  // appear to prove that ngspice read the netlist.
  EXPECT_NE(lower.find("circuit: nand2"), std::string::npos) << log;
}

// The hierarchical netlist of the inverter chain: one subcircuit, two calls, read by ngspice.
TEST_F(ExtractInteropTest, NgspiceReadsTheHierarchicalNetlist) {
  if (!platform::FileExists(kNgspice)) GTEST_SKIP() << "ngspice is missing";
  // CHAIN has to come first, because WriteCells takes the first cell as the one Run extracts. INV
  // is written as a cell of its own and reaches the netlist through its two placements.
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

// Comment lines go before netgen reads a netlist (netgen 1.5 drops the line after a lone "*").
std::string WithoutComments(const std::string& netlist) {
  // Empty lines are dropped as well, and each kept line ends in a newline even if the last one of
  // the input had none.
  std::istringstream lines(netlist);
  std::string line, out;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] != '*') out += line + "\n";
  return out;
}

// A fixture copied out of the build into the test's folder, with its GDSII beside the project.
std::string CopyFixture(const std::string& folder, const std::string& cell, const std::string& to) {
  // The run writes its log and netlist beside the project, so it works on a copy and the source
  // folder stays as it was. The GDSII file sits next to the cell's folder, not in it, and is
  // therefore copied separately. A failed copy throws.
  std::filesystem::copy(platform::JoinPath(folder, cell), to, std::filesystem::copy_options::recursive);
  std::filesystem::copy(platform::JoinPath(folder, cell + ".gds"), platform::JoinPath(to, cell + ".gds"));
  return platform::JoinPath(to, cell + ".prj");
}

// Runs the extractor on fixtures that already exist as files, so it builds on the plain temporary
// folder and not on the fixture that writes its own project.
class ScmosExtractTest : public platform::testing::TempDirTest {
 protected:
  // brenmopro -ok on the project's cell with the arguments given; the status.
  int Extract(const std::string& project, const std::string& cell, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-ok", "-p", project, "-s", cell};
    args.insert(args.end(), more.begin(), more.end());
    // The run's output goes to temporary files that vanish when closed; the tests turn to
    // brenmo.log when a run fails.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunExtractorWithoutWindow(args, TempDir(), out, err, {});
    std::fclose(out);
    std::fclose(err);
    return status;
  }
};

// Our FLAT netlists of the scmos fixtures against Magic's extraction of the same GDSII.
TEST_F(ScmosExtractTest, TheFixturesNetlistsMatchMagics) {
  if (!engine::testing::MagicPeersPresent()) GTEST_SKIP() << "magic or netgen-lvs is missing";
  const std::string gen = TempPath("gen");
  // The inverter array is generated for the test, 10 by 10, while the other three designs come
  // ready made from SCMOS_DIR.
  ASSERT_EQ(platform::RunProcess(SCMOS_GENERATE_PATH, {gen, "--array", "10", "10"}, {}), 0);
  const std::pair<std::string, std::string> designs[] = {
      {"inv", SCMOS_DIR}, {"nand2", SCMOS_DIR}, {"ring11", SCMOS_DIR}, {"invarray", gen}};
  for (const auto& [cell, folder] : designs) {
    SCOPED_TRACE(cell);
    // A folder for each cell keeps the logs, netlists and netgen reports of the four designs
    // apart.
    const std::string work = TempPath("w_" + cell);
    const std::string project = CopyFixture(folder, cell, work);
    ASSERT_EQ(Extract(project, cell), engine::kRunCompleted) << ReadFileBytes(platform::JoinPath(work, "brenmo.log"));
    const std::string netlist = ReadFileBytes(platform::JoinPath(work, cell + "._00/EXTRACT.1"));
    std::map<std::string, int> ours_counts, magic_counts;
    // Both netlists pass through the same conversion with the same flag, so whatever it rewrites
    // is rewritten alike on the two sides.
    const std::string ours = engine::testing::PeerCardsOf(WithoutComments(netlist), true, &ours_counts);
    std::string log;
    const std::string spice = engine::testing::MagicSpice(work, cell + ".gds", cell, &log);
    // A failure here ends the whole test, so the designs after this one are not tried.
    ASSERT_FALSE(spice.empty()) << log;
    const std::string magic = engine::testing::PeerCardsOf(spice, true, &magic_counts);
    EXPECT_EQ(ours_counts, magic_counts) << ours << magic;
    const std::string report = engine::testing::NetgenReport(work, ours, magic);
    EXPECT_TRUE(engine::testing::NetgenMatched(report)) << report << netlist;
  }
}

// The ring of placed inverters extracted HIER with the inverter as HCELL: netgen flattens the subcircuit
// and finds the drawn ring's FLAT netlist; ngspice reads the hierarchical one.
TEST_F(ScmosExtractTest, TheHierarchicalRingMatchesTheFlatRing) {
  const std::string netgen = engine::testing::kNetgenPath;
  if (!platform::FileExists(netgen)) GTEST_SKIP() << "netgen-lvs is missing";
  const std::string flat_project = CopyFixture(SCMOS_DIR, "ring11", TempPath("flat"));
  ASSERT_EQ(Extract(flat_project, "ring11"), engine::kRunCompleted) << ReadFileBytes(TempPath("flat/brenmo.log"));
  const std::string hier_project = CopyFixture(SCMOS_DIR, "ring11h", TempPath("hier"));
  std::string deck = ReadFileBytes(TempPath("hier/scmos.rul"));
  // 17 is the length of "CHECK-MODE = FLAT", so exactly that text gives way to two lines, the mode
  // and the cell to keep as a subcircuit. The rule file must contain it in this spelling, as
  // replacing at npos throws.
  deck.replace(deck.find("CHECK-MODE = FLAT"), 17, "CHECK-MODE = HIER\nHCELL = inv_h");
  WriteTempFile("hier/hier.rul", deck);
  // The changed deck has its own file and is passed with -r, which puts it in place of the rule
  // named by the project's technology.
  ASSERT_EQ(Extract(hier_project, "ring11h", {"-r", TempPath("hier/hier.rul")}), engine::kRunCompleted)
      << ReadFileBytes(TempPath("hier/brenmo.log"));
  const std::string flat = ReadFileBytes(TempPath("flat/ring11._00/EXTRACT.1"));
  const std::string hier = ReadFileBytes(TempPath("hier/ring11h._00/EXTRACT.1"));
  EXPECT_NE(hier.find(".SUBCKT INV_H"), std::string::npos) << hier;
  std::string calls;
  // Stops at the first subcircuit call, leaving that line in calls.
  for (std::istringstream lines(hier); std::getline(lines, calls);)
    if (!calls.empty() && calls[0] == 'X') break;
  // Without a call the loop runs to the end, and calls is then empty or, if the text lacks a final
  // newline, still holds the last line. Hence both conditions.
  EXPECT_FALSE(calls.empty() || calls[0] != 'X') << hier;
  WriteTempFile("cmp/hier.spice", WithoutComments(hier));
  WriteTempFile("cmp/flat.spice", WithoutComments(flat));
  WriteTempFile("cmp/setup.tcl", "permute transistors\n");
  platform::StartOptions in_folder;
  in_folder.working_folder = TempPath("cmp");
  in_folder.output_file = TempPath("cmp/netgen.log");
  platform::RunProcess(netgen, {"-batch", "lvs", "hier.spice hier.spice", "flat.spice flat.spice", "setup.tcl", "out"}, in_folder);
  const std::string report = ReadFileBytes(TempPath("cmp/out"));
  EXPECT_TRUE(engine::testing::NetgenMatched(report)) << report << hier << flat;
  // An extra check and not a reason to skip, since the comparison by netgen is already done at
  // this point.
  if (platform::FileExists(kNgspice)) {
    WriteTempFile("hier/models.inc", "%%END\n.model NFET nmos level=1\n.model PFET pmos level=1\n.end\n");
    // Extracts again with the include file, so that the netlist ngspice reads has its models. The
    // strings compared above keep the text of the first run.
    ASSERT_EQ(Extract(hier_project, "ring11h", {"-r", TempPath("hier/hier.rul"), "-i", TempPath("hier/models.inc")}),
              engine::kRunCompleted);
    platform::StartOptions options;
    options.output_file = TempPath("ngspice.log");
    platform::RunProcess(kNgspice, {"-b", TempPath("hier/ring11h._00/EXTRACT.1")}, options);
    std::string lower = ReadFileBytes(TempPath("ngspice.log"));
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("error"), std::string::npos) << lower << hier;
  }
}

}  // namespace
}  // namespace extractor
