// The view's point snap and grid rounding in a real main frame: a fixture of every object kind, far
// from the demo cell's own shapes, on shown and hidden layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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
  const uint64_t changes = cell_->GetStoreChanges();
  EXPECT_EQ(Snap(kX + 3110, kY + 190, 1), "-10,10") << "selected, included";
  EXPECT_EQ(Snap(kX + 3110, kY + 190, 0), "none") << "selected, left out";
  // Reading the selection is no change: the cell's swap image and the answer kept for the event stand.
  EXPECT_EQ(cell_->GetStoreChanges(), changes);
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

// Equal distances: the first candidate met (unselected before selected, lower layer first) and the
// first point of its order win, in each mode.
TEST_F(GravityTest, TiesKeepTheFirstCandidateAndPoint) {
  // A 200 x 200 square seen from its centre: every side, corner and crossing is 100 or 141 away.
  Box({kX, kY, kX + 200, kY + 200}, metal1_);
  settings_->SetSnapDistance(150);
  struct Case {
    const char* mode;
    const char* want;
  } cases[] = {
      {"Vertex", "-100,-100"},      // corners from (x1,y1)
      {"Edge", "0,-100"},           // sides from the bottom
      {"Center", "0,-100"},         // side midpoints from the bottom
      {"Intersection", "100,-100"}, // the first pair of sides, bottom and right, meets at (x2,y1)
  };
  for (const Case& c : cases) {
    Mode(c.mode);
    EXPECT_EQ(Snap(kX + 100, kY + 100), c.want) << c.mode;
  }

  // A path's outline vertex before its centre-line point at the same distance.
  Mode("Vertex");
  Path({{kX + 1000, kY + 1000}, {kX + 2000, kY + 1000}}, 200, metal1_);
  EXPECT_EQ(Snap(kX + 1000, kY + 950), "0,-50");

  // Two rectangles' corners equally far: the lower layer's first, the unselected one before the selected.
  const int low = std::min(metal1_, metal2_), high = std::max(metal1_, metal2_);
  Box({kX + 5100, kY, kX + 5300, kY + 100}, high);
  Box({kX + 4700, kY, kX + 4900, kY + 100}, low);
  EXPECT_EQ(Snap(kX + 5000, kY + 100), "-100,0");
  CObj* selected = Box({kX + 7100, kY, kX + 7300, kY + 100}, low);
  ASSERT_EQ(cell_->SetObjectSelected(selected, 1, nullptr), 1);
  Box({kX + 6700, kY, kX + 6900, kY + 100}, high);
  EXPECT_EQ(Snap(kX + 7000, kY + 100), "-100,0");
}

// The angle ruler's snap and the angle mode of the ruler tool, on a closed triangle, an open bent path,
// a rectangle and a circle.
class AngleRulerTest : public GravityTest {
 protected:
  void SetUp() override {
    GravityTest::SetUp();
    settings_->SetSnapIncludeRuler(1);
    triangle_ = Polygon({{kX, kY}, {kX + 1000, kY}, {kX + 500, kY + 800}, {kX, kY}}, metal1_);
    path_ = Path({{kX + 3000, kY}, {kX + 4000, kY}, {kX + 4000, kY + 1000}}, 100, metal1_);
    Box({kX + 6000, kY, kX + 7000, kY + 500}, metal1_);
    ASSERT_EQ(H().Run("Circle", {"metal1", "102.3,100.4", "0.2"}, false), 1);
    // The new circle is selected, which the Angle command refuses.
    H().ClearRecords();
    EXPECT_EQ(H().Run("Angle", {}, false), 0);
    EXPECT_EQ(H().Echoes(), std::vector<std::string>{"ERROR>  Circle / Arc / Donut / Ellipse / Label object detected"});
    ASSERT_EQ(cell_->Selection().GetSize(), 1);
    ASSERT_EQ(cell_->SetObjectSelected(cell_->Selection().GetAt(0), 0, nullptr), 1);
    // 20 units a pixel, the whole fixture in the window.
    H().Run("Zoom", {"99,97", "115,107"}, false);
    H().Paint();
  }
  CCellView& V() { return H().View(); }
  // The snap at a point: "none" or "dx,dy", then " |" and the points handed back.
  std::string AngleAt(int32_t x, int32_t y, bool report = true) {
    int32_t dx = 0, dy = 0;
    std::vector<Point> points;
    std::string out = V().AngleSnap(x, y, &dx, &dy, &points, 1, report)
                          ? std::to_string(dx) + "," + std::to_string(dy)
                          : "none";
    out += " |";
    for (const Point& p : points) out += " " + std::to_string(p.x - kX) + "," + std::to_string(p.y - kY);
    return out;
  }
  void ClickAt(const Point& p) {
    const platform::PixPoint c = V().EditToClient(p);
    H().Move(c.x, c.y);
    H().Press(c.x, c.y);
    H().Release(c.x, c.y);
    H().Paint();
  }
  CObj* triangle_ = nullptr;
  CObj* path_ = nullptr;
};

TEST_F(AngleRulerTest, SnapsToTheNearestVertexAndHandsBackTheObjectsPoints) {
  V().SetRulerAngleMode(true);
  struct Case {
    const char* what;
    int32_t x, y;
    const char* want;
  } cases[] = {
      {"a triangle's vertex", kX + 1010, kY + 10, "-10,-10 | 0,0 1000,0 500,800 0,0"},
      {"at the half-size", kX + 1100, kY, "-100,0 | 0,0 1000,0 500,800 0,0"},
      {"beyond it the points still come", kX + 1050, kY + 101, "none | 0,0 1000,0 500,800 0,0"},
      {"a rectangle: a ring from its upper left", kX + 6990, kY + 510, "10,-10 | 6000,500 6000,0 7000,0 7000,500 6000,500"},
      {"a path: its centre line", kX + 4040, kY - 40, "-40,40 | 3000,0 4000,0 4000,1000"},
      {"nothing around", kX + 12000, kY, "none |"},
  };
  for (const Case& c : cases) EXPECT_EQ(AngleAt(c.x, c.y), c.want) << c.what;

  // Outside angle mode a path offers its outline's vertices, still handing back its centre line.
  V().SetRulerAngleMode(false);
  int32_t dx = 0, dy = 0;
  std::vector<Point> points;
  ASSERT_EQ(V().AngleSnap(kX + 4040, kY - 40, &dx, &dy, &points, 1), 1);
  const auto* path = static_cast<const CPath*>(path_);
  const Point* outline = path->GetOutline();
  EXPECT_NE(std::find(outline, outline + path->GetOutlineCount(), Point{kX + 4040 + dx, kY - 40 + dy}),
            outline + path->GetOutlineCount());
  EXPECT_EQ(points, path->GetCentre());
}

TEST_F(AngleRulerTest, HalfSizeFromCtrlTheOptionsAndTheDeviceMode) {
  V().SetRulerAngleMode(true);
  struct Case {
    const char* what;
    int include_ruler, coord_mode, distance;
    bool ctrl;
    int32_t off;  // distance from the vertex along x
    bool snaps;
  } cases[] = {
      {"neither Ctrl nor the options: 1 unit", 0, 0, 100, false, 1, true},
      {"neither Ctrl nor the options: 1 unit", 0, 0, 100, false, 2, false},
      {"Ctrl held", 0, 0, 100, true, 100, true},
      {"the options", 1, 0, 100, false, 100, true},
      {"distance 0 counts as 1", 1, 0, 0, false, 2, false},
      {"DC: 5 px at 20 units a pixel is 100 / 1000, raised to 1", 1, 1, 5, false, 1, true},
      {"DC: 5 px at 20 units a pixel is 100 / 1000, raised to 1", 1, 1, 5, false, 2, false},
      {"DC: 150 px at 20 units a pixel is 3", 1, 1, 150, false, 3, true},
      {"DC: 150 px at 20 units a pixel is 3", 1, 1, 150, false, 4, false},
  };
  ASSERT_DOUBLE_EQ(V().UnitsPerPixel(), 20.0);
  for (const Case& c : cases) {
    settings_->SetSnapIncludeRuler(c.include_ruler);
    settings_->GravityCoordMode = c.coord_mode;
    settings_->SetSnapDistance(c.distance);
    if (c.ctrl) H().KeyDown(17);
    int32_t dx = 0, dy = 0;
    EXPECT_EQ(V().AngleSnap(kX + 1000 + c.off, kY, &dx, &dy, nullptr, 1), c.snaps ? 1 : 0) << c.what << " " << c.off;
    if (c.ctrl) H().KeyUp(17);
  }
}

TEST_F(AngleRulerTest, CurvesAndHiddenObjectsInTheSquareEndTheSnap) {
  V().SetRulerAngleMode(true);
  // The circle reaches into the square although a polygon's vertex is nearer.
  Polygon({{kX + 1900, kY + 100}, {kX + 2000, kY + 100}, {kX + 1900, kY + 150}, {kX + 1900, kY + 100}}, metal1_);
  EXPECT_EQ(AngleAt(kX + 2030, kY + 90), "-30,10 | 1900,100 2000,100 1900,150 1900,100") << "the circle apart";
  H().ClearRecords();
  EXPECT_EQ(AngleAt(kX + 2050, kY + 150), "none |");
  EXPECT_EQ(H().Echoes(), std::vector<std::string>{"ERROR>  Circle / Arc / Donut / Ellipse / Label object detected"});
  H().ClearRecords();
  EXPECT_EQ(AngleAt(kX + 2050, kY + 150, false), "none |");
  EXPECT_TRUE(H().Echoes().empty());

  // A hidden rectangle over the triangle's vertex: no snap, no message.
  Box({kX + 950, kY - 50, kX + 1050, kY + 50}, metal2_);
  ASSERT_EQ(H().Run("vlayer", {"off", "metal2"}, false), 1);
  EXPECT_EQ(AngleAt(kX + 1000, kY), "none |");
  EXPECT_TRUE(H().Echoes().empty());
}

// A click on a vertex issues a three-point ruler around it and switches the view to angles only.
TEST_F(AngleRulerTest, ClicksMeasureTheAngleAtAVertex) {
  ASSERT_EQ(H().Run("Angle", {}, false), 1);
  ASSERT_EQ(H().ToolMode(), 9);
  struct Case {
    const char* what;
    Point at;
    const char* echo;  // "" when nothing is issued
  } cases[] = {
      {"a closed outline's first vertex", {kX, kY}, "Command>  Ruler 100.5,100.8 100,100 101,100"},
      {"an inner vertex", {kX + 500, kY + 800}, "Command>  Ruler 101,100 100.5,100.8 100,100"},
      {"a rectangle's lower left", {kX + 6000, kY}, "Command>  Ruler 106,100.5 106,100 107,100"},
      {"a path's bend", {kX + 4000, kY}, "Command>  Ruler 103,100 104,100 104,101"},
      {"an open path's end", {kX + 3000, kY}, ""},
      {"no object", {kX + 2000, kY + 2000}, ""},
  };
  for (const Case& c : cases) {
    H().ClearRecords();
    ClickAt(c.at);
    const std::vector<std::string> echo = H().Echoes();
    if (*c.echo)
      EXPECT_EQ(echo, std::vector<std::string>{c.echo}) << c.what;
    else
      EXPECT_TRUE(echo.empty()) << c.what << ": " << (echo.empty() ? "" : echo[0]);
    EXPECT_EQ(H().ToolMode(), 9) << c.what;
  }
  EXPECT_EQ(V().Rulers().GetCount(), 4);
  EXPECT_TRUE(V().ShowAngleRulers());
  EXPECT_FALSE(V().ShowDimensionRulers());
  // The rulers show their angles: the window holds more than the back buffer around the triangle.
  const platform::PixPoint apex = V().EditToClient({kX + 500, kY + 800});
  EXPECT_GT(WindowChangesAround({apex.x, apex.y + 40}, 60), 50);
}

// In angle mode the gravity marker sits on the vertex a click would measure, not on the nearest edge
// point; near a curve it shows nothing and says nothing.
TEST_F(AngleRulerTest, TheGravityMarkerFollowsTheAngleSnap) {
  settings_->SetCursor(0);
  settings_->SetGscaleX(0.01);
  settings_->SetGscaleY(0.01);
  // 5 units a pixel: the vertex and the edge point below the pointer lie 16 pixels apart.
  H().Run("Zoom", {"100,99.5", "104,102"}, false);
  ASSERT_DOUBLE_EQ(V().UnitsPerPixel(), 5.0);
  H().Paint();
  ASSERT_EQ(H().Run("Angle", {}, false), 1);
  const auto changed_around = [&](const Point& p) { return WindowChangesAround(V().EditToClient(p)); };
  const platform::PixPoint near = V().EditToClient({kX + 920, kY + 30});
  H().Move(near.x, near.y);
  H().Paint();
  EXPECT_GT(changed_around({kX + 1000, kY}), 0) << "the vertex";
  EXPECT_EQ(changed_around({kX + 920, kY}), 0) << "the edge point";
  H().ClearRecords();
  const platform::PixPoint curve = V().EditToClient({kX + 2300, kY + 400});
  H().Move(curve.x, curve.y);
  H().Paint();
  EXPECT_EQ(changed_around({kX + 1000, kY}), 0) << "the old marker is gone";
  EXPECT_TRUE(H().Echoes().empty());
}

// Without the options' ruler gravity the marker comes with Ctrl and goes when Ctrl is released.
TEST_F(AngleRulerTest, CtrlReleaseTakesTheMarkerOff) {
  settings_->SetCursor(0);
  settings_->SetSnapIncludeRuler(0);
  ASSERT_EQ(H().Run("Angle", {}, false), 1);
  const platform::PixPoint vertex = V().EditToClient({kX + 1000, kY});
  const auto marked = [&] {
    H().Paint();
    return WindowChangesAround(vertex) > 0;
  };
  const platform::PixPoint near = V().EditToClient({kX + 960, kY + 40});
  H().Move(near.x, near.y);
  EXPECT_FALSE(marked()) << "without Ctrl";
  H().KeyDown(17);
  H().Move(near.x + 1, near.y, 8);
  EXPECT_TRUE(marked()) << "Ctrl held";
  H().KeyUp(17);
  EXPECT_FALSE(marked()) << "Ctrl released";
}

namespace {

class ObjectSnapTest : public GravityTest {
 protected:
  // The translation that lands a copy of the object, moved by (mx, my), on its neighbour: "none" or
  // "dx,dy".
  std::string Pull(const CObj* o, int32_t mx = 0, int32_t my = 0) {
    std::unique_ptr<CObj> moved(o->Clone());
    moved->Move(mx, my);
    int32_t dx = 12345, dy = 12345;
    if (!H().View().SnapToObject(moved.get(), &dx, &dy)) return "none";
    return std::to_string(dx) + "," + std::to_string(dy);
  }
  void SelectOnly(CObj* o) {
    H().DeselectAll();
    ASSERT_TRUE(H().Select({o->GetId()}));
  }
};

TEST_F(ObjectSnapTest, ARectangleLandsOnItsNeighbourByMode) {
  CObj* m = Box({kX, kY, kX + 200, kY + 100}, metal1_);
  Box({kX + 250, kY + 20, kX + 450, kY + 80}, metal1_);
  SelectOnly(m);
  ASSERT_TRUE(H().View().IsObjectSnapActive());
  const struct {
    const char* mode;
    int32_t mx, my;
    const char* want;
  } rows[] = {
      {"Edge", 0, 0, "50,0"},
      {"Auto", 0, 0, "50,0"},
      // The target's corners (X1,Y2) then (X1,Y1) against the moved right side: the first of the tie.
      {"Vertex", 0, 0, "50,0"},
      // The target's left side midpoint onto the moved right side.
      {"Center", 0, 0, "50,0"},
      // Dragged past the target's left side the rectangles overlap: every side pair is measured.
      {"Edge", 300, 0, "0,0"},
      {"Edge", -60, 0, "none"},
  };
  for (const auto& r : rows) {
    Mode(r.mode);
    EXPECT_EQ(Pull(m, r.mx, r.my), r.want) << r.mode << " " << r.mx;
  }
}

TEST_F(ObjectSnapTest, OnlyOneSelectedShapeSnapsAndSelectedObjectsNeverAttract) {
  CObj* m = Box({kX, kY, kX + 200, kY + 100}, metal1_);
  CObj* t = Polygon({{kX + 260, kY}, {kX + 400, kY}, {kX + 400, kY + 100}, {kX + 260, kY}}, metal1_);
  Mode("Edge");
  SelectOnly(m);
  EXPECT_EQ(Pull(m), "60,0");
  settings_->SetSnapDistance(0);
  EXPECT_FALSE(H().View().IsObjectSnapActive());
  EXPECT_EQ(Pull(m), "none");
  settings_->SetSnapDistance(100);
  ASSERT_TRUE(H().Select({t->GetId()}));
  EXPECT_FALSE(H().View().IsObjectSnapActive()) << "two objects selected";
  EXPECT_EQ(Pull(m), "none") << "the polygon is selected";
}

TEST_F(ObjectSnapTest, MoreThan200SelectedObjectsAreDrawnAsTheirBox) {
  std::vector<int> ids;
  for (int i = 0; i < 201; ++i) ids.push_back(Box({kX + i * 10, kY, kX + i * 10 + 5, kY + 5}, metal1_)->GetId());
  H().DeselectAll();
  ASSERT_TRUE(H().Select(std::vector<int>(ids.begin(), ids.begin() + 200)));
  EXPECT_FALSE(H().View().DrawSelectedInstanceContents(cell_));
  ASSERT_TRUE(H().Select({ids.back()}));
  EXPECT_TRUE(H().View().DrawSelectedInstanceContents(cell_));
}

}  // namespace
