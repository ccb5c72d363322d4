// WINDOW and WINDEL over layer files in EDGE and TRAPEZOID mode, the count line, the hierarchical
// warning, and the layer pins' band.

#include "engine/layers/layer_windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_measure.h"
#include "engine/layers/layer_pins.h"
#include "engine/layers/select_sweep.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

class LayerWindowsTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Run().work_dir = TempDir();
    Run().verify_dir = TempDir();
    CurrentParsedLists().Windows.clear();
    CurrentParsedLists().Windels.clear();
  }

  // Boxes in database units.
  void Boxes(const char* name, const std::vector<std::vector<int32_t>>& boxes) {
    CEdgeBufDiskQ q(1);
    for (const auto& b : boxes) {
      const int32_t xs[5] = {b[0], b[2], b[2], b[0], b[0]}, ys[5] = {b[1], b[1], b[3], b[3], b[1]};
      ASSERT_TRUE(q.AddPointListEdges(5, xs, ys, 2, 0, 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(name, &q));
  }

  LayerMeasure Measure(const char* name) {
    LayerMeasure m;
    EXPECT_TRUE(MeasureLayerEdgeFile(WorkDatFilePath(name), &m));
    return m;
  }

  bool Has(const std::string& text) const { return Echoed().find(text) != std::string::npos; }

  // Every field of every record, in file order.
  std::string Records(const char* name) {
    CEdgeBufDiskQ q(9);
    std::string out;
    if (ReadEdgeFile(name, &q) == 0) return out;
    EdgeRecord r;
    char line[200];
    while (q.ReadNext(&r)) {
      std::snprintf(line, sizeof line, "%d %.12g %.12g %.12g %.12g %d %d %d %d %d\n", r.dir, r.x1, r.y1, r.x2, r.y2,
                    r.tag, r.polygon, r.aux, r.seq, r.flags);
      out += line;
    }
    return out;
  }
};

TEST_F(LayerWindowsTest, WindowAndWindelTable) {
  // Three squares: one across the rectangle's border, one outside, one inside.
  const std::vector<std::vector<int32_t>> layer = {
      {0, 0, 10000, 10000}, {30000, 0, 40000, 10000}, {12000, 2000, 14000, 4000}};
  struct Case {
    const char* name;
    int cut;
    std::vector<WindowArea> windows, windels;
    double area;
    int64_t polygons;
  };
  const Case cases[] = {
      {"window edge cuts", 2, {{5, -5, 20, 20}}, {}, 50e6 + 4e6, 2},
      {"window trapezoid keeps whole", 1, {{5, -5, 20, 20}}, {}, 100e6 + 4e6, 2},
      {"two windows act as one", 2, {{5, -5, 11, 20}, {10, -5, 20, 20}}, {}, 50e6 + 4e6, 2},
      {"windel edge removes", 2, {}, {{5, -5, 20, 20}}, 50e6 + 100e6, 2},
      {"windel trapezoid keeps crossing", 1, {}, {{5, -5, 20, 20}}, 100e6 + 100e6, 2},
      {"window then windel", 2, {{-1, -1, 50, 50}}, {{5, -5, 20, 20}}, 50e6 + 100e6, 2},
      {"nothing inside", 1, {{100, 100, 200, 200}}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes("M1", layer);
    CurrentRuleSettings().WindowCut = static_cast<uint8_t>(c.cut);
    CurrentParsedLists().Windows = c.windows;
    CurrentParsedLists().Windels = c.windels;
    ASSERT_TRUE(BuildWindowEdgeFiles());
    ASSERT_TRUE(WindowLayer("M1"));
    const LayerMeasure m = Measure("M1");
    EXPECT_EQ(m.area, c.area);
    EXPECT_EQ(m.polygons, c.polygons);
  }
  // The count line shows the WINDOW input and the final output.
  EXPECT_TRUE(Has(">> GENERATE 'M1' EDGE FILE ...\n   '6' TO '4' EDGES\n"));
  EXPECT_TRUE(Has(">> WINDOW         XMIN         YMIN         XMAX         YMAX\n"
                  "                -1.000       -1.000       50.000       50.000\n"));
}

// TRAPEZOID WINDOW sweeps only the polygons near a window; the result must be the whole layer's
// selection sweep, record for record: raw and merged grid boxes (overlaps, shared sides, corner touches,
// holes) under windows on the same grid, so that polygons touch windows at sides and corners, lie just
// outside them or cross them.
TEST_F(LayerWindowsTest, TrapezoidWindowEqualsTheWholeLayerSweep) {
  std::mt19937 random(3);
  CurrentRuleSettings().WindowCut = 1;
  // The last rounds spread the boxes thinly enough for the lone rectangles to be left out unpaired.
  for (int round = 0; round < 14; ++round) {
    SCOPED_TRACE(round);
    std::uniform_int_distribution<int> at(0, round < 5 ? 60 : round < 10 ? 200 : 1200), side(1, 6),
        window_side(1, round < 10 ? 12 : 200);
    std::vector<std::vector<int32_t>> boxes;
    for (int k = 0; k < 300; ++k) {
      const int x = at(random) * 500, y = at(random) * 500;
      boxes.push_back({x, y, x + side(random) * 500, y + side(random) * 500});
    }
    CurrentParsedLists().Windows.clear();
    for (int k = 0; k < 1 + round % 4 * 5; ++k) {
      const double x = at(random) * 0.5, y = at(random) * 0.5;
      CurrentParsedLists().Windows.push_back({x, y, x + window_side(random) * 0.5, y + window_side(random) * 0.5});
    }
    ASSERT_TRUE(BuildWindowEdgeFiles());
    Boxes("RAW", boxes);
    ASSERT_TRUE(MergeLayer("RAW", "MRG"));
    for (const char* layer : {"RAW", "MRG"}) {
      SCOPED_TRACE(layer);
      CEdgeBufDiskQ q1(1), q2(2), q3(3);
      ASSERT_GT(ReadEdgeFile(layer, &q1), 0);
      ReadEdgeFile("6WINDOW", &q2);
      ASSERT_TRUE(RunSelectionSweep(1024, &q1, &q2, &q3));
      q1.Reset();
      q2.Reset();
      ASSERT_TRUE(EndWriteEdgeFile("SWEPT", &q3));
      ASSERT_TRUE(WindowLayer(layer));
      EXPECT_EQ(Records(layer), Records("SWEPT"));
    }
  }
}

TEST_F(LayerWindowsTest, FortyNineWindowsAndTheTopCellOnlyWarning) {
  Boxes("M1", {{0, 0, 70000, 70000}});
  Run().layers.Add("M1");
  Run().layers.MutableEntry(0)->flags |= 0x1;
  for (int i = 0; i < 49; ++i) {
    const double x = (i % 7) * 10, y = (i / 7) * 10;
    CurrentParsedLists().Windows.push_back(WindowArea{x, y, x + 5, y + 5});
  }
  CurrentRuleSettings().WindowCut = 2;
  Run().settings.check_mode = 2;
  ASSERT_TRUE(ApplyWindows());
  EXPECT_EQ(Measure("M1").area, 49 * 25e6);
  EXPECT_EQ(Measure("M1").polygons, 49);
  EXPECT_TRUE(Has("WARNING> WINDOW AND WINDEL APPLY TO THE TOP CELL ONLY IN A HIERARCHICAL CHECK MODE.\n"
                  ">> WINDOW-CUT (WITH EDGE)\n"));
}

TEST_F(LayerWindowsTest, LayerPinsAreABandInsideTheOutline) {
  Boxes("M1", {{0, 0, 10000, 10000}});
  ASSERT_TRUE(GenerateLayerPins("M1", "PIN"));
  EXPECT_EQ(Measure("PIN").area, 100e6 - 9998.0 * 9998);
  EXPECT_EQ(Measure("PIN").polygons, 1);
  EXPECT_TRUE(Has(">> GENERATE 'PIN' LAYER PIN FROM 'M1' LAYER"));
  // An HCELL's frame size replaces the default width; 0 keeps 0.001.
  CellRecord top{}, sub{};
  std::snprintf(sub.name, sizeof sub.name, "SUB");
  Run().top_cell = &top;
  CurrentParsedLists().Hcells.push_back(HcellEntry{"sub", "sub", 0.5});
  CurrentDeck().RunCell = &sub;
  EXPECT_EQ(LayerPinWidth(), 0.5);
  ASSERT_TRUE(GenerateLayerPins("M1", "PIN2"));
  EXPECT_EQ(Measure("PIN2").area, 100e6 - 9000.0 * 9000);
  CurrentParsedLists().Hcells.back().frame_size = 0;
  EXPECT_EQ(LayerPinWidth(), 0.001);
  CurrentDeck().RunCell = &top;
  EXPECT_EQ(LayerPinWidth(), 0.001);
  CurrentDeck().RunCell = nullptr;
  CurrentParsedLists().Hcells.clear();
}

}  // namespace
}  // namespace engine
