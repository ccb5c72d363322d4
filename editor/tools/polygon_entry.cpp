/*
 * Keeps the vertices of a polygon in progress and works out what each click adds, what the band
 * shows and how the outline closes. Click appends points and notes the earlier count in history_,
 * which TakeBack uses to undo a whole click. ClosedOutline joins the vertices to the closing
 * points, and IsInvalid passes that outline to IsInvalidOutline.
 */
#include "editor/tools/polygon_entry.h"

#include <memory>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/snap_geometry.h"
#include "geometry/polygon_checker.h"

// From (0,0) to (30,50), vertical first appends (0,50) and (30,50), horizontal first (30,0) and
// (30,50). In the one-segment mode the point comes from OctagonalPoint and may differ from p.
void PolygonClickPoints(int mode, const Point& last, const Point& p, std::vector<Point>* out) {
  switch (mode) {
    case kSnapStraight: out->push_back(p); break;
    case kSnapVertFirst: out->insert(out->end(), {Point{last.x, p.y}, p}); break;
    case kSnapHorFirst: out->insert(out->end(), {Point{p.x, last.y}, p}); break;
    case kSnapOneSeg: out->push_back(OctagonalPoint(last, p)); break;
    case kSnapTwoSeg: {
      // Starting at p means that if the call leaves the corner alone, p is simply appended twice.
      Point corner = p;
      TwoSegmentCorner(last, p, &corner);
      out->insert(out->end(), {corner, p});
      break;
    }
    default: break;
  }
}

void CPolygonEntry::Start(const Point& p) {
  vertices_.assign(1, p);
  history_.clear();
}

void CPolygonEntry::Click(int mode, const Point& p) {
  if (vertices_.empty()) return Start(p);
  // The count before the click is enough for undo: with 3 vertices, a two-point click stores 3 and
  // grows the list to 5, and TakeBack cuts it to 3 again.
  history_.push_back(vertices_.size());
  // A copy, not a reference: appending to vertices_ may move its storage.
  const Point last = vertices_.back();
  PolygonClickPoints(mode, last, p, &vertices_);
}

bool CPolygonEntry::TakeBack() {
  if (history_.empty()) return false;
  vertices_.resize(history_.back());
  history_.pop_back();
  return true;
}

void CPolygonEntry::RemoveLast() {
  if (vertices_.size() < 2) return;
  // History counts above the new size have to go too, or a later TakeBack would enlarge the list
  // with default points instead of shortening it.
  vertices_.pop_back();
  while (!history_.empty() && history_.back() > vertices_.size()) history_.pop_back();
}

void CPolygonEntry::Reset() {
  vertices_.clear();
  history_.clear();
}

// Both legs are rebuilt from empty and are meant to be drawn as one line from the last vertex: the
// cursor leg, then the closing leg. The straight mode puts the way back in the cursor leg and
// leaves the closing leg empty.
void CPolygonEntry::RubberLegs(int mode, const Point& p, PolygonLeg* cursor, PolygonLeg* closing) const {
  *cursor = PolygonLeg{};
  *closing = PolygonLeg{};
  if (vertices_.empty()) return;
  const Point first = vertices_.front(), last = vertices_.back();
  Point corner;
  switch (mode) {
    case kSnapStraight:
      cursor->Add(p);
      // With a single vertex the way back would only retrace the line to the cursor.
      if (vertices_.size() >= 2) cursor->Add(first);
      break;
    case kSnapVertFirst:
      cursor->Add(Point{last.x, p.y});
      cursor->Add(p);
      closing->Add(Point{p.x, first.y});
      closing->Add(first);
      break;
    case kSnapHorFirst:
      cursor->Add(Point{p.x, last.y});
      cursor->Add(p);
      closing->Add(Point{first.x, p.y});
      closing->Add(first);
      break;
    case kSnapOneSeg: {
      const Point q = OctagonalPoint(last, p);
      cursor->Add(q);
      // Without a corner the closing leg stays empty, so no way back is shown.
      if (vertices_.size() >= 2 && TwoSegmentCorner(q, first, &corner)) {
        closing->Add(corner);
        closing->Add(first);
      }
      break;
    }
    case kSnapTwoSeg:
      cursor->Add(TwoSegmentCorner(last, p, &corner) ? corner : p);
      cursor->Add(p);
      if (TwoSegmentCorner(p, first, &corner)) {
        closing->Add(corner);
        closing->Add(first);
      }
      break;
    default: break;
  }
}

// With vertices (0,0), (40,0) and (40,30), horizontal first gives (0,30) and (0,0), so the outline
// ends on its first vertex.
std::vector<Point> CPolygonEntry::ClosingPoints(int set_mode) const {
  std::vector<Point> out;
  if (vertices_.size() < 3) return out;
  const Point first = vertices_.front(), last = vertices_.back();
  Point corner;
  switch (set_mode) {
    case kSnapVertFirst: out = {Point{last.x, first.y}, first}; break;
    case kSnapHorFirst: out = {Point{first.x, last.y}, first}; break;
    case kSnapOneSeg:
    case kSnapTwoSeg:
      if (TwoSegmentCorner(last, first, &corner)) out = {corner, first};
      break;
    default: out = {first}; break;
  }
  return out;
}

std::vector<Point> CPolygonEntry::ClosedOutline(int set_mode) const {
  std::vector<Point> out = vertices_;
  const std::vector<Point> closing = ClosingPoints(set_mode);
  out.insert(out.end(), closing.begin(), closing.end());
  return out;
}

// A null view or missing settings leave the defaults: checking on, holes not allowed, large
// outlines skipped.
PolygonRules PolygonRulesOf(const CCellView* view) {
  PolygonRules rules;
  if (const CEditorSettings* s = view ? view->EditorSettings() : nullptr) {
    rules.allow_invalid = s->AllowInvalidPolygon;
    rules.allow_hole = s->AllowHole;
    rules.skip_large_check = s->DisableInvalidPolygonCheck10000Points;
  }
  return rules;
}

int CPolygonEntry::IsInvalid(int set_mode, const PolygonRules& rules, const CCellDoc* doc) const {
  if (rules.allow_invalid || vertices_.size() < 3) return 0;
  const std::vector<Point> outline = ClosedOutline(set_mode);
  return IsInvalidOutline(outline.data(), int(outline.size()), rules, doc);
}

// The order of the tests counts: an outline excused by the rules passes even without a document.
// `count` includes closing points, so 9,998 vertices with two closing points reach the 10,000
// limit.
int IsInvalidOutline(const Point* outline, int count, const PolygonRules& rules, const CCellDoc* doc) {
  if (rules.allow_invalid) return 0;
  if (rules.skip_large_check && count >= 10000) return 0;
  if (!doc) return 1;
  CBoundary polygon;
  polygon.SetKind(kKindBoundary);
  polygon.SetLayer(0);
  if (!polygon.SetVertices(outline, count)) return 1;
  {
    CBoolOutlines list;
    list.Add(&polygon);
    PolygonChecker checker;
    if (checker.Check(list.List(), rules.allow_hole) == 1) return 1;
  }
  // The union comes back as a new object that is owned and freed here; only whether it exists
  // matters.
  std::unique_ptr<CObj> clean(doc->SelfAndPolygon(&polygon));
  return clean ? 0 : 1;
}

Rect CPolygonEntry::FeedbackRect(const PolygonLeg& cursor, const PolygonLeg& closing) const {
  Rect box = kEmptyBox;
  if (vertices_.empty()) return box;
  for (const Point& p : vertices_) GrowBox(box, p.x, p.y);
  // Only the first `count` points belong to the leg; the unused ones would stretch the box.
  for (int i = 0; i < cursor.count; ++i) GrowBox(box, cursor.points[i].x, cursor.points[i].y);
  for (int i = 0; i < closing.count; ++i) GrowBox(box, closing.points[i].x, closing.points[i].y);
  return box;
}
