#include "engine/layers/cell_expansion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/layers/cell_layer_files.h"
#include "engine/layers/cell_reader.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/flatten_layer.h"
#include "engine/layers/hcell_choice.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_measure.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/tests/layout_fixture.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

using testing::Array;
using testing::Box;
using testing::CellSpec;
using testing::Instance;
using testing::Polygon;
namespace cf = formats::cell_file;

class CellExpansionTest : public testing::LayoutTest {
 protected:
  // Reads and expands; `hcells` are listed as HCELLs outside FLAT.
  bool Expand(const std::string& top, int mode, std::vector<std::string> hcells = {}) {
    if (!Open(top, mode)) return false;
    for (const std::string& h : hcells) {
      CurrentParsedLists().Hcells.push_back({h, h, 0});
      CurrentParsedLists().HcellKeys.insert(FoldName(h));
    }
    if (!ReadCellLayouts()) return false;
    if (mode != 0 && !ChooseHcells()) return false;
    return ExpandCells();
  }
  std::string Dat(const std::string& layer, const std::string& cell = "") const {
    const std::string folder = cell.empty() ? VerifyDir() : VerifyDir() + "/" + cell + "._00";
    return ReadFileBytes(folder + "/" + layer + ".DAT");
  }
  LayerMeasure Measure(const std::string& layer, const std::string& cell = "") {
    const std::string folder = cell.empty() ? VerifyDir() : VerifyDir() + "/" + cell + "._00";
    LayerMeasure m;
    EXPECT_TRUE(MeasureLayerEdgeFile(folder + "/" + layer + ".DAT", &m)) << layer;
    return m;
  }
  // A hierarchy with every kind of placement: rotated, mirrored, an array with negative steps, a
  // mirrored array inside a rotated instance.
  void WriteHierarchy() {
    CellSpec top;
    top.layers = {{"M1", {Box(0, 0, 100, 100), Box(50, 50, 150, 150)}}};
    top.placements = {Instance("LEAF", 1000, 0, 90), Instance("LEAF", 2000, 0, 0, true),
                      Array("LEAF", 3, 2, -300, -200, 5000, 5000), Instance("MID", 0, 9000, 270)};
    WriteCell("TOP", top);
    CellSpec mid;
    cf::Element mirrored = Array("LEAF", 2, 2, 100, 100);
    mirrored.transform.reflection = 1;
    mid.placements = {mirrored};
    mid.layers = {{"M2", {Polygon({{0, 0}, {0, 30}, {30, 30}, {30, 0}})}}};  // stored clockwise
    WriteCell("MID", mid);
    CellSpec leaf;
    leaf.layers = {{"M1", {Box(0, 0, 40, 20)}}, {"M2", {Box(0, 0, 10, 10)}}};
    WriteCell("LEAF", leaf);
  }
};

TEST_F(CellExpansionTest, OverlapsMergeAndEmptyLayersGiveEmptyFiles) {
  CellSpec top;
  top.layers = {{"M1", {Box(0, 0, 100, 100), Box(50, 50, 150, 150)}},
                {"M2", {Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), Box(20, 0, 30, 10)}}};
  WriteCell("TOP", top);
  ASSERT_TRUE(Expand("TOP", 1)) << Echoed();
  const LayerMeasure m1 = Measure("M1");
  EXPECT_EQ(m1.polygons, 1);
  EXPECT_EQ(LayerAreaText(m1), "17500");
  EXPECT_EQ(Measure("M2").polygons, 2) << "a clockwise polygon is added counter-clockwise";
  EXPECT_EQ(LayerAreaText(Measure("M2")), "200");
  EXPECT_EQ(Dat("VIA").size(), 4u);
  EXPECT_TRUE(Logged("   GENERATE EDGE FILE FOR 'VIA' LAYER"));
  EXPECT_TRUE(Logged("      '0' EDGES GENERATED"));
}

TEST_F(CellExpansionTest, FlatAndCellWithoutHcellGiveTheSameLayerFiles) {
  WriteHierarchy();
  ASSERT_TRUE(Expand("TOP", 0)) << Echoed();
  const std::string flat_m1 = Dat("M1"), flat_m2 = Dat("M2");
  const LayerMeasure m1 = Measure("M1"), m2 = Measure("M2");
  // M1: the top's union (17500), 2 + 6 + 4 leaf copies of 800 that touch nothing else.
  EXPECT_EQ(LayerAreaText(m1), std::to_string(17500 + 12 * 800));
  EXPECT_EQ(m1.polygons, 1 + 12);
  EXPECT_GT(m2.polygons, 0);
  TearDown();
  SetUp();
  cells_.clear();
  WriteHierarchy();
  ASSERT_TRUE(Expand("TOP", 1)) << Echoed();
  EXPECT_FALSE(AnyHcellChosen());
  EXPECT_EQ(Dat("M1"), flat_m1);
  EXPECT_EQ(Dat("M2"), flat_m2);
}

// The records the reader kept and the per-cell files read back give the same layer files, in FLAT and
// in CELL mode.
TEST_F(CellExpansionTest, KeptRecordsAndReadBackFilesGiveTheSameLayerFiles) {
  for (int mode : {0, 1}) {
    std::string kept[2];
    for (bool read_back : {false, true}) {
      cells_.clear();
      WriteHierarchy();
      ASSERT_TRUE(Open("TOP", mode));
      ASSERT_TRUE(ReadCellLayouts()) << Echoed();
      EXPECT_GT(KeptCellGeometry().Bytes(), 0);
      if (read_back) ReleaseKeptCellGeometry();
      ASSERT_TRUE(ExpandCells()) << Echoed();
      EXPECT_EQ(KeptCellGeometry().Bytes(), 0) << "released with the expansion";
      if (!read_back) {
        kept[0] = Dat("M1");
        kept[1] = Dat("M2");
      } else {
        EXPECT_EQ(Dat("M1"), kept[0]) << mode;
        EXPECT_EQ(Dat("M2"), kept[1]) << mode;
      }
      TearDown();
      SetUp();
    }
  }
}

// FLAT queues each polygon as it writes the flat polygon files; generating the edge files from those
// files afterwards gives the same bytes: every kind of placement, a back-annotated layer whose top-cell
// ids are kept and whose placed ones are not, and a layer without polygons; then a layer whose flat
// file takes many pieces of the file's gathered records (40,000 boxes of 12 words: 3 per piece, each
// piece's last record and the next one's first on either side).
TEST_F(CellExpansionTest, FlatEdgeFilesEqualThoseGeneratedFromTheFlatPolygonFiles) {
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "large" : "hierarchy");
    cells_.clear();
    if (large) {
      CellSpec top, leaf;
      top.layers = {{"M1", {Box(-50, -50, 50, 50)}}};
      top.placements = {Array("LEAF", 200, 200, 30, 20)};
      WriteCell("TOP", top);
      leaf.layers = {{"M1", {Box(0, 0, 20, 10)}}};
      WriteCell("LEAF", leaf);
    } else {
      WriteHierarchy();
    }
    ASSERT_TRUE(Open("TOP", 0));
    Run().layers.MutableEntry(FindLayerIndex("M1"))->flags |= kLayerBackAnnotated;
    Run().layers.MutableEntry(FindLayerIndex("VIA"))->flags |= kLayerBackAnnotated;
    ASSERT_TRUE(ReadCellLayouts() && ExpandCells()) << Echoed();
    if (large) {
      EXPECT_EQ(ReadFileBytes(VerifyDir() + "/M1.GEO").size(), 4u * (12 * (200 * 200 + 1) + 1));
      EXPECT_EQ(Measure("M1").polygons, 200 * 200 - 6 + 1) << "six leaf copies meet the top's box";
    }
    const char* files[] = {"M1", "M2", "VIA", "9BAKM1", "9BAKVIA"};
    std::vector<std::string> direct;
    for (const char* f : files) direct.push_back(Dat(f));
    EXPECT_GT(direct[3].size(), 4u);
    for (const char* f : files) ASSERT_TRUE(platform::RemoveFile(VerifyDir() + "/" + f + ".DAT", nullptr)) << f;
    std::string saved;
    ResetToVerifyDir(&saved);
    ASSERT_TRUE(GenerateFlatEdgeFiles()) << Echoed();
    RestoreWorkDir(saved);
    for (size_t i = 0; i < direct.size(); ++i) EXPECT_EQ(Dat(files[i]), direct[i]) << files[i];
    TearDown();
    SetUp();
  }
}

TEST_F(CellExpansionTest, AnHcellIsExpandedOnceInItsOwnFolderAndLeftOutOfTheTop) {
  CellSpec top;
  top.layers = {{"M1", {Box(0, 0, 10, 10)}}};
  top.placements = {Array("BLOCK", 3, 2, 1000, 1000, 100, 0), Instance("PLAIN", 0, 5000)};
  WriteCell("TOP", top);
  CellSpec block;
  block.layers = {{"M1", {Box(0, 0, 50, 50)}}};
  WriteCell("BLOCK", block);
  CellSpec plain;
  plain.layers = {{"M1", {Box(0, 0, 20, 20)}}};
  plain.placements = {Array("BLOCK", 2, 1, 100, 0)};
  WriteCell("PLAIN", plain);
  ASSERT_TRUE(Expand("TOP", 2, {"block"})) << Echoed();
  EXPECT_EQ(LayerAreaText(Measure("M1")), "500") << "the top's box and PLAIN's, no BLOCK copy";
  EXPECT_EQ(LayerAreaText(Measure("M1", "BLOCK")), "2500");
  EXPECT_TRUE(Logged(">> EXPAND 'BLOCK' CELL AND GENERATE EDGE FILE ..."));
}

TEST_F(CellExpansionTest, ArraysExpandEveryElementAndFlatCountsThem) {
  CellSpec top;
  top.placements = {Array("LEAF", 3, 2, 100, 100)};
  WriteCell("TOP", top);
  CellSpec leaf;
  leaf.layers = {{"M1", {Box(0, 0, 10, 10)}}};
  WriteCell("LEAF", leaf);
  ASSERT_TRUE(Expand("TOP", 0)) << Echoed();
  EXPECT_EQ(Measure("M1").polygons, 6);
  EXPECT_EQ(LayerAreaText(Measure("M1")), "600");
}

TEST_F(CellExpansionTest, BackAnnotatedLayersAndTheSubstrateFile) {
  CellSpec top;
  cf::Element a = Box(0, 0, 10, 10), b = Box(20, 0, 30, 10);
  a.id = 7;
  b.id = 9;
  top.layers = {{"M1", {a, b}}};
  for (int mode : {0, 1}) {
    WriteCell("TOP", top);
    WriteCell("EMPTY", CellSpec());
    ASSERT_TRUE(Open("TOP", mode));
    Run().layers.MutableEntry(FindLayerIndex("M1"))->flags |= kLayerBackAnnotated;
    Run().settings.substrate_layer = "SUB";
    ASSERT_TRUE(ReadCellLayouts() && ExpandCells()) << Echoed();
    CEdgeBufDiskQ q(1);
    ASSERT_EQ(ReadEdgeFile("9BAKM1", &q), 4) << mode;
    std::vector<int32_t> ids;
    EdgeRecord r;
    while (q.ReadNext(&r)) ids.push_back(r.polygon);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{7, 7, 9, 9})) << mode;
    q.Reset();
    ASSERT_EQ(ReadEdgeFile("SUB", &q), 2);
    ASSERT_TRUE(q.ReadNext(&r));
    EXPECT_EQ(r.dir, 1);
    EXPECT_EQ(r.x1, -1000);
    EXPECT_EQ(r.y1, -1000);
    EXPECT_EQ(r.x2, 1030);
    TearDown();
    SetUp();
    cells_.clear();
  }
  // An empty cell's substrate rectangle stands around its origin.
  WriteCell("TOP", top);
  WriteCell("EMPTY", CellSpec());
  ASSERT_TRUE(Open("EMPTY", 1));
  Run().settings.substrate_layer = "SUB";
  ASSERT_TRUE(ReadCellLayouts() && ExpandCells()) << Echoed();
  CEdgeBufDiskQ q(1);
  ASSERT_EQ(ReadEdgeFile("SUB", &q), 2);
  EdgeRecord r;
  ASSERT_TRUE(q.ReadNext(&r) && q.ReadNext(&r));
  EXPECT_EQ(r.dir, 2);
  EXPECT_EQ(r.y1, 1000);
  EXPECT_EQ(r.x2, 1000);
}

// Each layer after the first is queued by a walk of its own: a later layer met only in the top cell, one
// met only in a placed cell, and a back-annotated later layer that keeps the top's ids alone, alike in
// FLAT and in CELL mode.
TEST_F(CellExpansionTest, EveryLayerGetsItsPolygonsFromTopAndPlacedCells) {
  for (int mode : {0, 1}) {
    CellSpec top;
    cf::Element a = Box(0, 0, 10, 10), b = Box(5, 5, 15, 15);
    a.id = 3;
    b.id = 4;
    top.layers = {{"M2", {a, b}}};
    top.placements = {Instance("LEAF", 100, 0), Instance("LEAF", 200, 0, 90)};
    WriteCell("TOP", top);
    CellSpec leaf;
    leaf.layers = {{"M1", {Box(0, 0, 4, 2)}}, {"M2", {Box(0, 0, 1, 1)}}, {"VIA", {Box(0, 0, 2, 2)}}};
    WriteCell("LEAF", leaf);
    ASSERT_TRUE(Open("TOP", mode));
    Run().layers.MutableEntry(FindLayerIndex("M2"))->flags |= kLayerBackAnnotated;
    ASSERT_TRUE(ReadCellLayouts() && ExpandCells()) << Echoed();
    EXPECT_EQ(LayerAreaText(Measure("M1")), "16") << mode;
    EXPECT_EQ(Measure("M2").polygons, 3) << mode;
    EXPECT_EQ(LayerAreaText(Measure("M2")), "177") << mode;
    EXPECT_EQ(LayerAreaText(Measure("VIA")), "8") << mode;
    CEdgeBufDiskQ q(1);
    ASSERT_EQ(ReadEdgeFile("9BAKM2", &q), 4) << mode;
    EdgeRecord r;
    while (q.ReadNext(&r)) EXPECT_TRUE(r.polygon == 3 || r.polygon == 4) << mode;
    q.Reset();
    TearDown();
    SetUp();
    cells_.clear();
  }
}

TEST_F(CellExpansionTest, DamagedWorkFilesAndCoordinatesBeyondRangeFailTheExpansion) {
  // A per-cell polygon file cut short between the read and the expansion.
  CellSpec top;
  top.layers = {{"M1", {Box(0, 0, 10, 10)}}};
  top.placements = {Instance("FAR", 2147483000, 0)};
  WriteCell("TOP", top);
  CellSpec far;
  far.layers = {{"M2", {Box(0, 0, 1000, 10)}}};
  WriteCell("FAR", far);
  ASSERT_TRUE(Open("TOP", 1));
  EXPECT_FALSE(ReadCellLayouts() && ExpandCells()) << "the placed cell leaves 32 bits";
  EXPECT_TRUE(Run().failed);

  TearDown();
  SetUp();
  cells_.clear();
  top.placements.clear();
  WriteCell("TOP", top);
  ASSERT_TRUE(Open("TOP", 1));
  ASSERT_TRUE(ReadCellLayouts());
  ReleaseKeptCellGeometry();  // as when the records did not fit in memory: the expansion reads the file
  const std::string geo = VerifyDir() + "/M1.GEO";
  const std::string bytes = ReadFileBytes(geo);
  WriteTempFile(geo.substr(TempDir().size() + 1), bytes.substr(0, bytes.size() - 4));
  EXPECT_FALSE(ExpandCells());
  EXPECT_NE(Echoed().find("ERROR> THE 'M1' BOUNDARY FILE IS DAMAGED ("), std::string::npos) << Echoed();
}

TEST_F(CellExpansionTest, AFlatPolygonFileWithoutItsEndMarkSkipsTheLayer) {
  SetVerifyDir(".", "t");
  ASSERT_TRUE(platform::CreateFolders(VerifyDir()));
  AddLayerName("M1");
  MarkLayerFromTechnology("M1");
  AddLayerName("M2");
  MarkLayerFromTechnology("M2");
  const int32_t cut[] = {5, 0, 0, 10, 10, 0, 0, 0, 0, 10, 10, 0};  // one square, no -1
  const int32_t whole[] = {5, 0, 0, 10, 10, 0, 0, 0, 0, 10, 10, 0, -1};
  WriteTempFile("t/VERIFY/M1.GEO", std::string(reinterpret_cast<const char*>(cut), sizeof cut));
  WriteTempFile("t/VERIFY/M2.GEO", std::string(reinterpret_cast<const char*>(whole), sizeof whole));
  EXPECT_FALSE(GenerateFlatEdgeFiles());
  EXPECT_TRUE(Run().failed);
  EXPECT_FALSE(platform::FileExists(VerifyDir() + "/M1.DAT"));
  Run().failed = false;
  EXPECT_EQ(LayerAreaText(Measure("M2")), "100") << "the other layers are still generated";
}

// Rectangles apart from every other outline skip the merge sweep; the layer files must equal the
// sweep's over every polygon (the flat polygon files read back), and CELL's must equal FLAT's. M1: one
// group per way a rectangle can meet another outline, far apart; M2: rectangles on a coarse lattice,
// so that many touch or overlap, among other outlines and placed copies.
TEST_F(CellExpansionTest, RectanglesApartFromOtherOutlinesGiveTheSweepsLayerFiles) {
  auto write = [this] {
    std::vector<cf::Element> m1 = {
        Box(0, 0, 10, 10),                                             // alone
        Box(1000, 0, 1010, 10), Box(1010, 0, 1020, 10),                // sharing a side
        Box(2000, 0, 2010, 10), Box(2010, 10, 2020, 20),               // sharing a corner
        Box(3000, 0, 3030, 30), Box(3010, 10, 3020, 20),               // one inside the other
        Box(4000, 0, 4010, 10), Box(4000, 0, 4010, 10),                // the same twice
        Polygon({{5000, 0}, {5040, 0}, {5000, 40}, {5000, 0}}), Box(5025, 25, 5035, 35),  // in the box only
        Polygon({{6000, 0}, {6040, 0}, {6000, 40}, {6000, 0}}), Box(6005, 5, 6015, 15),   // on the triangle
        Polygon({{7000, 0}, {7010, 0}, {7010, 10}, {7000, 10}, {7000, 5}, {7000, 0}}),  // a sixth point
        Polygon({{8000, 0}, {8000, 10}, {8010, 10}, {8010, 0}, {8000, 0}}),  // clockwise
        Box(9000, 0, 9000, 10), Box(9100, 0, 9110, 0),                       // no area
    };
    // A rectangle from each corner both ways round, alone and overlapped: the direction each is queued
    // with shows in the layer file.
    const std::array<cf::Point, 4> corners = {{{0, 0}, {30, 0}, {30, 20}, {0, 20}}};
    for (int k = 0; k < 8; ++k) {
      for (int32_t dy : {0, 100}) {
        std::vector<cf::Point> ring;
        for (int i = 0; i <= 4; ++i) {
          const cf::Point c = corners[size_t(k < 4 ? (k + i) % 4 : (k + 4 - i) % 4)];
          ring.push_back({10000 + 100 * k + c.x, 500 + dy + c.y});
        }
        m1.push_back(Polygon(ring));
        if (dy) m1.push_back(Box(10000 + 100 * k + 20, 600 + 10, 10000 + 100 * k + 40, 600 + 30));
      }
    }
    std::vector<cf::Element> m2;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return int32_t((seed >> 16) % range);
    };
    for (int i = 0; i < 400; ++i) {
      const int32_t x = 100 * next(60), y = 100 * next(60);
      m2.push_back(Box(x, y, x + 100 * (1 + next(2)), y + 100 * (1 + next(2))));
    }
    m2.push_back(Polygon({{300, 300}, {900, 300}, {900, 500}, {500, 500}, {500, 900}, {300, 900}, {300, 300}}));
    // Mostly lone rectangles (the queue keeps them and only the rest is swept; M2 is the other way).
    std::vector<cf::Element> via;
    for (int i = 0; i < 40; ++i) via.push_back(Box(50 * i, 0, 50 * i + 20, 20));
    via.push_back(Box(10, 10, 30, 30));
    via.push_back(Polygon({{105, 0}, {145, 0}, {105, 15}, {105, 0}}));
    via.push_back(Box(300, -100, 320, -80));
    CellSpec top;
    top.layers = {{"M1", m1}, {"M2", m2}, {"VIA", via}};
    top.placements = {Array("LEAF", 4, 3, 7000, 5000, -20000, -20000), Instance("LEAF", 50, 50, 90)};
    WriteCell("TOP", top);
    CellSpec leaf;
    leaf.layers = {{"M1", {Box(0, 0, 40, 20)}}, {"M2", {Box(0, 0, 100, 100), Box(100, 100, 200, 150)}}};
    WriteCell("LEAF", leaf);
  };
  write();
  ASSERT_TRUE(Expand("TOP", 0)) << Echoed();
  const std::string flat_m1 = Dat("M1"), flat_m2 = Dat("M2"), flat_via = Dat("VIA");
  EXPECT_EQ(Measure("VIA").polygons, 40 + 3 - 2) << "one box and the triangle each meet a box of the row";
  for (const char* f : {"M1", "M2", "VIA"}) ASSERT_TRUE(platform::RemoveFile(VerifyDir() + "/" + f + ".DAT", nullptr));
  std::string saved;
  ResetToVerifyDir(&saved);
  ASSERT_TRUE(GenerateFlatEdgeFiles()) << Echoed();
  RestoreWorkDir(saved);
  EXPECT_EQ(Dat("M1"), flat_m1);
  EXPECT_EQ(Dat("M2"), flat_m2);
  EXPECT_EQ(Dat("VIA"), flat_via);
  TearDown();
  SetUp();
  cells_.clear();
  write();
  ASSERT_TRUE(Open("TOP", 1) && ReadCellLayouts() && ExpandCells()) << Echoed();  // no HCELL chosen
  EXPECT_EQ(Dat("M1"), flat_m1);
  EXPECT_EQ(Dat("M2"), flat_m2);
  EXPECT_EQ(Dat("VIA"), flat_via);
}

// FLATTEN: the HCELL's layer in its folder, placed by the top's "9INST" table.
class FlattenTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    SetVerifyDir(".", "top._00");
    ASSERT_TRUE(platform::CreateFolders(VerifyDir() + "/BLOCK._00"));
    library_ = NewLibraryRecord("top.prj", 0);
    OpenProjectLibrary(library_);
    top_ = NewCellRecord("TOP", "top._00", 1, 0);
    block_ = NewCellRecord("BLOCK", "block._00", 1, 0);
    AppendCellToLibrary(library_, top_);
    AppendCellToLibrary(library_, block_);
    AssignCellIds();
    block_->hcell = 1;
    Run().top_cell = top_;
    WriteBoxes("SRC", {{0, 0, 10, 10}});  // the top's own
    std::string saved;
    EnterCellWorkDir("BLOCK", &saved);
    WriteBoxes("SRC", {{0, 0, 30, 10}});  // a bar, placed off its own axis by the mirror
    RestoreWorkDir(saved);
    InstanceRecord records[2] = {};
    for (int k = 0; k < 2; ++k) {
      records[k].child_id = block_->id;
      PlacementRecord p{};
      p.magnification = 1;
      p.mirror = k ? -1 : 1;
      p.offset_x = 100;
      p.offset_y = k ? 100 : 0;
      BuildPlacementMatrix(&p);
      StorePlacementInRecord(p, &records[k]);
    }
    ASSERT_TRUE(WriteCellInstanceTable("9INST", records, 2));
  }
  void WriteBoxes(const char* layer, std::vector<std::array<int32_t, 4>> boxes) {
    CEdgeBufDiskQ q(1);
    for (const auto& b : boxes) {
      const int32_t x[] = {b[0], b[2], b[2], b[0], b[0]}, y[] = {b[1], b[1], b[3], b[3], b[1]};
      q.AddPointListEdges(5, x, y, 2, 0, 0);
    }
    ASSERT_TRUE(q.EndWrite(0) && WriteEdgeFile(layer, &q));
  }
  std::string Area(const char* layer) {
    LayerMeasure m;
    EXPECT_TRUE(MeasureLayerEdgeFile(WorkDatFilePath(layer), &m));
    return LayerAreaText(m) + "/" + std::to_string(m.polygons);
  }

  LibraryRecord* library_;
  CellRecord *top_, *block_;
};

// An HCELL inside BLOCK, listed in BLOCK's own table, lands at each of BLOCK's placements: once as
// placed, once mirrored with BLOCK.
TEST_F(FlattenTest, HcellsNestedInHcellsArePlacedThroughTheirParentsTable) {
  CellRecord* inner = NewCellRecord("INNER", "inner._00", 1, 0);
  AppendCellToLibrary(library_, inner);
  AssignCellIds();
  inner->hcell = 1;
  ASSERT_TRUE(platform::CreateFolders(VerifyDir() + "/INNER._00"));
  std::string saved;
  EnterCellWorkDir("INNER", &saved);
  WriteBoxes("SRC", {{0, 0, 10, 10}});
  RestoreWorkDir(saved);
  EnterCellWorkDir("BLOCK", &saved);
  InstanceRecord record{};
  record.child_id = inner->id;
  PlacementRecord p{};
  p.magnification = 1;
  p.mirror = 1;
  p.offset_x = 1000;
  BuildPlacementMatrix(&p);
  StorePlacementInRecord(p, &record);
  ASSERT_TRUE(WriteCellInstanceTable("9INST", &record, 1));
  RestoreWorkDir(saved);
  Run().settings.check_mode = 2;
  CurrentDeck().RunCell = top_;
  ASSERT_TRUE(FlattenLayer("SRC", "OUT")) << Echoed();
  EXPECT_EQ(Area("OUT"), "900/5") << "the top's box, two bars, two nested boxes";
  // The mirrored nested copy: x from 1100 to 1110, y from 90 to 100.
  WriteBoxes("PROBE", {{1100, 90, 1110, 100}});
  ASSERT_TRUE(GenerateAndLayer("OUT", "PROBE", "HIT"));
  EXPECT_EQ(Area("HIT"), "100/1");
}

TEST_F(FlattenTest, ByCheckModeAndCell) {
  struct Case {
    const char* name;
    int mode;
    bool in_hcell;
    std::string expected;  // area/polygons of OUT
  } cases[] = {
      {"FLAT copies", 0, false, "100/1"},
      {"HIER at the top places both copies", 2, false, "700/3"},
      {"COMP at the top acts as HIER", 3, false, "700/3"},
      {"inside an HCELL the layer is copied", 2, true, "300/1"},
      {"CELL inside an HCELL copies", 1, true, "300/1"},
  };
  for (const Case& c : cases) {
    Run().settings.check_mode = c.mode;
    CurrentDeck().RunCell = c.in_hcell ? block_ : top_;
    std::string saved;
    if (c.in_hcell) EnterCellWorkDir("BLOCK", &saved);
    ASSERT_TRUE(FlattenLayer("SRC", "OUT")) << c.name << Echoed();
    EXPECT_EQ(Area("OUT"), c.expected) << c.name;
    if (c.in_hcell) RestoreWorkDir(saved);
    EXPECT_FALSE(Run().failed) << c.name;
  }
  // The mirrored copy lies below its offset: y from 90 to 100, x from 100 to 130.
  Run().settings.check_mode = 2;
  CurrentDeck().RunCell = top_;
  WriteBoxes("PROBE", {{100, 90, 130, 100}});
  ASSERT_TRUE(FlattenLayer("SRC", "OUT"));
  ASSERT_TRUE(GenerateAndLayer("OUT", "PROBE", "HIT"));
  EXPECT_EQ(Area("HIT"), "300/1");
}

}  // namespace
}  // namespace engine
