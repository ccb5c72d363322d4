/*
 * Exercises the allocators behind the engine's records: block pools, scratch arrays that grow in
 * steps, free lists, and nodes and entries allocated one by one. Most of them work on state held
 * by the current run, reached through Run(), so the block counts and capacities expected here
 * assume that nothing was taken before the test began. Refusals come back as null or false, and
 * the pool test also reads the logged line and the run's failed flag. Several tests depend on call
 * order, because later steps reuse the capacity or the free nodes that earlier ones left.
 */
#include "engine/layers/record_pools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/tests/run_fixture.h"

namespace engine {
namespace {

class RecordPoolsTest : public testing::RunTest {};

TEST_F(RecordPoolsTest, TheThousandAndFirstRecordComesFromASecondBlock) {
  std::vector<CellRecord*> taken;
  for (int i = 0; i < 1000; ++i) taken.push_back(AllocCellRecord());
  EXPECT_EQ(Run().pools.cells.BlockCount(), 1 + 1);  // the last free record is handed out behind a new block
  // The second block was made while handing out record 1000, so this one fits in it and the count
  // stays at 2.
  taken.push_back(AllocCellRecord());
  EXPECT_EQ(Run().pools.cells.BlockCount(), 2);
  for (CellRecord* c : taken) ASSERT_NE(c, nullptr);
}

TEST_F(RecordPoolsTest, AFullDirectoryRefusesWithOneLine) {
  // Ten records to a block and at most three blocks. The pool is local to the test, yet its
  // refusal is logged and marks the run as failed.
  CBlockPool<PlacementRecord> pool("PLACEMENT", 10, 3);
  ASSERT_TRUE(pool.Create());
  int handed = 0;
  while (pool.Take()) ++handed;
  EXPECT_EQ(handed, 29);  // 3 blocks of 10, less the last record that would need a fourth block
  // The loop above already ended on one refusal and this is the second, yet the log must hold a
  // single line: only the first refusal is reported.
  EXPECT_EQ(pool.Take(), nullptr);
  EXPECT_EQ(pool.BlockCount(), 3);
  // The limit quoted is 3 * 10, the full size of the directory, not the 29 records handed out.
  const std::string line = "ERROR> TOO MANY PLACEMENT RECORDS. AT MOST 30 ARE ALLOWED.\n";
  EXPECT_EQ(Echoed(), line);
  EXPECT_TRUE(Run().failed);
  pool.Release();
  // A released pool refuses instead of creating itself again, and releasing it twice is allowed.
  EXPECT_EQ(pool.Take(), nullptr);
  pool.Release();
}

TEST_F(RecordPoolsTest, ScratchArraysGrowInStepsStrictlyAboveTheRequest) {
  struct Case {
    int64_t n, size;
    int64_t capacity_bytes;  // after the call
  } cases[] = {
      {0, 8, 0},                      // nothing asked: nothing made
      {100, 8, 512000},               // the first step
      {10, 8, 512000},                // below the capacity: unchanged
      {128000, 8, 1536000},           // exactly 1,024,000 bytes gets the next step above
      {64000, 8, 1536000},            // 512,000 is below the capacity now
  };
  for (const Case& c : cases) {
    void* buffer = nullptr;
    // Starting at -1 shows that the call always sets the capacity, even when nothing is asked and
    // the answer is 0.
    int64_t capacity = -1;
    ASSERT_TRUE(GrowScratchArray(&buffer, &capacity, c.n, c.size, kScratch2)) << c.n;
    EXPECT_EQ(Run().pools.scratch[kScratch2].capacity, c.capacity_bytes) << c.n;
    EXPECT_EQ(capacity, c.capacity_bytes / c.size) << c.n;
  }
  void* buffer = nullptr;
  int64_t capacity = 0;
  // Unlike growing, resizing can shrink: 840 bytes bring the slot from 1,536,000 down to one step,
  // which holds 6095 whole elements of 84 bytes.
  ASSERT_TRUE(ResizeScratchArray(&buffer, &capacity, 10, 84, kScratch2));
  EXPECT_EQ(Run().pools.scratch[kScratch2].capacity, 512000);
  EXPECT_EQ(capacity, 512000 / 84);
  ASSERT_TRUE(GrowScratchArrayStep(&buffer, &capacity, 1000, kScratch4));
  EXPECT_EQ(capacity, 512);
  FreeScratchArrays();
  EXPECT_EQ(Run().pools.scratch[kScratch2].buffer, nullptr);
  EXPECT_NE(Run().pools.scratch[kScratch4].buffer, nullptr);  // slot 4 lasts the run
  EXPECT_FALSE(GrowScratchArray(&buffer, &capacity, INT64_MAX / 2, 8, kScratch1));  // no 64-bit overflow
  // Both variables were filled by the earlier calls. A refusal has to clear them, or the caller
  // would go on with a buffer that does not fit its request.
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(capacity, 0);
}

TEST_F(RecordPoolsTest, FreeListsHandOutZeroedStepsAndTakeNodesBack) {
  StepPayload* payload = AllocStepPayload();
  ASSERT_NE(payload, nullptr);
  payload->cells[0].integer = 7;
  payload->next = nullptr;
  RuleStep* step = AllocRuleStep();
  EXPECT_EQ(step->type, 0);
  EXPECT_EQ(step->payload, nullptr);
  for (int i = 0; i < 25; ++i) ASSERT_NE(AllocRuleStep(), nullptr);  // refills past ten
  // Refills grow into large blocks: every payload its own, zeroed, across the block boundaries.
  std::vector<StepPayload*> taken;
  for (int i = 0; i < 6000; ++i) {
    taken.push_back(AllocStepPayload());
    ASSERT_NE(taken.back(), nullptr);
    // The last cell is checked before it is written, so a payload that overlapped an earlier one,
    // or came back without being zeroed, is caught here.
    ASSERT_EQ(taken.back()->cells[kStepPayloadCells - 1].kind, 0) << i;
    ASSERT_EQ(taken.back()->message, nullptr) << i;
    taken.back()->cells[kStepPayloadCells - 1].integer = i;
    taken.back()->cells[0].integer = i;
  }
  // Each payload still holds its own index in its first and last cells, so none of them share
  // memory.
  for (int i = 0; i < 6000; ++i) {
    ASSERT_EQ(taken[size_t(i)]->cells[0].integer, i);
    ASSERT_EQ(taken[size_t(i)]->cells[kStepPayloadCells - 1].integer, i);
  }
  ListNode8 buckets[2] = {};
  ListNode8* a = AllocListNode8();
  ListNode8* b = AllocListNode8();
  a->value = 5;
  buckets[1].next = a;
  a->next = b;
  b->next = nullptr;
  // Bucket 0 is empty and bucket 1 holds a, then b. The nodes go back in chain order, which leaves
  // b on top of the free list. Reading a afterwards works because its memory stays with the list,
  // with the value cleared.
  FreeListNode8Buckets(buckets, 2);
  EXPECT_EQ(buckets[1].next, nullptr);
  EXPECT_EQ(a->value, 0);
  FreeListNode8Buckets(nullptr, 3);
  EXPECT_EQ(AllocListNode8(), b);  // the last node given back comes out first
}

TEST_F(RecordPoolsTest, ReleasingTheShapePoolFreesEveryShapeOfTheCells) {
  LibraryRecord* project = NewLibraryRecord("p.prj", 0);
  ASSERT_TRUE(OpenProjectLibrary(project));
  CellRecord* cell = NewCellRecord("A", "a", 1, 0);
  AppendCellToLibrary(project, cell);
  for (int i = 0; i < 2500; ++i) {
    auto* x = static_cast<int32_t*>(std::malloc(4 * sizeof(int32_t)));
    auto* y = static_cast<int32_t*>(std::malloc(4 * sizeof(int32_t)));
    // The shape takes over both coordinate arrays; the test never frees them.
    ASSERT_TRUE(AddShapeToCell(cell, NewPolygonShape(4, x, y), i % 7));
  }
  ASSERT_TRUE(AddShapeToCell(cell, NewInstanceShape("B", 1, 0, 0, 0, 0), 0));
  ReleaseShapePool();
  ReleasePlacementPool();
  // Releasing also empties the cell's own lists, which would otherwise point into freed blocks.
  EXPECT_EQ(CellLayerShapes(cell, 0), nullptr);
  EXPECT_EQ(cell->placements, nullptr);
  EXPECT_EQ(AllocShapeRecord(), nullptr);
  ReleaseShapePool();  // again: nothing
}

TEST_F(RecordPoolsTest, NameNodesOwnTheirTexts) {
  NameNode* node = NewNameNode("TOP", "", 3, 4);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->first, "TOP");
  EXPECT_EQ(node->second, nullptr);
  NameNode* head = node;
  node->next = NewNameNode("via", nullptr, 0, 0);
  // The search ignores case: "VIA" finds the node made as "via".
  EXPECT_EQ(FindNameInList(head, "VIA"), node->next);
  // Frees the whole chain, the second node included, and clears the caller's head pointer.
  FreeNameNodeList(&head);
  EXPECT_EQ(head, nullptr);
}

TEST_F(RecordPoolsTest, TextLayerEntriesComeZeroedAndModelRecordsHoldFullNames) {
  // A freed block of the same size is the likeliest to come back: dirty it first.
  void* dirty = std::malloc(sizeof(TextLayerEntry));
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xff, sizeof(TextLayerEntry));
  std::free(dirty);
  TextLayerEntry* entry = NewTextLayerEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->layer, 0);
  EXPECT_EQ(entry->reserved, 0);
  EXPECT_STREQ(entry->attach, "");
  EXPECT_EQ(entry->next, nullptr);
  FreeMemory(entry);

  ModelRecord* model = NewModelRecord();
  ASSERT_NE(model, nullptr);
  const std::string name(255, 'M');
  StrCopyN(model->model, name.c_str(), sizeof(model->model) - 1);
  StrCopyN(model->element, "NMOS", sizeof(model->element) - 1);
  EXPECT_EQ(std::string(model->model), name);
  // The four letters of NMOS do not fit the limit, so the copy is cut to three and still
  // terminated.
  EXPECT_STREQ(model->element, "NMO");
  EXPECT_EQ(Echoed(), "");  // a successful allocation says nothing
  FreeMemory(model);
}

}  // namespace
}  // namespace engine
