#pragma once
// A growable array of 32-bit values (edit-in-place id paths, scratch id lists). Growth adds
// max(4, min(1024, count / 8)) slots when full.

#include <cstddef>
#include <cstdint>
#include <vector>

class IdArray {
 public:
  IdArray() = default;
  virtual ~IdArray() = default;

  void Add(int32_t value);
  void Copy(const IdArray& other) { values_ = other.values_; }
  void RemoveAll() { std::vector<int32_t>().swap(values_); }
  // Nothing when empty; the last of one item frees the storage; else the capacity stays.
  void RemoveLast();
  bool Equals(const IdArray& other) const { return values_ == other.values_; }

  int GetSize() const { return static_cast<int>(values_.size()); }
  int32_t GetAt(int i) const { return (i >= 0 && i < GetSize()) ? values_[static_cast<size_t>(i)] : 0; }
  int GetCapacity() const { return static_cast<int>(values_.capacity()); }
  const int32_t* Data() const { return values_.data(); }

 private:
  std::vector<int32_t> values_;
};

// Same count and the same values in order; two empty arrays are equal.
inline bool PointerArraysEqual(const IdArray& a, const IdArray& b) { return a.Equals(b); }
