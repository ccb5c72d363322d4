// The technology an import makes for itself: free names, the written text's layer order, numbers and
// colours, and windowless imports with -notech, including one with more layers than the editor holds.
#include "converter/run/default_technology.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "formats/testing/gdsii_builder.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

// The lines of one section of a written technology.
std::vector<std::string> SectionLines(const std::string& text, const std::string& name) {
  std::vector<std::string> lines;
  // The tab and newline around the name make the match exact: asking for "color" finds neither
  // "line_color" nor "sys_color".
  const std::string header = "%\t" + name + "\n";
  size_t at = text.find(header);
  // A missing section gives an empty list, which differs from a section that holds one blank line
  // and so gives {""}.
  if (at == std::string::npos) return lines;
  // The separator itself starts with '#', the character that ends the loop below, so without this
  // skip each section would read as empty.
  at = text.find('\n', at + header.size()) + 1;  // the separator after the header
  // A section runs to the next line that starts with '#'. The search for the line end relies on
  // each content line closing with a newline.
  for (size_t end; at < text.size() && text[at] != '#'; at = end + 1) {
    end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(DefaultTechnology, GdsImportIsOrderedByNumberWithColoursAndPriorities) {
  CLayerTable table;
  // The numbers go in unsorted, so the table holds 5, 1, 3 at indexes 0, 1, 2 and the sorted
  // output can't come from table order by chance.
  for (int n : {5, 1, 3}) table.SetLayerEntry("gds" + std::to_string(n), "GDS" + std::to_string(n), n, "GDS", true);
  // Index 2 is gds3, not the third layer written. Its 7 must turn up on the gds3 line below, which
  // shows that the sort carries a layer's datatype along with its number.
  table.At(2).gds_datatype = 7;
  table.At(0).gds_datatype = 300;  // outside a datatype's range: written as 0
  const std::string text = DefaultTechnologyText(table, true);
  using V = std::vector<std::string>;
  EXPECT_EQ(SectionLines(text, "definition"), (V{"gds1", "gds3", "gds5"}));
  EXPECT_EQ(SectionLines(text, "gds_num"), (V{"gds1\t\t1", "gds3\t\t3", "gds5\t\t5"}));
  EXPECT_EQ(SectionLines(text, "datatype"), (V{"gds1\t\t0", "gds3\t\t7", "gds5\t\t0"}));
  // Priorities count down from the number of layers: of three layers the first written gets 3 and
  // the last gets 1.
  EXPECT_EQ(SectionLines(text, "priority"), (V{"gds1\t\t3", "gds3\t\t2", "gds5\t\t1"}));
  EXPECT_EQ(SectionLines(text, "color"), (V{"gds1\t\t\t255\t0\t0", "gds3\t\t\t255\t255\t0", "gds5\t\t\t0\t255\t0"}));
  EXPECT_EQ(SectionLines(text, "line_color"), (V{"gds1\t\t255\t0\t0", "gds3\t\t255\t255\t0", "gds5\t\t0\t255\t0"}));
  // The section is present but holds a single blank line, hence one empty string and not an empty
  // list.
  EXPECT_EQ(SectionLines(text, "stipple_file"), (V{""}));
  EXPECT_EQ(SectionLines(text, "rule"), (V{"DRC_RULE\t\t", "EXTRACTION_RULE\t\t"}));
  EXPECT_EQ(SectionLines(text, "sys_color").size(), 11u);
  const std::string separator = "#" + std::string(46, '-') + "\n";
  // 13 is the length of "%\tdefinition\n": the text has to open with a separator, directly
  // followed by this header.
  EXPECT_EQ(text.substr(0, separator.size() + 13), separator + "%\tdefinition\n");
  const std::string end = "EXTRACTION_RULE\t\t\n" + separator;
  // The closing separator also gives the last section the '#' line at which SectionLines stops.
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(DefaultTechnology, OtherImportsKeepTableOrderAndNumberByPosition) {
  CLayerTable table;
  // The names go in as lower case, also as the second argument, yet the cif_name lines below
  // expect upper case, so the writer does the conversion.
  for (const char* name : {"poly", "metal", "active"}) table.SetLayerEntry(name, name, -1, name, true);
  table.At(1).gds_number = 9;  // repeated or missing GDSII numbers do not matter here
  const std::string text = DefaultTechnologyText(table, false);
  using V = std::vector<std::string>;
  // With false as the second argument the number is the table index: metal holds 9 but is written
  // as 1.
  EXPECT_EQ(SectionLines(text, "gds_num"), (V{"poly\t\t0", "metal\t\t1", "active\t\t2"}));
  EXPECT_EQ(SectionLines(text, "cif_name"), (V{"poly\t\tPOLY", "metal\t\tMETAL", "active\t\tACTIVE"}));
  // Equal GDSII numbers keep table order; every layer keeps its place, numbers above 255 included.
  CLayerTable gds;
  // Each name takes the layer count before the insertion, so l0 to l3 hold 300, 2, 2 and 0. The
  // expected order l3, l1, l2, l0 needs a stable sort, as l1 and l2 tie.
  for (int n : {300, 2, 2, 0}) gds.SetLayerEntry("l" + std::to_string(gds.LayerCount()), "", n, "", true);
  EXPECT_EQ(SectionLines(DefaultTechnologyText(gds, true), "gds_num"), (V{"l3\t\t0", "l1\t\t2", "l2\t\t2", "l0\t\t300"}));
}

TEST(DefaultTechnology, GeneratedColours) {
  // Entry 30 differs between a request for 31 colours and one for 40, so a colour there depends on
  // the size of the whole set and not only on its index.
  EXPECT_EQ(MakeDefaultColours(31)[30], "\t\t165\t172\t217");
  EXPECT_EQ(MakeDefaultColours(40)[30], "\t\t180\t240\t225");
  EXPECT_EQ(MakeDefaultColours(30)[29], "\t\t0\t191\t255");
  EXPECT_TRUE(MakeDefaultColours(0).empty());
  for (const std::string& c : MakeDefaultColours(256)) {
    int r, g, b;
    // Whitespace in a scanf format matches any run of whitespace, so this checks for three numbers
    // and their range, not for the exact count of tabs.
    ASSERT_EQ(std::sscanf(c.c_str(), "\t\t%d\t%d\t%d", &r, &g, &b), 3) << c;
    EXPECT_TRUE(r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256) << c;
  }
}

class DefaultTechnologyFiles : public platform::testing::TempDirTest {};

TEST_F(DefaultTechnologyFiles, FreeNamesAreCreatedExclusively) {
  std::string tech, message;
  // A relative project name is looked up in the given folder, and the technology name comes back
  // relative too. The file is created empty at once, which reserves the name for the import that
  // fills it later.
  ASSERT_TRUE(PrepareDefaultTechnology("chip.prj", TempDir(), &tech, &message));
  EXPECT_EQ(tech, "chip_default.tec");
  EXPECT_EQ(ReadFileBytes(TempPath("chip_default.tec")), "");
  // An absolute project name ignores the folder argument, here "/", and gives an absolute result.
  // The first name is taken by the call above, so the suffix _1 follows.
  ASSERT_TRUE(PrepareDefaultTechnology(TempPath("chip.prj"), "/", &tech, &message));
  EXPECT_EQ(tech, TempPath("chip_default_1.tec"));
  // A folder and a dangling link of the next names are passed over, never reused.
  platform::CreateFolder(TempPath("chip_default_2.tec"));
  ASSERT_EQ(symlink(TempPath("nowhere").c_str(), TempPath("chip_default_3.tec").c_str()), 0);
  ASSERT_TRUE(PrepareDefaultTechnology("chip.prj", TempDir(), &tech, &message));
  EXPECT_EQ(tech, "chip_default_4.tec");
  // Had the file been created through the link chip_default_3.tec, its target would exist now.
  EXPECT_FALSE(platform::FileExists(TempPath("nowhere")));

  EXPECT_FALSE(PrepareDefaultTechnology("", TempDir(), &tech, &message));
  EXPECT_EQ(message, "The Project file name is wrong.");
  // The project name is relative, but the message has to show the full path of the folder that was
  // looked for.
  EXPECT_FALSE(PrepareDefaultTechnology("missing/chip.prj", TempDir(), &tech, &message));
  EXPECT_EQ(message, "Can't create a default techfile. The folder '" + TempPath("missing") + "' does not exist.");
}

class DefaultTechnologyRun : public platform::testing::TempDirTest {
 protected:
  // Returns the exit status without failing the test, because one case expects 1. Going through
  // env removes the display variables for the child alone and leaves the test process's own
  // environment as it is.
  int Run(const std::vector<std::string>& args) {
    platform::StartOptions o;
    o.working_folder = TempDir();
    o.output_file = TempPath("out.txt");
    std::vector<std::string> all = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", std::string(SUITE_BUILD_DIR) + "/bin/tolvanepro"};
    all.insert(all.end(), args.begin(), args.end());
    return platform::RunProcess("/usr/bin/env", all, o);
  }
};

TEST_F(DefaultTechnologyRun, WindowlessImportsWriteTheirTechnologyBeforeTheProject) {
  formats::testing::CGdsBuilder b;
  // The layers appear in the order 5, 1, 3, so the sorted sections below show that the order comes
  // from the numbers and not from the stream.
  b.Library().BeginStructure("top").Box(5, 0, 0, 10, 10).Box(1, 0, 0, 20, 20, 2).Box(3, 0, 0, 5, 5).EndStructure();
  b.EndLibrary();
  WriteTempFile("a.gds", b.Take());
  ASSERT_EQ(Run({"-m", "g2m", "-g", "a.gds", "-p", "a.prj", "-notech", "-ok"}), 0) << ReadFileBytes(TempPath("out.txt"));
  const std::string tech = ReadFileBytes(TempPath("a_default.tec"));
  using V = std::vector<std::string>;
  EXPECT_EQ(SectionLines(tech, "definition"), (V{"gds1", "gds3", "gds5"}));
  EXPECT_EQ(SectionLines(tech, "priority"), (V{"gds1\t\t3", "gds3\t\t2", "gds5\t\t1"}));
  EXPECT_NE(ReadFileBytes(TempPath("a.prj")).find("a_default.tec"), std::string::npos);
  EXPECT_TRUE(platform::FileExists(TempPath("tolvane.log")));
  EXPECT_TRUE(platform::FolderExists(TempPath("top._00")));
  // The run defines every layer it adds in the default technology: none is reported missing from it.
  EXPECT_EQ(ReadFileBytes(TempPath("out.txt")).find("isn't defined in technology"), std::string::npos)
      << ReadFileBytes(TempPath("out.txt"));

  // A second import takes the next free name; one of 257 layers fails and keeps the older project.
  const std::string project = ReadFileBytes(TempPath("a.prj"));
  formats::testing::CGdsBuilder many;
  many.Library().BeginStructure("big");
  // Layers 0 to 256 make 257, one more than a project holds.
  for (int n = 0; n < 257; ++n) many.Box(n, 0, 0, 1, 1);
  many.EndStructure().EndLibrary();
  WriteTempFile("many.gds", many.Take());
  EXPECT_EQ(Run({"-m", "g2m", "-g", "many.gds", "-p", "a.prj", "-notech", "-ok"}), 1);
  EXPECT_NE(ReadFileBytes(TempPath("out.txt")).find("[Error] a project holds at most 256 layers; this import has 257."),
            std::string::npos) << ReadFileBytes(TempPath("out.txt"));
  EXPECT_EQ(ReadFileBytes(TempPath("a.prj")), project);
  // The name was reserved before the layer count was found to be too high, so the empty file stays
  // behind. a_default.tec from the first import is why the suffix is _1.
  EXPECT_EQ(ReadFileBytes(TempPath("a_default_1.tec")), "");
  // The failed run must stop before it writes cells: no folder for "big", while the one for "top"
  // from the first import survives.
  EXPECT_FALSE(platform::FolderExists(TempPath("big._00")));
  EXPECT_TRUE(platform::FolderExists(TempPath("top._00")));

  // A CIF import numbers its layers in the order it made them.
  WriteTempFile("c.cif", "DS 1 1 1;\n9 cell;\nL METAL;\nB 10 10 5 5;\nL POLY;\nB 10 10 5 5;\nDF;\nC 1;\nE\n");
  ASSERT_EQ(Run({"-m", "c2m", "-c", "c.cif", "-p", "c.prj", "-notech", "-ok"}), 0) << ReadFileBytes(TempPath("out.txt"));
  // METAL comes before POLY in the CIF text, so they get 0 and 1, under lower case names.
  EXPECT_EQ(SectionLines(ReadFileBytes(TempPath("c_default.tec")), "gds_num"), (V{"metal\t\t0", "poly\t\t1"}));
  EXPECT_EQ(ReadFileBytes(TempPath("out.txt")).find("isn't defined in technology"), std::string::npos);
}

}  // namespace
}  // namespace converter
