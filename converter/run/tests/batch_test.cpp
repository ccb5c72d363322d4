// The converter's command line, its refusals before a run, and windowless runs of the program on the demo
// project: export, import in both modes, the listing, and the files an aborted or failed run must keep.
#include "converter/run/batch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <regex>

#include "converter/cif/cif_writer.h"
#include "converter/core/cell_files.h"
#include "converter/core/values.h"
#include "converter/gdsii/gds_reader.h"
#include "converter/core/project_files.h"
#include "formats/gdsii_stream.h"
#include "formats/testing/gdsii_builder.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/install.h"
#include "platform/base/testing/fuzz_driver.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

// Each row gives one argument list and the whole expected result, so a row also proves that the
// fields its arguments do not touch keep their defaults: mode -1, empty paths, no flags set and
// case_sensitive true.
TEST(TolvaneCommandLine, Grammar) {
  struct Case {
    std::vector<std::string> args;
    // The digits have their own order and are neither the stored mode nor a fixed step away from
    // it: "6" gives 5, while "2" gives 3, the same as "g2m". Anything not recognised, such as "7"
    // or "G2M", leaves -1.
    int mode;
    // A value option waits for the next plain word. A known flag in between does not end the wait
    // ("-p -ok a.prj" still sets the project), but an unknown switch does. Plain words that no
    // option waits for are dropped, a repeated option keeps its last value, and -l fills the
    // project path as -p does.
    std::string project, gds, text;
    // Of -case and -nocase the later one decides case_sensitive, and either sets case_given, so a
    // caller can tell an explicit choice from the default.
    bool ok, autorun, case_given, case_sensitive;
  } cases[] = {
      {{"-m", "g2m", "-g", "in.gds", "-p", "out.prj", "-ok"}, 3, "out.prj", "in.gds", "", true, false, false, true},
      {{"-m", "G2M"}, -1, "", "", "", false, false, false, true},  // mode words compare with case
      {{"-m", "6", "-x", "a.txt"}, 5, "", "", "a.txt", false, false, false, true},
      {{"-m", "7"}, -1, "", "", "", false, false, false, true},
      {{"-m", "-1"}, -1, "", "", "", false, false, false, true},
      {{"-m", "2"}, 3, "", "", "", false, false, false, true},
      {{"/M", "g2m", "/G", "in.gds", "/P", "out.prj"}, 3, "out.prj", "in.gds", "", false, false, false, true},
      {{"-p", "-ok", "a.prj"}, -1, "a.prj", "", "", true, false, false, true},
      {{"-p", "-unknown", "a.prj"}, -1, "", "", "", false, false, false, true},
      {{"-p", "-Embedding", "a.prj"}, -1, "", "", "", false, false, false, true},
      {{"-case", "-nocase", "-autorun"}, -1, "", "", "", false, true, true, false},
      {{"-l", "lib.prj", "-p"}, -1, "lib.prj", "", "", false, false, false, true},
      {{"stray", "-g", "a.gds", "b.gds"}, -1, "", "a.gds", "", false, false, false, true},
      {{"-g", "a.gds", "-g", "b.gds"}, -1, "", "b.gds", "", false, false, false, true},
  };
  for (const Case& c : cases) {
    const TolvaneCommandLine cl = ParseTolvaneCommandLine(c.args);
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(cl.mode, c.mode) << what;
    EXPECT_EQ(cl.project_path, c.project) << what;
    EXPECT_EQ(cl.gds_path, c.gds) << what;
    EXPECT_EQ(cl.text_path, c.text) << what;
    EXPECT_EQ(cl.ok, c.ok) << what;
    EXPECT_EQ(cl.autorun, c.autorun) << what;
    EXPECT_EQ(cl.case_given, c.case_given) << what;
    EXPECT_EQ(cl.case_sensitive, c.case_sensitive) << what;
  }
  // A leading minus is accepted, an empty string is not a number, and one letter anywhere spoils
  // the whole string.
  EXPECT_TRUE(IsSignedDigitString("-12"));
  EXPECT_FALSE(IsSignedDigitString(""));
  EXPECT_FALSE(IsSignedDigitString("1a"));
}

// Every file under `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // Walks the tree with a stack of relative folder paths instead of recursion, starting from the
  // empty path, which stands for the folder itself. Keys are relative, so two snapshots of the
  // same folder compare directly with ==.
  std::map<std::string, std::string> files;
  std::vector<std::string> todo = {""};
  while (!todo.empty()) {
    // This has to be a copy: pop_back destroys the element that back() refers to, and the
    // push_back below may move the vector's storage.
    const std::string rel = todo.back();
    todo.pop_back();
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(platform::JoinPath(folder, rel), "*", &entries);
    for (const auto& e : entries) {
      const std::string r = rel.empty() ? e.name : rel + "/" + e.name;
      if (e.kind == platform::PathKind::kFolder) {
        todo.push_back(r);
        // Folders get an entry of their own, with a trailing slash to keep them apart from files.
        // Without it, an empty folder left behind or removed by a run would not change the
        // snapshot.
        files[r + "/"] = "";
      } else {
        std::string bytes;
        platform::ReadWholeFile(platform::JoinPath(folder, r), &bytes);
        files[r] = bytes;
      }
    }
  }
  return files;
}

// Offers two ways to run the converter on a private copy of the demo. Run starts the built program
// with the temp folder as its working folder, so relative paths work there. RunInProcess calls the
// entry point inside the test process, where nothing sets the working folder, so files it must
// find or make are given through TempPath.
class Tolvane : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    // The windowless converter: with a display it would open its dialog.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    TempDirTest::SetUp();
    bin_ = std::string(SUITE_BUILD_DIR) + "/bin/";
    // Tests delete and damage files in this copy, so the demo in the build folder must not be used
    // directly. The target does not exist yet, which makes cp name the copy "demo"; with an
    // existing folder of that name it would go one level deeper.
    ASSERT_EQ(platform::RunProcess("/bin/cp", {"-r", std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo")}), 0);
    // The result is not checked, so a demo that comes without this file is fine too.
    platform::RemoveFile(TempPath("demo/demo.mlh"));
  }

  // Returns the exit status: the tests expect 0 for success, 1 for a run that started and then
  // failed or was aborted. What the program prints goes to `output` in the temp folder, where
  // failure messages pick it up; the run's log is a separate file, tolvane.log.
  int Run(const std::vector<std::string>& args, const std::string& output = "out.txt") {
    platform::StartOptions o;
    o.working_folder = TempDir();
    o.output_file = TempPath(output);
    return platform::RunProcess(bin_ + "tolvanepro", args, o);
  }

  // Gives RunTolvane a temporary stream for its messages and reads it back afterwards. The rewind
  // is needed both to start at the first byte and because a C stream may not switch from writing
  // to reading without repositioning. err_text is replaced, not extended, so one string can serve
  // several calls in a row.
  int RunInProcess(const std::vector<std::string>& args, std::string* err_text = nullptr) {
    std::FILE* err = std::tmpfile();
    const int status = RunTolvane(args, err);
    std::rewind(err);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;) text.append(buffer, n);
    std::fclose(err);
    if (err_text) *err_text = text;
    return status;
  }

  // Opens the project with the separate demo_listing program and keeps only the lines that
  // describe cells, so two projects in different folders give equal text when their cells are
  // equal.
  std::string Listing(const std::string& project) {
    platform::StartOptions o;
    o.working_folder = TempDir();
    o.output_file = TempPath("listing.txt");
    EXPECT_EQ(platform::RunProcess(bin_ + "demo_listing", {project}, o), 0) << ReadFileBytes(TempPath("listing.txt"));
    std::string text = ReadFileBytes(TempPath("listing.txt")), cells;
    // Each step takes the text from the match to the end of its line and continues at that
    // newline. If the last line has no newline, find returns npos, substr takes the rest, and the
    // next search from npos ends the loop.
    for (size_t at = 0; (at = text.find("  cell ", at)) != std::string::npos; at = text.find('\n', at))
      cells += text.substr(at, text.find('\n', at) - at) + "\n";
    return cells;
  }

  // Ends with a slash, so program names are appended to it directly.
  std::string bin_;
};

// Status 2 means the command was turned down before any conversion began, in contrast to status 1
// for a run that started and failed. Where the message matters, its text is checked as well, since
// many different refusals share the same status.
TEST_F(Tolvane, RefusalsBeforeTheRunExitWithTwo) {
  std::string err;
  EXPECT_EQ(RunInProcess({"-p", "demo/demo.prj"}, &err), 2);
  EXPECT_NE(err.find("-ok"), std::string::npos);
  // Under -ok -autorun the overwrite question is answered No: an existing output refuses the run.
  WriteTempFile("old.gds", "old");
  EXPECT_EQ(RunInProcess({"-m", "m2g", "-p", TempPath("demo/demo.prj"), "-g", TempPath("old.gds"), "-ok", "-autorun"}, &err), 2);
  EXPECT_NE(err.find("'Do you want to overwrite " + TempPath("old.gds") + "' file?"), std::string::npos) << err;
  EXPECT_EQ(ReadFileBytes(TempPath("old.gds")), "old");
  // Opening a FIFO for writing blocks until somebody reads from it, so the refusal must come from
  // looking at the file's type before it is opened. Otherwise this in-process call would hang the
  // test.
  ASSERT_EQ(mkfifo(TempPath("fifo.gds").c_str(), 0600), 0);
  EXPECT_EQ(RunInProcess({"-m", "m2g", "-p", TempPath("demo/demo.prj"), "-g", TempPath("fifo.gds"), "-ok"}, &err), 2);
  EXPECT_NE(err.find("file is special file.\n Cannot make the GDSII data file."), std::string::npos) << err;
  EXPECT_EQ(RunInProcess({"-m", "m2c", "-p", "demo/demo.prj", "-ok"}), 2);
  EXPECT_EQ(RunInProcess({"-m", "c2m", "-c", "a.cif", "-p", "o.prj", "-ok"}), 2);  // no technology
  EXPECT_EQ(RunInProcess({"-m", "c2g", "-c", TempPath("none.cif"), "-g", "o.gds", "-t", TempPath("demo/demo.tec"),
                          "-ok"}, &err), 2);
  EXPECT_NE(err.find("Cannot open the CIF data file."), std::string::npos) << err;
  EXPECT_EQ(RunInProcess({"-m", "g2c", "-g", "a.gds", "-ok"}), 2);
  EXPECT_EQ(RunInProcess({"-m", "d2m", "-d", "a.dxf", "-p", "o.prj", "-ok"}), 2);
  EXPECT_EQ(RunInProcess({"-m", "g2m", "-g", "a.gds", "-p", "o.prj", "-notech", "-ok"}), 2);
  EXPECT_EQ(RunInProcess({"-m", "g2x", "-g", TempPath("none.gds"), "-x", TempPath("o.txt"), "-ok"}, &err), 2);
  EXPECT_NE(err.find("file doesn't exist.\n Cannot open the GDS data file."), std::string::npos) << err;
  // One byte is enough although it is no valid stream: status 2 shows that the output path is
  // checked before the input is parsed. The folder in the output's place and the missing -x below
  // are both found at that early stage.
  WriteTempFile("a.gds", "x");
  platform::CreateFolder(TempPath("folder.txt"));
  EXPECT_EQ(RunInProcess({"-m", "g2x", "-g", TempPath("a.gds"), "-x", TempPath("folder.txt"), "-ok"}, &err), 2);
  EXPECT_NE(err.find("file is direcotry.\n Cannot make the TEXT file."), std::string::npos) << err;
  EXPECT_EQ(RunInProcess({"-m", "g2x", "-g", TempPath("a.gds"), "-ok"}), 2);
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey);
  // Covers one value beyond each end of the range that the messages describe, greater than 3 and
  // less than 8192. Each run reads the saved setting afresh. The value 9000 stays in the profile
  // after the loop, so a project export added below it would be refused as well.
  for (int chop : {3, 9000}) {
    ASSERT_TRUE(profile.WriteInt("VantrixToGds", "CHOPPING_NUMBER", chop));
    EXPECT_EQ(RunInProcess({"-m", "m2g", "-p", TempPath("demo/demo.prj"), "-g", TempPath("o.gds"), "-ok"}, &err), 2);
    EXPECT_NE(err.find(chop == 3 ? "Chopping Vertex Number should be greater than 3" : "less than 8192"),
              std::string::npos);
  }
  // The refused exports must not have created their output, not even as an empty file.
  EXPECT_FALSE(platform::FileExists(TempPath("o.gds")));
}

// Exports the demo, imports the result in both hierarchy modes and compares the projects twice:
// first by the editor's listing, which covers cells, counts, boxes and levels, then element by
// element for the values the listing does not show.
TEST_F(Tolvane, DemoExportImportListingAndHierarchyMode) {
  ASSERT_EQ(Run({"-m", "m2g", "-p", "demo/demo.prj", "-g", "out.gds", "-ok"}), 0) << ReadFileBytes(TempPath("out.txt"));
  const std::string gds = ReadFileBytes(TempPath("out.gds"));
  ASSERT_FALSE(gds.empty());
  // GDSII streams are traditionally padded to whole 2048-byte tape blocks, so the size must be a
  // multiple of that.
  EXPECT_EQ(gds.size() % 2048, 0u);
  std::string log = ReadFileBytes(TempPath("tolvane.log"));
  // 50 is the length of the expected line with its newline, so this asks that the log ends with
  // it. A change of the wording needs the new length here.
  EXPECT_EQ(log.substr(log.size() - 50), "!! Succeed in converting the Vantrix file to GDS.\n");

  ASSERT_EQ(Run({"-m", "g2m", "-g", "out.gds", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 0)
      << ReadFileBytes(TempPath("out.txt"));
  // The import into back had to make its own folder, while this one exists beforehand, so both
  // situations are covered.
  ASSERT_TRUE(platform::CreateFolder(TempPath("deep")) == platform::CreateResult::kCreated);
  // The variable is set in the test process for the started program to inherit. The status is kept
  // and the variable removed before the ASSERT, because a failing ASSERT leaves the test at once
  // and would pass the mode on to later tests in this process.
  setenv("TOLVANE_HIERARCHY_MODE", "1", 1);
  const int deep = Run({"-m", "g2m", "-g", "out.gds", "-p", "deep/demo.prj", "-t", "demo/demo.tec", "-ok"});
  unsetenv("TOLVANE_HIERARCHY_MODE");
  ASSERT_EQ(deep, 0) << ReadFileBytes(TempPath("out.txt"));
  EXPECT_NE(ReadFileBytes(TempPath("tolvane.log")).find("!! Making hierarchy Information now."), std::string::npos);

  // The editor's project opens both; circles and ellipses come back as polygons of their vertices.
  std::string original = Listing("demo/demo.prj");
  const std::string back = Listing("back/demo.prj");
  // The level in the expected text is the depth of placements below a cell: via places nothing and
  // has 0, row places via and has 1, top has 2. An array counts as a single instance, so row has 1
  // + 1 + 1 + 1 = 4 objects.
  EXPECT_EQ(back, Listing("deep/demo.prj"));
  EXPECT_EQ(back,
            "  cell via          4 objects, box (-500,-500;1500,1600), level 0: 2 boxes 2 polygons\n"
            "  cell row          4 objects, box (-1000,-2000;11500,4500), level 1: 1 instances 1 labels 1 paths 1 pins\n"
            "  cell top          8 objects, box (-3000,-4000;26000,24000), level 2: 1 boxes 2 instances 1 labels 1 "
            "paths 3 polygons\n");
  EXPECT_NE(original.find("1 circles"), std::string::npos);

  // Paths compare by centre line, width, type and extensions; pins by name and polygon.
  auto load = [&](CCellDatabase& db, CLayerTable& table, CRecordingRunContext& run, const std::string& prj) {
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kProjectToGdsii;
    // The order matters: loading the project supplies the technology path, the layer map is read
    // from that path, and the cell files are read with that map. The work folder is set first,
    // since the project paths passed in are relative to it.
    ASSERT_TRUE(LoadProjectLibraries(run, db, prj));
    ASSERT_TRUE(ReadTechLayerMap(run, db.Project()->tech_path, &table));
    ASSERT_TRUE(ReadLayoutCells(run, db, table));
  };
  CCellDatabase a, b;
  CLayerTable ta, tb;
  CRecordingRunContext ra, rb;
  load(a, ta, ra, "demo/demo.prj");
  load(b, tb, rb, "back/demo.prj");
  // Cells are looked up by name in one direction only. A surplus cell in the imported project
  // would not show here, but it would in the exact listing compared above.
  for (const auto& cell : a.Project()->cells) {
    const CellRecord* other = b.FindProjectCell(cell->name);
    ASSERT_TRUE(other) << cell->name;
    for (const LayerLists& l : cell->layers) {
      // The layer index of one database is used in the other, which holds only while both
      // projects' tables number their layers alike.
      const LayerLists* m = other->Lists(l.layer);
      for (const PathElement* p = l.paths; p; p = p->next) {
        ASSERT_TRUE(m && m->paths);
        // Each element is compared with the head of the other list. That fits the demo, whose
        // listing shows at most one path, one pin and one label per cell; a cell with two paths on
        // a layer would need both lists walked together.
        const PathElement* q = m->paths;
        EXPECT_EQ(std::vector<CPoint>(p->centre.begin(), p->centre.end()), std::vector<CPoint>(q->centre.begin(), q->centre.end()));
        EXPECT_EQ(p->width, q->width);
        EXPECT_EQ(p->end_type, q->end_type);
        EXPECT_EQ(p->begin_extension, q->begin_extension);
        EXPECT_EQ(p->end_extension, q->end_extension);
      }
      for (const PinElement* p = l.pins; p; p = p->next) {
        ASSERT_TRUE(m && m->pins);
        EXPECT_EQ(p->terminal, m->pins->terminal);
        EXPECT_EQ(std::vector<CPoint>(p->points.begin(), p->points.end()),
                  std::vector<CPoint>(m->pins->points.begin(), m->pins->points.end()));
      }
      for (const TextElement* t = l.texts; t; t = t->next) {
        ASSERT_TRUE(m && m->texts);
        EXPECT_EQ(t->strings, m->texts->strings);
        EXPECT_EQ(t->transform, m->texts->transform);
      }
    }
    const InstanceElement* i1 = cell->instances;
    const InstanceElement* i2 = other->instances;
    // Both lists advance together, so the order of the placements must survive the round trip as
    // well as their values.
    for (; i1 && i2; i1 = i1->next, i2 = i2->next) {
      EXPECT_EQ(i1->cell_name, i2->cell_name);
      EXPECT_EQ(i1->transform, i2->transform);
    }
    // The loop stops at the end of the shorter list. Both pointers must be null at that point, or
    // one cell has more placements than the other.
    EXPECT_EQ(!i1, !i2);
    const ArrayElement* a1 = cell->arrays;
    const ArrayElement* a2 = other->arrays;
    // Through GDSII an array stays one array with its columns, rows and steps, so it is compared
    // as such and not element by element.
    for (; a1 && a2; a1 = a1->next, a2 = a2->next) {
      EXPECT_EQ(a1->columns, a2->columns);
      EXPECT_EQ(a1->rows, a2->rows);
      EXPECT_EQ(a1->column_step, a2->column_step);
      EXPECT_EQ(a1->row_step, a2->row_step);
      EXPECT_EQ(a1->transform, a2->transform);
    }
    EXPECT_EQ(!a1, !a2);
  }

  // The listing of the export.
  ASSERT_EQ(Run({"-m", "g2x", "-g", "out.gds", "-x", "out.lst", "-ok"}), 0);
  const std::string listing = ReadFileBytes(TempPath("out.lst"));
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix test.
  EXPECT_EQ(listing.rfind("STREAM Version Number = 600\n", 0), 0u);
  EXPECT_EQ(listing.substr(listing.size() - 7), "ENDLIB\n");
}

// Takes one good export and one good import as the baseline, then tries a damaged input, a damaged
// project and an abort in each direction. After each attempt the files written earlier must still
// equal the baseline.
TEST_F(Tolvane, FailedAndAbortedRunsKeepTheOldFiles) {
  ASSERT_EQ(Run({"-m", "m2g", "-p", "demo/demo.prj", "-g", "out.gds", "-ok"}), 0);
  ASSERT_EQ(Run({"-m", "g2m", "-g", "out.gds", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 0);
  const auto project = Snapshot(TempPath("back"));
  const std::string gds = ReadFileBytes(TempPath("out.gds"));

  // A damaged stream: the import fails and the old project stays byte for byte.
  formats::testing::CGdsBuilder b;
  // A complete structure comes before the bad record, so the failure arrives when the reader
  // already holds a good cell "top", the name of a cell in the existing project. That cell must
  // not reach the disk.
  b.Library().BeginStructure("top").Box(1, 0, 0, 1, 1).EndStructure().BeginStructure("x").Raw(2, 0, 0, "");
  WriteTempFile("bad.gds", b.Take());
  EXPECT_EQ(Run({"-m", "g2m", "-g", "bad.gds", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 1);
  EXPECT_EQ(Snapshot(TempPath("back")), project);
  EXPECT_NE(ReadFileBytes(TempPath("out.txt")).find("at byte "), std::string::npos);

  // An export that fails (a cell file damaged) keeps the older stream.
  WriteTempFile("broken/demo.prj", ReadFileBytes(TempPath("demo/demo.prj")));
  // The damaged project is a separate copy because the abort loop below still exports the demo
  // project, which therefore has to stay intact.
  for (const char* cell : {"top._00", "row._00", "via._00"})
    WriteTempFile(std::string("broken/") + cell + "/layout.1", ReadFileBytes(TempPath(std::string("demo/") + cell + "/layout.1")));
  WriteTempFile("broken/demo.tec", ReadFileBytes(TempPath("demo/demo.tec")));
  WriteTempFile("broken/row._00/layout.1", "damaged");
  EXPECT_EQ(Run({"-m", "m2g", "-p", "broken/demo.prj", "-g", "out.gds", "-ok"}), 1);
  EXPECT_EQ(ReadFileBytes(TempPath("out.gds")), gds);

  // SIGTERM sets the abort flag: the run stops at its next check and commits nothing, without a line.
  for (int mode = 0; mode < 2; ++mode) {
    // The handlers must be in place before the signal is raised, since the default action of
    // SIGTERM would end the test process. raise returns only after the handler has run, so the
    // flag is already set when the conversion starts and its first check throws.
    platform::InstallAbortSignalHandlers();
    std::raise(SIGTERM);
    ASSERT_TRUE(platform::AbortRequested());
    CRecordingRunContext run;
    run.Values().work_folder = TempDir();
    EXPECT_THROW(mode == 0 ? ConvertProjectToGds(run, "demo/demo.prj", "out.gds", "", 100, true, true, 4, 200, false)
                           : ConvertGdsToProject(run, "out.gds", "back/demo.prj", "demo/demo.tec", 100, false,
                                                 false, false),
                 CRunAborted);
    // Without clearing the flag, later conversions in this process would stop at their first check
    // too.
    platform::ClearAbortRequest();
    platform::RemoveAbortSignalHandlers();
    EXPECT_FALSE(run.Contains("Succeed") || run.Contains("Fail to convert")) << mode;
    EXPECT_EQ(ReadFileBytes(TempPath("out.gds")), gds);
    EXPECT_EQ(Snapshot(TempPath("back")), project);
  }
}

// An import that makes its own technology reserves the name before it runs; a failure gives it back,
// so failed runs leave no empty technologies and the next run takes the plain name again.
TEST_F(Tolvane, AFailedImportWithoutTechnologyGivesItsReservationBack) {
  formats::testing::CGdsBuilder b;
  b.Library().BeginStructure("top").Box(1, 0, 0, 1, 1).EndStructure().BeginStructure("x").Raw(2, 0, 0, "");
  WriteTempFile("bad.gds", b.Take());
  ASSERT_TRUE(platform::CreateFolder(TempPath("nt")) == platform::CreateResult::kCreated);
  // Two failures in a row, both into a folder that exists beforehand: anything the first one left
  // behind would still be there to be found after the second.
  for (int run = 0; run < 2; ++run)
    EXPECT_EQ(Run({"-m", "g2m", "-g", "bad.gds", "-p", "nt/demo.prj", "-notech", "-ok"}), 1) << run;
  std::vector<platform::FolderEntry> entries;
  // The listing itself is asserted, so a folder that could not be read does not pass for an empty
  // one. In the next check, front() is evaluated only when the expectation fails, that is, when
  // there is an entry.
  ASSERT_TRUE(platform::ListFolder(TempPath("nt"), "*", &entries));
  EXPECT_TRUE(entries.empty()) << entries.front().name;
  ASSERT_EQ(Run({"-m", "m2g", "-p", "demo/demo.prj", "-g", "good.gds", "-ok"}), 0);
  ASSERT_EQ(Run({"-m", "g2m", "-g", "good.gds", "-p", "nt/demo.prj", "-notech", "-ok"}), 0);
  EXPECT_TRUE(platform::FileExists(TempPath("nt/demo_default.tec")));
}

// SIGTERM to the program in the middle of a long import: exit 1, no line, the old project unchanged.
TEST_F(Tolvane, SigtermMidRunExitsOneAndKeepsTheOldProject) {
  // The first two runs make the project that must survive. The interrupted import is aimed at that
  // same project.
  ASSERT_EQ(Run({"-m", "m2g", "-p", "demo/demo.prj", "-g", "out.gds", "-ok"}), 0);
  ASSERT_EQ(Run({"-m", "g2m", "-g", "out.gds", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 0);
  const auto project = Snapshot(TempPath("back"));
  {
    formats::CMemorySink sink;
    formats::gdsii::CGdsWriter w(&sink);
    namespace g = formats::gdsii;
    w.Int16(g::kHeader, 600);
    const g::DateSet d{2017, 1, 2, 3, 4, 5};
    w.Dates(g::kBgnLib, d, d);
    w.String(g::kLibName, "BIG");
    // The database unit is 0.001 user units and 1e-9 metres, so the coordinates below are
    // nanometres.
    const double units[2] = {0.001, 1e-9};
    w.Real8(g::kUnits, units, 2);
    w.Dates(g::kBgnStr, d, d);
    w.String(g::kStrName, "top");
    // Lays out 600000 separate squares of side 10 at a pitch of 20, 1000 to a row; the last, i =
    // 599999, sits at 19980,11980. With its record headers each takes 4 + 6 + 6 + 44 + 4 = 64
    // bytes, about 38 MB in all, which keeps the reader busy long enough for the signal to arrive
    // during the read.
    for (int i = 0; i < 600000; ++i) {
      const int32_t x = (i % 1000) * 20, y = (i / 1000) * 20;
      // Five points for a square, because a GDSII boundary repeats its first point at the end.
      const int32_t xy[10] = {x, y, x + 10, y, x + 10, y + 10, x, y + 10, x, y};
      w.NoData(g::kBoundary);
      w.Int16(g::kLayer, 1);
      w.Int16(g::kDatatype, 0);
      w.Points(xy, 5);
      w.NoData(g::kEndEl);
    }
    w.NoData(g::kEndStr);
    w.NoData(g::kEndLib);
    w.Flush();
    WriteTempFile("big.gds", sink.Bytes());
  }
  // The log of the earlier import must be gone before the program starts. Its lines could end the
  // wait below before the new run has begun reading, and its success line would break the check
  // that none was written.
  platform::RemoveFile(TempPath("tolvane.log"));
  platform::StartOptions o;
  o.working_folder = TempDir();
  o.output_file = TempPath("big.txt");
  int pid = 0;
  // Started without waiting, unlike Run, because the test needs the process id while the import is
  // still running.
  ASSERT_TRUE(platform::StartProcess(bin_ + "tolvanepro",
                                     {"-m", "g2m", "-g", "big.gds", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"},
                                     o, &pid));
  // Once the read has begun, the signal reaches the run between two records.
  for (int i = 0; i < 2000 && ReadFileBytes(TempPath("tolvane.log")).find("++ Read Gds file") == std::string::npos; ++i)
    usleep(1000);
  // The wait above makes at most 2000 attempts with a pause of a millisecond each, then the signal
  // is sent in either case.
  ASSERT_TRUE(platform::KillProcess(pid, SIGTERM));
  int status = -1;
  ASSERT_EQ(platform::WaitProcess(pid, 60000, &status), platform::WaitResult::kExited);
  EXPECT_EQ(status, 1);
  const std::string log = ReadFileBytes(TempPath("tolvane.log"));
  EXPECT_EQ(log.find("Succeed in converting"), std::string::npos) << log;
  EXPECT_EQ(log.find("Fail to convert"), std::string::npos) << log;
  EXPECT_EQ(Snapshot(TempPath("back")), project);
}

// A placed cell whose file is missing fails the export: the stream would name a structure it never defines.
TEST_F(Tolvane, AnExportFailsWhenAPlacedCellHasNoFile) {
  // Only the layout file goes; the project still lists via and row still places it. There was no
  // earlier out.gds, so none may appear.
  ASSERT_TRUE(platform::RemoveFile(TempPath("demo/via._00/layout.1")));
  EXPECT_EQ(Run({"-m", "m2g", "-p", "demo/demo.prj", "-g", "out.gds", "-ok"}), 1);
  EXPECT_FALSE(platform::FileExists(TempPath("out.gds")));
  const std::string log = ReadFileBytes(TempPath("tolvane.log"));
  EXPECT_NE(log.find("layout data of via cell in demo.prj library doesn't exist"), std::string::npos) << log;
  EXPECT_NE(log.find("<< Error >> Fail to convert the Vantrix file to GDS."), std::string::npos);
}

// What a database holds, one sorted line per element, with arrays as their element placements and texts
// as one line per string, so that databases read from different formats compare.
std::map<std::string, std::vector<std::string>> Summary(const CCellDatabase& db, const CLayerTable& table) {
  // Lines name layers by name and not by index, because the databases compared may number their
  // layers differently. Duplicate elements stay as separate lines, so the number of elements
  // counts as well.
  std::map<std::string, std::vector<std::string>> cells;
  auto points = [](const CPointList& p) {
    std::string s;
    for (const CPoint& q : p) s += " " + std::to_string(q.x) + "," + std::to_string(q.y);
    return s;
  };
  auto place = [](const std::string& name, const CTransform& t, int32_t x, int32_t y) {
    char text[200];
    // The angle is printed with six decimals, which hides tiny rounding differences between
    // formats that write it as a number and those that write a direction.
    std::snprintf(text, sizeof text, "C %s %d %.6f %d %d", name.c_str(), int(t.reflection), t.angle, x, y);
    return std::string(text);
  };
  for (const auto& cell : db.Project()->cells) {
    // Creates the entry before any element is seen, so a cell without contents still appears and
    // takes part in the comparison.
    std::vector<std::string>& lines = cells[cell->name];
    for (const LayerLists& l : cell->layers) {
      const std::string layer = table.At(l.layer).name + " ";
      ForEachBoundary(l, [&](const BoundaryElement& b) {
        lines.push_back(layer + "B" + points(b.points));
        return true;
      });
      for (auto* p = l.paths; p; p = p->next)
        lines.push_back(layer + "W " + std::to_string(p->width) + " " + std::to_string(p->end_type) + " " +
                        std::to_string(p->begin_extension) + " " + std::to_string(p->end_extension) + points(p->centre));
      for (auto* t = l.texts; t; t = t->next)
        for (const std::string& str : t->strings)
          lines.push_back(layer + "T " + str + " " + std::to_string(t->x) + "," + std::to_string(t->y));
      for (auto* p = l.pins; p; p = p->next)
        lines.push_back(layer + "P " + p->terminal + " " + std::to_string(p->direction) + " " +
                        std::to_string(p->access) + points(p->points));
    }
    for (auto* in = cell->instances; in; in = in->next)
      lines.push_back(place(in->cell_name, in->transform, in->transform.x, in->transform.y));
    for (auto* a = cell->arrays; a; a = a->next)
      for (int32_t r = 0; r < a->rows; ++r)
        for (int32_t c = 0; c < a->columns; ++c) {
          CTransform t = a->transform;
          // The step is turned and reflected on its own and the origin added afterwards; leaving
          // the origin in t would count it twice. For columns 3000 apart, rows 2000 apart, an
          // origin of 0,0 and an angle of 180, the element at c = 2, r = 1 goes from 6000,2000 to
          // -6000,-2000.
          t.x = t.y = 0;
          const CPoint off = TransformPoint(c * a->column_step, r * a->row_step, t);
          lines.push_back(place(a->cell_name, a->transform, a->transform.x + off.x, a->transform.y + off.y));
        }
    // Formats differ in the order in which they deliver elements; sorting makes the comparison
    // independent of it.
    std::sort(lines.begin(), lines.end());
  }
  return cells;
}

// Adds views of a project or a stream as read through the converter's own readers, in the text
// form of Summary, so that results of different formats can be compared directly. The DXF round
// trip uses it too.
class TolvaneCif : public Tolvane {
 protected:
  // The summary of a project (every cell file read) or of a GDSII file.
  std::map<std::string, std::vector<std::string>> Project(const std::string& prj) {
    CRecordingRunContext run;
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kProjectToCif;
    CCellDatabase db;
    CLayerTable table;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(LoadProjectLibraries(run, db, prj));
    EXPECT_TRUE(ReadTechLayerMap(run, db.Project()->tech_path, &table));
    EXPECT_TRUE(ReadLayoutCells(run, db, table));
    return Summary(db, table);
  }
  std::map<std::string, std::vector<std::string>> Gds(const std::string& gds) {
    CRecordingRunContext run;
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kCifToGdsii;
    CCellDatabase db;
    // A GDSII file brings no project with it, so a library record is set first; Summary later
    // takes the cells from that project.
    db.SetProject(CCellDatabase::NewLibraryRecord("default", 0));
    CLayerTable table;
    EXPECT_TRUE(ReadTechLayerMap(run, "demo/demo.tec", &table));
    EXPECT_TRUE(ReadGdsFile(run, db, table, gds));
    return Summary(db, table);
  }
  std::string Log() { return ReadFileBytes(TempPath("tolvane.log")); }
};

// The demo goes out as CIF and back with its cells, layers, boundaries, paths, labels, pins and placements;
// its arrays come back as one instance per element, a two-line text as two labels.
TEST_F(TolvaneCif, ProjectThroughCifAndBack) {
  ASSERT_EQ(Run({"-m", "m2c", "-p", "demo/demo.prj", "-c", "out.cif", "-ok"}), 0) << Log();
  const std::string cif = ReadFileBytes(TempPath("out.cif"));
  // The row is on the 10 nm grid (an element of its 4 x 1 array at 3 um); the via's circle points are not.
  EXPECT_NE(cif.find("DS 2 1 1;\n9 row;"), std::string::npos) << cif;
  // CIF counts in hundredths of a micrometre, so 300 is 3 um, and symbol 1 is the via.
  EXPECT_NE(cif.find("C 1 T 300 0; (\"via\");"), std::string::npos) << cif;
  // The scale 1/10 makes one count in this symbol a tenth of the usual 10 nm, which gives the
  // via's points 1 nm resolution.
  EXPECT_NE(cif.find("DS 1 1 10;\n9 via;"), std::string::npos) << cif;
  EXPECT_EQ(cif.substr(cif.size() - 5), "End;\n");
  ASSERT_EQ(Run({"-m", "c2m", "-c", "out.cif", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 0) << Log();
  EXPECT_NE(Log().find("!! Succeed in converting the CIF file to Vantrix."), std::string::npos);
  const auto original = Project("demo/demo.prj"), back = Project("back/demo.prj");
  EXPECT_EQ(back, original);
  ASSERT_EQ(back.count("row"), 1u);
  // Placement lines begin with C and the others with their layer's name, so this count relies on
  // no layer name in the demo starting with a capital C. It finds the four elements of the row's
  // array.
  EXPECT_EQ(std::count_if(back.at("row").begin(), back.at("row").end(), [](auto& l) { return l[0] == 'C'; }), 4);

  // A second import over the first replaces it; a CIF that fails keeps it byte for byte.
  const auto files = Snapshot(TempPath("back"));
  // The symbol itself is complete, so the failure shows up only at the end of the file, after a
  // cell has been read.
  WriteTempFile("bad.cif", "DS 1; 9 A; L METAL1; P 0 0 10 0 10 10; DF;\n");  // no E
  EXPECT_EQ(Run({"-m", "c2m", "-c", "bad.cif", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 1);
  EXPECT_NE(Log().find("fail to read the CIF file"), std::string::npos);
  EXPECT_EQ(Snapshot(TempPath("back")), files);
}

// A GDSII fixture with paths, a reflected and turned SREF and a turned AREF goes to CIF and back to GDSII
// with the same geometry; an export that cannot finish keeps the older file.
TEST_F(TolvaneCif, GdsThroughCifAndBack) {
  namespace g = formats::gdsii;
  formats::testing::CGdsBuilder b;
  // The coordinates in this fixture, and the steps of its array, are multiples of 10 units. That
  // lets the CIF keep the scale 1 1 checked below.
  b.Library().BeginStructure("leaf").Box(0, 0, 0, 1000, 500).Boundary(2, 0, {{0, 0}, {300, 0}, {0, 700}});
  b.NoData(g::kPath).Int16(g::kLayer, {1}).Int16(g::kDatatype, {0}).Int16(g::kPathType, {0}).Int32(g::kWidth, {200});
  b.Xy({{0, 0}, {2000, 0}, {2000, 1500}}).NoData(g::kEndEl);
  b.NoData(g::kText).Int16(g::kLayer, {0}).Int16(g::kTextType, {0}).Xy({{100, 200}}).String(g::kString, "A1").NoData(g::kEndEl);
  b.EndStructure().BeginStructure("top");
  // Bit 0x8000 reflects about the x axis, and GDSII applies it before the rotation.
  b.NoData(g::kSref).String(g::kSname, "leaf").Int16(g::kStrans, {0x8000}, g::kBitArray).Real8(g::kAngle, {90});
  b.Xy({{5000, 6000}}).NoData(g::kEndEl);
  b.NoData(g::kAref).String(g::kSname, "leaf").Int16(g::kStrans, {0}, g::kBitArray).Real8(g::kAngle, {180});
  // An AREF gives the far ends of its columns and rows, not the steps: -9000 over 3 columns is a
  // step of -3000, and -4000 over 2 rows one of -2000.
  b.Int16(g::kColRow, {3, 2}).Xy({{0, 0}, {-9000, 0}, {0, -4000}}).NoData(g::kEndEl);
  b.EndStructure().EndLibrary();
  WriteTempFile("in.gds", b.Take());
  ASSERT_EQ(Run({"-m", "g2c", "-g", "in.gds", "-c", "mid.cif", "-t", "demo/demo.tec", "-ok"}), 0) << Log();
  const std::string cif = ReadFileBytes(TempPath("mid.cif"));
  EXPECT_NE(cif.find("DS 1 1 1;"), std::string::npos) << cif;  // every value on the 10 nm grid
  // CIF applies the parts from left to right: MY negates y, R 0 1 turns the x axis to point up, a
  // rotation by 90 degrees, and T moves by 5000,6000 units written in tens. The leaf's corner
  // 1000,500 becomes 1000,-500, then 500,1000, then 5500,7000.
  EXPECT_NE(cif.find("C 1 MY R 0 1 T 500 600;"), std::string::npos) << cif;
  ASSERT_EQ(Run({"-m", "c2g", "-c", "mid.cif", "-g", "out.gds", "-t", "demo/demo.tec", "-ok"}), 0) << Log();
  // The array may return as single placements, since Summary expands arrays on both sides before
  // comparing.
  EXPECT_EQ(Gds("out.gds"), Gds("in.gds"));

  // Wires become paths of the saved path type: index 3 is type 4 with the extensions in micrometres.
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey);
  // These settings may be written only after the round trip above: with them its path would come
  // back as type 4 instead of the type 0 it had in the input.
  ASSERT_TRUE(profile.WriteInt("CifToGds", "PATH_TYPE", 3));
  ASSERT_TRUE(profile.WriteInt("CifToGds", "BEGIN_EXTENSION", 500));
  ASSERT_TRUE(profile.WriteInt("CifToGds", "END_EXTENSION", 250));
  ASSERT_EQ(Run({"-m", "c2g", "-c", "mid.cif", "-g", "type4.gds", "-t", "demo/demo.tec", "-ok"}), 0) << Log();
  const auto leaf = Gds("type4.gds").at("leaf");
  // Read from left to right: layer, width 200, path type 4, begin extension 500, end extension
  // 250, then the centre line.
  EXPECT_NE(std::find(leaf.begin(), leaf.end(), "metal2 W 200 4 500 250 0,0 2000,0 2000,1500"), leaf.end());

  // A CIF whose call leaves the database range fails the run: the older GDSII stays.
  const std::string gds = ReadFileBytes(TempPath("out.gds"));
  // The number itself fits 32 bits, but a CIF unit is ten database units, so the call lands at
  // 9999999990, far beyond the maximum of 2147483647.
  WriteTempFile("far.cif", "DS 1; 9 A; DF; DS 2; 9 B; C 1 T 999999999 0; DF; E");
  EXPECT_EQ(Run({"-m", "c2g", "-c", "far.cif", "-g", "out.gds", "-t", "demo/demo.tec", "-ok"}), 1);
  EXPECT_NE(Log().find("<< Error >> Fail to convert the CIF file to GDS."), std::string::npos);
  EXPECT_EQ(ReadFileBytes(TempPath("out.gds")), gds);
}

// The demo goes out as DXF and back with the same geometry: pins come back as boundaries, the top cell
// also as the ENTITIES cell named after the project, a full circle as a circle of the run's segments.
TEST_F(TolvaneCif, ProjectThroughDxfAndBack) {
  ASSERT_EQ(Run({"-m", "m2d", "-p", "demo/demo.prj", "-d", "out.dxf", "-ok"}), 0) << Log();
  const std::string dxf = ReadFileBytes(TempPath("out.dxf"));
  // The eight characters include no newline after EOF, so the file must end exactly there.
  EXPECT_EQ(dxf.substr(dxf.size() - 8), "\n  0\nEOF");
  ASSERT_EQ(Run({"-m", "d2m", "-d", "out.dxf", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 0) << Log();
  EXPECT_NE(Log().find("!! Succeed in converting the DXF file to Vantrix."), std::string::npos);
  auto original = Project("demo/demo.prj");
  auto back = Project("back/demo.prj");
  // Asserted first, because at() below throws for a missing cell. The extra cell is removed after
  // its comparison, so the cell counts can be compared afterwards.
  ASSERT_EQ(back.count("demo"), 1u);
  EXPECT_EQ(back.at("demo"), back.at("top"));
  back.erase("demo");
  // Pins as boundaries; the full circle is left out, its points being made again from centre and radius.
  static const std::regex pin("^(\\S+) P \\S+ \\d+ \\d+(.*)$");
  // Rewrites a pin line of Summary as the boundary it becomes: "metal1 P in 0 1 0,0 10,0" turns
  // into "metal1 B 0,0 10,0". Any change to the layout of the pin lines in Summary must be
  // followed in the pattern, or pins would no longer match it and the comparison would fail.
  auto comparable = [](std::vector<std::string> lines) {
    for (std::string& l : lines) {
      std::smatch m;
      if (std::regex_match(l, m, pin)) l = m[1].str() + " B" + m[2].str();
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("contact B 800,500", 0) == 0; }),
                lines.end());
    // Sorting again is necessary, since lines that changed from P to B may no longer be in order.
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  // The loop below visits only the original's cells; equal sizes rule out additional ones in the
  // imported project.
  ASSERT_EQ(back.size(), original.size());
  for (const auto& [name, lines] : original) EXPECT_EQ(comparable(lines), comparable(back.at(name))) << name;
  // A DXF that fails after the read keeps the old project and says so with two blanks.
  const auto files = Snapshot(TempPath("back"));
  WriteTempFile("bad.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n");
  EXPECT_EQ(Run({"-m", "d2m", "-d", "bad.dxf", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 1);
  EXPECT_NE(Log().find("<< Error >> Fail to convert the DXF file to Vantrix. \n"), std::string::npos);
  EXPECT_EQ(Snapshot(TempPath("back")), files);
}

// Labels the reader would cut are written unchanged with a warning naming the cell and the text.
TEST_F(TolvaneCif, LabelsThatDoNotReadBackAreWarnedAbout) {
  CRecordingRunContext run;
  run.Values().work_folder = TempDir();
  CCellDatabase db;
  db.SetProject(CCellDatabase::NewLibraryRecord("default", 0));
  CLayerTable table;
  table.SetLayerEntry("metal1", "CMF", 1, "M1", true);
  CellRecord* cell = db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("top", "", 1));
  // The order matters: the loop below expects a warning for the first five. A blank before a digit
  // or sign, a parenthesis or a dollar sign triggers it; a blank before a letter and a digit
  // without a blank do not.
  const char* texts[] = {"in 1", "a +b", "x -1", "a(b", "$v", "plain text", "a1"};
  for (const char* t : texts) db.AddText(cell, db.MakeText(CTransform(), 0, 0, t), 0);
  ASSERT_TRUE(WriteCifFile(run, db, table, "labels.cif"));
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(run.Contains(std::string("the label ") + texts[i] + " of top cell")) << texts[i];
  EXPECT_FALSE(run.Contains("the label plain text"));
  EXPECT_FALSE(run.Contains("the label a1"));
  // Shows why such a label is ambiguous: the 1 belongs to the text, but after the blank it looks
  // like the first coordinate.
  EXPECT_NE(ReadFileBytes(TempPath("labels.cif")).find("94 in 1 0 0;"), std::string::npos);
}

// What an import reports as done opens in the editor: an element the cell cannot hold is left out with
// a warning naming it, or the run fails and keeps the old project; never status 0 and a cell that does
// not open.
TEST_F(Tolvane, AnImportThatSucceedsOpensInTheEditor) {
  namespace g = formats::gdsii;
  using formats::testing::CGdsBuilder;
  // Wraps the given elements in a complete stream: a LEAF cell that can be placed, then TOP, which
  // holds whatever body adds.
  auto gds = [](auto&& body) {
    CGdsBuilder b;
    b.Library().BeginStructure("LEAF").Box(1, 0, 0, 100, 100).EndStructure().BeginStructure("TOP");
    body(b);
    b.EndStructure().EndLibrary();
    return b.Take();
  };
  // The coordinate is the largest 32-bit value, valid in the stream but outside what a cell can
  // hold. Only the text is dropped; the run succeeds.
  const std::string far_text = gds([](CGdsBuilder& b) {
    b.Box(1, 0, 0, 10, 10).NoData(g::kText).Int16(g::kLayer, {1}).Int16(g::kTextType, {0});
    b.Xy({{2147483647, 0}}).String(g::kString, "far").NoData(g::kEndEl);
  });
  // A magnification of 1e8 turns LEAF's side of 100 into 10000000000, beyond 32 bits, and here the
  // whole run is expected to fail.
  const std::string huge_mag = gds([](CGdsBuilder& b) {
    b.NoData(g::kSref).String(g::kSname, "LEAF").Int16(g::kStrans, {0}, g::kBitArray).Real8(g::kMag, {1e8});
    b.Xy({{0, 0}}).NoData(g::kEndEl);
  });
  // LEAF uses layer 1, which is also among these, so the import has exactly 300 layers. The case
  // without a technology checks that number; the one with a technology leaves the count open.
  const std::string many_layers = gds([](CGdsBuilder& b) {
    for (int l = 1; l <= 300; ++l) b.Box(l, 0, 0, 10, 10);
  });
  // KLayout writes every text with height 0; common DXF libraries begin with a comment.
  const std::string dxf = "999\nwritten by a library\n0\nSECTION\n2\nENTITIES\n999\na comment\n"
                          "0\nTEXT\n8\nL1\n10\n0\n20\n0\n40\n0\n1\nzero\n"
                          "0\nHATCH\n8\nL1\n0\nHATCH\n8\nL1\n0\nENDSEC\n0\nEOF\n";
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> args;
    int status;
    const char* log;  // a line of the run's log
  } cases[] = {
      {"text beyond the plane", far_text, {"-m", "g2m", "-g", "in.gds", "-t", "demo/demo.tec"}, 0,
       "lies outside the cell's plane"},
      {"placement beyond the range", huge_mag, {"-m", "g2m", "-g", "in.gds", "-t", "demo/demo.tec"}, 1,
       "reaches beyond the coordinate range"},
      {"300 layers with a technology", many_layers, {"-m", "g2m", "-g", "in.gds", "-t", "demo/demo.tec"}, 1,
       "a project holds at most 256 layers; this import has "},
      {"300 layers without one", many_layers, {"-m", "g2m", "-g", "in.gds", "-notech"}, 1,
       "a project holds at most 256 layers; this import has 300."},
      {"DXF of a peer", dxf, {"-m", "d2m", "-d", "in.dxf", "-t", "demo/demo.tec"}, 0, "2 HATCH entities not read"},
  };
  for (const Case& c : cases) {
    // Starts each case with an empty folder, so a project from the case before cannot be taken for
    // this one's result.
    platform::RemoveFolderTree(TempDir(), TempPath("p"));
    platform::CreateFolder(TempPath("p"));
    // args[1] is the mode word. The name chosen here has to match the file named in the row's own
    // arguments.
    WriteTempFile(c.args[1] == "d2m" ? "in.dxf" : "in.gds", c.file);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-p", "p/a.prj", "-ok"});
    EXPECT_EQ(Run(args), c.status) << c.what << "\n" << ReadFileBytes(TempPath("out.txt"));
    const std::string log = ReadFileBytes(TempPath("tolvane.log"));
    EXPECT_NE(log.find(c.log), std::string::npos) << c.what << "\n" << log;
    if (c.status != 0) {
      EXPECT_FALSE(platform::FileExists(TempPath("p/a.prj"))) << c.what;
      continue;
    }
    const std::string cells = Listing("p/a.prj");
    EXPECT_EQ(cells.find("cannot be read"), std::string::npos) << c.what << "\n" << cells;
  }
}

// A cell folder the old project lists but that was deleted by hand: the import writes its new cell
// there and keeps it.
TEST_F(Tolvane, AnImportIntoAProjectWithAMissingCellFolderKeepsItsCells) {
  ASSERT_EQ(Run({"-m", "m2g", "-p", "demo/demo.prj", "-g", "out.gds", "-ok"}), 0);
  ASSERT_EQ(Run({"-m", "g2m", "-g", "out.gds", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 0);
  const std::string cells = Listing("back/demo.prj");
  std::string error;
  // The project file still lists the top cell, so the next import meets an entry whose folder does
  // not exist. Its result must list the same cells as before the removal.
  ASSERT_TRUE(platform::RemoveFolderTree(TempPath("back"), TempPath("back/top._00"), &error)) << error;
  ASSERT_EQ(Run({"-m", "g2m", "-g", "out.gds", "-p", "back/demo.prj", "-t", "demo/demo.tec", "-ok"}), 0);
  EXPECT_EQ(Listing("back/demo.prj"), cells);
}

// Every import of the readers' fuzz corpora (seeds and their mutations) that exits 0 leaves cells the
// editor opens.
TEST_F(Tolvane, EveryImportOfTheFuzzCorporaThatSucceedsOpensInTheEditor) {
  namespace g = formats::gdsii;
  formats::testing::CGdsBuilder a;
  a.Library().BeginStructure("LEAF").Box(1, 0, 0, 4, 4).Boundary(63, 2, {{0, 0}, {5, 0}, {0, 5}}).EndStructure();
  a.BeginStructure("TOP").Sref("LEAF", 1, 2).Aref("LEAF", 2, 3, {{0, 0}, {20, 0}, {0, 30}});
  a.NoData(g::kPath).Int16(g::kLayer, {1}).Int16(g::kDatatype, {0}).Int32(g::kWidth, {-4}).Int16(g::kPathType, {4});
  a.Int32(g::kBgnExtn, {2}).Xy({{0, 0}, {10, 0}, {10, 10}}).NoData(g::kEndEl);
  a.NoData(g::kText).Int16(g::kLayer, {1}).Int16(g::kTextType, {0}).Int16(g::kStrans, {0x8000}, g::kBitArray);
  a.Real8(g::kMag, {2}).Real8(g::kAngle, {30}).Xy({{1, 1}}).String(g::kString, "hi").NoData(g::kEndEl);
  a.EndStructure().EndLibrary();
  // The seeds are the unmodified inputs of one reader, together with the mode and the option that
  // select it.
  struct Corpus {
    const char* mode;
    const char* flag;
    std::vector<std::string> seeds;
  } corpora[] = {
      {"g2m", "-g", {a.Take()}},
      {"c2m", "-c",
       {"DS 1 2 1; 9 A; L CMF; B 20 10 50 50 -1 1; P 0 0 1 0 1 1; W 2 0 0 5 5; R 4 1 1; DF;\n"
        "DS 2; 9 B; C 1 MX R 0 1 T 5 5; 94 t 0 0 CMF; DD 5; DF; E",
        "(c); DS 3 1 1; L X; 95 n 1 1 0 0; C 3; DF; End;"}},
      {"d2m", "-d",
       {"0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nb\n0\nCIRCLE\n8\nM1\n10\n0\n20\n0\n40\n1\n0\nENDBLK\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nM1\n10\n0\n20\n0\n11\n5\n21\n5\n0\nTEXT\n8\nM1\n10\n1\n20\n1\n40\n0\n"
        "1\nt\n0\nINSERT\n2\nb\n10\n1\n20\n1\n41\n2\n42\n2\n0\nENDSEC\n0\nEOF\n"}},
  };
  int opened = 0;
  for (const Corpus& c : corpora) {
    std::vector<std::string> inputs = c.seeds;
    // The seeds come first and the mutations after them. Since the mutations are the same on each
    // run, the input index in a failure message is enough to reproduce it.
    for (std::string& m : platform::testing::DeterministicMutations(c.seeds, 60)) inputs.push_back(std::move(m));
    for (size_t i = 0; i < inputs.size(); ++i) {
      platform::RemoveFolderTree(TempDir(), TempPath("f"));
      WriteTempFile("in.bin", inputs[i]);
      // Rejecting an input is a valid outcome and is skipped. Running in-process avoids starting
      // the converter once per input, and the paths are built with TempPath because the working
      // folder is not the temp folder.
      if (RunInProcess({"-m", c.mode, c.flag, TempPath("in.bin"), "-p", TempPath("f/a.prj"), "-t",
                        TempPath("demo/demo.tec"), "-ok"}) != 0)
        continue;
      ++opened;
      const std::string cells = Listing("f/a.prj");
      EXPECT_EQ(cells.find("cannot be read"), std::string::npos) << c.mode << " input " << i << "\n" << cells;
    }
  }
  // Guards against a test that passes because nothing was imported: at least four inputs must have
  // succeeded and been opened.
  EXPECT_GT(opened, 3);
}

}  // namespace
}  // namespace converter
