/*
 * Builds a path's centre line from presses and can undo them one by one. Press records the vertex
 * count in history_ before it adds vertices, and MergeCurve rewrites the current run as curve
 * samples once it has three control points. TakeBack cuts the list to the last recorded count and
 * merges the shortened run again, while PreviewCentreLine does the same curve work on copies.
 * history_ and cx_ must keep step, because RunStart finds the run from their lengths.
 */
#include "editor/tools/path_entry.h"

#include <cmath>
#include <unordered_set>

#include "geometry/curve_points.h"

namespace {

constexpr Point kNoMarker{INT32_MIN, INT32_MIN};

// Each half passes through uint32_t, since a negative y widened directly would fill the x half
// with ones.
uint64_t Key(const Point& p) { return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y); }

}  // namespace

// A width of 1000 gives 11; a width of 50 gives 1, which AppendCurve raises to 2.
int32_t CPathEntry::ThinningThreshold(int32_t width) { return TruncToInt32(width * 0.5 * 0.02 + 1); }

void CPathEntry::Start(const Point& p, bool ctrl) {
  Reset();
  vertices_.push_back(p);
  curve_preview_ = ctrl;
  if (ctrl) {
    cx_.push_back(p.x);
    cy_.push_back(p.y);
  }
  markers_.push_back(ctrl ? p : kNoMarker);
}

bool CPathEntry::Press(const PointPair& added, bool ctrl) {
  if (vertices_.empty() || added.count == 0) return false;
  const Point last = vertices_.back();
  if (last == added.first || (added.count == 2 && last == added.second)) return false;
  curve_preview_ = ctrl;
  if (!ctrl) {
    cx_.clear();
    cy_.clear();
  }
  history_.push_back(vertices_.size());
  bool first_was_control = false;
  for (int i = 0; i < added.count; ++i) {
    const Point v = i == 0 ? added.first : added.second;
    vertices_.push_back(v);
    if (ctrl && (cx_.empty() || cx_.back() != v.x || cy_.back() != v.y)) {
      // One history entry per control point, so a take-back removes one control point at a time.
      if (i == 1 && first_was_control) history_.push_back(vertices_.size() - 1);
      cx_.push_back(v.x);
      cy_.push_back(v.y);
      if (i == 0) first_was_control = true;
    }
    markers_.push_back(ctrl ? v : kNoMarker);
  }
  if (ctrl) MergeCurve();
  return true;
}

bool CPathEntry::TakeBack() {
  if (history_.empty()) return false;
  const size_t keep = history_.back();
  history_.pop_back();
  const size_t removed = vertices_.size() > keep ? vertices_.size() - keep : 0;
  vertices_.resize(std::min(keep, vertices_.size()));
  if (!cx_.empty()) {
    curve_preview_ = true;
    cx_.pop_back();
    cy_.pop_back();
    if (cx_.empty()) curve_preview_ = false;
  }
  // Curve samples add no markers, so after a Ctrl vertex the count of removed vertices could drop
  // too many entries; one is right there.
  const size_t drop = !markers_.empty() && markers_.back() != kNoMarker ? 1 : removed;
  markers_.resize(markers_.size() > drop ? markers_.size() - drop : 0);
  if (!curve_preview_) {
    size_t run = 0;
    while (run < markers_.size() && markers_[markers_.size() - 1 - run] != kNoMarker) ++run;
    // Taking back a plain press can expose an earlier Ctrl run whose control points Press had
    // cleared. They are rebuilt from the markers.
    if (run >= 2) {
      curve_preview_ = true;
      cx_.clear();
      cy_.clear();
      for (size_t i = markers_.size() - run; i < markers_.size(); ++i) {
        cx_.push_back(markers_[i].x);
        cy_.push_back(markers_[i].y);
      }
    }
  }
  // Two control points make no curve, but the last vertex may still hold a sample from an earlier
  // merge, so the control point is put back.
  if (cx_.size() == 2 && !vertices_.empty())
    vertices_.back() = Point{RoundToInt32(cx_[1]), RoundToInt32(cy_[1])};
  if (curve_preview_) MergeCurve();
  return true;
}

void CPathEntry::Reset() {
  vertices_.clear();
  history_.clear();
  cx_.clear();
  cy_.clear();
  markers_.clear();
  curve_preview_ = false;
}

// Needs at least one control point. Each has its own history entry except one set by Start, so
// with fewer entries than control points the run begins at vertex 0. A plain start and three
// single Ctrl presses give history 1, 2, 3 and a run start of 1.
size_t CPathEntry::RunStart() const {
  if (history_.size() < cx_.size()) return 0;
  return history_[history_.size() - cx_.size()];
}

void CPathEntry::AppendCurve(const std::vector<double>& xs, const std::vector<double>& ys,
                             std::vector<Point>* line) const {
  std::vector<Point> samples;
  if (InterpolateCurve(xs, ys, &samples) == 0) return;
  std::unordered_set<uint64_t> controls;
  controls.reserve(xs.size() * 2);
  for (size_t i = 0; i < xs.size(); ++i) controls.insert(Key(Point{RoundToInt32(xs[i]), RoundToInt32(ys[i])}));
  const double threshold = std::max(ThinningThreshold(width_), 2);
  for (const Point& s : samples) {
    // Control points are kept however close they lie. Other samples are measured from the last
    // kept point, so short steps add up: with a threshold of 11, samples 8 and 16 away on a
    // straight line lose the first and keep the second.
    bool keep = line->empty() || controls.count(Key(s)) != 0;
    if (!keep) {
      const Point& before = line->back();
      keep = s != before && std::hypot(double(s.x) - before.x, double(s.y) - before.y) >= threshold;
    }
    if (keep) line->push_back(s);
  }
}

void CPathEntry::MergeCurve() {
  if (cx_.size() < 3) return;
  const size_t start = std::min(RunStart(), vertices_.size());
  std::vector<Point> line(vertices_.begin(), vertices_.begin() + start);
  AppendCurve(cx_, cy_, &line);
  // The list only grows or is overwritten in place, so every remembered length stays a prefix of it.
  const size_t written = line.size();
  if (written > vertices_.size()) vertices_.resize(written);
  std::copy(line.begin() + start, line.end(), vertices_.begin() + start);
  if (written > 0)
    for (size_t i = written; i < vertices_.size(); ++i) vertices_[i] = vertices_[written - 1];
}

std::vector<Point> CPathEntry::PreviewCentreLine(const PointPair& pending, bool ctrl) {
  const bool curve = ctrl || curve_preview_;
  curve_preview_ = false;
  std::vector<double> xs = cx_, ys = cy_;
  if (curve)
    for (int i = 0; i < pending.count; ++i) {
      const Point v = i == 0 ? pending.first : pending.second;
      if (xs.empty() || xs.back() != v.x || ys.back() != v.y) {
        xs.push_back(v.x);
        ys.push_back(v.y);
      }
    }
  if (curve && xs.size() > 2) {
    const size_t start = std::min(RunStart(), vertices_.size());
    std::vector<Point> line(vertices_.begin(), vertices_.begin() + start);
    AppendCurve(xs, ys, &line);
    return line;
  }
  std::vector<Point> line = vertices_;
  if (pending.count > 0) line.push_back(pending.first);
  if (pending.count > 1) line.push_back(pending.second);
  return line;
}
