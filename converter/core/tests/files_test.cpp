// Run log, layer map and project files: what the converter reads from and writes to disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "converter/core/layer_map.h"
#include "converter/core/project_files.h"
#include "converter/core/run_context.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/memory_status.h"
#include "platform/base/testing/fuzz_driver.h"
#include "platform/base/testing/test_fixture.h"

namespace layer_map_fuzz {
// The prototype is repeated by hand, as no included header declares the entry point. It must match
// the definition in layer_map_fuzz.cpp exactly, or the test program does not link.
int FuzzOne(const uint8_t* data, size_t size);
}

namespace converter {
namespace {

class ConverterFiles : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Set after the base SetUp, because TempDir() is read here. With this work folder a bare name
    // such as "t.tec" given to a reader means the file that WriteTempFile made.
    run.Values().work_folder = TempDir();
  }
  CRecordingRunContext run;
  CCellDatabase db;
};

TEST_F(ConverterFiles, RunLogInTheWorkFolder) {
  WriteTempFile("work/tolvane.log", "old run\n");
  CHeadlessRunContext headless;
  headless.SetEcho(false);
  ASSERT_TRUE(headless.Start(TempPath("work")));
  EXPECT_EQ(headless.LogPath(), TempPath("work/tolvane.log"));
  headless.RunLogMessage("%s", "");
  headless.RunLogError("unable to open the %s GDS file.", "a.gds");
  headless.RunLogWarning("%s", std::string(5000, 'w').c_str());  // no length limit
  // The log is read while the run context still lives, so each line has to be in the file when its
  // call returns, not when the context is destroyed. "old run" is absent from the expected text:
  // Start drops the log of an earlier run.
  EXPECT_EQ(ReadFileBytes(TempPath("work/tolvane.log")),
            "\n[Error] unable to open the a.gds GDS file.\n[Warning] " + std::string(5000, 'w') + "\n");
  // Relative paths of the run resolve against the work folder, never the process's folder.
  EXPECT_EQ(headless.ResolvePath("sub\\a.prj"), TempPath("work/sub/a.prj"));
}

TEST_F(ConverterFiles, AbortProgressAndMemory) {
  // The abort flag belongs to the process, not to this run object. It is cleared before and after
  // use so that no request leaks in from, or out to, another test.
  platform::ClearAbortRequest();
  int hooks = 0;
  run.SetProgressHook([&] { ++hooks; });
  for (int i = 0; i < 1000; ++i) run.Progress();
  EXPECT_LE(hooks, 1);  // at most one call per 50 ms
  platform::RequestAbort();
  EXPECT_THROW(run.CheckAbortRequest(), CRunAborted);
  platform::ClearAbortRequest();
  EXPECT_NO_THROW(run.CheckAbortRequest());

  std::string file = WriteTempFile("big.gds", std::string(1000, 'x'));
  // For this file of 1000 bytes the limit lies between 1999 and 2000 in the second field, which is
  // twice the file size; 2000 itself is already enough.
  platform::SetMemoryStatusOverride(platform::MemoryStatus{1 << 20, 1999, 99});
  EXPECT_TRUE(run.IsLowOnMemory(file));
  platform::SetMemoryStatusOverride(platform::MemoryStatus{1 << 20, 2000, 99});
  EXPECT_FALSE(run.IsLowOnMemory(file));
  // A file that does not exist has no size to weigh against the memory, so the answer is "not low"
  // rather than an error.
  EXPECT_FALSE(run.IsLowOnMemory(TempPath("missing.gds")));
  // The override outlives the test object, so it has to be taken away here or later tests would
  // see these numbers.
  platform::SetMemoryStatusOverride(std::nullopt);
}

// The gaps are deliberate input for the tests: "ghost" appears in the CIF section alone, poly has
// no datatype and no DXF name, and via is defined but mapped nowhere. "Metal1" differs in case
// from its later uses.
const char* kTech =
    "# layers\n"
    "% definition\nMetal1\npoly\nvia\n"
    "% cif_name\nmetal1 cmf\npoly cpg\nghost cxx\n"
    "% gds_number\nmetal1 10\npoly 2\n"
    "% datatype\nmetal1 3\n"
    "% dxf_name\nmetal1 m1\n";

TEST_F(ConverterFiles, LayerMapByRunKind) {
  WriteTempFile("t.tec", kTech);
  CLayerTable table;
  // A CIF run reads the CIF section, whose "ghost" the definition lacks.
  run.Values().kind = RunKind::kProjectToCif;
  EXPECT_FALSE(ReadTechLayerMap(run, "t.tec", &table));
  EXPECT_TRUE(run.Contains("[Error] ghost layer not defined"));
  // A DXF run does not read it.
  run.Values().kind = RunKind::kProjectToDxf;
  // The table was already used by the refused CIF read, and still has to end with exactly the
  // three defined layers.
  ASSERT_TRUE(ReadTechLayerMap(run, "t.tec", &table));
  ASSERT_EQ(table.LayerCount(), 3);
  // Names are folded while reading: the definition's "Metal1" is found as metal1, and the DXF name
  // "m1" as M1.
  EXPECT_EQ(table.At(0).name, "metal1");
  EXPECT_EQ(table.At(0).dxf_name, "M1");
  // A missing DXF name does not fail the read; the layer gets the placeholder UDF and the log gets
  // a warning.
  EXPECT_EQ(table.At(1).dxf_name, "UDF");
  EXPECT_TRUE(run.Contains("[Warning] DXF name of poly layer isn't defined in technology"));
  // A GDSII run: "gds_number" opens the GDSII numbers by its first three letters.
  run.Clear();
  run.Values().kind = RunKind::kProjectToGdsii;
  ASSERT_TRUE(ReadTechLayerMap(run, "t.tec", &table));
  EXPECT_EQ(table.At(0).gds_number, 10);
  EXPECT_EQ(table.At(0).gds_datatype, 3);
  // A layer without a GDSII number keeps number 0 and datatype -1, and the read still succeeds
  // with a message in the log.
  EXPECT_EQ(table.At(2).gds_number, 0);
  EXPECT_EQ(table.At(2).gds_datatype, -1);
  EXPECT_TRUE(run.Contains("GDSII number of via layer isn't defined in technology"));
  table.SetLayerMapping("VIA", false, 44, "CV", "V");
  run.Clear();
  WriteLayerMappingReport(run, table);
  // The expected lines hold metal1 and poly but none for via. The missing datatype of poly is
  // printed as the stored -1.
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"", "[ Layer Mapping (define_name gds_number data_type) ]",
                                                   "                      metal1         10         3",
                                                   "                        poly          2        -1"}));
  // The table still comes from the GDSII read, which passed over the CIF section. So the name cpg
  // of poly is not in it, and the last line shows number 2 followed by eight blanks.
  run.Values().kind = RunKind::kCifToGdsii;
  run.Clear();
  WriteLayerMappingReport(run, table);
  EXPECT_EQ(run.Lines().back(), "                          2 " + std::string(8, ' '));  // a GDSII table has no CIF names
}

TEST_F(ConverterFiles, LayerMapFaults) {
  // Each text breaks one rule: a section head needs a blank after the percent sign, a layer line
  // needs its number, and a layer must be defined before it is mapped.
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"%definition\nm1\n", "technology file is wrong : %definition"},
      {"% definition\nm1\n% gds_num\nm1\n", "technology file is wrong : m1"},
      {"% gds_num\nm9 1\n", "m9 layer not defined"},
  };
  run.Values().kind = RunKind::kProjectToGdsii;
  for (const Case& c : cases) {
    WriteTempFile("bad.tec", c.text);
    CLayerTable table;
    // Without clearing, a message left by an earlier case could satisfy the check below.
    run.Clear();
    EXPECT_FALSE(ReadTechLayerMap(run, "bad.tec", &table)) << c.text;
    EXPECT_TRUE(run.Contains(c.error)) << c.text;
  }
  std::string many = "% definition\n";
  // The names l0 to l998 make 999 layers, the largest table accepted. One more name is the 1000th
  // and is refused, so the 1000 in the message is the first count that fails.
  for (int i = 0; i < 999; ++i) many += "l" + std::to_string(i) + "\n";
  WriteTempFile("many.tec", many);
  CLayerTable table;
  EXPECT_TRUE(ReadTechLayerMap(run, "many.tec", &table));
  EXPECT_EQ(table.LayerCount(), 999);
  WriteTempFile("many.tec", many + "one_more\n");
  EXPECT_FALSE(ReadTechLayerMap(run, "many.tec", &table));
  EXPECT_TRUE(run.Contains("maximum number of layer is 1000"));
  // A layer name of 100,000 characters is read whole.
  WriteTempFile("long.tec", "% definition\n" + std::string(100000, 'q') + "\n");
  ASSERT_TRUE(ReadTechLayerMap(run, "long.tec", &table));
  EXPECT_EQ(table.At(0).name.size(), 100000u);
}

TEST_F(ConverterFiles, ProjectWithTwoLibrariesWritesBackItsOtherSections) {
  // LIB 2 stands before LIB 1, fields are parted by blanks or tabs, and one cell is quoted. The
  // chain must still come out ordered by library number, with the quotes gone from the names.
  WriteTempFile("p/chip.prj",
                "# comment\n[CHIP]\nTECH_FILE  tech/t.tec\nLIB\t\t2\tlibs/lib2.lib\t1700000000\nLIB 1 libs/lib1.lib\n"
                "[OPTIONS]\nzoom=3\n[COMMON]\nCELL top top._00\nCELL \"inv\" \"inv._00\"\n");
  // This library names a third one. Such a reference is logged but not followed, which is why the
  // chain holds three records and other.lib need not exist.
  WriteTempFile("p/libs/lib1.lib", "[CHIP]\nTECH_FILE t.tec\nLIB 3 other.lib\n[COMMON]\nCELL inv inv._00\n");
  WriteTempFile("p/libs/lib2.lib", "[CHIP]\nTECH_FILE t.tec\n[COMMON]\nCELL nand nand._00\n");
  ASSERT_TRUE(LoadProjectLibraries(run, db, "p/chip.prj"));
  const auto& chain = db.Chain();
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[1]->file_name, "lib1.lib");
  EXPECT_EQ(chain[2]->file_name, "lib2.lib");
  // The relative path is resolved against the folder of the project file, p, and not against the
  // work folder.
  EXPECT_EQ(chain[0]->tech_path, TempPath("p/tech/t.tec"));
  EXPECT_EQ(chain[0]->cells[1]->name, "inv");
  EXPECT_TRUE(run.Contains("lib1.lib reference library references another libraries"));
  ASSERT_TRUE(WriteProjectLibrary(run, db, *chain[0]));
  const std::string text = ReadFileBytes(TempPath("p/chip.prj"));
  EXPECT_NE(text.find("[OPTIONS]\nzoom=3\n"), std::string::npos) << text;
  // Shortened to the file name only when it lies in the project's own folder.
  EXPECT_NE(text.find("TECH_FILE " + TempPath("p/tech/t.tec") + "\n"), std::string::npos) << text;
  // The line is written with tabs and a full path, although it was read with blanks and a relative
  // one.
  EXPECT_NE(text.find("LIB\t\t1\t" + TempPath("p/libs/lib1.lib") + "\n"), std::string::npos) << text;
  // Read again: the same chain.
  CCellDatabase again;
  // A second, empty database reads the file just written, so this covers the full paths as well as
  // the relative ones of the first load.
  ASSERT_TRUE(LoadProjectLibraries(run, again, "p/chip.prj"));
  ASSERT_EQ(again.Chain().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again.Chain()[i]->number, chain[i]->number);
    EXPECT_EQ(again.Chain()[i]->cells.size(), chain[i]->cells.size());
  }
}

TEST_F(ConverterFiles, ProjectFaults) {
  // "ok" is the expected result of the load. The first and last cases succeed although they log a
  // message, so a message alone does not mean failure.
  struct Case {
    const char* text;
    const char* message;
    bool ok;
  } cases[] = {
      {"TECH_FILE t.tec\nCELL a a._00\n", "no [CHIP] section found", true},
      {"[CHIP]\n[COMMON]\n", "no TECH_FILE found in chip.prj library", false},
      {"[CHIP]\nTECH_FILE t.tec\nLIB 0 x.lib\n[COMMON]\n", "reference library number of 0 is invalid", false},
      {"[CHIP]\nTECH_FILE t.tec\nLIB 1 l.lib\nLIB 1 l.lib\n[COMMON]\n", "already being used", false},
      {"[CHIP]\nTECH_FILE t.tec\n[COMMON]\nCELL a a._00\nCELL A A._00\n", "not unique in case insensitive mode", true},
  };
  // The library must exist for the fourth case: its second LIB line then fails because number 1 is
  // in use, not because a file is missing.
  WriteTempFile("l.lib", "[CHIP]\nTECH_FILE t.tec\n[COMMON]\n");
  // With names folded to upper case, the cells "a" and "A" of the last case are one name.
  run.Values().name_case = NameCase::kUpper;
  for (const Case& c : cases) {
    WriteTempFile("chip.prj", c.text);
    run.Clear();
    CCellDatabase d;
    EXPECT_EQ(LoadProjectLibraries(run, d, "chip.prj"), c.ok) << c.text;
    if (*c.message) {
      EXPECT_TRUE(run.Contains(c.message)) << c.text;
    }
  }
  WriteTempFile("chip.prj", "[CHIP]\nTECH_FILE a?b.tec\n[COMMON]\n");
  CCellDatabase d;
  ASSERT_TRUE(LoadProjectLibraries(run, d, "chip.prj"));
  // The question mark has become a blank: "a?b.tec" is stored as "a b.tec".
  EXPECT_EQ(d.Project()->tech_path, TempPath("a b.tec"));
}

TEST_F(ConverterFiles, UnsafeCellFoldersAreNeverTouched) {
  // Something outside the project that a CELL line points at.
  WriteTempFile("outside/keep/layout.1", "precious");
  WriteTempFile("p/good._00/layout.1", "x");
  // The link lies inside the project and is named like a cell folder, so its name alone does not
  // tell that it leads outside.
  ASSERT_EQ(symlink(TempPath("outside/keep").c_str(), TempPath("p/link._00").c_str()), 0);
  WriteTempFile("p/chip.prj", "[CHIP]\nTECH_FILE t.tec\n[COMMON]\nCELL a ../outside/keep\nCELL b " +
                                  TempPath("outside/keep") + "\nCELL c link._00\nCELL d good._00\n");
  // The load succeeds although three CELL lines are dropped: a climbs out with "..", b is an
  // absolute path and c is a link.
  ASSERT_TRUE(LoadProjectLibraries(run, db, "p/chip.prj"));
  ASSERT_EQ(db.Project()->cells.size(), 1u);  // only the plain folder
  EXPECT_EQ(db.Project()->cells[0]->name, "d");
  // The call gets the project path and not the database, so the lines dropped by the load have to
  // be passed over here again.
  RemoveProjectCellFolders(run, "p/chip.prj");
  EXPECT_EQ(ReadFileBytes(TempPath("outside/keep/layout.1")), "precious");
  EXPECT_FALSE(platform::FileExists(TempPath("p/good._00/layout.1")));
  // The link itself must still be there; it is neither followed nor deleted.
  EXPECT_EQ(platform::GetPathKind(TempPath("p/link._00"), false), platform::PathKind::kOther);
}

TEST(PropertyTexts, PinsAndAttributes) {
  PinProperties p = ParsePinProperties("termName=A direction=input accessDir=LT");
  EXPECT_EQ(p.name, "A");
  EXPECT_EQ(p.direction, 1);
  EXPECT_EQ(p.access, 9);
  // Unknown words and keys are skipped, and blanks around the equals sign are accepted.
  p = ParsePinProperties("junk termName = \"B\" other=x direction=InputOutput");
  EXPECT_EQ(p.direction, 3);
  std::string t;
  EXPECT_TRUE(FormatDirectionProperty(3, &t));
  EXPECT_EQ(t, "direction=InputOutput");
  EXPECT_FALSE(FormatDirectionProperty(4, &t));
  EXPECT_TRUE(FormatAccessDirProperty(9, &t));
  EXPECT_EQ(t, "accessDir=LT");
  EXPECT_FALSE(FormatAccessDirProperty(0, &t));
  // The name is filled in even for an unknown attribute: 7 gives false together with "GDS7". That
  // text converts back to 7, so the number survives a round trip through its name.
  struct Case {
    int attribute;
    const char* name;
    bool known;
  } cases[] = {{100, "instName", true}, {101, "GDS101", true}, {104, "dpTermName", true}, {7, "GDS7", false}};
  for (const Case& c : cases) {
    std::string n;
    EXPECT_EQ(PropertyNameForAttribute(c.attribute, &n), c.known);
    EXPECT_EQ(n, c.name);
    EXPECT_EQ(AttributeForPropertyName(c.name), c.attribute);
  }
  EXPECT_EQ(AttributeForPropertyName("INSTNAME"), 100);
  EXPECT_EQ(AttributeForPropertyName("none"), 0);
  PropertyRecord prop;
  // The key is compared without regard to case and removed with its equals sign. A value under
  // another key, as in the next case, stays whole.
  prop.value = "InstName=I12";
  StripPropertyKey(&prop, "instName");
  EXPECT_EQ(prop.value, "I12");
  prop.value = "other=I12";
  StripPropertyKey(&prop, "instName");
  EXPECT_EQ(prop.value, "other=I12");
}

// The fuzz entry point of the technology reader over the layer map fixture and mutations of it.
TEST(ReaderFuzz, ConverterTechnologyLayerMap) {
  // The second seed adds carriage returns as line ends, a third field on a number line and
  // shortened section names.
  const std::vector<std::string> seeds = {kTech, std::string(kTech) + "% gds_num\rmetal1 10 3\rvia 7\r% dxf\npoly PG\n"};
  // The count is the 2 seeds plus 2000 mutations.
  EXPECT_EQ(platform::testing::RunFuzzCorpus(layer_map_fuzz::FuzzOne, seeds, 2000), 2002);
}

}  // namespace
}  // namespace converter
