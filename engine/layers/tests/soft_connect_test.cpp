// SCONNECT over hand-made layers whose edge tags are node numbers: one node, none, two unjoined
// nodes with GLOBAL-SCONNECT off and on, two nodes joined in the merge table, a lower node -1, and an
// empty lower layer.

#include "engine/layers/soft_connect.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_files.h"

namespace engine {
namespace {

// Corners are left, bottom, right and top; the tag is the node number put on the box's edges.
struct TaggedBox {
  int l, b, r, t;
  int32_t tag;
};

// GlobalSconnect lives in the shared rule settings, so it is cleared both before and after a test;
// a value left on would carry over into the next one.
class SoftConnectTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Run().work_dir = TempDir();
    Run().verify_dir = TempDir();
    CurrentRuleSettings().GlobalSconnect = 0;
  }
  void TearDown() override {
    CurrentRuleSettings().GlobalSconnect = 0;
    RunTest::TearDown();
  }

  // Walks the box counterclockwise from its lower left corner and repeats that corner to close it.
  // EndWrite ends the writing before WriteEdgeFile takes the queue. With no boxes the same steps
  // write a layer without edges, which the empty lower case relies on.
  void Layer(const char* name, const std::vector<TaggedBox>& boxes) {
    CEdgeBufDiskQ q(1);
    for (const TaggedBox& b : boxes) {
      const int32_t xs[5] = {b.l, b.r, b.r, b.l, b.l}, ys[5] = {b.b, b.b, b.t, b.t, b.b};
      ASSERT_TRUE(q.AddPointListEdges(5, xs, ys, 2, b.tag, 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(name, &q));
  }

  // The tags of the layer's records.
  std::set<int32_t> Tags(const char* name) {
    CEdgeBufDiskQ q(9);
    std::set<int32_t> tags;
    // With no records read, the set comes back empty.
    if (ReadEdgeFile(name, &q) == 0) return tags;
    EdgeRecord r;
    while (q.ReadNext(&r)) tags.insert(r.tag);
    return tags;
  }
  int32_t Count(const char* name) {
    CEdgeBufDiskQ q(9);
    return ReadEdgeFile(name, &q);
  }
};

TEST_F(SoftConnectTest, UpperPolygonsTakeTheirLowerNodes) {
  struct Case {
    const char* name;
    std::vector<TaggedBox> lower;
    bool global;
    bool joined;
    // An empty set means that the tags are not checked, not that none are expected.
    std::set<int32_t> tags;
    int32_t errors;  // error records
  };
  // The upper box spans x 0 to 10000. Lower box 5 reaches x 3000 and box 9 runs from 6000 to 9000,
  // so both meet the upper box without meeting each other. The box starting at 50000 misses it,
  // which leaves tag 0.
  const Case cases[] = {
      {"one node", {{0, 0, 10000, 10000, 7}}, false, false, {7}, 0},
      {"no node", {{50000, 0, 60000, 10000, 7}}, false, false, {0}, 0},
      {"two unjoined nodes", {{-1000, -1000, 3000, 11000, 5}, {6000, -1000, 9000, 11000, 9}}, false, false, {5}, 2},
      {"two unjoined, global", {{-1000, -1000, 3000, 11000, 5}, {6000, -1000, 9000, 11000, 9}}, true, false, {5}, 2},
      {"two joined nodes", {{-1000, -1000, 3000, 11000, 5}, {6000, -1000, 9000, 11000, 9}}, false, true, {}, 0},
      {"empty lower", {}, false, false, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // UP is written anew for each case because SoftConnectLayers writes the nodes it finds back
    // into that layer.
    Layer("UP", {{0, 0, 10000, 10000, 0}});
    Layer("LOW", c.lower);
    CurrentRuleSettings().GlobalSconnect = c.global ? 1 : 0;
    std::vector<TextRecord> table(1);
    table[0].node = 5;
    table[0].second_node = 9;
    // The record joining 5 and 9 is filled in either way; the count passed here decides whether it
    // reaches the table, and 0 writes an empty one.
    ASSERT_TRUE(WriteTextRecords("MERGE", table.data(), c.joined ? 1 : 0));
    ASSERT_TRUE(SoftConnectLayers("UP", "LOW", "ERR", "MERGE"));
    // The box counts two records, for its horizontal sides. The count also shows that the lower
    // sides at x 3000 and 6000 do not cut the upper edges.
    EXPECT_EQ(Count("UP"), 2);
    if (!c.tags.empty()) {
      EXPECT_EQ(Tags("UP"), c.tags);
    }
    EXPECT_EQ(Count("ERR"), c.errors);
  }
  EXPECT_NE(Echoed().find("SCONNECT 'UP' BY 'LOW' ..."), std::string::npos);
}

TEST_F(SoftConnectTest, ALowerNodeOfMinusOneIsAConflict) {
  Layer("UP", {{0, 0, 10000, 10000, 0}, {20000, 0, 30000, 10000, 0}});
  // Each upper box holds one lower box: the first takes -1 and is reported, the second takes 3 and
  // adds nothing to ERR.
  Layer("LOW", {{2000, 2000, 4000, 4000, -1}, {22000, 2000, 24000, 4000, 3}});
  ASSERT_TRUE(SoftConnectLayers("UP", "LOW", "ERR", ""));
  EXPECT_EQ(Tags("UP"), (std::set<int32_t>{-1, 3}));
  EXPECT_EQ(Tags("ERR"), (std::set<int32_t>{-1}));
}

// The soft-connection sweep walks only the stretches around what changes at a stop; the full walk is the
// reference, and both write the same upper and error layers, GLOBAL-SCONNECT on and off, on random
// layers of four nodes (two of them joined) whose polygons share sides, touch and nest.
TEST_F(SoftConnectTest, TouchedStretchesWriteWhatTheFullWalkWrites) {
  std::mt19937 rng(20261218);
  std::vector<TextRecord> table(1);
  table[0].node = 1;
  table[0].second_node = 2;
  ASSERT_TRUE(WriteTextRecords("MERGE", table.data(), 1));
  auto write = [](const char* name, const std::vector<std::vector<std::pair<int, int>>>& outlines) {
    CEdgeBufDiskQ q(1);
    for (size_t i = 0; i < outlines.size(); ++i) {
      std::vector<int32_t> xs, ys;
      for (auto [x, y] : outlines[i]) xs.push_back(x), ys.push_back(y);
      xs.push_back(xs.front());
      ys.push_back(ys.front());
      // Tags run from 1 to 4 and start over, so the fifth outline shares node 1 with the first.
      ASSERT_TRUE(q.AddPointListEdges(int32_t(xs.size()), xs.data(), ys.data(), 2, int32_t(1 + i % 4), 0));
    }
    ASSERT_TRUE(q.EndWrite(0));
    ASSERT_TRUE(WriteEdgeFile(name, &q));
  };
  auto bytes = [](const char* name) { return testing::FileBytes(WorkDatFilePath(name)); };
  int64_t errors = 0;
  for (int round = 0; round < 60; ++round) {
    const bool slanted = round % 3 == 2;
    const int grid = round % 2 ? 8 : 16;
    const auto upper = testing::RandomGridOutlines(rng, 2 + round % 6, 1000, slanted, grid);
    const auto lower = testing::RandomGridOutlines(rng, 2 + round % 11, 1000, slanted, grid);
    write("LOW", lower);
    // Rounds 0 and 1 run with the setting off, 2 and 3 with it on, and so on. The grid changes
    // every round, so both settings meet both grids.
    CurrentRuleSettings().GlobalSconnect = round / 2 % 2;
    std::string up[2], err[2];
    for (bool full : {true, false}) {
      SetSweepFullWalk(full);
      // The first pass has overwritten UP with its result, so the second needs the input again;
      // LOW is only read and stays.
      write("UP", upper);
      ASSERT_TRUE(SoftConnectLayers("UP", "LOW", "ERR", "MERGE")) << round;
      // The flag is the index: element 1 holds the full walk's bytes, element 0 those of the
      // touched stretches.
      up[full] = bytes("UP");
      err[full] = bytes("ERR");
    }
    SetSweepFullWalk(false);
    EXPECT_TRUE(up[0] == up[1]) << "round " << round;
    EXPECT_TRUE(err[0] == err[1]) << "round " << round;
    errors += Count("ERR");
  }
  // Without a single error record in all rounds, the comparisons of ERR would have compared
  // nothing but empty layers.
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace engine
