// SELECT over small layer files: every relation option against one fixture per relation case
// (identical, abutting, a filled hole, enclosing, cut, apart, inside), complemented, the node form,
// empty second layers, vertex counts, angles and islands.

#include "engine/layers/select_operations.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_measure.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/rectilinear_rings.h"
#include "engine/layers/select_sweep.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/text_files.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

using Points = std::vector<std::pair<int, int>>;
Points Box(int l, int b, int r, int t) { return {{l * 1000, b * 1000}, {r * 1000, b * 1000}, {r * 1000, t * 1000}, {l * 1000, t * 1000}}; }

class SelectOperationsTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Run().work_dir = TempDir();
    Run().verify_dir = TempDir();
  }

  void Layer(const char* name, const std::vector<Points>& outlines, const std::vector<int32_t>& tags = {}) {
    CEdgeBufDiskQ q(1);
    for (size_t i = 0; i < outlines.size(); ++i) {
      std::vector<int32_t> xs, ys;
      for (auto [x, y] : outlines[i]) xs.push_back(x), ys.push_back(y);
      xs.push_back(xs.front());
      ys.push_back(ys.front());
      ASSERT_TRUE(q.AddPointListEdges(int32_t(xs.size()), xs.data(), ys.data(), 2, i < tags.size() ? tags[i] : 0, 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(name, &q));
  }

  LayerMeasure Measure(const char* name) {
    LayerMeasure m;
    EXPECT_TRUE(MeasureLayerEdgeFile(WorkDatFilePath(name), &m));
    return m;
  }

  bool Select(int option, const char* source, const char* second, bool complemented = false, int low = 0,
              int high = 0, bool node = false) {
    SelectOperands o;
    o.option = option;
    o.source = source;
    o.second = second;
    o.output = "OUT";
    o.low = low;
    o.high = high;
    o.complemented = complemented;
    o.node_mode = node;
    return SelectByOperands(o);
  }

  bool Has(const std::string& text) const { return Echoed().find(text) != std::string::npos; }

  // The selection into "OUT" walking every active edge, then as it runs: the two outputs byte for byte.
  void ExpectSelectAsTheFullWalk(int option, const char* source, const char* second, bool complemented, int low,
                                 int high, bool node) {
    SetSweepFullWalk(true);
    ASSERT_TRUE(Select(option, source, second, complemented, low, high, node));
    const std::string full = testing::FileBytes(WorkDatFilePath("OUT"));
    SetSweepFullWalk(false);
    ASSERT_TRUE(Select(option, source, second, complemented, low, high, node));
    ASSERT_TRUE(testing::FileBytes(WorkDatFilePath("OUT")) == full);
  }
};

TEST_F(SelectOperationsTest, RelationTable) {
  Layer("RAWB", {Box(0, 0, 10, 10), Box(30, 0, 40, 10), Box(50, 0, 60, 2), Box(50, 8, 60, 10), Box(50, 0, 52, 10),
                 Box(58, 0, 60, 10), Box(75, 5, 80, 10), Box(105, 5, 115, 15), Box(135, -5, 155, 15),
                 Box(170, 0, 175, 10), Box(163, 3, 166, 6), Box(185, 10, 190, 15), Box(210, 5, 215, 10),
                 Box(220, 10, 230, 15), Box(238, 10, 252, 12), Box(260, 0, 265, 5), Box(280, 10, 285, 15)});
  ASSERT_TRUE(MergeLayer("RAWB", "B"));
  struct Case {
    const char* name;
    Points a;
    int expected[7];  // INSIDE OUTSIDE TOUCH CUT HOLE ENCLOSE OVERLAP; -1 not asserted
  };
  const Case cases[] = {
      {"identical", Box(0, 0, 10, 10), {1, 0, 0, 0, 0, -1, 1}},
      {"abutting", Box(20, 0, 30, 10), {0, 1, 1, 0, 0, 0, 1}},
      {"filled hole", Box(52, 2, 58, 8), {0, 1, 1, 0, 1, 0, 1}},
      {"enclosing", Box(70, 0, 90, 20), {0, 0, 0, 1, 0, 1, 1}},
      {"cut", Box(100, 0, 110, 10), {0, 0, 0, 1, 0, 0, 1}},
      {"apart", Box(120, 0, 130, 10), {0, 1, 0, 0, 0, 0, 0}},
      {"inside", Box(140, 0, 150, 10), {1, 0, 0, 0, 0, 0, 1}},
      {"hole and more", {{52000, 2000}, {58000, 2000}, {58000, 8000}, {56000, 8000}, {56000, 12000},
                         {54000, 12000}, {54000, 8000}, {52000, 8000}}, {0, 0, 0, 1, 0, 0, 1}},
      // Touching one polygon from outside while holding another is not touching only.
      {"abutting and enclosing", Box(160, 0, 170, 10), {0, 0, 0, 1, 0, 1, 1}},
      // Sides touching where vertical ends of both layers meet on one stop line.
      {"on top, right ends aligned", Box(180, 0, 190, 10), {0, 1, 1, 0, 0, 0, 1}},
      {"beside, top ends aligned", Box(200, 0, 210, 10), {0, 1, 1, 0, 0, 0, 1}},
      {"on top, both ends aligned", Box(220, 0, 230, 10), {0, 1, 1, 0, 0, 0, 1}},
      {"under a wider one", Box(240, 0, 250, 10), {0, 1, 1, 0, 0, 0, 1}},
      {"above, left ends aligned", Box(260, 5, 270, 10), {0, 1, 1, 0, 0, 0, 1}},
      {"corner only", Box(270, 0, 280, 10), {0, 1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Layer("A", {c.a});
    for (int option = 1; option <= 7; ++option) {
      SCOPED_TRACE(std::string(c.name) + " option " + std::to_string(option));
      if (c.expected[option - 1] < 0) continue;
      ASSERT_TRUE(Select(option, "A", "B"));
      EXPECT_EQ(Measure("OUT").polygons, c.expected[option - 1]);
      ASSERT_TRUE(Select(option, "A", "B", true));
      EXPECT_EQ(Measure("OUT").polygons, 1 - c.expected[option - 1]);
    }
  }
  EXPECT_TRUE(Has(">> GENERATE 'OUT' FROM 'A' (WHICH ARE COMPLEMENTED OVERLAP 'B') ...\n"));
}

TEST_F(SelectOperationsTest, EmptyLayersGiveTheLogicalAnswer) {
  Layer("A", {Box(0, 0, 10, 10), Box(20, 0, 30, 10)});
  Layer("NONE", {});
  ASSERT_TRUE(Select(2, "A", "NONE"));
  EXPECT_EQ(Measure("OUT").polygons, 2);
  ASSERT_TRUE(Select(1, "A", "NONE"));
  EXPECT_EQ(Measure("OUT").polygons, 0);
  ASSERT_TRUE(Select(1, "A", "NONE", true));
  EXPECT_EQ(Measure("OUT").polygons, 2);
  ASSERT_TRUE(Select(2, "A", "NONE", true));
  EXPECT_EQ(Measure("OUT").polygons, 0);
  ASSERT_TRUE(Select(2, "NONE", "A", true));
  EXPECT_EQ(Measure("OUT").polygons, 0);
}

TEST_F(SelectOperationsTest, CountRangesCountDistinctSecondLayerPolygons) {
  // TOUCH: A1 touched by two polygons on its right side, A2 by one, A3 by three, A4 by one L-shaped
  // polygon along two of its sides (counted once).
  Layer("TA", {Box(0, 0, 10, 10), Box(20, 0, 30, 10), Box(40, 0, 50, 10), Box(60, 0, 70, 10)});
  Layer("TB", {Box(10, 0, 12, 4), Box(10, 6, 12, 10), Box(30, 0, 32, 10), Box(50, 0, 52, 3), Box(50, 4, 52, 6),
               Box(50, 7, 52, 10), {{70000, 0}, {72000, 0}, {72000, 12000}, {60000, 12000}, {60000, 10000}, {70000, 10000}}});
  // OVERLAP and ENCLOSE: O1 holds three polygons of the second layer, O2 one and is crossed by another;
  // CUT: O2 is cut by one, O3 by two.
  Layer("OA", {Box(0, 0, 100, 10), Box(200, 0, 300, 10), Box(400, 0, 500, 10)});
  Layer("OB", {Box(10, 2, 20, 8), Box(30, 2, 40, 8), Box(50, 2, 60, 8), Box(210, 2, 220, 8), Box(290, 5, 310, 15),
               Box(390, 5, 410, 15), Box(490, 5, 510, 15)});
  Layer("NONE", {});
  struct Case {
    int option;
    const char* a;
    const char* b;
    int low, high;
    bool complemented;
    int64_t polygons;
    double area;  // of the output, -1 not asserted
  } cases[] = {
      {3, "TA", "TB", 2, 2, false, 1, 100e6},  {3, "TA", "TB", 1, 1, false, 2, 200e6},
      {3, "TA", "TB", 3, 3, false, 1, 100e6},  {3, "TA", "TB", 1, 3, false, 4, 400e6},
      {3, "TA", "TB", 2, 2, true, 3, 300e6},   {3, "TA", "TB", 4, 9, false, 0, 0},
      {7, "OA", "OB", 2, 3, false, 3, 3000e6}, {7, "OA", "OB", 3, 3, false, 1, 1000e6},
      {7, "OA", "OB", 1, 1, false, 0, 0},      {6, "OA", "OB", 3, 3, false, 1, 1000e6},
      // The range counts the candidates inside: O2's crossing polygon is none of them.
      {6, "OA", "OB", 1, 1, false, 1, 1000e6}, {4, "OA", "OB", 1, 1, false, 1, 1000e6},
      {4, "OA", "OB", 2, 2, false, 1, 1000e6}, {4, "OA", "OB", 2, 2, true, 2, 2000e6},
      // Against an empty second layer nothing has a count of 1 or more; complemented: all of A.
      {7, "OA", "NONE", 1, 5, false, 0, 0},    {7, "OA", "NONE", 1, 5, true, 3, 3000e6},
      {7, "NONE", "OB", 1, 5, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + " " + c.a + " [" + std::to_string(c.low) + ":" + std::to_string(c.high) +
                 "]" + (c.complemented ? " complemented" : ""));
    ASSERT_TRUE(Select(c.option, c.a, c.b, c.complemented, c.low, c.high));
    EXPECT_EQ(Measure("OUT").polygons, c.polygons);
    if (c.area >= 0) {
      EXPECT_EQ(Measure("OUT").area, c.area);
    }
  }
  EXPECT_FALSE(Run().failed);
}

// A merged rectilinear second layer has its polygons numbered without the sweep where that is certain
// (the rest swept: corner touches, holes); any other layer goes through the renumbering sweep. The
// numbers only tell the second layer's polygons apart, so both give the same output: here the same
// layer is made non-rectilinear by a triangle far from everything.
TEST_F(SelectOperationsTest, CountRangesGiveTheSameOutputHoweverTheSecondLayerIsNumbered) {
  std::mt19937 rng(23);
  auto bytes = [](const char* name) { return testing::FileBytes(WorkDatFilePath(name)); };
  int64_t selected = 0;
  for (int round = 0; round < 6; ++round) {
    std::uniform_int_distribution<int> at(0, 30), side(1, 4);
    std::vector<Points> a, b;
    for (int k = 0; k < 120; ++k) {
      const int x = at(rng), y = at(rng), w = side(rng), h = side(rng);
      (k % 2 ? a : b).push_back(Box(x, y, x + w, y + h));
    }
    // A frame round a hole, and squares meeting at a corner, in the second layer.
    for (auto box : {Box(40, 0, 46, 2), Box(40, 4, 46, 6), Box(40, 0, 42, 6), Box(44, 0, 46, 6), Box(50, 0, 52, 2),
                     Box(52, 2, 54, 4)})
      b.push_back(box);
    a.push_back(Box(41, 1, 53, 3));
    Layer("RA", a);
    Layer("RB", b);
    b.push_back({{900000, 900000}, {902000, 900000}, {900000, 902000}});
    Layer("RT", b);
    ASSERT_TRUE(MergeLayer("RA", "A"));
    ASSERT_TRUE(MergeLayer("RB", "B"));
    ASSERT_TRUE(MergeLayer("RT", "T"));
    for (int option : {3, 4, 6, 7})
      for (auto [low, high] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{1, 9}}) {
        SCOPED_TRACE("round " + std::to_string(round) + " option " + std::to_string(option) + " [" +
                     std::to_string(low) + ":" + std::to_string(high) + "]");
        ASSERT_TRUE(Select(option, "A", "T", false, low, high));
        const std::string renumbered = bytes("OUT");
        ASSERT_TRUE(Select(option, "A", "B", false, low, high));
        ASSERT_TRUE(bytes("OUT") == renumbered);
        selected += Measure("OUT").polygons;
      }
  }
  EXPECT_GT(selected, 100);
  EXPECT_FALSE(Run().failed);
}

TextRecord Label(const char* name, int32_t x, int32_t y, int32_t node = 0) {
  TextRecord t{};
  t.x = x;
  t.y = y;
  t.node = node;
  std::snprintf(t.name, sizeof t.name, "%s", name);
  return t;
}

TEST_F(SelectOperationsTest, LabelsSelectTheirPolygonsOrNodes) {
  ClearLayerTable();
  ASSERT_TRUE(AddLayerName("A") && AddLayerName("T1") && AddLayerName("T2"));
  // A's polygons: nodes 7, 7 and 3 in `tag`; T1's texts attach to A, T2's are listed by TEXTED BY.
  Layer("A", {Box(0, 0, 10, 10), Box(20, 0, 30, 10), Box(40, 0, 50, 10)}, {7, 7, 3});
  CurrentParsedLists().TextLayers.push_back({int16_t(FindLayerIndex("T1")), -1, "A"});
  const std::vector<TextRecord> t1 = {Label("VDD", 5000, 5000), Label("VSS", 25000, 5000), Label("VDD", 40000, 5000)};
  ASSERT_TRUE(WriteTextRecords("T1", t1.data(), int64_t(t1.size())));
  const std::vector<TextRecord> t2 = {Label("A1", 5000, 5000), Label("B2", 25000, 5000), Label("C3", 45000, 5000)};
  ASSERT_TRUE(WriteTextRecords("T2", t2.data(), int64_t(t2.size())));
  // The node table holds the labels as connectivity stores them, power and ground names suffixed.
  std::vector<TextRecord> pad = {Label("VSS", 0, 0, 3), Label("VDD", 0, 0, 7)};
  for (TextRecord& t : pad) ASSERT_TRUE(CheckPowerGroundLabel(t.name));
  ASSERT_TRUE(WriteTextRecords(kSelectLabelTextTable, pad.data(), int64_t(pad.size())));
  struct Case {
    int option;
    const char* second;
    uint32_t bits;
    bool complemented;
    int64_t polygons;
    double area;
  } cases[] = {
      // LABEL[R]: the polygons holding a text of that name (the third one on its boundary).
      {9, "VDD", kSelectLabelRegionBit, false, 2, 200e6},
      {9, "VDD", kSelectLabelRegionBit, true, 1, 100e6},
      {9, "GND", kSelectLabelRegionBit, false, 0, 0},
      // LABEL: every record of the node the label names, without regard to case.
      {9, "vdd", 0, false, 2, 200e6},
      {9, "VSS", 0, true, 2, 200e6},
      {9, "NOPE", 0, false, 0, 0},
      {9, "NOPE", 0, true, 3, 300e6},
      // TEXTED BY A1 C3, and NOT TEXTED BY.
      {12, "T2", kSelectTextedBit, false, 2, 200e6},
      {12, "T2", 0x100000, false, 1, 100e6},
      {12, "T2", kSelectTextedBit, true, 1, 100e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + " " + c.second + (c.complemented ? " complemented" : ""));
    SelectOperands o;
    o.option = c.option;
    o.source = "A";
    o.second = c.second;
    o.output = "OUT";
    o.option_bits = c.bits;
    o.complemented = c.complemented;
    if (c.option == 12) o.labels = {"A1", "C3"};
    ASSERT_TRUE(SelectByOperands(o));
    EXPECT_EQ(Measure("OUT").polygons, c.polygons);
    EXPECT_EQ(Measure("OUT").area, c.area);
  }
  EXPECT_TRUE(Has("WARNING> LABEL 'NOPE' IS NOT FOUND IN 'A' ..."));
  EXPECT_TRUE(Has(">> GENERATE 'OUT' FROM 'A' (WHICH HAVE COMPLEMENTED LABEL[R] 'VDD') ..."));
  EXPECT_TRUE(Has(">> GENERATE 'OUT' FROM 'A' (WHICH NOT TEXTED BY THE GIVEN LABELS ON 'T2') ..."));
  // A damaged text file fails the step.
  testing::WriteBytes(WorkTxtFilePath("T2"), "bad");
  EXPECT_FALSE(SelectByTexts(SelectOperands{12, "A", "T2", "OUT", 0, 0, false, false, kSelectTextedBit, {"A1"}, ""}));
  EXPECT_TRUE(Run().failed);
  ClearLayerTable();
}

// The step's payload as the step list builds it: the operands, the node text table, the label count and
// the labels.
TEST(SelectPayload, CarriesTheTextTableAndTheLabels) {
  StepPayload p{};
  const char* texts[] = {"", "A", "T2", "OUT", "", "", "", "", "", "9PAD", "", "A1", "C3"};
  const int32_t integers[] = {12, 0, 0, 0, 0, 0, 1, 0, int32_t(kSelectTextedBit), 0, 2};
  for (int i = 0; i < 13; ++i) {
    if (*texts[i]) {
      p.cells[i].kind = 1;
      p.cells[i].text = texts[i];
    } else if (i < 11) {
      p.cells[i].kind = 2;
      p.cells[i].integer = integers[i];
    }
  }
  const SelectOperands o = SelectOperandsFromPayload(p);
  EXPECT_EQ(o.option, 12);
  EXPECT_EQ(o.source + " " + o.second + " " + o.output + " " + o.text_table, "A T2 OUT 9PAD");
  EXPECT_TRUE(o.complemented);
  EXPECT_EQ(o.option_bits, kSelectTextedBit);
  EXPECT_EQ(o.labels, (std::vector<std::string>{"A1", "C3"}));
}

TEST_F(SelectOperationsTest, NodeFormTakesEveryPolygonOfASelectedNode) {
  CurrentDeck().HighestNodeNumber = 3;
  // Node 1 has one polygon inside B and one outside; node 2 is outside; tag 9 is beyond the nodes.
  Layer("A", {Box(0, 0, 10, 10), Box(40, 0, 50, 10), Box(60, 0, 70, 10), Box(80, 0, 90, 10)}, {1, 1, 2, 9});
  Layer("B", {Box(-5, -5, 15, 15), Box(75, -5, 95, 15)});
  ASSERT_TRUE(Select(1, "A", "B", false, 0, 0, true));
  EXPECT_EQ(Measure("OUT").polygons, 2);
  EXPECT_EQ(Measure("OUT").area, 200e6);
  CurrentDeck().HighestNodeNumber = 0;
}

TEST_F(SelectOperationsTest, VertexAngleAndIslandSelections) {
  const Points l_shape = {{0, 0}, {10000, 0}, {10000, 4000}, {4000, 4000}, {4000, 10000}, {0, 10000}};
  const Points slanted = {{20000, 0}, {30000, 0}, {30000, 5000}, {25000, 10000}, {20000, 10000}};
  const Points skew = {{40000, 0}, {50000, 0}, {50000, 3000}, {40000, 10000}};
  Layer("A", {Box(60, 0, 70, 10), l_shape, slanted, skew});
  struct Case {
    int option, low, high;
    bool complemented;
    int64_t polygons;
  };
  const Case cases[] = {
      {8, 4, 4, false, 2},  // the rectangle and the skew quadrilateral
      {8, 4, 4, true, 2},   {8, 5, 6, false, 2}, {11, 90, 0, false, 2}, {11, 45, 0, false, 1},
      {11, -90, 0, false, 2}, {11, -45, 0, false, 1}, {11, 45, 0, true, 3}, {10, 0, 0, false, 3},
      {10, 0, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + " " + std::to_string(c.low));
    ASSERT_TRUE(Select(c.option, "A", "", c.complemented, c.low, c.high));
    EXPECT_EQ(Measure("OUT").polygons, c.polygons);
  }
  // One polygon has no island; complemented it is the polygon itself.
  Layer("ONE", {Box(0, 0, 10, 10)});
  ASSERT_TRUE(Select(10, "ONE", ""));
  EXPECT_EQ(Measure("OUT").polygons, 0);
  ASSERT_TRUE(Select(10, "ONE", "", true));
  EXPECT_EQ(Measure("OUT").area, 100e6);
  EXPECT_FALSE(Select(13, "ONE", ""));
  EXPECT_TRUE(Has("ERROR> INVALID SELECT OPTION ..."));
}

// The selection sweep walks only the stretches around what changes at a stop; the full walk is the
// reference. Both must write the same bytes for every relation, plain, complemented, counted and by node,
// and for the soft-connection check, on random layers whose polygons share sides, touch and nest.
TEST_F(SelectOperationsTest, TouchedStretchesWriteWhatTheFullWalkWrites) {
  std::mt19937 rng(20261217);
  CurrentDeck().HighestNodeNumber = 4;
  struct Form {
    int option, low, high;
    bool complemented, node;
  };
  std::vector<Form> forms;
  for (int option = 1; option <= 7; ++option) {
    forms.push_back({option, 0, 0, false, false});
    forms.push_back({option, 0, 0, true, false});
  }
  for (int option : {3, 4, 6, 7}) {
    forms.push_back({option, 1, 2, false, false});
    forms.push_back({option, 2, 9, true, false});
  }
  forms.push_back({7, 0, 0, false, true});
  forms.push_back({8, 3, 5, false, false});
  auto tags = [](size_t n) {
    std::vector<int32_t> t;
    for (size_t i = 0; i < n; ++i) t.push_back(int32_t(1 + i % 4));
    return t;
  };
  auto bytes = [](const char* name) { return testing::FileBytes(WorkDatFilePath(name)); };
  int64_t selected = 0;
  for (int round = 0; round < 30; ++round) {
    const bool slanted = round % 3 == 2;
    const int grid = round % 2 ? 8 : 16;
    const auto a = testing::RandomGridOutlines(rng, 2 + round % 7, 1000, slanted, grid);
    const auto b = testing::RandomGridOutlines(rng, 2 + round % 9, 1000, slanted, grid);
    Layer("A", a, tags(a.size()));
    Layer("B", b, tags(b.size()));
    for (const Form& f : forms) {
      SCOPED_TRACE("round " + std::to_string(round) + " option " + std::to_string(f.option) + " [" +
                   std::to_string(f.low) + ":" + std::to_string(f.high) + "]" + (f.complemented ? " not" : "") +
                   (f.node ? " node" : ""));
      ASSERT_NO_FATAL_FAILURE(ExpectSelectAsTheFullWalk(f.option, "A", f.option == 8 ? "" : "B", f.complemented, f.low, f.high, f.node));
      selected += Measure("OUT").polygons;
    }
    for (bool unjoined : {false, true}) {
      SCOPED_TRACE("round " + std::to_string(round) + " soft check" + (unjoined ? " unjoined" : ""));
      std::string out[2];
      for (bool full : {true, false}) {
        SetSweepFullWalk(full);
        CEdgeBufDiskQ q1(1), q2(2), q3(3);
        ReadEdgeFile("A", &q1);
        ReadEdgeFile("B", &q2);
        ASSERT_TRUE(RunSoftCheckSelectionSweep(&q1, &q2, &q3, unjoined));
        ASSERT_TRUE(q3.EndWrite(0));
        ASSERT_TRUE(WriteEdgeFile("SOFT", &q3));
        out[full] = bytes("SOFT");
      }
      ASSERT_TRUE(out[0] == out[1]);
    }
  }
  SetSweepFullWalk(false);
  CurrentDeck().HighestNodeNumber = 0;
  EXPECT_GT(selected, 100);
  EXPECT_FALSE(Run().failed);
}

// The count ranges sweep only the polygons whose box meets another polygon's box of either layer; the
// result must be the full walk's, which sweeps every polygon: small boxes and triangles scattered over a
// field so that many stand alone, others touch at corners, share sides, overlap or merge around holes.
TEST_F(SelectOperationsTest, CountRangesPassOverLonePolygonsAsTheFullWalkSweepsThem) {
  std::mt19937 rng(17);
  CurrentDeck().HighestNodeNumber = 4;
  const auto scattered = [&](int count, int field) {
    std::uniform_int_distribution<int> at(0, field), side(1, 3);
    std::vector<Points> out;
    for (int k = 0; k < count; ++k) {
      const int x = at(rng) * 1000, y = at(rng) * 1000;
      if (rng() % 8 == 0) {
        out.push_back({{x, y}, {x + side(rng) * 1000, y}, {x, y + side(rng) * 1000}});
      } else {
        out.push_back({{x, y}, {x + side(rng) * 1000, y}, {x + side(rng) * 1000, y + side(rng) * 1000}});
        out.back().push_back({x, out.back()[2].second});
        out.back()[1].first = out.back()[2].first;
      }
    }
    return out;
  };
  int64_t selected = 0;
  for (int round = 0; round < 8; ++round) {
    const int field = round % 2 ? 40 : 80;
    Layer("RA", scattered(150, field), std::vector<int32_t>(150, 1 + round % 4));
    Layer("RB", scattered(150, field));
    ASSERT_TRUE(MergeLayer("RA", "A"));
    ASSERT_TRUE(MergeLayer("RB", "B"));
    for (int option : {3, 4, 6, 7})
      for (auto [low, high] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 9}})
        for (bool complemented : {false, true}) {
          SCOPED_TRACE("round " + std::to_string(round) + " option " + std::to_string(option) + " [" +
                       std::to_string(low) + ":" + std::to_string(high) + "]" + (complemented ? " not" : ""));
          ASSERT_NO_FATAL_FAILURE(ExpectSelectAsTheFullWalk(option, "A", "B", complemented, low, high, round % 4 == 3));
          if (!complemented) selected += Measure("OUT").polygons;
        }
  }
  SetSweepFullWalk(false);
  CurrentDeck().HighestNodeNumber = 0;
  EXPECT_GT(selected, 200);
  EXPECT_FALSE(Run().failed);
}

// Layers thin enough to be numbered by their rectangles leave out of the counting sweep the source
// polygons of their own whose box meets fewer second-layer boxes than the range's lower bound, and the
// second layer's polygons of their own that meet no box of a swept source polygon; the source's
// numbers in the sweep's order are given to the output only. The result must be the full walk's: the
// cases each in a cell of their own over a thin field of scattered boxes, against every lower bound.
TEST_F(SelectOperationsTest, CountRangesLeaveOutWhatCannotCountAsTheFullWalkSweepsThem) {
  const auto ell = [](int x, int y) {
    return Points{{x * 1000, y * 1000}, {(x + 20) * 1000, y * 1000}, {(x + 20) * 1000, (y + 10) * 1000},
                  {(x + 10) * 1000, (y + 10) * 1000}, {(x + 10) * 1000, (y + 20) * 1000}, {x * 1000, (y + 20) * 1000}};
  };
  // Clockwise: a hole in the outline drawn before it.
  const auto hole = [](int l, int b, int r, int t) {
    return Points{{l * 1000, b * 1000}, {l * 1000, t * 1000}, {r * 1000, t * 1000}, {r * 1000, b * 1000}};
  };
  struct Case {
    std::vector<Points> source, second;
  };
  const Case cases[] = {
      {{Box(0, 0, 10, 10)}, {}},
      {{Box(0, 0, 10, 10)}, {Box(5, 5, 15, 15)}},
      {{Box(0, 0, 10, 10)}, {Box(-5, 2, 2, 4), Box(8, 6, 15, 8)}},
      // Met at a side, at a corner and across a side.
      {{Box(0, 0, 10, 10)}, {Box(10, 0, 12, 3), Box(10, 10, 12, 12), Box(-2, 4, 0, 6)}},
      {{Box(0, 0, 10, 10)}, {Box(1, 1, 2, 2), Box(3, 3, 4, 4), Box(5, 5, 6, 6), Box(7, 7, 8, 8)}},
      {{ell(0, 0)}, {Box(15, 5, 25, 8), Box(2, 15, 4, 25)}},
      {{ell(0, 0)}, {Box(15, 12, 25, 18)}},  // in the L's box, apart from it
      // Source polygons met at a corner: one ring of the sweep.
      {{Box(0, 0, 10, 10), Box(10, 10, 20, 20)}, {Box(2, 2, 4, 4), Box(6, -2, 8, 2), Box(15, 15, 25, 17)}},
      {{Box(0, 0, 10, 10), Box(10, 10, 20, 20)}, {Box(10, 2, 12, 4), Box(14, 14, 16, 16)}},
      {{Box(0, 0, 30, 30), hole(10, 10, 20, 20)}, {Box(12, 12, 18, 18), Box(25, 5, 35, 8)}},
      {{Box(0, 0, 30, 30), hole(10, 10, 20, 20)}, {Box(12, 12, 18, 18)}},
      // A second-layer polygon meeting a source polygon of one count and one of two.
      {{Box(0, 0, 10, 10), Box(11, 0, 20, 10)}, {Box(8, 0, 12, 3), Box(15, 8, 17, 12)}},
      {{Box(0, 0, 10, 10), Box(11, 0, 20, 10)}, {{{9000, 5000}, {30000, 5000}, {30000, 20000}, {9000, 20000}}}},
      {{Box(0, 0, 10, 10)}, {Box(0, 0, 10, 10), Box(10, 10, 14, 14)}},
      {{Box(0, 0, 10, 10)}, {Box(-5, -5, 15, 15), Box(15, 0, 18, 4)}},
      // Second-layer polygons met at a corner, and an L round a source box's corner.
      {{Box(0, 0, 10, 10)}, {Box(5, 5, 12, 12), Box(12, 12, 20, 20), Box(-3, -3, 1, 1)}},
      {{Box(0, 0, 10, 10)}, {ell(8, 8), Box(-4, 0, -1, 3)}},
      {{Box(0, 0, 10, 10), Box(40, 0, 50, 10)}, {Box(10, 0, 40, 2), Box(9, 8, 11, 12), Box(39, 8, 41, 12)}},
  };
  std::mt19937 rng(29);
  int64_t selected = 0;
  for (int round = 0; round < 3; ++round) {
    std::vector<Points> a, b;
    int x = 0;
    for (const Case& c : cases) {
      const auto moved = [x](const Points& p) {
        Points q = p;
        for (auto& v : q) v.first += x * 1000;
        return q;
      };
      for (const Points& p : c.source) a.push_back(moved(p));
      for (const Points& p : c.second) b.push_back(moved(p));
      x += 100;
    }
    // The field: small boxes scattered thinly, a few meeting each other or the cases.
    std::uniform_int_distribution<int> at_x(-50, x), at_y(-50, 2000), side(1, 4);
    for (int k = 0; k < 800; ++k) {
      const int l = at_x(rng), bottom = at_y(rng);
      (k % 2 ? a : b).push_back(Box(l, bottom, l + side(rng), bottom + side(rng)));
    }
    Layer("RA", a);
    Layer("RB", b);
    ASSERT_TRUE(MergeLayer("RA", "A"));
    ASSERT_TRUE(MergeLayer("RB", "B"));
    for (int option : {3, 7})
      for (auto [low, high] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{2, 2}, std::pair{2, 3}, std::pair{3, 9},
                               std::pair{4, 4}})
        for (bool complemented : {false, true}) {
          SCOPED_TRACE("round " + std::to_string(round) + " option " + std::to_string(option) + " [" +
                       std::to_string(low) + ":" + std::to_string(high) + "]" + (complemented ? " not" : ""));
          ASSERT_NO_FATAL_FAILURE(ExpectSelectAsTheFullWalk(option, "A", "B", complemented, low, high, round == 2));
          if (!complemented) selected += Measure("OUT").polygons;
        }
  }
  SetSweepFullWalk(false);
  EXPECT_GT(selected, 100);
  EXPECT_FALSE(Run().failed);
}

// The relations pass over the rectangles whose box meets no other outline's box (those with a count in
// numbering the source too); the result must be the full walk's, which sweeps every polygon. Raw and merged layers of rectangles spread
// thinly enough to be passed over, with clusters among them that touch at corners, share sides, overlap,
// repeat, lie inside a larger rectangle of either layer, or lie in the hole of a ring (which a U and a
// bar across its mouth make, the U's outer sides being a bottom and a top of one span).
// INSIDE leaves out of its sweep the source polygons of their own whose box no box of the second layer
// holds, ENCLOSE those whose box holds none: the output must be the full walk's on the cases at those
// edges, each in a cell of its own, with the second layer raw (boxes abutting or overlapping around a
// source box) and merged.
TEST_F(SelectOperationsTest, InsideAndEnclosePassOverPolygonsTheyCannotSelectAsTheFullWalkSweepsThem) {
  CurrentDeck().HighestNodeNumber = 0;
  const auto ell = [](int x, int y) {
    return Points{{x * 1000, y * 1000}, {(x + 20) * 1000, y * 1000}, {(x + 20) * 1000, (y + 10) * 1000},
                  {(x + 10) * 1000, (y + 10) * 1000}, {(x + 10) * 1000, (y + 20) * 1000}, {x * 1000, (y + 20) * 1000}};
  };
  // Clockwise: a hole in the outline drawn before it.
  const auto hole = [](int l, int b, int r, int t) {
    return Points{{l * 1000, b * 1000}, {l * 1000, t * 1000}, {r * 1000, t * 1000}, {r * 1000, b * 1000}};
  };
  struct Case {
    std::vector<Points> source, second;
    int inside, enclose;  // source polygons INSIDE the merged second layer, and ENCLOSING it
  };
  const Case cases[] = {
      {{Box(0, 0, 10, 10)}, {Box(-5, -5, 20, 20)}, 1, 0},
      {{Box(0, 0, 10, 10)}, {Box(0, 0, 10, 10)}, 1, 1},
      {{Box(0, 0, 10, 10)}, {Box(10, 0, 20, 10)}, 0, 0},
      {{Box(0, 0, 10, 10)}, {Box(5, 5, 20, 20)}, 0, 0},
      {{Box(0, 0, 10, 10)}, {Box(-5, -5, 5, 15), Box(5, -5, 15, 15)}, 1, 0},
      {{Box(0, 0, 10, 10)}, {Box(-5, -5, 7, 15), Box(3, -5, 15, 15)}, 1, 0},
      {{Box(0, 0, 10, 10)}, {Box(-5, -5, 2, 2), Box(8, 8, 15, 15)}, 0, 0},
      {{ell(0, 0)}, {Box(-5, -5, 25, 25)}, 1, 0},
      {{ell(0, 0)}, {Box(15, 5, 30, 30)}, 0, 0},
      {{Box(0, 0, 30, 30), hole(10, 10, 20, 20)}, {Box(-5, -5, 40, 35)}, 1, 0},
      {{Box(0, 0, 30, 30), hole(10, 10, 20, 20)}, {Box(25, -5, 40, 35)}, 0, 0},
      {{Box(0, 0, 10, 10), Box(10, 10, 20, 20)}, {Box(-5, -5, 25, 25)}, 1, 0},  // one polygon, met at a corner
      {{Box(0, 0, 10, 10), Box(10, 10, 20, 20)}, {Box(5, -5, 15, 5)}, 0, 0},
      {{Box(0, 0, 10, 10)}, {Box(-10, -10, 20, 20), hole(-5, -5, 15, 15)}, 0, 0},
      {{Box(0, 0, 10, 10)}, {Box(-10, -10, 20, 20), hole(-5, -5, 5, 15)}, 0, 0},
      {{Box(0, 0, 20, 20)}, {Box(5, 5, 10, 10)}, 0, 1},
      {{Box(0, 0, 30, 30)}, {Box(5, 5, 10, 10), Box(15, 15, 20, 20), Box(10, 10, 15, 15)}, 0, 1},
      {{ell(0, 0)}, {Box(12, 2, 15, 5)}, 0, 1},
      {{Box(0, 0, 20, 20)}, {Box(0, 5, 10, 10)}, 0, 1},
      {{Box(0, 0, 20, 20)}, {ell(5, 5)}, 0, 0},
      {{Box(0, 0, 20, 20)}, {Box(5, 5, 10, 10), Box(8, 8, 25, 12)}, 0, 0},
      {{Box(0, 0, 10, 10)}, {Box(0, 0, 10, 20), Box(0, 0, 20, 10)}, 1, 0},
      {{Box(0, 0, 10, 10)}, {}, 0, 0},
  };
  std::vector<Points> layers[2];
  int inside = 0, enclose = 0;
  for (size_t c = 0; c < std::size(cases); ++c) {
    const int dx = 300000 * int(c % 5), dy = 300000 * int(c / 5);  // sparse enough to be split
    for (int i = 0; i < 2; ++i)
      for (Points outline : i ? cases[c].second : cases[c].source) {
        for (auto& [x, y] : outline) x += dx, y += dy;
        layers[i].push_back(outline);
      }
    inside += cases[c].inside, enclose += cases[c].enclose;
  }
  Layer("RA", layers[0]);
  Layer("RB", layers[1]);
  ASSERT_TRUE(MergeLayer("RA", "A"));
  ASSERT_TRUE(MergeLayer("RB", "B"));
  for (int option : {1, 6})
    for (const char* source : {"A", "RA"})
      for (const char* second : {"B", "RB"})
        for (bool complemented : {false, true})
          for (bool node : {false, true}) {
            SCOPED_TRACE(std::to_string(option) + " " + source + " " + second + (complemented ? " not" : "") + (node ? " node" : ""));
            ASSERT_NO_FATAL_FAILURE(ExpectSelectAsTheFullWalk(option, source, second, complemented, 0, 0, node));
            if (!complemented && !node && source[0] == 'A') {
              EXPECT_EQ(Measure("OUT").polygons, option == 1 ? inside : enclose);
            }
          }
  SetSweepFullWalk(false);
  EXPECT_FALSE(Run().failed);
}

TEST_F(SelectOperationsTest, RelationsPassOverApartRectanglesAsTheFullWalkSweepsThem) {
  std::mt19937 rng(1217);
  CurrentDeck().HighestNodeNumber = 0;
  const auto scattered = [&](int count, int field) {
    std::uniform_int_distribution<int> at(0, field), side(1, 3), near(-3, 3);
    std::vector<Points> out;
    int x = 0, y = 0;
    for (int k = 0; k < count; ++k) {
      // A quarter of the rectangles lie close to the one before.
      if (k == 0 || rng() % 4 != 0) {
        x = at(rng), y = at(rng);
      } else {
        x += near(rng), y += near(rng);
      }
      out.push_back(Box(x, y, x + side(rng), y + side(rng)));
      if (rng() % 16 == 0) out.push_back(out.back());
    }
    x = at(rng), y = at(rng);
    out.push_back(Box(x, y, x + 12, y + 12));  // holds what falls in it
    const int u = at(rng), v = at(rng);
    // A ring around [u + 2, u + 8] x [v + 2, v + 8] with an island in the hole.
    out.push_back({{u * 1000, v * 1000}, {(u + 10) * 1000, v * 1000}, {(u + 10) * 1000, (v + 10) * 1000},
                   {u * 1000, (v + 10) * 1000}, {u * 1000, (v + 8) * 1000}, {(u + 8) * 1000, (v + 8) * 1000},
                   {(u + 8) * 1000, (v + 2) * 1000}, {u * 1000, (v + 2) * 1000}});
    out.push_back(Box(u, v + 2, u + 2, v + 8));
    out.push_back(Box(u + 4, v + 4, u + 6, v + 6));
    return out;
  };
  int64_t selected = 0;
  for (int round = 0; round < 8; ++round) {
    const int field = round % 2 ? 250 : 400;
    Layer("RA", scattered(120, field));
    Layer("RB", scattered(120, field));
    ASSERT_TRUE(MergeLayer("RA", "A"));
    ASSERT_TRUE(MergeLayer("RB", "B"));
    // Counted forms too: their source is numbered with the lone rectangles placed among the swept.
    struct Form {
      int option, low, high;
    };
    std::vector<Form> forms;
    for (int option = 1; option <= 7; ++option) forms.push_back({option, 0, 0});
    for (int option : {3, 4, 6, 7})
      for (auto [low, high] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 9}}) forms.push_back({option, low, high});
    for (const char* source : {"A", "RA"})
      for (const Form& f : forms)
        for (bool complemented : {false, true}) {
          SCOPED_TRACE("round " + std::to_string(round) + " " + source + " option " + std::to_string(f.option) +
                       " [" + std::to_string(f.low) + ":" + std::to_string(f.high) + "]" + (complemented ? " not" : ""));
          const char* second = f.option % 2 ? "B" : "RB";
          ASSERT_NO_FATAL_FAILURE(ExpectSelectAsTheFullWalk(f.option, source, second, complemented, f.low, f.high, round % 4 == 3));
          if (!complemented) selected += Measure("OUT").polygons;
        }
  }
  SetSweepFullWalk(false);
  EXPECT_GT(selected, 3000);
  EXPECT_FALSE(Run().failed);
}

// Layers crowded past the bound that suits a cheap sweep (a few boxes in ten meet another), but not
// past the one the selections take: their apart polygons are searched for before the relation sweep and
// before the numbering of a count range, and the output must be the full walk's.
TEST_F(SelectOperationsTest, CrowdedLayersGiveWhatTheFullWalkGives) {
  std::mt19937 rng(2531);
  const auto scattered = [&](int count, int field) {
    std::uniform_int_distribution<int> at(0, field), side(1, 3);
    std::vector<Points> out;
    for (int k = 0; k < count; ++k) {
      const int x = at(rng), y = at(rng);
      out.push_back(Box(x, y, x + side(rng), y + side(rng)));
    }
    return out;
  };
  int64_t selected = 0;
  for (int round = 0; round < 4; ++round) {
    Layer("RA", scattered(200, 130));
    Layer("RB", scattered(200, 130));
    ASSERT_TRUE(MergeLayer("RA", "A"));
    ASSERT_TRUE(MergeLayer("RB", "B"));
    {
      CLayerPieces layers[2];
      ASSERT_TRUE(layers[0].Map(WorkDatFilePath("A"), 1 << 20) && layers[1].Map(WorkDatFilePath("B"), 1 << 20));
      const CLayerPieces* both[2] = {&layers[0], &layers[1]};
      ASSERT_FALSE(FewMeetingsExpected(both, 2) || FewMeetingsExpected(both, 1) || FewMeetingsExpected(both + 1, 1));
      ASSERT_TRUE(FewMeetingsExpected(both, 2, 0.6) && FewMeetingsExpected(both, 1, 0.6) &&
                  FewMeetingsExpected(both + 1, 1, 0.6));
    }
    struct Form {
      int option, low, high;
    };
    std::vector<Form> forms;
    for (int option = 1; option <= 7; ++option) forms.push_back({option, 0, 0});
    for (int option : {3, 4, 6, 7})
      for (auto [low, high] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 9}}) forms.push_back({option, low, high});
    for (const Form& f : forms)
      for (bool complemented : {false, true}) {
        SCOPED_TRACE("round " + std::to_string(round) + " option " + std::to_string(f.option) + " [" +
                     std::to_string(f.low) + ":" + std::to_string(f.high) + "]" + (complemented ? " not" : ""));
        ASSERT_NO_FATAL_FAILURE(ExpectSelectAsTheFullWalk(f.option, "A", "B", complemented, f.low, f.high, round == 3));
        if (!complemented) selected += Measure("OUT").polygons;
      }
  }
  SetSweepFullWalk(false);
  EXPECT_GT(selected, 1000);
  EXPECT_FALSE(Run().failed);
}

}  // namespace
}  // namespace engine
