/*
 * Turns a straight cut through a cell into the intervals along it where a mask is open.
 * GatherCutShapes flattens the hierarchy into outlines in top cell coordinates, and
 * OutlineCrossings reduces one outline to pairs of positions on the line. MaskCoverage unites
 * those pairs for a layer, and MaskOpenings combines the terms of a mask with MaskComplement and
 * IntersectIntervals. The interval functions rely on their inputs being sorted and paired as
 * start, end; Normalize establishes that for coverage.
 */
#include "editor/verification/xsection/cut_line.h"

#include <algorithm>
#include <climits>
#include <string>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/transform.h"
#include "platform/base/text.h"

namespace {

constexpr double kJoin = 0.0001;  // um: stretches closer than this join, shorter ones vanish

struct Stretch {
  double start, end;
};

// Sorted, overlapping or nearly touching stretches joined, near-empty ones dropped.
std::vector<double> Normalize(std::vector<Stretch>& stretches) {
  // With starts in order, a stretch needs comparing only with the last merged one.
  std::sort(stretches.begin(), stretches.end(), [](const Stretch& a, const Stretch& b) { return a.start < b.start; });
  std::vector<Stretch> merged;
  for (const Stretch& s : stretches) {
    // [0, 1] and [1.00005, 2] are 0.00005 apart and become [0, 2]. The max matters for a stretch
    // inside its predecessor: [0, 5] and [1, 2] must stay [0, 5].
    if (!merged.empty() && s.start - merged.back().end < kJoin)
      merged.back().end = std::max(merged.back().end, s.end);
    else
      merged.push_back(s);
  }
  std::vector<double> out;
  // Length is tested after merging, so slivers that touch can add up to a stretch that is kept.
  for (const Stretch& s : merged)
    if (s.end - s.start >= kJoin) {
      out.push_back(s.start);
      out.push_back(s.end);
    }
  return out;
}

}  // namespace

namespace {

// State of one gathering, shared by the recursive Walk calls: path holds the cells entered from
// the top down to the current one, found collects the shapes.
struct Gathering {
  const Rect rect;
  const CutLayers& layers;
  const CCell* top;
  CRtDrcScope own;  // the cell's own shapes; its instances are walked here
  std::vector<const CCell*> path;
  std::vector<CRtDrcShape> found;

  // Here t maps the coordinates of cell to those of the top cell, while rect stays in top cell
  // coordinates at every depth.
  void Walk(const CCell& cell, const CTransform& t) {
    cell.CollectRtDrcShapes(rect, t, own, "", 0, &found);
    const CQuadTree* tree = cell.GetInstanceTree();
    if (!tree) return;
    path.push_back(&cell);
    // The tree is in the cell's own coordinates, so the search rectangle is mapped back; the hits
    // are then tested again in top cell coordinates.
    tree->ForEachInRect(t.Inverse().MapRect(rect), [&](CObj* o) {
      if (o->GetKind() != kKindInstance || RectsApart(t.MapRect(o->GetBox()), rect)) return;
      auto* inst = static_cast<const CInstance*>(o);
      CCell* placed = inst->FindPlacedCell();
      // A cell not yet in memory is loaded here on demand; if that fails its name is reported and
      // the walk goes on with the next instance.
      if (!placed || (!placed->HasFlags(kCellLoaded) && !placed->LoadKeeping(const_cast<CCell*>(top)))) {
        if (layers.missing_cell) layers.missing_cell(inst->GetCellName());
        return;
      }
      // A cell placing itself, directly or through others, is not entered again on its own way down.
      if (!inst->GetTransform() || std::find(path.begin(), path.end(), placed) != path.end()) return;
      const CTransform outer = CTransform::Compose(t, *inst->GetTransform());
      if (!inst->IsArray()) return Walk(*placed, outer);
      int i0, i1, j0, j1;
      // Limits the loops to the range of elements reported for the cut rectangle, so a large array
      // need not be walked whole.
      if (!inst->ElementRange(placed->GetBox(), outer.Inverse().MapRect(rect), false, &i0, &i1, &j0, &j1)) return;
      for (int r = j0; r <= j1; ++r)
        for (int c = i0; c <= i1; ++c) {
          // The shift is composed inside the instance's transform, so rows and columns turn with a
          // rotated array.
          CTransform shift;
          shift.Translate(int32_t(int64_t(c) * inst->GetColumnSpacing()), int32_t(int64_t(r) * inst->GetRowSpacing()));
          Walk(*placed, CTransform::Compose(outer, shift));
        }
    });
    // Must balance the push above: a cell left in path would be refused as recursive when placed
    // again elsewhere.
    path.pop_back();
  }
};

}  // namespace

std::vector<CutShape> GatherCutShapes(const CCell& top, const CutLine& line, const CutLayers& layers) {
  const int32_t c = line.Coordinate();
  // A rectangle of no thickness across the whole coordinate range. Truncation loses no crossed
  // shape: at 1.2345 um the line lies at 1234.5 units, and an outline with integer points that
  // crosses it also spans 1234.
  const Rect rect = line.direction == kCutHorizontal ? Rect{INT32_MIN, c, INT32_MAX, c} : Rect{c, INT32_MIN, c, INT32_MAX};
  Gathering g{rect, layers, &top, {}, {}, {}};
  g.own.visible_layers = layers.gathered;
  g.own.depth = 0;
  g.Walk(top, CTransform());
  std::vector<CutShape> shapes;
  shapes.reserve(g.found.size());
  std::vector<std::string> names(256);
  std::vector<bool> named(256, false);
  for (CRtDrcShape& f : g.found) {
    // The flag, not the text, marks a layer as looked up, so a layer with an empty name is not
    // asked for again.
    if (!named[f.layer]) {
      names[f.layer] = layers.name ? layers.name(f.layer) : std::string();
      named[f.layer] = true;
    }
    shapes.push_back({names[f.layer], std::move(f.points)});
  }
  return shapes;
}

// Walks the edges of the outline, noting where they cross or lie on the line, then sorts and thins
// the positions. Points are compared in database units, results are in um.
std::vector<double> OutlineCrossings(const Point* points, int count, const CutLine& line) {
  std::vector<double> values;
  if (!points || count < 2) return values;
  const bool h = line.direction == kCutHorizontal;
  const double L = line.position * 1000;
  const double pos = line.position;
  auto along = [h](const Point& p) { return double(h ? p.x : p.y); };
  auto across = [h](const Point& p) { return double(h ? p.y : p.x); };
  // A repeated closing point is left out, since the modulo below already joins the last point to
  // the first.
  const int distinct = points[count - 1] == points[0] ? count - 1 : count;
  for (int i = 0; i < distinct; ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % distinct];
    const double ya = across(a), yb = across(b);
    if ((ya < L && L < yb) || (ya > L && L > yb)) {
      const double xa = along(a) * 0.001, xb = along(b) * 0.001, yam = ya * 0.001, ybm = yb * 0.001;
      // Linear interpolation along the edge: from (0, 0) to (2000, 1000) at y = 0.5 um it gives
      // (-2 * 0.5) / -1 = 1 um. The divisor cannot be zero because the ends lie strictly on
      // opposite sides.
      values.push_back(((xa - xb) * pos - xa * ybm + xb * yam) / (yam - ybm));
    } else if (ya != L) {
      continue;
    } else if (yb == L) {
      // An edge along the line gives both its ends. A square from 0 to 1000 cut at y = 0 yields 0
      // and 1 from its bottom edge, and its sides add nothing.
      values.push_back(along(a) * 0.001);
      values.push_back(along(b) * 0.001);
    } else {
      const double yp = across(points[(i + distinct - 1) % distinct]);
      // A corner on the line counts when the outline passes through to the other side; one that
      // merely touches the line gives nothing.
      if ((yp > L && yb < L) || (yp < L && yb > L)) values.push_back(along(a) * 0.001);
    }
  }
  std::sort(values.begin(), values.end());
  // A value met twice is an edge the outline runs along and back (a cut to a hole): both go, and at an
  // even position the value before them goes too, so the stretch is not split there.
  std::vector<double> kept;
  if (values.empty()) return kept;
  kept.push_back(values[0]);
  for (size_t k = 1; k < values.size(); ++k) {
    // Positions 0, 1, 1, 2 become 0, 2: the second 1 stands at index 2 and removes the first. A
    // removal can empty the list, hence the test before back().
    if (kept.empty() || values[k] != kept.back()) {
      kept.push_back(values[k]);
    } else if (k % 2 == 0) {
      kept.pop_back();
    }
  }
  return kept;
}

std::vector<double> MaskCoverage(const std::vector<CutShape>& shapes, std::string_view name, const CutLine& line) {
  std::vector<Stretch> stretches;
  if (name.empty()) return {};
  for (const CutShape& s : shapes) {
    if (!platform::EqualsNoCase(s.layer, name)) continue;
    const std::vector<double> x = OutlineCrossings(s.points.data(), int(s.points.size()), line);
    for (size_t i = 0; i + 1 < x.size(); i += 2) stretches.push_back({x[i], x[i + 1]});
  }
  return Normalize(stretches);
}

// Sweeps from r0 to r1, with from marking the end of what is covered so far. For 0 to 10 and
// coverage 2, 4, 8, 12 the result is 0, 2, 4, 8; empty coverage gives the whole range.
std::vector<double> MaskComplement(const std::vector<double>& coverage, double r0, double r1) {
  std::vector<double> out;
  double from = r0;
  for (size_t i = 0; i + 1 < coverage.size() && from < r1; i += 2) {
    if (coverage[i + 1] <= from) continue;
    if (coverage[i] > from) {
      out.push_back(from);
      out.push_back(std::min(coverage[i], r1));
    }
    from = std::max(from, coverage[i + 1]);
  }
  if (from < r1) {
    out.push_back(from);
    out.push_back(r1);
  }
  return out;
}

void IntersectIntervals(std::vector<double>& result, const std::vector<double>& other) {
  std::vector<double> out;
  size_t i = 0, j = 0;
  while (i + 1 < result.size() && j + 1 < other.size()) {
    const double lo = std::max(result[i], other[j]);
    const double hi = std::min(result[i + 1], other[j + 1]);
    if (lo < hi) {
      out.push_back(lo);
      out.push_back(hi);
    }
    // The stretch that ends first can meet nothing further, so its list advances. {0, 5, 8, 10}
    // with {3, 9} gives {3, 5, 8, 9}.
    if (result[i + 1] < other[j + 1])
      i += 2;
    else
      j += 2;
  }
  result = std::move(out);
}

std::vector<double> MaskOpenings(std::string_view mask, const std::vector<CutShape>& shapes, const CutLine& line,
                                 double r0, double r1, const LayerLookup& is_layer) {
  std::vector<double> openings;
  bool first = true;
  for (const MaskTerm& term : SplitMaskTerms(mask, is_layer)) {
    std::vector<double> stretches = MaskCoverage(shapes, term.layer, line);
    // A bare "Not" opens nothing; without this case its empty coverage would turn into the full
    // range.
    if (term.complement) stretches = term.layer.empty() ? std::vector<double>() : MaskComplement(stretches, r0, r1);
    if (stretches.empty()) return {};
    // The first term is taken as it is, because intersecting with the initially empty list would
    // leave nothing.
    if (first) {
      openings = std::move(stretches);
      first = false;
    } else {
      IntersectIntervals(openings, stretches);
      if (openings.empty()) return {};
    }
  }
  return openings;
}
