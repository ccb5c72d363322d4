#pragma once
// Sorts of the engine's fixed-size record arrays. Every order is a strict "less" on its keys and the sorts
// are stable, so records equal in every key keep their order; no sort holds shared state.

#include <cstddef>
#include <cstdint>

#include "engine/layers/edit_texts.h"

namespace engine {

struct NodeRecord {  // a pair of nodes
  int32_t first;
  int32_t second;
  int32_t value;
};
static_assert(sizeof(NodeRecord) == 12, "node records are 12 bytes");

struct NetRecord {  // a record of a layer's ".NET" work file
  int32_t first;
  int32_t second;
  int32_t third;
  int32_t values[5];
};
static_assert(sizeof(NetRecord) == 32, "net records are 32 bytes");

struct PlacementHistoryRecord {  // first corner of the placed cell's box in the top cell, then the rest
  int32_t x;
  int32_t y;
  uint8_t rest[120];
};
static_assert(sizeof(PlacementHistoryRecord) == 128, "placement history records are 128 bytes");

struct InstanceRecord {  // one placement of a hierarchical cell in a cell's instance table ("9INST")
  int32_t child_id;
  char child_name[256];  // zero-terminated
  int32_t columns;       // 0 for a single instance
  int32_t rows;
  int32_t column_step;
  int32_t row_step;
  int32_t box[4];  // x1 y1 x2 y2 in the cell's coordinates (an array's extent)
  int32_t padding;
  uint8_t placement[112];  // the placement composed from the cell down to the child
};
static_assert(sizeof(InstanceRecord) == 408 && offsetof(InstanceRecord, box) == 276 &&
                  offsetof(InstanceRecord, placement) == 296,
              "instance tables hold 408-byte records");

// Key 1: first, then second; any other key: second, then first.
bool SortNodeRecords(NodeRecord* array, int64_t n, int key);
// Key 1: x, y, node, name; key 2: node, name; key 4: name, node. Another key logs
// "<< Debug >> IsLargerText" once and leaves the array as it is.
bool SortTextRecords(TextRecord* array, int64_t n, int key);
bool SortNetRecordsBySecondKey(NetRecord* array, int64_t n);  // second, then third
bool SortNetRecordsByFirstKey(NetRecord* array, int64_t n);   // first
// Child id (a cell's instances together), then x1^2 + y1^2 of the box (exact), then x1.
bool SortInstanceRecords(InstanceRecord* array, int64_t n);
// x^2 + y^2 of the first corner (exact), then x.
bool SortPlacementRecords(PlacementHistoryRecord* array, int64_t n);

// Virtual wiring: whether labels tie node a and node b (false when either is -1).
bool AreNodesJoined(const TextRecord* labels, int64_t n, int32_t a, int32_t b);
// The node merge table the soft-check output step loads (empty before it).
void SetSoftCheckNodeTable(const TextRecord* labels, int64_t n);
bool AreSoftCheckNodesJoined(int32_t a, int32_t b);

}  // namespace engine
