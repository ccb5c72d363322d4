/*
 * Appends and removes at the end, reserving explicitly so growth follows its own step.
 */
#include "geometry/id_array.h"

#include <algorithm>

void IdArray::Add(int32_t value) {
  if (values_.size() == values_.capacity()) {
    // A full array of 80 asks for 10 more; 8 asks for 4.
    int step = std::max(4, std::min(1024, GetSize() / 8));
    values_.reserve(values_.size() + static_cast<size_t>(step));
  }
  values_.push_back(value);
}

void IdArray::RemoveLast() {
  if (values_.empty()) return;
  if (values_.size() == 1) {
    RemoveAll();
    return;
  }
  values_.pop_back();
}
