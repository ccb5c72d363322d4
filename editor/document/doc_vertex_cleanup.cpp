// The vertex clean-up of the selection: RemoveUnnecessaryVertices drops the vertices of short edges and
// repeated or collinear ones; ReduceVertices removes, one at a time, the vertex whose removal shortens
// the outline least, down to a target. Both decide every replacement before the cell changes; each
// replacement takes its object's place and id.

#include <cmath>
#include <memory>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/document/geometry_steps.h"
#include "editor/document/vertex_reduction.h"
#include "geometry/planar.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

// What becomes of one selected object: kept (null, not deleted), replaced, or deleted.
struct Change {
  // Not owned here. CommitChanges only reads its id, which is how the edit step finds the object.
  CObj* object;
  CObj* replacement;  // owned until committed
  bool remove;
};

// The caller owns the result. The id is not copied, because CEditStep::Replace is handed the old
// object's id. Nothing here closes the ring, so pts must already end with its first point.
CBoundary* PolygonLike(const CObj& u, const std::vector<Point>& pts) {
  auto* b = new CBoundary();
  b->SetKind(kKindBoundary);
  b->SetLayer(u.GetLayer());
  b->SetDatatype(u.GetDatatype());
  b->SetGroup(u.GetGroup());
  b->SetSelected(u.GetSelected());
  b->SetVertices(pts.data(), int(pts.size()));
  return b;
}

// The clone supplies everything except the centre line. The order counts: the outline is rebuilt
// from the new centre before the box is recalculated.
CPath* PathLike(const CPath& u, std::vector<Point> centre) {
  auto* p = static_cast<CPath*>(u.Clone());
  p->SetCentre(std::move(centre));
  p->Rebuild();
  p->RecalcBox();
  return p;
}

// The edge step: points closer than L to the last kept one are dropped.
std::vector<Point> EdgeStep(const std::vector<Point>& p, int32_t limit, bool* changed) {
  std::vector<Point> kept;
  if (p.empty()) return kept;
  kept.push_back(p[0]);
  // k1 is the point distances are measured from. It moves only when a point is kept, so a chain of
  // short steps is measured from its start: with limit 1000 and points at x = 0, 600 and 1200, the
  // 600 is dropped and the 1200 is kept.
  Point k1 = p[0];
  const size_t n = p.size();
  for (size_t i = 1; i < n; ++i) {
    const int32_t d = PointDistanceRounded(k1.x, k1.y, p[i].x, p[i].y);
    // A distance equal to the limit still counts as short.
    if (d > limit) {
      kept.push_back(p[i]);
      k1 = p[i];
      continue;
    }
    *changed = true;
    // Dropping p[i] can leave k1 as a needless point on a straight run. The test needs a kept
    // point before k1 and a source point after p[i], so it does not run at the ends of the list.
    if (i > 1 && i < n - 1 && kept.size() >= 2) {
      const Point k2 = kept[kept.size() - 2];
      Point f1, f2;
      // A foot point equal to the point itself means that the point lies on the segment from k2 to
      // p[i + 1]. With limit 1000, k2 (0,0), k1 (5000,0), p[i] (5400,0) and p[i + 1] (9000,0), on1
      // holds and k1 is dropped as well; (9000,0) is then kept, being 4000 away from k1.
      const bool on1 = SegmentFootPoint(k2.x, k2.y, p[i + 1].x, p[i + 1].y, k1.x, k1.y, &f1) && f1 == k1;
      const bool on2 = SegmentFootPoint(k2.x, k2.y, p[i + 1].x, p[i + 1].y, p[i].x, p[i].y, &f2) && f2 == p[i];
      // k1 keeps its value after the pop, so the comparison stops a second short point in a row
      // from popping yet another vertex.
      if ((on1 || on2) && kept.back() == k1) kept.pop_back();
    }
  }
  return kept;
}

// A rectangle gives a closed list of five points, clockwise from its upper left corner, and a path
// gives its centre line. An object that is none of these classes gives an empty list.
std::vector<Point> PointsOf(const CObj& o) {
  if (o.GetKind() == kKindBox) {
    const Rect& b = o.GetBox();
    return {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
  }
  if (const auto* p = dynamic_cast<const CPath*>(&o)) return p->GetCentre();
  if (const auto* b = dynamic_cast<const CBoundary*>(&o)) return std::vector<Point>(b->GetVertices(), b->GetVertices() + b->GetVertexCount());
  return {};
}

// One undo step over the changes; the unchanged objects stay selected. Returns 1.
int CommitChanges(CCellDoc& doc, CEditStep& step, std::vector<Change>& changes) {
  step.Begin(int(changes.size()));
  for (Change& c : changes) {
    if (c.remove) {
      step.Remove(c.object->GetId(), true);
      continue;
    }
    if (!c.replacement) continue;
    c.replacement->SetSelected(1);
    // The replacement changes owner only when Replace succeeds, so a refused one is deleted here.
    // Either way the pointer is cleared afterwards.
    if (!step.Replace(c.object->GetId(), c.replacement)) delete c.replacement;
    c.replacement = nullptr;
  }
  step.NoteBoxShrunk();
  step.Finish();
  doc.ReportSelectionCount();
  if (CDocFrame* frame = DocFrame())
    frame->SetStatusText(1, std::to_string(std::as_const(*step.Cell()).Selection().GetSize()));
  return 1;
}


}  // namespace

// Fills two parallel lists with one entry per object that changes; a null replacement means the
// object is to be deleted. The caller owns the replacements. The cell is not touched, so a return
// of 0 leaves nothing to undo.
int CCellDoc::UnnecessaryVertexChanges(int edge_mode, double length, int redundant, std::vector<CObj*>* replacements,
                                       std::vector<CObj*>* sources) const {
  // Coordinates are thousandths of the unit of length, so 0.25 becomes a limit of 250.
  const int32_t limit = int32_t(RoundToInt(length * 1000));
  for (CObj* u : SelectionObjects(*edit_)) {
    const int kind = u->GetKind();
    if (kind != kKindBox && kind != kKindBoundary && kind != kKindPath) continue;
    CObj* result = nullptr;
    bool remove = false;
    if (kind == kKindBox) {
      const Rect& b = u->GetBox();
      // Widening to 64 bits keeps the subtraction from overflowing on a very large rectangle. One
      // short side is enough to delete it.
      if (edge_mode && (int64_t(b.right) - b.left <= limit || int64_t(b.top) - b.bottom <= limit)) remove = true;
    } else if (kind == kKindBoundary) {
      std::unique_ptr<CBoundary> polygon;
      const std::vector<Point> pts = PointsOf(*u);
      if (edge_mode) {
        bool changed = false;
        std::vector<Point> kept = EdgeStep(pts, limit, &changed);
        // The closing point may have been dropped as too close to the last kept one, so the ring
        // is closed again by moving its start. With limit 1000, a ring that ends (0,10000),
        // (0,500), (0,0) loses its closing (0,0), and its first point becomes (0,500).
        if (!kept.empty() && !(kept.back() == kept.front())) kept.front() = kept.back();
        // A closed triangle takes four points, the first one repeated, so a shorter list encloses
        // no area.
        if (kept.size() < 4) {
          remove = true;
        } else if (changed) {
          // When no point was dropped, polygon stays null, and the redundancy pass below does not
          // run for this object.
          polygon.reset(PolygonLike(*u, kept));
        }
      } else {
        // Without the edge step each boundary is cloned, and so replaced, even if the pass below
        // finds nothing to drop.
        polygon.reset(static_cast<CBoundary*>(u->Clone()));
      }
      if (polygon && redundant) {
        if (polygon->RemoveRedundantVertices()) polygon->RecalcBox();
        if (polygon->GetVertexCount() < 4) {
          platform::LogText(platform::kLogError, "ERROR>  This is not polygon.\r\n");
          // One failure refuses the whole command, so the replacements built so far are freed;
          // deleting the null entries does nothing. The current polygon is freed by its
          // unique_ptr.
          for (CObj* r : *replacements) delete r;
          replacements->clear();
          sources->clear();
          return 0;
        }
        if (polygon->IsRectangle()) {
          CObj* box = polygon->ToBox();
          if (box) {
            box->SetSelected(1);
            result = box;
            polygon.reset();
          }
        }
      }
      if (polygon) result = polygon.release();
    } else {
      const auto& path = static_cast<const CPath&>(*u);
      std::unique_ptr<CPath> fresh;
      if (edge_mode) {
        bool changed = false;
        std::vector<Point> kept = EdgeStep(path.GetCentre(), limit, &changed);
        // A centre line needs two points. Unlike a polygon it is not closed again after the edge
        // step.
        if (kept.size() <= 1)
          remove = true;
        else if (changed)
          fresh.reset(PathLike(path, std::move(kept)));
      } else {
        fresh.reset(static_cast<CPath*>(path.Clone()));
      }
      if (fresh && redundant) {
        fresh->RemoveRedundantPoints();
        fresh->Rebuild();
        fresh->RecalcBox();
      }
      result = fresh.release();
    }
    if (remove) {
      sources->push_back(u);
      replacements->push_back(nullptr);
    } else if (result) {
      sources->push_back(u);
      replacements->push_back(result);
    }
  }
  return 1;
}

int CCellDoc::RemoveUnnecessaryVertices(int edge_mode, double length, int redundant) {
  // This is the same rounding that gives the limit, so a length of 0.0004 becomes 0 and is refused
  // before an object is looked at.
  if (edge_mode && RoundToInt(length * 1000) <= 0) {
    platform::LogText(platform::kLogError, "ERROR>  The length of edge cannot be smaller than 0.001.\r\n");
    return 0;
  }
  if (!edge_mode && !redundant) return 0;
  if (!edit_) return 0;
  CEditStep step(*this);
  if (!step.Cell()) return 0;
  if (std::as_const(*edit_).Selection().GetSize() == 0) {
    platform::LogText(platform::kLogError, "ERROR>  You should select at least one object.\r\n");
    return 0;
  }
  std::vector<CObj*> replacements, sources;
  // Every replacement is built first: an object the clean-up cannot keep a polygon refuses the command.
  if (!UnnecessaryVertexChanges(edge_mode, length, redundant, &replacements, &sources)) return 0;
  std::vector<Change> changes;
  for (size_t i = 0; i < sources.size(); ++i) changes.push_back({sources[i], replacements[i], replacements[i] == nullptr});
  CommitChanges(*this, step, changes);
  latest_command = "RemoveUnnecessaryVertices";
  return 1;
}

int CCellDoc::ReducedVertexChanges(int type, double ratio, int count, int start, int end, int shorter,
                                   std::vector<CObj*>* replacements, std::vector<CObj*>* sources) const {
  for (CObj* u : SelectionObjects(*edit_)) {
    const int kind = u->GetKind();
    if (kind != kKindBox && kind != kKindBoundary && kind != kKindPath && kind != kKindCircle && kind != kKindEllipse)
      continue;
    CObj* result = nullptr;
    bool remove = false;
    // Type 0 scales the number, type 1 states what is left, and type 2 states what is taken away.
    // For 64 edges, ratio 0.5 gives 32, while count 16 gives 16 under type 1 and 48 under type 2.
    const auto target = [&](int n, int minus_one) {
      return type == 0 ? int(RoundToInt(n * ratio)) : type == 1 ? count : n - count - minus_one;
    };
    // With start equal to end, a circle or ellipse keeps its kind and is rebuilt with fewer edges,
    // at least 4. With a range it goes to the last branch, where a change turns it into a polygon.
    if ((kind == kKindCircle || kind == kKindEllipse) && start == end) {
      const auto* circle = dynamic_cast<const CCircle*>(u);
      const auto* ellipse = dynamic_cast<const CEllipse*>(u);
      const int e = circle ? circle->GetEdgeCount() : ellipse ? ellipse->GetEdgeCount() : 0;
      const int n = target(e, 0);
      if (n >= 4 && n < e && start < e && end < e) {
        if (circle) {
          auto* c = static_cast<CCircle*>(circle->Clone());
          c->SetParameters(n, c->GetInnerRadius(), c->GetOuterRadius(), c->GetCentre(), c->GetStartAngle(), c->GetEndAngle());
          c->Polygonise();
          c->RecalcBox();
          result = c;
        } else if (ellipse) {
          auto* el = static_cast<CEllipse*>(ellipse->Clone());
          el->SetParameters(n, el->GetRadiusA(), el->GetRadiusB(), el->GetCentre(), el->GetRotation());
          el->RebuildOutline();
          el->RecalcBox();
          result = el;
        }
      }
    } else if (kind == kKindBox && start == end) {
      // m = 3 makes a triangle, 2 or less deletes the rectangle, and 4 or more leaves it alone.
      // Under type 0 a ratio of 0.8 gives 4, 0.6 gives 3 and 0.4 gives 2.
      const int m = type == 0 ? int(RoundToInt(5 * ratio)) : type == 1 ? count : 4 - count;
      if (m < 4 && start < 5 && end < 5) {
        if (m <= 2) {
          remove = true;
        } else {
          const Rect& b = u->GetBox();
          // The triangle leaves out the upper left corner and repeats the lower left one to close
          // the ring.
          result = PolygonLike(*u, {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.bottom}});
        }
      }
    } else {
      const std::vector<Point> p = PointsOf(*u);
      const bool path = kind == kKindPath;
      std::vector<Point> kept;
      // A status other than the two tested below leaves both result and remove unset, so the
      // object is not listed and stays as it is.
      const int status = ReducePointList(p, path, type, ratio, count, start, end, shorter, &kept);
      if (status == kReduceDelete) {
        remove = true;
      } else if (status == kReduceChanged) {
        result = path ? static_cast<CObj*>(PathLike(static_cast<const CPath&>(*u), std::move(kept)))
                      : static_cast<CObj*>(PolygonLike(*u, kept));
      }
    }
    if (remove || result) {
      sources->push_back(u);
      replacements->push_back(result);
    }
  }
  return 1;
}

int CCellDoc::ReduceVertices(int type, double ratio, int count, int start, int end, int shorter) {
  // Only the sign of start and end can be tested here, since their upper bound depends on each
  // object's own number of points.
  if (type < 0 || type > 2 || !(ratio > 0 || count > 0) || start < 0 || end < 0) return 0;
  if (!edit_) return 0;
  platform::WaitCursor wait;
  CEditStep step(*this);
  if (!step.Cell()) return 0;
  if (std::as_const(*edit_).Selection().GetSize() == 0) {
    platform::LogText(platform::kLogError, "ERROR>  You should select at least one object.\r\n");
    return 0;
  }
  std::vector<CObj*> replacements, sources;
  // The return value is not tested because it is 1 in every case.
  ReducedVertexChanges(type, ratio, count, start, end, shorter, &replacements, &sources);
  std::vector<Change> changes;
  for (size_t i = 0; i < sources.size(); ++i) changes.push_back({sources[i], replacements[i], replacements[i] == nullptr});
  CommitChanges(*this, step, changes);
  latest_command = "ReduceVertices";
  return 1;
}
