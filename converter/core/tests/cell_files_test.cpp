/*
 * Checks that cells written as layout files read back with the same content in releases 5000 and
 * 2500, and that a damaged file or a full disk leaves the earlier state alone. The fixture's
 * FullCell builds a sample cell, Write encodes it in memory and Read decodes the bytes into a cell
 * of another database. The tests on WriteLayoutCells use real files in a temporary folder and a
 * write hook that plays the full disk. The last test runs the whole path from project files on
 * disk to a cell of a reference library. All of them share the fixture's run values and layer
 * table, so a value set for one step stays in force for the next.
 */
#include "converter/core/cell_files.h"

#include <gtest/gtest.h>

#include "converter/core/project_files.h"
#include "formats/cell_file_codec.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

namespace cf = formats::cell_file;

// A cell holding every kind the converter writes.
class CellFiles : public platform::testing::TempDirTest {
 protected:
  // The order of the two layers matters: Metal1 gets index 0 and poly index 1, and the tests use
  // these numbers with AddBoundary, Lists and At. The capital in Metal1 is needed by the check
  // that files carry lower-case names.
  void SetUp() override {
    TempDirTest::SetUp();
    run.Values().work_folder = TempDir();
    table.SetLayerEntry("Metal1", "", 1, "", true);
    table.SetLayerEntry("poly", "", 2, "", true);
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
  }

  // The cell "top" gets the folder "top._00", but only as a name in the record. A test that writes
  // real files has to create that folder first.
  CellRecord* NewCell(CCellDatabase& d, const std::string& name) {
    return d.AppendCell(d.Project(), CCellDatabase::NewCellRecord(name, name + "._00", 0));
  }

  // Seven elements in all: a boundary and a text on layer 0, a path, a pin and a circle on layer
  // 1, and an instance and an array on the cell itself. The counter checks depend on this number.
  // The instance takes the negated angle, so one call covers both signs.
  CellRecord* FullCell(double angle = 30) {
    CellRecord* c = NewCell(db, "top");
    PropertyRecord note;
    note.name = "author";
    note.value = "me";
    c->notes.push_back(note);
    CPoint sq[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    BoundaryElement* b = db.MakeBoundary(sq, 5);
    b->datatype = 3;
    b->group = 7;
    PropertyRecord p;
    p.name = "net";
    p.value = "vdd";
    p.kind = 50;
    b->AddProperty(p);
    db.AddBoundary(c, b, 0);
    CPoint line[3] = {{0, 0}, {100, 0}, {100, 100}};
    PathElement* path = db.MakePath(4, 5, 6, 20, line, 3, nullptr, -1, nullptr);
    db.AddPath(c, path, 1);
    TextElement* t = db.MakeText(CTransform{2.0, 1, angle, 0, 0}, 40, 50, "hello");
    t->strings.push_back("second line");
    t->width = 0;
    t->extra = 5;
    t->justification = 4 + 1;
    db.AddText(c, t, 0);
    PinElement* pin = db.MakePin("A", sq, 5);
    pin->location_x = 3;
    pin->location_y = 4;
    db.AddPin(c, pin, 1);
    CircleElement* circle = db.MakeCircle(sq, 5, 5, 5, 0, 5, 0, 360);
    db.AddCircle(c, circle, 1);
    db.AddInstance(c, db.MakeInstance("leaf", -1, CTransform{1, 0, -angle, 100, 200}));
    db.AddArray(c, db.MakeArray("leaf", CTransform{1, 1, 90, 7, 8}, 3, 2, 20, 30, 0, 0, 0, 0, 0, 0, false));
    // The boxes are set by hand and have to agree: `box` is the union of the other two, so x runs
    // from 0 to 300 and y from -10 to 400. The lower edge of -10 comes from the path, whose width
    // of 20 reaches 10 below its line at y 0.
    c->element_box = CBox{0, -10, 110, 100};
    c->has_elements = 1;
    c->instance_box = CBox{100, 200, 300, 400};
    c->has_instances = 1;
    c->box = CBox{0, -10, 300, 400};
    return c;
  }

  // Leaves older_release set in the shared run values, so a later WriteLayoutCells writes in the
  // release used here last. The check is an EXPECT because gtest's ASSERT macros return without a
  // value and cannot stand in a function that returns one.
  std::string Write(const CellRecord& c, int release) {
    run.Values().older_release = release == 2500;
    formats::CMemorySink sink;
    std::string error;
    EXPECT_TRUE(WriteLayoutFile(run, table, c, &sink, nullptr, &error)) << error;
    return sink.Bytes();
  }

  // Reads against the fixture's own table, so the file's layer names find their entries there. A
  // test that needs missing layers or a full table calls ReadLayoutFile itself.
  CellReadResult Read(const std::string& bytes, CCellDatabase& d, CellRecord* c) {
    return ReadLayoutFile(run, d, table, c, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

  CRecordingRunContext run;
  CCellDatabase db;
  CLayerTable table;
};

TEST_F(CellFiles, EveryKindReadsBackIn5000And2500) {
  for (int release : {5000, 2500}) {
    SCOPED_TRACE(release);
    // Each pass gets a new project record, so FullCell appends its "top" to an empty library and
    // not beside the one of the pass before.
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    // Release 2500 does not keep the half degree: 89.5 has to come back as 90 and the instance's
    // -89.5 as -90, while 5000 returns 30 and -30 unchanged. Cutting off the fraction would give
    // 89 and fail the checks below.
    CellRecord* c = FullCell(release == 2500 ? 89.5 : 30);
    const std::string bytes = Write(*c, release);
    CCellDatabase back;
    back.SetProject(CCellDatabase::NewLibraryRecord(TempPath("b.prj"), 0));
    CellRecord* r = NewCell(back, "top");
    CellReadResult result = Read(bytes, back, r);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(r->box, c->box);
    ASSERT_EQ(r->notes.size(), 1u);
    EXPECT_EQ(r->notes[0].value, "me");
    const LayerLists* m1 = r->Lists(0);
    const LayerLists* poly = r->Lists(1);
    // An ASSERT, since the lines after it go through these pointers; a failed EXPECT would carry
    // on and crash on a null list.
    ASSERT_TRUE(m1 && poly);
    ASSERT_TRUE(m1->boundaries);
    EXPECT_EQ(m1->boundaries->points.Count(), 5);
    EXPECT_EQ(m1->boundaries->datatype, 3);
    EXPECT_EQ(m1->boundaries->group, 7);
    ASSERT_TRUE(m1->boundaries->properties);
    EXPECT_EQ((*m1->boundaries->properties)[0], (*c->Lists(0)->boundaries->properties)[0]);
    ASSERT_TRUE(poly->paths);
    EXPECT_EQ(poly->paths->end_type, 4);
    EXPECT_EQ(poly->paths->begin_extension, 5);
    EXPECT_EQ(poly->paths->outline.Count(), c->Lists(1)->paths->outline.Count());
    ASSERT_TRUE(m1->texts);
    EXPECT_EQ(m1->texts->strings, (std::vector<std::string>{"hello", "second line"}));
    EXPECT_EQ(m1->texts->extra, 5);
    EXPECT_EQ(m1->texts->justification, 5);
    EXPECT_EQ(m1->texts->transform.reflection, 1);
    EXPECT_EQ(m1->texts->transform.angle, release == 2500 ? 90 : 30);
    ASSERT_TRUE(poly->pins);
    EXPECT_EQ(poly->pins->terminal, "A");
    EXPECT_EQ(poly->pins->location_x, 3);
    // Circles read back as boundaries outside DXF runs; in 2500 they were written as boundaries.
    EXPECT_FALSE(poly->circles);
    ASSERT_TRUE(poly->boundaries);
    ASSERT_TRUE(r->instances && r->arrays);
    EXPECT_EQ(r->instances->transform.angle, release == 2500 ? -90 : -30);
    EXPECT_EQ(r->arrays->columns, 3);
    EXPECT_EQ(r->arrays->row_step, 30);
    EXPECT_EQ(r->arrays->transform.reflection, 1);
    // Two boundaries, because the circle comes back as one beside the square. With the path, text,
    // pin, instance and array that makes the total of 7.
    EXPECT_EQ(result.counters.boundaries, 2);
    EXPECT_EQ(result.counters.Total(), 7);
    // Lower-case layer names, whatever the table holds.
    EXPECT_NE(bytes.find("metal1"), std::string::npos);
    EXPECT_EQ(bytes.find("Metal1"), std::string::npos);
    // The written file reads with the engine's preset too.
    cf::CellFileModel model;
    EXPECT_TRUE(cf::ReadCellFileModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      cf::ReadOptions::Engine(), &model)
                    .ok);
  }
}

TEST_F(CellFiles, DxfRunsKeepCircles) {
  CellRecord* c = FullCell();
  const std::string bytes = Write(*c, 5000);
  // Changed only after the bytes were made, so this is an ordinary 5000 file and the run kind
  // matters to the reading alone.
  run.Values().kind = RunKind::kProjectToDxf;
  CCellDatabase back;
  back.SetProject(CCellDatabase::NewLibraryRecord(TempPath("b.prj"), 0));
  CellRecord* r = NewCell(back, "top");
  ASSERT_TRUE(Read(bytes, back, r).ok);
  ASSERT_TRUE(r->Lists(1)->circles);
  EXPECT_EQ(r->Lists(1)->circles->outer_radius, 5);
}

TEST_F(CellFiles, IgnoreGroupAndUnselectedLayers) {
  CellRecord* c = FullCell();
  const std::string bytes = Write(*c, 5000);
  run.Values().kind = RunKind::kProjectToGdsii;
  run.Values().ignore_group = true;
  // Group and layer are switched off after the writing, so the bytes still hold group 7 and the
  // poly layer, and it is the reader that has to leave them out.
  table.At(1).selected = 0;
  CCellDatabase back;
  back.SetProject(CCellDatabase::NewLibraryRecord(TempPath("b.prj"), 0));
  CellRecord* r = NewCell(back, "top");
  ASSERT_TRUE(Read(bytes, back, r).ok);
  EXPECT_EQ(r->Lists(0)->boundaries->group, 0);
  EXPECT_EQ(r->Lists(1), nullptr);  // read through, dropped
}

TEST_F(CellFiles, DamagedFilesLeaveCellAndTableAsTheyWere) {
  CellRecord* c = FullCell();
  const std::string bytes = Write(*c, 5000);
  CCellDatabase back;
  back.SetProject(CCellDatabase::NewLibraryRecord(TempPath("b.prj"), 0));
  CellRecord* r = NewCell(back, "top");
  CLayerTable empty;
  // Cut at every byte: each prefix fails, and nothing is added (not even the layers the prefix named).
  for (size_t n = 0; n + 1 < bytes.size(); ++n) {
    // A new table for each length: a layer left behind by one failed read would otherwise spoil
    // the zero count for the lengths after it. The cell `r` is shared on purpose, as each pass
    // checks that it is still empty.
    CLayerTable t;
    CellReadResult res = ReadLayoutFile(run, back, t, r, reinterpret_cast<const uint8_t*>(bytes.data()), n);
    ASSERT_FALSE(res.ok) << n;
    ASSERT_TRUE(r->layers.empty() && !r->instances && !r->arrays && r->notes.empty()) << n;
    ASSERT_EQ(t.LayerCount(), 0) << n;
  }
  // A huge vertex count, an unknown tag, other units.
  auto patch = [&](size_t at, std::string_view with) {
    // Overwrites as many bytes as `with` holds, so the length of the file and the later offsets
    // stay the same and the read fails on the changed value, not on a cut.
    std::string b = bytes;
    b.replace(at, with.size(), with);
    return b;
  };
  // The length of 6 is spelled out because the pattern starts with a zero byte, at which a plain C
  // string would end. The last four bytes are the count 5, so the patch at `points + 2` replaces
  // just the count.
  const size_t points = bytes.find(std::string("\x00\x15\x00\x00\x00\x05", 6));
  ASSERT_NE(points, std::string::npos);
  const size_t layer = bytes.find(std::string("\x00\x14\x00\x07metal1", 10));
  ASSERT_NE(layer, std::string::npos);
  struct Case {
    std::string bytes;
    const char* what;
  } cases[] = {
      {patch(points + 2, std::string("\x7f\xff\xff\xff", 4)), "huge count"},
      {patch(layer, std::string("\x00\x4d", 2)), "unknown tag"},
      {patch(12, std::string("\x3f\x84\x7a\xe1\x47\xae\x14\x7b", 8)), "units 0.01"},
  };
  for (const Case& k : cases) {
    CellReadResult res = Read(k.bytes, back, r);
    EXPECT_FALSE(res.ok) << k.what;
    // The message has to say at which byte the reading stopped, not only that it failed.
    EXPECT_NE(res.error.find("byte"), std::string::npos) << k.what << ": " << res.error;
    EXPECT_TRUE(r->layers.empty()) << k.what;
  }
}

TEST_F(CellFiles, LayersBeyondTheTableAndElementsBeforeAnyLayer) {
  CellRecord* c = FullCell();
  const std::string bytes = Write(*c, 5000);
  // A file naming layers the technology lacks adds them, with the warning.
  CLayerTable t;
  CCellDatabase back;
  back.SetProject(CCellDatabase::NewLibraryRecord(TempPath("b.prj"), 0));
  CellRecord* r = NewCell(back, "top");
  ASSERT_TRUE(ReadLayoutFile(run, back, t, r, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).ok);
  EXPECT_EQ(t.LayerCount(), 2);
  // The file holds "metal1", but the entry made from it carries the upper-case form as its CIF
  // name, and the warning uses that form too.
  EXPECT_EQ(t.At(0).cif_name, "METAL1");
  EXPECT_TRUE(run.Contains("[Warning] METAL1 layer isn't defined in technology"));
  // With 999 layers taken, a new one fails the read.
  CLayerTable full;
  for (int i = 0; i < 999; ++i) full.SetLayerEntry("l" + std::to_string(i), "", -1, "", true);
  CellRecord* r2 = NewCell(back, "top2");
  // The table is full with l0 to l998, so metal1 finds no room. The count checked below shows that
  // the failed read left the table as it was.
  EXPECT_FALSE(ReadLayoutFile(run, back, full, r2, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).ok);
  EXPECT_TRUE(run.Contains("maximum number of layer is 1000"));
  EXPECT_EQ(full.LayerCount(), 999);
  // A boundary before any layer record fails with its offset.
  cf::CellFileModel m;
  m.layers.push_back({"", {}});
  cf::Element e;
  e.kind = cf::ElementKind::kBoundary;
  e.points = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
  e.box = {0, 0, 1, 1};
  std::string raw, error;
  formats::CMemorySink sink;
  // The codec's writer is driven directly, since the converter's cells keep their elements in
  // lists per layer. Begin, one element and End give a complete file without a layer record.
  cf::CCellFileWriter w(&sink, cf::WriteOptions());
  w.Begin(cf::Box(), {});
  w.WriteElement(e);
  w.End();
  CellReadResult res = Read(sink.Bytes(), back, r2);
  EXPECT_FALSE(res.ok);
  EXPECT_NE(res.error.find("an element before any layer record at byte"), std::string::npos) << res.error;
}

TEST_F(CellFiles, CellsWrittenAtomicallyAndAFailedOneFailsTheRun) {
  CellRecord* top = FullCell();
  CellRecord* leaf = NewCell(db, "leaf");
  // Both folders must exist before WriteLayoutCells, because the records only name them.
  for (CellRecord* c : {top, leaf}) ASSERT_TRUE(platform::CreateFolders(TempPath(c->folder)));
  WriteTempFile("top._00/layout.1", "old top");
  ASSERT_TRUE(WriteLayoutCells(run, db, table));
  EXPECT_TRUE(run.Contains("++ Write Vantrix file (" + TempPath("top._00/layout.1") + ")."));
  // Puts the marker back after the successful write, so that finding it again later proves the
  // failed write changed nothing.
  WriteTempFile("top._00/layout.1", "old top");
  // The disk fills up while top's file is written: it keeps its old bytes, leaf's is written. The files
  // are written by several threads, so top's write is told by its size, not by its turn.
  formats::CMemorySink encoded;
  std::string error;
  ASSERT_TRUE(WriteLayoutFile(run, table, *top, &encoded, nullptr, &error));
  const size_t top_size = encoded.Bytes().size();
  {
    formats::CMemorySink other;
    ASSERT_TRUE(WriteLayoutFile(run, table, *leaf, &other, nullptr, &error));
    // The hook below knows a write only by its size. Were the two files equally long, it would
    // stop the leaf's write as well.
    ASSERT_NE(other.Bytes().size(), top_size);
  }
  // Returning 0 plays a disk that takes no byte of a write; returning `size` lets the write
  // through whole.
  platform::SetWriteFaultHook([&](uint64_t, size_t size) -> size_t { return size == top_size ? 0 : size; });
  // The first pass made this file too, so it has to go before its presence can show that the
  // second pass wrote the leaf.
  platform::RemoveFile(TempPath("leaf._00/layout.1"));
  EXPECT_FALSE(WriteLayoutCells(run, db, table));
  // The hook refers to the local `top_size`, so it has to be removed before the test ends, and
  // before other tests write.
  platform::SetWriteFaultHook(nullptr);
  EXPECT_EQ(ReadFileBytes(TempPath("top._00/layout.1")), "old top");
  EXPECT_TRUE(platform::FileExists(TempPath("leaf._00/layout.1")));
  EXPECT_TRUE(run.Contains("unable to write the layout data of top cell"));
}

// A cell too big to hold for the threads that write the small ones behind goes straight into its file:
// both kinds come out as the encoder made them, and a disk that fills during the big one keeps its old
// file while the small one is still written.
TEST_F(CellFiles, BigCellsGoStraightToTheirFilesAndSmallOnesBehind) {
  CellRecord* big = NewCell(db, "big");
  CellRecord* small = NewCell(db, "small");
  // Lays out 150 rows of 1000 squares, each 10 wide on a step of 20, so none touch. Square 1001
  // falls in column 1 of row 1, at (20, 20).
  for (int i = 0; i < 150000; ++i) {
    const int32_t x = (i % 1000) * 20, y = (i / 1000) * 20;
    CPoint sq[5] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
    db.AddBoundary(big, db.MakeBoundary(sq, 5), 0);
  }
  CPoint sq[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  db.AddBoundary(small, db.MakeBoundary(sq, 5), 0);
  for (CellRecord* c : {big, small}) ASSERT_TRUE(platform::CreateFolders(TempPath(c->folder)));
  std::string want_big, want_small, error;
  {
    formats::CMemorySink a, b;
    ASSERT_TRUE(WriteLayoutFile(run, table, *big, &a, nullptr, &error));
    ASSERT_TRUE(WriteLayoutFile(run, table, *small, &b, nullptr, &error));
    want_big = a.TakeBytes();
    want_small = b.TakeBytes();
  }
  // Guards the premise that this cell is a big one. Past 8 MiB, 150000 squares need about 56 bytes
  // each; a tighter encoding would call for more squares.
  ASSERT_GT(want_big.size(), size_t(8) << 20);
  ASSERT_TRUE(WriteLayoutCells(run, db, table));
  EXPECT_EQ(ReadFileBytes(TempPath("big._00/layout.1")), want_big);
  EXPECT_EQ(ReadFileBytes(TempPath("small._00/layout.1")), want_small);

  WriteTempFile("big._00/layout.1", "old big");
  platform::RemoveFile(TempPath("small._00/layout.1"));
  uint64_t written = 0;
  bool full = false;
  // Adds up the bytes of all writes and refuses one write, the first that brings the sum to 6 MiB.
  // As the big file is longer than 8 MiB, the disk fills in the middle of it. `full` lets the
  // writes after that through, so the small cell can still be written.
  platform::SetWriteFaultHook([&](uint64_t, size_t size) -> size_t {
    written += size;
    if (full || written < (size_t(6) << 20)) return size;
    full = true;
    return 0;
  });
  EXPECT_FALSE(WriteLayoutCells(run, db, table));
  platform::SetWriteFaultHook(nullptr);
  EXPECT_EQ(ReadFileBytes(TempPath("big._00/layout.1")), "old big");
  EXPECT_EQ(ReadFileBytes(TempPath("small._00/layout.1")), want_small);
  EXPECT_TRUE(run.Contains("unable to write the layout data of big cell"));
}

TEST_F(CellFiles, ProjectCellsAndReferencedLibraryCells) {
  // A project whose top places a cell of a reference library.
  db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("lib1.lib"), 1));
  CellRecord* inv = NewCell(db, "inv");
  CPoint sq[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  db.AddBoundary(inv, db.MakeBoundary(sq, 5), 0);
  ASSERT_TRUE(platform::CreateFolders(TempPath("inv._00")));
  ASSERT_TRUE(WriteLayoutCells(run, db, table));
  db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
  CellRecord* top = NewCell(db, "top");
  db.AddInstance(top, db.MakeInstance("inv", -1, CTransform()));
  ASSERT_TRUE(platform::CreateFolders(TempPath("top._00")));
  ASSERT_TRUE(WriteLayoutCells(run, db, table));
  // Both files are written by hand so that they can name cells without a layout file. For the
  // project's own cell "nothing" this gives a message, and the reading still succeeds.
  WriteTempFile("lib1.lib", "[CHIP]\nTECH_FILE t.tec\n[COMMON]\nCELL inv inv._00\nCELL gone gone._00\n");
  WriteTempFile("chip.prj", "[CHIP]\nTECH_FILE t.tec\nLIB 1 lib1.lib\n[COMMON]\nCELL top top._00\nCELL nothing no._00\n");

  CCellDatabase d;
  ASSERT_TRUE(LoadProjectLibraries(run, d, "chip.prj"));
  run.Values().include_reference_libraries = true;
  // Drops the lines of the loading, so the message looked for next can only come from reading the
  // cells.
  run.Clear();
  ASSERT_TRUE(ReadLayoutCells(run, d, table));
  EXPECT_TRUE(run.Contains("layout data of nothing cell doesn't exist"));
  CellRecord* got = d.FindReferenceLibraryCell("inv");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->read && got->selected);
  EXPECT_TRUE(got->Lists(0) && got->Lists(0)->boundaries);
  EXPECT_FALSE(ReadReferencedCell(run, d, table, "inv"));  // already read
  // A damaged file fails the reading.
  WriteTempFile("top._00/layout.1", "junk");
  // A new database, because `d` already holds top with its layout loaded and would not show what
  // the damaged file does.
  CCellDatabase d2;
  ASSERT_TRUE(LoadProjectLibraries(run, d2, "chip.prj"));
  EXPECT_FALSE(ReadLayoutCells(run, d2, table));
  EXPECT_TRUE(run.Contains("[Error] fail to read VANTRIX file"));
}

}  // namespace
}  // namespace converter
