// Edge, vertex and orthogonal stretch of the selected rectangles and polygons, on copies: every selected
// object is copied (rectangles as polygons), the given edges or vertices move on the copies, each
// changed copy passes the polygon check, and only then do the copies replace the objects, in one undo
// step. Edges and vertices are found through a hash of their end points (an edge without regard to its
// direction) to the (copy, segment) entries in selection and segment order, re-indexed per copy as it
// changes; a lookup takes the first entry that still matches, which is the first match a scan of
// every copy and segment would find.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/document/cell_doc.h"
#include "geometry/geo_types.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

const CDocSettings* Settings() { return DocFrame() ? DocFrame()->GetSettings() : nullptr; }

uint64_t PointKey(const Point& p) { return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y); }

struct PairKey {
  uint64_t a, b;
  bool operator==(const PairKey&) const = default;
};
struct PairHash {
  size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
};
PairKey EdgeKey(const Point& p, const Point& q) {
  const uint64_t a = PointKey(p), b = PointKey(q);
  return a < b ? PairKey{a, b} : PairKey{b, a};
}

struct Entry {
  int copy;
  int index;
  bool operator<(const Entry& o) const { return copy != o.copy ? copy < o.copy : index < o.index; }
};

// The copies of the selection (rectangles as polygons) with the edge and vertex index over them.
class StretchCopies {
 public:
  explicit StretchCopies(const CObjArray& selected) {
    copies_.reserve(size_t(selected.GetSize()));
    for (const CObj* o : selected) {
      std::unique_ptr<CObj> c(o->Clone());
      if (c && c->GetKind() == kKindBox) {
        std::unique_ptr<CObj> polygon(static_cast<const CBox*>(c.get())->ToBoundary());
        if (polygon) c = std::move(polygon);
      }
      copies_.push_back(std::move(c));
    }
    for (int i = 0; i < int(copies_.size()); ++i) Index(i);
  }
  int Count() const { return int(copies_.size()); }
  CObj* At(int i) const { return copies_[size_t(i)].get(); }
  CBoundary* Polygon(int i) const {
    CObj* o = At(i);
    return o && o->GetKind() == kKindBoundary ? static_cast<CBoundary*>(o) : nullptr;
  }
  std::unique_ptr<CObj>& Slot(int i) { return copies_[size_t(i)]; }

  // Re-indexes the copy after a change; old entries of it are checked against the vertices on lookup.
  void Index(int i) {
    const CBoundary* p = Polygon(i);
    if (!p) return;
    const Point* v = p->GetVertices();
    for (int k = 0; k + 1 < p->GetVertexCount(); ++k) {
      edges_[EdgeKey(v[k], v[k + 1])].push_back({i, k});
      vertices_[PointKey(v[k])].push_back({i, k});
    }
  }
  // The first (copy, segment) whose segment joins the two points in either direction; copy -1 when none.
  Entry FindEdge(const Point& p, const Point& q) const {
    const auto it = edges_.find(EdgeKey(p, q));
    Entry best{-1, 0};
    if (it == edges_.end()) return best;
    const PairKey key = EdgeKey(p, q);
    for (const Entry& e : it->second) {
      const CBoundary* b = Polygon(e.copy);
      if (!b || e.index + 1 >= b->GetVertexCount()) continue;
      if (!(EdgeKey(b->GetVertices()[e.index], b->GetVertices()[e.index + 1]) == key)) continue;
      if (best.copy < 0 || e < best) best = e;
    }
    return best;
  }
  Entry FindVertex(const Point& p) const {
    const auto it = vertices_.find(PointKey(p));
    Entry best{-1, 0};
    if (it == vertices_.end()) return best;
    for (const Entry& e : it->second) {
      const CBoundary* b = Polygon(e.copy);
      if (!b || e.index + 1 >= b->GetVertexCount() || !(b->GetVertices()[e.index] == p)) continue;
      if (best.copy < 0 || e < best) best = e;
    }
    return best;
  }

 private:
  std::vector<std::unique_ptr<CObj>> copies_;
  std::unordered_map<PairKey, std::vector<Entry>, PairHash> edges_;
  std::unordered_map<uint64_t, std::vector<Entry>> vertices_;
};

bool SameSegment(const CBoundary& b, int k, const Point& p, const Point& q) {
  const Point* v = b.GetVertices();
  return (v[k] == p && v[k + 1] == q) || (v[k] == q && v[k + 1] == p);
}

// A copy whose outline, without its redundant vertices, is an axis-parallel rectangle becomes a
// rectangle object again; any other keeps its vertices as they were changed.
void NormaliseRectangles(StretchCopies& copies) {
  for (int i = 0; i < copies.Count(); ++i) {
    const CBoundary* p = copies.Polygon(i);
    if (!p) continue;
    std::unique_ptr<CBoundary> scratch(static_cast<CBoundary*>(p->Clone()));
    if (!scratch) continue;
    scratch->RemoveRedundantVertices();
    scratch->RecalcBox();
    if (scratch->GetVertexCount() != 5 || !IsRectangleOutline(scratch->GetVertices(), 5)) continue;
    std::unique_ptr<CObj> box(scratch->ToBox());
    if (!box) continue;
    box->SetProperties(p->CopyProperties(p->GetProperties()));
    copies.Slot(i) = std::move(box);
  }
}

}  // namespace

CObj* CCellDoc::CheckPolygon(CBoundary* raw, int count_before, const char* light_refusal,
                             const char* full_refusal, bool keep_shape) const {
  std::unique_ptr<CBoundary> polygon(raw);
  if (!polygon) return nullptr;
  const CDocSettings* settings = Settings();
  const bool light = !settings || settings->allow_invalid_polygon ||
                     (settings->skip_large_check && count_before >= 10000);
  if (light) {
    const int before = polygon->GetVertexCount();
    polygon->RemoveRedundantVertices();
    if (polygon->GetVertexCount() != before) polygon->RecalcBox();
    if (polygon->IsRectangle()) {
      if (keep_shape) return polygon.release();
      if (CBox* box = polygon->ToBox()) {
        box->SetProperties(polygon->CopyProperties(polygon->GetProperties()));
        return box;
      }
    }
    if (polygon->GetVertexCount() < 4) {
      platform::LogText(platform::kLogError, light_refusal);
      return nullptr;
    }
    return polygon.release();
  }
  // An axis-parallel rectangle of some area is its own clean outline: the engine would give it back.
  polygon->RecalcBox();
  const Rect& b = polygon->GetBox();
  if (polygon->IsRectangle() && b.left < b.right && b.bottom < b.top && polygon->GetVertices()[0] == polygon->GetVertices()[4]) {
    if (keep_shape) return polygon.release();
    if (CBox* box = polygon->ToBox()) {
      box->SetProperties(polygon->CopyProperties(polygon->GetProperties()));
      return box;
    }
  }
  std::unique_ptr<CObj> clean(SelfAndPolygon(polygon.get()));
  if (!clean) {
    platform::LogText(platform::kLogError, full_refusal);
    return nullptr;
  }
  if (keep_shape) {
    polygon->RecalcBox();
    return polygon.release();
  }
  clean->SetId(polygon->GetId());
  clean->SetSelected(polygon->GetSelected());
  clean->SetProperties(polygon->CopyProperties(polygon->GetProperties()));
  return clean.release();
}

int CCellDoc::CheckSelectionPolygons() {
  if (!edit_) return 1;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  for (const CObj* o : std::as_const(*edit_).Selection())
    if (!(o->GetKind() & (kKindBox | kKindBoundary))) {
      platform::LogText(platform::kLogError, "ERROR> Selected Objects are not Polygon all.\r\n");
      return 0;
    }
  return 1;
}

int CCellDoc::CheckSelectionOrthogonal() {
  if (!CheckSelectionPolygons()) return 0;
  if (!edit_) return 1;
  for (const CObj* o : std::as_const(*edit_).Selection()) {
    if (o->GetKind() != kKindBoundary) continue;
    const auto* b = static_cast<const CBoundary*>(o);
    const Point* v = b->GetVertices();
    for (int k = 0; k + 1 < b->GetVertexCount(); ++k)
      if (v[k].x != v[k + 1].x && v[k].y != v[k + 1].y) {
        platform::LogText(platform::kLogError, "ERROR> Selected Objects are not Orthogonal all.\r\n");
        return 0;
      }
  }
  return 1;
}

int CCellDoc::RunStretch(int which, const Point* points, int n) {
  static const char* const kWords[] = {"EdgeMove", "VertexMove", "OrthogonalObjectStretch"};
  if (!view_ || !edit_ || !points || n < 1) return 0;
  platform::WaitCursor wait;
  if (edit_->HasFlags(kCellSwapped) && !edit_->Load()) return 0;
  CCell* cell = edit_;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) return 0;
  Rect old_selection{0, 0, 0, 0};
  SelectionBoundingBox(selected, &old_selection);
  Rect old_extent{0, 0, 0, 0};
  CObjArray instances;
  ScreenExtentFromFiltered(selected, &old_extent, &instances, 0, 1);
  const int given = which == 1 ? n : 2 * n;
  const Point d = points[given];
  StretchCopies copies(selected);
  bool full_failure = false;
  // The check after a change: on a refusal nothing is stored.
  auto check = [&](int i) {
    CBoundary* p = copies.Polygon(i);
    if (!p) return true;
    const int before = p->GetVertexCount();
    CObj* checked = CheckPolygon(static_cast<CBoundary*>(copies.Slot(i).release()), before,
                                 "ERROR>  Operation results are not polygon.\r\n",
                                 "ERROR>  Invalid polygon is not allowed.\r\n", which == 2);
    if (!checked) {
      const CDocSettings* s = Settings();
      full_failure = !(s && (s->allow_invalid_polygon || (s->skip_large_check && before >= 10000))) || which == 2;
      return false;
    }
    checked->RecalcBox();
    copies.Slot(i).reset(checked);
    // A rectangle result stays a polygon while further edges may move it; the end makes it a
    // rectangle again.
    if (checked->GetKind() == kKindBox)
      if (CBoundary* polygon = static_cast<CBox*>(checked)->ToBoundary()) copies.Slot(i).reset(polygon);
    copies.Index(i);
    return true;
  };
  auto refuse = [&]() {
    if (full_failure) {
      Rect r{old_selection.left - std::abs(d.x), old_selection.bottom - std::abs(d.y),
             old_selection.right + std::abs(d.x), old_selection.top + std::abs(d.y)};
      InvalidateWorldRect(view_->EditToTop().MapRect(NormalizedRect(r)));
    }
    return 0;
  };
  int moved = 0;
  if (which == 0) {
    for (int e = 0; e < n; ++e) {
      const Entry at = copies.FindEdge(points[2 * e], points[2 * e + 1]);
      if (at.copy < 0) continue;
      if (!copies.Polygon(at.copy)->MoveEdge(at.index, d)) continue;
      if (!check(at.copy)) return refuse();
      ++moved;
    }
  } else if (which == 1) {
    for (int e = 0; e < n; ++e) {
      const Entry at = copies.FindVertex(points[e]);
      if (at.copy < 0) continue;
      copies.Polygon(at.copy)->SetVertex(at.index, Point{points[e].x + d.x, points[e].y + d.y});
      if (!check(at.copy)) return refuse();
      ++moved;
    }
  } else {
    struct Item {
      int copy;
      int first;
      int second;
    };
    std::vector<Item> items;
    std::vector<bool> used(size_t(n), false);
    for (int e = 0; e < n; ++e) {
      if (used[size_t(e)]) continue;
      used[size_t(e)] = true;
      const Entry at = copies.FindEdge(points[2 * e], points[2 * e + 1]);
      if (at.copy < 0) continue;
      Item item{at.copy, at.index, -1};
      const CBoundary* b = copies.Polygon(at.copy);
      int next = e + 1;
      while (next < n && used[size_t(next)]) ++next;
      for (int k = 0; next < n && k + 1 < b->GetVertexCount(); ++k) {
        if (!SameSegment(*b, k, points[2 * next], points[2 * next + 1])) continue;
        item.second = k;
        used[size_t(next)] = true;
        while (next < n && used[size_t(next)]) ++next;
      }
      items.push_back(item);
    }
    for (const Item& item : items) {
      CBoundary* b = copies.Polygon(item.copy);
      if (!b) continue;
      for (int k : {item.first, item.second}) {
        if (k < 0 || k + 1 >= b->GetVertexCount()) continue;
        const bool vertical = b->GetVertices()[k].x == b->GetVertices()[k + 1].x;
        b->MoveEdge(k, vertical ? Point{d.x, 0} : Point{0, d.y});
      }
      if (!check(item.copy)) return refuse();
      ++moved;
    }
  }
  if (moved == 0) return 0;
  NormaliseRectangles(copies);
  // Commit: every selected object is replaced by its copy, in selection order.
  CEditStep step(*this);
  step.Begin(copies.Count());
  cell->Selection().Clear();
  for (int i = 0; i < copies.Count(); ++i) {
    CObj* o = selected[i];
    std::unique_ptr<CObj>& copy = copies.Slot(i);
    if (copy) {
      copy->SetSelected(1);
      if (step.Replace(o->GetId(), copy.get())) {
        copy.release();
        continue;
      }
    }
    o->SetSelected(1);
    cell->Selection().Add(o);
  }
  if (which == 2) view_->SetNeedsRedraw(true);
  if (instances.GetSize() > 0) InvalidateObjects(old_extent, instances);
  latest_command = kWords[which];
  return step.Finish();
}

int CCellDoc::EdgeMove(const Point* points, int edges, int /*redraw*/) { return RunStretch(0, points, edges); }
int CCellDoc::VertexMove(const Point* points, int vertices, int /*redraw*/) { return RunStretch(1, points, vertices); }
int CCellDoc::OrthogonalObjectStretch(const Point* points, int edges, int /*unused*/) {
  return RunStretch(2, points, edges);
}
