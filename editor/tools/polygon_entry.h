#pragma once
// The polygon being entered by the polygon tools: its vertices in click order, the take-back history,
// the rubber-band legs towards the cursor and back to the first vertex, the closing points of each snap
// mode and the validity check. Free of the view; the tools draw and issue from it.

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/geo_types.h"

class CCellDoc;

// Up to three points of a rubber-band leg.
struct PolygonLeg {
  std::array<Point, 3> points{};
  int count = 0;
  void Add(const Point& p) {
    if (count < 3) points[count++] = p;
  }
};

// The preferences the validity check reads.
struct PolygonRules {
  int allow_invalid = 0;     // "SAllowInvalidPolygon": no check at all
  int allow_hole = 0;        // "SAllowHole": the checker's rule flag
  int skip_large_check = 1;  // "SDisableInvalidPolygonCheck10000Points": no check from 10,000 vertices
};

class CCellView;
// The rules the view's editor settings give (the defaults without settings).
PolygonRules PolygonRulesOf(const CCellView* view);
// 1 when a closed outline may not be kept: it fails the polygon checker or the self-union leaves nothing
// (no check under "SAllowInvalidPolygon", nor from 10,000 points under the large-check rule).
int IsInvalidOutline(const Point* outline, int count, const PolygonRules& rules, const CCellDoc* doc);

class CPolygonEntry {
 public:
  bool IsStarted() const { return !vertices_.empty(); }
  const std::vector<Point>& Vertices() const { return vertices_; }
  size_t HistorySize() const { return history_.size(); }

  // The first vertex; forgets any earlier polygon and its history.
  void Start(const Point& p);
  // A later click at cursor point `p` under the effective snap mode: remembers the list for take-back
  // and appends the click's one, two or three points (consecutive equal points included).
  void Click(int mode, const Point& p);
  // Takes the last click back; false when there is none (the first vertex never goes).
  bool TakeBack();
  // Drops the last vertex alone (never the first); the history forgets clicks it no longer holds.
  void RemoveLast();
  void Reset();

  // The band's legs for the cursor point `p` under the effective mode.
  void RubberLegs(int mode, const Point& p, PolygonLeg* cursor, PolygonLeg* closing) const;
  // The points that close the outline under the set mode; none for fewer than three vertices, and none in
  // "1seg" and "2seg" when the way back to the first vertex is a 45-degree line.
  std::vector<Point> ClosingPoints(int set_mode) const;
  // The vertices followed by the closing points.
  std::vector<Point> ClosedOutline(int set_mode) const;
  // 1 when the polygon closed under the set mode may not be created: the checker finds it crossing
  // itself, or its self-AND on `doc` does not come back as one polygon; always 1 without a document.
  // 0 with fewer than three vertices, with allow_invalid, and from 10,000 points with skip_large_check.
  int IsInvalid(int set_mode, const PolygonRules& rules, const CCellDoc* doc) const;

  // The box of the vertices and the used points of both legs; kEmptyBox without vertices.
  Rect FeedbackRect(const PolygonLeg& cursor, const PolygonLeg& closing) const;

 private:
  std::vector<Point> vertices_;
  std::vector<size_t> history_;  // the vertex count before each click after the first
};

// The vertices a polygon click at `p` adds after the last vertex `last`, appended to `out`.
void PolygonClickPoints(int mode, const Point& last, const Point& p, std::vector<Point>* out);
