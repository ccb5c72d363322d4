/*
 * Holds a cell's objects in numbered slots and files them in per-layer quad trees plus one tree
 * for instances. Adding, detaching, attaching and shifting keep the slots, trees, selection and
 * bounding box in step, and count each change in store_changes_. The rest moves the contents
 * between memory, the cell file and a swap image, with the loaded and swapped flags telling where
 * they are. Locking, read-only state, the journal and the undo chain hang on the same cell. The
 * last part flattens the placed hierarchy into named shapes for rule checking.
 */
#include "editor/database/cell.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/cell_file.h"
#include "editor/database/cell_journal.h"
#include "editor/database/db_services.h"
#include "editor/database/instance.h"
#include "editor/database/object_pool.h"
#include "editor/database/path.h"
#include "editor/database/transform.h"
#include "editor/database/project.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/project_seams.h"
#include "editor/database/swap_file.h"
#include "platform/base/memory_status.h"
#include "platform/base/files.h"
#include "platform/base/large_memory.h"
#include "platform/base/lock_file.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace {
CCellEvents* g_events = nullptr;
}

CCellEvents* CellEvents() { return g_events; }
// Returns the handler that was installed before, so a caller can put it back. The pointer is not
// owned here, and null turns the notifications off.
CCellEvents* SetCellEvents(CCellEvents* events) { return std::exchange(g_events, events); }

// Listeners hear only of a real change: setting bits that are already set leaves flags_ equal to
// before and sends nothing. ClearFlags works the same way.
void CCell::SetFlags(uint32_t bits) {
  const uint32_t before = flags_;
  flags_ |= bits;
  if (flags_ != before && g_events) g_events->CellFlagsChanged(this);
}

void CCell::ClearFlags(uint32_t bits) {
  const uint32_t before = flags_;
  flags_ &= ~bits;
  if (flags_ != before && g_events) g_events->CellFlagsChanged(this);
}

namespace {
CCellJournalFactory* g_journal_factory = nullptr;
}  // namespace

CCellJournalFactory* CellJournalFactory() { return g_journal_factory; }
CCellJournalFactory* SetCellJournalFactory(CCellJournalFactory* factory) {
  return std::exchange(g_journal_factory, factory);
}

// Table made by CDetachRun::Note and read by NotedPlace: it gives the tree node and slot of each
// noted object, so a long run of detaches can skip the descent from the root. It holds raw node
// pointers, so the functions that drop or move whole trees reset it first.
struct CCell::CDetachPlaces {
  // A place: the node's index in `nodes` (high bits) and its slot (low bits); ~0 for an id not noted,
  // and for an object whose node or slot does not fit (it is found as without the run).
  static constexpr int kSlotBits = 12;
  static constexpr uint32_t kNone = ~uint32_t(0);
  // Node 3 with slot 5 packs to 3 * 4096 + 5 = 12293; shifting right by 12 gives 3 back and the
  // low 12 bits give 5. The node limit is one short of the full 20 bits, so no real place can
  // equal kNone. A negative slot turns into a huge unsigned value and is refused too.
  static uint32_t Pack(size_t node, int32_t slot) {
    return node < (size_t(1) << (32 - kSlotBits)) - 1 && uint32_t(slot) < (uint32_t(1) << kSlotBits)
               ? uint32_t(node << kSlotBits) | uint32_t(slot)
               : kNone;
  }
  uint32_t* places = nullptr;  // by id from `first`
  int32_t first = 0;
  size_t size = 0;
  std::vector<CQuadTree*> nodes;
  // The ids in the order the run added them, and the next one expected: detaches in that order read
  // the places of those a few ahead.
  platform::KeptVector<int32_t> order;
  size_t next = 0;
  // Finds the node for the k-th id of the order. An id below `first` wraps to a huge index, so the
  // one comparison with `size` rejects ids on both sides of the range. Null means no place was
  // noted.
  [[gnu::always_inline]] CQuadTree* NodeOf(size_t k) const {
    const size_t at = size_t(int64_t(order[k]) - first);
    const size_t node = at < size && places[at] != kNone ? size_t(places[at] >> kSlotBits) : ~size_t(0);
    return node < nodes.size() ? nodes[node] : nullptr;
  }
  // The node of the detach two steps of `kAhead` on, and the slot of the one a step on, asked for.
  [[gnu::always_inline]] void Ahead() {
    constexpr size_t kAhead = 8;
    if (next + 2 * kAhead < order.size())
      if (const CQuadTree* n = NodeOf(next + 2 * kAhead)) n->PrefetchSlots();
    // NodeOf returning a node proves that this id lies in the table and has a real place, so the
    // second lookup can index `places` without checking again.
    if (next + kAhead < order.size())
      if (const CQuadTree* n = NodeOf(next + kAhead))
        n->PrefetchSlot(int32_t(places[size_t(int64_t(order[next + kAhead]) - first)] & ((1u << kSlotBits) - 1)));
  }
  // The byte count handed back must equal the one allocated in Note, so `size` may not change once
  // `places` is set.
  ~CDetachPlaces() {
    if (places) platform::FreeKeptArray(places, size * sizeof(uint32_t));
  }
};

// The journal is made only if a factory is installed at this moment. A cell built earlier gets one
// when RenewJournal runs after a save.
CCell::CCell() {
  if (CCellJournalFactory* factory = CellJournalFactory()) journal_ = factory->MakeJournal(this);
}

CCell::~CCell() {
  journal_.reset();
  swap_.reset();
  FreeObjects();
  undo_.reset();
}

// The change count and the swap file's stale mark are updated on every call, also when the
// modified state stays the same, because a further edit of a modified cell outdates the image as
// well. Listeners are told only when the state differs, first through the flag change and then
// through CellModifiedChanged.
void CCell::SetModified(int modified) {
  ++store_changes_;
  if (swap_) swap_->SetStale();
  if (modified_ == modified) return;
  modified_ = modified;
  if (modified)
    SetFlags(kCellModified);
  else
    ClearFlags(kCellModified);
  if (g_events) g_events->CellModifiedChanged(this);
}

std::string CCell::GetFolderPath() const {
  if (!project_) return std::string();
  return platform::JoinPath(project_->GetFolder(), folder_);
}

std::string CCell::GetFilePath() const {
  if (!project_) return std::string();
  return platform::JoinPath(project_->GetFolder(), folder_, kCellFileName);
}

// The cell owns its list and frees the old one. The comparison lets a caller pass the current list
// again after editing it in place, without it being freed under them.
void CCell::SetProperties(PropertyNode* list) {
  ++store_changes_;
  if (list != properties_) FreePropertyList(properties_);
  properties_ = list;
}

// The tree is chosen from the object's kind and its present layer, so an object must be taken out
// of its tree before its layer changes. The result is null when the tree does not exist and
// `create` is false, or when memory runs out.
CQuadTree* CCell::TreeFor(const CObj* object, bool create) {
  std::unique_ptr<CQuadTree>& slot =
      object->GetKind() == kKindInstance ? instance_tree_ : trees_[object->GetLayer()];
  if (!slot && create) slot.reset(new (std::nothrow) CQuadTree(kQuadTreeRootBox));
  return slot.get();
}

// Files the object in its tree, then in the next slot, and undoes the earlier steps if a later one
// fails. On a return of 0 the object is not stored and remains the caller's; one that came without
// an id has -1 again. With 7 slots in use, an object that already carries an id is accepted only
// if that id is 7.
int CCell::AddObject(CObj* object, int grow_box) {
  ++store_changes_;
  if (!object) return 0;
  const bool numbered = object->GetId() >= 0;
  // An id is a slot: a numbered object enters only at its own slot (AttachObject puts it back elsewhere).
  if (numbered && object->GetId() != objects_.GetSize()) return 0;
  CQuadTree* tree = TreeFor(object, true);
  if (!tree) return 0;
  if (!numbered) object->SetId(next_id_);
  // The object must be placeable before it enters the store: one outside the trees' region could be
  // neither found nor saved.
  if (!InsertInto(tree, object)) {
    if (!numbered) object->SetId(-1);
    return 0;
  }
  if (!objects_.Add(object)) {
    tree->Remove(object);
    if (!numbered) object->SetId(-1);
    return 0;
  }
  // The counter moves only after both the tree and the slot array have accepted the object, so a
  // failed add uses up no id.
  if (!numbered) ++next_id_;
  else if (object->GetId() >= next_id_) next_id_ = object->GetId() + 1;
  if (next_id_ < objects_.GetSize()) next_id_ = objects_.GetSize();
  if (grow_box) {
    const Rect& b = object->GetBox();
    // An all-zero box stands for a cell without extent, as RecomputeBox leaves it. It is replaced,
    // not merged, or the origin would be drawn into the bounds of a cell whose objects lie far
    // from it.
    if (box_ == Rect{0, 0, 0, 0})
      box_ = b;
    else
      box_ = {std::min(box_.left, b.left), std::min(box_.bottom, b.bottom), std::max(box_.right, b.right),
              std::max(box_.top, b.top)};
  }
  if (object->GetSelected()) selection_.Add(object);
  return 1;
}

// Puts instances of loaded cells first and orders each group by cell name. The load state is
// looked up once per instance beforehand, so the sort compares stored keys without searching the
// project again. Without a current project all of them count as not loaded.
void CCell::SortVisibleInstances() {
  CProject* project = CurrentProject();
  struct Key {
    bool loaded;
    const std::string* name;
    CObj* object;
  };
  std::vector<Key> keys;
  keys.reserve(size_t(visible_instances_.GetSize()));
  for (CObj* o : visible_instances_) {
    auto* inst = static_cast<CInstance*>(o);
    CCell* cell = project ? project->FindCell(inst->GetCellName(), kFindPlain) : nullptr;
    keys.push_back({cell && cell->HasFlags(kCellLoaded), &inst->GetCellName(), o});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.loaded != b.loaded) return a.loaded;
    return *a.name < *b.name;
  });
  for (size_t i = 0; i < keys.size(); ++i) visible_instances_.SetAt(int(i), keys[i].object);
}

// Detached objects leave null slots behind, so the size of the array can be larger than the number
// of objects.
int CCell::CountObjects() const {
  int n = 0;
  for (CObj* o : objects_)
    if (o) ++n;
  return n;
}

// The noted places live no longer than the run that made them; detaches after it find their nodes
// by descent.
CCell::CDetachRun::~CDetachRun() { cell_->detach_places_.reset(); }

// Gathers what Note needs: the trees touched, the region, the id range and how far the run jumps
// from one object to the next. False tells the caller that noting will not pay and nothing more
// need be added. Null and unnumbered objects are passed over with true.
bool CCell::CDetachRun::Add(const CObj* object) {
  if (settled_) return false;
  if (!object || object->GetId() < 0) return true;
  // Running out of memory for the order costs only the reading ahead. The flag goes off, the
  // partial list is freed further down, and the run carries on.
  if (ordered_) {
    try {
      order_.push_back(object->GetId());
    } catch (const std::bad_alloc&) {
      ordered_ = false;
    }
  }
  trees_[object->GetKind() == kKindInstance ? 256 : object->GetLayer()] = true;
  const Rect& b = object->GetBox();
  region_ = {std::min(region_.left, b.left), std::min(region_.bottom, b.bottom), std::max(region_.right, b.right),
             std::max(region_.top, b.top)};
  // The sums are taken in 64 bits because two coordinates near the 32-bit limit would overflow
  // when added.
  const int64_t cx = (int64_t(b.left) + b.right) / 2, cy = (int64_t(b.bottom) + b.top) / 2;
  // Steps are measured as horizontal plus vertical distance between centres, the same measure as
  // the extent in Coherent. The first object has no predecessor and adds nothing.
  if (count_ > 0) steps_ += double(std::llabs(cx - last_x_) + std::llabs(cy - last_y_));
  last_x_ = cx;
  last_y_ = cy;
  first_id_ = std::min(first_id_, object->GetId());
  last_id_ = std::max(last_id_, object->GetId());
  ++count_;
  // A run that starts in an order of place keeps no order for reading ahead (its ids would fill pages
  // for nothing when it notes nothing).
  if (count_ == kOrderSample && Coherent()) {
    settled_ = true;
    platform::KeptVector<int32_t>().swap(order_);
    return false;
  }
  if (!ordered_ && !order_.empty()) platform::KeptVector<int32_t>().swap(order_);
  return true;
}

// Tells whether the mean step is below a sixteenth of the region's width plus height. For a region
// of 4000 by 4000 the extent is 8000, so a mean step under 500 counts as being in order of place.
// With fewer than two objects there is no step to judge.
bool CCell::CDetachRun::Coherent() const {
  const double extent = double(int64_t(region_.right) - region_.left) + double(int64_t(region_.top) - region_.bottom);
  return count_ > 1 && steps_ * 16 < extent * double(count_ - 1);
}

// Walks the touched trees once and records where each object of the run sits. Call it after the
// Add calls and before the detaches. Every early return leaves the cell without a table, which is
// valid: detaching then searches the tree as usual.
void CCell::CDetachRun::Note() {
  // Below this many detaches the descents are cheap against a walk and the table.
  constexpr size_t kFewDetaches = 2048;
  cell_->detach_places_.reset();
  if (count_ < kFewDetaches || region_.left > region_.right || first_id_ < 0 || last_id_ < first_id_) return;
  if (settled_ || Coherent()) return;
  // The places of the ids the run may detach: an object met by the walk outside them is not noted.
  const size_t ids = size_t(last_id_) - size_t(first_id_) + 1;
  // Ids 100 to 5099 need 5000 entries, with id 100 at index 0. The table spans the whole id range,
  // so gaps between the run's ids take space too and simply stay at kNone.
  auto made = std::make_unique<CDetachPlaces>();
  made->places = static_cast<uint32_t*>(platform::AllocateKeptArray(ids * sizeof(uint32_t)));
  if (!made->places) return;
  std::fill(made->places, made->places + ids, CDetachPlaces::kNone);
  made->first = first_id_;
  made->size = ids;
  // The walk stops entering nodes once it met a few times the objects the run detaches: a small
  // selection spread over a large layer keeps its descents.
  size_t budget = 4 * count_ + kFewDetaches;
  const auto wanted = [&](const Rect& node) { return budget > 0 && !RectsApart(node, region_); };
  CDetachPlaces& p = *made;
  try {
    // A noted slot is credited to the node entered last. This relies on WalkSlots reporting the
    // slots of one node before it enters the next.
    const auto enter = [&](CQuadTree* node) { p.nodes.push_back(node); };
    const auto note = [&](CObj* o, CQuadTree*, int32_t slot) {
      if (budget > 0) --budget;
      const size_t at = size_t(int64_t(o->GetId()) - p.first);
      if (at < p.size) p.places[at] = CDetachPlaces::Pack(p.nodes.size() - 1, slot);
    };
    // Index 256 stands for the instance tree, after the 256 layers, matching the index chosen in
    // Add.
    for (size_t t = 0; t < trees_.size(); ++t) {
      if (!trees_[t]) continue;
      CQuadTree* tree = t == 256 ? cell_->instance_tree_.get() : cell_->trees_[t].get();
      if (tree) tree->WalkSlots(wanted, enter, note);
    }
  } catch (const std::bad_alloc&) {
    // The half-filled table is freed with `made`. The cell's pointer was cleared at the start, so
    // it cannot see an incomplete one.
    return;
  }
  if (ordered_) made->order = std::move(order_);
  cell_->detach_places_ = std::move(made);
}

// True means only that the index lies within the table. The node may still be null for an object
// that was not noted, and the slot then has no meaning, so callers must pass both on to a tree
// call that copes with that.
bool CCell::NotedPlace(int index, CQuadTree** node, int32_t* slot) {
  CDetachPlaces* p = detach_places_.get();
  if (!p || size_t(int64_t(index) - p->first) >= p->size) return false;
  // The read-ahead position advances only while detaches follow the order in which the run was
  // gathered. One out of turn still gets its place from the table but triggers no prefetch.
  if (p->next < p->order.size() && p->order[p->next] == index) {
    ++p->next;
    p->Ahead();
  }
  const uint32_t place = p->places[size_t(int64_t(index) - p->first)];
  const size_t at = place == CDetachPlaces::kNone ? ~size_t(0) : size_t(place >> CDetachPlaces::kSlotBits);
  *node = at < p->nodes.size() ? p->nodes[at] : nullptr;
  *slot = int32_t(place & ((1u << CDetachPlaces::kSlotBits) - 1));
  return true;
}

// Empties the slot without closing the gap, since later ids would otherwise name the wrong slots.
// The object is not deleted: the caller receives it and can return it with AttachObject. Pass
// old_box when the object's box has changed since it was filed, because the tree searches by the
// box it was filed under. The cell's box is not shrunk here.
CObj* CCell::DetachObject(int index, const Rect* old_box) {
  ++store_changes_;
  CObj* object = objects_.GetAt(index);
  if (!object) return nullptr;
  if (CQuadTree* tree = TreeFor(object, false)) {
    CQuadTree* node = nullptr;
    int32_t slot = -1;
    if (detach_places_ && NotedPlace(index, &node, &slot))
      tree->RemoveNoted(object, old_box ? *old_box : object->GetBox(), node, slot);
    else if (old_box)
      tree->RemoveWithBox(object, *old_box);
    else
      tree->Remove(object);
  }
  objects_.SetAt(index, nullptr);
  selection_.Remove(object);
  return object;
}

// Uses a descent that was prepared ahead only if it was made for this very object, tree and box; a
// box edited in between would lead to the wrong node. A match is cleared before use, so it serves
// one insertion. Otherwise the insertion starts at the root.
int CCell::InsertInto(CQuadTree* tree, CObj* object) {
  if (CAttachAhead* a = attach_ahead_) {
    const CQuadTree::CDescentAhead::CFound f = a->now_;
    if (f.node && f.object == object && f.tree == tree && f.box == object->GetBox()) {
      a->now_ = {};
      return tree->InsertFrom(object, f.node, f.depth);
    }
  }
  return tree->Insert(object, 0);
}

// Puts an object into a given slot, which must be empty or the one just past the end. With 12
// slots, index 12 appends, index 13 is refused, and index 4 works only after a detach emptied it.
// The tree comes first because it can refuse the object, and it is undone if the array cannot
// grow.
int CCell::AttachObject(int index, CObj* object) {
  ++store_changes_;
  if (!object || index < 0 || index > objects_.GetSize()) return 0;
  if (index < objects_.GetSize() && objects_.GetAt(index)) return 0;
  CQuadTree* tree = TreeFor(object, true);
  if (!tree || !InsertInto(tree, object)) return 0;
  if (index == objects_.GetSize()) {
    if (!objects_.Add(object)) {
      tree->Remove(object);
      return 0;
    }
  } else {
    objects_.SetAt(index, object);
  }
  if (index >= next_id_) next_id_ = index + 1;
  const Rect& b = object->GetBox();
  box_ = {std::min(box_.left, b.left), std::min(box_.bottom, b.bottom), std::max(box_.right, b.right),
          std::max(box_.top, b.top)};
  if (object->GetSelected()) selection_.Add(object);
  return 1;
}

int CCell::RefileObjectLayer(int index, uint8_t layer) {
  ++store_changes_;
  CObj* object = objects_.GetAt(index);
  if (!object || (object->GetKind() & kKindInstance)) return 0;
  const uint8_t old_layer = object->GetLayer();
  // Removal has to come before SetLayer: TreeFor goes by the object's current layer and would
  // otherwise look in the new layer's tree.
  if (CQuadTree* tree = TreeFor(object, false)) tree->Remove(object);
  object->SetLayer(layer);
  CQuadTree* tree = TreeFor(object, true);
  if (!tree || !tree->Insert(object, 0)) {
    // The new tree did not take the object, so its old layer is restored and it is filed there
    // again before failure is reported.
    object->SetLayer(old_layer);
    if (CQuadTree* back = TreeFor(object, true)) back->Insert(object, 0);
    return 0;
  }
  const Rect& b = object->GetBox();
  box_ = {std::min(box_.left, b.left), std::min(box_.bottom, b.bottom), std::max(box_.right, b.right),
          std::max(box_.top, b.top)};
  if (object->GetSelected()) selection_.NoteChange();
  return 1;
}

// Moves a filed object through its tree, using the noted place when a run has one. The box is read
// after the move and only widens the cell's bounds; the side the object left is not drawn in,
// which takes UpdateBox or RecomputeBox.
int CCell::ShiftObject(int index, int32_t dx, int32_t dy) {
  ++store_changes_;
  CObj* object = objects_.GetAt(index);
  CQuadTree* tree = object ? TreeFor(object, true) : nullptr;
  if (!tree) return 0;
  CQuadTree* node = nullptr;
  int32_t slot = -1;
  const int ok = detach_places_ && NotedPlace(index, &node, &slot) ? tree->ShiftNoted(object, dx, dy, node, slot) : tree->Shift(object, dx, dy);
  const Rect& b = object->GetBox();
  box_ = {std::min(box_.left, b.left), std::min(box_.bottom, b.bottom), std::max(box_.right, b.right),
          std::max(box_.top, b.top)};
  return ok;
}

// Deletes all objects and everything that points at them: selection, groups, visible instances,
// noted places and trees. The flags and box_ are not touched, so SwapOut sets the flags itself and
// a swapped-out cell keeps its last extent.
void CCell::FreeObjects() {
  ++store_changes_;
  FreePropertyList(properties_);
  properties_ = nullptr;
  selection_.Clear();
  groups_.RemoveAll();
  for (CObj* o : objects_) delete o;
  objects_.RemoveAll();
  // An id is a slot: with the slots gone the numbering starts again, or the next object added would
  // carry an id that names no slot (and Delete, Undo and the stretches would miss it).
  next_id_ = 0;
  visible_instances_.Clear();
  detach_places_.reset();
  ForgetTreesAhead();
  for (auto& t : trees_) t.reset();
  instance_tree_.reset();
}

// Drops only the index; the objects and their slots stay. Until they are filed again, searches
// through the trees find nothing.
void CCell::DeleteTrees() {
  ++store_changes_;
  detach_places_.reset();
  ForgetTreesAhead();
  for (auto& t : trees_) t.reset();
  instance_tree_.reset();
  box_ = kEmptyBox;
}

// `map` needs 256 entries, each giving the new layer for an old one. A tree whose entry lies
// outside 0 to 255 is destroyed with the old table. Whole trees move, so the layer stored in the
// objects must be brought into line by the caller.
void CCell::MoveLayerTrees(const int* map) {
  ++store_changes_;
  detach_places_.reset();
  ForgetTreesAhead();
  CLayerTreeTable moved;
  for (int i = 0; i < 256; ++i)
    if (map[i] >= 0 && map[i] < 256 && trees_[size_t(i)]) moved[size_t(map[i])] = std::move(trees_[size_t(i)]);
  trees_ = std::move(moved);
}

// Widens the bounds by new_box, then checks each side that old_box touched. With the left side at
// 0 and an object moving from 0 to 20, the trees are asked whether anything still lies at 0; if
// not, the smallest left edge they report becomes the side. Had it moved to -5, the bounds would
// already have grown past the old edge and no search would be made.
int CCell::UpdateBox(const Rect* new_box, const Rect* old_box) {
  ++store_changes_;
  if (new_box)
    box_ = {std::min(box_.left, new_box->left), std::min(box_.bottom, new_box->bottom),
            std::max(box_.right, new_box->right), std::max(box_.top, new_box->top)};
  if (!old_box) return 1;
  auto recompute = [&](int32_t* side, int32_t start, auto has_at) {
    int32_t extreme = start;
    // The first tree that still has an object on this side ends the search with the side
    // unchanged. Otherwise `extreme` is carried from tree to tree and collects the outermost
    // value.
    for (auto& t : trees_)
      if (t && (t.get()->*has_at)(*side, &extreme)) return;
    if (instance_tree_ && (instance_tree_.get()->*has_at)(*side, &extreme)) return;
    *side = extreme;
  };
  if (old_box->left == box_.left) recompute(&box_.left, INT32_MAX, &CQuadTree::HasLeftAt);
  if (old_box->top == box_.top) recompute(&box_.top, INT32_MIN, &CQuadTree::HasTopAt);
  if (old_box->right == box_.right) recompute(&box_.right, INT32_MIN, &CQuadTree::HasRightAt);
  if (old_box->bottom == box_.bottom) recompute(&box_.bottom, INT32_MAX, &CQuadTree::HasBottomAt);
  return 1;
}

// Rebuilds the bounds from every stored object without using the trees, so it also works after
// DeleteTrees. An empty cell gets the all-zero box.
void CCell::RecomputeBox() {
  ++store_changes_;
  Rect b = kEmptyBox;
  bool any = false;
  for (CObj* o : objects_) {
    if (!o) continue;
    const Rect& r = o->GetBox();
    b = {std::min(b.left, r.left), std::min(b.bottom, r.bottom), std::max(b.right, r.right),
         std::max(b.top, r.top)};
    any = true;
  }
  box_ = any ? b : Rect{0, 0, 0, 0};
}

// Moves objects, trees, properties and groups over without copying or filing anything again. Each
// owner pointer is taken away from `other`, or both cells would free the same memory. The
// selection is rebuilt from the objects' own selected marks, and the group counter takes the
// larger value so that it never goes back.
void CCell::TakeContentsFrom(CCell& other) {
  ++store_changes_;
  FreeObjects();
  properties_ = other.properties_;
  other.properties_ = nullptr;
  objects_.SetData(other.objects_.TakeData());
  for (CObj* o : objects_)
    if (o && o->GetSelected()) selection_.Add(o);
  for (size_t i = 0; i < trees_.size(); ++i) trees_[i] = std::move(other.trees_[i]);
  instance_tree_ = std::move(other.instance_tree_);
  box_ = other.box_;
  next_id_ = other.next_id_;
  next_group_ = std::max(next_group_, other.next_group_);
  if (other.id_map_)
    for (auto& [a, b] : *other.id_map_) SetIdMapping(a, b);
  other.id_map_.reset();
  other.selection_.Clear();
  groups_.Swap(other.groups_);
}

// Reads into a scratch cell and takes over its contents only on success, so a damaged file leaves
// this cell's objects as they were.
int CCell::ReadFile(bool resolve_instances, bool set_loaded) {
  const std::string path = GetFilePath();
  if (path.empty()) return 0;
  CCell fresh;
  // A scratch store keeps no journal: destroying it would delete the cell's file.
  fresh.journal_.reset();
  fresh.SetProject(project_);
  fresh.SetFolder(folder_);
  fresh.SetName(name_);
  // Guesses one object per 100 bytes of file: 5,000,000 bytes reserve 50,000 slots. The cap keeps
  // a huge file size from overflowing the int or reserving without bound. The large growth step
  // serves the reading alone and is set back to 10 afterwards.
  fresh.objects_.Reserve(int(std::min<int64_t>(file_size_ / 100, 1 << 26)));
  fresh.objects_.SetGrowBy(10000);
  std::string error;
  CLayerNames* layers = project_ ? project_->GetLayerNames() : nullptr;
  if (!ReadCellFile(path, &fresh, layers, resolve_instances, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Failed to read the cell '%s': %s\r\n", name_.c_str(),
                         error.c_str());
    return 0;
  }
  fresh.objects_.SetGrowBy(10);
  fresh.objects_.Compact();
  TakeContentsFrom(fresh);
  objects_.SetGrowBy(10);
  if (set_loaded) SetFlags(kCellLoaded);
  return 1;
}

namespace {
// The unload-all mode of the frame: making room then keeps only what the active view shows.
bool UnloadAllMode() {
  CDbMemoryFrame* frame = DbMemoryFrame();
  return frame && frame->IsUnloadAllMode();
}
}  // namespace

// Prefers the swap image, as it can hold edits that the cell file lacks. The cell file replaces an
// unreadable image only when the cell has no unsaved changes.
int CCell::LoadFromImage() {
  if (swap_ && swap_->Read()) {
    ClearFlags(kCellSwapped);
    SetFlags(kCellLoaded);
    return 1;
  }
  if (modified_) return 0;  // the unsaved edits are only in the image: the cell stays swapped out
  // Nothing unsaved: "layout.1" holds the same cell.
  if (swap_) swap_->Discard();
  ClearFlags(kCellSwapped);
  return ReadFile(true, true);
}

// Common path of the loaders. Mode 1 makes room first, mode 2 makes room but spares `keep`, and
// mode 0 loads without making room. A loaded cell returns at once, so no other cell is swapped out
// for it.
int CCell::LoadWithRoom(int mode, CCell* keep) {
  CProject* project = project_ ? project_ : CurrentProject();
  if (!project) return 0;
  if (flags_ & kCellLoaded) return 1;
  // Library cells stay where their project keeps them; room is made among the open project's cells.
  if (CProject* open = CurrentProject()) {
    if (mode == 1) {
      if (UnloadAllMode())
        MakeRoomForView(open);
      else
        open->MakeRoom();
    } else if (mode == 2) {
      open->MakeRoomKeeping(keep);
    }
  }
  if (next_id_ > 0) next_id_ = 0;
  if (flags_ & kCellSwapped) return LoadFromImage();
  return ReadFile(true, true);
}

int CCell::Load() { return LoadWithRoom(1, nullptr); }

int CCell::LoadFile() { return ReadFile(false, false); }

int CCell::LoadKeeping(CCell* keep) { return LoadWithRoom(2, keep); }

int CCell::LoadPlain() { return LoadWithRoom(0, nullptr); }

// Frees the objects only after the image has been written; a failed write leaves the cell loaded
// and unchanged. A cell that is not loaded returns 0, which also protects an existing image from
// being replaced by an empty one.
int CCell::SwapOut() {
  if (!(flags_ & kCellLoaded)) return 0;
  if (!swap_) swap_ = std::make_unique<CSwapFile>(this);
  if (!swap_->Write()) return 0;
  FreeObjects();
  ClearFlags(kCellLoaded);
  SetFlags(kCellSwapped);
  // The freed objects give their pages back, so that the memory figure rises.
  object_pool::ReleaseFreePages();
  platform::ReleaseFreeMemory();
  return 1;
}

void CCell::DropSwapImage() {
  if (!swap_) return;
  swap_->Discard();
  if (flags_ & kCellSwapped) ClearFlags(kCellSwapped);
}

// Writes this cell and the plain cells below it to their swap images. With swap_out at 0 this cell
// stays in memory and only gets an image, while its descendants are still swapped out.
// unload_mark_ makes a cell placed many times be handled once; a mark left from before makes a
// descendant be skipped.
void CCell::UnloadTree(int swap_out) {
  if (library_member_) return;
  if (swap_out) {
    SwapOut();
  } else if (flags_ & kCellLoaded) {
    if (!swap_) swap_ = std::make_unique<CSwapFile>(this);
    if (swap_->Write()) swap_->SetValid();
  }
  unload_mark_ = 1;
  // Iterative over the child links, so a deep hierarchy cannot exhaust the stack.
  std::vector<CCell*> pending;
  for (CCell* child : children_)
    if (child) pending.push_back(child);
  CDbShell* shell = DbShell();
  if (shell) shell->PumpMessages();
  while (!pending.empty()) {
    CCell* cell = pending.back();
    pending.pop_back();
    // The mark is tested again here because two parents can both queue a child before it is
    // handled.
    if (cell->unload_mark_ || cell->library_member_ || !cell->IsPlainCell()) continue;
    // Mode 0 loading is used so that fetching one cell does not set off room-making among the
    // others.
    if (!(cell->flags_ & (kCellLoaded | kCellSwapped))) cell->LoadPlain();
    cell->SwapOut();
    cell->unload_mark_ = 1;
    if (shell) shell->PumpMessages();
    for (CCell* child : cell->children_)
      if (child && !child->unload_mark_) pending.push_back(child);
  }
}

// Swaps out other loaded cells that the active view does not need, sparing library members and
// cells that disallow swapping. With no view, or with a view of depth 0 that is not editing in
// place, every remaining candidate goes.
void CCell::MakeRoomForView(CProject* project) {
  if (!project) return;
  CDbMemoryFrame* frame = DbMemoryFrame();
  CDbMemoryFrame::ViewInfo view;
  const bool has_view = frame && frame->ActiveView(&view);
  auto holds = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  std::vector<CCell*> loaded;
  for (CCell* c : project->Cells())
    if (c && c->HasFlags(kCellLoaded) && c->GetName() != name_ && !c->IsLibraryMember()) loaded.push_back(c);
  for (CCell* other : loaded) {
    bool swap = true;
    if (has_view) {
      if (view.edit_in_place) {
        // While editing in place, another cell stays only if both it and this cell are among the
        // edited names.
        swap = view.edit_names.empty() || !(holds(view.edit_names, name_) && holds(view.edit_names, other->GetName()));
      } else if (view.depth != 0) {
        swap = !view.shown.empty() && !holds(view.shown, name_) && !holds(view.shown, other->GetName());
      }
    }
    if (swap && other->GetSwapAllowed()) other->SwapOut();
  }
}

int CCell::Save() {
  // A cell whose image did not read is never saved: it would write over "layout.1" what it lost.
  if ((flags_ & kCellSwapped) && !LoadPlain()) return kSaveWriteFailed;
  // Never replace a file the cell failed to read with an empty cell.
  if (!(flags_ & kCellLoaded) && platform::FileExists(GetFilePath())) return kSaveWriteFailed;
  // The journal is renewed only when the file was written. After a failed save it stays, since it
  // still records edits the file does not have.
  int result = SaveCellFile(*this, true);
  if (result == kSaveOk) {
    saved_ = 1;
    SnapshotChildren();
    SetFlags(kCellLoaded);
    // A saved cell's journal has been written into the file.
    RenewJournal();
  }
  return result;
}

void CCell::SetFolder(const std::string& folder) {
  folder_ = folder;
  PointJournal();
}

void CCell::SetProject(CProject* project) {
  project_ = project;
  PointJournal();
}

// A journal path needs both project and folder, and they are set in separate calls. Each setter
// therefore comes here, and whichever runs last gives the journal its path.
void CCell::PointJournal() {
  if (journal_ && project_ && !folder_.empty()) journal_->SetPath(GetFilePath());
}

// The old journal object goes first, then any file still on disk, and only then is a new one made
// for the same path. In another order the removal could hit the new journal's file.
void CCell::RenewJournal() {
  journal_.reset();
  // Without a journal object the file is still stale: it no longer matches "layout.1".
  std::string journal = platform::JoinPath(GetFolderPath(), kJournalFileName);
  if (project_ && !folder_.empty() && platform::FileExists(journal)) platform::RemoveFile(journal);
  if (CCellJournalFactory* factory = CellJournalFactory()) {
    journal_ = factory->MakeJournal(this);
    PointJournal();
  }
}

int CCell::WriteNew() { return SaveCellFile(*this, false) == kSaveOk ? 1 : 0; }

// Locks nest: each success raises lock_count_, and the file is released when Unlock has been
// called as many times. A failure marks the cell as forced read-only, which SetReadOnly cannot
// lift.
int CCell::Lock() {
  if (lock_ && lock_->IsLocked()) {
    ++lock_count_;
    return 1;
  }
  // A cell without a project, or from a project other than the open one, becomes read-only without
  // a lock attempt, so lock_failed_ is not set for it.
  if (!project_ || (CurrentProject() && project_ != CurrentProject())) {
    read_only_ = read_only_forced_ = 1;
    SetFlags(kCellReadOnly);
    return 0;
  }
  if (!lock_) lock_ = std::make_unique<platform::CLockFile>();
  const std::string path = platform::JoinPath(GetFolderPath(), kCellLockName);
  switch (lock_->TryLock(path)) {
    case platform::LockResult::kLocked:
      read_only_forced_ = 0;
      ++lock_count_;
      return 1;
    case platform::LockResult::kHeldByOther:
      platform::LogMessage(platform::kLogError,
                           "A different process is using this cell.\nMarking cell '%s' as read-only.\r\n",
                           name_.c_str());
      break;
    case platform::LockResult::kCannotCreate:
      platform::LogMessage(platform::kLogError, "ERROR>  Failed to lock the cell.\nMarking cell '%s' as read-only.\r\n",
                           name_.c_str());
      // The reason (a read-only folder, a file in the way) on a line of its own, so the user can act on it.
      platform::LogMessage(platform::kLogError, "ERROR>  %s\r\n", lock_->Error().c_str());
      break;
  }
  read_only_ = read_only_forced_ = 1;
  lock_failed_ = 1;
  SetFlags(kCellReadOnly);
  return 0;
}

// Two Lock calls need two Unlock calls before the file lock goes. A surplus call leaves the count
// at 0 and does no harm.
int CCell::Unlock() {
  if (lock_count_ > 0) --lock_count_;
  if (lock_count_ == 0 && lock_ && lock_->IsLocked()) lock_->Unlock(true);
  return 1;
}

// Refuses while read-only is forced, and refuses to make a cell with unsaved changes read-only.
// The file attribute is changed before the cell's own state, so if that fails both stay as they
// were.
int CCell::SetReadOnly(int read_only, int also_file) {
  if (read_only_forced_) return 0;
  if (read_only_ == read_only) return 1;
  if (read_only && modified_) {
    platform::LogText(platform::kLogError, "ERROR>  Cell must be saved.\r\n");
    return 0;
  }
  if (also_file) {
    std::string path = GetFilePath();
    if (path.empty() || !platform::SetReadOnly(path, read_only != 0)) return 0;
  }
  read_only_ = read_only;
  if (read_only)
    SetFlags(kCellReadOnly);
  else
    ClearFlags(kCellReadOnly);
  return 1;
}

int CCell::ForceReadOnly(int value) {
  read_only_ = read_only_forced_ = value;
  if (value)
    SetFlags(kCellReadOnly);
  else
    ClearFlags(kCellReadOnly);
  return 1;
}

std::string CCell::MakeFolderName() const { return MakeFolderNameFor(project_, name_); }

// Tries numbers until a path is missing: for a cell named A that is A._00 to A._09, then A._10 and
// on. Nothing is created here, so two calls before the folder exists return the same name.
std::string CCell::MakeFolderNameFor(const CProject* project, const std::string& name) {
  if (!project) return std::string();
  for (int n = 0;; ++n) {
    std::string folder = n <= 9 ? platform::StrFormat("%s._0%d", name.c_str(), n)
                                : platform::StrFormat("%s._%d", name.c_str(), n);
    if (platform::GetPathKind(platform::JoinPath(project->GetFolder(), folder), false) == platform::PathKind::kMissing)
      return folder;
  }
}

// Replaces the chain to drop its steps, and carries the limit over because a new chain would start
// with its own default.
void CCell::RenewUndoChain() {
  if (!undo_) return;  // the chain made on first use is a fresh one
  const int limit = undo_->GetLimit();
  undo_ = std::make_unique<CUndoChain>(this);
  undo_->SetLimit(limit);
}

void CCell::SetIdMapping(int32_t old_id, int32_t new_id) {
  if (!id_map_) id_map_ = std::make_unique<std::unordered_map<int32_t, int32_t>>();
  (*id_map_)[old_id] = new_id;
}

// An id without a mapping stands for itself, so a cell whose objects kept their numbers needs no
// map.
int32_t CCell::MapJournalId(int32_t id) const {
  if (!id_map_) return id;
  auto it = id_map_->find(id);
  return it == id_map_->end() ? id : it->second;
}

CUndoChain* CCell::GetUndoChain() {
  if (!undo_) undo_ = std::make_unique<CUndoChain>(this);
  return undo_.get();
}

// These wrappers go through GetUndoChain, which builds the chain on first use; a cell that is
// never edited carries none.
int CCell::UndoBeginStepWithView(const Rect& view, int clear_redo, int expected) {
  return GetUndoChain()->BeginStepWithView(view, clear_redo, expected);
}
int CCell::UndoBeginStep(int clear_redo, int expected) { return GetUndoChain()->BeginStep(clear_redo, expected); }
int CCell::UndoRecord(int code, int32_t id, CObj* old_copy, int32_t v1, int32_t v2) {
  return GetUndoChain()->Record(code, id, old_copy, v1, v2);
}
int CCell::UndoRecordCount(int32_t count) { return GetUndoChain()->RecordCount(count); }
int CCell::UndoRecordIdList(int32_t count, const CItemArray<int32_t>& ids) {
  return GetUndoChain()->RecordIdList(count, ids);
}
int CCell::UndoRecordMove(int32_t id, int32_t v1, int32_t v2) { return GetUndoChain()->RecordMove(id, v1, v2); }
int CCell::UndoRecordLayerChange(int32_t id, int32_t old_layer, int32_t was_selected) {
  return GetUndoChain()->RecordLayerChange(id, old_layer, was_selected);
}
int CCell::UndoRecordObjects(int code, const CObjArray* objects) {
  if (!objects) return 0;
  CUndoChain* chain = GetUndoChain();
  if (!chain->UndoTop()) return 0;  // no step to take the list
  // One list sized at once and handed to the step as it is, a kept one of a dropped step when there is
  // one: a list grown id by id and then copied for the step cost a few allocations at every selection.
  std::unique_ptr<CItemArray<int32_t>> ids = chain->TakeIdList(objects->GetSize());
  // Null entries are skipped, so the recorded list can be shorter than the array it was sized for.
  for (CObj* o : *objects)
    if (o) ids->Add(o->GetId());
  return chain->RecordCode(code, std::move(ids));
}

namespace {

// Adds one shape in the top cell's coordinates. The name is the prefix and the object id, so
// prefix "A_7" and object 12 give "A_7_12", which tells the chain of instances it came from.
void AddShape(const CObj* o, const Point* pts, int n, const CTransform& t, const std::string& prefix,
              std::vector<CRtDrcShape>* out) {
  CRtDrcShape shape;
  shape.layer = o->GetLayer();
  shape.points.resize(size_t(std::max(n, 0)));
  const bool identity = t.IsIdentity();
  for (int i = 0; i < n; ++i) shape.points[size_t(i)] = identity ? pts[i] : t.Map(pts[i]);
  shape.name = platform::StrFormat("%s_%d", prefix.c_str(), o->GetId());
  out->push_back(std::move(shape));
}

bool KindShown(const CRtDrcScope& scope, int flag) { return !scope.settings || scope.settings->IsKindVisible(flag); }

}  // namespace

// Starts the recursion with an empty instance path. `rect` is in the coordinates that `t` maps to,
// and the results are appended to `out`.
void CCell::CollectRtDrcShapes(const Rect& rect, const CTransform& t, const CRtDrcScope& scope,
                               const std::string& prefix, int level, std::vector<CRtDrcShape>* out) const {
  std::vector<int32_t> path;
  CollectRtDrcShapesOnPath(rect, t, scope, prefix, level, &path, out);
}

void CCell::CollectRtDrcShapesOnPath(const Rect& rect, const CTransform& t, const CRtDrcScope& scope,
                                     const std::string& prefix, int level, std::vector<int32_t>* path,
                                     std::vector<CRtDrcShape>* out) const {
  // The trees store boxes in this cell's own coordinates, so the search rectangle is mapped back
  // through the inverse. Under a rotation the mapped rectangle can cover more than the original,
  // which is why `visit` tests each object again in outer coordinates.
  const Rect local = t.Inverse().MapRect(rect);
  auto visit = [&](CObj* o) {
    if (RectsApart(t.MapRect(o->GetBox()), rect)) return;
    switch (o->GetKind()) {
      case kKindBox:
        if (KindShown(scope, kKindFlagBD)) {
          const Rect& b = o->GetBox();
          // The first corner is repeated at the end so that the outline is closed.
          const Point pts[5] = {{b.left, b.bottom}, {b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
          AddShape(o, pts, 5, t, prefix, out);
        }
        break;
      case kKindBoundary:
      case kKindCircle:
      case kKindEllipse: {
        const int flag = o->GetKind() == kKindBoundary ? kKindFlagBD : o->GetKind() == kKindCircle ? kKindFlagCB : kKindFlagEB;
        auto* p = static_cast<const CBoundary*>(o);
        if (KindShown(scope, flag)) AddShape(o, p->GetVertices(), p->GetVertexCount(), t, prefix, out);
        break;
      }
      case kKindPath:
        if (KindShown(scope, kKindFlagPB)) {
          auto* p = static_cast<const CPath*>(o);
          AddShape(o, p->GetOutline(), p->GetOutlineCount(), t, prefix, out);
        }
        break;
      case kKindInstance: {
        auto* inst = static_cast<const CInstance*>(o);
        CCell* placed = inst->FindPlacedCell();
        if (!placed || !inst->GetTransform()) break;
        // `path` is one vector shared by the whole recursion and holds the ids of the instances
        // entered so far. The pop below uses the same test on `level`, so each visit leaves it as
        // it was found. At a negative level the instance is not counted in the path.
        if (level >= 0) path->push_back(o->GetId());
        const bool on_edit_path =
            scope.edit_paths && std::find(scope.edit_paths->begin(), scope.edit_paths->end(), *path) != scope.edit_paths->end();
        // Descends while the depth allows it, or beyond that when the current path is exactly one
        // of the edit paths.
        if (level < scope.depth || on_edit_path) {
          const CTransform outer = CTransform::Compose(t, *inst->GetTransform());
          if (!inst->IsArray()) {
            placed->CollectRtDrcShapesOnPath(rect, outer, scope, platform::StrFormat("%s_%d", prefix.c_str(), o->GetId()),
                                             level + 1, path, out);
          } else {
            // Only the elements whose cell box can reach the rectangle.
            int i0, i1, j0, j1;
            if (inst->ElementRange(placed->GetBox(), outer.Inverse().MapRect(rect), false, &i0, &i1, &j0, &j1))
              for (int r = j0; r <= j1; ++r)
                for (int c = i0; c <= i1; ++c) {
                  CTransform shift;
                  // The product is formed in 64 bits, as column times spacing can exceed 32 bits
                  // before the cast. Each element is shifted within the array's own frame before
                  // the outer transform applies. Row 2, column 3 of instance 7 gets the name
                  // suffix "_7[2][3]".
                  shift.Translate(int32_t(int64_t(c) * inst->GetColumnSpacing()),
                                  int32_t(int64_t(r) * inst->GetRowSpacing()));
                  placed->CollectRtDrcShapesOnPath(rect, CTransform::Compose(outer, shift), scope,
                                                   platform::StrFormat("%s_%d[%d][%d]", prefix.c_str(), o->GetId(), r, c),
                                                   level + 1, path, out);
                }
          }
        }
        if (level >= 0) path->pop_back();
        break;
      }
      default:
        break;
    }
  };
  for (int layer = 0; layer < 256; ++layer) {
    const CQuadTree* tree = trees_[size_t(layer)].get();
    // A scope without a layer table shows all layers. Instances lie in their own tree and are
    // visited whatever the layer table says; it is applied again to the shapes inside them.
    if (tree && (!scope.visible_layers || scope.visible_layers[layer])) tree->ForEachInRect(local, visit);
  }
  if (instance_tree_) instance_tree_->ForEachInRect(local, visit);
}
