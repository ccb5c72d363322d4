#include "editor/database/cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/transform.h"
#include "editor/database/project.h"
#include "platform/base/files.h"
#include "platform/base/lock_file.h"
#include "platform/base/testing/test_fixture.h"

namespace {

class CellTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    project_.SetFilePath(TempPath("p.prj"));
    project_.SetLibraryNumber(0);
    project_.SetLayerNames(&layers_);
    SetCurrentProject(&project_);
    cell_ = new CCell();
    cell_->SetName("INV");
    cell_->SetProject(&project_);
    project_.AddCell(cell_);
    cell_->SetFolder(cell_->MakeFolderName());
    platform::CreateFolder(cell_->GetFolderPath());
  }
  void TearDown() override {
    SetCurrentProject(nullptr);
    TempDirTest::TearDown();
  }
  CBox* Box(const Rect& r, int layer = 0) {
    auto* b = new CBox(r);
    b->SetLayer(uint8_t(layer));
    return b;
  }

  CLayerNameList layers_{{"metal1", "poly"}};
  CProject project_;
  CCell* cell_ = nullptr;
};

// `count` boxes with corners in [0, range] and sides of 10 to 3000, drawn from `random`.
std::vector<Rect> RandomBoxes(std::mt19937& random, int count, int32_t range) {
  std::uniform_int_distribution<int32_t> at(0, range), side(10, 3000);
  std::vector<Rect> boxes;
  for (int i = 0; i < count; ++i) {
    const int32_t x = at(random), y = at(random);
    boxes.push_back({x, y, x + side(random), y + side(random)});
  }
  return boxes;
}

// The shapes of both layers' trees (slots, holes, splits), for telling two cells' trees apart.
std::vector<int32_t> TreeShapes(const CCell& c) {
  std::vector<int32_t> words;
  for (int layer = 0; layer < 2; ++layer)
    if (const CQuadTree* t = c.GetLayerTree(layer)) t->AppendShape(&words);
  return words;
}

TEST_F(CellTest, IdsAreSlotsAndSlotsStay) {
  CBox* a = Box({0, 0, 10, 10});
  CBox* b = Box({5, 5, 20, 20});
  ASSERT_TRUE(cell_->AddObject(a, 1));
  ASSERT_TRUE(cell_->AddObject(b, 1));
  EXPECT_EQ(a->GetId(), 0);
  EXPECT_EQ(b->GetId(), 1);
  CBox stray(Rect{0, 0, 1, 1});
  stray.SetId(5);
  EXPECT_EQ(cell_->AddObject(&stray, 1), 0);  // not its slot
  EXPECT_EQ(cell_->DetachObject(0), a);
  EXPECT_EQ(cell_->GetObjectSlots(), 2);
  EXPECT_EQ(cell_->CountObjects(), 1);
  EXPECT_EQ(cell_->AttachObject(1, a), 0);  // occupied
  EXPECT_EQ(cell_->AttachObject(0, a), 1);
  CBox* c = Box({0, 0, 1, 1});
  c->SetId(2);
  EXPECT_EQ(cell_->AttachObject(2, c), 1);  // the slot at the count appends
  EXPECT_EQ(cell_->GetObjectAt(2), c);
  EXPECT_EQ(cell_->GetNextObjectId(), 3);
  // Emptied, the cell numbers from slot 0 again: the next object's id names its slot.
  cell_->FreeObjects();
  CBox* d = Box({0, 0, 2, 2});
  ASSERT_TRUE(cell_->AddObject(d, 1));
  EXPECT_EQ(d->GetId(), 0);
  EXPECT_EQ(cell_->GetObjectAt(0), d);
}

TEST_F(CellTest, BoxShrinksOnlyOnTheSidesTheRemovedBoxTouched) {
  cell_->RecomputeBox();
  EXPECT_EQ(cell_->GetBox(), (Rect{0, 0, 0, 0}));
  cell_->AddObject(Box({-50, 0, 10, 10}), 1);
  EXPECT_EQ(cell_->GetBox(), (Rect{-50, 0, 10, 10}));
  cell_->AddObject(Box({-10, -5, 30, 8}, 1), 1);
  cell_->AddObject(Box({0, 0, 5, 5}), 1);
  CObj* left = cell_->DetachObject(0);
  const Rect old = left->GetBox();
  cell_->UpdateBox(nullptr, &old);
  EXPECT_EQ(cell_->GetBox(), (Rect{-10, -5, 30, 8}));
  delete left;
  CObj* inner = cell_->DetachObject(2);
  const Rect inner_box = inner->GetBox();
  cell_->UpdateBox(nullptr, &inner_box);
  EXPECT_EQ(cell_->GetBox(), (Rect{-10, -5, 30, 8}));
  delete inner;
}

// A run of detaches through noted places leaves every tree exactly as plain detaches do: the same
// sequence of detaches and attaches on two equal cells, one inside a run, gives the same shapes (slots,
// holes, splits). The sequence detaches in random order, attaches crowd a few leaves holding noted
// objects until they split (those objects moved down and are found without their note), and one object
// is detached, put back elsewhere and detached again; a node of more slots than a place names keeps
// its objects' descents.
TEST_F(CellTest, DetachRunsLeaveTheTreesAsPlainDetaches) {
  CCell plain;
  plain.SetProject(&project_);
  CCell* cells[2] = {cell_, &plain};
  std::mt19937 random(11);
  std::vector<Rect> boxes = RandomBoxes(random, 6000, 200000);
  // A column across the plane's middle stays in the root, more slots than a place can name.
  for (int i = 0; i < 4500; ++i) boxes.push_back({-5, i * 10, 5, i * 10 + 5});
  for (CCell* c : cells)
    for (size_t i = 0; i < boxes.size(); ++i) ASSERT_TRUE(c->AddObject(Box(boxes[i], int(i % 3 == 0)), 1));
  std::vector<int32_t> order;
  for (int32_t id = 0; id < int32_t(boxes.size()); ++id)
    if (id % 5 != 0) order.push_back(id);
  std::shuffle(order.begin(), order.end(), random);
  order.push_back(order.front());  // detached, put back, detached again
  for (int k = 0; k < 2; ++k) {
    CCell* c = cells[k];
    CCell::CDetachRun run(c);
    if (k == 0) {
      for (int32_t id : order) run.Add(c->GetObjectAt(id));
      run.Note();
    }
    std::mt19937 moved(5);
    for (size_t i = 0; i < order.size(); ++i) {
      const int32_t id = order[i];
      CObj* o = c->DetachObject(id);
      ASSERT_NE(o, nullptr);
      // Every third one lands in a small corner, which splits the leaves there again and again.
      const int32_t x = i % 3 == 0 ? int32_t(moved() % 2000) : int32_t(moved() % 200000);
      const int32_t y = i % 3 == 0 ? int32_t(moved() % 2000) : int32_t(moved() % 200000);
      o->SetBox({x, y, x + 5, y + 5});
      ASSERT_EQ(c->AttachObject(id, o), 1);
    }
  }
  EXPECT_EQ(TreeShapes(*cell_), TreeShapes(plain));
  EXPECT_EQ(cell_->GetBox(), plain.GetBox());
  plain.FreeObjects();
}

// Moves through noted places (a detach run over the objects, then ShiftObject) leave every tree exactly
// as plain moves do: the same moves on two equal cells, one inside a run, give the same shapes (slots,
// holes, splits) and boxes. Among them: short moves that stay in their node, in a node with holes below
// the object's slot and in a crowded root column; moves across middle lines and far away; moves into a
// corner whose leaves split under noted objects; boxes of no width; an object moved twice; and a move
// off the plane, refused and moved back.
TEST_F(CellTest, MovesThroughNotedPlacesLeaveTheTreesAsPlainMoves) {
  CCell plain;
  plain.SetProject(&project_);
  CCell* cells[2] = {cell_, &plain};
  std::mt19937 random(23);
  std::vector<Rect> boxes = RandomBoxes(random, 7000, 300000);
  // A column across the plane's middle stays in the root, more slots than a place can name.
  for (int i = 0; i < 4500; ++i) boxes.push_back({-5, i * 10, 5, i * 10 + 5});
  for (int i = 0; i < 40; ++i) boxes.push_back({1000 + i, 0, 1000 + i, 50});  // no width
  for (CCell* c : cells)
    for (size_t i = 0; i < boxes.size(); ++i) ASSERT_TRUE(c->AddObject(Box(boxes[i], int(i % 3 == 0)), 1));
  // Holes in the nodes below the slots of objects that move.
  for (CCell* c : cells)
    for (int32_t id = 0; id < 7000; id += 11) delete c->DetachObject(id);
  struct Move {
    int32_t id, dx, dy;
  };
  std::vector<Move> moves;
  std::mt19937 far(5);
  for (int32_t id = 0; id < int32_t(boxes.size()); ++id) {
    if (id < 7000 && id % 11 == 0) continue;
    switch (id % 6) {
      case 0: moves.push_back({id, int32_t(far() % 3000) - boxes[size_t(id)].left, int32_t(far() % 3000) - boxes[size_t(id)].bottom}); break;  // the corner
      case 1: moves.push_back({id, int32_t(far() % 300000) - 150000, int32_t(far() % 300000) - 150000}); break;
      default: moves.push_back({id, int32_t(far() % 7) - 3, int32_t(far() % 7) - 3}); break;  // stays
    }
  }
  std::shuffle(moves.begin(), moves.end(), random);
  moves.push_back({moves.front().id, 2, 1});                // moved twice
  moves.push_back({moves[1].id, 2100000000, 0});            // off the plane: refused
  for (int k = 0; k < 2; ++k) {
    CCell* c = cells[k];
    CCell::CDetachRun run(c);
    if (k == 0) {
      for (const Move& m : moves) run.Add(c->GetObjectAt(m.id));
      run.Note();
    }
    for (size_t i = 0; i + 1 < moves.size(); ++i) ASSERT_EQ(c->ShiftObject(moves[i].id, moves[i].dx, moves[i].dy), 1);
    const Rect before = c->GetObjectAt(moves.back().id)->GetBox();
    EXPECT_EQ(c->ShiftObject(moves.back().id, moves.back().dx, moves.back().dy), 0);
    EXPECT_EQ(c->GetObjectAt(moves.back().id)->GetBox(), before);
  }
  EXPECT_EQ(TreeShapes(*cell_), TreeShapes(plain));
  EXPECT_EQ(cell_->GetBox(), plain.GetBox());
  // The bounds the moves left decide the cell box as the objects along its sides go, layer by layer.
  for (int round = 0; round < 20; ++round) {
    for (CCell* c : cells) {
      const Rect box = c->GetBox();
      for (int32_t id = 0; id < c->GetObjectSlots(); ++id) {
        const CObj* o = c->GetObjectAt(id);
        if (!o) continue;
        const Rect b = o->GetBox();
        if (b.left == box.left || b.bottom == box.bottom || b.right == box.right || b.top == box.top) {
          delete c->DetachObject(id);
          c->UpdateBox(nullptr, &b);
        }
      }
    }
    ASSERT_EQ(cell_->GetBox(), plain.GetBox()) << "round " << round;
  }
  plain.FreeObjects();
}

// Attaches through a look-ahead leave every tree exactly as plain attaches do: the same detaches,
// attaches and adds on two equal cells, one handing each object to a look-ahead kDistance attaches
// before its own, give the same shapes (slots, holes, splits) and boxes. Among them: attaches crowding a corner
// (leaves found ahead split before the attach), boxes beyond the bounds of the node found (grown on
// the way down), objects handed in whose box changed before the attach, objects handed in and never
// attached, attaches nothing was handed in for, boxes of no width on a middle line, and a run whose
// trees were deleted meanwhile.
TEST_F(CellTest, AttachAheadLeavesTheTreesAsPlainAttaches) {
  CCell plain;
  plain.SetProject(&project_);
  CCell* cells[2] = {cell_, &plain};
  std::mt19937 random(7);
  std::vector<Rect> boxes = RandomBoxes(random, 8000, 400000);
  for (CCell* c : cells)
    for (size_t i = 0; i < boxes.size(); ++i) ASSERT_TRUE(c->AddObject(Box(boxes[i], int(i % 4 == 0)), 1));
  // What each step attaches: the object's id and its new box.
  struct Step {
    int32_t id;
    Rect box;
  };
  std::vector<Step> steps;
  std::mt19937 moved(5);
  for (int32_t id = 0; id < int32_t(boxes.size()); ++id) {
    if (id % 7 == 0) continue;
    Rect b = boxes[size_t(id)];
    if (id % 3 == 0) {
      const int32_t x = int32_t(moved() % 3000), y = int32_t(moved() % 3000);  // a crowded corner
      b = {x, y, x + 40, y + 40};
    } else if (id % 3 == 1) {
      const int32_t x = int32_t(moved() % 400000), y = int32_t(moved() % 400000);
      b = {x, y, x + int32_t(moved() % 20000) + 1, y + int32_t(moved() % 20000) + 1};
    }
    if (id % 101 == 0) b = {0, 1000, 0, 2000};  // no width, on the root's middle line
    steps.push_back({id, b});
  }
  std::shuffle(steps.begin(), steps.end(), random);
  constexpr size_t kAhead = size_t(CQuadTree::CDescentAhead::kDistance);
  for (int k = 0; k < 2; ++k) {
    CCell* c = cells[k];
    std::vector<CObj*> held;
    for (const Step& s : steps) {
      CObj* o = c->DetachObject(s.id);
      ASSERT_NE(o, nullptr);
      o->SetBox(s.box);
      held.push_back(o);
    }
    CCell::CAttachAhead ahead(c);
    const auto handed = [&](size_t i) -> const CObj* {
      if (k != 0 || i >= held.size() || i % 29 == 0) return nullptr;  // nothing handed in for some
      return i % 31 == 0 ? held[(i + 1) % held.size()] : held[i];   // another object for some
    };
    for (size_t i = 0; i < kAhead; ++i) ahead.Next(handed(i));
    for (size_t i = 0; i < held.size(); ++i) {
      ahead.Next(handed(i + kAhead));
      CObj* o = held[i];
      if (i % 37 == 0) {
        const Rect& b = o->GetBox();
        o->SetBox({b.left + 150000, b.bottom + 20, b.right + 150003, b.top + 23});
      }
      ASSERT_EQ(c->AttachObject(steps[i].id, o), 1);
    }
    // New objects added through the same run.
    std::vector<CObj*> fresh;
    std::mt19937 made(9);
    for (int i = 0; i < 3000; ++i) {
      const int32_t x = int32_t(made() % (i % 2 ? 3000 : 400000)), y = int32_t(made() % 400000);
      fresh.push_back(Box({x, y, x + 50, y + 50}, i % 5 == 0));
    }
    for (size_t i = 0; i < kAhead; ++i) ahead.Next(k == 0 ? fresh[i] : nullptr);
    for (size_t i = 0; i < fresh.size(); ++i) {
      ahead.Next(k == 0 && i + kAhead < fresh.size() ? fresh[i + kAhead] : nullptr);
      ASSERT_EQ(c->AddObject(fresh[i], 1), 1);
    }
  }
  EXPECT_EQ(TreeShapes(*cell_), TreeShapes(plain));
  EXPECT_EQ(cell_->GetBox(), plain.GetBox());
  // The bounds the attaches left decide the cell box once the objects along its sides are gone.
  for (CCell* c : cells) {
    const Rect box = c->GetBox();
    for (int32_t id = 0; id < c->GetObjectSlots(); ++id) {
      const CObj* o = c->GetObjectAt(id);
      if (!o) continue;
      const Rect& b = o->GetBox();
      if (b.left == box.left || b.bottom == box.bottom || b.right == box.right || b.top == box.top) {
        const Rect gone = b;
        delete c->DetachObject(id);
        c->UpdateBox(nullptr, &gone);
      }
    }
  }
  EXPECT_EQ(cell_->GetBox(), plain.GetBox());
  // Trees deleted under a run with descents pending: the run forgets them.
  {
    CCell::CAttachAhead ahead(cell_);
    for (int32_t id = 0; id < 2 * int32_t(kAhead); ++id) ahead.Next(cell_->GetObjectAt(id));
    cell_->DeleteTrees();
    for (int32_t id = 0; id < int32_t(kAhead); ++id) ahead.Next(nullptr);
    CBox* late = Box({10, 10, 20, 20});
    late->SetId(cell_->GetObjectSlots());
    EXPECT_EQ(cell_->AttachObject(cell_->GetObjectSlots(), late), 1);
    EXPECT_EQ(cell_->GetLayerTree(0)->GetCount(), 1);
  }
  plain.FreeObjects();
}

TEST_F(CellTest, FolderNamesCountPastNine) {
  EXPECT_EQ(cell_->GetFolder(), "INV._00");
  for (int i = 1; i <= 9; ++i) platform::CreateFolder(TempPath("INV._0" + std::to_string(i)));
  EXPECT_EQ(cell_->MakeFolderName(), "INV._10");
}

TEST_F(CellTest, LocksCountAndAForeignHolderMakesTheCellReadOnly) {
  const std::string lock = cell_->GetFolderPath() + "/layout.lck";
  EXPECT_EQ(cell_->Lock(), 1);
  EXPECT_EQ(cell_->Lock(), 1);
  EXPECT_EQ(cell_->GetLockCount(), 2);
  cell_->Unlock();
  EXPECT_TRUE(platform::CLockFile::IsHeld(lock));
  cell_->Unlock();
  EXPECT_FALSE(platform::FileExists(lock));

  platform::CLockFile other;
  ASSERT_EQ(other.TryLock(lock), platform::LockResult::kLocked);
  platform::testing::LogCapture log;
  EXPECT_EQ(cell_->Lock(), 0);
  EXPECT_TRUE(log.Contains("A different process is using this cell.\nMarking cell 'INV' as read-only."));
  EXPECT_TRUE(cell_->IsReadOnly());
  EXPECT_EQ(cell_->SetReadOnly(0, 0), 0);
  EXPECT_EQ(cell_->SetReadOnly(1, 0), 0);
}

TEST_F(CellTest, ModifiedCellCannotBecomeReadOnly) {
  cell_->SetModified(1);
  EXPECT_TRUE(cell_->HasFlags(kCellModified));
  platform::testing::LogCapture log;
  EXPECT_EQ(cell_->SetReadOnly(1, 0), 0);
  EXPECT_TRUE(log.Contains("ERROR>  Cell must be saved."));
  cell_->SetModified(0);
  EXPECT_EQ(cell_->SetReadOnly(1, 0), 1);
  EXPECT_TRUE(cell_->HasFlags(kCellReadOnly));
}

TEST_F(CellTest, JournalIdsMapOrPassThrough) {
  cell_->SetIdMapping(7, 2);
  EXPECT_EQ(cell_->MapJournalId(7), 2);
  EXPECT_EQ(cell_->MapJournalId(8), 8);
}

TEST_F(CellTest, RealTimeShapesAreNamedByTheirWayDown) {
  auto* leaf = new CCell();
  leaf->SetName("leaf");
  leaf->SetProject(&project_);
  project_.AddCell(leaf);
  // Ids are slots: free the slots below the ids the names should carry.
  auto skip_to = [](CCell* c, int id) {
    while (c->GetNextObjectId() < id) {
      c->AddObject(new CBox(Rect{0, 0, 1, 1}), 0);
      delete c->DetachObject(c->GetNextObjectId() - 1);
    }
  };
  skip_to(leaf, 7);
  leaf->AddObject(new CBox(Rect{0, 0, 10, 10}), 1);
  auto* arr = new CInstance();
  arr->SetKind(kKindInstance);
  arr->SetCellName("leaf");
  arr->SetTransform(new CTransform());
  arr->SetColumns(3);
  arr->SetRows(2);
  arr->SetColumnSpacing(100);
  arr->SetRowSpacing(100);
  skip_to(cell_, 12);
  cell_->AddObject(arr, 1);
  std::vector<CRtDrcShape> shapes;
  CRtDrcScope scope;
  scope.depth = 1;
  cell_->CollectRtDrcShapes({-1000, -1000, 1000, 1000}, CTransform(), scope, "", 0, &shapes);
  std::vector<std::string> names;
  for (const auto& s : shapes) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"_12[0][0]_7", "_12[0][1]_7", "_12[0][2]_7", "_12[1][0]_7", "_12[1][1]_7", "_12[1][2]_7"}));
  ASSERT_EQ(shapes[5].points.size(), 5u);
  EXPECT_EQ(shapes[5].points[0], (Point{200, 100}));
  shapes.clear();
  scope.depth = 0;
  cell_->CollectRtDrcShapes({-1000, -1000, 1000, 1000}, CTransform(), scope, "", 0, &shapes);
  EXPECT_TRUE(shapes.empty());
  // An instance on an open edit-in-place path is expanded at any depth; only elements reaching the
  // rectangle are collected.
  const std::vector<std::vector<int32_t>> paths{{12}};
  scope.edit_paths = &paths;
  cell_->CollectRtDrcShapes({-5, -5, 50, 150}, CTransform(), scope, "", 0, &shapes);
  names.clear();
  for (const auto& s : shapes) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"_12[0][0]_7", "_12[1][0]_7"}));
}

TEST_F(CellTest, StateChangesReachTheCellEvents) {
  struct Counter : CCellEvents {
    int flags = 0, modified = 0;
    void CellFlagsChanged(CCell*) override { ++flags; }
    void CellModifiedChanged(CCell*) override { ++modified; }
  } counter;
  CCellEvents* previous = SetCellEvents(&counter);
  cell_->SetFlags(kCellOpen);
  cell_->SetFlags(kCellOpen);  // no change, no report
  cell_->SetModified(1);
  cell_->SetModified(1);
  cell_->ClearFlags(kCellOpen);
  SetCellEvents(previous);
  EXPECT_EQ(counter.flags, 3);
  EXPECT_EQ(counter.modified, 1);
  EXPECT_TRUE(cell_->HasFlags(kCellModified));
}

}  // namespace
