// Path cuts along the centre line; see path_cuts.h.

#include "editor/document/path_cuts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "editor/database/path.h"
#include "editor/database/rect_relations.h"
#include "geometry/planar.h"

namespace {

// A line through a corner meets two neighbouring sides at the same point, so a point already in
// `out` is skipped; a repeat would give Split a zero-length piece.
void AddCrossing(const Point& p, const Point& q, const Point& a, const Point& b, std::vector<Point>* out) {
  Point x;
  if (!IntersectSegments(p.x, p.y, q.x, q.y, a.x, a.y, b.x, b.y, &x, 1)) return;
  for (const Point& seen : *out)
    if (seen == x) return;
  out->push_back(x);
}

// Nearest to P first; a stable sort keeps the order found among equal distances.
void SortFrom(const Point& p, std::vector<Point>* out) {
  std::vector<std::pair<int32_t, Point>> keyed;
  keyed.reserve(out->size());
  for (const Point& x : *out) keyed.emplace_back(PointDistanceRounded(p.x, p.y, x.x, x.y), x);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) (*out)[i] = keyed[i].second;
}

// A piece as a new object: path kind, no id (the cell numbers it), no group, its box from the outline.
void MarkAsNewPiece(CPath* piece) {
  piece->SetKind(kKindPath);
  piece->SetId(-1);
  piece->SetGroup(0);
  piece->RecalcBox();
}

// Borrowed points of the closed polygon. Split also uses the pointer to this as a switch: null
// means a rectangle cut, for which no vertex flags are made.
struct PolygonShape {
  const Point* pts;
  int n;
};

// One split for both shapes: crossings per centre segment, pieces between them.
template <typename Crossings>
bool Split(const CPath& path, Crossings crossings, const PolygonShape* polygon, std::vector<CPath*>* pieces) {
  std::unique_ptr<CPath> folded(static_cast<CPath*>(path.Clone()));
  if (!folded) return false;
  // Folding sets the copy's type to 0, so `finish` needs the source's type to make the pieces of a
  // round path round again.
  const int source_type = path.GetPathType();
  FoldPathExtensions(folded.get());
  const std::vector<Point> c = folded->GetCentre();
  const size_t n = c.size();
  std::vector<std::vector<Point>> lines;
  if (n >= 2) {
    // `start` is where the open piece begins, `next` the first centre vertex it has still to pass.
    // With the centre (0,0), (100,0), (100,100) and crossings at x 20 and 60 on the first segment,
    // the pieces are (0,0)-(20,0), (20,0)-(60,0) and, from start (60,0) and next 1, the tail
    // (60,0), (100,0), (100,100).
    Point start = c[0];
    size_t next = 1;
    std::vector<Point> x;
    for (size_t i = 0; i + 1 < n; ++i) {
      x.clear();
      if (!crossings(c[i], c[i + 1], &x)) continue;
      std::vector<Point> line{start};
      for (size_t k = next; k <= i; ++k) line.push_back(c[k]);
      line.push_back(x.front());
      lines.push_back(std::move(line));
      for (size_t j = 0; j + 1 < x.size(); ++j) lines.push_back({x[j], x[j + 1]});
      start = x.back();
      next = i + 1;
    }
    // Without a crossing `lines` stays empty, which marks the uncut case below; otherwise the rest
    // after the last crossing becomes the final piece.
    if (!lines.empty()) {
      std::vector<Point> line{start};
      for (size_t k = next; k < n; ++k) line.push_back(c[k]);
      lines.push_back(std::move(line));
    }
  }
  const auto finish = [&](CPath* piece) {
    if (source_type == 1) piece->SetPathType(1);
    piece->Rebuild();
    MarkAsNewPiece(piece);
    pieces->push_back(piece);
  };
  if (lines.empty()) {
    // Zero flags make PieceInsidePolygon count an uncut line as outside, so the callers settle the
    // wholly inside case before they split.
    if (polygon) folded->GetVertexFlags().assign(folded->GetCentre().size(), 0);
    finish(folded.release());
    return true;
  }
  for (std::vector<Point>& line : lines) {
    auto* piece = static_cast<CPath*>(folded->Clone());
    // The cleanup deletes everything in `pieces`, so the vector has to come in empty.
    if (!piece) {
      for (CPath* made : *pieces) delete made;
      pieces->clear();
      return false;
    }
    if (polygon) {
      std::vector<int32_t> flags(line.size(), 0);
      for (size_t k = 0; k < line.size(); ++k)
        flags[k] = (k == 0 || k + 1 == line.size() || PointInPolygonP(polygon->pts, polygon->n, line[k])) ? 1 : 0;
      piece->SetCentre(std::move(line));
      piece->GetVertexFlags() = std::move(flags);
    } else {
      piece->SetCentre(std::move(line));
    }
    finish(piece);
  }
  return true;
}

// A crossing that falls on the start of a piece gives two equal leading points; the and and cutout
// rules drop such pieces.
bool FirstTwoDiffer(const CPath& p) { return p.GetVertexCount() >= 2 && !(p.GetCentre()[0] == p.GetCentre()[1]); }

// A rectangle is convex, so vertices within it put the segments between them within it too; the
// midpoint test of the polygon form is not needed.
bool AllInRect(const CPath& p, const Rect& r) {
  for (const Point& q : p.GetCentre())
    if (!PointInRect(r, q.x, q.y)) return false;
  return true;
}

// Split flags the ends of a cut piece 1 without testing them, so a two-point piece passes the loop
// and its midpoint decides: (40,0) for a piece from (20,0) to (60,0). Longer pieces are judged by
// their inner vertices.
bool PieceInsidePolygon(const CPath& p, const Point* pts, int n) {
  const std::vector<int32_t>& flags = p.GetVertexFlags();
  if (flags.size() != p.GetCentre().size()) return false;
  for (int32_t f : flags)
    if (f != 1) return false;
  if (p.GetVertexCount() == 2) {
    const Point& a = p.GetCentre()[0];
    const Point& b = p.GetCentre()[1];
    const Point mid{int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
    return PointInPolygonP(pts, n, mid);
  }
  return true;
}

// The path itself as the one piece, selected.
bool Whole(const CPath& path, std::vector<CPath*>* out) {
  auto* copy = static_cast<CPath*>(path.Clone());
  if (!copy) return false;
  MarkAsNewPiece(copy);
  copy->SetSelected(1);
  out->push_back(copy);
  return true;
}

// Keeps the pieces `rule` selects (1 selected, 0 unselected, -1 dropped).
template <typename Rule>
void Survive(std::vector<CPath*>& pieces, Rule rule, std::vector<CPath*>* out) {
  // Takes over the pieces: dropped ones are deleted, kept ones pass to `out`, and the pointers in
  // `pieces` must not be used afterwards.
  for (CPath* p : pieces) {
    const int verdict = p->GetVertexCount() >= 2 ? rule(*p) : -1;
    if (verdict < 0) {
      delete p;
      continue;
    }
    p->SetSelected(uint8_t(verdict));
    p->GetVertexFlags().clear();
    out->push_back(p);
  }
}

}  // namespace

Point ExtendEndPoint(const Point& n, const Point& e, double d) {
  const int32_t step = RoundToInt32(d);
  // Axis-parallel ends skip the trigonometry, so the other coordinate stays exact. Equal points
  // land here too and move up: (5,5) twice with d 10 gives (5,15).
  if (n.x == e.x) return Point{e.x, n.y <= e.y ? e.y + step : e.y - step};
  if (n.y == e.y) return Point{n.x <= e.x ? e.x + step : e.x - step, e.y};
  // With N (0,0), E (30,40) and d 10 the end moves to (36,48).
  const double a = std::atan2(double(e.y) - n.y, double(e.x) - n.x);
  return Point{RoundToInt32(e.x + d * std::cos(a)), RoundToInt32(e.y + d * std::sin(a))};
}

bool FoldPathExtensions(CPath* path) {
  if (!path) return false;
  const int type = path->GetPathType();
  std::vector<Point> c = path->GetCentre();
  if ((type == 2 || type == 4) && c.size() >= 2) {
    // Type 2 reaches out by half the width at both ends: (0,0)-(100,0) of width 20 becomes
    // (-10,0)-(110,0). Type 4 has its own amounts, 0 when none are stored.
    double begin = path->GetWidth() / 2.0, end = begin;
    if (type == 4) {
      const auto ext = path->GetExtensions().value_or(std::make_pair(0, 0));
      begin = ext.first, end = ext.second;
    }
    c.front() = ExtendEndPoint(c[1], c[0], begin);
    c.back() = ExtendEndPoint(c[c.size() - 2], c.back(), end);
    path->SetCentre(std::move(c));
  }
  // The ends now lie in the centre line itself; keeping the old type or extensions would count
  // them twice.
  path->SetPathType(0);
  path->SetExtensions(std::nullopt);
  return true;
}

// `out` is not cleared: points already in it take part in the duplicate test and the sort, so
// Split empties its vector for each segment.
bool RectCrossings(const Point& p, const Point& q, const Rect& r, std::vector<Point>* out) {
  const Point lb{r.left, r.bottom}, rb{r.right, r.bottom}, rt{r.right, r.top}, lt{r.left, r.top};
  AddCrossing(p, q, lb, rb, out);
  AddCrossing(p, q, rb, rt, out);
  AddCrossing(p, q, rt, lt, out);
  AddCrossing(p, q, lt, lb, out);
  SortFrom(p, out);
  return !out->empty();
}

bool PolygonCrossings(const Point& p, const Point& q, const Point* pts, int n, std::vector<Point>* out) {
  // The last point must repeat the first, or the closing edge is not tested.
  for (int i = 0; i + 1 < n; ++i) AddCrossing(p, q, pts[i], pts[i + 1], out);
  SortFrom(p, out);
  return !out->empty();
}

bool SplitPathAtRect(const CPath& path, const Rect& r, std::vector<CPath*>* pieces) {
  return Split(path, [&](const Point& p, const Point& q, std::vector<Point>* x) { return RectCrossings(p, q, r, x); },
               nullptr, pieces);
}

bool SplitPathAtPolygon(const CPath& path, const Point* pts, int n, std::vector<CPath*>* pieces) {
  const PolygonShape shape{pts, n};
  return Split(
      path, [&](const Point& p, const Point& q, std::vector<Point>* x) { return PolygonCrossings(p, q, pts, n, x); },
      &shape, pieces);
}

// True with nothing appended means that no piece survived, not that the cut failed.
bool PathMinusRect(const CPath& path, const Rect& r, std::vector<CPath*>* out) {
  if (CompareRect(r, path.GetBox()) == 1) return true;
  std::vector<CPath*> pieces;
  if (!SplitPathAtRect(path, r, &pieces)) return false;
  Survive(pieces, [&](const CPath& p) { return AllInRect(p, r) ? -1 : 1; }, out);
  return true;
}

bool PathAndRect(const CPath& path, const Rect& r, std::vector<CPath*>* out) {
  if (CompareRect(r, path.GetBox()) == 1) return Whole(path, out);
  std::vector<CPath*> pieces;
  if (!SplitPathAtRect(path, r, &pieces)) return false;
  Survive(pieces, [&](const CPath& p) { return AllInRect(p, r) && FirstTwoDiffer(p) ? 1 : -1; }, out);
  return true;
}

bool PathCutoutRect(const CPath& path, const Rect& r, std::vector<CPath*>* out) {
  if (CompareRect(r, path.GetBox()) == 1) return Whole(path, out);
  std::vector<CPath*> pieces;
  if (!SplitPathAtRect(path, r, &pieces)) return false;
  Survive(pieces, [&](const CPath& p) { return !FirstTwoDiffer(p) ? -1 : AllInRect(p, r) ? 1 : 0; }, out);
  return true;
}

bool PathMinusPolygon(const CPath& path, const Point* pts, int n, std::vector<CPath*>* out) {
  // Has to come before the split: an uncut line is flagged as outside there and would survive.
  if (AllPointsInPolygon(path.GetVertices(), path.GetVertexCount(), pts, n)) return true;
  std::vector<CPath*> pieces;
  if (!SplitPathAtPolygon(path, pts, n, &pieces)) return false;
  Survive(pieces, [&](const CPath& p) { return PieceInsidePolygon(p, pts, n) ? -1 : 1; }, out);
  return true;
}

bool PathAndPolygon(const CPath& path, const Point* pts, int n, std::vector<CPath*>* out) {
  // A centre line wholly inside keeps the path, as the rectangle form does.
  if (AllPointsInPolygon(path.GetVertices(), path.GetVertexCount(), pts, n)) return Whole(path, out);
  std::vector<CPath*> pieces;
  if (!SplitPathAtPolygon(path, pts, n, &pieces)) return false;
  Survive(pieces, [&](const CPath& p) { return PieceInsidePolygon(p, pts, n) && FirstTwoDiffer(p) ? 1 : -1; }, out);
  return true;
}

bool PathCutoutPolygon(const CPath& path, const Point* pts, int n, std::vector<CPath*>* out) {
  // Tested first because the split would mark an uncut inside path as outside and leave it
  // unselected.
  if (AllPointsInPolygon(path.GetVertices(), path.GetVertexCount(), pts, n)) return Whole(path, out);
  std::vector<CPath*> pieces;
  if (!SplitPathAtPolygon(path, pts, n, &pieces)) return false;
  Survive(pieces, [&](const CPath& p) { return !FirstTwoDiffer(p) ? -1 : PieceInsidePolygon(p, pts, n) ? 1 : 0; },
          out);
  return true;
}
