/*
 * Orders arrays of fixed-size records in place and answers whether two nodes are tied by a label
 * table. The sorts share one stable template and differ only in their comparison, and their result
 * tells whether an array was given. The soft-check query reads a table kept in the current run, so
 * the table has to be set before the query can find a tie.
 */
#include "engine/layers/record_sorts.h"

#include <algorithm>
#include <cstring>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"

namespace engine {
namespace {

int CompareNames(const TextRecord& a, const TextRecord& b) { return std::strncmp(a.name, b.name, sizeof a.name); }

// A null array is the one failure; a count of 1 or less, negative included, succeeds without
// touching the array.
template <class T, class Less>
bool StableSort(T* array, int64_t n, Less less) {
  if (!array) return false;
  if (n > 1) std::stable_sort(array, array + n, less);
  return true;
}

// Each factor is widened before multiplying: 50000 * 50000 is 2500000000, already past 32 bits.
int64_t SquaredDistance(int32_t x, int32_t y) { return int64_t(x) * x + int64_t(y) * y; }

}  // namespace

bool SortNodeRecords(NodeRecord* array, int64_t n, int key) {
  if (key == 1)
    return StableSort(array, n, [](const NodeRecord& a, const NodeRecord& b) {
      return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
  return StableSort(array, n, [](const NodeRecord& a, const NodeRecord& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
}

bool SortTextRecords(TextRecord* array, int64_t n, int key) {
  if (!array) return false;
  // Returns before the key is looked at, so an unknown key logs nothing for such short arrays.
  if (n < 2) return true;
  switch (key) {
    case 1:
      return StableSort(array, n, [](const TextRecord& a, const TextRecord& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        if (a.node != b.node) return a.node < b.node;
        return CompareNames(a, b) < 0;
      });
    case 2:
      return StableSort(array, n, [](const TextRecord& a, const TextRecord& b) {
        return a.node != b.node ? a.node < b.node : CompareNames(a, b) < 0;
      });
    case 4:
      return StableSort(array, n, [](const TextRecord& a, const TextRecord& b) {
        const int c = CompareNames(a, b);
        return c != 0 ? c < 0 : a.node < b.node;
      });
    default:
      LogRunMessage("<< Debug >> IsLargerText");
      return true;
  }
}

bool SortNetRecordsBySecondKey(NetRecord* array, int64_t n) {
  return StableSort(array, n, [](const NetRecord& a, const NetRecord& b) {
    return a.second != b.second ? a.second < b.second : a.third < b.third;
  });
}

bool SortNetRecordsByFirstKey(NetRecord* array, int64_t n) {
  // Ties keep their order, so sorting by second key beforehand leaves each group of equal first
  // ordered by second, then third.
  return StableSort(array, n, [](const NetRecord& a, const NetRecord& b) { return a.first < b.first; });
}

bool SortInstanceRecords(InstanceRecord* array, int64_t n) {
  return StableSort(array, n, [](const InstanceRecord& a, const InstanceRecord& b) {
    if (a.child_id != b.child_id) return a.child_id < b.child_id;
    const int64_t da = SquaredDistance(a.box[0], a.box[1]), db = SquaredDistance(b.box[0], b.box[1]);
    // Corners (3, 4) and (5, 0) both give 25, so x puts the first ahead; (3, 4) and (3, -4) tie
    // fully and stay as they came.
    return da != db ? da < db : a.box[0] < b.box[0];
  });
}

bool SortPlacementRecords(PlacementHistoryRecord* array, int64_t n) {
  return StableSort(array, n, [](const PlacementHistoryRecord& a, const PlacementHistoryRecord& b) {
    const int64_t da = SquaredDistance(a.x, a.y), db = SquaredDistance(b.x, b.y);
    return da != db ? da < db : a.x < b.x;
  });
}

bool AreNodesJoined(const TextRecord* labels, int64_t n, int32_t a, int32_t b) {
  if (a == -1 || b == -1) return false;
  // Until a label matches, each node stands for itself.
  int32_t d = a, c = b;
  for (int64_t i = 0; labels && i < n; ++i) {
    if (labels[i].node == a) d = labels[i].second_node;
    if (labels[i].node == b) c = labels[i].second_node;
    // Tested after every label, so a later label for the same node cannot undo a match. Labels 5
    // to 9 and 7 to 9 join 5 and 7; links are followed one step only, not along chains.
    if (d == c || a == c || b == d) return true;
  }
  return false;
}

void SetSoftCheckNodeTable(const TextRecord* labels, int64_t n) {
  CRunContext& run = CurrentRun();
  // Only the pointer is kept, so the labels must outlive the queries.
  run.soft_check_labels = labels;
  run.soft_check_label_count = labels ? n : 0;
}

bool AreSoftCheckNodesJoined(int32_t a, int32_t b) { 
  const CRunContext& run = CurrentRun();
  return AreNodesJoined(run.soft_check_labels, run.soft_check_label_count, a, b);
 }

}  // namespace engine
