/*
 * Checks the in-place sorts of node, net, text, placement and instance records, and the test for
 * nodes joined through labels. The sorts take an array and a count, some also a number choosing
 * the key order, and they return false for a null array. Many records carry their input position
 * in a field of their own, so the expected results can show where ties landed. Some tests sort the
 * same array repeatedly, so each result is the input of the next sort.
 */
#include "engine/layers/record_sorts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class RecordSortsTest : public testing::RunTest {};

TextRecord Text(int32_t x, int32_t y, int32_t node, const char* name) {
  TextRecord t{};
  t.x = x, t.y = y, t.node = node;
  // The record starts zeroed and the copy stops one short of the field, so even a long name stays
  // terminated.
  std::strncpy(t.name, name, sizeof t.name - 1);
  return t;
}

TEST_F(RecordSortsTest, MissingArraysAndTinyArrays) {
  EXPECT_FALSE(SortNodeRecords(nullptr, 3, 1));
  EXPECT_FALSE(SortTextRecords(nullptr, 3, 1));
  // A null array is refused even with a count of 0, whereas a real array with a count of 0
  // succeeds below.
  EXPECT_FALSE(SortPlacementRecords(nullptr, 0));
  NodeRecord one{5, 1, 0};
  EXPECT_TRUE(SortNodeRecords(&one, 1, 1));
  EXPECT_TRUE(SortNodeRecords(&one, 0, 1));
  EXPECT_EQ(one.first, 5);
}

TEST_F(RecordSortsTest, NodeAndNetOrdersKeepEqualRecordsInOrder) {
  // The third field is the input position. Records 0 and 2 have equal keys (2, 1) and must stay in
  // that order under both sorts.
  std::vector<NodeRecord> nodes = {{2, 1, 0}, {1, 9, 1}, {2, 1, 2}, {1, 3, 3}, {2, 0, 4}};
  ASSERT_TRUE(SortNodeRecords(nodes.data(), int64_t(nodes.size()), 1));
  std::vector<int32_t> order;
  for (const NodeRecord& n : nodes) order.push_back(n.value);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 1, 4, 0, 2}));
  ASSERT_TRUE(SortNodeRecords(nodes.data(), int64_t(nodes.size()), 2));  // second, then first
  order.clear();
  for (const NodeRecord& n : nodes) order.push_back(n.value);
  EXPECT_EQ(order, (std::vector<int32_t>{4, 0, 2, 3, 1}));

  std::vector<NetRecord> nets(4);
  const int32_t keys[4][3] = {{3, 1, 2}, {1, 1, 1}, {2, 0, 5}, {1, 1, 0}};
  for (int i = 0; i < 4; ++i) nets[i] = {keys[i][0], keys[i][1], keys[i][2], {i, 0, 0, 0, 0}};
  ASSERT_TRUE(SortNetRecordsBySecondKey(nets.data(), 4));
  // Record 2 has the smallest second key, 0. Of the three with second key 1, record 3 comes before
  // record 1 because its third key is 0 against 1.
  EXPECT_EQ(nets[0].values[0], 2);
  EXPECT_EQ(nets[1].values[0], 3);
  EXPECT_EQ(nets[3].values[0], 0);
  ASSERT_TRUE(SortNetRecordsByFirstKey(nets.data(), 4));
  EXPECT_EQ(nets[0].values[0], 3);  // first key 1 twice: order kept from the previous sort
  EXPECT_EQ(nets[1].values[0], 1);
}

TEST_F(RecordSortsTest, TextKeysAndAnUnknownKey) {
  std::vector<TextRecord> texts = {Text(5, 0, 2, "B"), Text(1, 1, 7, "A"), Text(1, 0, 2, "A"), Text(0, 9, 7, "B")};
  ASSERT_TRUE(SortTextRecords(texts.data(), 4, 1));
  // Key 1 orders by x, then y: (0, 9), (1, 0), (1, 1), (5, 0).
  EXPECT_EQ(texts[0].x, 0);
  EXPECT_EQ(texts[1].y, 0);
  ASSERT_TRUE(SortTextRecords(texts.data(), 4, 4));  // name, then node: equal names together
  EXPECT_STREQ(texts[0].name, "A");
  EXPECT_EQ(texts[0].node, 2);
  EXPECT_STREQ(texts[1].name, "A");
  EXPECT_STREQ(texts[2].name, "B");
  ASSERT_TRUE(SortTextRecords(texts.data(), 4, 2));
  // Key 2 puts node first: the two records of node 2 lead, A before B.
  EXPECT_EQ(texts[0].node, 2);
  EXPECT_STREQ(texts[1].name, "B");
  const std::vector<TextRecord> before = texts;
  // Key 3 is not a known order: the call still succeeds, leaves the records as they were and logs
  // a debug line.
  ASSERT_TRUE(SortTextRecords(texts.data(), 4, 3));
  EXPECT_EQ(std::memcmp(texts.data(), before.data(), 4 * sizeof(TextRecord)), 0);
  EXPECT_NE(Echoed().find("<< Debug >> IsLargerText"), std::string::npos);
}

TEST_F(RecordSortsTest, PlacementsBySquaredDistanceThenX) {
  std::vector<PlacementHistoryRecord> p(3);
  p[0].x = 5, p[0].y = 0;
  p[1].x = 3, p[1].y = 4;
  p[2].x = 0, p[2].y = 1;
  ASSERT_TRUE(SortPlacementRecords(p.data(), 3));
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[1].x, 3);  // (3, 4) and (5, 0) both 25: smaller x first
  EXPECT_EQ(p[2].x, 5);
}

TEST_F(RecordSortsTest, InstancesByChildThenSquaredDistanceThenX) {
  struct Key {
    int32_t child, x1, y1, tag;
  } keys[] = {{2, 0, 0, 0}, {1, 5, 0, 1}, {1, 3, 4, 2}, {1, -5, 0, 3}, {1, 1, 1, 4}, {1, 3, 4, 5}};
  std::vector<InstanceRecord> records(std::size(keys));
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = InstanceRecord{};
    records[i].child_id = keys[i].child;
    records[i].box[0] = keys[i].x1;
    records[i].box[1] = keys[i].y1;
    // The input position travels in columns and tells apart the two records at (3, 4), tagged 2
    // and 5.
    records[i].columns = keys[i].tag;
  }
  ASSERT_TRUE(SortInstanceRecords(records.data(), int64_t(records.size())));
  std::vector<int32_t> order;
  for (const InstanceRecord& r : records) order.push_back(r.columns);
  // Child 1 first; distance 2, then the three at 25 by x (-5, 3, 3 in their order, 5); child 2 last.
  EXPECT_EQ(order, (std::vector<int32_t>{4, 3, 2, 5, 1, 0}));
  EXPECT_FALSE(SortInstanceRecords(nullptr, 2));
}

TEST_F(RecordSortsTest, NodesJoinedThroughLabels) {
  std::vector<TextRecord> labels = {Text(0, 0, 4, "VDD"), Text(0, 0, 6, "VDD")};
  labels[0].second_node = 10;
  labels[1].second_node = 10;
  // Nodes 4 and 6 share the name VDD and the second node 10. Node 7 has no label, and -1 never
  // counts as joined.
  EXPECT_TRUE(AreNodesJoined(labels.data(), 2, 4, 6));
  EXPECT_FALSE(AreNodesJoined(labels.data(), 2, 4, 7));
  EXPECT_FALSE(AreNodesJoined(labels.data(), 2, -1, 6));
  EXPECT_FALSE(AreSoftCheckNodesJoined(4, 6));  // no table loaded yet
  // The soft-check query takes no array but answers from this table, so the same pair is joined
  // only after the call.
  SetSoftCheckNodeTable(labels.data(), 2);
  EXPECT_TRUE(AreSoftCheckNodesJoined(4, 6));
}

}  // namespace
}  // namespace engine
