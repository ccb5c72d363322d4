// The geometric commands on the selection: the booleans per layer and onto the current layer, Size in
// its three units, SizePath and ObjectArea, RemoveOverlap, ReversePatternGeneration, the invalid-polygon
// question. Every command is one undo step (Undo gives the state before, Redo the one after); a
// refusal leaves cell, selection and undo chain as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/circle.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/quad_tree.h"
#include "editor/document/object_area.h"
#include "editor/document/size_prompts.h"
#include "editor/document/tests/doc_fixture.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using platform::testing::LogCapture;

class GeometryCommands : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    View().grid = 0;
    frame_->settings.allow_hole = 1;
    frame_->layers.current = 7;
  }
  CObj* Add(CObj* o, int layer = 1) {
    o->SetLayer(uint8_t(layer));
    o->SetSelected(1);
    EXPECT_EQ(top_->AddObject(o, 1), 1);
    return o;
  }
  CObj* Box(int32_t l, int32_t b, int32_t r, int32_t t, int layer = 1) {
    auto* box = new CBox(Rect{l, b, r, t});
    box->SetKind(kKindBox);
    return Add(box, layer);
  }
  CObj* Polygon(std::vector<Point> pts, int layer = 1) {
    auto* p = new CBoundary();
    p->SetKind(kKindBoundary);
    p->SetVertices(pts.data(), int(pts.size()));
    p->RecalcBox();
    return Add(p, layer);
  }
  // A 10 um square ring with a 4 um square hole, the hole joined to the outline by a cut.
  CObj* Ring() {
    return Polygon({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 3000}, {3000, 3000}, {3000, 7000},
                    {7000, 7000}, {7000, 3000}, {3000, 3000}, {0, 3000}, {0, 0}});
  }
  CPath* Path(std::vector<Point> pts, int32_t width = 1000) {
    auto* p = new CPath();
    p->SetKind(kKindPath);
    p->SetWidth(width);
    p->SetCentre(std::move(pts));
    p->BuildOutline();
    p->RecalcBox();
    return static_cast<CPath*>(Add(p));
  }
  CObj* Label(Point at) {
    auto* t = new CText();
    t->SetKind(kKindText);
    t->SetText("LABEL");
    t->SetOrigin(at);
    CTransform p;
    p.Set(0, 1, 1, at.x, at.y);
    t->SetPlacement(&p);
    t->SetBox(Rect{at.x, at.y, at.x + 1000, at.y + 500});
    return Add(t);
  }
  // Undo restores which objects are selected, not their order: the order a case needs, again.
  void Reselect(std::vector<int> ids) {
    for (CObj* o : std::as_const(*top_).Selection()) o->SetSelected(0);
    top_->Selection().Clear();
    for (int id : ids) {
      CObj* o = top_->GetObjectAt(id);
      o->SetSelected(1);
      top_->Selection().Add(o);
    }
  }
  std::string word_;  // the latest-command word the last ExpectOneStep's command left
  CObj* Sel(int i) const { return std::as_const(*top_).Selection().GetAt(i); }
  std::string State() const {
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
  // Objects by class, layer and selection, in id order: "CBox1+ CBoundary7-".
  std::string Kinds() const {
    std::string out;
    for (int i = 0; i < top_->GetObjectSlots(); ++i)
      if (const CObj* o = top_->GetObjectAt(i))
        out += std::string(out.empty() ? "" : " ") + o->GetRuntimeClass() + std::to_string(o->GetLayer()) +
               (o->GetSelected() ? "+" : "-");
    return out;
  }
  double SelectedArea() const {
    double sum = 0;
    for (const CObj* o : std::as_const(*top_).Selection())
      if (o && o->GetKind() != kKindText) sum += ObjectArea(o, 1, 1);
    return sum;
  }
  void ExpectOneStep(const std::function<int()>& command) {
    const std::string before = State();
    ASSERT_EQ(command(), 1);
    word_ = doc_->latest_command;
    const std::string after = State();
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(State(), before);
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(State(), after);
  }
  void ExpectRefused(const std::function<int()>& command, const char* message) {
    const std::string before = State();
    const int undo_empty = doc_->IsUndoEmpty();
    LogCapture log;
    EXPECT_EQ(command(), 0);
    if (message) {
      EXPECT_TRUE(log.Contains(message)) << message;
    }
    EXPECT_EQ(State(), before);
    EXPECT_EQ(doc_->IsUndoEmpty(), undo_empty);
  }
};

constexpr int kMerge = 1544, kSubtract = 1545, kIntersect = 1546, kPunch = 1556;

TEST_F(GeometryCommands, MergePerLayerAndOntoTheCurrentLayer) {
  Box(0, 0, 2000, 2000);
  Box(1000, 1000, 3000, 3000);
  Box(10000, 0, 11000, 1000, 2);
  Path({{0, 5000}, {4000, 5000}});
  {
    LogCapture log;
    ExpectOneStep([&] { return doc_->BooleanSelectedByLayer(kMerge); });
    EXPECT_TRUE(log.Contains(">>  3 Objects selected, 1 Objects generated\r\n"));
  }
  // Layer 2's single rectangle and the path stay selected; layer 1's pair became one polygon.
  EXPECT_EQ(Kinds(), "CBox2+ CPath1+ CBoundary1+");
  EXPECT_DOUBLE_EQ(SelectedArea() - 1.0 - ObjectArea(top_->GetObjectAt(3), 1, 1), 7.0);
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({0, 1, 2, 3});
  ExpectOneStep([&] { return doc_->BooleanSelectedToCurrentLayer(kMerge); });
  EXPECT_EQ(Kinds(), "CPath1+ CBoundary7+ CBox7+");
}

TEST_F(GeometryCommands, SubtractIntersectAndPunchWithTheirRules) {
  // Per layer, in the order A1 B1 A2 B2: A2 from A1, B2 from B1.
  Box(0, 0, 4000, 1000);
  Box(0, 5000, 4000, 6000, 2);
  Box(2000, 0, 4000, 1000);
  Box(2000, 5000, 4000, 6000, 2);
  ExpectOneStep([&] { return doc_->BooleanSelectedByLayer(kSubtract); });
  EXPECT_EQ(Kinds(), "CBox1+ CBox2+");
  EXPECT_EQ(top_->GetObjectAt(4)->GetBox(), (Rect{0, 0, 2000, 1000}));
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({0, 1, 2, 3});
  // Onto the current layer: B2 from the union of A1, B1 and A2.
  ExpectOneStep([&] { return doc_->BooleanSelectedToCurrentLayer(kSubtract); });
  EXPECT_DOUBLE_EQ(SelectedArea(), 4.0 + 2.0);
  ASSERT_EQ(doc_->Undo(), 1);
  // Every operand of the layer in the last one's group: no minuend, nothing changes.
  for (int i = 0; i < 4; ++i) top_->GetObjectAt(i)->SetGroup(3);
  ExpectRefused([&] { return doc_->BooleanSelectedToCurrentLayer(kSubtract); }, nullptr);
  for (int i = 0; i < 4; ++i) top_->GetObjectAt(i)->SetGroup(0);
  // Disjoint intersection: a success without results.
  Reselect({0, 1});
  LogCapture log;
  ExpectOneStep([&] { return doc_->BooleanSelectedToCurrentLayer(kIntersect); });
  EXPECT_TRUE(log.Contains("0 Objects generated"));
}

TEST_F(GeometryCommands, HolesUnderAllowHole) {
  Box(0, 0, 10000, 10000);
  Box(4000, 4000, 6000, 6000);
  ExpectOneStep([&] { return doc_->BooleanSelectedByLayer(kPunch); });
  EXPECT_EQ(Kinds(), "CBoundary1+");
  EXPECT_DOUBLE_EQ(SelectedArea(), 96.0);
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({0, 1});
  frame_->settings.allow_hole = 0;
  ExpectRefused([&] { return doc_->BooleanSelectedByLayer(kPunch); },
                "WARNING>  Hole has detected. Cancel command operation.\r\n");
  ExpectRefused([&] { return doc_->BooleanSelectedToCurrentLayer(kPunch); },
                "WARNING>  Hole has detected. Cancel command operation.\r\n");
  // A union enclosing a hole is no refusal: the hole is kept.
  top_->GetObjectAt(1)->SetSelected(0);
  top_->RemoveFromSelection(top_->GetObjectAt(1));
  Ring()->SetLayer(1);
  Box(20000, 0, 21000, 1000);
  top_->GetObjectAt(0)->SetSelected(0);
  top_->RemoveFromSelection(top_->GetObjectAt(0));
  ExpectOneStep([&] { return doc_->BooleanSelectedByLayer(kMerge); });
  EXPECT_DOUBLE_EQ(SelectedArea(), 84.0 + 1.0);
}

// A merge of thousands of boxes selected in no order of place, its Undo and its Redo leave every tree as
// the same objects taken out and put in one at a time: the sources in selection order and the results
// in theirs, the Undo each back newest first, the Redo oldest first. Slots carry over (the walk order
// a saved file and pick ties follow), also where the results filled the sources' emptied slots.
TEST_F(GeometryCommands, ABooleanOfAScatteredSelectionFilesAsObjectByObject) {
  CCell reference;
  reference.SetName("TOP");
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> at(0, 400000), side(100, 4000);
  for (int i = 0; i < 6000; ++i) {
    const int32_t x = at(random), y = at(random), layer = i % 5 == 0 ? 2 : 1;
    const Rect r{x, y, x + side(random), y + side(random)};
    for (CCell* cell : {top_, static_cast<CCell*>(&reference)}) ASSERT_TRUE(AddBoxTo(cell, r, layer));
  }
  // Most objects selected, in an order of their own.
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < 6000; ++id)
    if (id % 7 != 3) ids.push_back(id);
  std::shuffle(ids.begin(), ids.end(), random);
  Reselect(std::vector<int>(ids.begin(), ids.end()));
  const int32_t first_result = top_->GetObjectSlots();
  ASSERT_EQ(doc_->BooleanSelectedByLayer(kMerge), 1);
  std::vector<CObj*> results;
  for (int32_t id = first_result; id < top_->GetObjectSlots(); ++id) results.push_back(top_->GetObjectAt(id)->Clone());
  ASSERT_GT(results.size(), 1000u);
  std::vector<CObj*> sources;
  for (int32_t id : ids) sources.push_back(reference.DetachObject(id));
  for (CObj* r : results) ASSERT_EQ(reference.AddObject(r, 0), 1);
  EXPECT_EQ(TreeShapes(*top_), TreeShapes(reference)) << "after the merge";
  ASSERT_EQ(doc_->Undo(), 1);
  for (size_t k = results.size(); k-- > 0;) reference.DetachObject(results[k]->GetId());
  for (size_t k = ids.size(); k-- > 0;) ASSERT_EQ(reference.AttachObject(ids[k], sources[k]), 1);
  EXPECT_EQ(TreeShapes(*top_), TreeShapes(reference)) << "after Undo";
  ASSERT_EQ(doc_->Redo(), 1);
  for (int32_t id : ids) reference.DetachObject(id);
  for (CObj* r : results) ASSERT_EQ(reference.AttachObject(r->GetId(), r), 1);
  EXPECT_EQ(TreeShapes(*top_), TreeShapes(reference)) << "after Redo";
  for (CObj* o : sources) delete o;
}

TEST_F(GeometryCommands, RefusalsChangeNothing) {
  Box(0, 0, 1000, 1000);
  ExpectRefused([&] { return doc_->BooleanSelectedByLayer(kMerge); }, nullptr);  // one operand
  Box(500, 0, 1500, 1000);
  frame_->layers.current = -1;
  ExpectRefused([&] { return doc_->BooleanSelectedToCurrentLayer(kMerge); }, "ERROR>  There is no current layer.\r\n");
  ExpectRefused([&] { return doc_->ReversePatternGeneration(0, 0); }, "ERROR>  There is no current layer.\r\n");
}

TEST_F(GeometryCommands, TheInvalidPolygonQuestion) {
  platform::ScriptedPrompts prompts;
  platform::PromptHandler* previous = platform::SetPromptHandler(&prompts);
  Box(0, 0, 1000, 1000);
  CObj* bow = Polygon({{0, 0}, {2000, 2000}, {2000, 0}, {0, 2000}, {0, 0}});
  Box(5000, 5000, 6000, 6000);
  prompts.AnswerMessageBox(platform::IDCANCEL);
  ExpectRefused([&] { return doc_->BooleanSelectedByLayer(kMerge); }, nullptr);
  EXPECT_EQ(std::as_const(*top_).Selection().GetSize(), 3);
  {
    prompts.AnswerMessageBox(platform::IDSTOPSELECT);
    LogCapture log;
    EXPECT_EQ(doc_->BooleanSelectedByLayer(kMerge), 0);
    EXPECT_TRUE(log.Contains("Select>  1 objects selected.\r\n"));
    ASSERT_EQ(std::as_const(*top_).Selection().GetSize(), 1);
    EXPECT_EQ(std::as_const(*top_).Selection().GetAt(0), bow);
    // The selection change is its own step: undo selects the others again.
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(Kinds(), "CBox1+ CBoundary1+ CBox1+");
  }
  prompts.AnswerMessageBox(platform::IDIGNORE);
  EXPECT_EQ(doc_->BooleanSelectedByLayer(kMerge), 1);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  platform::SetPromptHandler(previous);
}

TEST_F(GeometryCommands, SizeByDistanceRatioAndArea) {
  Box(0, 0, 10000, 10000)->SetGroup(0);
  ExpectOneStep([&] { return doc_->Size(1.5, 0, 0, 1); });
  EXPECT_EQ(Kinds(), "CBox1+");
  EXPECT_EQ(Sel(0)->GetBox(), (Rect{-1500, -1500, 11500, 11500}));
  ASSERT_EQ(doc_->Undo(), 1);
  ExpectOneStep([&] { return doc_->Size(0.5, 0, 1, 1); });
  EXPECT_EQ(Sel(0)->GetBox(), (Rect{2500, 2500, 7500, 7500}));
  ASSERT_EQ(doc_->Undo(), 1);
  // An undersize the rectangle cannot take turns it over: refused.
  ExpectRefused([&] { return doc_->Size(-5, 0, 0, 1); }, "WARNING > Reverse undersized object detected.\r\n");
  ExpectRefused([&] { return doc_->Size(999999.0, 0, 0, 1); }, "ERROR>\tCell boundary limitation exceed detected.\r\n");
  ASSERT_EQ(doc_->Undo(), 0);
}

TEST_F(GeometryCommands, SizeToAnAreaAndOfPolygonsAndPaths) {
  Box(0, 0, 5000, 5000);
  {
    LogCapture log;
    ExpectOneStep([&] { return doc_->Size(100, 0, 2, 1); });
    EXPECT_TRUE(log.Contains(">>  The result object was sized by 200.000000%\r\n"));
  }
  EXPECT_EQ(Sel(0)->GetBox(), (Rect{-2500, -2500, 7500, 7500}));
  ASSERT_EQ(doc_->Undo(), 1);
  // An object without area has no factor.
  Box(0, 8000, 0, 9000);
  ExpectRefused([&] { return doc_->Size(100, 0, 2, 1); }, "ERROR>  An object of zero area cannot be sized to an area.\r\n");
}

TEST_F(GeometryCommands, SizeOfAnLShapeStaysInsideItsBoxAndAPathLengthens) {
  Polygon({{0, 0}, {6000, 0}, {6000, 2000}, {2000, 2000}, {2000, 6000}, {0, 6000}, {0, 0}});
  ExpectOneStep([&] { return doc_->Size(-0.5, 0, 0, 1); });
  const CObj* l = Sel(0);
  EXPECT_EQ(l->GetBox(), (Rect{500, 500, 5500, 5500}));
  EXPECT_NEAR(ObjectArea(l, 1, 1), 5.0 * 1.0 + 1.0 * 4.0, 1e-9);

  CPath path;
  path.SetKind(kKindPath);
  path.SetWidth(1000);
  path.SetCentre({{0, 0}, {10000, 0}, {10000, 500}, {10000, 8000}});
  path.BuildOutline();
  ASSERT_EQ(SizePath(&path, 2.0), 1);
  EXPECT_EQ(path.GetWidth(), 5000);
  EXPECT_EQ(path.GetCentre().front(), (Point{-2000, 0}));
  EXPECT_EQ(path.GetCentre().back(), (Point{10000, 10000}));
  // The collinear middle point of the second leg goes with the outline's rebuild.
  EXPECT_EQ(path.GetVertexCount(), 3);
  // Undersizing by 1 um: width 0 at least, ends inward, the short end segment dropped.
  CPath thin;
  thin.SetKind(kKindPath);
  thin.SetWidth(1000);
  thin.SetCentre({{0, 0}, {500, 0}, {500, 5000}});
  thin.BuildOutline();
  ASSERT_EQ(SizePath(&thin, -1.0), 1);
  EXPECT_EQ(thin.GetWidth(), 0);
  EXPECT_EQ(thin.GetCentre().front(), (Point{500, 500}));
  EXPECT_EQ(thin.GetCentre().back(), (Point{500, 4000}));
  CPath short_path;
  short_path.SetKind(kKindPath);
  short_path.SetWidth(1000);
  short_path.SetCentre({{0, 0}, {500, 0}});
  EXPECT_EQ(SizePath(&short_path, -1.0), 0);
}

TEST_F(GeometryCommands, SizeKeepsTheGroupsOrRenewsThemUnderKeepSource) {
  Box(0, 0, 1000, 1000)->SetGroup(7);
  Box(2000, 0, 3000, 1000)->SetGroup(7);
  Box(4000, 0, 5000, 1000)->SetGroup(9);
  top_->SetNextGroup(10);
  frame_->settings.keep_source = 1;
  ExpectOneStep([&] { return doc_->Size(0.1, 0, 0, 1); });
  EXPECT_EQ(Kinds(), "CBox1- CBox1- CBox1- CBox1+ CBox1+ CBox1+");
  EXPECT_EQ(top_->GetObjectAt(3)->GetGroup(), top_->GetObjectAt(4)->GetGroup());
  EXPECT_NE(top_->GetObjectAt(3)->GetGroup(), 7);
  EXPECT_NE(top_->GetObjectAt(5)->GetGroup(), top_->GetObjectAt(3)->GetGroup());
}

TEST_F(GeometryCommands, RemoveOverlapGivesTheOverlapToTheLaterShape) {
  Box(0, 0, 4000, 4000);
  Box(2000, 2000, 6000, 6000);
  Box(5000, 0, 7000, 7000);
  Box(100000, 0, 101000, 1000, 2);
  Box(100500, 0, 101500, 1000, 3);
  Label(Point{-5000, -5000});
  ExpectOneStep([&] { return doc_->RemoveOverlap(0); });
  // The first loses its overlap with the second, the second with the third; the third and the shapes
  // of other layers stay.
  double total = 0;
  for (const CObj* o : std::as_const(*top_).Selection())
    if (o->GetKind() != kKindText) total += ObjectArea(o, 1, 1);
  EXPECT_DOUBLE_EQ(total, 16.0 + 16.0 - 4.0 + 14.0 - 4.0 + 1.0 + 1.0);
  EXPECT_EQ(word_, "RemoveOverlap");
  ASSERT_EQ(doc_->Undo(), 1);
  ExpectOneStep([&] { return doc_->RemoveOverlap(1); });
  total = 0;
  for (const CObj* o : std::as_const(*top_).Selection())
    if (o->GetKind() != kKindText) total += ObjectArea(o, 1, 1);
  EXPECT_DOUBLE_EQ(total, 16.0 + 16.0 - 4.0 + 14.0 - 4.0 + 1.5);
}

TEST_F(GeometryCommands, RemoveOverlapOfAShapeWhollyCovered) {
  Box(1000, 1000, 2000, 2000);
  Box(0, 0, 5000, 5000);
  ExpectOneStep([&] { return doc_->RemoveOverlap(0); });
  EXPECT_EQ(Kinds(), "CBox1+");
  ASSERT_EQ(doc_->Undo(), 1);
  // A later shape inside an earlier one under SAllowHole off: the earlier shape stays.
  frame_->settings.allow_hole = 0;
  top_->Selection().Clear();
  for (int id : {1, 0}) top_->Selection().Add(top_->GetObjectAt(id));
  LogCapture log;
  EXPECT_EQ(doc_->RemoveOverlap(0), 1);
  EXPECT_TRUE(log.Contains("WARNING>  A Hole is not allowed.\r\n"));
  EXPECT_EQ(Kinds(), "CBox1+ CBox1+");
}

TEST_F(GeometryCommands, ReversePatternInGroupAndRespectiveModes) {
  Ring();
  {
    LogCapture log;
    ExpectOneStep([&] { return doc_->ReversePatternGeneration(0, 0); });
    EXPECT_TRUE(log.Contains(">>  1 Objects selected, 1 Objects generated\r\n"));
  }
  EXPECT_EQ(Kinds(), "CBox1+");
  EXPECT_EQ(top_->GetObjectAt(1)->GetBox(), (Rect{3000, 3000, 7000, 7000}));
  ASSERT_EQ(doc_->Undo(), 1);
  ExpectOneStep([&] { return doc_->ReversePatternGeneration(0, 1); });
  EXPECT_EQ(Kinds(), "CBox1+");
  ASSERT_EQ(doc_->Undo(), 1);
  // Two rectangles in group mode: their box minus both, on the current layer.
  const int a = Box(20000, 0, 21000, 1000)->GetId();
  const int b = Box(23000, 2000, 24000, 3000)->GetId();
  Reselect({a, b});
  ExpectOneStep([&] { return doc_->ReversePatternGeneration(0, 0); });
  EXPECT_DOUBLE_EQ(SelectedArea(), 12.0 - 2.0);
  for (const CObj* o : std::as_const(*top_).Selection()) EXPECT_EQ(o->GetLayer(), 7);
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({a, b});
  // Respective: each rectangle covers its own box, nothing is generated and both go.
  LogCapture log;
  ExpectOneStep([&] { return doc_->ReversePatternGeneration(1, 0); });
  EXPECT_TRUE(log.Contains(">>  2 Objects selected, 0 Objects generated\r\n"));
}

TEST_F(GeometryCommands, ReversePatternRespectiveKeepsAShapeWhoseNegativeNeedsAHole) {
  frame_->settings.allow_hole = 0;
  // A square with a square inside as one polygon cannot be told from its hole by the box test, so the
  // ring is a frame of four rectangles' union made elsewhere; here: a polygon ring with its cut.
  Ring();
  Label(Point{50000, 50000});
  LogCapture log;
  ExpectOneStep([&] { return doc_->ReversePatternGeneration(1, 0); });
  // The ring's negative within its own box is the hole itself, which the ring's cut reaches: no hole.
  EXPECT_TRUE(log.Contains("1 Objects generated"));
  // The label takes no part: deselected, kept.
  EXPECT_EQ(Kinds(), "CText1- CBox1+");
}

}  // namespace

namespace {

TEST_F(GeometryCommands, VertexEditsReplaceTheObjectUnderItsId) {
  CObj* square = Polygon({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}});
  const Point add[] = {{0, 10000}, {10000, 10000}, {5000, 5000}};
  ExpectOneStep([&] { return doc_->AddVertex(3, add); });
  const auto* p = dynamic_cast<const CBoundary*>(top_->GetObjectAt(square->GetId()));
  ASSERT_NE(p, nullptr);
  const std::vector<Point> expected{{0, 0}, {10000, 0}, {10000, 10000}, {5000, 5000}, {0, 10000}, {0, 0}};
  EXPECT_EQ(std::vector<Point>(p->GetVertices(), p->GetVertices() + p->GetVertexCount()), expected);
  EXPECT_EQ(word_, "AddVertex");
  const Point no_edge[] = {{1, 1}, {2, 2}, {3, 3}};
  ExpectRefused([&] { return doc_->AddVertex(3, no_edge); }, "ERROR>  Invalid Command\nUsage>  AddVertex {pt pt {pt}+}\r\n");
  // EditVertex with the current points changes nothing.
  ExpectRefused([&] { return doc_->EditVertex(int(expected.size()), expected.data()); },
                "WARNING>  No change coordinates.\r\n");
  const Point bow[] = {{0, 0}, {2000, 2000}, {2000, 0}, {0, 2000}, {0, 0}};
  ExpectRefused([&] { return doc_->EditVertex(5, bow); }, "ERROR>  Invalid polygon is not allowed.\r\n");
  // The first vertex removed keeps the list closed.
  const Point first[] = {{0, 0}};
  ExpectOneStep([&] { return doc_->DeleteVertex(1, first); });
  p = dynamic_cast<const CBoundary*>(top_->GetObjectAt(square->GetId()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetVertices()[0], p->GetVertices()[p->GetVertexCount() - 1]);
}

TEST_F(GeometryCommands, DeleteVertexOfARectangleCornerAndOfATriangle) {
  Box(0, 0, 10000, 10000);
  const Point corner[] = {{0, 10000}};
  ExpectOneStep([&] { return doc_->DeleteVertex(1, corner); });
  EXPECT_EQ(Kinds(), "CBoundary1+");
  const Point any[] = {{0, 0}};
  ExpectOneStep([&] { return doc_->DeleteVertex(1, any); });
  EXPECT_EQ(Kinds(), "");
}

TEST_F(GeometryCommands, PathToPolygonAndObjectToInstance) {
  Path({{0, 0}, {10000, 0}, {10000, 10000}});
  ExpectOneStep([&] { return doc_->PathToPolygon(); });
  const auto* p = dynamic_cast<const CBoundary*>(top_->GetObjectAt(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetVertexCount(), 4);
  EXPECT_EQ(word_, "PTP");

  CCell* child = AddCell("CHILD");
  auto* inner = new CBox(Rect{0, 0, 6000, 4000});
  inner->SetKind(kKindBox);
  child->AddObject(inner, 1);
  top_->Selection().Clear();
  top_->GetObjectAt(0)->SetSelected(0);
  Box(8000, 9000, 12000, 11000);
  ExpectRefused([&] { return doc_->ObjectToInstance("TOP"); },
                "ERROR>  Self Reference or Parents Reference are not permitted\r\n");
  ExpectRefused([&] { return doc_->ObjectToInstance("NONE"); }, "ERROR>  Cell NONE is not exist.\r\n");
  ExpectOneStep([&] { return doc_->ObjectToInstance("CHILD"); });
  const CObj* placed = std::as_const(*top_).Selection().GetAt(0);
  ASSERT_NE(placed, nullptr);
  ASSERT_EQ(placed->GetKind(), kKindInstance);
  EXPECT_EQ(placed->GetBox(), (Rect{7000, 8000, 13000, 12000}));
}

TEST_F(GeometryCommands, FourPathsFrameARectangle) {
  Path({{0, 0}, {10000, 0}});
  Path({{10000, 0}, {10000, 5000}});
  Path({{0, 5000}, {10000, 5000}});
  Path({{0, 5000}, {0, 0}});
  ExpectOneStep([&] { return doc_->FourPaths2Rectangle(); });
  EXPECT_EQ(Kinds(), "CPath1- CPath1- CPath1- CPath1- CBox1+");
  EXPECT_EQ(top_->GetObjectAt(4)->GetBox(), (Rect{0, 0, 10000, 5000}));
}

}  // namespace

#include "editor/document/slice_steps.h"
#include "editor/document/vertex_reduction.h"
#include "geometry/planar.h"

namespace {

double PiecesArea(const CCell& cell) {
  double sum = 0;
  for (const CObj* o : cell.Selection())
    if (o && o->GetKind() != kKindText) sum += ObjectArea(o, 1, 1);
  return sum;
}

TEST_F(GeometryCommands, SliceCutsWhatTheSegmentCrosses) {
  Box(0, 0, 10000, 4000);
  Label(Point{50000, 50000});
  ExpectOneStep([&] { return doc_->Slice(Point{5000, -1000}, Point{5000, 5000}); });
  EXPECT_EQ(Kinds(), "CText1+ CBox1+ CBox1+");
  EXPECT_DOUBLE_EQ(PiecesArea(*top_), 40.0);
  EXPECT_EQ(word_, "Slice");
  ASSERT_EQ(doc_->Undo(), 1);
  // A segment ending inside cuts nothing; one along an edge crosses nothing on it.
  Reselect({0});
  ExpectRefused([&] { return doc_->Slice(Point{5000, -1000}, Point{5000, 2000}); },
                "ERROR>  Line does not slice any selected objects.\r\n");
}

TEST_F(GeometryCommands, SliceOfAConcavePolygonIntoThree) {
  // A U: the horizontal segment through both arms crosses four times.
  Polygon({{0, 0}, {9000, 0}, {9000, 9000}, {6000, 9000}, {6000, 3000}, {3000, 3000}, {3000, 9000}, {0, 9000}, {0, 0}});
  const double area = 81.0 - 18.0;
  ExpectOneStep([&] { return doc_->Slice(Point{-1000, 6000}, Point{10000, 6000}); });
  EXPECT_EQ(std::as_const(*top_).Selection().GetSize(), 3);
  EXPECT_DOUBLE_EQ(PiecesArea(*top_), area);
  for (const CObj* o : std::as_const(*top_).Selection()) {
    // Each piece lies on one side of the line.
    EXPECT_TRUE(o->GetBox().bottom >= 6000 || o->GetBox().top <= 6000);
  }
}

TEST_F(GeometryCommands, ChoppingAtHoleOpensEveryHole) {
  Ring();
  ExpectOneStep([&] { return doc_->ChoppingHole(); });
  EXPECT_EQ(word_, "ChoppingAtHole");
  EXPECT_EQ(std::as_const(*top_).Selection().GetSize(), 2);
  EXPECT_DOUBLE_EQ(PiecesArea(*top_), 84.0);
  for (const CObj* o : std::as_const(*top_).Selection()) {
    std::vector<CObj*> holes;
    ASSERT_EQ(doc_->FindHoles(o, &holes), 1);
    EXPECT_TRUE(holes.empty());
    for (CObj* h : holes) delete h;
  }
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({0});
  Box(30000, 0, 31000, 1000);
  top_->RemoveFromSelection(top_->GetObjectAt(0));
  top_->GetObjectAt(0)->SetSelected(0);
  ExpectRefused([&] { return doc_->ChoppingHole(); }, "There's no object to chop.\r\n");
}

TEST_F(GeometryCommands, CornerMarksAndOctbias) {
  Box(0, 0, 10000, 10000);
  ExpectOneStep([&] { return doc_->Corner(90, 0, 0, 1.0); });
  EXPECT_EQ(Kinds(), "CBox1- CBox1+ CBox1+ CBox1+ CBox1+");
  for (const CObj* o : std::as_const(*top_).Selection()) {
    const Rect& b = o->GetBox();
    EXPECT_EQ(int64_t(b.right) - b.left, 1000);
    EXPECT_TRUE((b.left == 0 || b.right == 10000) && (b.bottom == 0 || b.top == 10000));
  }
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({0});
  ExpectRefused([&] { return doc_->Corner(90, 0, 0, -1.0); }, nullptr);
  ExpectOneStep([&] { return doc_->Octbias(1.0); });
  EXPECT_EQ(Kinds(), "CBoundary1+");
  EXPECT_NEAR(SelectedArea(), 100.0 - 4 * 0.5, 1e-9);
}

// Shapes of one form take the shapes of the first one moved. The oracle is the engine's run over all of
// them: Corner runs a layer jointly once two of its shapes meet (a pair of touching boxes far to the
// right forces it; its own shapes are left out of the text), Octbias runs each shape alone.
class SharedCornerShapes : public GeometryCommands {
 protected:
  static constexpr int32_t kSpoiler = 1000000;
  static std::string Line(const CObj* o) {
    std::string s = std::string(o->GetRuntimeClass()) + " L" + std::to_string(o->GetLayer()) + " G" +
                    std::to_string(o->GetGroup()) + (o->GetSelected() ? "+" : "-");
    const Rect& b = o->GetBox();
    s += " " + std::to_string(b.left) + "," + std::to_string(b.bottom) + "," + std::to_string(b.right) + "," +
         std::to_string(b.top);
    if (const auto* p = dynamic_cast<const CBoundary*>(o))
      for (int i = 0; i < p->GetVertexCount(); ++i)
        s += " " + std::to_string(p->GetVertices()[i].x) + "," + std::to_string(p->GetVertices()[i].y);
    return s + "\n";
  }
  void Clear() {
    for (int i = top_->GetObjectSlots() - 1; i >= 0; --i)
      if (CObj* o = top_->GetObjectAt(i)) delete top_->DetachObject(i, &o->GetBox());
  }
  // Touching boxes on the layers, right of everything else.
  void Spoil(std::initializer_list<int> layers) {
    for (int layer : layers) {
      Box(kSpoiler, 0, kSpoiler + 3000, 2000, layer);
      Box(kSpoiler + 3000, 0, kSpoiler + 6000, 2000, layer);
    }
  }
  // The text of what `run` builds, the spoiler's shapes left out.
  static std::string Text(const std::function<int(std::vector<CObj*>*)>& run) {
    std::vector<CObj*> out;
    run(&out);
    std::string text;
    for (CObj* o : out) {
      if (o->GetBox().left < kSpoiler - 10000) text += Line(o);
      delete o;
    }
    return text;
  }
};

TEST_F(SharedCornerShapes, RectanglesEqualTheirPolygonFormsRunJointly) {
  const std::vector<Rect> boxes = {
      {0, 0, 3000, 2000},          {10000, 0, 13000, 2000},     {-20000, -7000, -17000, -5000},
      {-500, 9000, 2500, 11000},   {40000, 40000, 41000, 47000}, {50000, 40000, 51000, 47000},
      // Within reach of each other: the joint run merges their shapes.
      {80000, 0, 83000, 2000},     {83400, 0, 86400, 2000},     {-30000, 30000, -27000, 32000}};
  const auto shapes = [&](bool as_polygons, bool apart_only, const std::function<int(std::vector<CObj*>*)>& run) {
    Clear();
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (apart_only && i >= 6) break;
      const Rect& r = boxes[i];
      CObj* o = as_polygons ? Polygon({{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}},
                                      1 + int(i % 2))
                            : Box(r.left, r.bottom, r.right, r.top, 1 + int(i % 2));
      o->SetGroup(int32_t(i % 3));
    }
    if (as_polygons) Spoil({1, 2});
    return Text(run);
  };
  const struct {
    int angle, outside, outer;
    double size;
  } corners[] = {{90, 0, 0, 0.5}, {90, 1, 1, 0.5}, {45, 1, 0, 0.3}, {45, 0, 1, 0.7}, {0, 1, 1, 0.25}};
  for (const auto& c : corners) {
    SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.outside) + std::to_string(c.outer));
    const auto run = [&](std::vector<CObj*>* out) { return doc_->CornerMarks(c.angle, c.outside, c.outer, c.size, out); };
    for (bool apart_only : {true, false}) {
      const std::string boxes_text = shapes(false, apart_only, run);
      // A rectangle has no 45-degree corners.
      EXPECT_EQ(boxes_text.empty(), c.angle == 45);
      EXPECT_EQ(boxes_text, shapes(true, apart_only, run));
    }
  }
  for (double radius : {0.3, 0.9, 1.7, -0.4}) {
    SCOPED_TRACE(radius);
    const auto run = [&](std::vector<CObj*>* out) { return doc_->OctbiasShapes(radius, out); };
    EXPECT_EQ(shapes(false, false, run), shapes(true, false, run));
  }
}

// Polygons and paths of a few forms, each at places in every quadrant, far out and astride an axis.
TEST_F(SharedCornerShapes, RepeatedPolygonsAndPathsEqualTheEngineRun) {
  const std::vector<std::vector<Point>> forms = {
      {{300, 0}, {700, 0}, {1000, 300}, {1000, 700}, {700, 1000}, {300, 1000}, {0, 700}, {0, 300}, {300, 0}},
      {{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 2500}, {0, 2500}, {0, 0}},
      {{0, 0}, {2000, 0}, {0, 2000}, {0, 0}},
      {{0, 0}, {1700, 300}, {2100, 1900}, {800, 2600}, {-300, 1200}, {0, 0}}};
  const std::vector<Point> places = {{5000, 5000},     {35000, 5000},     {-40000, 7000}, {-90000, -80000},
                                     {30000, -70000}, {123457, 398765}, {-700, 60000},  {70000, -1200}};
  const auto fill = [&] {
    Clear();
    std::vector<int> ids;
    for (size_t p = 0; p < places.size(); ++p) {
      const Point at = places[p];
      for (size_t f = 0; f < forms.size(); ++f) {
        std::vector<Point> pts;
        for (const Point& v : forms[f]) pts.push_back({at.x + v.x, at.y + v.y + int32_t(f) * 6000});
        Polygon(pts, 1 + int(f % 2))->SetGroup(int32_t(f));
        ids.push_back(top_->GetObjectSlots() - 1);
      }
      Path({{at.x, at.y + 30000}, {at.x + 3000, at.y + 30000}, {at.x + 5000, at.y + 32000}}, 600)->SetLayer(2);
      ids.push_back(top_->GetObjectSlots() - 1);
    }
    return ids;
  };
  const struct {
    int angle, outside, outer;
    double size;
  } corners[] = {{90, 0, 0, 0.3}, {45, 1, 0, 0.3}, {45, 0, 1, 0.2}, {0, 0, 1, 0.25}, {0, 1, 1, 0.4}, {0, 0, 0, 0.15}};
  for (const auto& c : corners) {
    SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.outside) + std::to_string(c.outer));
    const auto run = [&](std::vector<CObj*>* out) { return doc_->CornerMarks(c.angle, c.outside, c.outer, c.size, out); };
    fill();
    const std::string shared = Text(run);
    EXPECT_FALSE(shared.empty());
    fill();
    Spoil({1, 2});
    EXPECT_EQ(shared, Text(run));
  }
  for (double radius : {0.2, -0.3}) {
    SCOPED_TRACE(radius);
    const auto run = [&](std::vector<CObj*>* out) { return doc_->OctbiasShapes(radius, out); };
    const std::vector<int> ids = fill();
    Reselect(ids);
    const std::string shared = Text(run);
    std::string alone;
    for (int id : ids) {
      Reselect({id});
      alone += Text(run);
    }
    EXPECT_EQ(shared, alone);
  }
}

TEST_F(GeometryCommands, RemoveUnnecessaryVerticesBuildsEveryReplacementFirst) {
  Box(0, 0, 500, 2000);
  Box(1000, 0, 1600, 2000);
  ExpectRefused([&] { return doc_->RemoveUnnecessaryVertices(1, 0.0004, 0); },
                "ERROR>  The length of edge cannot be smaller than 0.001.\r\n");
  ExpectOneStep([&] { return doc_->RemoveUnnecessaryVertices(1, 0.5, 0); });
  EXPECT_EQ(Kinds(), "CBox1+");
  ASSERT_EQ(doc_->Undo(), 1);
  // A polygon whose vertices lie on one line stops the command before anything changes.
  Reselect({0, 1});
  Polygon({{0, 5000}, {1000, 5000}, {2000, 5000}, {0, 5000}});
  ExpectRefused([&] { return doc_->RemoveUnnecessaryVertices(0, 0, 1); }, "ERROR>  This is not polygon.\r\n");
}

TEST_F(GeometryCommands, ReduceVerticesByCountRatioAndRemoval) {
  Polygon({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}});
  ExpectOneStep([&] { return doc_->ReduceVertices(1, 0, 3, 0, 0, 1); });
  const auto* tri = dynamic_cast<const CBoundary*>(Sel(0));
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->GetVertexCount(), 4);
  EXPECT_EQ(tri->GetVertices()[0], (Point{10000, 0}));
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({0});
  Box(20000, 0, 30000, 10000);
  Reselect({1});
  ExpectOneStep([&] { return doc_->ReduceVertices(1, 0, 2, 0, 0, 1); });
  EXPECT_EQ(Kinds(), "CBoundary1-");
}

TEST(VertexReduction, TheCandidateHeapRemovesWhatTheFullSearchRemoves) {
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, int32_t((seed >> 8) % 20000); };
  for (int round = 0; round < 200; ++round) {
    const int n = 5 + round % 40;
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) pts.push_back(Point{next(), next()});
    // Regular spacing makes equal costs, where the lowest index must win.
    if (round % 3 == 0)
      for (int i = 0; i < n; ++i) pts[size_t(i)] = Point{(i % 4) * 1000, (i / 4) * 1000};
    const bool path = round % 2 == 1;
    if (!path) pts.push_back(pts.front());
    for (int type : {0, 1, 2}) {
      std::vector<Point> fast, slow;
      const int start = round % 5 == 0 ? 2 : 0, end = round % 5 == 0 ? n - 2 : 0;
      const int a = ReducePointList(pts, path, type, 0.4, 3, start, end, round % 2, &fast, false);
      const int b = ReducePointList(pts, path, type, 0.4, 3, start, end, round % 2, &slow, true);
      EXPECT_EQ(a, b) << round;
      EXPECT_EQ(fast, slow) << round << " type " << type;
    }
  }
}

// The loop splitting as a plain scan of the rest of the list for every vertex.
void SplitByFullScan(const Point* p, int n, std::vector<std::vector<Point>>* out) {
  std::vector<Point> q;
  int i = 0;
  while (i < n) {
    q.push_back(p[i]);
    int stop = -1;
    bool foot_stop = false;
    for (int k = i + 1; k <= n - 2 && stop < 0; ++k) {
      Point foot;
      if (p[k] == p[i]) {
        stop = k;
      } else if (SegmentFootPoint(p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[i].x, p[i].y, &foot) && foot == p[i] &&
                 !(foot == p[k]) && !(foot == p[k + 1])) {
        stop = k;
        foot_stop = true;
      }
    }
    if (stop < 0) {
      ++i;
      continue;
    }
    std::vector<Point> sub(p + i, p + stop + 1);
    if (foot_stop) sub.push_back(p[i]);
    SplitByFullScan(sub.data(), int(sub.size()), out);
    i = stop + 1;
  }
  if (q.size() > 3) out->push_back(std::move(q));
}

TEST(SplitAtTouchPoints, TheIndexedSearchSplitsAsTheFullScan) {
  uint32_t seed = 777;
  const auto next = [&](int range) { return seed = seed * 1103515245u + 12345u, int32_t((seed >> 8) % uint32_t(range)); };
  for (int round = 0; round < 400; ++round) {
    // Points on a small lattice, so that vertices meet again and land on later edges (slanted ones too).
    const int n = 4 + round % 30, range = 3 + round % 6;
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) pts.push_back(Point{next(range) * 10, next(range) * 10});
    pts.push_back(pts.front());
    std::vector<std::vector<Point>> fast, slow;
    SplitAtTouchPoints(pts.data(), int(pts.size()), &fast);
    SplitByFullScan(pts.data(), int(pts.size()), &slow);
    EXPECT_EQ(fast, slow) << round;
  }
  // A keyhole: the outer ring and the hole, joined by a cut that runs there and back.
  const std::vector<Point> keyhole = {{0, 0},     {100, 0},  {100, 100}, {0, 100},  {0, 50},  {30, 50},
                                      {30, 70},   {70, 70},  {70, 30},   {30, 30},  {30, 50}, {0, 50}, {0, 0}};
  std::vector<std::vector<Point>> loops;
  SplitAtTouchPoints(keyhole.data(), int(keyhole.size()), &loops);
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_EQ(loops[0].front(), (Point{30, 50}));
  EXPECT_EQ(loops[0].size(), 6u);
  EXPECT_EQ(loops[1], (std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}, {0, 0}}));
}

TEST_F(GeometryCommands, GSizeAboutAnAnchor) {
  Box(0, 0, 10000, 10000);
  Box(20000, 0, 30000, 10000);
  ExpectOneStep([&] { return doc_->GSize(2, 2, 1, "LEFTBOTTOM"); });
  EXPECT_EQ(Sel(0)->GetBox(), (Rect{0, 0, 20000, 20000}));
  EXPECT_EQ(Sel(1)->GetBox(), (Rect{40000, 0, 60000, 20000}));
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({0, 1});
  ExpectOneStep([&] { return doc_->GSize(2, 2, 1, "CENTER"); });
  EXPECT_EQ(Sel(0)->GetBox(), (Rect{-15000, -5000, 5000, 15000}));
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({0, 1});
  Label(Point{0, 0});
  ExpectRefused([&] { return doc_->GSize(2, 2, 1, "C"); }, "ERROR>  Instance / Label object detected\r\n");
}

// GSize's two questions with their answers: a circle of 30 edges sizes inexactly (the circle/ellipse
// question), a path sized by unequal factors becomes a polygon (the conversion question). Stop refuses
// with its message and changes nothing; continue sizes in one step.
TEST_F(GeometryCommands, GSizeQuestionsContinueOrStop) {
  std::vector<int> asked;
  int answer = 0;
  CurrentSizePromptDialog() = [&](int kind) {
    asked.push_back(kind);
    return answer;
  };
  struct Uninstall {
    ~Uninstall() { CurrentSizePromptDialog() = nullptr; }
  } uninstall;
  auto* c = new CCircle();
  c->SetKind(kKindCircle);
  c->BuildFromParameters(5, 5, 0, 5, 0, 0, 30);
  Add(c);
  ExpectRefused([&] { return doc_->GSize(2, 2, 1, "C"); }, "Message>  Do not Ignore the Circle/Ellipse Inaccuracy! \r\n");
  EXPECT_EQ(asked, (std::vector<int>{kSizePromptCircleEllipse}));
  answer = 1;
  ExpectOneStep([&] { return doc_->GSize(2, 2, 1, "C"); });
  ASSERT_EQ(doc_->Undo(), 1);
  Reselect({});
  top_->GetObjectAt(0)->SetSelected(0);
  Path({{0, 20000}, {10000, 20000}});
  asked.clear();
  answer = 0;
  ExpectRefused([&] { return doc_->GSize(2, 3, 1, "C"); },
                "Message>  Ellipse/Arc/Donut/Path do not convert to polygon! And circle do not convert to ellipse! ");
  EXPECT_EQ(asked, (std::vector<int>{kSizePromptConvert}));
  answer = 1;
  ExpectOneStep([&] { return doc_->GSize(2, 3, 1, "C"); });
  EXPECT_EQ(Kinds(), "CCircle1- CBoundary1+");
}

}  // namespace
