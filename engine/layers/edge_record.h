#pragma once
// The one edge record every engine file and queue exchanges: 56 bytes, identical in memory and on disk
// (little-endian, doubles in IEEE-754 binary64). Coordinates are database units held in doubles.

#include <cstddef>
#include <cstdint>

namespace engine {

struct EdgeRecord {
  uint8_t dir;        // 1: traversed from the first end to the second; 2: the reverse
  uint8_t spare;      // always 0
  uint16_t flags;     // marks of the operation that wrote the queue; 0 when unset
  uint8_t reserved[4];
  double x1, y1;      // first end
  double x2, y2;      // second end
  int32_t tag;        // first identifier (net or node number, type mark, id override)
  int32_t polygon;    // number of the polygon the edge belongs to, 0 when not numbered
  int32_t aux;        // operation-defined
  int32_t seq;        // index in the queue's sorted order where a writer numbers them
};

static_assert(sizeof(EdgeRecord) == 56, "edge files are 56-byte record images");
static_assert(offsetof(EdgeRecord, flags) == 2 && offsetof(EdgeRecord, x1) == 8 &&
                  offsetof(EdgeRecord, y2) == 32 && offsetof(EdgeRecord, tag) == 40 &&
                  offsetof(EdgeRecord, seq) == 52,
              "edge record fields sit at their file offsets");

// The double that marks the absence of a further event for queues, heaps and sweep limits.
inline constexpr double kNoFurtherEvent = 2147483646.0;

}  // namespace engine
