// The result highlights: drawn in the error colour where the highlighted cell is placed, not drawn when
// too narrow to see.

#include <gtest/gtest.h>

#include "editor/frame/drawing/highlight_shapes.h"
#include "editor/frame/drawing/tests/drawing_fixture.h"

namespace drawing_test {
namespace {

// The view's corner lies at 1000 instead of the origin, so a shape drawn without the view's
// transform would miss the 32-pixel picture.
constexpr int32_t B = 1000;

class HighlightSource : public CViewMarkSource {
 public:
  void DrawResultHighlights(CLayoutPainter& p, CCell* cell, const Rect& clip, const CTransform& t) override {
    // Only the target cell gets the mark, and t carries its shapes from that cell's coordinates to
    // pixels, so each test picks the placement it exercises.
    if (cell == target) DrawHighlightShapes(p, *drawer, {&record}, record.box, t, clip);
  }
  CCell* target = nullptr;
  const CCellDrawer* drawer = nullptr;
  HighlightRecord record;
};

class Highlight : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    host_.Show({B, B, B + 32, B + 32}, 1, 32, 32);
    host_.settings.GridMinor = 0;
    source_.drawer = drawer_.get();
    drawer_->SetMarkSource(&source_);
  }
  void TearDown() override {
    // Derived members are destroyed before the base fixture, so the drawer must let go of source_
    // while it still exists.
    drawer_->SetMarkSource(nullptr);
    DrawingTest::TearDown();
  }
  // 32 units fill 32 pixels and y is flipped: At(B + 12, B + 4) reads pixel (12, 28).
  Color At(int32_t x, int32_t y) const { return Pixel(x - B, B + 32 - y); }
  HighlightSource source_;
};

TEST_F(Highlight, DrawnInTheTopCellAndNotWhenNarrow) {
  const Color error = TestLayers::SystemColor(kSysError);
  source_.target = host_.top;
  source_.record.shapes = {{{B + 4, B + 4}, {B + 20, B + 4}, {B + 20, B + 10}}};
  source_.record.box = {B + 4, B + 4, B + 20, B + 10};
  Paint();
  EXPECT_EQ(At(B + 12, B + 4), error);
  EXPECT_EQ(At(B + 20, B + 7), error);
  EXPECT_NE(At(B + 12, B + 20), error);
  // One unit wide is under 2 pixels: nothing.
  source_.record.shapes = {{{B + 4, B + 4}, {B + 4, B + 20}}};
  // The 16-pixel height does not save it; one thin side is enough.
  source_.record.box = {B + 4, B + 4, B + 5, B + 20};
  Paint();
  EXPECT_NE(At(B + 4, B + 12), error);
  // An empty box draws nothing either.
  source_.record.box = kEmptyBox;
  Paint();
  EXPECT_NE(At(B + 4, B + 12), error);
}

TEST_F(Highlight, AtTheCellsPlacedPosition) {
  const Color error = TestLayers::SystemColor(kSysError);
  CCell* child = NewCell("child");
  AddBox(child, 0, {0, 0, 10, 10});
  Place(host_.top, "child", B + 4, B + 4);
  host_.view_level = 1;
  source_.target = child;
  source_.record.shapes = {{{0, 2}, {12, 2}}};
  source_.record.box = {0, 0, 12, 8};
  Paint();
  // The line's own y of 2 plus the placement's B + 4 gives B + 6. With the placement lost it would
  // show at B + 2.
  EXPECT_EQ(At(B + 10, B + 6), error);
  EXPECT_NE(At(B + 10, B + 2), error);
}

}  // namespace
}  // namespace drawing_test
