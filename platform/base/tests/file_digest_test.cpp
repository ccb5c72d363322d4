#include "platform/base/file_digest.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/testing/test_fixture.h"

using namespace platform;

class FileDigestTest : public platform::testing::TempDirTest {};

// Blocks of the digest are 8 MB, taken in rounds of 1 KB and stripes of 64 bytes: the long file spans
// three blocks and ends in part of a round and of a stripe, so a change in any block, at a block's edge
// and in the last part must show, as must a zero byte added (the last stripe is padded with zeros).
TEST_F(FileDigestTest, EqualBytesGiveEqualDigestsAndAnyChangeShows) {
  std::string bytes((size_t(17) << 20) + 1037, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
  const std::string path = WriteTempFile("long.bin", bytes);
  const FileDigest base = DigestFiles({path})[0];
  ASSERT_TRUE(base.readable);
  EXPECT_EQ(base.size, bytes.size());
  EXPECT_EQ(DigestFiles({WriteTempFile("copy.bin", bytes)})[0], base);

  for (size_t at : {size_t(0), (size_t(8) << 20) - 1, size_t(8) << 20, size_t(12345678), bytes.size() - 40,
                    bytes.size() - 1}) {
    std::string changed = bytes;
    changed[at] = char(changed[at] ^ 0x40);
    EXPECT_NE(DigestFiles({WriteTempFile("changed.bin", changed)})[0], base) << at;
  }
  // Two words swapped within one stripe, and whole stripes swapped across lanes and blocks.
  std::string swapped = bytes;
  std::swap(swapped[8], swapped[16]);
  EXPECT_NE(DigestFiles({WriteTempFile("swapped.bin", swapped)})[0], base);
  swapped = bytes.substr(size_t(8) << 20) + bytes.substr(0, size_t(8) << 20);
  EXPECT_NE(DigestFiles({WriteTempFile("swapped.bin", swapped)})[0], base);

  const FileDigest short_file = DigestFiles({WriteTempFile("abc.bin", "abc")})[0];
  const FileDigest padded = DigestFiles({WriteTempFile("abc0.bin", std::string("abc\0", 4))})[0];
  EXPECT_TRUE(short_file.readable && padded.readable);
  EXPECT_NE(short_file, padded);
}

TEST_F(FileDigestTest, ManyFilesInOrderAndWhatCannotBeRead) {
  const std::string a = WriteTempFile("a.bin", "edge records"), empty = WriteTempFile("empty.bin", "");
  const auto d = DigestFiles({a, TempPath("missing.bin"), empty, TempDir(), a});
  ASSERT_EQ(d.size(), 5u);
  EXPECT_TRUE(d[0].readable);
  EXPECT_EQ(d[0], d[4]);
  EXPECT_EQ(d[0], DigestFiles({a})[0]);
  EXPECT_FALSE(d[1].readable);
  EXPECT_TRUE(d[2].readable);
  EXPECT_EQ(d[2].size, 0u);
  EXPECT_NE(d[2], d[0]);
  EXPECT_FALSE(d[3].readable);
  EXPECT_TRUE(DigestFiles({}).empty());
}
