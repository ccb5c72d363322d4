/*
 * Checks how cells are counted and chosen as HCELLs, on small cell graphs built in memory. A test
 * makes its cells, links them with placements and then names the top cell; the order matters,
 * because placing and naming look cells up with at(), which throws for an unknown name. The code
 * under test leaves its counts and its choice in the cell records, so the tests read them back
 * from there.
 */
#include "engine/layers/hcell_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/layers/deck_settings.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

// Cells in memory: name -> own segments, and placements (child, columns, rows; 0 columns an instance).
class HcellChoiceTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    library_ = NewLibraryRecord("top.prj", 0);
    ASSERT_TRUE(OpenProjectLibrary(library_));
    // These two layers are the 2 table entries behind the limit of 4 * 2 = 8 segments in the
    // automatic choice below.
    for (const char* layer : {"M1", "M2"}) {
      AddLayerName(layer);
      MarkLayerFromTechnology(layer);
    }
  }
  // Returns the existing record on a repeated name but sets its segment count again, so a later
  // Cell("TOP") without a number would reset the count to 0.
  CellRecord* Cell(const std::string& name, int32_t segments = 0) {
    CellRecord*& c = cells_[name];
    if (!c) {
      c = NewCellRecord(name.c_str(), name.c_str(), 1, 0);
      AppendCellToLibrary(library_, c);
      c->read = 1;
    }
    c->segment_count = segments;
    return c;
  }
  void Place(const std::string& parent, const std::string& child, int32_t columns = 0, int32_t rows = 0) {
    ShapeRecord* s = columns ? NewArrayShape(child.c_str(), 1, 0, 0, 0, 0, columns, rows, 10, 10)
                             : NewInstanceShape(child.c_str(), 1, 0, 0, 0, 0);
    s->placed.child = cells_.at(child);
    AddShapeToCell(cells_.at(parent), s, 0);
  }
  void Top(const std::string& name) { Run().top_cell = cells_.at(name); }
  ParsedRuleLists& Lists() { return CurrentParsedLists(); }

  LibraryRecord* library_ = nullptr;
  std::map<std::string, CellRecord*> cells_;
};

TEST_F(HcellChoiceTest, CountsOccurrencesAndFlattenedSegmentsOverTheCellGraph) {
  Cell("TOP", 4);
  Cell("A", 8);
  Cell("B", 3);
  for (int i = 0; i < 3; ++i) Place("TOP", "A");
  Place("TOP", "A", 2, 2);
  Place("A", "B", 2, 1);
  Top("TOP");
  // A: 3 + 4 = 7 occurrences; B: 2 per A.
  EXPECT_EQ(CountPlacementsAndSegments(Cell("TOP", 4)), 4 + 7 * (8 + 2 * 3));
  EXPECT_EQ(cells_["A"]->placement_count, 7);
  EXPECT_EQ(cells_["B"]->placement_count, 14);
  // The pass replaces A's own 8 segments with the flattened 8 + 2 * 3 = 14.
  EXPECT_EQ(cells_["A"]->segment_count, 14);
  EXPECT_EQ(cells_["TOP"]->placement_count, 0);
}

TEST_F(HcellChoiceTest, NestedArraysBeyondThirtyTwoBitsClampTheCounts) {
  Cell("TOP", 0);
  Cell("L1");
  Cell("L2");
  Cell("LEAF", 1000);
  Place("TOP", "L1", 10000, 10000);
  Place("L1", "L2", 10000, 10000);
  Place("L2", "LEAF", 10000, 10000);
  Top("TOP");
  CountPlacementsAndSegments(cells_["TOP"]);
  EXPECT_EQ(cells_["L1"]->placement_count, 100000000);
  EXPECT_EQ(cells_["L2"]->placement_count, INT32_MAX);
  EXPECT_EQ(cells_["LEAF"]->placement_count, INT32_MAX);
  // L2 flattens to 10^8 * 1000 = 10^11 segments and L1 to 10^8 times that, 10^19, which is past
  // even a signed 64-bit integer, so the limit has to hold during the multiplication too.
  EXPECT_EQ(cells_["L1"]->segment_count, INT32_MAX);
}

TEST_F(HcellChoiceTest, AutomaticChoiceListsAndRules) {
  struct Case {
    const char* name;
    std::vector<std::string> hcells, not_hcells;
    // Least placements, then least segments. {1, 100} takes ONCE, placed once with 200 + 9 * 50 =
    // 650 segments, but not TWICE with its 8, so rules replace the automatic limits.
    std::vector<std::pair<int32_t, int32_t>> rules;
    std::string expected;  // the HCELLs, in cell order
    bool ok = true;
  } cases[] = {
      // Without rules: more than one placement and 4 segments per table entry (2 entries: 8).
      {"automatic", {}, {}, {}, "TWICE"},
      {"not-hcell", {}, {"twice"}, {}, ""},
      {"listed grandchild", {"grand"}, {}, {}, "TWICE GRAND"},
      {"listed under listed", {"once", "grand"}, {}, {}, "TWICE ONCE GRAND", false},
      {"rule pairs", {}, {}, {{1, 100}}, "ONCE"},
      {"listed alone", {"once"}, {}, {{100, 100}}, "ONCE"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // Without this, Cell() would hand back records of the previous case's library.
    cells_.clear();
    Cell("TOP", 4);
    Cell("TWICE", 8);
    Cell("ONCE", 200);
    Cell("GRAND", 50);
    Place("TOP", "TWICE");
    Place("TOP", "TWICE");
    Place("TOP", "ONCE");
    Place("ONCE", "GRAND", 3, 3);  // a grandchild that would qualify is never chosen automatically
    Top("TOP");
    for (const std::string& h : c.hcells) {
      Lists().Hcells.push_back({h, h, 0});
      Lists().HcellKeys.insert(FoldName(h));
    }
    for (const std::string& n : c.not_hcells) Lists().NotHcellKeys.insert(FoldName(n));
    Lists().HcellRules = c.rules;
    EXPECT_EQ(ChooseHcells(), c.ok) << c.name;
    std::string chosen;
    for (CellRecord* cell = library_->cells; cell; cell = cell->next)
      if (cell->hcell) chosen += (chosen.empty() ? "" : " ") + std::string(cell->name);
    EXPECT_EQ(chosen, c.expected) << c.name;
    // The refused case still expects all three flags set: the error shows in the result and the
    // echo, not in the flags.
    if (!c.ok) {
      EXPECT_NE(Echoed().find("ERROR> 'ONCE' HCELL HAS ANOTHER HCELL ..."), std::string::npos) << Echoed();
    }
  }
}

// A is placed once and has 1 segment, below both automatic limits. Choosing nothing still counts
// as success; the mode changes in the separate reset call.
TEST_F(HcellChoiceTest, WithoutAnyHcellTheCheckModeFallsBackToFlat) {
  Cell("TOP", 4);
  Cell("A", 1);
  Place("TOP", "A");
  Top("TOP");
  Run().settings.check_mode = 2;
  ASSERT_TRUE(ChooseHcells());
  EXPECT_FALSE(AnyHcellChosen());
  EXPECT_TRUE(ResetCheckModeWithoutHcell());
  EXPECT_EQ(Run().settings.check_mode, 0);
}

}  // namespace
}  // namespace engine
