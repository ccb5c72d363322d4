/*
 * Checks how work files and folders are named, opened, copied, sized and deleted, and how
 * edit-text record files are read. The fixture points the run at top._00/VERIFY under the test's
 * temp folder, so files planted with WriteTempFile and paths built by InVerify meet in the same
 * place. Failures show in return values, the run's failed flag and the echoed messages. Where a
 * test also expects no failure, it checks that before provoking one.
 */
#include "engine/layers/work_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/layers/edit_texts.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/tests/run_fixture.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

class WorkFilesTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    SetVerifyDir(".", "top._00");
    ASSERT_TRUE(platform::CreateFolders(VerifyDir()));
  }
  std::string InVerify(const std::string& name) const { return platform::JoinPath(VerifyDir(), name); }
};

// A dot becomes '-', so a real '-' must become %2D, or "M1.5" and "M1-5" would share a file. A
// real '%' becomes %25 for the same reason, which also keeps the '%' appended to the device name
// CON unambiguous.
TEST(WorkFileNamesTest, MangledNamesAreOneToOneAndStayInTheFolder) {
  struct Case {
    const char* name;
    const char* mangled;
  } cases[] = {
      {"M1.5", "M1-5"}, {"M1-5", "M1%2D5"}, {"M1%5", "M1%255"}, {"m1.5", "M1-5"},  // case is one layer
      {"con", "CON%"}, {"CON", "CON%"}, {"CONX", "CONX"}, {"N.MOS", "N-MOS"},
      {"../x", "--%2FX"}, {"a/b", "A%2FB"}, {".", "-"}, {"a\\b", "A%5CB"}, {"T\x01", "T%01"},
  };
  for (const Case& c : cases) EXPECT_EQ(MangleWorkFileName(c.name), c.mangled) << c.name;
  // Raw names keep their case and dots, unlike mangled ones. A name that is empty or made of dots
  // alone yields an empty result, meaning no file.
  struct Raw {
    const char* name;
    const char* escaped;
  } raws[] = {{"9INST", "9INST"}, {"a.b", "a.b"}, {"..", ""}, {".", ""}, {"", ""}, {"../x", "..%2Fx"},
              {"50%", "50%25"}};
  for (const Raw& r : raws) EXPECT_EQ(EscapeRawFileName(r.name), r.escaped) << r.name;
}

TEST_F(WorkFilesTest, BuildersNameTheFilesOfTheWorkFolder) {
  EXPECT_EQ(WorkDatFilePath("M1.5"), InVerify("M1-5.DAT"));
  EXPECT_EQ(WorkDatFilePath("m1-5"), InVerify("M1%2D5.DAT"));
  EXPECT_EQ(WorkDbeFilePath("con"), InVerify("CON%.DBE"));
  EXPECT_EQ(WorkPrmFilePath("N.MOS", "_W"), InVerify("N-MOS_W.PRM"));
  EXPECT_EQ(WorkCelFilePath("9INST"), InVerify("9INST.CEL"));
  EXPECT_EQ(WorkOutFilePath(".."), "");
  EXPECT_EQ(OpenWorkOutFile("..", "wb"), nullptr);
  EXPECT_EQ(BuildResultFilePath("DRC_bin.1"), platform::JoinPath(TempDir(), "top._00/DRC_bin.1"));
  EXPECT_EQ(ReportDirFilePath("DRC.REP"), platform::JoinPath(TempDir(), "DRC.REP"));
  // Comparing the parent folder is stricter than IsPathInside: it also rules out a separator in
  // the name creating a subfolder.
  for (const char* name : {"../x", "a/b", "."}) {
    const std::string path = WorkDatFilePath(name);
    EXPECT_TRUE(platform::IsPathInside(VerifyDir(), path)) << name << " -> " << path;
    EXPECT_EQ(platform::PathFolder(path), VerifyDir()) << name;
  }
}

TEST_F(WorkFilesTest, CellWorkFoldersNestAndRestore) {
  std::string outer, inner;
  EnterCellWorkDir("A", &outer);
  EnterCellWorkDir("b.1", &inner);
  EXPECT_EQ(CurrentWorkDir(), InVerify("A._00/B-1._00"));
  RestoreWorkDir(inner);
  EXPECT_EQ(CurrentWorkDir(), InVerify("A._00"));
  // The current folder is still A._00 here, yet the expected path lies directly under VERIFY:
  // entering a top cell does not nest.
  std::string saved;
  EnterTopCellWorkDir("../up", &saved);
  EXPECT_EQ(CurrentWorkDir(), InVerify("--%2FUP._00"));
  ResetToVerifyDir(&saved);
  EXPECT_EQ(CurrentWorkDir(), VerifyDir());
}

TEST_F(WorkFilesTest, CopiesBetweenLayerNames) {
  // The stream is closed before the copies, so the buffered "edges" has reached the disk when M1
  // is read.
  std::FILE* f = OpenWorkDatFile("M1", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("edges", f);
  ASSERT_EQ(CloseWorkDatFile(f, "M1", 1), 0);
  EXPECT_TRUE(CopyWorkDatFile("M1", "m1"));  // one layer: nothing copied
  EXPECT_TRUE(CopyWorkDatFile("M1", "M2"));
  EXPECT_EQ(ReadFileBytes(WorkDatFilePath("M2")), "edges");
  EXPECT_FALSE(CopyWorkDatFile("NONE", "M3"));
  EXPECT_NE(Echoed().find("ERROR> FAIL TO COPY FILES..."), std::string::npos);
  EXPECT_TRUE(Run().failed);
}

// The link inside VERIFY leads to a folder outside it. Deletion has to drop the link itself;
// following it would destroy keep/data.txt.
TEST_F(WorkFilesTest, RemovingTheWorkFolderKeepsWhatALinkPointsAt) {
  const std::string outside = WriteTempFile("keep/data.txt", "precious");
  ASSERT_TRUE(platform::CreateFolders(InVerify("A._00/disks")));
  WriteTempFile("top._00/VERIFY/A._00/M1.DAT", "x");
  ASSERT_EQ(symlink(TempPath("keep").c_str(), InVerify("link").c_str()), 0);
  EXPECT_TRUE(IsDirectory("top._00/VERIFY"));
  RemoveVerifyDir("top._00");
  EXPECT_FALSE(platform::FolderExists(VerifyDir()));
  EXPECT_EQ(ReadFileBytes(outside), "precious");
  EXPECT_TRUE(platform::FolderExists(ResultDir()));
  RemoveVerifyDir("top._00");  // no work folder: nothing changes
  EXPECT_FALSE(DeleteDirectoryTree("missing"));
  EXPECT_FALSE(DeleteDirectoryTree(".."));  // outside the project folder
  EXPECT_TRUE(platform::FolderExists(TempDir()));
}

// An .ETX file has no count, so its size alone gives the number of 84-byte records: 168 bytes are
// two, and 85 leave one byte over and are refused.
TEST_F(WorkFilesTest, EditTextFilesAreWholeRecords) {
  ASSERT_NE(Run().settings.connect_layers = AllocConnectLayerEntry(), nullptr);
  std::snprintf(Run().settings.connect_layers->layer, 256, "%s", "M1.5");
  ASSERT_TRUE(CreateEditTextFiles());
  EXPECT_TRUE(platform::FileExists(InVerify("EDTXALL.ETX")));
  EXPECT_TRUE(platform::FileExists(InVerify("M1-5.ETX")));
  void* array = nullptr;
  int64_t capacity = 0;
  EXPECT_EQ(ReadEtxRecords("EDTXALL", &array, &capacity, kScratch0), 0);
  WriteTempFile("top._00/VERIFY/TWO.ETX", std::string(168, '\0'));
  EXPECT_EQ(ReadEtxRecords("TWO", &array, &capacity, kScratch0), 2);
  EXPECT_GE(capacity, 2);
  EXPECT_EQ(ReadEtxRecords("NONE", &array, &capacity, kScratch0), 0);
  // A missing file and a damaged one both return 0 records; the failed flag is what tells them
  // apart, so it is checked between the two.
  EXPECT_FALSE(Run().failed);
  WriteTempFile("top._00/VERIFY/BAD.ETX", std::string(85, '\0'));
  EXPECT_EQ(ReadEtxRecords("BAD", &array, &capacity, kScratch0), 0);
  EXPECT_TRUE(Run().failed);
  EXPECT_NE(Echoed().find("EDIT TEXT FILE IS DAMAGED"), std::string::npos);
}

// The capacity is the free bytes divided by 56 and then by 10. With 2 GB at 50 percent load,
// 1073741824 / 56 / 10 gives 1917396; in the first case the cap leaves 2000 * 1048576 bytes, which
// gives 3744914.
TEST_F(WorkFilesTest, FreeMemoryEstimateIsCappedAt2000Megabytes) {
  struct Case {
    uint64_t total;
    int load;
    int32_t expected;
  } cases[] = {
      {3ull << 30, 25, 3744914},  // 2304 MB free exceeds the cap
      {2ull << 30, 50, 1917396},
  };
  for (const Case& c : cases) {
    Run().setup.memory_source = [c](platform::MemoryStatus* s) {
      s->total_bytes = c.total;
      s->load_percent = c.load;
      return true;
    };
    EXPECT_EQ(FreeMemoryRecordCapacity(56, 10), c.expected) << c.total;
  }
}

TEST_F(WorkFilesTest, FileLengthAndTime) {
  const std::string path = WriteTempFile("len.bin", "12345");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // Moves the position off zero, so the ftell check shows that FileLength leaves the stream at its
  // start.
  std::fgetc(f);
  EXPECT_EQ(FileLength(f), 5);
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
  EXPECT_GT(FileCreationTime("len.bin"), 0);
  EXPECT_EQ(FileCreationTime("nothing"), -1);
}

}  // namespace
}  // namespace engine
