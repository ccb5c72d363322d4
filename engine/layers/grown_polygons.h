#pragma once
// Growth of a layer's merged polygons one by one, merged only where grown polygons can meet.
//
// Each merged polygon grows on its own (a Minkowski sum distributes over a union), and two grown
// polygons can touch only where their boxes meet. A grown polygon whose box meets no other grown
// polygon's box is already a merged polygon of the result: a rectangle as it is, a union of rectangles
// as its boundary stretches. Only the rest is swept, and the apart polygons join the sweep's result as
// it is written out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/layers/edge_record.h"
#include "platform/base/large_memory.h"
#include "platform/base/threads.h"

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

// For every one of the `count` boxes but those marked in `skip` (may be null; they answer 0), whether it
// shares a point with one of the `set_count` boxes of `set`, which are filed on a grid. When the set's
// boxes are too large or too crowded for the grid, every box that meets their extent counts as meeting.
std::vector<char> BoxesMeetingAnyOf(const GrownBox* boxes, size_t count, const GrownBox* set, size_t set_count,
                                    const std::vector<char>* skip = nullptr);

// The boxes of a set filed on a grid once, then asked one box at a time whether it shares a point with
// one of them (BoxesMeetingAnyOf's answers). When the set's boxes are too large or too crowded for the
// grid, every box that meets their extent counts as meeting. The set's boxes must outlive it.
class CBoxSetIndex {
 public:
  CBoxSetIndex(const GrownBox* set, size_t count);
  ~CBoxSetIndex();
  CBoxSetIndex(const CBoxSetIndex&) = delete;
  CBoxSetIndex& operator=(const CBoxSetIndex&) = delete;
  bool Meets(const GrownBox& box) const;

 private:
  struct Grid;
  const GrownBox* set_;
  size_t count_;
  GrownBox extent_{};
  Grid* grid_ = nullptr;  // null: tested against the extent alone
};

// A box of whole 32-bit coordinates (left, bottom, right, top), as a layer's plain pieces give them.
struct WholeBox {
  int32_t left, bottom, right, top;
};

// The least whole box around `b` within the 32-bit range, where every plain piece lies: it meets every
// whole box `b` meets. A box turned inside out, or not a number, is taken as the whole range, which
// meets everything: meetings found on such boxes only err towards meeting.
WholeBox WholeBoxAround(const GrownBox& b);

// BoxesMeetingOthers (without the order) and BoxesMeetingAnyOf for whole boxes: half the bytes to read,
// and cells whose sides are powers of two, so that a coordinate's cell is a shift. The answers are
// exact wherever the grid takes the boxes; boxes too large or too crowded for it are handed to the
// GrownBox forms, which answer as they say. Tens of thousands of boxes are compared on a few threads.
std::vector<char> WholeBoxesMeetingOthers(const WholeBox* boxes, size_t count);
// The same where the caller knows the boxes' extent and the sum of their longer sides, and that no box
// is turned inside out (a pass over the boxes fewer).
std::vector<char> WholeBoxesMeetingOthers(const WholeBox* boxes, size_t count, const WholeBox& extent, int64_t sides);
std::vector<char> WholeBoxesMeetingAnyOf(const WholeBox* boxes, size_t count, const WholeBox* set, size_t set_count,
                                         const std::vector<char>* skip = nullptr);

// Whole boxes of a set filed on a grid once, then asked how many of them a box shares a point with, or
// which. Nothing is answered (Filed false) when the set is empty or its boxes are turned inside out,
// too large or too crowded for the grid. The set's boxes must outlive it.
class CWholeBoxSetIndex {
 public:
  CWholeBoxSetIndex(const WholeBox* set, size_t count);
  ~CWholeBoxSetIndex();
  CWholeBoxSetIndex(const CWholeBoxSetIndex&) = delete;
  CWholeBoxSetIndex& operator=(const CWholeBoxSetIndex&) = delete;
  bool Filed() const { return grid_ != nullptr; }
  // For every one of the `count` boxes but those marked in `skip` (may be null; they answer 0), how
  // many set boxes it shares a point with, up to `most` (more answer `most`); a few threads share them.
  std::vector<uint8_t> Counts(const WholeBox* boxes, size_t count, uint8_t most,
                              const std::vector<char>* skip = nullptr) const;
  // Marks (`marks`, one a set box) every set box that shares a point with `box`.
  void MarkMet(const WholeBox& box, std::vector<char>* marks) const;

 private:
  struct Grid;
  // Calls met(k) once for every set box k that shares a point with `b`, until it returns false.
  template <typename Met>
  void Visit(const WholeBox& b, Met&& met) const;
  const WholeBox* set_;
  size_t count_;
  WholeBox extent_{};
  Grid* grid_ = nullptr;
};

// BoxesMeetingOthers for the boxes as they are (`meets`) and for every box widened by `d` on every
// side (`widened`), in one pass.
void BoxesMeetingOthersWidened(const GrownBox* boxes, size_t count, double d, std::vector<char>* meets,
                               std::vector<char>* widened);

class CGrownPolygons {
 public:
  CGrownPolygons() = default;
  ~CGrownPolygons();
  CGrownPolygons(const CGrownPolygons&) = delete;
  CGrownPolygons& operator=(const CGrownPolygons&) = delete;
  // Forgets every box and polygon, as a new holder.
  void Clear();
  // Room for about `count` polygons.
  void Reserve(size_t count);
  // From now on (before the first box) each rectangle and polygon comes with whether its box meets
  // another grown polygon's box, as the caller found it (erring only towards meeting): the meeting test
  // is then not run again.
  void KnowMeetings() { known_ = true; }
  // A grown polygon that is the rectangle `box`; held until the end. `meets`: see KnowMeetings.
  void AddRectangle(const GrownBox& box, bool meets = true);
  // A grown rectangle known to meet no other grown polygon, each one after the last by left end, then
  // bottom (the order a layer's apart rectangles come in); held apart from the boxes above until the
  // end, where it is written as it is.
  void AddApartRectangle(const GrownBox& box) { apart_rectangles_.push_back(box); }
  void ReserveApartRectangles(size_t count) { apart_rectangles_.reserve(count); }
  // The box around a grown polygon whose edges went to the merge queue.
  void AddMerged(const GrownBox& box);
  // A grown polygon as `count` rectangles (left, bottom, right, top each) that overlap or share sides
  // and together make it, `box` around them; held until the end. One whose box meets no other box is
  // written as the merge would leave it alone (its maximal boundary stretches), unless it has a hole or
  // touches itself at a point; the rest go to the merge.
  void AddRectangles(const GrownBox& box, const double* rects, size_t count, bool meets = true);
  // Sends the held rectangles and polygons that meet another box (and the apart polygons that cannot
  // be written alone) to `merge`, as bottom and top records. False after a failed append. What only
  // the writing reads is put in order on a thread of its own meanwhile: from here until WriteWith,
  // nothing but AnyApart is asked.
  bool SendMeetingTo(CEdgeBufDiskQ* merge);
  // The apart rectangles and polygons with the ended, ordered `swept` (may be null), into `out` in the
  // geometric order. Forgets every box.
  bool WriteWith(CEdgeBufDiskQ* swept, CEdgeFileWriter* out);
  // Whether any held rectangle or polygon is apart (after SendMeetingTo).
  bool AnyApart() const { return apart_ > 0 || held_apart_ > 0 || !apart_rectangles_.empty(); }

 private:
  // Millions of boxes, filled once by the operation that holds them.
  platform::PlainVector<GrownBox> boxes_;
  platform::PlainVector<char> rectangle_;  // per box: 1 a rectangle, 2 a held polygon, 0 merged
  // The held polygons' rectangles, and per held polygon its box's index and its first rectangle.
  platform::PlainVector<double> held_rects_;
  struct Held {
    uint32_t box;
    uint32_t first;
  };
  platform::PlainVector<Held> held_;
  platform::PlainVector<EdgeRecord> apart_records_;  // the apart polygons' edges, in the layer order
  platform::PlainVector<GrownBox> apart_rectangles_;  // AddApartRectangle's, by left end
  std::vector<char> meets_;
  std::vector<uint32_t> by_left_;
  // The boxes by left end and the apart polygons' records in the file order, for the writing.
  void OrderForWriting();
  void FinishOrdering();
  // Frees the tables of the polygons taken since the last hand-over, and forgets what was known of them.
  void DropTables();

  size_t apart_ = 0;
  size_t held_apart_ = 0;  // the apart polygons' records, counted before they are put in order
  bool known_ = false;
  std::unique_ptr<platform::CBackgroundJob> ordering_;
  bool ordering_failed_ = false;
};

}  // namespace engine
