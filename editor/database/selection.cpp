#include "editor/database/selection.h"

#include <algorithm>
#include <atomic>

#include "editor/database/obj.h"

CObj* CSelection::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  Compact();
  return order_[size_t(index)];
}

int CSelection::Contains(const CObj* object) const {
  if (!object || object->GetId() < 0 || !Holds(size_t(object->GetId()))) return 0;
  const int32_t at = Where(size_t(object->GetId()));
  return at >= 0 && order_[size_t(at)] == object ? 1 : 0;
}

int CSelection::Add(CObj* object) {
  if (!object || object->GetId() < 0) return 0;
  const size_t id = size_t(object->GetId());
  int32_t& where = MakeWhere(id);
  const int32_t at = where;
  if (at >= 0 && order_[size_t(at)] == object) return 0;
  if (at >= 0 && order_[size_t(at)]) return 0;  // another object of the same id is held: ids are unique
  // Replacing objects one by one (Undo of a million changes) leaves a hole behind each re-added one:
  // closing the holes when the storage is full keeps the selection in the room it has.
  if (order_.size() == order_.capacity() && size_t(holes_) * 4 >= order_.size() && holes_ > 0) Compact();
  where = int32_t(order_.size());
  order_.push_back(object);
  Bump();
  return 1;
}

int CSelection::Remove(const CObj* object) {
  if (!Contains(object)) return 0;
  const size_t id = size_t(object->GetId());
  int32_t& where = Where(id);
  order_[size_t(where)] = nullptr;
  where = -1;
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
  // The objects and their entries lie at random in a large cell: each object is asked for sixteen
  // ahead and, its id read, its entry eight ahead.
  const size_t n = order_.size();
  CObj* const* held = order_.data();
  for (size_t i = 0; i < n; ++i) {
    if (i + 16 < n && held[i + 16]) __builtin_prefetch(held[i + 16]);
    if (i + 8 < n && held[i + 8]) Prefetch(held[i + 8]->GetId());
    if (CObj* o = held[i]) Where(size_t(o->GetId())) = -1;
  }
  order_.clear();
  holes_ = 0;
  Bump();
}

void CSelection::Reserve(int count, int id_bound) {
  if (count > 0) order_.reserve(size_t(count));
  for (size_t page = 0; id_bound > 0 && page * kPageIds < size_t(id_bound); ++page) {
    if (page >= pages_.size()) pages_.resize(page + 1);
    GrowPage(page, std::min(kPageIds, size_t(id_bound) - page * kPageIds));
  }
}

void CSelection::GrowPage(size_t page, size_t entries) {
  auto& ids = pages_[page];
  if (entries > ids.size()) ids.resize(page == 0 ? entries : kPageIds, -1);
}

int32_t& CSelection::MakeWhere(size_t id) {
  const size_t page = id >> kPageShift, at = id & (kPageIds - 1);
  if (page >= pages_.size()) pages_.resize(page + 1);
  if (at >= pages_[page].size()) GrowPage(page, std::min(kPageIds, at + 1 + pages_[page].size() / 2));
  return pages_[page][at];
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
    Where(size_t(o->GetId())) = int32_t(n);
    order_[n++] = o;
  }
  order_.resize(n);
  holes_ = 0;
}
