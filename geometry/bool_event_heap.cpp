/*
 * Keeps sweep pieces in an array-backed binary heap, where one comparison drives both the climb on
 * insertion and the descent on removal, so changing the operation code while pieces are queued
 * could break their order.
 */
#include "geometry/bool_event_heap.h"

#include <cstddef>
#include <utility>

int BoolEventHeap::Precedes(const SweepEdge* a, const SweepEdge* b) const {
  if (a->x1 != b->x1) return a->x1 < b->x1;
  if (a->y1 != b->y1) return a->y1 < b->y1;
  if (a->slope != b->slope) return a->slope < b->slope;
  if (code_ == 16 && a->operand != b->operand) return a->operand == 2;
  // A full tie gives 0 both ways, so equal pieces are not swapped.
  if (a->direction == b->direction) return 0;
  if (code_ == 1 || code_ == 2 || code_ == 3 || code_ == 16) return a->direction == 1;
  return a->direction == 2;
}

int BoolEventHeap::Push(SweepEdge* edge) {
  if (edge->x1 == edge->x2) return 1;
  items_.push_back(edge);  // geometric growth
  size_t i = items_.size() - 1;
  while (i > 0) {
    size_t parent = (i - 1) / 2;
    if (!Precedes(items_[i], items_[parent])) break;
    std::swap(items_[i], items_[parent]);
    i = parent;
  }
  return 1;
}

SweepEdge* BoolEventHeap::Pop() {
  if (items_.empty()) return nullptr;
  SweepEdge* first = items_[0];
  // With one item left this is a self-assignment, and the loop then stops at once because n is 0.
  items_[0] = items_.back();
  items_.pop_back();
  size_t n = items_.size(), i = 0;
  for (;;) {
    size_t l = 2 * i + 1, r = l + 1, best = i;
    if (l >= n) break;
    // The earlier child must rise, or it would sit below its later sibling.
    size_t child = (r < n && Precedes(items_[r], items_[l])) ? r : l;
    if (Precedes(items_[child], items_[best])) best = child;
    if (best == i) break;
    std::swap(items_[i], items_[best]);
    i = best;
  }
  return first;
}
