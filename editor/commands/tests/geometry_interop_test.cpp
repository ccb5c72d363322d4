// The geometry commands against KLayout's Region as a peer (ctest label "interop"; skipped without
// /usr/bin/klayout). Random layers of boxes, slanted triangles and polygonised circles, on a lattice of
// whole millimetres (slanted crossings fall off the grid), go through
// LayerOperation, CellOperations, the six cut commands, the selection booleans, ReversePatternGeneration
// in group mode and Size of boxes, each typed through the interpreter in process. Every result must
// have KLayout's polygon count and area: exactly for boxes only, within 1e-6 relative otherwise (KLayout
// snaps its crossings to the grid, the builder rounds its vertices).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace {

constexpr char kKlayout[] = "/usr/bin/klayout";

// Each case: "case NAME OP [value]", then "A", "B" and "C" lines of polygon points in database units,
// then "end". Prints "NAME count-joined count-apart twice-area" per case: the polygon count with
// regions that touch at a point joined (min_coherence off) and kept apart (on). The per-object
// operations (the cuts, Size) take each A polygon by itself; the others merge.
constexpr char kKlayoutCases[] = R"(
import pya
def region(polys):
    r = pya.Region()
    for p in polys:
        r.insert(p)
    return r
def twice(r):
    return sum(p.area2() for p in r.each())
def run(name, op, value, a, b, c):
    ra, rb, rc = region(a), region(b), region(c)
    for r in (ra, rb, rc):
        r.min_coherence = coherence
    each = None
    if op == "and": res = ra & rb
    elif op == "or": res = ra | rb
    elif op == "xor": res = ra ^ rb
    elif op == "minus": res = ra - rb
    elif op == "merge": res = ra.merged()
    elif op == "subtractlast": res = region(a[:-1]) - region(a[-1:])
    elif op == "punch": res = region(a[:1]) - region(a[1:])
    elif op == "intersectall":
        res = region(a[:1])
        for p in a[1:]: res = res & region([p])
    elif op == "reverse": res = region([pya.Polygon(ra.bbox())]) - ra
    elif op in ("subtract", "intersect", "cutout", "size"):
        count = area = 0
        for p in a:
            one = region([p])
            one.min_coherence = coherence
            parts = []
            if op in ("subtract", "cutout"): parts.append(one - rc)
            if op in ("intersect", "cutout"): parts.append(one & rc)
            if op == "size": parts.append(one.sized(value))
            for r in parts:
                count += r.count()
                area += twice(r)
        return count, area
    return res.count(), twice(res)
out = open(outp, "w")
name = op = None
for line in open(inp):
    w = line.split()
    if not w: continue
    if w[0] == "case":
        name, op, value = w[1], w[2], int(w[3]) if len(w) > 3 else 0
        sets = {"A": [], "B": [], "C": []}
    elif w[0] == "end":
        coherence = False
        joined, area = run(name, op, value, sets["A"], sets["B"], sets["C"])
        coherence = True
        apart, _ = run(name, op, value, sets["A"], sets["B"], sets["C"])
        out.write("%s %d %d %d\n" % (name, joined, apart, area))
    else:
        v = [int(t) for t in w[1:]]
        sets[w[0]].append(pya.Polygon([pya.Point(v[i], v[i + 1]) for i in range(0, len(v), 2)]))
out.close()
)";

using Outline = std::vector<Point>;  // database units, not closed

std::string Um(int32_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v * 0.001);
  return text;
}

std::string PointsText(const Outline& o) {
  std::string t;
  for (const Point& p : o) t += " " + Um(p.x) + "," + Um(p.y);
  return t;
}

// n shapes in a 40 um field: boxes only, or boxes, triangles and 16-gon circles in turn.
// Shapes on a lattice of whole millimetres, so that the vertex rounding of slanted results stays far
// below the relative tolerance.
constexpr int32_t kStep = 1000000;

std::vector<Outline> RandomShapes(std::mt19937& random, int n, bool boxes_only) {
  std::uniform_int_distribution<int> at(0, 40), side(1, 12), off(0, 12), radius(2, 6);
  std::vector<Outline> out;
  for (int i = 0; i < n; ++i) {
    const int kind = boxes_only ? 0 : i % 3;
    const int32_t x = at(random) * kStep, y = at(random) * kStep;
    if (kind == 0) {
      const int32_t w = side(random) * kStep, h = side(random) * kStep;
      out.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    } else if (kind == 1) {
      Outline t = {{x, y}, {x + off(random) * kStep, y + off(random) * kStep}, {x + off(random) * kStep, y + off(random) * kStep}};
      // A counter-clockwise, non-degenerate triangle.
      const int64_t cross = int64_t(t[1].x - t[0].x) * (t[2].y - t[0].y) - int64_t(t[1].y - t[0].y) * (t[2].x - t[0].x);
      if (cross == 0) t[2] = {t[1].x + 3 * kStep, t[1].y + 7 * kStep};
      if (cross < 0) std::swap(t[1], t[2]);
      out.push_back(t);
    } else {
      const double r = radius(random) * kStep;
      Outline c;
      for (int k = 0; k < 16; ++k)
        c.push_back({int32_t(std::lround(x + r * std::cos(k * M_PI / 8))), int32_t(std::lround(y + r * std::sin(k * M_PI / 8)))});
      out.push_back(c);
    }
  }
  return out;
}

int64_t TwiceArea(const CObj* o) {
  if (o->GetKind() == kKindBox) {
    const Rect& b = o->GetBox();
    return 2 * (int64_t(b.right) - b.left) * (int64_t(b.top) - b.bottom);
  }
  const auto* p = dynamic_cast<const CBoundary*>(o);
  if (!p) return 0;
  const Point* v = p->GetVertices();
  const int n = p->GetVertexCount();
  int64_t sum = 0;
  for (int i = 0; i + 1 < n; ++i) sum += int64_t(v[i].x) * v[i + 1].y - int64_t(v[i + 1].x) * v[i].y;
  if (n > 0 && !(v[0] == v[n - 1])) sum += int64_t(v[n - 1].x) * v[0].y - int64_t(v[0].x) * v[n - 1].y;
  return sum < 0 ? -sum : sum;
}

struct Figures {
  int count = 0;
  int64_t twice_area = 0;
};

// KLayout's figures of one case: where regions touch at a single point the count depends on whether
// they are joined there, a convention of each tool; elsewhere the two counts agree.
struct PeerFigures {
  int joined = 0, apart = 0;
  int64_t twice_area = 0;
};

class GeometryInterop : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "no " << kKlayout;
    TempDirTest::SetUp();
    ASSERT_EQ(platform::RunProcess(DEMO_GENERATE, {TempDir()}), 0);
    host_ = std::make_unique<CHeadlessHost>();
    host_->SetValue("SDisableJournaling", "1");
    ASSERT_TRUE(host_->OpenProject(TempPath("demo.prj")));
    ASSERT_EQ(Run("NewCell diffcell"), 1);
    ASSERT_TRUE(Doc());
    ASSERT_EQ(Run("Rectangle metal1 0,0 1,1"), 1);
    ASSERT_EQ(Run("Rectangle metal2 0,0 1,1"), 1);
    ASSERT_EQ(Run("Rectangle poly 0,0 1,1"), 1);
    metal1_ = Cell()->GetObjectAt(0)->GetLayer();
    metal2_ = Cell()->GetObjectAt(1)->GetLayer();
    poly_ = Cell()->GetObjectAt(2)->GetLayer();
    Clear();
  }
  void TearDown() override {
    host_.reset();
    if (!IsSkipped()) TempDirTest::TearDown();
  }
  int Run(const std::string& line) {
    CCommand c;
    c.ParseLine(line);
    return host_->GetInterpreter()->Execute(c);
  }
  CCellDoc* Doc() { return host_->Document(); }
  CCell* Cell() { return Doc()->GetEditCell(); }
  void Clear() {
    Doc()->DeselectAllObjects(0);
    Cell()->FreeObjects();
    Cell()->RecomputeBox();
    Cell()->RenewUndoChain();
  }
  void Add(const char* layer, const std::vector<Outline>& shapes) {
    for (const Outline& o : shapes) ASSERT_EQ(Run(std::string("Polygon ") + layer + PointsText(o)), 1) << PointsText(o);
  }
  static Figures Of(const CCell& cell, int layer) {
    Figures f;
    for (const CObj* o : cell.Objects())
      if (o && o->GetLayer() == layer) {
        ++f.count;
        f.twice_area += TwiceArea(o);
      }
    return f;
  }
  // One KLayout case: its line for the batch, and what the editor gave.
  struct Case {
    std::string name;
    Figures editor;
    bool exact;
  };
  void Queue(const std::string& name, const std::string& op, int value, const std::vector<Outline>& a,
             const std::vector<Outline>& b, const std::vector<Outline>& c, const Figures& editor, bool exact) {
    batch_ << "case " << name << " " << op << " " << value << "\n";
    for (const auto& [tag, set] : {std::pair{"A", &a}, std::pair{"B", &b}, std::pair{"C", &c}})
      for (const Outline& o : *set) {
        batch_ << tag;
        for (const Point& p : o) batch_ << " " << p.x << " " << p.y;
        batch_ << "\n";
      }
    batch_ << "end\n";
    cases_.push_back({name, editor, exact});
  }
  // Runs the batch under KLayout and compares every case.
  void Compare() {
    const std::string script = WriteTempFile("cases.py", kKlayoutCases);
    const std::string input = WriteTempFile("cases.txt", batch_.str());
    const std::string output = TempPath("klayout.txt");
    ASSERT_EQ(platform::RunProcess(kKlayout, {"-b", "-r", script, "-rd", "inp=" + input, "-rd", "outp=" + output}), 0);
    std::map<std::string, PeerFigures> peer;
    std::istringstream in(ReadFileBytes(output));
    std::string name;
    PeerFigures f;
    while (in >> name >> f.joined >> f.apart >> f.twice_area) peer[name] = f;
    for (const Case& c : cases_) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(peer.count(c.name));
      const PeerFigures& k = peer[c.name];
      if (k.joined == k.apart) {
        EXPECT_EQ(c.editor.count, k.joined);
      } else {
        // Point contacts: the builder's rule for them is neither of KLayout's two settings (it keeps
        // some contacts joined and some apart), so its count must lie between them.
        EXPECT_GE(c.editor.count, std::min(k.joined, k.apart));
        EXPECT_LE(c.editor.count, std::max(k.joined, k.apart));
      }
      if (c.exact)
        EXPECT_EQ(c.editor.twice_area, k.twice_area);
      else
        EXPECT_NEAR(double(c.editor.twice_area), double(k.twice_area), 1e-6 * std::max<double>(1.0, double(k.twice_area)));
    }
  }

  std::unique_ptr<CHeadlessHost> host_;
  int metal1_ = -1, metal2_ = -1, poly_ = -1;
  std::ostringstream batch_;
  std::vector<Case> cases_;
};

TEST_F(GeometryInterop, LayerAndCellOperationsMatchKlayout) {
  std::mt19937 random(46);
  for (int round = 0; round < 6; ++round) {
    const bool boxes = round % 2 == 0;
    const std::vector<Outline> a = RandomShapes(random, 12, boxes), b = RandomShapes(random, 12, boxes);
    for (const char* op : {"AND", "OR", "XOR", "MINUS"}) {
      Clear();
      Add("metal1", a);
      Add("metal2", b);
      ASSERT_EQ(Run("DeselectAll"), 1);
      ASSERT_EQ(Run(std::string("LayerOperation metal1 On ") + op + " metal2 On poly"), 1) << op;
      std::string lower = op;
      for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      Queue("layer_" + lower + "_" + std::to_string(round), lower, 0, a, b, {}, Of(*Cell(), poly_), boxes);
    }
    // The cell operation: two cells of the project, each layer against the other cell's.
    Clear();
    Add("metal1", a);
    const std::string first = "first" + std::to_string(round), second = "second" + std::to_string(round);
    ASSERT_EQ(Run("SaveCellAs " + first), 1);
    Clear();
    Add("metal1", b);
    ASSERT_EQ(Run("SaveCellAs " + second), 1);
    for (const char* op : {"XOR", "AND", "OR", "MINUS"}) {
      const std::string output = std::string("out_") + op + std::to_string(round);
      ASSERT_EQ(Run("CellOperations " + first + " " + second + " " + output + " " + op), 1);
      CCell* made = host_->GetProject()->FindCell(output, kFindPlain);
      ASSERT_TRUE(made && made->Load());
      std::string lower = op;
      for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      Queue("cell_" + lower + "_" + std::to_string(round), lower, 0, a, b, {}, Of(*made, metal1_), boxes);
      made->FreeObjects();
    }
  }
  Compare();
}

TEST_F(GeometryInterop, CutsMatchKlayoutPerObject) {
  std::mt19937 random(47);
  for (int round = 0; round < 6; ++round) {
    const bool boxes = round % 2 == 0;
    const std::vector<Outline> a = RandomShapes(random, 10, boxes);
    const int32_t u = kStep / 1000;
    const Outline rect = {{8000 * u, 6000 * u}, {31000 * u, 6000 * u}, {31000 * u, 27000 * u}, {8000 * u, 27000 * u}};
    const Outline diamond = {{20000 * u, 2000 * u}, {38000 * u, 20000 * u}, {20000 * u, 38000 * u}, {2000 * u, 20000 * u}};
    const struct {
      const char* word;
      const char* op;
      bool polygon;
    } cuts[] = {{"SubtractRectangle", "subtract", false}, {"IntersectRectangle", "intersect", false},
                {"CutoutRectangle", "cutout", false},     {"SubtractPoly", "subtract", true},
                {"IntersectPoly", "intersect", true},     {"CutoutPoly", "cutout", true}};
    for (const auto& cut : cuts) {
      Clear();
      Add("metal1", a);
      ASSERT_EQ(Run("SelectAll"), 1);
      const Outline& with = cut.polygon ? diamond : rect;
      const std::string points = cut.polygon ? PointsText(with) : " " + Um(rect[0].x) + "," + Um(rect[0].y) + " " +
                                                                       Um(rect[2].x) + "," + Um(rect[2].y);
      ASSERT_EQ(Run(cut.word + points), 1) << cut.word;
      Queue(std::string(cut.word) + "_" + std::to_string(round), cut.op, 0, a, {}, {with}, Of(*Cell(), metal1_),
            boxes && !cut.polygon);
    }
  }
  Compare();
}

TEST_F(GeometryInterop, SelectionBooleansReverseAndSizeMatchKlayout) {
  std::mt19937 random(48);
  ASSERT_TRUE(host_->SetValue("Layer", "poly"));
  // The negative of shapes inside their box is that box with holes.
  ASSERT_TRUE(host_->SetValue("SAllowHole", "1"));
  for (int round = 0; round < 6; ++round) {
    const bool boxes = round % 2 == 0;
    const std::vector<Outline> a = RandomShapes(random, 8, boxes);
    const struct {
      const char* line;
      const char* op;
    } ops[] = {{"Merge", "merge"},       {"Subtract", "subtractlast"}, {"Intersect", "intersectall"},
               {"Punch", "punch"},       {"ReversePatternGeneration group", "reverse"}};
    for (const auto& op : ops) {
      Clear();
      Add("metal1", a);
      ASSERT_EQ(Run("SelectAll"), 1);
      const int ran = Run(op.line);
      // An empty intersection changes nothing; KLayout gives no polygon either.
      if (!ran) {
        EXPECT_EQ(std::string(op.op), "intersectall");
      }
      Queue(std::string(op.op) + "_" + std::to_string(round), op.op, 0, a, {}, {}, Of(*Cell(), poly_), boxes);
    }
    if (!boxes) continue;
    for (const int nm : {500000, -300000}) {
      Clear();
      Add("metal1", a);
      ASSERT_EQ(Run("SelectAll"), 1);
      ASSERT_EQ(Run("Size " + Um(nm) + " micro"), 1);
      Queue("size" + std::to_string(nm) + "_" + std::to_string(round), "size", nm, a, {}, {}, Of(*Cell(), metal1_), true);
    }
  }
  Compare();
}

}  // namespace
