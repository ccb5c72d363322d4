// The view's point snap and grid rounding in a real main frame: a fixture of every object kind, far
// from the demo cell's own shapes, on shown and hidden layers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"

namespace {

// Where the fixture lies: nothing of the demo cell comes near.
constexpr int32_t kX = 100000, kY = 100000;

class GravityTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    cell_ = H().View().GetEditCell();
    ASSERT_NE(cell_, nullptr);
    settings_ = &H().Frame().EditorSettings();
    settings_->SetSnapEnable(1);
    settings_->SetSnapDistance(100);
    settings_->GravityCoordMode = 0;
    metal1_ = LayerIndex("metal1");
    metal2_ = LayerIndex("metal2");
    ASSERT_GE(metal1_, 0);
    ASSERT_GE(metal2_, 0);
  }

  int LayerIndex(const std::string& name) {
    const CLayerServices* layers = H().View().LayerServices();
    for (int i = 0; layers && i < 256; ++i)
      if (const LayDrawInfo* d = layers->GetLayerDisplay(i); d && d->name == name) return i;
    return -1;
  }

  CObj* Add(CObj* o, int layer) {
    o->SetLayer(uint8_t(layer));
    EXPECT_EQ(cell_->AddObject(o, 1), 1);
    return o;
  }
  CObj* Box(const Rect& r, int layer) { return Add(new CBox(r), layer); }
  CObj* Polygon(std::vector<Point> pts, int layer) {
    auto* p = new CBoundary();
    p->SetKind(kKindBoundary);
    p->SetVertices(pts.data(), int(pts.size()));
    return Add(p, layer);
  }
  CObj* Path(std::vector<Point> centre, int32_t width, int layer) {
    auto* p = new CPath();
    p->SetKind(kKindPath);
    p->SetCentre(std::move(centre));
    p->SetWidth(width);
    p->Rebuild();
    return Add(p, layer);
  }

  void Mode(const char* mode) { ASSERT_EQ(H().Run("Gravity", {mode}, false), 1) << mode; }

  // The snap at a point: "none" or "dx,dy".
  std::string Snap(int32_t x, int32_t y, int include_selected = 1, const CObj* excluded = nullptr) {
    int32_t dx = 12345, dy = 12345;
    if (!H().View().GravitySnap(excluded, x, y, &dx, &dy, include_selected)) {
      EXPECT_EQ(dx, 12345);  // untouched without a target
      return "none";
    }
    return std::to_string(dx) + "," + std::to_string(dy);
  }

  CCell* cell_ = nullptr;
  CEditorSettings* settings_ = nullptr;
  int metal1_ = -1, metal2_ = -1;
};

TEST_F(GravityTest, DistanceLimitsAndModes) {
  Box({kX, kY, kX + 200, kY + 100}, metal1_);
  Mode("Vertex");
  struct Case {
    const char* what;
    int32_t x, y, distance;
    const char* want;
  } cases[] = {
      {"exactly at the distance", kX - 100, kY, 100, "100,0"},
      {"one unit further", kX - 101, kY, 100, "none"},
      {"a tie keeps the first corner", kX + 100, kY, 100, "-100,0"},
      {"distances are rounded before the test", kX + 100, kY - 1, 100, "-100,1"},
      {"distance 0 never snaps", kX + 1, kY + 1, 0, "none"},
  };
  for (const Case& c : cases) {
    settings_->SetSnapDistance(c.distance);
    EXPECT_EQ(Snap(c.x, c.y), c.want) << c.what;
  }
  settings_->SetSnapDistance(100);
  settings_->SetSnapEnable(0);
  EXPECT_EQ(Snap(kX + 1, kY + 1), "none") << "snapping off";
  settings_->SetSnapEnable(1);
  settings_->GravityCoordMode = 2;
  EXPECT_EQ(Snap(kX + 1, kY + 1), "none") << "an unknown coordinate mode";
  settings_->GravityCoordMode = 0;

  // Edge and Auto: the nearest point of a side; Center: side midpoints.
  Mode("Edge");
  EXPECT_EQ(Snap(kX + 50, kY + 30), "0,-30");
  Mode("Auto");
  EXPECT_EQ(Snap(kX + 50, kY + 30), "0,-30");
  Mode("Center");
  EXPECT_EQ(Snap(kX + 90, kY + 30), "10,-30");
}

// With 5 pixels in DC mode at 20 units a pixel the square is 100 units on each side.
TEST_F(GravityTest, DeviceDistanceScalesWithTheZoom) {
  Box({kX, kY, kX + 200, kY + 100}, metal1_);
  Mode("Vertex");
  H().Run("Zoom", {"100,100", "116,110"}, false);
  ASSERT_DOUBLE_EQ(H().View().UnitsPerPixel(), 20.0);
  settings_->GravityCoordMode = 1;
  settings_->SetSnapDistance(5);
  EXPECT_EQ(Snap(kX - 100, kY), "100,0");
  EXPECT_EQ(Snap(kX - 101, kY), "none");
}

// Only shown objects attract: labels, instances, hidden layers and datatypes, kinds switched off, the
// excluded object, and selected objects without the include flag never do.
TEST_F(GravityTest, FiltersOfTheCandidates) {
  Mode("Vertex");
  auto* label = new CText();
  label->SetKind(kKindText);
  label->SetOrigin({kX, kY});
  CTransform at;
  at.Set(0, 1, 1, kX, kY);
  label->SetPlacement(&at);
  label->SetText("pin");
  label->RecalcBox();
  Add(label, metal1_);
  EXPECT_EQ(Snap(kX + 10, kY + 10), "none") << "a label";

  CObj* hidden = Box({kX + 1000, kY, kX + 1200, kY + 100}, metal2_);
  EXPECT_EQ(Snap(kX + 1010, kY + 10), "-10,-10");
  ASSERT_EQ(H().Run("vlayer", {"off", "metal2"}, false), 1);
  EXPECT_EQ(Snap(kX + 1010, kY + 10), "none") << "a hidden layer";
  ASSERT_EQ(H().Run("vlayer", {"on", "metal2"}, false), 1);
  EXPECT_EQ(Snap(kX + 1010, kY + 10, 1, hidden), "none") << "the excluded object";

  CObj* typed = Box({kX + 2000, kY, kX + 2200, kY + 100}, metal1_);
  typed->SetDatatype(7);
  DatatypeSet types = settings_->VDtype;
  types[0] &= uint8_t(~(1u << 7));
  settings_->SetVisibleDatatypes(types);
  EXPECT_EQ(Snap(kX + 2010, kY + 10), "none") << "a hidden datatype";

  CObj* poly = Polygon({{kX + 3000, kY}, {kX + 3200, kY}, {kX + 3100, kY + 200}, {kX + 3000, kY}}, metal1_);
  EXPECT_EQ(Snap(kX + 3110, kY + 190), "-10,10");
  KindFlags kinds = settings_->VKind;
  kinds[kKindFlagBD] = 0;
  settings_->SetVisibleKinds(kinds);
  EXPECT_EQ(Snap(kX + 3110, kY + 190), "none") << "polygons switched off";
  kinds[kKindFlagBD] = 1;
  settings_->SetVisibleKinds(kinds);

  // A path shows through either of its two switches; its centre-line points attract in Vertex mode.
  Path({{kX + 4000, kY}, {kX + 5000, kY}}, 400, metal1_);
  kinds[kKindFlagPB] = 0;
  settings_->SetVisibleKinds(kinds);
  EXPECT_EQ(Snap(kX + 5010, kY + 10), "-10,-10") << "centre lines shown";
  kinds[kKindFlagPC] = 0;
  settings_->SetVisibleKinds(kinds);
  EXPECT_EQ(Snap(kX + 5010, kY + 10), "none") << "paths switched off";
  kinds[kKindFlagPB] = kinds[kKindFlagPC] = 1;
  settings_->SetVisibleKinds(kinds);

  ASSERT_EQ(cell_->SetObjectSelected(poly, 1, nullptr), 1);
  EXPECT_EQ(Snap(kX + 3110, kY + 190, 1), "-10,10") << "selected, included";
  EXPECT_EQ(Snap(kX + 3110, kY + 190, 0), "none") << "selected, left out";
}

TEST_F(GravityTest, IntersectionsAndRectangleMidpoints) {
  Mode("Intersection");
  // A lone vertex in the square: neighbouring edges share it.
  Polygon({{kX, kY}, {kX + 1000, kY}, {kX + 500, kY + 800}, {kX, kY}}, metal1_);
  EXPECT_EQ(Snap(kX + 1030, kY + 20), "-30,-20");
  // Two crossing paths' centre lines.
  Path({{kX + 2000, kY}, {kX + 2000, kY + 2000}}, 20, metal1_);
  Path({{kX + 1000, kY + 1000}, {kX + 3000, kY + 1000}}, 20, metal1_);
  EXPECT_EQ(Snap(kX + 2040, kY + 1040), "-30,-30");  // the outlines' corner (2010,1010), not the centres'
  // Collinear edges overlapping without a shared end give nothing.
  Polygon({{kX, kY + 5000}, {kX + 10000, kY + 5000}, {kX + 5000, kY}, {kX, kY + 5000}}, metal1_);
  Polygon({{kX + 5000, kY + 5000}, {kX + 15000, kY + 5000}, {kX + 10000, kY + 10000}, {kX + 5000, kY + 5000}}, metal1_);
  EXPECT_EQ(Snap(kX + 7500, kY + 5050), "none");
  EXPECT_GT(H().View().LastSnapPairCount(), 0);

  // A rectangle side whose coordinate sum is odd and negative: the truncated half, not the rounded one.
  Mode("Center");
  Box({-kX - 3, -kY, -kX, -kY + 1000}, metal1_);
  EXPECT_EQ(Snap(-kX - 1, -kY - 10), "0,10");  // (-200003 / 2 = -100001), not -100002
}

// Grid rounding: an exact half goes to the larger multiple on both sides of zero.
TEST_F(GravityTest, GridRoundingTable) {
  struct Case {
    double grid;
    int32_t in, want;
  } cases[] = {
      {0.0005, 7, 7},  {0.0005, -7, -7}, {0.005, 2, 0},  {0.005, 3, 5},    {0.005, -2, 0},
      {0.005, -3, -5}, {0.01, 5, 10},    {0.01, -5, 0},  {0.01, -15, -10}, {0.01, 15, 20},
      {0.01, -6, -10}, {0.01, 4, 0},     {0.0, 123, 123},
  };
  for (const Case& c : cases) {
    settings_->SetGscaleX(c.grid);
    settings_->SetGscaleY(c.grid);
    EXPECT_EQ(H().View().SnapX(c.in), c.want) << c.grid << " " << c.in;
    EXPECT_EQ(H().View().SnapY(c.in), c.want) << c.grid << " " << c.in;
  }
  // ScreenToWorldSnapped uses the same rounding.
  settings_->SetGscaleX(0.01);
  settings_->SetGscaleY(0.01);
  EXPECT_EQ(H().View().ScreenToWorldSnapped({-5, 5}), (Point{0, 10}));
}

}  // namespace
