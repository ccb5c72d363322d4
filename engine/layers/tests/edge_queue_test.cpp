#include "engine/layers/edge_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/layers/tests/edge_test_support.h"
#include "engine/layers/tests/run_fixture.h"
#include "engine/layers/work_dirs.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

using testing::FileBytes;
using testing::SetQueueCapacity;

class EdgeQueueTest : public testing::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    SetVerifyDir(".", "top._00");
    ASSERT_TRUE(platform::CreateFolders(VerifyDir()));
  }
  std::string InVerify(const std::string& name) const { return platform::JoinPath(VerifyDir(), name); }

  static std::vector<EdgeRecord> ReadAll(CEdgeBufDiskQ& q) {
    std::vector<EdgeRecord> out;
    for (const EdgeRecord* r = q.Peek(); r; r = q.Peek()) {
      out.push_back(*r);
      q.Advance();
    }
    return out;
  }

  // Records with many equal keys in every mode, so stability and tie rules matter.
  static std::vector<EdgeRecord> RandomRecords(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> c(0, 6), id(0, 3);
    std::vector<EdgeRecord> out;
    while (static_cast<int>(out.size()) < n) {
      EdgeRecord r{};
      r.x1 = c(rng);
      r.y1 = c(rng);
      r.x2 = r.x1 + 1 + c(rng);
      r.y2 = c(rng);
      r.dir = static_cast<uint8_t>(1 + (rng() & 1));
      r.tag = id(rng);
      r.polygon = id(rng);
      r.aux = id(rng);
      r.seq = static_cast<int32_t>(out.size()) * 7;  // recognisable: numbering must not touch it
      out.push_back(r);
    }
    return out;
  }
};

TEST_F(EdgeQueueTest, AddersStoreLeftEndFirstAndSkipWhatTheyMust) {
  CEdgeBufDiskQ q(1);
  ASSERT_TRUE(q.AddEdge(5, 5, 5, 9, 1, 2));             // vertical: skipped
  ASSERT_TRUE(q.AddEdge(10, 1, 0, 3, 1, 2));            // right to left: swapped, dir 2
  ASSERT_TRUE(q.AddEdgeAnyDirection(4, 9, 4, 2, 3, 4)); // vertical: lower end first, dir 2
  ASSERT_TRUE(q.AddEdgeAnyDirection(4, 4, 4, 4, 3, 4)); // zero length: skipped
  ASSERT_TRUE(q.AddEdgeTyped(8, 0, 2, 0, 2, 17));       // stored dir 2 = type: tag 0
  ASSERT_TRUE(q.AddEdgeTyped(2, 1, 8, 1, 2, 18));       // stored dir 1 != type: tag -1
  ASSERT_TRUE(q.EndWrite(1));
  const std::vector<EdgeRecord> got = ReadAll(q);
  ASSERT_EQ(got.size(), 4u);
  struct Want {
    uint8_t dir;
    double x1, y1, x2, y2;
    int32_t tag, aux, seq;
  } want[] = {{2, 0, 3, 10, 1, 1, 0, 0}, {2, 2, 0, 8, 0, 0, 17, 1}, {1, 2, 1, 8, 1, -1, 18, 2}, {2, 4, 2, 4, 9, 3, 0, 3}};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].dir, want[i].dir) << i;
    EXPECT_EQ(got[i].x1, want[i].x1) << i;
    EXPECT_EQ(got[i].y1, want[i].y1) << i;
    EXPECT_EQ(got[i].x2, want[i].x2) << i;
    EXPECT_EQ(got[i].y2, want[i].y2) << i;
    EXPECT_EQ(got[i].tag, want[i].tag) << i;
    EXPECT_EQ(got[i].aux, want[i].aux) << i;
    EXPECT_EQ(got[i].seq, want[i].seq) << i;
  }
}

TEST_F(EdgeQueueTest, GeometricOrderIsStrictAndExact) {
  EdgeRecord d1{}, d2{};
  d1.dir = 1, d2.dir = 2;
  d1.x2 = d2.x2 = 4, d1.y2 = d2.y2 = 4;
  EXPECT_TRUE(EdgeRecordLess(kSortGeometric, d1, d2));
  EXPECT_FALSE(EdgeRecordLess(kSortGeometric, d2, d1));
  EXPECT_TRUE(EdgeRecordLess(kSortGeometricDir2First, d2, d1));
  EXPECT_FALSE(EdgeRecordLess(kSortGeometric, d1, d1));  // equal records: neither first
  // Slopes 1e15/(1e15+1) and 1: apart by less than 1e-12, still ordered.
  EdgeRecord a{}, b{};
  a.dir = b.dir = 1;
  a.x2 = 1e15 + 1, a.y2 = 1e15;
  b.x2 = 1, b.y2 = 1;
  EXPECT_TRUE(EdgeRecordLess(kSortGeometric, a, b));
  EXPECT_FALSE(EdgeRecordLess(kSortGeometric, b, a));
}

TEST_F(EdgeQueueTest, SpillsNeverChangeOrderBytesOrNumbering) {
  const std::vector<EdgeRecord> input = RandomRecords(600, 7);
  for (int mode : {0, 1, 2, 3, 4}) {
    for (int number : {0, 1}) {
      std::vector<EdgeRecord> expect = input;
      std::stable_sort(expect.begin(), expect.end(),
                       [mode](const EdgeRecord& x, const EdgeRecord& y) { return EdgeRecordLess(mode, x, y); });
      if (number == 1)
        for (size_t i = 0; i < expect.size(); ++i) expect[i].seq = static_cast<int32_t>(i);
      std::string reference;
      for (uint64_t capacity : {100000u, 200u, 6u}) {  // in memory, 3 runs, 100 runs
        SetQueueCapacity(Run(), capacity);
        CEdgeBufDiskQ q(3);
        q.SetSortMode(mode);
        for (const EdgeRecord& r : input) ASSERT_TRUE(q.AddRecord(r));
        ASSERT_TRUE(q.EndWrite(number));
        EXPECT_EQ(q.InMemory(), capacity == 100000u);
        const std::vector<EdgeRecord> got = ReadAll(q);
        ASSERT_EQ(got.size(), expect.size());
        EXPECT_EQ(std::memcmp(got.data(), expect.data(), got.size() * sizeof(EdgeRecord)), 0)
            << "mode " << mode << " number " << number << " capacity " << capacity;
        const std::string path = InVerify("OUT.DAT");
        ASSERT_TRUE(q.WriteTo(path));
        const std::string bytes = FileBytes(path);
        if (reference.empty()) reference = bytes;
        EXPECT_EQ(bytes, reference) << "mode " << mode << " capacity " << capacity;
      }
    }
  }
  EXPECT_FALSE(Run().failed);
  // Nothing of the queues is left behind in the spill folder.
  std::vector<platform::FolderEntry> left;
  platform::ListFolder(SpillDirectory(), "*", &left);
  EXPECT_TRUE(left.empty());
}

// Ending the writing straight into the file stores the bytes EndWrite(0) and WriteTo store, in memory
// and spilled, sorted or kept in insertion order, and the queue then reads the stored records.
TEST_F(EdgeQueueTest, EndWriteToStoresWhatEndingAndWritingStore) {
  std::vector<EdgeRecord> ordered = RandomRecords(600, 11);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const EdgeRecord& x, const EdgeRecord& y) { return EdgeRecordLess(0, x, y); });
  for (const bool in_order : {false, true}) {
    const std::vector<EdgeRecord> input = in_order ? ordered : RandomRecords(600, 11);
    for (int mode : {0, 1, 4}) {
      for (const bool sort : {true, false}) {
        for (uint64_t capacity : {100000u, 200u}) {
          SCOPED_TRACE(::testing::Message() << "in order " << in_order << " mode " << mode << " sort " << sort
                                          << " capacity " << capacity);
          SetQueueCapacity(Run(), capacity);
          auto fill = [&](CEdgeBufDiskQ& q) {
            q.SetSortMode(mode);
            q.SetSortOnSpill(sort);
            for (const EdgeRecord& r : input) ASSERT_TRUE(q.AddRecord(r));
          };
          CEdgeBufDiskQ a(3), b(4);
          fill(a);
          fill(b);
          const std::string ended = InVerify("ENDED.DAT"), direct = InVerify("DIRECT.DAT");
          ASSERT_TRUE(a.EndWrite(0));
          const std::vector<EdgeRecord> expect = ReadAll(a);
          ASSERT_TRUE(a.WriteTo(ended));
          ASSERT_TRUE(b.EndWriteTo(direct));
          EXPECT_EQ(FileBytes(direct), FileBytes(ended));
          EXPECT_EQ(b.Total(), static_cast<int32_t>(input.size()));
          const std::vector<EdgeRecord> got = ReadAll(b);
          ASSERT_EQ(got.size(), expect.size());
          EXPECT_EQ(std::memcmp(got.data(), expect.data(), got.size() * sizeof(EdgeRecord)), 0);
        }
      }
    }
  }
  EXPECT_FALSE(Run().failed);
}

// Buffers spilled in order go into one run that needs no merge; the result must still be the merge's,
// numbering included, also when the order breaks later or the records carry numbers of their own.
TEST_F(EdgeQueueTest, SpillsInOrderReadBackAsTheMergeWould) {
  for (int mode : {0, 1, 2, 3, 4}) {
    const auto less = [mode](const EdgeRecord& x, const EdgeRecord& y) { return EdgeRecordLess(mode, x, y); };
    std::vector<EdgeRecord> sorted = RandomRecords(600, 21);
    for (EdgeRecord& r : sorted) r.seq = 0;
    std::stable_sort(sorted.begin(), sorted.end(), less);
    std::vector<EdgeRecord> broken = sorted;  // in order for its first 400 records only
    std::shuffle(broken.begin() + 400, broken.end(), std::mt19937(5));
    std::vector<EdgeRecord> own_numbers = sorted;
    for (size_t i = 0; i < own_numbers.size(); ++i) own_numbers[i].seq = int32_t(i) * 7 + 1;
    const struct {
      const char* name;
      const std::vector<EdgeRecord>* input;
      bool one_run;  // while written with a capacity of 6
    } cases[] = {{"in order", &sorted, true}, {"order broken", &broken, false}, {"own numbers", &own_numbers, false}};
    for (const auto& c : cases) {
      for (int number : {0, 1}) {
        std::vector<EdgeRecord> expect = *c.input;
        std::stable_sort(expect.begin(), expect.end(), less);
        if (number == 1)
          for (size_t i = 0; i < expect.size(); ++i) expect[i].seq = static_cast<int32_t>(i);
        std::string reference;
        for (uint64_t capacity : {100000u, 6u, 200u}) {
          SetQueueCapacity(Run(), capacity);
          Run().queue_ceiling = -1;
          CEdgeBufDiskQ q(3);
          q.SetSortMode(mode);
          for (const EdgeRecord& r : *c.input) ASSERT_TRUE(q.AddRecord(r));
          if (capacity == 6u) {
            EXPECT_EQ(q.Runs() == 1, c.one_run) << c.name << " mode " << mode;
          }
          ASSERT_TRUE(q.EndWrite(number));
          const std::vector<EdgeRecord> got = ReadAll(q);
          ASSERT_EQ(got.size(), expect.size());
          EXPECT_EQ(std::memcmp(got.data(), expect.data(), got.size() * sizeof(EdgeRecord)), 0)
              << c.name << " mode " << mode << " number " << number << " capacity " << capacity;
          const std::string path = InVerify("OUT.DAT");
          ASSERT_TRUE(q.WriteTo(path));
          const std::string bytes = FileBytes(path);
          if (reference.empty()) reference = bytes;
          EXPECT_EQ(bytes, reference) << c.name << " mode " << mode << " capacity " << capacity;
        }
      }
    }
    // Written in insertion order after spilling in order: the records come back as they were given.
    SetQueueCapacity(Run(), 6);
    Run().queue_ceiling = -1;
    CEdgeBufDiskQ q(4);
    q.SetSortMode(mode);
    for (const EdgeRecord& r : sorted) ASSERT_TRUE(q.AddRecord(r));
    ASSERT_TRUE(q.ConcatenateRuns(1));
    const std::vector<EdgeRecord> got = ReadAll(q);
    ASSERT_EQ(got.size(), sorted.size());
    EXPECT_EQ(std::memcmp(got.data(), sorted.data(), got.size() * sizeof(EdgeRecord)), 0) << "mode " << mode;
  }
  EXPECT_FALSE(Run().failed);
  std::vector<platform::FolderEntry> left;
  platform::ListFolder(SpillDirectory(), "*", &left);
  EXPECT_TRUE(left.empty());
}

TEST_F(EdgeQueueTest, RandomInputsReadBackAsAStableSortWhateverTheCapacity) {
  std::mt19937 rng(12);
  for (int round = 0; round < 40; ++round) {
    const int n = 1 + int(rng() % 700);
    const int mode = int(rng() % 5), number = int(rng() % 2);
    const uint64_t capacity = 1 + rng() % 300;
    std::vector<EdgeRecord> input = RandomRecords(n, unsigned(round));
    for (EdgeRecord& r : input)
      if (rng() % 3 == 0) r.y2 += 1.0 / (1 + rng() % 7), r.x2 += 1e-9 * (rng() % 5);  // slopes close together
    std::vector<EdgeRecord> expect = input;
    std::stable_sort(expect.begin(), expect.end(),
                     [mode](const EdgeRecord& x, const EdgeRecord& y) { return EdgeRecordLess(mode, x, y); });
    if (number == 1)
      for (size_t i = 0; i < expect.size(); ++i) expect[i].seq = static_cast<int32_t>(i);
    SetQueueCapacity(Run(), capacity);
    Run().queue_ceiling = -1;
    CEdgeBufDiskQ q(10);
    q.SetSortMode(mode);
    for (const EdgeRecord& r : input) ASSERT_TRUE(q.AddRecord(r));
    ASSERT_TRUE(q.EndWrite(number));
    const std::vector<EdgeRecord> got = ReadAll(q);
    ASSERT_EQ(got.size(), expect.size());
    EXPECT_EQ(std::memcmp(got.data(), expect.data(), got.size() * sizeof(EdgeRecord)), 0)
        << "round " << round << " mode " << mode << " capacity " << capacity;
  }
  EXPECT_FALSE(Run().failed);
}

// Large buffers of whole-number first ends take the radix path; its order must be the comparison
// sort's in every case: far and negative coordinates, -0, many edges from one point in different slopes
// and directions, and one end off the grid (the comparison sort then serves). Edges are stored as the
// adders store them (left end first, verticals upwards).
TEST_F(EdgeQueueTest, LargeBuffersOfWholeNumberEndsSortAsTheComparisonSort) {
  struct Case {
    const char* name;
    double low, high;  // the first ends' range
    int points;        // distinct first ends: few make long runs of equal ends
    bool off_grid;
  };
  const Case cases[] = {{"small field", 0, 40, 1600, false},          {"negative and far", -2147483648.0, 2147483647.0, 5000, false},
                        {"long runs from few points", -3, 3, 4, false}, {"one end off the grid", -100, 100, 900, true}};
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    for (int mode : {0, 4}) {
      SCOPED_TRACE(::testing::Message() << c.name << " mode " << mode);
      std::uniform_int_distribution<int> pick(0, c.points - 1), step(-3, 3);
      std::vector<double> xs, ys;
      std::uniform_real_distribution<double> at(c.low, c.high);
      for (int i = 0; i < c.points; ++i) {
        xs.push_back(std::floor(at(rng)));
        ys.push_back(std::floor(at(rng)));
      }
      xs[0] = -0.0;
      ys[0] = 0.0;
      std::vector<EdgeRecord> input;
      for (int i = 0; i < 6000; ++i) {
        EdgeRecord r{};
        const int p = pick(rng);
        r.x1 = xs[size_t(p)];
        r.y1 = ys[size_t(p)];
        if (i % 97 == 0) r.x1 = 0.0, r.y1 = -0.0;  // equal to the -0 end
        r.x2 = r.x1 + 1 + (rng() % 3);
        r.y2 = r.y1 + step(rng);
        if (rng() % 5 == 0) r.x2 = r.x1, r.y2 = r.y1 + 1 + (rng() % 3);  // vertical, stored upwards
        r.dir = static_cast<uint8_t>(1 + (rng() & 1));
        r.seq = i;
        input.push_back(r);
      }
      if (c.off_grid) input[4321].y1 += 0.5;
      std::vector<EdgeRecord> expect = input;
      std::stable_sort(expect.begin(), expect.end(),
                       [mode](const EdgeRecord& x, const EdgeRecord& y) { return EdgeRecordLess(mode, x, y); });
      SetQueueCapacity(Run(), 1000000);
      CEdgeBufDiskQ ended(3), written(4);
      for (CEdgeBufDiskQ* q : {&ended, &written}) {
        q->SetSortMode(mode);
        for (const EdgeRecord& r : input) ASSERT_TRUE(q->AddRecord(r));
      }
      ASSERT_TRUE(ended.EndWrite(0));
      ASSERT_TRUE(written.EndWriteTo(InVerify("RADIX.DAT")));
      for (CEdgeBufDiskQ* q : {&ended, &written}) {
        const std::vector<EdgeRecord> got = ReadAll(*q);
        ASSERT_EQ(got.size(), expect.size());
        EXPECT_EQ(std::memcmp(got.data(), expect.data(), got.size() * sizeof(EdgeRecord)), 0);
      }
    }
  }
  EXPECT_FALSE(Run().failed);
}

// A buffer grows from heap memory through page blocks into large blocks, and a block given back serves
// the next queue: whatever the blocks, a queue reads back its own records, sorted or in insertion
// order, and nothing of an earlier queue's.
TEST_F(EdgeQueueTest, BuffersKeepTheirRecordsThroughEveryKindOfBlock) {
  SetQueueCapacity(Run(), 1000000);
  std::mt19937 rng(21);
  // 1,100 records stay on the heap; 1,200 reach a page block; 40,000 and 90,000 a large block.
  for (const int n : {1100, 1200, 40000, 90000, 1200, 40000}) {
    for (const bool sorted : {true, false}) {
      SCOPED_TRACE(::testing::Message() << n << (sorted ? " sorted" : " in order"));
      std::uniform_int_distribution<int> at(-100000, 100000);
      std::vector<EdgeRecord> input;
      for (int i = 0; i < n; ++i) {
        EdgeRecord r{};
        r.x1 = at(rng);
        r.y1 = at(rng);
        r.x2 = r.x1 + 1 + (rng() % 50);
        r.y2 = at(rng);
        r.dir = static_cast<uint8_t>(1 + (rng() & 1));
        r.tag = i;
        input.push_back(r);
      }
      std::vector<EdgeRecord> expect = input;
      if (sorted)
        std::stable_sort(expect.begin(), expect.end(),
                         [](const EdgeRecord& x, const EdgeRecord& y) { return EdgeRecordLess(0, x, y); });
      CEdgeBufDiskQ q(12);
      for (const EdgeRecord& r : input) ASSERT_TRUE(q.AddRecord(r));
      ASSERT_TRUE(sorted ? q.EndWrite(0) : q.ConcatenateRuns(0));
      EXPECT_TRUE(q.InMemory());
      const std::vector<EdgeRecord> got = ReadAll(q);
      ASSERT_EQ(got.size(), expect.size());
      EXPECT_EQ(std::memcmp(got.data(), expect.data(), got.size() * sizeof(EdgeRecord)), 0);
    }
  }
  EXPECT_FALSE(Run().failed);
}

// Queues of runs on several threads grow their page blocks at once, mapping, moving and giving back
// blocks of the one shared register side by side: every queue keeps its records, and every block it
// gives back is one the register knows (a block it forgot would be freed as heap memory).
TEST_F(EdgeQueueTest, QueuesOfRunsOnSeveralThreadsGrowTheirBlocksSideBySide) {
  constexpr int kThreads = 4, kRounds = 60;
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &bad] {
      CRunContext run;
      CRunScope scope(run);
      SetQueueCapacity(run, 4000000);
      for (int round = 0; round < kRounds; ++round) {
        // Page blocks (64 KiB up to the large pages) that grow through moves, of sizes that differ from
        // round to round so the kept blocks seldom hold the next size.
        const int n = 1200 + (round * 7919 + t * 104729) % 34000;
        CEdgeBufDiskQ q0(20), q1(21), q2(22);
        CEdgeBufDiskQ* const queues[] = {&q0, &q1, &q2};
        for (int i = 0; i < n; ++i) {
          for (int k = 0; k < 3; ++k) {
            EdgeRecord r{};
            r.x1 = i, r.y1 = k, r.x2 = i + 1, r.y2 = k, r.dir = 1, r.tag = i;
            if (!queues[k]->AddRecord(r)) ++bad;
          }
        }
        for (CEdgeBufDiskQ* q : queues) {
          if (!q->ConcatenateRuns(0)) ++bad;
          EdgeRecord r;
          int i = 0;
          for (; q->ReadNext(&r); ++i) {
            if (r.tag != i) ++bad;
          }
          if (i != n) ++bad;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST_F(EdgeQueueTest, LiveQueuesShareOneCeilingAndSpillBeyondIt) {
  // A capacity of 2048 records a queue and a ceiling of ten times that for all of them together.
  SetQueueCapacity(Run(), 2048);
  std::vector<std::unique_ptr<CEdgeBufDiskQ>> queues;
  std::vector<std::vector<EdgeRecord>> inputs;
  for (int k = 0; k < 14; ++k) {
    queues.push_back(std::make_unique<CEdgeBufDiskQ>(20 + k));
    inputs.push_back(RandomRecords(2000, unsigned(100 + k)));
    for (const EdgeRecord& r : inputs.back()) ASSERT_TRUE(queues.back()->AddRecord(r));
  }
  for (auto& q : queues) ASSERT_TRUE(q->EndWrite(0));
  EXPECT_LE(Run().queue_bytes, Run().queue_ceiling);
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(queues[k]->InMemory(), k < 10) << k;  // the first ten fill the ceiling
    std::vector<EdgeRecord> expect = inputs[k];
    std::stable_sort(expect.begin(), expect.end(),
                     [](const EdgeRecord& x, const EdgeRecord& y) { return EdgeRecordLess(0, x, y); });
    const std::vector<EdgeRecord> got = ReadAll(*queues[k]);
    ASSERT_EQ(got.size(), expect.size());
    EXPECT_EQ(std::memcmp(got.data(), expect.data(), got.size() * sizeof(EdgeRecord)), 0) << k;
  }
  queues.clear();
  EXPECT_EQ(Run().queue_bytes, 0);
  EXPECT_FALSE(Run().failed);
}

TEST_F(EdgeQueueTest, ReversalLoadTagAndInsertionOrderActOnEveryPath) {
  const std::vector<EdgeRecord> input = RandomRecords(50, 3);
  for (uint64_t capacity : {1000u, 7u}) {
    SetQueueCapacity(Run(), capacity);
    CEdgeBufDiskQ q(4);
    q.SetSortOnSpill(false);
    for (const EdgeRecord& r : input) ASSERT_TRUE(q.AddRecord(r));
    ASSERT_TRUE(q.ConcatenateRuns(1));
    q.SetReverseOnLoad();
    q.SetLoadTag(99);
    const std::vector<EdgeRecord> got = ReadAll(q);
    ASSERT_EQ(got.size(), input.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x1, input[i].x1) << capacity;
      EXPECT_EQ(got[i].dir, 3 - input[i].dir) << capacity;
      EXPECT_EQ(got[i].tag, 99);
    }
  }
  SetQueueCapacity(Run(), 1000);
  CEdgeBufDiskQ memory(5);
  ASSERT_TRUE(memory.AddEdge(0, 0, 1, 0, 0, 0));
  ASSERT_TRUE(memory.EndWrite(0));
  memory.SetReverseOnLoad();
  ASSERT_NE(memory.Peek(), nullptr);
  EXPECT_EQ(memory.Peek()->dir, 2);
}

// Moving the listed pairs out and moving everything else out split the records the same two ways:
// each side in its append order, none lost.
TEST_F(EdgeQueueTest, HeldRecordsMoveOutListedOrAllButListed) {
  const std::vector<std::vector<int32_t>> cases = {{}, {0}, {8}, {2, 6}, {0, 2, 4, 6, 8}};
  for (const std::vector<int32_t>& starts : cases) {
    for (bool others : {false, true}) {
      SCOPED_TRACE(::testing::Message() << starts.size() << " pairs, others " << others);
      CEdgeBufDiskQ from(6), to(7);
      for (int i = 0; i < 10; ++i) {
        EdgeRecord r{};
        r.x1 = i, r.x2 = i + 1, r.dir = 1, r.seq = i;  // appended in sorted order: reading gives it back
        ASSERT_TRUE(from.AddRecord(r));
      }
      ASSERT_TRUE(from.HoldsEveryRecord());
      ASSERT_TRUE(others ? from.MoveOtherHeldRecords(starts, 2, &to) : from.MoveHeldRecords(starts, 2, &to));
      std::vector<int32_t> listed, rest;
      for (int i = 0; i < 10; ++i)
        (std::find(starts.begin(), starts.end(), i - i % 2) != starts.end() ? listed : rest).push_back(i);
      ASSERT_TRUE(from.EndWrite(0) && to.EndWrite(0));
      std::vector<int32_t> kept, moved;
      for (const EdgeRecord& r : ReadAll(from)) kept.push_back(r.seq);
      for (const EdgeRecord& r : ReadAll(to)) moved.push_back(r.seq);
      EXPECT_EQ(kept, others ? listed : rest);
      EXPECT_EQ(moved, others ? rest : listed);
      EXPECT_EQ(from.Total() + to.Total(), 10);
    }
  }
}

TEST_F(EdgeQueueTest, ReadingBeforeTheEndOfWritingIsRefused) {
  SetQueueCapacity(Run(), 2);
  CEdgeBufDiskQ q(6);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(q.AddEdge(i, 0, i + 1, 0, 0, 0));
  EXPECT_EQ(q.Peek(), nullptr);
  EXPECT_EQ(q.PeekFirstX(), kNoFurtherEvent);
  EXPECT_TRUE(Run().failed);
}

TEST_F(EdgeQueueTest, EmptyQueuesIdRangeAndRewind) {
  CEdgeBufDiskQ empty(7);
  ASSERT_TRUE(empty.EndWrite(1));
  EdgeRecord r;
  EXPECT_FALSE(empty.ReadNext(&r));
  ASSERT_TRUE(empty.WriteTo(InVerify("E.DAT")));
  EXPECT_EQ(FileBytes(InVerify("E.DAT")), std::string(4, '\0'));

  CEdgeBufDiskQ ids(8);
  ids.SetTrackIdRange(true);
  for (int p : {0, 5, 2, 9}) ASSERT_TRUE(ids.AddEdgeAnyDirection(0, 0, 1, 1, 0, p));
  EXPECT_EQ(ids.IdMin(), 2);  // the leading 0 left the range empty
  EXPECT_EQ(ids.IdMax(), 9);

  SetQueueCapacity(Run(), 3);
  CEdgeBufDiskQ q(9);
  for (int i = 9; i >= 0; --i) ASSERT_TRUE(q.AddEdge(i, 0, i + 1, 0, 0, 0));
  ASSERT_TRUE(q.EndWrite(1));
  ASSERT_TRUE(q.ReadNext(&r));
  ASSERT_TRUE(q.ReadNext(&r));
  EXPECT_EQ(r.x1, 1);
  ASSERT_TRUE(q.Rewind(1));
  ASSERT_TRUE(q.ReadNext(&r));
  EXPECT_EQ(r.x1, 0);
  EXPECT_EQ(r.seq, 0);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(EdgeQueueTest, PositionedReadsServeTheSameRecordsFromFileAndMemory) {
  const std::vector<EdgeRecord> records = RandomRecords(3000, 11);
  for (bool to_disk : {true, false}) {
    testing::SetQueueCapacity(Run(), 1000);
    CEdgeBufDiskQ q(1);
    for (const EdgeRecord& r : records) ASSERT_TRUE(q.AddRecord(r));
    ASSERT_TRUE(q.ConcatenateRuns(to_disk ? 1 : 0));
    std::vector<int64_t> positions;
    std::vector<EdgeRecord> read;
    EdgeRecord r;
    int64_t position;
    while (q.ReadNextWithPosition(&r, &position)) positions.push_back(position), read.push_back(r);
    ASSERT_EQ(positions.size(), records.size());
    for (size_t i : {size_t(0), size_t(999), size_t(1000), size_t(2999)}) {
      EXPECT_EQ(positions[i], int64_t(4 + 56 * i));
      ASSERT_TRUE(q.ReadAtPosition(positions[i], &r));
      EXPECT_EQ(std::memcmp(&r, &read[i], sizeof r), 0) << i;
    }
    EXPECT_FALSE(q.ReadAtPosition(4 + 56 * 3000, &r));
    EXPECT_FALSE(q.ReadAtPosition(5, &r));
    EXPECT_TRUE(q.Failed());
  }
}

}  // namespace
}  // namespace engine
