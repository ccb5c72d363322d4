// Net tracing over cells held in memory: the rule table, chains, touching on one layer and through
// contacts, instances, arrays, and the connection file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/project.h"
#include "editor/verification/nets/net_tracer.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace {

enum Layer : int { kMetal1, kMetal2, kPoly, kContact, kVia };

// The box lines the KLayout scripts read: "b LAYER LEFT BOTTOM RIGHT TOP".
std::string BoxLine(int gds_layer, const Rect& r) {
  return "b " + std::to_string(gds_layer) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
         std::to_string(r.right) + " " + std::to_string(r.top) + "\n";
}

// The traced shapes' boxes, each on its layer's GDS number plus 100 (the scripts' "ours" layers).
void AppendTracedBoxes(const NetTracer& t, const int* gds, std::string* out) {
  for (size_t i = 0; i < t.ShapeCount(); ++i) *out += BoxLine(100 + gds[t.LayerOfShape(i)], t.Shapes()[i].box);
}

class NetTracerTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    previous_ = SetCurrentProject(&project_);
    top_ = NewCell("top");
  }
  void TearDown() override {
    SetCurrentProject(previous_);
    TempDirTest::TearDown();
  }
  // Runs KLayout's tracer from `start` ("x, y" on layer 1) over the layout `head` builds (its `ly`, `top`
  // and `layer(n)`) from `input` ("name=path"), and checks the "layer=N ours=A theirs=B xor=C" lines it
  // writes: five layers, equal areas, an empty difference, something traced.
  void ExpectKlayoutTracesTheSame(const char* klayout, const std::string& head, const std::string& start,
                                  const std::string& input) {
    const std::string script = WriteTempFile("trace.py", head + R"(conn = pya.NetTracerConnectivity()
conn.connection("1/0", "3/0", "2/0")
conn.connection("1/0", "5/0", "4/0")
tracer = pya.NetTracer()
tracer.trace(conn, ly, top, pya.Point()" + start + R"(), layer(1))
theirs = {}
for e in tracer.each_element():
    n = ly.get_info(e.layer()).layer
    theirs.setdefault(n, pya.Region()).insert(e.shape().polygon.transformed(e.trans()))
with open(out, "w") as f:
    for n in (1, 2, 3, 4, 5):
        ours = pya.Region(top.shapes(layer(100 + n)))
        kl = theirs.get(n, pya.Region())
        f.write("layer=%d ours=%d theirs=%d xor=%d\n" % (n, ours.area(), kl.area(), (ours ^ kl).area()))
)");
    platform::StartOptions options;
    options.output_file = TempPath("klayout.log");
    ASSERT_EQ(platform::RunProcess(klayout, {"-b", "-r", script, "-rd", input, "-rd", "out=" + TempPath("areas.txt")},
                                   options),
              0)
        << ReadFileBytes(TempPath("klayout.log"));
    std::ifstream in(TempPath("areas.txt"));
    std::string line;
    int layers = 0;
    int64_t total = 0;
    while (std::getline(in, line)) {
      int n = 0;
      long long ours = 0, theirs = 0, difference = -1;
      ASSERT_EQ(std::sscanf(line.c_str(), "layer=%d ours=%lld theirs=%lld xor=%lld", &n, &ours, &theirs, &difference),
                4)
          << line;
      EXPECT_EQ(difference, 0) << line;
      EXPECT_EQ(ours, theirs) << line;
      total += theirs;
      ++layers;
    }
    EXPECT_EQ(layers, 5);
    EXPECT_GT(total, 0);
  }
  CCell* NewCell(const std::string& name) {
    auto* c = new CCell();
    c->SetName(name);
    c->SetProject(&project_);
    c->SetFlags(kCellLoaded);
    project_.AddCell(c);
    return c;
  }
  CObj* Box(CCell* cell, int layer, Rect r) {
    auto* b = new CBox(r);
    b->SetLayer(uint8_t(layer));
    b->SetId(-1);
    EXPECT_TRUE(cell->AddObject(b, 1));
    return b;
  }
  CInstance* Place(CCell* in, const std::string& name, int32_t dx, int32_t dy, double angle = 0, int columns = 1,
                   int rows = 1, int32_t column_spacing = 0, int32_t row_spacing = 0) {
    auto* i = new CInstance();
    i->SetKind(kKindInstance);
    i->SetId(-1);
    i->SetCellName(name);
    auto* t = new CTransform();
    t->Set(angle, 1, 1, dx, dy);
    i->SetTransform(t);
    i->SetColumns(columns);
    i->SetRows(rows);
    i->SetColumnSpacing(column_spacing);
    i->SetRowSpacing(row_spacing);
    i->RecalcBox();
    EXPECT_TRUE(in->AddObject(i, 1));
    return i;
  }
  void Rules(NetTracer& t) {
    ASSERT_GE(t.AddRule("metal1", "metal2", "via"), 0);
    ASSERT_GE(t.AddRule("metal1", "poly", "contact"), 0);
  }
  // The traced shapes as "layer:key" texts, sorted.
  std::vector<std::string> Traced(NetTracer& t) {
    std::vector<std::string> out;
    for (size_t i = 0; i < t.ShapeCount(); ++i)
      out.push_back(layers_.LayerName(t.LayerOfShape(i)) + ":" + t.PathKey(t.Shapes()[i]));
    std::sort(out.begin(), out.end());
    return out;
  }

  CLayerNameList layers_{{"metal1", "metal2", "poly", "contact", "via"}};
  CProject project_;
  CProject* previous_ = nullptr;
  CCell* top_ = nullptr;
};

// KLayout's NetTracer, with the same two rules, traces the same net from the same point: per layer the
// union of our traced shapes equals the union of its net elements (the area of their difference is 0).
// The layout: random boxes on all five layers, dense enough that the net spreads through contacts and
// vias and leaves shapes out. Skipped without klayout.
TEST_F(NetTracerTest, TracesTheSameShapesAsKlayoutsNetTracer) {
  constexpr char kKlayout[] = "/usr/bin/klayout";
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is missing";
  const int gds[] = {1, 4, 2, 3, 5};  // metal1, metal2, poly, contact, via
  std::string boxes;
  std::mt19937 random(12345);  // the same sequence everywhere
  const auto next = [&random](uint32_t range) { return int32_t(random() % range); };
  auto add = [&](int layer, Rect r) {
    CObj* o = Box(top_, layer, r);
    boxes += BoxLine(gds[layer], r);
    return o;
  };
  CObj* start = add(kMetal1, {1400, 1400, 1800, 1440});
  for (int i = 0; i < 1600; ++i) {
    const int layer = i % 5;
    const bool cut = layer == kContact || layer == kVia;
    const int32_t x = next(300) * 10, y = next(300) * 10;
    const int32_t w = cut ? 20 : 20 + next(80) * 10, h = cut ? 20 : 20 + next(80) * 10;
    // Long thin wires on the conductors, so that nets reach across the layout.
    add(layer, next(2) ? Rect{x, y, x + w, y + (cut ? h : 30)} : Rect{x, y, x + (cut ? w : 30), y + h});
  }
  NetTracer t(&layers_);
  Rules(t);
  ASSERT_EQ(t.Start(top_, start), NetTracer::Outcome::kTraced);
  ASSERT_GT(t.ShapeCount(), 200u);
  ASSERT_LT(t.ShapeCount(), 1500u);  // and shapes left out
  AppendTracedBoxes(t, gds, &boxes);
  WriteTempFile("boxes.txt", boxes);
  const std::string head = R"(import pya
ly = pya.Layout()
ly.dbu = 0.001
top = ly.create_cell("TOP")
index = {}
def layer(n):
    if n not in index:
        index[n] = ly.layer(n, 0)
    return index[n]
with open(boxes) as f:
    for line in f:
        w = line.split()
        top.shapes(layer(int(w[1]))).insert(pya.Box(int(w[2]), int(w[3]), int(w[4]), int(w[5])))
)";
  ExpectKlayoutTracesTheSame(kKlayout, head, "1600, 1420", "boxes=" + TempPath("boxes.txt"));
}

// The same through a hierarchy: random boxes in a leaf cell placed as a 4 x 3 array of abutting
// elements and once turned by 90 degrees, with wires in the top cell across them. KLayout traces the
// same stream, so the net leaves and re-enters the placements on both sides. Skipped without klayout.
TEST_F(NetTracerTest, TracesTheSameShapesAsKlayoutsNetTracerThroughArraysAndTurns) {
  constexpr char kKlayout[] = "/usr/bin/klayout";
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is missing";
  const int gds[] = {1, 4, 2, 3, 5};  // metal1, metal2, poly, contact, via
  std::string text;
  std::mt19937 random(777);
  const auto next = [&random](uint32_t range) { return int32_t(random() % range); };
  auto add = [&](CCell* cell, int layer, Rect r) {
    CObj* o = Box(cell, layer, r);
    text += BoxLine(gds[layer], r);
    return o;
  };
  CCell* leaf = NewCell("leaf");
  text += "cell leaf\n";
  for (int i = 0; i < 160; ++i) {
    const int layer = i % 5;
    const bool cut = layer == kContact || layer == kVia;
    const int32_t x = next(100) * 10, y = next(100) * 10;
    const int32_t w = cut ? 20 : 20 + next(40) * 10, h = cut ? 20 : 20 + next(40) * 10;
    add(leaf, layer, next(2) ? Rect{x, y, x + w, y + (cut ? h : 30)} : Rect{x, y, x + (cut ? w : 30), y + h});
  }
  add(leaf, kMetal1, {0, 480, 1000, 520});  // joins each element to its neighbours
  text += "cell TOP\n";
  Place(top_, "leaf", 0, 0, 0, 4, 3, 1000, 1000);
  text += "i leaf 0 0 0 4 3 1000 1000\n";
  const CInstance* turned = Place(top_, "leaf", 6000, 0, 90);
  text += "i leaf 6000 0 1 1 1 0 0\n";
  CObj* start = add(top_, kMetal1, {-500, 1480, 6500, 1520});
  add(top_, kMetal1, {5480, 300, 5520, 1500});  // down into the turned placement's middle bar
  NetTracer t(&layers_);
  Rules(t);
  ASSERT_EQ(t.Start(top_, start), NetTracer::Outcome::kTraced);
  ASSERT_GT(t.ShapeCount(), 100u);
  size_t in_turned = 0;
  const std::string prefix = std::to_string(turned->GetId()) + ":";
  for (size_t i = 0; i < t.ShapeCount(); ++i) in_turned += t.PathKey(t.Shapes()[i]).rfind(prefix, 0) == 0;
  EXPECT_GT(in_turned, 3u);
  AppendTracedBoxes(t, gds, &text);
  WriteTempFile("layout.txt", text);
  const std::string head = R"(import pya
ly = pya.Layout()
ly.dbu = 0.001
cells = {}
def cell(name):
    if name not in cells:
        cells[name] = ly.create_cell(name)
    return cells[name]
index = {}
def layer(n):
    if n not in index:
        index[n] = ly.layer(n, 0)
    return index[n]
current = None
with open(layout) as f:
    for line in f:
        w = line.split()
        if w[0] == "cell":
            current = cell(w[1])
        elif w[0] == "b":
            current.shapes(layer(int(w[1]))).insert(pya.Box(int(w[2]), int(w[3]), int(w[4]), int(w[5])))
        else:
            dx, dy, rot, na, nb, sa, sb = [int(v) for v in w[2:9]]
            trans = pya.Trans(rot, False, dx, dy)
            if na * nb > 1:
                current.insert(pya.CellInstArray(cell(w[1]).cell_index(), trans, pya.Vector(sa, 0), pya.Vector(0, sb), na, nb))
            else:
                current.insert(pya.CellInstArray(cell(w[1]).cell_index(), trans))
top = cell("TOP")
)";
  ExpectKlayoutTracesTheSame(kKlayout, head, "0, 1500", "layout=" + TempPath("layout.txt"));
}

TEST(ConnectionTableTest, TheInvariantsRefuseRules) {
  ConnectionTable t;
  EXPECT_EQ(t.AddRule("metal1", "metal2", "via"), 0);
  struct Case {
    const char* l1;
    const char* l2;
    const char* c;
  } const refused[] = {
      {"metal1", "metal2", "via"}, {"METAL2", "metal1", "via"}, {"metal1", "metal1", "via"},
      {"metal1", "metal3", "via"},     // the contact is taken
      {"via", "poly", "contact"},      // a contact as a conducting layer
      {"poly", "diff", "metal1"},      // a conducting layer as a contact
  };
  for (const Case& c : refused) EXPECT_EQ(t.AddRule(c.l1, c.l2, c.c), -1) << c.l1 << " " << c.l2 << " " << c.c;
  EXPECT_EQ(t.AddRule("metal1", "poly", "contact"), 1);
  EXPECT_EQ(t.AddRule("metal1", "diff", "cut"), -1);  // a third rule of metal1
  EXPECT_EQ(t.FindRule("poly", "metal1", "CONTACT"), 1);
  EXPECT_EQ(t.FindRule("poly", "metal2", "contact"), -1);
  EXPECT_EQ(t.FindRuleByAnyLayer("Via"), 0);
  EXPECT_EQ(t.BuildChain("metal2"), (std::vector<std::string>{"poly", "contact", "metal1", "via", "metal2"}));
  EXPECT_EQ(t.BuildChain("diff"), std::vector<std::string>{});
  t.DeleteRule("metal2", "metal1", "via");
  EXPECT_EQ(t.Rules().size(), 1u);
}

TEST_F(NetTracerTest, TheChainThroughContactsAndVias) {
  NetTracer t(&layers_);
  Rules(t);
  CObj* m2 = Box(top_, kMetal2, {0, 0, 100, 100});
  Box(top_, kVia, {40, 40, 60, 60});
  Box(top_, kMetal1, {30, 30, 300, 70});
  Box(top_, kContact, {250, 40, 270, 60});
  Box(top_, kPoly, {240, 0, 280, 500});
  Box(top_, kPoly, {290, 0, 310, 500});     // touches metal1 without a contact: not joined
  Box(top_, kMetal1, {300, 70, 400, 80});   // shares only a corner with metal1: joined (touching)
  Box(top_, kMetal1, {500, 0, 600, 100});   // apart
  Box(top_, kMetal2, {100, 0, 200, 50});    // shares an edge with the first metal2 box
  ASSERT_EQ(t.Start(top_, m2), NetTracer::Outcome::kTraced);
  EXPECT_EQ(t.ChainNames(), (std::vector<std::string>{"poly", "contact", "metal1", "via", "metal2"}));
  // Ids count from 0 in the order the boxes were added.
  EXPECT_EQ(Traced(t), (std::vector<std::string>{"contact:3", "metal1:2", "metal1:6", "metal2:0", "metal2:8",
                                                  "poly:4", "via:1"}));
  NetRecord result;
  t.BuildResult(&result);
  EXPECT_EQ(result.polygons.size(), 7u);
  EXPECT_EQ(result.box, (Rect{0, 0, 400, 500}));
  EXPECT_EQ(result.polygons[0].size(), 5u);  // a box as five closed points
  t.Reset();
  EXPECT_EQ(t.ShapeCount(), 0u);
  EXPECT_EQ(t.Table().Rules().size(), 2u);
}

TEST_F(NetTracerTest, StartObjectsThatTraceNothing) {
  NetTracer t(&layers_);
  Rules(t);
  CCell* leaf = NewCell("leaf");
  Box(leaf, kMetal1, {0, 0, 10, 10});
  auto* label = static_cast<CText*>(CreateText());
  label->SetText("A");
  label->SetLayer(kMetal1);
  auto* circle = static_cast<CCircle*>(CreateCircle());
  circle->SetLayer(kMetal1);
  auto* ellipse = static_cast<CEllipse*>(CreateEllipse());
  ellipse->SetLayer(kMetal1);
  CInstance* instance = Place(top_, "leaf", 0, 0);
  auto* diff_layers = new CLayerNameList({"metal1", "metal2", "poly", "contact", "via", "diff"});
  CBox off_chain({0, 0, 5, 5});
  off_chain.SetLayer(5);
  for (const CObj* o : std::vector<const CObj*>{label, circle, ellipse, instance})
    EXPECT_EQ(t.Start(top_, o), NetTracer::Outcome::kNothing) << int(o->GetKind());
  NetTracer other(diff_layers);
  ASSERT_GE(other.AddRule("metal1", "poly", "contact"), 0);
  EXPECT_EQ(other.Start(top_, &off_chain), NetTracer::Outcome::kNothing);
  delete label;
  delete circle;
  delete ellipse;
  delete diff_layers;
}

TEST_F(NetTracerTest, InstancesPlacedTwiceGiveTwoShapesAtTheirPlaces) {
  NetTracer t(&layers_);
  Rules(t);
  CCell* leaf = NewCell("leaf");
  Box(leaf, kMetal1, {0, 0, 100, 10});
  CObj* bar = Box(top_, kMetal1, {0, 0, 10, 1000});
  const int32_t first = Place(top_, "leaf", 0, 100)->GetId();
  const int32_t second = Place(top_, "leaf", 0, 500, 90)->GetId();  // turned: reaches x -10..0
  ASSERT_EQ(t.Start(top_, bar), NetTracer::Outcome::kTraced);
  EXPECT_EQ(Traced(t), (std::vector<std::string>{"metal1:" + std::to_string(bar->GetId()),
                                                  "metal1:" + std::to_string(first) + ":0",
                                                  "metal1:" + std::to_string(second) + ":0"}));
  std::set<std::pair<int32_t, int32_t>> corners;
  for (const MarkedShape& s : t.Shapes()) corners.insert({s.box.left, s.box.bottom});
  EXPECT_TRUE(corners.count({0, 100}));
  EXPECT_TRUE(corners.count({-10, 500}));
}

TEST_F(NetTracerTest, AnArrayIsSearchedOnlyWhereTheShapeReaches) {
  NetTracer t(&layers_);
  Rules(t);
  CCell* leaf = NewCell("leaf");
  Box(leaf, kMetal1, {0, 0, 50, 50});
  CInstance* array = Place(top_, "leaf", 0, 0, 0, 10, 1, 100, 0);
  CObj* cover = Box(top_, kMetal2, {320, 10, 430, 40});  // columns 3 and 4
  CObj* via = Box(top_, kVia, {330, 20, 420, 30});
  ASSERT_EQ(t.Start(top_, cover), NetTracer::Outcome::kTraced);
  const std::string id = std::to_string(array->GetId());
  EXPECT_EQ(Traced(t), (std::vector<std::string>{"metal1:" + id + "[3][0]:0", "metal1:" + id + "[4][0]:0",
                                                  "metal2:" + std::to_string(cover->GetId()),
                                                  "via:" + std::to_string(via->GetId())}));
  for (const MarkedShape& s : t.Shapes())
    if (s.path != 0) {
      EXPECT_TRUE(s.box.left == 300 || s.box.left == 400) << s.box.left;
    }
}

TEST_F(NetTracerTest, ATurnedArrayGivesPolygonsAndFindsTheTouchedElements) {
  NetTracer t(&layers_);
  Rules(t);
  CCell* leaf = NewCell("leaf");
  Box(leaf, kMetal1, {0, 0, 50, 50});
  CInstance* array = Place(top_, "leaf", 0, 0, 5, 10, 1, 100, 0);
  // Column 2's box, turned by 5 degrees about the origin, lies near x 196..245; a probe at x 215.
  CObj* probe = Box(top_, kMetal1, {214, 40, 216, 42});
  ASSERT_EQ(t.Start(top_, probe), NetTracer::Outcome::kTraced);
  ASSERT_EQ(t.ShapeCount(), 2u);
  EXPECT_EQ(t.PathKey(t.Shapes()[1]), std::to_string(array->GetId()) + "[2][0]:0");
  EXPECT_TRUE(t.Shapes()[1].polygon);
  EXPECT_EQ(t.Shapes()[1].points.size(), 5u);
}

TEST_F(NetTracerTest, ARuleOnALayerTheTechnologyLacksIsNeitherAddedNorTraced) {
  NetTracer t(&layers_);
  ASSERT_GE(t.AddRule("metal1", "metal3", "via"), 0);
  CObj* m1 = Box(top_, kMetal1, {0, 0, 10, 10});
  Box(top_, kVia, {2, 2, 8, 8});
  ASSERT_EQ(t.Start(top_, m1), NetTracer::Outcome::kTraced);
  EXPECT_EQ(t.ChainLayers(), (std::vector<int>{kMetal1, kVia, -1}));
  EXPECT_EQ(layers_.SearchLayer("metal3"), -1);
  EXPECT_EQ(t.ShapeCount(), 2u);
}

TEST_F(NetTracerTest, AnAbortedTraceKeepsNothing) {
  struct CAbortAtOnce : platform::CAbortWatcher {
    // The watch clears the flag before it arms its watcher: as if Esc came at once.
    void Arm() override { platform::RequestAbort(); }
    void Disarm() override {}
    void Pump() override {}
  } watcher;
  platform::CAbortWatcher* before = platform::SetAbortWatcher(&watcher);
  NetTracer t(&layers_);
  Rules(t);
  for (int i = 0; i < 3000; ++i) Box(top_, kMetal1, {i * 10, 0, i * 10 + 10, 10});
  EXPECT_EQ(t.Start(top_, top_->Objects()[0]), NetTracer::Outcome::kAborted);
  EXPECT_EQ(t.ShapeCount(), 0u);
  platform::SetAbortWatcher(before);
  platform::ClearAbortRequest();
  EXPECT_EQ(t.Start(top_, top_->Objects()[0]), NetTracer::Outcome::kTraced);
  EXPECT_EQ(t.ShapeCount(), 3000u);
}

TEST_F(NetTracerTest, TheConnectionFileInFileOrder) {
  const std::string path = WriteTempFile("p.con",
                                         "poly\tmetal1\tcontact\n"
                                         "metal2 metal1\tvia \r\n"
                                         "metal1\tpoly\n"                   // two words
                                         "metal1\tdiff\tcut\n"              // unknown layers
                                         "metal2\tpoly\tcontact extra\n");  // refused by the table
  ConnectionTable table;
  std::vector<ConnectionFileLine> lines;
  ASSERT_TRUE(ReadConnectionFile(path, layers_, &table, &lines));
  ASSERT_EQ(table.Rules().size(), 2u);
  EXPECT_EQ(table.Rules()[0].layer1, "poly");
  EXPECT_EQ(table.Rules()[1].contact, "via");
  EXPECT_FALSE(ReadConnectionFile(TempPath("missing.con"), layers_, &table, &lines));
  EXPECT_EQ(ConnectionFilePath("/p/demo.PRJ"), "/p/demo.con");
  EXPECT_EQ(ConnectionFilePath("/p/demo.txt"), "");
  ASSERT_TRUE(WriteConnectionFile(path, {}));
  EXPECT_EQ(ReadFileBytes(path), "");
  ASSERT_TRUE(WriteConnectionFile(path, lines));
  EXPECT_EQ(ReadFileBytes(path), "poly\tmetal1\tcontact\nmetal2\tmetal1\tvia\n");
}

}  // namespace
