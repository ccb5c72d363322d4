// The GDSII writers: records as the stream holds them, the chopping schedule, REFLIBS names, padding,
// dates, transforms, long paths (the run fails and leaves no file), and a round trip through the reader.
#include "converter/gdsii/gds_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "converter/gdsii/gds_reader.h"
#include "formats/gdsii_stream.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

namespace g = formats::gdsii;

// Builds cell databases in memory, writes them with WriteGdsFile and checks the stream that
// results. The fixture GdsWrite supplies a project with one cell, "top", and two layers; a test
// adds elements, Write runs the writer and returns the bytes of out.gds, and Records splits them
// into Rec values whose I16 and I32 decode the big-endian numbers. Other tests compare whole
// streams or read the file back into a second database. A test that writes more than once has to
// empty the cell or the database itself where the next run should not see the earlier elements.
struct Rec {
  uint8_t type;
  std::string data;
  // The index counts values, not bytes: I16(1) reads bytes 2 and 3. The casts to uint8_t keep a
  // negative char from spreading its sign over the high byte. The caller must know that the record
  // is long enough.
  int16_t I16(size_t i) const { return int16_t((uint8_t(data[2 * i]) << 8) | uint8_t(data[2 * i + 1])); }
  int32_t I32(size_t i) const {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | uint8_t(data[4 * i + size_t(k)]);
    return int32_t(v);
  }
};

// Stops after ENDLIB, so the padding behind it is not taken for records. A stream that breaks off
// gives the records before the break and no error, so tests have to check what they got. The data
// is copied and does not depend on the reader.
std::vector<Rec> Records(const std::string& bytes) {
  g::CGdsMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  g::CGdsRecordReader reader(&source);
  std::vector<Rec> out;
  g::GdsRecord r;
  while (!reader.AtEnd() && reader.Next(&r)) {
    out.push_back({r.type, std::string(reinterpret_cast<const char*>(r.data), r.size)});
    if (r.type == g::kEndLib) break;
  }
  return out;
}

class GdsWrite : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kCifToGdsii;
    run.Values().chopping_number = 200;
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    // Layers are numbered in the order of these calls: "metal1" is index 0 and "nogds", which has
    // no GDSII number (-1), is index 1. A layer a test adds next is index 2.
    table.SetLayerEntry("metal1", "M1", 7, "M1", true);
    table.SetLayerEntry("nogds", "", -1, "", true);
    cell = db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("top", "", 0));
  }

  // The 4 selects the stream version, written as 600 in HEADER. The result is whatever out.gds
  // holds afterwards, so after a failed run it is the older file.
  std::string Write(bool expect_ok = true) {
    const bool ok = WriteGdsFile(run, db, table, "out.gds", 4, "chip.prj");
    EXPECT_EQ(ok, expect_ok) << Log();
    return ReadFileBytes(TempPath("out.gds"));
  }

  std::string Log() const {
    std::string s;
    for (const std::string& l : run.Lines()) s += l + "\n";
    return s;
  }

  // A comb of `teeth` teeth: 4 * teeth + 1 points, closed.
  static std::vector<CPoint> Comb(int teeth) {
    std::vector<CPoint> p;
    for (int i = 0; i < teeth; ++i) {
      p.push_back({i * 20, 0});
      p.push_back({i * 20, 100});
      p.push_back({i * 20 + 10, 100});
      p.push_back({i * 20 + 10, 0});
    }
    // Two base corners and the repeated first point follow the teeth, which makes 4 * teeth + 3
    // points in all: 83 for 20 teeth.
    p.push_back({teeth * 20, -50});
    p.push_back({0, -50});
    p.push_back(p.front());
    return p;
  }

  CRecordingRunContext run;
  CCellDatabase db;
  CLayerTable table;
  CellRecord* cell = nullptr;
};

TEST_F(GdsWrite, LibraryHeaderPaddingAndTheIdentityTransform) {
  InstanceElement* in = db.MakeInstance("leaf", -1, CTransform{});
  db.AddInstance(cell, in);
  // Magnification 2, reflected, turned by 90 degrees, at (5, 6). Reflection is the 0x8000 of
  // STRANS checked below; the identity instance has a STRANS of 0 and neither MAG nor ANGLE.
  InstanceElement* turned = db.MakeInstance("leaf", -1, CTransform{2.0, 1, 90, 5, 6});
  db.AddInstance(cell, turned);
  const std::string bytes = Write();
  EXPECT_EQ(bytes.size() % 2048, 0u);
  const auto r = Records(bytes);
  ASSERT_GE(r.size(), 6u);
  EXPECT_EQ(r[0].type, g::kHeader);
  EXPECT_EQ(r[0].I16(0), 600);
  EXPECT_EQ(r[2].type, g::kLibName);
  EXPECT_EQ(r[2].data, "chip.prj");
  EXPECT_EQ(r[3].type, g::kUnits);
  std::vector<uint8_t> types;
  for (const Rec& x : r) types.push_back(x.type);
  // The turned instance comes first (lists fill at the front): STRANS, MAG, ANGLE; then the identity one.
  const std::vector<uint8_t> expected = {g::kHeader, g::kBgnLib, g::kLibName, g::kUnits, g::kBgnStr, g::kStrName,
                                         g::kSref, g::kSname, g::kStrans, g::kMag, g::kAngle, g::kXy, g::kEndEl,
                                         g::kSref, g::kSname, g::kStrans, g::kXy, g::kEndEl, g::kEndStr, g::kEndLib};
  EXPECT_EQ(types, expected);
  EXPECT_EQ(r[8].I16(0), int16_t(0x8000));
  EXPECT_EQ(r[15].I16(0), 0);
}

// Compact boxes are encoded straight into the writer's block: the stream must be the one their full
// records give, for every corner order, negative coordinates, datatypes, two layers, more boxes than a
// block holds, and records written after them.
TEST_F(GdsWrite, CompactBoxesWriteTheRecordsOfTheirPoints) {
  table.SetLayerEntry("metal2", "M2", 300, "M2", true);
  // The two streams are compared byte for byte, so the dates are fixed.
  db.Project()->modification_time = db.Project()->access_time = 1500000000;
  cell->creation_time = cell->modification_time = 1600000000;
  const CPoint corner[4] = {{-70, -20}, {30, -20}, {30, 90}, {-70, 90}};
  for (int i = 0; i < 2100; ++i) {
    // The start corner changes with each box and the direction after every four, a step of 3 being
    // one step back modulo 4. Box 5 visits corners 1, 0, 3, 2, 1.
    const int start = i % 4, step = (i / 4) % 2 ? 3 : 1;
    CPoint p[5];
    for (int k = 0; k < 5; ++k) p[k] = {corner[(start + step * k) % 4].x + 7 * i, corner[(start + step * k) % 4].y - i};
    BoxRecord r;
    ASSERT_TRUE(BoxRecord::FromPoints(p, 5, &r));
    r.datatype = int16_t(i % 3 ? i % 256 : 0);
    bool no_memory = false;
    ASSERT_TRUE(db.AddBox(cell, r, i % 7 ? 0 : 2, &no_memory));
  }
  db.AddText(cell, db.MakeText(CTransform{}, 3, 4, "after"), 0);
  const std::string compact = Write();
  // The boxes must still be compact after the first write; otherwise both streams would come from
  // full records and the comparison would prove nothing.
  ASSERT_TRUE(cell->Lists(0)->boxes && cell->Lists(2)->boxes);
  ASSERT_TRUE(db.ExpandBoxes(cell));
  ASSERT_FALSE(cell->Lists(0)->boxes);
  // A box takes 64 bytes: BOUNDARY 4, LAYER 6, DATATYPE 6, XY 4 + 5 * 8 = 44 and ENDEL 4.
  EXPECT_GT(compact.size(), 2100u * 64);
  EXPECT_TRUE(compact == Write());
}

TEST_F(GdsWrite, TextPresentationAndLayersWithoutANumber) {
  const int codes[] = {0, 2, 5, 8, 10, 3};
  // The low two bits, the horizontal position, are kept, while the next two count the other way: 0
  // becomes 8, 2 becomes 10, 8 becomes 0, and 5, the centre, stays 5. Code 3 has no valid
  // horizontal position and gives 0.
  const int presentations[] = {8, 10, 5, 0, 2, 0};
  for (int c : codes) {
    TextElement* t = db.MakeText(CTransform{}, 1, 2, "t" + std::to_string(c));
    t->justification = uint8_t(c);
    db.AddText(cell, t, 1);  // "nogds": LAYER 0 with one warning
  }
  const auto r = Records(Write());
  std::vector<int> got;
  for (size_t i = 0; i < r.size(); ++i) {
    // Texts are written last added first, so inserting at the front restores the order of `codes`.
    if (r[i].type == g::kPresentation) got.insert(got.begin(), r[i].I16(0));
    if (r[i].type == g::kLayer) { EXPECT_EQ(r[i].I16(0), 0); }
  }
  EXPECT_EQ(got, std::vector<int>(std::begin(presentations), std::end(presentations)));
  size_t warnings = 0;
  for (const std::string& l : run.Lines()) warnings += l.find("GDSII number of nogds layer isn't defined") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
}

TEST_F(GdsWrite, ChoppedPiecesKeepTheirBoundarysDatatypePlexAndProperties) {
  for (int chop : {200, 30}) {
    run.Values().chopping_number = chop;
    db.ReleaseCellElements(cell);
    const std::vector<CPoint> comb = Comb(250);  // 1,003 points
    BoundaryElement* b = db.MakeBoundary(comb.data(), int32_t(comb.size()));
    b->datatype = 9;
    b->group = 4;
    b->AddProperty(PropertyRecord{"GDS7", 48, "v"});
    db.AddBoundary(cell, b, 0);
    const auto r = Records(Write());
    int pieces = 0;
    size_t most = 0;
    for (size_t i = 0; i < r.size(); ++i) {
      if (r[i].type != g::kBoundary) continue;
      // The fixed offsets rely on the order BOUNDARY, PLEX, LAYER, DATATYPE, XY, PROPATTR. PLEX
      // carries the group, and the attribute 7 comes from the property name "GDS7".
      ++pieces;
      EXPECT_EQ(r[i + 1].type, g::kPlex);
      EXPECT_EQ(r[i + 1].I32(0), 4);
      EXPECT_EQ(r[i + 3].I16(0), 9);  // DATATYPE
      const size_t points = r[i + 4].data.size() / 8;
      EXPECT_GE(points, 4u);  // no 2- or 3-point piece
      most = std::max(most, points);
      EXPECT_EQ(r[i + 5].type, g::kPropAttr);
      EXPECT_EQ(r[i + 5].I16(0), 7);
    }
    EXPECT_GT(pieces, 1) << chop;
    if (chop == 200) { EXPECT_LE(most, 200u); }
  }
}

// A figure eight over the chopping number, two mirrored combs meeting at (0, -50) whose lobes wind
// opposite ways: every piece is written, within the number, and together they cover both lobes.
TEST_F(GdsWrite, ChoppedFigureEightKeepsBothLobes) {
  run.Values().chopping_number = 60;
  std::vector<CPoint> lobe = Comb(20);  // 83 points, closed
  lobe.pop_back();
  std::rotate(lobe.begin(), lobe.end() - 1, lobe.end());  // starts at (0, -50)
  std::vector<CPoint> eight = lobe;
  // Negating x while keeping the order of the points reverses the winding, so the signed areas of
  // the two lobes cancel. The outline has 82 + 82 + 1 = 165 points, well over the limit of 60.
  for (const CPoint& q : lobe) eight.push_back({-q.x, q.y});
  eight.push_back(eight.front());
  int64_t lobe_area = 0;
  for (size_t i = 0; i < lobe.size(); ++i) {
    const CPoint& a = lobe[i];
    const CPoint& b = lobe[(i + 1) % lobe.size()];
    lobe_area += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
  }
  db.AddBoundary(cell, db.MakeBoundary(eight.data(), int32_t(eight.size())), 0);
  const auto r = Records(Write());
  int64_t area = 0;
  int pieces = 0;
  for (const Rec& rec : r) {
    if (rec.type != g::kXy) continue;
    const size_t n = rec.data.size() / 8;
    EXPECT_LE(n, 60u);
    ++pieces;
    int64_t twice = 0;
    // The last point repeats the first, so n points make n - 1 edges. The absolute value is taken
    // for each piece, so its direction does not matter.
    for (size_t i = 0; i + 1 < n; ++i)
      twice += int64_t(rec.I32(2 * i)) * rec.I32(2 * i + 3) - int64_t(rec.I32(2 * i + 2)) * rec.I32(2 * i + 1);
    area += twice < 0 ? -twice : twice;
  }
  EXPECT_GT(pieces, 2);
  // Both sides hold doubled areas. A lobe covers 39750, so lobe_area is 79500 in size and the
  // pieces must add up to 159000; a lost lobe would halve that.
  EXPECT_EQ(area, 2 * std::abs(lobe_area));
  EXPECT_EQ(Log().find("[Error]"), std::string::npos) << Log();
}

TEST_F(GdsWrite, ReferenceLibraryNamesOf44And45Characters) {
  // A REFLIBS name has 44 bytes. 35 + 1 + 8 characters just fit; with 36 the path is one too long
  // and only the file name is written, with a warning; a file name of 41 + 4 characters does not
  // fit even alone, so no REFLIBS record appears.
  struct Case {
    std::string folder, file;
    std::vector<std::string> names;
    const char* warning;
  } cases[] = {
      {std::string(35, 'f'), "abcd.prj", {std::string(35, 'f') + "/abcd.prj", ""}, nullptr},
      {std::string(36, 'f'), "abcd.prj", {"abcd.prj", ""}, "So delete file path"},
      {"f", std::string(41, 'n') + ".prj", {}, "Ignore this."},
  };
  for (const Case& c : cases) {
    run.Clear();
    db.ReleaseRunData();
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    auto lib = CCellDatabase::NewLibraryRecord(c.folder + "/" + c.file, 1);
    ASSERT_TRUE(lib);
    std::string error;
    ASSERT_TRUE(db.BindReferenceLibrary(std::move(lib), &error)) << error;
    const auto r = Records(Write());
    std::vector<std::string> names;
    for (const Rec& x : r) {
      if (x.type != g::kRefLibs) continue;
      EXPECT_EQ(x.data.size(), 88u);
      // A name of 44 characters fills its field with no zero byte, so the field is cut out by
      // length first; c_str() then drops the padding of shorter names.
      for (size_t i = 0; i < x.data.size() / 44; ++i) names.push_back(x.data.substr(i * 44, 44).c_str());
    }
    EXPECT_EQ(names, c.names) << c.folder.size();
    if (c.warning) { EXPECT_NE(Log().find(c.warning), std::string::npos) << Log(); }
  }
}

TEST_F(GdsWrite, APathOf8192PointsFailsTheRunAndKeepsTheOldFile) {
  WriteTempFile("out.gds", "old");
  std::vector<CPoint> line;
  for (int i = 0; i < 8191; ++i) line.push_back({i, (i % 2) * 5});
  bool failed = false;
  PathElement* p = db.MakePath(0, 0, 0, 0, line.data(), int32_t(line.size()), line.data(), 0, &failed);
  ASSERT_TRUE(p);
  db.AddPath(cell, p, 0);
  // 8191 points make an XY record of 4 + 8 * 8191 = 65532 bytes, the most whole points a 16-bit
  // record length can hold; one more point would need 65540.
  EXPECT_GT(Write().size(), 65532u);  // written
  line.push_back({9000, 0});
  line.push_back({9001, 7});
  db.ReleaseCellElements(cell);
  p = db.MakePath(0, 0, 0, 0, line.data(), int32_t(line.size()), line.data(), 0, &failed);
  // Confirms that no point was dropped, so the path really is over the limit.
  ASSERT_EQ(p->centre.Count(), 8193);
  db.AddPath(cell, p, 0);
  // The successful write above replaced the old file, so it is put back before the run that must
  // fail.
  WriteTempFile("out.gds", "old");
  EXPECT_EQ(Write(false), "old");
  EXPECT_NE(Log().find(" Note. : The count of path's vertex must be smaller than 8192 in GDSII format."), std::string::npos);
  EXPECT_NE(Log().find("there is a unconvertible path in the cell."), std::string::npos);
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(TempDir(), "*", &entries));
  for (const platform::FolderEntry& e : entries)  // no temporary file left
    EXPECT_TRUE(e.name == "out.gds" || e.name.find("gds") == std::string::npos) << e.name;
}

TEST_F(GdsWrite, WideArraysAreWrittenAsSeveralArefs) {
  db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("leaf", "", 0));
  // 40000 columns exceed the signed 16-bit limit of 32767, so a second AREF takes the other 7233.
  // Its origin moves by the columns already written times their step of 3, to x = 98301.
  ArrayElement* a = db.MakeArray("leaf", CTransform{}, 40000, 2, 3, 5, 0, 0, 0, 0, 0, 0, false);
  db.AddArray(cell, a);
  const auto r = Records(Write());
  std::vector<std::pair<int, int>> colrows;
  std::vector<int32_t> origins;
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i].type == g::kColRow) {
      colrows.push_back({r[i].I16(0), r[i].I16(1)});
      origins.push_back(r[i + 1].I32(0));
    }
  }
  EXPECT_EQ(colrows, (std::vector<std::pair<int, int>>{{32767, 2}, {40000 - 32767, 2}}));
  EXPECT_EQ(origins, (std::vector<int32_t>{0, 32767 * 3}));
}

TEST(GdsDates, YearsAreWidened) {
  EXPECT_EQ(GdsDateOf(1500000000).year, 2017);  // July 2017
  // A time in late December 1999: the year is given in full, not as 99.
  EXPECT_EQ(GdsDateOf(946000000).year, 1999);
  EXPECT_EQ(GdsHeaderVersion(0), 0);
  EXPECT_EQ(GdsHeaderVersion(3), 5);
  EXPECT_EQ(GdsHeaderVersion(4), 600);
  EXPECT_EQ(GdsLibraryName("a/b/chip.prj", NameCase::kUpper), "CHIP.PRJ");
}

TEST_F(GdsWrite, WhatIsWrittenReadsBackTheSame) {
  CellRecord* leaf = db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("leaf", "", 0));
  CPoint sq[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  db.AddBoundary(leaf, db.MakeBoundary(sq, 5), 0);
  CPoint line[3] = {{0, 0}, {100, 0}, {100, 50}};
  bool failed = false;
  PathElement* p = db.MakePath(4, 3, 5, 8, line, 3, nullptr, -1, &failed);
  ASSERT_TRUE(p);
  db.AddPath(cell, p, 0);
  PinElement* pin = db.MakePin("IN1", sq, 5);
  db.AddPin(cell, pin, 0);
  TextElement* t = db.MakeText(CTransform{1.5, 1, 45, 3, 4}, 3, 4, "label");
  t->justification = 6;
  db.AddText(cell, t, 0);
  db.AddInstance(cell, db.MakeInstance("leaf", -1, CTransform{1, 0, 270, -7, 9}));
  db.AddArray(cell, db.MakeArray("leaf", CTransform{1, 1, 90, 11, 12}, 3, 2, 20, 30, 0, 0, 0, 0, 0, 0, false));
  Write();
  CCellDatabase back;
  back.SetProject(CCellDatabase::NewLibraryRecord(TempPath("back.prj"), 0));
  CLayerTable table2;
  // The layer number must again be 7, or the elements would not come back in list 0, where the
  // checks below look for them.
  table2.SetLayerEntry("metal1", "M1", 7, "M1", true);
  // The same run context now serves the opposite direction, so its kind has to change before the
  // read.
  run.Values().kind = RunKind::kGdsiiToProject;
  ASSERT_TRUE(ReadGdsFile(run, back, table2, "out.gds")) << Log();
  const CellRecord* top = back.FindProjectCell("top");
  ASSERT_TRUE(top);
  const PathElement* bp = top->Lists(0)->paths;
  ASSERT_TRUE(bp);
  EXPECT_EQ(bp->end_type, 4);
  EXPECT_EQ(bp->begin_extension, 3);
  EXPECT_EQ(bp->end_extension, 5);
  EXPECT_EQ(bp->width, 8);
  EXPECT_EQ(bp->centre.Count(), 3);
  EXPECT_EQ(top->Lists(0)->pins->terminal, "IN1");
  const TextElement* bt = top->Lists(0)->texts;
  EXPECT_EQ(bt->strings[0], "label");
  EXPECT_EQ(bt->justification, 6);
  EXPECT_EQ(bt->transform, (CTransform{1.5, 1, 45, 3, 4}));
  EXPECT_EQ(top->instances->transform, (CTransform{1, 0, 270, -7, 9}));
  const ArrayElement* ba = top->arrays;
  EXPECT_EQ(ba->columns, 3);
  EXPECT_EQ(ba->rows, 2);
  EXPECT_EQ(ba->column_step, 20);
  EXPECT_EQ(ba->row_step, 30);
  EXPECT_EQ(ba->transform, (CTransform{1, 1, 90, 11, 12}));
}

}  // namespace
}  // namespace converter

namespace converter {
namespace {

// With merged libraries a renamed library cell is placed under its new name by the cells of its library.
TEST_F(GdsWrite, MergedLibrariesPlaceRenamedCellsByTheirNewNames) {
  run.Values().merge_reference_libraries = true;
  db.AddInstance(cell, db.MakeInstance("leaf", -1, CTransform{}));
  db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("leaf", "", 0));
  auto lib = CCellDatabase::NewLibraryRecord(TempPath("lib/other.prj"), 1);
  std::string error;
  ASSERT_TRUE(db.BindReferenceLibrary(std::move(lib), &error)) << error;
  LibraryRecord* other = db.Chain()[1].get();
  CellRecord* libtop = db.AppendCell(other, CCellDatabase::NewCellRecord("libtop", "", 0));
  CellRecord* libleaf = db.AppendCell(other, CCellDatabase::NewCellRecord("leaf", "", 0));
  libtop->read = libleaf->read = 1;
  db.AddInstance(libtop, db.MakeInstance("leaf", -1, CTransform{}));
  // Must run before Write: it gives the library's "leaf", which clashes with the project's, its
  // new name. The instance in "libtop" was made with the old name, and the writer has to follow
  // the renaming.
  MakeUniqueCellName(run, db);
  ASSERT_TRUE(libleaf->has_new_name) << Log();
  const auto r = Records(Write());
  std::vector<std::string> strnames, snames;
  for (const Rec& x : r) {
    // GDSII pads strings of odd length with a zero byte, which c_str() drops: "top" is stored in
    // four bytes.
    if (x.type == g::kStrName) strnames.push_back(x.data.c_str());
    if (x.type == g::kSname) snames.push_back(x.data.c_str());
  }
  EXPECT_EQ(strnames, (std::vector<std::string>{"top", "leaf", "libtop", libleaf->new_name}));
  // The project's "top" still places the project's own "leaf"; only the reference from "libtop"
  // changes.
  EXPECT_EQ(snames, (std::vector<std::string>{"leaf", libleaf->new_name}));
}

}  // namespace
}  // namespace converter
