// The modifiers, the shape commit, the circle and ellipse parameters, the stretches, copy, move-to, label
// selection and alignment. Every change is one undo step: Undo gives the dump of before (and clears the
// modified mark of a first change after a save), Redo the dump of after.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

using platform::testing::LogCapture;

struct AcceptingCommands : CProjectCommands {
  int RunCommand(const std::string& word, const std::vector<std::string>&) override {
    if (word == "DeselectAll" && doc) doc->DeselectAllObjects(1);
    return 1;
  }
  CCellDoc* doc = nullptr;
};

class ModifyTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    commands_.doc = doc_;
    previous_commands_ = SetProjectCommands(&commands_);
    frame_->layers.Def(1).path_width = 1000;
    View().grid = 0;
    leaf_ = AddCell("LEAF");
    auto* b = new CBox(Rect{0, 0, 1000, 2000});
    b->SetKind(kKindBox);
    b->SetLayer(1);
    leaf_->AddObject(b, 1);
  }
  void TearDown() override {
    SetProjectCommands(previous_commands_);
    DocTest::TearDown();
  }
  CObj* Last() { return top_->Selection().GetAt(top_->Selection().GetSize() - 1); }
  CObj* Box(int32_t l, int32_t b, int32_t r, int32_t t) {
    EXPECT_TRUE(doc_->Rectangle(1, {l, b}, {r, t}));
    return Last();
  }
  CObj* Polygon(std::vector<Point> pts) {
    EXPECT_TRUE(doc_->Polygon(1, pts.data(), int(pts.size())));
    return Last();
  }
  CObj* Path(std::vector<Point> pts) {
    EXPECT_TRUE(doc_->Path(1, pts.data(), int(pts.size())));
    return Last();
  }
  CObj* Label(const char* text, Point at) {
    EXPECT_TRUE(doc_->Label(text, 1, at, 0, 0, 1, kLabelText, 1));
    return Last();
  }
  CObj* Instance(Point at, int columns = 1, int rows = 1) {
    CInstanceRecord r;
    r.cell = "LEAF";
    r.position = at;
    r.columns = columns;
    r.rows = rows;
    r.column_pitch = 2;
    r.row_pitch = 3;
    EXPECT_TRUE(doc_->Instance(r));
    return Last();
  }
  CObj* Circle(Rect r) {
    EXPECT_TRUE(doc_->CircleOrEllipse({1, &r, 0}));
    return Last();
  }
  void Select(std::initializer_list<CObj*> objects) {
    doc_->DeselectAllObjects(0);
    // Members one by one (a group's other members stay out), in the order given.
    for (CObj* o : objects) {
      o->SetSelected(1);
      top_->Selection().Add(o);
    }
  }
  std::vector<int32_t> SelectedIds() const {
    std::vector<int32_t> ids;
    for (const CObj* o : top_->Selection()) ids.push_back(o->GetId());
    return ids;
  }
  std::string State() const {
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
  // The command after a save: one undo step (the dump of before and after, the modified mark cleared by
  // Undo and set again by Redo).
  void ExpectOneStep(const std::function<int()>& command) {
    doc_->SetModifiedMark(0);
    const std::string before = State();
    ASSERT_EQ(command(), 1);
    const std::string after = State();
    ASSERT_NE(after, before);
    EXPECT_EQ(doc_->IsModified(), 1);
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(doc_->IsModified(), 0);
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(State(), after);
    EXPECT_EQ(doc_->IsModified(), 1);
  }
  // A command that changes nothing: result 1, no undo step, no modified mark.
  void ExpectNoChange(const std::function<int()>& command) {
    doc_->SetModifiedMark(0);
    const std::string before = Dump();
    const int undo_empty = doc_->IsUndoEmpty();
    top_->GetUndoChain()->ClearRedo();
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(doc_->IsModified(), 0);
    if (!undo_empty) {
      // The newest step is still the one of before.
      const std::string now = State();
      ASSERT_EQ(doc_->Undo(), 1);
      ASSERT_EQ(doc_->Redo(), 1);
      EXPECT_EQ(State(), now);
    }
  }
  AcceptingCommands commands_;
  CProjectCommands* previous_commands_ = nullptr;
  CCell* leaf_ = nullptr;
};

TEST_F(ModifyTest, ModifiersChangeWhatQualifiesAndKeepTheSelectionOrder) {
  CObj* box = Box(0, 0, 1000, 1000);
  CObj* inst = Instance({5000, 0});
  CObj* path = Path({{0, 5000}, {4000, 5000}});
  CObj* label = Label("A", {0, 9000});
  Select({label, inst, box, path});
  // The operations keep the selection order (Undo and Redo need not).
  auto keeping_order = [&](const std::function<int()>& command) {
    return [&, command] {
      const std::vector<int32_t> order = SelectedIds();
      const int done = command();
      EXPECT_EQ(SelectedIds(), order);
      return done;
    };
  };
  ExpectOneStep(keeping_order([&] { return doc_->MLayer(3); }));
  for (int32_t id : {box->GetId(), path->GetId(), label->GetId()}) EXPECT_EQ(top_->GetObjectAt(id)->GetLayer(), 3);
  EXPECT_EQ(top_->GetObjectAt(inst->GetId())->GetLayer(), inst->GetLayer());
  // Already on the layer: nothing changes.
  ExpectNoChange([&] { return doc_->MLayer(3); });
  ExpectOneStep(keeping_order([&] { return doc_->MDatatype(7); }));

  // Widths round half away from zero; extensions only on type-4 paths.
  const int32_t pid = path->GetId();
  auto path_now = [&] { return static_cast<const CPath*>(top_->GetObjectAt(pid)); };
  ExpectOneStep([&] { return doc_->MWidth(1.2344); });
  EXPECT_EQ(path_now()->GetWidth(), 1234);
  ExpectOneStep([&] { return doc_->MWidth(1.2346); });
  EXPECT_EQ(path_now()->GetWidth(), 1235);
  ExpectNoChange([&] { return doc_->MExtension(0.1, 0.2); });
  ExpectOneStep([&] { return doc_->MPathtype(4); });
  ExpectOneStep(keeping_order([&] { return doc_->MExtension(0.1, 0.2); }));
  EXPECT_EQ(*path_now()->GetExtensions(), (std::pair<int32_t, int32_t>{100, 200}));

  // Instances only: MLayer returns 1 and makes no step.
  Select({inst});
  ExpectNoChange([&] { return doc_->MLayer(5); });
  doc_->DeselectAllObjects(0);
  LogCapture log;
  EXPECT_EQ(doc_->MLayer(5), 0);
  EXPECT_EQ(log.Lines().at(0).text, "Warning>  No selected object.\r\n");
}

// MLayer refiles the objects themselves: each is found through its new layer's tree only, and Undo and
// Redo move it back and forth with the selected flag it had, as a replacement by a copy would.
TEST_F(ModifyTest, MLayerRefilesBetweenLayerTreesAndUndoGivesBackTheFlags) {
  CObj* box = Box(0, 0, 1000, 1000);
  CObj* path = Path({{0, 5000}, {4000, 5000}});
  CObj* keep = Instance({20000, 0});  // selected, passed over: it keeps its place ahead of the others
  const int32_t ids[] = {box->GetId(), path->GetId()};
  const int32_t kept = keep->GetId();
  auto filed = [&](int layer) {
    std::vector<int32_t> found;
    if (const CQuadTree* tree = top_->GetLayerTree(layer)) tree->ForEach([&](CObj* o) { found.push_back(o->GetId()); });
    std::sort(found.begin(), found.end());
    return found;
  };
  for (int with_selection : {1, 0}) {
    SCOPED_TRACE(with_selection);
    frame_->settings.undo_selection = with_selection;
    Select({path, keep, box});
    const uint64_t generation = std::as_const(*top_).Selection().Generation();
    ASSERT_EQ(doc_->MLayer(3), 1);
    EXPECT_NE(std::as_const(*top_).Selection().Generation(), generation);  // counts over it are stale
    EXPECT_EQ(filed(3), std::vector<int32_t>(std::begin(ids), std::end(ids)));
    EXPECT_TRUE(filed(1).empty());
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{ids[1], kept, ids[0]}));
    // Deselected before the Undo: the objects come back selected only when selections take part.
    top_->GetObjectAt(ids[0])->SetSelected(0);
    top_->RemoveFromSelection(top_->GetObjectAt(ids[0]));
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(filed(1), std::vector<int32_t>(std::begin(ids), std::end(ids)));
    EXPECT_TRUE(filed(3).empty());
    for (int32_t id : ids) {
      EXPECT_EQ(top_->GetObjectAt(id)->GetLayer(), 1);
      EXPECT_EQ(top_->GetObjectAt(id)->GetSelected(), with_selection);
      EXPECT_EQ(top_->Selection().Contains(top_->GetObjectAt(id)), with_selection);
    }
    // The objects an undo puts back join the selection behind the others, the last undone first.
    using Ids = std::vector<int32_t>;
    EXPECT_EQ(SelectedIds(), with_selection ? (Ids{kept, ids[0], ids[1]}) : (Ids{kept}));
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(SelectedIds(), with_selection ? (Ids{kept, ids[1]}) : (Ids{kept}));
    EXPECT_EQ(filed(3), std::vector<int32_t>(std::begin(ids), std::end(ids)));
    EXPECT_EQ(top_->GetObjectAt(ids[0])->GetSelected(), 0);  // the flag it had when undone
    EXPECT_EQ(top_->GetObjectAt(ids[1])->GetSelected(), with_selection);
    ASSERT_EQ(doc_->Undo(), 1);
  }
}

// A selection whose ids go up, down and apart, from two layers and with one object on the target layer
// already: Undo gives back every layer, flag and filing, Redo the state after, with selections taking
// part in undo or not.
TEST_F(ModifyTest, MLayerOfAMixedSelectionUndoesAndRedoesExactly) {
  std::vector<CObj*> o;
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(doc_->Rectangle(i == 8 ? 3 : i % 3 == 0 ? 2 : 1, {i * 3000, 0}, {i * 3000 + 2000, 2000}));
    o.push_back(Last());
  }
  auto filed = [&](int layer) {
    std::vector<int32_t> found;
    if (const CQuadTree* tree = top_->GetLayerTree(layer)) tree->ForEach([&](CObj* x) { found.push_back(x->GetId()); });
    return found;
  };
  for (int with_selection : {1, 0}) {
    SCOPED_TRACE(with_selection);
    frame_->settings.undo_selection = with_selection;
    Select({o[3], o[4], o[5], o[8], o[2], o[1], o[7], o[0], o[6]});
    const std::vector<int32_t> order = SelectedIds();
    doc_->SetModifiedMark(0);
    const std::string before = State();
    ASSERT_EQ(doc_->MLayer(3), 1);
    EXPECT_EQ(SelectedIds(), order);
    const std::string after = State();
    const std::vector<int32_t> on3 = filed(3);
    EXPECT_EQ(on3.size(), 9u);
    // The changed objects come back behind the unchanged one, the last changed first; Redo turns them
    // round again.
    const auto ids = [&](std::initializer_list<int> at) {
      std::vector<int32_t> out;
      for (int i : at) out.push_back(o[size_t(i)]->GetId());
      return with_selection ? out : std::vector<int32_t>{out.front()};
    };
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(SelectedIds(), ids({8, 6, 0, 7, 1, 2, 5, 4, 3}));
    EXPECT_EQ(filed(3), std::vector<int32_t>{o[8]->GetId()});
    EXPECT_EQ(filed(1).size() + filed(2).size(), 8u);
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(State(), after);
    EXPECT_EQ(SelectedIds(), ids({8, 3, 4, 5, 2, 1, 7, 0, 6}));
    EXPECT_EQ(filed(3), on3);
    ASSERT_EQ(doc_->Undo(), 1);
  }
}

TEST_F(ModifyTest, PlacementModifiersOnLabelsAndInstances) {
  CObj* label = Label("A", {0, 0});
  CObj* inst = Instance({0, 0});
  Select({label, inst});
  const int32_t lid = label->GetId(), iid = inst->GetId();
  auto placement = [&](int32_t id) {
    const CObj* o = top_->GetObjectAt(id);
    return o->GetKind() == kKindText ? static_cast<const CText*>(o)->PlacementAtOrigin()
                                     : *static_cast<const CInstance*>(o)->GetTransform();
  };
  ExpectOneStep([&] { return doc_->MAngle(30); });
  EXPECT_EQ(placement(lid).GetAngle(), 30);
  ExpectOneStep([&] { return doc_->MScale(2); });
  EXPECT_EQ(placement(iid).GetMagnification(), 2);
  ExpectOneStep([&] { return doc_->MReflection('x'); });
  EXPECT_EQ(placement(lid).GetReflection(), -1);
  ExpectNoChange([&] { return doc_->MReflection('x'); });
  // 'y' always turns by a further 180 degrees: twice gives the angle back.
  ExpectOneStep([&] { return doc_->MReflection('y'); });
  EXPECT_EQ(placement(lid).GetAngle(), 210);
  ExpectOneStep([&] { return doc_->MReflection('y'); });
  EXPECT_EQ(placement(lid).GetAngle(), 30);
  EXPECT_EQ(placement(lid).GetReflection(), -1);
  ExpectOneStep([&] { return doc_->MLabel("vdd"); });
  ExpectNoChange([&] { return doc_->MLabel("vdd"); });
  ExpectOneStep([&] { return doc_->MLabel("VDD"); });  // case counts
  ExpectOneStep([&] { return doc_->MJustification(9); });
  EXPECT_EQ(static_cast<const CText*>(top_->GetObjectAt(lid))->GetJustification(), 9);
}

TEST_F(ModifyTest, MInstanceChangesTheGivenFieldsAndRefusesCyclesAndMissingCells) {
  CObj* inst = Instance({0, 0});
  const int32_t id = inst->GetId();
  auto now = [&] { return static_cast<const CInstance*>(top_->GetObjectAt(id)); };
  ExpectOneStep([&] { return doc_->MInstance("$$", 2, 3.0, -1, kNotGivenReal, kNotGivenReal, kNotGivenReal); });
  EXPECT_EQ(now()->GetCellName(), "LEAF");
  EXPECT_EQ(now()->GetColumns(), 2);
  EXPECT_EQ(now()->GetColumnSpacing(), 3000);
  EXPECT_EQ(now()->GetRows(), 1);
  ExpectOneStep([&] { return doc_->MShape(-1, kNotGivenReal, 4, 1.5); });
  EXPECT_EQ(now()->GetRows(), 4);
  EXPECT_EQ(now()->GetRowSpacing(), 1500);
  ExpectNoChange([&] { return doc_->MShape(2, 3.0, 4, 1.5); });

  CCell* other = AddCell("OTHER");
  (void)other;
  struct Refusal {
    const char* cell;
    const char* message;
  };
  for (const Refusal& r : {Refusal{"MISSING", "ERROR>  Cell(MISSING) does not exist.\r\n"},
                           Refusal{"TOP", "ERROR>  Instance Create Failed. Self Reference or Parents Reference are not "
                                          "permitted\r\n"}}) {
    const std::string before = Dump();
    LogCapture log;
    EXPECT_EQ(doc_->MInstance(r.cell, 5, 1.0, 5, 1.0, 2, 90), 0) << r.cell;
    EXPECT_EQ(Dump(), before);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0].text, r.message);
  }
  // An array that would leave the plane is refused before anything changes.
  const std::string before = Dump();
  LogCapture log;
  EXPECT_EQ(doc_->MShape(30000, 1000000.0, -1, kNotGivenReal), 0);
  EXPECT_EQ(Dump(), before);
}

TEST_F(ModifyTest, ShapeChangeCommitsCleansAndRefuses) {
  CObj* polygon = Polygon({{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}, {-1000, 2000}});
  Select({polygon});
  const int32_t id = polygon->GetId();
  // A drag that folds the polygon onto a line is refused: the saved copy is back.
  {
    CObj* saved = top_->GetObjectAt(id)->Clone();
    auto* edited = static_cast<CBoundary*>(top_->GetObjectAt(id));
    const std::string before_drag = DumpCell(*top_, false);
    const Point line[] = {{0, 0}, {1000, 0}, {2000, 0}, {0, 0}};
    edited->SetVertices(line, 4);
    LogCapture log;
    EXPECT_EQ(doc_->ShapeChange(saved), 0);
    EXPECT_EQ(DumpCell(*top_, false), before_drag);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0].text, "ERROR>  Invalid polygon is not allowd.\r\n");
  }
  // A drag that makes it a rectangle stores a rectangle under the id.
  ExpectOneStep([&] {
    CObj* saved = top_->GetObjectAt(id)->Clone();
    auto* edited = static_cast<CBoundary*>(top_->GetObjectAt(id));
    const Point square[] = {{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}, {0, 2000}, {0, 0}};
    edited->SetVertices(square, 6);
    return doc_->ShapeChange(saved);
  });
  EXPECT_EQ(top_->GetObjectAt(id)->GetKind(), kKindBox);
}

TEST_F(ModifyTest, CircleParametersFollowRulesAAndBAndEllipsesBecomeCircles) {
  CObj* circle = Circle({-2000, -2000, 2000, 2000});
  CObj* box = Box(10000, 0, 11000, 1000);
  Select({circle, box});
  const int32_t id = circle->GetId();
  auto c = [&] { return static_cast<const CCircle*>(top_->GetObjectAt(id)); };
  // Rule A: above the outer radius the old outer one becomes the inner one.
  ExpectOneStep([&] {
    const int done = doc_->SetInnerRadius(3);
    // The box of another kind stays selected, in its place.
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{id, box->GetId()}));
    return done;
  });
  EXPECT_EQ(c()->GetInnerRadius(), 2000);
  EXPECT_EQ(c()->GetOuterRadius(), 3000);
  ExpectNoChange([&] { return doc_->SetInnerRadius(3); });
  // Rule B: below the inner radius the old inner one becomes the outer one.
  ExpectOneStep([&] { return doc_->SetOuterRadius(1); });
  EXPECT_EQ(c()->GetInnerRadius(), 1000);
  EXPECT_EQ(c()->GetOuterRadius(), 2000);
  ExpectOneStep([&] { return doc_->SetStartingAngle(330); });
  ExpectOneStep([&] { return doc_->SetEndingAngle(90); });
  EXPECT_TRUE(c()->IsArc());
  ExpectOneStep([&] { return doc_->SetCenterPoint(1, 1); });
  EXPECT_EQ(c()->GetCentre(), (Point{1000, 1000}));
  ExpectOneStep([&] { return doc_->SetSize(8); });
  EXPECT_EQ(c()->GetEdgeCount(), 8);
  LogCapture log;
  EXPECT_EQ(doc_->SetInnerRadius(-1), 0);
  EXPECT_EQ(log.Lines().at(0).text, "ERROR>  A radius cannot be negative.\r\n");

  Rect wide{0, 10000, 4000, 12000};
  ASSERT_TRUE(doc_->CircleOrEllipse({1, &wide, 0}));
  const int32_t eid = Last()->GetId();
  ExpectOneStep([&] { return doc_->SetHalfXAxis(1); });
  EXPECT_EQ(top_->GetObjectAt(eid)->GetKind(), kKindEllipse);  // the single-axis commands never convert
  ExpectOneStep([&] {
    const int done = doc_->EShapeChange(2, 11, 1.5, 1.5, 0);
    EXPECT_EQ(doc_->latest_command, "EShapeChange");
    return done;
  });
  const auto* made = dynamic_cast<const CCircle*>(top_->GetObjectAt(eid));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetOuterRadius(), 1500);
  EXPECT_EQ(made->GetCentre(), (Point{2000, 11000}));
}

TEST_F(ModifyTest, EdgeAndVertexMovesOnCopies) {
  CObj* polygon = Polygon({{0, 0}, {1000, 2000}, {3000, 2000}, {3000, 0}});
  CObj* box = Box(5000, 0, 6000, 1000);
  Select({polygon, box});
  const int32_t pid = polygon->GetId(), bid = box->GetId();
  // The edge given in reverse moves all the same; the rectangle is stored as a rectangle again.
  ExpectOneStep([&] {
    const Point pts[] = {{1000, 2000}, {0, 0}, {1000, 1000}};
    return doc_->EdgeMove(pts, 1, 1);
  });
  EXPECT_EQ(top_->GetObjectAt(pid)->GetBox(), (Rect{1000, 0, 3000, 3000}));
  EXPECT_EQ(top_->GetObjectAt(bid)->GetKind(), kKindBox);
  // A rectangle edge moved so that it stays rectangular.
  ExpectOneStep([&] {
    const Point pts[] = {{6000, 0}, {6000, 1000}, {500, 0}};
    return doc_->EdgeMove(pts, 1, 1);
  });
  EXPECT_EQ(top_->GetObjectAt(bid)->GetKind(), kKindBox);
  EXPECT_EQ(top_->GetObjectAt(bid)->GetBox(), (Rect{5000, 0, 6500, 1000}));
  // One vertex of a rectangle: a polygon.
  ExpectOneStep([&] {
    const Point pts[] = {{6500, 1000}, {200, 300}};
    return doc_->VertexMove(pts, 1, 1);
  });
  EXPECT_EQ(top_->GetObjectAt(bid)->GetKind(), kKindBoundary);
  // A fold onto a line is refused; the cell and the undo chain stay as they were.
  CObj* flat = Box(20000, 0, 21000, 1000);
  Select({flat});
  const std::string before_fold = Dump();
  LogCapture log;
  const Point fold[] = {{20000, 1000}, {21000, 1000}, {0, -1000}};
  EXPECT_EQ(doc_->EdgeMove(fold, 1, 1), 0);
  EXPECT_EQ(Dump(), before_fold);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back().text, "ERROR>  Invalid polygon is not allowed.\r\n");
  // Undo takes back the newest stored step (the rectangle's creation), not a refused one.
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(top_->GetObjectAt(flat->GetId()), nullptr);
  // An edge that matches nothing: 0, nothing changes.
  const Point none[] = {{1, 1}, {2, 2}, {5, 5}};
  Select({box});
  EXPECT_EQ(doc_->EdgeMove(none, 1, 1), 0);
}

TEST_F(ModifyTest, OrthogonalStretchMovesEachEdgeAcrossItself) {
  CObj* box = Box(0, 0, 5000, 3000);
  Select({box});
  ExpectOneStep([&] {
    const Point pts[] = {{0, 0}, {5000, 0}, {5000, 0}, {5000, 3000}, {1000, 2000}};
    return doc_->OrthogonalObjectStretch(pts, 2, 0);
  });
  EXPECT_EQ(top_->GetObjectAt(box->GetId())->GetBox(), (Rect{0, 2000, 6000, 3000}));
  EXPECT_EQ(top_->GetObjectAt(box->GetId())->GetKind(), kKindBox);
}

TEST_F(ModifyTest, CopyRenumbersGroupsAndMoveToUsesTruncatedCentres) {
  CObj* a = Box(0, 0, 1000, 1000);
  CObj* b = Box(2000, 0, 3000, 1000);
  CObj* c = Box(4000, 0, 5000, 1000);
  CObj* d = Box(6000, 0, 7000, 1000);
  for (auto [o, g] : {std::pair{a, 5}, std::pair{b, 5}, std::pair{c, 7}}) {
    o->SetGroup(g);
    top_->GroupTable().AddToGroup(o->GetId(), g);
  }
  top_->SetNextGroup(8);
  Select({a, b, c, d});
  ExpectOneStep([&] {
    const int done = doc_->Copy(0, 5000);
    std::vector<int32_t> groups;
    for (const CObj* o : top_->Selection()) groups.push_back(o->GetGroup());
    EXPECT_EQ(groups, (std::vector<int32_t>{8, 8, 9, 0}));
    EXPECT_EQ(a->GetSelected(), 0);
    return done;
  });

  CObj* e = Box(-3, 0, 0, 10);
  CObj* circle = Circle({100, 100, 300, 300});
  Select({e, circle});
  ExpectOneStep([&] { return doc_->MoveTo("center", 0, 0); });
  EXPECT_EQ(top_->GetObjectAt(e->GetId())->GetBox(), (Rect{-2, -5, 1, 5}));  // cx = -1
  EXPECT_EQ(static_cast<const CCircle*>(top_->GetObjectAt(circle->GetId()))->GetCentre(), (Point{0, 0}));
  EXPECT_EQ(doc_->MoveTo("MIDDLE", 0, 0), 0);
  // A group whose joint bottom is already on the line: nothing moves.
  Select({a, b});
  const std::string before = State();
  ASSERT_EQ(doc_->MoveTo("BOTTOM", 123, 0), 1);
  EXPECT_EQ(State(), before);
}

TEST_F(ModifyTest, LabelSelectionAndAlignment) {
  CObj* l1 = Label("VDD", {0, 0});
  CObj* l2 = Label("Vdd", {1000, 0});
  Label("VDD1", {2000, 0});
  doc_->DeselectAllObjects(0);
  EXPECT_EQ(doc_->SelectLabel("vdd", 0), 1);
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{l1->GetId(), l2->GetId()}));
  // DeselectLabel matching nothing returns 0 and still leaves a selection step.
  EXPECT_EQ(doc_->DeselectLabel("gnd"), 0);
  EXPECT_EQ(doc_->DeselectLabel("VDD"), 1);
  EXPECT_TRUE(SelectedIds().empty());

  CObj* a = Box(5, 0, 10, 3);
  CObj* b = Box(-3, 20, 0, 30);
  Select({a, b});
  ExpectOneStep([&] { return doc_->AlignObject("LEFT", 0, 0, 0); });
  EXPECT_EQ(top_->GetObjectAt(a->GetId())->GetBox().left, 0);
  EXPECT_EQ(top_->GetObjectAt(b->GetId())->GetBox().left, 0);
  Select({a});
  ExpectOneStep([&] { return doc_->AlignObject("HORIZONTAL", 10, 0, 0); });
  EXPECT_EQ(top_->GetObjectAt(a->GetId())->GetBox().bottom, 9);

  CObj* x1 = Box(-10000, 100000, -6000, 101000);
  CObj* x2 = Box(2000, 100000, 4000, 101000);
  CObj* x3 = Box(6000, 100000, 9000, 101000);
  Select({x1, x2, x3});
  ExpectOneStep([&] { return doc_->AlignObject("SPACINGHORIZONTAL", 0, 0, 1000); });
  auto x = [&](const CObj* o) {
    const Rect& r = top_->GetObjectAt(o->GetId())->GetBox();
    return std::pair{r.left, r.right};
  };
  EXPECT_EQ(x(x1), (std::pair{-5000, -1000}));
  EXPECT_EQ(x(x2), (std::pair{1000, 3000}));
  EXPECT_EQ(x(x3), (std::pair{4000, 7000}));
}

}  // namespace
