// The problem-geometry listing in DRC.sum: per section its findings on small polygon work files (acute
// corners by orientation, lines off 45 degrees, off-grid points, paths and placement origins, the grid's
// fallback to RESOLUTION or 1, figure-eights and self-touching outlines), the counts, and with
// DISPLAY-FLAG-ERROR one error per finding at every occurrence of its cell.

#include "engine/checks/problem_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/layers/cell_layer_files.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/shape_flags.h"
#include "engine/layers/tests/result_fixture.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::FileBytes;

// Coordinates are integer database units; the listing prints them divided by 1000, so 1732 shows
// as 1.732.
struct Geo {
  int16_t kind;
  std::vector<std::pair<int32_t, int32_t>> points;  // closed for polygons
};

// Takes the outline without its closing point and repeats the first one at the end. The list must
// not be empty, since front() is read.
Geo Closed(std::vector<std::pair<int32_t, int32_t>> points) {
  points.push_back(points.front());
  return Geo{kGeoPolygon, points};
}

// Builds the exact text of one listed vertex for whole-line comparison. Only the first vertex of a
// self-intersecting or self-touching outline carries the layer name; for the others the tests pass
// " ", which pads to the same 40 blank columns.
std::string Finding(const char* layer, double x, double y) {
  char line[128];
  std::snprintf(line, sizeof line, "%40s %12.3f %12.3f", layer, x, y);
  return line;
}

// Sets up a TOP and a SUB cell with M1 as the only layer. A test picks the sections with Flags,
// writes polygons with Shapes, runs the listing with List and cuts one section out of the returned
// text with Section.
class ProblemGeometryTest : public testing::ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    ClearLayerTable();
    ASSERT_TRUE(AddLayerName("M1"));
    LinkCells({top_, sub_});
    top_->read = 1;
    sub_->read = 1;
    CurrentDeck().RunCell = top_;
  }
  void TearDown() override {
    ClearLayerTable();
    ResultTest::TearDown();
  }
  // The cell's polygon work file of layer M1.
  void Shapes(CellRecord* cell, const std::vector<Geo>& shapes) {
    std::string saved;
    // TOP's file goes into the current work directory, while another cell has its own, which is
    // created on demand and left again at the end so that the listing starts from TOP's directory.
    if (cell != top_) {
      EnterCellWorkDir(cell->name, &saved);
      ASSERT_TRUE(platform::CreateFolders(CurrentWorkDir()));
    }
    std::FILE* f = OpenWorkGeoFile("M1", "wb");
    ASSERT_NE(f, nullptr);
    // The record count leads the file, so a cell without shapes still gets a valid file holding
    // just a zero.
    const int32_t count = int32_t(shapes.size());
    ASSERT_EQ(std::fwrite(&count, 4, 1, f), 1u);
    for (const Geo& g : shapes) {
      std::vector<int32_t> x, y;
      for (auto [px, py] : g.points) x.push_back(px), y.push_back(py);
      ASSERT_TRUE(WriteGeoRecord(f, nullptr, g.kind, 0, int32_t(x.size()), x.data(), y.data()));
    }
    CloseWorkGeoFile(f, "M1", 0);
    if (cell != top_) RestoreWorkDir(saved);
  }
  // Bit 0 of self turns on the self-intersection setting and bit 1 the self-touch setting, so 3
  // means both. The problem flags are reset as a whole, which also drops OffgridGrid; a test that
  // needs a grid must set it after this call. DisplayFlagError is left as it was.
  void Flags(bool acute, bool non45, bool offgrid, bool path_offgrid, int self = 0) {
    ProblemGeometryFlags& f = CurrentProblemFlags();
    f = ProblemGeometryFlags{};
    f.FlagAcuteAngle = acute;
    f.FlagNon45 = non45;
    f.FlagOffgrid = offgrid;
    f.FlagPathOffgrid = path_offgrid;
    RuleSettings& s = CurrentRuleSettings();
    s.FlagSelfinters = (self & 1) != 0;
    s.FlagSelftouch = (self & 2) != 0;
    s.FlagSelfintersFull = 0;
  }
  // Runs the listing and commits the summary; its text.
  std::string List() {
    // These are EXPECT checks because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(CreateRunSummary());
    Open();
    EXPECT_TRUE(ListProblemGeometry());
    EXPECT_TRUE(Finish());
    return FileBytes(ReportDirFilePath(kRunSummaryName));
  }
  // The lines after the section title up to its blank line.
  static std::vector<std::string> Section(const std::string& summary, const std::string& title) {
    // The title is matched as a substring and the first hit wins, so "[OFF-GRID] LAYER" would also
    // match the "[OFF-GRID] LAYER/NAME" heading. The table below therefore turns on one of those
    // sections at a time. An absent title and a section without findings both give an empty
    // result.
    std::vector<std::string> lines;
    std::istringstream in(summary);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      if (!inside) {
        inside = line.find(title) != std::string::npos && line.find("X COORDINATE") != std::string::npos;
        continue;
      }
      if (line.empty()) break;
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(ProblemGeometryTest, TheListingFramesItsSectionsAndCounts) {
  Flags(true, true, true, true, 3);
  Shapes(top_, {});
  const std::string summary = List();
  char title[128];
  std::snprintf(title, sizeof title, "%40s %15s %15s\n", "[ACUTE ANGLE] LAYER", "X COORDINATE", "Y COORDINATE");
  // The inner find gives the first newline and the outer one the second, so the substring is
  // exactly the first two lines, including their newlines.
  EXPECT_EQ(summary.substr(0, summary.find('\n', summary.find('\n') + 1) + 1),
            std::string("***** PROBLEM GEOMETRY ERROR LISTING *****\n") + title);
  EXPECT_NE(summary.find("[SELF-INTERSECT/TOUCH] LAYER"), std::string::npos);
  const std::string tail = "***** END OF PROBLEM GEOMETRY LISTING *****\n"
                           "     NUMBER OF ACUTE ANGLE INPUT POLYGONS              = 0\n"
                           "     NUMBER OF INPUT POLYGONS WITH NONORTHOGONAL LINES = 0\n"
                           "     NUMBER OF INPUT POLYGONS WITH OFF-GRID = 0\n"
                           "     NUMBER OF INPUT INSTANCES WITH OFF-GRID = 0\n"
                           "     NUMBER OF INPUT PATHS WITH OFF-GRID = 0\n"
                           "     NUMBER OF INPUT POLYGONS WITH SELF-INTERSECTING OR TOUCHING VERTICES = 0\n";
  // Must stop the test if the summary is too short: the unsigned subtraction below would wrap and
  // substr would throw.
  ASSERT_GE(summary.size(), tail.size());
  EXPECT_EQ(summary.substr(summary.size() - tail.size()), tail);
}

// Runs one section per case on TOP's polygons and compares its lines and its counter. The two
// differ on purpose: findings are vertices, while the count is of shapes. The acute triangle lists
// two corners but counts once.
TEST_F(ProblemGeometryTest, SectionFindings) {
  // The corners at (4000, 0) and (0, 1000) measure about 14 and 76 degrees and are listed; the
  // right angle at (0, 0) is not. The clockwise copy yields the same corners in its own stored
  // order.
  const Geo triangle = Closed({{0, 0}, {4000, 0}, {0, 1000}});
  const Geo clockwise_triangle = Closed({{0, 0}, {0, 1000}, {4000, 0}});
  const Geo clockwise_square = Closed({{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}});
  const Geo thirty = Closed({{0, 0}, {10000, 0}, {10000, 1000}, {1732, 1000}});  // 30 degrees at (0, 0)
  // Its slanted sides run 3000 by 3000, exactly 45 degrees, so they must not be listed.
  const Geo octagon = Closed({{3000, 0}, {7000, 0}, {10000, 3000}, {10000, 7000}, {7000, 10000}, {3000, 10000},
                              {0, 7000}, {0, 3000}});
  // With grid 5 only 1002 is off the grid; -1005 is a negative multiple of 5 and must pass.
  const Geo offgrid = Closed({{-1005, 0}, {1002, 0}, {1000, 1000}, {-1005, 1000}});
  // The off-grid vertex is also the closing point, so this outline contributes its finding twice.
  // Together with the polygon above that makes three lines but two polygons.
  const Geo offgrid_first = Closed({{1002, 0}, {2000, 0}, {2000, 1000}});
  // Stored already closed and with the path kind. The path section must list its two vertices at x
  // = 1003 and pass over the off-grid polygon in the same file.
  const Geo path{kGeoPathOutline, {{0, 0}, {1003, 0}, {1003, 10}, {0, 10}, {0, 0}}};
  // The two diagonals cross at (500, 500), which is not a vertex. The listing gives the outline's
  // own five stored points, not the crossing.
  const Geo eight = Closed({{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}});
  // A square with a spike that runs out and back on one line: two pieces coincide.
  const Geo spike = Closed({{0, 0}, {2000, 0}, {2000, 2000}, {1000, 2000}, {1000, 1000}, {1000, 2000}, {0, 2000}});
  struct Case {
    const char* name;
    std::vector<Geo> shapes;
    int section;  // 0 acute, 1 non-45, 2 off-grid, 3 path off-grid, 4 self-intersect, 5 self-touch, 6 both
    int32_t grid;  // FLAG-OFFGRID's grid (0: the statement's grid truncated to nothing)
    double resolution;
    std::vector<std::string> findings;
    int32_t count;
  } cases[] = {
      {"acute triangle", {triangle}, 0, 1, 0, {Finding("M1", 4, 0), Finding("M1", 0, 1)}, 1},
      {"clockwise triangle", {clockwise_triangle}, 0, 1, 0, {Finding("M1", 0, 1), Finding("M1", 4, 0)}, 1},
      {"clockwise square", {clockwise_square}, 0, 1, 0, {}, 0},
      {"30 degrees", {thirty, octagon}, 1, 1, 0, {Finding("M1", 0, 0), Finding("M1", 1.732, 1)}, 1},
      {"octagon", {octagon, clockwise_square}, 1, 1, 0, {}, 0},
      {"grid 5", {offgrid, offgrid_first}, 2, 5, 0,
       {Finding("M1", 1.002, 0), Finding("M1", 1.002, 0), Finding("M1", 1.002, 0)}, 2},
      {"grid 1", {offgrid, offgrid_first}, 2, 1, 0, {}, 0},
      {"grid 0 takes RESOLUTION", {offgrid}, 2, 0, 5, {Finding("M1", 1.002, 0)}, 1},
      {"grid 0 without RESOLUTION", {offgrid}, 2, 0, 0, {}, 0},
      {"path", {path, offgrid}, 3, 5, 0, {Finding("M1", 1.003, 0), Finding("M1", 1.003, 0.01)}, 1},
      {"figure-eight", {eight, spike, clockwise_square}, 4, 1, 0,
       {Finding("M1", 0, 0), Finding(" ", 1, 1), Finding(" ", 1, 0), Finding(" ", 0, 1), Finding(" ", 0, 0)}, 1},
      {"self-touch", {clockwise_square, spike}, 5, 1, 0,
       {Finding("M1", 0, 0), Finding(" ", 2, 0), Finding(" ", 2, 2), Finding(" ", 1, 2), Finding(" ", 1, 1),
        Finding(" ", 1, 2), Finding(" ", 0, 2), Finding(" ", 0, 0)},
       1},
      {"both", {eight, spike}, 6, 1, 0, {}, 2},
  };
  // Indexed by Case::section, so the order must match the numbering given there.
  const char* titles[] = {"[ACUTE ANGLE] LAYER", "[NONORTHOGONAL LINE] LAYER", "[OFF-GRID] LAYER/NAME",
                          "[OFF-GRID] LAYER", "[SELF-INTERSECT] LAYER", "[SELF-TOUCH] LAYER",
                          "[SELF-INTERSECT/TOUCH] LAYER"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sections 4, 5 and 6 become self values 1, 2 and 3, the bits that Flags expects.
    Flags(c.section == 0, c.section == 1, c.section == 2, c.section == 3, c.section < 4 ? 0 : c.section - 3);
    // Has to follow Flags, which resets the grid.
    CurrentProblemFlags().OffgridGrid = c.grid;
    CurrentDeck().ResolutionSetting = c.resolution;
    Shapes(top_, c.shapes);
    const std::string summary = List();
    std::vector<std::string> lines = Section(summary, titles[c.section]);
    if (c.section == 6) {
      // Both outlines, each under the setting that finds it: 5 + 8 vertex lines.
      EXPECT_EQ(lines.size(), 1u + 5 + 8) << summary;
    } else {
      std::vector<std::string> expected;
      // The cell heading is expected only when the cell has findings; a section without any has no
      // lines at all.
      if (!c.findings.empty()) expected.push_back("CELL : TOP");
      expected.insert(expected.end(), c.findings.begin(), c.findings.end());
      EXPECT_EQ(lines, expected) << summary;
    }
    const ProblemGeometryCounts& n = LastProblemGeometryCounts();
    // The three self sections share one counter, hence the repeated entry.
    const int32_t counts[] = {n.acute, n.non45, n.offgrid_polygons, n.offgrid_paths, n.self, n.self, n.self};
    EXPECT_EQ(counts[c.section], c.count);
  }
  // Only FLAG-SELFINTERS: the self-touching spike is not listed.
  Flags(false, false, false, false, 1);
  Shapes(top_, {spike});
  EXPECT_TRUE(Section(List(), "[SELF-INTERSECT] LAYER").empty());
  EXPECT_FALSE(Run().failed);
}

TEST_F(ProblemGeometryTest, OffGridPlacementOriginsAreListedByCell) {
  Flags(false, false, true, false);
  CurrentProblemFlags().OffgridGrid = 5;
  // With grid 5 the origin at x = 1003 is off the grid and the one at 1005 is on it, so just one
  // of the two placements is listed, as parent and child cell names, and it goes into the instance
  // counter rather than the polygon one.
  ShapeRecord* off = NewInstanceShape("SUB", 1, 0, 0, 1003, 0);
  ShapeRecord* on = NewInstanceShape("SUB", 1, 0, 0, 1005, 0);
  off->placed.child = on->placed.child = sub_;
  ASSERT_TRUE(AddShapeToCell(top_, off, 0) && AddShapeToCell(top_, on, 0));
  Shapes(top_, {});
  char line[128];
  std::snprintf(line, sizeof line, "%14s:%15s %12.3f %12.3f", "TOP", "SUB", 1.003, 0.0);
  EXPECT_EQ(Section(List(), "[OFF-GRID] LAYER/NAME"), std::vector<std::string>{line});
  EXPECT_EQ(LastProblemGeometryCounts().offgrid_instances, 1);
}

TEST_F(ProblemGeometryTest, DisplayFlagErrorMarksEveryOccurrence) {
  // SUB, placed twice in TOP, holds one acute triangle with two acute corners: four errors.
  Flags(true, false, false, false);
  CurrentRuleSettings().DisplayFlagError = 1;
  // Each placement shifts SUB's corners (4000, 0) and (0, 1000) by its x: 1000 gives (5000, 0) and
  // (1000, 1000), 5000 gives (9000, 0) and (5000, 1000).
  for (int32_t x : {1000, 5000}) {
    ShapeRecord* inst = NewInstanceShape("SUB", 1, 0, 0, x, 0);
    inst->placed.child = sub_;
    ASSERT_TRUE(AddShapeToCell(top_, inst, 0));
  }
  Shapes(top_, {});
  Shapes(sub_, {Closed({{0, 0}, {4000, 0}, {0, 1000}})});
  const std::string summary = List();
  EXPECT_NE(summary.find("CELL : SUB\n"), std::string::npos);
  std::vector<std::string> points;
  for (const auto& g : Groups()) {
    EXPECT_EQ(g.text, "FLAG-ACUTEANGLE");
    points.push_back(Points(g));
  }
  // Sorting makes the comparison independent of the order in which the errors were written. The
  // order is that of strings, not of numbers. An error marks a single point, so its two ends are
  // equal.
  std::sort(points.begin(), points.end());
  EXPECT_EQ(points, (std::vector<std::string>{"1000,1000 1000,1000", "5000,0 5000,0", "5000,1000 5000,1000",
                                              "9000,0 9000,0"}));
  // Without the setting nothing reaches the error file.
  CurrentRuleSettings().DisplayFlagError = 0;
  List();
  EXPECT_TRUE(Groups().empty());
}

// Either direction of travel is accepted, but the ring must be closed, turn strictly at each
// vertex and go round once. The pentagram turns the same way throughout yet goes round twice, so
// checking turn signs alone would let it pass. In the full-range box the sides are 2^32 - 1 long,
// and the product of two such sides exceeds a signed 64-bit integer.
TEST(ConvexRingTest, OnlyStrictlyConvexRingsPass) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> points;  // as stored, closed unless the case says otherwise
    bool convex;
  } cases[] = {
      {"box", {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, true},
      {"clockwise box", {{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}, true},
      {"triangle", {{0, 0}, {4000, 0}, {0, 1000}, {0, 0}}, true},
      {"octagon", {{3, 0}, {7, 0}, {10, 3}, {10, 7}, {7, 10}, {3, 10}, {0, 7}, {0, 3}, {3, 0}}, true},
      {"the whole range", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN}},
       true},
      {"pentagram", {{0, 100}, {59, -81}, {-95, 31}, {95, 31}, {-59, -81}, {0, 100}}, false},
      {"a point on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, false},
      {"a repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, false},
      {"open", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, false},
      {"two points", {{0, 0}, {10, 0}, {0, 0}}, false},
      {"figure-eight", {{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}, {0, 0}}, false},
      {"a spike out and back", {{0, 0}, {20, 0}, {20, 20}, {10, 20}, {10, 30}, {10, 20}, {0, 20}, {0, 0}}, false},
      {"L shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}, false},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> x, y;
    for (auto [px, py] : c.points) x.push_back(px), y.push_back(py);
    EXPECT_EQ(IsStrictlyConvexRing(int32_t(x.size()), x.data(), y.data()), c.convex) << c.name;
  }
}

// The listing sweeps only the outlines that are not strictly convex rings; over a heap of overlapping
// random shapes it must list exactly the shapes the sweep over all of them flags.
TEST_F(ProblemGeometryTest, TheSelfSectionListsWhatTheFullSweepFlags) {
  // The seed is fixed, but the standard leaves the algorithms of the distributions to the library,
  // so the shapes can differ between platforms. The checks on the mix further down are therefore
  // lower bounds, not exact numbers.
  std::mt19937 rng(42);
  std::uniform_int_distribution<int32_t> pos(0, 3000), size(1, 400), small(0, 8);
  std::vector<Geo> shapes;
  for (int i = 0; i < 600; ++i) {
    const int32_t x = pos(rng), y = pos(rng);
    std::vector<std::pair<int32_t, int32_t>> p;
    switch (i % 6) {
      case 0: {  // a box, either way round
        const int32_t w = size(rng), h = size(rng);
        p = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        break;
      }
      case 1:
      case 2: {  // a star-shaped outline (convex or not, thin ones too), on a coarse grid of angles
        const int k = 3 + small(rng);
        for (int j = 0; j < k; ++j) {
          const double a = 2 * M_PI * j / k, r = (i % 6 == 1 ? 300 : 50 + 40 * small(rng));
          // The vertical squeeze of 1 to 9 is drawn anew for each vertex, so even the constant
          // radius of 300 can give dented outlines.
          p.emplace_back(x + int32_t(std::lround(r * std::cos(a))), y + int32_t(std::lround(r * std::sin(a) / (1 + small(rng)))));
        }
        break;
      }
      case 3: {  // a figure-eight
        const int32_t d = size(rng);
        p = {{x, y}, {x + d, y + d}, {x + d, y}, {x, y + d}};
        break;
      }
      case 4: {  // a square with a spike out and back, or a notch touching the opposite side
        // At least 21, so d / 2 and d / 4 stay distinct and non-zero.
        const int32_t d = 20 + size(rng);
        if (small(rng) % 2)
          p = {{x, y}, {x + d, y}, {x + d, y + d}, {x + d / 2, y + d}, {x + d / 2, y + d + 10}, {x + d / 2, y + d}, {x, y + d}};
        else
          p = {{x, y}, {x + d, y}, {x + d, y + d}, {x + d / 2, y + d}, {x + d / 2, y}, {x + d / 4, y + d}, {x, y + d}};
        break;
      }
      default: {  // random points: anything
        // The bound is redrawn on each pass, so the loop ends at the first j that reaches it,
        // giving between 3 and 11 points, possibly with repeats.
        for (int j = 0; j < 3 + small(rng); ++j) p.emplace_back(x + small(rng) * 37, y + small(rng) * 41);
        break;
      }
    }
    if (i % 2) std::reverse(p.begin(), p.end());
    shapes.push_back(Closed(p));
  }
  // The reference: every polygon through the sweep, as the listing did before it passed convex rings by.
  ASSERT_TRUE(AllocShapeFlagArrays(int32_t(shapes.size())));
  {
    // The queues live only in this block and are gone before the flags are read. The flags stay
    // allocated until FreeShapeFlags below; only the windings are released early.
    CEdgeBufDiskQ q1(1), q2(2);
    for (size_t j = 0; j < shapes.size(); ++j) {
      std::vector<int32_t> x, y;
      for (auto [px, py] : shapes[j].points) x.push_back(px), y.push_back(py);
      const int orientation = IsPointListCounterClockwise(int32_t(x.size()), x.data(), y.data()) ? 2 : 1;
      // The loop index serves as the shape's id, which is how GetShapeFlags finds its result
      // later.
      ASSERT_TRUE(PolygonToEdgeQueues(&q1, &q2, false, int32_t(j), int32_t(x.size()), x.data(), y.data(), orientation, 0,
                                      int32_t(j)));
    }
    ASSERT_TRUE(SweepShapeOverlaps(&q1) && SweepShapeOverlaps(&q2));
    FreeShapeWindings();
  }
  std::vector<std::string> expected;
  int convex = 0;
  for (size_t j = 0; j < shapes.size(); ++j) {
    std::vector<int32_t> x, y;
    for (auto [px, py] : shapes[j].points) x.push_back(px), y.push_back(py);
    const bool ring = IsStrictlyConvexRing(int32_t(x.size()), x.data(), y.data());
    convex += ring;
    // A shape is expected in the listing if either bit 0 or bit 2 is set.
    if (!(GetShapeFlags(int32_t(j)) & 5)) continue;
    // This is the condition that makes passing convex rings by correct: a flagged one would be
    // missing from the listing.
    EXPECT_FALSE(ring) << "shape " << j << " is a convex ring the sweep flags";
    expected.push_back(Finding("M1", x[0] / 1000.0, y[0] / 1000.0));
  }
  FreeShapeFlags();
  // Without enough convex rings and enough flagged shapes the comparison would prove little, so
  // both groups must exceed 150 of the 600.
  ASSERT_GT(convex, 150);
  ASSERT_GT(expected.size(), 150u);

  Flags(false, false, false, false, 3);
  Shapes(top_, shapes);
  std::vector<std::string> listed;
  // Only the first line of an outline names the layer, so this filter leaves one line per listed
  // shape. Comparing the vectors also checks that the listing keeps the order of the work file.
  for (const std::string& line : Section(List(), "[SELF-INTERSECT/TOUCH] LAYER"))
    if (line.find("M1") != std::string::npos) listed.push_back(line);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(LastProblemGeometryCounts().self, int32_t(expected.size()));
}

}  // namespace
}  // namespace engine
