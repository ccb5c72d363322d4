// The placement history file: written, sorted in place by the first corner's distance, and refused when
// its count disagrees with its size.

#include "engine/layers/placement_history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/layers/record_pools.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

// Gives each test one named cell, taken from the run's cell pool, so the base SetUp must come
// first.
class PlacementHistoryTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Run().verify_dir = TempDir();
    cell_ = AllocCellRecord();
    ASSERT_NE(cell_, nullptr);
    std::snprintf(cell_->name, sizeof cell_->name, "%s", "inv_h");
  }
  static PlacementHistoryRecord At(int x, int y) {
    PlacementHistoryRecord r{};
    r.x = x;
    r.y = y;
    r.rest[0] = static_cast<uint8_t>(x);  // rides along with its record
    return r;
  }
  CellRecord* cell_ = nullptr;
};

TEST_F(PlacementHistoryTest, RecordsAreSortedByTheFirstCornersDistance) {
  std::vector<PlacementHistoryRecord> read;
  ASSERT_TRUE(SortPlacementHistory(cell_));  // no file: nothing to sort
  ASSERT_TRUE(ReadPlacementHistory(cell_, &read));
  EXPECT_TRUE(read.empty());
  // Squared distances are 2500, 2500, 25 and 25. Within both tied pairs the larger x is written
  // first, so a sort that compared distance alone and kept ties in order would fail the check
  // below.
  ASSERT_TRUE(WritePlacementHistory(cell_, {At(30, 40), At(-50, 0), At(3, 4), At(0, 5)}));
  ASSERT_TRUE(SortPlacementHistory(cell_));
  ASSERT_TRUE(ReadPlacementHistory(cell_, &read));
  std::vector<std::pair<int, int>> corners;
  for (const PlacementHistoryRecord& r : read) {
    corners.emplace_back(r.x, r.y);
    // The tag is the low byte of x, 206 for -50, so moving the corners without the rest of their
    // records would show here.
    EXPECT_EQ(r.rest[0], static_cast<uint8_t>(r.x));
  }
  // Equal distances go by x.
  EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 5}, {3, 4}, {-50, 0}, {30, 40}}));
  // A 4-byte count and four 128-byte records make 516 bytes; sorting must leave that size
  // unchanged.
  EXPECT_EQ(testing::FileBytes(HistoryFilePath(cell_)).size(), 4u + 4 * 128);
}

TEST_F(PlacementHistoryTest, ADamagedHistoryIsRefused) {
  ASSERT_TRUE(WritePlacementHistory(cell_, {At(1, 1), At(2, 2)}));
  const std::string bytes = testing::FileBytes(HistoryFilePath(cell_));
  // Two records take 4 + 2 * 128 = 260 bytes. Cutting one leaves 259 while the count still says 2.
  testing::WriteBytes(HistoryFilePath(cell_), bytes.substr(0, bytes.size() - 1));
  EXPECT_FALSE(SortPlacementHistory(cell_));
  EXPECT_TRUE(Run().failed);
  EXPECT_NE(Echoed().find("ERROR> THE 'inv_h' PLACEMENT HISTORY FILE IS DAMAGED (byte 0: the count 2 disagrees"),
            std::string::npos)
      << Echoed();
}

}  // namespace
}  // namespace engine
