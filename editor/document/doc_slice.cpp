// Slice: the selected shapes cut along a straight segment into their pieces on either side. Each outline
// loop the segment crosses gives a cutter polygon: the outline from the first crossing to the last and
// back along the segment through every crossing; the boolean engine then splits the shape by its
// cutters. Paths are cut along their centre line. Hole chopping (doc_chop.cpp) cuts with the same step.

#include <algorithm>
#include <map>
#include <memory>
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
void CleanPiece(CObj* piece, const std::vector<std::unique_ptr<CBoundary>>& cutters, const std::vector<Point>& crossings) {
  auto* polygon = dynamic_cast<CBoundary*>(piece);
  if (!polygon || piece->GetKind() != kKindBoundary) return;
  const Rect& pb = piece->GetBox();
  for (const auto& c : cutters) {
    const Rect& cb = c->GetBox();
    if (cb.left > pb.right || pb.left > cb.right || cb.bottom > pb.top || pb.bottom > cb.top) continue;
    const Point* cv = c->GetVertices();
    const int cn = c->GetVertexCount();
    std::vector<Point> kept;
    const int n = polygon->GetVertexCount();
    const Point* v = polygon->GetVertices();
    for (int i = 0; i < n; ++i) {
      const bool of_cutter = std::find(cv, cv + cn, v[i]) != cv + cn;
      const bool crossing = std::find(crossings.begin(), crossings.end(), v[i]) != crossings.end();
      if (!of_cutter || crossing) kept.push_back(v[i]);
    }
    if (kept.size() < 3) continue;
    if (!(kept.front() == kept.back())) kept.push_back(kept.front());
    if (kept.size() < 4) continue;
    polygon->SetVertices(kept.data(), int(kept.size()));
    polygon->RecalcBox();
  }
}

}  // namespace

void SplitAtTouchPoints(const Point* p, int n, std::vector<std::vector<Point>>* out) {
  // Later equal points by position, so that the scan for a closed sub-loop needs no pass of its own.
  std::map<std::pair<int32_t, int32_t>, std::vector<int>> at;
  for (int i = 0; i < n; ++i) at[{p[i].x, p[i].y}].push_back(i);
  std::vector<Point> q;
  int i = 0;
  while (i < n) {
    q.push_back(p[i]);
    int stop = -1;
    bool closed_by_foot = false;
    const auto& same = at[{p[i].x, p[i].y}];
    const auto next = std::upper_bound(same.begin(), same.end(), i);
    const int equal_at = next != same.end() && *next <= n - 2 ? *next : n;
    for (int k = i + 1; k <= n - 2 && k < equal_at; ++k) {
      Point foot;
      if (SegmentFootPoint(p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[i].x, p[i].y, &foot) && foot == p[i] &&
          !(foot == p[k]) && !(foot == p[k + 1])) {
        stop = k;
        closed_by_foot = true;
        break;
      }
    }
    if (stop < 0 && equal_at < n) stop = equal_at;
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
