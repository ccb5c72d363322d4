// The error writers: the exact bytes of the verification error file, the replay of a checked sub-cell's
// errors per placement under each CELL-ERROR-REP, the polygon errors through the error temporary, the
// occurrence walk, and the refusal of damaged histories.

#include "engine/layers/check_errors.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/tests/result_fixture.h"

namespace engine {
namespace {

using testing::FileBytes;
using testing::Placement;
using testing::WriteHistoryFixture;

// Turns each byte into two hex digits and a space, three characters, and b has a fourth for the
// terminator. The loop variable is unsigned because a signed char would pass a byte such as F0 as
// a negative int, which prints as eight digits.
std::string Hex(const std::string& bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

class CheckErrorsTest : public testing::ResultTest {};

TEST_F(CheckErrorsTest, TheErrorFileHoldsExactlyWhatIsWritten) {
  Open();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Hex(FileBytes(ErrorFilePath())), "00 40 00 41");

  Open();
  EXPECT_EQ(WriteCheckEdgeError(5, 6, 5, 6, "P"), 1);  // a point error: two equal points
  BeginErrorGroup();
  // The two edges are given left to right, (0,0)-(10,0) and (0,5)-(10,5), but the file holds a
  // closed ring of five points: the second edge is walked backwards, giving 0,0 10,0 10,5 0,5 0,0.
  // Taking the ends in argument order would make the outline cross itself.
  WriteErrorPolygon(0, 0, 10, 0, 0, 5, 10, 5);
  WriteErrorText(0, 0, "");  // no text item, still counted
  EndErrorGroup();
  ASSERT_TRUE(Finish());
  // Numbers are stored high byte first. In the first group 00 44 is followed by a count of 2 and
  // the point (5, 6) twice; 00 46 is followed by the text's position, again (5, 6), and a length
  // of 2 for the letter P and one zero byte. The second group has no 00 46, since the empty text
  // writes nothing.
  EXPECT_EQ(Hex(FileBytes(ErrorFilePath())),
            "00 40 "
            "00 42 00 44 00 00 00 02 00 00 00 05 00 00 00 06 00 00 00 05 00 00 00 06 "
            "00 46 00 00 00 05 00 00 00 06 00 00 00 02 50 00 00 43 "
            "00 42 00 45 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 0A 00 00 00 00 00 00 00 0A 00 00 00 05 "
            "00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00 00 43 "
            "00 41");
  EXPECT_EQ(Run().display_count, 2);
}

TEST_F(CheckErrorsTest, SubCellErrorsAreRepeatedPerPlacement) {
  // Worked for the edge's first point (10, 20): the first placement adds 1000 to x and gives
  // 1010,20; the second turns it by 90 degrees to (-20, 10) and then shifts it to -20,2010; the
  // third negates y and then shifts it to -490,-520. Shifting before turning would give other
  // points.
  WriteHistoryFixture(sub_, {Placement(1000, 0), Placement(0, 2000, 90), Placement(-500, -500, 0, -1)});
  struct Case {
    // With 0 only the first placement is written, with 1 all placements share one group, and with
    // 2 each placement has a group of its own.
    int rep;
    std::vector<std::string> groups;  // points of each group
    std::vector<std::pair<int, int>> anchors;
  } cases[] = {
      {0, {"1010,20 1030,20"}, {{1010, 20}}},
      {1, {"1010,20 1030,20 -20,2010 -20,2030 -490,-520 -470,-520"}, {{1010, 20}}},
      {2, {"1010,20 1030,20", "-20,2010 -20,2030", "-490,-520 -470,-520"}, {{1010, 20}, {-20, 2010}, {-490, -520}}},
  };
  for (const Case& c : cases) {
    CheckSubCell(2, c.rep);
    // Placements kept from the round before are dropped, so that this round has to take them from
    // the history file.
    ForgetKeptPlacements();
    Open();
    EXPECT_EQ(WriteCheckEdgeError(10, 20, 30, 20, "E"), int32_t(c.groups.size())) << c.rep;
    ASSERT_TRUE(Finish());
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), c.groups.size()) << c.rep;
    for (size_t i = 0; i < groups.size(); ++i) {
      EXPECT_EQ(Points(groups[i]), c.groups[i]) << c.rep;
      EXPECT_EQ(std::make_pair(groups[i].text_x, groups[i].text_y), c.anchors[i]) << c.rep;
    }
    // One report line per edge written.
    EXPECT_EQ(ReportTotalEdges(), c.rep == 0 ? 1 : 3);
  }
}

// Runs each repeat setting against a history with no placements and against no history file at
// all. Either way there is nowhere to repeat an error, and the run is not marked as failed.
TEST_F(CheckErrorsTest, AHistoryOfNoPlacementsOrNoneWritesNothing) {
  for (int rep = 0; rep < 3; ++rep) {
    for (bool file : {true, false}) {
      CheckSubCell(1, rep);
      ForgetKeptPlacements();
      if (file) WriteHistoryFixture(sub_, {});
      else std::remove(HistoryFilePath(sub_).c_str());
      Open();
      EXPECT_EQ(WriteCheckEdgeError(0, 0, 1, 1, "E"), 0);
      int32_t corners = 0;
      WriteCheckCornerError(0, 0, 1, 0, 1, 1, "C", &corners);
      EXPECT_EQ(corners, 0);
      ASSERT_TRUE(Finish());
      EXPECT_TRUE(Groups().empty());
    }
  }
  EXPECT_FALSE(Run().failed);
}

TEST_F(CheckErrorsTest, FlatAndCompositeRunsNeverReadAHistory) {
  // The text is no valid history, so a run that read it would leave the failure mark or the echoed
  // message checked at the end.
  testing::WriteBytes(HistoryFilePath(sub_), "damaged");
  for (int mode : {0, 3}) {
    CheckSubCell(mode, 2);
    Open();
    EXPECT_EQ(WriteCheckEdgeError(1, 2, 3, 4, "E"), 1);
    ASSERT_TRUE(Finish());
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(Points(Groups()[0]), "1,2 3,4");
  }
  EXPECT_FALSE(Run().failed);
  EXPECT_EQ(Echoed().find("PLACEMENT HISTORY"), std::string::npos);
}

TEST_F(CheckErrorsTest, ADamagedHistoryIsRefused) {
  CheckSubCell(2, 2);
  WriteHistoryFixture(sub_, {Placement(0, 0), Placement(5, 5)});
  const std::string bytes = FileBytes(HistoryFilePath(sub_));
  // Three bytes are cut from the end, so the start of the file is still as written. Nothing is
  // taken from it all the same: the call below returns 0 and writes no error for the first
  // placement either.
  testing::WriteBytes(HistoryFilePath(sub_), bytes.substr(0, bytes.size() - 3));
  Open();
  EXPECT_EQ(WriteCheckEdgeError(0, 0, 1, 1, "E"), 0);
  EXPECT_NE(Echoed().find("ERROR> CANNOT READ THE PLACEMENT HISTORY OF 'SUB' ..."), std::string::npos);
  EXPECT_TRUE(Run().failed);
}

TEST_F(CheckErrorsTest, QuadErrorsWriteTheSelectedEdges) {
  Open();
  // Edge k runs from (10k, 10k+1) to (10k+2, 10k+3), so each printed point tells which edge it
  // came from: 30,31 is the start of edge 3.
  const int32_t xs1[4] = {0, 10, 20, 30}, ys1[4] = {1, 11, 21, 31}, xs2[4] = {2, 12, 22, 32}, ys2[4] = {3, 13, 23, 33};
  // This selection takes edges 1 and 3 and the next one takes all four, which gives 2 + 4 = 6
  // edges in the report, while each call counts as one error.
  EXPECT_EQ(WriteCheckQuadError(1, 1, xs1, ys1, xs2, ys2, "Q"), 1);
  EXPECT_EQ(WriteCheckQuadError(2, 2, xs1, ys1, xs2, ys2, "Q"), 1);
  EXPECT_EQ(ReportTotalEdges(), 6);
  ASSERT_TRUE(Finish());
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(Points(groups[0]), "10,11 12,13 30,31 32,33");
  EXPECT_EQ(Points(groups[1]), "0,1 2,3 10,11 12,13 20,21 22,23 30,31 32,33");
  EXPECT_EQ(std::make_pair(groups[0].text_x, groups[0].text_y), std::make_pair(10, 11));
}

TEST_F(CheckErrorsTest, PolygonGroupsUnderAllGiveOneGroupPerPolygonAndPlacement) {
  CheckSubCell(2, 2);
  WriteHistoryFixture(sub_, {Placement(0, 0), Placement(1000, 0)});
  CEdgeBufDiskQ q(1);
  q.SetSortOnSpill(false);
  ASSERT_TRUE(q.AddEdge(0, 0, 10, 0, 0, 1) && q.AddEdge(0, 10, 10, 10, 0, 1));
  ASSERT_TRUE(q.AddEdge(50, 0, 60, 0, 0, 2) && q.AddEdge(50, 10, 60, 10, 0, 2));
  ASSERT_TRUE(q.ConcatenateRuns(1));
  Open();
  int32_t edges = 0;
  EXPECT_EQ(WritePolygonErrorsByGroup(&q, "POLY", &edges), 4);
  EXPECT_EQ(edges, 8);
  ASSERT_TRUE(Finish());
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 4u);
  // Polygon is the outer order and placement the inner one: the first polygon at 0 and at 1000,
  // then the second at 50 and at 1050.
  const std::pair<int, int> anchors[] = {{0, 0}, {1000, 0}, {50, 0}, {1050, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::make_pair(groups[i].text_x, groups[i].text_y), anchors[i]);
    EXPECT_EQ(groups[i].items.size(), 2u);
  }
}

TEST_F(CheckErrorsTest, APolygonFromTheQueueIsCopiedWithOrWithoutAMessage) {
  // The cast gives both elements of the braced list one type; with a bare nullptr no common
  // element type could be deduced.
  for (const char* message : {static_cast<const char*>(nullptr), "P"}) {
    CEdgeBufDiskQ from(1), to(2);
    ASSERT_TRUE(from.AddEdge(0, 0, 10, 0, 0, 1) && from.AddEdge(0, 10, 10, 10, 0, 1) && from.AddEdge(20, 0, 30, 0, 0, 2));
    ASSERT_TRUE(from.EndWrite(0));
    Open();
    EXPECT_EQ(WritePolygonErrorFromQueue(2, &from, &to, message, false), message ? 1 : 0);
    ASSERT_TRUE(Finish());
    // Two of the three edges arrive in the second queue whether or not a message is given; only
    // the error group depends on the message.
    EXPECT_EQ(to.Total(), 2);
    EXPECT_EQ(Groups().size(), message ? 1u : 0u);
  }
}

TEST_F(CheckErrorsTest, TheOccurrenceWalkWritesEveryArrayElementInsideAnInstance) {
  // TOP places MID once at (1000, 0); MID places SUB as a 2 x 3 array with steps 100 and 10.
  CellRecord* mid = NewCell("MID");
  ShapeRecord* array = NewArrayShape("SUB", 1, 0, 0, 0, 0, 2, 3, 100, 10);
  array->placed.child = sub_;
  ASSERT_TRUE(AddShapeToCell(mid, array, 0));
  ShapeRecord* inst = NewInstanceShape("MID", 1, 0, 0, 1000, 0);
  inst->placed.child = mid;
  ASSERT_TRUE(AddShapeToCell(top_, inst, 0));
  Open();
  ClearCellMarks();
  EXPECT_TRUE(MarkCellsOnPathTo(top_, sub_));
  const int32_t x[1] = {1}, y[1] = {2};
  // One point is given, and each occurrence writes it as an edge of zero length. The last array
  // element shows the sum: x is 1000 + 100 + 1 = 1101 and y is 2 * 10 + 2 = 22.
  WriteErrorAtEveryOccurrence(top_, sub_, 1, x, y, "FLAG-NON45");
  ASSERT_TRUE(Finish());
  std::vector<std::string> points;
  for (const auto& g : Groups()) points.push_back(Points(g));
  EXPECT_EQ(points, (std::vector<std::string>{"1001,2 1001,2", "1001,12 1001,12", "1001,22 1001,22",
                                              "1101,2 1101,2", "1101,12 1101,12", "1101,22 1101,22"}));
  EXPECT_EQ(ReportTotalPoints() + ReportTotalEdges(), 0);  // no report lines
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

class ErrorAndAreaTest : public testing::ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    CurrentDeck().RunCell = top_;
  }
  // Each box is {left, bottom, right, top} and becomes an outline that starts at the lower left
  // corner and runs counter-clockwise. An empty list stores a layer without edges. A failed
  // ASSERT_TRUE leaves this function only; the calling test goes on.
  void WriteBoxes(const char* layer, const std::vector<std::array<int, 4>>& boxes) {
    CEdgeBufDiskQ q(1);
    for (const auto& b : boxes) ASSERT_TRUE(testing::AddOutline(&q, {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}}));
    ASSERT_TRUE(q.EndWrite(0) && WriteEdgeFile(layer, &q));
  }
  int32_t Edges(const char* layer) {
    CEdgeBufDiskQ q(1);
    const int32_t n = ReadEdgeFile(layer, &q);
    q.Reset();
    return n;
  }
};

TEST_F(ErrorAndAreaTest, ErrorWritesEveryMergedPolygonOnceWithItsBlock) {
  // Two overlapping boxes merge into one polygon; the third stands alone.
  WriteBoxes("A", {{0, 0, 2000, 1000}, {1000, 0, 3000, 1000}, {5000, 0, 6000, 1000}});
  WriteBoxes("EMPTY", {});
  struct Case {
    const char* input;
    const char* message;
    size_t groups;
    bool block;
  } cases[] = {{"A", "BAD", 2, true}, {"A", nullptr, 0, false}, {"A", "", 0, false}, {"EMPTY", "BAD", 0, true}};
  // The order of the cases matters: the report starts afresh in each round, so the check after the
  // loop sees the block of the last case, which has to be EMPTY.
  for (const Case& c : cases) {
    Open();
    EXPECT_TRUE(RunErrorCommand(c.input, "OUT", c.message)) << c.input;
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Groups().size(), c.groups) << c.input;
    const std::string header = "[     ERROR RULE ]     LAYER : " + std::string(c.input);
    EXPECT_EQ(Report().find(header) != std::string::npos, c.block) << Report();
    // The merged outline's non-vertical pieces, not re-joined: the first polygon's bottom and top in three.
    EXPECT_EQ(Edges("OUT"), c.input == std::string("A") ? 8 : 0);
  }
  // An empty layer's block gets no totals.
  EXPECT_EQ(Report().find("THE NUMBER OF ERROR EDGE(S)"), std::string::npos);
  // The comma operator runs the four calls from left to right and keeps only the value of
  // Groups(). The run is repeated because the last case of the loop left no groups.
  const auto groups = (Open(), RunErrorCommand("A", "OUT", "BAD"), Finish(), Groups());
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].text, "BAD");
  // Bottom and top count three pieces each, cut at x = 1000 and 2000, and the two vertical sides
  // make 8; with the 4 of the lone box the report's total is 12.
  EXPECT_EQ(groups[0].items.size(), 8u);  // its outline, vertical sides included
  EXPECT_EQ(groups[1].items.size(), 4u);
  EXPECT_NE(Report().find("THE NUMBER OF ERROR EDGE(S)  :       12\n"), std::string::npos);
}

// With 1000 units to a user unit the boxes have areas 1 and 2, so the limit of 1.5 selects the
// first alone.
TEST_F(ErrorAndAreaTest, AreaWithAMessageReportsEverySelectedPolygon) {
  WriteBoxes("A", {{0, 0, 1000, 1000}, {5000, 0, 7000, 1000}});
  WriteBoxes("EMPTY", {});
  struct Case {
    const char* input;
    const char* message;
    size_t groups;
    const char* count_line;
  } cases[] = {{"A", "SMALL", 1, ">> NUMBER OF ERROR(S) : 1\n"},
               {"A", nullptr, 0, nullptr},
               {"EMPTY", "SMALL", 0, ">> NUMBER OF ERROR(S) : 0\n"}};
  for (const Case& c : cases) {
    echoed_.clear();
    Open();
    EXPECT_TRUE(SelectLayerByArea(c.input, "S", 3, 1.5, 0, c.message));
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Groups().size(), c.groups);
    if (c.count_line) {
      EXPECT_NE(Echoed().find(c.count_line), std::string::npos) << Echoed();
      EXPECT_NE(Report().find("[      AREA RULE ]     LAYER : " + std::string(c.input)), std::string::npos);
      EXPECT_NE(Report().find("    RANGE : LESS THAN '1.500'     MESSAGE : 'SMALL'\n"), std::string::npos);
      // Here the empty layer's block does have totals, with 0 edges, unlike the block of the ERROR
      // rule. The 4 are the sides of the selected box.
      EXPECT_NE(Report().find("THE NUMBER OF ERROR EDGE(S)  :        " + std::string(c.groups ? "4" : "0")),
                std::string::npos);
    } else {
      EXPECT_EQ(Report().find("AREA RULE"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace engine

#include "engine/layers/corner_markers.h"
#include "engine/layers/plength_relocate.h"

namespace engine {
namespace {

// ANGLE and PLENGTH with a message: each marked corner and each selected polygon is one error group,
// under a rule block of the report; without a message neither writes any.
class ReportedLayerOperationsTest : public ErrorAndAreaTest {};

TEST_F(ReportedLayerOperationsTest, AngleWritesOneCornerErrorPerMarker) {
  WriteBoxes("R", {{0, 0, 20000, 10000}});
  WriteBoxes("EMPTY", {});
  struct Case {
    const char* input;
    int32_t mode;
    const char* message;
    size_t groups;
    const char* option;  // the block's option text; null: no block
  } cases[] = {
      {"R", 2, "CORNER", 4, "90"},
      {"R", 3, "CORNER", 0, "NON-90"},
      {"R", 1, nullptr, 0, nullptr},
      {"EMPTY", 6, "CORNER", 0, "ACUTE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    echoed_.clear();
    Open();
    ASSERT_TRUE(CheckAngle(c.input, "M", c.mode, c.message));
    ASSERT_TRUE(Finish());
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), c.groups);
    if (!c.option) {
      EXPECT_EQ(Report().find("ANGLE RULE"), std::string::npos);
      EXPECT_EQ(Echoed().find("NUMBER OF ERROR(S)"), std::string::npos);
      continue;
    }
    EXPECT_NE(Report().find("[     ANGLE RULE ]     LAYER : " + std::string(c.input) + " "), std::string::npos)
        << Report();
    EXPECT_NE(Report().find("OPTIONS : " + std::string(c.option) + " "), std::string::npos) << Report();
    EXPECT_NE(Echoed().find(">> NUMBER OF ERROR(S) : " + std::to_string(c.groups) + "\n"), std::string::npos);
    EXPECT_NE(Report().find("THE NUMBER OF ERROR POINT(S) :        " + std::to_string(c.groups)), std::string::npos);
  }
  // The marker at (0, 0): 200 units along each side of the corner, one edge to the corner and one away.
  Open();
  ASSERT_TRUE(CheckAngle("R", "M", 2, "CORNER"));
  ASSERT_TRUE(Finish());
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 4u);
  // The markers may come in any order, and the one at the origin may be walked from either side,
  // so the loop accepts both spellings and only asks that some group matches.
  bool origin = false;
  for (const auto& g : groups) {
    ASSERT_EQ(g.items.size(), 2u);
    EXPECT_EQ(g.text, "CORNER");
    origin = origin || Points(g) == "0,200 0,0 0,0 200,0" || Points(g) == "200,0 0,0 0,0 0,200";
  }
  EXPECT_TRUE(origin) << Points(groups[0]);
  EXPECT_FALSE(Run().failed);
}

// The limit is exclusive: the large square has a perimeter of exactly 40 and is not selected by
// less than 40.
TEST_F(ReportedLayerOperationsTest, PlengthWritesOneErrorPerSelectedPolygon) {
  // Perimeters 40 and 20 (user units); the small square is selected by LT 40.
  WriteBoxes("SRC", {{0, 0, 10000, 10000}, {20000, 0, 25000, 5000}});
  WriteBoxes("EMPTY", {});
  struct Case {
    const char* input;
    const char* message;
    size_t groups;
    bool block, count_line;
  } cases[] = {{"SRC", "SHORT", 1, true, true}, {"SRC", nullptr, 0, false, false}, {"EMPTY", "SHORT", 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    echoed_.clear();
    Open();
    ASSERT_TRUE(PlengthLayer(c.input, "OUT", 3, 40, 0, c.message));
    ASSERT_TRUE(Finish());
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), c.groups);
    // The output layer holds the selection whether or not it is reported.
    EXPECT_EQ(Edges("OUT"), c.input == std::string("SRC") ? 2 : 0);
    EXPECT_EQ(Report().find("[    LENGTH RULE ]     LAYER : " + std::string(c.input)) != std::string::npos, c.block);
    if (c.block) {
      EXPECT_NE(Report().find("    RANGE : LESS THAN '40.000'     MESSAGE : 'SHORT'\n"), std::string::npos);
    }
    EXPECT_EQ(Echoed().find(">> NUMBER OF ERROR(S) : 1\n") != std::string::npos, c.count_line) << Echoed();
    if (c.groups) {
      EXPECT_EQ(groups[0].text, "SHORT");
      EXPECT_EQ(groups[0].items.size(), 4u);  // the outline, vertical sides included
      EXPECT_NE(Report().find("THE NUMBER OF ERROR EDGE(S)  :        4\n"), std::string::npos);
    }
  }
  EXPECT_FALSE(Run().failed);
}

}  // namespace
}  // namespace engine
