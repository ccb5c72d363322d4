// The CIF reader and writer: the commands, the flavours, call order, hostile input, the round trip and
// the reader's fuzz entry point over mutated fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/cif/cif_reader.h"
#include "converter/cif/cif_writer.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/testing/fuzz_driver.h"
#include "platform/base/testing/test_fixture.h"

namespace cif_reader_fuzz {
// Defined in cif_reader_fuzz.cpp and declared here by hand, so name, namespace and signature have
// to match it.
int FuzzOne(const uint8_t* data, size_t size);
}

namespace converter {
namespace {

// Reads the text while it is constructed and keeps the log, database and table, so a test can look
// at all of them afterwards. A failed read shows in ok and does not stop the test by itself.
struct Read {
  CRecordingRunContext run;
  CCellDatabase db;
  CLayerTable table;
  bool ok = false;
  explicit Read(const std::string& text, bool standard = true) {
    run.Values().standard_cif = standard;
    // Four segments put circle points on the axes, where their coordinates are exact.
    run.Values().circle_segments = 4;
    db.SetProject(CCellDatabase::NewLibraryRecord("t.prj", 0));
    // The first entry, so CMF is layer 0, which FirstBoundary takes by default.
    table.SetLayerEntry("metal1", "CMF", 1, "M1", true);
    ok = ReadCifText(run, db, table, text, "t.cif");
  }
  CellRecord* Cell(const std::string& name) { return db.FindCell(name); }
  // Gives the boundary at the head of the list, which is the one added last, or an empty vector
  // when the layer has none. The cell itself must exist, as its pointer is used unchecked.
  std::vector<CPoint> FirstBoundary(const std::string& name, int layer = 0) {
    const LayerLists* l = Cell(name)->Lists(layer);
    if (!l || !l->boundaries) return {};
    return {l->boundaries->points.begin(), l->boundaries->points.end()};
  }
};

TEST(CifReader, ScalesByFlavourAndDs) {
  // 10 units at 10 per unit are 100, and the reader closes the three given points with a fourth.
  const std::vector<CPoint> want{{0, 0}, {100, 0}, {100, 100}, {0, 0}};
  Read a("DS 1 1 1; 9 A; L CMF; P 0 0 10 0 10 10; DF; End;");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.FirstBoundary("A"), want);
  // The other flavour multiplies by 100, so the same 10 units become 1000.
  Read b("DS 1 1 1; 9 A; L CMF; P 0 0 10 0 10 10; DF; End;", false);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.FirstBoundary("A")[1], (CPoint{1000, 0}));
  // The scale 2/1 doubles the result: 10 * 2 / 1 * 10 = 200. The short E has to end the file as
  // End does.
  Read c("DS 1 2 1; 9 A; L CMF; P 0 0 10 0 10 10; DF; E", true);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.FirstBoundary("A")[1], (CPoint{200, 0}));
  Read magic("DS 1 50 2; 9 A; L CMF; P 0 0 1 0 1 1; DF; End;");  // 250 nm units
  ASSERT_TRUE(magic.ok);
  EXPECT_EQ(magic.FirstBoundary("A")[1], (CPoint{250, 0}));
}

// A free layout editor's header: comments with parentheses inside them (its style and version lines),
// then its DS form with a scale and no blank after the command.
TEST(CifReader, NestedCommentsBeforeAPeersDsLine) {
  // The first comment holds the letters DS and a semicolon, neither of which may count as a
  // command. A reader that ended the comment at its first closing parenthesis would trip over the
  // rest.
  Read r("( @@tool : a free editor (v8.3); DS notes );\n( @@style : lambda=1.0(gen) );\n( @@scale : 1 1 );\n"
         "DS1 50 2;\n9 A;\nL CMF;\nB 4 4 2 2;\nDF;\nE\n");
  ASSERT_TRUE(r.ok) << (r.run.Lines().empty() ? "" : r.run.Lines().back());
  EXPECT_EQ(r.FirstBoundary("A").size(), 5u);
  EXPECT_FALSE(r.run.Contains("[Warning]"));
}

TEST(CifReader, CallsComposeInWrittenOrder) {
  // The first two calls differ only in order: shifting by 100 and then turning gives (0, 100),
  // while turning first leaves the shift at (100, 0). MX comes back as a reflection plus 180
  // degrees. The last call uses commas and leaves out blanks.
  Read r("DS 5; 9 LEAF; DF; DS 1; 9 TOP; C 5 T 10 0 R 0 1; C 5 R 0 1 T 10 0; C 5 MX; C5 R0,1 T10000,0; DF; End;");
  ASSERT_TRUE(r.ok) << r.run.Lines().back();
  std::vector<CTransform> got;
  for (auto* in = r.Cell("TOP")->instances; in; in = in->next) got.push_back(in->transform);
  ASSERT_EQ(got.size(), 4u);  // newest first
  EXPECT_EQ(got[3].angle, 90);
  EXPECT_EQ(got[3].x, 0);
  EXPECT_EQ(got[3].y, 100);
  EXPECT_EQ(got[2].x, 100);
  EXPECT_EQ(got[2].y, 0);
  EXPECT_EQ(got[1].reflection, 1);
  EXPECT_EQ(got[1].angle, 180);
  EXPECT_EQ(got[0].x, 100000);
  EXPECT_EQ(r.Cell("TOP")->instances->cell_name, "LEAF");
}

TEST(CifReader, CommandsAndNames) {
  // One text for many commands: a turned box, a label with its own layer, a quoted label, a pin
  // with properties, a circle and a wire. The second cell repeats a name and is still open at End.
  Read r("( @@user : ? );\nDS 1; 9 inv; L CMF; B 20 10 50 50 -1 1; 94 my label 100 200 METAL; 94 $A 1$ 0 0;\n"
         "96 A direction=Input accessDir=LT 0 0 1 0 1 1; R 10 0 0; W 2 0 0 10 0; DF;\n"
         "DS 2; 9 inv; End;");
  ASSERT_TRUE(r.ok);
  // An open cell at the end gives a message, but the read still succeeds.
  EXPECT_TRUE(r.run.Contains("cel should be closed before END"));
  // The name inv is taken, so the second definition is stored as inv4 and the first keeps its
  // name.
  EXPECT_NE(r.Cell("inv4"), nullptr) << r.db.Project()->cells.back()->name;
  const CellRecord* inv = r.Cell("inv");
  ASSERT_NE(inv, nullptr);
  const LayerLists* l = inv->Lists(0);
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->pins, nullptr);
  EXPECT_EQ(l->pins->direction, 1);
  // LT sets two bits, one for each letter.
  EXPECT_EQ(l->pins->access, 1 | 8);
  ASSERT_NE(l->texts, nullptr);
  // Inside the dollar signs the blank and digit belong to the label; unquoted, the 1 would be read
  // as the start of the position.
  EXPECT_EQ(l->texts->strings[0], "$A 1$");
  // METAL was not in the table before the read, so finding it shows that the label's layer was
  // added.
  const int metal = r.table.Find("metal");
  ASSERT_GE(metal, 0);
  ASSERT_NE(inv->Lists(metal), nullptr);
  EXPECT_EQ(inv->Lists(metal)->texts->strings[0], "my label");
  ASSERT_NE(l->paths, nullptr);
  EXPECT_EQ(l->paths->width, 20);
  // The wire's outline is built (flush ends by default): the 100 by 20 rectangle around its centre line.
  EXPECT_EQ(l->paths->outline.Count(), 5);
  // The circle of diameter 10 with four segments, in nanometres.
  const BoundaryElement* circle = l->boundaries;
  ASSERT_NE(circle, nullptr);
  // Diameter 10 is 100 in the database, so the radius is 50 and the second point lies a quarter
  // turn on.
  EXPECT_EQ(circle->points[0], (CPoint{50, 0}));
  EXPECT_EQ(circle->points[1], (CPoint{0, 50}));
}

TEST(CifReader, HostileInputFailsWithItsLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"DS 1; DF;", "fail to read the CIF file"},
      {"DS 1 0 1; DF; E", "the scale of DS isn't permitted"},
      {"DS 1 100000 1; L CMF; P 0 0 10000000 0 0 1; DF; E", "leaves the range"},
      {"DS 1; L CMF; P 99999999999999999999999 0 1 1; DF; E", "unable to read the coordinate of P"},
      {"DS 1; DS 2; DF; DF; E", "recursive cell definition"},
      {"( never closed", "comment is not closed"},
      {"DS 1; L CMF; P 0 0 1 1", "there should be semicolon in P"},
      {"DS 1; 9 A; C 2; DF; DS 2; 9 B; C 1; DF; E", "[Error] "},
      {"DS 1; ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ; DF; E", "longer than 50"},
      {"DS 1; 9 -0; DF; L CMF; P 0 0 -0 5; E", "unable to read the coordinate of P"},
  };
  // The loop checks just the message, since not every row has to fail as a whole; the two-cell
  // cycle is read again below to check its result.
  for (const auto& c : cases) {
    Read r(c.text);
    EXPECT_TRUE(r.run.Contains(c.message)) << c.text;
  }
  Read cycle("DS 1; 9 A; C 2; DF; DS 2; 9 B; C 1; DF; E");
  EXPECT_FALSE(cycle.ok);
  // A repeated number is no error: the second DS 1 is skipped with a message, and reading goes on
  // to cell C.
  Read dup("DS 1; 9 A; DF; DS 1; 9 B; L CMF; B 1 1 0 0; DF; DS 2; 9 C; DF; E");
  EXPECT_TRUE(dup.ok);
  EXPECT_TRUE(dup.run.Contains("defined previously"));
  EXPECT_NE(dup.Cell("C"), nullptr);
  EXPECT_EQ(dup.Cell("B"), nullptr);
}

// DD n deletes the definitions numbered n and up: they leave the project, so no listed cell lacks a file.
TEST(CifReader, DeletedDefinitionsLeaveTheProject) {
  // DD 2 takes out B and TOP, and it also keeps out LATE, which is defined after it with the
  // number 4. That leaves A alone.
  Read r("DS 1; 9 A; L CMF; B 2 2 1 1; DF; DS 2; 9 B; L CMF; B 2 2 1 1; DF; DS 3; 9 TOP; C 1; C 2; DF; DD 2;\n"
         "DS 4; 9 LATE; L CMF; B 2 2 1 1; DF; E");
  ASSERT_TRUE(r.ok) << r.run.Lines().back();
  std::vector<std::string> names;
  for (const auto& c : r.db.Project()->cells) names.push_back(c->name);
  EXPECT_EQ(names, std::vector<std::string>{"A"});
  EXPECT_EQ(r.Cell("B"), nullptr);
  EXPECT_EQ(r.Cell("TOP"), nullptr);
}

TEST(CifReader, DeepChainReads) {
  std::string text;
  // A reader that recursed once per call level would need 100000 nested frames here, so this
  // guards the walk over calls against running out of stack.
  const int n = 100000;
  for (int i = n; i >= 1; --i) text += "DS " + std::to_string(i) + "; C " + std::to_string(i + 1) + "; DF;\n";
  text += "DS " + std::to_string(n + 1) + "; L CMF; B 10 10 0 0; DF; E";
  Read r(text);
  EXPECT_TRUE(r.ok);
}

TEST(CifWriter, RotationPairs) {
  // 10864 / 18817 is within 1e-9 of tan 30; dx comes first in the pair.
  EXPECT_EQ(CifRotationDirection(30), (std::pair<int64_t, int64_t>{18817, 10864}));
  EXPECT_EQ(CifRotationDirection(90), (std::pair<int64_t, int64_t>{0, 1}));
  EXPECT_EQ(CifRotationDirection(225), (std::pair<int64_t, int64_t>{-1, -1}));
  // So close to 90 degrees the slope is about 57 million, and dx must not shrink to 0.
  const auto near = CifRotationDirection(89.999999);
  EXPECT_GT(near.second, 0);
  EXPECT_GT(near.first, 0);
}

using CifWriterFile = platform::testing::TempDirTest;

TEST_F(CifWriterFile, RoundTripKeepsGeometry) {
  const std::string cif = TempPath("out.cif");
  Read src("DS 1; 9 LEAF; L CMF; P 0 0 10 0 10 10; 96 A direction=Output 0 0 1 0 1 1; 94 lab 1 2; DF;\n"
           "DS 2; 9 TOP; C 1 MY R 0 1 T 100 200; C 1 T 3 4; DF; E");
  ASSERT_TRUE(src.ok);
  // A 105 nm point keeps full resolution.
  CPoint odd[] = {{0, 0}, {105, 0}, {105, -105}, {0, 0}};
  // 105 is no multiple of 10, so TOP has to be written with the scale 1/10, while LEAF stays on
  // the grid with 1/1.
  src.db.AddBoundary(src.Cell("TOP"), src.db.MakeBoundary(odd, 4), 0);
  ASSERT_TRUE(WriteCifFile(src.run, src.db, src.table, cif));
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(cif, &text));
  EXPECT_NE(text.find("DS 1 1 1;"), std::string::npos) << text;
  EXPECT_NE(text.find("DS 2 1 10;"), std::string::npos) << text;
  EXPECT_NE(text.find("P 0 0 105 0 105 -105 0 0;"), std::string::npos) << text;
  Read back(text);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.FirstBoundary("LEAF"), src.FirstBoundary("LEAF"));
  const CellRecord* top = back.Cell("TOP");
  ASSERT_NE(top, nullptr);
  std::vector<CTransform> a, b;
  for (auto* in = top->instances; in; in = in->next) a.push_back(in->transform);
  for (auto* in = src.Cell("TOP")->instances; in; in = in->next) b.push_back(in->transform);
  // The lists hold the newest call first, so writing and reading again turns their order round.
  // The x values, 1000 and 30, differ, which makes the sorted order unique.
  auto by_x = [](const CTransform& l, const CTransform& r) { return l.x < r.x; };
  std::sort(a.begin(), a.end(), by_x);
  std::sort(b.begin(), b.end(), by_x);
  EXPECT_EQ(a, b);
  EXPECT_EQ(back.Cell("LEAF")->Lists(0)->pins->direction, 2);
}

TEST_F(CifWriterFile, ArraysGiveOneCallPerElement) {
  const std::string cif = TempPath("a.cif");
  Read src("DS 1; 9 LEAF; L CMF; B 10 10 0 0; DF; DS 2; 9 TOP; DF; E");
  ASSERT_TRUE(src.ok);
  // Three columns and two rows, which CIF has to spell out as six calls.
  ArrayElement* a = src.db.MakeArray("LEAF", CTransform{}, 3, 2, 100, 200, 0, 0, 300, 0, 0, 400, false);
  src.db.AddArray(src.Cell("TOP"), a);
  ASSERT_TRUE(WriteCifFile(src.run, src.db, src.table, cif));
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(cif, &text));
  size_t calls = 0;
  // LEAF is the first cell in the chain and so has the number 1; the leading newline keeps the
  // match to the start of a line.
  for (size_t p = 0; (p = text.find("\nC 1", p)) != std::string::npos; ++p) ++calls;
  EXPECT_EQ(calls, 6u);
}

TEST(ReaderFuzz, CifReader) {
  // The second seed calls its own cell, which puts the cycle check into the corpus.
  std::vector<std::string> seeds{
      "DS 1 2 1; 9 A; L CMF; B 20 10 50 50 -1 1; P 0 0 1 0 1 1; W 2 0 0 5 5; R 4 1 1; DF;\n"
      "DS 2; 9 B; C 1 MX R 0 1 T 5 5; 94 t 0 0 CMF; 96 p direction=Input 0 0 1 1 2 0; DD 5; DF; E",
      "(c); DS 3 1 1; L X; 95 n 1 1 0 0; C 3; DF; End;"};
  // The two seeds plus 3000 further inputs make 3002 runs.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(cif_reader_fuzz::FuzzOne, seeds, 3000), 3002);
}

}  // namespace
}  // namespace converter
