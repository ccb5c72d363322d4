#pragma once
// The growable slot array in which the database keeps every list of objects, cells, ids and children.
// Indexed from 0; slots from the count up to the capacity read as null (T{}); it never destroys its
// items except Clear(true). Index errors are not errors: reads give null, writes store nothing.
//
// The capacity is the array's logical capacity with its fixed grow step (observable: a new array holds
// 10, the 11th Add makes it 20, Compact gives slack back in grow steps). The memory behind it grows
// geometrically on demand, so appending stays amortised O(1) whatever the grow step.
//
// T is a pointer type or an integer type (ids). For pointers, null slots are what Compact drops; an
// integer array has no null value, so Compact only shrinks it and Find finds 0 like any value.

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

template <typename T>
class CItemArray {
  static_assert(std::is_pointer_v<T> || std::is_integral_v<T>, "slots are pointers or integers");

 public:
  CItemArray() = default;
  CItemArray(const CItemArray&) = delete;
  CItemArray& operator=(const CItemArray&) = delete;
  ~CItemArray() = default;

  int GetSize() const { return static_cast<int>(slots_.size()); }
  int GetCapacity() const { return capacity_; }
  int GetGrowBy() const { return grow_by_; }
  // Slots 0..count-1 (the memory may hold more; do not read past the count).
  T* GetData() { return slots_.data(); }
  const T* GetData() const { return slots_.data(); }
  // Takes over `items` as slots 0..size-1; the capacity becomes at least their number.
  void SetData(std::vector<T>&& items) {
    slots_ = std::move(items);
    capacity_ = std::max(capacity_, GetSize());
  }

  // Sets the grow step when n > 0; answers the grow step in force.
  int SetGrowBy(int n) {
    if (n > 0) grow_by_ = n;
    return grow_by_;
  }
  // When the capacity is below n (n != 0), the grow step becomes n - capacity, so the next growth
  // reaches exactly n; the memory for n slots is taken now.
  void Reserve(int n) {
    if (n == 0 || capacity_ >= n) return;
    grow_by_ = n - capacity_;
    try {
      slots_.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
    }
  }
  // Capacity + n slots (n may be negative while the capacity stays at least the count). 0 when the
  // result would be below the count; 1 otherwise.
  int Grow(int n) {
    if (n == 0) return 1;
    int64_t target = static_cast<int64_t>(capacity_) + n;
    if (target < GetSize() || target > INT32_MAX) return 0;
    capacity_ = static_cast<int>(target);
    if (slots_.capacity() > static_cast<size_t>(capacity_) * 2 + 16) slots_.shrink_to_fit();
    return 1;
  }

  // Appends; grows by the grow step when full. 0 on allocation failure, the array unchanged.
  int Add(T item) {
    try {
      slots_.push_back(item);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    if (GetSize() > capacity_) capacity_ += grow_by_;
    return 1;
  }
  // 0 for an index outside 0..count; at the count it appends; else moves the later items up.
  int InsertAt(int index, T item) {
    if (index < 0 || index > GetSize()) return 0;
    try {
      slots_.insert(slots_.begin() + index, item);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    if (GetSize() > capacity_) capacity_ += grow_by_;
    return 1;
  }
  // For 0 <= index < capacity: stores, raising the count to index + 1 when lower, and answers the slot's
  // previous content. Any other index: null, nothing stored.
  T SetAt(int index, T item) {
    if (index < 0 || index >= capacity_) return T{};
    if (index >= GetSize()) {
      try {
        slots_.resize(static_cast<size_t>(index) + 1, T{});
      } catch (const std::bad_alloc&) {
        return T{};
      }
    }
    T previous = slots_[static_cast<size_t>(index)];
    slots_[static_cast<size_t>(index)] = item;
    return previous;
  }
  T GetAt(int index) const {
    return static_cast<unsigned>(index) < slots_.size() ? slots_[static_cast<size_t>(index)] : T{};
  }
  T operator[](int index) const { return GetAt(index); }
  // Removes slot index (0..count-1), moving the later items down; answers the removed item or null.
  T RemoveAt(int index) {
    if (index < 0 || index >= GetSize()) return T{};
    T item = slots_[static_cast<size_t>(index)];
    slots_.erase(slots_.begin() + index);
    return item;
  }
  // First index holding the same value, -1 when none.
  int Find(T item) const {
    auto it = std::find(slots_.begin(), slots_.end(), item);
    return it == slots_.end() ? -1 : static_cast<int>(it - slots_.begin());
  }
  // Drops the null slots (pointer arrays), keeping the order, then gives the slack back: with items the
  // capacity drops by whole grow steps of (capacity - count); empty, it becomes the grow step.
  void Compact() {
    if constexpr (std::is_pointer_v<T>) {
      slots_.erase(std::remove(slots_.begin(), slots_.end(), nullptr), slots_.end());
    }
    int count = GetSize();
    if (count > 0) {
      capacity_ -= grow_by_ * ((capacity_ - count) / grow_by_);
    } else {
      capacity_ = grow_by_;
    }
    if (slots_.capacity() > static_cast<size_t>(capacity_)) slots_.shrink_to_fit();
  }
  // Drops the last slot: nothing when empty; the last of one item frees the memory as RemoveAll does;
  // otherwise the capacity stays.
  void RemoveLast() {
    if (slots_.empty()) return;
    if (slots_.size() == 1) {
      RemoveAll();
      return;
    }
    slots_.pop_back();
  }
  // Hands the slots over without copying them; the array is then as after RemoveAll.
  std::vector<T> TakeData() {
    std::vector<T> items;
    items.swap(slots_);
    capacity_ = grow_by_;
    return items;
  }
  // Frees the memory; count 0, capacity = grow step. Answers 0.
  int RemoveAll() {
    std::vector<T>().swap(slots_);
    capacity_ = grow_by_;
    return 0;
  }
  // Count 0, the capacity stays. With `delete_items` (arrays of objects with a virtual destructor
  // only) every non-null item of 0..count-1 is deleted first. Answers 0.
  int Clear(bool delete_items = false) {
    if constexpr (std::is_pointer_v<T>) {
      using Item = std::remove_cv_t<std::remove_pointer_t<T>>;
      if constexpr (std::is_class_v<Item> && std::has_virtual_destructor_v<Item>) {
        if (delete_items) {
          for (T item : slots_) delete item;
        }
      }
    }
    slots_.clear();
    return 0;
  }
  // Takes the source's grow step, count, capacity and slots (the items are shared). 0 for null or on
  // allocation failure, this array unchanged.
  int Copy(const CItemArray* source) {
    if (!source) return 0;
    try {
      std::vector<T> copy;
      copy.reserve(source->slots_.size());
      copy.assign(source->slots_.begin(), source->slots_.end());
      slots_.swap(copy);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    grow_by_ = source->grow_by_;
    capacity_ = source->capacity_;
    return 1;
  }
  // A new array filled by Copy; null when that fails.
  CItemArray* Clone() const {
    CItemArray* a = new (std::nothrow) CItemArray();
    if (a && !a->Copy(this)) {
      delete a;
      return nullptr;
    }
    return a;
  }

  // Range over slots 0..count-1.
  T* begin() { return slots_.data(); }
  T* end() { return slots_.data() + slots_.size(); }
  const T* begin() const { return slots_.data(); }
  const T* end() const { return slots_.data() + slots_.size(); }

 private:
  int grow_by_ = 10;
  int capacity_ = 10;
  std::vector<T> slots_;
};

class CObj;
using CObjArray = CItemArray<CObj*>;

// A fixed table of n slots filled by index (the swap reader fills it by object id). Indexes outside
// 0..n-1 store nothing and read null. Owns neither its items nor grows.
template <typename T>
class CObjectTable {
 public:
  explicit CObjectTable(int n) : slots_(n > 0 ? static_cast<size_t>(n) : 0, T{}) {}
  int GetSize() const { return static_cast<int>(slots_.size()); }
  void SetAt(int index, T item) {
    if (static_cast<unsigned>(index) < slots_.size()) slots_[static_cast<size_t>(index)] = item;
  }
  T GetAt(int index) const {
    return static_cast<unsigned>(index) < slots_.size() ? slots_[static_cast<size_t>(index)] : T{};
  }

 private:
  std::vector<T> slots_;
};
