// ChoppingAtHole: every selected polygon and circle with holes cut into hole-free pieces, for mask
// writers that take no holes. The holes are what the shape's box minus the shape leaves without touching
// the box; one straight cut through as many holes as one line reaches opens them, and the pieces are
// chopped again while they still hold fewer holes than their parent.

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/geometry_steps.h"
#include "geometry/planar.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

// A cut deeper than this keeps its piece as it is.
constexpr int kMaxChopDepth = 64;

// Holes one straight cut passes through: direction 0 a row (common y range, cut horizontally), 1 a
// column (common x range, cut vertically).
struct HoleBand {
  int direction = 0;
  Rect common{0, 0, 0, 0};
  Rect united{0, 0, 0, 0};
  int count = 0;
  void Merge(const Rect& h) {
    common = Rect{std::max(common.left, h.left), std::max(common.bottom, h.bottom), std::min(common.right, h.right),
                  std::min(common.top, h.top)};
    RectExpand(united, h);
    ++count;
  }
};

std::vector<Point> ShapePoints(const CObj& o) {
  if (const auto* p = dynamic_cast<const CPath*>(&o)) return p->GetOutlinePoints();
  if (const auto* b = dynamic_cast<const CBoundary*>(&o)) return std::vector<Point>(b->GetVertices(), b->GetVertices() + b->GetVertexCount());
  return {};
}

bool OnSide(const Point& p, const Point& a, const Point& b) {
  Point foot;
  return PointToSegmentFoot(a, b, p, &foot) < 1e-6;
}

int32_t Distance(const Point& a, const Point& b) {
  const int32_t d = PointDistanceRounded(a.x, a.y, b.x, b.y);
  return d == 0 ? INT32_MAX : d;
}

}  // namespace

int CCellDoc::FindHoles(const CObj* m, std::vector<CObj*>* out) {
  if (!m) return 0;
  std::unique_ptr<CObj> copy;
  const int kind = m->GetKind();
  if (kind == kKindBoundary) {
    copy.reset(m->Clone());
  } else if (const auto* c = dynamic_cast<const CCircle*>(m)) {
    copy.reset(c->ToBoundary());
  } else if (const auto* e = dynamic_cast<const CEllipse*>(m)) {
    copy.reset(e->ToBoundary());
  } else if (const auto* p = dynamic_cast<const CPath*>(m)) {
    auto b = std::make_unique<CBoundary>();
    b->SetKind(kKindBoundary);
    b->SetVertices(p->GetOutline(), p->GetOutlineCount());
    copy = std::move(b);
  } else {
    return 0;
  }
  if (!copy) return 0;
  copy->RecalcBox();
  const Rect box = copy->GetBox();
  CBox frame(box);
  frame.SetKind(kKindBox);
  CBoolOutlines outlines;
  outlines.Add(&frame);
  outlines.Add(copy.get());
  BoolEdgeList edges;
  BooleanOperator& engine = ReusedOperator();
  {
    PostModeScope scope(engine, 0);
    if (!engine.SubtractRest(outlines.List(), edges)) return 0;
  }
  std::vector<CObj*> made;
  BuildPieces(edges, m->GetLayer(), 0, 0, &made);
  const Point sides[4][2] = {{{box.left, box.bottom}, {box.right, box.bottom}},
                             {{box.right, box.bottom}, {box.right, box.top}},
                             {{box.right, box.top}, {box.left, box.top}},
                             {{box.left, box.top}, {box.left, box.bottom}}};
  for (CObj* r : made) {
    bool touches = false;
    if (r->GetKind() == kKindBox) {
      const Rect& b = r->GetBox();
      touches = b.left == box.left || b.right == box.right || b.bottom == box.bottom || b.top == box.top;
    } else if (const auto* p = dynamic_cast<const CBoundary*>(r)) {
      const Point* v = p->GetVertices();
      for (int i = 0; !touches && i + 1 < p->GetVertexCount(); ++i)
        for (const auto& s : sides)
          if (OnSide(v[i], s[0], s[1]) && OnSide(v[i + 1], s[0], s[1])) {
            touches = true;
            break;
          }
    }
    if (touches)
      delete r;
    else
      out->push_back(r);
  }
  return 1;
}

int CCellDoc::ChopHoles(const CObj* m, std::vector<CObj*>* out, int depth) {
  std::vector<CObj*> holes;
  if (!FindHoles(m, &holes) || holes.empty()) return 0;
  // One band of each direction per hole; a later hole joins every earlier band it fits. The first
  // hole's row band is the first best; a band becomes the best only by holding more holes.
  std::vector<HoleBand> rows, columns;
  HoleBand chosen;
  int best_count = 0;
  for (const CObj* h : holes) {
    const Rect& b = h->GetBox();
    for (size_t j = 0; j < rows.size(); ++j) {
      if (rows[j].common.bottom <= b.top && b.bottom <= rows[j].common.top) {
        rows[j].Merge(b);
        if (rows[j].count > best_count) best_count = rows[j].count, chosen = rows[j];
      }
      if (columns[j].common.left <= b.right && b.left <= columns[j].common.right) {
        columns[j].Merge(b);
        if (columns[j].count > best_count) best_count = columns[j].count, chosen = columns[j];
      }
    }
    columns.push_back(HoleBand{1, b, b, 1});
    rows.push_back(HoleBand{0, b, b, 1});
    if (best_count == 0) best_count = 1, chosen = rows.front();
  }
  std::vector<Rect> hole_boxes;
  for (const CObj* h : holes) hole_boxes.push_back(h->GetBox());
  const int hole_count = int(holes.size());
  DeleteObjects(&holes);

  const Rect& box = m->GetBox();
  const std::vector<Point> outline = ShapePoints(*m);
  Point p1, p2;
  int32_t near1 = INT32_MAX, near2 = INT32_MAX;
  // A cut ends one unit past a crossing where the line leaves the shape. The cut joining another hole
  // to the outline is crossed too, but the line stays in the shape there: ending past it would leave
  // the cut's end inside and slice nothing.
  const auto outside = [&](int32_t x, int32_t y) {
    return !PointInPolygon(outline.data(), int(outline.size()), x, y);
  };
  if (chosen.direction == 1) {
    const int32_t xm = int32_t((int64_t(chosen.common.left) + chosen.common.right) / 2);
    p1 = Point{xm, box.top + 1};
    p2 = Point{xm, box.bottom - 1};
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
      Point c;
      if (!IntersectSegments(xm, box.top + 1, xm, box.bottom - 1, outline[i].x, outline[i].y, outline[i + 1].x,
                             outline[i + 1].y, &c, 1))
        continue;
      const int32_t d_top = Distance(c, Point{xm, chosen.united.top});
      const int32_t d_bottom = Distance(c, Point{xm, chosen.united.bottom});
      if (c.y > chosen.united.top && d_top < near1 && outside(c.x, c.y + 1)) near1 = d_top, p1 = Point{c.x, c.y + 1};
      if (c.y < chosen.united.bottom && d_bottom < near2 && outside(c.x, c.y - 1))
        near2 = d_bottom, p2 = Point{c.x, c.y - 1};
    }
  } else {
    const int32_t ym = int32_t((int64_t(chosen.common.bottom) + chosen.common.top) / 2);
    p1 = Point{box.left - 1, ym};
    p2 = Point{box.right + 1, ym};
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
      Point c;
      if (!IntersectSegments(box.left - 1, ym, box.right + 1, ym, outline[i].x, outline[i].y, outline[i + 1].x,
                             outline[i + 1].y, &c, 1))
        continue;
      bool in_hole = false;
      for (const Rect& h : hole_boxes) in_hole = in_hole || PointInRect(h, c.x, c.y);
      if (in_hole) continue;
      const int32_t d_left = Distance(c, Point{chosen.united.left, ym});
      const int32_t d_right = Distance(c, Point{chosen.united.right, ym});
      if (c.x < chosen.united.left && d_left < near1 && outside(c.x - 1, c.y)) near1 = d_left, p1 = Point{c.x - 1, c.y};
      if (c.x > chosen.united.right && d_right < near2 && outside(c.x + 1, c.y)) near2 = d_right, p2 = Point{c.x + 1, c.y};
    }
  }
  std::vector<CObj*> pieces;
  if (!SliceObject(m, p1.x, p1.y, p2.x, p2.y, &pieces)) return 0;
  for (CObj* piece : pieces) {
    // A piece is chopped again only when it holds fewer holes than its parent, and not too deep.
    std::vector<CObj*> piece_holes;
    const bool fewer = depth + 1 < kMaxChopDepth && FindHoles(piece, &piece_holes) && !piece_holes.empty() &&
                       int(piece_holes.size()) < hole_count;
    DeleteObjects(&piece_holes);
    if (fewer && ChopHoles(piece, out, depth + 1)) {
      delete piece;
      continue;
    }
    out->push_back(piece);
  }
  return 1;
}

int CCellDoc::ChoppingHole() {
  if (!edit_) return 0;
  platform::WaitCursor wait;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  if (selection.empty()) return 0;
  if (!CheckSelectedPolygons(*this, selection, kRefuseInvalid, false)) return 0;
  CReplaceCommit commit;
  commit.selection = selection;
  commit.leaves.assign(selection.size(), kLeaveStay);
  commit.results_first = true;
  commit.keep = GeometrySettings().keep_source != 0;
  for (size_t i = 0; i < selection.size(); ++i) {
    const int kind = selection[i]->GetKind();
    if (kind != kKindBoundary && kind != kKindCircle) continue;
    if (ChopHoles(selection[i], &commit.results)) commit.leaves[i] = kLeaveReplace;
  }
  if (commit.results.empty()) {
    platform::LogText(platform::kLogWarning, "There's no object to chop.\r\n");
    return 0;
  }
  CommitReplace(*this, step, commit);
  if (!commit.keep) step.NoteBoxShrunk();
  step.Finish();
  // The word LatestCommand can run again ("ChoppingHole" is no command word).
  latest_command = "ChoppingAtHole";
  return 1;
}
