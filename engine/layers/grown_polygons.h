#pragma once
// Growth of a layer's merged polygons one by one, merged only where grown polygons can meet.
//
// Each merged polygon grows on its own (a Minkowski sum distributes over a union), and two grown
// polygons can touch only where their boxes meet. A grown polygon that is a rectangle whose box meets no
// other grown polygon's box is already a merged polygon of the result; only the rest is swept, and the
// apart rectangles join the sweep's result as it is written out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/large_memory.h"

namespace engine {

class CEdgeBufDiskQ;
class CEdgeFileWriter;

struct GrownBox {
  double left, bottom, right, top;
};

// For every box, whether it meets (shares a point with) another box. Boxes that a uniform grid files
// under a few cells each are tested exactly; otherwise a sweep may also report a box as meeting one
// whose x range it shares with a box that has already ended: meeting boxes are merged, so that errs
// only on the cheap side. O(n log n). `by_left` (may be null) receives the boxes' indices by left end,
// then bottom.
std::vector<char> BoxesMeetingOthers(const GrownBox* boxes, size_t count, std::vector<uint32_t>* by_left);
inline std::vector<char> BoxesMeetingOthers(const std::vector<GrownBox>& boxes, std::vector<uint32_t>* by_left) {
  return BoxesMeetingOthers(boxes.data(), boxes.size(), by_left);
}

class CGrownPolygons {
 public:
  // Room for about `count` polygons.
  void Reserve(size_t count);
  // A grown polygon that is the rectangle `box`; held until the end.
  void AddRectangle(const GrownBox& box);
  // The box around a grown polygon whose edges went to the merge queue.
  void AddMerged(const GrownBox& box);
  // Sends the held rectangles that meet another box to `merge`, as bottom and top records. False after
  // a failed append.
  bool SendMeetingTo(CEdgeBufDiskQ* merge);
  // The apart rectangles with the ended, ordered `swept` (may be null), into `out` in the geometric
  // order. Forgets every box.
  bool WriteWith(CEdgeBufDiskQ* swept, CEdgeFileWriter* out);
  // Whether any held rectangle is apart (after SendMeetingTo).
  bool AnyApart() const { return apart_ > 0; }

 private:
  // Millions of boxes: filled a huge page at a time.
  platform::LargeVector<GrownBox> boxes_;
  platform::LargeVector<char> rectangle_;
  std::vector<char> meets_;
  std::vector<uint32_t> by_left_;
  size_t apart_ = 0;
};

}  // namespace engine
