/*
 * Checks the way from database objects to the boolean engine and back. Objects are turned into
 * outlines, singly or as lists, run through engine operations and measured with Area or compared
 * field by field; built results are turned into boxes and polygons again. A last test stores
 * profile values and watches how they steer the merging of sized edges.
 */
#include "editor/database/bool_adapters.h"

#include "platform/base/install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/circle.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/tests/db_fakes.h"
#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"

namespace {

std::unique_ptr<CBoundary> Polygon(std::vector<Point> pts, int group = 0) {
  auto p = std::make_unique<CBoundary>();
  p->SetKind(kKindBoundary);
  p->SetVertices(pts.data(), static_cast<int>(pts.size()));
  p->SetGroup(group);
  return p;
}

// Area enclosed by result edges (inside above direction-1 edges).
double Area(const BoolEdgeList& list) {
  double a = 0;
  for (int i = 0; i < list.GetSize(); ++i) {
    const BoolEdge& e = *list.GetAt(i);
    // Sums signed trapezoids between each edge and the x axis. A box from (0,0) to (10,20) gives
    // +200 for its top edge and 0 for its bottom edge; vertical edges have no width and add
    // nothing.
    a += (e.direction == 2 ? 1 : -1) * (e.x2 - e.x1) * (e.y1 + e.y2) / 2;
  }
  return a;
}

class BoolAdaptersTest : public ::testing::Test {
 protected:
  // The settings are attached to the frame and the view before each test body runs.
  void SetUp() override {
    frame.settings = &settings;
    view.settings = &settings;
  }
  FakeSettings settings;
  FakeView view;
  FakeFrame frame;
  // Declared after the frame it points to, so it is destroyed first and does not outlive it.
  ScopedFrame scoped{&frame};
};

TEST_F(BoolAdaptersTest, OutlinesOfEveryKind) {
  CBox box(Rect{0, 0, 10, 20});
  box.SetGroup(4);
  // Goes up the left side first, which makes it clockwise, the opposite of the order the engine is
  // expected to receive.
  auto clockwise = Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
  CPath path;
  path.SetKind(kKindPath);
  path.SetCentre({{0, 0}, {100, 0}});
  // A horizontal centre line with some width gives an outline with two horizontal and two vertical
  // sides, hence the 2 edges expected below.
  path.SetWidth(20);
  path.SetPathType(0);
  path.Rebuild();
  CCircle circle;
  circle.SetKind(kKindCircle);
  circle.BuildFromParameters(0, 0, 0, 1, 0, 0, 8);
  CText label;
  label.SetKind(kKindText);
  CInstance instance;
  instance.SetKind(kKindInstance);

  struct Case {
    const char* what;
    const CObj* object;
    int kind;
    int edges;  // counter-clockwise non-vertical edges the engine takes
  } cases[] = {
      {"box", &box, kOutlineRectangle, 2},
      {"clockwise polygon", clockwise.get(), kOutlinePolygon, 2},
      {"path", &path, kOutlinePath, 2},
      {"circle", &circle, kOutlinePolygon, 8},
      {"label", &label, kOutlineLabel, 0},
      {"instance", &instance, kOutlineInstance, 0},
  };
  for (const Case& c : cases) {
    BoolOutline o = ObjectOutline(c.object);
    EXPECT_EQ(o.kind, c.kind) << c.what;
    EXPECT_EQ(o.box, c.object->GetBox()) << c.what;
    BoolEdgeList edges;
    EXPECT_EQ(BooleanEngine::AddObjectEdges(edges, o), c.edges) << c.what;
    // Counter-clockwise whatever the stored order: the area comes out positive.
    if (c.edges) {
      EXPECT_GT(Area(edges), 0) << c.what;
    }
  }
  EXPECT_EQ(ObjectOutline(&box).group, 4);
  // These compare addresses and not coordinates: an outline borrows the vertices of its object, so
  // the object has to outlive it.
  EXPECT_EQ(ObjectOutline(&path).points, path.GetOutline());
  EXPECT_EQ(ObjectOutline(&path).count, path.GetOutlineCount());
  EXPECT_EQ(ObjectOutline(&circle).points, circle.GetVertices());
  // A null object gets the label kind, which adds no edges in the table above.
  EXPECT_EQ(ObjectOutline(nullptr).kind, kOutlineLabel);
}

TEST_F(BoolAdaptersTest, NullEntriesStayNullAndGroupsDecideTheSubtrahend) {
  CBox a(Rect{0, 0, 30, 10}), b(Rect{0, 0, 10, 10}), c(Rect{20, 0, 30, 10});
  b.SetGroup(5);
  c.SetGroup(5);
  CObjArray objects;
  objects.Add(&a);
  objects.Add(&b);
  objects.Add(&c);
  CBoolOutlines outlines(objects);
  BooleanOperator op;
  BoolEdgeList out;
  ASSERT_EQ(op.SubtractLast(outlines.List(), out), 1);
  // The last object is in group 5, so the whole group is subtracted: 300 for a, less 100 each for
  // b and c, leaves 100. Subtracting c alone would leave 200.
  EXPECT_DOUBLE_EQ(Area(out), 100);

  CBoolOutlines withNull(std::vector<const CObj*>{&a, nullptr});
  ASSERT_EQ(withNull.List().size(), 2u);
  EXPECT_EQ(withNull.List()[1], nullptr);
  // With a null entry in last place there is nothing to subtract, and the operation returns 0.
  EXPECT_EQ(op.SubtractLast(withNull.List(), out), 0);
}

// A list assigned again holds the new objects' views alone, whatever it held before: a list of the
// same length (whose views the old list would still have matched), a shorter one, and none.
TEST_F(BoolAdaptersTest, OutlinesAssignedAgainHoldTheNewObjectsAlone) {
  CBox a(Rect{0, 0, 30, 10}), b(Rect{0, 0, 10, 10}), c(Rect{20, 0, 30, 10});
  c.SetGroup(4);
  CBoolOutlines outlines(std::vector<const CObj*>{&a, &b, &c});
  ASSERT_EQ(outlines.List().size(), 3u);
  // Starting from three views, the rounds go to three with a null in the middle, then one, none,
  // and three again, so the list both shrinks and grows. The boxes differ and c alone has a group,
  // so a view left over from an earlier round shows up.
  const struct {
    std::vector<const CObj*> objects;
  } cases[] = {{{&c, nullptr, &a}}, {{&b}}, {{}}, {{&a, &b, &c}}};
  for (const auto& k : cases) {
    outlines.Assign(k.objects);
    const BoolOutlineList& list = outlines.List();
    ASSERT_EQ(list.size(), k.objects.size());
    for (size_t i = 0; i < list.size(); ++i) {
      if (!k.objects[i]) {
        EXPECT_EQ(list[i], nullptr);
        continue;
      }
      ASSERT_NE(list[i], nullptr);
      EXPECT_EQ(list[i]->box, k.objects[i]->GetBox());
      EXPECT_EQ(list[i]->group, k.objects[i]->GetGroup());
    }
  }
  outlines.Clear();
  EXPECT_EQ(outlines.GetSize(), 0);
  EXPECT_TRUE(outlines.List().empty());
}

// A list long enough to be read on several threads gives every object's own view in its place, null
// entries null, as a short one does.
TEST_F(BoolAdaptersTest, LongListsGiveEachObjectsViewInItsPlace) {
  // A deque keeps its elements in place while it grows, so the addresses collected below stay
  // valid; a vector would move the boxes.
  std::deque<CBox> boxes;
  auto triangle = Polygon({{0, 0}, {7, 0}, {0, 7}}, 3);
  std::vector<const CObj*> objects;
  for (int i = 0; i < 600000; ++i) {
    // The coordinates depend on i, so a view in the wrong place is noticed: for i = 7 the box is
    // (7,-7) to (10,-6), in group 0.
    boxes.emplace_back(Rect{i, -i, i + 1 + i % 5, 1 - i});
    boxes.back().SetGroup(i % 7);
    // In each thousand, entry 997 is null and entry 500 is the shared triangle, which mixes 600
    // nulls and 600 polygons in among the boxes.
    objects.push_back(i % 1000 == 997 ? nullptr : i % 1000 == 500 ? static_cast<const CObj*>(triangle.get()) : &boxes.back());
  }
  CBoolOutlines outlines(objects);
  const BoolOutlineList& list = outlines.List();
  ASSERT_EQ(list.size(), objects.size());
  // Mismatches are counted and checked once at the end, so a fault does not print a message for
  // each of 600000 entries.
  size_t wrong = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]) {
      wrong += list[i] != nullptr;
      continue;
    }
    const BoolOutline expected = ObjectOutline(objects[i]);
    wrong += !list[i] || list[i]->kind != expected.kind || !(list[i]->box == expected.box) ||
             list[i]->group != expected.group || list[i]->points != expected.points || list[i]->count != expected.count;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(BoolAdaptersTest, BuiltObjectsBecomeBoxesAndPolygons) {
  // A frame with a hole gives one polygon; a separate square gives a box.
  CBox outer(Rect{0, 0, 30, 30}), hole(Rect{10, 10, 20, 20}), apart(Rect{50, 0, 60, 10});
  CBoolOutlines p(std::vector<const CObj*>{&outer, &apart}), q(std::vector<const CObj*>{&hole});
  BooleanOperator op;
  BoolEdgeList result;
  ASSERT_EQ(op.Subtract(p.List(), q.List(), result), 1);
  PolygonBuilder builder;
  std::vector<BuiltObject> built;
  // The numbers 7 and 3 are the layer and the group that the loop below expects on both objects.
  builder.Build(result, built, 7, 3);
  CObjArray objects;
  ASSERT_EQ(AppendBuiltObjects(built, objects), 2);

  auto* polygon = dynamic_cast<CBoundary*>(objects.GetAt(0));
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->GetKind(), kKindBoundary);
  // The hole is joined to the outer ring by a cut along x = 10: the ring goes up from (10,0),
  // round the hole, and back to (10,0) before it continues. The first point is repeated at the
  // end.
  EXPECT_EQ(ToText(polygon->GetVertices(), polygon->GetVertexCount()),
            "(0,0;10,0;10,20;20,20;20,10;10,10;10,0;30,0;30,30;0,30;0,0)");
  EXPECT_EQ(polygon->GetBox(), (Rect{0, 0, 30, 30}));
  auto* square = dynamic_cast<CBox*>(objects.GetAt(1));
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->GetKind(), kKindBox);
  EXPECT_EQ(square->GetBox(), (Rect{50, 0, 60, 10}));
  for (int i = 0; i < objects.GetSize(); ++i) {
    const CObj* o = objects.GetAt(i);
    EXPECT_EQ(o->GetLayer(), 7);
    EXPECT_EQ(o->GetGroup(), 3);
    EXPECT_EQ(o->GetDatatype(), 0);
    // The new objects are in no store yet, so their id is -1.
    EXPECT_EQ(o->GetId(), -1);
    EXPECT_EQ(o->GetSelected(), 0);
    EXPECT_EQ(o->GetProperties(), nullptr);
    // The array does not delete its entries (an earlier test fills one with objects on the stack),
    // so the test frees what AppendBuiltObjects made.
    delete o;
  }

  BuiltObject tooShort;
  // With the closing point repeated this ring has just two distinct corners, which enclose no
  // area, so no object is made.
  tooShort.points = {{0, 0}, {1, 1}, {0, 0}};
  EXPECT_EQ(NewObjectFromBuilt(tooShort), nullptr);
}

class ProfileBoolSettingsTest : public platform::testing::TempDirTest {};

TEST_F(ProfileBoolSettingsTest, UnlimitUndersizeDecidesMode1) {
  // One outer piece runs against its source edge (mark -1): kept only while both values allow it.
  struct Case {
    int selection, operation;
    bool kept;
  } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {2, 1, false}};
  for (const Case& c : cases) {
    platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
    ASSERT_TRUE(profile.WriteInt("OptionSizeSelection", "UnlimitUndersize", c.selection));
    ASSERT_TRUE(profile.WriteInt("SizeOperation", "UnlimitUndersize", c.operation));
    // The default of 9 occurs in no case, so a match proves that the stored value was read.
    EXPECT_EQ(ProfileBoolSettings().GetProfileInt("SizeOperation", "UnlimitUndersize", 9), c.operation);
    BoolEdgeList sized, out;
    sized.AddMarkedEdge(0, 0, 10, 0, 2);  // inverted
    sized.AddMarkedEdge(10, 10, 0, 10, 2);
    BooleanOperator op;
    op.SetSettings(&ProfileBoolSettings());
    ASSERT_EQ(op.MergeSizedEdges(sized, out, -1), 1);
    // The two edges share their fate: both come through or neither does, while the merge itself
    // returns 1 in either case.
    EXPECT_EQ(out.GetSize(), c.kept ? 2 : 0) << c.selection << "," << c.operation;
  }
  // An entry that was never written gives back the caller's default.
  EXPECT_EQ(CProfileBoolSettings().GetProfileInt("Nowhere", "Nothing", -7), -7);
}

}  // namespace
