#pragma once
// The host side of the hatch drawing table: lends a HatchDraw over a Painter for one plug-in call.
//
// The plug-in's clip is kept here, in software, as a stack of polygon lists intersected with the
// painter's clip box at the time the host was made, each polygon taken under the painter's fill mode of
// that time (as the shape itself is filled); the painter's own clip is never changed, so whatever
// shape the caller clipped to still holds. Lines in a solid one-pixel pen are rasterised here and only the
// pixels inside the plug-in's clip are handed to Painter::PlotPixels; other pens fall back to the
// painter's own clipping. The painter's current position follows the table's.

#include <cstdint>
#include <vector>

#include "platform/base/hatch_draw.h"
#include "platform/base/painter.h"

namespace platform {

class CHatchDrawHost {
 public:
  explicit CHatchDrawHost(Painter& painter);
  // Drops whatever the plug-in left pushed and puts the painter's current position back where it was.
  ~CHatchDrawHost();
  CHatchDrawHost(const CHatchDrawHost&) = delete;
  CHatchDrawHost& operator=(const CHatchDrawHost&) = delete;

  // The table to pass to the plug-in; valid while this host lives.
  HatchDraw* Table() { return &table_; }

  // For the host's own use and tests: the current clip's bounding box (empty when nothing is visible) and
  // whether a pixel is inside the current clip.
  PixRect ClipBox() const;
  bool IsVisible(int32_t x, int32_t y) const;

  // The table's entries, reached through `table_`.
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void Polyline(const HatchPoint* points, int32_t count);
  int32_t SaveState();
  int32_t RestoreState(int32_t depth);
  int32_t ClipPolygon(const HatchPoint* points, int32_t count, int32_t mode);
  PixPoint CurrentPosition() const { return state_.position; }

 private:
  // The visible part of one row: sorted, disjoint [x0, x1) runs.
  using Runs = std::vector<std::pair<int32_t, int32_t>>;
  struct State {
    std::vector<std::vector<PixPoint>> polygons;  // all intersected with `base_`
    bool everything_clipped = false;
    PixRect box;             // bounding box of what is visible
    std::vector<Runs> rows;  // one per row of `box`
    PixPoint position;
  };
  void Rebuild(State& s) const;
  void DrawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

  Painter& painter_;
  PixRect base_;
  FillMode fill_mode_;
  PixPoint entry_position_;
  State state_;
  std::vector<State> saved_;
  HatchDraw table_;
};

}  // namespace platform
