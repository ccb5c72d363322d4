// Interop with KLayout and gdspy as peers (ctest label "interop"; each case is skipped when its tool is
// missing): both read our GDSII of the demo with the cells, polygons per layer and datatype, paths, texts
// and placements our reader finds, and what they write (boxes, polygons, paths of every type, texts,
// rotated, mirrored and magnified SREFs and AREFs) imports, exports again and XORs empty against itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "converter/core/model.h"
#include "converter/gdsii/gds_reader.h"
#include "converter/gdsii/gds_writer.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

constexpr char kKlayout[] = "/usr/bin/klayout";
constexpr char kPython[] = "/usr/bin/python3";

// gdspy is a Python module, so finding the interpreter isn't enough and a trial import decides.
// The file check comes first, so that a missing interpreter is never started.
bool HaveGdspy() {
  return platform::FileExists(kPython) && platform::RunProcess(kPython, {"-c", "import gdspy"}) == 0;
}

// One line per cell and layer/datatype with shapes, one per cell with its placements.
constexpr char kKlayoutSummary[] = R"(
import pya
ly = pya.Layout()
ly.read(inp)
out = open(outp, "w")
for c in ly.each_cell():
    for li in ly.layer_indexes():
        info = ly.get_info(li)
        poly = path = text = 0
        for s in c.shapes(li).each():
            if s.is_box() or s.is_polygon(): poly += 1
            elif s.is_path(): path += 1
            elif s.is_text(): text += 1
        if poly or path or text:
            out.write("%s %d/%d polygons %d paths %d texts %d\n" % (c.name, info.layer, info.datatype, poly, path, text))
    out.write("%s placements %d\n" % (c.name, sum(1 for i in c.each_inst())))
out.close()
)";

// Has to print exactly the line format of kKlayoutSummary, since the same OurSummary set is
// compared with both. File names come as program arguments, not as script variables. One object
// can carry several layer and datatype pairs, so each pair is counted, and a label's texttype
// stands where shapes have a datatype.
constexpr char kGdspySummary[] = R"(
import sys, warnings
warnings.simplefilter("ignore")
import gdspy
lib = gdspy.GdsLibrary(infile=sys.argv[1])
out = open(sys.argv[2], "w")
for name, c in lib.cell_dict.items():
    counts = {}
    for p in c.polygons:
        for l, d in zip(p.layers, p.datatypes): counts.setdefault((l, d), [0, 0, 0])[0] += 1
    for p in c.paths:
        for l, d in zip(p.layers, p.datatypes): counts.setdefault((l, d), [0, 0, 0])[1] += 1
    for t in c.labels: counts.setdefault((t.layer, t.texttype), [0, 0, 0])[2] += 1
    for (l, d), (a, b, t) in counts.items():
        out.write("%s %d/%d polygons %d paths %d texts %d\n" % (name, l, d, a, b, t))
    out.write("%s placements %d\n" % (name, len(c.references)))
out.close()
)";

// Boxes, polygons, paths of every end type, texts, rotated, mirrored and magnified SREFs and AREFs.
constexpr char kKlayoutFixture[] = R"(
import pya
ly = pya.Layout()
ly.dbu = 0.001
leaf = ly.create_cell("LEAF")
top = ly.create_cell("TOP")
l1 = ly.layer(1, 0); l2 = ly.layer(2, 5); l3 = ly.layer(3, 0); lt = ly.layer(10, 0)
leaf.shapes(l1).insert(pya.Box(0, 0, 100, 50))
leaf.shapes(l2).insert(pya.Polygon([pya.Point(0, 0), pya.Point(100, 0), pya.Point(50, 80)]))
pts = [pya.Point(0, 0), pya.Point(500, 0), pya.Point(500, 300)]
top.shapes(l3).insert(pya.Path(pts, 20, 0, 0, False))
top.shapes(l3).insert(pya.Path([p + pya.Vector(0, 1000) for p in pts], 20, 0, 0, True))
top.shapes(l3).insert(pya.Path([p + pya.Vector(0, 2000) for p in pts], 20, 10, 10, False))
top.shapes(l3).insert(pya.Path([p + pya.Vector(0, 3000) for p in pts], 20, 7, 13, False))
top.shapes(lt).insert(pya.Text("hello", pya.Trans(pya.Point(5, 5))))
top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(1, False, pya.Point(2000, 0))))
top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(0, True, pya.Point(3000, 0))))
top.insert(pya.CellInstArray(leaf.cell_index(), pya.ICplxTrans(2.0, 30.0, False, pya.Vector(4000, 0))))
top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(0, False, pya.Point(0, 5000)), pya.Vector(200, 0), pya.Vector(0, 300), 3, 2))
top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(1, True, pya.Point(0, 8000)), pya.Vector(0, 200), pya.Vector(300, 0), 3, 2))
top.insert(pya.CellInstArray(leaf.cell_index(), pya.ICplxTrans(1.5, 0, False, pya.Vector(5000, 5000)), pya.Vector(300, 0), pya.Vector(0, 450), 2, 2))
ly.write(outp)
)";

// The counterpart of kKlayoutFixture in user units of a micron with a precision of a nanometre:
// the rectangle of 0.1 by 0.05 becomes 100 by 50 database units. The four path ends give GDSII
// path types 0, 1, 2 and 4, the last with its own extensions of 7 and 13 units. The paths lie one
// micron apart, so they don't overlap.
constexpr char kGdspyFixture[] = R"(
import sys, warnings
warnings.simplefilter("ignore")
import gdspy
lib = gdspy.GdsLibrary(unit=1e-6, precision=1e-9)
leaf = gdspy.Cell("LEAF", exclude_from_current=True)
leaf.add(gdspy.Rectangle((0, 0), (0.1, 0.05), layer=1))
leaf.add(gdspy.Polygon([(0, 0), (0.1, 0), (0.05, 0.08)], layer=2, datatype=5))
top = gdspy.Cell("TOP", exclude_from_current=True)
pts = [(0, 0), (0.5, 0), (0.5, 0.3)]
for i, ends in enumerate(["flush", "round", "extended", (0.007, 0.013)]):
    top.add(gdspy.FlexPath([(x, y + i) for x, y in pts], 0.02, ends=ends, layer=3, gdsii_path=True))
top.add(gdspy.Label("hello", (0.005, 0.005), layer=10))
top.add(gdspy.CellReference(leaf, (2, 0), rotation=90))
top.add(gdspy.CellReference(leaf, (3, 0), x_reflection=True))
top.add(gdspy.CellReference(leaf, (4, 0), rotation=30, magnification=2))
top.add(gdspy.CellArray(leaf, 3, 2, (0.2, 0.3), (0, 5)))
top.add(gdspy.CellArray(leaf, 3, 2, (0.2, 0.3), (0, 8), rotation=90, x_reflection=True))
top.add(gdspy.CellArray(leaf, 2, 2, (0.2, 0.3), (5, 5), magnification=1.5))
lib.add(leaf)
lib.add(top)
lib.write_gds(sys.argv[1])
)";

// XOR of the flattened TOP cells of two files on every layer; one line "xor N" with the polygons left.
constexpr char kKlayoutXor[] = R"(
import pya
a = pya.Layout(); a.read(fa)
b = pya.Layout(); b.read(fb)
ta = a.cell("TOP"); tb = b.cell("TOP")
left = 0
layers = 0
for li in a.layer_indexes():
    info = a.get_info(li)
    lb = b.find_layer(info.layer, info.datatype)
    ra = pya.Region(ta.begin_shapes_rec(li))
    if ra.is_empty() or ra.area() == 0: continue
    layers += 1
    rb = pya.Region(tb.begin_shapes_rec(lb)) if lb is not None else pya.Region()
    left += (ra ^ rb).count()
texts = sum(1 for li in b.layer_indexes() for s in tb.shapes(li).each() if s.is_text())
with open(outp, "w") as out:
    out.write("xor %d layers %d texts %d\n" % (left, layers, texts))
)";

// Each case passes files between the converter and its peers through the temporary folder: the
// runners start a program there and report its status, and OurSummary reads a stream in this
// process with the converter's own reader, to give the lines the peers' scripts should print.
class Interop : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    // The windowless converter: with a display it would open its dialog.
    unsetenv("DISPLAY");
    // Both variables are removed from this process before any child starts, so every program run
    // by a case inherits an environment without them.
    unsetenv("WAYLAND_DISPLAY");
    TempDirTest::SetUp();
    bin_ = std::string(SUITE_BUILD_DIR) + "/bin/";
    // The cases work on a copy, so a run can't change the demo in the build folder. A fatal
    // failure here keeps the test body from running.
    ASSERT_EQ(platform::RunProcess("/bin/cp", {"-r", std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo")}), 0);
  }

  // A non-zero status is itself a test failure, reported with the program's captured output, so a
  // run that is expected to fail can't go through here. The status is still returned, so that
  // callers can stop with ASSERT_EQ. Relative file names in the arguments resolve in the temporary
  // folder.
  int Run(const std::string& program, const std::vector<std::string>& args) {
    platform::StartOptions o;
    o.working_folder = TempDir();
    o.output_file = TempPath("run.txt");
    const int status = platform::RunProcess(program, args, o);
    if (status != 0) ADD_FAILURE() << program << " " << ReadFileBytes(TempPath("run.txt"));
    return status;
  }

  // KLayout runs a script from a file, so the text is written out first, over the script of the
  // previous call. Each "name=value" string becomes a global variable of the script through -rd;
  // the scripts here read inp, outp, fa and fb that way.
  int Klayout(const char* script, const std::vector<std::string>& values) {
    WriteTempFile("script.py", script);
    std::vector<std::string> args = {"-b", "-r", TempPath("script.py")};
    for (const std::string& v : values) args.insert(args.end(), {"-rd", v});
    return Run(kKlayout, args);
  }

  int Tolvane(const std::vector<std::string>& args) { return Run(bin_ + "tolvanepro", args); }

  // A set, because each program lists cells and layers in an order of its own. Lines start with
  // the cell name and the layer, so distinct entries don't collapse into one.
  static std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.insert(l);
    return lines;
  }

  // What our reader finds in a stream, in the peers' summary form.
  std::set<std::string> OurSummary(const std::string& gds) {
    CRecordingRunContext run;
    // The work folder lets callers pass a bare file name such as "demo.gds".
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kGdsiiToProject;
    CCellDatabase db;
    // The library record has to be in place before the read: the reader gets only the database,
    // and the loop below takes the cells from this project.
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("summary.prj"), 0));
    CLayerTable table;
    EXPECT_TRUE(ReadGdsFile(run, db, table, gds));
    std::set<std::string> lines;
    for (const auto& cell : db.Project()->cells) {
      std::map<std::pair<int, int>, std::array<int, 3>> counts;
      for (const LayerLists& l : cell->layers) {
        // l.layer is an index into the table, while the peers report GDSII numbers, so it is
        // translated before counting.
        const int number = table.At(l.layer).gds_number;
        ForEachBoundary(l, [&](const BoundaryElement& b) {
          ++counts[{number, b.datatype}][0];
          return true;
        });
        // Pins are a separate list in the converter's model, but the peers' summaries have no such
        // kind, so they are counted with the polygons.
        for (const PinElement* p = l.pins; p; p = p->next) ++counts[{number, p->datatype}][0];
        for (const PathElement* p = l.paths; p; p = p->next) ++counts[{number, p->datatype}][1];
        for (const TextElement* t = l.texts; t; t = t->next) ++counts[{number, t->datatype}][2];
      }
      // Entries come into being only when something is counted, so a layer without shapes gives no
      // line, just as the peers' scripts leave it out.
      for (const auto& [key, n] : counts)
        lines.insert(cell->name + " " + std::to_string(key.first) + "/" + std::to_string(key.second) + " polygons " +
                     std::to_string(n[0]) + " paths " + std::to_string(n[1]) + " texts " + std::to_string(n[2]));
      int placements = 0;
      for (const InstanceElement* in = cell->instances; in; in = in->next) ++placements;
      // An array counts as one placement whatever its rows and columns, as in the peers' lists of
      // instances and references.
      for (const ArrayElement* a = cell->arrays; a; a = a->next) ++placements;
      // Written for a cell without placements too, so an empty cell still shows up as "placements
      // 0" and a lost cell is noticed.
      lines.insert(cell->name + " placements " + std::to_string(placements));
    }
    return lines;
  }

  std::string bin_;
};

TEST_F(Interop, KlayoutAndGdspyReadTheDemoAsWeDo) {
  // Either tool is enough for this case; each one found is compared on its own.
  const bool klayout = platform::FileExists(kKlayout), gdspy = HaveGdspy();
  if (!klayout && !gdspy) GTEST_SKIP() << "neither klayout nor python3-gdspy is installed";
  ASSERT_EQ(Tolvane({"-m", "m2g", "-p", "demo/demo.prj", "-g", "demo.gds", "-ok"}), 0);
  const std::set<std::string> ours = OurSummary("demo.gds");
  // Guards against an empty or nearly empty export, which both sides could agree on without
  // proving anything.
  EXPECT_GT(ours.size(), 5u);
  if (klayout) {
    ASSERT_EQ(Klayout(kKlayoutSummary, {"inp=" + TempPath("demo.gds"), "outp=" + TempPath("k.txt")}), 0);
    EXPECT_EQ(Lines(ReadFileBytes(TempPath("k.txt"))), ours);
  }
  if (gdspy) {
    WriteTempFile("g.py", kGdspySummary);
    ASSERT_EQ(Run(kPython, {TempPath("g.py"), TempPath("demo.gds"), TempPath("g.txt")}), 0);
    EXPECT_EQ(Lines(ReadFileBytes(TempPath("g.txt"))), ours);
  }
}

// Random libraries through the writer: what the peers read equals what our reader reads.
TEST_F(Interop, KlayoutAndGdspyReadRandomLibrariesAsWeDo) {
  const bool klayout = platform::FileExists(kKlayout), gdspy = HaveGdspy();
  if (!klayout && !gdspy) GTEST_SKIP() << "neither klayout nor python3-gdspy is installed";
  // The seeds are fixed so that a failure can be repeated with the same build. The exact library
  // may differ between compilers, since the order of evaluating function arguments and the
  // distribution's algorithm aren't fixed by the language; the comparison doesn't depend on
  // particular values.
  for (uint32_t seed : {1u, 2u}) {
    std::mt19937 rng(seed);
    // Both bounds are included: pick(0, 3) gives four different values.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    CRecordingRunContext run;
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kCifToGdsii;
    // The largest boundary made below has five points, far under this limit, so chopping plays no
    // part here; the slanted polygon and bow-tie cases cover it.
    run.Values().chopping_number = 200;
    CCellDatabase db;
    db.SetProject(CCellDatabase::NewLibraryRecord(TempPath("random.prj"), 0));
    CLayerTable table;
    // Table indexes 0 to 5 map to GDSII numbers 10 to 15. As the two never coincide, mixing up
    // index and number would show in the summaries.
    for (int l = 0; l < 6; ++l) table.SetLayerEntry("l" + std::to_string(l), "", 10 + l, "", true);
    std::vector<CellRecord*> cells;
    for (int c = 0; c < 5; ++c) {
      CellRecord* cell = db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("C" + std::to_string(c), "", 0));
      cells.push_back(cell);
      for (int i = pick(5, 40); i-- > 0;) {
        const int layer = pick(0, 5);
        const int x = pick(-100000, 100000), y = pick(-100000, 100000), w = pick(1, 5000), h = pick(1, 5000);
        switch (pick(0, 3)) {
          case 0: {
            // Boundaries are closed by repeating the first point, so a box takes five points and
            // the triangle below four. Width and height are at least 1, so a box always has an
            // area.
            CPoint box[5] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
            BoundaryElement* b = db.MakeBoundary(box, 5);
            b->datatype = int16_t(pick(0, 3));
            db.AddBoundary(cell, b, layer);
            break;
          }
          case 1: {
            CPoint tri[4] = {{x, y}, {x + w, y + pick(-500, 500)}, {x + pick(0, w), y + h}, {x, y}};
            db.AddBoundary(cell, db.MakeBoundary(tri, 4), layer);
            break;
          }
          case 2: {
            // The path types GDSII defines; there is no type 3.
            const int types[] = {0, 1, 2, 4};
            CPoint line[3] = {{x, y}, {x + w, y}, {x + w, y + h}};
            bool failed = false;
            // The width is twice a random number, from 2 to 200, so half of it is a whole number
            // of units.
            PathElement* p = db.MakePath(types[pick(0, 3)], pick(0, 50), pick(0, 50), 2 * pick(1, 100), line, 3,
                                         nullptr, -1, &failed);
            // No path may come back for the chosen values; the cell then simply has one shape
            // fewer, which both sides of the comparison see alike.
            if (p) db.AddPath(cell, p, layer);
            break;
          }
          default: {
            // Only quarter turns, with or without mirroring, at magnification 1.
            TextElement* t = db.MakeText(CTransform{1.0, uint8_t(pick(0, 1)), 90.0 * pick(0, 3), x, y}, x, y,
                                         "t" + std::to_string(i));
            t->datatype = int16_t(pick(0, 2));
            db.AddText(cell, t, layer);
          }
        }
      }
      // A cell places only cells made before it, so the hierarchy can't contain a cycle. Each
      // earlier cell is placed once, as an instance or as an array: C0 has no placements and C4
      // has four.
      for (int child = 0; child < c; ++child) {
        if (pick(0, 1)) {
          db.AddInstance(cell, db.MakeInstance("C" + std::to_string(child), -1,
                                               CTransform{pick(0, 1) ? 1.0 : 2.0, uint8_t(pick(0, 1)), 90.0 * pick(0, 3),
                                                          pick(-1000, 1000), pick(-1000, 1000)}));
        } else {
          db.AddArray(cell, db.MakeArray("C" + std::to_string(child), CTransform{1.0, 0, 0, pick(0, 100), 0},
                                         pick(1, 4), pick(1, 4), pick(1, 300000), pick(1, 300000), 0, 0, 0, 0, 0, 0,
                                         false));
        }
      }
    }
    const std::string gds = "random" + std::to_string(seed) + ".gds";
    ASSERT_TRUE(WriteGdsFile(run, db, table, gds, 4, "random.prj"));
    // The expected lines come from reading the written file back, not from the database in memory,
    // so the case compares readers with each other on the same bytes.
    const std::set<std::string> ours = OurSummary(gds);
    if (klayout) {
      ASSERT_EQ(Klayout(kKlayoutSummary, {"inp=" + TempPath(gds), "outp=" + TempPath("k.txt")}), 0);
      EXPECT_EQ(Lines(ReadFileBytes(TempPath("k.txt"))), ours) << seed;
    }
    if (gdspy) {
      WriteTempFile("g.py", kGdspySummary);
      ASSERT_EQ(Run(kPython, {TempPath("g.py"), TempPath(gds), TempPath("g.txt")}), 0);
      EXPECT_EQ(Lines(ReadFileBytes(TempPath("g.txt"))), ours) << seed;
    }
  }
}

TEST_F(Interop, PeerFilesImportExportAndXorEmpty) {
  // KLayout is needed even for gdspy's file, because it computes the XOR; without gdspy the case
  // still runs with KLayout's own file.
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is not installed";
  std::vector<std::string> peers = {"klayout"};
  if (HaveGdspy()) peers.push_back("gdspy");
  for (const std::string& peer : peers) {
    const std::string in = peer + ".gds", back = peer + "_back.gds";
    if (peer == "klayout") {
      ASSERT_EQ(Klayout(kKlayoutFixture, {"outp=" + TempPath(in)}), 0);
    } else {
      WriteTempFile("fixture.py", kGdspyFixture);
      ASSERT_EQ(Run(kPython, {TempPath("fixture.py"), TempPath(in)}), 0);
    }
    // Each peer gets a project folder of its own, so the second round can't pick up cells of the
    // first.
    ASSERT_EQ(Tolvane({"-m", "g2m", "-g", in, "-p", peer + "/p.prj", "-t", "demo/demo.tec", "-ok"}), 0) << peer;
    ASSERT_EQ(Tolvane({"-m", "m2g", "-p", peer + "/p.prj", "-g", back, "-ok"}), 0) << peer;
    ASSERT_EQ(Klayout(kKlayoutXor, {"fa=" + TempPath(in), "fb=" + TempPath(back), "outp=" + TempPath("x.txt")}), 0);
    // Three layers, 1/0, 2/5 and 3/0, have an area to compare. Layer 10 holds only the label: its
    // region is empty, so the script doesn't count it as a layer, and the label appears as the one
    // text found in the exported file.
    EXPECT_EQ(ReadFileBytes(TempPath("x.txt")), "xor 0 layers 3 texts 1\n") << peer;
  }
}

// Polygons of many slanted edges, over the chopping number: a circle, a star and a wobbling ring
// whose edges the cuts cross between integer points.
constexpr char kKlayoutSlanted[] = R"(
import pya, math, random
ly = pya.Layout()
ly.dbu = 0.001
top = ly.create_cell("TOP")
l1 = ly.layer(1, 0)
def ring(n, r, cx, cy, phase):
    points = []
    for i in range(n):
        a, d = 2 * math.pi * (i + phase) / n, r(i)
        points.append(pya.Point(round(cx + d * math.cos(a)), round(cy + d * math.sin(a))))
    return pya.Polygon(points)
random.seed(3)
top.shapes(l1).insert(ring(1000, lambda i: 10007, 0, 0, 0.37))
top.shapes(l1).insert(ring(600, lambda i: 3001 if i % 2 else 9973, 30000, 0, 0.21))
top.shapes(l1).insert(ring(900, lambda i: random.uniform(4000, 9000), 0, 30000, 0.0))
ly.write(outp)
)";

// An import and an export at the same unit change no coordinate, also where the export chops a
// polygon of slanted edges into pieces: the pieces' union is the polygon exactly.
TEST_F(Interop, ChoppedSlantedPolygonsComeBackExactly) {
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is not installed";
  ASSERT_EQ(Klayout(kKlayoutSlanted, {"outp=" + TempPath("slanted.gds")}), 0);
  ASSERT_EQ(Tolvane({"-m", "g2m", "-g", "slanted.gds", "-p", "s/p.prj", "-t", "demo/demo.tec", "-ok"}), 0);
  ASSERT_EQ(Tolvane({"-m", "m2g", "-p", "s/p.prj", "-g", "back.gds", "-ok"}), 0);
  ASSERT_EQ(Klayout(kKlayoutSummary, {"inp=" + TempPath("back.gds"), "outp=" + TempPath("k.txt")}), 0);
  // Makes sure the line exists at all; otherwise the next check would also pass for an export
  // without the layer.
  EXPECT_NE(ReadFileBytes(TempPath("k.txt")).find("TOP 1/0 polygons"), std::string::npos);
  // Three polygons went in, so a count of 3 would mean that nothing was chopped and the XOR below
  // proved nothing. The space after the 3 keeps counts such as 30 from matching.
  EXPECT_EQ(ReadFileBytes(TempPath("k.txt")).find("TOP 1/0 polygons 3 "), std::string::npos) << "not chopped";
  ASSERT_EQ(Klayout(kKlayoutXor, {"fa=" + TempPath("slanted.gds"), "fb=" + TempPath("back.gds"), "outp=" + TempPath("x.txt")}),
            0);
  // One layer was compared and the fixture has no texts. Even a sliver of one unit along a cut
  // would leave a polygon in the XOR.
  EXPECT_EQ(ReadFileBytes(TempPath("x.txt")), "xor 0 layers 1 texts 0\n");
}

// A bow-tie over the chopping number: zigzag sides of 301 points, the two crossing edges meeting at
// (5000, 15000). Its lobes wind opposite ways; KLayout fills both, and so must the chopped export.
constexpr char kKlayoutBowTie[] = R"(
import pya
ly = pya.Layout()
ly.dbu = 0.001
top = ly.create_cell("TOP")
l1 = ly.layer(1, 0)
pts = [pya.Point(0, 0)]
for i in range(301): pts.append(pya.Point(10000 + (i % 2) * 100, 30000 - i * 100))
for i in range(300): pts.append(pya.Point(-(i % 2) * 100, 30000 - i * 100))
top.shapes(l1).insert(pya.SimplePolygon(pts, True))
ly.write(outp)
)";

TEST_F(Interop, ChoppedBowTieKeepsBothLobes) {
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is not installed";
  // The outline has 1 + 301 + 300 = 602 points. It climbs from (0, 0) to (10000, 30000), zigzags
  // down the right side to (10000, 0), crosses over to (0, 30000) and zigzags down the left side.
  ASSERT_EQ(Klayout(kKlayoutBowTie, {"outp=" + TempPath("bow.gds")}), 0);
  ASSERT_EQ(Tolvane({"-m", "g2m", "-g", "bow.gds", "-p", "b/p.prj", "-t", "demo/demo.tec", "-ok"}), 0);
  ASSERT_EQ(Tolvane({"-m", "m2g", "-p", "b/p.prj", "-g", "back.gds", "-ok"}), 0);
  ASSERT_EQ(Klayout(kKlayoutXor, {"fa=" + TempPath("bow.gds"), "fb=" + TempPath("back.gds"), "outp=" + TempPath("x.txt")}),
            0);
  // A lobe lost because of its winding would remain in the XOR as a polygon, so the count must be
  // 0.
  EXPECT_EQ(ReadFileBytes(TempPath("x.txt")), "xor 0 layers 1 texts 0\n");
}

}  // namespace
}  // namespace converter
