/*
 * Checks the small helpers the layer code leans on: text comparison and editing, wildcard and path
 * splitting, angles and corners, and lookups of cells, nets and node numbers. The text and
 * geometry tests call free functions on literal values, many from case tables. The lookup tests
 * need a run, because cell search goes through the libraries opened in it and net names are judged
 * by its settings. Much of the weight lies on edge cases such as null, empty, missing and
 * duplicate input, whose results callers have to tell apart.
 */
#include "engine/layers/engine_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/layers/layout_records.h"
#include "engine/layers/net_names.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

using testing::RunTest;

// Zero means equal, so a result used directly as a condition reads as "differs". Null counts as an
// empty string, and a difference gives 1 even where the first text sorts earlier, as "ab" against
// "abc".
TEST(EngineTextTest, ComparisonsAnswerZeroForEqual) {
  struct Case {
    const char* a;
    const char* b;
    int exact, no_case;
  } cases[] = {
      {nullptr, "", 0, 0}, {"ab", "AB", 1, 0}, {"ab", "ab", 0, 0}, {"ab", "abc", 1, 1}, {nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrCompare(c.a, c.b), c.exact) << (c.a ? c.a : "null") << " / " << c.b;
    EXPECT_EQ(StrCompareNoCase(c.a, c.b), c.no_case) << (c.a ? c.a : "null") << " / " << c.b;
  }
  EXPECT_EQ(StrCompareN("AB", "ABC", 2), 0);
  // The third position compares the end of "AB" with 'C', so a limit beyond the shorter text still
  // finds the difference.
  EXPECT_EQ(StrCompareN("AB", "ABC", 3), 1);
  EXPECT_TRUE(HasSuffixNoCase("top.PRJ", ".prj"));
  EXPECT_TRUE(HasSuffixNoCase(".prj", ".PRJ"));
  // A text shorter than the suffix must be refused before any comparison from its end; a text
  // equal to the suffix counts as a match.
  EXPECT_FALSE(HasSuffixNoCase("rj", ".prj"));
}

TEST(EngineTextTest, InPlaceEditsAndBoundedCopies) {
  char digits[] = "12345";
  StripTrailingDigits(digits);
  EXPECT_STREQ(digits, "");
  char padded[] = " \t lay \n";
  TrimBlanks(padded);
  EXPECT_STREQ(padded, "lay");
  char small[4];
  // The limit counts characters without the terminator, hence size - 1: three letters and the
  // closing zero fill the four bytes.
  EXPECT_STREQ(StrCopyN(small, "METAL1", sizeof(small) - 1), "MET");
  EXPECT_STREQ(StrCopySafe(small, nullptr), "");
  char n[8];
  EXPECT_STREQ(StrCopyN(n, nullptr, 3), "");
  // A null source yields an empty string, but a null destination comes back as null.
  EXPECT_EQ(StrCopyN(nullptr, "x", 3), nullptr);
  char lower[] = "m1.5";
  EXPECT_TRUE(UpperCaseInPlace(lower));
  EXPECT_STREQ(lower, "M1.5");
  EXPECT_FALSE(UpperCaseInPlace(nullptr));
  EXPECT_EQ(StrIndexOfChar("a:b", ':'), 1);
  EXPECT_EQ(StrIndexOfChar("ab", ':'), -1);
}

// For "*AAB" on "AAAB" the star first takes nothing, AA fits and B fails against the third A; the
// star then takes one A and the rest fits. A star may stand for no characters, while '?' needs
// exactly one.
TEST(EngineTextTest, WildcardMatchBacktracksAndIgnoresCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*:P", "VDD:p", true}, {"A?C", "ABC", true}, {"A*", "", false}, {"*", "", true}, {"", "", true},
      {"*AAB", "AAAB", true},  // a matcher that does not move the text back misses this one
      {"*AB*CD", "XABYABZCD", true}, {"A*B", "AAC", false}, {"*:G", "GND", false}, {"a*b?", "AXXBY", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
  EXPECT_FALSE(WildcardMatch(nullptr, "A"));
  EXPECT_FALSE(WildcardMatch("*", nullptr));
}

TEST(EngineTextTest, SplitAtColonNeedsSomethingAfterTheColon) {
  std::string name, suffix;
  EXPECT_TRUE(SplitAtColon("VDD:P", &name, &suffix));
  EXPECT_EQ(name, "VDD");
  EXPECT_EQ(suffix, "P");
  // On failure the whole text, colon included, becomes the name and the suffix is emptied, so the
  // "P" of the previous call does not linger.
  EXPECT_FALSE(SplitAtColon("VDD:", &name, &suffix));
  EXPECT_EQ(name, "VDD:");
  EXPECT_EQ(suffix, "");
  EXPECT_FALSE(SplitAtColon(nullptr, &name, &suffix));
}

// The last separator of either kind decides, so "a/b\\c" splits before c. No separator gives the
// folder ".", whereas a file directly under the root gives an empty folder.
TEST(EngineTextTest, PathsSplitAtEitherSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"layout.1", ".", "layout.1"}, {"\\top.prj", "", "top.prj"}, {"C:\\lay\\top.prj", "C:\\lay", "top.prj"},
      {"/home/u/p.prj", "/home/u", "p.prj"}, {"a/b\\c", "a/b", "c"},
  };
  for (const Case& c : cases) {
    std::string folder, name;
    DirectoryOfPath(&folder, c.path);
    FileNameOfPath(&name, c.path);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(EngineGeometryTest, AnglesAndCorners) {
  const double pi = 3.141592653589793;
  // Angles run counter-clockwise from the first vector to the second, so a quarter turn clockwise
  // reads as 3 * pi / 2 and not as a negative value.
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(1, 0, 0, -1), 3 * pi / 2);
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(1, 0, -1, 0), pi);
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(1, 0, 1, 1), pi / 4);
  // Plain arithmetic would multiply infinity by zero and give NaN, which compares unequal to 0.
  EXPECT_EQ(CrossProduct(0, INFINITY, 0, 1), 0.0);  // a zero factor leaves the term out exactly
  EXPECT_EQ(PointDistance(0, 0, 0, -3), 3);
  EXPECT_EQ(PointDistance(0, 0, 3, 4), 5);

  // Direction 1 travels from (x1, y1) to (x2, y2) and direction 2 the other way; the remaining
  // fields stay zero.
  auto edge = [](uint8_t dir, double x1, double y1, double x2, double y2) {
    EdgeRecord e{};
    e.dir = dir;
    e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
    return e;
  };
  // Touching only at both tails: they do not meet, so neither corner counts as acute.
  const EdgeRecord a = edge(1, 0, 0, 10, 0), b = edge(1, 0, 0, 10, 1);
  EXPECT_TRUE(CornerIsNotAcute(a, b));
  EXPECT_TRUE(CornerIsNotAcuteReversed(a, b));
  // b arrives at (0,0) from (10,1) and a leaves towards (10,0): a sharp corner on the left of travel.
  const EdgeRecord arriving = edge(2, 0, 0, 10, 1);
  // The sides are about 5.7 degrees apart. The two checks disagree on this same pair, so one
  // cannot stand in for the other.
  EXPECT_FALSE(CornerIsNotAcute(a, arriving));
  EXPECT_TRUE(CornerIsNotAcuteReversed(a, arriving));
}

class EngineLookupTest : public RunTest {};

TEST_F(EngineLookupTest, CellsAreFoundWithoutCaseInTheFirstOpenLibrary) {
  LibraryRecord* project = NewLibraryRecord("demo.prj", 0);
  LibraryRecord* lib = NewLibraryRecord("libs/io.lib", 3);
  ASSERT_TRUE(OpenProjectLibrary(project));
  ASSERT_TRUE(BindLibrary(lib));
  CellRecord* in_lib = NewCellRecord("PAD", "pad._00", 1, 3);
  AppendCellToLibrary(lib, in_lib);  // appended first, but the project comes first in the list
  CellRecord* in_project = NewCellRecord("PAD", "pad._01", 1, 0);
  AppendCellToLibrary(project, in_project);
  EXPECT_EQ(FindCellByName("pad"), in_project);
  // Each name search also updates the last found library, and a miss resets it to null, so it has
  // to be read before the next search.
  EXPECT_EQ(LastFoundLibrary(), project);
  EXPECT_EQ(FindCellByName("missing"), nullptr);
  EXPECT_EQ(LastFoundLibrary(), nullptr);
  EXPECT_EQ(FindCellByName(""), nullptr);
  // Ids start at 1 and follow the library list, not the order of appending: the project's PAD gets
  // 1 although the other was appended first.
  AssignCellIds();
  EXPECT_EQ(FindCellById(1), in_project);
  EXPECT_EQ(FindCellById(2), in_lib);
  EXPECT_EQ(FindCellById(3), nullptr);
  EXPECT_EQ(FindCellInLibrary("pad", project), nullptr);  // exact in one library
}

TEST_F(EngineLookupTest, PowerAndGroundNamesAndDeletedCells) {
  Run().settings.power_nodes = {"VPP"};
  Run().settings.ground_nodes = {"VDD"};  // a built-in name wins over the lists
  EXPECT_TRUE(IsPowerNet("vdd"));
  EXPECT_FALSE(IsGroundNet("vdd"));
  EXPECT_TRUE(IsPowerNet("VPP"));
  // VPP is a power net through the settings above, so a pattern ending in ":p" matches it whatever
  // stands before the colon, while its own plain name does not. The ordinary net A matches by
  // name.
  EXPECT_TRUE(MatchNetName("VPP", "anything:p"));
  EXPECT_FALSE(MatchNetName("VPP", "VPP"));
  EXPECT_TRUE(MatchNetName("A", "A"));
  NameEntry* pattern = NewNameEntry();
  std::strcpy(pattern->name, "*AAB");
  Run().settings.delcel_patterns = pattern;
  EXPECT_TRUE(IsDeletedCell("AAAB"));
  // The pattern must cover the whole name: the X after AAB is left over, so the cell stays.
  EXPECT_FALSE(IsDeletedCell("AABX"));
}

TEST(NodeNameTableTest, NamesAndRenumbering) {
  NodeNameTable table;
  table.entries = {{7, 1, "OUT"}, {9, 2, "IN"}, {7, 3, "DUP"}};
  // The index is built once the entries are complete and before the first lookup. Number 7 occurs
  // twice and the earlier entry, OUT, wins.
  table.BuildIndex();
  EXPECT_EQ(NodeNumberToName(7, table), "OUT");
  // A number without an entry is returned as decimal text, both in the gap between 7 and 9 and
  // beyond the largest; renumbering likewise passes -4 through unchanged.
  EXPECT_EQ(NodeNumberToName(8, table), "8");
  EXPECT_EQ(NodeNumberToName(100, table), "100");
  EXPECT_EQ(MapNodeNumber(9, table), 2);
  EXPECT_EQ(MapNodeNumber(-4, table), -4);
}

}  // namespace
}  // namespace engine
