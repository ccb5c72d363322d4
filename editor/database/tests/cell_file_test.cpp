/*
 * Checks that a cell survives being saved to its layout file and loaded back, and that failures on
 * either side do no harm. Most round trips fill a cell in memory, save it, clear its loaded flag
 * and load it into the same cell. Other tests build file bytes through the cell_file codec, to
 * reach old releases and values the editor itself would not write. Cells live in folders under a
 * temporary directory, belong to one shared project and draw their layer names from one list,
 * which loading can extend.
 */
#include "editor/database/cell_file.h"

#include <gtest/gtest.h>

#include <limits>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/pin.h"
#include "editor/database/project.h"
#include "formats/cell_file_codec.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace {

namespace cf = formats::cell_file;

class CellFileTest : public platform::testing::TempDirTest {
 protected:
  // The base class goes first because TempPath is needed at once, and the project must be complete
  // before NewCell derives a folder from it.
  void SetUp() override {
    TempDirTest::SetUp();
    project_.SetFilePath(TempPath("p.prj"));
    project_.SetLibraryNumber(0);
    project_.SetLayerNames(&layers_);
    SetCurrentProject(&project_);
    cell_ = NewCell("top");
  }
  // The current project is a global pointer to a member of this fixture, so it is reset before
  // that member goes away.
  void TearDown() override {
    SetCurrentProject(nullptr);
    TempDirTest::TearDown();
  }
  // The project takes over the cell. Name and project are set before the folder name is made, and
  // the folder is created on disk so that files can be written into it. The loaded flag is set by
  // hand because a cell that is not loaded refuses to save.
  CCell* NewCell(const std::string& name) {
    CCell* c = new CCell();
    c->SetName(name);
    c->SetProject(&project_);
    project_.AddCell(c);
    c->SetFolder(c->MakeFolderName());
    platform::CreateFolder(c->GetFolderPath());
    c->SetFlags(kCellLoaded);
    return c;
  }
  std::string Bytes(CCell* c) { return ReadFileBytes(c->GetFilePath()); }
  // Passing the following node as next builds a list front to back: Prop("A", "1", Prop("B", "2"))
  // gives A, then B.
  static PropertyNode* Prop(const char* name, const char* value, PropertyNode* next = nullptr) {
    auto* p = new PropertyNode();
    p->name = name;
    p->value = value;
    p->size = 1000;
    p->display = 3;
    p->next = next;
    return p;
  }
  // A cell with every kind the editor writes, properties and groups.
  void Fill(CCell* c) {
    // The cell takes over the nine objects added here, a number other tests rely on. Groups 7, 3
    // and 7 are deliberately out of order, to show the renumbering on a round trip.
    auto* box = new CBox(Rect{0, 0, 100, 50});
    box->SetProperties(Prop("A", "1", Prop("B", "2")));
    box->SetGroup(7);
    c->AddObject(box, 1);
    auto* poly = new CBoundary();
    poly->SetKind(kKindBoundary);
    poly->SetLayer(1);
    const Point tri[] = {{0, 0}, {50, 80}, {90, 0}, {0, 0}};
    poly->SetVertices(tri, 4);
    poly->SetDatatype(3);
    poly->SetGroup(3);
    c->AddObject(poly, 1);
    auto* label = new CText();
    label->SetKind(kKindText);
    label->SetOrigin({10, 10});
    CTransform t;
    t.Set(0, 1, 1, 10, 10);
    label->SetPlacement(&t);
    label->SetText("a\nb\nc");
    label->SetGroup(7);
    label->RecalcBox();
    c->AddObject(label, 1);
    auto* inst = new CInstance();
    inst->SetKind(kKindInstance);
    // The fixture makes no cell of this name, so the instance keeps the box set below when it is
    // loaded.
    inst->SetCellName("leaf");
    auto* it = new CTransform();
    it->Set(90, 2, -1, 500, 600);
    inst->SetTransform(it);
    inst->SetBox({400, 500, 600, 700});
    c->AddObject(inst, 1);
    auto* arr = static_cast<CInstance*>(inst->Clone());
    // Drops the id taken over from the source, so that the array gets its own; the id map test
    // counts nine distinct ids.
    arr->SetId(-1);
    arr->SetColumns(3);
    arr->SetRows(2);
    arr->SetColumnSpacing(20);
    arr->SetRowSpacing(30);
    c->AddObject(arr, 1);
    auto* path = new CPath();
    path->SetKind(kKindPath);
    path->SetLayer(1);
    path->SetCentre({{0, 0}, {100, 0}});
    path->SetWidth(10);
    path->SetOutline({{0, -5}, {100, -5}, {100, 5}, {0, 5}, {0, -5}});
    path->SetPathType(2);
    path->SetBox({0, -5, 100, 5});
    c->AddObject(path, 1);
    auto* circle = new CCircle();
    circle->SetKind(kKindCircle);
    circle->SetLayer(1);
    circle->BuildFromParameters(500, 500, 100, 300, 0, 90, 16);
    c->AddObject(circle, 1);
    auto* ellipse = new CEllipse();
    ellipse->SetKind(kKindEllipse);
    ellipse->Polygonise(-500, 500, 300, 100, 30, 24);
    c->AddObject(ellipse, 1);
    auto* pin = new CPin();
    // A pin has the same kind as a plain polygon, so the kind cannot tell them apart; the
    // round-trip test has to use dynamic_cast.
    pin->SetKind(kKindBoundary);
    const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    pin->SetVertices(square, 5);
    pin->SetName("VDD");
    pin->SetLocation({5, 7});
    c->AddObject(pin, 1);
    c->SetProperties(Prop("cellprop", "x"));
  }

  // Two names take the indexes 0 and 1, so a name added on loading gets 2. Declared before
  // project_, which holds its address, and so destroyed after it.
  CLayerNameList layers_{{"metal1", "poly"}};
  CProject project_;
  CCell* cell_ = nullptr;
};

TEST_F(CellFileTest, EmptyCellSavesTheFiftyTwoBytesAndLoadsEmpty) {
  ASSERT_EQ(cell_->Save(), kSaveOk);
  EXPECT_EQ(Bytes(cell_).size(), 52u);
  CCell* again = NewCell("again");
  // Sharing the folder makes this cell's path that of the file just saved, and clearing the flag
  // lets Load read it.
  again->SetFolder(cell_->GetFolder());
  again->ClearFlags(kCellLoaded);
  ASSERT_EQ(again->Load(), 1);
  EXPECT_EQ(again->GetBox(), (Rect{0, 0, 0, 0}));
  // Emptied after objects: still 0,0,0,0 in the header, never the inverted empty box.
  cell_->AddObject(new CBox(Rect{1, 1, 2, 2}), 1);
  // DetachObject gives the object back to the caller, who must delete it.
  delete cell_->DetachObject(0);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  cf::CellFileModel m;
  std::string b = Bytes(cell_);
  ASSERT_TRUE(cf::ReadCellFileModel(reinterpret_cast<const uint8_t*>(b.data()), b.size(), cf::ReadOptions::Engine(), &m).ok);
  EXPECT_EQ(m.header.box, (cf::Box{0, 0, 0, 0}));
}

TEST_F(CellFileTest, EveryKindSavesLoadsAndSavesToIdenticalBytes) {
  Fill(cell_);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  cell_->ClearFlags(kCellLoaded);
  ASSERT_EQ(cell_->Load(), 1);
  ASSERT_EQ(cell_->CountObjects(), 9);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  // The comparison starts with the second save, not the first, so that both files are written from
  // a loaded cell and changes such as the new group numbers have already settled.
  const std::string second = Bytes(cell_);
  cell_->ClearFlags(kCellLoaded);
  ASSERT_EQ(cell_->Load(), 1);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  EXPECT_EQ(Bytes(cell_), second);
  EXPECT_TRUE(platform::FileExists(cell_->GetFolderPath() + "/layout.bak"));

  // Groups 7, 3, 7 come back as 1, 2, 1; properties keep their order; the label its three lines.
  CObj* box = nullptr;
  CText* label = nullptr;
  for (CObj* o : cell_->Objects()) {
    if (o->GetKind() == kKindBox) box = o;
    if (o->GetKind() == kKindText) label = static_cast<CText*>(o);
  }
  ASSERT_TRUE(box && label);
  EXPECT_EQ(box->GetGroup(), 1);
  EXPECT_EQ(label->GetGroup(), 1);
  EXPECT_EQ(cell_->GetNextGroup(), 3);
  ASSERT_TRUE(box->GetProperties() && box->GetProperties()->next);
  EXPECT_EQ(*box->GetProperties()->name, "A");
  EXPECT_EQ(*box->GetProperties()->next->name, "B");
  EXPECT_STREQ(label->GetText(), "a\nb\nc");
  // A pin comes back as a pin (written as a pin record), not as a plain polygon or a box.
  int pins = 0;
  for (CObj* o : cell_->Objects())
    if (auto* pin = dynamic_cast<CPin*>(o)) {
      pins += std::string(pin->GetName()) == "VDD";
      // The pin's own location, not its first vertex, comes back.
      EXPECT_EQ(pin->GetLocation().x, 5);
      EXPECT_EQ(pin->GetLocation().y, 7);
    }
  EXPECT_EQ(pins, 1);
}

TEST_F(CellFileTest, DamagedFilesAreRefusedAndTheCellStaysAsItWas) {
  Fill(cell_);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  const std::string good = Bytes(cell_);
  // The second case needs the explicit length 6 because the bytes contain zeros, at which a plain
  // C string would end.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 9)},
      {"unknown tag", good.substr(0, good.size() - 4) + std::string("\x00\x4D\x00\x29\x00\xFF", 6)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::WriteWholeFile(cell_->GetFilePath(), c.bytes));
    CCell* other = NewCell(std::string("x") + c.what[0]);
    other->SetFolder(cell_->GetFolder());
    other->ClearFlags(kCellLoaded);
    // Put in before loading, so that the count of 1 afterwards shows the failed load neither
    // removed it nor left objects behind.
    other->AddObject(new CBox(Rect{0, 0, 1, 1}), 1);
    platform::testing::LogCapture log;
    EXPECT_EQ(other->Load(), 0) << c.what;
    EXPECT_EQ(other->CountObjects(), 1) << c.what;
    EXPECT_FALSE(other->HasFlags(kCellLoaded));
    EXPECT_TRUE(log.Contains("Failed to read the cell")) << c.what;
    // A cell that failed to load never overwrites its file.
    EXPECT_EQ(other->Save(), kSaveWriteFailed);
    EXPECT_EQ(Bytes(other), c.bytes);
  }
}

TEST_F(CellFileTest, SaveFailuresLeaveTheOldFileInPlace) {
  cell_->AddObject(new CBox(Rect{0, 0, 5, 5}), 1);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  const std::string old = Bytes(cell_);
  cell_->AddObject(new CBox(Rect{9, 9, 10, 10}), 1);
  const std::string temp = cell_->GetFolderPath() + "/~layout.1";
  for (int step : {kSaveCannotCreate, kSaveWriteFailed, kSaveBackupFailed, kSaveCommitFailed}) {
    // The hook makes Save fail at the chosen step, and Save returns that step's code. It is
    // global, so it is taken off again straight after the call; otherwise later saves would fail
    // too.
    SetCellSaveFaultHook([step](int s) { return s == step; });
    platform::testing::LogCapture log;
    EXPECT_EQ(cell_->Save(), step);
    SetCellSaveFaultHook(nullptr);
    EXPECT_EQ(Bytes(cell_), old) << step;
    // Only a failed rename keeps the complete new file beside the old one, for the user to recover.
    EXPECT_EQ(platform::FileExists(temp), step == kSaveCommitFailed) << step;
    if (step == kSaveWriteFailed) {
      EXPECT_TRUE(log.Contains("No space left on device"));
    }
    // Clears what the failed rename leaves behind, so each step starts without a temporary file.
    platform::RemoveFile(temp);
  }
  EXPECT_EQ(cell_->Save(), kSaveOk);
  EXPECT_NE(Bytes(cell_), old);
  // A successful save moves the previous file to layout.bak, so the backup holds the one-box
  // version while the new file has both boxes.
  EXPECT_EQ(ReadFileBytes(cell_->GetFolderPath() + "/layout.bak"), old);
}

TEST_F(CellFileTest, LayersAndOldReleases) {
  // Release 2000 (no ids, units or property kinds), a layer unknown to the technology holding a polygon,
  // and a layer holding nothing but an instance.
  cf::CellFileModel m;
  m.header.version = 2000;
  m.header.properties.push_back({"n", 48, "v"});
  cf::Element inst;
  inst.kind = cf::ElementKind::kInstance;
  inst.cell_name = "missing";
  inst.box = {1, 2, 3, 4};
  m.instances.push_back(inst);
  cf::Element poly;
  poly.kind = cf::ElementKind::kBoundary;
  poly.points = {{0, 0}, {5, 9}, {9, 0}};
  poly.box = {0, 0, 9, 9};
  m.layers.push_back({"via9", {poly}});
  std::string bytes, error;
  ASSERT_TRUE(cf::WriteCellFileModel(m, cf::WriteOptions{2000, false}, &bytes, &error));
  ASSERT_TRUE(platform::WriteWholeFile(cell_->GetFilePath(), bytes));
  cell_->ClearFlags(kCellLoaded);
  ASSERT_EQ(cell_->Load(), 1);
  // The unknown layer name is added to the list after metal1 and poly, and the polygon below
  // refers to it by that index.
  EXPECT_EQ(layers_.SearchLayer("via9"), 2);
  ASSERT_EQ(cell_->CountObjects(), 2);
  // Old releases put the layers before the instances.
  EXPECT_EQ(cell_->GetObjectAt(1)->GetBox(), (Rect{1, 2, 3, 4}));  // missing cell: stored box kept
  auto* p = static_cast<CBoundary*>(cell_->GetObjectAt(0));
  EXPECT_EQ(p->GetVertexCount(), 4);  // closed
  EXPECT_EQ(p->GetLayer(), 2);
  EXPECT_EQ(cell_->GetProperties()->kind, 48);
}

TEST_F(CellFileTest, ObjectBeforeAnyLayerRecordFails) {
  cf::CellFileModel m;
  cf::Element poly;
  poly.kind = cf::ElementKind::kBoundary;
  poly.points = {{0, 0}, {5, 9}, {9, 0}, {0, 0}};
  m.layers.push_back({"", {poly}});
  std::string bytes, error;
  cf::WriteOptions foreign;  // a file of another program: the empty name stands in for no layer record
  foreign.check_limits = false;
  ASSERT_TRUE(cf::WriteCellFileModel(m, foreign, &bytes, &error));
  // Drop the layer record (tag 20 and its one-byte name) to put the polygon first.
  size_t at = bytes.find(std::string("\x00\x14\x00\x01\x00", 5));
  // The pattern has an explicit length because of its zero bytes. The check must stop the test
  // here, as erase would throw on npos.
  ASSERT_NE(at, std::string::npos);
  bytes.erase(at, 5);
  CCell fresh;
  EXPECT_FALSE(ReadCellBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, &fresh, &layers_,
                             false, &error));
  EXPECT_NE(error.find("before any layer"), std::string::npos) << error;
}

// Values no save writes but a damaged file may hold: each is refused with the byte it was found at, or
// read with every box inside the plane; never arithmetic that overflows (the sanitizer build checks).
TEST_F(CellFileTest, ExtremeFileValuesAreRefusedOrReadWithinThePlane) {
  // Gives the arrays a placed cell that can be found. When the name is unknown, the stored box is
  // kept and the spacings are not multiplied out, so even the largest values can be read.
  CCell* leaf = NewCell("leaf");
  leaf->SetBox({0, 0, 100, 100});
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  auto array = [](int32_t columns, int32_t rows, int32_t dx, int32_t dy, const char* name = "leaf") {
    cf::Element e;
    e.kind = cf::ElementKind::kArray;
    e.cell_name = name;
    e.box = {0, 0, 100, 100};
    e.columns = columns;
    e.rows = rows;
    e.column_spacing = dx;
    e.row_spacing = dy;
    return e;
  };
  auto label = [](cf::Point origin, cf::Point offset) {
    cf::Element e;
    e.kind = cf::ElementKind::kLabel;
    e.origin = origin;
    e.transform.x = offset.x;
    e.transform.y = offset.y;
    e.texts = {"A"};
    return e;
  };
  cf::Element far_polygon;
  far_polygon.kind = cf::ElementKind::kBoundary;
  far_polygon.box = {kMax - 10, kMin, kMax, kMin + 10};
  far_polygon.points = {{kMax - 10, kMin}, {kMax, kMin + 10}, {kMax, kMin}, {kMax - 10, kMin}};
  cf::Element nan_placement = array(2, 2, 10, 10);
  nan_placement.transform.magnification = std::numeric_limits<double>::quiet_NaN();
  // An array reaches (count - 1) * spacing past its first cell: three columns at kMax need 2 *
  // 2147483647 = 4294967294, beyond int32. Counts below 1 have to be caught before that sum, since
  // kMin - 1 overflows by itself. The ordinary array has offsets of 3 * -200 = -600 and 2 * 300 =
  // 600, so a negative spacing alone is no reason to refuse.
  struct Case {
    const char* what;
    cf::Element element;
    const char* refusal;  // null: read
  } cases[] = {
      {"no columns", array(0, 2, 10, 10), "array count below 1"},
      {"most negative rows", array(2, kMin, 10, 10), "array count below 1"},
      {"most negative columns", array(kMin, 1, 1, 1), "array count below 1"},
      {"largest spacings", array(3, 3, kMax, kMax), "beyond the coordinate range"},
      {"most negative spacings", array(kMax, 2, -kMax, kMin), "beyond the coordinate range"},
      {"largest spacings, placed cell missing", array(kMax, kMax, kMax, kMin, "absent"), nullptr},
      // Beyond the range with a font's text extent, wholly outside the plane without one.
      {"label at the largest origin", label({kMax, 0}, {0, 0}), "object 0"},
      {"label at the most negative origin", label({kMin, kMin}, {kMin, kMin}), "outside the cell's plane"},
      {"label whose placement offset is extreme", label({0, 0}, {kMin, kMax}), nullptr},
      {"polygon in a corner of the int32 range", far_polygon, "outside the cell's plane"},
      {"placement magnification not a number", nan_placement, "magnification"},
      {"ordinary array", array(4, 3, -200, 300), nullptr},
  };
  for (const Case& c : cases) {
    cf::CellFileModel m;
    const bool placed = c.element.kind == cf::ElementKind::kArray;
    // Arrays go in the cell's instance list; labels and polygons need a layer record before them,
    // here one with a known name.
    if (placed) m.instances.push_back(c.element);
    else m.layers.push_back({"metal1", {c.element}});
    std::string bytes, error;
    cf::WriteOptions foreign;  // files of other programs: the suite's writers refuse these values
    foreign.check_limits = false;
    ASSERT_TRUE(cf::WriteCellFileModel(m, foreign, &bytes, &error)) << c.what;
    CCell fresh;
    const bool read = ReadCellBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, &fresh,
                                    &layers_, true, &error);
    if (c.refusal) {
      EXPECT_FALSE(read) << c.what;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.what << ": " << error;
      // A refusal must name the byte as well as the reason, and must leave the cell empty.
      EXPECT_NE(error.find("at byte "), std::string::npos) << c.what << ": " << error;
      EXPECT_EQ(fresh.CountObjects(), 0) << c.what;
    } else {
      ASSERT_TRUE(read) << c.what << ": " << error;
      ASSERT_EQ(fresh.CountObjects(), 1) << c.what;
      EXPECT_TRUE(RectInsideRect(fresh.GetObjectAt(0)->GetBox(), kQuadTreeRootBox)) << c.what;
    }
  }
}

TEST_F(CellFileTest, JournalTurnsTheIdMapOn) {
  Fill(cell_);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  // The presence of this file is what makes Load fill the id map, one entry for each of the nine
  // objects. A successful save removes it again.
  ASSERT_TRUE(platform::WriteWholeFile(cell_->GetFolderPath() + "/Journaling.pro", "x"));
  cell_->ClearFlags(kCellLoaded);
  ASSERT_EQ(cell_->Load(), 1);
  EXPECT_EQ(cell_->IdMapSize(), 9u);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  EXPECT_FALSE(platform::FileExists(cell_->GetFolderPath() + "/Journaling.pro"));
}

TEST_F(CellFileTest, ALayerWithoutANameIsNotSaved) {
  auto* b = new CBox(Rect{0, 0, 1, 1});
  // Layers are stored in the file by name, and the list has no entry 77. The save fails as a whole
  // instead of dropping the box, and no file appears.
  b->SetLayer(77);
  cell_->AddObject(b, 1);
  EXPECT_EQ(cell_->Save(), kSaveWriteFailed);
  EXPECT_FALSE(platform::FileExists(cell_->GetFilePath()));
}

}  // namespace
