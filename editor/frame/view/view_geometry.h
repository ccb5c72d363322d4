#pragma once
// The arithmetic of a cell view: the visible world area, the scales and the pixel origin, the scroll
// bars, pan limits and history. Qt-free; the widget only shows what these compute. World y grows upward,
// pixel y downward; nearest() rounds half away from zero. Sums and centres run in 64 bits, so an area near
// the world limit neither overflows nor wraps; results come back saturated into int32.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/geo_types.h"

// Panning and zooming keep coordinates within +-1e9 database units.
inline constexpr int64_t kWorldLimit = 1'000'000'000;
// The shortest side of a view area.
inline constexpr int64_t kMinViewSide = 100;
// The range of both scroll bars.
inline constexpr int kScrollRange = 32767;

// The scales and origin that go with one view area.
struct ViewMapping {
  Rect area{0, 0, 0, 0};
  double units_per_pixel = 0;
  double pixels_per_unit = 0;
  int64_t origin_x = 0;  // nearest(left * ppu)
  int64_t origin_y = 0;  // nearest(top * ppu)

  // World to client pixel, saturated to int32.
  int32_t ToPixelX(int32_t x) const;
  int32_t ToPixelY(int32_t y) const;
  // Client pixel to world: left + nearest(px * upp), top - nearest(py * upp).
  Point ToWorld(int32_t px, int32_t py) const;
};

// The origin of an area at a scale.
void ComputeOrigin(ViewMapping* m);

// Widens `requested` in place to at least kMinViewSide per side about its centre, then fits it centred
// into a client of width x height pixels keeping the client's aspect (0 sizes count as 1).
ViewMapping FitAreaToClient(Rect* requested, int32_t client_width, int32_t client_height);

// The same centre, each side times `factor`, corners ordered, saturated into int32.
Rect ScaleRectAboutCenter(const Rect& r, double factor);
// Coordinates beyond the world limit cut to +-(limit - 1); exactly +-limit stays.
Rect ClampToWorldLimit(const Rect& r);

// A cell without objects: all zeros, or the empty box of a cell that never grew one.
bool IsEmptyCellBox(const Rect& box);
// The box a cell is fitted to: an empty box (all 0) gives +-10000; a box without width or height is
// widened by 10000 on both sides of that direction.
Rect FitBoxOfCell(const Rect& box);
// The scroll bars span the cell box scaled by 1.1, or (0, 0, 1000, 1000) for a cell that never held an
// object.
Rect ScrollExtentOfCell(const Rect& box, bool ever_had_objects);

struct ScrollBarState {
  int h_page = 0, h_pos = 0;
  int v_page = 0, v_pos = 0;
  bool operator==(const ScrollBarState&) const = default;
};
// Pages and positions on 0..32767 of the visible area within the extent (vertical measured from the top).
ScrollBarState ComputeScrollBars(const Rect& extent, const Rect& area);
// The signed world distance a thumb at `position` pans by: 1.1 times the way from the area's left (top)
// edge to the thumb's place in the extent.
int64_t ThumbToPanX(const Rect& extent, const Rect& scroll_area, int position);
int64_t ThumbToPanY(const Rect& extent, const Rect& scroll_area, int position);

// A pan by (x, y) pixels (positive x: the picture right, the area left; positive y: the picture down,
// the area up) limited so that the area ends on the world limit: each axis on its own, a diagonal pan
// too.
void LimitPan(const Rect& area, double units_per_pixel, int64_t* x, int64_t* y);
// The area after a pan by (x, y) pixels.
Rect PannedArea(const Rect& area, double units_per_pixel, int64_t x, int64_t y);

// The area after the client changed size, keeping the scale: the centre stays when `keep_centre` (the
// frame was maximised or restored from maximised), else the top-left corner. An old client without width
// takes the new size from the scale.
Rect AreaForNewClientSize(const Rect& old_area, int32_t old_width, int32_t old_height, int32_t width,
                          int32_t height, double units_per_pixel, bool keep_centre);

// The phase (-15..15) of a 16-pixel brush origin moved by `delta` pixels, keeping the sign of the sum.
int32_t BrushPhase(int32_t phase, int64_t delta);

// The view-area history: 100 areas behind the cursor plus the one shown when the user first steps back.
// A fixed ring: pushing never allocates.
class ViewHistory {
 public:
  static constexpr int kSlots = 101;
  // Returns 1 (storage cannot fail).
  int Push(const Rect& area);
  // The area one step back; `current` is kept for stepping forward again when no step back was taken
  // since the last push.
  std::optional<Rect> Back(const Rect& current);
  std::optional<Rect> Forward();
  bool CanBack() const { return cursor_ != oldest_; }
  bool CanForward() const { return cursor_ != newest_; }
  int Count() const { return count_; }

 private:
  static int Next(int i) { return (i + 1) % kSlots; }
  static int Prev(int i) { return (i + kSlots - 1) % kSlots; }
  std::array<Rect, kSlots> slots_{};
  int cursor_ = 0;
  int oldest_ = 0;
  int newest_ = 0;
  int count_ = 0;
};

// The marked areas of one window, normalised, no two equal.
class ScopeMarkerList {
 public:
  // 0 when an equal rectangle is stored already.
  int AddUnique(const Rect& area);
  int Remove(const Rect& area);
  // The marker after (before) the first (last) equal one; the last (first) itself at the end; the first
  // (last) when none is equal; none for an empty list.
  std::optional<Rect> After(const Rect& area) const;
  std::optional<Rect> Before(const Rect& area) const;
  int Count() const { return int(areas_.size()); }

 private:
  std::vector<Rect> areas_;
};
