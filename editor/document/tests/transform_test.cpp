// Object transforms and the turns of the selection: TransformObject per kind, the centres Rotate and
// Reflect choose (own, group, whole selection, reference point, arc centre), the angle fixes of arcs
// and ellipses, the rectangle round trip, the layout-area refusal and the floating quick-rotate. Each
// turn is one undo step: Undo gives the dump of before and Redo the dump of after.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/document/floating_turn.h"
#include "editor/document/tests/doc_fixture.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using platform::testing::LogCapture;

class Transforms : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    frame_->layers.Def(1).path_width = 1000;
    View().grid = 0;
  }
  CObj* Add(CObj* o) {
    o->SetLayer(1);
    o->SetSelected(1);
    EXPECT_EQ(top_->AddObject(o, 1), 1);
    return o;
  }
  CObj* Box(int32_t l, int32_t b, int32_t r, int32_t t) { return Add(new CBox(Rect{l, b, r, t})); }
  CObj* Polygon(std::vector<Point> pts) {
    auto* p = new CBoundary();
    p->SetKind(kKindBoundary);
    p->SetVertices(pts.data(), int(pts.size()));
    p->RecalcBox();
    return Add(p);
  }
  CCircle* Arc(Point c, int32_t r, double start, double end) {
    auto* a = new CCircle();
    a->SetKind(kKindCircle);
    a->SetParameters(32, 0, r, c, start, end);
    a->Polygonise();
    return static_cast<CCircle*>(Add(a));
  }
  CEllipse* Ellipse(Point c, int32_t a, int32_t b, double rotation) {
    auto* e = new CEllipse();
    e->SetKind(kKindEllipse);
    e->SetParameters(48, a, b, c, rotation);
    e->RebuildOutline();
    return static_cast<CEllipse*>(Add(e));
  }
  void Select(std::initializer_list<CObj*> objects) {
    doc_->DeselectAllObjects(0);
    for (CObj* o : objects) top_->SetObjectSelected(o, 1, nullptr);
  }
  CObj* At(int id) const { return top_->GetObjectAt(id); }
  std::string State() const {
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
  void ExpectOneStep(const std::function<int()>& command) {
    const std::string before = State();
    ASSERT_EQ(command(), 1);
    const std::string after = State();
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(State(), before);
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(State(), after);
  }
};

TEST(TransformObject, RectanglesMoveOnlyByTranslationAndMagnificationScalesLengths) {
  CTransform turn, shift, grow;
  turn.Set(90, 1, 1, 0, 0);
  shift.Set(0, 1, 1, 5, 7);
  grow.Set(0, 2.5, 1, 0, 0);
  CBox box(Rect{0, 0, 10, 20});
  CCellDoc::TransformObject(&box, &turn);
  EXPECT_EQ(box.GetBox(), (Rect{0, 0, 10, 20}));
  CCellDoc::TransformObject(&box, &shift);
  EXPECT_EQ(box.GetBox(), (Rect{5, 7, 15, 27}));
  CCellDoc::TransformObject(&box, nullptr);
  CCellDoc::TransformObject(nullptr, &shift);

  // Radii, path width and extensions follow the magnification (half away from zero), so a rebuild from
  // the parameters keeps the mapped shape.
  CCircle disc;
  disc.SetKind(kKindCircle);
  disc.SetParameters(16, 3, 5, Point{1, 1}, 0, 0);
  disc.Polygonise();
  CCellDoc::TransformObject(&disc, &grow);
  EXPECT_EQ(disc.GetOuterRadius(), 13);
  EXPECT_EQ(disc.GetInnerRadius(), 8);
  EXPECT_EQ(disc.GetCentre(), (Point{3, 3}));
  CPath path;
  path.SetKind(kKindPath);
  path.SetWidth(3);
  path.SetPathType(4);
  path.SetExtensions(std::make_pair(1, 2));
  path.SetCentre({{0, 0}, {100, 0}});
  path.BuildOutline();
  path.RecalcBox();
  CCellDoc::TransformObject(&path, &grow);
  EXPECT_EQ(path.GetWidth(), 8);
  EXPECT_EQ(*path.GetExtensions(), (std::make_pair(3, 5)));
  EXPECT_EQ(path.GetCentre()[1], (Point{250, 0}));

  // A label's angle is reduced with the sign kept.
  CText label;
  label.SetKind(kKindText);
  label.SetText("A");
  CTransform placement;
  placement.Set(300, 1, 1, 0, 0);
  label.SetPlacement(&placement);
  CCellDoc::TransformObject(&label, &turn);
  EXPECT_DOUBLE_EQ(label.GetPlacement()->GetAngle(), 30);
  CTransform back;
  back.Set(-60, 1, 1, 0, 0);
  CCellDoc::TransformObject(&label, &back);
  EXPECT_DOUBLE_EQ(label.GetPlacement()->GetAngle(), -30);
}

TEST_F(Transforms, RectanglesComeBackAsRectanglesAndUndoGivesThePropertiesBack) {
  CObj* box = Box(0, 0, 4000, 2000);
  auto* property = new PropertyNode;
  property->name = "net";
  property->value = "vdd";
  box->SetProperties(property);
  ExpectOneStep([&] {
    const int done = doc_->Rotate(90);
    EXPECT_EQ(doc_->latest_command, "Rotate");
    return done;
  });
  EXPECT_STREQ(At(0)->GetRuntimeClass(), "CBox");
  EXPECT_EQ(At(0)->GetBox(), (Rect{1000, -1000, 3000, 3000}));
  ASSERT_NE(At(0)->GetProperties(), nullptr);
  EXPECT_EQ(*At(0)->GetProperties()->value, "vdd");
  EXPECT_EQ(top_->Selection().GetSize(), 1);
  ExpectOneStep([&] { return doc_->Rotate(45); });
  ASSERT_STREQ(At(0)->GetRuntimeClass(), "CBoundary");
  EXPECT_EQ(static_cast<CBoundary*>(At(0))->GetVertexCount(), 5);
  ASSERT_EQ(doc_->Undo(), 1);
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(At(0)->GetBox(), (Rect{0, 0, 4000, 2000}));
  ASSERT_NE(At(0)->GetProperties(), nullptr);
  // 0, 360 and -90 degrees: the first two change nothing but are a step, the last is a quarter back.
  for (double angle : {0.0, 360.0}) {
    ASSERT_EQ(doc_->Rotate(angle), 1);
    EXPECT_EQ(At(0)->GetBox(), (Rect{0, 0, 4000, 2000}));
    EXPECT_STREQ(At(0)->GetRuntimeClass(), "CBox");
  }
  ASSERT_EQ(doc_->Rotate(-90), 1);
  EXPECT_EQ(At(0)->GetBox(), (Rect{1000, -1000, 3000, 3000}));
}

TEST_F(Transforms, CentresAreOwnGroupWholeOrTheReferencePoint) {
  CObj* a = Box(0, 0, 2000, 1000);
  CObj* b = Box(10000, 0, 12000, 1000);
  // Each about its own centre.
  ASSERT_EQ(doc_->Rotate(90), 1);
  EXPECT_EQ(At(0)->GetBox(), (Rect{500, -500, 1500, 1500}));
  EXPECT_EQ(At(1)->GetBox(), (Rect{10500, -500, 11500, 1500}));
  ASSERT_EQ(doc_->Undo(), 1);
  // Auto-group: about the common box centre (6000, 500).
  frame_->settings.auto_group = 1;
  ASSERT_EQ(doc_->Rotate(90), 1);
  EXPECT_EQ(At(0)->GetBox(), (Rect{5500, -5500, 6500, -3500}));
  ASSERT_EQ(doc_->Undo(), 1);
  frame_->settings.auto_group = 0;
  // A group turns about its own box; the reference point wins over everything.
  Select({a, b});
  ASSERT_EQ(doc_->Group(), 1);
  ASSERT_EQ(doc_->Rotate(90), 1);
  EXPECT_EQ(At(0)->GetBox(), (Rect{5500, -5500, 6500, -3500}));
  ASSERT_EQ(doc_->Undo(), 1);
  View().reference = Point{0, 0};
  ASSERT_EQ(doc_->Rotate(90), 1);
  EXPECT_EQ(At(1)->GetBox(), (Rect{-1000, 10000, 0, 12000}));
  ASSERT_EQ(doc_->Undo(), 1);
  // Reflect 'Z' goes through the reference point when set, else through the origin.
  View().reference = Point{kNoReferencePoint, kNoReferencePoint};
  ExpectOneStep([&] {
    const int done = doc_->Reflect('z');
    EXPECT_EQ(doc_->latest_command, "Reflect");
    return done;
  });
  EXPECT_EQ(At(1)->GetBox(), (Rect{-12000, -1000, -10000, 0}));
  EXPECT_EQ(doc_->Reflect('w'), 0);
}

TEST_F(Transforms, ArcsTurnAboutTheirCentreAndAnglesFollow) {
  CCircle* arc = Arc(Point{0, 0}, 1000, 30, 60);
  ASSERT_EQ(doc_->Rotate(350), 1);
  auto* turned = static_cast<CCircle*>(At(0));
  EXPECT_EQ(turned->GetCentre(), (Point{0, 0}));
  EXPECT_DOUBLE_EQ(turned->GetStartAngle(), 20);
  EXPECT_DOUBLE_EQ(turned->GetEndAngle(), 50);
  ASSERT_EQ(doc_->Undo(), 1);
  ASSERT_EQ(doc_->Reflect('X'), 1);
  turned = static_cast<CCircle*>(At(0));
  EXPECT_DOUBLE_EQ(turned->GetStartAngle(), 300);
  EXPECT_DOUBLE_EQ(turned->GetEndAngle(), 330);
  (void)arc;
  // A full circle keeps its angles; an ellipse's rotation stays in [0, 180).
  doc_->DeselectAllObjects(0);
  Arc(Point{5000, 0}, 500, 0, 0);
  CEllipse* e = Ellipse(Point{9000, 0}, 2000, 1000, 30);
  Select({e});
  ASSERT_EQ(doc_->Reflect('Y'), 1);
  EXPECT_DOUBLE_EQ(static_cast<CEllipse*>(At(2))->GetRotation(), 150);
  ASSERT_EQ(doc_->Undo(), 1);
  ASSERT_EQ(doc_->Rotate(170), 1);
  EXPECT_DOUBLE_EQ(static_cast<CEllipse*>(At(2))->GetRotation(), 20);
  Select({At(1)});
  ASSERT_EQ(doc_->Rotate(45), 1);
  EXPECT_DOUBLE_EQ(static_cast<CCircle*>(At(1))->GetStartAngle(), 0);
  EXPECT_DOUBLE_EQ(static_cast<CCircle*>(At(1))->GetEndAngle(), 0);
}

TEST_F(Transforms, LabelsAndInstancesComposeTheirPlacement) {
  auto* label = new CText();
  label->SetKind(kKindText);
  label->SetText("A");
  label->SetOrigin(Point{1000, 0});
  CTransform p;
  p.Set(30, 1, 1, 1000, 0);
  label->SetPlacement(&p);
  label->RecalcBox();
  Add(label);
  View().reference = Point{0, 0};
  ExpectOneStep([&] { return doc_->Reflect('Y'); });
  auto* mirrored = static_cast<CText*>(At(0));
  EXPECT_EQ(mirrored->GetOrigin(), (Point{-1000, 0}));
  EXPECT_DOUBLE_EQ(mirrored->GetPlacement()->GetAngle(), 150);
  EXPECT_EQ(mirrored->GetPlacement()->GetReflection(), -1);
  EXPECT_EQ(mirrored->GetPlacement()->GetDx(), -1000);
}

TEST_F(Transforms, ResultsBeyondTheLayoutAreaAreRefusedBeforeAnyChange) {
  Box(999000000, 999000000, 1000000000, 1000000000);
  View().reference = Point{0, 0};
  const std::string before = DumpCell(*top_);
  LogCapture log;
  EXPECT_EQ(doc_->Rotate(45), 0);
  EXPECT_TRUE(log.Contains("ERROR>\tCell boundary limitation exceed detected.\r\n"));
  EXPECT_EQ(DumpCell(*top_), before);
  EXPECT_EQ(doc_->IsUndoEmpty(), 1);
  // A quarter turn stays inside.
  EXPECT_EQ(doc_->Rotate(90), 1);
}

TEST_F(Transforms, QuickRotateTurnsFloatingObjectsInPlace) {
  // Objects in the selection list only, as the paste tool holds them.
  auto* box = new CBox(Rect{0, 0, 2000, 1000});
  box->SetLayer(1);
  box->SetSelected(1);
  box->SetId(0);
  top_->Selection().Add(box);
  View().grid = 1000;
  ASSERT_EQ(doc_->RotateSelectionAt(Point{400, 400}, 90), 1);
  ASSERT_EQ(top_->Selection().GetSize(), 1);
  const CObj* turned = top_->Selection().GetAt(0);
  EXPECT_STREQ(turned->GetRuntimeClass(), "CBox");
  EXPECT_EQ(turned->GetBox(), (Rect{-1000, 0, 0, 2000}));
  EXPECT_EQ(top_->CountObjects(), 0);
  EXPECT_EQ(doc_->IsUndoEmpty(), 1);
  top_->Selection().Clear();
  delete turned;
  EXPECT_EQ(doc_->RotateSelectionAt(Point{0, 0}, 90), 0);
  // A selected object of the cell is the cell's: it is neither turned nor freed.
  CObj* own = Box(0, 0, 2000, 1000);
  ASSERT_EQ(top_->Selection().GetSize(), 1);
  EXPECT_EQ(doc_->RotateSelectionAt(Point{0, 0}, 90), 0);
  EXPECT_EQ(top_->Selection().GetAt(0), own);
  EXPECT_EQ(own->GetBox(), (Rect{0, 0, 2000, 1000}));
  // A list of its own turns in place, the cell untouched.
  CObjArray list;
  list.Add(new CBox(Rect{0, 0, 2000, 1000}));
  ASSERT_EQ(RotateFloatingAt(*doc_, &list, Point{0, 0}, 90), 1);
  EXPECT_EQ(list.GetAt(0)->GetBox(), (Rect{-1000, 0, 0, 2000}));
  EXPECT_EQ(top_->CountObjects(), 1);
  delete list.GetAt(0);
}

TEST_F(Transforms, ConversionsKeepIdsAndUndoGivesTheObjectsBack) {
  // A 10 x 4 um rectangle: a circle of diameter 10 um sharing its left and right sides.
  CObj* box = Box(0, 0, 10000, 4000);
  ExpectOneStep([&] {
    const int done = doc_->ConvertToCircle();
    EXPECT_EQ(doc_->latest_command, "ConvertToCircle");
    return done;
  });
  auto* circle = dynamic_cast<CCircle*>(At(0));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->GetOuterRadius(), 5000);
  EXPECT_EQ(circle->GetEdgeCount(), 4);
  EXPECT_EQ(circle->GetBox().left, 0);
  EXPECT_EQ(circle->GetBox().right, 10000);
  (void)box;
  // 13 distinct vertices give 16 edges; the upper half of a round shape keeps its flat bottom.
  doc_->DeselectAllObjects(0);
  std::vector<Point> half;
  for (int k = 0; k <= 12; ++k)
    half.push_back(Point{RoundToInt32(20000 + 3000 * std::cos(M_PI * k / 12)), RoundToInt32(3000 * std::sin(M_PI * k / 12))});
  half.push_back(half.front());
  Polygon(half);
  ASSERT_EQ(doc_->ConvertToCircle(), 1);
  auto* fitted = dynamic_cast<CCircle*>(At(1));
  ASSERT_NE(fitted, nullptr);
  EXPECT_EQ(fitted->GetEdgeCount(), 16);
  EXPECT_EQ(fitted->GetBox().bottom, 0);
  // Circle to polygon keeps properties and group; to path drops the group, also from the table.
  ASSERT_EQ(doc_->ConvertToPolygon(), 1);
  EXPECT_STREQ(At(1)->GetRuntimeClass(), "CBoundary");
  Select({At(0), At(1)});
  ASSERT_EQ(doc_->Group(), 1);
  ExpectOneStep([&] { return doc_->ConvertToPath(); });
  for (int id : {0, 1}) {
    ASSERT_STREQ(At(id)->GetRuntimeClass(), "CPath");
    EXPECT_EQ(At(id)->GetGroup(), 0);
  }
  EXPECT_EQ(top_->GroupTable().GetAt(1), nullptr);
  EXPECT_EQ(static_cast<CPath*>(At(0))->GetWidth(), 1000);
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(At(1)->GetGroup(), 1);
  ASSERT_NE(top_->GroupTable().GetAt(1), nullptr);
  EXPECT_EQ(top_->GroupTable().GetAt(1)->GetSize(), 2);
}

}  // namespace
