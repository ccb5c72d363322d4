/*
 * Writes small cell files, opens a run on their top cell, reads the hierarchy through the cell
 * reader, and checks what the read leaves behind: cell records with boxes and ids, per-cell
 * geometry and text files, kept geometry records, and logged messages. The order is fixed: cells
 * are written first, Open sets up the run, settings that steer the read come next, then
 * ReadCellLayouts, and the checks last. Tests that loop over cases tear the fixture down and set
 * it up again, because a refused read would otherwise carry its state and messages into the next
 * case. The last test drives the engine sink with damaged bytes instead of whole runs.
 */
#include "engine/layers/cell_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/layers/cell_layer_files.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/tests/layout_fixture.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_files.h"
#include "formats/big_endian.h"
#include "platform/base/testing/fuzz_driver.h"

namespace cell_reader_fuzz {
// Defined beside the fuzz entry point and declared here by hand, so the two signatures must stay
// the same for the test program to link.
int FuzzOne(const uint8_t* data, size_t size);
}

namespace engine {
namespace {

using testing::Box;
using testing::CellSpec;
using testing::Instance;
using testing::LayoutTest;
using testing::Polygon;
using testing::Text;
namespace cf = formats::cell_file;

class CellReaderTest : public LayoutTest {
 protected:
  CellRecord* Cell(const char* name) { return FindCellByName(name); }
  // Reads one layer's geometry from the current work folder, which is the top cell's, or from the
  // folder of `cell` when one is given. The folder is put back before returning because later
  // relative reads, such as ReadRawTextFile("M1"), expect the top's. The read's result is ignored,
  // so a layer without a file comes back with a count of 0.
  CellGeoRecords Geo(const char* layer, const char* cell = nullptr) {
    std::string saved;
    if (cell) EnterTopCellWorkDir(cell, &saved);
    CellGeoRecords records;
    ReadCellGeoFile(layer, &records);
    if (cell) RestoreWorkDir(saved);
    return records;
  }
};

TEST_F(CellReaderTest, ReadsTheTopAndEveryPlacedCellOnceWithTheirBoxesAndCounts) {
  CellSpec top;
  top.layers = {{"M1", {Box(0, 0, 10, 10), Text(5, 5, "vdd")}}};
  // Three columns at a step of -50 start at x 0, -50 and -100, and two rows at 40 start at y 0 and
  // 40. With the 4 by 4 leaf this spans x -100 to 4 and y 0 to 44; the single instance at 200
  // pushes the right edge to 204.
  top.placements = {Instance("LEAF", 100, 0), Instance("LEAF", 200, 0), testing::Array("LEAF", 3, 2, -50, 40, 0, 0)};
  WriteCell("TOP", top);
  CellSpec leaf;
  leaf.layers = {{"M2", {Box(0, 0, 4, 4)}}};
  WriteCell("LEAF", leaf);
  // The lower-case name must still find the cell written as TOP.
  ASSERT_TRUE(Open("top", 1));
  ASSERT_TRUE(ReadCellLayouts()) << Echoed();
  for (const char* line : {">> READ-IN 'TOP' cell", "   # of polygon 1         ", "   # of text    1         ",
                           "   # of sref    2         ", "   # of aref    1         ", ">> READ-IN 'LEAF' cell"})
    EXPECT_TRUE(Logged(line)) << line << "\n" << Echoed();
  EXPECT_EQ(LinesFrom(">> READ-IN 'LEAF'").size(), 8u) << "the leaf is read once";
  CellRecord* t = Cell("TOP");
  CellRecord* l = Cell("LEAF");
  EXPECT_EQ(t->id, 1);
  EXPECT_EQ(l->id, 2);
  EXPECT_EQ(std::vector<int32_t>(l->box, l->box + 4), (std::vector<int32_t>{0, 0, 4, 4}));
  // The negative column step extends the array to the left of its first element.
  EXPECT_EQ(std::vector<int32_t>(t->box, t->box + 4), (std::vector<int32_t>{-100, 0, 204, 44}));
  // Per-cell files: the top's in the run work folder, the leaf's in its own; texts upper-cased.
  EXPECT_EQ(Geo("M1").count, 1);
  EXPECT_EQ(Geo("M2", "LEAF").count, 1);
  EXPECT_EQ(Geo("M2").count, 0) << "a layer the top does not use has no files";
  std::vector<TextRecord> texts;
  bool missing = false;
  ASSERT_TRUE(ReadRawTextFile("M1", &texts, &missing));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_STREQ(texts[0].name, "VDD");
  // The four sides of the top's own box: neither the text nor the placed leaf copies add to the
  // count.
  EXPECT_EQ(t->segment_count, 4);
}

// A layer of megabytes: 60,000 boxes with a polygon of 150,000 points among them (a record larger than
// the file's write piece and than a step of the gathered words). Its file decodes whole to exactly the
// records the reader keeps for the expansion, last met first.
TEST_F(CellReaderTest, ALargeLayersFileHoldsTheKeptRecordsWhole) {
  std::vector<cf::Element> m1;
  for (int i = 0; i < 60000; ++i) {
    m1.push_back(Box(10 * i, 0, 10 * i + 5, 5));
    if (i == 30000) {
      std::vector<cf::Point> ring;
      // The lower side zigzags between y 50 and 100, so no two neighbouring points are equal and
      // none is dropped as a repeat. The three points after the loop lead back to (0, 50), the
      // first point, so no closing point is added either: 150,000 + 3 stay 150,003.
      for (int k = 0; k < 150000; ++k) ring.push_back({k, k % 2 ? 100 : 50});
      ring.push_back({149999, 200});
      ring.push_back({0, 200});
      ring.push_back({0, 50});
      m1.push_back(Polygon(ring));
    }
  }
  CellSpec top;
  top.layers = {{"M1", m1}};
  WriteCell("TOP", top);
  ASSERT_TRUE(Open("TOP", 1));
  ASSERT_TRUE(ReadCellLayouts()) << Echoed();
  const CellGeoRecords file = Geo("M1");
  ASSERT_EQ(file.count, 60001);
  const std::vector<CellGeoLayer>* kept = KeptCellGeometry().Find(Cell("TOP"));
  ASSERT_TRUE(kept && kept->size() == 1);
  EXPECT_EQ((*kept)[0].records.count, 60001);
  // Comparing with both end iterators also fails when one list is merely a prefix of the other.
  EXPECT_TRUE(std::equal(file.words.begin(), file.words.end(), (*kept)[0].records.words.begin(),
                         (*kept)[0].records.words.end()));
  // Last met first: the last box leads, the polygon's 150,003 points (closed, none repeated) in the middle.
  EXPECT_EQ(file.words[3], 10 * 59999);
  size_t at = 0;
  // A record is three words, the third being its point count, followed by all x and then all y
  // values. The polygon was added after box 30000, so 29,999 later boxes come before it in the
  // file. Each has 5 points and takes 3 + 2 * 5 = 13 words, which puts the polygon at word
  // 389,987.
  for (int r = 0; r < 60000 - 30000 - 1; ++r) at += 3 + 2 * size_t(file.words[at + 2]);
  EXPECT_EQ(file.words[at + 2], 150003);
}

TEST_F(CellReaderTest, LayersCreatedByACellAreFoundAgainAndObjectsBeforeALayerLandOnTheFirstEntry) {
  CellSpec top;
  top.layers = {{"NEW", {Box(0, 0, 10, 10)}}};
  top.placements = {Instance("B", 0, 0)};
  WriteCell("TOP", top);
  // The second cell starts with an object before any layer record, then meets the created layer again.
  CellSpec b;
  b.layers = {{"M2", {Box(0, 0, 2, 2)}}, {"NEW", {Box(5, 5, 6, 6)}}};
  std::string second = testing::CellFileBytes(b);
  // Drop the "M2" layer record (tag 20, length 3, "M2\0") so the first box precedes every layer record.
  const std::string m2_record("\x00\x14\x00\x03M2\x00", 7);
  const size_t at = second.find(m2_record);
  ASSERT_NE(at, std::string::npos);
  second.erase(at, m2_record.size());
  WriteCellBytes("B", second);
  ASSERT_TRUE(Open("TOP", 1));
  ASSERT_TRUE(ReadCellLayouts()) << Echoed();
  EXPECT_TRUE(Logged("WARNING> Layer 'NEW' is not defined in technology file. It is created."));
  // The first and the last occurrence being the same place means that B's use of the layer did not
  // warn again.
  EXPECT_EQ(Echoed().find("WARNING> Layer 'NEW'"), Echoed().rfind("WARNING> Layer 'NEW'")) << "warned once";
  const int created = FindLayerIndex("NEW");
  ASSERT_GE(created, 0);
  EXPECT_TRUE(LayerEntry(created)->flags & kLayerFromTechnology);
  EXPECT_EQ(Geo("M1", "B").count, 1) << "the object before any layer record lands on the table's first entry";
  EXPECT_EQ(Geo("NEW", "B").count, 1);
}

TEST_F(CellReaderTest, EdgeCasesOfThePointListsPathsAndTexts) {
  CellSpec top;
  cf::Element path;
  path.kind = cf::ElementKind::kPath;
  // The stored record comes from the outline, not from these two centre-line points. The width
  // matters too: the copy with width 0 has the same outline and still leaves no record.
  path.points = {{0, 0}, {10, 0}};
  path.width = 2;
  path.outline = {{0, -1}, {10, -1}, {10, 1}, {0, 1}, {0, -1}};
  cf::Element thin = path;
  thin.width = 0;
  cf::Element open = path;  // an outline stored open, with a repeated point: closed, the repeat dropped
  // Five points lose one repeat and gain the closing (20, -1), so the record again holds five.
  open.outline = {{20, -1}, {30, -1}, {30, -1}, {30, 1}, {20, 1}};
  top.layers = {{"M1",
                 {Polygon({{0, 0}, {4, 0}, {0, 3}}),                 // an open triangle is closed and kept
                  Polygon({{7, 7}, {7, 7}, {7, 7}, {7, 7}}),         // four equal points: a one-point polygon
                  path, thin, Text(1, 1, std::string(600, 'a')), open}}};
  WriteCell("TOP", top);
  ASSERT_TRUE(Open("TOP", 1));
  ASSERT_TRUE(ReadCellLayouts()) << Echoed();
  EXPECT_TRUE(Logged("   # of polygon 2         "));
  EXPECT_TRUE(Logged("   # of path    2         ")) << "the path of width 0 is neither stored nor counted";
  CellGeoRecords geo = Geo("M1");
  // Two polygons and two paths; the text goes to the text file instead.
  ASSERT_EQ(geo.count, 4);
  // Records in list order (the reverse of the file's): the open outline, the path outline, the point,
  // the triangle.
  const std::vector<int32_t> expected = {2, 0, 5, 20, 30, 30, 20, 20, -1, -1, 1, 1, -1,  // open outline, closed
                                         2, 0, 5, 0, 10, 10, 0, 0, -1, -1, 1, 1, -1,  // path outline
                                         1, 0, 1, 7, 7,                                // one point
                                         1, 0, 4, 0, 4, 0, 0, 0, 0, 3, 0};             // closed triangle
  EXPECT_EQ(std::vector<int32_t>(geo.words.begin(), geo.words.end()), expected);
  std::vector<TextRecord> texts;
  bool missing = false;
  // The 600-letter text is cut and upper-cased on its way into the file, but does not fail the
  // read.
  ASSERT_TRUE(ReadRawTextFile("M1", &texts, &missing));
  EXPECT_EQ(std::string(texts[0].name), std::string(63, 'A')) << "the text file keeps 63 characters";
}

TEST_F(CellReaderTest, DamagedFilesFailTheirCellWithTheMessageChain) {
  CellSpec good;
  good.layers = {{"M1", {Box(0, 0, 10, 10)}}};
  const std::string bytes = testing::CellFileBytes(good);
  std::string bad_version = bytes;
  bad_version[9] = 0x01;  // version 5000 (0x1388) becomes 0x1301
  CellSpec segment;
  segment.layers = {{"M1", {Polygon({{0, 0}, {5, 0}})}}};
  CellSpec old;
  old.version = 2500;
  old.layers = {{"M1", {Box(0, 0, 1, 1)}}};
  std::string section = testing::CellFileBytes(old);
  // A box of objects (tag 44) right after the body start; files before 3000 may not hold one.
  const size_t body = section.find(std::string("\x00\x2a\x00\x06", 4));
  ASSERT_NE(body, std::string::npos);
  section.insert(body + 4, std::string("\x00\x2c", 2) + std::string(16, '\0'));
  cf::Element negative = Instance("TOP", 0, 0);
  // This cell also places TOP, its own parent, yet the expected chain names just the scale factor:
  // the file is refused before the placement is followed.
  negative.transform.magnification = -1;
  CellSpec scaled;
  scaled.placements = {negative};
  struct Case {
    const char* name;
    std::string bytes;
    // Messages run from the innermost reader outwards, each level adding its own line after the
    // one below it.
    std::vector<std::string> chain;
  } cases[] = {
      {"cut short", bytes.substr(0, bytes.size() - 30),
       {"ERROR> Error in reading boundary.", "ERROR> Error in reading geometry.", "ERROR> INVALID FORMAT."}},
      {"wrong version", bad_version,
       {"ERROR> Invalid version number. Pradex and/or Brenmo can accept only above V2.0 file format.",
        "ERROR> Error in reading version.", "ERROR> Error in reading header.", "ERROR> INVALID FORMAT."}},
      {"two-point polygon", testing::CellFileBytes(segment),
       {"ERROR> Error in reading boundary.", "ERROR> Error in reading geometry.", "ERROR> INVALID FORMAT."}},
      {"section box in 2500", section,
       {"ERROR> Error in reading bounding box of objects.", "ERROR> Error in reading geometry.",
        "ERROR> INVALID FORMAT."}},
      {"negative magnification", testing::CellFileBytes(scaled),
       {"ERROR> Scale factor of transform must be positive.", "ERROR> Error in reading sref.",
        "ERROR> Error in reading geometry.", "ERROR> INVALID FORMAT."}},
      {"not a cell file", std::string("\x00\x07", 2), {"ERROR> INVALID FORMAT."}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    cells_.clear();
    CellSpec top;
    // The damage sits in a placed cell, so Open succeeds and the failure has to travel up from the
    // child's read.
    top.placements = {Instance("LEAF", 0, 0)};
    WriteCell("TOP", top);
    WriteCellBytes("LEAF", c.bytes);
    ASSERT_TRUE(Open("TOP", 1)) << c.name;
    EXPECT_FALSE(ReadCellLayouts()) << c.name;
    std::vector<std::string> expected = c.chain;
    // The cell's name is logged last, after the file's own chain. Comparing just the tail of the
    // log leaves out the lines written while TOP was read.
    expected.push_back("ERROR> CAN NOT READ A CELL 'LEAF'.");
    EXPECT_EQ(testing::LastLines(Echoed(), expected.size()), expected) << c.name << "\n" << Echoed();
  }
}

// What is refused is a cell met again among its own ancestors, not a cell placed more than once,
// which the first test accepts. The message names the repeated cell: in A, B, A it is A, although
// B holds the placement.
TEST_F(CellReaderTest, RefusesACellPlacedInsideItselfAndAMissingChild) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> cells;  // cell -> children
    const char* message;
  } cases[] = {
      {"itself", {{"TOP", {"A"}}, {"A", {"A"}}}, "ERROR> THE CELL 'A' IS PLACED INSIDE ITSELF."},
      {"further down", {{"TOP", {"A"}}, {"A", {"B"}}, {"B", {"A"}}}, "ERROR> THE CELL 'A' IS PLACED INSIDE ITSELF."},
      {"the top", {{"TOP", {"A"}}, {"A", {"TOP"}}}, "ERROR> THE CELL 'TOP' IS PLACED INSIDE ITSELF."},
      {"missing", {{"TOP", {"GONE"}}}, "ERROR> CANNOT FIND 'GONE' CELL ..."},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    cells_.clear();
    for (const auto& [cell, children] : c.cells) {
      CellSpec spec;
      spec.layers = {{"M1", {Box(0, 0, 1, 1)}}};
      for (const std::string& child : children) spec.placements.push_back(Instance(child, 10, 0));
      WriteCell(cell, spec);
    }
    ASSERT_TRUE(Open("TOP", 1)) << c.name;
    EXPECT_FALSE(ReadCellLayouts()) << c.name;
    EXPECT_TRUE(Logged(c.message)) << c.name << "\n" << Echoed();
  }
}

TEST_F(CellReaderTest, DeletedCellsAreNeverOpenedAndAddNothingToTheirParentsBoxes) {
  CellSpec top;
  top.layers = {{"M1", {Box(0, 0, 10, 10)}}};
  // Were this placement counted, the top's box would reach out to 1000.
  top.placements = {Instance("GONE1", 1000, 1000)};
  WriteCell("TOP", top);
  // Opening this file would fail the read, so a successful read shows that it was left alone.
  WriteCellBytes("GONE1", "not a cell file");
  ASSERT_TRUE(Open("TOP", 1));
  NameEntry* entry = NewNameEntry();
  ASSERT_NE(entry, nullptr);
  // The lower-case pattern with a wildcard has to match GONE1. It is set after Open, on the run's
  // settings, and before the read that consults them.
  StrCopyN(entry->name, "gone*", sizeof entry->name - 1);
  Run().settings.delcel_patterns = entry;
  ASSERT_TRUE(ReadCellLayouts()) << Echoed();
  CellRecord* t = FindCellByName("TOP");
  EXPECT_EQ(std::vector<int32_t>(t->box, t->box + 4), (std::vector<int32_t>{0, 0, 10, 10}));
  // The record still exists for the placed name, with its read flag unset.
  EXPECT_FALSE(FindCellByName("GONE1")->read);
}

// The engine sink under the fuzz entry point's corpus: every refusal says why, nothing leaks.
TEST(CellReaderFuzz, TheEngineSinkUnderDamagedFiles) {
  CellSpec seed;
  cf::Element path;
  path.kind = cf::ElementKind::kPath;
  path.points = {{0, 0}, {10, 0}};
  path.width = 2;
  path.outline = {{0, -1}, {10, -1}, {10, 1}, {0, 1}};
  seed.layers = {{"METAL1", {Box(0, 0, 10, 10), Text(1, 1, "x"), path}}, {"RULE_ONLY", {Box(0, 0, 1, 1)}}};
  seed.placements = {Instance("LEAF", 0, 0), testing::Array("LEAF", 2, 3, -5, 5)};
  CellSpec old = seed;
  old.version = 2000;
  // Drops RULE_ONLY, the layer that FuzzOne declares without marking it as a technology layer, so
  // the old-version seed does not name it while the first seed does.
  old.layers.pop_back();
  const std::vector<std::string> seeds = {testing::CellFileBytes(seed), testing::CellFileBytes(old)};
  // The expected 3002 is the two seeds themselves plus the 3000 further inputs asked for.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(cell_reader_fuzz::FuzzOne, seeds, 3000), 3002);
}

}  // namespace
}  // namespace engine
