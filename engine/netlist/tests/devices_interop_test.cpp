// The devices we extract against Magic's extraction of the same layout as GDSII (scmos), compared by
// netgen: the same transistors with the same W and L on the same connectivity. Skipped unless magic,
// netgen-lvs and klayout (which writes the GDSII) are installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/netlist/tests/devices_fixture.h"
#include "engine/netlist/tests/magic_peer.h"
#include "engine/netlist/tests/nand2_gds.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace engine {
namespace {

// Each layout goes through two extractors, our connectivity driver and Magic, and both results are
// brought to the same form: SPICE M cards with the models NFET and PFET, one bulk node, and only W
// and L as parameters. The transistor counts per model are compared directly, and netgen then
// compares connectivity and sizes. The first test writes its GDSII, scripts and cards itself,
// while the second takes ready designs and leaves these steps to the peer helpers. Every tool
// reads files that an earlier step left in the work folder, so the order of the steps matters.
constexpr char kMagic[] = "/usr/bin/magic";
constexpr char kNetgen[] = "/usr/bin/netgen-lvs";
constexpr char kKlayout[] = "/usr/bin/klayout";

using MagicInteropTest = testing::DeviceFlowTest;

// Both spellings of the n device, Magic's nfet and our MOS[N], become NFET; any other name becomes
// PFET.
std::string Model(const std::string& m) { return m == "nfet" || m == "MOS[N]" ? "NFET" : "PFET"; }

TEST_F(MagicInteropTest, Nand2MatchesMagicTransistorForTransistor) {
  if (!platform::FileExists(kMagic) || !platform::FileExists(kNetgen) || !platform::FileExists(kKlayout))
    GTEST_SKIP() << "magic, netgen-lvs or klayout is missing";
  WriteNand2();
  std::string out;
  ASSERT_EQ(Dump({"devices", TempPath("lay/top.prj"), "NAND2", TempPath("lay/nand2.rul")}, &out), 0) << out;
  // Ours as M cards: nodes by number, a missing terminal a name of its own, every bulk one node.
  std::map<std::string, int> counts_ours, counts_magic;
  std::ostringstream ours;
  ours << "* ours\n";
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. It skips the other driver lines, such as those starting with element=.
    if (line.rfind("device=MOS", 0) != 0) continue;
    auto f = testing::Fields(line);
    // A terminal of -1 has no node. Giving it a name from device and field, x4sd2 for sd2 of
    // device 4, keeps two open terminals from becoming one net, as a shared name would.
    auto node = [&](const char* k) { return f[k] == "-1" ? "x" + f["id"] + k : "n" + f[k]; };
    const std::string model = Model(f["device"]);
    ++counts_ours[model];
    ours << "M" << f["id"] << " " << node("sd1") << " " << node("g") << " " << node("sd2") << " BULK " << model
         << " w=" << f["w"] << "u l=" << f["l"] << "u\n";
  }
  ours << ".end\n";
  WriteTempFile("mg/ours.spice", ours.str());
  WriteTempFile("mg/mk.py", testing::Nand2GdsScript(TempPath("mg/nand2.gds")));
  ASSERT_EQ(platform::RunProcess(kKlayout, {"-b", "-r", TempPath("mg/mk.py")}, {}), 0);
  // The options have to come before the bare ext2spice, which writes the netlist. An infinite
  // capacitance threshold leaves parasitic capacitors out, and the final quit ends the batch run
  // so that the process returns.
  WriteTempFile("mg/run.tcl",
                "gds read nand2.gds\nload nand2\nextract all\next2spice hierarchy off\next2spice scale off\n"
                "ext2spice cthresh infinite\next2spice\nquit -noprompt\n");
  platform::StartOptions in_folder;
  // The scripts name their files without a folder, so both Magic and netgen have to run inside mg.
  in_folder.working_folder = TempPath("mg");
  in_folder.output_file = TempPath("mg/magic.log");
  ASSERT_EQ(platform::RunProcess(kMagic, {"-dnull", "-noconsole", "-T", "scmos", "run.tcl"}, in_folder), 0);
  // Magic's cards with the models renamed, every bulk one node, W and L only.
  std::ifstream spice(TempPath("mg/nand2.spice"));
  ASSERT_TRUE(spice) << testing::FileBytes(TempPath("mg/magic.log"));
  std::ostringstream magic;
  while (std::getline(spice, line)) {
    if (line.empty() || line[0] != 'M') continue;
    std::istringstream words(line);
    std::string name, d, g, s, b, model, w, l;
    // The fields are taken by position, W and L being the first two parameters after the model.
    // Whatever follows them on the card is dropped, and the bulk node in b is read only to step
    // over it.
    words >> name >> d >> g >> s >> b >> model >> w >> l;
    ++counts_magic[Model(model)];
    magic << name << " " << d << " " << g << " " << s << " BULK " << Model(model) << " " << w << " " << l << "\n";
  }
  WriteTempFile("mg/magic.spice", "* magic\n" + magic.str() + ".end\n");
  EXPECT_EQ(counts_ours, counts_magic) << ours.str() << magic.str();
  // Source and drain of a MOS transistor are interchangeable, and the two extractors may list them
  // in either order. Netgen has to be allowed to swap them.
  WriteTempFile("mg/setup.tcl", "permute transistors\n");
  in_folder.output_file = TempPath("mg/netgen.log");
  // Each netlist argument is a file name and a cell name in one string. The exit status isn't
  // used; the verdict is read from the report file out.
  platform::RunProcess(kNetgen, {"-batch", "lvs", "ours.spice ours.spice", "magic.spice magic.spice", "setup.tcl", "out"},
                       in_folder);
  const std::string report = testing::FileBytes(TempPath("mg/out"));
  EXPECT_NE(report.find("Netlists match"), std::string::npos) << report << ours.str() << magic.str();
  std::string lower = report;
  // The cast is needed because tolower is undefined for negative values other than EOF, which a
  // plain char can hold.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Matching connectivity doesn't rule out different sizes. Netgen reports a W or L mismatch as a
  // property error, so it is looked for separately.
  EXPECT_EQ(lower.find("property error"), std::string::npos) << report;
}

// The scmos fixtures (the inverter, the NAND gate, the ring of eleven and a 10 x 10 inverter array), our
// devices of scmos.rul against Magic's extraction of the same GDSII.
TEST_F(MagicInteropTest, TheScmosFixturesMatchMagicTransistorForTransistor) {
  if (!testing::MagicPeersPresent()) GTEST_SKIP() << "magic or netgen-lvs is missing";
  const std::string gen = TempPath("gen");
  // The array has to be generated before the loop, because the last design takes its project and
  // GDSII from this folder.
  ASSERT_EQ(platform::RunProcess(SCMOS_GENERATE_PATH, {gen, "--array", "10", "10"}, {}), 0);
  struct Design {
    std::string cell, folder;  // the folder holding the project and the GDSII
    // Two transistors per inverter give 11 * 2 = 22 for the ring and 10 * 10 * 2 = 200 for the
    // array. The fixed number also catches both extractors losing the same devices, which
    // comparing their counts would not.
    int transistors;
  } designs[] = {{"inv", SCMOS_DIR, 2}, {"nand2", SCMOS_DIR, 4}, {"ring11", SCMOS_DIR, 22}, {"invarray", gen, 200}};
  for (const Design& d : designs) {
    SCOPED_TRACE(d.cell);
    const std::string work = TempPath("w_" + d.cell);
    // The tools run on a copy under the temporary folder, so what they write doesn't land among
    // the fixtures.
    std::filesystem::copy(platform::JoinPath(d.folder, d.cell), work, std::filesystem::copy_options::recursive);
    std::filesystem::copy(platform::JoinPath(d.folder, d.cell + ".gds"), platform::JoinPath(work, d.cell + ".gds"));
    std::string out;
    ASSERT_EQ(Dump({"devices", platform::JoinPath(work, d.cell + ".prj"), d.cell, platform::JoinPath(work, "scmos.rul")},
                   &out),
              0)
        << out;
    std::map<std::string, int> ours_counts, magic_counts;
    std::string ours = "* ours\n";
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("device=MOS", 0) != 0) continue;
      auto f = testing::Fields(line);
      auto node = [&](const char* k) { return f[k] == "-1" ? "x" + f["id"] + k : "n" + f[k]; };
      ours += testing::PeerCard("M" + f["id"], node("sd1"), node("g"), node("sd2"), f["device"], "w=" + f["w"] + "u",
                                "l=" + f["l"] + "u", &ours_counts);
    }
    ours += ".end\n";
    std::string log;
    const std::string spice = testing::MagicSpice(work, d.cell + ".gds", d.cell, &log);
    ASSERT_FALSE(spice.empty()) << log;
    const std::string magic = testing::PeerCardsOf(spice, true, &magic_counts);
    EXPECT_EQ(ours_counts["NFET"] + ours_counts["PFET"], d.transistors) << out;
    EXPECT_EQ(ours_counts, magic_counts) << ours << magic;
    const std::string report = testing::NetgenReport(work, ours, magic);
    EXPECT_TRUE(testing::NetgenMatched(report)) << report << ours << magic;
  }
}

}  // namespace
}  // namespace engine
