/*
 * Checks how technology file text is cut into lines, how a line is classified and which section a
 * head selects. The editor and the converter disagree on all three, so the tables carry one
 * expected result for each and run every case under both. The last test moves on to files on disk,
 * with a very long line and a missing file.
 */
#include "formats/tec_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/testing/test_fixture.h"

namespace formats::tec {
namespace {

// The switch has no default, and the "?" answers for a value outside the enumeration.
const char* KindName(TecLineKind k) {
  switch (k) {
    case TecLineKind::kBlank: return "blank";
    case TecLineKind::kComment: return "comment";
    case TecLineKind::kSection: return "section";
    case TecLineKind::kMalformedSection: return "malformed";
    case TecLineKind::kEntry: return "entry";
  }
  return "?";
}

// One line read under both programs' rules: what each sees.
TEST(TecLines, ClassifiesUnderEachProgramsRule) {
  // The editor wants "%" in the first column and takes the name right behind it, while the
  // converter skips leading blanks and takes the second word. So "%x cif_name" is section x for
  // one and cif_name for the other, and "%definition" has no second word for the converter.
  struct Case {
    const char* line;
    const char* editor;     // kind, then ":" and the section name for heads
    const char* converter;
  } cases[] = {
      {"%definition", "section:definition", "malformed"},
      {"% definition", "section:definition", "section:definition"},
      {"%\tgds_number  extra", "section:gds_number", "section:gds_number"},
      {"%x cif_name", "section:x", "section:cif_name"},
      {"%", "section:", "malformed"},
      {"  % definition", "entry", "section:definition"},
      {"# comment", "comment", "comment"},
      {"  #comment", "entry", "comment"},
      {"#", "comment", "comment"},
      {"", "blank", "blank"},
      {" \t ", "blank", "blank"},
      {"metal1  cmf", "entry", "entry"},
  };
  for (const Case& c : cases) {
    for (int program = 0; program < 2; ++program) {
      TecLineOptions o = program == 0 ? TecLineOptions::Editor() : TecLineOptions::Converter();
      TecLine l = ParseTecLine(c.line, o);
      std::string got = KindName(l.kind);
      if (l.kind == TecLineKind::kSection) got += ":" + std::string(l.section);
      EXPECT_EQ(got, program == 0 ? c.editor : c.converter) << "'" << c.line << "' program " << program;
    }
  }
  // The CR counts as a separator, so it neither sticks to the last word nor makes a third one.
  TecLine e = ParseTecLine("  metal1\t 12 \r", TecLineOptions::Editor());
  ASSERT_EQ(e.fields.size(), 2u);
  EXPECT_EQ(e.fields[0], "metal1");
  EXPECT_EQ(e.fields[1], "12");
  // Blanks inside the rest are kept, which lets a path contain them; those around it are trimmed.
  EXPECT_EQ(TecRestAfterFirstWord("  drc_rule   /a b/c.rul \t"), "/a b/c.rul");
}

// The editor compares whole names without regard to case. The converter is content with a common
// beginning: "defx" selects "definition" through "def", but "de" is too short.
TEST(TecLines, SectionMatchRule) {
  struct Case {
    const char* name;
    const char* section;
    bool editor;
    bool converter;
  } cases[] = {
      {"definition", "definition", true, true},
      {"DEFINITION", "definition", true, true},
      {"gds_number", "gds_num", false, true},
      {"defx", "definition", false, true},
      {"de", "definition", false, false},
      {"gds_num", "gds_num", true, true},
      {"", "definition", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TecSectionIs(c.name, c.section, TecLineOptions::Editor()), c.editor) << c.name;
    EXPECT_EQ(TecSectionIs(c.name, c.section, TecLineOptions::Converter()), c.converter) << c.name;
  }
  EXPECT_EQ(FindTecSection("cif", {"definition", "cif_name", "gds_num"}, TecLineOptions::Converter()), 1);
  EXPECT_EQ(FindTecSection("cif", {"definition", "cif_name", "gds_num"}, TecLineOptions::Editor()), -1);
}

using TecLinesFile = platform::testing::TempDirTest;

TEST_F(TecLinesFile, LineEndsAndLongLines) {
  std::vector<std::string> lines;
  // The editor drops a CR only in front of a line feed and keeps the one inside "b\rc". For the
  // converter either character ends a line, with CR LF counting once. An end after the last line
  // adds no empty line.
  SplitTecText("a\r\nb\rc\n\nd", TecLineOptions::Editor(), &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b\rc", "", "d"}));
  SplitTecText("a\r\nb\rc\n\nd\r", TecLineOptions::Converter(), &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));

  // A line of 100,000 characters comes back whole.
  std::string long_name(100000, 'm');
  std::string path = WriteTempFile("long.tec", "% definition\n" + long_name + "\n");
  ASSERT_TRUE(ReadTecFileLines(path, TecLineOptions::Converter(), &lines));
  // The five lines of the previous call are gone: the reader replaces the content of the vector.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], long_name);
  std::string error;
  EXPECT_FALSE(ReadTecFileLines(TempPath("missing.tec"), TecLineOptions::Editor(), &lines, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace formats::tec
