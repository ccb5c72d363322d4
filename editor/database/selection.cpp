#include "editor/database/selection.h"

#include <atomic>

#include "editor/database/obj.h"

CObj* CSelection::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  Compact();
  return order_[size_t(index)];
}

int CSelection::Contains(const CObj* object) const {
  if (!object || object->GetId() < 0 || size_t(object->GetId()) >= where_.size()) return 0;
  const int32_t at = where_[size_t(object->GetId())];
  return at >= 0 && order_[size_t(at)] == object ? 1 : 0;
}

int CSelection::Add(CObj* object) {
  if (!object || object->GetId() < 0) return 0;
  const size_t id = size_t(object->GetId());
  if (id >= where_.size()) where_.resize(id + 1 + where_.size() / 2, -1);
  const int32_t at = where_[id];
  if (at >= 0 && order_[size_t(at)] == object) return 0;
  if (at >= 0 && order_[size_t(at)]) return 0;  // another object of the same id is held: ids are unique
  // Replacing objects one by one (Undo of a million changes) leaves a hole behind each re-added one:
  // closing the holes when the storage is full keeps the selection in the room it has.
  if (order_.size() == order_.capacity() && size_t(holes_) * 4 >= order_.size() && holes_ > 0) Compact();
  where_[id] = int32_t(order_.size());
  order_.push_back(object);
  Bump();
  return 1;
}

int CSelection::Remove(const CObj* object) {
  if (!Contains(object)) return 0;
  const size_t id = size_t(object->GetId());
  order_[size_t(where_[id])] = nullptr;
  where_[id] = -1;
  ++holes_;
  // Removing from the end (undo, a shrinking drag) needs no later compaction.
  while (!order_.empty() && !order_.back()) {
    order_.pop_back();
    --holes_;
  }
  Bump();
  return 1;
}

void CSelection::Clear() {
  for (CObj* o : order_)
    if (o) where_[size_t(o->GetId())] = -1;
  order_.clear();
  holes_ = 0;
  Bump();
}

void CSelection::Reserve(int count, int id_bound) {
  if (count > 0) order_.reserve(size_t(count));
  if (id_bound > 0 && size_t(id_bound) > where_.size()) where_.resize(size_t(id_bound), -1);
}

uint64_t CSelection::Generation() const {
  static std::atomic<uint64_t> last{0};
  if (changed_) {
    generation_ = ++last;
    changed_ = false;
  }
  return generation_;
}

void CSelection::CopyTo(CObjArray* out) const {
  if (!out) return;
  for (CObj* o : *this) out->Add(o);
}

void CSelection::Compact() const {
  if (holes_ == 0) return;
  size_t n = 0;
  for (CObj* o : order_) {
    if (!o) continue;
    where_[size_t(o->GetId())] = int32_t(n);
    order_[n++] = o;
  }
  order_.resize(n);
  holes_ = 0;
}
