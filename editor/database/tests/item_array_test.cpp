/*
 * Pins down the size and capacity rules of the growable array, then the range checks of the fixed
 * table. Capacity starts at 10 and grows by the grow step, and an index out of range changes
 * nothing. Compact treats null as a free slot for pointers, while zero is an ordinary value for
 * ids. A copied array shares its items with the source.
 */
#include "editor/database/item_array.h"

#include <gtest/gtest.h>

#include "editor/database/box.h"

namespace {

int a_ = 1, b_ = 2, c_ = 3;
int* const a = &a_;
int* const b = &b_;
int* const c = &c_;

TEST(ItemArrayTest, CapacityFollowsTheGrowStep) {
  CItemArray<int*> arr;
  EXPECT_EQ(arr.GetSize(), 0);
  EXPECT_EQ(arr.GetCapacity(), 10);
  for (int i = 0; i < 10; ++i) arr.Add(a);
  EXPECT_EQ(arr.GetCapacity(), 10);
  arr.Add(b);
  EXPECT_EQ(arr.GetCapacity(), 20);
  EXPECT_EQ(arr.GetAt(10), b);
  arr.SetGrowBy(0);
  EXPECT_EQ(arr.GetGrowBy(), 10);
  // Capacity is still 20, so the step becomes 55 - 20 = 35 and the next growth lands on 55.
  arr.Reserve(55);
  EXPECT_EQ(arr.GetGrowBy(), 35);
  for (int i = 0; i < 10; ++i) arr.Add(c);
  EXPECT_EQ(arr.GetCapacity(), 55);
  EXPECT_EQ(arr.Grow(-50), 0);  // below the count
  // 55 - 34 = 21 equals the count, which is still allowed.
  EXPECT_EQ(arr.Grow(-34), 1);
  EXPECT_EQ(arr.GetCapacity(), 21);
}

TEST(ItemArrayTest, IndexEdges) {
  CItemArray<int*> arr;
  // SetAt returns the item it replaced, so null does not tell success from refusal here; the size
  // does. Index 10 equals the capacity and is refused, while 9 stretches the size to 10 with null
  // in between.
  EXPECT_EQ(arr.SetAt(10, a), nullptr);
  EXPECT_EQ(arr.SetAt(15, a), nullptr);
  EXPECT_EQ(arr.GetSize(), 0);
  EXPECT_EQ(arr.SetAt(9, a), nullptr);
  EXPECT_EQ(arr.GetSize(), 10);
  EXPECT_EQ(arr.SetAt(9, b), a);
  EXPECT_EQ(arr.GetAt(-1), nullptr);
  EXPECT_EQ(arr.GetAt(10), nullptr);
  EXPECT_EQ(arr.GetAt(3), nullptr);

  CItemArray<int*> small;
  small.Add(a);
  EXPECT_EQ(small.GetAt(1), nullptr);  // at the count, within the capacity
  // An index equal to the count appends, but 2 is beyond a count of 1.
  EXPECT_EQ(small.InsertAt(2, b), 0);
  EXPECT_EQ(small.GetSize(), 1);
  EXPECT_EQ(small.InsertAt(0, b), 1);
  EXPECT_EQ(small.InsertAt(2, c), 1);
  EXPECT_EQ(small.GetAt(0), b);
  EXPECT_EQ(small.GetAt(1), a);
  EXPECT_EQ(small.Find(c), 2);
  EXPECT_EQ(small.Find(nullptr), -1);
  EXPECT_EQ(small.RemoveAt(2), c);
  EXPECT_EQ(small.RemoveAt(2), nullptr);
  EXPECT_EQ(small.GetAt(2), nullptr);
  EXPECT_EQ(small.GetCapacity(), 10);
}

TEST(ItemArrayTest, CompactGivesSlackBackInGrowSteps) {
  CItemArray<int*> arr;
  arr.Grow(15);  // capacity 25
  arr.Add(a);
  arr.Add(nullptr);
  arr.Add(b);
  arr.Add(nullptr);
  // With the nulls gone 23 slots are free; two whole steps of 10 are given back, from 25 to 5.
  arr.Compact();
  EXPECT_EQ(arr.GetSize(), 2);
  EXPECT_EQ(arr.GetCapacity(), 5);
  EXPECT_EQ(arr.GetAt(0), a);
  EXPECT_EQ(arr.GetAt(1), b);

  CItemArray<int*> empty;
  empty.Grow(30);
  empty.SetAt(3, nullptr);
  // Four steps would take the 40 slots to none; the last step is kept.
  empty.Compact();
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(empty.GetCapacity(), 10);
}

TEST(ItemArrayTest, IdSlotsKeepZero) {
  CItemArray<int32_t> ids;
  ids.Add(0);
  ids.Add(7);
  ids.Add(0);
  EXPECT_EQ(ids.Find(0), 0);
  ids.Compact();
  EXPECT_EQ(ids.GetSize(), 3);
}

TEST(ItemArrayTest, CopySharesItemsAndClearKeepsCapacity) {
  CItemArray<CObj*> arr;
  arr.SetGrowBy(7);
  CBox* box = new CBox(Rect{0, 0, 1, 1});
  arr.Add(box);
  std::unique_ptr<CItemArray<CObj*>> copy(arr.Clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetGrowBy(), 7);
  EXPECT_EQ(copy->GetCapacity(), 10);
  copy->GetAt(0)->SetLayer(9);
  EXPECT_EQ(arr.GetAt(0)->GetLayer(), 9);
  EXPECT_EQ(arr.Copy(nullptr), 0);
  // Both arrays hold the same box, so just one of them may delete it.
  copy->Clear();
  arr.Clear(true);  // deletes through the virtual destructor (checked under the sanitizers)
  EXPECT_EQ(arr.GetSize(), 0);
  EXPECT_EQ(arr.GetCapacity(), 10);
  // Where Clear kept the 10 slots, RemoveAll falls back to one grow step, here 7.
  EXPECT_EQ(arr.RemoveAll(), 0);
  EXPECT_EQ(arr.GetCapacity(), 7);
}

TEST(ItemArrayTest, RemoveLast) {
  CItemArray<int*> arr;
  arr.RemoveLast();
  arr.SetGrowBy(4);
  for (int i = 0; i < 6; ++i) arr.Add(a);
  arr.RemoveLast();
  EXPECT_EQ(arr.GetSize(), 5);
  EXPECT_EQ(arr.GetCapacity(), 10);
  CItemArray<int*> one;
  one.Grow(20);
  one.Add(b);
  // With its one item gone, the array drops from 30 slots to 10.
  one.RemoveLast();
  EXPECT_EQ(one.GetSize(), 0);
  EXPECT_EQ(one.GetCapacity(), 10);
}

TEST(ItemArrayTest, ObjectTableStoresOnlyInRange) {
  CObjectTable<int*> t(3);
  t.SetAt(2, a);
  t.SetAt(3, b);
  t.SetAt(-1, b);
  EXPECT_EQ(t.GetAt(2), a);
  EXPECT_EQ(t.GetAt(3), nullptr);
  EXPECT_EQ(t.GetAt(0), nullptr);
}

}  // namespace
