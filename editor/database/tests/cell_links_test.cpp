// Hierarchy links of cells and of the project, on cells held in memory.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <unordered_set>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_graph.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/tests/db_fakes.h"

namespace {

class CellLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetCurrentProject(&project_);
    previous_pane_ = SetDbProjectPane(&pane_);
    previous_shell_ = SetDbShell(&shell_);
  }
  void TearDown() override {
    SetDbShell(previous_shell_);
    SetDbProjectPane(previous_pane_);
    SetCurrentProject(previous_);
  }
  CCell* Cell(const std::string& name) {
    if (CCell* c = project_.FindCell(name, kFindAny)) return c;
    auto* c = new CCell();
    c->SetName(name);
    c->SetProject(&project_);
    c->SetFlags(kCellLoaded);
    project_.AddCell(c);
    project_.AddTopCell(c);
    return c;
  }
  // "A:B,C B:C" links A to B and C, B to C (no instances).
  void Links(const std::string& spec) {
    size_t at = 0;
    while (at < spec.size()) {
      size_t end = spec.find(' ', at);
      if (end == std::string::npos) end = spec.size();
      const std::string item = spec.substr(at, end - at);
      const size_t colon = item.find(':');
      CCell* parent = Cell(item.substr(0, colon));
      size_t c = colon + 1;
      while (c < item.size()) {
        size_t comma = item.find(',', c);
        if (comma == std::string::npos) comma = item.size();
        CCell* child = Cell(item.substr(c, comma - c));
        parent->Children().Add(child);
        child->Parents().Add(parent);
        project_.RemoveTopCell(child);
        c = comma + 1;
      }
      at = end + 1;
    }
  }
  CInstance* Place(CCell* in, const std::string& name) {
    auto* i = new CInstance();
    i->SetKind(kKindInstance);
    i->SetCellName(name);
    i->SetTransform(new CTransform());
    i->RecalcBox();
    EXPECT_TRUE(in->AddObject(i, 1));
    return i;
  }
  static std::string Names(const CItemArray<CCell*>& list) {
    std::string s;
    for (CCell* c : list)
      if (c) s += (s.empty() ? "" : " ") + c->GetName();
    return s;
  }
  // Links both ways, each child once, top cells exactly the plain cells without parents, one plain cell
  // per name.
  void CheckInvariants() {
    std::set<std::string> plain_names;
    std::set<CCell*> tops(project_.TopCells().begin(), project_.TopCells().end());
    EXPECT_EQ(tops.size(), size_t(project_.TopCells().GetSize()));
    for (CCell* c : project_.Cells()) {
      std::set<CCell*> once;
      bool parents = false;
      for (CCell* child : c->Children()) {
        if (!child) continue;
        EXPECT_TRUE(once.insert(child).second) << c->GetName();
        EXPECT_GE(child->Parents().Find(c), 0) << c->GetName() << "/" << child->GetName();
      }
      for (CCell* p : c->Parents()) {
        if (!p) continue;
        parents = true;
        EXPECT_GE(p->Children().Find(c), 0) << p->GetName() << "/" << c->GetName();
      }
      EXPECT_EQ(tops.count(c) != 0, c->IsPlainCell() && !parents) << c->GetName();
      if (c->IsPlainCell()) {
        EXPECT_TRUE(plain_names.insert(c->GetName()).second);
      }
    }
  }

  CProject project_;
  CProject* previous_ = nullptr;
  RecordingPane pane_;
  CDbProjectPane* previous_pane_ = nullptr;
  RecordingShell shell_;
  CDbShell* previous_shell_ = nullptr;
};

TEST_F(CellLinksTest, LevelsContainmentDetachingAndTheGraphNodes) {
  Links("D:A,B A:C B:C C:E");
  CheckInvariants();
  EXPECT_EQ(Cell("E")->ComputeLevel(), 0);
  EXPECT_EQ(Cell("C")->ComputeLevel(), 1);
  EXPECT_EQ(Cell("D")->ComputeLevel(), 3);
  EXPECT_EQ(Cell("A")->GetLevel(), 2);
  EXPECT_TRUE(Cell("D")->References(Cell("E")));
  EXPECT_FALSE(Cell("D")->References(Cell("D")));
  EXPECT_FALSE(Cell("C")->References(nullptr));
  // Diamond: C's ancestors with D after both A and B.
  CItemArray<CCell*> up;
  Cell("C")->CollectAncestors(&up);
  const std::string order = Names(up);
  EXPECT_EQ(order.size(), 5u);
  EXPECT_EQ(order.back(), 'D');
  EXPECT_TRUE(Cell("C")->AddDependent(Cell("V"), 0, nullptr, 0));
  EXPECT_TRUE(Cell("C")->AddDependent(Cell("V"), 0, nullptr, 0));
  EXPECT_EQ(Names(Cell("E")->Dependents()), "V");
  Cell("D")->AddDependent(Cell("W"), 5, nullptr, 0);
  EXPECT_EQ(Names(Cell("E")->Dependents()), "V W");
  Cell("D")->RemoveDependent(Cell("W"));
  EXPECT_EQ(Names(Cell("E")->Dependents()), "V");
  Cell("D")->SetTreeMark(7);
  EXPECT_EQ(Cell("E")->GetTreeMark(), 7);
  EXPECT_EQ(Cell("V")->GetTreeMark(), 0);
  // Detaching keeps the slots as nulls; no former child lists the cell.
  EXPECT_EQ(Cell("D")->DetachFromChildren(), 1);
  EXPECT_EQ(Cell("D")->Children().GetSize(), 2);
  EXPECT_EQ(Names(Cell("D")->Children()), "");
  EXPECT_EQ(Cell("A")->Parents().Find(Cell("D")), -1);

  CCellGraphNode a(Cell("A")), b(Cell("B")), c(Cell("C"));
  a.Children().Add(&b);
  b.Children().Add(&c);
  EXPECT_TRUE(a.Reaches(Cell("C")));
  EXPECT_FALSE(b.Reaches(Cell("A")));
  EXPECT_EQ(a.RemoveChild(&c), 0);
  EXPECT_EQ(a.Children().GetSize(), 1);
  EXPECT_EQ(a.RemoveChild(&b), 1);
}

TEST_F(CellLinksTest, WalksFinishOnLongChainsSharedSubCellsAndCycles) {
  // A chain of 10,000 cells.
  std::vector<std::unique_ptr<CCell>> owned;
  std::vector<CCell*> chain;
  for (int i = 0; i < 10000; ++i) {
    owned.push_back(std::make_unique<CCell>());
    owned.back()->SetName("c" + std::to_string(i));
    chain.push_back(owned.back().get());
  }
  for (int i = 0; i + 1 < 10000; ++i) {
    chain[size_t(i)]->Children().Add(chain[size_t(i) + 1]);
    chain[size_t(i) + 1]->Parents().Add(chain[size_t(i)]);
  }
  EXPECT_EQ(chain[0]->ComputeLevel(), 9999);
  EXPECT_TRUE(chain[0]->References(chain.back()));
  CItemArray<CCell*> up;
  chain.back()->CollectAncestors(&up);
  ASSERT_EQ(up.GetSize(), 9999);
  EXPECT_EQ(up[0], chain[9998]);
  EXPECT_EQ(up[9998], chain[0]);
  chain[0]->AddDependent(Cell("view"), 20000, nullptr, 0);
  EXPECT_EQ(Names(chain.back()->Dependents()), "view");
  chain[0]->RemoveDependent(Cell("view"));
  EXPECT_EQ(chain.back()->Dependents().GetSize(), 0);

  // 40 levels of two cells, each placing both cells below: 2^40 paths, each cell visited once.
  std::vector<std::array<CCell*, 2>> levels;
  for (int l = 0; l < 40; ++l) levels.push_back({Cell("L" + std::to_string(l) + "a"), Cell("L" + std::to_string(l) + "b")});
  for (int l = 0; l + 1 < 40; ++l)
    for (CCell* p : levels[size_t(l)])
      for (CCell* c : levels[size_t(l) + 1]) {
        p->Children().Add(c);
        c->Parents().Add(p);
      }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(levels[0][0]->ComputeLevel(), 39);
  EXPECT_FALSE(levels[5][0]->References(levels[0][1]));
  CItemArray<CCell*> above;
  levels[39][1]->CollectAncestors(&above);
  EXPECT_EQ(above.GetSize(), 78);
  levels[0][0]->AddDependent(Cell("v2"), 40, nullptr, 0);
  EXPECT_EQ(levels[39][0]->Dependents().GetSize(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // A cycle: every walk ends, levels stay finite, ancestors are listed once each.
  Links("X:Y Y:Z Z:X");
  EXPECT_GE(Cell("X")->ComputeLevel(), 0);
  EXPECT_LE(Cell("X")->GetLevel(), 3);
  EXPECT_TRUE(Cell("X")->References(Cell("X")));
  CItemArray<CCell*> around;
  Cell("X")->CollectAncestors(&around);
  EXPECT_EQ(Names(around), "Z Y");  // each once; X is where the walk starts
  EXPECT_EQ(Cell("X")->CheckNoCycle(), 1);  // nothing saved yet
  Cell("X")->SnapshotChildren();
  EXPECT_EQ(Cell("X")->CheckNoCycle(), 0);
}

TEST_F(CellLinksTest, BoxesFollowAChangedChildOnlyAsFarAsTheyChange) {
  CCell* leaf = Cell("leaf");
  auto* b = new CBox(Rect{0, 0, 10, 10});
  b->SetKind(kKindBox);
  leaf->AddObject(b, 1);
  CCell* mid = Cell("mid");
  CInstance* in_mid = Place(mid, "leaf");
  mid->SetObjectSelected(in_mid, 1, nullptr);
  mid->RecomputeBox();
  CCell* top = Cell("top");
  Place(top, "mid");
  auto* big = new CBox(Rect{-100, -100, 100, 100});
  big->SetKind(kKindBox);
  top->AddObject(big, 1);
  top->RecomputeBox();
  Links("top:mid mid:leaf");
  top->SetFlags(kCellOpen);
  top->AddDependent(top, 1, nullptr, 0);  // the open top cell draws two levels down

  // Unchanged: no box moves.
  EXPECT_EQ(mid->ReloadInstances(), 0);
  leaf->SetBox({0, 0, 40, 10});
  EXPECT_EQ(mid->ReloadInstances(), 1);
  EXPECT_EQ(mid->GetBox(), (Rect{0, 0, 40, 10}));
  EXPECT_EQ(mid->ReloadInstances(), 0);
  EXPECT_EQ(mid->Selection().GetSize(), 1);  // the selected instance is in the selection once
  EXPECT_TRUE(mid->Selection().Contains(in_mid));
  // The leaf grows again: mid follows; top's box holds it already, so the climb stops there.
  leaf->SetBox({0, 0, 80, 10});
  leaf->RefreshDependents();
  EXPECT_EQ(mid->GetBox(), (Rect{0, 0, 80, 10}));
  EXPECT_EQ(top->GetBox(), (Rect{-100, -100, 100, 100}));
  EXPECT_TRUE(top->GetChangedMark());
  EXPECT_EQ(shell_.dropped, (std::vector<std::string>{"top:mid"}));
  EXPECT_FALSE(mid->GetRefreshMark() || top->GetRefreshMark());
}

TEST_F(CellLinksTest, SavedChildrenComeBackAndShadowsTakeOverReferences) {
  Links("A:B");
  CCell* a = Cell("A");
  a->SnapshotChildren();
  // A is edited to place C instead of B: B becomes a top cell.
  Place(a, "C");
  Cell("C");
  ASSERT_TRUE(project_.RelinkChildren(a));
  EXPECT_EQ(Names(a->Children()), "C");
  EXPECT_GE(project_.TopCells().Find(Cell("B")), 0);
  CheckInvariants();
  pane_.calls.clear();
  pane_.batches = 0;
  ASSERT_TRUE(a->RestoreSavedChildren());
  EXPECT_EQ(Names(a->Children()), "B");
  EXPECT_EQ(project_.TopCells().Find(Cell("B")), -1);
  EXPECT_GE(project_.TopCells().Find(Cell("C")), 0);
  EXPECT_EQ(pane_.batches, 1);
  EXPECT_EQ(pane_.calls, (std::vector<std::string>{"remove children A", "add child -/C", "remove child -/B",
                                                   "add child A/B"}));
  CheckInvariants();
  // RelinkReferences: N takes B's place under A, in B's slot.
  CCell* n = Cell("N");
  EXPECT_EQ(n->RelinkReferences(Cell("B"), 1, 1), 1);
  EXPECT_EQ(Names(a->Children()), "N");
  EXPECT_EQ(Names(n->Parents()), "A");
  EXPECT_EQ(Cell("B")->Parents().GetSize(), 0);
  EXPECT_EQ(n->RelinkReferences(nullptr, 0, 0), 0);
}

TEST_F(CellLinksTest, ProjectOperationsKeepLinksTopCellsAndThePaneInStep) {
  CCell* top = Cell("top");
  CInstance* first = Place(top, "sub");
  CInstance* second = Place(top, "sub");
  Place(top, "ghost");
  Cell("sub");
  // RelinkChildren makes one placeholder for the missing cell and links each name once.
  ASSERT_TRUE(project_.RelinkChildren(top));
  EXPECT_EQ(Names(top->Children()), "sub ghost");
  CCell* ghost = project_.FindCell("ghost", kFindPlaceholder);
  ASSERT_TRUE(ghost);
  CheckInvariants();
  // PruneReferences: one of two instances left keeps the link, none drops it.
  delete top->DetachObject(first->GetId());
  ASSERT_TRUE(project_.PruneReferences(top));
  EXPECT_EQ(Names(top->Children()), "sub ghost");
  delete top->DetachObject(second->GetId());
  ASSERT_TRUE(project_.PruneReferences(top));
  EXPECT_EQ(Names(top->Children()), "ghost");
  int tops = 0;
  for (CCell* c : project_.TopCells()) tops += c == Cell("sub");
  EXPECT_EQ(tops, 1);
  CheckInvariants();
  // LinkInstances adds no link for a missing cell, one for a present cell.
  CObjArray fresh;
  fresh.Add(Place(top, "nowhere"));
  fresh.Add(Place(top, "sub"));
  ASSERT_TRUE(project_.LinkInstances(top, fresh));
  EXPECT_EQ(Names(top->Children()), "ghost sub");
  EXPECT_EQ(project_.FindCell("nowhere", kFindAny), nullptr);
  CheckInvariants();
  // InsertCell: a new cell of the placeholder's name takes its parents; the placeholder goes.
  auto* real = new CCell();
  real->SetName("ghost");
  real->SetProject(&project_);
  project_.AddCell(real);
  ASSERT_TRUE(project_.InsertCell(real, nullptr));
  EXPECT_EQ(project_.FindCell("ghost", kFindPlaceholder), nullptr);
  EXPECT_EQ(Names(top->Children()), "ghost sub");
  EXPECT_EQ(Names(real->Parents()), "top");
  CheckInvariants();
  // ReplaceReferences: sub loses its last parent and becomes a top cell once.
  CCell* other = Cell("other");
  CItemArray<CCell*> list;
  list.Add(top);
  ASSERT_TRUE(project_.ReplaceReferences(list, Cell("sub"), other));
  EXPECT_EQ(Names(top->Children()), "ghost other");
  CheckInvariants();
  // RebuildTopCells deletes placeholders without parents.
  Place(Cell("other"), "lost");
  project_.RelinkChildren(Cell("other"));
  project_.PruneReferences(Cell("other"));
  EXPECT_TRUE(project_.RebuildTopCells(nullptr));
  CheckInvariants();
}

TEST_F(CellLinksTest, WhatIfReplacementRefusesCycles) {
  Links("T:old,M M:old N:T");
  CItemArray<CCell*> list;
  list.Add(Cell("T"));
  list.Add(Cell("N"));  // does not place old directly: dropped
  list.Add(Cell("M"));
  // Replacing old by N in T: N contains T, a cycle.
  EXPECT_FALSE(project_.CanReplaceInstances(&list, Cell("old"), Cell("N")));
  EXPECT_EQ(Names(list), "T M");
  CItemArray<CCell*> again;
  again.Add(Cell("M"));
  EXPECT_TRUE(project_.CanReplaceInstances(&again, Cell("old"), Cell("fresh")));
  EXPECT_EQ(Names(again), "M");
  // The real links were not touched.
  EXPECT_EQ(Names(Cell("T")->Children()), "old M");
}

}  // namespace
