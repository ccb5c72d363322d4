#pragma once
// CMovedShapeMemo: the results of a geometry step over shapes that are one shape moved. A build step
// whose result does not depend on where its input lies (the polygon sizer's offsets, the engine's
// clean-up of a simple outline) runs once per shape; every later input of that shape takes the first
// result moved by whole units. Nothing is shared across an axis: an input whose box, grown by the reach,
// meets one builds its own results, and so does an input whose moved results would meet one (a result
// may reach farther than the caller's reach says, at a sharp corner). So every coordinate of a shared
// result keeps the sign, and with it the rounding, of the run it was taken from.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "editor/database/obj.h"
#include "geometry/geo_types.h"

class CMovedShapeMemo {
 public:
  // Builds the results of one input into `out` (new objects the memo or the caller then owns).
  using Build = std::function<void(std::vector<CObj*>* out)>;

  // `reach`: how far the results can lie outside the input's box.
  explicit CMovedShapeMemo(int64_t reach) : reach_(reach) {}

  // Appends the results of an input to `out`. `shape` tells the input's form apart from every other
  // form independently of its place (a rectangle's width and height, a polygon's vertices relative to
  // `anchor`); `anchor` is the point that moves with the input; `box` its extent. Shared results are
  // clones moved by the anchors' difference, with id -1.
  void Results(std::vector<int64_t> shape, const Point& anchor, const Rect& box, const Build& build,
               std::vector<CObj*>* out) {
    const int64_t l = int64_t(box.left) - reach_, r = int64_t(box.right) + reach_;
    const int64_t b = int64_t(box.bottom) - reach_, t = int64_t(box.top) + reach_;
    if (!((l > 0 || r < 0) && (b > 0 || t < 0))) {
      build(out);
      return;
    }
    const bool right = l > 0, above = b > 0;
    shape.push_back(right);
    shape.push_back(above);
    auto it = memo_.find(shape);
    if (it == memo_.end()) {
      // A shape that builds nothing is not kept: its build may have something to say each time.
      std::vector<CObj*> made;
      build(&made);
      if (made.empty()) return;
      Entry e{anchor, kEmptyBox, {}};
      for (CObj* o : made) {
        const Rect& at = o->GetBox();
        e.extent = {std::min(e.extent.left, at.left), std::min(e.extent.bottom, at.bottom),
                    std::max(e.extent.right, at.right), std::max(e.extent.top, at.top)};
      }
      if (!InQuadrant(e.extent, 0, 0, right, above)) {
        out->insert(out->end(), made.begin(), made.end());
        return;
      }
      for (CObj* o : made) e.results.emplace_back(o);
      it = memo_.emplace(std::move(shape), std::move(e)).first;
    }
    const int32_t dx = anchor.x - it->second.anchor.x, dy = anchor.y - it->second.anchor.y;
    if (!InQuadrant(it->second.extent, dx, dy, right, above)) {
      build(out);
      return;
    }
    for (const std::unique_ptr<CObj>& result : it->second.results) {
      CObj* copy = result->Clone();
      if (!copy) continue;
      copy->Move(dx, dy);
      copy->SetId(-1);
      out->push_back(copy);
    }
  }

 private:
  struct Entry {
    Point anchor;
    Rect extent;  // of the results
    std::vector<std::unique_ptr<CObj>> results;
  };
  // Whether the box moved by (dx, dy) lies off both axes on the given sides.
  static bool InQuadrant(const Rect& box, int64_t dx, int64_t dy, bool right, bool above) {
    const bool x = right ? int64_t(box.left) + dx > 0 : int64_t(box.right) + dx < 0;
    const bool y = above ? int64_t(box.bottom) + dy > 0 : int64_t(box.top) + dy < 0;
    return x && y;
  }
  int64_t reach_;
  std::map<std::vector<int64_t>, Entry> memo_;
};
