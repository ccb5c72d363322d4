/*
 * Exercises a pin as a named rectangle: its text lines, what a clone and an archive round trip
 * keep, how its location follows the shape, and how Draw chooses between lines of text and a
 * single stroke. MakePin builds the closed outlines, and Draw writes into a recording painter
 * whose lines are then compared as text. The label font is shared global state, so the test that
 * swaps it puts the previous one back before its own font goes out of scope.
 */
#include "editor/database/pin.h"

#include <gtest/gtest.h>

#include <memory>

#include "editor/database/archive.h"
#include "editor/database/label.h"
#include "editor/database/tests/db_fakes.h"
#include "editor/database/transform.h"
#include "platform/base/recording_painter.h"

namespace {

// Five points make a closed ring: the last repeats the first, which is why the tests below expect
// a vertex count of 5.
std::unique_ptr<CPin> MakePin(Rect r, const char* name) {
  auto pin = std::make_unique<CPin>();
  pin->SetKind(kKindBoundary);
  const Point pts[5] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}};
  pin->SetVertices(pts, 5);
  pin->SetName(name);
  return pin;
}

TEST(PinTest, TextLines) {
  CPin pin;
  // Short access lines are centred by padding to 18 characters, as in 4 + 10 + 4 for LEFT RIGHT.
  // With every bit set the text has 21 characters and goes out unpadded.
  struct Case {
    uint8_t access;
    const char* line;
  } cases[] = {
      {3, "    LEFT RIGHT    "}, {12, "    TOP BOTTOM    "}, {0, "       NONE       "},
      {15, "LEFT RIGHT TOP BOTTOM"}, {1, "       LEFT       "},
  };
  for (const Case& c : cases) {
    pin.access = c.access;
    EXPECT_EQ(pin.AccessLine(), c.line) << int(c.access);
  }
  const char* directions[] = {"Direction : NONE", "Direction : INPUT", "Direction : OUTPUT", ""};
  for (uint8_t d = 0; d < 4; ++d) {
    pin.direction = d;
    EXPECT_EQ(pin.DirectionLine(), directions[d]);
  }
}

TEST(PinTest, CloneKeepsAndPasteDropsTheNames) {
  auto pin = MakePin({0, 0, 1000, 500}, "VDD");
  pin->direction = CPin::kOutput;
  pin->access = 5;
  std::unique_ptr<CObj> clone(pin->Clone());
  auto* c = static_cast<CPin*>(clone.get());
  EXPECT_STREQ(c->GetName(), "VDD");
  EXPECT_EQ(c->direction, CPin::kOutput);
  EXPECT_EQ(c->access, 5);
  EXPECT_EQ(c->GetVertexCount(), 5);
  // The earlier clone still holds "VDD", so the archive step below starts from a named pin and the
  // null name after reading really shows that the name was dropped.
  pin->SetName(nullptr);
  std::unique_ptr<CObj> unnamed(pin->Clone());
  EXPECT_EQ(static_cast<CPin*>(unnamed.get())->GetName(), nullptr);

  CArchive out;
  WriteObject(out, clone.get());
  CArchive in(out.Bytes());
  std::unique_ptr<CObj> pasted(ReadObject(in));
  auto* p = dynamic_cast<CPin*>(pasted.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetName(), nullptr);
  EXPECT_EQ(p->direction, 0);
  EXPECT_EQ(p->access, 0);
  EXPECT_EQ(p->GetVertexCount(), 5);
  std::unique_ptr<CObj> by_name(CreateObjectByClassName("CPin"));
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name->GetKind(), 0);
}

TEST(PinTest, LocationFollowsMovesAndScales) {
  auto pin = MakePin({0, 0, 1000, 500}, "IN");
  EXPECT_FALSE(pin->HasLocation());
  EXPECT_EQ(pin->GetLocation(), (Point{0, 0}));  // the first vertex stands in
  EXPECT_EQ(CPin().GetLocation(), (Point{0, 0}));
  pin->SetLocation({400, 100});
  std::unique_ptr<CObj> clone(pin->Clone());
  EXPECT_EQ(static_cast<CPin*>(clone.get())->GetLocation(), (Point{400, 100}));
  pin->Move(10, -20);
  EXPECT_EQ(pin->GetLocation(), (Point{410, 80}));
  // Scaling about (10, -20) gives 10 + 2 * (410 - 10) = 810 and -20 + 2 * (80 + 20) = 180. The
  // source pin must stay where it was.
  std::unique_ptr<CObj> twice(pin->ScaledCopy(2, true, 10, true, -20));
  ASSERT_NE(dynamic_cast<CPin*>(twice.get()), nullptr);
  EXPECT_EQ(static_cast<CPin*>(twice.get())->GetLocation(), (Point{810, 180}));
  EXPECT_EQ(pin->GetLocation(), (Point{410, 80}));
  pin->Scale(2);  // about the centroid (510, 230)
  EXPECT_EQ(pin->GetLocation(), (Point{310, -70}));
  EXPECT_EQ(pin->GetBox(), (Rect{-490, -270, 1510, 730}));

  // The clipboard image is the polygon's: no location comes back.
  CArchive out;
  WriteObject(out, pin.get());
  CArchive in(out.Bytes());
  std::unique_ptr<CObj> pasted(ReadObject(in));
  EXPECT_FALSE(static_cast<CPin*>(pasted.get())->HasLocation());
}

TEST(PinTest, LinePlacements) {
  auto pin = MakePin({0, 0, 12000, 6000}, "A");
  const CTransform whole = PlacePinTextLine(*pin, "A", 0);
  EXPECT_DOUBLE_EQ(whole.GetMagnification(), 12000.0 / 3000);
  EXPECT_EQ(whole.GetDx(), 6000);
  EXPECT_EQ(whole.GetDy(), 3000);
  const CTransform name = PlacePinTextLine(*pin, "A", 1);
  EXPECT_DOUBLE_EQ(name.GetMagnification(), 3.0);  // capped by half the height
  EXPECT_EQ(name.GetDy(), 5000);
  // 18 characters at 0.6 and one character at 4.0 both fit a width of 1000 units per character
  // plus two characters to spare: 12000 / 20000 and 12000 / 3000.
  const CTransform last = PlacePinTextLine(*pin, "Access Direction :", 4);
  EXPECT_DOUBLE_EQ(last.GetMagnification(), 0.6);
  EXPECT_EQ(last.GetDy(), 750);
}

TEST(PinTest, SmallPinsDrawALine) {
  FakeSettings settings;
  FakeView view;
  view.settings = &settings;
  view.ppu = 0.1;
  view.scroll_y = 100;
  auto pin = MakePin({0, 0, 100000, 10}, "P");
  CTransform identity;
  platform::RecordingPainter dc;
  pin->Draw(&dc, &view, 0, 0, 0, &identity);
  // The polygon is drawn first, so only the last two records belong to the pin's line. The width
  // is 100000 * 0.1 = 10000 pixels, hence 2000 to 8000.
  ASSERT_GE(dc.Lines().size(), 2u);
  const size_t n = dc.Lines().size();
  EXPECT_EQ(dc.Lines()[n - 2], "MoveTo 2000,99");  // 0.6 of the width, through the centre (y 5)
  EXPECT_EQ(dc.Lines()[n - 1], "LineTo 8000,99");
}

// One draw record per character so the lines drawn can be counted.
class CountingFont : public CLabelFont {
 public:
  int GetLinePitch() const override { return 16; }
  Point MeasureText(std::string_view text) const override { return {16 * static_cast<int>(text.size()), 16}; }
  const GlyphPoint* GetGlyph(char) const override { return glyph_; }

 private:
  // The same glyph serves every character, spaces included, and draws one segment, so the number
  // of LineTo records equals the number of characters.
  GlyphPoint glyph_[3] = {{0, 0, 0, 0}, {0, 500, 1, 0}, {0, 0, 0, 1}};
};

TEST(PinTest, LargePinsDrawFourLinesOfText) {
  CountingFont font;
  const CLabelFont* previous = SetLabelFont(&font);
  FakeSettings settings;
  FakeView view;
  view.settings = &settings;
  view.ppu = 0.01;
  auto pin = MakePin({0, 0, 100000, 100000}, "NET");
  pin->access = 3;
  CTransform identity;
  platform::RecordingPainter dc;
  pin->Draw(&dc, &view, 0, 0, 0, &identity);
  int strokes = 0;
  for (const std::string& l : dc.Lines()) strokes += l.rfind("LineTo", 0) == 0;
  // 3 + 16 + 18 + 18 = 55 characters; the final 18 is the padded access line for LEFT RIGHT.
  const size_t characters = 3 + std::string("Direction : NONE").size() + std::string("Access Direction :").size() + 18;
  EXPECT_EQ(strokes, static_cast<int>(characters));

  // A box without height has no room for text, whatever the zoom: the small-pin line instead.
  view.ppu = 1.0;
  view.scroll_y = 100;
  auto flat = MakePin({0, 0, 1000, 0}, "P");
  dc.Clear();
  flat->Draw(&dc, &view, 0, 0, 0, &identity);
  ASSERT_EQ(dc.Lines().size(), 3u);  // the reduced polygon's line, then the pin's
  EXPECT_EQ(dc.Lines()[1], "MoveTo 200,100");
  EXPECT_EQ(dc.Lines()[2], "LineTo 800,100");
  SetLabelFont(previous);
}

}  // namespace
