/*
 * Traces a net from one object of a cell through layers and placed cells. Start gets the chain of
 * layers and contacts from the connection table and runs Step on chain positions with pending
 * shapes until none remain; Step calls Search, which goes down the hierarchy through SearchCell,
 * DescendInstances and SearchElement in recursion. A query is carried down into each cell's own
 * coordinates, while AddShape maps what it finds back up and appends it to shapes_. pending_ and
 * done_ hold indices into shapes_, by chain position. BuildResult copies the finished shapes out
 * after a successful Start.
 */
#include "editor/verification/nets/net_tracer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/quad_tree.h"
#include "platform/base/abort_flag.h"
#include "platform/base/text.h"

namespace {

constexpr size_t kPollEvery = 1000;

// The corners of a box in the order a turned box keeps them: (left, top), (right, top), (right, bottom),
// (left, bottom), (left, top).
void BoxCorners(const Rect& r, Point out[5]) {
  out[0] = {r.left, r.top};
  out[1] = {r.right, r.top};
  out[2] = {r.right, r.bottom};
  out[3] = {r.left, r.bottom};
  out[4] = out[0];
}

Rect BoxOf(const std::vector<Point>& pts) {
  Rect r = kEmptyBox;
  for (const Point& p : pts) GrowBox(r, p.x, p.y);
  return r;
}

bool Loaded(CCell* cell) { return (cell->GetFlags() & kCellLoaded) || cell->Load(); }

}  // namespace

// Parallel arrays are emptied together: shape_position_ with shapes_, and spans_ with paths_. The
// scratch_ lists stay for the next trace, as do the table and layers.
void NetTracer::Reset() {
  cell_ = nullptr;
  chain_names_.clear();
  chain_.clear();
  pending_.clear();
  done_.clear();
  shapes_.clear();
  shapes_.shrink_to_fit();
  shape_position_.clear();
  spans_.clear();
  found_bits_.clear();
  found_bits_.shrink_to_fit();
  keys_.clear();
  paths_.clear();
  path_index_.clear();
  direction_ = 1;
  aborted_ = false;
  next_poll_ = kPollEvery;
  elements_visited_ = 0;
}

// Numbers a placement path, giving the same number each time the same element is reached, so that
// path and object id together identify a shape. spans_ grows in step with paths_ because both are
// indexed by that number.
uint32_t NetTracer::PathOf(uint32_t parent, int32_t instance, int32_t column, int32_t row) {
  const PathNode node{parent, instance, column, row};
  auto [it, inserted] = path_index_.emplace(node, uint32_t(paths_.size()));
  if (inserted) {
    paths_.push_back(node);
    spans_.emplace_back();
  }
  return it->second;
}

void NetTracer::PrepareFound(uint32_t path, const CCell* cell) {
  FoundSpan& span = spans_[path];
  if (span.prepared) return;
  // Set before the budget is tested, so a refusal is final. A bitmap granted later would hide ids
  // already put in keys_, since MarkFound looks in one place only.
  span.prepared = true;
  const size_t words = (size_t(std::max(cell->GetObjectSlots(), 0)) + 63) / 64;
  // The edit cell always gets its span (an eighth of a byte per slot beside its objects); placed cells
  // share a budget that grows with the shapes found, so a large cell met in many placements that
  // yield little stays in the hash set.
  constexpr size_t kSpareWords = size_t(1) << 20;
  if (path != 0 && found_bits_.size() + words > kSpareWords + 4 * shapes_.size()) return;
  if (words > UINT32_MAX) return;
  // An offset rather than a pointer, because later spans resize found_bits_ and can move it.
  span.offset = found_bits_.size();
  span.words = uint32_t(words);
  found_bits_.resize(found_bits_.size() + words, 0);
}

bool NetTracer::MarkFound(uint32_t path, int32_t id) {
  const FoundSpan& span = spans_[path];
  // Id 70 sits in word 1, bit 6. An id past the span, or any id when the span has no words, goes
  // to the hash set.
  const uint64_t bit = uint32_t(id);
  if (bit < uint64_t(span.words) * 64) {
    uint64_t& word = found_bits_[span.offset + (bit >> 6)];
    const uint64_t mask = uint64_t(1) << (bit & 63);
    if (word & mask) return false;
    word |= mask;
    return true;
  }
  return keys_.insert(Key(path, id)).second;
}

// Climbs from the innermost placement to path 0, then writes the levels outermost first. Shape 45
// in instance 7, itself inside column 0, row 3 of array 12, gives "12[0][3]:7:45".
std::string NetTracer::PathKey(const MarkedShape& shape) const {
  std::vector<const PathNode*> levels;
  for (uint32_t p = shape.path; p != 0; p = paths_[p].parent) levels.push_back(&paths_[p]);
  std::string text;
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    text += std::to_string((*it)->instance);
    if ((*it)->column >= 0)
      text += "[" + std::to_string((*it)->column) + "][" + std::to_string((*it)->row) + "]";
    text += ":";
  }
  return text + std::to_string(shape.id);
}

int NetTracer::LayerOfShape(size_t shape) const {
  return shape < shape_position_.size() ? chain_[shape_position_[shape]] : -1;
}

// Stores the object in edit-cell coordinates. False means an unsupported kind, an outline without
// points or a shape already recorded, and then nothing is added.
bool NetTracer::AddShape(const CObj* object, uint32_t path, const CTransform& placement, bool mapped,
                         std::vector<uint32_t>* found) {
  MarkedShape s;
  s.path = path;
  s.id = object->GetId();
  switch (object->GetKind()) {
    case kKindBox:
      if (!mapped) {
        s.box = object->GetBox();
      } else if (placement.IsRightAngle()) {
        s.box = placement.MapRect(object->GetBox());
      } else {
        // A turned box becomes its closed outline, mapped with the polygons below.
        Point corners[5];
        BoxCorners(object->GetBox(), corners);
        s.polygon = true;
        s.points.assign(corners, corners + 5);
      }
      break;
    case kKindBoundary: {
      const auto* b = static_cast<const CBoundary*>(object);
      s.polygon = true;
      s.points.assign(b->GetVertices(), b->GetVertices() + b->GetVertexCount());
      break;
    }
    case kKindPath: {
      const auto* p = static_cast<const CPath*>(object);
      s.polygon = true;
      s.points.assign(p->GetOutline(), p->GetOutline() + p->GetOutlineCount());
      break;
    }
    default: return false;
  }
  if (s.polygon) {
    if (mapped)
      for (Point& p : s.points) p = placement.Map(p);
    s.box = BoxOf(s.points);
    if (s.points.empty()) return false;
  }
  // Last of the refusals, so an object turned down above isn't marked as found.
  if (!MarkFound(path, s.id)) return false;
  found->push_back(uint32_t(shapes_.size()));
  shapes_.push_back(std::move(s));
  // A placeholder; Search or Start writes the real chain position once AddShape returns.
  shape_position_.push_back(0);
  if (shapes_.size() >= next_poll_) {
    next_poll_ += kPollEvery;
    if (platform::PollAbort()) aborted_ = true;
  }
  return true;
}

void NetTracer::SearchCell(CCell* cell, int layer, const Query& query, uint32_t path, const CTransform& placement,
                           std::vector<uint32_t>* found) {
  if (aborted_) return;
  const int n = int(query.points.size());
  const Point* pts = n ? query.points.data() : nullptr;
  // One answer list per descent level, kept between queries: a query then costs no allocation.
  if (scratch_depth_ == scratch_.size()) scratch_.push_back(std::make_unique<CObjArray>());
  // The lists are held by unique_ptr, so this reference stays valid when a deeper level of the
  // recursion makes scratch_ grow.
  CObjArray& objects = *scratch_[scratch_depth_];
  objects.Clear();
  struct Level {
    size_t* depth;
    ~Level() { --*depth; }
  } level{&++scratch_depth_};
  if (CQuadTree* tree = cell->GetLayerTree(layer)) {
    tree->QueryTouching(query.box, n, pts, &objects, nullptr);
    if (objects.GetSize() > 0) PrepareFound(path, cell);
    for (CObj* o : objects)
      if (o && !Found(path, o->GetId())) AddShape(o, path, placement, path != 0, found);
  }
  if (CQuadTree* tree = cell->GetInstanceTree()) {
    objects.Clear();
    tree->QueryTouching(query.box, n, pts, &objects, nullptr);
    for (CObj* o : objects)
      if (o && o->GetKind() == kKindInstance)
        DescendInstances(static_cast<CInstance*>(o), layer, query, path, placement, found);
  }
}

void NetTracer::SearchElement(CCell* child, int layer, const Query& query, uint32_t path,
                              const CTransform& placement, const CTransform& element, std::vector<uint32_t>* found) {
  // The shape into the element's own frame: a box stays a box through a right angle, else its corners.
  const CTransform inverse = element.Inverse();
  Query local;
  if (query.points.empty() && inverse.IsRightAngle()) {
    local.box = inverse.MapRect(query.box);
  } else {
    if (query.points.empty()) {
      Point corners[5];
      BoxCorners(query.box, corners);
      local.points.assign(corners, corners + 5);
    } else {
      local.points = query.points;
    }
    for (Point& p : local.points) p = inverse.Map(p);
    local.box = BoxOf(local.points);
  }
  // element applies first, then placement, so the result maps the child straight to the edit cell.
  SearchCell(child, layer, local, path, CTransform::Compose(placement, element), found);
}

void NetTracer::DescendInstances(CInstance* instance, int layer, const Query& query, uint32_t path,
                                 const CTransform& placement, std::vector<uint32_t>* found) {
  CCell* child = instance->FindPlacedCell();
  if (!child || !Loaded(child)) return;
  const CTransform placed = instance->GetTransform() ? *instance->GetTransform() : CTransform();
  if (!instance->IsArray()) {
    SearchElement(child, layer, query, PathOf(path, instance->GetId(), -1, -1), placement, placed, found);
    return;
  }
  int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  // Limits the loops to the elements the query can reach. The query box is first taken into the
  // array's unturned frame, where columns and rows run along the axes.
  if (!instance->ElementRange(child->GetBox(), placed.Inverse().MapRect(query.box), true, &i0, &i1, &j0, &j1))
    return;
  for (int i = i0; i <= i1 && !aborted_; ++i)
    for (int j = j0; j <= j1 && !aborted_; ++j) {
      ++elements_visited_;
      CTransform shift;
      // The product is formed in 64 bits before narrowing. Column 3 with a spacing of 500 shifts
      // by 1500.
      shift.Set(0, 1, 1, int32_t(int64_t(i) * instance->GetColumnSpacing()),
                int32_t(int64_t(j) * instance->GetRowSpacing()));
      // The shift applies before placed, so a turned instance turns its whole grid, not only the
      // contents of each element.
      SearchElement(child, layer, query, PathOf(path, instance->GetId(), i, j), placement,
                    CTransform::Compose(placed, shift), found);
    }
}

void NetTracer::Search(size_t index, size_t target, std::vector<uint32_t>* found) {
  const int layer = chain_[target];
  // A negative entry means no layer to search, so nothing gets queued at this position and the
  // trace doesn't pass through it.
  if (layer < 0) return;
  Query q;
  // Box and points are copied, since SearchCell appends to shapes_ and can move its elements while
  // the query is in use.
  q.box = shapes_[index].box;
  if (shapes_[index].polygon) q.points = shapes_[index].points;
  const size_t first = found->size();
  SearchCell(cell_, layer, q, 0, CTransform(), found);
  for (size_t k = first; k < found->size(); ++k) shape_position_[(*found)[k]] = uint16_t(target);
}

// Finishes one chain position. In a chain metal2, via, metal1, Step(1) first collects vias
// touching the pending vias, then leaves metal2 shapes in pending_[0] and metal1 shapes in
// pending_[2]. MarkFound lets a shape in once, so its neighbourhood isn't searched again in a
// later Step.
bool NetTracer::Step(size_t a) {
  // Same-layer growth until a round finds nothing.
  std::vector<uint32_t> work;
  work.swap(pending_[a]);
  std::vector<uint32_t> all;
  while (!work.empty() && !aborted_) {
    std::vector<uint32_t> fresh;
    for (uint32_t s : work) Search(s, a, &fresh);
    all.insert(all.end(), work.begin(), work.end());
    work.swap(fresh);
  }
  pending_[a].swap(all);
  for (size_t b : {a - 1, a + 1}) {
    if ((b == a - 1 && a == 0) || b >= chain_.size() || aborted_) continue;
    // b differs from a, so the appends can't disturb the list being walked.
    for (uint32_t s : pending_[a]) Search(s, b, &pending_[b]);
  }
  done_[a].insert(done_[a].end(), pending_[a].begin(), pending_[a].end());
  pending_[a].clear();
  return !aborted_;
}

NetTracer::Outcome NetTracer::Start(CCell* cell, const CObj* object) {
  Reset();
  if (!cell || !object || !layers_) return Outcome::kNothing;
  if (!(object->GetKind() & (kKindBox | kKindBoundary | kKindPath))) return Outcome::kNothing;
  chain_names_ = table_.BuildChain(layers_->LayerName(object->GetLayer()));
  for (const std::string& name : chain_names_) chain_.push_back(layers_->SearchLayer(name));
  const auto start = std::find(chain_.begin(), chain_.end(), int(object->GetLayer()));
  if (start == chain_.end()) {
    Reset();
    return Outcome::kNothing;
  }
  cell_ = cell;
  pending_.assign(chain_.size(), {});
  done_.assign(chain_.size(), {});
  paths_.push_back({0, 0, -1, -1});  // the edit cell itself
  spans_.emplace_back();
  PrepareFound(0, cell);
  const size_t position = size_t(start - chain_.begin());
  // Must stay alive through the loop below, during which AddShape polls for an abort.
  platform::CAbortWatch watch;
  std::vector<uint32_t> first;
  if (!AddShape(object, 0, CTransform(), false, &first)) {
    Reset();
    return Outcome::kNothing;
  }
  shape_position_[first[0]] = uint16_t(position);
  pending_[position] = first;
  direction_ = 1;
  size_t a = position;
  for (;;) {
    if (!Step(a)) break;
    if (a == 0) direction_ = 1;
    if (a + 1 == chain_.size()) direction_ = 0;
    // Looks for the nearest pending position on one side. Position a itself needn't be tested,
    // because a completed Step leaves its list empty.
    const auto next_in = [&](int direction, size_t* out) {
      if (direction == 1) {
        for (size_t b = a + 1; b < chain_.size(); ++b)
          if (!pending_[b].empty()) return *out = b, true;
      } else {
        for (size_t b = a; b-- > 0;)
          if (!pending_[b].empty()) return *out = b, true;
      }
      return false;
    };
    size_t next = 0;
    // Keeps sweeping one way and turns when that side has no work. With five positions and a start
    // at 2, shapes queued at 1 and 3 send it to 3 first; it goes on to 4 if Step(3) found any
    // there, else back down.
    if (next_in(direction_, &next)) {
      a = next;
    } else if (next_in(1 - direction_, &next)) {
      direction_ = 1 - direction_;
      a = next;
    } else {
      break;
    }
  }
  // Tested before Reset, which clears aborted_ along with the partial result.
  if (aborted_) {
    Reset();
    return Outcome::kAborted;
  }
  return Outcome::kTraced;
}

// Polygons come out by chain position, and within one in the order they were finished. A box
// becomes a closed outline of five points. The points are copied, so the record doesn't depend on
// the tracer afterwards.
void NetTracer::BuildResult(NetRecord* record) const {
  record->Clear();
  for (const std::vector<uint32_t>& list : done_)
    for (uint32_t index : list) {
      const MarkedShape& s = shapes_[index];
      if (s.polygon) {
        record->polygons.emplace_back(s.points.begin(), s.points.end());
      } else {
        const Rect& r = s.box;
        record->polygons.push_back({{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top},
                                    {r.left, r.bottom}});
      }
    }
  record->UpdateBox();
}
