// Flattening: one level, all levels and the enhanced passes, the undo question, group renumbering,
// placements that turn, mirror and magnify, the kept cyclic instance and the object-count limit.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/document/tests/doc_fixture.h"
#include "platform/base/prompts.h"

namespace {

using platform::testing::LogCapture;

// Answers the flatten question.
class Answer : public platform::PromptHandler {
 public:
  int answer = platform::IDNO;  // keep recording
  int asked = 0;
  int MessageBox(const std::string&, const std::string&, platform::MessageIcon, platform::MessageButtons) override {
    ++asked;
    return answer;
  }
  std::optional<std::string> ChooseFile(const platform::FileDialogRequest&, int*) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
  int AskSaveCell(const std::string&) override { return platform::kSaveCancel; }
  void SetWaitCursor(bool) override {}
};

// Builds a small hierarchy for the tests to place in TOP: LEAF holds one rectangle of 1000 by
// 2000, and MID holds two LEAF instances 5000 apart. Placing MID therefore needs two levels of
// flattening to reach rectangles.
class FlattenTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    previous_ = platform::SetPromptHandler(&answer_);
    leaf_ = AddCell("LEAF");
    Put(leaf_, Box(Rect{0, 0, 1000, 2000}));
    mid_ = AddCell("MID");
    Put(mid_, Placement("LEAF", {0, 0}, 0, 1, 1));
    Put(mid_, Placement("LEAF", {5000, 0}, 0, 1, 1));
  }
  void TearDown() override {
    // The handler is a member of this fixture, so the previous one must be back in place before
    // the fixture is destroyed.
    platform::SetPromptHandler(previous_);
    DocTest::TearDown();
  }
  static CObj* Box(const Rect& r) {
    auto* b = new CBox(r);
    b->SetKind(kKindBox);
    b->SetLayer(1);
    return b;
  }
  // The cell is looked up by name when the instance is built, so it must already be in the
  // project, and its contents should be there too, since the box is calculated here. The spacings
  // of 3000 and 4000 exceed LEAF's 1000 by 2000, which keeps the elements of an array apart.
  CObj* Placement(const std::string& cell, Point at, double angle, double magnification, int reflection,
                  int columns = 1, int rows = 1) {
    auto* i = new CInstance();
    i->SetKind(kKindInstance);
    i->SetCellName(cell);
    i->SetColumns(columns);
    i->SetRows(rows);
    i->SetColumnSpacing(3000);
    i->SetRowSpacing(4000);
    auto* t = new CTransform();
    t->Set(angle, magnification, reflection, at.x, at.y);
    i->SetTransform(t);
    i->SetCell(project_->FindCell(cell, kFindPlain));
    i->RecalcBox();
    return i;
  }
  // Adds straight to the cell instead of through a document command, so the cell's box and the
  // project's child links have to be brought up to date by hand.
  void Put(CCell* cell, CObj* o) {
    cell->AddObject(o, 1);
    cell->RecomputeBox();
    project_->RelinkChildren(cell);
  }
  CObj* Place(CObj* o) {
    Put(top_, o);
    o->SetSelected(1);
    top_->Selection().Add(o);
    return o;
  }
  // The selection is kept twice, as a flag on the object and as a list in the cell, and both must
  // agree. After an Undo the tests fetch the object by id again instead of using an old pointer.
  void Reselect(CObj* o) {
    o->SetSelected(1);
    top_->Selection().Add(o);
  }
  // Slots of removed objects can be null, hence the test before the kind is read.
  int Count(uint8_t kind) const {
    int n = 0;
    for (const CObj* o : top_->Objects()) n += o && o->GetKind() == kind;
    return n;
  }
  // Cuts off the counters at the end of the dump, because ids handed out stay used after an Undo
  // and would make equal contents look different. If the marker is absent, rfind gives npos and
  // the whole dump is kept.
  std::string State() const {
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
  Answer answer_;
  platform::PromptHandler* previous_ = nullptr;
  CCell* leaf_ = nullptr;
  CCell* mid_ = nullptr;
};

TEST_F(FlattenTest, ArraysSplitIntoSinglesAndFlattenAllMakesTheirContents) {
  Place(Placement("LEAF", {0, 0}, 0, 1, 1, 2, 3));
  const std::string before = State();
  ASSERT_EQ(doc_->Flatten(), 1);
  // Flatten on an array stops at 2 * 3 = 6 single instances and does not open them yet.
  EXPECT_EQ(Count(kKindInstance), 6);
  EXPECT_EQ(doc_->latest_command, "Flatten");
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(State(), before);
  ASSERT_EQ(doc_->Redo(), 1);
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect(top_->GetObjectAt(0));
  ASSERT_EQ(doc_->FlattenAll(), 1);
  EXPECT_EQ(Count(kKindInstance), 0);
  EXPECT_EQ(Count(kKindBoundary), 6);  // rectangles come as polygons
  // The element at column 1, row 2 sits at (3000, 8000).
  bool found = false;
  for (const CObj* o : top_->Objects())
    if (o && o->GetBox() == (Rect{3000, 8000, 4000, 10000})) found = true;
  EXPECT_TRUE(found);
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(State(), before);
}

TEST_F(FlattenTest, CancelChangesNothingAndAnEmptySelectionIsRefused) {
  Place(Placement("MID", {0, 0}, 0, 1, 1));
  answer_.answer = platform::IDCANCEL;
  const std::string before = Dump();
  // Cancelling returns 1 although nothing changed, so a result of 1 does not prove an edit. The
  // full dump is compared here, counters included, because a cancelled run may not use up ids
  // either.
  EXPECT_EQ(doc_->FlattenAll(), 1);
  EXPECT_EQ(Dump(), before);
  doc_->DeselectAllObjects(0);
  LogCapture log;
  EXPECT_EQ(doc_->Flatten(), 0);
  EXPECT_EQ(log.Lines().at(0).text, "ERROR>  You must select at least one instance.\r\n");
}

TEST_F(FlattenTest, PlacementsTurnMirrorAndMagnifyTheirContents) {
  // An ellipse at 150 degrees under 45 degrees ends at 15; an arc keeps agreeing with its outline.
  CCell* round = AddCell("ROUND");
  auto* e = new CEllipse();
  e->SetKind(kKindEllipse);
  e->SetLayer(1);
  e->Polygonise(1, 0, 0.4, 0.2, 150, 16);  // micrometres
  Put(round, e);
  auto* arc = new CCircle();
  arc->SetKind(kKindCircle);
  arc->SetLayer(1);
  arc->SetParameters(16, 100, 300, {0, 1000}, 10, 80);
  arc->Polygonise();
  Put(round, arc);
  struct Case {
    double angle, magnification;
    int reflection;
    double ellipse_rotation, arc_start, arc_end;
  };
  // Ellipse rotations repeat every 180 degrees: 150 + 45 = 195 gives 15, and 150 + 90 = 240 gives
  // 60. Reflection -1 mirrors about the x axis: 150 becomes -150, which is 30, and the arc from 10
  // to 80 becomes -80 to -10, which is 280 to 350. Its start and end change places so that it
  // still runs counterclockwise.
  for (const Case& c : {Case{45, 1, 1, 15, 55, 125}, Case{90, 2, 1, 60, 100, 170}, Case{0, 1, -1, 30, 280, 350}}) {
    // Instances restored by the Undo of earlier cases remain in TOP, so they must not be selected
    // when the next one is flattened.
    doc_->DeselectAllObjects(0);
    CObj* placed = Place(Placement("ROUND", {0, 0}, c.angle, c.magnification, c.reflection));
    ASSERT_EQ(doc_->Flatten(), 1);
    const CEllipse* fe = nullptr;
    const CCircle* fa = nullptr;
    for (const CObj* o : top_->Objects()) {
      if (!o) continue;
      if (o->GetKind() == kKindEllipse) fe = static_cast<const CEllipse*>(o);
      if (o->GetKind() == kKindCircle) fa = static_cast<const CCircle*>(o);
    }
    ASSERT_NE(fe, nullptr);
    ASSERT_NE(fa, nullptr);
    EXPECT_NEAR(fe->GetRotation(), c.ellipse_rotation, 1e-9) << c.angle;
    EXPECT_NEAR(fa->GetStartAngle(), c.arc_start, 1e-9) << c.angle;
    EXPECT_NEAR(fa->GetEndAngle(), c.arc_end, 1e-9) << c.angle;
    // The placement maps the centre; radii scale with the magnification.
    CTransform t;
    t.Set(c.angle, c.magnification, c.reflection, 0, 0);
    // The ellipse was given in micrometres at 1000 units each, so its centre is (1000, 0) and its
    // first radius 400. Under 90 degrees and magnification 2 these become (0, 2000) and 800.
    EXPECT_EQ(fe->GetCentre(), t.Map(Point{1000, 0}));
    EXPECT_EQ(fe->GetRadiusA(), int32_t(std::lround(400 * c.magnification)));
    EXPECT_EQ(fa->GetOuterRadius(), int32_t(std::lround(300 * c.magnification)));
    // The outline was rebuilt from the parameters: its box is the parameters' box.
    std::unique_ptr<CEllipse> rebuilt(static_cast<CEllipse*>(fe->Clone()));
    // Works on a clone, so the object in the cell keeps the outline that flattening gave it and
    // the two boxes can be compared.
    rebuilt->RebuildOutline();
    EXPECT_EQ(rebuilt->GetBox(), fe->GetBox());
    // Takes this case's pieces out again, so the search in the next round finds its own ellipse
    // and arc.
    ASSERT_EQ(doc_->Undo(), 1);
    (void)placed;
  }
  // A rectangle under a quarter turn: a polygon of four corners.
  doc_->DeselectAllObjects(0);
  Place(Placement("LEAF", {0, 0}, 90, 1, 1));
  ASSERT_EQ(doc_->Flatten(), 1);
  const CBoundary* turned = nullptr;
  for (const CObj* o : top_->Objects())
    if (o && o->GetKind() == kKindBoundary) turned = static_cast<const CBoundary*>(o);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->GetVertexCount(), 5);
  // A quarter turn maps (x, y) to (-y, x), so the 1000 by 2000 rectangle spans -2000 to 0 across
  // and 0 to 1000 up. The fifth vertex closes the outline.
  EXPECT_EQ(turned->GetBox(), (Rect{-2000, 0, 0, 1000}));
}

TEST_F(FlattenTest, GroupsRenumberPerExplosion) {
  CCell* grouped = AddCell("GROUPED");
  for (int k = 0; k < 2; ++k) {
    CObj* b = Box(Rect{k * 2000, 0, k * 2000 + 1000, 1000});
    b->SetGroup(1);
    Put(grouped, b);
    // Membership is held both on the object and in the cell's table, and the table wants the id,
    // so the box is put into the cell first.
    grouped->GroupTable().AddToGroup(b->GetId(), 1);
  }
  // Group 1 is taken, so the counter has to move past it.
  grouped->SetNextGroup(2);
  Place(Placement("GROUPED", {0, 0}, 0, 1, 1));
  Place(Placement("GROUPED", {0, 5000}, 0, 1, 1));
  ASSERT_EQ(doc_->Flatten(), 1);
  std::vector<int32_t> groups;
  for (const CObj* o : top_->Objects())
    if (o && o->GetGroup() > 0) groups.push_back(o->GetGroup());
  ASSERT_EQ(groups.size(), 4u);
  // Each instance brings two boxes of group 1. The pairs must stay together yet get different
  // numbers, or the two copies would merge into one group.
  EXPECT_EQ(groups[0], groups[1]);
  EXPECT_EQ(groups[2], groups[3]);
  EXPECT_NE(groups[0], groups[2]);
}

TEST_F(FlattenTest, EnhancedPassesCountFromTheTopOrKeepTheBottom) {
  CCell* high = AddCell("HIGH");
  Put(high, Placement("MID", {0, 0}, 0, 1, 1));  // level 2
  Place(Placement("HIGH", {0, 0}, 0, 1, 1));
  // TopFlatten 0 leaves a single instance alone.
  EXPECT_EQ(doc_->EnhancedFlatten(1, 0), 0);
  Reselect(top_->GetObjectAt(0));
  ASSERT_EQ(doc_->EnhancedFlatten(0, 0), 1);  // BottomKeep 0 on level 2: three passes, no instance left
  EXPECT_EQ(Count(kKindInstance), 0);
  // Pass one leaves the MID instance, pass two its two LEAF instances, and pass three one polygon
  // from each.
  EXPECT_EQ(Count(kKindBoundary), 2);
  EXPECT_EQ(doc_->latest_command, "EnhancedFlatten BottomKeep 0");
  ASSERT_EQ(doc_->Undo(), 1);
  doc_->DeselectAllObjects(0);
  Reselect(top_->GetObjectAt(0));
  ASSERT_EQ(doc_->EnhancedFlatten(1, 1), 1);  // one level: the MID instance stays
  EXPECT_EQ(Count(kKindInstance), 1);
}

TEST_F(FlattenTest, CyclesEndAndHugeRunsAreRefused) {
  // A damaged file: LOOP holds TOP, and TOP holds LOOP.
  CCell* loop = AddCell("LOOP");
  Put(loop, Placement("TOP", {0, 0}, 0, 1, 1));
  Place(Placement("LOOP", {0, 0}, 0, 1, 1));
  LogCapture log;
  EXPECT_EQ(doc_->FlattenAll(), 1);
  // The LOOP instance itself survives, since opening it would put TOP inside TOP without end.
  EXPECT_EQ(Count(kKindInstance), 1);
  bool warned = false;
  for (const auto& l : log.Lines()) warned |= l.text == "WARNING>  Instance of 'LOOP' kept: the cell contains the edited cell.\r\n";
  EXPECT_TRUE(warned);
  // CountInstancesDeep ends on the cycle and stays exact on a diamond.
  CObjArray list;
  list.Add(top_->GetObjectAt(0));
  EXPECT_GE(CCellDoc::CountInstancesDeep(list), 1);

  doc_->DeselectAllObjects(0);
  CCell* huge = AddCell("HUGE");
  // 50000 * 50000 is 2500000000, more than a 32-bit signed count can hold, so the total must be
  // worked out in a wider type. The array spans less than 200000000 units each way, well inside
  // the layout plane, so the refusal comes from the count and not from the position.
  Put(huge, Placement("LEAF", {0, 0}, 0, 1, 1, 50000, 50000));
  Place(Placement("HUGE", {0, 0}, 0, 1, 1));
  const std::string before = Dump();
  LogCapture refused;
  EXPECT_EQ(doc_->FlattenAll(), 0);
  // The count has to be checked before the first object is made, or this dump would differ.
  EXPECT_EQ(Dump(), before);
  ASSERT_FALSE(refused.Lines().empty());
  EXPECT_EQ(refused.Lines().back().text,
            "ERROR>  Flattening would create 2500000000 objects; a cell holds at most 2147483647.\r\n");
}

}  // namespace
