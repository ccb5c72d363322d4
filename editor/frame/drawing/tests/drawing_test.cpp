#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "editor/database/boundary.h"
#include "editor/database/path.h"
#include "editor/database/project_seams.h"
#include "editor/frame/drawing/tests/drawing_fixture.h"
#include "platform/base/abort_flag.h"
#include "platform/base/recording_painter.h"

namespace drawing_test {
namespace {

constexpr int32_t B = 1000;  // shapes lie away from the origin cross
const Color kBg = TestLayers::SystemColor(kSysBackground);

platform::Pattern16 Checker() {
  platform::Pattern16 p;
  for (int r = 0; r < 16; ++r) p.rows[r] = (r % 2) ? 0x5555 : 0xAAAA;
  return p;
}

class PaintTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    host_.Show({B, B, B + 32, B + 32}, 1, 32, 32);
    host_.settings.GridMinor = 0;
  }
  // Pixel of world point (x, y) with the test's mapping.
  Color At(int32_t x, int32_t y) const { return Pixel(x - B, B + 32 - y); }
  // Counts of each colour in the world rectangle's pixels.
  std::map<Color, int> Colours(const Rect& r) const {
    std::map<Color, int> n;
    for (int32_t y = r.bottom; y < r.top; ++y)
      for (int32_t x = r.left; x < r.right; ++x) ++n[At(x, y)];
    return n;
  }
  // The drawing of the top cell alone, logged.
  std::vector<std::string> Record() {
    platform::RecordingPainter rec({0, 0, host_.width, host_.height});
    {
      CScreenPainter painter(&rec, {0, 0, host_.width, host_.height}, &host_.layers);
      rec.Clear();
      drawer_->DrawCell(painter, host_.top, host_.area, 0, CTransform(), false, false);
    }
    return rec.Lines();
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& start) {
    for (const auto& l : lines)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }
};

TEST_F(PaintTest, StipplesAreTransparentAndLayersStackByPriority) {
  LayDrawInfo& green = host_.layers.Record(1);
  green.fill_brush = {platform::BrushStyle::kPattern, green.fill_color, Checker()};
  host_.layers.Record(3).fill_brush = {platform::BrushStyle::kNull, 0, {}};
  host_.layers.SetOrder({0, 1, 2, 3});  // 0 on top, 3 at the bottom
  AddBox(host_.top, 2, {B + 2, B + 2, B + 20, B + 20});    // yellow, solid
  AddBox(host_.top, 1, {B + 10, B + 10, B + 28, B + 28});  // green checker over it
  AddBox(host_.top, 0, {B + 14, B + 14, B + 17, B + 17});  // blue, solid, on top of both
  AddBox(host_.top, 3, {B + 22, B + 2, B + 30, B + 8});    // magenta, "empty": outline only
  Paint();
  const Color yellow = TestLayers::kColours[2], green_c = TestLayers::kColours[1], blue = TestLayers::kColours[0];
  // In the overlap the checker's gaps show the yellow below; nothing of the background.
  auto overlap = Colours({B + 12, B + 12, B + 14, B + 19});
  EXPECT_GT(overlap[yellow], 0);
  EXPECT_GT(overlap[green_c], 0);
  EXPECT_EQ(overlap[kBg], 0);
  // Where green lies alone its gaps show the background.
  auto alone = Colours({B + 22, B + 22, B + 26, B + 26});
  EXPECT_GT(alone[green_c], 0);
  EXPECT_GT(alone[kBg], 0);
  EXPECT_EQ(At(B + 15, B + 15), blue);
  EXPECT_EQ(At(B + 5, B + 5), yellow);
  // The "empty" layer: its outline, an untouched inside.
  EXPECT_EQ(At(B + 22, B + 5), TestLayers::kColours[3]);
  EXPECT_EQ(At(B + 26, B + 5), kBg);
}

TEST_F(PaintTest, SelectedObjectsShowOnHiddenLayersAsOutlinesOnTop) {
  host_.layers.Record(1).visible = 0;
  AddBox(host_.top, 1, {B + 2, B + 2, B + 10, B + 10});        // hidden
  AddBox(host_.top, 1, {B + 12, B + 12, B + 24, B + 24}, true);  // hidden but selected
  AddBox(host_.top, 0, {B + 14, B + 14, B + 30, B + 30});      // unselected blue over the selected one
  Paint();
  const Color red = Rgb(255, 0, 0);
  EXPECT_EQ(At(B + 5, B + 5), kBg);
  EXPECT_EQ(At(B + 12, B + 13), red);  // its left edge
  EXPECT_EQ(At(B + 18, B + 24), red);  // the top edge, drawn over the blue box
  EXPECT_EQ(At(B + 13, B + 13), kBg);  // no fill
  EXPECT_EQ(At(B + 20, B + 20), TestLayers::kColours[0]);
}

TEST_F(PaintTest, SelectedObjectsStackTopMostLayerFirstAndADragLeavesThemOut) {
  const Color a_pen = Rgb(255, 0, 0), b_pen = Rgb(0, 200, 100);
  host_.layers.Record(1).line_pen_sel.color = b_pen;
  AddBox(host_.top, 0, {B + 2, B + 2, B + 20, B + 20}, true);    // slot 0, the top-most layer
  AddBox(host_.top, 1, {B + 10, B + 10, B + 28, B + 28}, true);  // slot 1
  AddBox(host_.top, 1, {B + 22, B + 2, B + 30, B + 6});          // unselected, drawn as met
  Paint();
  // Where the outlines cross, the lower layer's selected outline lies over the top-most one's.
  EXPECT_EQ(At(B + 20, B + 10), b_pen);
  EXPECT_EQ(At(B + 20, B + 15), a_pen);
  EXPECT_EQ(At(B + 15, B + 28), b_pen);
  EXPECT_EQ(At(B + 25, B + 4), TestLayers::kColours[1]);
  // While a tool drags the selection the picture leaves it out; the rest stays.
  host_.dragging = true;
  Paint();
  EXPECT_EQ(At(B + 2, B + 5), kBg);
  EXPECT_EQ(At(B + 20, B + 10), kBg);
  EXPECT_EQ(At(B + 25, B + 4), TestLayers::kColours[1]);
}

TEST_F(PaintTest, ThinObjectsBecomeLinesOrPixels) {
  struct Case {
    Rect box;
    int hide, slim;
    const char* expect;  // the first drawing line of the object
  } cases[] = {
      {{B + 4, B + 4, B + 6, B + 6}, 0, 1, "SetPixel 4,26"},         // 2 x 2: one pixel at the top-left
      {{B + 4, B + 0, B + 5, B + 30}, 0, 1, "LineTo 4,2"},          // 1 x 30: vertical
      {{B + 1, B + 4, B + 31, B + 5}, 0, 1, "LineTo 31,27"},        // 30 x 1: along the top edge
      {{B + 4, B + 4, B + 7, B + 7}, 0, 1, "Rectangle 4,25,8,29"},  // 3 x 3: a rectangle
      {{B + 4, B + 4, B + 12, B + 12}, 1, 10, ""},                  // 8 x 8 hidden
      {{B + 4, B + 0, B + 6, B + 30}, 1, 10, "LineTo 4,2"},         // 2 x 30: a line even so
  };
  for (const Case& c : cases) {
    project_.FreeCells();
    host_.top = NewCell("top");
    host_.settings.HideSlim = c.hide;
    host_.settings.SlimSize = c.slim;
    AddBox(host_.top, 0, c.box);
    std::vector<std::string> lines;
    for (const std::string& l : Record())
      if (l.rfind("SetPixel", 0) == 0 || l.rfind("LineTo", 0) == 0 || l.rfind("Rectangle", 0) == 0) lines.push_back(l);
    if (!*c.expect) {
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      ASSERT_FALSE(lines.empty()) << c.expect;
      EXPECT_EQ(lines.front().substr(0, std::string(c.expect).size()), c.expect);
    }
  }
}

TEST_F(PaintTest, RectanglesAreClampedOutsideTheWindow) {
  drawer_->SyncMapping();
  struct Case {
    Rect world;
    int drawn;
    platform::PixRect pixels;  // left, bottom, right, top
  } cases[] = {
      {{B + 2, B + 2, B + 8, B + 8}, 1, {2, 30, 8, 24}},
      {{B - 5000, B - 5000, B + 5000, B + 5000}, 1, {-100, 132, 132, -100}},
      {{B - 50, B + 2, B, B + 8}, 1, {-100, 30, 0, 24}},  // touching the left edge still draws
      {{B - 50, B + 2, B - 1, B + 8}, 0, {}},
      {{B + 2, B + 40, B + 8, B + 50}, 0, {}},
  };
  for (const Case& c : cases) {
    platform::PixRect r{};
    EXPECT_EQ(drawer_->WorldRectToPixels(&r, c.world), c.drawn);
    if (c.drawn) {
      EXPECT_EQ(r, c.pixels);
    }
  }
  // Far from the origin at a close zoom the 64-bit origin keeps pixels exact.
  host_.Show({900'000'000, 900'000'000, 900'000'002, 900'000'002}, 16, 32, 32);
  drawer_->SyncMapping();
  EXPECT_EQ(drawer_->PixelX(900'000'001), 16);
  EXPECT_EQ(drawer_->PixelY(900'000'001), 16);
}

TEST_F(PaintTest, PathsShowOutlineOrCentreByTheirWidth) {
  struct Case {
    int32_t width10;  // tenths of a pixel
    bool pb, pc;
    bool outline, centre;
  } cases[] = {
      {34, true, false, false, true}, {35, true, false, true, false}, {35, true, true, true, true},
      {100, false, true, false, true},
  };
  for (const Case& c : cases) {
    project_.FreeCells();
    host_.top = NewCell("top");
    host_.Show({B, B, B + 320, B + 320}, 0.1, 32, 32);
    host_.settings.VKind[kKindFlagPB] = c.pb;
    host_.settings.VKind[kKindFlagPC] = c.pc;
    auto* p = new CPath();
    p->SetKind(kKindPath);
    p->SetLayer(0);
    p->SetWidth(c.width10);
    p->SetCentre({{B + 20, B + 160}, {B + 300, B + 160}});
    p->BuildOutline();
    p->RecalcBox();
    ASSERT_TRUE(host_.top->AddObject(p, 1));
    const auto lines = Record();
    EXPECT_EQ(Has(lines, "Polyline"), c.outline) << c.width10;
    EXPECT_EQ(Has(lines, "LineTo"), c.centre) << c.width10;
  }
}

TEST_F(PaintTest, HiddenDatatypesStayHiddenInPictures) {
  CCell* child = NewCell("child");
  auto* shown = AddBox(child, 0, {0, 0, 10, 10});
  auto* hidden = AddBox(child, 1, {10, 0, 20, 10});
  (void)shown;
  hidden->SetDatatype(5);
  host_.settings.VDtype[0] &= uint8_t(~(1u << 5));
  Place(host_.top, "child", B + 4, B + 4);
  host_.view_level = 1;
  Paint();
  EXPECT_EQ(drawer_->ImageCache().Count(), 1u);  // drawn through the picture cache
  EXPECT_EQ(At(B + 8, B + 8), TestLayers::kColours[0]);
  EXPECT_NE(At(B + 18, B + 8), TestLayers::kColours[1]);
}

TEST_F(PaintTest, InstancesAreBoxedAtLevelZeroAndExpandedBelowTheViewLevel) {
  CCell* child = NewCell("ab");
  AddBox(child, 2, {0, 0, 20, 10});
  Place(host_.top, "ab", B + 4, B + 4);
  const Color cyan = TestLayers::SystemColor(kSysCellbound), yellow = TestLayers::kColours[2];
  host_.Show({B, B, B + 32, B + 32}, 1, 32, 32);
  Paint();
  EXPECT_EQ(At(B + 4, B + 9), cyan);  // the box's left side
  EXPECT_NE(At(B + 14, B + 9), yellow);
  // Name strokes inside the box, in the cellbound pen.
  EXPECT_GT(Colours({B + 6, B + 6, B + 23, B + 13})[cyan], 0);
  host_.view_level = 1;
  Paint();
  EXPECT_EQ(At(B + 14, B + 9), yellow);
}

TEST_F(PaintTest, ACellPlacingItselfIsDrawnAsItsBox) {
  host_.layers.Record(0).fill_brush = {platform::BrushStyle::kNull, 0, {}};
  CCell* a = NewCell("a");
  CCell* b = NewCell("b");
  AddBox(a, 0, {0, 0, 10, 10});
  AddBox(b, 1, {0, 0, 8, 8});
  Place(a, "b", 1, 1);
  Place(b, "a", 1, 1);  // a -> b -> a
  Place(host_.top, "a", B + 4, B + 4);
  host_.view_level = 50;
  host_.settings.InstanceImageCache = 0;
  Paint();
  EXPECT_EQ(At(B + 6, B + 6), TestLayers::kColours[1]);  // b inside a
  EXPECT_EQ(At(B + 16, B + 10), TestLayers::SystemColor(kSysCellbound));  // and a inside b as its box
}

TEST_F(PaintTest, WhileCellsUnloadTheGatheredInstancesDrawInNameOrderAndTheListIsEmptiedAfter) {
  struct Unloading : CDbMemoryFrame {
    bool IsUnloadAllMode() const override { return true; }
  } unloading;
  CCell* zz = NewCell("zz");
  CCell* aa = NewCell("aa");
  AddBox(zz, 1, {0, 0, 10, 10});
  AddBox(aa, 2, {0, 0, 10, 10});
  Place(host_.top, "zz", B + 4, B + 4);
  Place(host_.top, "aa", B + 4, B + 4);  // the same place: the one drawn last shows
  host_.view_level = 1;
  host_.settings.InstanceImageCache = 0;
  Paint();
  const Color walked = At(B + 8, B + 8);
  CDbMemoryFrame* before = SetDbMemoryFrame(&unloading);
  Paint();
  SetDbMemoryFrame(before);
  // Both cells are loaded, so the gathered list is by name: "zz" last.
  EXPECT_EQ(At(B + 8, B + 8), TestLayers::kColours[1]);
  EXPECT_EQ(walked, TestLayers::kColours[2]);
  EXPECT_EQ(host_.top->VisibleInstances().GetSize(), 0);
}

TEST_F(PaintTest, ArraysOfNegativeSpacingShowEveryElement) {
  CCell* child = NewCell("e");
  AddBox(child, 2, {0, 0, 4, 4});
  Place(host_.top, "e", B + 24, B + 4, 0, 3, 2, -10, 12);
  host_.view_level = 1;
  host_.settings.InstanceImageCache = 0;
  Paint();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 2; ++r) EXPECT_EQ(At(B + 26 - 10 * c, B + 6 + 12 * r), TestLayers::kColours[2]) << c << r;
}

TEST_F(PaintTest, PicturesAreSharedByPositionAndSplitByRotation) {
  CCell* child = NewCell("p");
  AddBox(child, 2, {0, 0, 6, 4});
  Place(host_.top, "p", B + 2, B + 2);
  Place(host_.top, "p", B + 12, B + 2);
  host_.view_level = 1;
  Paint();
  EXPECT_EQ(drawer_->ImageCache().Count(), 1u);
  EXPECT_EQ(At(B + 14, B + 4), TestLayers::kColours[2]);
  Place(host_.top, "p", B + 20, B + 20, 90);
  Paint();
  EXPECT_EQ(drawer_->ImageCache().Count(), 2u);
  EXPECT_EQ(At(B + 18, B + 23), TestLayers::kColours[2]);
}

TEST(InstanceImageCache, DropsTheLeastRecentlyUsedBeyondItsBudget) {
  CInstanceImageCache cache(3 * 10 * 10 * 8);  // room for three 10 x 10 pictures
  int made = 0;
  auto make = [&](CInstanceImage* out) {
    ++made;
    out->colour = platform::Bitmap(10, 10);
    out->mask = platform::Bitmap(10, 10);
    return true;
  };
  auto key = [](const char* name) {
    InstanceImageKey k;
    k.cell_name = name;
    k.width = k.height = 10;
    return k;
  };
  for (const char* n : {"a", "b", "c"}) ASSERT_NE(cache.Lookup(key(n), make), nullptr);
  cache.Lookup(key("a"), make);  // a is the newest now
  cache.Lookup(key("d"), make);  // b goes
  EXPECT_EQ(made, 4);
  cache.Lookup(key("a"), make);
  EXPECT_EQ(made, 4);
  cache.Lookup(key("b"), make);
  EXPECT_EQ(made, 5);
  EXPECT_EQ(cache.Count(), 3u);
  InstanceImageKey huge = key("h");
  huge.width = CInstanceImageCache::kMaxSide + 1;
  EXPECT_EQ(cache.Lookup(huge, make), nullptr);
  cache.Invalidate("a");
  EXPECT_EQ(cache.Count(), 2u);
}

TEST_F(PaintTest, GridDotsAppearFromFivePixelsAndMajorsBecomePlusSigns) {
  host_.settings.GridMinor = 1;  // 100 units, majors every 500
  struct Case {
    double ppu;
    bool dots, plus;
  } cases[] = {{0.04, false, false}, {0.05, true, true}};
  const Color grey = TestLayers::SystemColor(kSysGrid);
  for (const Case& c : cases) {
    host_.Show({-1000, -1000, int32_t(-1000 + 64 / c.ppu), int32_t(-1000 + 64 / c.ppu)}, c.ppu, 64, 64);
    Paint();
    drawer_->SyncMapping();
    const platform::PixPoint major = drawer_->ToPixel({-500, -500}), minor = drawer_->ToPixel({-400, -600});
    EXPECT_EQ(Pixel(major.x, major.y), grey) << c.ppu;
    EXPECT_EQ(Pixel(minor.x, minor.y) == grey, c.dots) << c.ppu;
    EXPECT_EQ(Pixel(major.x + 1, major.y) == grey, c.plus) << c.ppu;
  }
  host_.settings.GridMinor = 0;
  Paint();
  const platform::PixPoint major = drawer_->ToPixel({-500, -500});
  EXPECT_NE(Pixel(major.x, major.y), grey);
  const platform::PixPoint origin = drawer_->ToPixel({0, 0});
  EXPECT_EQ(Pixel(origin.x + 5, origin.y), grey);  // the origin cross stays
}

TEST_F(PaintTest, WhileEditingInPlaceTheGridAndOriginFollowTheEditCell) {
  host_.settings.GridMinor = 1;  // 100 units
  host_.settings.GridMajor = 0;
  host_.Show({-1000, -1000, 2200, 2200}, 0.05, 160, 160);
  const Color grey = TestLayers::SystemColor(kSysGrid);
  // The edit cell sits at (250, 130), turned by 45 degrees.
  host_.edit.Set(45, 1, 0, 250, 130);
  host_.edit_levels = 1;
  Paint();
  drawer_->SyncMapping();
  const CTransform& e = host_.edit;
  for (const Point p : {Point{100, 0}, Point{300, 500}, Point{-200, 700}}) {
    const platform::PixPoint at = drawer_->ToPixel(e.Map(p));
    EXPECT_EQ(Pixel(at.x, at.y), grey) << p.x << "," << p.y;
  }
  // The view's own grid is not drawn: (500, 500) is no edit-cell grid point.
  const platform::PixPoint plain = drawer_->ToPixel({500, 500});
  EXPECT_NE(Pixel(plain.x, plain.y), grey);
  // The origin cross turns with the cell: 20 pixels along its x axis, none along the view's.
  const platform::PixPoint o = drawer_->ToPixel(e.Map(Point{0, 0}));
  const platform::PixPoint arm = drawer_->ToPixel(e.Map(Point{400, 0}));
  EXPECT_EQ(Pixel(arm.x, arm.y), grey);
  EXPECT_NE(Pixel(o.x + 20, o.y), grey);
  // With no level open the view's grid is back.
  host_.edit_levels = 0;
  host_.edit = CTransform();
  Paint();
  EXPECT_EQ(Pixel(plain.x, plain.y), grey);
}

// A stand-in for the dialogs and checkers: fixed answers, and a log of the drawing calls.
class MarkSource : public CViewMarkSource {
 public:
  void DrawVerificationErrors(CLayoutPainter&, const Rect&) override { calls.push_back("errors"); }
  void DrawRealTimeDrcErrors(CLayoutPainter& p, const Rect&) override {
    calls.push_back("rtdrc");
    p.SetPixel(0, 0);
  }
  void DrawResultHighlights(CLayoutPainter&, CCell* cell, const Rect&, const CTransform&) override {
    calls.push_back("highlight " + std::string(cell->GetName()));
  }
  bool MeasurePoints(int dialog, MarkerPoint* a, MarkerPoint* b) const override {
    if (dialog != 0 || !measure) return false;
    *a = {1.005, 1.010}, *b = {1.020, 1.020};
    return true;
  }
  bool EditVertexPoints(std::vector<MarkerPoint>* points) const override {
    *points = {{1.010, 1.025}};
    return true;
  }
  bool CutLine(CrossSectionCut* c) const override {
    *c = cut;
    return has_cut;
  }
  std::vector<std::string> calls;
  bool measure = true;
  bool has_cut = false;
  CrossSectionCut cut;
};

TEST_F(PaintTest, ErrorsAndHighlightsAreDrawnWithTheCellThroughTheMarkSource) {
  MarkSource source;
  drawer_->SetMarkSource(&source);
  CCell* child = NewCell("child");
  AddBox(child, 0, {0, 0, 10, 10});
  Place(host_.top, "child", B + 4, B + 4);
  host_.view_level = 1;
  Paint();
  // Every cell drawing gives the highlights its cell; the errors follow the whole cell.
  const std::vector<std::string> want = {"highlight child", "highlight top", "errors", "rtdrc"};
  EXPECT_EQ(source.calls, want);
  drawer_->SetMarkSource(nullptr);
}

TEST_F(PaintTest, DialogPointsAndTheCutLineAreMarkedOnTheWindow) {
  MarkSource source;
  drawer_->SetMarkSource(&source);
  const Color marker = TestLayers::SystemColor(kSysEdgeVertex), grey = TestLayers::SystemColor(kSysGrid);
  platform::ui::CRasterPainter window(32, 32, 0);
  drawer_->DrawWindowMarks(window, false);
  window.End();
  // Measure points (1005, 1010) and (1020, 1020) are pixels (5, 22) and (20, 12): squares around them.
  EXPECT_EQ(window.GetPixel(3, 20), marker);
  EXPECT_EQ(window.GetPixel(7, 24), marker);
  EXPECT_EQ(window.GetPixel(22, 12), marker);
  EXPECT_EQ(window.GetPixel(5, 22), 0u);  // the square is hollow
  // The edit-vertex markers only while the edit-vertex tool is current.
  EXPECT_EQ(window.GetPixel(8, 5), 0u);
  drawer_->DrawWindowMarks(window, true);
  window.End();
  EXPECT_EQ(window.GetPixel(8, 5), marker);
  // A dialog with an empty point field shows no marker.
  source.measure = false;
  platform::ui::CRasterPainter empty(32, 32, 0);
  drawer_->DrawWindowMarks(empty, false);
  empty.End();
  EXPECT_EQ(empty.GetPixel(3, 20), 0u);
  // A horizontal cut at y = 1.016 um is row 16; hidden, the dialog's line stays there.
  source.has_cut = true;
  source.cut = {true, true, 1.016};
  drawer_->DrawWindowMarks(empty, false);
  empty.End();
  EXPECT_EQ(empty.GetPixel(0, 16), grey);
  EXPECT_EQ(empty.GetPixel(30, 16), grey);
  EXPECT_EQ(drawer_->CutLinePosition(), 16);
  source.cut = {true, false, 1.030};
  drawer_->DrawWindowMarks(empty, false);
  EXPECT_EQ(drawer_->CutLinePosition(), 16);
  // A vertical cut at x = 1.009 um is column 9, down to the view's bottom edge.
  source.cut = {false, true, 1.009};
  platform::ui::CRasterPainter vertical(32, 32, 0);
  drawer_->DrawWindowMarks(vertical, false);
  vertical.End();
  EXPECT_EQ(vertical.GetPixel(9, 0), grey);
  EXPECT_EQ(vertical.GetPixel(9, 30), grey);
  EXPECT_EQ(vertical.GetPixel(10, 30), 0u);
  drawer_->SetMarkSource(nullptr);
}

TEST_F(PaintTest, APastedPictureLeavesWhatLiesBelowWhereItIsEmpty) {
  drawer_->SyncMapping();
  platform::ui::CRasterPainter target(32, 32, 0);
  CImagePainter image(&target, 10, 10, 5, 5, &host_.layers);
  LayDrawInfo rec = host_.layers.Record(2);
  image.SelectLayer(rec, 0, 0, false);
  image.Rectangle(rec, 5, 5, 8, 8);  // the image's corner is view pixel (5, 5)
  image.RestoreTools();
  const CInstanceImage picture = image.TakeImage();
  CScreenPainter screen(&target, {0, 0, 32, 32}, &host_.layers);
  LayDrawInfo under = host_.layers.Record(1);
  screen.SelectLayer(under, 0, 0, false);
  screen.Rectangle(under, 0, 0, 31, 31);
  screen.RestoreTools();
  screen.DrawImage(20, 20, 10, 10, picture);
  target.End();
  EXPECT_EQ(target.GetPixel(21, 21), TestLayers::kColours[2]);
  EXPECT_EQ(target.GetPixel(27, 27), TestLayers::kColours[1]);
}

TEST_F(PaintTest, HatchModeWithoutAPlugInKeepsTheStipple) {
  host_.layers.hatch_mode = 1;
  AddBox(host_.top, 2, {B + 4, B + 4, B + 20, B + 20});
  Paint();
  EXPECT_EQ(At(B + 10, B + 10), TestLayers::kColours[2]);
}

TEST_F(PaintTest, AnAbortStopsTheDrawingBetweenLayers) {
  for (int i = 0; i < 4; ++i) AddBox(host_.top, i, {B + 2 + 7 * i, B + 2, B + 8 + 7 * i, B + 8});
  platform::CAbortWatch watch;
  platform::RequestAbort();
  Paint();
  EXPECT_NE(At(B + 4, B + 4), TestLayers::kColours[0]);
  EXPECT_EQ(drawer_->DrawnCells().size(), 0u);
}

}  // namespace
}  // namespace drawing_test

namespace drawing_test {
namespace {

TEST_F(PaintTest, CapturesChooseBackgroundFillsAndLineColours) {
  struct Case {
    bool background, fill, line_colour;
    Color paper, inside, edge;
  } cases[] = {
      {true, true, true, Rgb(0, 0, 0), TestLayers::kColours[2], TestLayers::kColours[2]},
      {false, true, false, Rgb(255, 255, 255), TestLayers::kColours[2], Rgb(0, 0, 0)},
      {false, false, true, Rgb(255, 255, 255), Rgb(255, 255, 255), TestLayers::kColours[2]},
  };
  for (const Case& c : cases) {
    platform::ui::CRasterPainter target(32, 32, 0x123456);
    {
      CCapturePainter capture(&target, {0, 0, 32, 32}, &host_.layers, c.background, c.fill, c.line_colour);
      const LayDrawInfo& rec = host_.layers.Record(2);
      capture.SelectLayer(rec, 0, 0, false);
      capture.Rectangle(rec, 4, 4, 20, 20);
      capture.RestoreTools();
    }
    target.End();
    EXPECT_EQ(target.GetPixel(28, 28), c.paper);
    EXPECT_EQ(target.GetPixel(10, 10), c.inside);
    EXPECT_EQ(target.GetPixel(4, 10), c.edge);
  }
}

}  // namespace
}  // namespace drawing_test

namespace drawing_test {
namespace {

TEST(ArrayElements, TheElementRangeIsExactlyTheElementsMeetingTheWindow) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> count(1, 6), spacing(-30, 30), coord(-120, 160), size(1, 80);
  const Rect cell{0, 0, 20, 12};
  for (int trial = 0; trial < 3000; ++trial) {
    CInstance inst;
    inst.SetColumns(count(rng));
    inst.SetRows(count(rng));
    inst.SetColumnSpacing(spacing(rng));
    inst.SetRowSpacing(spacing(rng));
    const int x = coord(rng), y = coord(rng);
    const Rect window{x, y, x + size(rng), y + size(rng)};
    int lo_c = 1 << 20, hi_c = -1, lo_r = 1 << 20, hi_r = -1;
    for (int c = 0; c < inst.GetColumns(); ++c)
      for (int r = 0; r < inst.GetRows(); ++r) {
        const Rect e{cell.left + c * inst.GetColumnSpacing(), cell.bottom + r * inst.GetRowSpacing(),
                     cell.right + c * inst.GetColumnSpacing(), cell.top + r * inst.GetRowSpacing()};
        if (RectsApart(e, window)) continue;
        lo_c = std::min(lo_c, c), hi_c = std::max(hi_c, c), lo_r = std::min(lo_r, r), hi_r = std::max(hi_r, r);
      }
    int c0, c1, r0, r1;
    const bool any = inst.ElementRange(cell, window, false, &c0, &c1, &r0, &r1);
    if (hi_c < 0) {
      // Nothing meets the window: no range, or one whose elements all miss it.
      continue;
    }
    ASSERT_TRUE(any) << trial;
    if (c0 > c1) std::swap(c0, c1);
    if (r0 > r1) std::swap(r0, r1);
    EXPECT_EQ(c0, lo_c) << trial;
    EXPECT_EQ(c1, hi_c) << trial;
    EXPECT_EQ(r0, lo_r) << trial;
    EXPECT_EQ(r1, hi_r) << trial;
    EXPECT_GE(c0, 0);
    EXPECT_LT(c1, inst.GetColumns());
    EXPECT_GE(r0, 0);
    EXPECT_LT(r1, inst.GetRows());
  }
}

}  // namespace
}  // namespace drawing_test
