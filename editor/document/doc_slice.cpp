// Slice: the selected shapes cut along a straight segment into their pieces on either side. Each outline
// loop the segment crosses gives a cutter polygon: the outline from the first crossing to the last and
// back along the segment through every crossing; the boolean engine then splits the shape by its
// cutters. Paths are cut along their centre line. Hole chopping (doc_chop.cpp) cuts with the same step.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/path.h"
#include "editor/database/rect_relations.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/geometry_steps.h"
#include "editor/document/path_cuts.h"
#include "editor/document/slice_steps.h"
#include "geometry/planar.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

const char kSliceFailed[] = "ERROR>  Slice failed.\r\n";

bool IsSliceShape(int kind) {
  return kind == kKindBox || kind == kKindBoundary || kind == kKindCircle || kind == kKindEllipse;
}

std::vector<Point> Outline(const CObj& o) {
  if (o.GetKind() == kKindBox) {
    const Rect& b = o.GetBox();
    return {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
  }
  const auto* p = dynamic_cast<const CBoundary*>(&o);
  return p ? std::vector<Point>(p->GetVertices(), p->GetVertices() + p->GetVertexCount()) : std::vector<Point>{};
}

bool Ccw(const std::vector<Point>& pts) {
  return BooleanEngine::IsPointListCounterClockwise(pts.data(), int(pts.size())) != 0;
}

// A shape's polygon copy: circles and ellipses as their outline, the rest cloned.
std::unique_ptr<CObj> OutlineClone(const CObj& o) {
  if (const auto* c = dynamic_cast<const CCircle*>(&o)) return std::unique_ptr<CObj>(c->ToBoundary());
  if (const auto* e = dynamic_cast<const CEllipse*>(&o)) return std::unique_ptr<CObj>(e->ToBoundary());
  return std::unique_ptr<CObj>(o.Clone());
}

// The crossing list of one loop, sorted by its key with the two marks of the insertions.
struct CrossingList {
  bool vertical;
  std::vector<Point> s;
  size_t end_mark = 0, front_mark = 0;
  int64_t Key(const Point& p) const { return vertical ? p.y : p.x; }
  void Insert(const Point& p) {
    const int64_t k = Key(p);
    if (s.empty()) {
      s.push_back(p);
      return;
    }
    if (k > Key(s.back())) {
      end_mark = s.size();
      s.push_back(p);
      return;
    }
    if (k == Key(s.back())) return;
    if (k < Key(s.front())) {
      front_mark = s.size();
      s.insert(s.begin(), p);
      return;
    }
    if (k == Key(s.front())) {
      front_mark = s.size();
      return;
    }
    const auto at = std::lower_bound(s.begin(), s.end(), k, [&](const Point& q, int64_t key) { return Key(q) < key; });
    if (at != s.end() && Key(*at) == k) return;
    s.insert(at, p);
  }
};

std::unique_ptr<CBoundary> LoopPolygon(const std::vector<Point>& pts) {
  auto b = std::make_unique<CBoundary>();
  b->SetKind(kKindBoundary);
  b->SetVertices(pts.data(), int(pts.size()));
  return b;
}

// Keeps of a piece only the vertices that are not vertices of a cutter meeting it, unless they are
// crossings of the segment, and closes the list again.
struct PointHash {
  size_t operator()(const Point& p) const {
    return std::hash<uint64_t>()((uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y));
  }
};

void CleanPiece(CObj* piece, const std::vector<std::unique_ptr<CBoundary>>& cutters, const std::vector<Point>& crossings) {
  auto* polygon = dynamic_cast<CBoundary*>(piece);
  if (!polygon || piece->GetKind() != kKindBoundary) return;
  const Rect& pb = piece->GetBox();
  for (const auto& c : cutters) {
    const Rect& cb = c->GetBox();
    if (cb.left > pb.right || pb.left > cb.right || cb.bottom > pb.top || pb.bottom > cb.top) continue;
    // The cutter runs along half the outline: a scan of it per vertex of the piece would be quadratic.
    const Point* cv = c->GetVertices();
    const int cn = c->GetVertexCount();
    const std::unordered_set<Point, PointHash> of_cutter(cv, cv + cn), crossing(crossings.begin(), crossings.end());
    std::vector<Point> kept;
    const int n = polygon->GetVertexCount();
    const Point* v = polygon->GetVertices();
    for (int i = 0; i < n; ++i)
      if (!of_cutter.count(v[i]) || crossing.count(v[i])) kept.push_back(v[i]);
    if (kept.size() < 3) continue;
    if (!(kept.front() == kept.back())) kept.push_back(kept.front());
    if (kept.size() < 4) continue;
    polygon->SetVertices(kept.data(), int(kept.size()));
    polygon->RecalcBox();
  }
}

}  // namespace

namespace {

// Every (vertex i, edge k) with i < k <= n - 2 where vertex i lies strictly inside the edge p[k]-p[k+1]
// (its foot on the edge is itself and no end of the edge), sorted. The vertices are indexed by position:
// an edge looks only at the vertices within one unit of its box, through the thinner of its two slabs,
// so a polygon of many vertices is not scanned once per vertex.
std::vector<std::pair<int, int>> VerticesInsideEdges(const Point* p, int n) {
  std::vector<std::pair<int, int>> inside;
  if (n < 3) return inside;
  const size_t count = static_cast<size_t>(n);
  std::vector<int> by_x(count), by_y(count);
  for (int i = 0; i < n; ++i) by_x[size_t(i)] = by_y[size_t(i)] = i;
  const auto xy = [p](int a, int b) { return std::tie(p[a].x, p[a].y, a) < std::tie(p[b].x, p[b].y, b); };
  const auto yx = [p](int a, int b) { return std::tie(p[a].y, p[a].x, a) < std::tie(p[b].y, p[b].x, b); };
  std::sort(by_x.begin(), by_x.end(), xy);
  std::sort(by_y.begin(), by_y.end(), yx);
  // The run of `list` (sorted by one coordinate first) whose first coordinate lies in [m0, m1].
  const auto range = [p](const std::vector<int>& list, bool major_x, int64_t m0, int64_t m1) {
    const auto major = [p, major_x](int i) { return int64_t(major_x ? p[i].x : p[i].y); };
    const auto lo = std::lower_bound(list.begin(), list.end(), m0, [&](int i, int64_t v) { return major(i) < v; });
    const auto hi = std::upper_bound(lo, list.end(), m1, [&](int64_t v, int i) { return v < major(i); });
    return std::pair{lo, hi};
  };
  const auto test = [&](int i, int k) {
    if (i >= k) return;
    Point foot;
    if (SegmentFootPoint(p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[i].x, p[i].y, &foot) && foot == p[i] &&
        !(foot == p[k]) && !(foot == p[k + 1]))
      inside.emplace_back(i, k);
  };
  for (int k = 1; k <= n - 2; ++k) {
    // The rounded foot equals the vertex only within one unit of the edge's box.
    const int64_t x0 = int64_t(std::min(p[k].x, p[k + 1].x)) - 1, x1 = int64_t(std::max(p[k].x, p[k + 1].x)) + 1;
    const int64_t y0 = int64_t(std::min(p[k].y, p[k + 1].y)) - 1, y1 = int64_t(std::max(p[k].y, p[k + 1].y)) + 1;
    const auto [xa, xb] = range(by_x, true, x0, x1);
    const auto [ya, yb] = range(by_y, false, y0, y1);
    if (xb - xa <= yb - ya) {
      for (auto it = xa; it != xb; ++it)
        if (p[*it].y >= y0 && p[*it].y <= y1) test(*it, k);
    } else {
      for (auto it = ya; it != yb; ++it)
        if (p[*it].x >= x0 && p[*it].x <= x1) test(*it, k);
    }
  }
  std::sort(inside.begin(), inside.end());
  return inside;
}

}  // namespace

void SplitAtTouchPoints(const Point* p, int n, std::vector<std::vector<Point>>* out) {
  // Later equal points by position, and the edges each vertex lies inside, so that finding where a
  // closed sub-loop ends needs no scan of the rest of the list.
  std::map<std::pair<int32_t, int32_t>, std::vector<int>> at;
  for (int i = 0; i < n; ++i) at[{p[i].x, p[i].y}].push_back(i);
  const std::vector<std::pair<int, int>> inside = VerticesInsideEdges(p, n);
  std::vector<Point> q;
  int i = 0;
  while (i < n) {
    q.push_back(p[i]);
    const auto& same = at[{p[i].x, p[i].y}];
    const auto next = std::upper_bound(same.begin(), same.end(), i);
    const int equal_at = next != same.end() && *next <= n - 2 ? *next : n;
    // The first edge after i that holds p[i] strictly inside, before the next equal point.
    const auto edge = std::upper_bound(inside.begin(), inside.end(), std::pair{i, i});
    const int foot_at = edge != inside.end() && edge->first == i ? edge->second : n;
    const bool closed_by_foot = foot_at < equal_at;
    const int stop = closed_by_foot ? foot_at : equal_at < n ? equal_at : -1;
    if (stop < 0) {
      ++i;
      continue;
    }
    std::vector<Point> sub(p + i, p + stop + 1);
    if (closed_by_foot) sub.push_back(p[i]);
    SplitAtTouchPoints(sub.data(), int(sub.size()), out);
    i = stop + 1;
  }
  if (q.size() > 3) out->push_back(std::move(q));
}

int CCellDoc::SplitByCutters(const CObj* object, const std::vector<std::unique_ptr<CBoundary>>& cutters,
                             std::vector<CObj*>* out, const std::vector<Point>* crossings) {
  const size_t first_out = out->size();
  const auto fail = [&](bool message) {
    if (message) platform::LogText(platform::kLogError, kSliceFailed);
    for (size_t k = first_out; k < out->size(); ++k) delete (*out)[k];
    out->resize(first_out);
    return 0;
  };
  std::vector<std::unique_ptr<CObj>> owned;  // pieces waiting for the next cutter
  std::vector<const CObj*> work{object};
  size_t b = 0;
  BooleanOperator& engine = ReusedOperator();
  PostModeScope scope(engine, 0);
  for (size_t ci = 0; ci < cutters.size(); ++ci) {
    const CBoundary& c = *cutters[ci];
    const bool last = ci + 1 == cutters.size();
    const size_t end = work.size();
    for (; b < end; ++b) {
      const CObj* e = work[b];
      if (e->GetKind() == kKindPath) {
        std::vector<CPath*> pieces;
        if (!PathCutoutPolygon(static_cast<const CPath&>(*e), c.GetVertices(), c.GetVertexCount(), &pieces))
          return fail(true);
        if (pieces.size() <= 1) {
          for (CPath* p : pieces) delete p;
          continue;
        }
        for (CPath* p : pieces) {
          MarkAsNewObject(p);
          p->SetSelected(1);
          out->push_back(p);
        }
        continue;
      }
      if (!IsSliceShape(e->GetKind())) return fail(false);
      std::unique_ptr<CObj> f = OutlineClone(*e);
      CBoolOutlines outlines;
      outlines.Add(f.get());
      outlines.Add(&c);
      BoolEdgeList inside, outside;
      if (!engine.AndAll(outlines.List(), inside)) return fail(true);
      BuildPieces(inside, e->GetLayer(), 0, 1, out);
      if (!engine.SubtractLast(outlines.List(), outside)) return fail(true);
      std::vector<CObj*> rest;
      BuildPieces(outside, e->GetLayer(), 0, 1, &rest);
      for (CObj* r : rest) {
        if (last) {
          if (crossings) CleanPiece(r, cutters, *crossings);
          out->push_back(r);
        } else {
          owned.emplace_back(r);
          work.push_back(r);
        }
      }
    }
  }
  return 1;
}

int CCellDoc::SliceObject(const CObj* m, int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<CObj*>* out) {
  if (!m) return 0;
  if (m->GetKind() == kKindBoundary && IsCrossingPolygon(*m)) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid polygon is not allowed.\r\n");
    return 0;
  }
  const size_t before = out->size();
  CutObject(m, Point{x1, y1}, Point{x2, y2}, out);
  return out->size() > before ? 1 : 0;
}

int CCellDoc::CutObject(const CObj* m, const Point& a, const Point& b, std::vector<CObj*>* out) {
  const Point seg[3] = {a, b, a};
  if (!RectTouchesPolygon(m->GetBox(), seg, 3)) return 0;
  const int kind = m->GetKind();
  if (kind == kKindPath) {
    std::vector<std::unique_ptr<CBoundary>> cutters;
    auto cutter = std::make_unique<CBoundary>();
    cutter->SetKind(kKindBoundary);
    cutter->SetVertices(seg, 3);
    cutters.push_back(std::move(cutter));
    return SplitByCutters(m, cutters, out, nullptr);
  }
  if (!IsSliceShape(kind)) return 0;
  const std::vector<Point> outline = Outline(*m);
  std::vector<std::vector<Point>> loops;
  SplitAtTouchPoints(outline.data(), int(outline.size()), &loops);
  const bool rect = kind == kKindBox;
  const bool o = rect || Ccw(outline);
  std::vector<Point> crossings;  // X: every distinct crossing, in the order found
  std::vector<std::unique_ptr<CBoundary>> cutters;
  for (const auto& u : loops) {
    if (!rect && Ccw(u) != o) continue;
    CrossingList s{a.x == b.x, {}, 0, 0};
    std::vector<Point> w;
    const size_t n = u.size();
    for (size_t c = 0; c + 1 < n; ++c) {
      if (c == 0 || !(u[c] == w.back())) w.push_back(u[c]);
      Point x;
      if (!IntersectSegments(a.x, a.y, b.x, b.y, u[c].x, u[c].y, u[c + 1].x, u[c + 1].y, &x, 1)) continue;
      if (!(x == w.back())) w.push_back(x);
      s.Insert(x);
    }
    w.push_back(u[n - 1]);
    if (s.end_mark < s.front_mark) std::reverse(s.s.begin(), s.s.end());
    for (const Point& x : s.s)
      if (std::find(crossings.begin(), crossings.end(), x) == crossings.end()) crossings.push_back(x);
    if (s.s.size() < 2) continue;
    // The outline from the first crossing to the last, then back along the segment.
    const size_t start = size_t(std::find(w.begin(), w.end(), s.s.front()) - w.begin());
    if (start == w.size()) continue;
    std::vector<Point> path;
    for (size_t k = 0; k < w.size(); ++k) {
      const Point& e = w[(start + k) % w.size()];
      if (k > 0 && e == s.s.back()) break;
      path.push_back(e);
    }
    for (size_t k = s.s.size(); k-- > 0;) path.push_back(s.s[k]);
    if (path.size() <= 3) continue;
    std::vector<std::vector<Point>> parts;
    SplitAtTouchPoints(path.data(), int(path.size()), &parts);
    for (auto& part : parts) {
      if (!rect && Ccw(part) != o) continue;
      cutters.push_back(LoopPolygon(part));
    }
  }
  if (cutters.empty()) return 0;
  return SplitByCutters(m, cutters, out, &crossings);
}

int CCellDoc::Slice(const Point& a, const Point& b) {
  if (!edit_) return 0;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  if (!CheckSelectedPolygons(*this, selection, kRefuseInvalid, true)) return 0;
  CReplaceCommit commit;
  commit.selection = selection;
  commit.leaves.assign(selection.size(), kLeaveStay);
  commit.results_first = true;
  commit.keep = GeometrySettings().keep_source != 0;
  for (size_t i = 0; i < selection.size(); ++i) {
    const size_t before = commit.results.size();
    CutObject(selection[i], a, b, &commit.results);
    if (commit.results.size() > before) commit.leaves[i] = kLeaveReplace;
  }
  if (commit.results.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  Line does not slice any selected objects.\r\n");
    return 0;
  }
  step.Touch(Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  CommitReplace(*this, step, commit);
  if (!commit.keep) step.NoteBoxShrunk();
  step.Finish();
  latest_command = "Slice";
  return 1;
}
