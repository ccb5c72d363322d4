// The DXF pairs, reader, linking, polylines and writer: small drawings, a table of hostile inputs, the
// linking grid against a plain scan, the writer's forms, a round trip and the fuzz entry point.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "converter/core/values.h"
#include "converter/dxf/dxf_link.h"
#include "converter/dxf/dxf_pairs.h"
#include "converter/dxf/dxf_polyline.h"
#include "converter/dxf/dxf_reader.h"
#include "converter/dxf/dxf_writer.h"
#include "platform/base/files.h"
#include "platform/base/testing/fuzz_driver.h"
#include "platform/base/testing/test_fixture.h"

namespace dxf_reader_fuzz {
// Defined in the fuzz target's own source file; namespace and signature must match it exactly, or
// the link fails. The corpus test at the end passes it to the driver.
int FuzzOne(const uint8_t* data, size_t size);
}

namespace converter {
namespace {

// Pairs "code value" separated by "|", e.g. "0|LINE|8|M1".
std::string Pairs(const std::string& spec) {
  // Each field between bars becomes one line, the last one too, because substr with an end of npos
  // takes the rest. A bar at the very end therefore adds an empty line, which the reader would
  // take for a code or a value, so callers strip it first.
  std::string out;
  size_t from = 0;
  for (bool code = true;; code = !code) {
    const size_t bar = spec.find('|', from);
    out += spec.substr(from, bar - from) + "\n";
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return out;
}
// The body goes between two bars and must not end with one itself: the doubled bar would add an
// empty line and shift every later code and value by one.
std::string Entities(const std::string& body) { return Pairs("0|SECTION|2|ENTITIES|" + body + "|0|ENDSEC|0|EOF"); }

// Does a whole read in its constructor and keeps the context, database and table alive beside the
// result, so that a test can look at messages, cells and layers afterwards. The element pointers
// it gives out are good only as long as this object lives.
struct Read {
  CRecordingRunContext run;
  CCellDatabase db;
  CLayerTable table;
  bool ok = false;
  // The tolerance is given in drawing units and turned into nanometres with the same unit: 0.0001
  // at 1000 nm per unit becomes 0.1 nm. Coordinates scale likewise, so by default 1 in the text is
  // 1000 in the database.
  explicit Read(const std::string& text, double unit_nm = 1000, bool link = false, double tolerance_units = 0,
                bool polylines = false) {
    RunValues& v = run.Values();
    // The resolution is the step in degrees between points on a curve. Point counts expected
    // below, such as 60 steps for a half circle, depend on this 3.
    v.circle_segments = 8, v.dxf_unit_nm = unit_nm, v.dxf_arc_resolution = 3;
    v.dxf_link = link, v.dxf_include_polylines = polylines, v.dxf_link_tolerance_nm = tolerance_units * unit_nm;
    // Project and layer entry must stand before the read. The project's name gives the cell that
    // takes the ENTITIES elements, here "chip", and M1 is the layer that the tests look up as
    // number 0.
    db.SetProject(CCellDatabase::NewLibraryRecord("chip.prj", 0));
    table.SetLayerEntry("metal1", "CMF", 1, "M1", true);
    ok = ReadDxfText(run, db, table, text, "t.dxf");
  }
  CellRecord* Cell(const std::string& name) { return db.FindCell(name); }
  // Null when the cell does not exist, and whatever the cell answers for the layer otherwise.
  // Tests that cannot be sure of the element check the pointer before they follow it.
  const LayerLists* Lists(const std::string& cell = "chip", int layer = 0) {
    const CellRecord* c = Cell(cell);
    return c ? c->Lists(layer) : nullptr;
  }
  // Walks the chain of next pointers, so it serves every element kind that has one; a null head
  // counts as 0, which lets a test ask about a list that was never filled.
  template <typename T>
  static int Count(const T* e) {
    int n = 0;
    for (; e; e = e->next) ++n;
    return n;
  }
  // Copies the points into a vector so that whole outlines compare by value and print in a failure
  // message.
  static std::vector<CPoint> Pts(const CPointList& p) { return {p.begin(), p.end()}; }
};

TEST(DxfPairs, LinesCodesAndEnds) {
  CDxfPairReader r("  0\r\nSECTION\r\n2\nHEADER\n  0\nEOF");  // Windows ends, an unpadded code, no final line end
  DxfPair p;
  ASSERT_TRUE(r.Next(&p));
  EXPECT_EQ(p.code, 0);
  EXPECT_TRUE(p.Is("SECTION"));
  ASSERT_TRUE(r.Next(&p));
  EXPECT_EQ(p.code, 2);
  ASSERT_TRUE(r.Next(&p));
  EXPECT_TRUE(p.Is("EOF"));
  // The text has six lines, the last without a line end, and the count includes it. The next call
  // then fails with an empty error, which is how a plain end of input differs from a bad line.
  EXPECT_EQ(r.Line(), 6);
  EXPECT_FALSE(r.Next(&p));
  EXPECT_TRUE(r.Error().empty());

  CDxfPairReader bad("  0\nLINE\nx8\nM1\n");
  ASSERT_TRUE(bad.Next(&p));
  EXPECT_FALSE(bad.Next(&p));
  EXPECT_NE(bad.Error().find("group code in 3 line"), std::string::npos);
  CDxfPairReader longer("  1\n" + std::string(600, 'a') + "\n");
  EXPECT_FALSE(longer.Next(&p));
  EXPECT_NE(longer.Error().find("longer than 511"), std::string::npos);
  // Value() drops inner blanks as well as outer ones, while the raw text keeps them; layer names
  // go by the first form and drawn texts by the second.
  DxfPair blanks{8, " Metal 1 "};
  EXPECT_EQ(blanks.Value(), "Metal1");
}

// The writer's forms take shortcuts around printf; their bytes must still be printf's.
TEST(DxfPairs, WriterFormsAreThoseOfPrintf) {
  // The values most likely to part a shortcut from printf: negative zero and tiny negatives, which
  // keep their minus sign, near ties in the seventh decimal, where the exact binary value decides
  // the rounding, magnitudes too large for 64-bit integer arithmetic, and values that are not
  // finite.
  std::vector<double> values = {0.0, -0.0, 1.5, -0.25, 0.0000005, 0.0000015, 0.0000025, -0.0000005, 1e-9, -1e-9,
                                123456.7890125, 1e12, -1e12, 1e300, 1099511.6277755, 2147483.647, -2147483.648,
                                std::nan(""), std::numeric_limits<double>::infinity()};
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    // The remainder runs from 0 to 4294967295, so the result covers the whole signed 32-bit range,
    // from -2147483648 to 2147483647.
    const int64_t nm = int64_t(random() % 4294967296ull) - 2147483648ll;
    values.push_back(double(nm) * 0.001);       // database units written as micrometres
    values.push_back(double(nm) * 0.001 * 2.54);  // and with another scale
    // Shifting by 11 leaves 53 bits, which a double holds exactly. The exponent runs from -60 to
    // 19, which mixes tiny fractions with numbers beyond 64 bits, and every second value is
    // negative.
    values.push_back(std::ldexp(double(random() >> 11), int(random() % 80) - 60) * (i % 2 ? 1 : -1));
  }
  // Large enough for the longest value here: 1e300 prints 301 digits, a point and six decimals,
  // 308 characters.
  char want[512];
  for (double v : values) {
    std::string got;
    AppendFixed6(&got, v);
    std::snprintf(want, sizeof want, "%f", v);
    ASSERT_EQ(got, want) << v;
  }
  // Covers codes narrower and wider than the three columns of the padding. The code is widened
  // before the multiplication, since 1071 times 1000000007 is 1071000007497 and overflows 32 bits.
  for (int code : {0, 5, 10, 66, 100, 999, 1000, 1071, -1, -100}) {
    std::string got;
    AppendDxfInt(&got, code, -int64_t(code) * 1000000007);
    std::snprintf(want, sizeof want, "%3d\n%lld\n", code, -(long long)code * 1000000007);
    EXPECT_EQ(got, want);
  }
}

TEST(DxfReader, EntitiesBlocksAndLayers) {
  Read r(Pairs("0|SECTION|2|HEADER|9|$EXTMIN|10|0|9|$ACADVER|1|AC1009|0|ENDSEC|"
               "0|SECTION|2|CLASSES|0|CLASS|1|X|0|ENDSEC|0|SECTION|2|ACDSDATA|0|FOO|0|ENDSEC|"
               "0|SECTION|2|BLOCKS|"
               "0|BLOCK|8|0|2|*Model_Space|0|LINE|8|M1|10|0|20|0|11|1|21|0|0|ENDBLK|"
               "0|BLOCK|8|0|2|le:af|0|CIRCLE|8|M1|10|0|20|0|40|0.5|0|ENDBLK|0|ENDSEC|"
               "0|SECTION|2|ENTITIES|"
               "0|LINE|8|M1|10|0|20|0|11|1000|21|0|"
               "0|ARC|8|M1|10|0|20|0|40|1|50|350|51|10|"
               "0|SOLID|8|Metal 1|10|0|20|0|11|1|21|0|12|0|22|1|13|0|23|1|"
               "0|SOLID|8|M1|10|0|20|0|11|1|21|0|12|0|22|1|13|1|23|1|"
               "0|TEXT|8|M1|1|two words|10|1|20|2|"
               "0|MTEXT|8|M1|3|first \\Psecond|1| part|10|0|20|0|11|0|21|1|71|5|"
               "0|INSERT|2|leaf|10|1|20|2|41|-2|42|2|"
               "0|INSERT|2|leaf|10|1|20|2|41|1|42|2|"
               "0|INSERT|2|leaf|10|0|20|0|70|3|71|2|44|5|45|-7|"
               "0|ENDSEC|0|EOF"),
         1);  // 1 nm per DXF unit
  ASSERT_TRUE(r.ok) << r.run.Lines().back();
  const LayerLists* l = r.Lists();
  ASSERT_NE(l, nullptr);
  // LINE and ARC without linking are paths; the arc sweeps 20 degrees through 0 (every 3 degrees, then 10).
  ASSERT_EQ(Read::Count(l->paths), 2);
  // New elements go to the front of their list, so the order is the reverse of the drawing: the
  // ARC, read second, comes first. The texts below follow the same rule.
  const PathElement* arc = l->paths;
  const PathElement* line = l->paths->next;
  EXPECT_EQ(Read::Pts(line->centre), (std::vector<CPoint>{{0, 0}, {1000, 0}}));
  EXPECT_EQ(arc->centre[0], (CPoint{1, 0}));  // 1 nm radius: the collinear points fold away
  // A SOLID with corners 3 and 4 equal is one triangle, else two; "Metal 1" became a layer of its own.
  EXPECT_EQ(Read::Count(l->boundaries), 2);
  // The two triangles counted above both come from the SOLID on M1; the one on "Metal 1" is not in
  // this layer's list.
  const int metal = r.table.Find("metal1");
  EXPECT_GE(metal, 0);
  EXPECT_TRUE(r.run.Contains("METAL1 layer isn't defined in technology"));
  // Texts: spaces kept, height 0.001 without 40; MTEXT parts whole, \P a line break, turned by its direction.
  ASSERT_EQ(Read::Count(l->texts), 2);
  const TextElement* mtext = l->texts;
  // The chunk of code 3 and the closing one of code 1 are joined before the split at \P, so "
  // part" continues the second line instead of starting a third.
  EXPECT_EQ(mtext->strings, (std::vector<std::string>{"first ", "second part"}));
  // The direction vector (0, 1) points straight up, hence 90 degrees.
  EXPECT_EQ(mtext->transform.angle, 90);
  EXPECT_EQ(mtext->justification, 5);
  EXPECT_EQ(l->texts->next->strings[0], "two words");
  EXPECT_DOUBLE_EQ(l->texts->next->transform.magnification, 0.001);
  // INSERT -2/2: magnification 2, mirrored, turned 180; 1/2 is dropped alone; the array keeps its signs.
  const CellRecord* chip = r.Cell("chip");
  ASSERT_EQ(Read::Count(chip->instances), 1);
  EXPECT_EQ(chip->instances->cell_name, "leaf");
  // Follow the point (1, 1): the reflection gives (1, -1), the half turn (-1, 1), the
  // magnification (-2, 2), which is what scales of -2 in x and 2 in y ask for.
  EXPECT_EQ(chip->instances->transform.magnification, 2);
  EXPECT_EQ(chip->instances->transform.reflection, 1);
  EXPECT_EQ(chip->instances->transform.angle, 180);
  EXPECT_TRUE(r.run.Contains("insert must have the same x-direction scale"));
  // The INSERT with 3 columns and 2 rows is kept in the arrays list, which is why only one of the
  // three INSERTs counts as an instance above.
  ASSERT_NE(chip->arrays, nullptr);
  EXPECT_EQ(chip->arrays->columns, 3);
  EXPECT_EQ(chip->arrays->row_step, -7);
  // *Model_Space makes no cell; its line is ignored with a warning. The block name is cleaned.
  EXPECT_TRUE(r.run.Contains("ignore the line element in"));
  ASSERT_NE(r.Cell("leaf"), nullptr);
  EXPECT_EQ(Read::Count(r.Lists("leaf")->circles), 1);
  // Just "leaf" and "chip": neither the layout block nor the skipped sections leave a cell behind.
  EXPECT_EQ(r.db.Project()->cells.size(), 2u);
}

TEST(DxfReader, ClashingNamesAndInsertsFollowTheirBlock) {
  // Cleaning turns "a?" into "a", which is taken already, so the second block needs another name.
  // The INSERT still says "a?" and has to reach that renamed block, not the first "a".
  Read r(Pairs("0|SECTION|2|BLOCKS|0|BLOCK|2|a|0|ENDBLK|0|BLOCK|2|a?|0|LINE|8|M1|11|1|0|ENDBLK|"
               "0|BLOCK|2|chip|0|INSERT|2|a?|10|0|20|0|0|ENDBLK|0|ENDSEC|0|EOF"));
  ASSERT_TRUE(r.ok) << r.run.Lines().back();
  EXPECT_TRUE(r.run.Contains("Cell 'a' is defined previously."));
  const auto& cells = r.db.Project()->cells;
  ASSERT_EQ(cells.size(), 3u);
  // The new name itself is left open; the test only asks that it differs and that the reference
  // carries the same one.
  const std::string renamed = cells[1]->name;
  EXPECT_NE(renamed, "a");
  EXPECT_EQ(r.Cell("chip")->instances->cell_name, renamed);
  // The ENTITIES cell after a block of the project's name: chip and the line number.
  Read e(Pairs("0|SECTION|2|BLOCKS|0|BLOCK|2|chip|0|ENDBLK|0|ENDSEC|0|SECTION|2|ENTITIES|0|ENDSEC|0|EOF"));
  ASSERT_TRUE(e.ok);
  EXPECT_NE(e.Cell("chip18"), nullptr) << e.db.Project()->cells.back()->name;
}

// Hostile and odd input: refused with its message, or read with the bad entity dropped and the good ones
// kept. Nothing here may crash or hang.
TEST(DxfReader, HostileInput) {
  // One sound line that most cases carry along, to show that a bad entity next to it does not take
  // it away. It ends with a bar so that the next entity can follow directly.
  const std::string good = "0|LINE|8|M1|10|0|20|0|11|1|21|0|";
  const struct {
    std::string text;
    // Tells a refused file from one read with an entity dropped. A coordinate of 1e300 refuses the
    // file, while nan costs only its own LINE. The circle's centre at 2147483000 nm fits 32 bits,
    // but its radius of 1000000 nm reaches 2148483000, so the extent is what counts.
    bool ok;
    // A text that some line of the run must contain; null where the input is odd but no particular
    // message is expected.
    const char* message;
  } cases[] = {
      {Pairs("0|SECTION|2|ENTITIES|" + good.substr(0, good.size() - 1)), false, "the DXF file ends before EOF"},
      {Entities(good).substr(0, 40), false, "fail to read the DXF file"},
      {Pairs("0|SECTION|2|ENTITIES|" + good + "0|ENDSEC"), false, "ends before EOF"},
      {Pairs("1|SECTION|0|EOF"), false, "should begin with group 0"},
      {Pairs("0|SECTOIN|0|EOF"), false, "should begin with SECTION"},
      {Pairs("0|SECTION|8|ENTITIES|0|EOF"), false, "named by group 2"},
      {"  0\nSECTION\nx\nENTITIES\n", false, "isn't a number"},
      {Pairs("0|SECTION|2|ENTITIES|1|" + std::string(5000, 'x') + "|0|ENDSEC|0|EOF"), false, "longer than 511"},
      {Pairs("0|SECTION|2|FUTURE|0|FOO|0|ENDSEC|0|SECTION|2|ENTITIES|" + good + "0|ENDSEC|0|EOF"), true, nullptr},
      {Entities(good + "0|LINE|8|M1|10|1e300|20|0|11|1|21|0"), false, "leaves the range of the database"},
      {Entities(good + "0|CIRCLE|8|M1|10|2147483|20|0|40|1000"), false, "leaves the range of the database"},
      {Entities(good + "0|LINE|8|M1|10|nan|20|0|11|1|21|0"), true, "isn't a number"},
      {Entities(good + "0|INSERT|2|x|10|0"), false, "insert command must have x,y position"},
      {Entities(good + "0|INSERT|2|x|10|0|20|0|41|0|42|0"), true, "must be non-zero"},
      {Entities(good + "0|INSERT|2|x|10|0|20|0|70|100000|71|1"), true, "at most 32767"},
      {Entities(good + "0|INSERT|2|x|10|0|20|0|70|-1|71|1"), true, "at most 32767"},
      {Entities(good + "0|SPLINE|8|M1|10|0|20|0|73|4"), false, "before their count"},
      {Entities(good + "0|SPLINE|8|M1|73|2|10|0|20|0|10|1|20|1|10|2|20|0"), true, "control points for 2"},
      {Entities(good + "0|SPLINE|8|M1|73|3|10|0|20|0|10|1|20|1|10|2|20|0"), true, "control points for 3"},
      {Entities(good + "0|ELLIPSE|8|M1|10|0|20|0|11|0|21|0|40|0.5"), true, "no major axis"},
      {Entities(good + "0|MLINE|8|M1|2|S|11|0|21|0|72|1"), false, "before their count"},
      {Entities(good + "0|MLINE|8|M1|2|S|72|1|11|0|21|0|11|1|21|1"), true, "ignore the mline element"},
      {Entities(good + "0|POLYLINE|8|M1|66|1|0|VERTEX|10|0|20|0|0|LINE"), false, "either VERTEX or SEQEND"},
      {Entities(good + "0|POLYLINE|8|M1|66|1|0|VERTEX|10|0|20|0|0|VERTEX|10|5|20|0|0|SEQEND"), true, nullptr},
      {Entities(good + "0|ARC|8|M1|10|0|20|0|40|1|50|30|51|30"), true, "start_angle is the same as finish_angle"},
      {Pairs("0|SECTION|2|BLOCKS|0|BLOCK|2|a|0|INSERT|2|a|10|0|20|0|0|ENDBLK|0|ENDSEC|0|EOF"), false, "references itself"},
      {Pairs("0|SECTION|2|BLOCKS|0|BLOCK|2|a|0|INSERT|2|b|10|0|20|0|0|ENDBLK|"
             "0|BLOCK|2|b|0|INSERT|2|a|10|0|20|0|0|ENDBLK|0|ENDSEC|0|EOF"), false, "references itself"},
      {Pairs("0|SECTION|2|BLOCKS|0|BLOCK|2|a|0|LINE|0|ENDSEC|0|EOF"), false, "should end with ENDBLK"},
  };
  for (const auto& c : cases) {
    Read r(c.text);
    // The last line is asked for only when there is one, since back() on an empty list is
    // undefined.
    EXPECT_EQ(r.ok, c.ok) << c.text << "\n" << (r.run.Lines().empty() ? "" : r.run.Lines().back());
    if (c.message) {
      EXPECT_TRUE(r.run.Contains(c.message)) << c.text;
    }
    // Each refusal must carry the general failure line too, whatever specific message it gave
    // before.
    if (!c.ok) {
      EXPECT_TRUE(r.run.Contains("fail to read the DXF file")) << c.text;
    } else if (c.text.find("ENTITIES") != std::string::npos) {
      ASSERT_NE(r.Lists(), nullptr) << c.text;
      EXPECT_GE(Read::Count(r.Lists()->paths), 1) << c.text;  // the good line is read
    }
  }
  // A layer beyond the table's 999 entries fails the read.
  std::string many;
  // Each LINE names a layer of its own, and M1 already holds an entry, so the table fills up
  // before the last one. The start point is left out and only the end's x is given.
  for (int i = 0; i < 1000; ++i) many += "0|LINE|8|L" + std::to_string(i) + "|11|1|";
  Read full(Entities(many.substr(0, many.size() - 1)));
  EXPECT_FALSE(full.ok);
  EXPECT_TRUE(full.run.Contains("maximum number of layer is 1000"));
}

// Runs `body` in a child process whose address space is held to 2 GB; answers its exit status (134 when
// an allocation beyond the limit aborted it).
int StatusUnder2GB(const std::function<bool()>& body) {
  // The limit has to sit in a child, because it would otherwise bind the rest of the test run. The
  // child works on a copy of the memory, so only its exit status comes back: changes to captured
  // variables and failed expectations inside `body` would be lost.
  const pid_t pid = fork();
  if (pid == 0) {
    // The cast comes before the shift, because 2 << 30 does not fit an int.
    const rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
    setrlimit(RLIMIT_AS, &limit);
    // _exit skips the exit handlers and buffered output inherited from the parent, which would
    // otherwise run or appear twice.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus its number, so an abort, signal 6, gives 134 and
  // cannot be mistaken for the 0 or 1 of `body`.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ten significant digits keep an angle such as 2147483647 exact. Unlike Line below, the result has
// no bar at its end, so it can be passed to Entities as it is.
std::string Arc(double r, double a0, double a1) {
  char b[200];
  std::snprintf(b, sizeof b, "0|ARC|8|M1|10|0|20|0|40|%.10g|50|%.10g|51|%.10g", r, a0, a1);
  return b;
}

// Answers the single point (-1, -1) when the read failed or left no lists for the layer, and an
// empty vector when there are lists but no path, so that callers can tell the two apart.
std::vector<CPoint> FirstPathPoints(const std::string& text, bool link) {
  Read r(Entities(text), 1, link);
  const LayerLists* l = r.ok ? r.Lists() : nullptr;
  if (!l) return {{-1, -1}};
  const PathElement* p = l->paths;
  return p ? Read::Pts(p->centre) : std::vector<CPoint>{};
}

TEST(DxfReader, AnglesOfManyTurnsDrawTheirRemainderInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
  // Each row pairs an arc of many turns with the plain arc of the same remainder: 5965232 times
  // 360 is 2147483520, which leaves 127. A sweep of exact whole turns must come out as a full
  // circle, unlike equal start and end angles, which drop the arc.
  const struct {
    double r, a0, a1;  // the hostile arc
    double b0, b1;     // the arc it is
  } cases[] = {
      {1000, 0, 2147483647, 0, 127},  // 2147483647 = 5965232 turns + 127 degrees
      {1000, 0, 1e9, 0, 280},
      {0, 0, 2147483647, 0, 127},
      {1000, -1e9, 10, 80, 10},  // -1e9 is 80 degrees
      {1000, 30, 30 + 360 * 1e6, 30, 390},  // whole turns: a whole circle
  };
  for (bool link : {false, true}) {
    for (const auto& c : cases) {
      const int status = StatusUnder2GB([&] {
        const std::vector<CPoint> got = FirstPathPoints(Arc(c.r, c.a0, c.a1), link);
        // Needed because two failed reads would give the same marker point and pass as equal.
        const bool read = got != std::vector<CPoint>{{-1, -1}};
        return read && got == FirstPathPoints(Arc(c.r, c.b0, c.b1), link);
      });
      EXPECT_EQ(status, 0) << c.a0 << " to " << c.a1 << (link ? " linked" : "");
    }
  }
}

// Ends with a bar so that several lines can be strung together; whoever passes the result to
// Entities cuts the last character off.
std::string Line(double x0, double y0, double x1, double y1) {
  char b[200];
  std::snprintf(b, sizeof b, "0|LINE|8|M1|10|%.10g|20|%.10g|11|%.10g|21|%.10g|", x0, y0, x1, y1);
  return b;
}

TEST(DxfLink, SquaresDShapesAndTheTriangleWithATail) {
  const double sq[4][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
  // Has to start sorted: next_permutation stops at the last order, so any other start would miss
  // some of the 24.
  std::vector<int> order{0, 1, 2, 3};
  int runs = 0;
  do {
    // Takes the masks 0, 5, 10 and 15: no edge reversed, edges 0 and 2, edges 1 and 3, all four.
    // Chaining must not depend on which end of a line was drawn first.
    for (int flips = 0; flips < 16; flips += 5) {
      std::string body;
      for (int i : order) {
        const bool f = flips >> i & 1;
        body += f ? Line(sq[i][2], sq[i][3], sq[i][0], sq[i][1]) : Line(sq[i][0], sq[i][1], sq[i][2], sq[i][3]);
      }
      Read r(Entities(body.substr(0, body.size() - 1)), 1000, true);
      ASSERT_TRUE(r.ok);
      ASSERT_EQ(Read::Count(r.Lists()->boundaries), 1);
      // Four corners and the first one repeated to close the outline.
      EXPECT_EQ(r.Lists()->boundaries->points.Count(), 5);
      EXPECT_EQ(r.Lists()->paths, nullptr);
      ++runs;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(runs, 24 * 4);

  // A gap of 0.00002 links with tolerance 0.0001 and stays open (four paths) with 0.
  const std::string gap = Line(0, 0, 10, 0) + Line(10.00002, 0, 10, 10) + Line(10, 10, 0, 10) + Line(0, 10, 0, 0);
  // The gap is 0.02 nm and the tolerance 0.1 nm. Both ends would round to the same database point,
  // so linking has to compare the coordinates before rounding, or the zero tolerance below would
  // close the square too.
  Read wide(Entities(gap.substr(0, gap.size() - 1)), 1000, true, 0.0001);
  EXPECT_EQ(Read::Count(wide.Lists()->boundaries), 1);
  Read tight(Entities(gap.substr(0, gap.size() - 1)), 1000, true, 0);
  EXPECT_EQ(tight.Lists()->boundaries, nullptr);
  // A chain that does not close is not joined into one long path; its four lines remain separate.
  EXPECT_EQ(Read::Count(tight.Lists()->paths), 4);

  // A D: a line and a half circle, points every 3 degrees on the curve.
  Read d(Entities(Line(0, -10, 0, 10) + "0|ARC|8|M1|10|0|20|0|40|10|50|270|51|90"), 1000, true);
  ASSERT_EQ(Read::Count(d.Lists()->boundaries), 1);
  // The half circle of 180 degrees has 60 steps and so 61 points. The line adds none, as its ends
  // are the arc's, and the repeated first point makes 62.
  EXPECT_EQ(d.Lists()->boundaries->points.Count(), 60 + 2);

  // A triangle with a tail: the tail is read first, so the chain from the corner takes the triangle.
  const std::string tri = Line(0, 0, 10, 0) + Line(10, 0, 0, 10) + Line(0, 10, 0, 0) + Line(0, 0, -5, -5);
  Read t(Entities(tri.substr(0, tri.size() - 1)), 1000, true);
  // One outline from three lines and one path for the tail make 2; without a closed triangle the
  // four lines would give a higher count.
  EXPECT_EQ(Read::Count(t.Lists()->boundaries) + Read::Count(t.Lists()->paths), 2);
}

TEST(DxfLink, GridAgreesWithScan) {
  // The engine's sequence is fixed, but the distributions may differ between standard libraries.
  // The test does not mind, since it compares two results for the same pool and no stored numbers.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 12);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  for (int round = 0; round < 60; ++round) {
    // Even rounds: ends on a coarse lattice; odd rounds: ends about one tolerance apart, across the grid's
    // cell borders, with negative coordinates too.
    const bool near = round % 2 == 1;
    // Far apart, ends either coincide or lie at least 100 from each other, so only exact meetings
    // link. Near ones fall between -3.3 and 3.3 at a tolerance of 0.5, where many candidates
    // compete and the choice among them must agree.
    auto at = [&] { return near ? (coord(rng) - 6) * 0.5 + jitter(rng) : coord(rng) * 100.0; };
    std::vector<DxfLinkElement> pool;
    for (int i = 0; i < 60; ++i) {
      DxfLinkElement e;
      e.sx = at(), e.sy = at(), e.ex = at(), e.ey = at();
      pool.push_back(e);
    }
    // The last argument switches to the plain scan, which serves as the reference. The grid may
    // only be faster: outlines and paths must match in content and in order.
    const DxfLinkResult a = LinkDxfElements(pool, 0.5, 3), b = LinkDxfElements(pool, 0.5, 3, true);
    EXPECT_EQ(a.outlines, b.outlines);
    ASSERT_EQ(a.paths.size(), b.paths.size());
    for (size_t i = 0; i < a.paths.size(); ++i)
      EXPECT_TRUE(std::ranges::equal(a.paths[i].Points(), b.paths[i].Points()));
  }
}

TEST(DxfPolylines, Kinds) {
  const std::string square = "0|VERTEX|10|0|20|0|0|VERTEX|10|1|20|0|0|VERTEX|10|1|20|1|0|VERTEX|10|0|20|1|0|SEQEND";
  Read closed(Entities("0|POLYLINE|8|M1|66|1|70|1|" + square));
  ASSERT_TRUE(closed.ok);
  EXPECT_EQ(closed.Lists()->boundaries->points.Count(), 5);
  Read wide(Entities("0|POLYLINE|8|M1|66|1|70|1|40|0.1|41|0.1|" + square));
  ASSERT_EQ(Read::Count(wide.Lists()->paths), 1);
  // 0.1 units are 100 nm. With a constant width the polyline is a path even though its closed flag
  // is set, and the centre line keeps the four vertices without repeating the first.
  EXPECT_EQ(wide.Lists()->paths->width, 100);
  EXPECT_EQ(wide.Lists()->paths->centre.Count(), 4);
  // Three vertices, first equals last: a path, not a polygon.
  Read three(Entities("0|POLYLINE|8|M1|66|1|0|VERTEX|10|0|20|0|0|VERTEX|10|1|20|0|0|VERTEX|10|0|20|0|0|SEQEND"));
  EXPECT_EQ(three.Lists()->boundaries, nullptr);
  // A bulge of 1 from (0, 0) to (10, 0): 60 points on the half circle before (10, 0).
  std::vector<DxfVertex> v(2);
  // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees. The vertices
  // are already in nanometres here, 10000 for 10 units, and 60 steps of 3 degrees plus the end
  // point give 61.
  v[0].bulge = 1, v[1].x = 10000;
  const std::vector<CPoint> arc = DxfBulgePoints(v, false, 3);
  ASSERT_EQ(arc.size(), 61u);
  EXPECT_EQ(arc.back(), (CPoint{10000, 0}));
  // LWPOLYLINE with flags 128 and bulges is open: a path.
  Read lw(Entities("0|LWPOLYLINE|8|M1|90|2|70|128|10|0|20|0|42|1|10|10|20|0"));
  ASSERT_TRUE(lw.ok);
  // Flag 128 does not contain the closing bit 1, so no segment leads back to the start.
  EXPECT_EQ(Read::Count(lw.Lists()->paths), 1);
  // Start width 2, end width 4, the last vertex carrying 2 over: a rectangle 2 units wide.
  Read varying(Entities("0|POLYLINE|8|M1|66|1|0|VERTEX|10|0|20|0|40|2|41|4|0|VERTEX|10|10|20|0|0|SEQEND"));
  // The outline lies 1000 nm to either side of the centre line, half of the start width of 2
  // units; the end width of 4 has no effect on it.
  ASSERT_NE(varying.Lists()->boundaries, nullptr);
  EXPECT_EQ(Read::Pts(varying.Lists()->boundaries->points),
            (std::vector<CPoint>{{0, -1000}, {10000, -1000}, {10000, 1000}, {0, 1000}, {0, -1000}}));
  // A multiline of a two-line style found ahead in OBJECTS: two paths one unit apart.
  Read ml(Pairs("0|SECTION|2|ENTITIES|0|MLINE|8|M1|2|TWO|40|1|70|1|72|2|73|2|11|0|21|0|11|10|21|0|" + Line(0, 5, 1, 5) +
                "0|ENDSEC|0|SECTION|2|OBJECTS|0|MLINESTYLE|2|TWO|71|2|49|0.5|49|-0.5|51|90|52|90|0|ENDSEC|0|EOF"));
  ASSERT_TRUE(ml.ok) << ml.run.Lines().back();
  // Two come from the MLINE, at offsets 0.5 and -0.5, and the third is the plain LINE after it.
  EXPECT_EQ(Read::Count(ml.Lists()->paths), 3);
}

class DxfWriterFile : public platform::testing::TempDirTest {};

// Checks the refusal first, then the exact bytes of the written file, then reads that file back
// and compares the cells. The byte checks fix the form; the round trip shows that the reader takes
// it for the same geometry.
TEST_F(DxfWriterFile, FormsAndRoundTrip) {
  Read src(Pairs("0|SECTION|2|BLOCKS|0|BLOCK|2|leaf|0|LWPOLYLINE|8|M1|70|1|10|1.5|20|-0.25|10|3|20|-0.25|10|3|20|2|"
                 "0|ENDBLK|0|ENDSEC|0|SECTION|2|ENTITIES|0|INSERT|2|leaf|10|1|20|2|41|2|42|-2|50|90|"
                 "0|INSERT|2|leaf|10|0|20|0|70|3|71|2|44|5|45|7|0|CIRCLE|8|M1|10|1|20|1|40|0.5|"
                 "0|POLYLINE|8|M1|66|1|40|0.2|41|0.2|0|VERTEX|10|0|20|0|0|VERTEX|10|4|20|0|0|SEQEND|"
                 "0|TEXT|8|M1|1|A|10|0|20|0|40|0.5|0|ENDSEC|0|EOF"));
  ASSERT_TRUE(src.ok) << src.run.Lines().back();
  TextElement* t = src.Lists()->texts;
  // Added to the model directly, so that one text element holds two lines; each must come out
  // under a group code 1 of its own.
  t->strings.push_back("second");
  // One DXF unit per micrometre matches the 1000 nm per unit that Read uses by default. With
  // another scale the coordinates read back would differ.
  src.run.Values().dxf_scale = 1.0;
  src.run.Values().dxf_top_cell = "nothing";
  const std::string path = TempPath("out.dxf");
  EXPECT_FALSE(WriteDxfFile(src.run, src.db, src.table, path));  // checked before the file is opened
  EXPECT_TRUE(src.run.Contains("nothing cell name does not exist in this project."));
  EXPECT_FALSE(platform::FileExists(path));
  src.run.Values().dxf_top_cell = "chip";
  ASSERT_TRUE(WriteDxfFile(src.run, src.db, src.table, path));
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  // The two leading blanks are part of the check: a search for one blank and 10 would also match
  // the wider form, so only this spelling pins the four columns of the vertex codes.
  EXPECT_NE(text.find("  10\n1.500000\n  20\n-0.250000\n"), std::string::npos);
  EXPECT_NE(text.find(" 40\n0.200000\n 41\n0.200000\n"), std::string::npos);
  // The mirrored instance is written as a positive x scale and a negative y scale, followed by its
  // angle.
  EXPECT_NE(text.find(" 41\n2.000000\n 42\n-2.000000\n 50\n90.000000\n"), std::string::npos);
  EXPECT_NE(text.find("  0\nCIRCLE\n  8\nM1\n"), std::string::npos);
  EXPECT_NE(text.find("  1\nA\n"), std::string::npos);
  EXPECT_NE(text.find("  1\nsecond\n"), std::string::npos);
  // The file ends right after EOF without a line end, which the pair reader accepts.
  EXPECT_EQ(text.substr(text.size() - 8), "\n  0\nEOF");
  EXPECT_NE(text.find("$EXTMIN\n 10\n"), std::string::npos);

  Read back(text);
  ASSERT_TRUE(back.ok) << back.run.Lines().back();
  for (const char* name : {"leaf", "chip"}) {
    const CellRecord* a = src.Cell(name);
    const CellRecord* b = back.Cell(name);
    ASSERT_TRUE(a && b) << name;
    EXPECT_EQ(a->box, b->box) << name;
    const LayerLists* la = a->Lists(0);
    const LayerLists* lb = b->Lists(0);
    ASSERT_TRUE(la && lb);
    EXPECT_EQ(Read::Count(la->boundaries), Read::Count(lb->boundaries));
    // "chip" has no boundaries, so its list heads are null; the counts compared before make sure
    // that both sides agree on that.
    if (la->boundaries && lb->boundaries) {
      EXPECT_EQ(Read::Pts(la->boundaries->points), Read::Pts(lb->boundaries->points));
    }
    EXPECT_EQ(Read::Count(la->circles), Read::Count(lb->circles));
  }
  const CellRecord* chip = back.Cell("chip");
  EXPECT_EQ(chip->instances->transform, src.Cell("chip")->instances->transform);
  EXPECT_EQ(chip->arrays->column_step, src.Cell("chip")->arrays->column_step);
  EXPECT_EQ(chip->arrays->row_step, src.Cell("chip")->arrays->row_step);
  EXPECT_EQ(Read::Pts(back.Lists()->paths->centre), Read::Pts(src.Lists()->paths->centre));
  // A width of 0.2 units at 1000 nm per unit.
  EXPECT_EQ(back.Lists()->paths->width, 200);
}

TEST_F(DxfWriterFile, PathEndsAreWrittenAsKlayoutReadsThem) {
  // Only gives the test a database with the cell "chip" and a layer table; the paths under test
  // are built by hand below.
  Read src(Entities("0|LINE|8|M1|10|0|20|0|11|1|21|0"));
  ASSERT_TRUE(src.ok);
  const CPoint line[2] = {{0, 0}, {1000, 0}};
  CellRecord* chip = src.Cell("chip");
  // Type 1 has round ends, type 2 extends by half the width and type 4 by the two explicit
  // lengths. With a width of 200, type 2 starts at -100; type 4 runs from -50 to 1000 + 70 = 1070.
  for (int type : {1, 2, 4}) {
    PathElement* p = src.db.MakePath(type, 50, 70, 200, line, 2, nullptr, -1, nullptr);
    ASSERT_NE(p, nullptr);
    src.db.AddPath(chip, p, 0);
  }
  // At this scale the written numbers equal the database coordinates, so the searches below can
  // use them directly.
  src.run.Values().dxf_scale = 1000.0;  // DXF units are nanometres
  src.run.Values().dxf_top_cell = "chip";
  ASSERT_TRUE(WriteDxfFile(src.run, src.db, src.table, TempPath("ends.dxf")));
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(TempPath("ends.dxf"), &text));
  EXPECT_NE(text.find(" 10\n-100.000000\n 20\n0.000000\n"), std::string::npos);  // half-width ends
  EXPECT_NE(text.find(" 10\n-50.000000\n"), std::string::npos);                   // explicit ends
  EXPECT_NE(text.find(" 10\n1070.000000\n"), std::string::npos);
  EXPECT_NE(text.find(" 70\n1\n"), std::string::npos);  // the round-ended path as its closed outline
}

TEST(ReaderFuzz, DxfReader) {
  // Sound drawings that together reach blocks, linking, arrays, bulges, splines, ellipses and
  // multilines, so that changed copies get past the section checks. The fuzz target takes its link
  // and polyline options from the input's length, so a change of length also changes the options.
  std::vector<std::string> seeds{
      Pairs("0|SECTION|2|HEADER|9|$ACADVER|1|AC1009|0|ENDSEC|0|SECTION|2|BLOCKS|0|BLOCK|2|b|0|CIRCLE|8|M1|10|0|20|0|"
            "40|1|0|ENDBLK|0|ENDSEC|0|SECTION|2|ENTITIES|" + Line(0, 0, 1, 0) + Line(1, 0, 0, 1) + Line(0, 1, 0, 0) +
            "0|ARC|8|M1|10|0|20|0|40|1|50|0|51|90|0|INSERT|2|b|10|1|20|1|70|2|71|2|44|3|45|3|"
            "0|POLYLINE|8|M1|66|1|0|VERTEX|10|0|20|0|42|0.5|0|VERTEX|10|4|20|0|40|1|41|2|0|SEQEND|"
            "0|LWPOLYLINE|8|M1|10|0|20|0|10|1|20|1|10|2|20|0|0|SPLINE|8|M1|73|4|10|0|20|0|10|1|20|1|10|2|20|0|10|3|20|1|"
            "0|ELLIPSE|8|M1|10|0|20|0|11|2|21|0|40|0.5|0|MTEXT|8|M1|1|x\\Py|10|0|20|0|0|ENDSEC|0|EOF"),
      Pairs("0|SECTION|2|ENTITIES|0|MLINE|8|M1|2|S|72|2|73|2|11|0|21|0|11|5|21|5|0|SOLID|8|M1|10|0|20|0|11|1|21|0|"
            "12|0|22|1|13|1|23|1|0|ENDSEC|0|SECTION|2|OBJECTS|0|MLINESTYLE|2|S|71|2|49|1|49|-1|0|ENDSEC|0|EOF"),
      // Angles of millions of turns, also at radius 0.
      Entities(Arc(1, 0, 2147483647) + "|" + Arc(0, -1e9, 1e9))};
  // The count is the three seeds plus 3000 further runs; a new seed changes the expected number.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(dxf_reader_fuzz::FuzzOne, seeds, 3000), 3003);
}

}  // namespace
}  // namespace converter
