#include "editor/database/quad_tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/db_cell_view.h"
#include "editor/database/db_services.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/rect_relations.h"
#include "editor/database/transform.h"
#include "geometry/planar.h"

namespace {

const CDbSettings* MainSettings() {
  const CDbFrame* frame = DbFrame();
  return frame ? frame->Settings() : nullptr;
}

// Picking answers to the main frame's settings; a view outside a frame (batch, tests) brings its own.
const CDbSettings* PickSettings(const CDbView* view) {
  if (const CDbSettings* s = MainSettings()) return s;
  return view ? view->Settings() : nullptr;
}

}  // namespace

void CIdMarks::NewPass() {
  if (++pass_ == 0) {  // wrapped: old stamps could collide
    std::fill(stamps_.begin(), stamps_.end(), 0);
    pass_ = 1;
  }
}

bool CIdMarks::Mark(int32_t id) {
  if (id < 0) return true;
  if (size_t(id) >= stamps_.size()) stamps_.resize(size_t(id) + 1 + stamps_.size() / 2, 0);
  if (stamps_[size_t(id)] == pass_) return false;
  stamps_[size_t(id)] = pass_;
  return true;
}

bool CIdMarks::IsMarked(int32_t id) const {
  return id >= 0 && size_t(id) < stamps_.size() && stamps_[size_t(id)] == pass_;
}

CQuadTree::~CQuadTree() {
  for (CQuadTree* c : children_) delete c;
}

int CQuadTree::GetNodeCount() const {
  int n = 1;
  if (IsSplit())
    for (CQuadTree* c : children_) n += c->GetNodeCount();
  return n;
}

int CQuadTree::ChildFor(const Rect& box) const {
  if (!IsSplit()) return -1;
  if (box_.left > box_.right || box_.bottom > box_.top) {
    for (int i = 0; i < 4; ++i)
      if (RectInsideRect(box, children_[i]->box_)) return i;
    return -1;
  }
  // The children halve this box at its middle (ChildBoxes), so which one holds `box` whole follows from
  // two comparisons with the middle; the first child in the order 0..3 wins on the middle lines, as a
  // search over the children's boxes would have it. Every insert descends through here.
  return RectInsideRect(box, box_) ? ChildHolding(box) : -1;
}

int CQuadTree::ChildHolding(const Rect& box) const {
  if (!IsSplit()) return -1;
  const int32_t mx = int32_t((int64_t(box_.left) + box_.right) / 2);
  const int32_t my = int32_t((int64_t(box_.bottom) + box_.top) / 2);
  // Without branches: boxes filed in no order of place take each side of a middle at random, and a
  // mispredicted branch at every level of every descent cost more than the comparisons. Above the
  // middle the right child wins, else the left one; below it the left one wins, else the right one.
  const int up = box.bottom >= my, down = box.top <= my;
  const int right = box.left >= mx, left = box.right <= mx;
  const int child = 3 - left - up * (2 + right - left);  // up: 1 - right; else 3 - left
  const int held = (up | down) & (right | left);
  return child | (held - 1);  // -1 when no child holds the box
}

template <typename Step>
CQuadTree* CQuadTree::Descend(const Rect& box, int* depth, Step&& step, std::unique_ptr<CFinger>& kept) {
  if (!kept) kept.reset(new (std::nothrow) CFinger);
  CFinger* finger = kept.get();
  CQuadTree* node = this;
  int at = 0, c = -1;
  bool resumed = false;
  // A box of positive width and height lies in the region of one child at most, so when it lies in the
  // region of a node of the latest path it descends through that node and all above it: the walk
  // resumes there (objects filed one after another mostly go to the same or a neighbouring leaf).
  if (finger && finger->size > 1 && box.left < box.right && box.bottom < box.top && box_.left <= box_.right &&
      box_.bottom <= box_.top) {
    int i = finger->size - 1;
    while (i > 0 && !RectInsideRect(box, finger->path[i]->box_)) --i;
    if (i > 0) {
      for (int k = 0; k <= i; ++k) step(finger->path[k]);
      node = finger->path[i];
      at = i;
      c = node->ChildHolding(box);
      resumed = true;
    }
  }
  if (!resumed) {
    step(node);
    c = node->ChildFor(box);
  }
  for (; c >= 0; c = node->ChildHolding(box)) {
    node = node->children_[c];
    step(node);
    if (++at < CFinger::kLength && finger) finger->path[at] = node;
  }
  if (finger) {
    finger->path[0] = this;
    finger->size = at < CFinger::kLength ? at + 1 : 0;
  }
  *depth = at;
  return node;
}

namespace {
constexpr size_t kIndexedNode = 256;
const CObj* const kTombstone = reinterpret_cast<const CObj*>(uintptr_t(1));
}  // namespace

size_t CSlotIndex::Home(const CObj* object) const {
  const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(object)) >> 4) * 0x9E3779B97F4A7C15ull;
  return size_t(h >> 20) & (table_.size() - 1);
}

void CSlotIndex::Rehash(size_t size) {
  std::vector<Entry> old;
  old.swap(table_);
  table_.assign(size, Entry());
  used_ = live_ = 0;
  for (const Entry& e : old)
    if (e.key && e.key != kTombstone) Put(e.key, e.slot);
}

void CSlotIndex::Put(const CObj* object, int32_t slot) {
  if ((used_ + 1) * 2 > table_.size()) {
    size_t size = 64;
    while (size < (live_ + 1) * 4) size *= 2;
    Rehash(size);
  }
  size_t i = Home(object);
  size_t free_at = table_.size();
  for (;; i = (i + 1) & (table_.size() - 1)) {
    Entry& e = table_[i];
    if (e.key == object) {
      e.slot = slot;
      return;
    }
    if (e.key == kTombstone && free_at == table_.size()) free_at = i;
    if (!e.key) break;
  }
  if (free_at == table_.size()) {
    free_at = i;
    ++used_;
  }
  table_[free_at] = {object, slot};
  ++live_;
}

int32_t CSlotIndex::Take(const CObj* object) {
  if (table_.empty()) return -1;
  for (size_t i = Home(object);; i = (i + 1) & (table_.size() - 1)) {
    Entry& e = table_[i];
    if (!e.key) return -1;
    if (e.key == object) {
      const int32_t slot = e.slot;
      e.key = kTombstone;
      --live_;
      return slot;
    }
  }
}

void CQuadTree::IndexSlots() {
  slot_of_.reset();
  if (slots_.size() <= kIndexedNode) return;
  slot_of_ = std::make_unique<CSlotIndex>();
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i]) slot_of_->Put(slots_[i], int32_t(i));
}

CQuadTree::OwnList CQuadTree::ListFor(const CObj* o) const {
  if (o->GetKind() & (kKindText | kKindInstance)) return OwnList::kLoose;
  const Rect& b = o->GetBox();
  const int64_t height = int64_t(b.top) - b.bottom, width = int64_t(b.right) - b.left;
  const bool short_one = height >= 0 && height <= (int64_t(box_.top) - box_.bottom) / kOwnListShare;
  const bool narrow = width >= 0 && width <= (int64_t(box_.right) - box_.left) / kOwnListShare;
  const int32_t my = int32_t((int64_t(box_.bottom) + box_.top) / 2);
  if (narrow && (!short_one || (b.bottom <= my && my <= b.top))) return OwnList::kByLeft;
  return short_one ? OwnList::kByBottom : OwnList::kLoose;
}

const CQuadTree::COwnIndex* CQuadTree::CrowdedIndex() const {
  if (count_ < kCrowdedNode) return nullptr;
  if (!own_index_) {
    own_index_.reset(new (std::nothrow) COwnIndex);
    if (!own_index_) return nullptr;
  }
  COwnIndex& index = *own_index_;
  if (index.valid) return &index;
  try {
    index.by_bottom.clear();
    index.by_left.clear();
    index.loose.clear();
    index.max_height = 0;
    index.max_width = 0;
    index.gone = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
      const CObj* o = slots_[i];
      if (!o) continue;
      const Rect& b = o->GetBox();
      switch (ListFor(o)) {
        case OwnList::kByBottom:
          index.by_bottom.push_back(COwnIndex::Entry::Of(b.bottom, b, int32_t(i)));
          index.max_height = std::max(index.max_height, int64_t(b.top) - b.bottom);
          break;
        case OwnList::kByLeft:
          index.by_left.push_back(COwnIndex::Entry::Of(b.left, b, int32_t(i)));
          index.max_width = std::max(index.max_width, int64_t(b.right) - b.left);
          break;
        case OwnList::kLoose: index.loose.push_back(int32_t(i)); break;
      }
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::sort(index.by_bottom.begin(), index.by_bottom.end());
  std::sort(index.by_left.begin(), index.by_left.end());
  index.valid = true;
  return &index;
}

void CQuadTree::IndexPlaced(const CObj* o, int32_t slot) {
  if (!own_index_ || !own_index_->valid) return;
  COwnIndex& index = *own_index_;
  const auto file = [&](std::vector<COwnIndex::Entry>* list, const COwnIndex::Entry& e) {
    list->insert(std::upper_bound(list->begin(), list->end(), e), e);
  };
  try {
    const Rect& b = o->GetBox();
    switch (ListFor(o)) {
      case OwnList::kByBottom:
        file(&index.by_bottom, COwnIndex::Entry::Of(b.bottom, b, slot));
        index.max_height = std::max(index.max_height, int64_t(b.top) - b.bottom);
        break;
      case OwnList::kByLeft:
        file(&index.by_left, COwnIndex::Entry::Of(b.left, b, slot));
        index.max_width = std::max(index.max_width, int64_t(b.right) - b.left);
        break;
      case OwnList::kLoose:
        index.loose.insert(std::upper_bound(index.loose.begin(), index.loose.end(), slot), slot);
        break;
    }
  } catch (const std::bad_alloc&) {
    index.valid = false;
  }
}

void CQuadTree::IndexRemoved(const CObj* o, int32_t slot) {
  if (!own_index_ || !own_index_->valid) return;
  COwnIndex& index = *own_index_;
  // Found by the box it has now in the list that box files it in; an object whose box changed in
  // place is looked for slot by slot. Its entry is only marked: an erase would shift the list's tail
  // at every removal, and a run of removals (a delete of a selection) empties nodes one by one.
  const Rect& b = o->GetBox();
  const auto mark = [&](COwnIndex::Entry* e) {
    e->slot = ~e->slot;
    ++index.gone;
    if (index.gone < size_t(kCrowdedNode) || index.gone * 2 < index.by_bottom.size() + index.by_left.size()) return;
    for (auto* list : {&index.by_bottom, &index.by_left})
      list->erase(std::remove_if(list->begin(), list->end(), [](const COwnIndex::Entry& r) { return !r.Live(); }),
                  list->end());
    index.gone = 0;
  };
  const auto by_box = [&](std::vector<COwnIndex::Entry>* list, int32_t key) {
    for (auto at = std::lower_bound(list->begin(), list->end(), COwnIndex::Entry::Of(key, b, slot));
         at != list->end() && at->key == key && at->Slot() == slot; ++at)
      if (at->Live()) {
        mark(&*at);
        return true;
      }
    return false;
  };
  const auto by_slot = [&](std::vector<COwnIndex::Entry>* list) {
    auto at = std::find_if(list->begin(), list->end(), [&](const COwnIndex::Entry& r) { return r.slot == slot; });
    if (at == list->end()) return false;
    mark(&*at);
    return true;
  };
  const auto in_loose = [&] {
    auto at = std::lower_bound(index.loose.begin(), index.loose.end(), slot);
    if (at == index.loose.end() || *at != slot) return false;
    index.loose.erase(at);
    return true;
  };
  switch (ListFor(o)) {
    case OwnList::kByBottom:
      if (by_box(&index.by_bottom, b.bottom)) return;
      break;
    case OwnList::kByLeft:
      if (by_box(&index.by_left, b.left)) return;
      break;
    case OwnList::kLoose:
      if (in_loose()) return;
      break;
  }
  if (!by_slot(&index.by_bottom) && !by_slot(&index.by_left) && !in_loose()) index.valid = false;
}

uint8_t CQuadTree::CellShift(int32_t low, int32_t high) {
  // Of a power of two units each, the largest whose 32 do not pass the region's size, the 32nd also
  // taking what is left (a node's region is a power of two and the shared middle line). Any rule does
  // that keeps the order of the coordinates, the window's cells taken by the same.
  const uint64_t span = uint64_t(int64_t(high) - low) + 1;
  return uint8_t(std::max(0, int(std::bit_width(span)) - 6));
}

void CQuadTree::Place(CObj* object) {
  while (first_free_ < int(slots_.size()) && slots_[size_t(first_free_)]) ++first_free_;
  int at;
  if (first_free_ < int(slots_.size())) {
    at = first_free_++;
    slots_[size_t(at)] = CSlot(object, CellsOf(object->GetBox()));
  } else {
    at = int(slots_.size());
    slots_.push_back(CSlot(object, CellsOf(object->GetBox())));
    first_free_ = int(slots_.size());
  }
  ExtendOwn(object);
  ++count_;
  IndexPlaced(object, at);
  if (slot_of_)
    slot_of_->Put(object, at);
  else if (slots_.size() > kIndexedNode)
    IndexSlots();
}

int CQuadTree::Insert(CObj* object, int depth) {
  if (!object) return 0;
  const Rect& box = object->GetBox();
  if (depth == 0 && RectsApart(box, box_)) return 0;
  CQuadTree* node;
  if (depth == 0) {
    if (!finger_) finger_.reset(new (std::nothrow) CFinger);
    if (finger_) {
      // A node's extent holds its children's (inserts grow every node of their path; edge searches
      // tighten a node to its own objects and its children's extents), so the extents are grown from
      // the found node upwards only until one holds the box already: in a filled region that is the
      // leaf itself, instead of every node from the root down.
      node = Descend(box, &depth, [](CQuadTree*) {}, finger_);
      if (finger_->size == depth + 1) {
        for (int k = depth; k >= 0; --k) {
          CQuadTree* n = finger_->path[k];
          if (box.left <= box.right && box.bottom <= box.top && RectInsideRect(box, n->extent_)) break;
          n->Extend(box);
        }
      } else {
        for (CQuadTree* n = this; n != node; n = n->children_[n->ChildFor(box)]) n->Extend(box);
        node->Extend(box);
      }
    } else {
      node = Descend(box, &depth, [&box](CQuadTree* n) { n->Extend(box); }, finger_);
    }
  } else {
    // A split handing its objects down: no path is kept for the children.
    node = this;
    node->Extend(box);
    for (int c = node->ChildFor(box); c >= 0; c = node->ChildHolding(box)) {
      node = node->children_[c];
      node->Extend(box);
      ++depth;
    }
  }
  return node->PlaceAndSplit(object, depth);
}

void CQuadTree::CDescentAhead::Clear() {
  for (CPending& p : pending_) p = CPending();
}

CQuadTree::CDescentAhead::CFound CQuadTree::CDescentAhead::Next(CQuadTree* tree, const CObj* object) {
  CPending& fresh = pending_[oldest_];
  oldest_ = oldest_ + 1 == kDistance ? 0 : oldest_ + 1;
  const CFound found = fresh;
  fresh = CPending();
  if (tree && object) {
    const Rect& box = object->GetBox();
    if (box.left < box.right && box.bottom < box.top && RectInsideRect(box, tree->box_)) {
      // The latest insert's path was just read and is in the caches: the descent starts at its deepest
      // node that holds the box (a node at depth k of the path), as the insert's own would.
      // The nodes of the path that hold the box are its first ones (each lies in the one before), so
      // the last of them is found by halving.
      int at = 0;
      if (const CFinger* f = tree->finger_.get())
        for (int high = f->size - 1; at < high;) {
          const int mid = (at + high + 1) / 2;
          if (RectInsideRect(box, f->path[mid]->box_))
            at = mid;
          else
            high = mid - 1;
        }
      fresh.object = object;
      fresh.box = box;
      fresh.tree = tree;
      fresh.node = at > 0 ? tree->finger_->path[at] : tree;
      fresh.depth = at;
      fresh.done = false;
    }
  }
  for (CPending& p : pending_) {
    if (p.done) continue;
    CQuadTree* node = p.node;
    if (p.at_node) {
      // The slot the insert will fill (one a little further when others filled it meanwhile).
      const int free = node->first_free_;
      if (size_t(free) < node->slots_.size()) __builtin_prefetch(node->slots_.data() + free, 1);
      p.done = true;
      continue;
    }
    const int c = node->ChildHolding(p.box);
    if (c >= 0) {
      CQuadTree* child = node->children_[c];
      __builtin_prefetch(&child->box_);  // and the children, the same line
      p.node = child;
      ++p.depth;
      continue;
    }
    // The node to place into: its counts, then its slot list and bounds (a line each), then the slot.
    __builtin_prefetch(&node->count_, 1);
    __builtin_prefetch(&node->slots_, 1);
    p.at_node = true;
  }
  return found;
}

int CQuadTree::InsertFrom(CObj* object, CQuadTree* node, int depth) {
  const Rect& box = object->GetBox();
  // The node lies on the box's descent (the only node of its depth whose region holds a box of positive
  // size); one that split since is descended from.
  for (int c = node->ChildHolding(box); c >= 0; c = node->ChildHolding(box)) {
    node = node->children_[c];
    ++depth;
  }
  // A node's bounds hold its children's: when the found node's hold the box, no bounds on the way grow.
  // Otherwise the whole descent grows them.
  if (!RectInsideRect(box, node->extent_)) return Insert(object, 0);
  return node->PlaceAndSplit(object, depth);
}

int CQuadTree::PlaceAndSplit(CObj* object, int depth) {
  try {
    Place(object);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!IsSplit() && count_ > kSplitCount && depth < kMaxDepth) return Split(depth);
  return 1;
}

void CQuadTree::ChildBoxes(const Rect& box, Rect out[4]) {
  const int32_t mx = int32_t((int64_t(box.left) + box.right) / 2);
  const int32_t my = int32_t((int64_t(box.bottom) + box.top) / 2);
  out[0] = NormalizedRect({mx, my, box.right, box.top});
  out[1] = NormalizedRect({box.left, my, mx, box.top});
  out[2] = NormalizedRect({box.left, box.bottom, mx, my});
  out[3] = NormalizedRect({mx, box.bottom, box.right, my});
}

void CQuadTree::AppendShape(std::vector<int32_t>* words) const {
  words->push_back(int32_t(slots_.size()));
  for (const CObj* o : slots_) words->push_back(o ? o->GetId() : -1);
  words->push_back(IsSplit() ? 1 : 0);
  if (IsSplit())
    for (const CQuadTree* c : children_) c->AppendShape(words);
}

int CQuadTree::Split(int depth) {
  Rect boxes[4];
  ChildBoxes(box_, boxes);
  CQuadTree* made[4] = {};
  for (int i = 0; i < 4; ++i) {
    made[i] = new (std::nothrow) CQuadTree(boxes[i]);
    if (!made[i]) {
      for (CQuadTree* m : made) delete m;
      return 0;  // still a usable leaf
    }
  }
  for (int i = 0; i < 4; ++i) children_[i] = made[i];
  // Objects that fit one child move down; the rest keep their slots here, in their order.
  SlotList keep;
  keep.reserve(slots_.size());
  for (CObj* o : slots_) {
    if (!o) continue;
    int c = ChildFor(o->GetBox());
    if (c < 0 || !children_[c]->Insert(o, depth + 1)) keep.push_back(CSlot(o, CellsOf(o->GetBox())));
  }
  slots_.swap(keep);
  OwnChanged();
  ClearOwnExtents();
  own_markers_ = false;
  for (CObj* o : slots_) ExtendOwn(o);
  count_ = int(slots_.size());
  first_free_ = count_;
  IndexSlots();
  return 1;
}

void CQuadTree::EmptySlot(size_t i, CObj* object) {
  slots_[i] = CSlot::Empty();
  --count_;
  IndexRemoved(object, int32_t(i));
  if (int(i) < first_free_) first_free_ = int(i);
  last_removed_ = int(i);
}

bool CQuadTree::RemoveHere(CObj* object) {
  if (slot_of_) {
    const int32_t i = slot_of_->Take(object);
    if (i >= 0 && size_t(i) < slots_.size()) {
      if (slots_[size_t(i)] == object) {
        slots_[size_t(i)] = CSlot::Empty();
        --count_;
        IndexRemoved(object, i);
        if (i < first_free_) first_free_ = i;
        return true;
      }
    }
  }
  const auto empty = [&](size_t i) { EmptySlot(i, object); };
  // Small nodes are searched outwards from the slot emptied last, so objects leaving in placing order
  // or in reverse (every other slot, when two kinds were placed in turn) are found a step or two away.
  const size_t n = slots_.size();
  if (!slot_of_) {
    const size_t last = std::min(size_t(last_removed_), n ? n - 1 : 0);
    for (size_t d = 0; d <= n; ++d) {
      const bool up = last + d < n, down = d > 0 && d <= last;
      if (!up && !down) break;
      if (up && slots_[last + d] == object) {
        empty(last + d);
        return true;
      }
      if (down && slots_[last - d] == object) {
        empty(last - d);
        return true;
      }
    }
    return false;
  }
  // An object a node's slot index lost track of (one inserted twice) is found by a scan.
  for (size_t i = 0; i < n; ++i) {
    if (slots_[i] == object) {
      empty(i);
      return true;
    }
  }
  return false;
}

void CQuadTree::Remove(CObj* object) {
  if (object) RemoveWithBox(object, object->GetBox());
}

void CQuadTree::RemoveWithBox(CObj* object, const Rect& box) {
  int depth = 0;
  Descend(box, &depth, [](CQuadTree*) {}, finger_)->RemoveHere(object);
}

void CQuadTree::RemoveNoted(CObj* object, const Rect& box, CQuadTree* node, int32_t slot) {
  if (node && slot >= 0 && size_t(slot) < node->slots_.size() && node->slots_[size_t(slot)] == object) {
    // An object lies in one node only, the one a descent through its box reaches.
    if (node->slot_of_) node->slot_of_->Take(object);
    node->EmptySlot(size_t(slot), object);
    return;
  }
  RemoveWithBox(object, box);
}

int CQuadTree::Shift(CObj* object, int32_t dx, int32_t dy) {
  if (!object) return 0;
  int depth = 0;
  Descend(object->GetBox(), &depth, [](CQuadTree*) {}, shift_finger_)->RemoveHere(object);
  object->Move(dx, dy);
  if (Insert(object, 0)) return 1;
  object->Move(-dx, -dy);
  Insert(object, 0);
  return 0;
}

int CQuadTree::ShiftNoted(CObj* object, int32_t dx, int32_t dy, CQuadTree* node, int32_t slot) {
  if (!object || !node || slot < 0 || size_t(slot) >= node->slots_.size() || node->slots_[size_t(slot)] != object)
    return Shift(object, dx, dy);
  // The object comes back to the node with the count it has now: a leaf past the split count (one
  // whose split ran out of memory) would split at the insert, at a depth this node does not know.
  const bool may_split = !node->IsSplit() && node->count_ > kSplitCount;
  if (node->slot_of_) node->slot_of_->Take(object);
  node->EmptySlot(size_t(slot), object);
  object->Move(dx, dy);
  const Rect& box = object->GetBox();
  // A box of positive size lies in the region of one node of each depth at most, so a descent through
  // it passes every node above this one and ends here when it lies in this node's region and no child
  // holds it; within this node's bounds it grows none on the way (they hold their children's).
  const bool here = !may_split && box.left < box.right && box.bottom < box.top && RectInsideRect(box, node->box_) &&
                    node->ChildHolding(box) < 0 && RectInsideRect(box, node->extent_);
  if (here ? node->PlaceAndSplit(object, kMaxDepth) : Insert(object, 0)) return 1;
  object->Move(-dx, -dy);
  Insert(object, 0);
  return 0;
}

void CQuadTree::Query(const Rect& rect, CObjArray* list, int kind_mask, CIdMarks* marks) const {
  ForEachInRect(rect, [&](CObj* o) {
    if (!(o->GetKind() & kind_mask) || o->GetSelected()) return;
    if (marks && !marks->Mark(o->GetId())) return;
    list->Add(o);
  });
}

void CQuadTree::PickNearest(const CDbView* view, const Rect& area, int mode, CObj** best, int* best_distance,
                            int* selected_hit) const {
  const CDbSettings* settings = PickSettings(view);
  if (!settings) return;
  ForEachInRect(area, [&](CObj* o) {
    if ((mode == 1 && o->GetSelected()) || (mode == 2 && !o->GetSelected())) return;
    int pick_mode = 0;
    int distance = 2147483647;
    if (!o->PickTest(view, area, settings, &pick_mode, &distance, -1)) return;
    if (o->GetSelected() && selected_hit) *selected_hit = 1;
    if (distance < *best_distance) {
      *best = o;
      *best_distance = distance;
    }
  });
}

void CQuadTree::PickNearestExcept(const CDbView* view, const Rect& area, int mode, CObj** best,
                                  int* best_distance, const CObjArray* excluded) const {
  const CDbSettings* settings = PickSettings(view);
  if (!settings) return;
  ForEachInRect(area, [&](CObj* o) {
    if ((mode == 1 && o->GetSelected()) || (mode == 2 && !o->GetSelected())) return;
    if (excluded && excluded->Find(o) >= 0) return;
    int pick_mode = 0;
    int distance = 2147483647;
    if (o->PickTest(view, area, settings, &pick_mode, &distance, -1) && distance < *best_distance) {
      *best = o;
      *best_distance = distance;
    }
  });
}

int CQuadTree::AnyPickHit(const Rect& area, const CDbSettings* settings, int mode, int* distance, int depth) const {
  for (CObj* o : slots_) {
    if (!o || RectsApart(o->GetBox(), area)) continue;
    int m = mode;
    if (o->PickTest(nullptr, area, settings, &m, distance, depth)) return 1;
  }
  if (IsSplit())
    for (CQuadTree* c : children_)
      if (!RectsApart(c->box_, area) && c->AnyPickHit(area, settings, mode, distance, depth)) return 1;
  return 0;
}

namespace {

int Touched(const CObj* o, const CObj* selecting, const CDbSettings* settings, int depth) {
  if (o->GetKind() == kKindInstance)
    return static_cast<const CInstance*>(o)->TouchedByObjectAt(selecting, settings, depth);
  return o->TouchedByObject(selecting, settings);
}

// The region searched in a tree whose cell `transform` places: the view rectangle taken back, widened
// by what the rounding of the inverse mapping may lose.
Rect LocalRegion(const Rect& view_rect, const CTransform& transform) {
  Rect r = transform.Inverse().MapRect(view_rect);
  const double mag = std::fabs(transform.GetMagnification());
  const int64_t slack = 2 + (mag > 0 && mag < 1 ? int64_t(std::ceil(2 / mag)) : 0);
  auto clamp = [](int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
  return {clamp(int64_t(r.left) - slack), clamp(int64_t(r.bottom) - slack), clamp(int64_t(r.right) + slack),
          clamp(int64_t(r.top) + slack)};
}

void ChangeState(CObj* o, CObjArray* collect, CCell* cell, int state) {
  if (cell) {
    cell->SetObjectSelected(o, state, collect);
    return;
  }
  o->SetSelected(state ? 1 : 0);
  if (collect) collect->Add(o);
}

}  // namespace

int CQuadTree::AnyOverlap(const CObj* object, const CDbSettings* settings, int depth) const {
  if (!object) return 0;
  const Rect& area = object->GetBox();
  for (CObj* o : slots_)
    if (o && !RectsApart(o->GetBox(), area) && Touched(o, object, settings, depth)) return 1;
  if (IsSplit())
    for (CQuadTree* c : children_)
      if (!RectsApart(c->box_, area) && c->AnyOverlap(object, settings, depth)) return 1;
  return 0;
}

void CQuadTree::QueryTouching(const Rect& rect, int n, const Point* pts, CObjArray* list, CIdMarks* marks) const {
  Rect region = rect;
  if (n > 0 && pts) {
    region = kEmptyBox;
    for (int i = 0; i < n; ++i) GrowBox(region, pts[i].x, pts[i].y);
  }
  const bool polygon = n > 0 && pts;
  ForEachInRect(region, [&](CObj* o) {
    if (marks && marks->IsMarked(o->GetId())) return;
    bool hit = false;
    switch (o->GetKind()) {
      case kKindBox:
        hit = polygon ? RectTouchesPolygon(o->GetBox(), pts, n, &region) : true;
        break;
      case kKindBoundary: {
        auto* b = static_cast<const CBoundary*>(o);
        hit = polygon ? b->TouchesPolygon(pts, n, &region) : RectTouchesObject(region, b);
        break;
      }
      case kKindPath: {
        auto* p = static_cast<const CPath*>(o);
        hit = polygon ? p->GetOutlineCount() > 0 && PolygonsOverlap(p->GetOutline(), p->GetOutlineCount(), pts, n)
                      : p->OutlineTouchesRect(region);
        break;
      }
      case kKindInstance: {
        auto* inst = static_cast<CInstance*>(o);
        hit = polygon ? inst->OutlineOverlapsPolygon(pts, n, &region) : inst->OutlineTouchesArea(region);
        break;
      }
      default:
        break;
    }
    if (!hit) return;
    if (marks) marks->Mark(o->GetId());
    list->Add(o);
  });
}

void CQuadTree::DrawTransformed(const CDbCellView* view, platform::Painter* dc, const Rect& view_rect,
                                CIdMarks* marks, const CTransform& transform, int level, int no_cull, int state,
                                int all_states, int extra) const {
  if (!view) return;
  const CDbSettings* settings = view->Settings();
  auto draw = [&](CObj* o) {
    if (marks && marks->IsMarked(o->GetId())) return;
    if (!all_states && (o->GetSelected() != 0) != (state != 0)) return;
    if (!no_cull && RectsApart(transform.MapRect(o->GetBox()), view_rect)) return;
    // Hidden datatypes stay hidden in pictures drawn without culling too.
    if (o->GetKind() != kKindInstance && settings && !settings->IsDatatypeVisible(o->GetDatatype())) return;
    if (!view->DrawSlimMark(dc, *o, transform)) view->DrawObject(dc, *o, transform, level, extra);
    if (marks) marks->Mark(o->GetId());
  };
  // The walk of ForEachInNodes, reading each object's memory a few slots ahead: at a full view almost
  // every object is a one-pixel mark, and waiting for its memory is most of the drawing's time.
  const Rect region = no_cull ? Rect{} : LocalRegion(view_rect, transform);
  constexpr size_t kAhead = 6;
  const CQuadTree* stack[4 * kMaxDepth + 8];
  size_t top = 0;
  stack[top++] = this;
  while (top > 0) {
    const CQuadTree* node = stack[--top];
    if (!no_cull && RectsApart(node->box_, region)) continue;
    const SlotList& slots = node->slots_;
    const size_t n = slots.size();
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) {
        if (CObj* ahead = slots[i + kAhead].Object()) __builtin_prefetch(ahead);
      }
      if (CObj* o = slots[i].Object()) draw(o);
    }
    // Children pushed last first, so they are walked in their own order, as ForEachInNodes does.
    if (!node->IsSplit()) continue;
    if (top + 4 <= sizeof(stack) / sizeof(stack[0])) {
      for (int c = 3; c >= 0; --c) stack[top++] = node->children_[c];
    } else {
      // Deeper than any tree the database builds: the plain walk.
      for (const CQuadTree* c : node->children_) {
        if (no_cull)
          c->ForEach(draw);
        else
          c->ForEachInNodes(region, draw);
      }
    }
  }
}

void CQuadTree::VisitTransformed(const CDbCellView* view, platform::Painter* /*dc*/, CCell* cell,
                                 const Rect& view_rect, CIdMarks* marks, int /*level*/, const CTransform& transform,
                                 int no_cull) const {
  if (!view || !cell) return;
  auto visit = [&](CObj* o) {
    if (o->GetKind() != kKindInstance) return;
    if (marks && marks->IsMarked(o->GetId())) return;
    auto* inst = static_cast<const CInstance*>(o);
    if (!no_cull && RectsApart(transform.MapRect(o->GetBox()), view_rect) && !inst->HitOrigin(view_rect)) return;
    if (view->IsInstanceTooSmall(o->GetBox(), transform.GetMagnification())) return;
    cell->VisibleInstances().Add(o);
    if (marks) marks->Mark(o->GetId());
  };
  if (no_cull)
    ForEach(visit);
  else
    ForEachInNodes(LocalRegion(view_rect, transform), visit);
}

void CQuadTree::SelectInRect(const Rect& rect, CObjArray* collect, CCell* cell, int state) const {
  const CDbSettings* settings = MainSettings();
  if (!settings) return;
  // The objects met are taken a run at a time and then changed one by one, in the walk's order, each
  // against the state the ones before it left (a group changes whole): a change marks objects and
  // fills or empties the cell's selection, never the tree, so the walk meets the same objects either
  // way. Meanwhile the selection's entries of the whole run are asked for at once, instead of one
  // wait on the table per object changed.
  const CSelection* selection = cell ? &std::as_const(*cell).Selection() : nullptr;
  constexpr size_t kRun = 64;
  CObj* met[kRun];
  size_t pending = 0;
  const auto change = [&] {
    if (selection)
      for (size_t k = 0; k < pending; ++k) selection->Prefetch(met[k]->GetId());
    for (size_t k = 0; k < pending; ++k) {
      CObj* o = met[k];
      if ((o->GetSelected() != 0) == (state != 0)) continue;
      int mode = 1;
      int distance = kNoDistance;
      if (o->PickTest(nullptr, rect, settings, &mode, &distance, -1)) ChangeState(o, collect, cell, state);
    }
    pending = 0;
  };
  ForEachNearRect(rect, [&](CObj* o) {
    met[pending++] = o;
    if (pending == kRun) change();
  });
  change();
}

void CQuadTree::SelectTouching(const CObj* selecting, CObjArray* collect, CCell* cell, int state) const {
  const CDbSettings* settings = MainSettings();
  const CBoundary* selector = dynamic_cast<const CBoundary*>(selecting);
  if (!settings || !selector || selector->GetVertexCount() < 1) return;
  const Point* pts = selector->GetVertices();
  const int n = selector->GetVertexCount();
  const Rect& sbox = selector->GetBox();
  auto node_wanted = [&](const Rect& node) { return RectTouchesPolygon(node, pts, n, &sbox) != 0; };
  auto change = [&](CObj* o) {
    if ((o->GetSelected() != 0) == (state != 0)) return;
    if (o->TouchedByObject(selecting, settings)) ChangeState(o, collect, cell, state);
  };
  Walk(node_wanted, change);
}

// Children visited best bound first, skipping those whose extent cannot improve the extreme. A subtree
// walked without meeting `value` leaves its true extreme in its extent, so the next search (the next
// removal along the same edge) skips it at once instead of walking it again.
int CQuadTree::HasSideAt(int32_t value, int32_t* extreme, int32_t Rect::*side, bool minimum) const {
  auto further = [minimum](int32_t a, int32_t b) { return minimum ? a < b : a > b; };
  int32_t mine = minimum ? INT32_MAX : INT32_MIN;
  for (CObj* o : slots_) {
    if (!o) continue;
    const int32_t v = o->GetBox().*side;
    if (v == value) return 1;
    if (further(v, mine)) mine = v;
  }
  if (further(mine, *extreme)) *extreme = mine;
  if (IsSplit()) {
    const CQuadTree* order[4] = {children_[0], children_[1], children_[2], children_[3]};
    for (int i = 1; i < 4; ++i)
      for (int k = i; k > 0 && further(order[k]->extent_.*side, order[k - 1]->extent_.*side); --k)
        std::swap(order[k], order[k - 1]);
    for (const CQuadTree* c : order) {
      // Every side met so far lies inside `value`, so a child bounded at or inside the extreme holds
      // neither the value nor a better extreme.
      if (further(c->extent_.*side, *extreme) && c->HasSideAt(value, extreme, side, minimum)) return 1;
      if (further(c->extent_.*side, mine)) mine = c->extent_.*side;
    }
  }
  extent_.*side = mine;
  return 0;
}

int CQuadTree::HasLeftAt(int32_t value, int32_t* extreme) const {
  return HasSideAt(value, extreme, &Rect::left, true);
}
int CQuadTree::HasBottomAt(int32_t value, int32_t* extreme) const {
  return HasSideAt(value, extreme, &Rect::bottom, true);
}
int CQuadTree::HasRightAt(int32_t value, int32_t* extreme) const {
  return HasSideAt(value, extreme, &Rect::right, false);
}
int CQuadTree::HasTopAt(int32_t value, int32_t* extreme) const {
  return HasSideAt(value, extreme, &Rect::top, false);
}
