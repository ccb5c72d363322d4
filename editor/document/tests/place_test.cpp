/*
 * Drives the cell document through its placing calls for paths, labels and instances, then checks
 * what landed in the cell, the selection, the undo chain, the log and the recorded repaints. The
 * tests build on a fixture whose doc_ edits top_; one derived fixture gives the frame a font,
 * another builds a small cell tree with a second document open on A. Where a placement is refused,
 * the tests expect false and, in the main cases, unchanged contents. The last tests change the
 * hierarchy between an edit and its undo or redo.
 */
#include <gtest/gtest.h>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/document/tests/doc_fixture.h"
#include "editor/technology/vector_font.h"

namespace {

using platform::testing::LogCapture;

// Goes by slots, not by the object count, because a slot can be null; such slots are skipped.
int CountKind(const CCell& cell, int kind) {
  int n = 0;
  for (int i = 0; i < cell.GetObjectSlots(); ++i)
    if (const CObj* o = cell.GetObjectAt(i); o && o->GetKind() == kind) ++n;
  return n;
}

TEST_F(DocTest, PathTakesLayerDefaultsUnderTheCommandSettings) {
  LayerDef& def = frame_->layers.Def(3);
  def.path_width = 2000;
  def.path_type = 2;
  def.datatype = 7;
  struct Case {
    int mode;
    int32_t width;
    int type;
    int32_t ext1, ext2;
    int32_t want_width;
    int want_type;
    std::pair<int32_t, int32_t> want_ext;
  };
  // Mode 0 takes width and type from the layer, mode 1 takes only the width from the command, and
  // mode 2 takes both. Mode 4 also brings in the extensions. The last row repeats mode 0 with type
  // 4 and extensions 100 and 200 set: the layer's type 2 wins and the extensions come out as 0, so
  // leftover command settings must not leak through.
  const Case cases[] = {
      {0, 500, 1, 0, 0, 2000, 2, {0, 0}},
      {1, 500, 1, 0, 0, 500, 2, {0, 0}},
      {2, 500, 1, 0, 0, 500, 1, {0, 0}},
      {4, 500, 4, 100, 200, 500, 4, {100, 200}},
      {0, 500, 4, 100, 200, 2000, 2, {0, 0}},
  };
  const Point centre[] = {{0, 0}, {10000, 0}};
  for (const Case& c : cases) {
    frame_->path_overrides = CPathOverrides{c.mode, c.width, c.type, c.ext1, c.ext2};
    ASSERT_TRUE(doc_->Path(3, centre, 2)) << c.mode;
    // Ids are handed out in order, so the next id less one is the path just added.
    const auto* path = dynamic_cast<const CPath*>(top_->GetObjectAt(top_->GetNextObjectId() - 1));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetWidth(), c.want_width) << c.mode;
    EXPECT_EQ(path->GetPathType(), c.want_type) << c.mode;
    ASSERT_TRUE(path->GetExtensions().has_value());
    EXPECT_EQ(*path->GetExtensions(), c.want_ext) << c.mode;
    EXPECT_EQ(path->GetDatatype(), 7);
    EXPECT_EQ(path->GetSelected(), 1);
    // Stays 1 on every pass: each new path replaces the previous selection instead of joining it.
    EXPECT_EQ(top_->Selection().GetSize(), 1);
  }
}

TEST_F(DocTest, PathCleaningAndRefusal) {
  // The repeated first point is dropped, so three points give two vertices.
  const Point three[] = {{0, 0}, {0, 0}, {5000, 0}};
  ASSERT_TRUE(doc_->Path(1, three, 3));
  const auto* path = dynamic_cast<const CPath*>(top_->GetObjectAt(0));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->GetVertexCount(), 2);
  EXPECT_EQ(frame_->check_areas.back(), path->GetBox());

  // Here dropping the repeat leaves a single point and thus no length. The call is refused before
  // any object or undo step is made.
  const Point same[] = {{0, 0}, {0, 0}};
  const int steps = top_->GetUndoChain()->GetStepCount();
  LogCapture log;
  EXPECT_FALSE(doc_->Path(1, same, 2));
  EXPECT_TRUE(log.Contains("Warning>  Length of path must be more than zero.\r\n"));
  EXPECT_EQ(top_->CountObjects(), 1);
  EXPECT_EQ(top_->GetUndoChain()->GetStepCount(), steps);
  EXPECT_EQ(top_->Selection().GetSize(), 0);  // the previous selection stays cleared
  // Fewer than two points and a null array are refused as well.
  EXPECT_FALSE(doc_->Path(1, same, 1));
  EXPECT_FALSE(doc_->Path(1, nullptr, 2));
}

class LabelTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_EQ(font_.LoadDefault(TempPath("no-font-here")), 1);
    // The frame keeps a plain pointer, so the font is a fixture member that lasts through the test
    // body.
    frame_->font = &font_;
  }
  CVectorFont font_;
};

TEST_F(LabelTest, PlainLabelCarriesItsPlacement) {
  frame_->layers.SetDatatype(2, 5);
  const size_t checks = frame_->check_areas.size();
  // The two fives checked below have separate sources: the justification is the 4 + 1 passed here,
  // the datatype is the one set for layer 2 above.
  ASSERT_TRUE(doc_->Label("VDD", 2, {1000, 2000}, 90, 4 + 1, 2.5, kLabelText, 1));
  const auto* label = dynamic_cast<const CText*>(top_->GetObjectAt(0));
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->GetText(), "VDD");
  EXPECT_EQ(label->GetOrigin(), (Point{1000, 2000}));
  EXPECT_EQ(label->GetJustification(), 5);
  EXPECT_EQ(label->GetDatatype(), 5);
  ASSERT_NE(label->GetPlacement(), nullptr);
  // 1 means not mirrored; a mirrored placement reads -1, as the instance record test shows.
  EXPECT_EQ(label->GetPlacement()->GetReflection(), 1);
  EXPECT_DOUBLE_EQ(label->GetPlacement()->GetMagnification(), 2.5);
  EXPECT_DOUBLE_EQ(label->GetPlacement()->GetAngle(), 90);
  EXPECT_EQ(frame_->check_areas.size(), checks);  // a plain label is no layer geometry
  EXPECT_FALSE(doc_->Label("", 2, {0, 0}, 0, 0, 1, kLabelText, 1));
}

TEST_F(LabelTest, StrokeLabelsAreOneStepOfLayerGeometry) {
  struct Case {
    int type;
    int kind;
  };
  // Both kinds run in the same cell, so each pass has to end with the cell empty or the counts of
  // the next would be off.
  for (const Case c : {Case{kLabelPath, kKindPath}, Case{kLabelPolygon, kKindBoundary}}) {
    const size_t checks = frame_->check_areas.size();
    ASSERT_TRUE(doc_->Label("AB", 1, {0, 0}, 0, 0, 1, c.type, 0.2)) << c.type;
    const int made = top_->CountObjects();
    EXPECT_GT(CountKind(*top_, c.kind), 2) << c.type;
    EXPECT_EQ(CountKind(*top_, kKindText), 0);
    // Polygon labels must leave only outlines, with no helper paths behind.
    if (c.type == kLabelPolygon) {
      EXPECT_EQ(CountKind(*top_, kKindPath), 0);
    }
    EXPECT_EQ(top_->Selection().GetSize(), made);
    // However many strokes are made, they are reported as one area to check.
    EXPECT_EQ(frame_->check_areas.size(), checks + 1) << c.type;
    for (int i = 0; i < top_->GetObjectSlots(); ++i) {
      if (const auto* p = dynamic_cast<const CPath*>(top_->GetObjectAt(i))) {
        // The stroke width 0.2 is in microns, and 1000 units make a micron: 0.2 * 1000 = 200.
        EXPECT_EQ(p->GetWidth(), 200);
      }
    }
    // A single undo removes every stroke, and the box falls back to all zeros.
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(top_->CountObjects(), 0) << c.type;
    EXPECT_EQ(top_->GetBox(), (Rect{0, 0, 0, 0}));
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(top_->CountObjects(), made);
    // Takes the redone strokes out again for the next pass and for the blank label after the loop.
    ASSERT_EQ(doc_->Undo(), 1);
  }
  // A text the font draws nothing for: true, nothing added, no step.
  const int steps = top_->GetUndoChain()->GetStepCount();
  EXPECT_TRUE(doc_->Label("   ", 1, {0, 0}, 0, 0, 1, kLabelPath, 0.2));
  EXPECT_EQ(top_->CountObjects(), 0);
  EXPECT_EQ(top_->GetUndoChain()->GetStepCount(), steps);
}

// TOP holds A, A holds B; C is unrelated. The document edits A.
class HierarchyTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    a_ = AddCell("A");
    b_ = AddCell("B");
    c_ = AddCell("C");
    Fill(b_, Rect{1000, 1000, 5000, 5000});
    Fill(c_, Rect{0, 0, 10000, 20000});
    // doc_ edits TOP, so this puts A into TOP; the document opened on A next puts B into A.
    ASSERT_TRUE(doc_->Instance(Record("A")));
    doc_a_ = frame_->OpenCellWindow(a_);
    ASSERT_NE(doc_a_, nullptr);
    ASSERT_TRUE(doc_a_->Instance(Record("B")));
  }
  static CInstanceRecord Record(const std::string& cell) {
    CInstanceRecord r;
    r.cell = cell;
    return r;
  }
  // Adds a box directly to the cell without going through a document. The cell holds the box
  // afterwards, so nothing here deletes it. The function has to return void because ASSERT_TRUE
  // returns from it without a value.
  void Fill(CCell* cell, const Rect& r) {
    auto* box = new CBox(r);
    box->SetKind(kKindBox);
    box->SetLayer(1);
    ASSERT_TRUE(cell->AddObject(box, 1));
  }
  CCell *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
  CCellDoc* doc_a_ = nullptr;
};

TEST_F(HierarchyTest, PlacementAllowedOnlyBelowAndBeside) {
  // Find gives an index, or a negative number when the cell is absent. Both directions of the link
  // are checked, downward for TOP and upward for B.
  EXPECT_GE(top_->Children().Find(a_), 0);
  EXPECT_GE(b_->Parents().Find(a_), 0);
  struct Case {
    const char* name;
    bool allowed;
  };
  // B is allowed although A already holds it, since repeating a child makes no cycle. The
  // lower-case name is refused because cell names are matched by case.
  const Case cases[] = {{"A", false}, {"TOP", false}, {"B", true}, {"C", true}, {"NONE", false}, {"a", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(doc_a_->IsPlacementAllowed(c.name), c.allowed) << c.name;
    // These two names are refused for want of a cell, not because of a cycle, so the second check
    // does not apply.
    if (std::string(c.name) == "NONE" || std::string(c.name) == "a") continue;
    EXPECT_EQ(doc_a_->IsSelfOrParentReference(c.name), !c.allowed) << c.name;
  }
  // The grandparent seen from B.
  CCellDoc* doc_b = frame_->OpenCellWindow(b_);
  ASSERT_NE(doc_b, nullptr);
  // TOP is only reached through A, so the check has to follow parents all the way up.
  EXPECT_FALSE(doc_b->IsPlacementAllowed("TOP"));
  EXPECT_FALSE(doc_b->IsPlacementAllowed("A"));
  EXPECT_TRUE(doc_b->IsPlacementAllowed("C"));
}

TEST_F(HierarchyTest, InstanceRefusesCyclesAndArraysOffThePlane) {
  struct Case {
    const char* name;
    int columns;
    double pitch;
    const char* message;
  };
  // C could be placed in A, so only the array size can refuse it: a pitch of 10000 microns is
  // 10,000,000 units, and 200,000 columns of that span about 2 * 10^12, far beyond a 32-bit
  // coordinate.
  const Case cases[] = {
      {"A", 1, 0, "ERROR>  Instance Create Failed. Self Reference or Parents Reference are not permitted\r\n"},
      {"TOP", 1, 0, "ERROR>  Instance Create Failed. Self Reference or Parents Reference are not permitted\r\n"},
      {"C", 200000, 10000, "ERROR>  The instance array exceeds the layout area.\r\n"},
  };
  for (const Case& c : cases) {
    // Gives each pass a selected object, so that a lost selection would show in the dump.
    ASSERT_TRUE(doc_a_->Rectangle(1, {0, 0}, {10, 10}));
    const std::string before = DumpCell(*a_);
    CInstanceRecord r = Record(c.name);
    r.columns = c.columns;
    r.column_pitch = c.pitch;
    LogCapture log;
    EXPECT_FALSE(doc_a_->Instance(r)) << c.name;
    EXPECT_TRUE(log.Contains(c.message)) << c.name;
    EXPECT_EQ(DumpCell(*a_), before) << c.name;  // nothing added, the selection kept
  }
}

TEST_F(HierarchyTest, InstanceRecordAndRedrawArea) {
  View().ppu = 1;
  View().width = View().height = 1000000;
  View().scroll_y = 100000;
  CInstanceRecord r = Record("C");
  r.reflect = 1;
  r.columns = 2;
  r.rows = 3;
  r.column_pitch = 15;
  r.row_pitch = 25;
  r.rotation = 90;
  ASSERT_TRUE(doc_a_->Instance(r));
  const auto* instance = dynamic_cast<const CInstance*>(a_->GetObjectAt(a_->GetNextObjectId() - 1));
  ASSERT_NE(instance, nullptr);
  // A reflect flag of 1 in the record is stored as the factor -1.
  EXPECT_EQ(instance->GetTransform()->GetReflection(), -1);
  // Pitches are given in microns and stored in units, 15 becoming 15000.
  EXPECT_EQ(instance->GetColumnSpacing(), 15000);
  EXPECT_EQ(instance->GetRowSpacing(), 25000);
  EXPECT_EQ(instance->GetLayer(), 0);
  EXPECT_GE(a_->Children().Find(c_), 0);

  // B's box is (1000,1000)-(5000,5000): the origin marker at (0,0) widens the repaint.
  CCellDoc* doc_c = frame_->OpenCellWindow(c_);
  CRecordingDocView& view = *frame_->ViewOf(doc_c);
  view.ppu = 1;
  view.width = view.height = 1000000;
  view.scroll_y = 100000;
  // Drops earlier repaints so that the last entry must come from the placement below.
  view.invalidated.clear();
  ASSERT_TRUE(doc_c->Instance(Record("B")));
  ASSERT_FALSE(view.invalidated.empty());
  // Pixels: x - 5 .. x + 5, y flipped against the scroll.
  EXPECT_EQ(view.invalidated.back(), (Rect{0, 100000 - 5000 - 5, 5005, 100000 + 50 + 5}));
}

// A ladder of diamonds: every cell has two parents that share both of theirs. Walking each way again
// would take 2^40 steps.
TEST_F(DocTest, CollectCellAndParentsVisitsEachCellOnce) {
  std::vector<CCell*> level{top_};
  for (int i = 0; i < 40; ++i) {
    CCell* left = AddCell("L" + std::to_string(i));
    CCell* right = AddCell("R" + std::to_string(i));
    CCell* join = AddCell("J" + std::to_string(i));
    for (CCell* side : {left, right}) {
      // Only parent links are set up, as the walk goes upward.
      side->Parents().Add(level.back());
      join->Parents().Add(side);
    }
    level.push_back(join);
  }
  level.back()->Parents().Add(level.back());  // a damaged file's loop
  std::unordered_set<std::string> names;
  CCellDoc::CollectCellAndParents(&names, level.back());
  // TOP plus three cells for each of 40 rungs makes 121 names.
  EXPECT_EQ(names.size(), 1u + 40 * 3);
  // A null set must be tolerated; the call only has to return.
  CCellDoc::CollectCellAndParents(nullptr, top_);
}

}  // namespace

namespace {

// Undo takes A's instance of C out; C then places A; redoing the instance would make A hold itself.
TEST_F(HierarchyTest, RedoThatWouldMakeACycleIsRefused) {
  ASSERT_TRUE(doc_a_->Instance(Record("C")));
  ASSERT_EQ(doc_a_->Undo(), 1);
  // Undo has to drop the child link along with the instance, or C could not place A below.
  EXPECT_LT(a_->Children().Find(c_), 0);
  CCellDoc* doc_c = frame_->OpenCellWindow(c_);
  ASSERT_NE(doc_c, nullptr);
  ASSERT_TRUE(doc_c->Instance(Record("A")));
  const std::string before = DumpCell(*a_, false);
  platform::testing::LogCapture log;
  doc_a_->Redo();
  EXPECT_TRUE(log.Contains("The cell 'C' cannot be created because of the hierarchical problem.\r\n"));
  EXPECT_EQ(DumpCell(*a_, false), before);
  EXPECT_LT(a_->Children().Find(c_), 0);
  // C now holds A, so had the redo gone through, C would reach itself by way of A.
  EXPECT_FALSE(c_->References(c_));
}

// An undone deletion of an instance whose cell has gone puts the instance back, unlinked.
TEST_F(HierarchyTest, UndoPutsBackAnInstanceOfAMissingCell) {
  ASSERT_TRUE(doc_a_->Instance(Record("C")));
  // Kept because undo has to restore the instance under this same id.
  const int32_t id = a_->GetNextObjectId() - 1;
  {
    CEditStep step(*doc_a_);
    ASSERT_TRUE(step.Begin(1));
    ASSERT_TRUE(step.Remove(id));
    step.Finish();
  }
  // After the rename no cell answers to the name C that the instance stores.
  project_->RenameCell(c_, "C2");
  // Takes back only the removal; the placement was an earlier step.
  ASSERT_EQ(doc_a_->Undo(), 1);
  const auto* back = dynamic_cast<const CInstance*>(a_->GetObjectAt(id));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetCellName(), "C");
}

}  // namespace
