// Window stretch, typed and from the tool: the three rectangle cases, a window over nothing, a refusal
// that leaves everything as it was, and the tool's commit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/document/tests/doc_fixture.h"

namespace {

using platform::testing::LogCapture;

// Works through the document's calls and looks objects up again by id afterwards, because a
// stretch can replace the object behind an id.
class WindowStretchTest : public DocTest {
 protected:
  // Takes the new rectangle from the end of the selection, so it relies on Rectangle leaving its
  // object selected last.
  CObj* Box(int32_t l, int32_t b, int32_t r, int32_t t, int layer = 1) {
    EXPECT_TRUE(doc_->Rectangle(layer, {l, b}, {r, t}));
    const CSelection& s = top_->Selection();
    return s.GetAt(s.GetSize() - 1);
  }
  // Sets both the object's own flag and the selection list, which have to agree.
  void Select(std::initializer_list<CObj*> objects) {
    doc_->DeselectAllObjects(0);
    for (CObj* o : objects) {
      o->SetSelected(1);
      top_->Selection().Add(o);
    }
  }
  std::vector<Point> Vertices(int32_t id) const {
    const auto* b = dynamic_cast<const CBoundary*>(top_->GetObjectAt(id));
    return b ? std::vector<Point>(b->GetVertices(), b->GetVertices() + b->GetVertexCount()) : std::vector<Point>{};
  }
  // Cuts the dump at its last "next id", so two states compare equal even when the id counter has
  // moved on.
  std::string State() const {
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
};

TEST_F(WindowStretchTest, TheThreeRectangleCases) {
  frame_->settings.allow_invalid_polygon = 1;  // the light check keeps the walked vertices as they are
  struct Case {
    int mode;
    Point to;
    std::vector<Point> vertices;  // empty: a rectangle again
    Rect box;
  };
  // The window covers the two right corners. Mode 0 adds points where x = 5000 crosses the
  // outline, so moving up by 2000 makes a step there; mode 1 moves just the corners and slants the
  // edges. Moving right by 2000 keeps four straight sides, hence a rectangle again.
  const Case cases[] = {
      {0, {0, 2000}, {{0, 10000}, {5000, 10000}, {5000, 12000}, {10000, 12000}, {10000, 2000}, {5000, 2000}, {5000, 0}, {0, 0}, {0, 10000}}, {0, 0, 10000, 12000}},
      {1, {0, 2000}, {{0, 10000}, {10000, 12000}, {10000, 2000}, {0, 0}, {0, 10000}}, {0, 0, 10000, 12000}},
      {0, {2000, 0}, {}, {0, 0, 12000, 10000}},
  };
  for (const Case& c : cases) {
    CObj* box = Box(0, 0, 10000, 10000);
    const int32_t id = box->GetId();
    Select({box});
    const std::string before = State();
    ASSERT_EQ(doc_->WindowStretch(Rect{5000, -1000, 15000, 11000}, {0, 0}, c.to, c.mode), 1) << c.mode;
    if (c.vertices.empty())
      EXPECT_EQ(top_->GetObjectAt(id)->GetKind(), kKindBox);
    else
      EXPECT_EQ(Vertices(id), c.vertices) << c.mode;
    EXPECT_EQ(top_->GetObjectAt(id)->GetBox(), c.box);
    const std::string after = State();
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(State(), before);
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(State(), after);
    doc_->DeselectAllObjects(0);
    // Selects by id, since undo and redo may have left another object there; deleting it gives the
    // next case an empty start.
    top_->SetObjectSelected(top_->GetObjectAt(id), 1, nullptr);
    doc_->Delete();
  }
}

TEST_F(WindowStretchTest, NothingInTheWindowAndRefusalsChangeNothing) {
  CObj* a = Box(0, 0, 1000, 1000);
  Select({a});
  LogCapture log;
  // No corner lies in this window, yet the call returns 1 and logs a message.
  EXPECT_EQ(doc_->WindowStretch(Rect{50000, 50000, 60000, 60000}, {0, 0}, {10, 10}, 0), 1);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines()[0].text,
            "Command>  Window Stretch Rectangle does not overlap with any selected objects' point.\r\n");
  // A stretch folding the rectangle onto a line is refused with the cell untouched.
  const std::string before = Dump();
  LogCapture refused;
  // The window holds the two top corners at y = 1000; moved by -1000 they would land on the bottom
  // edge at y = 0.
  EXPECT_EQ(doc_->WindowStretch(Rect{-100, 500, 1100, 1100}, {0, 0}, {0, -1000}, 1), 0);
  EXPECT_EQ(Dump(), before);
  doc_->DeselectAllObjects(0);
  // With nothing selected the result is 0, unlike a selection that the window misses.
  EXPECT_EQ(doc_->WindowStretch(Rect{0, 0, 10, 10}, {0, 0}, {1, 1}, 0), 0);
}

TEST_F(WindowStretchTest, CommitStoresTheToolsObjectsOrNothing) {
  CObj* a = Box(0, 0, 1000, 1000);
  Select({a});
  const int32_t id = a->GetId();
  // Stands in for the tool, which holds the old object outside the cell together with its
  // stretched copy until the commit.
  CObj* old_object = top_->DetachObject(id);
  auto* moved = static_cast<CBoundary*>(static_cast<CBox*>(old_object)->ToBoundary());
  moved->Move(500, 0);
  moved->RecalcBox();
  std::vector<CObj*> stretched{moved}, old{old_object};
  ASSERT_EQ(doc_->CommitWindowStretch(&stretched, &old, 0), 1);
  EXPECT_TRUE(stretched.empty());
  // The moved polygon is still a rectangle, so the commit stores it as a box under the same id.
  EXPECT_EQ(top_->GetObjectAt(id)->GetKind(), kKindBox);
  EXPECT_EQ(top_->GetObjectAt(id)->GetBox(), (Rect{500, 0, 1500, 1000}));
  EXPECT_EQ(doc_->latest_command, "WindowStretch");
  ASSERT_EQ(doc_->Undo(), 1);
  EXPECT_EQ(top_->GetObjectAt(id)->GetBox(), (Rect{0, 0, 1000, 1000}));
}

}  // namespace
