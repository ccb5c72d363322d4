#include "platform/base/file_batch.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

using namespace platform;

class FileBatchTest : public platform::testing::TempDirTest {};

// Every file arrives whole with its time, whatever the threads and however small the queue, and the
// results come back in the order the files were added.
TEST_F(FileBatchTest, WritesEveryFileWholeInOrder) {
  const struct {
    int threads;
    size_t limit;
  } cases[] = {{1, size_t(64) << 20}, {4, size_t(64) << 20}, {3, 1}};
  int round = 0;
  for (const auto& c : cases) {
    const std::string folder = TempPath("r" + std::to_string(round++));
    ASSERT_TRUE(CreateFolders(folder));
    CFileWriteBatch batch(c.threads, c.limit);
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i)
      batch.Add({folder + "/f" + std::to_string(i), std::string(size_t(i) * 7, char('a' + i % 26)),
                 i % 2 ? int64_t(1483326245) * 1000000000 : 0});
    const std::vector<BatchResult> results = batch.Finish();
    ASSERT_EQ(results.size(), size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = folder + "/f" + std::to_string(i);
      EXPECT_TRUE(results[size_t(i)].Ok()) << results[size_t(i)].error;
      EXPECT_EQ(ReadFileBytes(path), std::string(size_t(i) * 7, char('a' + i % 26))) << c.threads << " " << i;
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      if (i % 2) {
        EXPECT_EQ(st.st_mtim.tv_sec, 1483326245);
      }
    }
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(folder, "*", &entries));
    EXPECT_EQ(entries.size(), size_t(kFiles)) << "no temporaries are left";
  }
}

// A file that cannot be started (no folder, a read-only old file) is told apart from one that fails
// later; the others are still written and the read-only file keeps its bytes.
TEST_F(FileBatchTest, FailuresNameTheirFileAndLeaveTheOthers) {
  const std::string kept = WriteTempFile("ro", "old");
  ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
  CFileWriteBatch batch(2);
  batch.Add({TempPath("no/such/folder/f"), "x"});
  batch.Add({kept, "new"});
  batch.Add({TempPath("ok"), "fine"});
  const std::vector<BatchResult> results = batch.Finish();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(results[0].opened);
  EXPECT_NE(results[0].error.find("no/such/folder"), std::string::npos) << results[0].error;
  EXPECT_FALSE(results[1].opened);
  EXPECT_FALSE(results[1].Ok());
  EXPECT_EQ(ReadFileBytes(kept), "old");
  EXPECT_TRUE(results[2].Ok());
  EXPECT_EQ(ReadFileBytes(TempPath("ok")), "fine");
  // The batch takes more files after Finish, numbered afresh.
  batch.Add({TempPath("again"), "2"});
  EXPECT_EQ(batch.Finish().size(), 1u);
}
