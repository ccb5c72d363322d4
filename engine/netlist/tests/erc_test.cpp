// The ERC selections on a small net and the trapezoid output of the selected nodes.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/tests/result_fixture.h"
#include "engine/layers/verification_file.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/erc_checks.h"
#include "engine/netlist/erc_output.h"
#include "engine/netlist/tests/net_test_support.h"
#include "engine/netlist/touch_nets.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::Box;

// Each test sets up nodes 2 to 7 on layer M, labels that can join nodes, and a net file of element
// and node pairs, then runs ERC checks and looks at which nodes end up selected. The selection is
// state of the ERC module that lasts from one check to the next, so Start() has to run before the
// first check, and again or with a reset where a fresh selection is wanted. The later tests follow
// the selected nodes on through edge filtering and trapezoids to the run's error file, and feed it
// damaged input.
class ErcTest : public testing::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // Nodes 2 to 7, one box each on M.
    std::vector<testing::Outline> boxes;
    std::vector<int> tags;
    // Node n gets the box from x n * 100 to n * 100 + 50, so node 2 spans 200 to 250 and no two
    // boxes touch.
    for (int n = 2; n <= 7; ++n) boxes.push_back(Box(n * 100, 0, n * 100 + 50, 50)), tags.push_back(n);
    WriteLayer("M", boxes, tags);
    // The second node of X:P is 2, which joins node 4 to the VDD node without any shape between
    // them. A pad whose two nodes are equal, like A on 3, joins nothing.
    Pads({Pad("VDD:P", 2, 2), Pad("X:P", 4, 2), Pad("A", 3, 3)});
    // In each record the element's node comes first and the node it touches second. Element 5
    // touches 2 and 3, element 6 touches 2 and 4, which the pads make one net, and element 7
    // touches 3.
    ASSERT_TRUE(WriteNetFile("NET", {{5, 2, 0}, {5, 3, 0}, {6, 2, 0}, {6, 4, 0}, {7, 3, 0}}));
  }
  void Pads(const std::vector<TextRecord>& labels) {
    ASSERT_TRUE(WriteTextRecords("9PAD", labels.data(), int64_t(labels.size())));
  }
  static TextRecord Pad(const char* name, int node, int second) {
    TextRecord t = Label(name, 0, 0, node);
    t.second_node = second;
    return t;
  }
  void Start() {
    ASSERT_TRUE(InitErcModule());
    ASSERT_TRUE(ReadErcEdgeFile("M"));
    ASSERT_TRUE(SetErcFlags());
  }
  static std::set<int> Selected() {
    std::set<int> s;
    // The scan is wider than the nodes 2 to 7 in use, so a node selected by mistake just outside
    // them shows up too.
    for (int n = 0; n <= 10; ++n)
      if (IsErcNodeSelected(n)) s.insert(n);
    return s;
  }
  int Count(const std::string& line) const {
    int n = 0;
    // The whole log echoed so far is searched, so the count includes lines from earlier checks in
    // the same test.
    for (size_t p = Echoed().find(line); p != std::string::npos; p = Echoed().find(line, p + 1)) ++n;
    return n;
  }
};

TEST_F(ErcTest, Selections) {
  struct Case {
    const char* what;
    // The check is wrapped in a function because it may run only after Start() has prepared the
    // selection for its case.
    std::function<bool()> check;
    std::set<int> selected;
    // Null where the log line isn't compared.
    const char* line;
  };
  // In the calls, 1 is CONN and 2 is DISC, and the comparisons used are 3 for LT, 5 for EQ and 8
  // for GE. A is on node 3, so ECONNECT CONN 'A' selects the elements 5 and 7 touching it, and
  // DISC selects the remaining nodes, plain nets included. Element 6 counts one net, as 2 and 4
  // are joined, so NDCOUNT GE 2 leaves only 5. A missing net file selects nothing even for GE 0,
  // and the check still succeeds.
  const std::vector<Case> cases = {
      {"probe a power name", [] { return ErcProbe("VDD", "9PAD"); }, {2, 4}, ">> ERC CHECK : PROBE 'VDD'"},
      {"lconnect conn", [] { return ErcLconnect(1, "A", "9PAD"); }, {3}, ">> ERC CHECK : LCONNECT CONN 'A'"},
      {"lconnect disc", [] { return ErcLconnect(2, "A", "9PAD"); }, {2, 4, 5, 6, 7}, ">> ERC CHECK : LCONNECT DISC 'A'"},
      {"econnect conn", [] { return ErcEconnect("NET", 1, "A", "9PAD"); }, {5, 7},
       ">> ERC CHECK : ECONNECT BY 'NET' CONN 'A'"},
      {"econnect disc", [] { return ErcEconnect("NET", 2, "A", "9PAD"); }, {2, 3, 4, 6},
       ">> ERC CHECK : ECONNECT BY 'NET' DISC 'A'"},
      {"econnect disc of a label no net has", [] { return ErcEconnect("NET", 2, "ZZ", "9PAD"); }, {2, 3, 4, 5, 6, 7},
       nullptr},
      {"ndcount: 6 meets one net twice through virtual wiring", [] { return ErcNdcount("NET", 8, 2, "9PAD"); }, {5},
       ">> ERC CHECK : NDCOUNT BY 'NET' GE 2"},
      {"ndcount lt", [] { return ErcNdcount("NET", 3, 2, "9PAD"); }, {6, 7}, nullptr},
      {"elcount: the power net has 5 and 6, net 3 has 5 and 7", [] { return ErcElcount("NET", 8, 2, "9PAD"); }, {3, 4},
       ">> ERC CHECK : ELCOUNT BY 'NET' GE 2"},
      {"elcount eq", [] { return ErcElcount("NET", 5, 1, "9PAD"); }, {}, nullptr},
      {"a missing net file", [] { return ErcNdcount("NONE", 8, 0, "9PAD"); }, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    ASSERT_TRUE(c.check());
    EXPECT_EQ(Selected(), c.selected);
    if (c.line) {
      EXPECT_TRUE(Logged(std::string(c.line) + "\n"));
    }
  }
}

TEST_F(ErcTest, ChecksInSequenceNarrowUnlessReset) {
  Start();
  ASSERT_TRUE(ErcEconnect("NET", 1, "A", "9PAD"));
  // The first check leaves 5 and 7; VDD is touched by 5 and 6, so only 5 passes both. After the
  // reset the same check gives 5 and 6.
  ASSERT_TRUE(ErcEconnect("NET", 1, "VDD", "9PAD"));
  EXPECT_EQ(Selected(), (std::set<int>{5}));
  ASSERT_TRUE(ResetErcFlags());
  ASSERT_TRUE(ErcEconnect("NET", 1, "VDD", "9PAD"));
  EXPECT_EQ(Selected(), (std::set<int>{5, 6}));
  // Nodes outside the range are never selected.
  ClearErcNode(99);
  // Node 99 is beyond the nodes of M, so marking it has to be ignored.
  MarkErcNode(99);
  EXPECT_FALSE(IsErcNodeSelected(99));
}

TEST_F(ErcTest, ShortAndOpenPaths) {
  // A, B and b on node 3; A again on 5, unjoined; A on 6, wired to 3.
  Pads({Pad("A", 3, 3), Pad("B", 3, 3), Pad("b", 3, 3), Pad("A", 5, 5), Pad("A", 6, 3)});
  Start();
  ASSERT_TRUE(ErcShortPath("9PAD"));
  // Joined to node 3 are A, B, b and the A of node 6. Each A makes a pair with B and with b, which
  // gives four; the two A's are no short, nor are B and b, which differ only in case.
  EXPECT_EQ(Count("   MULTILAB ERROR: SHORT BETWEEN "), 4);
  EXPECT_TRUE(Logged("   MULTILAB ERROR: SHORT BETWEEN 'A' AND 'B' \n"));
  EXPECT_TRUE(Logged("   MULTILAB ERROR: SHORT BETWEEN 'B' AND 'A' \n"));
  EXPECT_EQ(Selected(), (std::set<int>{3, 6}));
  ASSERT_TRUE(ErcOpenPath("9PAD"));
  // The A on 5 is unjoined from both the A on 3 and the one on 6, hence two messages; 3 and 6 are
  // wired together and give none. The check adds node 5 to the selection left by the short check.
  EXPECT_EQ(Count("   SAMELAB ERROR: OPEN SIGNAL 'A'\n"), 2);
  EXPECT_EQ(Selected(), (std::set<int>{3, 5, 6}));
}

TEST_F(ErcTest, OutputNumbersTrapezoidsAcrossLayers) {
  WriteLayer("Q", {Box(200, 100, 300, 200)}, {2});
  Start();
  ASSERT_TRUE(ErcProbe("VDD", "9PAD"));
  ASSERT_TRUE(BeginErcOutput());
  ASSERT_TRUE(CreateErcOutputFile("OUT"));
  // Each step reads what the one before it wrote under the layer's name, and the merge appends to
  // OUT. The probe selected 2 and 4, so M gives trapezoids 1 and 2, and Q, which has only node 2,
  // gives number 3. The next free number is then 4.
  for (const char* layer : {"M", "Q"}) {
    ASSERT_TRUE(FilterErcEdgeFile(layer, 7));
    ASSERT_TRUE(GenerateTrapezoidFile(layer));
    ASSERT_TRUE(MergeTrapezoidFile(layer, "OUT"));
  }
  std::vector<TrapezoidRecord> m, out;
  ASSERT_TRUE(ReadTrapezoidFile("M", &m));
  ASSERT_TRUE(ReadTrapezoidFile("OUT", &out));
  ASSERT_EQ(m.size(), 2u);
  ASSERT_EQ(out.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(out[size_t(k)].number, k + 1);
  EXPECT_EQ(out[0].lower_x1, 200);
  EXPECT_EQ(out[0].lower_y1, 0);
  EXPECT_EQ(out[0].upper_x2, 250);
  EXPECT_EQ(out[0].upper_y2, 50);
  EXPECT_EQ(out[2].lower_y1, 100);
  EXPECT_TRUE(Logged("   FILTER THE 'Q[7]' EDGE FILE\n"));
  EXPECT_TRUE(Logged("   TRAPEZOID RANGE START TO 4\n"));
  // No pad has this label, so the selection is empty and so is each file after it. Writing errors
  // from an empty file still succeeds.
  ASSERT_TRUE(ErcProbe("NOBODY", "9PAD"));
  ASSERT_TRUE(CreateErcOutputFile("NONE"));
  ASSERT_TRUE(FilterErcEdgeFile("M", 7));
  ASSERT_TRUE(GenerateTrapezoidFile("M"));
  ASSERT_TRUE(MergeTrapezoidFile("M", "NONE"));
  ASSERT_TRUE(ReadTrapezoidFile("NONE", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(WriteErcErrors("NONE", "SUPPLY"));
}

// The output's trapezoids in the run's error file: one group, the text at the lowest corner; a sub-cell
// checked on its own repeats them per placement by CELL-ERROR-REP, still as one group.
TEST_F(ErcTest, ErrorsGoToTheErrorFilePerPlacement) {
  Run().result_dir = TempDir();
  CellRecord* top = NewCellRecord("TOP", ".", 1, 0);
  CellRecord* sub = NewCellRecord("SUB", ".", 1, 0);
  Run().top_cell = top;
  testing::WriteHistoryFixture(sub, {testing::Placement(1000, 0), testing::Placement(0, 2000, 90)});
  TrapezoidRecord t{};
  t.lower_x1 = 10.5, t.lower_y1 = 0, t.lower_x2 = 30, t.lower_y2 = 0;  // a corner rounds half away
  t.upper_x1 = 10.5, t.upper_y1 = 20, t.upper_x2 = 30, t.upper_y2 = 20;
  ASSERT_TRUE(WriteTrapezoidFile("OUT", {t}));
  struct Case {
    // In mode 2 on the sub-cell, rep 0 writes the first placement only, 1 writes both and 3 writes
    // nothing. Modes 0 and 3 keep the cell's own coordinates here.
    int mode, rep;
    const char* cell;
    std::vector<std::string> points;  // each group's ring
    // The text takes the smallest x and the smallest y over all rings of the group, so it needn't
    // be a corner of one. The turned placement maps (30, 20) to (-20, 2030), and with y 0 from the
    // first placement the text is at (-20, 0).
    std::pair<int, int> text;
  } cases[] = {
      {0, 2, "TOP", {"11,0 30,0 30,20 11,20 11,0"}, {11, 0}},
      {2, 0, "SUB", {"1011,0 1030,0 1030,20 1011,20 1011,0"}, {1011, 0}},
      {2, 1, "SUB", {"1011,0 1030,0 1030,20 1011,20 1011,0 0,2011 0,2030 -20,2030 -20,2011 0,2011"}, {-20, 0}},
      {1, 2, "SUB", {"1011,0 1030,0 1030,20 1011,20 1011,0 0,2011 0,2030 -20,2030 -20,2011 0,2011"}, {-20, 0}},
      {2, 3, "SUB", {}, {0, 0}},
      {3, 1, "SUB", {"11,0 30,0 30,20 11,20 11,0"}, {11, 0}},  // COMP is flat
  };
  for (const Case& c : cases) {
    Run().settings.check_mode = c.mode;
    CurrentRuleSettings().CellErrorRep = uint8_t(c.rep);
    CurrentDeck().RunCell = std::string(c.cell) == "TOP" ? top : sub;
    ASSERT_TRUE(StartVerificationErrorFile("ERC"));
    EXPECT_TRUE(WriteErcErrors("OUT", "FLOATING"));
    ASSERT_TRUE(FinishVerificationErrorFile("ERC"));
    // The error file is read back under its result name only after the commit, which follows
    // finishing it.
    ASSERT_TRUE(CommitResultFiles());
    const std::string bytes = testing::FileBytes(BuildResultFilePath("ERC_bin.1"));
    std::vector<formats::verification::ErrorGroup> groups;
    std::string error;
    ASSERT_TRUE(formats::verification::ReadVerificationErrorFile(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
        [&groups](const formats::verification::ErrorGroup& g) {
          groups.push_back(g);
          return true;
        },
        &error))
        << error;
    ASSERT_EQ(groups.size(), c.points.size()) << c.mode << " " << c.rep;
    for (size_t i = 0; i < groups.size(); ++i) {
      std::string points;
      for (const auto& item : groups[i].items)
        for (size_t k = 0; k + 1 < item.xy.size(); k += 2)
          points += (points.empty() ? "" : " ") + std::to_string(item.xy[k]) + "," + std::to_string(item.xy[k + 1]);
      EXPECT_EQ(points, c.points[i]) << c.mode << " " << c.rep;
      EXPECT_EQ(std::make_pair(groups[i].text_x, groups[i].text_y), c.text) << c.mode << " " << c.rep;
      EXPECT_EQ(groups[i].text, "FLOATING");
    }
  }
  EXPECT_FALSE(Run().failed);
}

TEST_F(ErcTest, ShortTrapezoidFileIsRefused) {
  ASSERT_TRUE(platform::WriteWholeFile(WorkTrpFilePath("BAD"), std::string("\x02\0\0\0", 4) + std::string(72, '\0')));
  EXPECT_FALSE(WriteErcErrors("BAD", "M"));
  EXPECT_TRUE(Run().failed);
  // Nor is a layer merged into it.
  ASSERT_TRUE(WriteTrapezoidFile("L", {TrapezoidRecord{}}));
  // L is a well-formed file, so the refusal comes from the damaged target.
  EXPECT_FALSE(MergeTrapezoidFile("L", "BAD"));
  EXPECT_TRUE(Logged("ERROR> THE 'BAD' TRAPEZOID FILE IS DAMAGED (byte 0: the count 2 disagrees with the file size 76) ..."));
}

}  // namespace
}  // namespace engine
