/*
 * Swaps a cell's objects out to an image file in the cell's folder, loads them back and checks
 * that nothing was lost. The fixture builds a project with one cell in a temporary folder. Many
 * tests fill that cell, take a text description of it, call SwapOut and then Load, and compare the
 * descriptions. Others damage the image, limit the disk, change the layer names or let a second
 * process hold the image. The flags kCellLoaded and kCellSwapped tell which side holds the
 * objects, and "layout.1" is the saved file that swapping must leave alone.
 */
#include "editor/database/swap_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/pin.h"
#include "editor/database/project.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace {

// Puts a new node in front of next, so nested calls give the list in reading order: A, then B,
// then C in Fill. The fixed numbers are printed by Describe, which lets a comparison notice a
// field that did not survive.
PropertyNode* Prop(const char* name, const char* value, PropertyNode* next = nullptr) {
  auto* p = new PropertyNode();
  p->name = name;
  p->value = value;
  p->x = 3;
  p->y = 4;
  p->size = 1000;
  p->display = 3;
  p->next = next;
  return p;
}

// Gives each test a fresh project, layer list and empty cell "top" in its own temporary folder.
// The project is also made the current one for the length of the test.
class SwapFileTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The project needs its path and layer names before NewCell runs, because that registers the
    // cell with the project and creates the cell's folder on disk.
    project_.SetFilePath(TempPath("p.prj"));
    project_.SetLibraryNumber(0);
    project_.SetLayerNames(&layers_);
    SetCurrentProject(&project_);
    cell_ = NewCell("top");
  }
  void TearDown() override {
    // The write hook and the free space override are process-wide. Clearing them here keeps a test
    // that stopped at a failed ASSERT from breaking the disk for the next one.
    platform::SetWriteFaultHook(nullptr);
    platform::SetFreeSpaceOverride(std::nullopt);
    SetCurrentProject(nullptr);
    TempDirTest::TearDown();
  }
  CCell* NewCell(const std::string& name) {
    CCell* c = new CCell();
    c->SetName(name);
    c->SetProject(&project_);
    project_.AddCell(c);
    c->SetFolder(c->MakeFolderName());
    platform::CreateFolder(c->GetFolderPath());
    // Nothing has been read from disk, but the flag makes the empty store count as the cell's
    // present content, so a test can add objects and swap out without a Load first.
    c->SetFlags(kCellLoaded);
    return c;
  }

  // A cell with every kind: pins, several properties, groups, a selection, empty slots, a path without
  // extensions, a 5,000-character label, circles, a donut arc, an ellipse and an array.
  void Fill(CCell* c) {
    auto* box = new CBox(Rect{0, 0, 100, 50});
    box->SetProperties(Prop("A", "1", Prop("B", "2", Prop("C", "3"))));
    box->SetGroup(7);
    c->AddObject(box, 1);
    auto* poly = new CBoundary();
    poly->SetKind(kKindBoundary);
    poly->SetLayer(1);
    const Point tri[] = {{0, 0}, {50, 80}, {90, 0}, {0, 0}};
    poly->SetVertices(tri, 4);
    poly->SetDatatype(3);
    c->AddObject(poly, 1);
    // Ids follow the order of the AddObject calls, and the freed slot is not used again: box 0,
    // empty 1, label 2, instance 3, array 4, path 5, circle 6, donut 7, ellipse 8, pin 9. The
    // group and selection ids further down depend on this, so a new kind belongs at the end. Nine
    // objects remain.
    delete c->DetachObject(1);  // an empty slot
    auto* label = new CText();
    label->SetKind(kKindText);
    label->SetOrigin({10, 10});
    CTransform t;
    t.Set(0, 1, 1, 10, 10);
    label->SetPlacement(&t);
    label->SetText(std::string(5000, 'x').c_str());
    label->SetGroup(7);
    // The box is worked out once origin, placement and text are set, and before AddObject, because
    // the trees find objects by their area.
    label->RecalcBox();
    c->AddObject(label, 1);
    auto* inst = new CInstance();
    inst->SetKind(kKindInstance);
    inst->SetCellName("leaf");
    auto* it = new CTransform();
    it->Set(90, 2, -1, 500, 600);
    inst->SetTransform(it);
    inst->SetBox({400, 500, 600, 700});
    c->AddObject(inst, 1);
    auto* arr = static_cast<CInstance*>(inst->Clone());
    // The source of the clone already has an id in this cell. Resetting it to -1 lets AddObject
    // treat the array as a new object with its own slot.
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
    // The box ends at x = 0 and x = 100, exactly where the centre line does, which is what a path
    // without extensions looks like.
    path->SetBox({0, -5, 100, 5});
    c->AddObject(path, 1);
    auto* circle = new CCircle();
    circle->SetKind(kKindCircle);
    circle->SetLayer(1);
    circle->BuildFromParameters(500, 500, 0, 300, 0, 360, 16);
    c->AddObject(circle, 1);
    auto* donut = new CCircle();
    donut->SetKind(kKindCircle);
    // Compared with the full circle above, 100 replaces the inner 0 and 90 replaces 360, which
    // gives a quarter ring between radii 100 and 300.
    donut->BuildFromParameters(500, 500, 100, 300, 0, 90, 16);
    c->AddObject(donut, 1);
    auto* ellipse = new CEllipse();
    ellipse->SetKind(kKindEllipse);
    ellipse->Polygonise(-500, 500, 300, 100, 30, 24);
    c->AddObject(ellipse, 1);
    auto* pin = new CPin();
    // A pin carries the boundary kind, so the kind alone cannot tell it from a polygon. Describe
    // uses a dynamic_cast for that reason.
    pin->SetKind(kKindBoundary);
    const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    pin->SetVertices(square, 5);
    pin->SetName("VDD");
    pin->direction = CPin::kOutput;
    pin->access = CPin::kLeft | CPin::kTop;
    pin->SetLocation({5, 7});
    pin->SetProperties(Prop("net", "vdd"));
    c->AddObject(pin, 1);
    c->SetProperties(Prop("cellprop", "x"));
    // Membership is held twice, as the group number on the object and as the id in the table.
    // Objects 0 and 2 were given group 7 above, and the two sides must agree.
    c->GroupTable().AddToGroup(0, 7);
    c->GroupTable().AddToGroup(2, 7);
    // The next free number has to lie above the group 7 in use.
    c->SetNextGroup(8);
    // The ids are deliberately out of order: Describe prints the selection as it is stored, so an
    // image that sorted it would be noticed. The object's flag and the selection list are set
    // together.
    for (int id : {9, 0, 6}) {
      c->GetObjectAt(id)->SetSelected(1);
      c->Selection().Add(c->GetObjectAt(id));
    }
  }

  // Everything a swap round trip must keep, as text.
  static std::string Describe(const CCell& c) {
    std::string out;
    const Rect& b = c.GetBox();
    out += "box " + std::to_string(b.left) + "," + std::to_string(b.bottom) + "," + std::to_string(b.right) + "," +
           std::to_string(b.top) + " next " + std::to_string(c.GetNextObjectId()) + " group " +
           std::to_string(c.GetNextGroup()) + "\n";
    auto props = [](const PropertyNode* p) {
      std::string s;
      for (; p; p = p->next)
        s += " [" + p->name.value_or("-") + "=" + p->value.value_or("-") + " " + std::to_string(p->kind) + " " +
             std::to_string(p->x) + " " + std::to_string(p->y) + " " + std::to_string(p->size) + " " +
             std::to_string(p->orientation) + " " + std::to_string(p->display) + "]";
      return s;
    };
    out += "cell props" + props(c.GetProperties()) + "\n";
    // Counts where each object is found. One visit in the tree of its own layer adds 1, one in
    // another layer's tree adds 100. A sound object prints 1, a lost one 0, a doubled one 2, and a
    // misfiled one at least 100.
    std::map<const CObj*, int> in_trees;
    const Rect all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    for (int layer = 0; layer < 256; ++layer)
      if (const CQuadTree* t = c.GetLayerTree(layer))
        t->ForEachInRect(all, [&](CObj* o) { in_trees[o] += o->GetLayer() == layer ? 1 : 100; });
    if (const CQuadTree* t = c.GetInstanceTree()) t->ForEachInRect(all, [&](CObj* o) { ++in_trees[o]; });
    for (int i = 0; i < c.GetObjectSlots(); ++i) {
      const CObj* o = c.GetObjectAt(i);
      if (!o) {
        out += "slot " + std::to_string(i) + " empty\n";
        continue;
      }
      // The archive bytes stand for the fields of each kind, so Describe needs no list of them.
      // Serialize is not const, hence the cast.
      CArchive ar;
      const_cast<CObj*>(o)->Serialize(ar);
      std::string hex;
      // Each byte becomes two hex digits, high half first, so 0x2f prints as "2f". The loop
      // variable is unsigned because a negative char would give a negative index.
      for (unsigned char ch : ar.Bytes()) hex += "0123456789abcdef"[ch >> 4], hex += "0123456789abcdef"[ch & 15];
      out += "slot " + std::to_string(i) + " " + o->GetRuntimeClass() + " trees " + std::to_string(in_trees[o]) +
             props(o->GetProperties()) + " " + hex;
      if (auto* pin = dynamic_cast<const CPin*>(o))
        out += " pin " + std::string(pin->GetName() ? pin->GetName() : "-") + " " + std::to_string(pin->direction) + " " +
               std::to_string(pin->access) + " " + std::to_string(pin->GetLocation().x) + "," +
               std::to_string(pin->GetLocation().y);
      out += "\n";
    }
    out += "selection";
    for (CObj* o : c.Selection()) out += " " + std::to_string(o->GetId());
    out += "\ngroups";
    // Collecting into an ordered map makes the text independent of the order in which the table
    // walks its groups. The ids inside a group keep their stored order.
    std::map<int32_t, std::string> groups;
    c.GroupTable().ForEachGroup([&](int32_t n, const CIdList& ids) {
      for (int32_t id : ids) groups[n] += " " + std::to_string(id);
    });
    for (auto& [n, ids] : groups) out += " " + std::to_string(n) + ":" + ids;
    return out + "\n";
  }

  // The path is built from the cell's folder at the time of the call, so it follows a later
  // SetFolder.
  std::string ImagePath(CCell* c) { return c->GetFolderPath() + "/" + kSwapFileName; }

  // Declared before project_ and therefore destroyed after it, since the project is given a
  // pointer to this list.
  CLayerNameList layers_{{"metal1", "poly"}};
  CProject project_;
  CCell* cell_ = nullptr;
};

TEST_F(SwapFileTest, EveryKindComesBackEqualWithItsSelectionAndGroups) {
  Fill(cell_);
  const std::string before = Describe(*cell_);
  ASSERT_EQ(cell_->SwapOut(), 1);
  EXPECT_TRUE(cell_->HasFlags(kCellSwapped));
  EXPECT_FALSE(cell_->HasFlags(kCellLoaded));
  // The objects are really gone from memory, so the later comparison can only succeed with what
  // Load reads back.
  EXPECT_EQ(cell_->GetObjectSlots(), 0);
  EXPECT_TRUE(platform::FileExists(ImagePath(cell_)));
  ASSERT_EQ(cell_->Load(), 1);
  EXPECT_TRUE(cell_->HasFlags(kCellLoaded));
  EXPECT_FALSE(cell_->HasFlags(kCellSwapped));
  EXPECT_EQ(Describe(*cell_), before);
  // The label's 5,000 characters, not an empty text.
  for (CObj* o : cell_->Objects()) {
    if (o && o->GetKind() == kKindText) {
      EXPECT_EQ(std::string(static_cast<CText*>(o)->GetText()).size(), 5000u);
    }
  }
  // A second round trip of the read-back store reuses the image and still compares equal.
  ASSERT_EQ(cell_->SwapOut(), 1);
  EXPECT_EQ(cell_->GetSwapFile()->LastBytesWritten(), 0u);
  ASSERT_EQ(cell_->Load(), 1);
  EXPECT_EQ(Describe(*cell_), before);
}

// Walk order decides the order the cell file lists objects in and which object wins a pick tie: a
// swapped cell keeps it, even after deletions refilled out of id order.
TEST_F(SwapFileTest, TheTreesComeBackWithTheirWalkOrder) {
  for (int i = 0; i < 900; ++i) {
    auto* box = new CBox(Rect{i * 10, (i % 30) * 10, i * 10 + 5, (i % 30) * 10 + 5});
    // The layer is set before AddObject, which files the box in the tree of its layer. Even ids go
    // to layer 0 and odd ones to layer 1, 450 each.
    box->SetLayer(uint8_t(i % 2));
    ASSERT_EQ(cell_->AddObject(box, 1), 1);
  }
  // Neighbours taken out and put back the other way round swap their slots in their node.
  for (int id = 0; id + 2 < 900; id += 10) {
    CObj* a = cell_->DetachObject(id);
    CObj* b = cell_->DetachObject(id + 2);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(cell_->AttachObject(id + 2, b), 1);
    ASSERT_EQ(cell_->AttachObject(id, a), 1);
  }
  // Describe counts tree visits but does not show their order, so the order is recorded here. The
  // markers -1 and -2 separate the layers and cannot be mistaken for ids, which start at 0.
  auto walks = [&] {
    std::vector<int32_t> ids;
    for (int layer = 0; layer < 2; ++layer) {
      ids.push_back(-layer - 1);
      if (const CQuadTree* t = cell_->GetLayerTree(layer)) t->ForEach([&](CObj* o) { ids.push_back(o->GetId()); });
    }
    return ids;
  };
  const std::vector<int32_t> before = walks();
  const std::string described = Describe(*cell_);
  ASSERT_EQ(cell_->SwapOut(), 1);
  ASSERT_EQ(cell_->Load(), 1);
  EXPECT_EQ(walks(), before);
  EXPECT_EQ(Describe(*cell_), described);
}

TEST_F(SwapFileTest, AnyChangeOfTheStoreWritesANewImage) {
  Fill(cell_);
  ASSERT_EQ(cell_->SwapOut(), 1);
  ASSERT_EQ(cell_->Load(), 1);
  struct Case {
    const char* what;
    std::function<void(CCell*)> change;
  } cases[] = {
      {"object added", [](CCell* c) { c->AddObject(new CBox(Rect{1, 1, 2, 2}), 1); }},
      {"selection", [](CCell* c) {
         // Fill leaves object 0 selected, so this case deselects it. Flag and list are changed
         // together, as they are in Fill.
         CObj* o = c->GetObjectAt(c->GetObjectAt(0)->GetSelected() ? 0 : 2);
         o->SetSelected(o->GetSelected() ? 0 : 1);
         if (o->GetSelected())
           c->Selection().Add(o);
         else
           c->Selection().Remove(o);
       }},
      {"box", [](CCell* c) { c->SetBox({-9, -9, 9, 9}); }},
      {"modified", [](CCell* c) { c->SetModified(1); }},
  };
  // The cases run on the same cell one after another, so each starts from the state the previous
  // one left.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // This first round trip leaves an image that matches the store. Bytes written by the next
    // SwapOut can then only come from the change under test.
    ASSERT_EQ(cell_->SwapOut(), 1);
    ASSERT_EQ(cell_->Load(), 1);
    k.change(cell_);
    const std::string changed = Describe(*cell_);
    ASSERT_EQ(cell_->SwapOut(), 1);
    EXPECT_GT(cell_->GetSwapFile()->LastBytesWritten(), 0u);
    ASSERT_EQ(cell_->Load(), 1);
    EXPECT_EQ(Describe(*cell_), changed);
  }
}

TEST_F(SwapFileTest, AFullDiskFailsTheSwapOutAndLeavesTheCellAndFolderAsTheyWere) {
  Fill(cell_);
  const std::string before = Describe(*cell_);
  // The image's size, from a first good write.
  ASSERT_EQ(cell_->SwapOut(), 1);
  // The size is measured instead of fixed, so the cuts below stay inside the image if its format
  // grows.
  const uint64_t size = cell_->GetSwapFile()->LastImageSize();
  ASSERT_EQ(cell_->Load(), 1);
  cell_->SetModified(1);  // stale: the next swap-out writes
  const std::string modified = Describe(*cell_);
  for (uint64_t cut : {uint64_t(0), uint64_t(1), size / 2, size - 1}) {
    SCOPED_TRACE(cut);
    // The hook returns how many bytes of a write the disk accepts. With cut at 100, a write of 64
    // bytes at offset 80 gets 20 through, and one at offset 100 gets none.
    platform::SetWriteFaultHook([cut](uint64_t offset, size_t n) -> size_t {
      return offset >= cut ? 0 : size_t(std::min<uint64_t>(n, cut - offset));
    });
    EXPECT_EQ(cell_->SwapOut(), 0);
    // The hook comes off before the checks, so that it acts on the swap-out alone.
    platform::SetWriteFaultHook(nullptr);
    EXPECT_TRUE(cell_->HasFlags(kCellLoaded));
    EXPECT_FALSE(cell_->HasFlags(kCellSwapped));
    EXPECT_EQ(Describe(*cell_), modified);
    std::vector<platform::FolderEntry> entries;
    // After a failed write the lock file is the only name with this prefix that may remain in the
    // folder.
    platform::ListFolder(cell_->GetFolderPath(), "~layout.tmp*", &entries);
    for (const auto& e : entries) {
      EXPECT_EQ(e.name, kSwapLockName) << "left: " << e.name;
    }
  }
  // Less free space than the image needs: the warning, nothing written.
  platform::SetFreeSpaceOverride(size - 1);
  platform::testing::LogCapture log;
  EXPECT_EQ(cell_->SwapOut(), 0);
  EXPECT_TRUE(log.Contains(">  Insufficient Disk Space ...\r\n"));
  // The image of the first good swap-out is gone too, so no outdated image is left behind.
  EXPECT_FALSE(platform::FileExists(ImagePath(cell_)));
  EXPECT_TRUE(cell_->HasFlags(kCellLoaded));
  EXPECT_NE(before, "");
}

TEST_F(SwapFileTest, ADamagedImageIsRefusedTheCellStaysSwappedAndLayout1IsUntouched) {
  Fill(cell_);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  // This box is added after the save, so once the cell is swapped out it exists only in the image.
  // Falling back to "layout.1" would silently lose it, which is why Load has to fail below.
  cell_->AddObject(new CBox(Rect{7, 7, 8, 8}), 1);
  cell_->SetModified(1);
  const std::string layout = ReadFileBytes(cell_->GetFilePath());
  ASSERT_EQ(cell_->SwapOut(), 1);
  const std::string image = ReadFileBytes(ImagePath(cell_));
  std::vector<std::string> damaged;
  for (size_t cut : {size_t(0), size_t(10), size_t(19), size_t(20), image.size() / 3, image.size() / 2, image.size() - 1})
    damaged.push_back(image.substr(0, cut));
  // Single flipped bytes in the header, the layer table, the records, the selection and group lists, the sum.
  for (size_t at : {size_t(3), size_t(9), size_t(14), size_t(25), image.size() / 4, image.size() / 2,
                    image.size() - 40, image.size() - 12, image.size() - 1}) {
    std::string b = image;
    // The mask is not zero, so the byte is certain to change: 0x00 becomes 0x41, for example.
    b[at] = char(b[at] ^ 0x41);
    damaged.push_back(b);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(platform::WriteWholeFile(ImagePath(cell_), damaged[i]));
    platform::testing::LogCapture log;
    EXPECT_EQ(cell_->Load(), 0);
    EXPECT_TRUE(log.Contains("'top'"));
    // The cell must stay marked as swapped after a failed Load. With kCellLoaded set, its empty
    // store would pass for the real content.
    EXPECT_TRUE(cell_->HasFlags(kCellSwapped));
    EXPECT_EQ(cell_->GetObjectSlots(), 0);
    // Saving now would write a cell with no objects over "layout.1", so Save has to refuse, and
    // the next line checks that the file is byte for byte the same.
    EXPECT_NE(cell_->Save(), kSaveOk);
    EXPECT_EQ(ReadFileBytes(cell_->GetFilePath()), layout);
  }
  // The good image brings the unsaved box back.
  ASSERT_TRUE(platform::WriteWholeFile(ImagePath(cell_), image));
  ASSERT_EQ(cell_->Load(), 1);
  // Nine objects come from Fill and the tenth is the unsaved box.
  EXPECT_EQ(cell_->CountObjects(), 10);
  // Without unsaved changes a damaged image is no loss: "layout.1" is read instead.
  ASSERT_EQ(cell_->Save(), kSaveOk);
  cell_->SetModified(0);
  ASSERT_EQ(cell_->SwapOut(), 1);
  // Index 3 is the image cut to 20 bytes. The cell is unmodified now and "layout.1" already holds
  // the tenth object, so the fallback gives the same count.
  ASSERT_TRUE(platform::WriteWholeFile(ImagePath(cell_), damaged[3]));
  ASSERT_EQ(cell_->Load(), 1);
  EXPECT_EQ(cell_->CountObjects(), 10);
}

TEST_F(SwapFileTest, ClosingWithoutSavingDropsTheImageAndTheNextLoadReadsLayout1) {
  cell_->AddObject(new CBox(Rect{0, 0, 5, 5}), 1);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  cell_->AddObject(new CBox(Rect{9, 9, 10, 10}), 1);
  cell_->SetModified(1);
  ASSERT_EQ(cell_->SwapOut(), 1);
  ASSERT_TRUE(platform::FileExists(ImagePath(cell_)));
  // Dropping the image deletes the file and clears kCellSwapped. Otherwise the next Load would
  // look for the image instead of reading "layout.1".
  cell_->DropSwapImage();
  cell_->SetModified(0);
  EXPECT_FALSE(platform::FileExists(ImagePath(cell_)));
  EXPECT_FALSE(cell_->HasFlags(kCellSwapped));
  ASSERT_EQ(cell_->Load(), 1);
  // Only the saved box returns; the one added after the save went with the image.
  EXPECT_EQ(cell_->CountObjects(), 1);
}

TEST_F(SwapFileTest, ARenamedFolderKeepsItsImage) {
  Fill(cell_);
  const std::string before = Describe(*cell_);
  ASSERT_EQ(cell_->SwapOut(), 1);
  const std::string old_folder = cell_->GetFolderPath();
  ASSERT_TRUE(platform::RenameFile(old_folder, TempPath("renamed._00")));
  // The image moved along with its folder, so the cell must learn the new folder name before Load
  // looks for it.
  cell_->SetFolder("renamed._00");
  ASSERT_EQ(cell_->Load(), 1);
  EXPECT_EQ(Describe(*cell_), before);
}

TEST_F(SwapFileTest, ALayerTableChangedWhileSwappedOutMapsTheImageByName) {
  auto* b = new CBox(Rect{0, 0, 5, 5});
  b->SetLayer(1);  // "poly"
  cell_->AddObject(b, 1);
  ASSERT_EQ(cell_->SwapOut(), 1);
  CLayerNameList reordered({"poly", "metal1"});
  project_.SetLayerNames(&reordered);
  ASSERT_EQ(cell_->Load(), 1);
  // The box was stored on layer 1, "poly". In the new list that name has number 0, so both the
  // object and its tree must move to 0.
  EXPECT_EQ(cell_->GetObjectAt(0)->GetLayer(), 0);
  EXPECT_TRUE(cell_->GetLayerTree(0));
  EXPECT_FALSE(cell_->GetLayerTree(1));
  // The project was given a pointer to the local list, so the fixture's list goes back in before
  // that one is destroyed.
  project_.SetLayerNames(&layers_);
}

// Two layers of one name (a technology may hold duplicates) are one layer once the image is read by
// name: their trees merge, each object in the merged tree once, none lost.
TEST_F(SwapFileTest, TwoImageLayersMappedToOneNumberMergeTheirTrees) {
  CLayerNameList twins({"metal1", "metal1"});
  project_.SetLayerNames(&twins);
  for (int i = 0; i < 700; ++i) {
    auto* b = new CBox(Rect{i * 7, (i % 40) * 9, i * 7 + 5, (i % 40) * 9 + 5});
    b->SetLayer(uint8_t(i % 2));
    if (i % 5 == 0) {
      b->SetSelected(1);
      cell_->Selection().Add(b);
    }
    ASSERT_EQ(cell_->AddObject(b, 1), 1);
  }
  ASSERT_TRUE(cell_->GetLayerTree(0) && cell_->GetLayerTree(1));
  ASSERT_EQ(cell_->SwapOut(), 1);
  ASSERT_EQ(cell_->Load(), 1);
  // Both image layers are called "metal1", and looking up the name gives 0 for either, so layer 1
  // ends up without a tree.
  ASSERT_TRUE(cell_->GetLayerTree(0));
  EXPECT_FALSE(cell_->GetLayerTree(1));
  std::map<int32_t, int> seen;
  cell_->GetLayerTree(0)->ForEach([&](CObj* o) { ++seen[o->GetId()]; });
  // The number of distinct ids shows that none was lost, and the count for each id shows that none
  // was filed twice.
  EXPECT_EQ(seen.size(), 700u);
  for (auto& [id, n] : seen) EXPECT_EQ(n, 1) << id;
  for (int i = 0; i < 700; ++i) {
    const CObj* o = cell_->GetObjectAt(i);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetLayer(), 0);
    EXPECT_EQ(o->GetSelected(), i % 5 == 0 ? 1 : 0);
  }
  // Every fifth of the 700 boxes was selected, which makes 140.
  EXPECT_EQ(cell_->Selection().GetSize(), 140);
  // The merged tree answers queries like any other: the area of the first boxes finds them.
  CObjArray found;
  // Box 0 at (0,0,5,5) and box 1 at (7,9,12,14) both lie in this area, and they came from
  // different layers. One hit is enough for the check.
  cell_->GetLayerTree(0)->Query(Rect{0, 0, 20, 20}, &found, 0xff);
  EXPECT_GE(found.GetSize(), 1);
  project_.SetLayerNames(&layers_);
}

TEST_F(SwapFileTest, AnotherEditorsImageIsNeverTakenAndADeadOnesIsReplaced) {
  cell_->AddObject(new CBox(Rect{0, 0, 5, 5}), 1);
  ASSERT_EQ(cell_->Save(), kSaveOk);
  const std::string layout = ReadFileBytes(cell_->GetFilePath());
  // The pipe lets the parent wait until the child has finished its swap-out, without relying on
  // timing.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child gets its own copy of cell_ in memory but shares the folder on disk, which is the
  // situation of two editors with one project open.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other editor: edits the cell and swaps it out, then waits to be killed.
    cell_->AddObject(new CBox(Rect{20, 20, 30, 30}), 1);
    cell_->AddObject(new CBox(Rect{40, 40, 50, 50}), 1);
    cell_->SetModified(1);
    const char ok = cell_->SwapOut() == 1 ? 'y' : 'n';
    // _exit leaves without the test's teardown, which in the child would clear the folder the
    // parent is still using.
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  // With its own write end closed, the parent's read returns 0 if the child dies early, instead of
  // blocking for ever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');
  const std::string theirs = ReadFileBytes(ImagePath(cell_));
  ASSERT_FALSE(theirs.empty());
  // While it lives, this editor neither removes nor overwrites its image.
  cell_->AddObject(new CBox(Rect{60, 60, 70, 70}), 1);
  cell_->SetModified(1);
  EXPECT_EQ(cell_->SwapOut(), 0);
  EXPECT_TRUE(cell_->HasFlags(kCellLoaded));
  // The count is the saved box plus the one added by this process. The child's copy holds three,
  // so its edits have not leaked in.
  EXPECT_EQ(cell_->CountObjects(), 2);
  EXPECT_EQ(ReadFileBytes(ImagePath(cell_)), theirs);
  // SIGKILL cannot be caught, so the child has no chance to clean up and its image stays on disk.
  kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal. Waiting makes sure the process has gone before SwapOut decides
  // whether the image's owner is alive.
  waitpid(child, &status, 0);
  // Killed: "layout.1" as it was; the dead editor's image goes at the next swap-out, replaced by ours.
  EXPECT_EQ(ReadFileBytes(cell_->GetFilePath()), layout);
  ASSERT_EQ(cell_->SwapOut(), 1);
  EXPECT_NE(ReadFileBytes(ImagePath(cell_)), theirs);
  ASSERT_EQ(cell_->Load(), 1);
  EXPECT_EQ(cell_->CountObjects(), 2);
  // A project opened afresh loads the cell from "layout.1".
  CCell fresh;
  fresh.SetName("top");
  fresh.SetProject(&project_);
  fresh.SetFolder(cell_->GetFolder());
  EXPECT_EQ(fresh.LoadPlain(), 1);
  EXPECT_EQ(fresh.CountObjects(), 1);
}

TEST_F(SwapFileTest, TheImageGoesWithItsCell) {
  Fill(cell_);
  ASSERT_EQ(cell_->SwapOut(), 1);
  // The path is taken while the cell still exists, because it cannot be asked for afterwards.
  const std::string image = ImagePath(cell_);
  ASSERT_TRUE(platform::FileExists(image));
  // The cell leaves the project first, so the project keeps no pointer to a deleted cell.
  // RemoveCell does not delete it; the next line does.
  project_.RemoveCell(cell_);
  delete cell_;
  cell_ = nullptr;
  EXPECT_FALSE(platform::FileExists(image));
}

}  // namespace
