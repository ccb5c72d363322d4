// Whole projects rewritten for an older release: in place and into new folders, against golden bytes;
// and every failure leaving the project as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/project.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/lock_file.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "translators/release/release_cell.h"
#include "translators/release/release_project.h"
#include "translators/release/tests/cell_builder.h"

namespace translators::release {
namespace {

std::string Data(const std::string& name) { return std::string(SUITE_TEST_DATA_DIR) + "/" + name; }

// Every message box answered OK and kept.
class BoxRecorder : public platform::ScriptedPrompts {
 public:
  // Answers at once, so a run never waits for a user, and keeps text, caption and icon at the same
  // index of three lists.
  int MessageBox(const std::string& text, const std::string& caption, platform::MessageIcon icon,
                 platform::MessageButtons) override {
    boxes.push_back(text);
    captions.push_back(caption);
    icons.push_back(icon);
    return platform::IDOK;
  }
  // Compares the whole text, so a message that merely contains the wanted words does not count.
  bool Has(const std::string& text) const {
    for (const auto& b : boxes)
      if (b == text) return true;
    return false;
  }
  std::vector<std::string> boxes, captions;
  std::vector<platform::MessageIcon> icons;
};

class ReleaseProjectTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    // The base comes first: MakeProject writes into the temporary folder that it sets up.
    TempDirTest::SetUp();
    project_ = MakeProject("p");
  }
  // The sample project copied into `folder`, its cells made by the builder from four releases.
  std::string MakeProject(const std::string& folder) {
    WriteTempFile(folder + "/chip.prj", ReadFileBytes(Data("chip.prj")));
    WriteTempFile(folder + "/chip.tec", ReadFileBytes(Data("chip.tec")));
    WriteTempFile(folder + "/lib/ref.lib", ReadFileBytes(Data("lib/ref.lib")));
    // Each cell comes from a different release, so one run has to read several source layouts. The
    // 2000 and 2500 cells hold no circle or ellipse and only quarter-turn angles.
    const std::pair<const char*, int> cells[] = {{"inv", 5000}, {"nand", 4000}, {"old", 2000}, {"mid", 2500}};
    for (const auto& [name, release] : cells)
      WriteTempFile(folder + "/" + name + "._00/layout.1", testing::CellBytes(testing::EveryKind(release)));
    WriteTempFile(folder + "/dup._00/layout.1", "not read: a second CELL line of inv");
    return TempPath(folder + "/chip.prj");
  }
  // Every file under the folder with its bytes.
  std::map<std::string, std::string> Snapshot(const std::string& folder) const {
    // Walks the tree with a stack of folders still to list. Keys are relative to `folder`, as in
    // "/inv._00/layout.1". A folder gets a key ending in "/" with no bytes, so even an empty
    // folder left behind shows up in a comparison.
    std::map<std::string, std::string> files;
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
      std::string f = pending.back();
      pending.pop_back();
      std::vector<platform::FolderEntry> entries;
      platform::ListFolder(f, "*", &entries);
      for (const auto& e : entries) {
        const std::string path = f + "/" + e.name;
        if (platform::GetPathKind(path, false) == platform::PathKind::kFolder) {
          pending.push_back(path);
          files[path.substr(folder.size()) + "/"] = "";
        } else {
          files[path.substr(folder.size())] = ReadFileBytes(path);
        }
      }
    }
    return files;
  }
  // Converts project_ with empty progress callbacks and the default of one listed project. Tests
  // choose another project by changing project_ first.
  bool Convert(int32_t release, bool overwrite) {
    ReleaseSettings s;
    s.target_release = release;
    s.overwrite = overwrite;
    int64_t position = 0;
    return ConvertProjectLayouts(project_, s, ReleaseProgress{}, &position);
  }
  std::string Cell(const std::string& folder) const { return ReadFileBytes(TempPath("p/" + folder + "/layout.1")); }

  std::string project_;
  BoxRecorder boxes_;
};

// The cells a run converts. "dup" is not among them, because its CELL line repeats the name inv.
const char* const kCells[] = {"inv", "nand", "old", "mid"};

TEST_F(ReleaseProjectTest, OverwriteRewritesInPlace) {
  // Taken before the stale backup is written, so the comparison below shows that layout.old ends
  // up with the former layout.1 and not with the older backup.
  const auto before = Snapshot(TempPath("p"));
  WriteTempFile("p/inv._00/layout.old", "an older backup");
  ASSERT_TRUE(Convert(kRelease3000, true)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back());
  for (const char* c : kCells) {
    const std::string folder = std::string(c) + "._00";
    EXPECT_EQ(Cell(folder), ReadFileBytes(Data("golden/" + std::string(c) + "_3000.layout.1"))) << c;
    EXPECT_EQ(ReadFileBytes(TempPath("p/" + folder + "/layout.old")), before.at("/" + folder + "/layout.1")) << c;
  }
  // The project file keeps every line; the converted CELL lines are written anew.
  EXPECT_EQ(ReadFileBytes(project_),
            "# the sample project\r\n[CHIP]\r\nTECH_FILE\tchip.tec\r\nLIB\t\t1\tlib/ref.lib\t1234567\r\n[COMMON]\r\n"
            "CELL\tinv\tinv._00\r\nCELL\tnand\tnand._00\r\nCELL\told\told._00\r\nCELL\tmid\tmid._00\r\n"
            "CELL\tinv\tdup._00\r\nCELL\tbroken\r\n[NOTES]\r\nkept as it stands\r\n");
  // These bytes are no cell file, so the run could succeed only by leaving the line's cell unread.
  EXPECT_EQ(ReadFileBytes(TempPath("p/dup._00/layout.1")), "not read: a second CELL line of inv");
  // The skipped lines were warned about; no lock file is left behind.
  EXPECT_TRUE(boxes_.Has("name of inv cell is not unique.")) << ::testing::PrintToString(boxes_.boxes);
  EXPECT_EQ(platform::GetPathKind(TempPath("p/inv._00/layout.lck")), platform::PathKind::kMissing);
}

TEST_F(ReleaseProjectTest, NewFoldersLeaveTheOldFilesAlone) {
  const auto before = Snapshot(TempPath("p"));
  ASSERT_TRUE(Convert(kRelease5000, false)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back());
  const auto after = Snapshot(TempPath("p"));
  // Loops over the old files only: new ones may appear, but each earlier file, chip.prj included,
  // must still exist with the same bytes.
  for (const auto& [path, bytes] : before) EXPECT_EQ(after.at(path), bytes) << path;
  for (const char* c : kCells)
    EXPECT_EQ(Cell(std::string(c) + "._01"), ReadFileBytes(Data("golden/" + std::string(c) + "_5000.layout.1"))) << c;
  EXPECT_EQ(ReadFileBytes(TempPath("p/chip_01.prj")),
            "# the sample project\r\n[CHIP]\r\nTECH_FILE\tchip.tec\r\nLIB\t\t1\tlib/ref.lib\t1234567\r\n[COMMON]\r\n"
            "CELL\tinv\tinv._01\r\nCELL\tnand\tnand._01\r\nCELL\told\told._01\r\nCELL\tmid\tmid._01\r\n"
            "CELL\tinv\tdup._00\r\nCELL\tbroken\r\n[NOTES]\r\nkept as it stands\r\n");
  // A second run takes the next names.
  ASSERT_TRUE(Convert(kRelease4000, false));
  EXPECT_EQ(Cell("inv._02"), ReadFileBytes(Data("golden/inv_4000.layout.1")));
  EXPECT_EQ(platform::GetPathKind(TempPath("p/chip_02.prj")), platform::PathKind::kFile);
}

TEST_F(ReleaseProjectTest, RewrittenCellsLoadInTheEditor) {
  ASSERT_TRUE(Convert(kRelease5000, true));
  CProject project;
  project.SetFilePath(project_);
  project.SetLibraryNumber(0);
  CLayerNameList layers{{"metal1", "poly", "extra"}};
  project.SetLayerNames(&layers);
  // The current project is a pointer to a local object, so it is set back to null before that
  // object goes out of scope. The checks in the loop are EXPECT, not ASSERT, so a failure still
  // reaches that line.
  SetCurrentProject(&project);
  for (const char* c : kCells) {
    auto* cell = new CCell();
    cell->SetName(c);
    cell->SetProject(&project);
    project.AddCell(cell);
    cell->SetFolder(std::string(c) + "._00");
    EXPECT_EQ(cell->LoadFile(), 1) << c;
    EXPECT_GT(cell->CountObjects(), 5) << c;
  }
  SetCurrentProject(nullptr);
}

TEST_F(ReleaseProjectTest, EveryFailureLeavesTheProjectAsItWas) {
  const std::string root = TempPath("p");
  const auto before = Snapshot(root);
  auto expect_unchanged = [&](const char* what) {
    const auto after = Snapshot(root);
    // Equal counts, together with each later file being found unchanged in `before`, mean that
    // nothing was added, removed or altered.
    EXPECT_EQ(after.size(), before.size()) << what;
    for (const auto& [path, bytes] : after) {
      auto it = before.find(path);
      EXPECT_TRUE(it != before.end() && it->second == bytes) << what << ": " << path;
    }
  };
  // A failing write at every write the run makes, in both modes.
  for (bool overwrite : {true, false}) {
    int total = 0;
    // A counting run: returning the full size lets each write through, and `total` becomes the
    // number of writes to fail one by one below.
    platform::SetWriteFaultHook([&](uint64_t, size_t size) {
      ++total;
      return size;
    });
    ASSERT_TRUE(Convert(kRelease3000, overwrite));
    platform::SetWriteFaultHook({});
    EXPECT_GE(total, 4);  // the four cells (and, in place, the project file)
    // Put the project back for the fault runs.
    platform::RemoveFolderTree(TempDir(), root);
    MakeProject("p");
    // The project is not rebuilt between rounds: each round relies on the one before having
    // restored it, so one leak shows in the later rounds too.
    for (int failing = 0; failing < total; ++failing) {
      int writes = 0;
      // Lets only half of one write through and the others whole. With `failing` at 2, writes 0
      // and 1 pass and the third is cut short.
      platform::SetWriteFaultHook([&](uint64_t, size_t size) { return writes++ == failing ? size / 2 : size; });
      EXPECT_FALSE(Convert(kRelease3000, overwrite)) << failing;
      // The hook is cleared as soon as the run ends, so that no later write is cut short by it.
      platform::SetWriteFaultHook({});
      expect_unchanged(overwrite ? "overwrite" : "new folders");
    }
  }
  {
    platform::CLockFile editor;
    // Holds the cell's lock as an open editor would, so the run has to refuse the whole project
    // because of one cell.
    ASSERT_EQ(editor.TryLock(TempPath("p/mid._00/layout.lck")), platform::LockResult::kLocked);
    boxes_.boxes.clear();
    EXPECT_FALSE(Convert(kRelease5000, true));
    EXPECT_TRUE(boxes_.Has("the mid cell is being edited: its lock is held."));
    // Unlocked before the comparison, because `before` has no layout.lck and one still present
    // would count as a change.
    editor.Unlock(true);
    expect_unchanged("locked");
  }
  const std::string mid = TempPath("p/mid._00/layout.1");
  const std::string good = ReadFileBytes(mid);
  // Seven bytes short, the file ends before its last records are complete.
  WriteTempFile("p/mid._00/layout.1", good.substr(0, good.size() - 7));
  boxes_.boxes.clear();
  EXPECT_FALSE(Convert(kRelease5000, false));
  EXPECT_TRUE(boxes_.Has("fail to read VANTRIX file"));
  std::string units = ReadFileBytes(TempPath("p/inv._00/layout.1"));
  // mid is made whole again first, so that the altered units of inv are the only reason left to
  // fail.
  WriteTempFile("p/mid._00/layout.1", good);
  units[11] = 0x40;
  WriteTempFile("p/inv._00/layout.1", units);
  // A new snapshot is needed, since inv now differs from `before` on purpose.
  const auto damaged = Snapshot(root);
  EXPECT_FALSE(Convert(kRelease5000, true));
  EXPECT_EQ(Snapshot(root), damaged);
}

TEST_F(ReleaseProjectTest, FolderNamesOfOddCells) {
  // Three awkward cells: CON is a reserved device name on Windows, a/b holds a path separator, and
  // big lives in a folder named after something else, with a three-digit number.
  WriteTempFile("q/odd.prj", "[CHIP]\nTECH_FILE chip.tec\n[COMMON]\nCELL CON con._00\nCELL a/b ab._00\n"
                             "CELL big INV._100\n");
  WriteTempFile("q/chip.tec", ReadFileBytes(Data("chip.tec")));
  for (const char* f : {"con._00", "ab._00", "INV._100"})
    WriteTempFile(std::string("q/") + f + "/layout.1", testing::CellBytes(testing::EveryKind(5000)));
  // Convert works on project_, so it is pointed at this project instead of the sample.
  project_ = TempPath("q/odd.prj");
  ASSERT_TRUE(Convert(kRelease5000, false)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back());
  // A reserved name gets a "%" added and a separator is replaced by one. Since folders are named
  // after the cell, big moves from INV._100 to big._00. In the new project file the CELL lines are
  // joined by tabs, while the other lines keep their blanks and the line ends stay "\n".
  EXPECT_EQ(platform::GetPathKind(TempPath("q/CON%._00/layout.1")), platform::PathKind::kFile);
  EXPECT_EQ(platform::GetPathKind(TempPath("q/a%b._00/layout.1")), platform::PathKind::kFile);
  // The project lists the folder actually made.
  EXPECT_EQ(ReadFileBytes(TempPath("q/odd_01.prj")),
            "[CHIP]\nTECH_FILE chip.tec\n[COMMON]\nCELL\tCON\tCON%._00\nCELL\ta/b\ta%b._00\nCELL\tbig\tbig._00\n");
}

TEST_F(ReleaseProjectTest, ListRun) {
  // A project without cells still converts, as there is nothing in it that could fail.
  WriteTempFile("q/empty.prj", "[CHIP]\nTECH_FILE chip.tec\n[COMMON]\n");
  WriteTempFile("q/chip.tec", ReadFileBytes(Data("chip.tec")));
  platform::CreateFolder(TempPath("folder.prj"));
  // Six lines, of which the blank one is skipped, leaving five projects. The others try
  // surrounding blanks and tabs, a folder, an absolute path, a backslash and a missing file.
  const std::string list = WriteTempFile("list.txt", "\t  p/chip.prj  \r\n   \r\nfolder.prj\n" + TempPath("q/empty.prj") +
                                                         "\t\nq\\empty.prj\nmissing.prj\n");
  std::vector<int64_t> positions;
  std::vector<std::string> status;
  ReleaseProgress progress{[&](int64_t p) { positions.push_back(p); }, [&](const std::string& s) { status.push_back(s); }};
  int converted = 0;
  ASSERT_TRUE(RunSkarvel(list, ReleaseForVersionEntry(2), false, progress, &converted));
  // chip.prj and empty.prj twice, since a project listed under two spellings is converted each
  // time. The folder and the missing file only bring up their boxes.
  EXPECT_EQ(converted, 3);
  EXPECT_TRUE(boxes_.Has("'" + TempPath("folder.prj") + "' file is direcotry.\n Cannot open the project file."));
  EXPECT_TRUE(boxes_.Has("'" + TempPath("missing.prj") + "' file doesn't exist.\n Cannot open the project file."));
  EXPECT_EQ(status.front(), "Ready");
  EXPECT_EQ(status.back(), "Completed");
  // The bar reaches its maximum although two of the five projects failed and so added no steps.
  EXPECT_EQ(positions.back(), kProgressMax);
  // 5 listed, 4 cells: each cell steps 1,000,000 / 5 / 4.
  EXPECT_EQ(positions.front(), 50000);
  // Offsets 6 to 9 hold the release, high byte first: 0x0bb8 is 3000. The explicit length is
  // needed because the literal begins with zero bytes.
  EXPECT_EQ(ReadFileBytes(TempPath("p/inv._01/layout.1")).substr(6, 4), std::string("\0\0\x0b\xb8", 4));
  // Every project failing still ends "Completed" at the maximum.
  positions.clear();
  status.clear();
  const std::string bad = WriteTempFile("bad.txt", "missing.prj\nq/nothere.prj\n");
  ASSERT_TRUE(RunSkarvel(bad, kRelease5000, true, progress, &converted));
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(status.back(), "Completed");
  EXPECT_EQ(positions.back(), kProgressMax);
  boxes_.boxes.clear();
  EXPECT_FALSE(RunSkarvel(TempPath("nolist.txt"), kRelease5000, true, progress));
  // Comparing the whole list shows that this is the only box: without a list, no project is tried.
  EXPECT_EQ(boxes_.boxes, std::vector<std::string>{"This file doesn't exist. Cannot open the project list file."});
}

// A list file named by a relative path, with "./" lines: the same projects as through its absolute path.
TEST_F(ReleaseProjectTest, ARelativeListPathFindsItsProjects) {
  WriteTempFile("q/empty.prj", "[CHIP]\nTECH_FILE chip.tec\n[COMMON]\n");
  WriteTempFile("q/chip.tec", ReadFileBytes(Data("chip.tec")));
  // Seen from the list's folder, this line leads to q/empty.prj. Taken against the current folder
  // set below, it would leave the temporary folder and find nothing there.
  WriteTempFile("lists/rel.txt", "./../q/empty.prj\n");
  const std::filesystem::path before = std::filesystem::current_path();
  // The list's own path is relative, so it needs a known current folder. That folder belongs to
  // the whole process and must be put back for the tests that follow.
  std::filesystem::current_path(TempDir());
  int converted = 0;
  ReleaseProgress progress{[](int64_t) {}, [](const std::string&) {}};
  const bool ran = RunSkarvel("lists/rel.txt", kRelease5000, true, progress, &converted);
  // Restored before the ASSERT, which would otherwise return from the test with the folder still
  // changed.
  std::filesystem::current_path(before);
  ASSERT_TRUE(ran);
  EXPECT_EQ(converted, 1) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back());
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST(ReleaseVersions, Entries) {
  EXPECT_EQ(ReleaseForVersionEntry(0), 5000);
  EXPECT_EQ(ReleaseForVersionEntry(1), 4000);
  EXPECT_EQ(ReleaseForVersionEntry(2), 3000);
  // A combo box reports -1 when nothing is selected, and that falls back to 5000, the first
  // entry's release.
  EXPECT_EQ(ReleaseForVersionEntry(-1), 5000);
}

}  // namespace
}  // namespace translators::release
