#include "editor/database/quad_tree.h"

#include <new>

#include "editor/database/db_services.h"
#include "editor/database/obj.h"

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
  for (int i = 0; i < 4; ++i)
    if (RectInsideRect(box, children_[i]->box_)) return i;
  return -1;
}

void CQuadTree::Place(CObj* object) {
  while (first_free_ < int(slots_.size()) && slots_[size_t(first_free_)]) ++first_free_;
  if (first_free_ < int(slots_.size()))
    slots_[size_t(first_free_++)] = object;
  else {
    slots_.push_back(object);
    first_free_ = int(slots_.size());
  }
  ++count_;
}

int CQuadTree::Insert(CObj* object, int depth) {
  if (!object) return 0;
  const Rect& box = object->GetBox();
  if (depth == 0 && RectsApart(box, box_)) return 0;
  CQuadTree* node = this;
  for (;;) {
    int c = node->ChildFor(box);
    if (c < 0) break;
    node = node->children_[c];
    ++depth;
  }
  try {
    node->Place(object);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!node->IsSplit() && node->count_ > kSplitCount && depth < kMaxDepth) return node->Split(depth);
  return 1;
}

int CQuadTree::Split(int depth) {
  const int32_t mx = int32_t((int64_t(box_.left) + box_.right) / 2);
  const int32_t my = int32_t((int64_t(box_.bottom) + box_.top) / 2);
  const Rect boxes[4] = {NormalizedRect({mx, my, box_.right, box_.top}),
                         NormalizedRect({box_.left, my, mx, box_.top}),
                         NormalizedRect({box_.left, box_.bottom, mx, my}),
                         NormalizedRect({mx, box_.bottom, box_.right, my})};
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
  std::vector<CObj*> keep;
  keep.reserve(slots_.size());
  for (CObj* o : slots_) {
    if (!o) continue;
    int c = ChildFor(o->GetBox());
    if (c < 0 || !children_[c]->Insert(o, depth + 1)) keep.push_back(o);
  }
  slots_.swap(keep);
  count_ = int(slots_.size());
  first_free_ = count_;
  return 1;
}

bool CQuadTree::RemoveHere(CObj* object) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] == object) {
      slots_[i] = nullptr;
      --count_;
      if (int(i) < first_free_) first_free_ = int(i);
      return true;
    }
  }
  return false;
}

void CQuadTree::Remove(CObj* object) {
  if (object) RemoveWithBox(object, object->GetBox());
}

void CQuadTree::RemoveWithBox(CObj* object, const Rect& box) {
  CQuadTree* node = this;
  for (;;) {
    int c = node->ChildFor(box);
    if (c < 0) break;
    node = node->children_[c];
  }
  node->RemoveHere(object);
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
  const CDbSettings* settings = view ? view->Settings() : nullptr;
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
  const CDbSettings* settings = view ? view->Settings() : nullptr;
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

int CQuadTree::AnyOverlap(const CObj* object, const CDbSettings* settings) const {
  if (!object) return 0;
  const Rect& area = object->GetBox();
  for (CObj* o : slots_)
    if (o && !RectsApart(o->GetBox(), area) && o->TouchedByObject(object, settings)) return 1;
  if (IsSplit())
    for (CQuadTree* c : children_)
      if (!RectsApart(c->box_, area) && c->AnyOverlap(object, settings)) return 1;
  return 0;
}

// Children visited from the searched side first, skipping those that cannot improve the extreme. Every
// object of a child lies inside the child's region, so the region bounds its objects' sides.
template <typename Side>
int CQuadTree::HasSideAt(int32_t value, int32_t* extreme, Side side, bool minimum) const {
  for (CObj* o : slots_) {
    if (!o) continue;
    int32_t v = side(o->GetBox());
    if (v == value) return 1;
    if (minimum ? v < *extreme : v > *extreme) *extreme = v;
  }
  if (!IsSplit()) return 0;
  for (CQuadTree* c : children_) {
    int32_t bound = side(c->box_);
    if (minimum ? bound > *extreme : bound < *extreme) continue;
    if (c->HasSideAt(value, extreme, side, minimum)) return 1;
  }
  return 0;
}

int CQuadTree::HasLeftAt(int32_t value, int32_t* extreme) const {
  return HasSideAt(value, extreme, [](const Rect& r) { return r.left; }, true);
}
int CQuadTree::HasBottomAt(int32_t value, int32_t* extreme) const {
  return HasSideAt(value, extreme, [](const Rect& r) { return r.bottom; }, true);
}
int CQuadTree::HasRightAt(int32_t value, int32_t* extreme) const {
  return HasSideAt(value, extreme, [](const Rect& r) { return r.right; }, false);
}
int CQuadTree::HasTopAt(int32_t value, int32_t* extreme) const {
  return HasSideAt(value, extreme, [](const Rect& r) { return r.top; }, false);
}
