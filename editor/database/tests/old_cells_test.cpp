/*
 * Checks how cells stored in an old layout format are recognised, counted and converted when a
 * project is opened. IsOldLayoutData is first tried on hand-made byte strings; the other tests
 * write cells and a project to a temporary folder, open it under scripted message-box answers and
 * read the files back. The write-fault hook and the progress receiver are set through free
 * functions rather than held by the fixture, so TearDown has to clear them.
 */
#include "editor/database/old_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/tests/hierarchy_fixture.h"
#include "platform/base/atomic_write.h"
#include "platform/base/scripted_prompts.h"

namespace {

using namespace hierarchy_testing;

// The lengths are passed to std::string explicitly because the literals hold zero bytes, which
// would otherwise end the string. With these four bytes in front, the argument starts at offset 4:
// a two-byte tag, then a four-byte big-endian number, so a final 07 D0 reads 2000.
std::string Head(const std::string& bytes4to9) { return std::string("\0\1\0\2", 4) + bytes4to9; }

class OldCellsTest : public ProjectOnDisk {
 protected:
  // Progress objects live on a test's stack, so a pointer left registered would dangle once the
  // test returns, also when a failed ASSERT ends it early.
  void TearDown() override {
    platform::SetWriteFaultHook(nullptr);
    SetOldCellProgress(nullptr);
    ProjectOnDisk::TearDown();
  }
};

TEST_F(OldCellsTest, OnlyVersions2000And2500AtByteFourAreOld) {
  // Near misses surround the two accepted numbers: 2499 and 2001 rule out a range test, the
  // swapped bytes show that order matters, and nine bytes that the number must be complete. Bytes
  // after the tenth do not count against a file, as the 2500 row shows.
  struct Case {
    const char* what;
    std::string bytes;
    int old;
  } cases[] = {
      {"2000, ten bytes", Head(std::string("\0\3\0\0\x07\xD0", 6)), 1},
      {"2500", Head(std::string("\0\3\0\0\x09\xC4", 6)) + "more", 1},
      {"3000", Head(std::string("\0\3\0\0\x0B\xB8", 6)), 0},
      {"4000", Head(std::string("\0\3\0\0\x0F\xA0", 6)), 0},
      {"5000", Head(std::string("\0\3\0\0\x13\x88", 6)), 0},
      {"2499", Head(std::string("\0\3\0\0\x09\xC3", 6)), 0},
      {"2001", Head(std::string("\0\3\0\0\x07\xD1", 6)), 0},
      {"little-endian 2000", Head(std::string("\0\3\xD0\x07\0\0", 6)), 0},
      {"tag 4", Head(std::string("\0\4\0\0\x07\xD0", 6)), 0},
      {"five bytes", std::string("\0\1\0\2\0", 5), 0},
      {"six bytes", std::string("\0\1\0\2\0\3", 6), 0},
      {"nine bytes", Head(std::string("\0\3\0\0\x07", 5)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row overwrites the same path, so the answer has to come from the bytes now on disk.
    EXPECT_EQ(IsOldLayoutData(WriteTempFile("cell/layout.1", c.bytes)), c.old);
  }
  EXPECT_EQ(IsOldLayoutData(""), 0);
  EXPECT_EQ(IsOldLayoutData(TempPath("missing/layout.1")), 0);
  EXPECT_EQ(IsOldLayoutData(TempDir()), 0);  // a folder
  // The codec's own old files.
  EXPECT_EQ(IsOldLayoutData(WriteTempFile("a/layout.1", Bytes(CellModel({}, 2), 2000))), 1);
  EXPECT_EQ(IsOldLayoutData(WriteTempFile("b/layout.1", Bytes(CellModel({}, 2), 2500))), 1);
  EXPECT_EQ(IsOldLayoutData(WriteTempFile("c/layout.1", Bytes(CellModel({}, 2), 5000))), 0);
}

// One set of files serves the whole test. No, Cancel and the failed write must each leave it
// untouched, or the Yes step would no longer find two old cells, so the order of the blocks
// matters.
TEST_F(OldCellsTest, OpeningAsksOnceAndYesNoCancelDoWhatTheySay) {
  const std::string old_a = Bytes(CellModel({"b"}, 3), 2000);
  const std::string old_b = Bytes(CellModel({}, 2), 2500);
  auto write = [&]() {
    WriteCell("p", "a", old_a);
    WriteCell("p", "b", old_b);
    // Cell c is written without an old version number and stays out of the count: the message says
    // 2 although the project has 3 cells.
    WriteCell("p", "c", Bytes(CellModel({}, 1)));
    WriteProject("p/p.prj", {"a", "b", "c"});
  };
  struct Recorder : COldCellProgress {
    std::vector<std::string> steps;
    void Begin(int n) override { steps.push_back("begin " + std::to_string(n)); }
    void Step(int i, const std::string& name) override { steps.push_back(std::to_string(i) + " " + name); }
    void End() override { steps.push_back("end"); }
  } progress;
  SetOldCellProgress(&progress);

  // No: opens unchanged.
  write();
  {
    platform::ScriptedPrompts prompts;
    prompts.AnswerMessageBox(platform::IDNO);
    bool ok = false;
    OpenProject("p/p.prj", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(prompts.Calls().size(), 1u);
    EXPECT_EQ(prompts.Calls()[0].text, "2 cells are old layout data.\n\nDo you want to convert to new cells?");
    EXPECT_EQ(ReadFileBytes(TempPath("p/a._00/layout.1")), old_a);
    EXPECT_FALSE(platform::FileExists(TempPath("p/a._00/layout.1.old")));
  }
  // Cancel: the open fails.
  {
    platform::ScriptedPrompts prompts;
    prompts.AnswerMessageBox(platform::IDCANCEL);
    bool ok = true;
    OpenProject("p/p.prj", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFileBytes(TempPath("p/b._00/layout.1")), old_b);
  }
  // A write failure leaves "layout.1" as it was, reported.
  {
    platform::ScriptedPrompts prompts;
    prompts.AnswerMessageBox(platform::IDYES);
    // With 0 returned for every write the conversion fails, yet the open still succeeds. The hook
    // goes right after the open so that the Yes step can write.
    platform::SetWriteFaultHook([](uint64_t, size_t) -> size_t { return 0; });
    platform::testing::LogCapture log;
    bool ok = false;
    OpenProject("p/p.prj", &ok);
    platform::SetWriteFaultHook(nullptr);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(log.Contains("Failed to convert the cell 'a'"));
    EXPECT_EQ(ReadFileBytes(TempPath("p/a._00/layout.1")), old_a);
    EXPECT_FALSE(platform::FileExists(TempPath("p/a._00/layout.1.old")));
  }
  // Yes: release 5000 with the old bytes beside; the links are those of the old files.
  progress.steps.clear();
  {
    platform::ScriptedPrompts prompts;
    prompts.AnswerMessageBox(platform::IDYES);
    platform::testing::LogCapture log;
    bool ok = false;
    CProject* p = OpenProject("p/p.prj", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(log.Contains("Convert To 3.0>  a\r\n"));
    EXPECT_EQ(ReadFileBytes(TempPath("p/a._00/layout.1.old")), old_a);
    EXPECT_EQ(ReadFileBytes(TempPath("p/b._00/layout.1.old")), old_b);
    for (const char* cell : {"p/a._00/layout.1", "p/b._00/layout.1"}) {
      const std::string now = ReadFileBytes(TempPath(cell));
      // substr throws if its start lies past the end, so a truncated file has to stop the test
      // here.
      ASSERT_GE(now.size(), 10u);
      EXPECT_EQ(now.substr(4, 6), std::string("\0\3\0\0\x13\x88", 6)) << cell;
    }
    CCell* a = p->FindCell("a", kFindPlain);
    ASSERT_TRUE(a);
    // The link to b is checked before Load is called, so the open itself has to provide it.
    ASSERT_EQ(a->Children().GetSize(), 1);
    EXPECT_EQ(a->Children()[0]->GetName(), "b");
    EXPECT_EQ(a->Load(), 1);
    EXPECT_EQ(a->CountObjects(), 4);
  }
  // Begin receives the number of old cells and Step counts from 1, so c never shows up. The list
  // was emptied before this open because the same recorder was registered during the earlier ones.
  EXPECT_EQ(progress.steps, (std::vector<std::string>{"begin 2", "1 a", "2 b", "end"}));
  // Converted: the next open asks nothing.
  {
    platform::ScriptedPrompts prompts;
    bool ok = false;
    OpenProject("p/p.prj", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(prompts.Calls().empty());
  }
}

TEST_F(OldCellsTest, AManyCellProjectFindsItsOldCellsThroughOneListingOfTheFolder) {
  // Enough cells for the folder to be listed once; most have no folder yet, the old ones are found all
  // the same, wherever they stand in the list.
  std::vector<std::string> names;
  // Only n0, n41 and n79 get files: the first, a middle one and the last. n41 is already 5000,
  // which leaves two to count.
  for (int i = 0; i < 80; ++i) names.push_back("n" + std::to_string(i));
  WriteCell("p", "n0", Bytes(CellModel({}, 1), 2000));
  WriteCell("p", "n41", Bytes(CellModel({}, 1), 5000));
  WriteCell("p", "n79", Bytes(CellModel({}, 1), 2500));
  WriteProject("p/p.prj", names);
  platform::ScriptedPrompts prompts;
  prompts.AnswerMessageBox(platform::IDNO);
  bool ok = false;
  OpenProject("p/p.prj", &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(prompts.Calls().size(), 1u);
  EXPECT_EQ(prompts.Calls()[0].text, "2 cells are old layout data.\n\nDo you want to convert to new cells?");
}

TEST_F(OldCellsTest, OneOldCellAsksInTheSingularAndASecondConversionReplacesTheBackup) {
  WriteCell("p", "a", Bytes(CellModel({}, 1), 2500));
  WriteProject("p/p.prj", {"a"});
  platform::ScriptedPrompts prompts;
  prompts.AnswerMessageBox(platform::IDYES);
  bool ok = false;
  CProject* p = OpenProject("p/p.prj", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(prompts.Calls().size(), 1u);
  EXPECT_EQ(prompts.Calls()[0].text, "1 cell is old layout data.\n\nDo you want to convert to new cell?");
  // Read before the second conversion, which also accepts a cell that is already converted: the
  // backup then holds these bytes and no longer the 2500 ones.
  const std::string first = ReadFileBytes(TempPath("p/a._00/layout.1"));
  ASSERT_EQ(ConvertOldCell(p->FindCell("a", kFindPlain)), 1);
  EXPECT_EQ(ReadFileBytes(TempPath("p/a._00/layout.1.old")), first);
}

}  // namespace
