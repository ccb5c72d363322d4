#include "editor/verification/xsection/cut_line.h"

#include <gtest/gtest.h>

#include "editor/database/box.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using Values = std::vector<double>;

CutLine H(double at) { return {kCutHorizontal, at}; }

Values Crossings(std::vector<Point> pts, const CutLine& line) {
  return OutlineCrossings(pts.data(), int(pts.size()), line);
}

TEST(CutLineTest, OutlineCrossingsCoverTheCasesOfTheLine) {
  // A rectangle (0,0)-(4000,2000) in both vertex orders, crossed and run along its top.
  const std::vector<Point> box{{0, 2000}, {0, 0}, {4000, 0}, {4000, 2000}, {0, 2000}};
  EXPECT_EQ(Crossings(box, H(1)), (Values{0, 4}));
  EXPECT_EQ(Crossings(box, H(2)), (Values{0, 4}));
  EXPECT_EQ(Crossings({{0, 0}, {0, 2000}, {4000, 2000}, {4000, 0}, {0, 0}}, H(2)), (Values{0, 4}));
  EXPECT_EQ(Crossings(box, H(2.5)), Values{});
  // A triangle whose apex touches the line gives nothing; a vertex the outline passes through counts once.
  EXPECT_EQ(Crossings({{0, 0}, {5000, 10000}, {10000, 0}, {0, 0}}, H(10)), Values{});
  EXPECT_EQ(Crossings({{0, 5000}, {5000, 0}, {10000, 5000}, {5000, 10000}, {0, 5000}}, H(5)), (Values{0, 10}));
  // A slanted edge: x at the height of the line.
  EXPECT_EQ(Crossings({{0, 0}, {2000, 0}, {4000, 4000}, {0, 4000}, {0, 0}}, H(1)), (Values{0, 2.5}));
  // A frame (0..10 outside, 3..7 hole) whose hole is joined by a cut down at x = 3: below the hole the
  // two cut edges meet the line at the same value and go, so the stretch is whole.
  const std::vector<Point> frame{{0, 0}, {3000, 0}, {3000, 3000}, {3000, 7000}, {7000, 7000}, {7000, 3000},
                                 {3000, 3000}, {3000, 0}, {10000, 0}, {10000, 10000}, {0, 10000}, {0, 0}};
  EXPECT_EQ(Crossings(frame, H(1)), (Values{0, 10}));
  EXPECT_EQ(Crossings(frame, H(5)), (Values{0, 3, 7, 10}));
  // A vertical line reads y along the line.
  EXPECT_EQ(Crossings(box, CutLine{kCutVertical, 1}), (Values{0, 2}));
}

TEST(CutLineTest, CoverageComplementIntersectionAndOpenings) {
  std::vector<CutShape> shapes{
      {"poly", {{2000, 0}, {5000, 0}, {5000, 1000}, {2000, 1000}, {2000, 0}}},
      {"POLY", {{4000, 0}, {6000, 0}, {6000, 1000}, {4000, 1000}, {4000, 0}}},   // overlaps: one stretch
      {"poly", {{6000, 0}, {7000, 0}, {7000, 1000}, {6000, 1000}, {6000, 0}}},   // touches: joins
      {"metal1", {{1000, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 0}}},
      {"metal1", {{6500, 0}, {9000, 0}, {9000, 1000}, {6500, 1000}, {6500, 0}}},
  };
  const CutLine line = H(0.5);
  EXPECT_EQ(MaskCoverage(shapes, "poly", line), (Values{2, 7}));
  EXPECT_EQ(MaskCoverage(shapes, "", line), Values{});
  EXPECT_EQ(MaskComplement({2, 5}, 0, 10), (Values{0, 2, 5, 10}));
  EXPECT_EQ(MaskComplement({}, 0, 10), (Values{0, 10}));
  EXPECT_EQ(MaskComplement({-1, 11}, 0, 10), Values{});
  Values r{0, 2, 3, 8};
  IntersectIntervals(r, {1, 4, 6, 9});
  EXPECT_EQ(r, (Values{1, 2, 3, 4, 6, 8}));

  const LayerLookup tech = [](std::string_view n) { return n == "poly" || n == "metal1" || n == "diff"; };
  struct Case {
    const char* mask;
    Values openings;
  } cases[] = {
      {"Notpoly", {0, 2, 7, 10}},
      {"poly|metal1", {2, 3, 6.5, 7}},
      {"poly | Notmetal1", {3, 6.5}},
      {"diff", {}},            // no shape under the line
      {"Notdiff", {0, 10}},
      {"poly|diff", {}},       // one closed term closes the mask
      {"poly|", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskOpenings(c.mask, shapes, line, 0, 10, tech), c.openings) << c.mask;
}

class CutGatherTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    project_.SetFilePath(TempPath("p.prj"));
    project_.SetLibraryNumber(0);
    project_.SetLayerNames(&names_);
    SetCurrentProject(&project_);
    top_ = AddCell("top");
    leaf_ = AddCell("leaf");
  }
  void TearDown() override {
    SetCurrentProject(nullptr);
    TempDirTest::TearDown();
  }
  CCell* AddCell(const char* name) {
    auto* c = new CCell();
    c->SetName(name);
    c->SetProject(&project_);
    c->SetFlags(kCellLoaded);
    project_.AddCell(c);
    return c;
  }
  static void Box(CCell* c, const Rect& r, int layer) {
    auto* b = new CBox(r);
    b->SetLayer(uint8_t(layer));
    c->AddObject(b, 1);
  }
  static CInstance* Place(const char* name, int32_t dx, int32_t dy, int columns = 1, int rows = 1) {
    auto* inst = new CInstance();
    inst->SetKind(kKindInstance);
    inst->SetCellName(name);
    auto* t = new CTransform();
    t->SetOffset(dx, dy);
    inst->SetTransform(t);
    inst->SetColumns(columns);
    inst->SetRows(rows);
    inst->SetColumnSpacing(1000);
    inst->SetRowSpacing(1000);
    inst->RecalcBox();
    return inst;
  }
  std::vector<CutShape> Gather(const CutLine& line, const bool* layers = nullptr) {
    CutLayers l;
    l.gathered = layers;
    l.name = [](int i) { return i == 0 ? std::string("metal1") : i == 1 ? std::string("poly") : std::string(); };
    l.missing_cell = [this](const std::string& cell) { missing_.push_back(cell); };
    return GatherCutShapes(*top_, line, l);
  }

  CLayerNameList names_{{"metal1", "poly"}};
  CProject project_;
  CCell* top_ = nullptr;
  CCell* leaf_ = nullptr;
  std::vector<std::string> missing_;
};

TEST_F(CutGatherTest, ArraysFlattenLabelsGiveNothingAndBadInstancesAreSkipped) {
  Box(leaf_, {0, 0, 500, 500}, 1);
  auto* label = new CText();
  label->SetKind(kKindText);
  label->SetLayer(1);
  label->SetOrigin({100, 100});
  label->SetText("A");
  leaf_->AddObject(label, 1);
  leaf_->AddObject(Place("leaf", 100, 0), 1);  // the leaf places itself
  top_->AddObject(Place("leaf", 0, 0, 3, 2), 1);  // rows at y 0 and 1000
  CInstance* gone = Place("gone", 0, 0);
  gone->SetBox({0, 0, 100, 100});  // the box it had before its cell went
  top_->AddObject(gone, 1);
  Box(top_, {-5000, 0, 5000, 200}, 0);
  Box(top_, {-5000, 3000, 5000, 4000}, 0);  // off the line

  std::vector<CutShape> shapes = Gather(H(0.1));
  int poly = 0;
  for (const CutShape& s : shapes) poly += s.layer == "poly";
  EXPECT_EQ(poly, 3);  // the three columns of row 0, each once although the leaf places itself
  EXPECT_EQ(shapes.size(), 4u);
  EXPECT_EQ(missing_, std::vector<std::string>{"gone"});
  EXPECT_EQ(MaskCoverage(shapes, "poly", H(0.1)), (Values{0, 0.5, 1, 1.5, 2, 2.5}));

  // Both rows under a vertical line: the 2 x 3 array gives its two elements of column 1.
  EXPECT_EQ(MaskCoverage(Gather(CutLine{kCutVertical, 1.2}), "poly", CutLine{kCutVertical, 1.2}), (Values{0, 0.5, 1, 1.5}));
  // Layers not gathered act as empty.
  bool layers[256] = {};
  layers[0] = true;
  EXPECT_EQ(MaskCoverage(Gather(H(0.1), layers), "poly", H(0.1)), Values{});
}

}  // namespace
