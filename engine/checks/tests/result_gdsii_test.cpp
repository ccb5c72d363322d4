// RESULT.GDS per check mode and CELL-ERROR-REP against hand-written record dumps (result_dump's lines
// without their offsets, the records of one element joined), the list's bad lines and missing files, a
// structure name used twice, the padding, and KLayout's reading of each library (skipped without it).

#include "engine/checks/result_gdsii.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/checks/output_cells.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/tests/result_fixture.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/process.h"

namespace engine {
namespace {

using testing::FileBytes;
using testing::Placement;
using testing::WriteHistoryFixture;

// Only the area check of the mode test needs this program; the record comparisons run without it.
constexpr char kKlayout[] = "/usr/bin/klayout";

using Shape = std::vector<int32_t>;  // 2k coordinates

// A test picks the mode, writes the output cell list and the OUTPUT files of the top cell or the
// sub-cell, calls Write, and compares Dump of the library with hand-written text. The inputs lie
// in work folders on disk, so they stay in force from one Write to the next until a test replaces
// or removes them.
class ResultGdsiiTest : public testing::ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    LinkCells({top_, sub_});
    sub_->hcell = 1;
  }
  // The write fault hook outlives a test object, so it is cleared here as well: a test that stops
  // early would otherwise leave later writes failing.
  void TearDown() override {
    platform::SetWriteFaultHook({});
    ResultTest::TearDown();
  }
  // The mode is held in both the run settings and the rule settings, and the two are kept equal
  // here. As the case table names them, modes 0 to 3 are flat, cell, hierarchical and comp, and
  // rep 0, 1 and 2 are ONCE, HIER and ALL.
  void Mode(int mode, int rep) {
    Run().settings.check_mode = mode;
    CurrentRuleSettings().CheckMode = uint8_t(mode);
    CurrentRuleSettings().CellErrorRep = uint8_t(rep);
  }
  void List(const std::string& text) { testing::WriteBytes(WorkOutFilePath(kOutputCellListName), text); }
  // An OUTPUT file in the top cell's folder (cell null) or the cell's.
  void Output(const char* cell, const char* name, int layer, const std::vector<Shape>& shapes) {
    std::string saved;
    // The cell's work folder is made current only while its file is written; restoring the saved
    // one lets the next call with a null cell reach the top cell's folder again.
    if (cell) {
      EnterCellWorkDir(cell, &saved);
      ASSERT_TRUE(platform::CreateFolders(CurrentWorkDir()));
    }
    ASSERT_TRUE(OpenOutputLayerFile(name, layer));
    for (const Shape& s : shapes) ASSERT_TRUE(WriteOutputShape(int(s.size() / 2), s.data()));
    ASSERT_TRUE(CloseOutputLayerFile());
    if (cell) RestoreWorkDir(saved);
  }
  std::string GdsPath() const { return ReportDirFilePath("RESULT.GDS"); }
  // Writes the library and commits it with the other result files.
  bool Write() {
    Open();
    // Kept apart from the return expression so that Finish also runs when the library was refused;
    // joined by && it would be skipped.
    const bool written = WriteResultGdsii();
    const bool finished = Finish();
    return written && finished;
  }
  // result_dump's lines without the offsets: the header records and the dates dropped, one line per
  // structure start and per element.
  std::string Dump(const std::string& path, std::string* raw = nullptr) {
    // The dump runs as its own process, and its exit code is part of the check: a library without
    // ENDLIB, with non-zero padding or with a length off the block fails here, with the tool's
    // output as the message.
    platform::StartOptions o;
    o.output_file = TempPath("dump.txt");
    EXPECT_EQ(platform::RunProcess(std::string(SUITE_BUILD_DIR) + "/tests/result_dump", {"gds", path}, o), 0)
        << FileBytes(TempPath("dump.txt"));
    const std::string text = FileBytes(TempPath("dump.txt"));
    // Taken before the filtering, for a test that needs the offsets, the dates and the padding
    // line.
    if (raw) *raw = text;
    std::istringstream in(text);
    std::string out, element;
    for (std::string line; std::getline(in, line);) {
      const size_t space = line.find(' ');
      // Cutting the first word drops the offset: '186 BOUNDARY 4' becomes 'BOUNDARY 4'. The
      // padding line has no offset in front, so its name would come out as a number; it is
      // recognised by the start of the whole line instead.
      std::string record = line.substr(space + 1);
      const std::string name = record.substr(0, record.find(' '));
      if (name == "HEADER" || name == "BGNLIB" || name == "LIBNAME" || name == "UNITS" || name == "ENDLIB" ||
          name == "ENDSTR" || line.rfind("PADDING", 0) == 0)
        continue;
      if (name == "BGNSTR") continue;
      if (name == "STRNAME") {
        out += record + "\n";
      } else if (name == "ENDEL") {
        // ENDEL closes the element, so its records go out as one indented line and the buffer
        // starts empty for the next one.
        out += "  " + element + "\n";
        element.clear();
      } else {
        element += (element.empty() ? "" : " | ") + record;
      }
    }
    return out;
  }
};

// Four points become a BOUNDARY whose XY repeats the first point: 5 points of 8 bytes and the
// 4-byte header make 44. The two points of the edge become a PATH of width 0 with an XY of 16 + 4
// = 20 bytes.
const Shape kTopBox = {0, 0, 100, 0, 100, 100, 0, 100};
const Shape kTopEdge = {0, 0, 50, 0};
const Shape kSubBox = {0, 0, 10, 0, 10, 10, 0, 10};

const char kTopStructure[] =
    "STRNAME 10 'ERR10' (6 bytes)\n"
    "  BOUNDARY 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | XY 44 0,0 100,0 100,100 0,100 0,0\n"
    "  PATH 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | PATHTYPE 6 0 | WIDTH 8 0 | XY 20 0,0 50,0\n";
const char kSubCellStructure[] =
    "STRNAME 12 'SUB_CELL' (8 bytes)\n"
    "  BOUNDARY 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | XY 44 0,0 10,0 10,10 0,10 0,0\n";
const char kOutputReference[] = "  SREF 4 | SNAME 10 'ERR10' (6 bytes) | STRANS 6 0x0000 | XY 12 0,0\n";
// The one reference that ONCE keeps: the first placement in the history. HIER adds the others
// after it.
const char kFirstPlacement[] = "  SREF 4 | SNAME 12 'SUB_CELL' (8 bytes) | STRANS 6 0x0000 | XY 12 1000,0\n";
// Magnification 2; a mirrored placement at 90 degrees with magnification 1 (no MAG).
const char kOtherPlacements[] =
    "  SREF 4 | SNAME 12 'SUB_CELL' (8 bytes) | STRANS 6 0x0000 | MAG 12 2 [41 20 00 00 00 00 00 00] | XY 12 0,3000\n"
    "  SREF 4 | SNAME 12 'SUB_CELL' (8 bytes) | STRANS 6 0x8000 | ANGLE 12 90 [42 5A 00 00 00 00 00 00] | XY 12 "
    "-500,-500\n";
// The sub-cell's box at every placement, in the output structure (ALL).
const char kSubCopies[] =
    "  BOUNDARY 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | XY 44 1000,0 1010,0 1010,10 1000,10 1000,0\n"
    "  BOUNDARY 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | XY 44 0,3000 20,3000 20,3020 0,3020 0,3000\n"
    "  BOUNDARY 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | XY 44 -500,-500 -500,-490 -490,-490 -490,-500 -500,-500\n";

struct ModeCase {
  const char* name;
  int mode, rep;
  std::string dump;
  double area;  // of layer 10, flattened from PRIMARY, in database units squared
};

// The top box covers 100 x 100 = 10000 and the zero-width path adds nothing. The sub-cell's box
// covers 100, or 400 where it is placed at magnification 2, so its three placements give 600 and
// the hierarchical modes 10600. The cell modes hold none of the top cell's own shapes.
std::vector<ModeCase> ModeCases() {
  const std::string primary = "STRNAME 12 'PRIMARY' (8 bytes)\n";
  const std::string flat = primary + kOutputReference + kTopStructure;
  return {
      {"flat", 0, 2, flat, 10000},
      {"comp", 3, 2, flat, 10000},
      {"cell_once", 1, 0, primary + kFirstPlacement + kSubCellStructure, 100},
      {"cell_hier", 1, 1, primary + kFirstPlacement + kOtherPlacements + kSubCellStructure, 100 + 400 + 100},
      {"cell_all", 1, 2, primary + kOutputReference + "STRNAME 10 'ERR10' (6 bytes)\n" + kSubCopies, 600},
      {"hier_once", 2, 0, primary + kOutputReference + kFirstPlacement + kTopStructure + kSubCellStructure, 10100},
      {"hier_hier", 2, 1,
       primary + kOutputReference + kFirstPlacement + kOtherPlacements + kTopStructure + kSubCellStructure, 10600},
      {"hier_all", 2, 2, primary + kOutputReference + kTopStructure + kSubCopies, 10600},
  };
}

// KLayout's flattened area of layer 10/0 of each library, "name area" a line.
constexpr char kKlayoutAreas[] = R"(
import pya
out = open(outp, "w")
for item in files.split(","):
    name, path = item.split("=")
    layout = pya.Layout()
    layout.read(path)
    top = layout.top_cell()
    li = layout.find_layer(10, 0)
    area = 0 if li is None else pya.Region(top.begin_shapes_rec(li)).area()
    out.write("%s %s %d %d\n" % (name, top.name, area, layout.cells()))
out.close()
)";

// The eight modes share one set of input files; only the settings change between the writes, so a
// difference between two libraries comes from the mode alone.
TEST_F(ResultGdsiiTest, EachModeWritesItsStructures) {
  List("OUTPUT_ERR10 ERR 10 0\n");
  Output(nullptr, "ERR", 10, {kTopBox, kTopEdge});
  Output("SUB", "ERR", 10, {kSubBox});
  // The last placement mirrors about the x axis, then turns by 90 degrees: corner (10,0) stays put
  // in the mirror, turns to (0,10) and lands at (-500,-490), the second point of that copy in the
  // ALL dump.
  WriteHistoryFixture(sub_, {Placement(1000, 0), Placement(0, 3000, 0, 1, 2), Placement(-500, -500, 90, -1)});
  std::string files;
  for (const ModeCase& c : ModeCases()) {
    SCOPED_TRACE(c.name);
    Mode(c.mode, c.rep);
    ASSERT_TRUE(Write());
    EXPECT_EQ(Dump(GdsPath()), c.dump);
    // The next mode writes over RESULT.GDS, so each library is copied aside for the single KLayout
    // run after the loop.
    const std::string kept = TempPath(std::string(c.name) + ".gds");
    ASSERT_TRUE(platform::CopyFile(GdsPath(), kept, true));
    // The script splits this text on commas and equals signs, so neither may occur in a case name
    // or a temporary path.
    files += (files.empty() ? "" : ",") + std::string(c.name) + "=" + kept;
  }
  EXPECT_FALSE(Run().failed);
  if (!platform::FileExists(kKlayout)) GTEST_SKIP() << "klayout is not installed";
  WriteTempFile("areas.py", kKlayoutAreas);
  platform::StartOptions o;
  o.output_file = TempPath("klayout.txt");
  ASSERT_EQ(platform::RunProcess(kKlayout, {"-b", "-r", TempPath("areas.py"), "-rd", "files=" + files, "-rd",
                                            "outp=" + TempPath("areas.txt")},
                                 o),
            0)
      << FileBytes(TempPath("klayout.txt"));
  std::map<std::string, std::string> read;
  std::istringstream in(FileBytes(TempPath("areas.txt")));
  // getline takes the rest of the line with the space after the name, which is why the expected
  // text below starts with a space.
  for (std::string name, rest; in >> name && std::getline(in, rest);) read[name] = rest;
  for (const ModeCase& c : ModeCases()) {
    // Two cells are PRIMARY with either the output structure or SUB_CELL. Only the hierarchical
    // mode with ONCE or HIER has both beside PRIMARY, which makes three.
    const int cells = c.mode == 0 || c.mode == 3 ? 2 : c.rep == 2 ? 2 : c.mode == 1 ? 2 : 3;
    EXPECT_EQ(read[c.name], " PRIMARY " + std::to_string(int64_t(c.area)) + " " + std::to_string(cells)) << c.name;
  }
}

TEST_F(ResultGdsiiTest, TheHeaderAndThePaddingAreExact) {
  Mode(0, 2);
  // 194 bytes around the shapes; 66 boundaries and 17 paths make 6000 bytes, 43 and 13 make 4096.
  struct Case {
    // A box takes 4 + 8 + 6 + 6 + 44 + 4 = 72 bytes with its ENDEL and an edge 62. So 66 x 72 + 17
    // x 62 + 194 = 6000, and 43 x 72 + 13 x 62 + 194 = 4096. The 194 is the 186 bytes before the
    // first BOUNDARY plus ENDSTR and ENDLIB.
    int boxes, edges;
    // The size is the end rounded up to a multiple of 2048: 6000 gains 144 bytes, while 4096 is
    // already full and must gain none, not another block.
    uint64_t end, size;
  } cases[] = {{66, 17, 6000, 6144}, {43, 13, 4096, 4096}};
  List("OUTPUT_ERR10 ERR 10 0\n");
  for (const Case& c : cases) {
    std::vector<Shape> shapes(size_t(c.boxes), kTopBox);
    shapes.insert(shapes.end(), size_t(c.edges), kTopEdge);
    Output(nullptr, "ERR", 10, shapes);
    ASSERT_TRUE(Write());
    std::string raw;
    Dump(GdsPath(), &raw);
    EXPECT_EQ(FileBytes(GdsPath()).size(), c.size);
    EXPECT_NE(raw.find("PADDING " + std::to_string(c.size - c.end) + " TO " + std::to_string(c.size) + " BYTES\n"),
              std::string::npos)
        << raw.substr(raw.size() - 200);
    // Everything before the first shape's data is compared with offsets and dates, so the run's
    // date must be the same each time the test runs. The shapes come later, so both cases share
    // this text.
    EXPECT_EQ(raw.substr(0, raw.find("190 PLEX")),
              "0 HEADER 6 600\n"
              "6 BGNLIB 28 26 7 8 12 34 56 26 7 8 12 34 56\n"
              "34 LIBNAME 14 'RESULT.GDS' (10 bytes)\n"
              "48 UNITS 20 0.001 [3E 41 89 37 4B C6 A7 F0] 1e-09 [39 44 B8 2F A0 9B 5A 54]\n"
              "68 BGNSTR 28 26 7 8 12 34 56 26 7 8 12 34 56\n"
              "96 STRNAME 12 'PRIMARY' (8 bytes)\n"
              "108 SREF 4\n"
              "112 SNAME 10 'ERR10' (6 bytes)\n"
              "122 STRANS 6 0x0000\n"
              "128 XY 12 0,0\n"
              "140 ENDEL 4\n"
              "144 ENDSTR 4\n"
              "148 BGNSTR 28 26 7 8 12 34 56 26 7 8 12 34 56\n"
              "176 STRNAME 10 'ERR10' (6 bytes)\n"
              "186 BOUNDARY 4\n");
  }
}

TEST_F(ResultGdsiiTest, ListLinesAndMissingFiles) {
  Output(nullptr, "ERR", 10, {kTopBox});
  struct Case {
    const char* name;
    // Null and empty differ: null removes the list and expects no library, while an empty list
    // still gives a library.
    const char* list;  // null: no list at all
    std::string dump;
    const char* warning;
  } cases[] = {
      // No list: no library. An empty list (a deck without OUTPUT): PRIMARY alone.
      {"no list", nullptr, "", nullptr},
      {"empty list", "", "STRNAME 12 'PRIMARY' (8 bytes)\n", nullptr},
      // A line that does not read is skipped with a warning naming it; the others stay.
      {"bad line", "OUTPUT_X1 X ten 0\nOUTPUT_ERR10 ERR 10 0\n",
       std::string("STRNAME 12 'PRIMARY' (8 bytes)\n") + kOutputReference +
           "STRNAME 10 'ERR10' (6 bytes)\n"
           "  BOUNDARY 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | XY 44 0,0 100,0 100,100 0,100 0,0\n",
       "WARNING> THE OUTPUT CELL LIST LINE 'OUTPUT_X1 X ten 0' DOES NOT READ AS 'FILE CELL LAYER DATATYPE'; IT IS "
       "SKIPPED ...\n"},
      // A list line whose OUTPUT file is missing gives an empty structure.
      {"missing file", "OUTPUT_NONE7 NONE 7 0\n",
       "STRNAME 12 'PRIMARY' (8 bytes)\n  SREF 4 | SNAME 10 'NONE7' (6 bytes) | STRANS 6 0x0000 | XY 12 0,0\n"
       "STRNAME 10 'NONE7' (6 bytes)\n",
       nullptr},
  };
  Mode(0, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    echoed_.clear();
    // The echo and the old library are cleared so that the warning and the file found below can
    // come only from this case's Write.
    std::remove(GdsPath().c_str());
    if (c.list) List(c.list);
    else std::remove(WorkOutFilePath(kOutputCellListName).c_str());
    ASSERT_TRUE(Write());
    EXPECT_EQ(platform::FileExists(GdsPath()), c.list != nullptr);
    if (c.list) {
      EXPECT_EQ(Dump(GdsPath()), c.dump);
    }
    if (c.warning) {
      EXPECT_NE(Echoed().find(c.warning), std::string::npos) << Echoed();
    } else {
      // A case without a warning of its own must echo none at all, so a missing OUTPUT file passes
      // silently.
      EXPECT_EQ(Echoed().find("WARNING>"), std::string::npos) << Echoed();
    }
  }
  // HIER with a cell whose history does not open: no references and no copies of it.
  Output("SUB", "ERR", 10, {kSubBox});
  List("OUTPUT_ERR10 ERR 10 0\n");
  // The top cell's OUTPUT file from the start of the test is still there, so its box must appear
  // under both settings while nothing of the sub-cell does. A history that is absent is no
  // failure; one cut short is, as the refusal test shows.
  for (int rep : {1, 2}) {
    Mode(2, rep);
    std::remove(HistoryFilePath(sub_).c_str());
    ASSERT_TRUE(Write());
    EXPECT_EQ(Dump(GdsPath()), std::string("STRNAME 12 'PRIMARY' (8 bytes)\n") + kOutputReference +
                                   "STRNAME 10 'ERR10' (6 bytes)\n"
                                   "  BOUNDARY 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | XY 44 0,0 100,0 100,100 "
                                   "0,100 0,0\n")
        << rep;
  }
  EXPECT_FALSE(Run().failed);
}

// An OUTPUT file many times the reader's block: every shape arrives in order, a shape of another vertex
// count (skipped) among them, wherever the blocks end.
TEST_F(ResultGdsiiTest, LargeOutputFilesArriveWhole) {
  Mode(0, 2);
  List("OUTPUT_ERR10 ERR 10 0\n");
  std::vector<Shape> shapes;
  for (int32_t i = 0; i < 30000; ++i) {
    const int32_t x = i * 10;
    // This test must come before the one for multiples of three: 999 is divisible by 3 and would
    // otherwise become an edge, which breaks the count of 30 skipped shapes.
    if (i % 1000 == 999)
      shapes.push_back({x, 0, x + 5, 0, x, 5});  // three vertices: not written
    else if (i % 3 == 0)
      shapes.push_back({x, 0, x + 5, 0});
    else
      shapes.push_back({x, 0, x + 5, 0, x + 5, 5, x, 5});
  }
  // Written by hand: the OUTPUT writer takes no three-vertex shape, older files may hold one.
  std::string bytes;
  const auto i32 = [&bytes](int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
  // The layout is a 32-bit shape count, then for each shape its vertex count and its x,y values.
  // The count includes the three-vertex shapes, since the reader has to step over them.
  i32(int32_t(shapes.size()));
  for (const Shape& shape : shapes) {
    i32(int32_t(shape.size() / 2));
    for (int32_t v : shape) i32(v);
  }
  testing::WriteBytes(WorkOutFilePath("OUTPUT_ERR10"), bytes);
  // Guards the test's own premise: the file has 919924 bytes, above the 786432 asked for here.
  // With fewer or smaller shapes it might no longer span several blocks.
  ASSERT_GT(bytes.size(), size_t(3) << 18);
  ASSERT_TRUE(Write());
  const std::string dump = Dump(GdsPath());
  std::istringstream in(dump);
  std::vector<std::string> elements;
  // The two leading spaces mark element lines; the filter passes over the structure names and the
  // SREF.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  BOUNDARY", 0) == 0 || line.rfind("  PATH", 0) == 0) elements.push_back(line);
  ASSERT_EQ(elements.size(), 30000u - 30u);
  EXPECT_EQ(elements[0], "  PATH 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | PATHTYPE 6 0 | WIDTH 8 0 | XY 20 0,0 5,0");
  // The last shape is i = 29998 (29999 has three vertices).
  EXPECT_EQ(elements.back(),
            "  BOUNDARY 4 | PLEX 8 0 | LAYER 6 10 | DATATYPE 6 0 | XY 44 299980,0 299985,0 299985,5 299980,5 "
            "299980,0");
}

// Each refusal fails the run and leaves the previous RESULT.GDS byte for byte.
TEST_F(ResultGdsiiTest, RefusalsKeepThePreviousLibrary) {
  // Cell mode with HIER makes the library depend on both the sub-cell's history and its OUTPUT
  // file, so damage to either one must be noticed.
  Mode(1, 1);
  List("OUTPUT_ERR10 ERR 10 0\n");
  Output("SUB", "ERR", 10, {kSubBox});
  WriteHistoryFixture(sub_, {Placement(1000, 0)});
  ASSERT_TRUE(Write());
  // The good library is the reference for every case, and the good history is the text that one
  // case cuts short by a byte.
  const std::string previous = FileBytes(GdsPath());
  const std::string history = FileBytes(HistoryFilePath(sub_));
  // The sub-cell's OUTPUT file replaced by an edit of its bytes.
  const auto edit_output = [](const std::function<std::string(std::string)>& edit) {
    std::string saved;
    EnterCellWorkDir("SUB", &saved);
    const std::string path = WorkOutFilePath("OUTPUT_ERR10");
    testing::WriteBytes(path, edit(FileBytes(path)));
    RestoreWorkDir(saved);
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message;
  } cases[] = {
      {"name used twice by two lines", [this] { List("OUTPUT_ERR10 ERR 10 0\nOUTPUT_ERR10 ERR 10 0\n"); },
       "ERROR> THE GDSII STRUCTURE NAME 'ERR10' IS USED TWICE ...\n"},
      {"an output named as a cell structure", [this] { List("OUTPUT_ERR10 ERR 10 0\nOUTPUT_SUB_CELL SUB 1 0\n"); },
       "ERROR> THE GDSII STRUCTURE NAME 'SUB_CELL' IS USED TWICE ...\n"},
      {"a history cut short",
       [&] { testing::WriteBytes(HistoryFilePath(sub_), history.substr(0, history.size() - 1)); },
       "ERROR> CANNOT READ THE PLACEMENT HISTORY OF 'SUB' ...\n"},
      {"an OUTPUT file cut short", [&] { edit_output([](std::string b) { return b.substr(0, b.size() - 4); }); },
       "ERROR> CANNOT READ THE 'OUTPUT_ERR10' OUTPUT FILE ...\n"},
      {"an OUTPUT file with bytes after its last shape",
       [&] { edit_output([](std::string b) { return b + std::string(4, '\0'); }); },
       "ERROR> CANNOT READ THE 'OUTPUT_ERR10' OUTPUT FILE ...\n"},
      {"an OUTPUT count past its shapes", [&] {
         // The first byte is the low byte of the shape count. The file holds one shape, so 2
         // announces a second one that the data does not contain.
         edit_output([](std::string b) {
           b[0] = 2;
           return b;
         });
       },
       "ERROR> CANNOT READ THE 'OUTPUT_ERR10' OUTPUT FILE ...\n"},
      {"a full disk", [] { platform::SetWriteFaultHook([](uint64_t, size_t size) { return size / 2; }); },
       "ERROR> CANNOT WRITE THE 'RESULT.GDS' FILE ...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    echoed_.clear();
    // The case before has set this flag, so without the reset the check below would pass on a
    // stale failure. The good inputs are then written anew to undo that case's damage.
    Run().failed = false;
    List("OUTPUT_ERR10 ERR 10 0\n");
    WriteHistoryFixture(sub_, {Placement(1000, 0)});
    Output("SUB", "ERR", 10, {kSubBox});
    Open();
    // The damage comes last, after the inputs are whole and the result files open, so only
    // WriteResultGdsii can meet it, the disk fault included.
    c.arrange();
    EXPECT_FALSE(WriteResultGdsii());
    // Cleared at once, so the fault touches none of the steps that follow.
    platform::SetWriteFaultHook({});
    EXPECT_TRUE(Run().failed);
    EXPECT_NE(Echoed().find(c.message), std::string::npos) << Echoed();
    // The pending files are discarded where Write would call Finish, so nothing is committed and
    // the earlier library must still be in place unchanged.
    DiscardVerificationFiles();
    EXPECT_EQ(FileBytes(GdsPath()), previous);
  }
}

}  // namespace
}  // namespace engine
