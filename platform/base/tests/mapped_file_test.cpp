/*
 * Checks that a mapping shows a file's exact bytes, and that one object can be reopened, refused
 * and closed in turn.
 */
#include "platform/base/mapped_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/testing/test_fixture.h"

using namespace platform;

class MappedFileTest : public platform::testing::TempDirTest {};

TEST_F(MappedFileTest, MapsWholeFilesAndRefusesWhatIsNotAFile) {
  CMappedFile f;
  // The explicit length keeps the bytes after the embedded zero: 4 + 1 + 7 = 12.
  const std::string bytes("edge\0records", 12);
  ASSERT_TRUE(f.Open(WriteTempFile("a.bin", bytes)));
  ASSERT_EQ(f.Size(), bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.Data()), f.Size()), bytes);

  // Reopening drops the old mapping; an empty file is open with no data.
  ASSERT_TRUE(f.Open(WriteTempFile("empty.bin", "")));
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Size(), 0u);
  EXPECT_EQ(f.Data(), nullptr);

  // A failed open also ends the earlier open state, and closing afterwards is still allowed.
  EXPECT_FALSE(f.Open(TempPath("missing.bin")));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(f.Open(TempDir()));
  f.Close();
  EXPECT_EQ(f.Data(), nullptr);
}
