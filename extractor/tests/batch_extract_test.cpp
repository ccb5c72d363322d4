#include "extractor/batch_extract.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/checker_command_line.h"
#include "engine/netlist/back_annotation.h"
#include "extractor/tests/extract_fixture.h"
#include "formats/shape_files.h"
#include "platform/base/abort_flag.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"

namespace extractor {
namespace {

namespace sf = formats::shape_files;
using testing::ExtractTest;

std::string LabelledDeck(const std::string& operations = "") {
  std::string deck = engine::testing::kMosDeckHead;
  deck.insert(deck.find("*OPERATION"), "TEXT-LAYER = M1\nATTACH M1 TO M1\n");
  deck.insert(deck.find("*INPUT-LAYER"), "MODEL = MOS[N], NFET MOS[P], PFET\n");
  return deck + operations + "*END\n";
}

const char kNandNetlist[] = R"(NAND2
*******************************************************************************
**            Vantrix Station Brenmo Pro 2017 
**            Copyright (c) Orvek. All rights reserved. 
**            TIME = 12:34:56  DATE = 01/02/27 
*******************************************************************************
*'NAND2' LAYOUT CELL
*.GLOBAL VDD:P OUT GND:G
M1           GND       6       5       NFET W=4U L=2U AS=12P PS=10U AD=4P PD=2U
M2           OUT       7       5       NFET W=4U L=2U AS=12P PS=10U AD=4P PD=2U
*---------------------------------------------------
*	# OF MOSEF NFET       : 2
*---------------------------------------------------
*
M3           VDD       6     OUT       PFET W=6U L=2U AS=18P PS=12U AD=6P PD=2U
M4           VDD       7     OUT       PFET W=6U L=2U AS=18P PS=12U AD=6P PD=2U
*---------------------------------------------------
*	# OF MOSEF PFET       : 2
*---------------------------------------------------
*
)";

TEST_F(ExtractTest, TheNandGateGivesItsNetlistCoordinatesAndReports) {
  WriteProject(LabelledDeck());
  WriteTempFile("lay/models.inc", "* kept out\n%%HEADER\n.option scale=1\n\n%%other\nskipped\n%%END\n.end\n");
  ASSERT_EQ(Run({"-i", "lay/models.inc"}), engine::kRunCompleted) << Log() << Err();
  std::string expected = kNandNetlist;
  expected.insert(expected.find("*'NAND2'"), ".option scale=1\n\n");
  EXPECT_EQ(Cell("EXTRACT.1"), expected + ".end\n");
  // Without shapes the blocks hold their frames and counts only.
  EXPECT_EQ(Cell("coord.1"), "*VERSION RAR2004 FLAT\n****************************************\n"
                             "*SUBCKT TOP NAND2                      *\n****************************************\n"
                             "*M\t0\n*Q\t0\n*C\t0\n*R\t0\n*D\t0\n*B\t0\n*X\t0\n*ENDS\n");
  for (const char* file : {"ERC_bin.1", "ERC.1"}) EXPECT_TRUE(CellHas(file)) << file;
  for (const char* file : {"netshape.1", "devshape.1", "DRC_bin.1", "NETMAP.1", "coord.tmp"})
    EXPECT_FALSE(CellHas(file)) << file;
  EXPECT_NE(Log().find("*************** EXECUTION TIME ***************"), std::string::npos);
  const std::string tail = "**********************************************\n";
  EXPECT_EQ(Log().substr(Log().size() - tail.size()), tail);
  EXPECT_NE(Project("BRENMO.REP").find("-- ERROR RULES    : 0"), std::string::npos);
  EXPECT_TRUE(platform::FileExists(TempPath("lay/BRENMO.sum")));
  EXPECT_FALSE(platform::FileExists(TempPath("lay/drc.log")));
  EXPECT_NE(Log().find("COMMAND SEQUENCE"), std::string::npos);
}

TEST_F(ExtractTest, ShapeFilesReadBackWithTheCardsNumbers) {
  WriteProject(LabelledDeck());
  ASSERT_EQ(Run({"-shape"}), engine::kRunCompleted) << Log() << Err();
  EXPECT_EQ(Cell("EXTRACT.1"), kNandNetlist);
  const std::string devices = Cell("devshape.1");
  ASSERT_GE(devices.size(), 12u);
  EXPECT_EQ(devices.substr(0, 10), std::string("\x00\x01\x00\x02\x00\x00\x09\xC4\x00\x2A", 10));
  EXPECT_EQ(devices.substr(devices.size() - 2), std::string("\x00\xFF", 2));
  std::vector<sf::DeviceShapeRecord> records;
  std::string error;
  ASSERT_TRUE(sf::ReadDeviceShapeFile(devices, &records, &error)) << error;
  ASSERT_EQ(records.size(), 4u);
  const std::vector<sf::ShapePolygon> gate = {{{3000, 0}, {5000, 0}, {5000, 4000}, {3000, 4000}, {3000, 0}}};
  EXPECT_EQ(records[0].number, "1");
  EXPECT_EQ(records[0].name, "M1");
  EXPECT_EQ(records[0].model, "NFET");
  EXPECT_EQ(records[0].kind, sf::kKindTransistor);
  EXPECT_EQ(records[0].terminals.size(), 3u);  // no substrate file
  EXPECT_EQ(records[0].shapes, gate);
  EXPECT_EQ(records[0].parameters[0], (std::pair<std::string, std::string>("AS", "12P")));
  EXPECT_EQ(records[3].name, "M4");
  EXPECT_EQ(Cell("coord.1").find("*M\t4\n*Q\t0"), Cell("coord.1").find("*M"));
  EXPECT_NE(Cell("coord.1").find("M1\t\t3\t0\nM2\t\t7\t0\nM3\t\t3\t10\nM4\t\t7\t10\n*ENDS\n"), std::string::npos);

  std::vector<sf::NetShapeRecord> nets;
  ASSERT_TRUE(sf::ReadNetShapeFile(Cell("netshape.1"), &nets, &error)) << error;
  std::vector<std::string> names;
  for (const sf::NetShapeRecord& n : nets) names.push_back(n.name);
  for (const char* name : {"VDD", "GND", "OUT"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  for (const sf::NetShapeRecord& n : nets) {
    EXPECT_FALSE(n.shapes.empty()) << n.name;
    for (const sf::ShapePolygon& p : n.shapes) EXPECT_EQ(p.front(), p.back()) << n.name;
  }
  // The deck's SHAPEFILE wins over the option, either way.
  std::string deck = LabelledDeck();
  deck.insert(deck.find("*INPUT-LAYER"), "SHAPEFILE = NO\n");
  WriteProject(deck);
  std::filesystem::remove(TempPath("lay/NAND2._00/devshape.1"));
  ASSERT_EQ(Run({"-shape"}), engine::kRunCompleted) << Log();
  EXPECT_FALSE(CellHas("devshape.1"));
  EXPECT_EQ(Log().find("GENERATE NET SHAPES"), std::string::npos);
  deck.replace(deck.find("SHAPEFILE = NO"), 14, "SHAPEFILE = YES");
  WriteProject(deck);
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  EXPECT_EQ(Cell("devshape.1"), devices);
}

// The design rule checks are named and skipped; BACK-ANNOTATE-NET is the extractor's and checked.
TEST_F(ExtractTest, TheExtractorsCommandSet) {
  WriteProject(LabelledDeck("WIDTH M1 LT 1 W1\nSPACE M1 LT 1 S1\nEXT M1 LT 1 E1\nOVERLAP POLY M1 LT 1 O1\n"));
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  const std::string log = Log();
  for (const char* word : {"WIDTH", "SPACE", "EXT", "OVERLAP"}) {
    EXPECT_NE(log.find(std::string("WARNING> '") + word + "' IS PRADEX COMMAND, NOT BRENMO ...\n         '" + word +
                       "' COMMAND IS IGNORED ..."),
              std::string::npos)
        << word;
  }
  EXPECT_NE(Project("BRENMO.REP").find("-- WARNING RULES  : 0"), std::string::npos);
  EXPECT_EQ(Cell("EXTRACT.1"), kNandNetlist);

  struct Case {
    const char* statement;
    bool in_description;
    const char* message;
  } cases[] = {
      {"BACK-ANNOTATE-NET M1 BY M1", true, "'BACK-ANNOTATE-NET' COMMAND MUST BE IN THE OPERATION BLOCK ..."},
      {"BACK-ANNOTATE-NET", false, "SYNTAX ERROR : MISSING LAYER ..."},
      {"BACK-ANNOTATE-NET M1 TO M1", false, "SYNTAX ERROR : MISSING 'BY' ..."},
      {"BACK-ANNOTATE-NET M1 BY", false, "SYNTAX ERROR : MISSING LAYER ..."},
      {"BACK-ANNOTATE-NET M9 BY M1", false, "'M9' HAS NOT BEEN PREVIOUSLY DEFINED ."},
      {"BACK-ANNOTATE-NET NGATE BY M1", false, "ONLY TECHNOLOGY DEFINED LAYER IS ALLOWED."},
      {"BACK-ANNOTATE-NET POLY BY NGATE", false, "'NGATE' DOESN'T HAVE NODAL INFORMATION ."},
      {"BACK-ANNOTATE-NET CONT BY M1\nBACK-ANNOTATE-NET CONT BY POLY", false,
       "LAYER 'CONT' IS MULTIPLY BACK-ANNOATED IN BACK-ANNOTATE-NET ..."},
  };
  for (const Case& c : cases) {
    std::string deck = LabelledDeck(c.in_description ? "" : std::string(c.statement) + "\n");
    if (c.in_description) deck.insert(deck.find("*INPUT-LAYER"), std::string(c.statement) + "\n");
    WriteProject(deck);
    EXPECT_EQ(Run(), engine::kRunDeckErrors) << c.statement;
    EXPECT_NE(Log().find(c.message), std::string::npos) << c.statement << "\n" << Log();
    EXPECT_NE(Log().find("THERE ARE ERROR(S) IN RULE FILE."), std::string::npos) << c.statement;
  }
}

// Two statements: the later one's pair is annotated first. The map holds, per net, its names and the ids of
// the shapes touching it, ascending and once each.
TEST_F(ExtractTest, TheNetMapOfBackAnnotation) {
  WriteProject(LabelledDeck("BACK-ANNOTATE-NET M1 BY M1\nBACK-ANNOTATE-NET POLY BY POLY\n"));
  ASSERT_EQ(Run(), engine::kRunCompleted) << Log();
  const std::string log = Log();
  const size_t poly = log.find(">> BACK-ANNOATATE NET '9BAKPOLY' FROM 'POLY' ...");
  const size_t m1 = log.find(">> BACK-ANNOATATE NET '9BAKM1' FROM 'M1' ...");
  ASSERT_NE(poly, std::string::npos) << log;
  ASSERT_NE(m1, std::string::npos);
  EXPECT_LT(poly, m1);
  std::vector<engine::NetMapEntry> map;
  std::string error;
  ASSERT_TRUE(engine::DecodeNetMap(Cell("NETMAP.1"), &map, &error)) << error;
  std::map<std::string, size_t> ids_by_name;
  for (const engine::NetMapEntry& e : map) {
    ASSERT_EQ(e.names.size(), 1u);
    EXPECT_TRUE(std::is_sorted(e.ids.begin(), e.ids.end()));
    EXPECT_EQ(std::adjacent_find(e.ids.begin(), e.ids.end()), e.ids.end());
    ids_by_name[e.names[0]] = e.ids.size();
  }
  // Each gate's poly, and the three M1 nets with their shapes.
  EXPECT_EQ(map.size(), 5u) << log;
  EXPECT_EQ(ids_by_name["VDD:P"], 3u);
  EXPECT_EQ(ids_by_name["GND:G"], 1u);
  EXPECT_EQ(ids_by_name["OUT"], 3u);
}

TEST_F(ExtractTest, TheNetlistIsCopiedToTheOutputPathAfterTheCommit) {
  WriteProject(LabelledDeck());
  ASSERT_EQ(Run({"-o", "out/copy.spc"}), engine::kRunNotStarted);  // its folder must exist
  EXPECT_NE(Err().find("can't find"), std::string::npos);
  EXPECT_FALSE(CellHas("EXTRACT.1"));
  std::filesystem::create_directories(TempPath("lay/out"));
  ASSERT_EQ(Run({"-o", "out/copy.spc"}), engine::kRunCompleted) << Log();
  EXPECT_EQ(Project("out/copy.spc"), kNandNetlist);
  // The netlist itself is no copy, a name merely ending like it is one.
  ASSERT_EQ(Run({"-o", "NAND2._00/extract.1"}), engine::kRunCompleted) << Log();
  EXPECT_EQ(Cell("EXTRACT.1"), kNandNetlist);
  ASSERT_EQ(Run({"-o", "myextract.1"}), engine::kRunCompleted) << Log();
  EXPECT_EQ(Project("myextract.1"), kNandNetlist);
  // An existing output is replaced under -ok and refused under -ok -autorun.
  WriteTempFile("lay/out/copy.spc", "old");
  ASSERT_EQ(Run({"-o", "out/copy.spc", "-autorun"}), engine::kRunNotStarted);
  EXPECT_EQ(Project("out/copy.spc"), "old");
  ASSERT_EQ(Run({"-o", "out/copy.spc"}), engine::kRunCompleted);
  EXPECT_EQ(Project("out/copy.spc"), kNandNetlist);
}

// A net region with a hole is one polygon whose ring runs into the hole along a bridge and back; a net
// with labels of two names (and a third differing from one only in case) has one record per name, each
// with the whole geometry.
TEST_F(ExtractTest, ANetsHoleAndItsNamesInTheNetShapeFile) {
  auto cell = engine::testing::Nand2Layers();
  for (auto& [layer, elements] : cell) {
    if (layer != "M1") continue;
    using engine::testing::CellBox;
    using engine::testing::CellText;
    elements.insert(elements.end(),
                    {CellBox(20000, 0, 30000, 2000), CellBox(20000, 8000, 30000, 10000), CellBox(20000, 2000, 22000, 8000),
                     CellBox(28000, 2000, 30000, 8000), CellText(21000, 5000, "P"), CellText(29000, 5000, "Q"),
                     CellText(25000, 1000, "p")});
  }
  WriteProject(LabelledDeck(), cell);
  ASSERT_EQ(Run({"-shape"}), engine::kRunCompleted) << Log();
  std::vector<sf::NetShapeRecord> nets;
  std::string error;
  ASSERT_TRUE(sf::ReadNetShapeFile(Cell("netshape.1"), &nets, &error)) << error;
  std::vector<const sf::NetShapeRecord*> ring;
  for (const sf::NetShapeRecord& n : nets)
    if (n.name == "P" || n.name == "Q" || n.name == "p") ring.push_back(&n);
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(ring[0]->node, ring[1]->node);
  EXPECT_NE(ring[0]->name, ring[1]->name);
  EXPECT_EQ(ring[0]->shapes, ring[1]->shapes);
  ASSERT_EQ(ring[0]->shapes.size(), 1u);
  const sf::ShapePolygon& p = ring[0]->shapes[0];
  EXPECT_EQ(p.front(), p.back());
  // Both boundaries' corners are on the one ring, and the bridge's foot on the outer boundary is passed
  // twice, on the way into the hole and back.
  for (const sf::ShapePoint corner : {sf::ShapePoint{20000, 0}, sf::ShapePoint{30000, 10000}, sf::ShapePoint{22000, 2000},
                                      sf::ShapePoint{28000, 8000}})
    EXPECT_NE(std::find(p.begin(), p.end(), corner), p.end()) << corner.x << "," << corner.y;
  int repeated = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    for (size_t j = i + 1; j + 1 < p.size(); ++j) repeated += p[i] == p[j];
  std::string pts;
  for (auto q : p) pts += std::to_string(q.x) + "," + std::to_string(q.y) + " ";
  EXPECT_EQ(repeated, 1) << pts;
  EXPECT_NE(std::find(p.begin(), p.end(), sf::ShapePoint{22000, 0}), p.end()) << pts;
}

// A run that fails or is aborted leaves every result file of the previous run as it was: the netlist, the
// coordinate file, both shape files, the net map and the error file with its report.
TEST_F(ExtractTest, AFailedOrAbortedRunKeepsThePreviousFiles) {
  const std::string deck = LabelledDeck("BACK-ANNOTATE-NET M1 BY M1\n");
  WriteProject(deck);
  ASSERT_EQ(Run({"-shape"}), engine::kRunCompleted) << Log();
  const char* const kFiles[] = {"EXTRACT.1", "coord.1", "netshape.1", "devshape.1", "NETMAP.1", "ERC_bin.1", "ERC.1"};
  std::map<std::string, std::string> before;
  for (const char* file : kFiles) {
    before[file] = Cell(file);
    EXPECT_FALSE(before[file].empty()) << file;
  }
  auto unchanged = [&](const char* what) {
    for (const char* file : kFiles) EXPECT_EQ(Cell(file), before[file]) << what << " " << file;
  };
  // A netlist or a shape file that cannot be written: the disk takes none of its bytes (each is written
  // in one block at its end, so its size names it).
  for (const char* file : {"EXTRACT.1", "devshape.1"}) {
    const size_t size = before[file].size();
    platform::SetWriteFaultHook([size](uint64_t, size_t n) { return n == size ? size_t(0) : n; });
    EXPECT_EQ(Run({"-shape"}), engine::kRunFailed) << file;
    platform::SetWriteFaultHook({});
    EXPECT_NE(Log().find("ERROR> CANNOT WRITE THE '"), std::string::npos) << Log();
    unchanged(file);
  }
  // A step that fails: the cell's layout is damaged.
  const std::string layout = ReadFileBytes(TempPath("lay/NAND2._00/layout.1"));
  WriteTempFile("lay/NAND2._00/layout.1", layout.substr(0, layout.size() / 2));
  EXPECT_EQ(Run({"-shape"}), engine::kRunFailed) << Log();
  unchanged("damaged layout");
  WriteTempFile("lay/NAND2._00/layout.1", layout);
  // An abort at the first pump.
  engine::CRunSetup abort_at_start;
  abort_at_start.time_of_day = [] {
    platform::RequestAbort();
    return std::string("12:34:56");
  };
  EXPECT_EQ(Run({"-shape"}, abort_at_start), engine::kRunAborted);
  unchanged("abort");
  // An unwritable shape file where there was none before.
  for (const char* file : {"netshape.1", "devshape.1"}) std::filesystem::remove(TempPath(std::string("lay/NAND2._00/") + file));
  std::filesystem::create_directories(TempPath("lay/NAND2._00/devshape.1"));
  EXPECT_EQ(Run({"-shape"}), engine::kRunFailed);
  EXPECT_NE(Log().find("ERROR> CAN'T CREATE DEVICE SHAPE FILE 'devshape.1'"), std::string::npos);
  EXPECT_FALSE(CellHas("netshape.1"));
  EXPECT_EQ(Cell("EXTRACT.1"), before["EXTRACT.1"]);
}

TEST(ExtractorCommandLineTest, TheExtractorsSwitches) {
  struct Case {
    std::vector<std::string> args;
    std::string project, cell, rule, include, output;
    int shapes, passive, close, run;
  } cases[] = {
      {{"-autorun", "-p", "a.prj", "-s", "top", "-shape"}, "a.prj", "top", "", "", "", 1, 0, 0, 1},
      {{"-P", "a.prj", "-S", "top", "-R", "x.rul", "-I", "m.inc", "-O", "o.spc"}, "a.prj", "top", "x.rul", "m.inc",
       "o.spc", 0, 0, 0, 0},
      {{"-r", "a.rul", "-r", "b.rul"}, "", "", "b.rul", "", "", 0, 0, 0, 0},  // the second wins
      {{"-p", "-ok", "p.prj"}, "p.prj", "", "", "", "", 0, 0, 1, 1},          // -ok leaves the value pending
      {{"-p", "-x", "p.prj"}, "", "", "", "", "", 0, 0, 0, 0},                // another switch cancels it
      {{"-shape", "cell"}, "", "", "", "", "", 1, 0, 0, 0},                   // -shape takes no value
      {{"-s", "-model", "cell"}, "", "", "", "", "", 0, 1, 0, 0},             // nor does -model
      {{"-passive", "-p"}, "", "", "", "", "", 0, 1, 0, 0},                   // -p last: no project
      {{"-p", "/home/u/p.prj"}, "/home/u/p.prj", "", "", "", "", 0, 0, 0, 0},  // an absolute path stays a path
      {{"-embedding", "-p", "e.prj"}, "e.prj", "", "", "", "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    engine::CUserCommandLineInfo info(true);
    info.ParseArguments(c.args);
    const std::string what = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(info.project_path, c.project) << what;
    EXPECT_EQ(info.cell_name, c.cell) << what;
    EXPECT_EQ(info.rule_path, c.rule) << what;
    EXPECT_EQ(info.include_path, c.include) << what;
    EXPECT_EQ(info.output_path, c.output) << what;
    EXPECT_EQ(info.shapes, c.shapes) << what;
    EXPECT_EQ(info.passive_models, c.passive) << what;
    EXPECT_EQ(info.close_after_run, c.close) << what;
    EXPECT_EQ(info.run_at_start, c.run) << what;
  }
  // The checker knows none of them.
  engine::CUserCommandLineInfo checker;
  checker.ParseArguments({"-shape", "-i", "m.inc", "-o", "x"});
  EXPECT_EQ(checker.include_path, "");
  EXPECT_EQ(checker.shapes, 0);
}

}  // namespace
}  // namespace extractor
