/*
 * Checks the instance table files of a cell, from the exact bytes written to the two ways of
 * reading them back. A table holds the record count, the group count, a directory of id and count
 * pairs and then the records, where a group is a run of neighbouring records with one child id.
 * One reader fetches the first group of an id; the other opens the table, seeks entry by entry and
 * reads each group's records. Empty and missing tables are ordinary results, while a damaged table
 * must mark the run as failed.
 */
#include "engine/layers/instance_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/run_context.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "platform/base/files.h"

namespace engine {
namespace {

class InstanceTablesTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // Tables then land in top._00/VERIFY, the path the damaged cases write to directly.
    SetVerifyDir(".", "top._00");
    ASSERT_TRUE(platform::CreateFolders(VerifyDir()));
  }
  // With columns 0 the rows and steps stay 0 as well, a single instance; otherwise an array of 2
  // rows whose negative row step shows that signs survive the file.
  static InstanceRecord Record(int32_t id, int32_t x, int32_t columns = 0) {
    InstanceRecord r{};
    r.child_id = id;
    std::snprintf(r.child_name, sizeof r.child_name, "CELL%d", id);
    r.columns = columns;
    r.rows = columns ? 2 : 0;
    r.column_step = columns ? 100 : 0;
    r.row_step = columns ? -50 : 0;
    r.box[0] = x;
    r.box[2] = x + 10;
    PlacementRecord p{};
    p.angle = 90;
    p.magnification = 1;
    p.mirror = -1;
    p.offset_x = x;
    p.offset_y = 7;
    // The matrix has to be built before the placement is stored, as the record carries the matrix
    // itself.
    BuildPlacementMatrix(&p);
    StorePlacementInRecord(p, &r);
    return r;
  }
  std::string TablePath() const { return WorkCelFilePath("9INST"); }
};

TEST_F(InstanceTablesTest, TablesReadBackGroupByGroupAndSequentially) {
  const std::vector<InstanceRecord> records = {Record(3, 0), Record(3, 20, 4), Record(5, 40), Record(3, 60)};
  ASSERT_TRUE(WriteCellInstanceTable("9INST", records.data(), int32_t(records.size())));
  const std::string bytes = ReadFileBytes(TablePath());
  ASSERT_EQ(bytes.size(), 8u + 3 * 8 + 4 * 408) << "three runs of equal ids";
  int32_t word;
  // Record 1 starts at 8 + 3 * 8 + 408 = 440, so its columns are at byte 700.
  std::memcpy(&word, bytes.data() + 8 + 3 * 8 + 408 + 260, 4);
  EXPECT_EQ(word, 4) << "columns at offset 260";
  double m0;
  std::memcpy(&m0, bytes.data() + 8 + 3 * 8 + 328, 8);
  PlacementRecord p{};
  LoadPlacementFromRecord(records[0], &p);
  EXPECT_EQ(m0, p.m[0]) << "the matrix starts at offset 328";

  InstanceRecord* read = nullptr;
  ASSERT_EQ(ReadCellInstancesOf("9INST", 3, &read), 2) << "the first group of the id";
  EXPECT_EQ(read[1].columns, 4);
  EXPECT_EQ(read[1].row_step, -50);
  EXPECT_STREQ(read[1].child_name, "CELL3");
  PlacementRecord back{};
  LoadPlacementFromRecord(read[1], &back);
  EXPECT_EQ(back.offset_x, 20);
  EXPECT_EQ(back.mirror, -1);
  EXPECT_EQ(back.angle, 90);
  // The reader hands over an array that the caller releases with free; an id that is not found
  // leaves a null pointer instead.
  std::free(read);
  ASSERT_EQ(ReadCellInstancesOf("9INST", 5, &read), 1);
  EXPECT_EQ(read[0].box[0], 40);
  std::free(read);
  EXPECT_EQ(ReadCellInstancesOf("9INST", 9, &read), 0);
  EXPECT_EQ(read, nullptr);

  int32_t n = 0, g = 0, index = 0, id = 0, count = 0;
  auto table = OpenCellInstanceTable("9INST", &n, &g);
  ASSERT_TRUE(table);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(g, 3);
  std::vector<std::pair<int32_t, int32_t>> seen;
  while (SeekCellInstanceEntry(table.get(), g, &index, &id, &count)) {
    // The counter tracks the place within one group, so it starts again at 0 for each directory
    // entry.
    int32_t counter = 0;
    InstanceRecord r;
    while (ReadCellInstanceRecord(table.get(), count, &counter, &r)) seen.emplace_back(id, r.box[0]);
  }
  CloseCellInstanceTable(std::move(table), "9INST");
  // A later run of an id seeks back to its first group, as the directory's readers always did.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {3, 20}, {5, 40}, {3, 0}}));
  EXPECT_FALSE(Run().failed);
}

TEST_F(InstanceTablesTest, EmptyMissingAndDamagedTables) {
  ASSERT_TRUE(WriteCellInstanceTable("EMPTY", nullptr, 0));
  EXPECT_EQ(ReadFileBytes(WorkCelFilePath("EMPTY")).size(), 4u);
  InstanceRecord* read = nullptr;
  int32_t n = 1, g = 1;
  EXPECT_EQ(ReadCellInstancesOf("EMPTY", 1, &read), 0);
  EXPECT_EQ(OpenCellInstanceTable("EMPTY", &n, &g), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ReadCellInstancesOf("GONE", 1, &read), 0);
  EXPECT_FALSE(Run().failed);

  const std::vector<InstanceRecord> records = {Record(3, 0), Record(5, 40)};
  ASSERT_TRUE(WriteCellInstanceTable("9INST", records.data(), 2));
  const std::string good = ReadFileBytes(TablePath());
  // Overwrites one word of a valid table: N is at 0, G at 4, the first id at 8 and its count at
  // 12. A first count of 2 makes the groups add up to 2 + 1 = 3 against N = 2.
  auto with_word = [&good](size_t at, int32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"N larger than the file", with_word(0, 3)},
      {"G larger than N", with_word(4, 3)},
      {"group counts disagree with N", with_word(12, 2)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"empty table with bytes behind", with_word(0, 0)},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or the mark left by an earlier one would satisfy the check.
    Run().failed = false;
    WriteTempFile("top._00/VERIFY/9INST.CEL", c.bytes);
    // The search starts here, so only a message echoed by this case counts.
    const size_t before = Echoed().size();
    EXPECT_EQ(ReadCellInstancesOf("9INST", 3, &read), -1) << c.name;
    EXPECT_TRUE(Run().failed) << c.name;
    EXPECT_NE(Echoed().find("ERROR> CANNOT OPEN CELL INSTANCE DATA FILE ...", before), std::string::npos) << c.name;
    EXPECT_EQ(OpenCellInstanceTable("9INST", &n, &g), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace engine
