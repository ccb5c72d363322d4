/*
 * Checks the run's layer name table and the records built for cells, shapes, placements and
 * libraries. Both work on the run context that the fixture supplies, so a layer's index follows
 * from the order in which the test adds names. Records are created first and then attached to a
 * cell or to the open project. When attaching is refused, the record stays with the test, which
 * frees it itself.
 */
#include "engine/layers/layout_records.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/layers/layer_table.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class LayerTableTest : public testing::RunTest {};

// Indexes follow the order of addition: POLY gets 0 and M1 gets 1, since the refused names in
// between take no entry.
TEST_F(LayerTableTest, NamesIgnoreCaseAndKeepTheirFirstEntry) {
  EXPECT_TRUE(AddLayerName("POLY"));
  EXPECT_FALSE(AddLayerName("poly"));
  EXPECT_FALSE(AddLayerName(""));
  EXPECT_FALSE(AddLayerName(nullptr));
  EXPECT_EQ(FindLayerIndex("Poly"), 0);
  EXPECT_EQ(FindLayerIndex(""), -1);
  EXPECT_TRUE(AddLayerName("M1"));
  // No GDS number is -1, so asking for -1 finds the first layer without one.
  EXPECT_EQ(FindLayerByGdsNumber(-1), 0);
  // Index 1 gets the number first, yet the search returns 0: with a shared number the lowest index
  // wins, not the earliest assignment.
  SetLayerGdsNumber(1, 16);
  SetLayerGdsNumber(0, 16);
  EXPECT_EQ(FindLayerByGdsNumber(16), 0);
  EXPECT_EQ(FindLayerByGdsNumber(-1), -1);
}

// An unknown name counts as having nodal info but not as temporary, so a true LayerHasNodalInfo
// does not prove that the layer exists.
TEST_F(LayerTableTest, FlagsOfNamesNotInTheTable) {
  EXPECT_TRUE(LayerHasNodalInfo("NOPE"));
  EXPECT_FALSE(IsTemporaryLayer("NOPE"));
  EXPECT_FALSE(MarkLayerNodal("NOPE"));
  ASSERT_TRUE(AddLayerName("A"));
  ASSERT_TRUE(AddLayerName("B"));
  EXPECT_FALSE(LayerHasNodalInfo("A"));
  EXPECT_TRUE(MarkLayerNodal("a"));
  // The destination comes first: B takes the flag that A has just been given.
  EXPECT_TRUE(CopyNodalFlag("B", "A"));
  EXPECT_TRUE(LayerHasNodalInfo("B"));
  EXPECT_FALSE(CopyNodalFlag("B", "NOPE"));
  EXPECT_TRUE(MarkLayerTemporary("B"));
  EXPECT_TRUE(IsTemporaryLayer("b"));
}

TEST_F(LayerTableTest, At4095LayersTheNextAdditionIsRefusedAndStoresNothing) {
  // The names must all differ, because a repeated one would be refused as a duplicate before the
  // table is full.
  for (int i = 0; i < kMaxLayerEntries; ++i) ASSERT_TRUE(AddLayerName(("L" + std::to_string(i)).c_str())) << i;
  EXPECT_EQ(LayerCount(), 4095);
  EXPECT_FALSE(AddLayerName("ONE_MORE"));
  EXPECT_EQ(LayerCount(), 4095);
  EXPECT_EQ(FindLayerIndex("ONE_MORE"), -1);
  EXPECT_NE(Echoed().find("ERROR> TOO MANY LAYER DEFINITIONS. UNDER 4096 LAYERS ALLOWED"), std::string::npos);
}

class LayoutRecordsTest : public testing::RunTest {};

// The array comes from malloc, so whoever releases it must use free and not delete[].
int32_t* Coordinates(std::initializer_list<int32_t> values) {
  auto* a = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * values.size()));
  int i = 0;
  for (int32_t v : values) a[i++] = v;
  return a;
}

TEST_F(LayoutRecordsTest, ShapesListInReverseFileOrderPerLayer) {
  CellRecord* cell = NewCellRecord("TOP", "top._00", 1, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->box[0], kEmptyBoxMin);
  EXPECT_EQ(cell->box[2], kEmptyBoxMax);
  // Five points describe a square because the first is repeated at the end; the count must match
  // the length of both arrays.
  ShapeRecord* first = NewPolygonShape(5, Coordinates({0, 10, 10, 0, 0}), Coordinates({0, 0, 10, 10, 0}));
  ShapeRecord* second = NewPolygonShape(5, Coordinates({0, 1, 1, 0, 0}), Coordinates({0, 0, 1, 1, 0}));
  ShapeRecord* text = NewTextShape(3, 4);
  // The index is not checked against the layer table: this test adds no names, yet 4000 and 2 are
  // accepted.
  ASSERT_TRUE(AddShapeToCell(cell, first, 4000));
  ASSERT_TRUE(AddShapeToCell(cell, second, 4000));
  ASSERT_TRUE(AddShapeToCell(cell, text, 2));
  // Each addition becomes the head of its layer's list, so the newest shape is found first and
  // links to the older one.
  EXPECT_EQ(CellLayerShapes(cell, 4000), second);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(CellLayerShapes(cell, 2), text);
  EXPECT_EQ(CellLayerShapes(cell, 3), nullptr);
  ShapeRecord* spare = NewTextShape(0, 0);
  EXPECT_FALSE(AddShapeToCell(cell, spare, 4096));
  EXPECT_FALSE(AddShapeToCell(cell, spare, -1));
  FreeShapeData(spare);
  // Instances go to the placement list whatever the index.
  ShapeRecord* inst = NewInstanceShape("VIA", 1.0, 0, 0, 5, 6);
  ASSERT_TRUE(AddShapeToCell(cell, inst, -7));
  EXPECT_EQ(cell->placements, inst);
  FreeCellRecord(cell);
}

TEST_F(LayoutRecordsTest, MirroredInstanceBuildsItsMatrix) {
  ShapeRecord* inst = NewInstanceShape("VIA", 2.0, 1, 0, 100, -50);
  ASSERT_NE(inst, nullptr);
  const PlacementRecord* p = inst->placed.placement;
  // The mirror argument 1 is stored as the factor -1. With scale 2 and angle 0, m[4] is then -2 *
  // cos 0 = -2.
  EXPECT_EQ(p->mirror, -1);
  EXPECT_EQ(p->m[4], -2.0);  // m11 = -s cos a
  // The position enters the matrix unscaled: x stays 100 although the scale is 2.
  EXPECT_EQ(p->m[6], 100);
  EXPECT_EQ(p->m[7], -50);
  EXPECT_STREQ(inst->placed.child_name, "VIA");
  ShapeRecord* array = NewArrayShape("ROW", 1.0, 0, 90, 0, 0, 4, 2, 3000, 8000);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->placed.columns, 4);
  EXPECT_EQ(array->placed.row_step, 8000);
  FreeShapeData(inst);
  FreeShapeData(array);
}

TEST_F(LayoutRecordsTest, AnEmptyCellNameTakesNoRecord) {
  const int before = Run().pools.cells.BlockCount();
  EXPECT_EQ(NewCellRecord("", "x", 1, 0), nullptr);
  // A valid name is not enough: 0 as the third argument is refused as well.
  EXPECT_EQ(NewCellRecord("A", "x", 0, 0), nullptr);
  // The pool still hands out its first record next.
  CellRecord* a = NewCellRecord("A", "a", 1, 0);
  CellRecord* b = NewCellRecord("B", "b", 1, 0);
  // The difference is 1 only when both records are neighbours in the pool; the unchanged block
  // count shows that no further block was needed.
  EXPECT_EQ(b - a, 1);
  EXPECT_EQ(Run().pools.cells.BlockCount(), before);
  FreeCellRecord(a);
  FreeCellRecord(b);
}

// The path splits at its last slash or backslash. Without one the directory is ".", and a path
// that ends in one has no file name and gives no record. Numbers -1 and 40000 are refused too.
TEST_F(LayoutRecordsTest, LibraryRecordsAndTheirOrder) {
  struct Case {
    const char* path;
    int number;
    const char* directory;  // nullptr: no record
    const char* file;
  } cases[] = {
      {"top", 0, ".", "top.prj"},          {"C:\\lay\\io.LIB", 2, "C:\\lay", "io.LIB"},
      {"a/b.prj", 1, "a", "b.prj"},        {"", 0, nullptr, nullptr},
      {"a/", 0, nullptr, nullptr},         {"x.lib", 40000, nullptr, nullptr},
      {"x.lib", -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    LibraryRecord* lib = NewLibraryRecord(c.path, c.number);
    if (!c.directory) {
      EXPECT_EQ(lib, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(lib, nullptr) << c.path;
    EXPECT_STREQ(lib->directory, c.directory);
    EXPECT_STREQ(lib->file_name, c.file);
    FreeLibraryRecord(lib);
  }
  LibraryRecord* early = NewLibraryRecord("early.lib", 1);
  EXPECT_FALSE(BindLibrary(early));  // no project open yet
  EXPECT_NE(Echoed().find("ERROR> No LIBRARY is currently open."), std::string::npos);
  FreeLibraryRecord(early);
  LibraryRecord* project = NewLibraryRecord("p.prj", 0);
  LibraryRecord* five = NewLibraryRecord("five.lib", 5);
  LibraryRecord* two = NewLibraryRecord("two.lib", 2);
  LibraryRecord* again = NewLibraryRecord("again.lib", 5);
  // The project must be opened before anything is bound. The list is then kept by number, not by
  // order of binding: 5 is bound before 2, but the links run project, 2, 5.
  ASSERT_TRUE(OpenProjectLibrary(project));
  ASSERT_TRUE(BindLibrary(five));
  ASSERT_TRUE(BindLibrary(two));
  // Number 5 is already taken, so a different file name does not help. The refused record is not
  // linked and is freed below.
  EXPECT_FALSE(BindLibrary(again));
  EXPECT_EQ(project->next, two);
  EXPECT_EQ(two->next, five);
  EXPECT_NE(Echoed().find("Reference LIBRARY number is already being used."), std::string::npos);
  FreeLibraryRecord(again);
}

}  // namespace
}  // namespace engine
