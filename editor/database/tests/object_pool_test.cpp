/*
 * Stresses the allocator behind the database objects. The tests fill slots with marker bytes, free
 * some, have empty pages released and check that the surviving slots are untouched, then do the
 * same from several threads and through real object classes. Free takes the size that was passed
 * to Allocate, so a slot record keeps both. The pool's counters are shared by the whole process,
 * so tests compare them with a snapshot taken at their start.
 */
#include "editor/database/object_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/label.h"
#include "editor/database/path.h"

namespace {

struct Slot {
  unsigned char* p;
  size_t size;
  unsigned char mark;
};

void Fill(const Slot& s) { std::memset(s.p, s.mark, s.size); }
bool Intact(const Slot& s) {
  for (size_t i = 0; i < s.size; ++i)
    if (s.p[i] != s.mark) return false;
  return true;
}

// No two live slots share a byte.
bool Disjoint(std::vector<Slot> slots) {
  // The vector is a copy, so sorting leaves the caller's order alone. In address order, comparing
  // neighbours is enough to find an overlap.
  std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.p < b.p; });
  for (size_t i = 1; i < slots.size(); ++i)
    if (slots[i - 1].p + slots[i - 1].size > slots[i].p) return false;
  return true;
}

TEST(ObjectPoolTest, SlotsOfEverySizeStayApartAndKeepTheirBytesWhileOthersComeAndGo) {
  // A fixed seed makes a failing sequence repeatable.
  std::mt19937 random(5);
  std::vector<Slot> live;
  // Includes sizes on either side of 16 and of 256, where rounding or a change of strategy would
  // show.
  const size_t sizes[] = {1, 8, 16, 17, 48, 72, 100, 255, 256, 257, 1000};
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 20000; ++i) {
      const size_t size = sizes[random() % std::size(sizes)];
      auto* p = static_cast<unsigned char*>(object_pool::Allocate(size));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
      // The low bit keeps the mark from being zero, so a live page that came back zeroed would be
      // noticed.
      live.push_back({p, size, static_cast<unsigned char>(random() | 1)});
      Fill(live.back());
    }
    // Shuffling scatters the survivors over the memory. A third is kept: 6666 of 20000 after the
    // first round, then 8888 of 26666.
    std::shuffle(live.begin(), live.end(), random);
    const size_t keep = live.size() / 3;
    for (size_t i = keep; i < live.size(); ++i) object_pool::Free(live[i].p, live[i].size);
    live.resize(keep);
    // Pages of the freed slots go back to the system; the kept ones must not notice.
    object_pool::ReleaseFreePages();
    ASSERT_TRUE(std::all_of(live.begin(), live.end(), Intact));
    ASSERT_TRUE(Disjoint(live));
  }
  for (const Slot& s : live) object_pool::Free(s.p, s.size);
}

TEST(ObjectPoolTest, FreedPagesAndEmptyBlocksGoBackToTheSystem) {
  if (!object_pool::Enabled()) GTEST_SKIP() << "objects come from the heap in this build";
  // Leftovers of earlier tests are released first, so they do not distort the snapshot.
  object_pool::ReleaseFreePages();
  const object_pool::Stats start = object_pool::GetStats();
  std::vector<void*> slots;
  for (int i = 0; i < 200000; ++i) slots.push_back(object_pool::Allocate(48));
  const object_pool::Stats full = object_pool::GetStats();
  EXPECT_EQ(full.live_objects, start.live_objects + 200000);
  EXPECT_GE(full.blocks, start.blocks + 4);  // 9.6 MB of slots
  // Every thousandth survives: each block stays, but most of its pages hold nothing live.
  for (size_t i = 0; i < slots.size(); ++i)
    if (i % 1000 != 0) object_pool::Free(slots[i], 48);
  object_pool::ReleaseFreePages();
  const object_pool::Stats sparse = object_pool::GetStats();
  // Survivors lie about 1000 * 48 = 48000 bytes apart if slots are handed out in sequence. With
  // 4096-byte pages that is some 2340 pages with about 200 in use, so 1500 leaves ample room.
  EXPECT_GT(sparse.released_pages, start.released_pages + 1500);
  // Slots in given-back pages are handed out again and hold what is written to them.
  std::vector<unsigned char*> again;
  for (int i = 0; i < 1000; ++i) {
    auto* p = static_cast<unsigned char*>(object_pool::Allocate(48));
    std::memset(p, 0x5a, 48);
    again.push_back(p);
  }
  for (unsigned char* p : again) {
    // Checks the last byte of the slot, where a neighbour's write would land first.
    EXPECT_EQ(p[47], 0x5a);
    object_pool::Free(p, 48);
  }
  // Stepping by 1000 visits exactly the slots the earlier loop left alive.
  for (size_t i = 0; i < slots.size(); i += 1000) object_pool::Free(slots[i], 48);
  object_pool::ReleaseFreePages();
  EXPECT_EQ(object_pool::GetStats().live_objects, start.live_objects);
  EXPECT_LE(object_pool::GetStats().blocks, start.blocks);
}

TEST(ObjectPoolTest, ThreadsAllocateAndFreeAtOnce) {
  // Threads share nothing but the pool: slots and result flag belong to one thread, and the flags
  // are read after the joins. Marks are the seeds 11 to 14, so a slot handed to two threads shows
  // the wrong one.
  auto work = [](unsigned seed, bool* ok) {
    std::mt19937 random(seed);
    std::vector<Slot> live;
    for (int i = 0; i < 100000; ++i) {
      if (!live.empty() && random() % 3 == 0) {
        const size_t k = random() % live.size();
        if (!Intact(live[k])) *ok = false;
        object_pool::Free(live[k].p, live[k].size);
        // The last slot fills the gap, which keeps removal cheap; order does not matter here.
        live[k] = live.back();
        live.pop_back();
        continue;
      }
      const size_t size = 16 + random() % 120;
      live.push_back({static_cast<unsigned char*>(object_pool::Allocate(size)), size,
                      static_cast<unsigned char>(seed)});
      Fill(live.back());
      // Pages are released while other threads allocate and free, which is the race this test is
      // after.
      if (i % 20000 == 0) object_pool::ReleaseFreePages();
    }
    for (const Slot& s : live) {
      if (!Intact(s)) *ok = false;
      object_pool::Free(s.p, s.size);
    }
  };
  bool ok[4] = {true, true, true, true};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, 11 + t, &ok[t]);
  for (std::thread& t : threads) t.join();
  for (bool b : ok) EXPECT_TRUE(b);
}

// Objects are deleted through their base class: the pool gets each one's own size back.
TEST(ObjectPoolTest, ObjectsOfEveryClassLiveInThePools) {
  // Four objects are made per round, so 4000 in total, with the box of round i at index 4 * i.
  const object_pool::Stats start = object_pool::GetStats();
  std::vector<CObj*> objects;
  for (int i = 0; i < 1000; ++i) {
    objects.push_back(new CBox(Rect{i, i, i + 1, i + 1}));
    objects.push_back(new (std::nothrow) CBoundary());
    objects.push_back(new CPath());
    objects.push_back(new CText());
  }
  if (object_pool::Enabled()) {
    EXPECT_EQ(object_pool::GetStats().live_objects, start.live_objects + 4000);
  }
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(objects[size_t(4 * i)]->GetBox().left, i);
  for (CObj* o : objects) delete o;
  // Needs no check for enabled pools, since the count must be back at its start either way.
  EXPECT_EQ(object_pool::GetStats().live_objects, start.live_objects);
}

}  // namespace
