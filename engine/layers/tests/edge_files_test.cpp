/*
 * Stores edge records as layer files, reads them back and turns polygons into edge records,
 * checking the bytes and the failure marks on the way. A queue is filled, closed for writing with
 * EndWrite and handed to WriteEdgeFile, and ReadEdgeFile loads the result into another queue;
 * CEdgeFileWriter writes the same format without a queue. A layer file is a four-byte count
 * followed by 56 bytes for each record. The files lie in the verify folder that SetUp creates, and
 * a test that expects several failures clears the run's failure mark between them.
 */
#include "engine/layers/edge_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"

namespace engine {
namespace {

using testing::FileBytes;
using testing::WriteBytes;

class EdgeFilesTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    SetVerifyDir(".", "top._00");
    ASSERT_TRUE(platform::CreateFolders(VerifyDir()));
  }
  // Reading uses up the queue and ends at the first record that cannot be had, so a damaged file
  // gives a short or empty list and no error here; the run's failure mark tells it from a plain
  // end.
  std::vector<EdgeRecord> ReadAll(CEdgeBufDiskQ& q) {
    std::vector<EdgeRecord> out;
    EdgeRecord r;
    while (q.ReadNext(&r)) out.push_back(r);
    return out;
  }
};

TEST_F(EdgeFilesTest, LayerFilesRoundTripAndAnEmptyLayerIsFourBytes) {
  ASSERT_TRUE(WriteEdgeFile("EMPTY", nullptr));
  EXPECT_EQ(FileBytes(WorkDatFilePath("EMPTY")), std::string(4, '\0'));
  CEdgeBufDiskQ in(1);
  EXPECT_EQ(ReadEdgeFile("EMPTY", &in), 0);
  EXPECT_FALSE(Run().failed);

  CEdgeBufDiskQ q(2);
  const int32_t x[] = {0, 10, 10, 0, 0}, y[] = {0, 0, 5, 5, 0};
  ASSERT_TRUE(q.AddPointListEdges(5, x, y, 2, 0, 0));
  ASSERT_TRUE(q.EndWrite(0));
  ASSERT_TRUE(WriteEdgeFile("M1", &q));
  // The two vertical sides are not stored, so the rectangle gives 2 records and 4 + 112 = 116
  // bytes.
  EXPECT_EQ(FileBytes(WorkDatFilePath("M1")).size(), 4u + 2 * 56);
  EXPECT_EQ(ReadEdgeFile("M1", &in), 2);
  const std::vector<EdgeRecord> got = ReadAll(in);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].dir, 1);  // bottom edge, interior above
  EXPECT_EQ(got[1].dir, 2);  // top edge
  EXPECT_EQ(got[1].y1, 5);
}

TEST_F(EdgeFilesTest, MissingAndDamagedFilesAreRefusedWithTheFailureMark) {
  CEdgeBufDiskQ q(1);
  ASSERT_TRUE(q.AddEdge(0, 0, 4, 0, 0, 0));
  ASSERT_TRUE(q.AddEdge(4, 3, 0, 3, 0, 0));
  ASSERT_TRUE(q.EndWrite(0));
  ASSERT_TRUE(WriteEdgeFile("GOOD", &q));
  const std::string good = FileBytes(WorkDatFilePath("GOOD"));
  std::string nan = good, dir3 = good, count = good;
  const double not_a_number = std::numeric_limits<double>::quiet_NaN();
  // Byte 4 + 56 + 16 begins a double in the second record. The first record is unchanged, yet the
  // test expects that not even that one is read.
  std::memcpy(&nan[4 + 56 + 16], &not_a_number, 8);
  dir3[4] = 3;
  // Raises the low byte of the count from 2 to 3 while the file still holds two records, so count
  // and size disagree.
  count[0] = 3;
  struct Case {
    const char* name;
    std::string bytes;
    bool opens;  // damage in the count or the size is found at open, damage in a record when read
  } cases[] = {{"SHORT", good.substr(0, good.size() - 1), false},
               {"COUNT", count, false},
               {"NOCOUNT", "", false},
               {"NAN", nan, true},
               {"DIR3", dir3, true}};
  for (const Case& c : cases) {
    Run().failed = false;
    WriteBytes(WorkDatFilePath(c.name), c.bytes);
    CEdgeBufDiskQ in(2);
    const int32_t n = ReadEdgeFile(c.name, &in);
    EXPECT_EQ(n, c.opens ? 2 : 0) << c.name;
    EXPECT_TRUE(ReadAll(in).empty()) << c.name;
    EXPECT_TRUE(Run().failed) << c.name;
  }
  Run().failed = false;
  CEdgeBufDiskQ in(3);
  EXPECT_EQ(ReadEdgeFile("MISSING", &in), 0);
  EXPECT_TRUE(Run().failed);
  EXPECT_NE(Echoed().find("ERROR> CANNOT READ EDGES FROM DISK..."), std::string::npos);
}

// The writer's file equals the stored queue's byte for byte, past one buffer's worth of records; a writer
// never closed leaves nothing behind; one in a missing folder fails with the message and the mark.
TEST_F(EdgeFilesTest, AWrittenFileEqualsTheStoredQueue) {
  CEdgeBufDiskQ q(1);
  {
    CEdgeFileWriter out("WRITTEN");
    // x1 grows with k, so the records are already in sorted order. The queue sorts and the writer
    // keeps the order it is given, so unsorted input would make the two files differ.
    for (int k = 0; k < 5000; ++k) {
      EdgeRecord r{};
      r.x1 = k, r.y1 = r.y2 = k % 7, r.x2 = k + 3, r.dir = uint8_t(1 + k % 2), r.tag = k;
      ASSERT_TRUE(q.AddRecord(r));
      ASSERT_TRUE(out.Add(r));
    }
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(out.Count(), 5000);
  }
  ASSERT_TRUE(q.EndWrite(0));
  ASSERT_TRUE(WriteEdgeFile("STORED", &q));
  EXPECT_EQ(FileBytes(WorkDatFilePath("WRITTEN")), FileBytes(WorkDatFilePath("STORED")));
  {
    CEdgeFileWriter out("ABANDONED");
    EXPECT_TRUE(out.Add(EdgeRecord{}));
  }
  EXPECT_FALSE(platform::FileExists(WorkDatFilePath("ABANDONED")));
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(VerifyDir(), "*", &entries));
  EXPECT_EQ(entries.size(), 2u);  // WRITTEN and STORED
  EXPECT_FALSE(Run().failed);

  SetVerifyDir(".", "missing._00");
  CEdgeFileWriter out("NOWHERE");
  EXPECT_FALSE(out.Add(EdgeRecord{}));
  EXPECT_FALSE(out.Close());
  EXPECT_TRUE(Run().failed);
  EXPECT_NE(Echoed().find("ERROR> CANNOT OPEN"), std::string::npos);
}

TEST_F(EdgeFilesTest, PolygonEdgesGoToTheQueueAndTheRotatedQueue) {
  // The same rectangle clockwise and counter-clockwise gives the same records.
  const int32_t x[] = {0, 10, 10, 0, 0}, y[] = {0, 0, 5, 5, 0};
  const int32_t cx[] = {0, 0, 10, 10, 0}, cy[] = {0, 5, 5, 0, 0};
  std::vector<EdgeRecord> normal[2], rotated[2];
  for (int k = 0; k < 2; ++k) {
    CEdgeBufDiskQ q(1), r(2);
    // The argument before 4 and 6 tells the direction of the points, 2 for counter-clockwise and 1
    // for clockwise.
    ASSERT_TRUE(PolygonToEdgeQueues(&q, &r, true, 0, 5, k ? cx : x, k ? cy : y, k ? 1 : 2, 4, 6));
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(r.EndWrite(0));
    normal[k] = ReadAll(q);
    rotated[k] = ReadAll(r);
  }
  ASSERT_EQ(normal[0].size(), 2u);
  ASSERT_EQ(rotated[0].size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(std::memcmp(normal[k].data(), normal[0].data(), 2 * sizeof(EdgeRecord)), 0);
    EXPECT_EQ(std::memcmp(rotated[k].data(), rotated[0].data(), 2 * sizeof(EdgeRecord)), 0);
  }
  // The vertical sides map to horizontal edges at first coordinate -5 .. 0.
  EXPECT_EQ(rotated[0][0].x1, -5);
  EXPECT_EQ(rotated[0][0].x2, 0);
  EXPECT_EQ(normal[0][0].tag, 4);
  EXPECT_EQ(normal[0][0].polygon, 6);
  EXPECT_EQ(ShapeFlag(0), 0);
}

TEST_F(EdgeFilesTest, SelfIntersectionMarksCrossingsTouchesAndOverlaps) {
  struct Case {
    const char* name;
    std::vector<int32_t> x, y;
    bool marked;
  } cases[] = {
      {"rectangle", {0, 10, 10, 0, 0}, {0, 0, 5, 5, 0}, false},
      {"L", {0, 6, 6, 2, 2, 0, 0}, {0, 0, 2, 2, 6, 6, 0}, false},
      {"bow tie", {0, 4, 4, 0, 0}, {0, 4, 0, 4, 0}, true},
      {"figure eight at a vertex", {0, 2, 4, 4, 2, 0, 0}, {0, 2, 0, 4, 2, 4, 0}, true},
      {"doubling back", {0, 10, 5, 5, 0, 0}, {0, 0, 0, 5, 5, 0}, true},
      {"collinear overlap", {0, 10, 10, 8, 8, 2, 2, 0, 0}, {0, 0, 4, 4, 0, 0, 4, 4, 0}, true},
      {"slanted edge touching a far side", {0, 10, 5, 10, 0, 0}, {0, 0, 5, 10, 10, 0}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    CEdgeBufDiskQ q(1), r(2);
    ASSERT_TRUE(PolygonToEdgeQueues(&q, &r, true, int32_t(i), int32_t(c.x.size()), c.x.data(), c.y.data(), 2, 0, 0));
    // The bit of value 2 in a shape's flag is the self-intersection mark. In the bow tie the
    // diagonals cross at (2, 2); in the collinear overlap the piece from (8, 0) to (2, 0) lies on
    // the bottom edge; in the last case the notch stops at (5, 5), away from the side at x = 0,
    // and nothing is marked.
    EXPECT_EQ((ShapeFlag(int32_t(i)) & 2) != 0, c.marked) << c.name;
  }
}

TEST_F(EdgeFilesTest, IdRangeTableSpansTheTags) {
  CEdgeBufDiskQ q(1);
  for (int t : {7, 3, 9}) ASSERT_TRUE(q.AddEdge(0, t, 1, t, t, 0));
  ASSERT_TRUE(q.EndWrite(0));
  IdRangeEntry* table = nullptr;
  int64_t capacity = 0;
  // The table has an entry for each number from 3 to 9, that is 9 - 3 + 1 = 7, though only three
  // tags occur; tag t is found at index t - 3.
  ASSERT_EQ(BuildIdRangeTable(&table, &capacity, kScratch1, &q), 7);
  EXPECT_EQ(IdRangeMin(), 3);
  EXPECT_EQ(IdRangeMax(), 9);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(table[i].tag, 3 + i);
  CEdgeBufDiskQ empty(2);
  ASSERT_TRUE(empty.EndWrite(0));
  EXPECT_EQ(BuildIdRangeTable(&table, &capacity, kScratch1, &empty), 0);
}

}  // namespace
}  // namespace engine
