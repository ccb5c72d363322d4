/*
 * Checks that the cell links and levels of a project, once cached beside the project file, come
 * back exactly as a rebuild from the cell files gives them, and that a cache which no longer fits
 * is rejected as a whole. The fixture writes a small project and a library to disk, and the tests
 * compare State() text between openings. Opening removes the cache file and closing writes it
 * again, so each open and close leaves a cache for the next one. The later tests cover damaged
 * caches, failed openings, cells that contain themselves, and reading one library cell on its own.
 */
#include "editor/database/hierarchy_cache.h"

#include <gtest/gtest.h>

#include <random>

#include "editor/database/tests/hierarchy_fixture.h"

namespace {

using namespace hierarchy_testing;

// A project "p" (top -> mid, leaf, lost; mid -> leaf, libcell) bound to library 1 ("lib", with libcell
// and a cell "top" that the project's shadows).
class HierarchyCacheTest : public ProjectOnDisk {
 protected:
  // The library is written first because its path goes into the project's library list. No cell
  // file is written for "lost", so top has a child that cannot be found.
  void SetUp() override {
    ProjectOnDisk::SetUp();
    WriteCell("lib", "libcell", Bytes(CellModel({}, 2)));
    WriteCell("lib", "top", Bytes(CellModel({}, 1)));
    lib_ = WriteProject("lib/lib.prj", {"libcell", "top"});
    WriteCell("p", "top", Bytes(CellModel({"mid", "leaf", "lost"}, 3)));
    WriteCell("p", "mid", Bytes(CellModel({"leaf", "libcell"}, 2)));
    WriteCell("p", "leaf", Bytes(CellModel({}, 1)));
    WriteProject("p/p.prj", {"top", "mid", "leaf"}, {{1, lib_}});
  }
  std::string CachePath() { return TempPath("p/p.mlh"); }
  // Opens, checks where the links came from, and closes again (writing the cache).
  std::map<std::string, std::string> OpenAndClose(bool expect_cache) {
    bool ok;
    CProject* p = OpenProject("p/p.prj", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p->HierarchyFromCache(), expect_cache ? 1 : 0);
    // The cache must be gone while the project is open, even if it has just been used. A session
    // that ends without writing it therefore leaves none behind.
    EXPECT_FALSE(platform::FileExists(CachePath()));
    auto state = State(p);
    EXPECT_TRUE(p->WriteHierarchyCache());
    // The current project is cleared before the object is destroyed, so the global pointer is
    // never left dangling. The state was copied as text beforehand and stays valid.
    SetCurrentProject(nullptr);
    project_.reset();
    return state;
  }
  std::string lib_;
};

TEST_F(HierarchyCacheTest, ReopeningWithoutChangesGivesWhatARebuildGives) {
  // Levels count up from the leaves: mid places cells without children and gets 1, top places mid
  // and gets 2. The missing child still appears in the list.
  auto rebuilt = OpenAndClose(false);
  EXPECT_NE(rebuilt["0:top"].find("children mid leaf lost"), std::string::npos);
  EXPECT_NE(rebuilt["0:mid"].find("level 1"), std::string::npos);
  EXPECT_NE(rebuilt["0:top"].find("level 2"), std::string::npos);
  EXPECT_EQ(rebuilt["top cells"], "top ");
  ASSERT_TRUE(platform::FileExists(CachePath()));
  EXPECT_EQ(OpenAndClose(true), rebuilt);
  // The third opening reads a cache written by a session that was itself filled from a cache, so
  // nothing may get lost on that second round.
  EXPECT_EQ(OpenAndClose(true), rebuilt);
}

TEST_F(HierarchyCacheTest, ChangedFilesAndLibrariesRejectTheCache) {
  const auto rebuilt = OpenAndClose(false);
  const std::string leaf = TempPath("p/leaf._00/layout.1");
  platform::FileInfo info;
  ASSERT_TRUE(platform::GetFileInfo(leaf, &info));
  struct Case {
    const char* what;
    // The changes run inside the loop, not while the table is built, so each one meets the disk as
    // the previous case left it.
    std::function<void()> change;
  } cases[] = {
      // Saved again within the same second: the nanoseconds differ.
      {"same second", [&] { platform::SetFileTime(leaf, info.mtime_ns / 1000000000 * 1000000000 + 1); }},
      {"same time, other size", [&] {
         std::string bytes = ReadFileBytes(leaf) + "x";
         WriteTempFile("p/leaf._00/layout.1", bytes);
         platform::SetFileTime(leaf, info.mtime_ns);
       }},
      {"renumbered library", [&] { WriteProject("p/p.prj", {"top", "mid", "leaf"}, {{2, lib_}}); }},
      {"a cell without a record", [&] {
         WriteCell("p", "extra", Bytes(CellModel({}, 1)));
         WriteProject("p/p.prj", {"top", "mid", "leaf", "extra"}, {{1, lib_}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // The first opening must reject the cache and rebuild; the second must accept the cache
    // written by the first. That also gives the next case a valid cache to outdate.
    OpenAndClose(false);
    OpenAndClose(true);
  }
}

TEST_F(HierarchyCacheTest, CutAndFuzzedCachesAreRejectedAndLeaveNoLinks) {
  const auto rebuilt = OpenAndClose(false);
  const std::string good = ReadFileBytes(CachePath());
  ASSERT_GT(good.size(), 100u);
  // The fixed seed makes the same damage come up on each run.
  std::mt19937 random(11);
  std::vector<std::string> damaged;
  // Cuts the file at each length from 0 to one byte short of complete.
  for (size_t n = 0; n < good.size(); ++n) damaged.push_back(good.substr(0, n));
  for (int i = 0; i < 300; ++i) {
    std::string b = good;
    // The mask is between 1 and 255, never 0, so the chosen byte is sure to change.
    b[random() % b.size()] ^= char(1 + random() % 255);
    damaged.push_back(b);
  }
  for (const std::string& bytes : damaged) {
    WriteTempFile("p/p.mlh", bytes);
    bool ok;
    CProject* p = OpenProject("p/p.prj", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(p->HierarchyFromCache(), 0) << bytes.size();
    // Equality with the rebuilt state also proves that links read before the damage was noticed
    // have not stayed behind.
    ASSERT_EQ(State(p), rebuilt) << bytes.size();
  }
}

TEST_F(HierarchyCacheTest, AFailedOpenWritesNoCache) {
  WriteTempFile("p/p.prj", "[CHIP]\nLIB\t\t1\t" + TempPath("nolib/none.prj") + "\t5\nLIB\t\t2\t" + TempPath("p") +
                               "\n[COMMON]\n");
  bool ok;
  // A failed open still returns the project object, so its state can be examined; it must refuse
  // to write a cache.
  CProject* p = OpenProject("p/p.prj", &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(p->IsOpened());
  EXPECT_FALSE(p->WriteHierarchyCache());
  EXPECT_FALSE(platform::FileExists(CachePath()));
}

TEST_F(HierarchyCacheTest, ACycleReadFromDiskOpensWithOneWarningAndFiniteLevels) {
  WriteCell("p", "A", Bytes(CellModel({"B"}, 1)));
  WriteCell("p", "B", Bytes(CellModel({"A", "leaf"}, 1)));
  WriteCell("p", "S", Bytes(CellModel({"S"}, 1)));
  // Replaces the project list, so top and mid no longer take part and only B places leaf.
  WriteProject("p/p.prj", {"A", "B", "S", "leaf"});
  platform::testing::LogCapture log;
  bool ok;
  CProject* p = OpenProject("p/p.prj", &ok);
  ASSERT_TRUE(ok);
  int warnings = 0;
  for (const auto& line : log.Lines())
    if (line.text.find("contains itself through its instances") != std::string::npos) ++warnings;
  // The warning comes once per cycle, not once per cell: A and B share one.
  EXPECT_EQ(warnings, 2);  // the A-B cycle and S placing itself
  EXPECT_TRUE(log.Contains("WARNING>  Cell 'A' contains itself through its instances.\r\n"));
  for (const char* name : {"A", "B", "S"}) {
    CCell* c = p->FindCell(name, kFindPlain);
    EXPECT_GE(c->GetLevel(), 1);
    EXPECT_LE(c->GetLevel(), 3);
    EXPECT_TRUE(c->References(c));
  }
  // A, B and S are each placed by a cell of their own cycle and leaf by B, so no cell is left at
  // the top.
  EXPECT_TRUE(p->TopCells().GetSize() == 0);
}

TEST_F(HierarchyCacheTest, OneCellFromALibraryFallsBackToItsFileWhenTheCacheCannotGiveIt) {
  bool ok;
  CProject* p = OpenProject("p/p.prj", &ok);
  ASSERT_TRUE(ok);
  CCell* own = p->FindCell("top", kFindPlain);
  CCell* shadowed = p->FindCell("top", kFindShadowed);
  ASSERT_TRUE(own && shadowed);
  // The library has no cache: its cell's own file is scanned (it places nothing).
  CHierarchyCache cache(shadowed->GetProject(), p);
  EXPECT_EQ(cache.ReadCellFrom(own, shadowed), 1);
  EXPECT_EQ(shadowed->GetBox(), (Rect{0, 0, 10, 10}));
  // A shadowed cell whose file places the cell giving up the name is a cycle.
  WriteCell("lib", "top", Bytes(CellModel({"mid"}, 1)));
  // The library's top now places mid, and mid places leaf, so the cell passed here is reached one
  // level down.
  EXPECT_EQ(cache.ReadCellFrom(p->FindCell("leaf", kFindPlain), shadowed), 2);
  // After the refusal the child entries must hold no links.
  for (CCell* c : shadowed->Children()) EXPECT_EQ(c, nullptr);
  // Adopting clears the shadowed flag, which is why the same call gives a different answer the
  // second time.
  EXPECT_EQ(own->AdoptShadowRecord(shadowed, 0), 1);
  EXPECT_FALSE(shadowed->HasFlags(kCellShadowed));
  EXPECT_EQ(own->AdoptShadowRecord(shadowed, 0), 3);  // no longer shadowed
}

}  // namespace
