/*
 * Tests how violating pieces of edges become output. Intervals along an edge, as fractions of its
 * length, are merged per edge number in a table, and EmitEdgeErrorParts then cuts the numbered
 * edges of a queue into the pieces the table holds. Further tests cover the marker strips and pair
 * regions built from edges, and the choice of layer edges by the polygons of flagged ones. Queues
 * are filled first, closed with ConcatenateRuns and only then read.
 */
#include "engine/checks/check_results.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "engine/checks/tests/check_fixture.h"

namespace engine {
namespace {

using testing::Edge;
using Intervals = std::vector<std::pair<double, double>>;

class CheckResultsTest : public testing::RunTest {};
// Builds on CheckTest because its test writes layer files, which need the work folder that SetUp
// creates.
class CheckResultsFileTest : public testing::CheckTest {};

// Keeps the order in which ForEach gives the intervals, so the comparisons also check that they
// come out ascending.
Intervals Of(const CEdgeIntervalTable& t, int32_t seq) {
  Intervals out;
  t.ForEach(seq, [&](double a, double b) { out.emplace_back(a, b); });
  return out;
}

TEST_F(CheckResultsTest, IntervalMergesTable) {
  // Merged in the order listed. In the fifth case 0.15 to 0.5 overlaps the first interval and
  // touches the second at 0.5, so all three become 0.1 to 0.6.
  struct Case {
    Intervals merged;
    Intervals result;
  } cases[] = {
      {{{0.2, 0.5}, {0.5, 0.8}}, {{0.2, 0.8}}},
      {{{0.2, 0.3}, {0.5, 0.6}, {0.1, 0.9}}, {{0.1, 0.9}}},
      {{{0.2, 0.8}, {0.3, 0.4}}, {{0.2, 0.8}}},
      {{{0.5, 0.6}, {0.1, 0.2}}, {{0.1, 0.2}, {0.5, 0.6}}},
      {{{0.1, 0.2}, {0.5, 0.6}, {0.15, 0.5}}, {{0.1, 0.6}}},
      {{{0.1, 0.2}, {0.5, 0.6}, {0.2, 0.3}}, {{0.1, 0.3}, {0.5, 0.6}}},
      {{{0.4, 0.6}, {0.3, 0.4}}, {{0.3, 0.6}}},
      {{{0.6, 0.3}}, {{0.3, 0.6}}},
  };
  for (const Case& c : cases) {
    CEdgeIntervalTable t;
    ASSERT_TRUE(t.Init(3));
    for (auto [s, e] : c.merged) ASSERT_TRUE(t.Merge(1, s, e));
    EXPECT_EQ(Of(t, 1), c.result);
    // Number 0 got no interval, so a merge must not spill into a neighbouring number.
    EXPECT_TRUE(Of(t, 0).empty());
  }
  CEdgeIntervalTable t;
  ASSERT_TRUE(t.Init(2));
  // A table of 2 takes the numbers 0 and 1; number 2 is refused and marks the run as failed.
  EXPECT_FALSE(t.Merge(2, 0, 1));
  EXPECT_TRUE(Run().failed);
}

TEST_F(CheckResultsTest, ErrorPartsAreTheUnionsAsRecords) {
  CEdgeBufDiskQ q(1), out(12);
  ASSERT_TRUE(q.AddRecord(Edge(0, 0, 1000, 0, 1, 4, 0)));
  // Number 1 has no interval in the table, so this edge adds nothing to the two parts expected
  // below.
  ASSERT_TRUE(q.AddRecord(Edge(0, 0, 0, 1000, 2, 4, 1)));
  ASSERT_TRUE(q.ConcatenateRuns(0));
  CEdgeIntervalTable t;
  ASSERT_TRUE(t.Init(2));
  ASSERT_TRUE(t.Merge(0, 0.1, 0.2));
  ASSERT_TRUE(t.Merge(0, 0.5, 0.6667));
  ASSERT_TRUE(EmitEdgeErrorParts(&q, t, &out));
  ASSERT_TRUE(out.ConcatenateRuns(0));
  EdgeRecord r;
  std::vector<EdgeRecord> got;
  while (out.ReadNext(&r)) got.push_back(r);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].x1, 100);
  EXPECT_EQ(got[0].x2, 200);
  EXPECT_EQ(got[1].x2, 667);  // rounded half away from zero
  EXPECT_EQ(got[1].polygon, 4);
  EXPECT_EQ(got[1].flags, 0);
}

// A layer file large enough that its records with intervals are found in parts side by side through
// its mapping: the parts of every record in file order (two records of one number each take the
// number's parts), as from the same records held in memory; a record that is not sound fails the
// reading as before.
TEST_F(CheckResultsFileTest, ErrorPartsOfAMappedLayerFileAreThoseOfItsRecordsInOrder) {
  constexpr int32_t kRecords = 70000;
  std::vector<EdgeRecord> records;
  // Numbers repeat on purpose: records 97 and 10097 both get 679 (7 * 10097 = 70679, less 70000),
  // and each must yield that number's part.
  for (int32_t i = 0; i < kRecords; ++i)
    records.push_back(Edge(i, 2 * i, i + 100, 2 * i, 1 + i % 2, i / 4, i % 3 == 0 ? i : (i * 7) % kRecords));
  // Writes the record count as four bytes, then the raw records. An ASSERT in here leaves just the
  // lambda, so the callers check the count they read back.
  auto write = [&](const char* layer) {
    std::FILE* f = std::fopen(WorkDbeFilePath(layer).c_str(), "wb");
    ASSERT_TRUE(f);
    const int32_t n = int32_t(records.size());
    ASSERT_EQ(std::fwrite(&n, 4, 1, f), 1u);
    ASSERT_EQ(std::fwrite(records.data(), sizeof(EdgeRecord), records.size(), f), records.size());
    ASSERT_EQ(std::fclose(f), 0);
  };
  CEdgeIntervalTable t;
  ASSERT_TRUE(t.Init(kRecords));
  // Every 97th number gets a part, and those divisible by 3 a second one that does not touch it,
  // so records yield none, one or two parts.
  for (int32_t seq = 0; seq < kRecords; seq += 97) {
    ASSERT_TRUE(t.Merge(seq, 0.25, 0.5));
    if (seq % 3 == 0) {
      ASSERT_TRUE(t.Merge(seq, 0.75, 1));
    }
  }
  auto parts = [&](CEdgeBufDiskQ* q, bool* ok) {
    CEdgeBufDiskQ out(12);
    *ok = EmitEdgeErrorParts(q, t, &out);
    std::vector<EdgeRecord> got;
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(out.ConcatenateRuns(0));
    for (EdgeRecord r; out.ReadNext(&r);) got.push_back(r);
    return got;
  };
  CEdgeBufDiskQ held(1);
  for (const EdgeRecord& r : records) ASSERT_TRUE(held.AddRecord(r));
  ASSERT_TRUE(held.ConcatenateRuns(0));
  bool ok = false;
  const std::vector<EdgeRecord> want = parts(&held, &ok);
  ASSERT_TRUE(ok);
  ASSERT_GT(want.size(), 1000u);
  write("MAPPED");
  CEdgeBufDiskQ file(1);
  ASSERT_EQ(ReadEdgeFileDbe("MAPPED", &file), kRecords);
  // Without a mapping the comparison below would not exercise the mapped path.
  ASSERT_TRUE(file.MappedRecords());
  const std::vector<EdgeRecord> got = parts(&file, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(EdgeRecord)), 0);
  // Record 69990 has its own index as number, which is no multiple of 97 and so has no interval:
  // the damage must be noticed even in a record that yields no part.
  records[kRecords - 10].x2 = std::numeric_limits<double>::quiet_NaN();
  write("DAMAGED");
  CEdgeBufDiskQ damaged(1);
  ASSERT_EQ(ReadEdgeFileDbe("DAMAGED", &damaged), kRecords);
  parts(&damaged, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(damaged.Failed());
}

TEST_F(CheckResultsTest, MarkersAndRegionEdges) {
  EdgeRecord m[4];
  // Horizontal, dir 1 at y = 100, width 2: the strip from 98 to 100.
  ASSERT_EQ(MakeErrorMarkerEdges(Edge(0, 100, 50, 100, 1), m, 2), 2);
  EXPECT_EQ(std::min(m[0].y1, m[1].y1), 98);
  EXPECT_EQ(std::max(m[0].y1, m[1].y1), 100);
  // The strip lies on the interior side of its sides: the lower one is a bottom face.
  const EdgeRecord& lower = m[0].y1 == 98 ? m[0] : m[1];
  EXPECT_EQ(lower.dir, 1);
  // Vertical dir 1 (upward): the strip to the right.
  ASSERT_EQ(MakeErrorMarkerEdges(Edge(10, 0, 10, 50, 1), m, 5), 2);
  EXPECT_EQ(m[0].x1, 10);
  EXPECT_EQ(m[0].x2, 15);
  // A slanted edge gives all four sides. Its length is 50, so width 5 moves it by 5 * (40, -30) /
  // 50 = (4, -3).
  ASSERT_EQ(MakeErrorMarkerEdges(Edge(0, 0, 30, 40, 1), m, 5), 4);
  EXPECT_NEAR(m[2].x1, 4, 1e-12);
  EXPECT_NEAR(m[2].y1, -3, 1e-12);

  // Given from y = 9 down to 2, the edge is stored with its lower end first, and dir 2 keeps the
  // downward sense.
  const EdgeRecord v = MakeRegionEdge(0, 0, 5, 9, 5, 2);
  EXPECT_EQ(v.y1, 2);
  EXPECT_EQ(v.dir, 2);
  // A spacing region between facing pieces is counter-clockwise: its bottom is a bottom face.
  const double a[4] = {0, 0, 100, 0}, b[4] = {0, -50, 100, -50};
  EdgeRecord q[4];
  ASSERT_EQ(BuildPairRegion(a, 1, b, 2, q, 4), 4);
  // Code 6 gives no region for this pair. The next call fills q again, and the search for the
  // bottom reads that result.
  EXPECT_EQ(BuildPairRegion(a, 1, b, 2, q + 0, 6), 0);
  ASSERT_EQ(BuildPairRegion(a, 1, b, 2, q, 3), 4);
  int bottom = -1;
  for (int i = 0; i < 4; ++i) if (q[i].y1 == -50 && q[i].y2 == -50) bottom = i;
  ASSERT_GE(bottom, 0);
  EXPECT_EQ(q[bottom].dir, 1);
}

TEST_F(CheckResultsTest, FlaggedIdSelection) {
  CEdgeBufDiskQ flagged(3), layer(10);
  for (int32_t p : {3, 7}) ASSERT_TRUE(flagged.AddRecord(Edge(0, 0, 1, 0, 1, p)));
  for (int32_t p = 1; p <= 8; ++p) {
    // x1 equals the polygon number, which tells the source of each output record even though its
    // polygon is written as 0.
    ASSERT_TRUE(layer.AddRecord(Edge(p, 0, p + 1, 0, 1, p)));
    ASSERT_TRUE(layer.AddRecord(Edge(p, 0, p, 1, 1, p)));  // vertical: never written
  }
  ASSERT_TRUE(flagged.ConcatenateRuns(0));
  ASSERT_TRUE(layer.ConcatenateRuns(0));
  for (int code : {10, 11, 12, 16, 9}) {
    CEdgeBufDiskQ out(3);
    // Each pass reads both queues to select, so they are rewound before the next code.
    ASSERT_TRUE(flagged.Rewind(1));
    ASSERT_TRUE(layer.Rewind(1));
    ASSERT_TRUE(SelectEdgesByFlaggedIds(&flagged, &layer, &out, code));
    ASSERT_TRUE(out.ConcatenateRuns(0));
    std::vector<int> xs;
    EdgeRecord r;
    while (out.ReadNext(&r)) {
      xs.push_back(int(r.x1));
      EXPECT_EQ(r.polygon, 0);
    }
    // Codes 10 and 11 give the edges of unflagged polygons, 12 and 16 those of the flagged 3 and
    // 7; code 9 selects nothing yet still succeeds.
    const std::vector<int> expected = code == 9 ? std::vector<int>{}
                                      : code <= 11 ? std::vector<int>{1, 2, 4, 5, 6, 8}
                                                   : std::vector<int>{3, 7};
    EXPECT_EQ(xs, expected) << code;
  }
}

}  // namespace
}  // namespace engine
