#include "editor/technology/stroke_text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class StrokeTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font.Load("/nonexistent/none.mtf");
    font.BuildGlyphTable();
    def.path_width = 100;
    def.path_type = 0;
  }
  std::vector<std::unique_ptr<CPath>> Render(int justification, const char* text, const LayerDef* layer_def) {
    CStrokeText st(7, 3, 11, &font, layer_def);
    CTransform placement;
    st.Render(justification, placement, text);
    return st.TakeStrokes();
  }
  static std::string Centre(const CPath& p) { return ToText(p.GetVertices(), p.GetVertexCount()); }

  CVectorFont font;
  LayerDef def;
};

TEST_F(StrokeTextTest, LetterStrokesNewestFirst) {
  auto strokes = Render(0, "A", &def);
  ASSERT_EQ(strokes.size(), 2u);
  // 62.5 units per font unit; the baseline two font units above the cell's bottom.
  EXPECT_EQ(Centre(*strokes[0]), "(250,375;750,375)");
  EXPECT_EQ(Centre(*strokes[1]), "(125,125;500,1000;875,125)");
  const CPath& p = *strokes[1];
  EXPECT_EQ(p.GetKind(), kKindPath);
  EXPECT_EQ(p.GetLayer(), 7);
  EXPECT_EQ(p.GetDatatype(), 3);
  EXPECT_EQ(p.GetGroup(), 11);
  EXPECT_EQ(p.GetId(), -1);
  EXPECT_EQ(p.GetSelected(), 1);
  EXPECT_EQ(p.GetWidth(), 100);
  EXPECT_GT(p.GetOutlineCount(), 4);  // rebuilt
}

TEST_F(StrokeTextTest, RoundLettersStartMidEdge) {
  auto strokes = Render(0, "O", &def);
  ASSERT_EQ(strokes.size(), 1u);
  const CPath& o = *strokes[0];
  // The built-in "O" runs from (4, 2) round to (6, 0) and back to (4, 2), before the lift.
  EXPECT_EQ(o.GetVertices()[0], (Point{250, 250}));
  EXPECT_EQ(o.GetVertices()[o.GetVertexCount() - 1], (Point{250, 250}));
  auto plain = Render(0, "D", &def);
  EXPECT_EQ(plain[0]->GetVertices()[0], (Point{125, 125}));
}

TEST_F(StrokeTextTest, JustificationAndLines) {
  // Capitals fill a cell from the baseline (two font units up, 125) to its top; lines are 1000 apart.
  struct Case {
    int justification;
    const char* text;
    int lowest, highest;
  } cases[] = {
      {8, "I\nI\nI", -3000 + 125, 0},      // top: the first cell's top on the anchor
      {0, "I\nI", 125, 2000},              // bottom: the last cell's bottom on the anchor
      {4, "I", -500 + 125, 500},            // middle: the block centred
      {4, "I\nI\nI", -1500 + 125, 1500},
      {12, "I\nI\nI", -2000 + 125, 1000},  // the first cell's bottom on the anchor
  };
  for (const Case& c : cases) {
    int lowest = 100000, highest = -100000;
    for (const auto& s : Render(c.justification, c.text, &def)) {
      for (int i = 0; i < s->GetVertexCount(); ++i) {
        lowest = std::min(lowest, s->GetVertices()[i].y);
        highest = std::max(highest, s->GetVertices()[i].y);
      }
    }
    EXPECT_EQ(lowest, c.lowest) << c.justification << " " << c.text;
    EXPECT_EQ(highest, c.highest) << c.justification << " " << c.text;
  }
  // Horizontal 3 is left; centre halves the width.
  EXPECT_EQ(Centre(*Render(3, "A", &def)[1]), Centre(*Render(0, "A", &def)[1]));
  EXPECT_EQ(Render(1, "A", &def)[1]->GetVertices()[0].x, 125 - 500);
  // Carriage returns move nothing; other bytes take the default glyph and a full advance.
  EXPECT_EQ(Centre(*Render(0, "\rA", &def)[1]), Centre(*Render(0, "A", &def)[1]));
  auto odd = Render(0, "\x80", &def);
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(Centre(*odd[0]), "(250,250;750,250;750,875;250,250)");
}

TEST_F(StrokeTextTest, NothingWithoutLayerOrText) {
  EXPECT_TRUE(Render(0, "ABC", nullptr).empty());
  EXPECT_TRUE(Render(0, "", &def).empty());
  EXPECT_TRUE(Render(0, " ", &def).empty());
  CStrokeText no_font(1, 0, 0, nullptr, &def);
  no_font.Render(0, CTransform(), "A");
  EXPECT_EQ(no_font.GetStrokeCount(), 0);
}

TEST_F(StrokeTextTest, PlacementAndDots) {
  CStrokeText st(1, 0, 0, &font, &def);
  CTransform placement;
  placement.Set(90, 2.0, 1, 1000, 0);
  st.Render(0, placement, "!");
  auto strokes = st.TakeStrokes();
  ASSERT_EQ(strokes.size(), 2u);
  // "!" is a bar and a dot: (8, 4)-(8, 14) and (8, 0)-(8, 2), turned a quarter and doubled.
  EXPECT_EQ(Centre(*strokes[0]), "(250,1000;-1000,1000)");
  EXPECT_EQ(Centre(*strokes[1]), "(750,1000;500,1000)");
  EXPECT_EQ(st.GetStrokeCount(), 0);
}

}  // namespace
