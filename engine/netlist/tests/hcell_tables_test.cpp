// The tables a hierarchical run writes before the steps: each tree cell's instance table, the placement
// histories of the HCELLs and the cell frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/transforms.h"
#include "engine/netlist/cell_frames.h"
#include "engine/netlist/hcell_tree.h"
#include "engine/netlist/tests/net_test_support.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::Box;

// The tests build a small cell tree in memory, have the hierarchical tables written from it, and
// read them back as text that can be compared with positions worked out by hand. Cells are made
// with their boxes first, then placed in each other, and only then is the tree built, since it is
// derived from the placements. Sub-cells keep their tables in work folders of their own, so the
// readers switch folder and back again. The first test covers instance tables and placement
// histories, the second the cell frames.
class HcellTablesTest : public testing::NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    library_ = NewLibraryRecord("top.prj", 0);
    OpenProjectLibrary(library_);
  }
  CellRecord* Cell(const char* name, bool hcell, std::array<int32_t, 4> box) {
    CellRecord* c = NewCellRecord(name, name, 1, 0);
    EXPECT_NE(c, nullptr);
    AppendCellToLibrary(library_, c);
    AssignCellIds();
    c->hcell = hcell;
    std::copy(box.begin(), box.end(), c->box);
    // The cell's own work files go into this folder, so it has to exist before tables are written
    // for the cell.
    EXPECT_TRUE(platform::CreateFolders(VerifyDir() + "/" + name + "._00"));
    return c;
  }
  // Zero columns means a single instance; otherwise the shape is an array with column pitch cs and
  // row pitch rs. The child pointer is filled in here by hand, so the child cell has to be made
  // first.
  static ShapeRecord* Place(CellRecord* parent, CellRecord* child, int x, int y, bool mirror = false,
                            double angle = 0, int columns = 0, int rows = 0, int cs = 0, int rs = 0) {
    ShapeRecord* s = columns ? NewArrayShape(child->name, 1.0, mirror, angle, x, y, columns, rows, cs, rs)
                             : NewInstanceShape(child->name, 1.0, mirror, angle, x, y);
    EXPECT_NE(s, nullptr);
    s->placed.child = child;
    if (columns) {
      // The whole array's box, as the reader gives it.
      const int32_t extent[4] = {child->box[0], child->box[1], child->box[2] + (columns - 1) * cs,
                                 child->box[3] + (rows - 1) * rs};
      // The extent is in the child's coordinates and is moved by the placement. For the 3 x 2
      // array of the 20 x 10 cell with pitches 30 and 20 it is 0,0 to 80,30, which at (0, 100)
      // becomes 0,100 to 80,130.
      TransformBox(extent, s->placed.box, s->placed.placement->m);
    }
    EXPECT_TRUE(AddShapeToCell(parent, s, 0));
    return s;
  }
  std::vector<InstanceRecord> Table(const CellRecord* cell) {
    std::string saved;
    // Only the top cell's table lies in the run's current work folder. For other cells the folder
    // is changed, and it has to be restored before returning or later reads would look in the
    // wrong place.
    if (cell != Run().top_cell) EnterCellWorkDir(cell->name, &saved);
    std::vector<InstanceRecord> out;
    int32_t n = 0, g = 0;
    auto table = OpenCellInstanceTable("9INST", &n, &g);
    int32_t index = 0, id = 0, count = 0;
    // The table is a series of entries, each with its own record count. The counter restarts at 0
    // for each entry so that the inner loop ends after that entry's records. A table that can't be
    // opened gives an empty list.
    while (table && SeekCellInstanceEntry(table.get(), g, &index, &id, &count)) {
      int32_t counter = 0;
      InstanceRecord r;
      while (ReadCellInstanceRecord(table.get(), count, &counter, &r)) out.push_back(r);
    }
    if (table) CloseCellInstanceTable(std::move(table), "9INST");
    if (cell != Run().top_cell) RestoreWorkDir(saved);
    return out;
  }
  static std::string BoxText(const int32_t* b) {
    return std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) + "," + std::to_string(b[3]);
  }
  HcellTreeNode* Tree() {
    HcellTreeNode* root = nullptr;
    EXPECT_TRUE(BuildHcellTree(&root));
    return root;
  }

  LibraryRecord* library_ = nullptr;
};

TEST_F(HcellTablesTest, TablesListTheNearestHcellsInTheCellsCoordinatesAndHistoriesEveryElement) {
  // TOP places H through PLAIN (turned a quarter and moved), as a 3 x 2 array, and mirrored; H places the
  // HCELL G once. PLAIN's own placement of G is below an HCELL-free path too.
  CellRecord* top = Cell("TOP", false, {0, 0, 1000, 1000});
  CellRecord* plain = Cell("PLAIN", false, {0, 0, 40, 40});
  CellRecord* h = Cell("H", true, {0, 0, 20, 10});
  CellRecord* g = Cell("G", true, {0, 0, 4, 4});
  Run().top_cell = top;
  Place(h, g, 2, 3);
  Place(plain, h, 10, 0);
  Place(top, h, 500, 500, true);
  Place(top, h, 0, 100, false, 0, 3, 2, 30, 20);
  // PLAIN is no HCELL, so TOP's table lists the H inside it instead. H's box in PLAIN is 10,0 to
  // 30,10; a quarter turn makes it -10,10 to 0,30, and the move by 200 gives 190,10 to 200,30,
  // with H's origin at (200, 10).
  Place(top, plain, 200, 0, false, 90);
  HcellTreeNode* root = Tree();
  ASSERT_TRUE(WriteInstanceTables(root));

  std::vector<std::string> rows;
  for (const InstanceRecord& r : Table(top)) {
    PlacementRecord p{};
    LoadPlacementFromRecord(r, &p);
    rows.push_back(std::string(r.child_name) + " " + BoxText(r.box) + " " + std::to_string(r.columns) + "x" +
                   std::to_string(r.rows) + " at " + std::to_string(p.offset_x) + "," + std::to_string(p.offset_y) +
                   (p.mirror < 0 ? " mirrored" : ""));
  }
  // Sorted by the box's corner distance: the array (0,100), PLAIN's turned H (190,10), the mirrored one.
  EXPECT_EQ(rows, (std::vector<std::string>{"H 0,100,80,130 3x2 at 0,100", "H 190,10,200,30 0x0 at 200,10",
                                             "H 500,490,520,500 0x0 at 500,500 mirrored"}));
  const std::vector<InstanceRecord> in_h = Table(h);
  ASSERT_EQ(in_h.size(), 1u);
  EXPECT_EQ(BoxText(in_h[0].box), "2,3,6,7");
  EXPECT_TRUE(Table(g).empty());

  ASSERT_TRUE(WritePlacementHistories(root));
  std::vector<PlacementHistoryRecord> history;
  ASSERT_TRUE(ReadPlacementHistory(h, &history));
  const auto corners = [&history] {
    std::vector<std::string> out;
    for (const PlacementHistoryRecord& r : history) out.push_back(std::to_string(r.x) + "," + std::to_string(r.y));
    return out;
  };
  // The turned instance, the array's elements column by column, the mirrored instance.
  EXPECT_EQ(corners(), (std::vector<std::string>{"190,10", "0,100", "0,120", "30,100", "30,120", "60,100", "60,120",
                                                  "500,490"}));
  // Sorting orders the placements by the distance of their box corner from the origin. That
  // interleaves the array's columns: (30, 100) at about 104 comes before (0, 120) at 120.
  ASSERT_TRUE(SortPlacementHistory(h));
  ASSERT_TRUE(ReadPlacementHistory(h, &history));
  EXPECT_EQ(corners(), (std::vector<std::string>{"0,100", "30,100", "60,100", "0,120", "30,120", "60,120", "190,10",
                                                  "500,490"}));
  ASSERT_TRUE(ReadPlacementHistory(g, &history));
  // H has 1 + 6 + 1 = 8 placements, array elements counted singly, and G inherits one from each.
  EXPECT_EQ(history.size(), 8u) << "G once inside every placement of H";
  PlacementRecord p{};
  LoadPlacementFromHistory(history[0], &p);
  EXPECT_EQ(p.magnification, 1.0);
}

TEST_F(HcellTablesTest, AFrameIsTheBoundaryShapesWithTheHcellBoxesOrTheirBoundingBox) {
  CellRecord* top = Cell("TOP", false, {-5, -5, 105, 55});
  CellRecord* h = Cell("H", true, {0, 0, 10, 10});
  Run().top_cell = top;
  HcellTreeNode* root = nullptr;
  // Reads the frame of the named cell as sorted text, so the order of records in the file doesn't
  // matter. A rectangle shows up as two edges, the bottom one up and the top one down, as its
  // vertical sides make no records.
  const auto frame = [&](const char* cell) {
    std::string saved;
    if (std::string(cell) != "TOP") EnterCellWorkDir(cell, &saved);
    std::vector<std::string> edges;
    for (const EdgeRecord& r : Records("9CELL"))
      edges.push_back(std::to_string(int(r.x1)) + "," + std::to_string(int(r.y1)) + "-" + std::to_string(int(r.x2)) +
                      "," + std::to_string(int(r.y2)) + (r.dir == 1 ? " up" : " down"));
    if (std::string(cell) != "TOP") RestoreWorkDir(saved);
    std::sort(edges.begin(), edges.end());
    return edges;
  };
  // No CELLBNDY layer: the bounding boxes.
  Place(top, h, 40, 0);
  root = Tree();
  // One visit of the tree writes the frames of TOP and H alike. Later only TOP's frame is
  // generated again, after its boundary layer has changed.
  ASSERT_TRUE(VisitCellTreeOnce(root));
  EXPECT_EQ(frame("TOP"), (std::vector<std::string>{"-5,-5-105,-5 up", "-5,55-105,55 down"}));
  EXPECT_EQ(frame("H"), (std::vector<std::string>{"0,0-10,0 up", "0,10-10,10 down"}));

  // A boundary triangle over the HCELL's box: its slanted sides go to their top ends, one region.
  CurrentDeck().CellBoundaryLayers = {"BND"};
  // The HCELL's box, 40,0 to 50,10, lies inside the triangle and adds nothing to the outline. Both
  // slanted sides end at y 50, so together they form the top edge from 0 to 100.
  WriteLayer("BND", {{{0, 0}, {100, 0}, {50, 50}}});
  ASSERT_TRUE(GenerateCellFrame(top));
  EXPECT_EQ(frame("TOP"), (std::vector<std::string>{"0,0-100,0 up", "0,50-100,50 down"}));
  // A boundary box apart from the HCELL's: two regions become their bounding box.
  WriteLayer("BND", {Box(60, 20, 100, 30)});
  // The regions 40,0 to 50,10 and 60,20 to 100,30 don't touch, and the box around both is 40,0 to
  // 100,30.
  ASSERT_TRUE(GenerateCellFrame(top));
  EXPECT_EQ(frame("TOP"), (std::vector<std::string>{"40,0-100,0 up", "40,30-100,30 down"}));
}

}  // namespace
}  // namespace engine
