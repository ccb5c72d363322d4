// The GDSII reader into the cell database: scaling, layers, pins, texts, the record checks, hostile
// streams (each failing with the byte offset), elements dropped with a warning, and the hierarchy passes.
#include "converter/gdsii/gds_reader.h"

#include <gtest/gtest.h>

#include <regex>

#include "converter/core/hierarchy.h"
#include "converter/gdsii/gds_writer.h"
#include "formats/testing/gdsii_builder.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

namespace g = formats::gdsii;
using formats::testing::BigEndian16;
using formats::testing::BigEndian32;
using formats::testing::CGdsBuilder;

// Runs the reader on real files in a temporary folder and keeps the report lines for the tests to
// search. The table starts with one selected layer, metal1 with GDSII number 1, at index 0, which
// is why the tests look at Lists(0). A test that reads more than one stream must release the
// database and set a new project in between, and clear the run when it searches the log of the
// later read alone.
class GdsRead : public platform::testing::TempDirTest {
 protected:
  // The base class runs first because TempDir and TempPath are used right after it.
  void SetUp() override {
    TempDirTest::SetUp();
    // File names are taken against the work folder, so the tests can pass a bare "in.gds" for a
    // file in the temporary folder.
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kGdsiiToProject;
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    table.SetLayerEntry("metal1", "M1", 1, "M1", true);
  }

  // Writes the bytes as in.gds and reads them into the fixture's database. The file stays there
  // afterwards, so a test can read it again by name. On a failed read the cells are left as the
  // reader left them, with no boxes expanded.
  bool Read(const std::string& bytes) {
    WriteTempFile("in.gds", bytes);
    if (!ReadGdsFile(run, db, table, "in.gds")) return false;
    // Plain rectangles are read as compact boxes; the tests look at full records.
    for (const auto& c : db.Project()->cells) EXPECT_TRUE(db.ExpandBoxes(c.get()));
    return true;
  }

  // Null when the project has no cell of that name. The name is the mapped one, not the one in the
  // stream.
  CellRecord* Cell(const std::string& name) { return db.FindProjectCell(name); }

  // Counts full records only, so boxes must have been expanded before. A layer the cell has
  // nothing on counts as 0, but the cell itself must not be null.
  static int CountBoundaries(const CellRecord* c, int layer) {
    int n = 0;
    if (const LayerLists* l = c->Lists(layer))
      for (const BoundaryElement* b = l->boundaries; b; b = b->next) ++n;
    return n;
  }

  // Joins the report lines with line ends, so that one search covers the whole run and a failing
  // check can print it.
  std::string Log() const {
    std::string s;
    for (const std::string& l : run.Lines()) s += l + "\n";
    return s;
  }

  CRecordingRunContext run;
  CCellDatabase db;
  CLayerTable table;
};

// Plain boundaries are taken in place from the reader's window; an ELFLAGS record before LAYER (which
// changes nothing) makes the reader walk the same elements record by record. Both must build the same
// cells: the same stream written back and the same report, for boxes of every corner order, an open list,
// other polygons, a layer's first sighting, a layer not selected, a datatype with a layer of its own,
// points outside the plane and a unit that scales.
TEST_F(GdsRead, PlainBoundariesReadInPlaceAsTheRecordWalkReadsThem) {
  using Points = std::vector<std::pair<int32_t, int32_t>>;
  // Builds the same library for both ways of reading. The walk flag adds only the ELFLAGS records,
  // so any difference in the result comes from the path the reader took.
  const auto stream = [](bool walk, double meters, int32_t outside) {
    CGdsBuilder b;
    b.Library("LIB", 0.001, meters).BeginStructure("TOP");
    const auto boundary = [&](int layer, int datatype, const Points& points) {
      b.NoData(g::kBoundary);
      if (walk) b.Int16(g::kElFlags, {0}, g::kBitArray);
      b.Int16(g::kLayer, {layer}).Int16(g::kDatatype, {datatype}).Xy(points).NoData(g::kEndEl);
    };
    // The corners run counter-clockwise. Step 1 keeps that order and step 3 reverses it modulo 4:
    // start 1 with step 3 visits corners 1, 0, 3, 2 and 1 again. Four starts in two directions
    // give eight boxes, and the fifth point closes each of them.
    const std::pair<int32_t, int32_t> c[4] = {{-30, 20}, {70, 20}, {70, 90}, {-30, 90}};
    for (int start = 0; start < 4; ++start) {
      for (int step : {1, 3}) {
        Points p;
        for (int i = 0; i <= 4; ++i) p.push_back(c[(start + step * i) % 4]);
        // The starts go to layers 1, 2, 3 and 1, with datatypes from 1 to 6. On layer 1 the
        // datatypes are 1, 3, 4 and 6, so none of these boxes lands on m1dt5, which takes datatype
        // 5.
        boundary(1 + start % 3, start + step, p);
      }
    }
    boundary(2, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});                  // open: closed by the reader
    boundary(1, 5, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});          // the m1dt5 layer
    boundary(9, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});          // not selected
    boundary(3, 1, {{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}, {0, 0}});  // boxes become records
    boundary(3, 0, {{0, 0}, {0, 0}, {0, 10}, {0, 10}, {0, 0}});            // no width
    boundary(1, 0, {{0, 0}, {outside, 0}, {outside, 5}, {0, 5}, {0, 0}});  // beyond the plane once scaled
    boundary(4, 2, {{5, 5}, {5, 9}, {8, 9}, {8, 5}, {5, 5}});              // a new layer, clockwise
    b.EndStructure().EndLibrary();
    return b.Take();
  };
  // Each call has its own run, database and table, so a layer first seen in one read is still
  // unknown in the next and is reported again. The library is then written back, which turns the
  // whole cell content into bytes that can be compared.
  const auto read = [&](bool walk, double meters, int32_t outside, std::string* log) {
    CRecordingRunContext r;
    r.Values().work_folder = TempDir();
    r.Values().kind = RunKind::kGdsiiToProject;
    CCellDatabase d;
    d.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    CLayerTable t;
    t.SetLayerEntry("metal1", "M1", 1, "M1", true);
    t.SetLayerEntry("off", "OFF", 9, "OFF", false);
    // The table then has two entries for GDSII layer 1, told apart by the datatype.
    t.At(t.SetLayerEntry("m1dt5", "M1D", 1, "M1D", true)).gds_datatype = 5;
    WriteTempFile("in.gds", stream(walk, meters, outside));
    EXPECT_TRUE(ReadGdsFile(r, d, t, "in.gds"));
    const CellRecord* top = d.FindProjectCell("TOP");
    // Calls to the fixture's Read would hide this, because it expands the boxes; here the file is
    // read directly.
    EXPECT_TRUE(top && top->Lists(0) && top->Lists(0)->boxes);  // the compact form was taken
    r.Values().kind = RunKind::kCifToGdsii;
    r.Values().chopping_number = 200;
    EXPECT_TRUE(WriteGdsFile(r, d, t, "out.gds", 4, "LIB"));
    // Each ELFLAGS record takes 6 bytes, 4 of header and 2 of data, so the offsets of later
    // records differ between the two streams. They are blanked before the reports are compared.
    for (const std::string& line : r.Lines()) *log += std::regex_replace(line, std::regex("byte [0-9]+"), "byte N") + "\n";
    return ReadFileBytes(TempPath("out.gds"));
  };
  // Each pair puts the point just past the plane after scaling: 1073741824 times 1, and 107374183
  // times 10, which is 1073741830. Both values still fit 32 bits, so it is the plane check that is
  // tested and not the overflow check.
  for (auto [meters, outside] : {std::pair{1e-9, 1073741824}, std::pair{1e-8, 107374183}}) {
    std::string plain_log, walk_log;
    const std::string plain = read(false, meters, outside, &plain_log);
    const std::string walked = read(true, meters, outside, &walk_log);
    // Two missing or empty outputs would compare equal, so the size is checked first.
    EXPECT_GT(plain.size(), 1000u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files.
    EXPECT_TRUE(plain == walked) << meters;
    EXPECT_EQ(plain_log, walk_log);
    EXPECT_NE(plain_log.find("lies outside the cell's plane"), std::string::npos) << plain_log;
    EXPECT_NE(plain_log.find("2 layer isn't defined in technology"), std::string::npos) << plain_log;
  }
}

// The factor is the database unit in metres over 1 nm. With 1e-8 the box corner (10, 5) is stored
// as (100, 50), the path width 3 as 30 and the text width 7 as 70, while the datatype 2 must stay
// as it is.
TEST_F(GdsRead, UnitsScaleCoordinatesAndPathAndTextWidths) {
  for (auto [meters, factor] : {std::pair{1e-9, 1}, std::pair{1e-8, 10}}) {
    // The second round reads a TOP cell again, so the first one has to be gone.
    db.ReleaseRunData();
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    CGdsBuilder b;
    b.Library("LIB", 0.001, meters).BeginStructure("TOP").Box(1, 0, 0, 10, 5);
    b.NoData(g::kPath).Int16(g::kLayer, {1}).Int16(g::kDatatype, {2}).Int32(g::kWidth, {3});
    b.Xy({{0, 0}, {100, 0}}).NoData(g::kEndEl);
    b.NoData(g::kText).Int16(g::kLayer, {1}).Int16(g::kTextType, {0}).Int32(g::kWidth, {7});
    b.Xy({{4, 4}}).String(g::kString, "hi").NoData(g::kEndEl);
    b.EndStructure().EndLibrary();
    ASSERT_TRUE(Read(b.Take())) << Log();
    const CellRecord* c = Cell("TOP");
    ASSERT_TRUE(c);
    const BoundaryElement* box = c->Lists(0)->boundaries;
    ASSERT_EQ(box->points.Count(), 5);
    EXPECT_EQ(box->points[2].x, 10 * factor);
    EXPECT_EQ(box->points[2].y, 5 * factor);
    const PathElement* p = c->Lists(0)->paths;
    EXPECT_EQ(p->width, 3 * factor);
    EXPECT_EQ(p->datatype, 2);
    EXPECT_EQ(p->centre[1].x, 100 * factor);
    EXPECT_EQ(c->Lists(0)->texts->width, 7 * factor);
    EXPECT_EQ(c->Lists(0)->texts->x, 4 * factor);
  }
}

// The factor is 0.1 here, so 15 gives 1.5 and 24 gives 2.4, and both round to 2. Structure B is on
// the same fine grid and would show a warning given per structure or per element.
TEST_F(GdsRead, AGridFinerThanOneNanometreIsRoundedWithOneWarning) {
  CGdsBuilder b;
  b.Library("LIB", 0.0001, 1e-10).BeginStructure("A").Box(1, 0, 0, 15, 24).EndStructure();
  b.BeginStructure("B").Box(1, 0, 0, 5, 5).EndStructure().EndLibrary();
  ASSERT_TRUE(Read(b.Take())) << Log();
  const BoundaryElement* box = Cell("A")->Lists(0)->boundaries;
  EXPECT_EQ(box->points[2], (CPoint{2, 2}));  // 1.5 and 2.4 nm
  const std::string log = Log();
  EXPECT_NE(log.find("the database unit of 1e-10 m is finer than 1 nm"), std::string::npos) << log;
  int warnings = 0;
  // Moves one character past each hit, so the same hit is not found twice.
  for (size_t at = 0; (at = log.find("finer than 1 nm", at)) != std::string::npos; ++at) ++warnings;
  EXPECT_EQ(warnings, 1) << log;
}

// The context cell's name must pass through unmapped in both name cases, dollar signs and capitals
// included, while A$B becomes ASB or asb.
TEST_F(GdsRead, AnotherToolsContextRecordKeepsItsName) {
  for (NameCase name_case : {NameCase::kSensitive, NameCase::kLower}) {
    db.ReleaseRunData();
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    run.Values().name_case = name_case;
    CGdsBuilder b;
    b.Library().BeginStructure("A$B").Box(1, 0, 0, 1, 1).EndStructure();
    b.BeginStructure("$$$CONTEXT_INFO$$$").Sref("A$B", 0, 0).EndStructure().EndLibrary();
    ASSERT_TRUE(Read(b.Take())) << Log();
    EXPECT_NE(Cell("$$$CONTEXT_INFO$$$"), nullptr) << Log();
    EXPECT_EQ(Cell("SSSCONTEXT_INFOSSS"), nullptr);
    EXPECT_NE(Cell(name_case == NameCase::kLower ? "asb" : "ASB"), nullptr);  // other names are mapped
  }
}

// One stream with an element for each way a layer, a pin or a text is built, read twice: first
// with a self reference, which must fail, then with that reference renamed to a cell that is not
// defined, which must succeed.
TEST_F(GdsRead, LayersBoundariesPinsAndTexts) {
  CGdsBuilder b;
  b.Library().BeginStructure("TOP");
  // Three points: a warning, closed to four.
  b.NoData(g::kBoundary).Int16(g::kLayer, {63}).Int16(g::kDatatype, {0}).Xy({{0, 0}, {5, 0}, {0, 5}}).NoData(g::kEndEl);
  b.Box(63, 0, 0, 1, 1);                        // a second element on 63: no second warning
  b.NoData(g::kBoundary).Int16(g::kLayer, {1}).Int16(g::kDatatype, {0});
  b.Xy({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
  // A boundary with a terminal name and direction in property 101 becomes a pin on its layer
  // instead of a plain boundary. Input is stored as direction 1.
  b.Int16(g::kPropAttr, {101}).String(g::kPropValue, "termName=A direction=Input").NoData(g::kEndEl);
  b.NoData(g::kText).Int16(g::kLayer, {1}).Int16(g::kTextType, {0}).Xy({{0, 0}}).String(g::kString, "").NoData(g::kEndEl);
  // 0x15 is 01 01 01 in bits: font 1, vertical middle, horizontal centre. The low four bits make
  // 5, which stays 5 as the justification, and the font bits must not leak into it.
  b.NoData(g::kText).Int16(g::kLayer, {1}).Int16(g::kTextType, {0}).Int16(g::kPresentation, {0x15}, g::kBitArray);
  // The literal is split before c because c is a hex digit and would otherwise be taken into the
  // \x01 escape. The tab and the control character are dropped from the text, which leaves abc.
  b.Xy({{1, 1}}).String(g::kString, "a\tb\x01" "c").NoData(g::kEndEl);
  b.NoData(g::kSref).String(g::kSname, "TOP").Real8(g::kMag, {2.0}).Xy({{0, 0}}).NoData(g::kEndEl);
  b.EndStructure().EndLibrary();
  // The self reference makes the box computation fail; read the same stream without it too.
  std::string bytes = b.Take();
  ASSERT_FALSE(Read(bytes));
  EXPECT_NE(Log().find("references itself"), std::string::npos) << Log();

  db.ReleaseRunData();
  db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
  // The log and the layer table outlive ReleaseRunData. Without the reset, gds63 would still be in
  // the table from the first read and its warning, counted below, would not come again.
  run.Clear();
  table.Reset();
  table.SetLayerEntry("metal1", "M1", 1, "M1", true);
  // The first TOP is the structure's own name and the second is the one in the SREF. SUB has the
  // same length, so the record lengths in the stream stay right.
  const size_t sname = bytes.find("TOP", bytes.find("TOP") + 3);
  bytes.replace(sname, 3, "SUB");
  ASSERT_TRUE(Read(bytes)) << Log();
  EXPECT_NE(Log().find("BOUNDARY element must have a minimum of 4 coordinates (3)"), std::string::npos);
  // A layer the table does not know gets an entry named after its number, with the other formats'
  // names in capitals.
  const int gds63 = table.Find("gds63");
  ASSERT_GE(gds63, 0);
  EXPECT_EQ(table.At(gds63).cif_name, "GDS63");
  EXPECT_EQ(table.At(gds63).dxf_name, "GDS63");
  size_t warnings = 0;
  // Adds 1 for each line that matches, as the comparison yields a bool.
  for (const std::string& l : run.Lines()) warnings += l.find("63 layer isn't defined in technology") != std::string::npos;
  EXPECT_EQ(warnings, 1u) << Log();
  const CellRecord* c = Cell("TOP");
  EXPECT_EQ(CountBoundaries(c, gds63), 2);
  // The later box stands at the head of the list, so the three-point boundary is found second.
  EXPECT_EQ(c->Lists(gds63)->boundaries->next->points.Count(), 4);  // the first one, closed
  const PinElement* pin = c->Lists(0)->pins;
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->terminal, "A");
  EXPECT_EQ(pin->direction, 1);
  ASSERT_TRUE(c->Lists(0)->texts);
  EXPECT_EQ(c->Lists(0)->texts->strings[0], "abc");
  EXPECT_EQ(c->Lists(0)->texts->justification, 5);
  EXPECT_FALSE(c->Lists(0)->texts->next);  // the empty one is not built
  ASSERT_TRUE(c->instances);
  EXPECT_EQ(c->instances->transform.magnification, 1.0);  // MAG without STRANS is ignored, with a word
  EXPECT_NE(Log().find("MAG without STRANS before it is ignored"), std::string::npos) << Log();
  EXPECT_NE(Log().find("the SUB cell is referenced but not defined"), std::string::npos);
}

TEST_F(GdsRead, LibraryPartWarningsAndTheFillAfterEndlib) {
  CGdsBuilder b;
  // The records are written one by one because the builder's Library call would give a plain
  // header. BGNLIB holds two dates of six numbers, the modification first and the access second.
  // The first year is an offset from 1900: 1900 + 117 = 2017.
  b.Int16(g::kHeader, {600}).Int16(g::kBgnLib, {117, 1, 2, 3, 4, 5, 2017, 1, 2, 3, 4, 5}).String(g::kLibName, "L");
  b.String(g::kLibName, "L2").Real8(g::kUnits, {0.001, 1e-9});
  // An unknown record type inside a structure gives a warning, and the read goes on.
  b.BeginStructure("A").Int16(99, {1}).EndStructure().EndLibrary();
  // Reading stops at ENDLIB, so neither the zero fill nor the bytes behind it may cause an error.
  b.Bytes(std::string(2048, '\0')).Bytes("garbage");
  ASSERT_TRUE(Read(b.Take())) << Log();
  EXPECT_NE(Log().find("LIBNAME is duplicated"), std::string::npos);
  EXPECT_NE(Log().find("99 record type is wrong in GDSII"), std::string::npos);
  // 117 and 2017 both name the year 2017.
  EXPECT_EQ(db.Project()->modification_time, db.Project()->access_time);
}

// With the limit of 1000, metal1 and the 998 entries added here make 999. Layer 5 takes the last
// place and layer 6 finds none. The added entries have numbers from 1001 up, so neither layer
// matches one of them.
TEST_F(GdsRead, TheNthLayerFillsTheTableAndTheNextFailsTheRead) {
  for (int i = 1; i < kMaxTableLayers - 1; ++i) table.SetLayerEntry("l" + std::to_string(i), "", 1000 + i, "", true);
  ASSERT_EQ(table.LayerCount(), kMaxTableLayers - 1);
  CGdsBuilder b;
  b.Library().BeginStructure("A").Box(5, 0, 0, 1, 1).Box(6, 0, 0, 1, 1).EndStructure().EndLibrary();
  EXPECT_FALSE(Read(b.Take()));
  EXPECT_EQ(table.LayerCount(), kMaxTableLayers);
  EXPECT_NE(Log().find("maximum number of layer is 1000"), std::string::npos);
}

TEST_F(GdsRead, HostileStreamsFailNamingTheByteOffset) {
  // A library head without ENDLIB, to which the cases append a broken record. On its own it serves
  // as the case of a stream that just stops.
  const std::string lib = CGdsBuilder().Library().Take();
  // Each case pairs a stream with a part of the error it must give. Some need their numbers: at
  // 1e-6 m the factor is 1000, so 3000000 becomes 3000000000, which is over the 32-bit limit of
  // 2147483647. The names a-b and a.b differ in the stream but both map to a_b, and the error must
  // quote both originals. The 513-byte SNAME is one byte over the limit of 512.
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"first record not HEADER", CGdsBuilder().String(g::kLibName, "X").Library().EndLibrary().Take(), "HEADER"},
      {"length below four", lib + CGdsBuilder().Raw(2, g::kEndLib, 0, "").Take(), "minimum record length"},
      {"length past the end", lib + CGdsBuilder().Raw(400, g::kBgnStr, 2, "").Take(), "past the end"},
      {"UNITS zero", CGdsBuilder().Library("L", 0.001, 0).EndLibrary().Take(), "UNITS"},
      {"coordinates overflowing once scaled",
       CGdsBuilder().Library("L", 0.001, 1e-6).BeginStructure("A").Box(1, 0, 0, 3000000, 1).EndStructure().EndLibrary().Take(),
       "overflows once scaled"},
      {"a self reference", CGdsBuilder().Library().BeginStructure("A").Sref("A", 0, 0).EndStructure().EndLibrary().Take(),
       "references itself"},
      {"a two-cycle",
       CGdsBuilder().Library().BeginStructure("A").Sref("B", 0, 0).EndStructure().BeginStructure("B").Sref("A", 0, 0)
           .EndStructure().EndLibrary().Take(),
       "references itself"},
      {"duplicate names",
       CGdsBuilder().Library().BeginStructure("A").EndStructure().BeginStructure("A").EndStructure().EndLibrary().Take(),
       "the structure A is named A as the structure A at byte"},
      {"names colliding after mapping",
       CGdsBuilder().Library().BeginStructure("a-b").EndStructure().BeginStructure("a.b").EndStructure().EndLibrary().Take(),
       "the structure a.b is named a_b as the structure a-b at byte"},
      {"a PATH of one point",
       CGdsBuilder().Library().BeginStructure("A").NoData(g::kPath).Int16(g::kLayer, {1}).Int16(g::kDatatype, {0})
           .Xy({{0, 0}}).NoData(g::kEndEl).EndStructure().EndLibrary().Take(),
       "PATH element must have a minimum of 2 coordinates (1)"},
      {"no ENDLIB", lib, "unable to read any more records"},
      {"packed with gzip", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + lib,
       "the file is compressed with gzip"},
      {"a STRNAME of 40000 bytes",
       CGdsBuilder().Library().BeginStructure(std::string(40000, 'A')).EndStructure().EndLibrary().Take(),
       "the STRNAME record holds a name of 40000 bytes, more than 512"},
      {"an SREF naming 513 bytes",
       CGdsBuilder().Library().BeginStructure("TOP").Sref(std::string(513, 'B'), 0, 0).EndStructure().EndLibrary().Take(),
       "the SNAME record holds a name of 513 bytes, more than 512"},
      {"PROPVALUE first",
       CGdsBuilder().Library().BeginStructure("A").NoData(g::kBoundary).Int16(g::kLayer, {1}).Int16(g::kDatatype, {0})
           .Xy({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).String(g::kPropValue, "x").NoData(g::kEndEl).EndStructure().EndLibrary().Take(),
       "PROPATTR should be defined before PROPVALUE"},
  };
  for (const Case& c : cases) {
    // Without this, an error line left by an earlier case could satisfy the search of a later one.
    run.Clear();
    db.ReleaseRunData();
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    EXPECT_FALSE(Read(c.bytes)) << c.name;
    const std::string log = Log();
    EXPECT_NE(log.find(c.error), std::string::npos) << c.name << "\n" << log;
    // The string_view compares the text; comparing the two char pointers would only compare
    // addresses.
    if (std::string_view(c.error) != "references itself") {  // the box walk names cells, not bytes
      EXPECT_NE(log.find("at byte "), std::string::npos) << c.name << "\n" << log;
    }
  }
}

// Reads every prefix, from the empty file to the one that lacks only the last byte. The stream has
// to end with ENDLIB itself, since bytes after that record are not read and cutting them would not
// fail. The uncut stream is read first to show that the cut alone causes the failures.
TEST_F(GdsRead, AStreamCutAnywhereFails) {
  CGdsBuilder b;
  b.Library().BeginStructure("LEAF").Box(1, 0, 0, 4, 4).EndStructure();
  b.BeginStructure("TOP").Sref("LEAF", 1, 2).Aref("LEAF", 2, 3, {{0, 0}, {20, 0}, {0, 30}}).EndStructure().EndLibrary();
  const std::string whole = b.Take();
  ASSERT_TRUE(Read(whole)) << Log();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    run.Clear();
    db.ReleaseRunData();
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    EXPECT_FALSE(Read(whole.substr(0, cut))) << cut;
    EXPECT_NE(Log().find("at byte "), std::string::npos) << cut;
  }
}

TEST_F(GdsRead, MalformedElementsAreDroppedWithAWarningAndTheirOffset) {
  // Adds one AREF of LEAF. The XY data is passed as raw bytes so that a case can give it a length
  // no list of points would have.
  auto element = [](CGdsBuilder& b, const std::string& xy_data, int columns, double mag) {
    b.NoData(g::kAref).String(g::kSname, "LEAF").Int16(g::kStrans, {0}, g::kBitArray).Real8(g::kMag, {mag});
    b.Int16(g::kColRow, {columns, 1}).Record(g::kXy, g::kInt32, xy_data).NoData(g::kEndEl);
  };
  // The origin, the column corner (10, 0) and the row corner (0, 10), which suit one column and
  // one row.
  const std::string good = BigEndian32({0, 0, 10, 0, 0, 10});
  // Each case spoils one value and keeps the others right. The first XY has five 32-bit numbers
  // and one 16-bit number, 22 bytes in all, so it does not divide into points of 8 bytes. The
  // negative counts check that COLROW is read as signed: -1 must not turn into 65535 columns.
  struct Case {
    const char* name;
    std::string xy;
    int columns;
    double mag;
  } cases[] = {
      {"XY not a multiple of 8", BigEndian32({0, 0, 10, 0, 0}) + BigEndian16({1}), 1, 1.0},
      {"COLROW 0", good, 0, 1.0},
      {"COLROW -1, not 65535", good, -1, 1.0},
      {"COLROW -32768", good, -32768, 1.0},
      {"MAG 0", good, 1, 0.0},
      {"MAG negative", good, 1, -2.0},
  };
  for (const Case& c : cases) {
    run.Clear();
    db.ReleaseRunData();
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    CGdsBuilder b;
    b.Library().BeginStructure("LEAF").EndStructure().BeginStructure("TOP");
    element(b, c.xy, c.columns, c.mag);
    // The box after the array shows that the reader finds its place again behind the dropped
    // element.
    b.Box(1, 0, 0, 1, 1).EndStructure().EndLibrary();
    // A malformed element costs only itself, so the read as a whole succeeds.
    ASSERT_TRUE(Read(b.Take())) << c.name << "\n" << Log();
    EXPECT_FALSE(Cell("TOP")->arrays) << c.name;
    EXPECT_EQ(CountBoundaries(Cell("TOP"), 0), 1) << c.name;
    EXPECT_NE(Log().find("is dropped"), std::string::npos) << c.name << "\n" << Log();
    EXPECT_NE(Log().find("at byte "), std::string::npos) << c.name;
    // The warning must show the signed count as the stream holds it.
    if (c.columns < 0) {
      const std::string said = std::to_string(c.columns) + " columns and 1 rows in the TOP structure";
      EXPECT_NE(Log().find(said), std::string::npos) << Log();
    }
  }
  // A wrong record in a fixed place drops the element instead of building it from old values.
  run.Clear();
  db.ReleaseRunData();
  db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
  CGdsBuilder b;
  b.Library().BeginStructure("TOP").NoData(g::kBoundary).Int16(g::kLayer, {1}).Int16(g::kWidth, {3});
  // The spoiled boundary has four valid points, so if it were built after all the count below
  // would be 2 instead of 1.
  b.Xy({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).NoData(g::kEndEl).Box(1, 0, 0, 2, 2).EndStructure().EndLibrary();
  ASSERT_TRUE(Read(b.Take())) << Log();
  EXPECT_EQ(CountBoundaries(Cell("TOP"), 0), 1);
  EXPECT_NE(Log().find("a WIDTH record stands where DATATYPE belongs"), std::string::npos) << Log();
}

// The half width and the end extension count towards the reach of a path. In the third case the
// extension is 1000, and 2147483000 + 1000 = 2147484000 is over the 32-bit limit. In the fourth,
// 1073740000 + 1000 stays below 1073741824 and the path is kept. The last case shows that a
// negative width is not an error in itself.
TEST_F(GdsRead, APathWhoseWidthLeavesThePlaneIsDroppedNotWrapped) {
  struct Case {
    int64_t width;
    int type;
    int32_t x;
    bool kept;
  } cases[] = {
      {-2147483648LL, 2, 0, false},  // the absolute value does not fit 32 bits
      {2147483647, 0, 0, false},
      {2000, 2, 2147483000, false},  // the extension passes the edge
      {2000, 0, 1073740000, true},   // near the edge of the cell's plane
      {-400, 2, 0, true},
  };
  for (const Case& c : cases) {
    run.Clear();
    db.ReleaseRunData();
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    CGdsBuilder b;
    b.Library().BeginStructure("TOP").NoData(g::kPath).Int16(g::kLayer, {1}).Int16(g::kDatatype, {0});
    b.Int16(g::kPathType, {c.type}).Int32(g::kWidth, {c.width}).Xy({{c.x - 10, 0}, {c.x, 0}}).NoData(g::kEndEl);
    b.EndStructure().EndLibrary();
    ASSERT_TRUE(Read(b.Take())) << c.width << "\n" << Log();
    const LayerLists* l = Cell("TOP")->Lists(0);
    // The path is the only element, so when it is dropped the layer may have no lists at all and
    // the pointer is tested first.
    EXPECT_EQ(l && l->paths, c.kept) << c.width << "\n" << Log();
    // Which of the two messages comes depends on which limit the path breaks first, so either will
    // do.
    if (!c.kept) {
      EXPECT_TRUE(Log().find("reaches beyond the database's plane") != std::string::npos ||
                  Log().find("lies outside the cell's plane") != std::string::npos)
          << Log();
    }
  }
}

// In the first array the corner (20, 10) over two columns gives a step of (10, 5), which no single
// column step can hold, so its 2 by 3 places become six instances. The second has 20 / 2 = 10 and
// 30 / 3 = 10 along the axes and stays an array.
TEST_F(GdsRead, ASkewedArrayBecomesSingleInstances) {
  CGdsBuilder b;
  b.Library().BeginStructure("LEAF").Box(1, 0, 0, 1, 1).EndStructure().BeginStructure("TOP");
  b.Aref("LEAF", 2, 3, {{0, 0}, {20, 10}, {0, 30}}).Aref("LEAF", 2, 3, {{0, 0}, {20, 0}, {0, 30}});
  b.EndStructure().EndLibrary();
  ASSERT_TRUE(Read(b.Take())) << Log();
  const CellRecord* top = Cell("TOP");
  int instances = 0;
  for (const InstanceElement* in = top->instances; in; in = in->next) ++instances;
  EXPECT_EQ(instances, 6);
  ASSERT_TRUE(top->arrays);
  EXPECT_FALSE(top->arrays->next);
  EXPECT_EQ(top->arrays->column_step, 10);
  EXPECT_EQ(top->arrays->row_step, 10);
  EXPECT_NE(Log().find("skewed"), std::string::npos);
}

// The hierarchy mode: children before parents whatever the stream order, one link per pair, parents of
// undefined cells still converted, the stream's UNITS in the second pass.
TEST_F(GdsRead, HierarchyPassesConvertChildrenFirst) {
  // A stands before B and B after C, so stream order alone would convert A too early. D has no
  // links to the others, and GHOST is placed but never defined.
  CGdsBuilder b;
  b.Library("L", 0.001, 1e-8).BeginStructure("A").Sref("B", 0, 0).Sref("B", 5, 5).Sref("GHOST", 0, 0).EndStructure();
  b.BeginStructure("C").Box(1, 0, 0, 1, 1).EndStructure();
  b.BeginStructure("B").Sref("C", 0, 0).EndStructure();
  b.BeginStructure("D").Box(1, 0, 0, 2, 2).EndStructure().EndLibrary();
  WriteTempFile("h.gds", b.Take());
  GdsHierarchy h;
  double scale = 0;
  // The first pass finds the cells, their links and the scale, and the second pass takes all of
  // these as input, so the two calls must be made in this order on the same file.
  ASSERT_TRUE(ReadGdsHierarchy(run, db, table, "h.gds", &h, &scale)) << Log();
  EXPECT_EQ(scale, 10);
  // The undefined GHOST does not become a cell of the project, although it counts as a child of A.
  ASSERT_EQ(db.Project()->cells.size(), 4u);
  EXPECT_EQ(h.entries[size_t(h.index.at("A"))].children.size(), 2u);  // B once, GHOST
  std::vector<std::string> order;
  // The sink captures nothing and receives its state through the void pointer, so the order list
  // travels in this struct, which must live until the second pass returns.
  struct Ctx {
    std::vector<std::string>* order;
  } ctx{&order};
  // The db parameter hides the fixture's member of the same name.
  auto sink = [](void* c, CRunContext&, CCellDatabase& db, CLayerTable&, CellRecord* cell) {
    static_cast<Ctx*>(c)->order->push_back(cell->name);
    // The content has to be looked at here, while the cell is still loaded. Its box is 1 unit wide
    // and the factor is 10, so a corner at 10 shows that the scale reached the second pass.
    if (cell->name == "C") {
      EXPECT_TRUE(db.ExpandBoxes(cell));
      EXPECT_EQ(cell->Lists(0)->boundaries->points[2].x, 10);
    }
    return true;
  };
  ASSERT_TRUE(ReadCellsByHierarchy(run, db, table, "h.gds", h, scale, sink, &ctx)) << Log();
  // C comes before B and B before A, each child ahead of its parent; D, which nothing places,
  // comes last.
  EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A", "D"}));
  EXPECT_NE(Log().find("the GHOST cell is referenced but not defined"), std::string::npos);
  EXPECT_FALSE(db.FindProjectCell("C")->Lists(0));  // released after its write
}

// Each cell places the next one, so a walk that called itself per level would need 100000 nested
// calls. The box computation, the hierarchy pass and the conversion by hierarchy all have to get
// through it.
TEST_F(GdsRead, AChainOneHundredThousandDeepNeedsNoDeepStack) {
  const int depth = 100000;
  CGdsBuilder b;
  b.Library();
  for (int i = 0; i < depth; ++i) {
    b.BeginStructure("C" + std::to_string(i));
    // Every level shifts the next by 1 in x, and only the last cell has a shape.
    if (i + 1 < depth) b.Sref("C" + std::to_string(i + 1), 1, 0);
    else b.Box(1, 0, 0, 1, 1);
    b.EndStructure();
  }
  b.EndLibrary();
  const std::string bytes = b.Take();
  ASSERT_TRUE(Read(bytes));
  // The last cell is reached through 99999 shifts of 1 and its box is 1 wide, so the right edge of
  // C0 is 99999 + 1 = 100000. A wrong value means that some level was left out.
  EXPECT_EQ(Cell("C0")->box.right, depth);
  db.ReleaseRunData();
  db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
  GdsHierarchy h;
  double scale = 0;
  // Reads the in.gds that Read left in the folder, so both modes are held to the same result for
  // the same bytes.
  ASSERT_TRUE(ReadGdsHierarchy(run, db, table, "in.gds", &h, &scale));
  // Without a sink the cells are not handed on, but their boxes must still be computed and kept.
  ASSERT_TRUE(ReadCellsByHierarchy(run, db, table, "in.gds", h, scale, nullptr, nullptr));
  EXPECT_EQ(Cell("C0")->box.right, depth);
}

// In names the characters ! $ & * and ? become S, while spaces, brackets, dashes, dots and control
// characters become an underscore. In the presentation bits the low two are horizontal and the
// next two vertical. The vertical order is reversed: 0 becomes 8, 4 to 6 stay, and 8 becomes 0.
// The values 3 and 15, whose horizontal part is not defined, give 0.
TEST(GdsNames, MappingAndJustification) {
  EXPECT_EQ(MapGdsName("a!b$c&d*e?f g(h)i-j.k\tl\x7fm"), "aSbScSdSeSf_g_h_i_j_k_l_m");
  const int in[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 3, 15};
  const int out[] = {8, 9, 10, 4, 5, 6, 0, 1, 2, 0, 0};
  for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(JustificationFromPresentation(in[i]), out[i]) << in[i];
}

}  // namespace
}  // namespace converter
