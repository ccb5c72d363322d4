#pragma once
// The centre line being entered by the path tool: its vertices, the take-back history, the current run
// of Ctrl vertices (the control points of a smooth curve) and the per-vertex Ctrl markers. A run of
// three or more control points replaces its vertices by the thinned samples of the interpolating
// curve. Free of the view; the tool draws and issues from it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/tools/snap_geometry.h"
#include "geometry/geo_types.h"

class CPathEntry {
 public:
  bool IsStarted() const { return !vertices_.empty(); }
  const std::vector<Point>& Vertices() const { return vertices_; }
  size_t HistorySize() const { return history_.size(); }
  size_t ControlCount() const { return cx_.size(); }
  // The width the thinning of curve samples scales with (database units).
  void SetWidth(int32_t width) { width_ = width; }
  int32_t Width() const { return width_; }

  // The first vertex, with Ctrl the first control point of a run; forgets everything before.
  void Start(const Point& p, bool ctrl);
  // A later press that adds `added` (the result of ConstrainNext from the last vertex). False when the
  // press adds nothing new: no vertex, or one equal to the last vertex.
  bool Press(const PointPair& added, bool ctrl);
  // Takes the last press back (a Ctrl leg of two control points counts as two presses); false when there
  // is nothing to take back. The first vertex never goes.
  bool TakeBack();
  void Reset();

  // The centre line the next press would give with `pending` added: the vertices, then the pending ones;
  // in curve mode (`ctrl`, or the flag a take-back leaves) the run and the pending vertices as one curve.
  // Clears that flag.
  std::vector<Point> PreviewCentreLine(const PointPair& pending, bool ctrl);

  // The least distance a kept curve sample has from the one before it: width x 0.01 + 1, truncated.
  static int32_t ThinningThreshold(int32_t width);

 private:
  // The index of the vertex where the current run starts.
  size_t RunStart() const;
  // Writes the curve through the control points over the run; trailing vertices repeat the last one.
  void MergeCurve();
  // The thinned samples of the curve through (xs, ys), written after `line` (the run's predecessor is its
  // last point).
  void AppendCurve(const std::vector<double>& xs, const std::vector<double>& ys, std::vector<Point>* line) const;

  std::vector<Point> vertices_;
  std::vector<size_t> history_;  // the vertex count before each press (and before a run's second leg point)
  std::vector<double> cx_, cy_;  // control points of the current run
  std::vector<Point> markers_;   // per vertex: itself when placed with Ctrl, else kNoMarker
  bool curve_preview_ = false;
  int32_t width_ = 1000;
};
