#include "editor/database/label.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/tests/db_fakes.h"
#include "platform/base/recording_painter.h"

namespace {

// A fixed-pitch font of 16 units per cell and line. Every glyph is one stroke from (100 c, 0) to
// (100 c, 500), c being its code, so drawn glyphs can be told apart.
class FakeLabelFont : public CLabelFont {
 public:
  FakeLabelFont() {
    // The third field asks for a line to the point instead of a move, and the fourth ends the
    // glyph. A space starts with the end mark, so it advances without a stroke.
    for (int c = 0; c < 256; ++c) {
      glyphs_[c][0] = {100 * c, 0, 0, 0};
      glyphs_[c][1] = {100 * c, 500, 1, 0};
      glyphs_[c][2] = {0, 0, 0, 1};
    }
    glyphs_[' '][0] = {0, 0, 0, 1};
  }
  int GetLinePitch() const override { return 16; }
  // The width is that of the longest line, and the height starts at one line even for no text:
  // "ab\ncdef" measures 64 by 32, the empty string 0 by 16.
  Point MeasureText(std::string_view text) const override {
    int w = 0, h = 16, run = 0;
    for (char c : text) {
      if (c == '\n') {
        h += 16;
        run = 0;
      } else {
        w = std::max(w, run += 16);
      }
    }
    return {w, h};
  }
  // The cast keeps bytes above 127 from becoming a negative index where char is signed.
  const GlyphPoint* GetGlyph(char c) const override { return glyphs_[static_cast<uint8_t>(c)]; }

 private:
  GlyphPoint glyphs_[256][3];
};

class LabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The font is global, so the earlier one is kept and put back in TearDown for tests that
    // follow.
    previous_ = SetLabelFont(&font);
    frame.settings = &settings;
    frame.view = &view;
    view.settings = &settings;
  }
  void TearDown() override { SetLabelFont(previous_); }

  std::unique_ptr<CText> MakeLabel(const char* text, int justification, double angle = 0, Point origin = {0, 0}) {
    auto t = std::make_unique<CText>();
    t->SetKind(kKindText);
    t->SetText(text);
    t->SetJustification(justification);
    t->SetOrigin(origin);
    CTransform placement;
    placement.Set(angle, 1.0, 1, origin.x, origin.y);
    t->SetPlacement(&placement);
    // Comes last, because the box depends on the text, justification, origin and placement set
    // above.
    t->RecalcBox();
    return t;
  }

  FakeLabelFont font;
  FakeSettings settings;
  FakeView view;
  FakeFrame frame;
  // Declared after the frame, so it is destroyed before the frame it points to. SetUp can still
  // fill the frame in, since just its address is held.
  ScopedFrame scoped{&frame};
  const CLabelFont* previous_ = nullptr;
};

TEST_F(LabelTest, TextBoxesByJustification) {
  // The low two bits place the text horizontally (0 left, 1 centre, 2 right), the next two
  // vertically (0 bottom, 1 centre, 2 top). So 6 is right and centre: four characters by two lines
  // end at x = 0 and reach from -1000 to 1000.
  struct Case {
    const char* text;
    int justification;
    Rect box;
  } cases[] = {
      {"AB", 5, {-1000, -500, 1000, 500}},
      {"AB", 10, {-2000, -1000, 0, 0}},
      {"AB", 3, {0, 0, 2000, 1000}},    // horizontal 3 is left
      {"ABC", 1, {-1500, 0, 1500, 1000}},
      {"", 0, {0, 0, 0, 1000}},         // no text: one empty line
      {"\n", 0, {0, 0, 0, 2000}},
      {"ab\ncdef", 6, {-4000, -1000, 0, 1000}},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeLabel(c.text, c.justification)->GetBox(), c.box) << c.text;
  // The quarter turn maps 2000 by 1000 to x from -1000 to 0 and y from 0 to 2000; the origin then
  // adds 100 to x.
  EXPECT_EQ(MakeLabel("AB", 0, 90, {100, 0})->GetBox(), (Rect{-900, 0, 100, 2000}));
  // Without a font nothing can be measured, and the box shrinks to the origin.
  SetLabelFont(nullptr);
  EXPECT_EQ(MakeLabel("AB", 5, 0, {7, 8})->GetBox(), (Rect{7, 8, 7, 8}));
}

TEST_F(LabelTest, DescendersLowerTheTextBox) {
  // Letters such as j and g reach 150 units below the line, which the text box includes and the
  // plain box does not.
  EXPECT_EQ(MakeLabel("jog", 0)->GetTextBox(), (Rect{0, -150, 3000, 1000}));
  EXPECT_EQ(MakeLabel("JOG", 0)->GetTextBox(), (Rect{0, 0, 3000, 1000}));
  EXPECT_EQ(MakeLabel("jog\nX", 0)->GetTextBox(), MakeLabel("jog\nX", 0)->GetBox());  // only the last line counts
  EXPECT_EQ(MakeLabel("jog\njog", 0)->GetTextBox(), (Rect{0, -150, 3000, 2000}));
  // At a slanted angle no descender is added, so both boxes agree.
  auto slanted = MakeLabel("jog", 0, 45);
  EXPECT_EQ(slanted->GetTextBox(), slanted->GetBox());
  auto quarter = MakeLabel("jog", 0, 90);
  // Turned by 90 degrees, below the line becomes to the right of it.
  EXPECT_EQ(quarter->GetTextBox().right, quarter->GetBox().right + 150);
}

TEST_F(LabelTest, TextIsDrawnLiterally) {
  view.scroll_y = 0;
  // At 0.01 pixels per unit a stroke of 500 units is 5 pixels. The 'd' stands at 100 * 100 units
  // plus one cell of 1000, which is pixel 110.
  view.ppu = 0.01;
  auto label = MakeLabel("%d", 0);
  CTransform identity;
  platform::RecordingPainter dc;
  // The origin marker is switched off so that the record holds just the strokes.
  settings.kind_visible[kKindFlagTO] = false;
  label->Draw(&dc, &view, 0, 0, 0, &identity);
  // One stroke per byte: '%' (37) in the first cell, 'd' (100) in the second.
  EXPECT_EQ(dc.Text(), "MoveTo 37,0\nLineTo 37,-5\nMoveTo 110,0\nLineTo 110,-5\n");

  dc.Clear();
  // This variant does format its text: the output is the glyph of '7', code 55.
  DrawStrokeTextF(&dc, &view, 0, 0, &identity, 0, "%d", 7);
  EXPECT_EQ(dc.Text(), "MoveTo 55,0\nLineTo 55,-5\n");
  dc.Clear();
  DrawStrokeText(&dc, &view, 0, 0, &identity, 8, "a\nb");  // top: the first line lies below the anchor
  EXPECT_EQ(dc.Text(), "MoveTo 97,10\nLineTo 97,5\nMoveTo 98,20\nLineTo 98,15\n");
}

TEST_F(LabelTest, OriginMarkerAndSelection) {
  settings.kind_visible[kKindFlagTX] = true;
  view.ppu = 1.0;
  auto label = MakeLabel("ABCD", 0, 0, {0, 0});
  // Area selection with the origin on takes a label whose marker lies in the area, text or not.
  int mode = 1;
  // With text off, the hit can come from the origin marker alone; switching that off too leaves
  // nothing to select.
  settings.kind_selectable[kKindFlagTX] = false;
  EXPECT_EQ(label->PickTest(&view, Rect{-10, -10, 10, 10}, &settings, &mode, nullptr, -1), 1);
  settings.kind_selectable[kKindFlagTO] = false;
  EXPECT_EQ(label->PickTest(&view, Rect{-10, -10, 10, 10}, &settings, &mode, nullptr, -1), 0);
  EXPECT_EQ(label->IsSelectable(&settings), 0);
  settings.kind_selectable[kKindFlagTX] = true;
  EXPECT_EQ(label->PickTest(&view, Rect{5000, 5000, 6000, 6000}, &settings, &mode, nullptr, -1), 0);
  EXPECT_EQ(label->PickTest(&view, Rect{-10, -10, 5000, 2000}, &settings, &mode, nullptr, -1), 1);
  // Now the area must enclose the text. One ending at x = 3000 cuts the 4000 units of "ABCD"; one
  // ending exactly on its edges is enough.
  settings.include_all = true;
  EXPECT_EQ(label->PickTest(&view, Rect{-10, -10, 3000, 2000}, &settings, &mode, nullptr, -1), 0);
  EXPECT_EQ(label->PickTest(&view, Rect{-10, -10, 4000, 1000}, &settings, &mode, nullptr, -1), 1);
  settings.include_all = false;
  // Mode 0 picks at a point and reports a distance. The small square sits on the top edge of the
  // text, hence 0.
  int pick = 0, distance = 0;
  EXPECT_EQ(label->PickTest(&view, Rect{1990, 990, 2010, 1010}, &settings, &pick, &distance, -1), 1);
  EXPECT_EQ(distance, 0);
  EXPECT_EQ(label->PickHandle(&view, Rect{0, 0, 1, 1}, nullptr), 2);
}

TEST_F(LabelTest, OriginMarkerDrawingAndPolygonSelection) {
  view.ppu = 1.0;
  view.scroll_y = 100;
  auto label = MakeLabel("A", 0, 0, {0, 0});
  CTransform identity;
  platform::RecordingPainter dc;
  label->Draw(&dc, &view, 0, 0, 0, &identity);
  // A square reaching 3 pixels around the origin, then its two diagonals. Screen y runs downwards
  // from the scroll position, so the origin is at 0,100.
  const std::vector<std::string> marker = {"MoveTo -3,97", "LineTo -3,103", "LineTo 3,103", "LineTo 3,97",
                                           "LineTo -3,97", "LineTo 3,103", "MoveTo -3,103", "LineTo 3,97"};
  ASSERT_EQ(dc.Lines().size(), marker.size() + 2);  // then the one stroke of "A"
  EXPECT_EQ(std::vector<std::string>(dc.Lines().begin(), dc.Lines().begin() + 8), marker);

  const auto square = [](int32_t l, int32_t b, int32_t r, int32_t t) {
    auto poly = std::make_unique<CBoundary>();
    const Point pts[5] = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
    poly->SetVertices(pts, 5);
    return poly;
  };
  // The text covers 0 to 1000 both ways. When enclosure is not asked for, the selector's outline
  // has to meet the text, which is why a polygon lying deep inside it misses.
  struct Case {
    bool origin, enclosed;
    Rect selector;
    int hit;
  } cases[] = {
      {true, false, {-100, -100, 100, 100}, 1},    // the marker is touched
      {true, true, {-100, -100, 100, 100}, 1},     // and lies inside
      {false, false, {-100, -100, 100, 100}, 1},   // the text overlaps
      {false, true, {-100, -100, 100, 100}, 0},    // but is not inside
      {false, true, {-100, -100, 1100, 1100}, 1},
      {false, false, {200, 200, 300, 300}, 0},     // wholly inside the text does not count
      {true, false, {5000, 5000, 6000, 6000}, 0},
  };
  for (const Case& c : cases) {
    settings.kind_selectable[kKindFlagTO] = c.origin;
    settings.include_all = c.enclosed;
    auto sel = square(c.selector.left, c.selector.bottom, c.selector.right, c.selector.top);
    EXPECT_EQ(label->TouchedByObject(sel.get(), &settings), c.hit) << c.origin << c.enclosed << c.selector.right;
  }
}

TEST_F(LabelTest, ArchiveCopiesAndMoves) {
  // The carriage return is dropped on the way in, so the stored text has a bare newline.
  auto label = MakeLabel("line\r\none", 9, 30, {50, 60});
  EXPECT_STREQ(label->GetText(), "line\none");
  label->SetSpare(4);
  CArchive out;
  WriteObject(out, label.get());
  CArchive in(out.Bytes());
  std::unique_ptr<CObj> back(ReadObject(in));
  auto* t = dynamic_cast<CText*>(back.get());
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(in.Failed());
  EXPECT_STREQ(t->GetText(), "line\none");
  EXPECT_EQ(t->GetSpare(), 4);
  ASSERT_NE(t->GetPlacement(), nullptr);
  EXPECT_DOUBLE_EQ(t->GetPlacement()->GetAngle(), 30);
  EXPECT_EQ(t->GetBox(), label->GetBox());

  // Empty text reads back as a null pointer, and cloning, moving and drawing must cope with that.
  auto empty = MakeLabel("", 0);
  CArchive out2;
  WriteObject(out2, empty.get());
  CArchive in2(out2.Bytes());
  std::unique_ptr<CObj> pasted(ReadObject(in2));
  auto* p = dynamic_cast<CText*>(pasted.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetText(), nullptr);
  std::unique_ptr<CObj> copy(p->Clone());
  copy->Move(10, 10);
  EXPECT_EQ(static_cast<CText*>(copy.get())->GetOrigin(), (Point{10, 10}));
  platform::RecordingPainter dc;
  CTransform identity;
  settings.kind_visible[kKindFlagTO] = false;
  copy->Draw(&dc, &view, 0, 0, 0, &identity);
  EXPECT_LE(dc.Lines().size(), 1u);  // at most the slim line of an empty box

  // A cut image fails the read.
  std::string bytes = out.Bytes();
  CArchive cut(std::string_view(bytes).substr(0, bytes.size() - 70));
  EXPECT_EQ(ReadObject(cut), nullptr);

  // Scaling moves only the origin.
  std::unique_ptr<CObj> scaled(label->ScaledCopy(2, true, 0, true, 0));
  EXPECT_EQ(static_cast<CText*>(scaled.get())->GetOrigin(), (Point{100, 120}));
  EXPECT_EQ(scaled->GetBox().right - scaled->GetBox().left, label->GetBox().right - label->GetBox().left);
}

}  // namespace
