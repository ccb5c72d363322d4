// ConnectPath: the selected paths joined into one. Paths whose ends meet are walked as a chain (from a
// free end) or a ring (closed at its start); any other arrangement is joined by proximity, each next
// path the one with the nearest end, a straight segment bridging the gap. Every path ends up in the
// joined one exactly once.

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

void AppendCentre(const CPath& p, bool reversed, std::vector<Point>* out) {
  const std::vector<Point>& c = p.GetCentre();
  if (reversed)
    out->insert(out->end(), c.rbegin(), c.rend());
  else
    out->insert(out->end(), c.begin(), c.end());
}

double SquaredDistance(const Point& a, const Point& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return dx * dx + dy * dy;
}

// The walk along paths whose ends meet: from `first` (reversed or not) the next path each time is the
// first unused one whose start, else whose end, is the last point. False when the walk cannot reach
// every path (a chain and a separate ring, two rings).
bool WalkJoined(const std::vector<const CPath*>& paths, size_t first, bool reversed, bool ring,
                std::vector<Point>* out) {
  std::vector<bool> used(paths.size(), false);
  used[first] = true;
  AppendCentre(*paths[first], reversed, out);
  for (size_t step = 1; step < paths.size(); ++step) {
    const Point last = out->back();
    bool found = false;
    for (size_t k = 0; k < paths.size() && !found; ++k) {
      if (used[k]) continue;
      const std::vector<Point>& c = paths[k]->GetCentre();
      if (c.front() == last || c.back() == last) {
        AppendCentre(*paths[k], !(c.front() == last), out);
        used[k] = found = true;
      }
    }
    if (!found) return false;
  }
  // A ring closes at its start point.
  if (ring && !(out->back() == out->front())) out->push_back(out->front());
  return true;
}

// The join by proximity; `first` receives the index of the path it starts with.
void JoinByProximity(const std::vector<const CPath*>& paths, const Rect& area, std::vector<Point>* out,
                     size_t* first) {
  const bool horizontal = int64_t(area.right) - area.left > int64_t(area.top) - area.bottom;
  const auto coordinate = [&](const Point& p) { return horizontal ? p.x : p.y; };
  int64_t best = std::numeric_limits<int32_t>::max();
  size_t start = 0;
  bool reversed = false;
  for (size_t k = 0; k < paths.size(); ++k) {
    const int64_t s = coordinate(paths[k]->GetCentre().front()), e = coordinate(paths[k]->GetCentre().back());
    if (s < best && s <= e) best = s, start = k, reversed = false;
    if (e < best && e <= s) best = e, start = k, reversed = true;
  }
  *first = start;
  std::vector<bool> used(paths.size(), false);
  used[start] = true;
  AppendCentre(*paths[start], reversed, out);
  for (size_t step = 1; step < paths.size(); ++step) {
    const Point end = out->back();
    // The nearest end wins; a path with both ends equally far is taken forward.
    double nearest = std::numeric_limits<double>::infinity();
    size_t pick = paths.size();
    bool pick_reversed = false;
    for (size_t k = 0; k < paths.size(); ++k) {
      if (used[k]) continue;
      const double ds = SquaredDistance(end, paths[k]->GetCentre().front());
      const double de = SquaredDistance(end, paths[k]->GetCentre().back());
      const double d = std::min(ds, de);
      if (d < nearest) nearest = d, pick = k, pick_reversed = de < ds;
    }
    used[pick] = true;
    AppendCentre(*paths[pick], pick_reversed, out);
  }
}

}  // namespace

bool CCellDoc::ConnectPath() {
  platform::WaitCursor wait;
  CCell* cell = edit_;
  if (!cell) return false;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return false;
  CObjArray work;
  std::as_const(*cell).Selection().CopyTo(&work);
  cell->Selection().Clear();
  const auto refuse = [&](const char* text) {
    for (CObj* o : work) {
      o->SetSelected(1);
      cell->Selection().Add(o);
    }
    if (text) platform::LogText(platform::kLogError, text);
    return false;
  };
  std::vector<const CPath*> paths;
  for (CObj* o : work) {
    const auto* p = o->GetKind() == kKindPath ? dynamic_cast<const CPath*>(o) : nullptr;
    if (!p || p->GetVertexCount() < 1) return refuse("ERROR> Selected Objects are not paths all.\r\n");
    paths.push_back(p);
  }
  for (const CPath* p : paths)
    if (p->GetVertexCount() >= 2 && p->GetCentre().front() == p->GetCentre().back())
      return refuse("ERROR> Closed path cannot be connected with other paths.\r\n");
  if (paths.size() < 2) return refuse("ERROR>  More than two paths are selected.\r\n");
  for (const CPath* p : paths) {
    if (p->GetLayer() != paths[0]->GetLayer()) return refuse("ERROR>  Selected paths are not same layer.\r\n");
    if (p->GetWidth() != paths[0]->GetWidth()) return refuse("ERROR>  Selected paths width are not same.\r\n");
  }

  // How the ends meet: 0 an interior link, 1 a chain end, 2 isolated, 3 a branch.
  Rect area = paths[0]->GetBox();
  int sum = 0;
  size_t chain_start = paths.size();
  bool chain_start_reversed = false;
  for (size_t k = 0; k < paths.size(); ++k) {
    RectExpand(area, paths[k]->GetBox());
    const Point& a = paths[k]->GetCentre().front();
    const Point& b = paths[k]->GetCentre().back();
    int s = 0, e = 0;
    for (size_t j = 0; j < paths.size(); ++j) {
      if (j == k) continue;
      for (const Point* q : {&paths[j]->GetCentre().front(), &paths[j]->GetCentre().back()}) {
        s += *q == a;
        e += *q == b;
      }
    }
    if (s >= 2 || e >= 2) {
      sum += 3;
    } else if (s == 1 && e == 1) {
    } else if (s + e == 1) {
      sum += 1;
      // The later chain end starts the walk, from its free end.
      chain_start = k;
      chain_start_reversed = s == 1;
    } else {
      sum += 2;
    }
  }
  std::vector<Point> centre;
  centre.reserve(64);
  size_t model = 0;  // the path the joined one is a copy of
  bool joined = false;
  if (sum == 2 && chain_start < paths.size()) {
    joined = WalkJoined(paths, chain_start, chain_start_reversed, false, &centre);
  } else if (sum == 0) {
    joined = WalkJoined(paths, 0, false, true, &centre);
  }
  if (!joined) {
    centre.clear();
    JoinByProximity(paths, area, &centre, &model);
  }
  if (centre.size() < 2) return refuse(nullptr);
  std::unique_ptr<CPath> path(static_cast<CPath*>(paths[model]->Clone()));
  if (!path) return refuse(nullptr);
  path->SetCentre(std::move(centre));
  path->Rebuild();
  // A join that collapses to a point leaves the sources as they are.
  if (path->GetVertexCount() < 2) return refuse(nullptr);
  path->SetSelected(1);
  path->SetId(-1);
  path->SetGroup(0);
  CPath* added = path.release();
  if (!cell->AddObject(added, 1)) {
    delete added;
    return refuse(nullptr);
  }
  cell->UndoBeginStepWithView(EditViewRect(), 1, int(paths.size()) + 1);
  cell->UndoRecord(UNDO_ADDED, added->GetId(), nullptr, 0, 0);
  RectExpand(area, added->GetBox());
  for (CObj* o : work) {
    const int32_t id = o->GetId();
    if (CObj* gone = cell->DetachObject(id)) {
      QueueRtDrcObject(id);
      cell->UndoRecord(UNDO_REMOVED, id, gone, 0, 0);
    }
  }
  SetModifiedMark(1);
  InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
  QueueRtDrcArea(area);
  cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "ConnectPath";
  return true;
}
