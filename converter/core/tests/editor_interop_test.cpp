// Cells the converter writes, loaded into the editor's cell, saved by the editor and read back by the
// converter: the same geometry, names, properties and placements (element ids, element order and group
// numbers aside, and the text extras 33 and 34, which the editor does not keep). The engine's reader
// takes the editor's file too.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "converter/core/cell_files.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "formats/cell_file_codec.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

namespace cf = formats::cell_file;

// Keeps the points in their stored order, as in "(0,0)(10,0)", so the same outline with another
// start point or direction counts as a difference.
std::string PointsText(const CPointList& p) {
  std::ostringstream s;
  for (const CPoint& q : p) s << "(" << q.x << "," << q.y << ")";
  return s.str();
}

// Numbers are printed with the stream's default of six significant digits, so a smaller difference
// in magnification or angle does not show. The reflection is cast to int so that it prints as a
// number even if its type is a character type.
std::string TransformText(const CTransform& t) {
  std::ostringstream s;
  s << "mag " << t.magnification << " refl " << int(t.reflection) << " angle " << t.angle << " at " << t.x << ","
    << t.y;
  return s.str();
}

// An element without a property list and one with an empty list both give an empty text, so they
// compare as equal. Properties are printed in list order, and a change of that order shows.
std::string PropertiesText(const ElementBase& e) {
  std::ostringstream s;
  if (e.properties)
    for (const PropertyRecord& p : *e.properties)
      s << " prop " << p.name << "=" << p.value << " kind " << p.kind << " at " << p.x << "," << p.y << " size "
        << p.size << " marks " << int(p.mark1) << int(p.mark2);
  return s.str();
}

// One line per element (by layer name), sorted, then the cell's notes. The cell box is left out: the
// editor writes the box it computes, and it cannot size placements of cells it was not given.
std::string CellText(const CellRecord& c, const CLayerTable& table) {
  std::vector<std::string> lines;
  // Adds the layer, the datatype and the properties that the kinds have in common. The group is
  // left out, so the 7 set in Fill is not compared.
  auto add = [&](const std::string& layer, const std::string& what, const ElementBase& e) {
    std::ostringstream s;
    s << layer << " " << what << " datatype " << e.datatype << PropertiesText(e);
    lines.push_back(s.str());
  };
  for (const LayerLists& l : c.layers) {
    // The name stands in the line in place of the index, so two cells compare by layer name
    // whatever order their layer lists have.
    const std::string name = table.At(l.layer).name;
    for (const BoundaryElement* b = l.boundaries; b; b = b->next) add(name, "boundary " + PointsText(b->points), *b);
    for (const PathElement* p = l.paths; p; p = p->next) {
      std::ostringstream s;
      s << "path " << PointsText(p->centre) << " width " << p->width << " type " << int(p->end_type) << " ext "
        << p->begin_extension << "," << p->end_extension << " outline " << PointsText(p->outline);
      add(name, s.str(), *p);
    }
    // The width and the extra value, which Fill sets to 12 and 5, are not part of the line. A test
    // that needs them has to compare them itself.
    for (const TextElement* t = l.texts; t; t = t->next) {
      std::ostringstream s;
      s << "text at " << t->x << "," << t->y << " " << TransformText(t->transform) << " just "
        << int(t->justification);
      for (const std::string& line : t->strings) s << " [" << line << "]";
      add(name, s.str(), *t);
    }
    for (const PinElement* p = l.pins; p; p = p->next) {
      std::ostringstream s;
      s << "pin " << p->terminal << " " << PointsText(p->points) << " at " << p->location_x << ","
        << p->location_y;
      add(name, s.str(), *p);
    }
    for (const CircleElement* k = l.circles; k; k = k->next) {
      std::ostringstream s;
      s << "circle " << PointsText(k->points) << " edges " << k->edge_count << " centre " << k->centre_x << ","
        << k->centre_y << " radii " << k->inner_radius << "," << k->outer_radius << " angles " << k->start_angle
        << "," << k->end_angle;
      add(name, s.str(), *k);
    }
    for (const EllipseElement* k = l.ellipses; k; k = k->next) {
      std::ostringstream s;
      s << "ellipse " << PointsText(k->points) << " edges " << k->edge_count << " centre " << k->centre_x << ","
        << k->centre_y << " radii " << k->radius1 << "," << k->radius2 << " rotation " << k->rotation;
      add(name, s.str(), *k);
    }
  }
  // Placements belong to the cell and not to a layer, so "-" fills the layer's place in the line.
  for (const InstanceElement* i = c.instances; i; i = i->next)
    add("-", "instance " + i->cell_name + " " + TransformText(i->transform), *i);
  for (const ArrayElement* a = c.arrays; a; a = a->next) {
    std::ostringstream s;
    s << "array " << a->cell_name << " " << TransformText(a->transform) << " " << a->columns << "x" << a->rows
      << " steps " << a->column_step << "," << a->row_step;
    add("-", s.str(), *a);
  }
  // Sorting removes the order of the elements from the comparison, but equal lines stay separate,
  // so a lost or doubled element still shows. The notes are added after the sort, and their order
  // does count.
  std::sort(lines.begin(), lines.end());
  std::ostringstream s;
  for (const std::string& l : lines) s << l << "\n";
  for (const PropertyRecord& n : c.notes) s << "note " << n.name << "=" << n.value << " kind " << n.kind << "\n";
  return s.str();
}

class EditorInterop : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kProjectToDxf;  // circles and ellipses read back as themselves
    // The names and their order match the CLayerNameList that the test gives the editor.
    table.SetLayerEntry("metal1", "", 1, "", true);
    table.SetLayerEntry("poly", "", 2, "", true);
  }

  // Every kind, with properties, groups, 33 and 34, and angles the release can hold.
  CellRecord* Fill(CCellDatabase& db, double angle) {
    // Replaces the project of the given database, so the returned cell is the only one in its
    // library.
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("chip.prj"), 0));
    CellRecord* c = db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("top", "top._00", 0));
    PropertyRecord note;
    note.name = "author";
    note.value = "me";
    c->notes.push_back(note);
    CPoint sq[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    CPoint tri[4] = {{20, 0}, {60, 0}, {40, 30}, {20, 0}};
    BoundaryElement* b = db.MakeBoundary(sq, 5);
    b->datatype = 3;
    b->group = 7;
    PropertyRecord p;
    p.name = "net";
    p.value = "vdd";
    p.kind = 50;
    p.x = 4;
    p.y = 5;
    b->AddProperty(p);
    db.AddBoundary(c, b, 0);
    db.AddBoundary(c, db.MakeBoundary(tri, 4), 1);
    CPoint line[3] = {{0, 0}, {100, 0}, {100, 100}};
    // Four paths on the same line with the same width and extensions, so their lines in CellText
    // differ by the end type and what follows from it. A path that could not be made fails the
    // test but is not handed to AddPath.
    for (int type : {0, 1, 2, 4}) {
      PathElement* path = db.MakePath(type, 5, 6, 20, line, 3, nullptr, -1, nullptr);
      EXPECT_TRUE(path) << type;
      if (path) db.AddPath(c, path, 1);
    }
    TextElement* t = db.MakeText(CTransform{2.0, 1, angle, 0, 0}, 40, 50, "hello");
    t->strings.push_back("second line");
    t->width = 12;
    t->extra = 5;
    t->justification = 4 + 1;
    db.AddText(c, t, 0);
    PinElement* pin = db.MakePin("A", sq, 5);
    pin->location_x = 3;
    pin->location_y = 4;
    db.AddPin(c, pin, 1);
    // A closed octagon of radius 10 around the origin: the slanted corners lie at 10 times cos 45
    // degrees, 7.07, rounded to 7. The ninth point repeats the first. It serves as the outline of
    // both the circle and the ellipse, whose two radii are equal.
    CPoint octagon[9] = {{10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}, {0, -10}, {7, -7}, {10, 0}};
    db.AddCircle(c, db.MakeCircle(octagon, 9, 0, 0, 0, 10, 0, 360), 1);
    db.AddEllipse(c, db.MakeEllipse(octagon, 9, 0, 0, 10, 10, 0), 0);
    db.AddInstance(c, db.MakeInstance("leaf", -1, CTransform{1, 0, -angle, 100, 200}));
    db.AddInstance(c, db.MakeInstance("leaf", -1, CTransform{3, 1, 180, -100, 20}));
    db.AddArray(c, db.MakeArray("leaf", CTransform{1, 1, 90, 7, 8}, 3, 2, 20, 30, 0, 0, 0, 0, 0, 0, false));
    // The cell box is the union of the two below and above it: x from -100 to 300, y from -10 to
    // 400. CellText does not compare it.
    c->element_box = CBox{-10, -10, 110, 100};
    c->has_elements = 1;
    c->instance_box = CBox{-100, 20, 300, 400};
    c->has_instances = 1;
    c->box = CBox{-100, -10, 300, 400};
    return c;
  }

  // Sets older_release in the shared run values on each call, so the releases may be written in
  // any order.
  std::string Write(const CellRecord& c, int release) {
    run.Values().older_release = release == 2500;
    formats::CMemorySink sink;
    std::string error;
    EXPECT_TRUE(WriteLayoutFile(run, table, c, &sink, nullptr, &error)) << error;
    return sink.Bytes();
  }

  // Gives `db` a new project at each call, so two readings that are to be compared need a database
  // each. Null means the read failed, with the reason in `error`.
  CellRecord* Read(const std::string& bytes, CCellDatabase& db, std::string* error) {
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("back.prj"), 0));
    CellRecord* c = db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("top", "top._00", 0));
    CellReadResult r = ReadLayoutFile(run, db, table, c, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    *error = r.error;
    return r.ok ? c : nullptr;
  }

  CRecordingRunContext run;
  CLayerTable table;
};

TEST_F(EditorInterop, ConverterCellsSurviveTheEditorInBothReleases) {
  for (int release : {5000, 2500}) {
    SCOPED_TRACE(release);
    CCellDatabase db;
    // Both angles are ones the release holds exactly, so the file loses nothing to rounding before
    // the editor sees it.
    const std::string written = Write(*Fill(db, release == 2500 ? 90 : 30), release);

    CCell cell;
    CLayerNameList layers({"metal1", "poly"});
    std::string error;
    ASSERT_TRUE(ReadCellBytes(reinterpret_cast<const uint8_t*>(written.data()), written.size(), false, &cell,
                              &layers, false, &error))
        << error;
    // The editor's cell goes back to bytes in memory, with the same layer list it was loaded with,
    // so no file on disk takes part.
    formats::CMemorySink saved;
    ASSERT_TRUE(WriteCellBytes(cell, &layers, &saved, &error)) << error;
    const std::string resaved = saved.Bytes();

    CCellDatabase first, second;
    // The editor's result is compared with the converter's own reading of its file, not with the
    // cell Fill built. Whatever the reader itself changes happens on both sides, which leaves the
    // editor as the source of a difference.
    CellRecord* direct = Read(written, first, &error);
    ASSERT_TRUE(direct) << error;
    CellRecord* through = Read(resaved, second, &error);
    ASSERT_TRUE(through) << error;
    // With one line per element, a failure prints the lines that differ and so names the element
    // and its layer.
    EXPECT_EQ(CellText(*through, table), CellText(*direct, table));

    // Takes the bytes the editor saved, not those the converter wrote, so this checks the editor's
    // writer against the engine's reading rules.
    cf::CellFileModel model;
    const cf::ReadResult engine = cf::ReadCellFileModel(reinterpret_cast<const uint8_t*>(resaved.data()),
                                                        resaved.size(), cf::ReadOptions::Engine(), &model);
    EXPECT_TRUE(engine.ok) << engine.error;
  }
}

}  // namespace
}  // namespace converter
