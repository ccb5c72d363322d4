// The selection cut by a rectangle or polygon and united with one: what each kind becomes under minus,
// and and cutout, paths cut along their centre line, the hole refusal, keep-source, the refusals that
// change nothing. Every change is one undo step: Undo gives the dump of before, Redo the one after.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/document/path_cuts.h"
#include "editor/document/tests/doc_fixture.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using platform::testing::LogCapture;

class ShapeCuts : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    View().grid = 0;
    frame_->settings.allow_hole = 1;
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
  CPath* Path(std::vector<Point> pts, int type = 0, int32_t width = 200) {
    auto* p = new CPath();
    p->SetKind(kKindPath);
    p->SetWidth(width);
    p->SetPathType(type);
    if (type == 4) p->SetExtensions(std::make_pair(100, 300));
    p->SetCentre(std::move(pts));
    p->BuildOutline();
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
    t->RecalcBox();
    // The tests run without a font: the text's extent as one would measure it.
    t->SetBox(Rect{at.x, at.y, at.x + 1000, at.y + 500});
    return Add(t);
  }
  std::string State() const {
    // Undo restores which objects are selected, not the order of the list.
    const std::string dump = DumpCell(*top_, false);
    return dump.substr(0, dump.rfind("next id"));
  }
  // Objects by class and selection, in id order: "CBox+ CBoundary-" (+ selected).
  std::string Kinds() const {
    std::string out;
    for (int i = 0; i < top_->GetObjectSlots(); ++i)
      if (const CObj* o = top_->GetObjectAt(i))
        out += std::string(out.empty() ? "" : " ") + o->GetRuntimeClass() + (o->GetSelected() ? "+" : "-");
    return out;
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
  // A refusal: the message, the cell and its undo chain as they were, the selection back.
  void ExpectRefused(const std::function<int()>& command, const char* message) {
    const std::string before = State();
    const int undo_empty = doc_->IsUndoEmpty();
    LogCapture log;
    EXPECT_EQ(command(), 0);
    EXPECT_TRUE(log.Contains(message)) << message;
    EXPECT_EQ(State(), before);
    EXPECT_EQ(doc_->IsUndoEmpty(), undo_empty);
  }
};

TEST_F(ShapeCuts, ABoxStraddlingTheRectangleUnderEachOperation) {
  const Rect r{5000, -1000, 20000, 3000};
  struct Case {
    std::function<int(CCellDoc*)> run;
    const char* kinds;
    const char* word;
  } cases[] = {
      {[&](CCellDoc* d) { return d->SubtractRectangle(r); }, "CBox+", "SubtractRectangle"},
      {[&](CCellDoc* d) { return d->IntersectRectangle(r); }, "CBox+", "IntersectRectangle"},
      // The inside part selected, the outside part not.
      {[&](CCellDoc* d) { return d->CutoutRectangle(r); }, "CBox+ CBox-", "CutoutRectangle"},
  };
  Box(0, 0, 10000, 2000);
  for (const Case& c : cases) {
    ExpectOneStep([&] {
      const int done = c.run(doc_);
      EXPECT_EQ(doc_->latest_command, c.word);
      return done;
    });
    EXPECT_EQ(Kinds(), c.kinds) << c.word;
    if (&c != &cases[2]) {
      ASSERT_EQ(doc_->Undo(), 1);
    }
  }
  EXPECT_EQ(top_->GetObjectAt(3)->GetBox(), (Rect{5000, 0, 10000, 2000}));
  EXPECT_EQ(top_->GetObjectAt(4)->GetBox(), (Rect{0, 0, 5000, 2000}));
}

TEST_F(ShapeCuts, CoveredEqualAndUntouchedObjects) {
  Box(0, 0, 1000, 1000);        // covered: removed by minus
  Box(2000, 0, 3000, 1000);     // equal to the rectangle: cut, the empty rest removes it too
  Box(50000, 0, 51000, 1000);   // untouched: kept by minus, removed by and
  doc_->SubtractRectangle(Rect{-10, -10, 1010, 1010});
  EXPECT_EQ(Kinds(), "CBox+ CBox+");
  ASSERT_EQ(doc_->Undo(), 1);
  ExpectOneStep([&] { return doc_->SubtractRectangle(Rect{2000, 0, 3000, 1000}); });
  EXPECT_EQ(Kinds(), "CBox+ CBox+");
  ASSERT_EQ(doc_->Undo(), 1);
  ExpectOneStep([&] { return doc_->IntersectRectangle(Rect{-10, -10, 3010, 1010}); });
  EXPECT_EQ(Kinds(), "CBox+ CBox+");
  ASSERT_EQ(doc_->Undo(), 1);
  // Keep source: the untouched object is only deselected; cutout adds an unselected copy of it.
  frame_->settings.keep_source = 1;
  ExpectOneStep([&] { return doc_->IntersectRectangle(Rect{-10, -10, 3010, 1010}); });
  EXPECT_EQ(Kinds(), "CBox+ CBox+ CBox-");
  ASSERT_EQ(doc_->Undo(), 1);
  ExpectOneStep([&] { return doc_->CutoutRectangle(Rect{-10, -10, 3010, 1010}); });
  EXPECT_EQ(Kinds(), "CBox+ CBox+ CBox- CBox-");
}

TEST_F(ShapeCuts, AHoleIsRefusedUnlessAllowed) {
  Polygon({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}});
  frame_->settings.allow_hole = 0;
  {
    // The run ends normally but changes nothing: no undo step, no modified mark.
    const std::string before = State();
    const int undo_empty = doc_->IsUndoEmpty();
    const int modified = doc_->IsModified();
    LogCapture log;
    ASSERT_EQ(doc_->SubtractRectangle(Rect{4000, 4000, 6000, 6000}), 1);
    EXPECT_TRUE(log.Contains("WARNING>  A Hole is not allowed.\r\n"));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(doc_->IsUndoEmpty(), undo_empty);
    EXPECT_EQ(doc_->IsModified(), modified);
  }
  EXPECT_EQ(Kinds(), "CBoundary+");
  EXPECT_EQ(static_cast<CBoundary*>(top_->GetObjectAt(0))->GetVertexCount(), 5);
  frame_->settings.allow_hole = 1;
  ExpectOneStep([&] { return doc_->SubtractRectangle(Rect{4000, 4000, 6000, 6000}); });
  ASSERT_EQ(Kinds(), "CBoundary+");
  // The hole joined to the outline by a cut.
  EXPECT_GT(static_cast<CBoundary*>(top_->GetObjectAt(1))->GetVertexCount(), 8);
  // SubtractPoly with a diamond on a polygon with a joined hole.
  ExpectOneStep([&] {
    const Point diamond[] = {{10000, 3000}, {13000, 6000}, {10000, 9000}, {7000, 6000}};
    return doc_->SubtractPoly(diamond, 4);
  });
  EXPECT_EQ(Kinds(), "CBoundary+");
}

TEST_F(ShapeCuts, PathsAreCutAlongTheirCentreLine) {
  for (int type : {0, 1, 2, 4}) {
    Path({{0, 0}, {10000, 0}}, type);
    const Rect r{3000, -1000, 6000, 1000};
    ExpectOneStep([&] { return doc_->CutoutRectangle(r); });
    ASSERT_EQ(Kinds(), "CPath- CPath+ CPath-") << type;
    ASSERT_EQ(top_->Selection().GetSize(), 1);
    const auto* middle = static_cast<const CPath*>(top_->Selection().GetAt(0));
    EXPECT_EQ(middle->GetCentre(), (std::vector<Point>{{3000, 0}, {6000, 0}}));
    // Round paths keep their ends; the other types fold their extensions and become flush.
    EXPECT_EQ(middle->GetPathType(), type == 1 ? 1 : 0) << type;
    ASSERT_EQ(doc_->Undo(), 1);
    doc_->SubtractRectangle(r);
    EXPECT_EQ(Kinds(), "CPath+ CPath+") << type;
    ASSERT_EQ(doc_->Undo(), 1);
    doc_->IntersectRectangle(r);
    EXPECT_EQ(Kinds(), "CPath+") << type;
    ASSERT_EQ(doc_->Delete(), 1);
  }
  // The folded ends: a half-width extension moves the ends out by half the width.
  CPath* extended = Path({{0, 0}, {10000, 0}}, 2);
  std::vector<CPath*> pieces;
  ASSERT_TRUE(PathMinusRect(*extended, Rect{3000, -1000, 6000, 1000}, &pieces));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0]->GetCentre().front(), (Point{-100, 0}));
  EXPECT_EQ(pieces[1]->GetCentre().back(), (Point{10100, 0}));
  for (CPath* p : pieces) delete p;
}

TEST_F(ShapeCuts, APathInsideThePolygonSurvivesIntersectPoly) {
  // The centre line lies inside, the outline reaches past the polygon.
  Path({{1000, 1000}, {9000, 1000}}, 0, 4000);
  const Point square[] = {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}};
  // A square is a rectangle: the rectangle form runs, with its word.
  ExpectOneStep([&] {
    const int done = doc_->IntersectPoly(square, 4);
    EXPECT_EQ(doc_->latest_command, "IntersectRectangle");
    return done;
  });
  const Point triangle[] = {{-1000, 0}, {11000, 0}, {5000, 9000}};
  ASSERT_EQ(doc_->Undo(), 1);
  ExpectOneStep([&] {
    const int done = doc_->IntersectPoly(triangle, 3);
    EXPECT_EQ(doc_->latest_command, "IntersectPoly");
    return done;
  });
  EXPECT_EQ(Kinds(), "CPath+");
}

TEST_F(ShapeCuts, LabelsHalfInsideTheRectangle) {
  const Rect r{-100, -100, 200, 200};
  CObj* label = Label(Point{0, 0});
  ASSERT_GT(label->GetBox().right, 200);
  // Minus keeps it, and removes it, cutout keeps it while its origin is inside.
  ASSERT_EQ(doc_->SubtractRectangle(r), 1);
  EXPECT_EQ(Kinds(), "CText+");
  ASSERT_EQ(doc_->IntersectRectangle(r), 1);
  EXPECT_EQ(Kinds(), "");
  ASSERT_EQ(doc_->Undo(), 1);
  ASSERT_EQ(doc_->CutoutRectangle(r), 1);
  EXPECT_EQ(Kinds(), "CText+");
  ASSERT_EQ(doc_->CutoutRectangle(Rect{100, -100, 400, 200}), 1);
  EXPECT_EQ(Kinds(), "CText-");
}

TEST_F(ShapeCuts, UnionsAndRefusals) {
  CObj* triangle = Polygon({{0, 0}, {10000, 0}, {0, 10000}, {0, 0}});
  ExpectRefused([&] { return doc_->AddRectangle(Rect{8000, 8000, 9000, 9000}); },
                "ERROR>  Rectangle does not overlap with selected object.\r\n");
  ExpectRefused([&] { return doc_->SubtractRectangle(Rect{8000, 8000, 9000, 9000}); },
                "ERROR>  Rectangle does not overlap with any selected objects.\r\n");
  const Point far[] = {{50000, 0}, {60000, 0}, {55000, 5000}};
  ExpectRefused([&] { return doc_->CutoutPoly(far, 3); },
                "ERROR>  Polygon does not overlap with any selected objects.\r\n");
  const Point bow[] = {{0, 0}, {4000, 4000}, {4000, 0}, {0, 4000}};
  frame_->settings.allow_invalid_polygon = 0;
  ExpectRefused([&] { return doc_->SubtractPoly(bow, 4); }, "ERROR>  Invalid polygon is not allowed.\r\n");
  ExpectOneStep([&] {
    const int done = doc_->AddRectangle(Rect{-2000, -2000, 1000, 1000});
    EXPECT_EQ(doc_->latest_command, "AddRectangle");
    return done;
  });
  EXPECT_EQ(Kinds(), "CBoundary+");
  ASSERT_EQ(doc_->Undo(), 1);
  Box(50000, 0, 51000, 1000);
  ExpectRefused([&] { return doc_->AddRectangle(Rect{-2000, -2000, 1000, 1000}); },
                "ERROR>  Only a single Object must be selected.\r\n");
  EXPECT_EQ(top_->Selection().GetSize(), 2);
  (void)triangle;
}

TEST_F(ShapeCuts, ConnectPathWalksChainsAndRingsAndJoinsTheRestByProximity) {
  const auto joined = [&] {
    return static_cast<const CPath*>(top_->Selection().GetAt(0))->GetCentre();
  };
  // B drawn backwards: the walk starts at B, the later chain end; the copy is A's (type 2).
  Path({{0, 0}, {10000, 0}}, 2);
  Path({{20000, 0}, {10000, 0}});
  ExpectOneStep([&] {
    const int done = doc_->ConnectPath() ? 1 : 0;
    EXPECT_EQ(doc_->latest_command, "ConnectPath");
    return done;
  });
  EXPECT_EQ(joined(), (std::vector<Point>{{20000, 0}, {0, 0}}));
  EXPECT_EQ(static_cast<const CPath*>(top_->Selection().GetAt(0))->GetPathType(), 2);
  ASSERT_EQ(doc_->Delete(), 1);
  // Apart: joined left to right, the gap bridged.
  Path({{20000, 0}, {30000, 0}});
  Path({{0, 0}, {10000, 0}});
  ASSERT_TRUE(doc_->ConnectPath());
  EXPECT_EQ(joined(), (std::vector<Point>{{0, 0}, {30000, 0}}));
  ASSERT_EQ(doc_->Delete(), 1);
  // A path whose two ends are equally far from the current end is taken forward, once.
  Path({{0, 0}, {10000, 0}});
  Path({{5000, 5000}, {15000, 5000}});
  ASSERT_TRUE(doc_->ConnectPath());
  EXPECT_EQ(joined(), (std::vector<Point>{{0, 0}, {10000, 0}, {5000, 5000}, {15000, 5000}}));
  ASSERT_EQ(doc_->Delete(), 1);
  // A ring: every path once, closed at the start.
  Path({{0, 0}, {10000, 0}});
  Path({{10000, 0}, {10000, 10000}});
  Path({{0, 0}, {10000, 10000}});
  ASSERT_TRUE(doc_->ConnectPath());
  EXPECT_EQ(joined(), (std::vector<Point>{{0, 0}, {10000, 0}, {10000, 10000}, {0, 0}}));
  ASSERT_EQ(doc_->Delete(), 1);
  // The refusals keep the selection.
  Path({{0, 0}, {10000, 0}});
  ExpectRefused([&] { return doc_->ConnectPath() ? 1 : 0; }, "ERROR>  More than two paths are selected.\r\n");
  Path({{0, 5000}, {1000, 6000}, {0, 7000}, {0, 5000}});
  ExpectRefused([&] { return doc_->ConnectPath() ? 1 : 0; },
                "ERROR> Closed path cannot be connected with other paths.\r\n");
  EXPECT_EQ(top_->Selection().GetSize(), 2);
  Box(0, 0, 10, 10);
  ExpectRefused([&] { return doc_->ConnectPath() ? 1 : 0; }, "ERROR> Selected Objects are not paths all.\r\n");
}

// The selected objects neither cut nor moved stay in the selection in their order, ahead of the moved
// and cut ones, whatever lies between them in it; so does a floating object whose id names another,
// unselected object of the cell.
TEST_F(ShapeCuts, CutAndMoveKeepsTheUntouchedObjectsInTheirSelectionOrder) {
  CObj* far_a = Box(50000, 0, 51000, 1000);
  CObj* cut = Box(0, 0, 10000, 2000);
  CObj* far_b = Box(60000, 0, 61000, 1000);
  CObj* whole = Box(6000, 5000, 7000, 6000);
  CObj* unselected = Box(90000, 0, 91000, 1000);
  auto floating = std::make_unique<CBox>(Rect{80000, 0, 81000, 1000});
  floating->SetId(unselected->GetId());
  doc_->DeselectAllObjects(0);
  for (CObj* o : {far_a, cut, far_b, whole, static_cast<CObj*>(floating.get())}) o->SetSelected(1);
  for (CObj* o : {far_b, cut, far_a, whole, static_cast<CObj*>(floating.get())}) ASSERT_EQ(top_->Selection().Add(o), 1);
  ASSERT_EQ(doc_->CutAndMove(Rect{5000, -1000, 30000, 11000}, Point{0, 0}, Point{0, 5000}), 1);
  std::vector<const CObj*> order;
  for (const CObj* o : std::as_const(*top_).Selection()) order.push_back(o);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(std::vector<const CObj*>(order.begin(), order.begin() + 3),
            (std::vector<const CObj*>{far_b, far_a, floating.get()}));
  EXPECT_EQ(whole->GetBox(), (Rect{6000, 10000, 7000, 11000}));
  doc_->DeselectAllObjects(0);
}

TEST_F(ShapeCuts, CutAndMoveSplitsAtTheRectangleAndMovesTheInside) {
  Box(0, 0, 10000, 2000);
  CObj* inside = Polygon({{20000, 0}, {22000, 0}, {21000, 1000}, {20000, 0}});
  Path({{0, 10000}, {10000, 10000}});
  const int32_t inside_id = inside->GetId();
  ExpectOneStep([&] {
    const int done = doc_->CutAndMove(Rect{5000, -1000, 30000, 11000}, Point{0, 0}, Point{0, 5000});
    EXPECT_EQ(doc_->latest_command, "CutAndMove");
    return done;
  });
  // The polygon moved whole under its id; box and path split, the inside parts moved and selected.
  EXPECT_EQ(top_->GetObjectAt(inside_id)->GetBox(), (Rect{20000, 5000, 22000, 6000}));
  int moved = 0, stayed = 0;
  for (int i = 0; i < top_->GetObjectSlots(); ++i)
    if (const CObj* o = top_->GetObjectAt(i); o && o->GetId() != inside_id) {
      if (o->GetSelected()) {
        EXPECT_GE(o->GetBox().bottom, 4900) << o->GetRuntimeClass();
        ++moved;
      } else {
        EXPECT_LE(o->GetBox().top, 10100) << o->GetRuntimeClass();
        ++stayed;
      }
    }
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(stayed, 2);
  ASSERT_EQ(doc_->Undo(), 1);
  // Nothing overlapping is a failure without change; so is a move beyond the layout area.
  ExpectRefused([&] { return doc_->CutAndMove(Rect{50000, 50000, 60000, 60000}, Point{0, 0}, Point{1, 1}); },
                "ERROR>  CutAndMove Rectangle does not overlap with any selected objects.\r\n");
  ExpectRefused([&] { return doc_->CutAndMove(Rect{5000, -1000, 30000, 11000}, Point{0, 0}, Point{0, 999999000}); },
                "ERROR>\tCell boundary limitation exceed detected.\r\n");
}

// The cell box after a cut and its Undo and Redo is the union of what the cell holds, whether a cut or
// moved object held a side (moving in or out) or another object holds the same side still.
TEST_F(ShapeCuts, CutAndMoveLeavesTheCellBoxTheUnionOfItsObjects) {
  const struct {
    std::vector<Rect> boxes;
    Rect cut;
    Point to;
  } cases[] = {
      {{{0, 0, 10000, 2000}, {20000, 5000, 21000, 6000}}, {-1000, -1000, 5000, 3000}, {3000, 0}},  // a cut left side
      {{{0, 0, 1000, 1000}, {5000, 8000, 6000, 9000}}, {4000, 7000, 7000, 10000}, {0, -8000}},     // a whole top in
      {{{0, 0, 1000, 1000}, {2000, 0, 3000, 1000}}, {1500, -500, 3500, 1500}, {50000, 0}},         // a right out
      {{{0, 0, 1000, 1000}, {0, 5000, 1000, 6000}}, {-500, 4500, 1500, 6500}, {2000, 0}},          // a side shared
  };
  const auto objects_union = [&] {
    Rect u = kEmptyBox;
    for (int i = 0; i < top_->GetObjectSlots(); ++i)
      if (const CObj* o = top_->GetObjectAt(i)) {
        const Rect& b = o->GetBox();
        u = {std::min(u.left, b.left), std::min(u.bottom, b.bottom), std::max(u.right, b.right), std::max(u.top, b.top)};
      }
    return u;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to.x * 100000 + c.to.y);
    for (int i = 0; i < top_->GetObjectSlots(); ++i) delete top_->DetachObject(i);
    top_->RecomputeBox();
    doc_->DeselectAllObjects(0);
    for (const Rect& r : c.boxes) Box(r.left, r.bottom, r.right, r.top);
    ASSERT_EQ(doc_->CutAndMove(c.cut, Point{0, 0}, c.to), 1);
    EXPECT_EQ(top_->GetBox(), objects_union());
    ASSERT_EQ(doc_->Undo(), 1);
    EXPECT_EQ(top_->GetBox(), objects_union());
    ASSERT_EQ(doc_->Redo(), 1);
    EXPECT_EQ(top_->GetBox(), objects_union());
  }
}

}  // namespace
