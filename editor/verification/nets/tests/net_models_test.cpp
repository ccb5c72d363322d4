// The Netlist Viewer's and the Net Navigator's models over shape files and netlists written here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/verification/nets/navigator_model.h"
#include "editor/verification/nets/netlist_model.h"
#include "editor/verification/nets/shape_file_reader.h"
#include "formats/shape_files.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

namespace sf = formats::shape_files;

// The shape is one closed square of 10 by 10 with its lower left corner at (x, 0), so a record's
// box tells which net it came from. The number text is "1" in each record; the tests tell nets
// apart by node, name and x.
sf::NetShapeRecord Net(const std::string& name, int32_t node, int32_t x) {
  sf::NetShapeRecord r;
  r.number = "1";
  r.name = name;
  r.node = node;
  r.shapes = {{{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}, {x, 0}}};
  return r;
}

// Terminals are node numbers and must exist among the nets of the device's own cell, the part
// after the colon in its name. Devices share one 5 by 5 square at the origin, so their boxes do
// not tell them apart.
sf::DeviceShapeRecord Device(const std::string& name, const std::string& model, std::vector<int32_t> terminals,
                             std::vector<std::pair<std::string, std::string>> parameters = {}) {
  sf::DeviceShapeRecord r;
  r.number = "1";
  r.name = name;
  r.model = model;
  r.terminals = std::move(terminals);
  r.parameters = std::move(parameters);
  r.shapes = {{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}};
  return r;
}

class NetModelsTest : public platform::testing::TempDirTest {
 protected:
  // The cell file is written before any result file, because the reader refuses results older than
  // "layout.1".
  void SetUp() override {
    TempDirTest::SetUp();
    folder_ = TempPath("lay/top._00");
    WriteTempFile("lay/top._00/layout.1", "cell");
  }
  void Nets(const std::vector<sf::NetShapeRecord>& nets) {
    std::string bytes;
    sf::PutFileHeader(&bytes);
    for (const auto& n : nets) sf::PutNetRecord(&bytes, n);
    sf::PutFileEnd(&bytes);
    WriteTempFile("lay/top._00/netshape.1", bytes);
  }
  // A second call in one test replaces the file, which lets a test swap the devices while the nets
  // stay as they are.
  void Devices(const std::vector<sf::DeviceShapeRecord>& devices) {
    std::string bytes;
    sf::PutFileHeader(&bytes);
    for (const auto& d : devices) sf::PutDeviceRecord(&bytes, d);
    sf::PutFileEnd(&bytes);
    WriteTempFile("lay/top._00/devshape.1", bytes);
  }
  // A hierarchical extraction: the top cell with VDD (1), GND (2) and OUT (3), cell inv with its own
  // node numbers 1 (A) and 2 (Z).
  void Extraction() {
    Nets({Net("VDD", 1, 0), Net("GND", 2, 100), Net("OUT", 3, 200), Net("A:inv", 1, 300), Net("Z:inv", 2, 400)});
    // Terminals {3, 1, 1, 1} stand for OUT VDD VDD VDD. The lower-case m20 gives the searches a
    // name that matches "M*" only without regard to case.
    Devices({Device("M1", "PMOS", {3, 1, 1, 1}, {{"AS", "1P"}}), Device("M2", "NMOS", {3, 2, 2}),
             Device("R1", "RES", {1, 3}, {{"VALUE", "100"}}), Device("m20", "NMOS", {2, 3, 2}),
             Device("M1:inv", "NMOS", {2, 1, 2})});
    // Two cards are named M1, and the one of cell inv comes first, so a join by bare name would
    // give the top M1 the wrong W and L. R1's card has no W or L at all.
    WriteTempFile("lay/top._00/EXTRACT.1",
                  "* netlist\n.SUBCKT inv A Z\nM1 Z A Z Z NMOS W=9U L=1U\n.ENDS\n"
                  "M1 OUT VDD VDD VDD PMOS W=2U L=0.5U AS=1P\nM2 OUT GND GND NMOS W=1U L=0.5U $LDD\n"
                  "R1 VDD OUT 100\nm20 GND OUT GND NMOS W=3U L=2U\n");
  }
  std::string folder_;
  // Records the message boxes, so that a test can check both the text of a refusal and that
  // another refusal showed none.
  platform::ScriptedPrompts prompts_;
  ShapeFileReader reader_;
};

TEST_F(NetModelsTest, TheViewerJoinsNetsDevicesAndCardsWithinEachCell) {
  Extraction();
  CNetlistModel model;
  ASSERT_TRUE(model.Load(folder_, &reader_));
  const DeviceList& d = *model.Devices();
  // A row joins three files: the name and model come from the device record, the four terminals
  // from the nets of nodes 3, 1, 1, 1, and W and L from the netlist card, as the record itself
  // carries only AS.
  EXPECT_EQ(model.RowTexts(0), (std::vector<std::string>{"M1", "OUT", "VDD", "VDD", "VDD", "PMOS", "", "2U", "0.5U",
                                                         "", ""}));
  EXPECT_EQ(d[1].w, "");  // its card carries "$LDD"
  // A card without W= and L= leaves the bare unit "U", unlike the "$LDD" card above, whose width
  // stays empty.
  EXPECT_EQ(d[2].w, "U");
  EXPECT_EQ(d[2].l, "U");
  EXPECT_EQ(d[3].w, "3U");
  // Node 1 of cell inv is A, not VDD; its card is the one inside ".SUBCKT inv".
  std::vector<std::string> names;
  for (size_t t = 0; t < size_t(d[4].TerminalCount()); ++t) names.emplace_back(model.TerminalName(d[4], t));
  EXPECT_EQ(names, (std::vector<std::string>{"Z:inv", "A:inv", "Z:inv"}));
  EXPECT_EQ(d[4].w, "9U");
  // The first argument is the column clicked: 0 looks up a device by name, while the terminal
  // columns look up a net. A device's record carries no name, which the check for has_value relies
  // on.
  const NetRecord* m2 = model.Lookup(0, "M2");
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(model.Lookup(0, "M2"), m2);  // one record a device while the results last
  EXPECT_FALSE(m2->name.has_value());
  EXPECT_EQ(m2->box, (Rect{0, 0, 5, 5}));
  EXPECT_EQ(m2->CopyPolygons(), (std::vector<std::vector<Point>>{{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}}));
  const NetRecord* gnd = model.Lookup(1, "GND");
  ASSERT_NE(gnd, nullptr);
  // Columns 1 and 4 are both terminal columns, so the same net gives the same record, not a second
  // copy.
  EXPECT_EQ(model.Lookup(4, "GND"), gnd);
  EXPECT_EQ(gnd->Name(), "GND");
  // The number is the net's node, 2, and not the "1" that the file record has as its number text.
  EXPECT_EQ(gnd->number, 2);
  EXPECT_EQ(gnd->box, (Rect{100, 0, 110, 10}));
  EXPECT_EQ(gnd->CopyPolygons(), (std::vector<std::vector<Point>>{{{100, 0}, {110, 0}, {110, 10}, {100, 10}, {100, 0}}}));
  EXPECT_EQ(model.Lookup(5, "NMOS"), nullptr);  // the Model column does nothing
  EXPECT_EQ(model.Lookup(1, "NOPE"), nullptr);
}

// Node numbers far apart or below zero are found as well as the extractor's dense ones, and in both the
// first net of a (cell, node) names it.
TEST_F(NetModelsTest, TheViewerNamesTerminalsOfSparseAndDenseNodes) {
  // The top cell's nodes run from -3 to 5000000, the sparse case, while cell sub has the single
  // node 7. C and F share node -3, D and E share node 7, and the rows below must show C and D.
  Nets({Net("A", 1, 0), Net("B", 5000000, 100), Net("C", -3, 200), Net("F", -3, 300), Net("D:sub", 7, 400),
        Net("E:sub", 7, 500)});
  Devices({Device("M1", "NMOS", {5000000, -3, 1}), Device("M2:sub", "NMOS", {7})});
  WriteTempFile("lay/top._00/EXTRACT.1", "M1 B C A NMOS W=1U L=1U\n");
  CNetlistModel model;
  ASSERT_TRUE(model.Load(folder_, &reader_));
  EXPECT_EQ(model.RowTexts(0), (std::vector<std::string>{"M1", "B", "C", "A", "", "NMOS", "", "1U", "1U", "", ""}));
  // The netlist has no card for this device. Load still succeeds and leaves W and L empty.
  EXPECT_EQ(model.RowTexts(1), (std::vector<std::string>{"M2:sub", "D:sub", "", "", "", "NMOS", "", "", "", "", ""}));
  // A node past a dense cell's last one has no net.
  Devices({Device("M1", "NMOS", {5000000, -3, 1}), Device("M2:sub", "NMOS", {8})});
  // One terminal without a net fails the whole Load; the row is not shown with a blank terminal.
  EXPECT_FALSE(model.Load(folder_, &reader_));
}

// The netlist is read in blocks of 1 MiB: a card cut by a block's end, a line longer than a block and a
// last card without its line end are all read.
TEST_F(NetModelsTest, TheViewerReadsCardsAcrossTheNetlistsBlocks) {
  Nets({Net("A", 1, 0), Net("B", 2, 100)});
  Devices({Device("M1", "NMOS", {1, 2}), Device("M2", "NMOS", {2, 1}), Device("R3", "RES", {1, 2})});
  // The first comment and its line end take 1048568 bytes, so M1's card starts 8 bytes before the
  // first block's end and is cut after "M1 A B N". The second comment is over 3 MiB long, M2's
  // card ends in CR LF, and R3's has no line end.
  WriteTempFile("lay/top._00/EXTRACT.1", "*" + std::string((1 << 20) - 10, 'x') + "\nM1 A B NMOS W=7U L=3U\n*" +
                                             std::string(3 << 20, 'y') + "\nM2 B A NMOS W=5U L=2U\r\nR3 A B 10");
  CNetlistModel model;
  ASSERT_TRUE(model.Load(folder_, &reader_));
  const DeviceList& d = *model.Devices();
  EXPECT_EQ(d[0].w, "7U");
  EXPECT_EQ(d[0].l, "3U");
  EXPECT_EQ(d[1].w, "5U");
  // The carriage return before the line end must not become part of the last value.
  EXPECT_EQ(d[1].l, "2U");
  EXPECT_EQ(d[2].w, "U");
  EXPECT_EQ(d[2].l, "U");
}

TEST_F(NetModelsTest, TheViewerSearches) {
  Extraction();
  CNetlistModel model;
  NetlistViewerOptions o;
  // An empty text finds nothing and gives -1, not a count of 0; with display_all set, further
  // down, the same text gives all five devices.
  EXPECT_EQ(model.Find("", o, folder_, &reader_), -1);
  o.select_mode = 1;
  EXPECT_EQ(model.Find("VDD", o, folder_, &reader_), 2);  // M1 and R1 (loaded on the way)
  o.select_mode = 0;
  // The search now runs over the previous result, M1 and R1, so M2 and m20 cannot come back
  // although their names hold an "M".
  o.find_in_results = true;
  EXPECT_EQ(model.Find("M", o, folder_, &reader_), 1);  // M1 only: M2 was not found before
  EXPECT_EQ(model.FoundDevices(), std::vector<size_t>{0});
  o.find_in_results = false;
  o.regular = true;
  EXPECT_EQ(model.Find("M*", o, folder_, &reader_), 4);  // M1, M2, m20, M1:inv
  // A wildcard pattern must cover the whole name, so "?1" does not take M1:inv.
  EXPECT_EQ(model.Find("?1", o, folder_, &reader_), 2);  // M1, R1; not M11-like names
  o.display_all = true;
  EXPECT_EQ(model.Find("", o, folder_, &reader_), 5);
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } const cases[] = {{"M1", "M*", true}, {"m20", "M*", true}, {"M1", "?1", true}, {"M11", "?1", false},
                     {"", "*", true},    {"", "**", true},    {"", "?", false},   {"", "a*", false}};
  for (const Case& c : cases)
    EXPECT_EQ(CNetlistModel::MatchText(c.text, c.pattern, {false, true}), c.match) << c.text << " " << c.pattern;
  // Without flags the text is sought anywhere and without regard to case. The first flag asks for
  // the whole text, so "vdd" no longer finds "vdd2".
  EXPECT_TRUE(CNetlistModel::MatchText("vdd2", "DD", {}));
  EXPECT_FALSE(CNetlistModel::MatchText("vdd2", "vdd", {true, false}));
}

TEST_F(NetModelsTest, TheViewerRefusesStaleNetlistsAndTerminalsWithoutNets) {
  Extraction();
  // Times are set by hand so that the result does not hang on the clock. The shape files equal
  // "layout.1" and count as current, which leaves the netlist as the one stale file.
  platform::SetFileTime(platform::JoinPath(folder_, "layout.1"), 2000000000000000000);
  platform::SetFileTime(platform::JoinPath(folder_, "netshape.1"), 2000000000000000000);
  platform::SetFileTime(platform::JoinPath(folder_, "devshape.1"), 2000000000000000000);
  platform::SetFileTime(platform::JoinPath(folder_, "EXTRACT.1"), 1999999999000000000);
  CNetlistModel model;
  EXPECT_FALSE(model.Load(folder_, &reader_));
  ASSERT_EQ(prompts_.Calls().size(), 1u);
  EXPECT_EQ(prompts_.Calls()[0].text, "Cannot read extract file.");
  platform::SetFileTime(platform::JoinPath(folder_, "EXTRACT.1"), 2000000000000000000);
  EXPECT_TRUE(model.Load(folder_, &reader_));
  Devices({Device("M1", "PMOS", {3, 9})});
  // Rewriting the file changed its time. It is made equal to "layout.1" again, since a stale
  // device file would be refused with a message before the missing node 9 could be.
  platform::SetFileTime(platform::JoinPath(folder_, "devshape.1"), 2000000000000000000);
  EXPECT_FALSE(model.Load(folder_, &reader_));
  EXPECT_EQ(prompts_.Calls().size(), 1u);  // silently
}

// The rows come in the order of the Net ID texts, whatever the numbers' signs and lengths.
TEST_F(NetModelsTest, TheNavigatorOrdersRowsByTheTextOfTheirNetIds) {
  // Node 1 occurs twice and both ends of the 32-bit range are present, to try ties, signs and the
  // longest texts.
  const std::vector<int32_t> nodes = {10, 1, 100, 2, 0, -1, -12, -5, 2147483647, INT32_MIN, 9, 19, 1, 1000000000, 21};
  std::vector<sf::NetShapeRecord> nets;
  for (size_t i = 0; i < nodes.size(); ++i) nets.push_back(Net("n" + std::to_string(i), nodes[i], int32_t(i) * 10));
  Nets(nets);
  CNavigatorModel model;
  ASSERT_TRUE(model.Find(folder_, "*", NavigatorOptions{}, &reader_));
  std::vector<std::pair<std::string, std::string>> expected, got;
  for (size_t i = 0; i < nodes.size(); ++i) expected.push_back({std::to_string(nodes[i]), "n" + std::to_string(i)});
  // The sort is stable and compares the ids alone, so n1 stays before n12 for node 1. As text,
  // "-12" comes before "-5", and "100" before "19" and "2".
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const NavigatorRow& r : model.Rows()) got.push_back({r.id, r.name});
  EXPECT_EQ(got, expected);
}

TEST_F(NetModelsTest, TheNavigatorFindsNetsWithTheirSchematicNames) {
  Nets({Net("VDD", 10, 0), Net("OUT:inv1", 2, 100), Net("vdd2", 7, 200), Net("N7", 7, 300), Net("GND", 3, 400)});
  // Schematic names stand on the left and layout names on the right. The blank line ends the node
  // list, so the GND under DEVICES must not give the net GND a schematic name.
  WriteTempFile("lay/top._00/match.1",
                "LVS report\r\nSCHMATIC NODE NAME      LAYOUT NODE NAME \r\nout                   OUT\r\n"
                "vdd_s                 VDD\r\n\r\nDEVICES\r\nx                     GND\r\n");
  CNavigatorModel model;
  NavigatorOptions o;
  ASSERT_TRUE(model.Find(folder_, "*", o, &reader_));
  std::vector<std::string> ids, names, schematics;
  for (const NavigatorRow& r : model.Rows()) {
    ids.push_back(r.id);
    names.push_back(r.name);
    schematics.push_back(r.schematic);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"10", "2", "3", "7", "7"}));  // by the text
  // The ":inv1" is cut from the name shown, and OUT then finds its line in the match file. The two
  // nets of node 7 keep their file order.
  EXPECT_EQ(names, (std::vector<std::string>{"VDD", "OUT", "GND", "vdd2", "N7"}));
  EXPECT_EQ(schematics, (std::vector<std::string>{"vdd_s", "out", "", "", ""}));
  model.SortBy(0);
  EXPECT_EQ(model.Rows().front().id, "10");
  EXPECT_EQ(model.Rows().back().id, "2");  // by number, descending first
  // Sorting by the same column again turns the order round.
  model.SortBy(0);
  EXPECT_EQ(model.Rows().front().id, "2");
  Rect box;
  EXPECT_FALSE(model.View(&box));  // nothing checked
  model.SetChecked(2, true);       // one of the two rows of node 7 (ascending: 2 3 7 7 10)
  // Checking row 2 also checks row 3, because both rows have node 7.
  EXPECT_TRUE(model.Rows()[3].checked);
  // The squares at x 200 and x 300 join into one box from 200 to 310. ClearMarks then returns that
  // same box, the area that was marked.
  ASSERT_TRUE(model.View(&box));
  EXPECT_EQ(box, (Rect{200, 0, 310, 10}));  // both records of node 7
  EXPECT_EQ(model.ClearMarks(), box);
  EXPECT_FALSE(model.Find(folder_, "", o, &reader_));
  // Case is ignored by default, so VDD and vdd2 both match; with match_case only vdd2 is left.
  ASSERT_TRUE(model.Find(folder_, "vdd*", o, &reader_));
  EXPECT_EQ(model.Rows().size(), 2u);
  o.match_case = true;
  ASSERT_TRUE(model.Find(folder_, "vdd*", o, &reader_));
  EXPECT_EQ(model.Rows().size(), 1u);
}

TEST_F(NetModelsTest, AMatchFileWithoutItsHeadingGivesNoSchematicNames) {
  // The line is well formed, but lines count only after the heading. A missing file gives the same
  // empty result.
  const std::string path = WriteTempFile("match.1", "out                   OUT\n");
  EXPECT_TRUE(ReadMatchFile(path).empty());
  EXPECT_TRUE(ReadMatchFile(TempPath("missing")).empty());
  const NavigatorOptions whole{true, false, false};
  EXPECT_TRUE(CNavigatorNameTest(whole).MatchText("VDD", "vdd"));
  EXPECT_FALSE(CNavigatorNameTest(whole).MatchText("VDD2", "vdd"));
}

}  // namespace
